// The network window "Brevane JX Network": one at most, opened from the main window's menu or
// at start-up; its menu commands, the results of each analysis installed as they come, and a
// close that never waits for an analysis (it tries lock 1 and comes back while one runs). The
// window procedure dispatches to a table of handlers.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cstrace.h"
#include "csmem.h"
#include "csmessages.h"
#include "dlghooks.h"
#include "locinfo.h"
#include "netanalysis.h"
#include "nethooks.h"
#include "netint.h"
#include "netres.h"
#include "networker.h"
#include "csprofile.h"

namespace {

constexpr const char* VWX_CLASS = "TARVOP_NETWORKMAIN";
constexpr const char* VWX_TITLE = "Brevane JX Network";
// One timer id serves the whole close: VwxClose sets it when it cannot go on, and OnTimer or a
// later successful VwxClose kills it.
constexpr UINT_PTR VWX_CLOSE_TIMER = 7;
constexpr UINT VWX_CLOSE_RETRY_MS = 20;

// The main window's location commands: the main window acts on the selected location.
constexpr int VwxLocationCommands[] = {
    517, 520, 532, 533, 534, 536, 537, 538, 539, 540, 541, 542, 543, 559, 565, 566, 567, 574,
    575, 576, 577, 580, 581, 582, 583, 585, 618, 619, 621, 624, 625, 626, 641, 671, 672, 693,
    694, 715, 717, 718, 720, 721, 725, 726, 728, 729, 733, 740, 741, 743, 744, 749, 759, 760,
    763, 764, 766, 767, 769, 770, 772, 773, 783, 784, 786, 787};

// The switch in VwxCommand reaches this from its default branch, so an id that has its own case
// there never gets here. An id in neither place has no effect beyond the refresh of the menu
// state.
bool VwxIsLocationCommand(int id) {
    for (int c : VwxLocationCommands)
        if (c == id) return true;
    return false;
}

// The pane choice commands: the side and the pane.
struct VwxPaneCommand {
    int id;
    bool left;
    char code;
};
constexpr VwxPaneCommand VwxPaneCommands[] = {
    {VC_LEFT_LEVELS, true, VP_LEVELS},      {VC_LEFT_QMS, true, VP_QMS},
    {VC_LEFT_PROBLEMS, true, VP_PROBLEMS},  {VC_LEFT_PICTURE, true, VP_PICTURE},
    {VC_LEFT_VERIFY, true, VP_VERIFY},      {VC_LEFT_NETNAMES, true, VP_NETNAMES},
    {VC_LEFT_NONE, true, VP_NONE},          {VC_RIGHT_LEVELS, false, VP_LEVELS},
    {VC_RIGHT_QMS, false, VP_QMS},          {VC_RIGHT_PROBLEMS, false, VP_PROBLEMS},
    {VC_RIGHT_PICTURE, false, VP_PICTURE},  {VC_RIGHT_VERIFY, false, VP_VERIFY},
    {VC_RIGHT_NETNAMES, false, VP_NETNAMES}, {VC_RIGHT_NONE, false, VP_NONE},
};
static_assert(sizeof(VwxPaneCommands) / sizeof(VwxPaneCommands[0]) == 14,
              "seven choices for each side");

// Null until WM_NCCREATE has stored the record, and null again once VwxClose has cleared it. The
// window procedure relies on this to leave such messages to the default handling.
VerifyRecord* VwxRecord(HWND window) {
    return reinterpret_cast<VerifyRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// The location the commands act on: the picture's selected one when the picture had the
// focus, else that of the selected line of the result tree or the queue managers pane.
Location* VwxSelectedLocation(VerifyRecord* w) {
    // The focus remembered when the menu or popup was opened, not the present one, so VwxInitMenu
    // or VerifyFillPopup must have set it for the current choice.
    HWND focus = w->menuFocus;
    if (focus && (focus == w->picturePane || IsChild(w->picturePane, focus)))
        return NetSelectedLocation(w);
    if (focus && (focus == w->qms || IsChild(w->qms, focus))) return VerifyLineLocation(w->qms);
    // With the focus in neither the picture nor the queue managers pane, a location selected in
    // the result tree wins over one selected among the queue managers.
    if (Location* l = VerifyLineLocation(w->verify)) return l;
    return VerifyLineLocation(w->qms);
}

// Each location that takes part; with linked, only those reached through another location or
// whose put side is connected.
void VwxRefresh(bool linked) {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        // The cast needs the tree node to be the first thing in a Location.
        auto* l = reinterpret_cast<Location*>(n);
        // Both marks are needed: LO_NETWORK in the options and LS_PRIMARY in the status. A
        // location lacking either is passed over in both modes.
        if (!(l->options & LO_NETWORK) || !(static_cast<uint32_t>(l->status) & LS_PRIMARY)) continue;
        if (linked && !l->viaName[0] && !(l->putState & LT_CONNECTED)) continue;
        RefreshLocationInfo(l, 7, 1);
    }
}

void VwxToggle(uint32_t* word, uint32_t bit) {
    *word ^= bit;
}

// The question about saving comes first, while w->layout still says that the operator's own layout
// is in use; after the assignment that could no longer be told. VC_USER_LAYOUT does not come
// through here, because it restores saved places instead of leaving the user layout.
void VwxLayout(VerifyRecord* w, int32_t layout) {
    if (w->layout == NET_LAYOUT_USER) AskSaveLayout(w);
    w->layout = layout;
    Profile.layout = layout;
    DrawNetworkPicture(w, true);
    VerifyMenuState(w);
}

// Pane choices are looked up in the table first and return at once, so the VerifyMenuState at the
// end is reached only by the commands of the switch.
void VwxCommand(VerifyRecord* w, int id) {
    for (const VwxPaneCommand& c : VwxPaneCommands) {
        if (c.id != id) continue;
        // The panes are applied and laid out again only when the choice is reported as a change of
        // the pane state.
        if (VerifyChoosePaneState(&w->panes, c.left, c.code)) {
            VerifyApplyPanes(w);
            VerifyLayoutPanes(w);
        }
        return;
    }
    switch (id) {
    case VC_PREFERENCES:
        NetShell.showPreferences();
        break;
    case 2:
    case VC_EXIT:
        // Posted, not called: VwxClose frees the record, and VerifyMenuState(w) still uses it
        // after this switch. The close therefore runs from a later message.
        PostMessageA(w->mainWindow, WM_CLOSE, 0, 0);
        break;
    case VC_REANALYSE:
        AnalyserQueueRequest(AR_ANALYSE_SOON, nullptr);
        break;
    case VC_REFRESH_LINKED:
        VwxRefresh(true);
        break;
    case VC_REFRESH_ALL:
        VwxRefresh(false);
        break;
    case VC_AUTO_START:
        VwxToggle(&AppOptions.po, PO_NETWORK_AUTO_START);
        break;
    case VC_SEARCH:
        VwxToggle(&AppOptions.settings, SET_SEARCH);
        VerifyLayoutSearchBar(w);
        break;
    case VC_SEARCH_STATUS:
        VwxToggle(&AppOptions.settings, SET_SEARCH_STATUS);
        VerifyLayoutSearchBar(w);
        break;
    case VC_DESCRIPTIONS:
        VwxToggle(&AppOptions.settings, SET_DESCRIPTIONS);
        // Descriptions and JX versions need a new analysis to show their change; the plain display
        // switches below make do with a repaint.
        RequestNetworkAnalysis(1, 0);
        break;
    case VC_JX_VERSION:
        VwxToggle(&AppOptions.settings, SET_NET_JX_VERSION);
        RequestNetworkAnalysis(1, 0);
        VerifyFillQms(w);
        break;
    case VC_SHOW_NAMES:
        VwxToggle(&AppOptions.po, PO_NET_LOCATION_NAMES);
        NetPictureRepaint(w);
        break;
    case VC_SCALE:
        w->flags ^= VF_SCALE;
        // The old scroll offsets belong to the picture at its former size, so both go back to 0
        // before the ranges are worked out again.
        w->pic.hScroll.position = w->pic.vScroll.position = 0;
        VerifyUpdateScrollRanges(w);
        NetPictureRepaint(w);
        break;
    case VC_SHOW_GRID:
        // The state word is changed with an interlocked operation, unlike flags, so that a change
        // to another of its bits made on another thread at the same moment is not lost.
        InterlockedXor(&w->state, VS_GRID);
        NetPictureRepaint(w);
        break;
    case VC_SNAP_ALL:
        SnapAllToGrid(w);
        break;
    case VC_HIGHLIGHT:
        VwxToggle(&AppOptions.po, PO_HIGHLIGHT_CHANNELS);
        NetPictureRepaint(w);
        break;
    case VC_CIRCLE:
        VwxLayout(w, NET_LAYOUT_CIRCLE);
        break;
    case VC_DIAGRAM:
        VwxLayout(w, NET_LAYOUT_DIAGRAM);
        break;
    case VC_USER_LAYOUT:
        // The layout is set before RestoreLayout and the drawing, and the picture is drawn with
        // false where VwxLayout passes true.
        w->layout = NET_LAYOUT_USER;
        Profile.layout = NET_LAYOUT_USER;
        RestoreLayout(w);
        DrawNetworkPicture(w, false);
        break;
    case VC_CENTRE:
        PlaceLocationCentre(w, w->pic.selected);
        break;
    case VC_SAVE_LAYOUT:
        SaveLayout(w);
        break;
    default:
        // Location commands go to the same action routine for every id in the list. With no
        // location selected the command is dropped silently.
        if (VwxIsLocationCommand(id))
            if (Location* l = VwxSelectedLocation(w)) DialogShell.doAction(nullptr, l, id);
        break;
    }
    VerifyMenuState(w);
}

// VerifyNewResults: the new tree goes into the result container with the display levels (the
// lines' expanded and selected states carried over), the new picture into the drawing pane.
void VwxNewResults(VerifyRecord* w) {
    NetResult* r = NetTakePostedResult();
    // Nothing to take means that the panes keep the lines and picture they have.
    if (!r) return;
    CntControl* control = CntControlOf(w->verify);
    if (control) control->displayMask = w->displayMask;
    CntHeader* old = nullptr;
    // Must be read before CntSetRecords, which gives the container its header; afterwards the
    // first tree could not be told from a later one.
    bool first = control && !control->header;
    CntSetRecords(w->verify, &old, r->tree);
    // The container now holds the tree, so it is taken out of the result; otherwise NetResultFree
    // below would still have hold of lines on display. The former list comes back in old and is
    // freed here.
    r->tree = nullptr;
    w->linesSerial++;
    if (old) CntFreeRecordList(old);
    if (first) CntExpandAll(w->verify);
    // A tree shown on the left takes the width its lines need, until the operator sizes it.
    if (w->panes.left == VP_VERIFY &&
        (first || VerifyPaneWidth(w->verifyPane) == w->leftFitted))
        w->leftFitted = VerifyFitLeftPane(w);
    // The picture is installed while the result still exists; only then is the rest of the result
    // freed.
    NetInstallPicture(w, r);
    NetResultFree(r);
    RedrawWindow(w->verify, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Closing: the layout question first, then the record goes only while no analysis holds
// lock 1 (tried; while one runs the close comes back shortly and the analysis gives up).
void VwxClose(VerifyRecord* w) {
    // VwxClose can run many times for one close, once for each timer retry. The mark is set before
    // the question so that the retries do not ask it again.
    if (!w->layoutAsked) {
        w->layoutAsked = 1;
        if (w->layout == NET_LAYOUT_USER) AskSaveLayout(w);
    }
    // Set before the lock is tried, so that an analysis holding the lock can see the wish to close
    // and stop early.
    InterlockedExchange(&w->closing, 1);
    if (!CSTryLock(CS_LOCK_NETWORK)) {
        // The record and the window stay whole here; OnTimer calls VwxClose again after the delay,
        // as often as the lock is found taken.
        SetTimer(w->mainWindow, VWX_CLOSE_TIMER, VWX_CLOSE_RETRY_MS, nullptr);
        return;
    }
    // A timer from an earlier failed try may still be pending when a fresh WM_CLOSE gets the lock,
    // and it must not fire for a window that is going.
    KillTimer(w->mainWindow, VWX_CLOSE_TIMER);
    if (CSTraceOn) CSTraceEntry("VerifyClose");
    // Left, right and parked pane, in that order, closed by a zero so that the three characters
    // can be written as a string.
    char codes[4] = {w->panes.left, w->panes.right, w->panes.parked, 0};
    snprintf(Profile.dspwnd, sizeof(Profile.dspwnd), "%s", codes);
    Profile.dsplev = static_cast<int32_t>(w->displayMask);
    Profile.layout = w->layout;
    // Done under lock 1, together with dropping posted results and the kept analysis state: once
    // the lock is released, an analysis that takes it no longer finds this record as the current
    // window.
    CurrentVerifyWindow = nullptr;
    NetDropPosted();
    // What the analyses kept of the clusters goes with the window; the next one builds it anew.
    NetFreeAnalysisState();
    CSUnlock(CS_LOCK_NETWORK);
    // The worker lets its search go (the next window starts without one).
    if (w->lastSearch[0]) VerifyHandOverSearch(nullptr, GetTickCount());
    VerifyFreePanes(w);
    if (ActiveWindow == w->mainWindow) ActiveWindow = nullptr;
    HWND main = w->mainWindow;
    // Cleared before DestroyWindow, which sends further messages to the window. With no record
    // they go to the default procedure instead of to handlers that would use panes already freed.
    // The menu attached to the window is destroyed along with it.
    SetWindowLongPtrA(main, GWLP_USERDATA, 0);
    DestroyWindow(main);
    NetPictureFree(&w->pic.picture);
    // Last use of the record. Callers of VwxClose must not touch w when it returns, since they
    // cannot tell whether it closed or only set the timer.
    CSFreeMem(w);
    if (CSTraceOn) CSTraceExit("VerifyClose", 0);
}

} // namespace

// Fills the popup for the location under the given window, or under the focus when clicked is
// null. The focus is stored first because VwxSelectedLocation reads it, and it stays stored for
// the command chosen afterwards. False means there is no location or the menu routine added
// nothing usable, and the caller then shows no popup.
bool VerifyFillPopup(VerifyRecord* w, HWND clicked, HMENU popup) {
    w->menuFocus = clicked ? clicked : GetFocus();
    Location* l = VwxSelectedLocation(w);
    // The commands of a popup of this window (mode 2), not every row of the main window's.
    return l && DialogShell.locationMenu(l, w->mainWindow, 2, popup, 1);
}

namespace {

void VwxContextMenu(VerifyRecord* w, HWND clicked, int x, int y) {
    HMENU popup = CreatePopupMenu();
    if (!popup) return;
    if (VerifyFillPopup(w, clicked, popup))
        TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, w->mainWindow, nullptr);
    else
        PlayAlertSound(Profile.wsnd, false, false);
    DestroyMenu(popup);
}

// Runs just before a popup of the menu bar opens, which makes it the place to record the focus for
// VwxSelectedLocation and to bring the check marks up to date.
void VwxInitMenu(VerifyRecord* w, HMENU popup) {
    w->menuFocus = GetFocus();
    VerifyMenuState(w);
    // The "Commands" popup holds the selected location's commands.
    HMENU commands = GetSubMenu(w->menu, 1);
    if (popup && popup == commands) {
        Location* l = VwxSelectedLocation(w);
        if (!l || !DialogShell.locationMenu(l, w->mainWindow, 1, commands, 1))
            AppendMenuA(commands, MF_STRING | MF_GRAYED, VC_QMGR, "(no location selected)");
    }
}

// Gives the focus to the first pane in this fixed order that is on show. With the levels on the
// left and the picture on the right, the levels get it, because they come earlier in the list. If
// none of the five is shown, the focus stays where it is.
void VwxFocus(VerifyRecord* w) {
    for (HWND pane : {w->verify, w->qms, w->problems, w->levels, w->picturePane}) {
        // The result tree sits inside verifyPane, so the pane is used to find its code while the
        // focus still goes to the tree itself.
        HWND holder = pane == w->verify ? w->verifyPane : pane;
        char code = holder == w->verifyPane ? VP_VERIFY
                    : holder == w->qms      ? VP_QMS
                    : holder == w->problems ? VP_PROBLEMS
                    : holder == w->levels   ? VP_LEVELS
                                            : VP_PICTURE;
        if (code != w->panes.left && code != w->panes.right) continue;
        CntControl* c = CntControlOf(pane);
        // A container passes the focus on to its inner list window when it has one; the picture or
        // a container without a list takes it directly.
        SetFocus(c && c->listWindow ? c->listWindow : pane);
        return;
    }
}

void VwxFonts(VerifyRecord* w) {
    // A container that does not exist is skipped here, while the two fields are addressed only
    // when a dialog font is set.
    for (HWND container : {w->verify, w->levels, w->qms, w->problems, w->netNames})
        if (container) CntSetFont(container);
    if (DialogFont) {
        SendMessageA(w->searchField, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), TRUE);
        SendMessageA(w->statusField, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), TRUE);
    }
    GetWindowCharSize(w->mainWindow, &w->charWidth, &w->charHeight);
    VerifyLayoutSearchBar(w);
    NetPictureRepaint(w);
}

