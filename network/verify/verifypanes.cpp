// The network window's panes: the levels, queue managers, problem selection and network names
// containers with their check boxes, the verify pane (search field, status field and the
// result tree), which two of them the window shows, the menu's marks, and the panes' lines as
// text for the tests.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colourtab.h"
#include "csmem.h"
#include "csprofile.h"
#include "dlghooks.h"
#include "nethooks.h"
#include "netint.h"
#include "netres.h"
#include "networker.h"

// The third value is the index of the row this one is shown under, -1 for the top level: "
// Channel" is row 6 with parent 5, " Transmission Queue". Moving or inserting a row shifts the
// indexes of those after it, so their children's parent values must be changed along with it. The
// index is also what a check box carries as its value.
constexpr NetLevelRow NetLevelTable[NET_LEVEL_ROWS] = {
    {" Queue Manager", NL_QMGR, -1},     {" Object Types", NL_TYPES, 0},
    {" Queues", NL_QUEUES, 1},           {" Resolves to", NL_RESOLVES, 2},
    {" Remote Queue", NL_REMOTE, 3},     {" Transmission Queue", NL_XMITQ, 4},
    {" Channel", NL_ROUTE, 5},           {" Resolved from", NL_RESOLVED_FROM, 2},
    {" Topics", NL_TOPICS, 1},           {" Channels", NL_CHANNELS, 1},
    {" Partners", NL_PARTNERS, 9},       {" Client Channels", NL_CLIENT_CHANNELS, 1},
    {" Namelists", NL_NAMELISTS, 1},     {" Processes", NL_PROCESSES, 1},
    {" Clusters", NL_QM_CLUSTERS, 1},    {" Clusters", NL_NET_CLUSTERS, -1},
    {" Problems", NL_PROBLEMS, -1},
};

