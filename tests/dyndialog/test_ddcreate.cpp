// Creating dynamic dialogs from definition tables: windows with their classes, ids, texts and
// styles, the record tree, definition errors, sections, instances and the registry.
#include "ddtest.h"
#include "ddpriv.h"
#include "cs.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <vector>

using ddtest::Dialog;

namespace {

// The bits shared by the ordinary controls. The styles are compared whole, so a bit the engine
// adds or drops by mistake fails the comparison.
constexpr DWORD Base = 0x44010000;
// The same for the engine's own separator and twisty windows, which are created with other bits.
constexpr DWORD ContainerBase = 0x46000000;
#define END  DD_END
#define ROW  DD_ROW
#define ROWW DD_ROWW
#define ROWS DD_ROWS
#define ROWT DD_ROWT

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

// Window class names do not depend on case, so neither does the comparison.
bool SameClass(HWND hwnd, const char* name) {
    return strcasecmp(ddtest::ClassOf(hwnd).c_str(), name) == 0;
}

// The order of the rows counts in two places: SPIN 109 drives the edit directly after it, so 110
// must follow, and the twisty is closed at once by its end row to give an empty run.
DDFieldDef Standard[] = {
    ROW(STATIC, 0, "Name:"),
    ROWW(EDIT, 101, "abc", 20),
    ROWS(BUTTON | DDF_NEWLINE, 102, "&OK", BS_DEFPUSHBUTTON),
    ROWW(COMBOBOX, 103, "", 10),
    ROW(LISTBOX, 104, ""),
    ROW(CHECKBOX, 105, "Check"),
    ROW(RADIO, 106, "Radio"),
    ROWW(MULTIEDIT, 107, "multi", 30),
    ROWS(SCROLL, 108, "", SBS_VERT),
    ROW(SPIN, 109, ""),
    ROWW(EDIT, 110, "5", 4),
    ROWS(EDIT, 111, "ro", ES_READONLY),
    ROW(SEPARATOR, 112, "Line"),
    ROW(TWISTY | DDF_NEWLINE, 113, "More"),
    ROW(TWISTYE, 0, nullptr),
    END,
};

// The styles the engine asks for, as the windows are created (controls change some later).
struct Created {
    int id;
    DWORD style;
    DWORD exStyle;
};
// Global because the hook procedure gets no pointer of the caller's.
std::vector<Created> CreatedWindows;

// Called before the window exists, so it sees the styles as they were asked for, before the
// control or the first layout changes them. For a child window hMenu is the control id and not a
// menu. Windows without WS_CHILD are passed over.
LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if (cs->style & WS_CHILD)
            CreatedWindows.push_back({static_cast<int>(reinterpret_cast<intptr_t>(cs->hMenu)),
                                      static_cast<DWORD>(cs->style), cs->dwExStyle});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records the child windows created while it is alive.
class CreationLog {
  public:
    CreationLog() {
        // The list is shared, so a new log discards the last one's entries; two logs at a time
        // would mix.
        CreatedWindows.clear();
        hook_ = SetWindowsHookExA(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
    }
    ~CreationLog() { stop(); }
    // May be called twice: the handle is cleared, so the destructor after an explicit stop does
    // not unhook again.
    void stop() {
        if (hook_) UnhookWindowsHookEx(hook_);
        hook_ = nullptr;
    }
    // Returns the first window with the id, as controls may create children of their own later.
    // The pointer is into the vector, so it holds only while no further window is recorded.
    static const Created* Find(int id) {
        for (const Created& c : CreatedWindows)
            if (c.id == id) return &c;
        return nullptr;
    }

  private:
    HHOOK hook_;
};

TEST(DDCreate, StandardControlsGetTheirClassesIdsTextsAndStyles) {
    // Must be declared before the dialog, whose constructor creates the windows. It is stopped
    // right after, which keeps the list fixed while pointers into it are used.
    CreationLog log;
    Dialog d(Standard);
    log.stop();
    ASSERT_EQ(d.code(), 0);
    struct Expect {
        int id;
        const char* windowClass;
        const char* text;
        DWORD style;
    } expected[] = {
        {101, "Edit", "abc", Base | ES_AUTOHSCROLL},
        {102, "Button", "&OK", Base | BS_DEFPUSHBUTTON},
        {103, "ComboBox", "", Base | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL},
        {104, "ListBox", "", Base | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT},
        {105, "Button", "Check", Base | BS_AUTOCHECKBOX}, // its text on its right
        {106, "Button", "Radio", Base | BS_AUTORADIOBUTTON},
        {107, "Edit", "multi", Base | ES_MULTILINE | ES_AUTOHSCROLL},
        {108, "ScrollBar", "", Base | SBS_VERT},
        {109, "msctls_updown32", "", Base | UDS_SETBUDDYINT | UDS_ARROWKEYS},
        {110, "Edit", "5", Base | ES_AUTOHSCROLL | ES_NUMBER | ES_RIGHT},
        {111, "Edit", "ro", Base | ES_READONLY}, // an extra style replaces the default
        {112, "DDSEPARATOR", "Line", ContainerBase},
        {113, "DDTWISTY", "More", ContainerBase},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        HWND w = d.field(e.id);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(SameClass(w, e.windowClass)) << ddtest::ClassOf(w);
        EXPECT_EQ(GetDlgCtrlID(w), e.id);
        EXPECT_EQ(GetParent(w), d.host());
        EXPECT_EQ(ddtest::TextOf(w), e.text);
        const Created* created = CreationLog::Find(e.id);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->style, e.style); // hidden and unsized until the first layout
        bool edit = e.id == 101 || e.id == 107 || e.id == 110 || e.id == 111;
        // The four edits, multi-line one included, are the rows with a sunken edge; the others
        // have no extended style.
        EXPECT_EQ(created->exStyle, edit ? static_cast<DWORD>(WS_EX_CLIENTEDGE) : 0u);
        EXPECT_TRUE(IsWindowVisible(w)); // shown by the first layout
    }
    // The spin control drives the edit after it, from 0 to 100.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(d.field(109), UDM_GETBUDDY, 0, 0)), d.field(110));
    // Started at -1, so a range that is never written cannot pass for 0 to 100.
    int low = -1, high = -1;
    SendMessageA(d.field(109), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    // The label is the first row with control id 0; the twisty's empty run has no records.
    EXPECT_TRUE(SameClass(DDGetFieldWindow(d.inst(), 0), "Static"));
    // The table has 15 rows before its end, and the TWISTYE among them makes no record, so 14
    // records are in use.
    EXPECT_EQ(d.inst()->fieldCount, 15); // an upper bound: the twisty's end row counts
    EXPECT_TRUE(d.inst()->options & DDO_HAS_SCROLL);
}

DDFieldDef Lists[] = {
    ROW(ULISTBOX, 121, ""),
    ROW(ULISTBOXT | DDF_NEWLINE, 122, ""),
    ROWS(ULISTBOXS | DDF_NEWLINE, 123, "", WS_HSCROLL),
    ROWW(PROGRESS | DDF_NEWLINE, 124, "", 30),
    END,
};

TEST(DDCreate, TheProgramsOwnListsAndProgressBarAreRegisteredAndSubclassed) {
    CreationLog log;
    Dialog d(Lists);
    log.stop();
    ASSERT_EQ(d.code(), 0);
    struct Expect {
        int id;
        const char* windowClass;
        DWORD style;
        WNDPROC proc;
    } expected[] = {
        {121, "MYLISTBOX", Base | 0x2 | WS_BORDER | WS_VSCROLL | 0x1, UListProc},
        {122, "MYTITLELIST", Base | 0x2 | WS_BORDER | WS_VSCROLL | 0x1, UListProcT},
        {123, "MYSPLITLIST", Base | 0x2 | WS_HSCROLL, UListProcS},
        {124, "MYPROGRESS", Base, ProgressProc},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.id);
        HWND w = d.field(e.id);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ddtest::ClassOf(w), e.windowClass);
        // The class name alone would not show the subclassing; the window's procedure has to be
        // the program's own.
        EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(e.proc));
        EXPECT_TRUE(IsWindowVisible(w));
        const Created* created = CreationLog::Find(e.id);
        ASSERT_NE(created, nullptr);
        // List 123 shows what a row's own style does: WS_HSCROLL takes the place of WS_BORDER,
        // WS_VSCROLL and 0x1, while 0x2 stays.
        EXPECT_EQ(created->style, e.style);
    }
    // The lists have no natural size: they share the dialog's width; the bar is 30 characters.
    RECT client, list, bar;
    GetClientRect(d.host(), &client);
    list = ddtest::RectInParent(d.field(121));
    bar = ddtest::RectInParent(d.field(124));
    EXPECT_EQ(list.right - list.left, client.right);
    EXPECT_EQ(bar.right - bar.left, 30 * d.inst()->cw);
    // They take part in the keyboard model like the standard controls.
    ddtest::FocusWatch watch;
    SetFocus(d.field(121));
    // From list 121 the next stop is 122. That control may hand the focus on to a child, so either
    // window is accepted.
    ddtest::PressKey(VK_TAB);
    HWND focused = ddtest::FocusWatch::Focused(); // the title list passes it to its list
    EXPECT_TRUE(focused == d.field(122) || IsChild(d.field(122), focused));
}

