// The location view of the main window: a tree view (view option 0x1, loctree.cpp) or an
// owner-drawn list box with one line per location coloured by its state. The location
// operations may be called on any thread: off the GUI thread they are sent to the main window
// and done there, but for a location's update, which waits in the queue of notices. The object
// caches tell the view of their changes through NetViewSink; those calls come under locks 5
// and 1, so the view only queues a copy and wakes the GUI thread with a posted message. The
// GUI thread takes the queue on the view's timer, a slice at a time.
#include "shell.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "locinfo.h"
#include "locview.h"
#include "netcache.h"
#include "prf.h"
#include "shellres.h"
#include "winutil.h"

HWND LocationView = nullptr;
namespace {
DWORD ViewxTickCount() {
    return GetTickCount();
}
} // namespace
DWORD (*ViewNoticeClock)() = ViewxTickCount;

namespace {

// The batch counter of the threads other than the GUI thread (changed by atomic steps only),
// and the GUI thread's own nesting of batches, which no other thread touches.
volatile LONG ViewxThreadBatches = 0;
int ViewxGuiNesting = 0;

bool ViewxOnGui() {
    return GetCurrentThreadId() == GuiThreadId;
}

// Off the GUI thread the operation is sent to the main window; after the loop, nothing.
bool ViewxElsewhere(UINT message, Location* l, int* result) {
    if (LoopEnded || !MainWindow) {
        *result = 0;
        return true;
    }
    if (ViewxOnGui()) return false;
    *result = static_cast<int>(SendMessageA(MainWindow, message, 0, reinterpret_cast<LPARAM>(l)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The notices of the object caches. The queue has its own lock, which is held only to append
// or to take the whole queue; no window call is made while it is held.

struct ViewxNotice {
    enum Kind { OBJECT, LOCATION } kind;
    NetViewNotice notice;
};

std::mutex ViewxQueueLock;
std::vector<ViewxNotice> ViewxQueue; // under ViewxQueueLock
bool ViewxWakePosted = false;        // under ViewxQueueLock

void ViewxQueueNotice(ViewxNotice::Kind kind, const NetViewNotice* notice, Location* location) {
    if (LoopEnded || !MainWindow) return;
    ViewxNotice n;
    n.kind = kind;
    if (notice)
        n.notice = *notice;
    else {
        memset(&n.notice, 0, sizeof(n.notice));
        n.notice.location = location;
    }
    bool wake;
    {
        std::lock_guard<std::mutex> hold(ViewxQueueLock);
        ViewxQueue.push_back(n);
        wake = !ViewxWakePosted;
        ViewxWakePosted = true;
    }
    // The notices are taken on the view's timer, which the GUI thread sets itself; another
    // thread asks it to.
    if (!wake) return;
    if (ViewxOnGui())
        SetTimer(MainWindow, VIEW_NOTICE_TIMER, USER_TIMER_MINIMUM, nullptr);
    else
        PostMessageA(MainWindow, UM_VIEW_NOTICES, 0, 0);
}

class ViewxSink : public NetViewSink {
  public:
    void ObjectChanged(const NetViewNotice& notice) override {
        ViewxQueueNotice(ViewxNotice::OBJECT, &notice, nullptr);
    }
    // The queue is taken whole on the GUI thread, which repaints once per take.
    void BeginUpdate(Location*) override {}
    void EndUpdate(Location*) override {}
    void LocationChanged(Location* location) override {
        ViewxQueueNotice(ViewxNotice::LOCATION, nullptr, location);
    }
};
ViewxSink ViewxTheSink;

// The notices are taken on the view's timer, which comes after the operator's input and the
// windows' painting: what came meanwhile is redrawn in one batch, the tree's redraw held off
// (each change redrawn alone costs the tree a measure of every item and its scroll bars). One
// take holds the GUI thread this long at most; what is left waits for the next.
constexpr DWORD VIEWX_SLICE_MS = 50;

int ViewxRedrawLocation(Location* l);

// GUI thread: applies the queued notices of locations still in LocationTree, for at most
// sliceMs (0: all of them). A location's own notices are applied once, at the last of them: the
// update reads the location as it is now. While notices are left for the timer, the threads
// that queue more post no wake: those wait their turn behind the rest.
void ViewxTakeNotices(DWORD sliceMs) {
    std::vector<ViewxNotice> taken;
    {
        std::lock_guard<std::mutex> hold(ViewxQueueLock);
        taken.swap(ViewxQueue);
    }
    size_t done = 0;
    if (!taken.empty() && !LoopEnded) {
        std::unordered_set<Location*> alive;
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
            alive.insert(reinterpret_cast<Location*>(n));
        std::unordered_map<Location*, size_t> lastOwn;
        for (size_t i = 0; i < taken.size(); ++i)
            if (taken[i].kind == ViewxNotice::LOCATION) lastOwn[taken[i].notice.location] = i;
        bool redraw = LocationView && ViewIsTree() && taken.size() > 1;
        if (redraw) SendMessageA(LocationView, WM_SETREDRAW, FALSE, 0);
        DWORD start = ViewNoticeClock();
        for (; done < taken.size(); ++done) {
            if (sliceMs && ViewNoticeClock() - start >= sliceMs) break;
            const ViewxNotice& n = taken[done];
            if (!alive.count(n.notice.location)) continue;
            if (n.kind == ViewxNotice::LOCATION) {
                if (lastOwn[n.notice.location] == done) ViewxRedrawLocation(n.notice.location);
            } else {
                ViewApplyNotice(n.notice);
            }
        }
        if (redraw) {
            SendMessageA(LocationView, WM_SETREDRAW, TRUE, 0);
            InvalidateRect(LocationView, nullptr, TRUE);
        }
        ViewForgetFreedLocations();
        ShowStatusText(0); // once for the batch, from the status words as they are now
    }
    bool left;
    {
        std::lock_guard<std::mutex> hold(ViewxQueueLock);
        ViewxQueue.insert(ViewxQueue.begin(), taken.begin() + static_cast<ptrdiff_t>(done),
                          taken.end());
        left = !ViewxQueue.empty() && !LoopEnded;
        ViewxWakePosted = left;
    }
    if (!MainWindow) return;
    if (left)
        SetTimer(MainWindow, VIEW_NOTICE_TIMER, USER_TIMER_MINIMUM, nullptr);
    else
        KillTimer(MainWindow, VIEW_NOTICE_TIMER);
}

// ---------------------------------------------------------------------------------------------
// The list form

bool ViewxListFiltered(Location* l) {
    return !ViewShowsLocation(l);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pure rules

void FormatCmdLevelValue(int32_t level, char* buffer, size_t size, int dashForm) {
    const char* open = dashForm ? " - JX" : "(JX";
    const char* close = dashForm ? "" : ")";
    if (level == 0) {
        snprintf(buffer, size, "%s?%s", open, close);
        return;
    }
    int a = level / 100, b = (level % 100) / 10, c = level % 10;
    if (c != 0)
        snprintf(buffer, size, "%s%d.%d.%d%s", open, a, b, c, close);
    else
        snprintf(buffer, size, "%s%d.%d%s", open, a, b, close);
}

void FormatCmdLevel(const Location* location, char* buffer, size_t size, int dashForm) {
    FormatCmdLevelValue(location->cmdLevel, buffer, size, dashForm);
}

void LocationDisplayText(Location* l) {
    const char* name = (ViewOptions & 0x10) ? l->qmName : l->locationName;
    if (!name[0]) name = l->qmName; // a location without a name of its own shows its manager
    char level[32] = "";
    if (AppOptions.settings & SET_JX_VERSION) FormatCmdLevel(l, level, sizeof(level), 1);
    snprintf(l->displayText, sizeof(l->displayText), "%s%s", name, level);
}

bool ViewShowsLocation(const Location* l) {
    if (MainWindow && !(ViewOptions & 0x40)) return true;
    return (static_cast<uint32_t>(l->status) & LS_FAILED_GROUP) != 0;
}

ViewListColour ListStatusColour(uint32_t status) {
    ViewListColour c = {6, RGB(0, 255, 0)};
    if (status & LS_UNCONFIRMED) c = {0, RGB(192, 192, 192)};
    if (status & LS_NO_REPLY) c = {4, RGB(255, 0, 0)};
    if (status & LS_CMD_FAILED) c = {7, RGB(0, 255, 255)};
    if (status & LS_CONN_FAILED) c = {4, RGB(255, 0, 0)};
    if (status & LS_DISABLED) c = {3, RGB(0, 0, 255)};
    return c;
}

void ListMonitorText(char* out, size_t size, uint32_t status, const char* text,
                     const char* lastError) {
    char line[260];
    snprintf(line, sizeof(line), "%s%s%s%s", (status & LS_PEER_MONITORS) ? "<" : ">", text,
             (lastError && lastError[0]) ? " : " : "",
             (lastError && lastError[0]) ? lastError : "");
    snprintf(out, size, "%s", line);
}

// ---------------------------------------------------------------------------------------------
// The list form

HWND ViewCreateList(HWND parent) {
    LocationView = CreateWindowExA(
        0, "LISTBOX", "",
        WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT |
            LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | LBS_DISABLENOSCROLL,
        0, 0, 0, 0, parent, reinterpret_cast<HMENU>(RES_VIEW), GetModuleHandleA(nullptr), nullptr);
    if (!LocationView) ShowLastError("CreateWindow failed");
    return LocationView;
}

int ListAddLocation(Location* l) {
    if (LocationView) {
        int i = static_cast<int>(
            SendMessageA(LocationView, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l->displayText)));
        if (i >= 0) SendMessageA(LocationView, LB_SETITEMDATA, i, reinterpret_cast<LPARAM>(l));
    }
    InterlockedOr(&l->status, LS_IN_LIST);
    return 0;
}

int ListFindLocation(Location* l) {
    if (!LocationView || ViewIsTree()) return -1;
    int n = static_cast<int>(SendMessageA(LocationView, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (reinterpret_cast<Location*>(SendMessageA(LocationView, LB_GETITEMDATA, i, 0)) == l)
            return i;
    return -1;
}

Location* ListItemLocation(int index) {
    LRESULT data = SendMessageA(LocationView, LB_GETITEMDATA, index, 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<Location*>(data);
}

int ListRemoveLocation(Location* l) {
    int result;
    if (ViewxElsewhere(UM_VIEW_LIST_REMOVE, l, &result)) return result;
    if (!(l->status & LS_IN_LIST)) return 0;
    int i = ListFindLocation(l);
    if (i >= 0) SendMessageA(LocationView, LB_DELETESTRING, i, 0);
    InterlockedAnd(&l->status, ~static_cast<LONG>(LS_IN_LIST));
    return 0;
}

int ListUpdateLocation(Location* l) {
    int index = ListFindLocation(l);
    if (index < 0) return 0;
    int selected = static_cast<int>(SendMessageA(LocationView, LB_GETCURSEL, 0, 0));
    ListRemoveLocation(l);
    ViewAddLocation(l);
    if (selected == index && ListFindLocation(l) == selected)
        SendMessageA(LocationView, LB_SETCURSEL, selected, 0);
    return 0;
}

void ListRefill() {
    if (!LocationView) return;
    int selected = static_cast<int>(SendMessageA(LocationView, LB_GETCURSEL, 0, 0));
    int top = static_cast<int>(SendMessageA(LocationView, LB_GETTOPINDEX, 0, 0));
    SendMessageA(LocationView, LB_RESETCONTENT, 0, 0);
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        InterlockedAnd(&l->status, ~static_cast<LONG>(LS_IN_LIST));
        ViewAddLocation(l);
    }
    SendMessageA(LocationView, LB_SETCURSEL, selected < 0 ? 0 : selected, 0);
    SendMessageA(LocationView, LB_SETTOPINDEX, top, 0);
    InvalidateRect(LocationView, nullptr, FALSE);
}

void ViewDestroyList() {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (!(l->status & LS_IN_LIST)) continue;
        int i = ListFindLocation(l);
        if (i >= 0) SendMessageA(LocationView, LB_DELETESTRING, i, 0);
        InterlockedAnd(&l->status, ~static_cast<LONG>(LS_IN_LIST));
    }
    if (LocationView) DestroyWindow(LocationView);
    LocationView = nullptr;
}

LRESULT ViewDrawItem(const DRAWITEMSTRUCT* draw) {
    if (ViewIsTree() || !draw || static_cast<int>(draw->itemID) < 0) return 0;
    bool selected = (draw->itemState & ODS_SELECTED) != 0;
    HBRUSH brush = ViewBrushes[selected ? 1 : 2];
    COLORREF textColour = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
    COLORREF background = selected ? RGB(0, 0, 0) : RGB(255, 255, 255);
    char text[260] = "";
    if (SendMessageA(draw->hwndItem, LB_GETTEXTLEN, draw->itemID, 0) <
        static_cast<LRESULT>(sizeof(text)))
        SendMessageA(draw->hwndItem, LB_GETTEXT, draw->itemID, reinterpret_cast<LPARAM>(text));
    if (AppOptions.settings & SET_MONITOR) {
        auto* l = reinterpret_cast<Location*>(draw->itemData);
        if (l) {
            uint32_t status = static_cast<uint32_t>(l->status);
            char line[260];
            ListMonitorText(line, sizeof(line), status, text, l->lastError);
            memcpy(text, line, sizeof(text));
            ViewListColour c = ListStatusColour(status);
            brush = ViewBrushes[c.brush];
            background = c.background;
        }
    }
    RECT r = draw->rcItem;
    if (brush) FillRect(draw->hDC, &r, brush);
    SetTextColor(draw->hDC, textColour);
    SetBkColor(draw->hDC, background);
    DrawTextA(draw->hDC, text, -1, &r, DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
    if (draw->itemState & ODS_FOCUS) DrawFocusRect(draw->hDC, &r);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Both forms

HWND CreateLocationView(HWND parent) {
    NetView = &ViewxTheSink;
    return ViewIsTree() ? ViewCreateTree(parent) : ViewCreateList(parent);
}

void FillLocationView() {
    if (ViewIsTree()) {
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
            ViewAddLocation(reinterpret_cast<Location*>(n));
        TreeUpdateAll();
    } else {
        ListRefill();
    }
}

int ViewAddLocation(Location* l) {
    if (!ViewShowsLocation(l)) return 0;
    int result;
    if (ViewxElsewhere(UM_VIEW_ADD_LOCATION, l, &result)) return result;
    if (l->status & LS_IN_LIST) return ViewUpdateLocation(l);
    LocationDisplayText(l);
    return ViewIsTree() ? TreeAddLocation(l) : ListAddLocation(l);
}

namespace {

int ViewxUpdateEntry(Location* l) {
    if (ViewxListFiltered(l)) {
        if (l->status & LS_IN_LIST) ViewIsTree() ? TreeRemoveLocation(l) : ListRemoveLocation(l);
        return 0;
    }
    if (l->status & LS_IN_LIST) return ViewIsTree() ? TreeUpdateLocation(l) : ListUpdateLocation(l);
    return ViewAddLocation(l);
}

} // namespace

namespace {

// GUI thread: the location's entry and its settings window show it as it is now.
int ViewxRedrawLocation(Location* l) {
    LocationDisplayText(l);
    if (l->settingsWindow) PostMessageA(l->settingsWindow, UM_REPAINT, 0, 0);
    return ViewxUpdateEntry(l);
}

} // namespace

int ViewLocationChanged(Location* l) {
    ViewxQueueNotice(ViewxNotice::LOCATION, nullptr, l);
    return 0;
}

int ViewUpdateLocation(Location* l) {
    // Off the GUI thread the update waits in the queue of notices: a sent message would take
    // the GUI thread before the operator's input, and a thread's changes come often.
    if (!ViewxOnGui()) return ViewLocationChanged(l);
    int result;
    if (ViewxElsewhere(UM_VIEW_UPDATE_LOCATION, l, &result)) return result;
    result = ViewxRedrawLocation(l);
    // The status line follows the picture at once, from the same status word.
    ShowStatusText(0);
    return result;
}

int ViewBeginUpdate() {
    if (LoopEnded) return 0;
    if (!ViewxOnGui()) {
        if (InterlockedIncrement(&ViewxThreadBatches) == 1 && MainWindow)
            SendMessageA(MainWindow, UM_VIEW_BEGIN_UPDATE, 0, 0);
        return 0;
    }
    ViewxGuiNesting++;
    return 0;
}

int ViewEndUpdate() {
    if (LoopEnded) return 0;
    if (!ViewxOnGui()) {
        LONG now;
        for (;;) { // lowered unless already 0
            LONG was = ViewxThreadBatches;
            if (was == 0) return 0;
            if (InterlockedCompareExchange(&ViewxThreadBatches, was - 1, was) == was) {
                now = was - 1;
                break;
            }
        }
        if (now == 0 && MainWindow) SendMessageA(MainWindow, UM_VIEW_END_UPDATE, 0, 0);
        return 0;
    }
    if (ViewxGuiNesting > 0) ViewxGuiNesting--;
    if (ViewxGuiNesting == 0 && LocationView) InvalidateRect(LocationView, nullptr, ViewIsTree());
    return 0;
}

int ViewBatchNesting() {
    return ViewxGuiNesting;
}

// The view messages other threads send or the view posts (the main window hands them here).
LRESULT ViewMessage(UINT message, LPARAM lParam) {
    auto* l = reinterpret_cast<Location*>(lParam);
    switch (message) {
    case UM_VIEW_ADD_LOCATION:
        return ViewAddLocation(l);
    case UM_VIEW_UPDATE_LOCATION:
        return ViewUpdateLocation(l);
    case UM_VIEW_BEGIN_UPDATE:
        return ViewBeginUpdate();
    case UM_VIEW_END_UPDATE:
        return ViewEndUpdate();
    case UM_VIEW_TREE_REMOVE:
        return TreeRemoveLocation(l);
    case UM_VIEW_LIST_REMOVE:
        return ListRemoveLocation(l);
    case UM_VIEW_NOTICES: // another thread's wake: the notices wait for the timer
        SetTimer(MainWindow, VIEW_NOTICE_TIMER, USER_TIMER_MINIMUM, nullptr);
        return 0;
    default:
        return 0;
    }
}

bool IsViewMessage(UINT message) {
    return message == UM_VIEW_ADD_LOCATION || message == UM_VIEW_UPDATE_LOCATION ||
           message == UM_VIEW_BEGIN_UPDATE || message == UM_VIEW_END_UPDATE ||
           message == UM_VIEW_TREE_REMOVE || message == UM_VIEW_LIST_REMOVE ||
           message == UM_VIEW_NOTICES;
}

void ViewTakeNotices() {
    ViewxTakeNotices(0);
}

void ViewNoticeTimer() {
    ViewxTakeNotices(VIEWX_SLICE_MS);
}

void* ViewSelectedItem() {
    if (!LocationView) return nullptr;
    if (ViewIsTree()) return ViewFindSelected(nullptr);
    int i = static_cast<int>(SendMessageA(LocationView, LB_GETCURSEL, 0, 0));
    return i < 0 ? nullptr : ListItemLocation(i);
}

Location* ItemLocation(void* item) {
    if (!item) return nullptr;
    auto* node = static_cast<CSTreeNode*>(item);
    if (node->useCount == LOC_ITEM_KIND) return static_cast<Location*>(item);
    if (node->useCount >= NET_QUEUE && node->useCount <= NET_TOPIC)
        return static_cast<ViewObject*>(item)->location;
    return nullptr;
}

void ViewItemExpanding(void* item) {
    if (!item || static_cast<CSTreeNode*>(item)->useCount != LOC_ITEM_KIND) return;
    auto* l = static_cast<Location*>(item);
    if (!(AppOptions.settings & SET_REFRESH_FIRST) || (l->status & LS_INFO_ASKED)) return;
    if (RefreshLocationInfo(l, 7, 1)) InterlockedOr(&l->status, static_cast<LONG>(LS_INFO_ASKED));
}

const char* ItemObjectName(void* item) {
    if (!item) return nullptr;
    auto* node = static_cast<CSTreeNode*>(item);
    if (node->useCount >= NET_QUEUE && node->useCount <= NET_TOPIC)
        return static_cast<ViewObject*>(item)->name.c_str();
    return nullptr;
}

void ViewSwitch(int command) {
    uint16_t bit = 0;
    bool rebuild = true;
    switch (command) {
    case 0:
        break;
    case 500:
        bit = 0x10;
        break;
    case 509:
        bit = 0x01;
        break;
    case 511:
        bit = 0x02;
        break;
    case 579:
        bit = 0x40;
        break;
    case 512:
        bit = 0x08, rebuild = false;
        break;
    case 513:
        bit = 0x04, rebuild = false;
        break;
    case 514:
        bit = 0x20, rebuild = false;
        break;
    default:
        rebuild = false;
        break;
    }
    if (!rebuild) ViewOptions ^= bit;
    if (rebuild && LocationView) {
        // The selection survives the rebuild: the same location, or the same object when the
        // new form shows objects.
        void* item = ViewSelectedItem();
        Location* selectedLocation = ItemLocation(item);
        ViewObject* selectedObject =
            (item && item != selectedLocation) ? static_cast<ViewObject*>(item) : nullptr;
        HWND parent = GetParent(LocationView);
        ViewBeginUpdate();
        if (ViewIsTree())
            ViewDestroyTree();
        else
            ViewDestroyList();
        ViewOptions ^= bit;
        if (ViewIsTree())
            ViewCreateTree(parent);
        else
            ViewCreateList(parent);
        if (!ViewIsTree()) ListRefill();
        ViewEndUpdate();
        if (selectedLocation && LocationView) {
            if (ViewIsTree()) {
                if (!selectedObject || !TreeSelectRecord(selectedObject))
                    TreeSelectRecord(selectedLocation);
            } else {
                int i = ListFindLocation(selectedLocation);
                if (i >= 0) SendMessageA(LocationView, LB_SETCURSEL, i, 0);
            }
        }
        RECT r;
        GetClientRect(parent, &r);
        PostMessageA(parent, WM_SIZE, 0, MAKELPARAM(r.right, r.bottom));
    } else if (rebuild) {
        ViewOptions ^= bit;
    }
    MainMenuInit();
    if (MainWindow) SetWindowFontAll(&Profile.font, MainWindow);
    if (ViewIsTree())
        TreeUpdateAll();
    else if (!rebuild)
        ListRefill();
}
