// Dynamic dialog definitions and creation: turns a definition table into the record tree and
// child windows of a live dialog, registers it, routes its host's messages, and destroys it.
#include "ddpriv.h"
#include "cs.h"
#include "listctl.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Builds a live dialog from a table of field rows. DDCreate sizes one memory block from the table,
// enters the instance in a registry, and walks the rows recursively to fill records and create
// child windows. It then hooks the host's window procedure unless the caller routes messages
// itself, and runs the first layout. WinProc and DlgProc hand layout, scroll, notify and colour
// messages to DDHostMessage and leave the rest to the host's own procedure. The registry decides
// which instances exist: lookups go through it, and DDDestroy releases only what it finds there.
// Sections with an id offset are copied, and the caller's table is redirected to the copies.
DDSystemValues DDSystem;
// Used entries are packed at the front, and the first one with a null instance ends the list. The
// searches stop there, so an entry must never be cleared in the middle; DDxUnregister closes the
// gap instead.
DDRegistryEntry DDInstanceRegistry[DD_MAX_DIALOGS];

namespace {

constexpr DWORD DDxControlBase = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP;        // 0x44010000
constexpr DWORD DDxContainerBase = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; // 0x46000000
static_assert(DDxControlBase == 0x44010000 && DDxContainerBase == 0x46000000);
constexpr DWORD DDxListFixed = DDxControlBase | 0x2;
constexpr DWORD DDxListDefault = DDxListFixed | WS_BORDER | WS_VSCROLL | 0x1;

// What each field type creates. A null class makes no window; USER takes the row's text.
struct DDxTypeRow {
    uint32_t type;
    const char* name; // nine characters, as traces print it
    const char* windowClass;
    DWORD exStyle;
    // Bits added to whatever style a row gives, so a row cannot drop them.
    DWORD fixedBits;
    // The whole style for a row whose own style is 0; it is not merged into a row's style. A
    // LISTBOX row with style 0 gets a border, a scroll bar, LBS_NOTIFY and LBS_SORT, while one
    // that gives only WS_VSCROLL gets that plus the base bits, and neither border nor sorting.
    DWORD defaultStyle;
};

constexpr DDxTypeRow DDxTypes[] = {
    {0, "?????????", nullptr, 0, 0, 0},
    {STATIC, "STATIC   ", "STATIC", 0, DDxControlBase, DDxControlBase},
    {EDIT, "EDIT     ", "EDIT", WS_EX_CLIENTEDGE, DDxControlBase, DDxControlBase | ES_AUTOHSCROLL},
    {BUTTON, "BUTTON   ", "BUTTON", 0, DDxControlBase, DDxControlBase},
    {TAB, "TAB      ", nullptr, 0, 0, 0},
    {GROUP, "GROUP    ", nullptr, 0, 0, 0},
    {COMBOBOX, "COMBOBOX ", "COMBOBOX", 0, DDxControlBase,
     DDxControlBase | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL},
    {WINDOW, "WINDOW   ", nullptr, 0, 0, 0},
    {LISTBOX, "LISTBOX  ", "LISTBOX", 0, DDxControlBase,
     DDxControlBase | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT},
    // A check box or radio button has its text on its right, as the platform draws them.
    {CHECKBOX, "CHECKBOX ", "BUTTON", 0, DDxControlBase, DDxControlBase | BS_AUTOCHECKBOX},
    {RADIO, "RADIO    ", "BUTTON", 0, DDxControlBase, DDxControlBase | BS_AUTORADIOBUTTON},
    {TGROUPBOX, "TGROUPBOX", "DDGROUPBOX", 0, DDxContainerBase, DDxContainerBase},
    {SPANE, "SPANE    ", "DDSPANE", 0, DDxContainerBase, DDxContainerBase},
    {SPACER, "SPACER   ", nullptr, 0, 0, 0},
    {GROUPE, "GROUPE   ", nullptr, 0, 0, 0},
    {TABCTL, "TABCTL   ", WC_TABCONTROLA, 0, DDxContainerBase | WS_TABSTOP,
     DDxContainerBase | WS_TABSTOP},
    // A frame does not paint its inside, so the host (which clips its children) must.
    {GROUPBOX, "GROUPBOX ", "BUTTON", WS_EX_TRANSPARENT, DDxControlBase | BS_GROUPBOX,
     DDxControlBase | BS_GROUPBOX},
    {TWISTY, "TWISTY   ", "DDTWISTY", 0, DDxContainerBase, DDxContainerBase},
    {TWISTYE, "TWISTYE  ", nullptr, 0, 0, 0},
    {SEPARATOR, "SEPARATOR", "DDSEPARATOR", 0, DDxContainerBase, DDxContainerBase},
    {SPIN, "SPIN     ", UPDOWN_CLASSA, 0, DDxControlBase | UDS_SETBUDDYINT | UDS_ARROWKEYS,
     DDxControlBase | UDS_SETBUDDYINT | UDS_ARROWKEYS},
    {USER, "USER     ", "", 0, DDxControlBase, DDxControlBase},
    {MULTIEDIT, "MULTIEDIT", "EDIT", WS_EX_CLIENTEDGE, DDxControlBase | ES_MULTILINE,
     DDxControlBase | ES_MULTILINE | ES_AUTOHSCROLL},
    {SECTION, "SECTION  ", nullptr, 0, 0, 0},
    {ULISTBOX, "ULISTBOX ", "MYLISTBOX", 0, DDxListFixed, DDxListDefault},
    {ULISTBOXT, "ULISTBOXT", "MYTITLELIST", 0, DDxListFixed, DDxListDefault},
    {ULISTBOXS, "ULISTBOXS", "MYSPLITLIST", 0, DDxListFixed, DDxListDefault},
    {PROGRESS, "PROGRESS ", "MYPROGRESS", 0, DDxControlBase, DDxControlBase},
    {DUMMYGRP, "DUMMYGRP ", nullptr, 0, 0, 0},
    {SCROLL, "SCROLL   ", "SCROLLBAR", 0, DDxControlBase, DDxControlBase},
    {0, nullptr, nullptr, 0, 0, 0},
};
static_assert(sizeof(DDxTypes) / sizeof(DDxTypes[0]) == DD_TYPE_LAST + 2,
              "one row per field type, the unknown row first and the sentinel last");

// DDxCreateWindow and DDFieldTypeName use the type as a plain index into the table, so a row out
// of place would give a field another type's class and style. Checking at compile time makes a bad
// insertion fail the build.
constexpr bool DDxTypesInOrder() {
    for (uint32_t i = 1; i <= DD_TYPE_LAST; i++)
        if (DDxTypes[i].type != i) return false;
    return true;
}
static_assert(DDxTypesInOrder(), "the type table is indexed by the field type");

// The range check protects the indexing of DDxTypes. WINDOW has a table row but is refused in
// definitions, because DDCreate gives that type to record 0, the host itself.
bool DDxValidType(uint32_t type) {
    return type >= 1 && type <= DD_TYPE_LAST && type != WINDOW;
}

// A section copy remembers the table it was made from, so that a copy of a table holding an
// already redirected section can go back to that section's own rows.
struct DDxSectionCopy {
    DDxSectionCopy* next;
    DDFieldDef* original;
};
DDxSectionCopy* DDxSectionCopies = nullptr;

// The creation walk's shared state.
struct DDxBuild {
    DDInstance* inst;
    // Records are handed out in walk order from the block behind record 0. The limit is one past
    // the last record, so the two being equal means the block is used up.
    DDField* nextFree;
    DDField* limit;
    int windowCode; // the first failed window creation; the other rows are still created
};

// The box of DDCommandDialog: one at a time.
struct DDxCommandBox {
    // Set before the window exists, so a second DDCommandDialog call is turned away even while the
    // first box is still being created.
    bool open;
    HWND window;
    DDFieldDef* table;
    DLGPROC proc;
    DDInstance* instance;
};
DDxCommandBox DDxBox;

// Gives an upper bound on the records DDxCreateLevel takes. A row-group flag adds one for the
// DUMMYGRP wrapped round the row, and group boxes and panes add one for their inner node. A
// flagged TGROUPBOX holding one STATIC and closed by GROUPE counts 3 + 1 + 1 = 5 but uses 4, since
// GROUPE takes no record. Any new node made in the walk must be counted here too.
int DDxCountRows(const DDFieldDef* table) {
    int n = 0;
    for (const DDFieldDef* row = table; row && row->type != 0; ++row) {
        n++;
        uint32_t type = DDTypeOf(row->type);
        if (row->type & DDF_ROWGROUP) n++;
        if (type == TGROUPBOX || type == GROUPBOX || type == SPANE) n++;
        if (row->sub) n += DDxCountRows(row->sub);
    }
    return n;
}

// Null means that the walk needs more records than DDxCountRows allowed for; the callers turn it
// into DD_ERR_NO_STORAGE, which ends the creation.
DDField* DDxTakeRecord(DDxBuild& b) {
    if (b.nextFree >= b.limit) {
        CSTRAP(b.inst->fieldCount);
        return nullptr;
    }
    DDField* r = b.nextFree++;
    memset(r, 0, sizeof(*r));
    return r;
}

// With no tail yet, the record becomes the parent's first child. Sections and twisty runs pass on
// the tail of the level around them, so their records join that level's sibling chain instead of
// starting a new one.
void DDxLink(DDField* parent, DDField*& tail, DDField* r) {
    if (tail)
        tail->next = r;
    else if (parent)
        parent->child = r;
    tail = r;
}

// The section rows that follow a section copy, or the rows it was made from.
DDFieldDef* DDxSectionOriginal(DDFieldDef* sub) {
    // The copied rows begin directly behind the header, so c + 1 is the very address a redirected
    // section row holds in its sub. A table that matches no copy is already an original and is
    // returned unchanged.
    for (DDxSectionCopy* c = DDxSectionCopies; c; c = c->next)
        if (reinterpret_cast<DDFieldDef*>(c + 1) == sub) return c->original;
    return sub;
}

// Rows (end rows included) that copying a table takes. Nested sections are not copied: their
// own rows are offset when they are created, so every offset applies once.
int DDxCopySize(const DDFieldDef* table) {
    // Starts at 1 for the end row. A table of 3 rows, one of them with a 2-row sub-table, takes 4
    // + 3 = 7 rows. DDxCopyTable must follow the same sub-tables, or it would write past the
    // block.
    int n = 1;
    for (const DDFieldDef* row = table; row->type != 0; ++row) {
        n++;
        if (row->sub && DDTypeOf(row->type) != SECTION) n += DDxCopySize(row->sub);
    }
    return n;
}

DDFieldDef* DDxCopyTable(const DDFieldDef* table, DDFieldDef*& out, int offset) {
    DDFieldDef* start = out;
    int rows = 0;
    while (table[rows].type != 0)
        rows++;
    // The whole table, end row included, is reserved before any sub-table is copied, so each table
    // stays contiguous. With 3 rows and a 2-row sub-table, the outer table takes slots 0 to 3 and
    // the inner one slots 4 to 6.
    out += rows + 1;
    for (int i = 0; i < rows; i++) {
        DDFieldDef& row = start[i];
        row = table[i];
        if (DDTypeOf(row.type) == SECTION) {
            // The nested section goes back to its uncopied rows and its style to 0, which marks it
            // as not yet redirected. When the walk reaches it, DDxCreateSection copies those rows
            // with the full offset of both sections. Its own id stays as it is, because the walk
            // adds that id to the offset.
            row.sub = DDxSectionOriginal(row.sub);
            row.style = 0;
            continue;
        }
        // An id of 0 stays 0 whatever the offset; with an offset of 100, id 5 becomes 105.
        if (row.id != 0) row.id += offset;
        if (row.sub) row.sub = DDxCopyTable(row.sub, out, offset);
    }
    memset(&start[rows], 0, sizeof(DDFieldDef));
    return start;
}

} // namespace