TEST(DDCreate, AnEmptyTableMakesADialogWithTheHostRecordOnly) {
    DDFieldDef empty[] = {END};
    Dialog d(empty);
    ASSERT_EQ(d.code(), 0);
    ASSERT_NE(d.inst(), nullptr);
    // The host's record is part of the instance and is not counted, so an empty table gives 0.
    EXPECT_EQ(d.inst()->fieldCount, 0);
    EXPECT_EQ(d.inst()->record0.hwnd, d.host());
    EXPECT_EQ(d.inst()->record0.type, static_cast<uint32_t>(WINDOW));
    EXPECT_EQ(d.inst()->record0.child, nullptr);
    // The dialog is registered under its host window even without fields.
    EXPECT_EQ(DDFindDialog(d.host()), d.inst());
}

DDFieldDef PageRows[] = {ROW(EDIT, 11, "x"), END};
// Each table from here on breaks one rule. In this one a tab control ends the table without a
// page.
DDFieldDef TabLast[] = {ROW(STATIC, 0, "a"), ROW(TABCTL, 10, ""), END};
// A page with no tab control before it.
DDFieldDef TabAlone[] = {ROW(STATIC, 0, "a"), ROWT(TAB, 0, "Page", PageRows), END};
// The edit between the pages ends the run that belongs to the tab control, so P2 is out of place
// although P1 is accepted.
DDFieldDef TabAfterField[] = {ROW(TABCTL, 10, ""), ROWT(TAB, 0, "P1", PageRows), ROW(EDIT, 13, ""),
                              ROWT(TAB, 0, "P2", PageRows), END};