// Stores size or position, never both, according to the message that came. An iconic or hidden
// window is ignored, so its coordinates do not replace the ones the next window is to open with;
// this also covers the messages sent while the window is created but not yet shown.
void VwxRemember(VerifyRecord* w, bool size) {
    if (IsIconic(w->mainWindow) || !IsWindowVisible(w->mainWindow)) return;
    RECT r;
    GetWindowRect(w->mainWindow, &r);
    if (size) {
        Profile.networkWindow.cx = r.right - r.left;
        Profile.networkWindow.cy = r.bottom - r.top;
    } else {
        Profile.networkWindow.x = r.left;
        Profile.networkWindow.y = r.top;
    }
}

// The state in one line, for the tests: the panes, the layout, the levels, the serial of the
// panes' lines (a reader line by line knows its lines came from one tree), the search.
int VwxStateLine(VerifyRecord* w, char* out, size_t size) {
    char status[600] = {};
    GetWindowTextA(w->statusField, status, sizeof(status));
    return snprintf(out, size,
                    "panes=%c%c%c layout=%d dsplev=%d state=%d analysed=%d analysing=%d serial=%u status=%s",
                    w->panes.left, w->panes.right, w->panes.parked, static_cast<int>(w->layout),
                    static_cast<int>(w->displayMask), static_cast<int>(w->state),
                    static_cast<int>(w->analysed), static_cast<int>(w->analysingShown),
                    static_cast<unsigned>(w->linesSerial), status);
}

