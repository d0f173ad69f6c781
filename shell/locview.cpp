// The location view of the main window: a tree view (view option 0x1) or a list box, one
// entry per location with its name and connection state. The view operations may be called
// on any thread: off the GUI thread they are sent to the main window and done there.
#include "shell.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

#include "locinfo.h"
#include "netcache.h"
#include "prf.h"
#include "shellres.h"

// Turns the records of LocationTree into rows of one child window and keeps the two in step. Each
// row carries its Location pointer as item data, so a selection leads straight back to the record.
// The LS_IN_LIST bit of a location's status says whether it has a row, and adding, updating and
// removing test it first. The window must exist before it is filled. Changing a view option
// discards the window and builds and fills a new one.
HWND LocationView = nullptr;

namespace {

// Read afresh on each operation, so bit 0x01 must match the kind of window that exists. Flipping
// it without recreating the window would send tree messages to a list box or the reverse.
bool ViewxIsTree() {
    return (ViewOptions & 0x01) != 0;
}

// The first matching state wins: an error hides connected, and connected hides connecting. With
// qmName QM1 and locationName Test, a connected location reads "QM1 (Test) - connected", or "Test
// - connected" when option 0x10 is set. Text too long for the buffer is cut.
void ViewxText(Location* l, char* text, size_t size) {
    const char* state = LocationInError(l)             ? "in error"
                        : (l->putState & LT_CONNECTED) ? "connected"
                        : (l->putState & LT_RUNNING)   ? "connecting"
                                                       : "not connected";
    const char* name = ((ViewOptions & 0x10) && l->locationName[0]) ? l->locationName : l->qmName;
    if (l->locationName[0] && strcmp(l->locationName, l->qmName) != 0 && !(ViewOptions & 0x10))
        snprintf(text, size, "%s (%s) - %s", name, l->locationName, state);
    else
        snprintf(text, size, "%s - %s", name, state);
}

// Searches by item data, since the text changes with the connection state. Gives -1 when no row
// holds the location.
int ViewxListIndex(Location* l) {
    int n = static_cast<int>(SendMessageA(LocationView, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (reinterpret_cast<Location*>(SendMessageA(LocationView, LB_GETITEMDATA, i, 0)) == l)
            return i;
    return -1;
}

// Off the GUI thread the operation is sent to the main window; after the loop, nothing.
bool ViewxElsewhere(UINT message, Location* l, int* result) {
    // Tested before the thread, so that no thread sends to the main window once its loop has
    // ended. True tells the caller to return *result at once.
    if (LoopEnded || !LocationView) {
        *result = 0;
        return true;
    }
    // False leaves *result unset and lets the caller do the work itself. Otherwise SendMessageA
    // blocks until the GUI thread has finished, so a caller must not hold a lock that thread may
    // be waiting for.
    if (GetCurrentThreadId() == GuiThreadId) return false;
    *result = static_cast<int>(SendMessageA(MainWindow, message, 0, reinterpret_cast<LPARAM>(l)));
    return true;
}

constexpr UINT UM_VIEW_REMOVE = 11248; // the view's own: lParam the location

} // namespace

// Created with no size; the parent's WM_SIZE handling has to place it. When creation fails
// LocationView is null and the view operations do nothing.
HWND CreateLocationView(HWND parent) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (ViewxIsTree())
        LocationView = CreateWindowExA(WS_EX_CLIENTEDGE, WC_TREEVIEWA, "",
                                       WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS |
                                           TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                                       0, 0, 0, 0, parent, reinterpret_cast<HMENU>(RES_VIEW),
                                       instance, nullptr);
    if (LocationView && ViewxIsTree())
        SendMessageA(LocationView, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    if (!ViewxIsTree())
        LocationView = CreateWindowExA(
            WS_EX_CLIENTEDGE, "LISTBOX", "",
            WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
            parent, reinterpret_cast<HMENU>(RES_VIEW), instance, nullptr);
    return LocationView;
}

void FillLocationView() {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        ViewAddLocation(reinterpret_cast<Location*>(n));
}

int ViewAddLocation(Location* l) {
    int result;
    if (ViewxElsewhere(UM_VIEW_ADD_LOCATION, l, &result)) return result;
    // A second add only refreshes the text, so a location never gets two rows.
    if (l->status & LS_IN_LIST) return ViewUpdateLocation(l);
    char text[200];
    ViewxText(l, text, sizeof(text));
    if (ViewxIsTree()) {
        TVINSERTSTRUCTA insert = {};
        insert.hParent = TVI_ROOT;
        // Sorts at insertion only; a later text change leaves the row where it is.
        insert.hInsertAfter = TVI_SORT;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = text;
        insert.item.lParam = reinterpret_cast<LPARAM>(l);
        l->viewItems[0].handle = reinterpret_cast<HTREEITEM>(
            SendMessageA(LocationView, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    } else {
        int i = static_cast<int>(
            SendMessageA(LocationView, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
        if (i >= 0) SendMessageA(LocationView, LB_SETITEMDATA, i, reinterpret_cast<LPARAM>(l));
    }
    // Interlocked, so that a simultaneous change to another status bit is not lost.
    InterlockedOr(&l->status, LS_IN_LIST);
    return 0;
}

int ViewUpdateLocation(Location* l) {
    int result;
    if (ViewxElsewhere(UM_VIEW_UPDATE_LOCATION, l, &result)) return result;
    if (!(l->status & LS_IN_LIST)) return 0;
    char text[200];
    ViewxText(l, text, sizeof(text));
    if (ViewxIsTree()) {
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = l->viewItems[0].handle;
        item.pszText = text;
        SendMessageA(LocationView, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    } else {
        int i = ViewxListIndex(l);
        if (i < 0) return 0;
        // A list box cannot change a row's text in place, so the row is deleted and inserted again
        // at the same index. Deletion loses the item data and the selection, and both are put
        // back: a selected row 3 is again row 3 and selected.
        bool selected = SendMessageA(LocationView, LB_GETCURSEL, 0, 0) == i;
        SendMessageA(LocationView, LB_DELETESTRING, i, 0);
        i = static_cast<int>(
            SendMessageA(LocationView, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text)));
        SendMessageA(LocationView, LB_SETITEMDATA, i, reinterpret_cast<LPARAM>(l));
        if (selected) SendMessageA(LocationView, LB_SETCURSEL, i, 0);
    }
    return 0;
}

// Pairs with ViewEndUpdate. No nesting is counted, so the first end turns drawing on again.
int ViewBeginUpdate() {
    int result;
    if (ViewxElsewhere(UM_VIEW_BEGIN_UPDATE, nullptr, &result)) return result;
    SendMessageA(LocationView, WM_SETREDRAW, FALSE, 0);
    return 0;
}

int ViewEndUpdate() {
    int result;
    if (ViewxElsewhere(UM_VIEW_END_UPDATE, nullptr, &result)) return result;
    SendMessageA(LocationView, WM_SETREDRAW, TRUE, 0);
    // Changes made while drawing was off have not been painted, so the whole view is redrawn.
    InvalidateRect(LocationView, nullptr, TRUE);
    return 0;
}

static int ViewxRemove(Location* l) {
    int result;
    if (ViewxElsewhere(UM_VIEW_REMOVE, l, &result)) return result;
    // Makes a repeated removal harmless: the first clears the bit and the tree handle, and later
    // calls stop here.
    if (!(l->status & LS_IN_LIST)) return 0;
    if (ViewxIsTree()) {
        SendMessageA(LocationView, TVM_DELETEITEM, 0,
                     reinterpret_cast<LPARAM>(l->viewItems[0].handle));
        l->viewItems[0].handle = nullptr;
    } else {
        int i = ViewxListIndex(l);
        if (i >= 0) SendMessageA(LocationView, LB_DELETESTRING, i, 0);
    }
    InterlockedAnd(&l->status, ~static_cast<LONG>(LS_IN_LIST));
    return 0;
}

int TreeRemoveLocation(Location* l) {
    return ViewxRemove(l);
}

int ListRemoveLocation(Location* l) {
    return ViewxRemove(l);
}

// The view messages other threads send (the main window hands them here).
LRESULT ViewMessage(UINT message, LPARAM lParam) {
    auto* l = reinterpret_cast<Location*>(lParam);
    // Runs on the GUI thread, where ViewxElsewhere returns false, so each call does the work
    // instead of sending it again.
    switch (message) {
    case UM_VIEW_ADD_LOCATION:
        return ViewAddLocation(l);
    case UM_VIEW_UPDATE_LOCATION:
        return ViewUpdateLocation(l);
    case UM_VIEW_BEGIN_UPDATE:
        return ViewBeginUpdate();
    case UM_VIEW_END_UPDATE:
        return ViewEndUpdate();
    case UM_VIEW_REMOVE:
        return ViewxRemove(l);
    default:
        return 0;
    }
}

// Must name the same messages as the switch in ViewMessage.
bool IsViewMessage(UINT message) {
    return message == UM_VIEW_ADD_LOCATION || message == UM_VIEW_UPDATE_LOCATION ||
           message == UM_VIEW_BEGIN_UPDATE || message == UM_VIEW_END_UPDATE ||
           message == UM_VIEW_REMOVE;
}

void* ViewSelectedItem() {
    if (!LocationView) return nullptr;
    if (ViewxIsTree()) {
        auto item =
            reinterpret_cast<HTREEITEM>(SendMessageA(LocationView, TVM_GETNEXTITEM, TVGN_CARET, 0));
        if (!item) return nullptr;
        TVITEMA info = {};
        info.mask = TVIF_PARAM;
        info.hItem = item;
        SendMessageA(LocationView, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&info));
        return reinterpret_cast<void*>(info.lParam);
    }
    int i = static_cast<int>(SendMessageA(LocationView, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives a negative value when nothing is selected.
    if (i < 0) return nullptr;
    return reinterpret_cast<void*>(SendMessageA(LocationView, LB_GETITEMDATA, i, 0));
}

Location* ItemLocation(void* item) {
    if (!item) return nullptr;
    // The node's useCount serves here as the tag for the item's kind, so every item passed in must
    // begin with a CSTreeNode. An unlisted kind gives null.
    switch (static_cast<CSTreeNode*>(item)->useCount) {
    case LOC_ITEM_KIND:
        return static_cast<Location*>(item);
    case ITEM_QUEUE:
        return static_cast<NetQueue*>(item)->location;
    case ITEM_CHANNEL:
        return static_cast<NetChannel*>(item)->location;
    case ITEM_PROCESS:
        return static_cast<NetProcess*>(item)->location;
    case ITEM_NAMELIST:
        return static_cast<NetNamelist*>(item)->location;
    case ITEM_TOPIC:
        return static_cast<NetTopic*>(item)->location;
    default:
        return nullptr;
    }
}

void ViewItemExpanding(void* item) {
    if (!item || static_cast<CSTreeNode*>(item)->useCount != LOC_ITEM_KIND) return;
    auto* l = static_cast<Location*>(item);
    if (!(AppOptions.settings & SET_REFRESH_FIRST) || (l->status & LS_INFO_ASKED)) return;
    // The bit is set only when the request succeeds, so after a failure the next expansion asks
    // again.
    if (RefreshLocationInfo(l, 7, 1)) InterlockedOr(&l->status, static_cast<LONG>(LS_INFO_ASKED));
}

// Each command flips one bit, so repeating it restores the old setting: 509 turns 0x11 into 0x10,
// a list box, and then back into 0x11.
void ViewSwitch(int command) {
    switch (command) {
    case 500:
        ViewOptions ^= 0x10;
        break;
    case 509:
        ViewOptions ^= 0x01;
        break;
    case 511:
        ViewOptions ^= 0x02;
        break;
    case 512:
        ViewOptions ^= 0x08;
        break;
    case 513:
        ViewOptions ^= 0x04;
        break;
    case 514:
        ViewOptions ^= 0x20;
        break;
    case 579:
        ViewOptions ^= 0x40;
        break;
    default:
        break;
    }
    // Without a window only the option changes, and the next CreateLocationView uses it.
    if (!LocationView) return;
    HWND parent = GetParent(LocationView);
    // The rows vanish with the old window. Were the bits left set, ViewAddLocation would try to
    // update rows the new window does not have, and it would stay empty.
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        InterlockedAnd(&reinterpret_cast<Location*>(n)->status, ~static_cast<LONG>(LS_IN_LIST));
    DestroyWindow(LocationView);
    CreateLocationView(parent);
    FillLocationView();
    RECT r;
    GetClientRect(parent, &r);
    // Makes the parent lay out its children again, since the new view has no size yet. A client
    // area of 800 by 600 goes out as low word 800, high word 600.
    SendMessageA(parent, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
}

LRESULT ViewDrawItem(const DRAWITEMSTRUCT*) {
    return 0;
}
