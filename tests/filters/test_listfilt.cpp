// A list dialog's filter field in real windows: the text typed and applied narrows the list,
// colours entries and raises alarms and beeps through the dialog's sink while the scan is held;
// errors show in the status line with their range selected in the field; an empty text shows
// every entry again; the history; a changed named filter is applied again.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cfgfile.h"
#include "cs.h"
#include "filter.h"
#include "filtsink.h"
#include "listcols.h"
#include "listctl.h"
#include "listfilt.h"
#include "listtest.h"
#include "pcfdlg.h"
#include "prf.h"
#include "winharness.h"

namespace {

using winharness::HostWindow;

// The sink's beep and box hooks are plain functions with no user argument, so they reach the
// running test's vector through this pointer. It is null outside a test, and the hooks then record
// nothing.
std::vector<std::string>* Effects = nullptr;

void RecordBeep() {
    if (Effects) Effects->push_back("beep");
}
void RecordBox(const char* text) {
    if (Effects) Effects->push_back(std::string("box ") + text);
}

class ListFilterField : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog list{columns.columns};
    HostWindow host{400, 300};
    std::vector<FieldEntry> fields;
    DialogSettings settings{};
    std::vector<std::string> effects;
    // Copied while the fixture is constructed, before SetUp puts the recording hooks in, so
    // TearDown can put the former ones back.
    FilterSinkOps savedOps = FilterSystemOps;

    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        list.dialog.listWindow = CreateTestSplitList(host.hwnd(), 200);
        ASSERT_NE(list.dialog.listWindow, nullptr);
        list.dialog.filterWindow =
            CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 210, 380, 80,
                          host.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(list.dialog.filterWindow, nullptr);
        list.dialog.charHeight = 15;
        list.dialog.columnUnit = 9;
        list.dialog.listWidth = 380;
        list.dialog.settings = &settings;
        // Sorted by name, so the expected lists below are in name order and not in the order given
        // to Show: APP.MODEL comes before APP.OUT although it is added after it.
        columns.columns[columns.Index(TestColumns::NAME)].columnWord |= COL_SORT_UP;
        // These keywords are the names by which the filter texts of the tests refer to the
        // columns.
        columns.name.keyword = "NAME";
        columns.depth.keyword = "CURDEPTH";
        columns.type.keyword = "TYPE";
        // The column table ends at a zero attribute. The field table gets one entry for each
        // column before that, in the same order, and then a zeroed entry as its own end.
        for (size_t i = 0; columns.columns[i].attribute; ++i) {
            FieldEntry e{};
            e.attribute = columns.columns[i].attribute;
            fields.push_back(e);
        }
        fields.push_back(FieldEntry{});
        // Taken only after the last push_back, since a growing vector may move its block and leave
        // this pointer dangling.
        list.templ.fields = fields.data();
        Effects = &effects;
        FilterSystemOps.beep = RecordBeep;
        FilterSystemOps.errorBox = RecordBox;
        // The first fill comes last, when windows, columns, fields and hooks are ready. The tests
        // count on these depths (0, 12, 0, 40) and on APP.MODEL being the one entry of type 2.
        Show({{"APP.IN", 0, 1}, {"APP.OUT", 12, 1}, {"APP.MODEL", 0, 2}, {"SYSTEM.DEAD", 40, 1}});
    }
    void TearDown() override {
        FilterSystemOps = savedOps;
        // The vector belongs to the fixture and dies with it, so the pointer is cleared before the
        // clean-up calls that follow.
        Effects = nullptr;
        PCFFreeDialogFilter(&list.dialog);
        if (list.dialog.filterText) CSFreeMem(list.dialog.filterText);
        list.dialog.filterText = nullptr;
        CSListFree(&settings.filters);
        PCFFreeListAreas(&list.dialog);
        DestroyWindow(list.dialog.filterWindow);
        DestroyWindow(list.dialog.listWindow);
    }

    struct Queue {
        std::string name;
        int depth;
        int type;
    };
    // Builds one reply message for each queue, the last one marked as the end of the reply, and
    // brings the resulting area into the list as a refresh would. A failed assertion here leaves
    // this helper only, not the test that called it.
    void Show(const std::vector<Queue>& queues) {
        std::vector<std::vector<uint8_t>> messages;
        for (size_t i = 0; i < queues.size(); ++i) {
            ReplyBuilder r;
            r.String(TestColumns::NAME, queues[i].name, 48)
                .Int(TestColumns::DEPTH, queues[i].depth)
                .Int(TestColumns::TYPE, queues[i].type);
            messages.push_back(r.Message(i + 1 == queues.size()));
        }
        ListArea* area = list.Refresh(messages);
        ASSERT_NE(area, nullptr);
        PCFUpdateList(nullptr, area, &list.dialog, 0, 1, &list.dialog.sideA);
    }
    // Types the text into the filter field and applies it (the filter button).
    int Apply(const char* text) {
        // Setting the window text stands in for typing. The result is 0 when the text was accepted
        // and nonzero when it has an error.
        SetWindowTextA(list.dialog.filterWindow, text);
        return PCFNewFilter(&list.dialog, 1);
    }
    LRESULT Lb(UINT m, WPARAM w = 0, LPARAM l = 0) {
        return SendMessageA(list.dialog.listWindow, m, w, l);
    }
    // Reads the rows from the window itself, in display order, so entries hidden by the filter are
    // missing from the result.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        int n = static_cast<int>(Lb(LB_GETCOUNT));
        for (int i = 0; i < n; ++i) {
            auto* e = reinterpret_cast<ListEntry*>(Lb(LB_GETITEMDATA, WPARAM(i)));
            names.push_back(
                FieldText(list.dialog.sideA.currentArea, e, columns.Index(TestColumns::NAME)));
        }
        return names;
    }
    // Searches the entries of the current area and not the window's rows. Returns null when no
    // entry has the name, so callers check before they use the flags.
    ListEntry* EntryNamed(const std::string& name) {
        for (ListEntry* e : Entries(list.dialog.sideA.currentArea))
            if (FieldText(list.dialog.sideA.currentArea, e, columns.Index(TestColumns::NAME)) ==
                name)
                return e;
        return nullptr;
    }
};