namespace {

constexpr bool VpxLevelsSound() {
    // Runs at compile time. A parent of -1 passes for any row; a row naming itself or a later row
    // as parent stops the build, because VerifyFillLevels needs the parent's line to exist when it
    // adds the child.
    for (int i = 0; i < NET_LEVEL_ROWS; ++i)
        if (NetLevelTable[i].parent >= i) return false;
    return true;
}
static_assert(VpxLevelsSound(), "every level row comes after the row it is shown under");

// The pane codes and their windows and commands: the left command, then the right one.
struct VpxPane {
    char code;
    int left;
    int right;
};
constexpr VpxPane VpxPanes[] = {
    {VP_LEVELS, VC_LEFT_LEVELS, VC_RIGHT_LEVELS},       {VP_QMS, VC_LEFT_QMS, VC_RIGHT_QMS},
    {VP_PROBLEMS, VC_LEFT_PROBLEMS, VC_RIGHT_PROBLEMS}, {VP_PICTURE, VC_LEFT_PICTURE, VC_RIGHT_PICTURE},
    {VP_VERIFY, VC_LEFT_VERIFY, VC_RIGHT_VERIFY},       {VP_NETNAMES, VC_LEFT_NETNAMES, VC_RIGHT_NETNAMES},
    {VP_NONE, VC_LEFT_NONE, VC_RIGHT_NONE},
};
constexpr int VPX_PANES = sizeof(VpxPanes) / sizeof(VpxPanes[0]);
static_assert(VPX_PANES == 7, "six panes and none");

bool VpxKnownCode(char code) {
    // The table has a row for VP_NONE too, so a stored "no pane" code counts as known.
    for (const VpxPane& p : VpxPanes)
        if (p.code == code) return true;
    return false;
}

// A network name item: its name (10 characters count) and whether it is ticked.
constexpr size_t VPX_NETNAME = 11;
struct NetNameItem {
    // The tree node comes first because the tree's nodes are cast straight to NetNameItem.
    CSTreeNode header;
    // Compared as a key over its full 11 bytes, so whatever stands behind the terminator must be
    // zero.
    char name[VPX_NETNAME];
    // Derived from the LO_NETWORK option of the locations; VerifySyncNetNames works it out afresh
    // after each change.
    int32_t selected;
};

// ---------------------------------------------------------------------------------------------
// Building a pane's lines

struct VpxLines {
    // The list being built. It belongs to this struct until Install gives it to the container or
    // frees it.
    CntHeader* header = nullptr;
    // One template serves all lines of the pane: Line resets it, the field calls extend it, Add
    // puts the result into the list. An extension may move the block, so no copy of this pointer
    // may be kept across a field call.
    CntLine* t = nullptr;
    // Once set it stays set and turns the later steps into no-ops, so the fill routines need no
    // check of their own before Install.
    bool failed = false;
    bool Start() {
        header = static_cast<CntHeader*>(CSGetMem(sizeof(CntHeader)));
        t = static_cast<CntLine*>(CSGetMem(CNT_TEMPLATE_SIZE));
        if (!header || !t) {
            failed = true;
            return false;
        }
        // A zeroed header is an empty list. The template needs no clearing here, as Line prepares
        // it before the first field goes in.
        memset(header, 0, sizeof(CntHeader));
        return true;
    }
    // Each append gives back the line to use from then on (the same block or a larger one).
    void Take(int rc, CntLine* out) {
        // On failure t keeps the block it had, so that Install can still free it.
        if (rc == CNT_OK && out)
            t = out;
        else
            failed = true;
    }
    void Line(uint32_t level) {
        if (!failed) CntInitRecord(t, 0, level);
    }
    void Expand() {
        if (failed) return;
        CntLine* out = nullptr;
        // The call stands in a statement of its own: written inside Take's argument list, out
        // could be read before the call had filled it.
        int rc = CntAddExpandField(t, &out);
        Take(rc, out);
    }
    void Button(CntCellCallback proc, uint32_t value, uint32_t value2 = 0) {
        if (failed) return;
        CntLine* out = nullptr;
        // The value travels in the field and comes back to proc as field->value. What it means
        // depends on the routine: a row index, a problem id or the address of an item.
        int rc = CntAddButtonField(t, &out, CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE | CNT_FIELD_FLAT,
                                   value, value2, proc);
        Take(rc, out);
    }
    void Text(const char* text, bool key = false) {
        if (failed) return;
        CntLine* out = nullptr;
        // VpxKeyLocation finds a line's location through its key field, so a line whose buttons
        // act on a location needs its name added with key set.
        int rc = key ? CntAddKeyField(t, &out, CNT_FIELD_FOCUSABLE, 0, nullptr, text, -1,
                                      &ColourTable[41].colour)
                     : CntAddTextField(t, &out, 0, 0, nullptr, text, -1, nullptr);
        Take(rc, out);
    }
    CntLine* Add(CntLine* parent, CntLine* last) {
        CntLine* added = nullptr;
        // A null parent means the top level, and a null last makes this the first line under its
        // parent. The caller passes the returned line as last for the next one, which keeps the
        // lines in the order they were added.
        if (failed || CntAppendRecord(t, header, parent, last, &added) != CNT_OK) {
            failed = true;
            return nullptr;
        }
        return added;
    }
    // Installs the lines in the container (freeing the ones it showed); false when storage ran
    // out (the pane keeps what it showed).
    bool Install(HWND container) {
        // The template is scratch storage and goes whether or not the build worked.
        if (t) CSFreeMem(t);
        t = nullptr;
        if (failed) {
            if (header) CntFreeRecordList(header);
            header = nullptr;
            ShowLastError("CSGetMem(cntLINE)");
            return false;
        }
        CntHeader* old = nullptr;
        // The container gets the new list before the old one is freed, so it has no moment of
        // pointing at freed lines.
        CntSetRecords(container, &old, header);
        if (old) CntFreeRecordList(old);
        header = nullptr;
        // VpxShownCache holds bare pointers to lines; the new serial makes VpxShownOf drop those
        // into the list just freed.
        if (VerifyRecord* w = VerifyCurrent()) w->linesSerial++;
        return true;
    }
};

// The mark of a check box: the tick (green with "Ticks should be green") or the empty box,
// which is not drawn when empty boxes are switched off.
void VpxDrawCheck(CntControl* control, bool ticked) {
    int id = ticked ? ((AppOptions.po & PO_GREEN_TICKS) ? 505 : 501) : 502;
    if (!ticked && (AppOptions.po2 & PO2_NO_EMPTY_BOXES)) return;
    if (control->dc) NetDrawPicture(control->dc, control->cellRect, DialogShell.resourceBitmap(id));
}

void VpxRepaint(HWND window) {
    // A container draws its lines in a child window, hence RDW_ALLCHILDREN. This just marks the
    // area; the painting follows with the next WM_PAINT.
    if (window) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The line a cell routine is called for.
CntLine* VpxCellLine(UINT code, CntControl* control) {
    return code == UM_CNT_DRAW ? control->drawnLine : control->pressedLine;
}

// The location of a line of the queue managers pane (its key) or of the result tree (its
// top-level line's key).
Location* VpxKeyLocation(CntLine* line) {
    CntField* key = line ? CntKeyField(line) : nullptr;
    if (!key) return nullptr;
    // The text is taken by its stored length, and leading blanks are skipped: "  QM1" is looked up
    // as "QM1". An empty or all-blank key names no location.
    std::string name(CntFieldText(key), static_cast<size_t>(CntTextLength(key)));
    size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? nullptr : FindQueueManager(name.c_str() + first);
}

int LevelCheckProc(HWND, UINT code, CntField* field, CntControl* control) {
    VerifyRecord* w = VerifyCurrent();
    // The value is used as an index into NetLevelTable, so it is checked against the table's size
    // first.
    if (!w || field->value >= NET_LEVEL_ROWS) return 0;
    uint32_t bits = NetLevelTable[field->value].bits;
    if (code == UM_CNT_DRAW) {
        // For a row that stands for several bits, one of them being set is enough for a tick.
        VpxDrawCheck(control, (w->displayMask & bits) != 0);
    } else if (code == UM_CNT_CLICK) {
        w->displayMask ^= bits;
        // The lines themselves are unchanged, but which of them count as shown depends on the
        // mask, so the cached selection has to be built again.
        w->linesSerial++;
        Profile.dsplev = static_cast<int32_t>(w->displayMask);
        // The result tree filters by its own copy of the mask. Without this copy and the new
        // layout the click would change the box and the profile but not the tree.
        if (CntControl* v = CntControlOf(w->verify)) {
            v->displayMask = w->displayMask;
            CntLayout(v, v->header);
        }
        VpxRepaint(w->verify);
        VpxRepaint(w->levels);
    }
    return 0;
}

int ProblemCheckProc(HWND, UINT code, CntField* field, CntControl* control) {
    VerifyRecord* w = VerifyCurrent();
    if (!w) return 0;
    // Here the value is the problem's id, not its index in ProblemTable.
    auto id = static_cast<int32_t>(field->value);
    if (code == UM_CNT_DRAW) {
        VpxDrawCheck(control, NetProblemEnabled(id));
    } else if (code == UM_CNT_CLICK) {
        NetProblemToggle(id); // takes effect at the next analysis
        VpxRepaint(w->problems);
    }
    return 0;
}

int QMIncludeCheckProc(HWND, UINT code, CntField*, CntControl* control) {
    VerifyRecord* w = VerifyCurrent();
    // These buttons carry 0 as their value; the location is looked up from the line's key at each
    // call, so no location pointer is kept in the pane. A name that is no longer found draws
    // nothing and ignores the click.
    Location* l = VpxKeyLocation(VpxCellLine(code, control));
    if (!w || !l) return 0;
    if (code == UM_CNT_DRAW) {
        VpxDrawCheck(control, (l->options & LO_NETWORK) != 0);
    } else if (code == UM_CNT_CLICK) {
        // The option is flipped on the location PickPrimaryLocation gives, since
        // VerifySyncNetNames and the pane's lines go by primary locations.
        Location* primary = PickPrimaryLocation(l);
        if (primary) primary->options ^= LO_NETWORK;
        // Brings the network name ticks into line with the new option, repaints both panes and,
        // with automatic analysis on, asks for one.
        VerifySyncNetNames(w);
    }
    return 0;
}

void VpxToggleNetName(VerifyRecord* w, NetNameItem* item);

int VerifyItemCheckProc(HWND, UINT code, CntField* field, CntControl* control) {
    VerifyRecord* w = VerifyCurrent();
    // The value is the item's address, put there by VerifyBuildNetNames. The item must therefore
    // live as long as the line does.
    auto* item = reinterpret_cast<NetNameItem*>(field->value);
    if (!w || !item) return 0;
    if (code == UM_CNT_DRAW)
        VpxDrawCheck(control, item->selected != 0);
    else if (code == UM_CNT_CLICK)
        VpxToggleNetName(w, item);
    return 0;
}

// The network names of a location: words between blanks or commas, 10 characters counting.
std::vector<std::string> VpxNetNames(const Location* l) {
    std::vector<std::string> names;
    // A location without names gives an empty list, so it can be reached by the "All" item alone.
    if (!l->networkNames) return names;
    std::string text(l->networkNames, static_cast<size_t>(CSStrLength(l->networkNames)));
    size_t p = 0;
    while (p < text.size()) {
        if (text[p] == ' ' || text[p] == ',') {
            ++p;
            continue;
        }
        size_t end = text.find_first_of(" ,", p);
        if (end == std::string::npos) end = text.size();
        // "NET1, LONGNETWORK1" gives "NET1" and "LONGNETWOR". Names that agree in their first ten
        // characters are therefore the same network here. A name that is repeated in the text is
        // returned twice.
        names.push_back(text.substr(p, end - p < 10 ? end - p : 10));
        // Goes on behind the whole word, so the characters cut off at ten do not turn up as a name
        // of their own.
        p = end;
    }
    return names;
}

NetNameItem* VpxFindName(VerifyRecord* w, const std::string& name) {
    // Cleared in full because the lookup compares all 11 bytes, not just up to the terminator.
    char key[VPX_NETNAME] = {};
    snprintf(key, sizeof(key), "%.10s", name.c_str());
    return reinterpret_cast<NetNameItem*>(CSTreeFind(w->netNameTree, key, VPX_NETNAME));
}

void VpxAddName(VerifyRecord* w, const std::string& name) {
    // A name shared by several locations gets one item.
    if (VpxFindName(w, name)) return;
    NetNameItem item = {};
    snprintf(item.name, sizeof(item.name), "%.10s", name.c_str());
    // A provisional tick: VerifySyncNetNames takes it away where a location is left out.
    item.selected = 1;
    CSTreeInsert(&w->netNameTree, VPX_NETNAME, 0, &item, sizeof(item));
}

void VpxToggleNetName(VerifyRecord* w, NetNameItem* item) {
    item->selected = !item->selected;
    // "All" covers each location, with or without network names. A network that is itself called
    // "All" shares this item.
    bool all = strcmp(item->name, "All") == 0;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        bool named = all;
        // VpxNetNames cuts names to the same ten characters as the items, so plain equality is
        // enough.
        for (const std::string& name : VpxNetNames(l))
            named = named || name == item->name;
        if (!named) continue;
        // Sets the option outright instead of flipping it, so locations that differed before agree
        // afterwards.
        if (item->selected)
            l->options |= LO_NETWORK;
        else
            l->options &= ~LO_NETWORK;
    }
    // One location can carry several names. Switching "NET1" off also unticks "All" and the other
    // names of its primary locations, which is why the ticks are recomputed as a whole.
    VerifySyncNetNames(w);
}

void VpxWriteLine(std::string text, char* out, size_t size) {
    // Text longer than the buffer is cut and still terminated, so a caller that needs the length
    // must measure the buffer afterwards.
    snprintf(out, size, "%s", text.c_str());
}

// The lines of a container as the pane shows them: its level mask applied, a heading without a
// shown line below it left out, whatever is expanded.
void VpxShownLines(CntControl* control, CntLine* chain, int depth, std::vector<std::pair<CntLine*, int>>* out) {
    for (CntLine* line = chain; line; line = line->next) {
        // Each bit of the line must be in the mask: a line with bits 6 passes mask 7 but not mask
        // 4. A line with no bits passes under any mask.
        bool passes = (line->userValue & control->displayMask) == line->userValue;
        size_t at = out->size();
        if (passes) out->push_back({line, depth});
        // The children of a line that is filtered out are still visited and take its depth, so
        // they move up a level instead of vanishing with it.
        if (line->flags & CNT_LINE_EXPANDABLE)
            VpxShownLines(control, line->child, passes ? depth + 1 : depth, out);
        // The size was taken before the heading went in, so at + 1 means that nothing was added
        // below it. The check has to follow the recursion, as nested headings may have removed
        // themselves by then.
        if (passes && (line->flags & CNT_LINE_HEADING) && out->size() == at + 1) out->pop_back();
    }
}

// The shown lines of a pane, kept while nothing changed (a test reads them one by one).
struct VpxShown {
    // The cache answers for one container at one serial; asking for another pane replaces it.
    HWND container = nullptr;
    uint32_t serial = 0;
    std::vector<std::pair<CntLine*, int>> lines;
};
VpxShown VpxShownCache; // GUI thread; emptied with the panes

} // namespace