// A pane needs a table of its own, and this row gives none.
DDFieldDef PaneBare[] = {ROW(SPANE, 10, ""), END};
// The row after a spin control must be one it can drive; a STATIC is not.
DDFieldDef SpinBare[] = {ROW(SPIN, 10, ""), ROW(STATIC, 0, "x"), END};
// Here no row follows the spin control at all.
DDFieldDef SpinLast[] = {ROW(STATIC, 0, "x"), ROW(SPIN, 10, ""), END};
// The unknown class is in the second row, so one edit has already been created when the error
// comes and has to be taken away again.
DDFieldDef NoClass[] = {ROW(EDIT, 1, ""), ROW(USER, 2, "TARVO_NO_SUCH_CLASS"), ROW(EDIT, 3, ""),
                        END};

TEST(DDCreate, DefinitionErrorsReturnTheirCodeAndLeaveNothingBehind) {
    struct Case {
        DDFieldDef* table;
        int code;
    } cases[] = {
        {TabLast, DD_ERR_NO_PAGES},
        {TabAlone, DD_ERR_TAB_PLACE},
        {TabAfterField, DD_ERR_TAB_PLACE},
        {PaneBare, DD_ERR_NO_PANE_TABLE},
        {SpinBare, DD_ERR_SPIN_BUDDY},
        {SpinLast, DD_ERR_SPIN_BUDDY},
        {NoClass, -1}, // the system's code
    };
    // One host serves all cases, so windows left by one failed build would also show in the next.
    winharness::HostWindow host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Counted after the host is made, so the difference is what DDCreate alone left.
        CSMemStatsRec before = CSGetMemStats();
        DDInstance* inst = nullptr;
        int code = DDCreate(host.hwnd(), c.table, 1, &inst);
        // Marked -1 in the table because the code is the system's, and either of two is accepted.
        if (c.code == -1)
            EXPECT_TRUE(code == ERROR_CANNOT_FIND_WND_CLASS || code == ERROR_CLASS_DOES_NOT_EXIST);
        else
            EXPECT_EQ(code, c.code);
        EXPECT_EQ(inst, nullptr);
        EXPECT_EQ(ddtest::CountDescendants(host.hwnd()), 0);
        EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
        // Dialogs are entered from slot 0, so an empty first slot means that the failed one was
        // not left registered.
        EXPECT_EQ(DDInstanceRegistry[0].instance, nullptr);
    }
}

