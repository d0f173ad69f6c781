// A list dialog's filter field in real windows: the text typed and applied narrows the list,
// colours entries and raises alarms and beeps through the dialog's sink while the scan is held;
// errors show in the status line with their range selected in the field; an empty text shows
// every entry again; the history; a changed named filter is applied again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cfgfile.h"
#include "cs.h"
#include "dlgtitle.h"
#include "dlgwin.h"
#include "dyndlg.h"
#include "filter.h"
#include "filtsink.h"
#include "listcols.h"
#include "listctl.h"
#include "listfilt.h"
#include "listtest.h"
#include "listupd.h"
#include "pcfdlg.h"
#include "prf.h"
#include "shell.h"
#include "winharness.h"

namespace {

using winharness::HostWindow;

std::vector<std::string>* Effects = nullptr;

void RecordBeep() {
    if (Effects) Effects->push_back("beep");
}
void RecordBox(const char* text) {
    if (Effects) Effects->push_back(std::string("box ") + text);
}
void RecordStatus(DialogWords* dialog, const char* text, Location* location, uint32_t level) {
    if (Effects) Effects->push_back(std::string("status ") + text);
    PCFSetStatus(dialog, text, location, level);
}

// The dialog's window: what the filter field asks of it (a refresh is WM_COMMAND 1).
int RefreshesAsked = 0;
LRESULT CALLBACK CountRefreshes(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_COMMAND && LOWORD(wp) == 1) ++RefreshesAsked;
    return DefWindowProcA(w, m, wp, lp);
}

