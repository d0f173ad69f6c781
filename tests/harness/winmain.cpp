// GoogleTest main for window tests: the process's own desktop when the test runner gives it
// one, and common controls initialised once before any test.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "testdesktop.h"
#include "threadsettle.h"

int main(int argc, char** argv) {
    if (!EnterTestDesktop()) return 2;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    testing::InitGoogleTest(&argc, argv);
    SettleTestThreads();
    int result = RUN_ALL_TESTS();
    LeaveTestDesktop();
    return result;
}