TEST(DDCreate, HostWithoutWindowWordsCannotBeSubclassed) {
    HWND bare = winharness::ClassWindow("TARVO_TEST_BARE_HOST", DefWindowProcA,
                                        WS_OVERLAPPEDWINDOW, 200, 100);
    ASSERT_NE(bare, nullptr);
    DDInstance* inst = nullptr;
    // The refusal comes before any change to the host: no child windows, and its procedure is
    // still DefWindowProcA.
    EXPECT_EQ(DDCreate(bare, Standard, 0, &inst), DD_ERR_WINDOW_WORDS);
    EXPECT_EQ(inst, nullptr);
    EXPECT_EQ(ddtest::CountDescendants(bare), 0);
    EXPECT_EQ(GetWindowLongPtrA(bare, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(DefWindowProcA));
    DestroyWindow(bare);
}

// Records in creation order with their types, for checking the tree a table builds.
std::string Tree(const DDField* r) {
    std::string out;
    for (; r; r = r->next) {
        out += DDFieldTypeName(r->type);
        // The type names are padded with blanks for the trace, which would spoil the comparison.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        // A twisty's child is its next sibling, not a subtree. Following it would list the run
        // twice, once in brackets and once after the twisty.
        if (r->child && (r->type & DD_TYPE_MASK) != TWISTY) out += "(" + Tree(r->child) + ")";
        if (r->next) out += " ";
    }
    return out;
}

// The rows use the different ways to open and close a group: row flags for the first three rows,
// GROUP with GROUPE, a TGROUPBOX closed by DDF_ENDGROUP on edit 7, a GROUPBOX closed by GROUPE,
// and a twisty run that adds no level.
DDFieldDef Groups[] = {
    ROW(STATIC | DDF_ROWGROUP | DDF_NEWLINE, 0, "a"),
    ROW(EDIT | DDF_ROWGROUP, 1, ""),
    ROW(EDIT | DDF_ENDGROUP, 2, ""),
    ROW(BUTTON, 3, "b"),
    ROW(GROUP, 0, nullptr),
    ROW(EDIT | DDF_SAMELINE, 4, ""),
    ROW(GROUPE, 0, nullptr),
    ROW(TGROUPBOX | DDF_SIZEGROUP1, 5, "Box"),
    ROW(EDIT, 6, ""),
    ROW(EDIT | DDF_ENDGROUP, 7, ""),
    ROW(GROUPBOX, 8, "Frame"),
    ROW(CHECKBOX, 9, "c"),
    ROW(GROUPE, 0, nullptr),
    ROW(TWISTY, 10, "t"),
    ROW(EDIT, 11, ""),
    ROW(TWISTYE, 0, nullptr),
    ROW(SPACER, 0, nullptr),
    END,
};

TEST(DDCreate, GroupsRowGroupsAndBoxesBuildTheRecordTree) {
    Dialog d(Groups);
    ASSERT_EQ(d.code(), 0);
    // The first three rows hang under a DUMMYGRP that no row of the table asks for. Both kinds of
    // box also put one round their content, while GROUP holds its edit directly. GROUPE and
    // TWISTYE leave no record.
    EXPECT_EQ(Tree(d.inst()->record0.child),
              "DUMMYGRP(STATIC EDIT EDIT) BUTTON GROUP(EDIT) TGROUPBOX(DUMMYGRP(EDIT EDIT)) "
              "GROUPBOX(DUMMYGRP(CHECKBOX)) TWISTY EDIT SPACER");
    const DDField* rowGroup = d.inst()->record0.child;
    EXPECT_TRUE(rowGroup->type & DDF_NEWLINE); // the row group takes its first row's line flags
    // No row stands behind this record, so code that walks the tree must expect a null def.
    EXPECT_EQ(rowGroup->def, nullptr);
    // The group takes the line flags of its first row, the box content is inside the box.
    const DDField* group = rowGroup->next->next;
    EXPECT_TRUE(group->type & DDF_SAMELINE);
    HWND box = d.field(5);
    EXPECT_EQ(GetParent(d.field(6)), box);
    EXPECT_EQ(GetParent(d.field(9)), d.host()); // a plain group box frames its siblings
    const DDField* inner = group->next->child;
    // The box is in size group 1, but the group made inside it must not inherit that, or the
    // content would be sized along with the frame.
    EXPECT_EQ(inner->type & (DD_TYPE_MASK | DDF_SIZEGROUP_MASK), static_cast<uint32_t>(DUMMYGRP));
    const DDField* twisty = group->next->next->next;
    EXPECT_EQ(twisty->child, twisty->next); // the run: the edit after it
    EXPECT_TRUE(SameClass(box, "DDGROUPBOX"));
    // Masked, because the window has been laid out by now and holds further bits such as the
    // visible one.
    EXPECT_EQ(StyleOf(d.field(8)) & (Base | BS_GROUPBOX), Base | BS_GROUPBOX);
    // Later rows lie above earlier ones, so a frame stays behind what it frames.
    HWND above = GetWindow(d.field(8), GW_HWNDPREV);
    bool checkAbove = false;
    for (HWND w = above; w; w = GetWindow(w, GW_HWNDPREV))
        checkAbove |= w == d.field(9);
    EXPECT_TRUE(checkAbove);
}

DDFieldDef SectionInner[] = {ROW(EDIT, 1, ""), END};
// The last row is a section inside the section, so its edit gets two offsets when this table is
// itself used as a section.
DDFieldDef SectionRows[] = {
    ROW(EDIT, 5, ""),
    ROW(BUTTON, 6, "b"),
    ROW(STATIC, 0, "label"),
    ROWT(SECTION, 10, nullptr, SectionInner),
    END,
};
// The section adds 100 to its ids: 5 and 6 become 105 and 106, and the nested edit becomes 100 +
// 10 + 1 = 111. Edit 7 is outside the section and keeps its id.
DDFieldDef WithSection[] = {ROWT(SECTION, 100, nullptr, SectionRows), ROW(EDIT, 7, ""), END};

TEST(DDCreate, SectionsOffsetTheirIdsOnceAndShareOneCopy) {
    {
        Dialog a(WithSection);
        ASSERT_EQ(a.code(), 0);
        // Building the dialog redirects the row to a copy that holds the offset ids, and the row's
        // style becomes 1.
        DDFieldDef* copy = WithSection[0].sub;
        EXPECT_NE(copy, SectionRows);
        EXPECT_EQ(WithSection[0].style, 1u);
        Dialog b(WithSection);
        ASSERT_EQ(b.code(), 0);
        // The second dialog uses the copy made for the first. Another offset would turn 105 into
        // 205 and break the lookups below for both dialogs.
        EXPECT_EQ(WithSection[0].sub, copy);
        for (Dialog* d : {&a, &b}) {
            EXPECT_NE(d->field(105), nullptr);
            EXPECT_NE(d->field(106), nullptr);
            EXPECT_NE(d->field(7), nullptr);
            EXPECT_EQ(d->field(5), nullptr);
            EXPECT_EQ(GetDlgCtrlID(d->field(105)), 105);
            // The nested section adds its own offset to the outer one, once.
            EXPECT_NE(d->field(111), nullptr);
            // The id 11 would mean that only the inner offset had been added.
            EXPECT_EQ(d->field(11), nullptr);
            EXPECT_NE(DDGetFieldWindow(d->inst(), 0), nullptr); // labels keep id 0
        }
    }
    // The section's own table is untouched and builds with its own ids plus its inner offset.
    EXPECT_EQ(SectionRows[0].id, 5);
    // Built on its own, the table has only the nested offset: 10 + 1 = 11. This also redirects the
    // nested row in SectionRows itself, which the next table relies on.
    Dialog c(SectionRows);
    ASSERT_EQ(c.code(), 0);
    EXPECT_NE(c.field(5), nullptr);
    EXPECT_NE(c.field(11), nullptr);
    // A copy of a table whose nested section was redirected by that build still offsets once.
    DDFieldDef again[] = {ROWT(SECTION, 200, nullptr, SectionRows), END};
    Dialog e(again);
    EXPECT_NE(e.field(205), nullptr);
    // 200 + 10 + 1. If the redirected nested section were offset again, the edit would be 221.
    EXPECT_NE(e.field(211), nullptr);
}

TEST(DDCreate, AnInstanceIsRefilledOnlyFromItsOwnTable) {
    winharness::HostWindow host;
    DDInstance* inst = nullptr;
    ASSERT_EQ(DDCreate(host.hwnd(), Groups, 1, &inst), 0);
    // Kept to compare the address: neither the refused call nor the refill may replace the
    // instance.
    DDInstance* first = inst;
    // Another table would not fit the records the instance was sized for.
    EXPECT_EQ(DDCreate(host.hwnd(), Standard, 1, &inst), DD_ERR_OTHER_TABLE);
    EXPECT_EQ(inst, first);
    // The refused table leaves the old fields in place and reachable.
    EXPECT_NE(DDGetFieldWindow(inst, 11), nullptr);
    int windows = ddtest::CountDescendants(host.hwnd());
    // The same table again is accepted: the instance stays, and as many windows exist as before,
    // so the old ones are not left beside the new.
    ASSERT_EQ(DDCreate(host.hwnd(), Groups, 1, &inst), 0);
    EXPECT_EQ(inst, first);
    EXPECT_EQ(ddtest::CountDescendants(host.hwnd()), windows);
    DDDestroy(&inst);
    EXPECT_EQ(inst, nullptr);
    EXPECT_EQ(ddtest::CountDescendants(host.hwnd()), 0);
}

TEST(DDCreate, AFullRegistryRefusesANewDialogWithoutLeaking) {
    DDFieldDef empty[] = {END};
    winharness::HostWindow host;
    DDInstance* live[DD_MAX_DIALOGS] = {};
    // By reference, so that each new instance is stored in the array and can be destroyed from
    // there. Empty tables on one shared host are enough to fill the registry.
    for (DDInstance*& inst : live)
        ASSERT_EQ(DDCreate(host.hwnd(), empty, 1, &inst), 0);
    // Taken once the registry is full, so it measures the refused dialog alone.
    CSMemStatsRec before = CSGetMemStats();
    DDInstance* extra = nullptr;
    EXPECT_EQ(DDCreate(host.hwnd(), Standard, 1, &extra), DD_ERR_REGISTRY_FULL);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
    EXPECT_EQ(ddtest::CountDescendants(host.hwnd()), 0);
    for (DDInstance*& inst : live)
        DDDestroy(&inst);
    EXPECT_EQ(DDInstanceRegistry[0].instance, nullptr);
}

// ----- dialogs in windows of their own

struct InitSeen {
    WPARAM instance;
    LPARAM parameter;
    int calls;
};
// Global because the procedure is called while DDCreateDialog is still running, before the caller
// has a window to ask.
InitSeen Seen;

// Writes down what WM_INITDIALOG brings: the instance in wParam and the caller's own parameter in
// lParam.
LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Seen.instance = wParam;
        Seen.parameter = lParam;
        Seen.calls++;
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Does not touch Seen, so the count of calls tells which of the two procedures a window really
// has.
LRESULT CALLBACK OtherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST(DDCreateDialog, MakesAWindowOfItsOwnClassAndHandsItTheInstance) {
    Seen = {};
    HWND w = DDCreateDialog(OwnerProc, 1234, "Title", Standard, "TEST_ONE");
    ASSERT_NE(w, nullptr);
    // The class name is the given name with DD_ in front.
    EXPECT_EQ(ddtest::ClassOf(w), "DD_TEST_ONE");
    EXPECT_EQ(ddtest::TextOf(w), "Title");
    // The window is created hidden; showing it is left to the caller.
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(Seen.calls, 1);
    EXPECT_EQ(Seen.parameter, 1234);
    auto* inst = reinterpret_cast<DDInstance*>(Seen.instance);
    ASSERT_EQ(DDFindDialog(w), inst);
    EXPECT_EQ(GetParent(DDGetFieldWindow(inst, 101)), w);
    // The engine sees the window's size changes and lays the fields out.
    SetWindowPos(w, nullptr, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client;
    GetClientRect(w, &client);
    // The host's record follows the client area, not the outer 500.
    EXPECT_EQ(inst->record0.cx, client.right);

    // A second dialog of that name keeps the class's first procedure.
    HWND again = DDCreateDialog(OtherProc, 99, "Again", Standard, "TEST_ONE");
    ASSERT_NE(again, nullptr);
    // OtherProc was passed in, yet the count went up, so the window runs OwnerProc: the class was
    // registered by the first call and is used again.
    EXPECT_EQ(Seen.calls, 2);
    EXPECT_EQ(Seen.parameter, 99);
    auto* second = reinterpret_cast<DDInstance*>(Seen.instance);
    // Each instance goes before its window, while the host's procedure can still be put back.
    DDDestroy(&second);
    DestroyWindow(again);
    DDDestroy(&inst);
    // After DDDestroy the window has its own procedure again and no longer the engine's.
    EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(OwnerProc));
    DestroyWindow(w);
}

TEST(DDCreateDialog, ADefinitionErrorLeavesTheCodeAsLastError) {
    // Cleared first, so the code read below must come from this call.
    SetLastError(0);
    EXPECT_EQ(DDCreateDialog(OwnerProc, 0, "Bad", PaneBare, "TEST_BAD"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(DD_ERR_NO_PANE_TABLE));
    // The host window made for the dialog must be gone too, not just the instance.
    EXPECT_EQ(FindWindowA("DD_TEST_BAD", nullptr), nullptr);
}

// ----- the modal command box

DDFieldDef BoxRows[] = {
    ROW(STATIC, 0, "Queue Manager Name"),
    ROWW(COMBOBOX, 200, "", 20),
    ROWS(BUTTON | DDF_NEWLINE, IDOK, "OK", BS_DEFPUSHBUTTON),
    ROW(BUTTON, IDCANCEL, "Cancel"),
    END,
};

struct BoxSeen {
    bool initialised;
    bool fieldThere;
    INT_PTR nested;
    bool clipChildren;
};
// Global for the same reason as Seen: the modal call returns only when the box is closed.
BoxSeen Box;

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        Box.initialised = true;
        Box.fieldThere = GetDlgItem(hwnd, 200) != nullptr;
        Box.clipChildren = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CLIPCHILDREN) != 0;
        // Called while the first box is still starting; it is refused with 0 at once, without
        // entering this procedure again.
        Box.nested = DDCommandDialog(BoxRows, hwnd, BoxProc); // one box at a time
        // Posted and not sent: the key must wait until WM_INITDIALOG has been answered and the
        // modal loop runs. It goes to the edit inside the combo box, where a user would press
        // Enter.
        PostMessageA(GetDlgItem(GetDlgItem(hwnd, 200), 1001), WM_KEYDOWN, VK_RETURN, 1);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // 7 is neither IDOK nor IDCANCEL, so the result must be the value given to EndDialog.
        EndDialog(hwnd, 7);
        return TRUE;
    }
    return FALSE;
}