class ListFilterField : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog list{columns.columns};
    HostWindow host{400, 300};
    std::vector<FieldEntry> fields;
    DialogSettings settings{};
    std::vector<std::string> effects;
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
        columns.columns[columns.Index(TestColumns::NAME)].columnWord |= COL_SORT_UP;
        columns.name.keyword = "NAME";
        columns.depth.keyword = "CURDEPTH";
        columns.type.keyword = "TYPE";
        for (size_t i = 0; columns.columns[i].attribute; ++i) {
            FieldEntry e{};
            e.attribute = columns.columns[i].attribute;
            fields.push_back(e);
        }
        // A field of the object kind that the list does not show.
        maxDepth.label = "Max Depth";
        maxDepth.keyword = "MAXDEPTH";
        maxDepth.columnTitle = "Max";
        maxDepth.parameterId = MAXDEPTH;
        maxDepth.fieldType = 1;
        FieldEntry extra{};
        extra.attribute = &maxDepth;
        fields.push_back(extra);
        fields.push_back(FieldEntry{});
        list.dialog.statusWindow =
            CreateWindowA("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 250, 380, 80,
                          host.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(list.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountRefreshes));
        RefreshesAsked = 0;
        FilterSystemOps.status = RecordStatus;
        AlarmDialogCount = 0;
        list.templ.fields = fields.data();
        Effects = &effects;
        FilterSystemOps.beep = RecordBeep;
        FilterSystemOps.errorBox = RecordBox;
        Show({{"APP.IN", 0, 1}, {"APP.OUT", 12, 1}, {"APP.MODEL", 0, 2}, {"SYSTEM.DEAD", 40, 1}});
    }
    void TearDown() override {
        FilterSystemOps = savedOps;
        Effects = nullptr;
        PCFFreeDialogFilter(&list.dialog);
        if (list.dialog.filterText) CSFreeMem(list.dialog.filterText);
        list.dialog.filterText = nullptr;
        CSListFree(&settings.filters);
        PCFFreeListAreas(&list.dialog);
        if (list.dialog.sideA.columnsOwned) CSFreeMem(list.dialog.sideA.columns);
        list.dialog.sideA.columns = columns.columns.data();
        list.dialog.sideA.columnsOwned = 0;
        AlarmDialogCount = 0;
        DestroyWindow(list.dialog.statusWindow);
        DestroyWindow(list.dialog.filterWindow);
        DestroyWindow(list.dialog.listWindow);
    }

    static constexpr int32_t MAXDEPTH = 15;
    AttributeDef maxDepth{};

    struct Queue {
        std::string name;
        int depth;
        int type;
    };
    void Show(const std::vector<Queue>& queues) {
        std::vector<std::vector<uint8_t>> messages;
        for (size_t i = 0; i < queues.size(); ++i) {
            ReplyBuilder r;
            r.String(TestColumns::NAME, queues[i].name, 48)
                .Int(TestColumns::DEPTH, queues[i].depth)
                .Int(TestColumns::TYPE, queues[i].type)
                .Int(MAXDEPTH, 1000 + queues[i].depth);
            messages.push_back(r.Message(i + 1 == queues.size()));
        }
        ListArea* area = list.Refresh(messages);
        ASSERT_NE(area, nullptr);
        PCFUpdateList(nullptr, area, &list.dialog, 0, 1, &list.dialog.sideA);
    }
    // Types the text into the filter field and applies it (the filter button).
    int Apply(const char* text) {
        SetWindowTextA(list.dialog.filterWindow, text);
        return PCFNewFilter(&list.dialog, 1);
    }
    LRESULT Lb(UINT m, WPARAM w = 0, LPARAM l = 0) {
        return SendMessageA(list.dialog.listWindow, m, w, l);
    }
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
    // The shown entries' cells of one column (by its attribute), in list order.
    std::vector<std::string> ShownCells(const AttributeDef* attribute) {
        std::vector<std::string> cells;
        ListArea* area = list.dialog.sideA.currentArea;
        int column = -1;
        for (int c = 0; c < area->columns; ++c)
            if (PCFAreaColumns(area)[c].attribute == attribute) column = c;
        int n = static_cast<int>(Lb(LB_GETCOUNT));
        for (int i = 0; i < n && column >= 0; ++i) {
            auto* e = reinterpret_cast<ListEntry*>(Lb(LB_GETITEMDATA, WPARAM(i)));
            ListFieldView v;
            if (!PCFEntryField(area, e, column, &v) || !(v.state & LF_PRESENT)) {
                cells.push_back("<none>");
                continue;
            }
            std::string text;
            bool measured = true;
            PCFCellText(&list.dialog, attribute, v, &text, &measured);
            cells.push_back(text);
        }
        return cells;
    }
    // The word of the dialog's own column of that attribute (label for a filter's variable),
    // or -1 when the list has none.
    int OwnColumnWord(const char* label) {
        for (ListColumn* c = list.dialog.sideA.columns; c->attribute; ++c)
            if (std::strcmp(c->attribute->label, label) == 0) return c->columnWord;
        return -1;
    }
    const AttributeDef* OwnColumn(const char* label) {
        for (ListColumn* c = list.dialog.sideA.columns; c->attribute; ++c)
            if (std::strcmp(c->attribute->label, label) == 0) return c->attribute;
        return nullptr;
    }
    std::string StatusText() {
        char text[800] = "";
        GetWindowTextA(list.dialog.statusWindow, text, sizeof text);
        return text;
    }
    // The list as the next refresh brings it: the same queues again.
    void Refresh() {
        Show({{"APP.IN", 0, 1}, {"APP.OUT", 12, 1}, {"APP.MODEL", 0, 2}, {"SYSTEM.DEAD", 40, 1}});
    }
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
        EXPECT_EQ(list.dialog.entryCount, 4);
    }
    EXPECT_EQ(list.dialog.filterText, nullptr);
    EXPECT_EQ(list.dialog.filterProgram, nullptr);
    // A refresh keeps the filter applied to the new replies.
    ASSERT_EQ(Apply("CURDEPTH >= 12"), 0);
    Show({{"APP.IN", 30, 1}, {"APP.OUT", 1, 1}});
    EXPECT_EQ(Shown(), (Names{"APP.IN"}));
}