// ---------------------------------------------------------------------------------------------
// Pane choice

bool VerifyChoosePaneState(VerifyPanes* p, bool left, char code) {
    // The references let one set of rules serve both sides; below, "side" is the one the choice
    // was made for.
    char& side = left ? p->left : p->right;
    char& other = left ? p->right : p->left;
    VerifyPanes before = *p;
    if (code == VP_NONE) {
        // One side stays: "None" parks this side's pane and lets the other fill the window.
        if (side == VP_NONE || other == VP_NONE) return false;
        // The parked code remembers what this side showed, and VerifyApplyPanes still keeps that
        // pane's window in the layout.
        p->parked = side;
        side = VP_NONE;
    } else if (side == VP_NONE) {
        side = code;
        // Choosing the pane the other side already shows hands that side the parked one. With left
        // none, right VP_VERIFY and VP_QMS parked, choosing VP_VERIFY on the left gives VP_VERIFY
        // left and VP_QMS right.
        if (code == other) other = p->parked;
        p->parked = VP_NONE;
    } else if (other == VP_NONE) {
        // The other side is parked: the choice brings the two-pane layout back.
        other = p->parked == code ? side : p->parked;
        side = code;
        p->parked = VP_NONE;
    } else if (code == other) {
        // A pane is one window and cannot be on both sides, so choosing the other side's pane
        // swaps the two.
        other = side;
        side = code;
    } else {
        side = code;
    }
    // Choosing the pane a side already shows in the two-pane layout changes nothing and gives
    // false.
    return before.left != p->left || before.right != p->right || before.parked != p->parked;
}

VerifyPanes VerifyPanesFromProfile(const char* text) {
    // Used when the profile holds nothing yet.
    VerifyPanes p = {VP_QMS, VP_VERIFY, VP_NONE};
    if (text && text[0]) {
        const char none = VP_NONE;
        p.left = VpxKnownCode(text[0]) ? text[0] : none;
        // The characters are left, right and parked, as VerifyApplyPanes writes them. Each is
        // tested for the end of the string before the next is read, so a short text is fine;
        // unknown codes become VP_NONE.
        p.right = text[1] && VpxKnownCode(text[1]) ? text[1] : none;
        p.parked = text[1] && text[2] && VpxKnownCode(text[2]) ? text[2] : none;
    }
    // Two different panes, at most one side parked, and the parked pane not shown as well.
    if (p.left == p.right) p.right = VP_NONE;
    if (p.left == VP_NONE && p.right == VP_NONE) p.right = VP_VERIFY;
    bool oneParked = p.left == VP_NONE || p.right == VP_NONE;
    if (!oneParked || p.parked == p.left || p.parked == p.right) p.parked = VP_NONE;
    if (oneParked && p.parked == VP_NONE) {
        // A hidden side needs a parked pane, because the layout holds two windows. A text with
        // just the VP_VERIFY code gives VP_VERIFY left, VP_NONE right and VP_QMS parked.
        char shown = p.left == VP_NONE ? p.right : p.left;
        p.parked = shown == VP_VERIFY ? VP_QMS : VP_VERIFY;
    }
    return p;
}