// The low 16 bits of which are the item, either a command id or a position, and
// VERIFY_MENU_BY_POSITION says which. An item that does not exist gives -1, and OnGetLine then
// copies nothing.
int VwxMenuStateLine(VerifyRecord* w, WPARAM which, char* out, size_t size) {
    UINT place = static_cast<UINT>(which & 0xFFFF);
    UINT state = (which & VERIFY_MENU_BY_POSITION) ? GetMenuState(w->menu, place, MF_BYPOSITION)
                                                   : GetMenuState(w->menu, place, MF_BYCOMMAND);
    if (state == 0xFFFFFFFFu) return -1;
    return snprintf(out, size, "%u", state);
}

// ---------------------------------------------------------------------------------------------
// The window procedure: a table of handlers

typedef LRESULT (*VwxHandler)(VerifyRecord* w, HWND window, WPARAM wp, LPARAM lp);
struct VwxMessage {
    UINT message;
    VwxHandler handler;
};

// Handles the message posted by VerifyWindow. The window is created hidden and shown only once its
// panes are built, and the focus is given last because it needs a visible pane.
LRESULT OnInit(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    if (!VerifyBuildPanes(w)) return 0;
    ShowWindow(w->mainWindow, SW_SHOW);
    VwxFocus(w);
    return 0;
}
LRESULT OnAnalysing(VerifyRecord* w, HWND window, WPARAM wp, LPARAM) {
    // Counts the starts only, never the ends, so a reader of the state line can tell that an
    // analysis began even if it has already finished.
    if (wp) w->analysingShown++;
    SetWindowTextA(window, wp ? "Brevane JX Network (analysing)" : VWX_TITLE);
    return 0;
}
LRESULT OnResults(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VwxNewResults(w);
    return 0;
}
LRESULT OnRepaint(VerifyRecord* w, HWND window, WPARAM, LPARAM) {
    // New links may come with the repaint request. After installation the content is freed first
    // and the block holding it second. Without links the message is a plain repaint.
    if (NetPicture* links = NetTakePostedLinks()) {
        NetInstallLinks(w, links);
        NetPictureFree(links);
        CSFreeMem(links);
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return 0;
}
LRESULT OnLocationsChanged(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VerifyFillQms(w);
    VerifyBuildNetNames(w);
    NetPictureRepaint(w);
    return 0;
}
LRESULT OnNetNamesChanged(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VerifyBuildNetNames(w);
    return 0;
}
LRESULT OnNewFont(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VwxFonts(w);
    return 0;
}
LRESULT OnSize(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VerifyLayoutPanes(w);
    VwxRemember(w, true);
    return 0;
}
LRESULT OnMove(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VwxRemember(w, false);
    return 0;
}
// Deactivation leaves ActiveWindow alone; VwxClose clears it if it still names this window.
LRESULT OnActivate(VerifyRecord*, HWND window, WPARAM wp, LPARAM) {
    if (LOWORD(wp) != WA_INACTIVE) ActiveWindow = window;
    return 0;
}
LRESULT OnSetFocus(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VwxFocus(w);
    return 0;
}
LRESULT OnContextMenu(VerifyRecord* w, HWND, WPARAM wp, LPARAM lp) {
    // The coordinates are signed, since a screen left of or above the primary one has negative
    // places: a low word of 0xFF9C is 65436 unsigned but -100 as a short.
    VwxContextMenu(w, reinterpret_cast<HWND>(wp), static_cast<short>(LOWORD(lp)),
                   static_cast<short>(HIWORD(lp)));
    return 0;
}
LRESULT OnInitMenuPopup(VerifyRecord* w, HWND, WPARAM wp, LPARAM) {
    VwxInitMenu(w, reinterpret_cast<HMENU>(wp));
    return 0;
}
LRESULT OnCommand(VerifyRecord* w, HWND, WPARAM wp, LPARAM) {
    VwxCommand(w, LOWORD(wp));
    return 0;
}
LRESULT OnClose(VerifyRecord* w, HWND, WPARAM, LPARAM) {
    VwxClose(w);
    return 0;
}
LRESULT OnTimer(VerifyRecord* w, HWND window, WPARAM wp, LPARAM) {
    if (wp == VWX_CLOSE_TIMER) {
        // Killed before the call, because VwxClose sets the same timer again if the lock is still
        // taken, and after a successful close w no longer exists.
        KillTimer(window, VWX_CLOSE_TIMER);
        VwxClose(w);
    }
    return 0;
}
LRESULT OnPaint(VerifyRecord*, HWND window, WPARAM, LPARAM) {
    // Without this the region would stay invalid and Windows would go on sending WM_PAINT.
    ValidateRect(window, nullptr); // the panes paint themselves
    return 0;
}
LRESULT OnEraseBackground(VerifyRecord*, HWND, WPARAM, LPARAM) {
    // Nonzero says the background is dealt with, so nothing is wiped under the panes before they
    // paint.
    return 1;
}
// Answers the line queries by building the text in a local buffer and copying it, with its zero,
// to the address in lp. That buffer must have room for the line, at most VERIFY_LINE_ROOM bytes.
// With lp null, a negative result or a negative index only the number is returned and the caller's
// buffer is untouched.
LRESULT OnGetLine(VerifyRecord* w, HWND, WPARAM wp, LPARAM lp, UINT message) {
    char line[VERIFY_LINE_ROOM] = {};
    int index = static_cast<int>(wp);
    int n = message == UM_VERIFY_GET_NODE    ? NetPictureNodeLine(w, index, line, sizeof(line))
            : message == UM_VERIFY_GET_STATE ? VwxStateLine(w, line, sizeof(line))
            : message == UM_VERIFY_GET_CELL  ? VerifyPaneCell(w, wp, line, sizeof(line))
            : message == UM_VERIFY_GET_MENU  ? VwxMenuStateLine(w, wp, line, sizeof(line))
                                             : VerifyPaneLine(w, message, index, line, sizeof(line));
    // For these two, wp is a packed value and not a line index; read as an int it could come out
    // negative and wrongly stop the copy below.
    if (message == UM_VERIFY_GET_CELL || message == UM_VERIFY_GET_MENU) index = 0;
    if (lp && n >= 0 && index >= 0) memcpy(reinterpret_cast<char*>(lp), line, strlen(line) + 1);
    return n;
}

constexpr VwxMessage VwxMessages[] = {
    {UM_VERIFY_INIT, OnInit},
    {UM_NETWORK_ANALYSING, OnAnalysing},
    {UM_NETWORK_RESULTS, OnResults},
    {UM_REPAINT, OnRepaint},
    {UM_LOCATIONS_CHANGED, OnLocationsChanged},
    {UM_NETNAMES_CHANGED, OnNetNamesChanged},
    {UM_NEWFONT, OnNewFont},
    {WM_SIZE, OnSize},
    {WM_MOVE, OnMove},
    {WM_ACTIVATE, OnActivate},
    {WM_SETFOCUS, OnSetFocus},
    {WM_CONTEXTMENU, OnContextMenu},
    {WM_INITMENUPOPUP, OnInitMenuPopup},
    {WM_COMMAND, OnCommand},
    {WM_CLOSE, OnClose},
    {WM_TIMER, OnTimer},
    {WM_PAINT, OnPaint},
    {WM_ERASEBKGND, OnEraseBackground},
};

// These messages stay out of the table because OnGetLine needs the message number to choose its
// source, and a VwxHandler does not receive it. A new query must be added both here and in
// OnGetLine.
bool VwxIsLineMessage(UINT message) {
    return message == UM_VERIFY_GET_LINE || message == UM_VERIFY_GET_LEVEL ||
           message == UM_VERIFY_GET_QM || message == UM_VERIFY_GET_PROBLEM ||
           message == UM_VERIFY_GET_NETNAME || message == UM_VERIFY_GET_NODE ||
           message == UM_VERIFY_GET_STATE || message == UM_VERIFY_GET_CELL ||
           message == UM_VERIFY_GET_MENU;
}

LRESULT CALLBACK VerifyMainWndProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    // The record arrives as the last argument of CreateWindowExA. It is tied to the window this
    // early so that the messages sent during the rest of the creation already find it, and
    // mainWindow is valid before CreateWindowExA returns.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* created = static_cast<VerifyRecord*>(create->lpCreateParams);
        created->mainWindow = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    VerifyRecord* w = VwxRecord(window);
    if (!w) return DefWindowProcA(window, message, wp, lp);
    if (VwxIsLineMessage(message)) return OnGetLine(w, window, wp, lp, message);
    if (message == UM_VERIFY_FIND_LINE) return VerifyFindLine(w, reinterpret_cast<const char*>(lp));
    // The handler's result is returned at once and w is not used again, since WM_CLOSE and
    // WM_TIMER may have freed it.
    for (const VwxMessage& m : VwxMessages)
        if (m.message == message) return m.handler(w, window, wp, lp);
    return DefWindowProcA(window, message, wp, lp);
}

