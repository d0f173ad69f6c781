// The column title band "MYTITLE", the composites built from it ("MYTITLELIST",
// "MYTITLEBUDDY", "MYSPLITLIST"), the progress bar "MYPROGRESS", and the registration of all
// seven list classes.
#include "listctlx.h"

#include "csmem.h"

namespace {

// State of one title band, made in WM_CREATE and freed in WM_NCDESTROY. The block owns the text
// copy; the font belongs to whoever sent WM_SETFONT, and the scroll state belongs to the list.
struct MYTitleBlock {
    char eye[4]; // "MYTT"
    int width, height;
    DWORD style;        // its list's style
    LPARAM description; // from UM_LB_SETTITLE, passed back in UM_LB_DRAWTITLE
    ScrollState* h;     // the horizontal state of its list
    // While set, painting just fills the band with the menu colour.
    int suspended;
    HFONT font;
    // One and a half times the font height; the composite reads it through MYxTitleHeight to place
    // the list below the band.
    int titleHeight;
    char* text; // copy of the window text
};

// A title band above a list, used for both MYTITLELIST and MYTITLEBUDDY. The handles are null
// while the children are being created, which MYxPass allows for.
struct MYTitleListBlock {
    char eye[4]; // "MYTL"
    HWND title;  // id 1001
    HWND list;   // id 1000
    DWORD style;
    int width, height;
};

// Two title composites side by side, placed by the layout. The routing code calls titleList the
// list and titleBuddy the title.
struct MYSplitBlock {
    char eye[4];     // "MYSL"
    HWND titleList;  // id 1000
    HWND titleBuddy; // id 1001
    DWORD style;
    BagSplitLayout layout;
};

struct MYProgressBlock {
    char eye[4]; // "MYPW"
    int width, height;
    DWORD style;
    // Set together by UM_PROGRESS_SET; a total of 0 or less shows an empty bar.
    int value, total;
    HFONT font;
    COLORREF textColour, backColour;
};

// The window procedures treat a null result as "no block yet" and hand the message to the default
// procedure, as with messages that come before WM_CREATE.
inline MYTitleBlock* MYxTitle(HWND w) {
    return MYxBlock<MYTitleBlock>(w, "MYTT");
}
inline MYTitleListBlock* MYxTitleList(HWND w) {
    return MYxBlock<MYTitleListBlock>(w, "MYTL");
}
inline MYSplitBlock* MYxSplit(HWND w) {
    return MYxBlock<MYSplitBlock>(w, "MYSL");
}
inline MYProgressBlock* MYxProgress(HWND w) {
    return MYxBlock<MYProgressBlock>(w, "MYPW");
}

// ---------------------------------------------------------------------------------------------
// How the composites pass messages on

enum MYxRoute {
    MYX_OWN,     // not passed on
    MYX_UP,      // to the parent unchanged
    // The parent created the composite and does not know the inner windows, so it is told of the
    // composite. Through a split list this happens twice, and the owner sees the split list.
    MYX_UP_SELF, // to the parent with lParam = the composite
    MYX_LIST,    // down to the inner list
    MYX_TITLE,   // down to the inner title
    // The same call reaches both panes, which keeps their rows and selection in step. With a
    // caller's buffer, the title list writes last.
    MYX_PANES,   // split list: to the title buddy, then to the title list, whose answer counts
    // Differs from MYX_PANES in the answer when the list is missing: 0, not -1.
    MYX_BOTH,    // split list: to both panes
};

enum MYxComposite { MYX_TITLELIST, MYX_TITLEBUDDY, MYX_SPLITLIST, MYX_COMPOSITES };

struct MYxRouteRow {
    UINT message;
    MYxRoute route[MYX_COMPOSITES];
};

// One row per message that a composite relays, with a column for each kind of composite. A message
// without a row is the composite's own. The title buddy keeps UM_LB_SCROLLNEED and UM_LB_SELCHANGE
// to itself, so the owner of a split list hears of them from one pane. The row with message 0 ends
// the search and must stay last.
const MYxRouteRow MYxRoutes[] = {
    {WM_DRAWITEM, {MYX_UP, MYX_UP, MYX_UP}},
    {WM_COMMAND, {MYX_UP, MYX_UP, MYX_UP}},
    {UM_LB_DRAWTITLE, {MYX_UP, MYX_UP, MYX_UP}},
    {UM_LB_SCROLLNEED, {MYX_UP, MYX_OWN, MYX_UP}},
    {UM_LB_SELCHANGE, {MYX_UP, MYX_OWN, MYX_UP}},
    {WM_CTLCOLORMSGBOX, {MYX_UP_SELF, MYX_UP_SELF, MYX_UP_SELF}},
    {WM_CTLCOLOREDIT, {MYX_UP_SELF, MYX_UP_SELF, MYX_UP_SELF}},
    {WM_CTLCOLORLISTBOX, {MYX_UP_SELF, MYX_UP_SELF, MYX_UP_SELF}},
    {WM_CTLCOLORSTATIC, {MYX_UP_SELF, MYX_UP_SELF, MYX_UP_SELF}},
    {UM_STEP_NEXT, {MYX_UP_SELF, MYX_UP_SELF, MYX_UP_SELF}},
    {UM_STEP_PREV, {MYX_UP_SELF, MYX_UP_SELF, MYX_UP_SELF}},
    {LB_ADDSTRING, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_INSERTSTRING, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_RESETCONTENT, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SETCURSEL, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETSEL, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETCURSEL, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETCOUNT, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETTOPINDEX, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETSELCOUNT, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETSELITEMS, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SETHORIZONTALEXTENT, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SETTOPINDEX, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETITEMDATA, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SETITEMDATA, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SELITEMRANGE, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SETCARETINDEX, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETCARETINDEX, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_GETITEMHEIGHT, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {LB_SETITEMHEIGHT, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_SETBUDDY, {MYX_LIST, MYX_LIST, MYX_OWN}},
    {UM_LB_SETOPTION, {MYX_LIST, MYX_OWN, MYX_OWN}},
    {UM_LB_SUSPEND, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_GETSEL, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_SELNOTIFY, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_DELUNMARKED, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_SIZENOTIFY, {MYX_LIST, MYX_OWN, MYX_BOTH}},
    {UM_LB_ADDITEMS, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_SETDATAS, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_GETDATAS, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_SETITEMS, {MYX_LIST, MYX_LIST, MYX_PANES}},
    {UM_LB_SETTITLE, {MYX_TITLE, MYX_TITLE, MYX_PANES}},
    {0, {MYX_OWN, MYX_OWN, MYX_OWN}},
};
static_assert(sizeof(MYxRoutes[0].route) / sizeof(MYxRoute) == MYX_COMPOSITES,
              "one route per composite");

// The first matching row decides, so a second row for the same message would have no effect.
MYxRoute MYxRouteOf(UINT message, MYxComposite kind) {
    for (const MYxRouteRow* row = MYxRoutes; row->message; row++)
        if (row->message == message) return row->route[kind];
    return MYX_OWN;
}

// Passes a message on; false when it is the composite's own.
bool MYxPass(HWND self, MYxRoute route, HWND list, HWND title, UINT message, WPARAM wParam,
             LPARAM lParam, LRESULT* r) {
    switch (route) {
    case MYX_UP:
        *r = SendMessageA(GetParent(self), message, wParam, lParam);
        return true;
    case MYX_UP_SELF:
        *r = SendMessageA(GetParent(self), message, wParam, reinterpret_cast<LPARAM>(self));
        return true;
    // A missing list answers -1, the value of LB_ERR, so a caller sees a failed list box call.
    case MYX_LIST:
        *r = list ? SendMessageA(list, message, wParam, lParam) : -1;
        return true;
    case MYX_TITLE:
        *r = title ? SendMessageA(title, message, wParam, lParam) : 0;
        return true;
    case MYX_PANES:
        if (title) SendMessageA(title, message, wParam, lParam);
        *r = list ? SendMessageA(list, message, wParam, lParam) : -1;
        return true;
    case MYX_BOTH:
        if (title) SendMessageA(title, message, wParam, lParam);
        *r = list ? SendMessageA(list, message, wParam, lParam) : 0;
        return true;
    default:
        return false;
    }
}

// Children start with no size; the composite gives them their place once it has created them all.
// For a child window the menu argument carries the id.
HWND MYxCreateChild(const char* cls, const char* text, DWORD style, HWND parent, int id,
                    HINSTANCE instance, void* data) {
    return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, data);
}

// ---------------------------------------------------------------------------------------------
// MYTITLE

void MYxSetTitleText(MYTitleBlock* t, const char* text) {
    if (t->text) CSFreeMem(t->text);
    t->text = nullptr;
    size_t n = text ? strlen(text) : 0;
    t->text = static_cast<char*>(CSGetMem(n + 1));
    if (!t->text) return;
    if (n) memcpy(t->text, text, n);
    t->text[n] = '\0';
}

// Expects the list's horizontal scroll state as the creation parameter. A false answer becomes -1
// from WM_CREATE, which makes the creation of the window fail.
bool MYxCreateTitle(HWND window, const CREATESTRUCTA* cs) {
    auto* t = MYxNewBlock<MYTitleBlock>(window, "MYTT");
    if (!t) return false;
    t->style = static_cast<DWORD>(cs->style);
    t->h = static_cast<ScrollState*>(cs->lpCreateParams);
    t->width = cs->cx;
    t->height = cs->cy;
    // A font height of 13 gives 39 / 2 = 19, rounded down.
    t->titleHeight = MYxFontHeight(window, nullptr) * 3 / 2;
    MYxSetTitleText(t, cs->lpszName);
    return true;
}

// Paints the whole band itself, since WM_ERASEBKGND leaves the background alone. An owner-drawn
// list has its title drawn by the owner too; otherwise the text copy is drawn here.
void MYxOnTitlePaint(HWND window, MYTitleBlock* t) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    HBRUSH menu = GetSysColorBrush(COLOR_MENU);
    // The paint cycle has to be completed even while suspended, or the system would keep sending
    // WM_PAINT.
    if (t->suspended) {
        FillRect(dc, &ps.rcPaint, menu);
        EndPaint(window, &ps);
        return;
    }
    // Moving the left edge by the scroll position keeps the titles above their columns: scrolled
    // by 40 pixels, the band starts at -40.
    RECT r = {t->h ? -t->h->position : 0, 0, ps.rcPaint.right + 5, t->height};
    if (t->style & LBS_OWNERDRAWFIXED) {
        HWND parent = GetParent(window);
        DRAWITEMSTRUCT dis = {ODT_LISTBOX,
                              TITLE_CHILD_ID,
                              0,
                              ODA_DRAWENTIRE,
                              0,
                              parent,
                              dc,
                              r,
                              static_cast<ULONG_PTR>(t->description)};
        // The owner draws with the title's font, the one the rows below it use.
        HGDIOBJ old = t->font ? SelectObject(dc, t->font) : nullptr;
        // The composite passes this up unchanged, so the owner receives the structure with
        // hwndItem set to the composite and itemData to the description from UM_LB_SETTITLE.
        SendMessageA(parent, UM_LB_DRAWTITLE, TITLE_CHILD_ID, reinterpret_cast<LPARAM>(&dis));
        if (old) SelectObject(dc, old);
    } else {
        FillRect(dc, &ps.rcPaint, menu);
        HGDIOBJ old = t->font ? SelectObject(dc, t->font) : nullptr;
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        SetBkMode(dc, TRANSPARENT);
        RECT text = r;
        text.left += MYX_TEXT_MARGIN;
        if (t->text) DrawTextA(dc, t->text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (old) SelectObject(dc, old);
        // A line under the band sets the title apart from the first row.
        RECT band = {ps.rcPaint.left, 0, ps.rcPaint.right, t->height};
        DrawEdge(dc, &band, EDGE_ETCHED, BF_BOTTOM);
    }
    EndPaint(window, &ps);
}

// ---------------------------------------------------------------------------------------------
// MYTITLELIST and MYTITLEBUDDY

void MYxLayoutTitleList(MYTitleListBlock* tl) {
    int th = MYxTitleHeight(tl->title);
    MoveWindow(tl->title, 0, 0, tl->width, th, TRUE);
    MoveWindow(tl->list, 0, th, tl->width, tl->height > th ? tl->height - th : 0, TRUE);
}

// Creates the list before the title, because the title takes the list's scroll state at its own
// creation. On failure the block is left to WM_NCDESTROY, which follows when WM_CREATE answers -1.
bool MYxCreateTitleList(HWND window, const CREATESTRUCTA* cs, bool buddy) {
    auto* tl = MYxNewBlock<MYTitleListBlock>(window, "MYTL");
    if (!tl) return false;
    tl->style = static_cast<DWORD>(cs->style);
    tl->width = cs->cx;
    tl->height = cs->cy;
    // The low 16 bits hold the styles particular to a window class. The title gets them as well,
    // and its painting looks there for LBS_OWNERDRAWFIXED.
    DWORD own = static_cast<DWORD>(cs->style) & 0xFFFF; // the list styles
    // Read from the creation data, which still names the bars after MYxDropScrollBars has taken
    // them off the window itself.
    DWORD bars = static_cast<DWORD>(cs->style) & (WS_HSCROLL | WS_VSCROLL);
    tl->list =
        MYxCreateChild(buddy ? MYBUDDYLIST_CLASS : MYLISTBOX_CLASS, "", buddy ? own | bars : own,
                       window, LIST_CHILD_ID, cs->hInstance, nullptr);
    if (!tl->list) return false;
    tl->title = MYxCreateChild(MYTITLE_CLASS, cs->lpszName, own, window, TITLE_CHILD_ID,
                               cs->hInstance, MYxHorizontalState(tl->list));
    if (!tl->title) return false;
    // The list learns of its title here, once both exist.
    SendMessageA(tl->list, UM_LB_SETBUDDY2, 0, reinterpret_cast<LPARAM>(tl->title));
    MYxLayoutTitleList(tl);
    return true;
}

// A composite's own scroll bars would stay empty (its list scrolls itself): they go before
// its frame is measured.
void MYxDropScrollBars(HWND window) {
    LONG style = GetWindowLongA(window, GWL_STYLE);
    SetWindowLongA(window, GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
}

// Shared by both kinds of title composite. The creation messages come first, as there is no block
// yet; then the route table has its say, and the switch sees what was not passed on.
LRESULT MYxTitleListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool buddy) {
    if (message == WM_NCCREATE) MYxDropScrollBars(window);
    if (message == WM_CREATE)
        return MYxCreateTitleList(window, reinterpret_cast<CREATESTRUCTA*>(lParam), buddy) ? 0 : -1;
    MYTitleListBlock* tl = MYxTitleList(window);
    if (!tl) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT r = 0;
    MYxRoute route = MYxRouteOf(message, buddy ? MYX_TITLEBUDDY : MYX_TITLELIST);
    if (MYxPass(window, route, tl->list, tl->title, message, wParam, lParam, &r)) return r;
    switch (message) {
    case WM_NCDESTROY:
        MYxFreeBlock(window, tl);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        tl->width = LOWORD(lParam);
        tl->height = HIWORD(lParam);
        MYxLayoutTitleList(tl);
        return 0;
    case WM_SETFONT:
        // The title goes first, since it works out its new height from the font and the layout
        // below uses that height.
        SendMessageA(tl->title, WM_SETFONT, wParam, lParam);
        SendMessageA(tl->list, WM_SETFONT, wParam, lParam);
        MYxLayoutTitleList(tl);
        return 0;
    case WM_SETFOCUS:
        // A title buddy does not hand the focus on, so the keyboard stays with the main list.
        if (!buddy) SetFocus(tl->list);
        return 0;
    case UM_LB_GETLIST:
        return reinterpret_cast<LRESULT>(tl->list);
    case UM_LB_GETTITLE:
        return reinterpret_cast<LRESULT>(tl->title);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------------
// MYSPLITLIST

bool MYxCreateSplit(HWND window, const CREATESTRUCTA* cs) {
    auto* s = MYxNewBlock<MYSplitBlock>(window, "MYSL");
    if (!s) return false;
    s->style = static_cast<DWORD>(cs->style);
    // These styles belong to the split list itself. MYxCreateChild adds WS_CHILD and WS_VISIBLE
    // again for the panes.
    DWORD child = static_cast<DWORD>(cs->style) &
                  ~(WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE | WS_CHILD | WS_POPUP);
    s->titleList = MYxCreateChild(MYTITLELIST_CLASS, cs->lpszName, child, window, LIST_CHILD_ID,
                                  cs->hInstance, nullptr);
    s->titleBuddy = MYxCreateChild(MYTITLEBUDDY_CLASS, cs->lpszName, child, window, TITLE_CHILD_ID,
                                   cs->hInstance, nullptr);
    if (!s->titleList || !s->titleBuddy) return false;
    auto list = reinterpret_cast<LPARAM>(SendMessageA(s->titleList, UM_LB_GETLIST, 0, 0));
    auto buddy = reinterpret_cast<LPARAM>(SendMessageA(s->titleBuddy, UM_LB_GETLIST, 0, 0));
    // The inner lists are linked directly, in both directions. The split list does not pass on
    // UM_LB_SETBUDDY, so this link is set here.
    SendMessageA(reinterpret_cast<HWND>(list), UM_LB_SETBUDDY, 0, buddy);
    SendMessageA(reinterpret_cast<HWND>(buddy), UM_LB_SETBUDDY, 0, list);
    if (BagInitialise(&s->layout, window, cs->cx, cs->cy)) return false;
    BagPaneLimits none = {};
    // The buddy takes the range 0 to 2 and the title list 2 to 4, so they meet at 2. The layout is
    // validated once both panes are in.
    if (BagAdd(&none, &s->layout, s->titleBuddy, 0, 0, 2, 4) ||
        BagAdd(&none, &s->layout, s->titleList, 2, 0, 4, 4) || BagValidate(&s->layout))
        return false;
    // The same two steps as MYxSplitMode with false; option and zoom have to agree.
    SendMessageA(s->titleList, UM_LB_SETOPTION, 0, 0);
    BagZoomPane(&s->layout, s->titleList); // a new split list shows one pane
    return true;
}

// Changes the list's option together with the layout: split releases the zoom, and otherwise the
// title list alone is zoomed.
void MYxSplitMode(MYSplitBlock* s, bool split) {
    SendMessageA(s->titleList, UM_LB_SETOPTION, split ? 1 : 0, 0);
    BagZoomPane(&s->layout, split ? nullptr : s->titleList);
}

// ---------------------------------------------------------------------------------------------
// MYPROGRESS

void MYxOnProgressPaint(HWND window, MYProgressBlock* p) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!dc) return;
    // Asks the parent for colours as a list box would. The parent may set text and background
    // colours in the DC, so they are read back after the call. The brush remains the parent's and
    // is not deleted here.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(window), WM_CTLCOLORLISTBOX,
                                                       reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(window)));
    if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
    p->textColour = GetTextColor(dc);
    p->backColour = GetBkColor(dc);
    // A thin sunken frame, as the platform's progress bars have, and the bar inside it.
    RECT frame = {0, 0, p->width, p->height};
    DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
    // One pixel of frame on each side.
    int inner = p->width - 2;
    // The filled width in proportion: multiplied before dividing, so that it grows steadily.
    int64_t x = p->total > 0 && inner > 0 ? static_cast<int64_t>(p->value) * inner / p->total : 0;
    // A negative value or one above the total would otherwise run over the frame.
    if (x < 0) x = 0;
    if (x > inner) x = inner;
    RECT done = {1, 1, 1 + static_cast<int>(x), p->height - 1};
    RECT rest = {1 + static_cast<int>(x), 1, p->width - 1, p->height - 1};
    FillRect(dc, &done, brush);
    HBRUSH text = CreateSolidBrush(p->textColour);
    FillRect(dc, &rest, text);
    DeleteObject(text);
    EndPaint(window, &ps);
}

