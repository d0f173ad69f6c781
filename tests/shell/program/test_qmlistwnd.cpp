// The queue manager list of a real list dialog over several queue managers: one line per
// queue manager, however many locations reach it, and the tick and status pictures drawn again
// whenever a side's list is asked for or has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cnt.h"
#include "cs.h"
#include "dlgcore.h"
#include "dlgwin.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcftab.h"
#include "prf.h"
#include "qmlist.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class QmListWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        ShellResetLocations({"QM1", "QM2"});
        for (const char* qm : {"QM1", "QM2"})
            ShellLocation(qm)->authority = {0xFFFFFFFF, 0xFFFFFFFF};
        // The list shown when the dialog opens ("Show QM list initially").
        savedPo3 = AppOptions.po3;
        AppOptions.po3 |= PO3_QM_LIST_FIRST;
    }
    void TearDown() override {
        for (DialogWords* d = OpenDialogList; d; d = OpenDialogList)
            SendMessageA(d->window, WM_CLOSE, 0, 0);
        winharness::PumpMessages();
        ShellResetLocations({"QM1"});
        AppOptions.po3 = savedPo3;
    }
    uint32_t savedPo3 = 0;
    // A second location reaching QM2 (through another monitor queue), as old as the first.
    Location* AddSecondQm2() {
        Location t;
        std::memset(&t, 0, sizeof(t));
        std::strncpy(t.qmName, "QM2", LOC_NAME - 1);
        std::strncpy(t.monitorQueue, "OTHER", LOC_NAME - 1);
        Location* l = AddLocation(&t);
        if (l) l->authority = {0xFFFFFFFF, 0xFFFFFFFF};
        return l;
    }
    DialogWords* OpenQueueList() { return ShellOpenDialog("Queue List", "QM1"); }
    static std::vector<std::string> Lines(DialogWords* d) {
        std::vector<std::string> names;
        CntControl* control = d->qmListWindow ? CntControlOf(d->qmListWindow) : nullptr;
        for (CntLine* l = control && control->header ? control->header->first : nullptr; l;
             l = l->next) {
            CntField* key = CntKeyField(l);
            std::string name =
                key ? std::string(CntFieldText(key), size_t(CntTextLength(key))) : "?";
            name.erase(0, name.find_first_not_of(' ')); // shown after a blank
            names.push_back(name);
        }
        return names;
    }
    static HWND Rows(DialogWords* d) {
        CntControl* control = d->qmListWindow ? CntControlOf(d->qmListWindow) : nullptr;
        return control ? control->listWindow : nullptr;
    }
    static bool WaitsForPaint(HWND w) {
        RECT r;
        return GetUpdateRect(w, &r, FALSE) != 0;
    }
};

TEST_F(QmListWindow, TwoLocationsOfOneQueueManagerGiveOneLine) {
    ASSERT_NE(AddSecondQm2(), nullptr);
    DialogWords* d = OpenQueueList();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->qmListWindow, nullptr);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"QM1", "QM2"}));
    // Filled again (the locations changed), still one line each.
    SendMessageA(d->window, UM_LOCATIONS_CHANGED, 0, 0);
    PCFFillQmList(d);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"QM1", "QM2"}));
}

TEST_F(QmListWindow, ThePicturesAreDrawnAgainWhenASidesListIsAskedForOrEnds) {
    DialogWords* d = OpenQueueList();
    ASSERT_NE(d, nullptr);
    HWND rows = Rows(d);
    ASSERT_NE(rows, nullptr);
    DialogSide* two = nullptr;
    for (DialogSide* s = d->sides; s; s = s->next)
        if (s->location == ShellLocation("QM2")) two = s;
    ASSERT_NE(two, nullptr);

    // QM2's list has ended: its status picture no longer shows a request under way.
    two->sideFlags |= SIDE_LIST_REQUEST;
    ValidateRect(rows, nullptr);
    ASSERT_FALSE(WaitsForPaint(rows));
    SendMessageA(d->window, UM_PCF_UPDATE_LIST, reinterpret_cast<WPARAM>(two), 0);
    EXPECT_FALSE(two->sideFlags & SIDE_LIST_REQUEST);
    EXPECT_TRUE(WaitsForPaint(rows)) << "a list that ended";

    // "Reset Queue Manager List": QM2's tick goes.
    two->sideFlags |= SIDE_TICKED;
    PCFQmSelectionChanged(d);
    ValidateRect(rows, nullptr);
    PCFQmListCommand(d, 789);
    EXPECT_FALSE(two->sideFlags & SIDE_TICKED);
    EXPECT_TRUE(WaitsForPaint(rows)) << "the ticks reset";
}

} // namespace