// Succeeds once for the life of the program. After a partial failure the next call may find the
// first class registered already, so that error counts as success and the remaining classes get
// another try. The problem table is set up only when all of them are there.
bool VwxRegister(HINSTANCE instance) {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = VerifyMainWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(2));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = VWX_CLASS;
    bool ok = (RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) &&
              NetRegisterPictureClass(instance) && VerifyRegisterPaneClasses(instance);
    if (ok) {
        registered = true;
        InitProblemTable();
    }
    return ok;
}

} // namespace

// Returns the open window, brought to the front, or builds a new one; null means failure, already
// reported to the operator. The record made here belongs to the window once that exists, and
// VwxClose frees it.
HWND VerifyWindow() {
    if (VerifyRecord* open = VerifyCurrent()) {
        SetForegroundWindow(open->mainWindow);
        SetFocus(open->mainWindow);
        return open->mainWindow;
    }
    if (CSTraceOn) CSTraceEntry("VerifyWindow");
    HINSTANCE instance = GetModuleHandleA(nullptr);
    auto* w = static_cast<VerifyRecord*>(CSGetMem(sizeof(VerifyRecord)));
    if (!w) {
        MessageBoxA(nullptr, "Out of storage", VWX_TITLE, MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    // The zeroes matter later: the failure path tests w->menu, and the close tests layoutAsked and
    // lastSearch.
    memset(w, 0, sizeof(*w));
    w->flags = VF_INITIAL;
    w->creationTime = static_cast<int32_t>(GetTickCount() / 1000);
    w->pic.radius = NET_NODE_RADIUS;
    w->pic.marginX = w->pic.marginY = 70;
    w->pic.selected = -1;
    w->displayMask = static_cast<uint32_t>(Profile.dsplev);
    // A stored layout outside the range from NET_LAYOUT_USER to NET_LAYOUT_CIRCLE falls back to
    // the circle.
    w->layout = Profile.layout >= NET_LAYOUT_USER && Profile.layout <= NET_LAYOUT_CIRCLE
                    ? Profile.layout
                    : NET_LAYOUT_CIRCLE;
    const char* failure = nullptr;
    if (!VwxRegister(instance)) failure = "RegisterClass failed";
    if (!failure && !(w->menu = LoadMenuA(instance, "VerifyMenu"))) failure = "LoadMenu failed";
    const ProfileRect& at = Profile.networkWindow;
    // A stored rectangle counts only with a positive width and height; otherwise Windows picks the
    // place and the size is 760 by 520.
    bool placed = at.cx > 0 && at.cy > 0;
    if (!failure &&
        !CreateWindowExA(0, VWX_CLASS, VWX_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                         placed ? at.x : CW_USEDEFAULT, placed ? at.y : CW_USEDEFAULT,
                         placed ? at.cx : 760, placed ? at.cy : 520, nullptr, w->menu, instance, w))
        failure = "CreateWindow failed"; // the creation stored the window in the record
    if (failure) {
        // The error is shown before the cleaning up, whose own calls could replace the last error
        // code.
        ShowLastError(failure);
        if (w->menu) DestroyMenu(w->menu);
        CSFreeMem(w);
        if (CSTraceOn) CSTraceExit("VerifyWindow", 1);
        return nullptr;
    }
    // Set only after creation has succeeded, so a failed attempt never leaves a pointer to a freed
    // record.
    CurrentVerifyWindow = w;
    // Posted so that the panes are built from the message loop, after this function has finished
    // its own work on the record.
    PostMessageA(w->mainWindow, UM_VERIFY_INIT, 0, 0);
    SetFocus(w->mainWindow);
    if (CSTraceOn) CSTraceExit("VerifyWindow", 0);
    return w->mainWindow;
}