struct MYxClassRow {
    const char* name;
    WNDPROC proc;
};
// Name and procedure of each class to register. The loop in RegisterListControls stops at the null
// name, so that row stays last.
const MYxClassRow MYxClasses[] = {
    {MYLISTBOX_CLASS, MYListBoxProc},       {MYBUDDYLIST_CLASS, MYBuddyListProc},
    {MYTITLE_CLASS, MYTitleProc},           {MYTITLELIST_CLASS, MYTitleListProc},
    {MYTITLEBUDDY_CLASS, MYTitleBuddyProc}, {MYSPLITLIST_CLASS, MYSplitListProc},
    {MYPROGRESS_CLASS, MYProgressProc},     {nullptr, nullptr},
};
static_assert(sizeof(MYxClasses) / sizeof(MYxClasses[0]) == 8, "seven classes and the end row");

bool MYxRegistered = false;

} // namespace

// ---------------------------------------------------------------------------------------------

int MYxTitleHeight(HWND title) {
    MYTitleBlock* t = MYxTitle(title);
    return t ? t->titleHeight : 0;
}

// Later calls answer 1 at once. A failure leaves the flag unset, so the call can be repeated;
// classes registered the first time then report that they exist, which counts as success.
int RegisterListControls(HINSTANCE instance) {
    if (MYxRegistered) return 1;
    for (const MYxClassRow* row = MYxClasses; row->name; row++) {
        WNDCLASSA wc = {};
        // Without this style the windows would get no double-click messages.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = row->proc;
        wc.cbWndExtra = sizeof(LONG);
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A class background may be a system colour number plus one in place of a brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU + 1);
        wc.lpszClassName = row->name;
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
    }
    MYxRegistered = true;
    return 1;
}