// Copies a section's rows once with the instance's current id offset and redirects the row to
// the copy, which lives as long as the program. Without storage the rows keep their own ids.
void DDCopySection(DDInstance* inst, DDFieldDef* section) {
    if (!section->sub) return;
    int rows = DDxCopySize(section->sub);
    auto* block = static_cast<DDxSectionCopy*>(
        CSGetMem(sizeof(DDxSectionCopy) + static_cast<size_t>(rows) * sizeof(DDFieldDef)));
    if (!block) return;
    // The original must be saved before sub is overwritten below, as DDxSectionOriginal has no
    // other way back to it.
    block->original = section->sub;
    DDFieldDef* out = reinterpret_cast<DDFieldDef*>(block + 1);
    section->sub = DDxCopyTable(section->sub, out, inst->idOffset);
    // In a section row the style serves as a flag: 1 says that sub already points to offset rows.
    // A later creation from the same table then reuses the copy instead of offsetting it again.
    // The table must therefore be writable. If the allocation fails, the style stays 0 and the
    // next creation tries again.
    section->style = 1;
    block->next = DDxSectionCopies;
    DDxSectionCopies = block;
}

int DDCountFields(const DDFieldDef* table) {
    return DDxCountRows(table);
}

// Does not use DDxValidType, so WINDOW gets its name as well. Any value outside the table gives
// the question marks of row 0, never null, so the traces can print the result directly.
const char* DDFieldTypeName(uint32_t type) {
    uint32_t t = DDTypeOf(type);
    return t >= 1 && t <= DD_TYPE_LAST ? DDxTypes[t].name : DDxTypes[0].name;
}