namespace {

// The width a pane needs to show its lines whole, scroll bar and edges included; 0 for the
// picture and for a tree with no lines yet.
int VpxLinesWidth(VerifyRecord* w, HWND pane) {
    // The verify pane is a plain window around its result tree, so the width comes from the tree
    // inside it.
    CntControl* c = CntControlOf(pane == w->verifyPane ? w->verify : pane);
    if (!c || c->hScroll.extent <= 0) return 0;
    // With an extent of 180, a scroll bar of 17 and borders of 1 this is 180 + 17 + 4 = 201.
    return c->hScroll.extent + c->vScrollWidth + 4 * c->borderWidth;
}

} // namespace

HWND VerifyPaneWindow(VerifyRecord* w, char code) {
    switch (code) {
    case VP_LEVELS:
        return w->levels;
    case VP_QMS:
        return w->qms;
    case VP_PROBLEMS:
        return w->problems;
    case VP_PICTURE:
        return w->picturePane;
    case VP_VERIFY:
        // The outer window with the search strip, not the result tree in w->verify.
        return w->verifyPane;
    case VP_NETNAMES:
        return w->netNames;
    default:
        // VP_NONE has no window; callers either test for null or ask for the parked code instead.
        return nullptr;
    }
}

void VerifyApplyPanes(VerifyRecord* w) {
    // Until bagReady is set the two entries of bag.panes read below may not be filled.
    if (!w->bagReady) return;
    // The layout needs two windows even when one side is hidden, so a hidden side is filled with
    // the parked pane, which the zoom then covers.
    HWND wantLeft = VerifyPaneWindow(w, w->panes.left != VP_NONE ? w->panes.left : w->panes.parked);
    HWND wantRight = VerifyPaneWindow(w, w->panes.right != VP_NONE ? w->panes.right : w->panes.parked);
    HWND haveLeft = w->bag.panes[0].window, haveRight = w->bag.panes[1].window;
    if (wantLeft == haveRight && wantRight == haveLeft) {
        // Exchanging the sides in one step avoids having the same window in both places, which two
        // single replacements would cause on the way.
        BagSwapWindows(haveLeft, haveRight, &w->bag);
    } else if (wantLeft == haveRight) {
        // The window wanted on the left still sits on the right, so the right side is replaced
        // first to release it. The branch below goes the other way round, which suits the case
        // where the window wanted on the right sits on the left.
        BagReplaceWindow(&w->bag, haveRight, wantRight);
        BagReplaceWindow(&w->bag, haveLeft, wantLeft);
    } else {
        BagReplaceWindow(&w->bag, haveLeft, wantLeft);
        BagReplaceWindow(&w->bag, haveRight, wantRight);
    }
    // Zooming lets the visible side fill the window; a null pane brings back the two-pane layout.
    if (w->panes.left == VP_NONE)
        BagZoomPane(&w->bag, wantRight);
    else if (w->panes.right == VP_NONE)
        BagZoomPane(&w->bag, wantLeft);
    else
        BagZoomPane(&w->bag, nullptr);
    // Goes through the whole table, so panes that were just replaced are hidden too, as is a
    // parked one.
    for (const VpxPane& p : VpxPanes) {
        HWND pane = VerifyPaneWindow(w, p.code);
        if (!pane) continue;
        bool shown = p.code == w->panes.left || p.code == w->panes.right;
        ShowWindow(pane, shown ? SW_SHOW : SW_HIDE);
    }
    // The order must match what VerifyPanesFromProfile reads: left, right, parked.
    char codes[4] = {w->panes.left, w->panes.right, w->panes.parked, 0};
    snprintf(Profile.dspwnd, sizeof(Profile.dspwnd), "%s", codes);
    VerifyMenuState(w);
}

void VerifyLayoutPanes(VerifyRecord* w) {
    RECT r;
    GetClientRect(w->mainWindow, &r);
    if (w->bagReady) BagSize(&w->bag, 0, 0, r.right, r.bottom);
}

int VerifyPaneWidth(HWND pane) {
    RECT r;
    // A missing pane has width 0.
    return pane && GetWindowRect(pane, &r) ? r.right - r.left : 0;
}

int VerifyFitLeftPane(VerifyRecord* w) {
    // With the left side hidden there is no window, and the result is 0.
    HWND left = VerifyPaneWindow(w, w->panes.left);
    int now = VerifyPaneWidth(left);
    if (!w->bagReady || !left) return now;
    RECT client;
    GetClientRect(w->mainWindow, &client);
    int width = VpxLinesWidth(w, left);
    // The pane is widened, not narrowed, and to no more than half the window: in a client area of
    // 1000, lines that need 700 get 500, and a pane already 500 wide is left alone.
    if (width > client.right / 2) width = client.right / 2;
    if (width <= now) return now;
    // Held at that width for one layout, then free again for the operator's splitter.
    BagPaneLimits limits = {};
    // With null for the new limits this reads the current ones; a nonzero result means failure and
    // leaves the pane as it is.
    if (BagSetPaneLimits(left, &w->bag, nullptr, &limits)) return now;
    int32_t minimum = limits.minWidth;
    limits.minWidth = width;
    BagSetPaneLimits(left, &w->bag, &limits, nullptr);
    // The layout has to run while the raised minimum is in force; restoring the old one first
    // would leave the width unchanged.
    VerifyLayoutPanes(w);
    limits.minWidth = minimum;
    BagSetPaneLimits(left, &w->bag, &limits, nullptr);
    // Measured again, since the layout decides what width the pane really got.
    return VerifyPaneWidth(left);
}

// ---------------------------------------------------------------------------------------------
// The panes' lines

void VerifyFillProblems(VerifyRecord* w) {
    VpxLines lines;
    if (!lines.Start()) return;
    CntLine* last = nullptr;
    for (const ProblemRow& row : ProblemTable) {
        lines.Line(1);
        // ProblemCheckProc and ProblemIconProc both get the problem's id, so the order of
        // ProblemTable can change without touching them.
        lines.Button(ProblemCheckProc, static_cast<uint32_t>(row.id));
        if (!(AppOptions.po2 & PO2_NO_PROBLEM_ICON))
            lines.Button(ProblemIconProc, static_cast<uint32_t>(row.id));
        lines.Text(row.text);
        last = lines.Add(nullptr, last);
    }
    lines.Install(w->problems);
}