TEST_F(ListFilterField, AnErrorIsShownWithItsRangeSelectedAndNoFilterIsKept) {
    ASSERT_EQ(Apply("CURDEPTH > 0"), 0);
    struct Case {
        const char* text;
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
    ASSERT_EQ(Apply("fg(CURDEPTH > 10, red); bg(TYPE = QMODEL, blue); beep(CURDEPTH > 30); 1"), 0);
    ListEntry* out = EntryNamed("APP.OUT");
    ListEntry* model = EntryNamed("APP.MODEL");
    ListEntry* in = EntryNamed("APP.IN");
    ASSERT_TRUE(out && model && in);
    EXPECT_TRUE(out->flags & LE_TEXT_COLOUR);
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

TEST_F(ListFilterField, CellsTakeTheColoursTheFilterGivesThem) {
    ASSERT_EQ(Apply("fgcell(CURDEPTH > 30, red, CURDEPTH); bgcell(1, yellow, NAME); "
                    "flashcell(CURDEPTH = 12, NAME); 1"),
              0);
    auto cell = [&](const char* name, int32_t id) {
        ListFieldView v;
        EXPECT_TRUE(
            PCFEntryField(list.dialog.sideA.currentArea, EntryNamed(name), columns.Index(id), &v));
        return v;
    };
    auto colour = [](const ListFieldView& v, int at) {
        uint32_t c;
        std::memcpy(&c, v.field + at, 4);
        return c;
    };
    // An integer cell holds its colours after its state, a text cell after its length.
    ListFieldView dead = cell("SYSTEM.DEAD", TestColumns::DEPTH);
    EXPECT_EQ(dead.state & (LF_TEXT_COLOUR | LF_BACK_COLOUR), LF_TEXT_COLOUR);
    EXPECT_EQ(colour(dead, 2), 0x0000FFu);
    EXPECT_EQ(dead.value, 40);
    EXPECT_FALSE(cell("APP.OUT", TestColumns::DEPTH).state & LF_TEXT_COLOUR);
    ListFieldView name = cell("APP.IN", TestColumns::NAME);
    EXPECT_EQ(name.state & (LF_TEXT_COLOUR | LF_BACK_COLOUR), LF_BACK_COLOUR);
    EXPECT_EQ(colour(name, 8), 0x00FFFFu);
    EXPECT_EQ(FieldText(list.dialog.sideA.currentArea, EntryNamed("APP.IN"),
                        columns.Index(TestColumns::NAME)),
              "APP.IN");
    EXPECT_TRUE(cell("APP.OUT", TestColumns::NAME).state & LF_FLASH);
    EXPECT_TRUE(EntryNamed("APP.OUT")->flags & LE_CELL_FLASH);
    // The next filter's pass starts from unmarked cells.
    ASSERT_EQ(Apply("1"), 0);
    EXPECT_FALSE(cell("SYSTEM.DEAD", TestColumns::DEPTH).state & LF_TEXT_COLOUR);
    EXPECT_FALSE(cell("APP.OUT", TestColumns::NAME).state & LF_FLASH);
}

TEST_F(ListFilterField, TheHistoryKeepsEachTextOnceNewestLastUpToTheProfileNumber) {
    int saved = Profile.hsf;
    Profile.hsf = 3;
    for (const char* t :
         {"CURDEPTH > 1", "CURDEPTH > 2", "CURDEPTH > 1", "CURDEPTH > 3", "CURDEPTH > 4"})
        ASSERT_EQ(Apply(t), 0);
    Profile.hsf = saved;
    std::vector<std::string> history;
    for (CSListNode* n = settings.filters.first; n; n = n->next)
        history.push_back(static_cast<const char*>(CSListData(n)));
    EXPECT_EQ(history, (std::vector<std::string>{"CURDEPTH > 1", "CURDEPTH > 3", "CURDEPTH > 4"}));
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
    ASSERT_NE(FilterAddText("deep", "CURDEPTH > 20", &created), nullptr);
    EXPECT_EQ(PCFFilterChanged(&list.dialog, "other"), 0);
    EXPECT_EQ(Shown().size(), 2u);
    PCFFilterChanged(&list.dialog, "deep");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"SYSTEM.DEAD"}));
    // A filter included by the one the field includes counts as well.
    ASSERT_NE(FilterAddText("outer", "$deep | CURDEPTH = 0", &created), nullptr);
    ASSERT_EQ(Apply("$outer"), 0);
    EXPECT_EQ(Shown().size(), 3u);
    ASSERT_NE(FilterAddText("deep", "CURDEPTH > 10", &created), nullptr);
    PCFFilterChanged(&list.dialog, "deep");
    EXPECT_EQ(Shown().size(), 4u);
    FilterDelete("outer");
    FilterDelete("deep");
}