LRESULT CALLBACK MYTitleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        return MYxCreateTitle(window, reinterpret_cast<CREATESTRUCTA*>(lParam)) ? 0 : -1;
    MYTitleBlock* t = MYxTitle(window);
    if (!t) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY:
        // The text has to go before the block that holds its pointer.
        if (t->text) CSFreeMem(t->text);
        MYxFreeBlock(window, t);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        t->width = LOWORD(lParam);
        t->height = HIWORD(lParam);
        return 0;
    case WM_SETFONT:
        t->font = reinterpret_cast<HFONT>(wParam);
        // Only the height is noted here; the composite that forwarded the font does the layout
        // afterwards.
        t->titleHeight = MYxFontHeight(window, t->font) * 3 / 2;
        if (lParam) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        // The default processing keeps the window text for WM_GETTEXT, while the copy made next
        // serves the painting.
        LRESULT r = DefWindowProcA(window, message, wParam, lParam);
        MYxSetTitleText(t, reinterpret_cast<const char*>(lParam));
        InvalidateRect(window, nullptr, FALSE);
        return r;
    }
    case UM_LB_SETTITLE:
        // Used at the next paint; this message does not ask for one itself.
        t->description = lParam;
        return 0;
    case UM_LB_SUSPEND:
        // wParam 0 suspends and any other value resumes. Resuming repaints the band, as what was
        // painted meanwhile is blank.
        t->suspended = wParam ? 0 : 1;
        if (wParam) InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        MYxOnTitlePaint(window, t);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK MYTitleListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MYxTitleListProc(window, message, wParam, lParam, false);
}

