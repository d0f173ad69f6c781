// The "Choose Queue Manager" box under Wine: its list of queue managers, the OK button that
// needs a name, the answer kept for one operator action, and Cancel.
#include "locfakes.h"
#include "roadfakes.h"

#include "qaccess.h"
#include "winharness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Acts on the box once it is open, from a timer that the box's own message loop runs.
std::function<void(HWND)> OnBox;
int BoxesSeen = 0;

// The timer fires until the box is visible, then stops itself before acting, so a box is answered
// and counted once even if the action runs messages of its own.
void CALLBACK BoxTimer(HWND, UINT, UINT_PTR id, DWORD) {
    HWND box = FindWindowA(nullptr, "Choose Queue Manager");
    if (!box || !IsWindowVisible(box)) return;
    KillTimer(nullptr, id);
    BoxesSeen++;
    if (OnBox) OnBox(box);
}

// ChooseQueueManager does not return until an open box is closed, so the timer that answers it is
// started first. Calls that must not open a box go to ChooseQueueManager directly; here the timer
// would be left running.
int Choose(char* name) {
    SetTimer(nullptr, 0, 50, BoxTimer);
    return ChooseQueueManager(nullptr, name);
}

std::vector<std::string> Items(HWND combo) {
    std::vector<std::string> items;
    LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; i++) {
        char text[64] = "";
        SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

class ChooserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        // Added out of order, and QM1 a second time below with another monitor, so the list has to
        // be sorted and rid of duplicates.
        for (const char* qm : {"QM2", "QM1", "QM3"}) {
            Location l = MakeLocation(qm);
            AddLocation(&l);
        }
        Location again = MakeLocation("QM1", "OTHER.MONITOR");
        AddLocation(&again);
        BoxesSeen = 0;
        // An answer is kept until this count changes; without the step a test could get the answer
        // of the one before.
        UserActionCount++; // a new operator action
    }
    void TearDown() override {
        // The action may hold references to locals of the finished test.
        OnBox = nullptr;
        FakeReset();
    }
};

TEST_F(ChooserTest, ListsEveryQueueManagerOnceAndNeedsANameForOk) {
    std::vector<std::string> items;
    bool okAtFirst = true, okWithName = false;
    OnBox = [&](HWND box) {
        HWND combo = GetDlgItem(box, 200);
        items = Items(combo);
        okAtFirst = IsWindowEnabled(GetDlgItem(box, IDOK)) != 0;
        SetWindowTextA(combo, "QM9");
        // The change is announced by hand, so that the box looks at the new text and enables OK.
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(200, CBN_EDITCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        okWithName = IsWindowEnabled(GetDlgItem(box, IDOK)) != 0;
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    };
    char name[OHC_NAME] = "";
    EXPECT_EQ(Choose(name), 1);
    EXPECT_EQ(BoxesSeen, 1);
    EXPECT_EQ(items, (std::vector<std::string>{"QM1", "QM2", "QM3"}));
    EXPECT_FALSE(okAtFirst) << "nothing typed yet";
    EXPECT_TRUE(okWithName);
    EXPECT_STREQ(name, "QM9");

    // The same operator action asks no second time.
    char again[OHC_NAME] = "";
    EXPECT_EQ(ChooseQueueManager(nullptr, again), 1);
    EXPECT_STREQ(again, "QM9");
    EXPECT_EQ(BoxesSeen, 1);
}

TEST_F(ChooserTest, TheNextActionAsksAgainWithTheLastNameAndCancelChoosesNothing) {
    OnBox = [](HWND box) {
        HWND combo = GetDlgItem(box, 200);
        // Index 2 is QM3 in the sorted list. CB_SETCURSEL sends no CBN_SELCHANGE by itself, so the
        // test does.
        SendMessageA(combo, CB_SETCURSEL, 2, 0);
        SendMessageA(box, WM_COMMAND, MAKEWPARAM(200, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo));
        SendMessageA(box, WM_COMMAND, IDOK, 0);
    };
    char name[OHC_NAME] = "";
    ASSERT_EQ(Choose(name), 1);
    EXPECT_STREQ(name, "QM3");
    UserActionCount++;
    std::string preset;
    OnBox = [&](HWND box) {
        char text[64] = "";
        GetWindowTextA(GetDlgItem(box, 200), text, sizeof(text));
        preset = text;
        SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    };
    char other[OHC_NAME] = "unchanged";
    EXPECT_EQ(Choose(other), 0);
    EXPECT_EQ(preset, "QM3");
    EXPECT_STREQ(other, "unchanged");
    // Cancel is remembered like a name: the same action gets 0 again without a third box.
    EXPECT_EQ(ChooseQueueManager(nullptr, other), 0) << "cancelled for this action";
    EXPECT_EQ(BoxesSeen, 2);
}

} // namespace