TEST_F(ListFilterField, AFilterNarrowsTheListAndAnEmptyTextShowsEveryEntryAgain) {
    using Names = std::vector<std::string>;
    const Names all = {"APP.IN", "APP.MODEL", "APP.OUT", "SYSTEM.DEAD"};
    ASSERT_EQ(Shown(), all);
    // The value of the last statement decides: "CURDEPTH > 100; 1" shows all four although no
    // depth is above 100. With "if (CURDEPTH > 10) 0 else 1" the depths 12 and 40 give 0 and are
    // hidden.
    struct Case {
        const char* text;
        Names shown;
    } cases[] = {
        {"1", all},
        {"0", {}},
        {"CURDEPTH > 0", {"APP.OUT", "SYSTEM.DEAD"}},
        {"  CURDEPTH > 0 & NAME == 'APP.*'  ", {"APP.OUT"}},
        {"TYPE = QMODEL", {"APP.MODEL"}},
        {"NAME == 'SYSTEM.*' | CURDEPTH = 0", {"APP.IN", "APP.MODEL", "SYSTEM.DEAD"}},
        {"CURDEPTH > 100; 1", all},
        {"if (CURDEPTH > 10) 0 else 1", {"APP.IN", "APP.MODEL"}},
        {"", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Apply(c.text), 0);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_EQ(list.dialog.shownCount, static_cast<int32_t>(c.shown.size()));
        // A filter hides entries without removing them, so this count stays at 4 even when "0"
        // shows none.
        EXPECT_EQ(list.dialog.entryCount, 4);
    }
    // The last case was the empty text, which must leave neither a text nor a compiled program
    // behind.
    EXPECT_EQ(list.dialog.filterText, nullptr);
    EXPECT_EQ(list.dialog.filterProgram, nullptr);
    // A refresh keeps the filter applied to the new replies.
    ASSERT_EQ(Apply("CURDEPTH >= 12"), 0);
    // Show does not apply the filter text again; the kept program must judge the new entries,
    // where 30 passes and 1 does not.
    Show({{"APP.IN", 30, 1}, {"APP.OUT", 1, 1}});
    EXPECT_EQ(Shown(), (Names{"APP.IN"}));
}