TEST(DDCommandDialog, RunsTheModalBoxFilledFromTheTable) {
    Box = {};
    winharness::HostWindow owner;
    INT_PTR result = DDCommandDialog(BoxRows, owner.hwnd(), BoxProc);
    EXPECT_TRUE(Box.initialised);
    EXPECT_TRUE(Box.fieldThere);
    EXPECT_TRUE(Box.clipChildren);
    EXPECT_EQ(Box.nested, 0);
    // Enter in the combo box pressed the default button, which ended the box.
    EXPECT_EQ(result, 7);
    // The box's instance is already out of the registry when the call returns, so the caller has
    // nothing to destroy.
    EXPECT_EQ(DDInstanceRegistry[0].instance, nullptr);
}

} // namespace

namespace {

DDFieldDef Traced[] = {
    DD_ROW(STATIC, 0, "Traced label"),
    DD_ROWW(EDIT, 1, "", 10),
    DD_END,
};

TEST(DDTrace, LayoutAndMessagesAreTracedWhenTracingIsOn) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof(temp), temp);
    std::string dir = std::string(temp) + "ddtrace\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    // A copy, because the call on the next line changes the directory, which is set back at the
    // end.
    std::string saved = CSConfigDir;
    ASSERT_EQ(CSSetConfigDir(dir.c_str()), 0);
    ASSERT_EQ(CSTraceOpen(), 0);
    HWND w = DDCreateDialog(OtherProc, 0, "Traced", Traced, "TEST_TRACED");
    ASSERT_NE(w, nullptr);
    DDInstance* inst = DDFindDialog(w);
    SetWindowPos(w, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    // Writes the field tree to the trace; it has to come before DDDestroy, which ends the records.
    DDTraceFields(inst->record0.child);
    DDDestroy(&inst);
    DestroyWindow(w);
    // Closed before the file is read, so that it is complete.
    CSTraceClose();
    CSSetConfigDir(saved.c_str());

    std::string trace;
    // If the file cannot be opened the trace stays empty, and each of the searches below fails
    // with the text it missed.
    if (FILE* f = fopen((dir + "rt58.trc").c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof(line), f))
            trace += line;
        fclose(f);
    }
    for (const char* expected :
         {"CreateWindow succeeded", "--> DDCreate", "<-- DDCreate RC(0x00000000)", "--> DDSizePane",
          "--> Main Window Sized", "Fullcx = ", "Final Row:cyMinRow=", "STATIC    Traced lab",
          ">WinProc", "Start:"})
        EXPECT_NE(trace.find(expected), std::string::npos) << expected;
}

} // namespace