void VerifyFillLevels(VerifyRecord* w) {
    VpxLines lines;
    if (!lines.Start()) return;
    // Each row goes after the last one added under the same parent (index 0: the top level),
    // so the pane keeps the table's order.
    CntLine* made[NET_LEVEL_ROWS] = {};
    // Indexed by parent + 1, so that the top level's -1 falls on entry 0; hence one entry more
    // than there are rows.
    CntLine* lastUnder[NET_LEVEL_ROWS + 1] = {};
    for (int i = 0; i < NET_LEVEL_ROWS; ++i) {
        const NetLevelRow& row = NetLevelTable[i];
        lines.Line(1);
        lines.Expand();
        lines.Button(LevelCheckProc, static_cast<uint32_t>(i));
        lines.Text(row.text);
        // A reference, so that the assignment below also records this row as the last one under
        // its parent.
        CntLine*& last = lastUnder[row.parent + 1];
        // Row 7, " Resolved from", has parent 2 and so goes after row 3, " Resolves to", under "
        // Queues". A failed Add leaves null here, but no later Add runs after a failure, so a
        // child cannot slip to the top level by way of a null parent.
        made[i] = last = lines.Add(row.parent >= 0 ? made[row.parent] : nullptr, last);
    }
    if (lines.Install(w->levels)) CntExpandAll(w->levels);
}

void VerifyFillQms(VerifyRecord* w) {
    VpxLines lines;
    if (!lines.Start()) return;
    CntLine* last = nullptr;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        // Other locations get no line, which matches VerifySyncNetNames, where they do not count
        // towards the ticks.
        if (!(static_cast<uint32_t>(l->status) & LS_PRIMARY)) continue;
        // The length is searched for within LOC_NAME - 1 characters, so the scan stays inside the
        // field.
        uint32_t info = NetIconInfo(NOK_LOCATION, 0, strnlen(l->qmName, LOC_NAME - 1));
        lines.Line(1);
        lines.Button(QMIncludeCheckProc, 0, info);
        lines.Button(QMStatusIconProc, 0, NetIconInfo(NOK_STATUS, 0, strnlen(l->qmName, LOC_NAME - 1)));
        lines.Button(NetObjectIconProc, 0, info);
        // The key field: QMIncludeCheckProc and VerifyPaneLine find the location of this line by
        // it.
        lines.Text(l->qmName, true);
        if (AppOptions.settings & SET_NET_JX_VERSION) {
            char level[40];
            NetShell.formatCmdLevel(l, level, sizeof(level), 1);
            lines.Text(level);
        }
        last = lines.Add(nullptr, last);
    }
    lines.Install(w->qms);
}

void VerifyBuildNetNames(VerifyRecord* w) {
    // The pane's lines point at the items: the new lines go in before the old items go.
    CSTreeNode* old = w->netNameTree;
    // The new tree is built from nothing while the old one is kept in "old", so names no location
    // uses any more drop out.
    w->netNameTree = nullptr;
    VpxAddName(w, "All");
    // Names are gathered from each location, primary or not.
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        for (const std::string& name : VpxNetNames(reinterpret_cast<Location*>(n)))
            VpxAddName(w, name);
    VpxLines lines;
    if (lines.Start()) {
        CntLine* last = nullptr;
        for (CSTreeNode* n = CSTreeFirst(w->netNameTree); n; n = n->next) {
            auto* item = reinterpret_cast<NetNameItem*>(n);
            lines.Line(1);
            // The address is passed as a 32-bit value, so this relies on pointers being 32 bits
            // wide.
            lines.Button(VerifyItemCheckProc, reinterpret_cast<uint32_t>(item));
            lines.Text(item->name);
            last = lines.Add(nullptr, last);
        }
        lines.Install(w->netNames);
    }
    CSTreeFree(&old, nullptr, nullptr);
    // The fresh items are all ticked at this point; this gives them their real state.
    VerifySyncNetNames(w);
}

void VerifySyncNetNames(VerifyRecord* w) {
    // Starts from ticked and takes ticks away: a name stays ticked if no primary location carrying
    // it is left out. With "NET1" on an included A and an excluded B, both "NET1" and "All" end up
    // unticked.
    for (CSTreeNode* n = CSTreeFirst(w->netNameTree); n; n = n->next)
        reinterpret_cast<NetNameItem*>(n)->selected = 1;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (!(static_cast<uint32_t>(l->status) & LS_PRIMARY) || (l->options & LO_NETWORK)) continue;
        if (NetNameItem* all = VpxFindName(w, "All")) all->selected = 0;
        for (const std::string& name : VpxNetNames(l))
            if (NetNameItem* item = VpxFindName(w, name)) item->selected = 0;
    }
    VpxRepaint(w->qms);
    VpxRepaint(w->netNames);
    // Type 4 is AR_ANALYSE_SOON: the worker analyses once its queue has been quiet for 20 ms.
    if (AppOptions.po & PO_AUTO_ANALYSE) AnalyserQueueRequest(4, nullptr);
}

void VerifyFreePanes(VerifyRecord* w) {
    for (HWND container : {w->verify, w->levels, w->qms, w->problems, w->netNames}) {
        // A window that was only partly built may lack some of its containers.
        if (!container) continue;
        CntHeader* old = nullptr;
        // Takes the lines out of the container before they are freed.
        CntSetRecords(container, &old, nullptr);
        if (old) CntFreeRecordList(old);
    }
    w->linesSerial++;
    // Drops the cached pointers to the lines just freed.
    VpxShownCache = VpxShown();
    // The names go last, because the buttons of the network names pane hold the addresses of these
    // items.
    CSTreeFree(&w->netNameTree, nullptr, nullptr);
}

void VerifySetColours(VerifyRecord* w) {
    for (HWND container : {w->verify, w->levels, w->qms, w->problems, w->netNames})
        if (container)
            CntSetColours(container, &ColourTable[28].colour, &ColourTable[29].colour,
                          &ColourTable[30].colour);
    // The search and status fields need no call of their own: they ask for their colours through
    // VpxPaneColours when they are repainted.
    VpxRepaint(w->mainWindow);
}

namespace {
HWND VpxPaneContainer(VerifyRecord* w, UINT message) {
    return message == UM_VERIFY_GET_LINE      ? w->verify
           : message == UM_VERIFY_GET_LEVEL   ? w->levels
           : message == UM_VERIFY_GET_QM      ? w->qms
           : message == UM_VERIFY_GET_PROBLEM ? w->problems
                                              : w->netNames;
}

const std::vector<std::pair<CntLine*, int>>* VpxShownOf(VerifyRecord* w, HWND container) {
    VpxShown& cache = VpxShownCache;
    CntControl* control = CntControlOf(container);
    if (!control || !control->header) return nullptr;
    // Code that frees lines or changes the mask must raise linesSerial, or stale pointers would be
    // handed out here. An empty selection is built again each time.
    if (cache.container != container || cache.serial != w->linesSerial || cache.lines.empty()) {
        cache.container = container;
        cache.serial = w->linesSerial;
        cache.lines.clear();
        VpxShownLines(control, control->header->first, 1, &cache.lines);
    }
    // Points at the shared cache, so it holds until the next call for another pane or after a
    // change of the lines.
    return &cache.lines;
}

} // namespace

