// The test side's reader of a window's list lines: a window of the test's own that answers
// the line message and is refilled between two of the reader's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "programtest.h"

namespace {

// The list the window shows, and the line whose reading refills it (once), as a refill the
// program posts itself would run between two lines of a read.
struct RefilledList {
    std::vector<std::string> shown;
    std::vector<std::string> refill;
    int refillAfter = -1;
};
RefilledList* Shown = nullptr;

LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != RemoteLines::GET_LINE || !Shown)
        return DefWindowProcA(window, message, wParam, lParam);
    int index = static_cast<int>(wParam);
    if (index < 0 || static_cast<size_t>(index) >= Shown->shown.size()) return -1;
    std::string line = Shown->shown[static_cast<size_t>(index)];
    std::strncpy(reinterpret_cast<char*>(lParam), line.c_str(), RemoteLines::LINE_ROOM - 1);
    if (index == Shown->refillAfter) {
        Shown->shown = Shown->refill;
        Shown->refillAfter = -1;
    }
    return static_cast<LRESULT>(line.size());
}

struct ReadCase {
    const char* what;
    std::vector<std::string> before, after;
    int refillAfter;
};

TEST(RemoteLinesRead, ARefillBetweenTwoLinesGivesTheLinesOfOneListOnly) {
    HWND window = winharness::ClassWindow("TarvoTestRefilledList", ListProc, 0, 10, 10);
    ASSERT_NE(window, nullptr);
    const ReadCase cases[] = {
        {"the same count", {"A.ONE", "A.TWO", "A.THREE"}, {"B.ONE", "B.TWO", "B.THREE"}, 0},
        {"fewer lines", {"A.ONE", "A.TWO", "A.THREE", "A.FOUR", "A.FIVE"}, {"B.ONE", "B.TWO"}, 0},
        {"more lines", {"A.ONE", "A.TWO"}, {"B.ONE", "B.TWO", "B.THREE", "B.FOUR"}, 1},
        {"emptied", {"A.ONE", "A.TWO"}, {}, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        RefilledList list{c.before, c.after, c.refillAfter};
        Shown = &list;
        RemoteLines lines(GetCurrentProcessId(), window);
        EXPECT_EQ(lines.Lines(), c.after);
        // Read again once the window is still: the same.
        EXPECT_EQ(lines.Lines(), c.after);
        Shown = nullptr;
    }
    DestroyWindow(window);
}

} // namespace