void DDReadSystemValues() {
    DDSystem.vScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    DDSystem.hScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    DDSystem.buttonFace = GetSysColor(COLOR_BTNFACE);
    // GetSysColorBrush returns a brush owned by the system, so it must not be deleted.
    DDSystem.buttonFaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    DDSystem.read = true;
}

bool DDRegisterEngineClass(uint32_t type) {
    struct ClassRow {
        uint32_t type;
        const char* name;
        WNDPROC proc;
        bool registered;
    };
    static ClassRow classes[] = {
        {TGROUPBOX, "DDGROUPBOX", GroupBoxProc, false},
        {SPANE, "DDSPANE", SpaneProc, false},
        {TWISTY, "DDTWISTY", TwistyProc, false},
        {SEPARATOR, "DDSEPARATOR", SeparatorProc, false},
        {0, nullptr, nullptr, false},
    };
    for (ClassRow* c = classes; c->name; ++c) {
        if (c->type != type) continue;
        if (c->registered) return true;
        WNDCLASSA wc = {};
        wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = c->proc;
        wc.cbWndExtra = 8;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = c->name;
        // A class that already exists counts as registered, so the windows can be created from it.
        // After any other failure the flag stays false, and the next field of this type tries
        // again.
        c->registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        return c->registered;
    }
    // Types that are not in the list need no class from here, which counts as success.
    return true;
}

