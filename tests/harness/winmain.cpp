// GoogleTest main for window tests: common controls are initialised once before any test.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "threadsettle.h"

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    testing::InitGoogleTest(&argc, argv);
    SettleTestThreads();
    return RUN_ALL_TESTS();
}