// An error inside a named filter the field includes opens the Filter Manager on that filter,
// with the error selected in its definition, whatever else the field holds; the status line
// names the chain of filters that led to it.
TEST_F(ListFilterField, AnErrorInAnIncludedFilterIsSelectedInTheFilterManager) {
    int created = 0;
    ASSERT_NE(FilterAddText("outer", "$inner | 0", &created), nullptr);
    ASSERT_NE(FilterAddText("inner", "CURDEPTH > 1 & DEEP", &created), nullptr);
    OpenDialogList = &list.dialog;
    ActiveWindow = list.dialog.window;
    EXPECT_NE(Apply("$outer & 1"), 0);
    EXPECT_EQ(StatusText(), "outer/inner:Unrecognised keyword 'DEEP'");
    EXPECT_EQ(list.dialog.filterProgram, nullptr);
    ASSERT_NE(::FilterManagerWindow, nullptr);
    HWND names = DDGetFieldWindow(FilterManagerInstance, FILTM_LIST);
    HWND text = DDGetFieldWindow(FilterManagerInstance, FILTM_TEXT);
    char shown[200] = "";
    LRESULT at = SendMessageA(names, LB_GETCURSEL, 0, 0);
    if (at != LB_ERR) SendMessageA(names, LB_GETTEXT, WPARAM(at), LPARAM(shown));
    EXPECT_STREQ(shown, "inner");
    GetWindowTextA(text, shown, sizeof shown);
    EXPECT_STREQ(shown, "CURDEPTH > 1 & DEEP");
    DWORD start = 0, end = 0;
    SendMessageA(text, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 15u);
    EXPECT_EQ(end, 19u);
    DestroyWindow(::FilterManagerWindow);
    OpenDialogList = nullptr;
    ActiveWindow = nullptr;
    FilterDelete("outer");
    FilterDelete("inner");
}

// A filter that chooses other queue managers (qm, qmloc) asks for their lists; one that leaves
// the choice as it was filters the list it has.
TEST_F(ListFilterField, ChoosingOtherQueueManagersAsksForTheirLists) {
    int before = RefreshesAsked;
    ASSERT_EQ(Apply("qm('QM?'); 1"), 0);
    EXPECT_EQ(RefreshesAsked, before);
    EXPECT_EQ(Shown().size(), 4u);
    ASSERT_EQ(Apply("qm('X*'); 1"), 0);
    EXPECT_FALSE(list.dialog.sideA.sideFlags & DIALOG_SIDE_SELECTED);
    EXPECT_EQ(RefreshesAsked, before + 1);
    ASSERT_EQ(Apply("qm(); 1"), 0);
    EXPECT_TRUE(list.dialog.sideA.sideFlags & DIALOG_SIDE_SELECTED);
    EXPECT_EQ(RefreshesAsked, before + 2);
}