TEST_F(ListFilterField, AnErrorIsShownWithItsRangeSelectedAndNoFilterIsKept) {
    // Starts from a working filter, so the null checks after the first bad text prove that the old
    // program was dropped and not merely never made.
    ASSERT_EQ(Apply("CURDEPTH > 0"), 0);
    struct Case {
        const char* text;
        // The end is exclusive: 7 to 8 in "fg(red 1)" is the "1", and 0 to 4 in "DEEP > 1" is the
        // unknown name DEEP.
        int start, end; // the range selected in the field, -1 when not checked
    } cases[] = {
        {"CURDEPTH > ", -1, -1},
        {"fg(red 1)", 7, 8},
        {"DEEP > 1", 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(Apply(c.text), 0);
        EXPECT_EQ(list.dialog.filterProgram, nullptr);
        EXPECT_EQ(list.dialog.filterText, nullptr);
        if (c.start >= 0) {
            DWORD s = 0, e = 0;
            SendMessageA(list.dialog.filterWindow, CB_GETEDITSEL, WPARAM(&s), LPARAM(&e));
            EXPECT_EQ(int(s), c.start);
            EXPECT_EQ(int(e), c.end);
        }
        // The list shows every entry until a text compiles.
        Show({{"A", 1, 1}, {"B", 2, 1}});
        EXPECT_EQ(Shown().size(), 2u);
    }
}

TEST_F(ListFilterField, ColoursAndAlarmsAreSetPerEntryAndTheBeepGoesThroughTheSink) {
    // The closing 1 keeps every entry shown. Only SYSTEM.DEAD, at 40, is above 30, so exactly one
    // beep is expected; APP.OUT, at 12, is coloured but silent.
    ASSERT_EQ(Apply("fg(CURDEPTH > 10, red); bg(TYPE = QMODEL, blue); beep(CURDEPTH > 30); 1"), 0);
    ListEntry* out = EntryNamed("APP.OUT");
    ListEntry* model = EntryNamed("APP.MODEL");
    ListEntry* in = EntryNamed("APP.IN");
    ASSERT_TRUE(out && model && in);
    EXPECT_TRUE(out->flags & LE_TEXT_COLOUR);
    // Windows colour values hold red in the lowest byte, so red is 0x0000FF and the blue below is
    // 0xFF0000.
    EXPECT_EQ(out->textColour, 0x0000FFu);
    EXPECT_FALSE(out->flags & LE_BACK_COLOUR);
    EXPECT_TRUE(model->flags & LE_BACK_COLOUR);
    EXPECT_EQ(model->backColour, 0xFF0000u);
    EXPECT_FALSE(in->flags & (LE_TEXT_COLOUR | LE_BACK_COLOUR));
    EXPECT_EQ(effects, (std::vector<std::string>{"beep"}));
    // A new filter without colours clears them on the next pass.
    effects.clear();
    ASSERT_EQ(Apply("1"), 0);
    EXPECT_FALSE(EntryNamed("APP.OUT")->flags & LE_TEXT_COLOUR);
    EXPECT_TRUE(effects.empty());
}

TEST_F(ListFilterField, TheHistoryKeepsEachTextOnceNewestLastUpToTheProfileNumber) {
    int saved = Profile.hsf;
    Profile.hsf = 3;
    // With room for three, the repeated "> 1" moves to the end instead of being added twice,
    // giving 2, 1. Then 3 makes it 2, 1, 3, and 4 pushes out the oldest, leaving 1, 3, 4.
    for (const char* t :
         {"CURDEPTH > 1", "CURDEPTH > 2", "CURDEPTH > 1", "CURDEPTH > 3", "CURDEPTH > 4"})
        ASSERT_EQ(Apply(t), 0);
    Profile.hsf = saved;
    std::vector<std::string> history;
    for (CSListNode* n = settings.filters.first; n; n = n->next)
        history.push_back(static_cast<const char*>(CSListData(n)));
    EXPECT_EQ(history, (std::vector<std::string>{"CURDEPTH > 1", "CURDEPTH > 3", "CURDEPTH > 4"}));
    // The drop-down must offer the same three texts as the settings list, and filling it must not
    // disturb the text in the field.
    EXPECT_EQ(SendMessageA(list.dialog.filterWindow, CB_GETCOUNT, 0, 0), 3);
    char text[64] = "";
    GetWindowTextA(list.dialog.filterWindow, text, sizeof text);
    EXPECT_STREQ(text, "CURDEPTH > 4");
}

TEST_F(ListFilterField, AChangedNamedFilterIsAppliedAgainByTheDialogsThatIncludeIt) {
    int created = 0;
    ASSERT_NE(FilterAddText("deep", "CURDEPTH > 10", &created), nullptr);
    ASSERT_EQ(Apply("$deep"), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"APP.OUT", "SYSTEM.DEAD"}));
    // Replaces the text under the same name. The dialog goes on with what it compiled from the old
    // one until it is told of the change.
    ASSERT_NE(FilterAddText("deep", "CURDEPTH > 20", &created), nullptr);
    // A name the filter does not include gives 0 and leaves both rows, 12 and 40, in place. Only
    // the call for "deep" brings in the new limit of 20, which 12 fails.
    EXPECT_EQ(PCFFilterChanged(&list.dialog, "other"), 0);
    EXPECT_EQ(Shown().size(), 2u);
    PCFFilterChanged(&list.dialog, "deep");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"SYSTEM.DEAD"}));
    // The named filter is not part of the dialog and TearDown does not remove it, so it is deleted
    // here to keep it from later tests.
    FilterDelete("deep");
}

} // namespace
