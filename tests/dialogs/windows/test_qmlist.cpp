// The chain of sides of a dialog over several queue managers: one side per location in name
// order (case ignored), side A ticked; the refresh label's option and the entries' prefix flag
// follow the ticks; a location whose known level the template does not support leaves the
// chain, its side's outstanding request dropped and the side kept until the dialog closes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "cssettings.h"
#include "dlgcore.h"
#include "dlgwin.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcftab.h"
#include "qmlist.h"

namespace {

class QmSides : public ::testing::Test {
  protected:
    DialogTemplate templ{};
    DialogWords dialog{};
    std::vector<Location*> locations;

    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        PCFInitAllDataSizes();
        DialogTemplate* queues = PCFFindDefByTitle("Queue List");
        ASSERT_TRUE(queues && (queues->flags & PCF_TF_SEVERAL_QMGRS));
        templ = *queues;
        templ.validMask[0] = 0x40; // only queue managers with namelists
        for (const char* qm : {"QM2", "qm0", "QM1"}) {
            Location t;
            std::memset(&t, 0, sizeof(t));
            std::strncpy(t.qmName, qm, LOC_NAME - 1);
            std::strncpy(t.monitorQueue, "EDB.TEST", LOC_NAME - 1);
            Location* l = AddLocation(&t);
            ASSERT_NE(l, nullptr) << qm;
            // Not known yet: every template lists it.
            l->levelMask[0] = PCF_MASK_UNKNOWN_LOW;
            l->levelMask[1] = PCF_MASK_UNKNOWN_HIGH;
            locations.push_back(l);
        }
        dialog.templ = &templ;
        dialog.sideA.location = Find("QM1");
        dialog.sideA.columns = templ.listLayout->defaultColumns;
        dialog.sides = &dialog.sideA;
    }
    void TearDown() override {
        PCFPurgeRequests(&dialog, nullptr);
        PCFFreeQmSides(&dialog);
        for (Location* l : locations)
            DeleteLocation(l, nullptr);
    }
    Location* Find(const char* qm) {
        for (Location* l : locations)
            if (std::strcmp(l->qmName, qm) == 0) return l;
        return nullptr;
    }
    std::vector<std::string> Chain() {
        std::vector<std::string> names;
        for (DialogSide* s = dialog.sides; s; s = s->next)
            names.push_back(s->location ? s->location->qmName : "?");
        return names;
    }
    DialogSide* SideOf(const char* qm) {
        for (DialogSide* s = dialog.sides; s; s = s->next)
            if (s->location == Find(qm)) return s;
        return nullptr;
    }
    int Requests(DialogSide* side) {
        int n = 0;
        CSLock(CS_LOCK_REPLIES);
        for (CSListNode* node = PendingRequests.first; node; node = node->next)
            if (reinterpret_cast<PendingRequest*>(node)->side == side) ++n;
        CSUnlock(CS_LOCK_REPLIES);
        return n;
    }
};

TEST_F(QmSides, OneSidePerLocationInNameOrderWithSideATicked) {
    PCFFillQmSides(&dialog);
    ASSERT_EQ(Chain(), (std::vector<std::string>{"qm0", "QM1", "QM2"}));
    EXPECT_EQ(SideOf("QM1"), &dialog.sideA);
    EXPECT_TRUE(dialog.sideA.sideFlags & SIDE_TICKED);
    EXPECT_FALSE(SideOf("QM2")->sideFlags & SIDE_TICKED);
    // Filled again, nothing changes.
    DialogSide* two = SideOf("QM2");
    PCFFillQmSides(&dialog);
    EXPECT_EQ(SideOf("QM2"), two);
    EXPECT_EQ(Chain().size(), 3u);
}

TEST_F(QmSides, TheTicksSetTheSeveralQueueManagerFlagAndOption) {
    PCFFillQmSides(&dialog);
    ASSERT_EQ(Chain().size(), 3u);
    struct Case {
        std::vector<const char*> ticked;
        bool several, refreshAll;
    } cases[] = {
        {{"QM1"}, false, false}, {{"QM1", "QM2"}, true, true},        {{"QM2"}, true, false},
        {{}, true, false},       {{"qm0", "QM1", "QM2"}, true, true},
    };
    for (const Case& c : cases) {
        for (DialogSide* s = dialog.sides; s; s = s->next)
            s->sideFlags &= ~SIDE_TICKED;
        for (const char* qm : c.ticked)
            SideOf(qm)->sideFlags |= SIDE_TICKED;
        PCFQmSelectionChanged(&dialog);
        EXPECT_EQ((dialog.flags & DF_SEVERAL_QMGRS) != 0, c.several) << c.ticked.size();
        EXPECT_EQ((dialog.options & DO_SEVERAL_QMGRS) != 0, c.refreshAll) << c.ticked.size();
        for (const char* qm : c.ticked)
            EXPECT_NE(SideOf(qm)->columns, nullptr) << "a ticked side takes side A's columns";
    }
}

TEST_F(QmSides, ASideThatLeavesDropsItsRequestAndStaysUntilTheDialogCloses) {
    PCFFillQmSides(&dialog);
    DialogSide* two = SideOf("QM2");
    ASSERT_NE(two, nullptr);
    ASSERT_NE(two, &dialog.sideA);
    two->sideFlags |= SIDE_TICKED | SIDE_LIST_REQUEST;
    PendingRequest fields;
    std::memset(&fields, 0, sizeof(fields));
    fields.dialog = &dialog;
    fields.side = two;
    fields.location = Find("QM2");
    ASSERT_NE(AddPendingRequest(fields), nullptr);
    ASSERT_EQ(Requests(two), 1);

    // QM2's level is now known and has no namelists: the template does not apply to it.
    Find("QM2")->levelMask[0] = 0x1;
    Find("QM2")->levelMask[1] = 0;
    PCFFillQmSides(&dialog);
    EXPECT_EQ(Chain(), (std::vector<std::string>{"qm0", "QM1"}));
    EXPECT_EQ(Requests(two), 0) << "no reply may reach the side that left";
    EXPECT_FALSE(PCFQmSideListed(&dialog, two));
    EXPECT_FALSE(two->sideFlags & (SIDE_TICKED | SIDE_LIST_REQUEST));
    // The block is still the dialog's: a list posted before it left may name it.
    EXPECT_EQ(two->location, Find("QM2"));
}

} // namespace