TEST_F(ListFilterField, TheFilterSortsEntriesByKeysOfItsOwn) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* text;
        Names order;
    } cases[] = {
        // Equal keys keep the order the entries came in (APP.IN before APP.MODEL).
        {"sort(CURDEPTH); 1", {"APP.IN", "APP.MODEL", "APP.OUT", "SYSTEM.DEAD"}},
        {"sortd(CURDEPTH); 1", {"SYSTEM.DEAD", "APP.OUT", "APP.IN", "APP.MODEL"}},
        // Numbers sort as numbers, negative ones too.
        {"sort(0 - CURDEPTH); 1", {"SYSTEM.DEAD", "APP.OUT", "APP.IN", "APP.MODEL"}},
        {"sortd(NAME); 1", {"SYSTEM.DEAD", "APP.OUT", "APP.MODEL", "APP.IN"}},
        {"sort(TYPE); sort2(NAME); 1", {"APP.IN", "APP.OUT", "SYSTEM.DEAD", "APP.MODEL"}},
        // A computed text is the filter's own copy, valid after the evaluation.
        {"sort(str$(100 - CURDEPTH)); CURDEPTH > 0", {"SYSTEM.DEAD", "APP.OUT"}},
        // Without a sort of its own the list is in the order of its sort column.
        {"1", {"APP.IN", "APP.MODEL", "APP.OUT", "SYSTEM.DEAD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(Apply(c.text), 0);
        EXPECT_EQ(Shown(), c.order);
    }
}

TEST_F(ListFilterField, ASecondPassRunsWhenTheFilterAsksAndTheListShowsIt) {
    // Each pass counts its entries and reports the count at the last one; the first pass shows
    // nothing and asks for the second, which shows the deep queues.
    ASSERT_EQ(Apply("@n := @n + 1; if (_last) status(_scan, \" \", @n, \" \", _items); "
                    "_rescan := 1; _scan & CURDEPTH > 10"),
              0);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"APP.OUT", "SYSTEM.DEAD"}));
    EXPECT_EQ(effects, (std::vector<std::string>{"status 0 4 4", "status 1 8 4"}));
    EXPECT_EQ(list.dialog.shownCount, 2);
    EXPECT_EQ(list.dialog.entryCount, 4);
    // "_first" stays 1 until the filter itself clears it, in each pass.
    effects.clear();
    ASSERT_EQ(Apply("@f := @f + _first; if (_index = 1) _first := 0; if (_last) status(@f); "
                    "_rescan := 1"),
              0);
    EXPECT_EQ(effects, (std::vector<std::string>{"status 2", "status 4"}));
}

TEST_F(ListFilterField, AssignedCellsAndDisplayedVariablesShowInTheList) {
    ASSERT_EQ(Apply("CURDEPTH := CURDEPTH * 2; NAME := \"Q\"; 1"), 0);
    EXPECT_EQ(ShownCells(&columns.depth), (std::vector<std::string>{"0", "24", "0", "80"}));
    // A text is cut to the room the entry has for it.
    ASSERT_EQ(Apply("NAME := \"XXXXXXXXXXXXXXXXXXXXXX\"; 1"), 0);
    EXPECT_EQ(ShownCells(&columns.name)[0], "XXXXXX");
    Refresh();

    // A displayed variable gets a column of its own, shown, filled from the next list on,
    // with each entry's own value; an entry the filter does not assign it shows none.
    RefreshesAsked = 0;
    ASSERT_EQ(Apply("if (CURDEPTH > 0) @twice# := CURDEPTH * 2; @$tag# := NAME; 1"), 0);
    EXPECT_EQ(RefreshesAsked, 0); // variables need no new inquiry
    EXPECT_EQ(OwnColumnWord("@twice"), COL_DISPLAYED);
    EXPECT_EQ(OwnColumnWord("@$tag"), COL_DISPLAYED);
    Refresh();
    EXPECT_EQ(ShownCells(OwnColumn("@twice")),
              (std::vector<std::string>{"<none>", "<none>", "24", "80"}));
    EXPECT_EQ(ShownCells(OwnColumn("@$tag")),
              (std::vector<std::string>{"APP.IN", "APP.MODEL", "APP.OUT", "SYSTEM.DEAD"}));
}