namespace {

bool DDxRegister(HWND window, DDInstance* inst) {
    for (DDRegistryEntry& e : DDInstanceRegistry) {
        // An instance being refilled finds its own entry and only has its window updated. As the
        // entries are packed, its own entry comes before the first free one, so it cannot be
        // entered twice.
        if (e.instance == inst || !e.instance) {
            e.window = window;
            e.instance = inst;
            return true;
        }
    }
    return false;
}

bool DDxRegistered(const DDInstance* inst) {
    for (int i = 0; i < DD_MAX_DIALOGS && DDInstanceRegistry[i].instance; i++)
        if (DDInstanceRegistry[i].instance == inst) return true;
    return false;
}

// Whether a registered instance other than this one lives on the window.
bool DDxHostShared(HWND window, const DDInstance* inst) {
    for (int i = 0; i < DD_MAX_DIALOGS && DDInstanceRegistry[i].instance; i++)
        if (DDInstanceRegistry[i].window == window && DDInstanceRegistry[i].instance != inst)
            return true;
    return false;
}

bool DDxUnregister(DDInstance* inst) {
    for (int i = 0; i < DD_MAX_DIALOGS && DDInstanceRegistry[i].instance; i++) {
        if (DDInstanceRegistry[i].instance != inst) continue;
        // Moves the later entries down by one and clears the last slot, which keeps the list
        // packed. For the entry in the last slot the length is 0 and only the clearing happens.
        memmove(&DDInstanceRegistry[i], &DDInstanceRegistry[i + 1],
                (DD_MAX_DIALOGS - 1 - i) * sizeof(DDRegistryEntry));
        DDInstanceRegistry[DD_MAX_DIALOGS - 1] = {nullptr, nullptr};
        return true;
    }
    return false;
}

// Creates the window of one row in its window parent and ties it to its record.
void DDxCreateWindow(DDxBuild& b, DDField* r, const DDFieldDef* row, HWND windowParent,
                     bool afterSpin) {
    uint32_t type = DDTypeOf(row->type);
    const DDxTypeRow& info = DDxTypes[type];
    DWORD fixed = info.fixedBits, standard = info.defaultStyle;
    // An edit right after a SPIN is that spin's number box: it takes digits only and aligns them
    // right, even when the row gives its own style.
    if (type == EDIT && afterSpin) {
        fixed |= ES_NUMBER | ES_RIGHT;
        standard |= ES_NUMBER | ES_RIGHT;
    }
    DWORD style = row->style ? (row->style | fixed) : standard;
    const char* text = row->text ? row->text : "";
    const char* windowClass = info.windowClass;
    // A USER row names its window class in the text field, so that text must not also become the
    // window's caption.
    if (type == USER) {
        windowClass = text;
        text = "";
    }
    int cx = 0, cy = 0;
    if (type == SCROLL) {
        cx = DDSystem.vScrollWidth;
        cy = DDSystem.hScrollHeight;
    }
    bool engineClass = type == TGROUPBOX || type == SPANE || type == TWISTY || type == SEPARATOR;
    if (engineClass) DDRegisterEngineClass(type);
    if (type == PROGRESS || type == ULISTBOX || type == ULISTBOXT || type == ULISTBOXS)
        RegisterListControls(GetModuleHandleA(nullptr));
    // Clears any older error, so that the code read after a failure belongs to this call. A
    // failure that leaves the code at 0 is recorded as ERROR_CANNOT_FIND_WND_CLASS; otherwise
    // DDCreate would take it for success.
    SetLastError(0);
    HWND hwnd = CreateWindowExA(info.exStyle, windowClass, text, style, 0, 0, cx, cy, windowParent,
                                reinterpret_cast<HMENU>(static_cast<intptr_t>(row->id)),
                                GetModuleHandleA(nullptr), nullptr);
    if (!hwnd) {
        DWORD code = GetLastError();
        if (!b.windowCode)
            b.windowCode = code ? static_cast<int>(code) : ERROR_CANNOT_FIND_WND_CLASS;
        return;
    }
    r->hwnd = hwnd;
    // Puts each new window above the siblings made before it. The controls inside a GROUPBOX are
    // siblings of its frame and come later in the walk, so they lie above the frame.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // A themed tab control draws its page in the theme's colour while the labels, check boxes
    // and radio buttons on the page keep the dialog's face: the tab control is drawn in the
    // system colours, as the rest of the dialog is.
    if (type == TABCTL) SetWindowTheme(hwnd, L" ", L" ");
    // Engine classes keep the instance and the record in their own window words. The other windows
    // keep just the record, in GWLP_USERDATA.
    if (engineClass) {
        SetWindowLongPtrA(hwnd, DD_WORD_INSTANCE, reinterpret_cast<LONG_PTR>(b.inst));
        SetWindowLongPtrA(hwnd, DD_WORD_RECORD, reinterpret_cast<LONG_PTR>(r));
        return;
    }
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
    if (type == COMBOBOX) {
        // 1001 is the id of the edit control inside a combo box. Where it exists, it gets the same
        // record as the combo box and is the window to subclass, since it receives the typing. A
        // drop-down list has no such edit, so the combo box itself is subclassed.
        HWND edit = GetDlgItem(hwnd, 1001);
        if (edit) {
            SetWindowLongPtrA(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
            DDSubclass(edit, ComboEditProc);
        } else {
            DDSubclass(hwnd, ComboProc);
        }
        return;
    }
    if (WNDPROC proc = DDSubclassFor(type)) DDSubclass(hwnd, proc);
}

int DDxCreateLevel(DDxBuild& b, bool inRowGroup, DDFieldDef*& cur, DDField*& tail, DDField* parent,
                   HWND windowParent, DDField* pane);

// Starts at the row after TABCTL and takes every TAB row in sequence, leaving cur on the first
// other row for the caller to go on with. Each page becomes a child record of the tab control, and
// the page's tab item carries that record in lParam. The windows of all pages are created here as
// children of the tab control, not when a page is first shown. A tab control without pages is an
// error.
int DDxCreateTabPages(DDxBuild& b, DDFieldDef*& cur, DDField* tabctl) {
    DDField* previous = nullptr;
    int index = 0;
    for (; DDTypeOf(cur->type) == TAB; ++cur, ++index) {
        DDField* page = DDxTakeRecord(b);
        if (!page) return DD_ERR_NO_STORAGE;
        DDxLink(tabctl, previous, page);
        page->type = cur->type;
        page->width = cur->width;
        page->def = cur;
        page->parent = tabctl;
        page->pane = tabctl->pane;
        if (tabctl->hwnd) {
            TCITEMA item = {};
            item.mask = TCIF_TEXT | TCIF_PARAM;
            item.pszText = const_cast<char*>(cur->text ? cur->text : "");
            item.lParam = reinterpret_cast<LPARAM>(page);
            SendMessageA(tabctl->hwnd, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
        }
        if (cur->sub) {
            DDFieldDef* sub = cur->sub;
            DDField* pageTail = nullptr;
            int code = DDxCreateLevel(b, false, sub, pageTail, page, tabctl->hwnd, nullptr);
            if (code) return code;
        }
    }
    if (index == 0) return DD_ERR_NO_PAGES;
    tabctl->tabCurrent = tabctl->child;
    tabctl->tabInitial = 0;
    if (tabctl->hwnd) SendMessageA(tabctl->hwnd, TCM_SETCURSEL, 0, 0);
    return 0;
}

// A GROUP, DUMMYGRP or group box inner node: its content is the rows after cur, up to the end
// of the group. The node takes the line flags of the first of them.
int DDxCreateGroupContent(DDxBuild& b, DDFieldDef*& cur, DDField* node, HWND windowParent,
                          DDField* pane) {
    // Steps from the group's own row to its first content row. On success cur already stands
    // behind the row that closed the group, or on the table's end row, so the callers continue
    // without advancing again.
    ++cur;
    node->type |= cur->type & (DDF_NEWLINE | DDF_SAMELINE);
    DDField* innerTail = nullptr;
    return DDxCreateLevel(b, false, cur, innerTail, node, windowParent, pane);
}

int DDxCreateSection(DDxBuild& b, bool inRowGroup, DDFieldDef* row, DDField*& tail, DDField* parent,
                     HWND windowParent, DDField* pane) {
    DDInstance* inst = b.inst;
    // Offsets add up through nested sections: a section with id 20 inside one with id 100 gives
    // its rows an offset of 120. The same amount is taken off below even when the level failed, so
    // the rows after the section are not shifted.
    inst->idOffset += row->id;
    if (inst->idOffset != 0 && row->style == 0) DDCopySection(inst, row);
    int code = 0;
    if (row->sub) {
        // The walk advances a local pointer, so the caller's cur stays on the section row and its
        // end-of-group flag is still seen. A section makes no record of its own; its rows become
        // siblings in the surrounding level.
        DDFieldDef* sub = row->sub;
        code = DDxCreateLevel(b, inRowGroup, sub, tail, parent, windowParent, pane);
    }
    inst->idOffset -= row->id;
    return code;
}

// A twisty's run: its sub-table, or the rows after it up to TWISTYE; the run's records are the
// twisty's siblings. Returns false in *atRunEnd when the inline run ended some other way.
int DDxCreateTwistyRun(DDxBuild& b, DDFieldDef*& cur, DDField*& tail, DDField* twisty,
                       HWND windowParent, DDField* pane, bool* atRunEnd) {
    int code;
    *atRunEnd = true;
    if (cur->sub) {
        DDFieldDef* sub = cur->sub;
        code = DDxCreateLevel(b, false, sub, tail, twisty->parent, windowParent, pane);
    } else {
        ++cur;
        code = DDxCreateLevel(b, false, cur, tail, twisty->parent, windowParent, pane);
        *atRunEnd = DDTypeOf(cur->type) == TWISTYE;
    }
    // For a twisty, child is the last record of its run, not the head of a child list; the run
    // itself follows the twisty through next. It is null for an empty run, where the tail is still
    // the twisty. Code that walks child lists must treat this type separately, as DDTraceFields
    // does.
    twisty->child = tail != twisty ? tail : nullptr;
    if (!code) DDApplyTwisty(b.inst, twisty);
    return code;
}

// Turns rows into records and windows until the level ends. GROUPE and a row flagged DDF_ENDGROUP
// are consumed; TWISTYE and the table's end row are left under cur for the caller to see. A
// non-null pane goes with a windowParent that is that pane's window, so both change together. A
// non-zero result ends the whole creation, while a failed window is only noted in the build state.
int DDxCreateLevel(DDxBuild& b, bool inRowGroup, DDFieldDef*& cur, DDField*& tail, DDField* parent,
                   HWND windowParent, DDField* pane) {
    bool afterSpin = false;
    HWND spin = nullptr;
    while (cur->type != 0) {
        DDFieldDef* row = cur;
        uint32_t type = DDTypeOf(row->type);
        // A SPIN must have its EDIT as the very next row. The two checks further down catch a spin
        // that closes its group or ends its table.
        if (afterSpin && type != EDIT) return DD_ERR_SPIN_BUDDY;
        if (type == GROUPE) {
            ++cur;
            return 0;
        }
        // The row is not consumed, because DDxCreateTwistyRun looks at it to tell a normal end of
        // the run from the end of the enclosing group.
        if (type == TWISTYE) return 0;
        if (type == TAB) return DD_ERR_TAB_PLACE;
        if (!DDxValidType(type)) {
            // A row of unknown type is trapped and skipped without a record, but its end-of-group
            // flag still counts below.
            CSTRAP(static_cast<int>(type));
        } else if (type == SECTION) {
            int code = DDxCreateSection(b, inRowGroup, row, tail, parent, windowParent, pane);
            if (code) return code;
        } else {
            DDField* r = DDxTakeRecord(b);
            if (!r) return DD_ERR_NO_STORAGE;
            DDxLink(parent, tail, r);
            r->parent = parent;
            r->pane = pane;
            // The flagged row itself is not consumed. This record becomes a DUMMYGRP, and the new
            // level starts again on the same row with inRowGroup set, so that the flag is ignored
            // the second time. Without that argument the recursion would never end.
            if ((row->type & DDF_ROWGROUP) && !inRowGroup) {
                r->type = DUMMYGRP | (row->type & (DDF_NEWLINE | DDF_SAMELINE));
                DDField* groupTail = nullptr;
                int code = DDxCreateLevel(b, true, cur, groupTail, r, windowParent, pane);
                if (code) return code;
                afterSpin = false;
                continue;
            }
            r->type = row->type;
            r->width = row->width;
            r->def = row;
            if (DDxTypes[type].windowClass) DDxCreateWindow(b, r, row, windowParent, afterSpin);
            if (type == SCROLL && (row->style & SBS_VERT)) r->state |= DDS_VSCROLL;
            if (type == SCROLL) b.inst->options |= DDO_HAS_SCROLL;
            if (type == SPIN && r->hwnd) SendMessageA(r->hwnd, UDM_SETRANGE32, 0, 100);
            // The spin was created first, so it can be tied to its edit only now. The variable is
            // set anew after this test, so it lasts for just one following row.
            if (type == EDIT && afterSpin && spin && r->hwnd)
                SendMessageA(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(r->hwnd), 0);
            spin = type == SPIN ? r->hwnd : nullptr;
            if (type == GROUP || type == DUMMYGRP) {
                int code = DDxCreateGroupContent(b, cur, r, windowParent, pane);
                if (code) return code;
                afterSpin = false;
                continue;
            }
            if (type == GROUPBOX || type == TGROUPBOX) {
                DDField* inner = DDxTakeRecord(b);
                if (!inner) return DD_ERR_NO_STORAGE;
                // The inner node takes over the box's flags but not its type. For a TGROUPBOX the
                // size-group flags stay with the outer record alone.
                uint32_t keep = ~DD_TYPE_MASK;
                if (type == TGROUPBOX)
                    keep &= ~(DDF_SIZEGROUP_MASK | DDF_SIZEGROUP_DIALOG | DDF_SIZEGROUP_OUTER);
                inner->type = (row->type & keep) | DUMMYGRP;
                inner->parent = r;
                r->child = inner;
                bool framed = type == GROUPBOX;
                // A GROUPBOX is only a frame, so its content stays in the same parent window and
                // pane. A TGROUPBOX is a container window: its content becomes its children and
                // belongs to no pane.
                inner->pane = framed ? pane : nullptr;
                int code = DDxCreateGroupContent(b, cur, inner, framed ? windowParent : r->hwnd,
                                                 framed ? pane : nullptr);
                if (code) return code;
                afterSpin = false;
                continue;
            }
            if (type == SPANE) {
                // A pane takes its content only from a sub-table, never from the rows after it.
                // The records inside carry the pane's record in their pane field, and their
                // windows are children of the pane's window.
                if (!row->sub) return DD_ERR_NO_PANE_TABLE;
                DDField* inner = DDxTakeRecord(b);
                if (!inner) return DD_ERR_NO_STORAGE;
                inner->type = (row->type & ~DD_TYPE_MASK) | DUMMYGRP;
                inner->parent = r;
                inner->pane = r;
                r->child = inner;
                DDFieldDef* sub = row->sub;
                DDField* innerTail = nullptr;
                int code = DDxCreateLevel(b, false, sub, innerTail, inner, r->hwnd, r);
                if (code) return code;
            }
            if (type == TABCTL) {
                ++cur;
                int code = DDxCreateTabPages(b, cur, r);
                if (code) return code;
                afterSpin = false;
                continue;
            }
            if (type == TWISTY) {
                bool atRunEnd;
                int code = DDxCreateTwistyRun(b, cur, tail, r, windowParent, pane, &atRunEnd);
                if (code) return code;
                if (cur->type == 0) break;
                // A GROUPE or an end-of-group flag inside the run has already been consumed, so
                // this level is finished as well. Going on would put the rows after the group into
                // it.
                if (!atRunEnd) return 0; // the run took the end of the enclosing group
            }
        }
        // Tests cur rather than row, because an inline twisty run has moved cur to its TWISTYE,
        // and that row's flag then decides whether the group ends. In the other cases that get
        // here, both are the same row.
        bool isSpin = DDTypeOf(cur->type) == SPIN;
        if (cur->type & DDF_ENDGROUP) {
            ++cur;
            return isSpin ? DD_ERR_SPIN_BUDDY : 0;
        }
        afterSpin = isSpin;
        ++cur;
    }
    return afterSpin ? DD_ERR_SPIN_BUDDY : 0;
}

} // namespace

// With a null *instance a new one is allocated; otherwise the existing one is emptied and filled
// again, which keeps its address. On success the caller owns the instance. A failure once the walk
// has begun releases it, even a refilled one, and sets *instance to null, so older copies of the
// pointer must not be used.
int DDCreate(HWND host, DDFieldDef* table, uint32_t flags, DDInstance** instance) {
    if (CSTraceOn) CSTraceEntry("DDCreate");
    if (!DDSystem.read) DDReadSystemValues();
    DDInstance* inst = *instance;
    bool fresh = inst == nullptr;
    if (inst) {
        // Refilling an instance is only safe with the table it was sized for.
        if (inst->table != table) {
            CSTRAP(0);
            if (CSTraceOn) CSTraceExit("DDCreate", DD_ERR_OTHER_TABLE);
            return DD_ERR_OTHER_TABLE;
        }
        if (IsWindow(inst->record0.hwnd))
            for (int i = 1; i <= inst->fieldCount; i++) {
                // Destroying a container also destroys its children, whose handles come later in
                // this loop, hence the second IsWindow test.
                HWND old = DDRecord(inst, i)->hwnd;
                if (old && IsWindow(old)) DestroyWindow(old);
            }
        memset(&inst->record0, 0, (inst->fieldCount + 1) * sizeof(DDField));
    } else {
        int count = DDCountFields(table);
        // Record 0 is the host and the fields are 1 to count, so a table counted as 12 needs 13
        // records.
        size_t size = offsetof(DDInstance, record0) + (count + 1) * sizeof(DDField);
        void* block = CSGetMem(size);
        if (!block) {
            if (CSTraceOn) CSTraceExit("DDCreate", DD_ERR_NO_STORAGE);
            return DD_ERR_NO_STORAGE;
        }
        memset(block, 0, size);
        inst = static_cast<DDInstance*>(block);
        inst->fieldCount = count;
    }
    inst->table = table;
    inst->createFlags = flags;
    inst->sizesValid = 0;
    inst->dialogGroupsDone = 0;
    inst->options = 0;
    inst->idOffset = 0;
    // Must come before the walk, because the failure path below calls DDDestroy, which releases
    // only registered instances.
    if (!DDxRegister(host, inst)) {
        CSTRAP(0);
        CSFreeMem(inst);
        if (!fresh) *instance = nullptr;
        if (CSTraceOn) CSTraceExit("DDCreate", DD_ERR_REGISTRY_FULL);
        return DD_ERR_REGISTRY_FULL;
    }
    inst->record0.hwnd = host;
    inst->record0.type = WINDOW;

    DDxBuild b = {inst, DDRecord(inst, 1), DDRecord(inst, inst->fieldCount + 1), 0};
    DDFieldDef* cur = table;
    DDField* tail = nullptr;
    int code = DDxCreateLevel(b, false, cur, tail, &inst->record0, host, nullptr);
    // Window failures count only after the walk, so the rows behind a failed one have been created
    // by then, and DDDestroy removes them again.
    if (!code) code = b.windowCode;
    if (!code && !(flags & DD_CREATE_ROUTED)) {
        if (GetClassLongPtrA(host, GCL_CBWNDEXTRA) < 4) {
            code = DD_ERR_WINDOW_WORDS;
        } else if (GetWindowLongPtrA(host, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(WinProc)) {
            // A host the engine subclassed already keeps the procedure it saved then.
            SetWindowLongPtrA(host, 0, GetWindowLongPtrA(host, GWLP_WNDPROC));
            // The previous procedure must be in window word 0 before WinProc is installed, because
            // WinProc reads it there for each message the engine does not handle.
            SetWindowLongPtrA(host, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WinProc));
        }
    }
    if (code) {
        DDDestroy(&inst);
        *instance = nullptr;
        if (CSTraceOn) CSTraceExit("DDCreate", code);
        return code;
    }
    RECT rc;
    GetClientRect(host, &rc);
    // The client rectangle starts at 0,0, so right and bottom are its width and height. The
    // caller's pointer is set only after this first layout.
    DDSizePane(inst, nullptr, 0, 0, rc.right, rc.bottom);
    *instance = inst;
    if (CSTraceOn) CSTraceExit("DDCreate", 0);
    return 0;
}

void DDDestroy(DDInstance** instance) {
    DDInstance* inst = *instance;
    if (!inst) return;
    *instance = nullptr;
    // An instance the registry does not know is not one of ours to release: its host may have
    // been destroyed and taken it along (WM_NCDESTROY), so it is not even read.
    if (!DDxRegistered(inst)) {
        CSTRAP(0);
        return;
    }
    HWND host = inst->record0.hwnd;
    // The host gets its procedure back only if no other dialog on it still needs WinProc and
    // WinProc is the current procedure. If someone subclassed the host later, writing the old
    // value here would cut that procedure out of the chain.
    if (!(inst->createFlags & DD_CREATE_ROUTED) && host && IsWindow(host) &&
        !DDxHostShared(host, inst) &&
        GetWindowLongPtrA(host, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(WinProc))
        SetWindowLongPtrA(host, GWLP_WNDPROC, GetWindowLongPtrA(host, 0));
    // Field windows die with their host; handles of a host already gone may name new windows.
    if (host && IsWindow(host))
        for (int i = 1; i <= inst->fieldCount; i++) {
            HWND w = DDRecord(inst, i)->hwnd;
            if (w && IsWindow(w)) DestroyWindow(w);
        }
    // Comes after the field windows are destroyed, since engine windows hold pointers into this
    // block and can still receive messages while they go.
    DDxUnregister(inst);
    CSFreeMem(inst);
}

namespace {

// The host goes without its owner having called DDDestroy: its field windows went before it,
// so what is left is the instance of every dialog built on it.
void DDxReleaseHost(HWND host) {
    // The index moves on only past entries of other hosts. Removing an entry slides the next one
    // into the same slot, which must be looked at too.
    for (int i = 0; i < DD_MAX_DIALOGS && DDInstanceRegistry[i].instance;) {
        if (DDInstanceRegistry[i].window != host) {
            i++;
            continue;
        }
        DDInstance* inst = DDInstanceRegistry[i].instance;
        DDxUnregister(inst);
        CSFreeMem(inst);
    }
}

} // namespace

// Climbs from the window through its parents, so any field window leads to its dialog and the
// innermost dialog wins. When several instances share a host, the one registered first is
// returned. Finding none traps and gives null.
DDInstance* DDFindDialog(HWND window) {
    for (HWND w = window; w; w = GetParent(w))
        for (const DDRegistryEntry& e : DDInstanceRegistry) {
            if (!e.instance) break;
            if (e.window == w) return e.instance;
        }
    CSTRAP(0);
    return nullptr;
}

namespace {

bool DDxRoutedMessage(UINT message) {
    switch (message) {
    case WM_SIZE:
    case WM_ERASEBKGND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_NOTIFY:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT CALLBACK WinProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CSTraceMsgIn("WinProc", hwnd, message, wParam, lParam);
    LRESULT result = 0;
    bool handled = false;
    if (DDxRoutedMessage(message))
        if (DDInstance* inst = DDFindDialog(hwnd))
            handled = DDHostMessage(inst, hwnd, message, wParam, lParam, &result);
    if (!handled) {
        // Word 0 is empty when DDCreate never saved a procedure there; the default procedure then
        // takes the message.
        auto own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, 0));
        // The host's own procedure goes back in before it sees its last message. The pointer was
        // read above, so the call below still reaches it.
        if (message == WM_NCDESTROY && own)
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        result = own ? CallWindowProcA(own, hwnd, message, wParam, lParam)
                     : DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // The instances are freed only after the host's own procedure has handled the message, so it
    // can still use them there. An owner that calls DDDestroy later finds its instance
    // unregistered, and the memory is not touched.
    if (message == WM_NCDESTROY) DDxReleaseHost(hwnd);
    CSTraceMsgOut("WinProc", hwnd, message, result);
    return result;
}

INT_PTR CALLBACK DlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CSTraceMsgIn("DlgProc", hwnd, message, wParam, lParam);
    INT_PTR answer = FALSE;
    if (message == WM_INITDIALOG) {
        DDxBox.window = hwnd;
        int code = DDCreate(hwnd, DDxBox.table, 1 | DD_CREATE_MARGIN, &DDxBox.instance);
        if (code) {
            // The code becomes the result of DialogBoxParamA and so of DDCommandDialog.
            EndDialog(hwnd, code);
            answer = TRUE;
        } else {
            SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
            answer = DDxBox.proc ? DDxBox.proc(hwnd, message, wParam, lParam) : TRUE;
        }
        CSTraceMsgOut("DlgProc", hwnd, message, answer);
        return answer;
    }
    LRESULT result = 0;
    // The instance is set only when DDCreate has succeeded, so messages that arrive during
    // creation go to the caller's procedure, before it has seen WM_INITDIALOG.
    if (DDxBox.instance && hwnd == DDxBox.window && DDxRoutedMessage(message) &&
        DDHostMessage(DDxBox.instance, hwnd, message, wParam, lParam, &result)) {
        // A dialog procedure returns the brush of a colour message directly. For the other
        // messages the result has to go into DWLP_MSGRESULT, with TRUE saying that it is there.
        if (DDIsColourMessage(message)) {
            answer = static_cast<INT_PTR>(result);
        } else {
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
            answer = TRUE;
        }
    } else if (DDxBox.proc) {
        answer = DDxBox.proc(hwnd, message, wParam, lParam);
    }
    CSTraceMsgOut("DlgProc", hwnd, message, answer);
    return answer;
}

INT_PTR DDCommandDialog(DDFieldDef* table, HWND owner, DLGPROC proc) {
    if (DDxBox.open) {
        // The call made while a box is open only brings the focus to that box; its table and
        // procedure are ignored, and it returns 0 without waiting.
        if (DDxBox.window) SetFocus(DDxBox.window);
        return 0;
    }
    // Filled in before the box is created, because DlgProc takes the table and the procedure from
    // here; the dialog parameter is unused.
    DDxBox = {true, nullptr, table, proc, nullptr};
    INT_PTR result =
        DialogBoxParamA(GetModuleHandleA(nullptr), "DLG_COMMANDDLG", owner, DlgProc, 0);
    // The box is gone by now, so no windows are left to destroy and only the registry entry and
    // the memory are released. After a failed creation the pointer is null and nothing happens.
    DDDestroy(&DDxBox.instance);
    DDxBox = {false, nullptr, nullptr, nullptr, nullptr};
    return result;
}

HWND DDCreateDialog(WNDPROC proc, LPARAM parameter, const char* title, DDFieldDef* table,
                    const char* name) {
    // Room for the prefix, 48 characters of the name and the terminator, 52 bytes in all. Names
    // that agree in their first 48 characters share one class, and with it the procedure given
    // when that class was registered.
    char windowClass[3 + 48 + 1];
    snprintf(windowClass, sizeof(windowClass), "DD_%.48s", name ? name : "");
    HINSTANCE module = GetModuleHandleA(nullptr);
    auto create = [&] {
        return CreateWindowExA(0, windowClass, title ? title : "",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr,
                               module, reinterpret_cast<void*>(parameter));
    };
    // Creation is tried first, and the class is registered only when that fails, normally on the
    // first use of a name. Once the class exists, the proc argument of later calls has no effect.
    HWND window = create();
    if (!window) {
        if (CSTraceOn) CSTrace(1, "CreateWindow failed LastError(%d)\n", (int)GetLastError());
        WNDCLASSA wc = {};
        wc.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = proc;
        wc.cbWndExtra = 4;
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(3));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = windowClass;
        RegisterClassA(&wc);
        window = create();
        if (!window) {
            if (CSTraceOn) CSTrace(1, "CreateWindow failed LastError(%d)\n", (int)GetLastError());
            return nullptr;
        }
    }
    if (CSTraceOn) CSTrace(1, "CreateWindow succeeded\n");
    DDInstance* inst = nullptr;
    int code = DDCreate(window, table, DD_CREATE_MARGIN, &inst);
    if (code) {
        DestroyWindow(window);
        // Set after DestroyWindow, which could overwrite the code that the caller is to read.
        SetLastError(static_cast<DWORD>(code));
        return nullptr;
    }
    // Sent once the instance is complete, with the instance in wParam, which is how the procedure
    // learns of it. The window has no WS_VISIBLE and was created with size 0, so sizing and
    // showing it is left to the caller.
    SendMessageA(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(inst), parameter);
    return window;
}

void TraceDynField(const DDField* r, const char* label) {
    if (!CSTraceOn || !r) return;
    CSTrace(1, "%s:%p %s Type:%X Mn(%d,%d) Mx(%d,%d) Act(%d,%d)\n", label,
            static_cast<const void*>(r), r->def && r->def->text ? r->def->text : "?",
            static_cast<unsigned>(r->type), r->minCx, r->minCy, r->maxCx, r->maxCy, r->cx, r->cy);
}

void DDTraceFields(const DDField* first) {
    if (!CSTraceOn) return;
    for (const DDField* r = first; r; r = r->next) {
        CSTrace(1, "%s %10.10s Mn(%5d,%5d) Mx(%5d,%5d) Pos(%5d,%5d) Act(%5d,%5d)\n",
                DDFieldTypeName(r->type), r->def && r->def->text ? r->def->text : "", r->minCx,
                r->minCy, r->maxCx, r->maxCy, r->x, r->y, r->cx, r->cy);
        // A twisty's child is a later sibling that this loop reaches anyway; following it would
        // print part of the list twice.
        if (r->child && DDTypeOf(r) != TWISTY) {
            CSTraceLock(1, 0);
            DDTraceFields(r->child);
            CSTraceLock(-1, 0);
            CSTraceUnlock();
            CSTraceUnlock();
        }
    }
}