LRESULT CALLBACK MYTitleBuddyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MYxTitleListProc(window, message, wParam, lParam, true);
}

LRESULT CALLBACK MYSplitListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) MYxDropScrollBars(window);
    if (message == WM_CREATE)
        return MYxCreateSplit(window, reinterpret_cast<CREATESTRUCTA*>(lParam)) ? 0 : -1;
    MYSplitBlock* s = MYxSplit(window);
    if (!s) return DefWindowProcA(window, message, wParam, lParam);
    LRESULT r = 0;
    // In a split list the title buddy is handed over in the title's place, so MYX_PANES and
    // MYX_BOTH reach the buddy before the title list.
    if (MYxPass(window, MYxRouteOf(message, MYX_SPLITLIST), s->titleList, s->titleBuddy, message,
                wParam, lParam, &r))
        return r;
    switch (message) {
    case WM_NCDESTROY:
        // The bars are child windows, gone by now; each freed its own record.
        MYxFreeBlock(window, s);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        BagSize(&s->layout, 0, 0, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFONT:
        SendMessageA(s->titleBuddy, WM_SETFONT, wParam, lParam);
        SendMessageA(s->titleList, WM_SETFONT, wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        // The title list passes the focus on to its inner list.
        SetFocus(s->titleList);
        return 0;
    case UM_LB_SPLITMODE:
        MYxSplitMode(s, wParam != 0);
        return 0;
    case UM_LB_GETLIST:
    case UM_LB_GETTITLE:
        // The caller picks the pane: wParam 1 asks the title list, any other value the title
        // buddy, and the pane answers with its own inner window.
        return SendMessageA(wParam == 1 ? s->titleList : s->titleBuddy, message, 0, 0);
    case UM_LB_SETCOLOURS:
        BagSetColours(reinterpret_cast<COLORREF*>(lParam), &s->layout);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK MYProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* p = MYxNewBlock<MYProgressBlock>(window, "MYPW");
        if (!p) return -1;
        p->style = static_cast<DWORD>(cs->style);
        p->width = cs->cx;
        p->height = cs->cy;
        return 0;
    }
    MYProgressBlock* p = MYxProgress(window);
    if (!p) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY:
        MYxFreeBlock(window, p);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_SIZE:
        p->width = LOWORD(lParam);
        p->height = HIWORD(lParam);
        // The filled width depends on the window's width, so a new size needs the whole bar
        // painted again.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETFONT:
        p->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case UM_PROGRESS_SET:
        // Stored as given, without checks; the painting limits the bar to its frame.
        p->value = static_cast<int>(wParam);
        p->total = static_cast<int>(lParam);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // The painting covers the frame and the inside, so skipping the erase avoids flicker as
        // the value changes.
        return 1;
    case WM_PAINT:
        MYxOnProgressPaint(window, p);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