TEST_F(ListFilterField, AFieldTheListLacksIsAddedAndInquiredAndAMarkDisplaysIt) {
    ASSERT_EQ(OwnColumnWord("Max Depth"), -1);
    // Added hidden, and a new inquiry asked for its values.
    ASSERT_EQ(Apply("MAXDEPTH > 1010"), 0);
    EXPECT_EQ(OwnColumnWord("Max Depth"), 0);
    EXPECT_EQ(RefreshesAsked, 1);
    // Applied again before the list came: it still lacks the values, so it is asked again.
    ASSERT_EQ(Apply("MAXDEPTH > 1010"), 0);
    EXPECT_EQ(OwnColumnWord("Max Depth"), 0);
    EXPECT_EQ(RefreshesAsked, 2);
    Refresh();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"APP.OUT", "SYSTEM.DEAD"}));
    // Marked "#": displayed at once, no new inquiry.
    ASSERT_EQ(Apply("MAXDEPTH# > 1010"), 0);
    EXPECT_EQ(RefreshesAsked, 2);
    EXPECT_EQ(OwnColumnWord("Max Depth"), COL_DISPLAYED);
    EXPECT_EQ(ShownCells(&maxDepth), (std::vector<std::string>{"1012", "1040"}));
    ListArea* area = list.dialog.sideA.currentArea;
    auto areaWord = [&](const AttributeDef* a) {
        for (int c = 0; c < area->columns; ++c)
            if (PCFAreaColumns(area)[c].attribute == a)
                return int(PCFAreaColumns(area)[c].columnWord);
        return -1;
    };
    EXPECT_TRUE(areaWord(&maxDepth) & COL_DISPLAYED);
    EXPECT_TRUE(areaWord(&maxDepth) & COL_SHOWN);
    // The mark goes with the filter that set it; a mark on a listed field is kept apart from
    // its own choice.
    ASSERT_EQ(Apply("CURDEPTH# > 1"), 0);
    EXPECT_EQ(OwnColumnWord("Max Depth"), 0);
    EXPECT_FALSE(areaWord(&maxDepth) & COL_DISPLAYED);
    EXPECT_EQ(areaWord(&columns.depth) & (COL_CHOSEN | COL_DISPLAYED), COL_CHOSEN | COL_DISPLAYED);
    EXPECT_EQ(OwnColumnWord("Current Depth"), COL_CHOSEN | COL_DISPLAYED);
    ASSERT_EQ(Apply(""), 0);
    EXPECT_EQ(areaWord(&columns.depth) & (COL_CHOSEN | COL_DISPLAYED), COL_CHOSEN);
    EXPECT_EQ(OwnColumnWord("Current Depth"), COL_CHOSEN);
    EXPECT_EQ(RefreshesAsked, 2);
}

TEST_F(ListFilterField, AFieldTheListCannotBindIsReportedAboveTheEndOfTheRequest) {
    ASSERT_EQ(Apply("MAXDEPTH > 1010"), 0); // added; its values come with the next list
    // The current list is updated before that (a sort, a font): the field cannot be bound.
    PCFUpdateList(nullptr, nullptr, &list.dialog, 0, 1, nullptr);
    EXPECT_EQ(StatusText(), "Variable MAXDEPTH not found.");
    EXPECT_EQ(Shown().size(), 4u);
    // The text with which the request ends does not replace it.
    PCFSetStatus(&list.dialog, "Queue list complete", nullptr, 0x43);
    EXPECT_EQ(StatusText(), "Variable MAXDEPTH not found.");
}

TEST_F(ListFilterField, TheAlarmCountFallsWhenTheAlarmEnds) {
    ASSERT_EQ(Apply("alarm(CURDEPTH > 30); 1"), 0);
    EXPECT_EQ(AlarmDialogCount, 1);
    EXPECT_TRUE(list.dialog.state & DIALOG_STATE_ALARM);
    // The next update clears the alarm before the filter raises it again.
    Refresh();
    EXPECT_EQ(AlarmDialogCount, 1);
    Show({{"APP.IN", 0, 1}});
    EXPECT_EQ(AlarmDialogCount, 0);
    EXPECT_FALSE(list.dialog.state & DIALOG_STATE_ALARM);
    ASSERT_EQ(Apply("alarm(1); 1"), 0);
    EXPECT_EQ(AlarmDialogCount, 1);
    // A dialog that ends alarmed takes its alarm with it.
    auto* ending = static_cast<DialogWords*>(CSGetMem(sizeof(DialogWords)));
    ASSERT_NE(ending, nullptr);
    std::memset(static_cast<void*>(ending), 0, sizeof(DialogWords));
    ending->state = DIALOG_STATE_ALARM;
    AlarmDialogCount = 2;
    FreeDialogWords(ending);
    EXPECT_EQ(AlarmDialogCount, 1);
    PCFClearDialogAlarm(&list.dialog);
    EXPECT_EQ(AlarmDialogCount, 0);
    PCFClearDialogAlarm(&list.dialog); // never below 0
    EXPECT_EQ(AlarmDialogCount, 0);
}