int VerifyFindLine(VerifyRecord* w, const char* text) {
    const auto* shown = VpxShownOf(w, w->verify);
    if (!shown || !text) return -1;
    std::string wanted(text);
    // The index found is the one VerifyPaneLine and VerifyPaneCell take for the result tree.
    for (size_t i = 0; i < shown->size(); ++i) {
        char line[VERIFY_LINE_ROOM];
        NetLineReadText((*shown)[i].first, 1, line, sizeof(line));
        std::string s(line);
        // Blanks around the line are ignored, those in the wanted text are not: "QM1" finds "  QM1
        // ", while " QM1" finds nothing.
        size_t first = s.find_first_not_of(' '), last = s.find_last_not_of(' ');
        if (first != std::string::npos && s.compare(first, last - first + 1, wanted) == 0 &&
            last - first + 1 == wanted.size())
            return static_cast<int>(i);
    }
    return -1;
}

int VerifyPaneCell(VerifyRecord* w, WPARAM which, char* out, size_t size) {
    static const UINT panes[] = {UM_VERIFY_GET_LINE, UM_VERIFY_GET_LEVEL, UM_VERIFY_GET_QM,
                                 UM_VERIFY_GET_PROBLEM, UM_VERIFY_GET_NETNAME};
    // The request is packed: pane in bits 24 to 31, cell in bits 16 to 23, line in the low 16
    // bits. 0x02010003 asks for the queue managers pane, second cell, fourth line.
    size_t pane = (which >> 24) & 0xFF;
    if (pane >= sizeof(panes) / sizeof(panes[0])) return -1;
    HWND container = VpxPaneContainer(w, panes[pane]);
    CntControl* control = CntControlOf(container);
    if (!control || !control->header || control->rowHeight <= 0) return -1;
    const auto* cached = VpxShownOf(w, container);
    if (!cached) return -1;
    const auto& shown = *cached;
    size_t index = which & 0xFFFF;
    if (index >= shown.size()) return -1;
    CntLine* line = shown[index].first;
    bool displayed = false;
    // The shown lines include those inside collapsed ones, which have no place on the screen; the
    // displayNext chain tells which lines do.
    for (CntLine* d = control->firstDisplayed; d && !displayed; d = d->displayNext)
        displayed = d == line;
    if (!displayed) return -1; // inside a collapsed line
    // Scrolls to the line first, since the x and y below are worked out from the scroll positions
    // this leaves behind.
    ProcessScrollMsg(control->listWindow, nullptr, &control->hScroll, &control->vScroll, WM_VSCROLL,
                     MAKEWPARAM(SCROLL_CODE_MOVE_TO, line->row), 0);
    int x = line->indent - control->hScroll.position, place = 0, wanted = (which >> 16) & 0xFF;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
        // Data fields and the expand field of a chain with nothing to expand take no room on the
        // screen, but they still count as cells in the numbering.
        int width = f->type == CNT_FIELD_DATA                                             ? 0
                    : (f->flags & CNT_FIELD_EXPAND) && (line->flags & CNT_LINE_CHAIN_BARREN) ? 0
                                                                                             : f->width;
        if (place++ == wanted) {
            // With the line on row 12, a scroll position of 10 and rows 18 high, y is 36 and the
            // middle of the cell 45.
            int y = (static_cast<int32_t>(line->row) - control->vScroll.position) * control->rowHeight;
            // Gives the list window's handle as a number and the middle of the cell in that
            // window's coordinates.
            return snprintf(out, size, "%lu %d %d",
                            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(control->listWindow)),
                            x + width / 2, y + control->rowHeight / 2);
        }
        x += width;
    }
    return -1;
}

int VerifyPaneLine(VerifyRecord* w, UINT message, int index, char* out, size_t size) {
    const auto* cached = VpxShownOf(w, VpxPaneContainer(w, message));
    if (!cached) return -1;
    const auto& shown = *cached;
    // A negative index asks for the number of shown lines.
    if (index < 0) return static_cast<int>(shown.size());
    if (index >= static_cast<int>(shown.size())) return -1;
    CntLine* line = shown[static_cast<size_t>(index)].first;
    int n = NetLineReadText(line, shown[static_cast<size_t>(index)].second, out, size);
    // The check boxes show as [x] or [ ], before the text.
    std::string marks;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
        bool ticked;
        // A check box is recognised by its routine, and its state is read from the same source the
        // routine draws from. A new kind of check box needs a branch here as well.
        if (f->callback == LevelCheckProc)
            ticked = (w->displayMask & NetLevelTable[f->value].bits) != 0;
        else if (f->callback == ProblemCheckProc)
            ticked = NetProblemEnabled(static_cast<int32_t>(f->value));
        else if (f->callback == QMIncludeCheckProc) {
            Location* l = VpxKeyLocation(line);
            ticked = l && (l->options & LO_NETWORK);
        } else if (f->callback == VerifyItemCheckProc)
            ticked = reinterpret_cast<NetNameItem*>(f->value)->selected != 0;
        else
            continue;
        marks += ticked ? "[x]" : "[ ]";
    }
    if (!marks.empty()) {
        std::string text = out;
        // The text is indented by two blanks a level, so at depth 3 the marks go in after 4
        // characters. A text cut shorter than that gets them at its end.
        size_t indent = static_cast<size_t>(2 * (shown[static_cast<size_t>(index)].second - 1));
        text.insert(indent < text.size() ? indent : text.size(), marks);
        VpxWriteLine(text, out, size);
        // The marks may have pushed the end of the text out of the buffer, so the length is taken
        // from what is really there.
        n = static_cast<int>(strlen(out));
    }
    return n;
}

Location* VerifyLineLocation(HWND container) {
    CntControl* control = CntControlOf(container);
    if (!control || !control->header || !control->selectedLine) return nullptr;
    // In the result tree the location's key is on the top-level line, so a line selected deeper
    // down answers for the location it hangs under.
    CntLine* top = CntFindLine(control->header->first, control->selectedLine);
    return VpxKeyLocation(top);
}

// ---------------------------------------------------------------------------------------------
// The menu