TEST_F(ListFilterField, AFlashingEntryMakesTheListBlink) {
    struct Case {
        const char* text;
        bool flashes;
    } cases[] = {
        {"flash(CURDEPTH > 30); 1", true},
        {"flashcell(CURDEPTH > 30, CURDEPTH); 1", true},
        {"flash(CURDEPTH > 30); CURDEPTH < 30", false}, // the flashing entry is not shown
        {"1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FlashPending = 0;
        ASSERT_EQ(Apply(c.text), 0);
        EXPECT_EQ((list.dialog.flags & 0x200) != 0, c.flashes);
        EXPECT_EQ(FlashPending, c.flashes ? 1 : 0);
    }
}

TEST_F(ListFilterField, LocationNamesAndFilesOfTheUpdate) {
    std::strcpy(list.location.locationName, "Local QM1");
    ASSERT_EQ(Apply("if (_last) status(_locname, \"/\", _qmname); _locname == \"Local*\""), 0);
    EXPECT_EQ(effects, (std::vector<std::string>{"status Local QM1/QM1"}));
    EXPECT_EQ(Shown().size(), 4u);

    // A file written by the filter is complete when the list is, and written anew by the
    // next update.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string saved = Profile.filtdir;
    std::snprintf(Profile.filtdir, sizeof(Profile.filtdir), "%s", dir);
    PCFFreeDialogFilter(&list.dialog); // the next filter takes the directory
    std::string path = std::string(dir) + "tarvo-filter-out.txt";
    DeleteFileA(path.c_str());
    auto read = [&] {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[256];
            size_t n = std::fread(buf, 1, sizeof buf, f);
            text.assign(buf, n);
            std::fclose(f);
        }
        return text;
    };
    ASSERT_EQ(Apply("fprint(\"tarvo-filter-out.txt\", NAME, \";\"); 1"), 0);
    EXPECT_EQ(read(), "APP.IN;APP.OUT;APP.MODEL;SYSTEM.DEAD;");
    Show({{"APP.IN", 0, 1}});
    EXPECT_EQ(read(), "APP.IN;");
    std::snprintf(Profile.filtdir, sizeof(Profile.filtdir), "%s", saved.c_str());
    DeleteFileA(path.c_str());
}

} // namespace

// What a filter gives an entry (its own keys, colours, flash marks, hidden entries, a second
// pass) is not all in the entry's bytes, so a filtered list keeps no rows from one update to
// the next: its rows are those made without a memo. Without a filter the memo holds again.
TEST_F(ListFilterField, AFilteredListMakesEveryRowAgainAndGivesTheRowsMadeWithoutAMemo) {
    PCFTextMeasure measure;
    for (int& w : measure.widths)
        w = 7;
    PCFRowMemo memo;
    auto same = [&](const char* what, bool memoHolds, size_t shown) {
        SCOPED_TRACE(what);
        PCFListRows rows, plain;
        for (int update = 0; update < 2; ++update) { // the first list, then nothing changed
            PCFBuildListRows(&list.dialog, &measure, nullptr, -1, &rows, &memo);
            EXPECT_EQ(memo.entries.empty(), !memoHolds) << "update " << update;
            PCFBuildListRows(&list.dialog, &measure, nullptr, -1, &plain, nullptr);
            EXPECT_EQ(rows.keys, plain.keys) << "update " << update;
            EXPECT_EQ(rows.size(), shown) << "update " << update;
            ASSERT_EQ(rows.size(), plain.size()) << "update " << update;
            for (size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows.rows[i].entry, plain.rows[i].entry) << "row " << i;
                EXPECT_EQ(rows.rows[i].content, plain.rows[i].content) << "row " << i;
            }
        }
    };
    same("no filter yet", true, 4);
    struct Case {
        const char* text;
        size_t shown;
    } cases[] = {
        {"sortd(CURDEPTH); sort2(NAME); 1", 4},
        {"fg(CURDEPTH > 10, red); bg(TYPE = QMODEL, blue); 1", 4},
        {"fgcell(CURDEPTH > 30, red, CURDEPTH); flashcell(CURDEPTH = 12, NAME); flash(1); 1", 4},
        {"CURDEPTH > 10", 2},
        {"_rescan := 1; _scan & CURDEPTH > 10", 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Apply(c.text), 0) << c.text;
        same(c.text, false, c.shown);
    }
    ASSERT_EQ(Apply(""), 0);
    same("the filter cleared", true, 4);
}