void VerifyMenuState(VerifyRecord* w) {
    HMENU m = w->menu;
    // Without a menu there is nothing to mark.
    if (!m) return;
    auto check = [m](int id, bool on) { CheckMenuItem(m, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
    // The row for VP_NONE is included, so a hidden side has its "none" command checked.
    for (const VpxPane& p : VpxPanes) {
        check(p.left, w->panes.left == p.code);
        check(p.right, w->panes.right == p.code);
    }
    check(VC_SCALE, (w->flags & VF_SCALE) != 0);
    check(VC_CIRCLE, w->layout == NET_LAYOUT_CIRCLE);
    check(VC_DIAGRAM, w->layout == NET_LAYOUT_DIAGRAM);
    check(VC_USER_LAYOUT, w->layout == NET_LAYOUT_USER);
    check(VC_SHOW_GRID, (w->state & VS_GRID) != 0);
    check(VC_SEARCH, (AppOptions.settings & SET_SEARCH) != 0);
    check(VC_SEARCH_STATUS, (AppOptions.settings & SET_SEARCH_STATUS) != 0);
    check(VC_DESCRIPTIONS, (AppOptions.settings & SET_DESCRIPTIONS) != 0);
    check(VC_HIGHLIGHT, (AppOptions.po & PO_HIGHLIGHT_CHANNELS) != 0);
    check(VC_AUTO_START, (AppOptions.po & PO_NETWORK_AUTO_START) != 0);
    check(VC_JX_VERSION, (AppOptions.settings & SET_NET_JX_VERSION) != 0);
    ModifyMenuA(m, VC_SHOW_NAMES, MF_BYCOMMAND | MF_STRING, VC_SHOW_NAMES,
                (AppOptions.po & PO_NET_LOCATION_NAMES) ? "Show Queue Manager Name"
                                                         : "Show Location Name");
    EnableMenuItem(m, VC_SAVE_LAYOUT, MF_BYCOMMAND | MF_ENABLED);
    // The picture's own menu works only while the picture is shown.
    bool picture = w->panes.left == VP_PICTURE || w->panes.right == VP_PICTURE;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
        char text[40] = {};
        GetMenuStringA(m, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
        // A submenu has no command id to address it by, so it is found by its text; this must
        // match the menu's wording, ampersand included.
        if (strcmp(text, "Network &Layout") == 0)
            EnableMenuItem(m, static_cast<UINT>(i), MF_BYPOSITION | (picture ? MF_ENABLED : MF_GRAYED));
    }
    Location* selected = NetSelectedLocation(w);
    char centre[100];
    // With no location selected the name is empty and the command is greyed out below, as it is
    // for a location that is not part of the network.
    snprintf(centre, sizeof(centre), "Centre QM '%s'", selected ? selected->qmName : "");
    ModifyMenuA(m, VC_CENTRE, MF_BYCOMMAND | MF_STRING, VC_CENTRE, centre);
    EnableMenuItem(m, VC_CENTRE,
                   MF_BYCOMMAND | (selected && (selected->options & LO_NETWORK) ? MF_ENABLED : MF_GRAYED));
    // Windows does not redraw the menu bar by itself when its items change.
    if (w->mainWindow) DrawMenuBar(w->mainWindow);
}

// ---------------------------------------------------------------------------------------------
// The verify pane: the search strip over the result tree

void VerifyLayoutSearchBar(VerifyRecord* w) {
    if (!w->verifyPane) return;
    RECT r;
    GetClientRect(w->verifyPane, &r);
    int line = w->charHeight + 6;
    int y = 0;
    bool search = (AppOptions.settings & SET_SEARCH) != 0;
    // An error in the search text brings the status field up even when it is switched off, but not
    // when the search itself is.
    bool status = search && ((AppOptions.settings & SET_SEARCH_STATUS) || (w->state & VS_SEARCH_ERROR));
    if (search) {
        // With a character height of 16 a field is 22 high: the search field starts at 1, the
        // status field at 24 and the tree at 47. Without the status field the tree starts at 24.
        // VpxPaintPane draws its edge to the same heights.
        MoveWindow(w->searchField, 1, 1, r.right - 2, line, TRUE);
        y = line + 2;
    }
    ShowWindow(w->searchField, search ? SW_SHOW : SW_HIDE);
    if (status) {
        MoveWindow(w->statusField, 1, y, r.right - 2, line, TRUE);
        y += line + 1;
    }
    ShowWindow(w->statusField, status ? SW_SHOW : SW_HIDE);
    // In a pane lower than the strip the tree gets height 0, not a negative one.
    MoveWindow(w->verify, 0, y, r.right, r.bottom - y > 0 ? r.bottom - y : 0, TRUE);
    InvalidateRect(w->verifyPane, nullptr, TRUE);
}

void VerifySearchChanged(VerifyRecord* w) {
    char text[NET_SEARCH_TEXT + 1] = {};
    GetWindowTextA(w->searchField, text, sizeof(text));
    // EN_CHANGE can arrive with the text unchanged; compiling and handing over the same search
    // again would cost a needless analysis.
    if (strcmp(text, w->lastSearch) == 0) return;
    // Recorded before compiling, so that a text with an error is not tried again until it changes.
    snprintf(w->lastSearch, sizeof(w->lastSearch), "%s", text);
    NetSearch* search = nullptr;
    char status[600];
    int rc = VerifySearchCompile(text, !(AppOptions.po2 & PO2_NO_WILDCARD_SEARCH),
                                 (AppOptions.po2 & PO2_CASE_SENSITIVE_SEARCH) != 0, &search, status,
                                 sizeof(status));
    SetWindowTextA(w->statusField, status);
    if (rc == NSR_OK) {
        // The state bits are changed by atomic steps, so a change made to another bit at the same
        // time is not lost.
        InterlockedAnd(&w->state, ~static_cast<LONG>(VS_SEARCH_ERROR));
        // The worker side keeps the compiled search from here on. A null search is passed on as
        // well and means that there is none.
        VerifyHandOverSearch(search, GetTickCount());
    } else {
        // The search stays as it was; the status says why.
        InterlockedOr(&w->state, VS_SEARCH_ERROR);
    }
    // The error bit decides whether the status field is visible, so the strip is laid out again
    // after either outcome.
    VerifyLayoutSearchBar(w);
}

namespace {

LRESULT VpxPaneColours(VerifyRecord* w, HDC dc, HWND control) {
    bool status = control == w->statusField;
    int fore = status ? 10 : 22, back = status ? 9 : 21;
    SetTextColor(dc, ColourTable[fore].colour);
    SetBkColor(dc, ColourTable[back].colour);
    // The brush fills the field around its text and should match the text background; a colour
    // without a brush falls back to the system's window brush.
    return reinterpret_cast<LRESULT>(ColourTable[back].brush ? ColourTable[back].brush
                                                             : GetSysColorBrush(COLOR_WINDOW));
}

void VpxPaintPane(VerifyRecord* w, HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (AppOptions.settings & SET_SEARCH) {
        RECT strip = r;
        // These heights repeat the arithmetic of VerifyLayoutSearchBar: for a character height of
        // 16, 47 with the status field and 24 without. Change both together.
        strip.bottom = IsWindowVisible(w->statusField) ? 2 * (w->charHeight + 6) + 3 : w->charHeight + 8;
        DrawEdge(dc, &strip, EDGE_ETCHED, BF_RECT);
    }
    EndPaint(window, &ps);
}

LRESULT CALLBACK VerifyPaneWndProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    VerifyRecord* w = VerifyCurrent();
    // While the pane is being created its first messages arrive before w->verifyPane is set, so
    // they take the default path.
    if (!w || w->verifyPane != window) return DefWindowProcA(window, message, wp, lp);
    switch (message) {
    case WM_SIZE:
        VerifyLayoutSearchBar(w);
        return 0;
    case WM_PAINT:
        VpxPaintPane(w, window);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as done, because VpxPaintPane fills the whole client area;
        // erasing first would add flicker.
        return 1;
    case WM_COMMAND:
        // Setting the status text raises EN_CHANGE too, from VP_ID_STATUS, so the id has to be
        // tested along with the code.
        if (LOWORD(wp) == VP_ID_SEARCH && HIWORD(wp) == EN_CHANGE) VerifySearchChanged(w);
        return 0;
    case WM_CTLCOLOREDIT:
    // A read-only edit field asks for its colours with this message, so both are needed to cover
    // the search and the status field.
    case WM_CTLCOLORSTATIC:
        return VpxPaneColours(w, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    default:
        return DefWindowProcA(window, message, wp, lp);
    }
}

HWND VpxContainer(VerifyRecord* w, HWND parent, int id, const char* failure) {
    HWND c = CntCreate(parent, NetBitmap(NET_BMP_COLLAPSED), NetBitmap(NET_BMP_EXPANDED),
                       NetBitmap(NET_BMP_PRESSED));
    if (!c) {
        ShowLastError(failure);
        return nullptr;
    }
    // CntCreate takes no id, so it is set afterwards.
    SetWindowLongPtrA(c, GWLP_ID, id);
    CntSetFont(c);
    (void)w;
    return c;
}

} // namespace

bool VerifyRegisterPaneClasses(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = VerifyPaneWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "TARVOP_VERIFY";
    // A class left from an earlier call counts as registered. The class has no background brush,
    // as the pane paints itself.
    return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool VerifyBuildPanes(VerifyRecord* w) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND main = w->mainWindow;
    w->borderWidth = GetSystemMetrics(SM_CXBORDER);
    w->borderHeight = GetSystemMetrics(SM_CYBORDER);
    w->vScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    w->hScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    GetWindowCharSize(main, &w->charWidth, &w->charHeight);
    // Each handle is stored as soon as it exists, so that after a failure further down
    // VerifyFreePanes still finds the containers made so far.
    if (!(w->levels = VpxContainer(w, main, VP_ID_LEVELS, "CreateWindow(hCntLevel)"))) return false;
    if (!(w->qms = VpxContainer(w, main, VP_ID_QMS, "CreateWindow(hCntQMS)"))) return false;
    if (!(w->problems = VpxContainer(w, main, VP_ID_PROBLEMS, "CreateWindow(hCntProblems)")))
        return false;
    if (!(w->netNames = VpxContainer(w, main, VP_ID_NETNAMES, "CreateWindow(hCntNetNames)")))
        return false;
    // Created hidden and without size; VerifyApplyPanes shows it and the layout gives it its
    // place.
    w->verifyPane = CreateWindowExA(0, "TARVOP_VERIFY", "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                                    main, reinterpret_cast<HMENU>(VP_ID_VERIFY), instance, nullptr);
    if (w->verifyPane) {
        w->searchField = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0,
                                         0, 0, w->verifyPane,
                                         reinterpret_cast<HMENU>(VP_ID_SEARCH), instance, nullptr);
        w->statusField = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL | ES_READONLY, 0, 0,
                                         0, 0, w->verifyPane,
                                         reinterpret_cast<HMENU>(VP_ID_STATUS), instance, nullptr);
        // Keeps the text within the buffer VerifySearchChanged reads it into.
        if (w->searchField) SendMessageA(w->searchField, EM_LIMITTEXT, NET_SEARCH_TEXT, 0);
        w->verify = VpxContainer(w, w->verifyPane, VP_ID_RESULTS, "CreateWindow(hCntVerify)");
    }
    if (!w->verifyPane || !w->searchField || !w->statusField || !w->verify) {
        if (!w->verify) ShowLastError("CreateWindow(hCntVerify)");
        return false;
    }
    if (DialogFont) {
        SendMessageA(w->searchField, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), 0);
        SendMessageA(w->statusField, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), 0);
    }
    // LevelCheckProc passes on later changes of the mask; the starting value has to be set here.
    if (CntControl* v = CntControlOf(w->verify)) v->displayMask = w->displayMask;
    w->picturePane = NetCreatePicturePane(w);
    if (!w->picturePane) {
        ShowLastError("CreateWindow(hMain)");
        return false;
    }
    VerifySetColours(w);
    // The panes are filled before the layout is set up, because VpxLinesWidth needs their lines to
    // tell how wide the left one should open.
    VerifyFillProblems(w);
    VerifyFillLevels(w);
    VerifyFillQms(w);
    VerifyBuildNetNames(w);
    RequestNetworkAnalysis(1, 0);
    w->panes = VerifyPanesFromProfile(Profile.dspwnd);
    RECT r;
    GetClientRect(main, &r);
    if (BagInitialise(&w->bag, main, r.right, r.bottom)) {
        ShowLastError("BagInitialise failed");
        return false;
    }
    // The same choice as in VerifyApplyPanes: a hidden side is represented by the parked pane.
    HWND first = VerifyPaneWindow(w, w->panes.left != VP_NONE ? w->panes.left : w->panes.parked);
    HWND second = VerifyPaneWindow(w, w->panes.right != VP_NONE ? w->panes.right : w->panes.parked);
    BagPaneLimits left = {};
    left.widthPercent = 25;
    left.preferredWidth = 200;
    left.flags = BAG_KEEP_WIDTH;
    // A pane whose lines need more opens as wide as they need, up to half the window.
    if (int need = VpxLinesWidth(w, first); need > left.preferredWidth) {
        left.widthPercent = 50;
        left.preferredWidth = need;
    }
    BagPaneLimits right = {};
    // The left pane must be added first: VerifyApplyPanes takes bag.panes[0] as the left side and
    // bag.panes[1] as the right.
    if (BagAdd(&left, &w->bag, first, 0, 0, 2, 4) || BagAdd(&right, &w->bag, second, 2, 0, 4, 4)) {
        ShowLastError("BagAdd(hPane)");
        return false;
    }
    if (BagValidate(&w->bag)) {
        ShowLastError("BagValidate");
        return false;
    }
    // Set once both panes are in and validated, and before the next two calls, which do nothing
    // without it.
    w->bagReady = 1;
    VerifyApplyPanes(w);
    VerifyLayoutPanes(w);
    VerifyLayoutSearchBar(w);
    if (w->layout == NET_LAYOUT_USER) {
        // The stored positions have to be loaded before the picture is drawn from them.
        RestoreLayout(w);
        DrawNetworkPicture(w, false);
    } else {
        DrawNetworkPicture(w, true);
    }
    VerifyMenuState(w);
    return true;
}
