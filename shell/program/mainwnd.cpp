// The main window: the location view above a one-line status line, the menu bar and every
// accelerator command, the hub of the messages other threads send to the GUI, and the
// one-second timer that drives the location checks, the exports and the shutdown.
#include "shell.h"

#include <commctrl.h>
#include <windowsx.h>
#include <cstdio>
#include <ctime>

#include "apiex.h"
#include "autoexport.h"
#include "broker.h"
#include "dlgcore.h"
#include "filter.h"
#include "cfgfile.h"
#include "cmdline.h"
#include "colours.h"
#include "cstrace.h"
#include "httpserve.h"
#include "jxthread.h"
#include "msgtools.h"
#include "netanal.h"
#include "netdef.h"
#include "ownreq.h"
#include "pcfcmd.h"
#include "pcfdlg.h"
#include "prefs.h"
#include "prf.h"
#include "printdlg.h"
#include "savedefs.h"
#include "shellres.h"
#include "winutil.h"

// StatusLine, ActiveWindow, DataFont and DebugTitleHold are cssettings.h's.

HWND OpenerWindow() {
    return ActiveWindow && IsWindow(ActiveWindow) ? ActiveWindow : MainWindow;
}
int32_t TimerTicks = 7;
int32_t LocationAlarmCount = 0;
// AlarmDialogCount, FlashPending and BlinkPhase are the object lists' (dlgtitle.cpp).


namespace {

int LastShownTotal = -1;
int LastShownErrors = -1;
int LastShownConnecting = -1;
char LastShownConnectingNames[100] = "";
int MenuBarHeight = 20;

// The commands that act on the selected view item.
const int32_t ItemCommands[] = {
    508, 532, 533, 534, 536, 537, 538, 539, 540, 541, 542, 543, 545, 559, 565, 566, 567, 574,
    575, 576, 577, 580, 581, 582, 583, 585, 618, 619, 621, 624, 625, 626, 641, 671, 672, 686,
    687, 693, 694, 715, 717, 718, 720, 721, 725, 726, 728, 729, 731, 733, 734, 740, 741, 743,
    744, 747, 749, 750, 759, 760, 763, 764, 766, 767, 769, 770, 772, 773, 783, 784, 786, 787};

bool MainxIn(const int32_t* ids, size_t n, int32_t id) {
    for (size_t i = 0; i < n; ++i)
        if (ids[i] == id) return true;
    return false;
}

int32_t MainxNow() {
    return static_cast<int32_t>(time(nullptr));
}

void MainxCloseAll(bool modeless, bool windows) {
    if (modeless)
        for (ModelessEntry *e = ModelessList, *next; e; e = next) {
            next = e->next;
            SendMessageA(e->window, WM_CLOSE, 0, 0);
        }
    if (windows) {
        if (CurrentVerifyWindow) SendMessageA(CurrentVerifyWindow->mainWindow, WM_CLOSE, 0, 0);
        for (DialogWords *d = OpenDialogList, *next; d; d = next) {
            next = d->next;
            SendMessageA(d->window, WM_CLOSE, 0, 0);
        }
    }
}

// Alarms shown in object lists blink: the phase turns on the blink interval while a list asks
// for it, and every dialog still showing an alarm asks again and is redrawn; blinking stops by
// itself once none does.
void MainxBlink() {
    int interval = Profile.alarmBlinkTicks > 0 ? Profile.alarmBlinkTicks : 1;
    if (!FlashPending || TimerTicks % interval != 0) return;
    BlinkPhase = !BlinkPhase;
    FlashPending = 0;
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        if (!(d->flags & DIALOG_SHOWS_ALARM)) continue;
        FlashPending = 1;
        if (d->listPane)
            RedrawWindow(d->listPane, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

// Minimised through its placement, so that restoring it brings back where it was.
void MainxMinimize(HWND window) {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    if (!window || !GetWindowPlacement(window, &placement)) return;
    placement.showCmd = SW_MINIMIZE;
    SetWindowPlacement(window, &placement);
}

bool MainxDialogOpen(const DialogWords* dialog) {
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d == dialog) return true;
    return false;
}

// Saved dialogs to open arrive from several places, each by its number (a definition may be
// gone by the time its message is taken); they are opened one at a time, each request that
// comes in while one opens is left to the loop already running.
void MainxDialogStart(WPARAM request, LPARAM number) {
    PendingItem* item = AddPendingItem(UM_DIALOG_START, static_cast<uint32_t>(request),
                                       static_cast<uint32_t>(number));
    while (item) {
        DialogDefinition* definition = DlgDefFind(static_cast<int32_t>(item->c));
        if (definition) {
            static DialogWords image;
            memset(&image, 0, sizeof(image));
            image.definition = definition;
            PCFCommandDialog(nullptr, ActiveWindow, &image, nullptr);
        }
        item = TakePendingItem(item);
    }
}

void MainxDialogShow(WPARAM request, LPARAM number) {
    DialogDefinition* wanted = DlgDefFind(static_cast<int32_t>(number));
    if (!wanted) return;
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->definition == wanted) {
            ActivateWindowItem(-1, d->window);
            return;
        }
    PostMessageA(MainWindow, UM_DIALOG_START, request, number);
}

// The character height (ascent and descent) of the font a window of the program draws its text
// with (WM_GETFONT), 0 when it has none of its own.
LRESULT MainxFontHeight(HWND window) {
    DWORD pid = 0;
    if (!window || !GetWindowThreadProcessId(window, &pid) || pid != GetCurrentProcessId())
        return 0;
    auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
    return font ? FontLineHeight(font) : 0;
}

// The data font made again (after either font changed) and given to every pane that uses it.
void MainxDataFontChanged() {
    CreateDataFont(&DataFont, &Profile.npfont, DialogFont);
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->dataWindow) SendMessageA(d->dataWindow, UM_NEW_DATA_FONT, 1, 0);
    FilterManagerSetFont();
}

void MainxCommand(int32_t id, WPARAM wParam) {
    // A command the authorities file removed is refused on every path, the accelerators too.
    if (!IsMenuAllowed(id)) return;
    if (id == 500 || id == 509 || (id >= 511 && id <= 514) || id == 579) {
        ViewSwitch(id);
        return;
    }
    if (MainxIn(ItemCommands, sizeof(ItemCommands) / sizeof(ItemCommands[0]), id)) {
        void* item = ViewSelectedItem();
        if (item) DoAction(item, nullptr, static_cast<int32_t>(wParam));
        return;
    }
    switch (id) {
    case 10:
        break;
    case 780:
        AppOptions.settings ^= SET_JX_VERSION;
        ViewSwitch(0);
        break;
    case 755:
    case 756:
    case 757:
    case 758:
        DoAction(ViewSelectedItem(), nullptr, static_cast<int32_t>(wParam));
        break;
    case 678:
    case 679:
    case 682:
    case 688:
    case 690:
    case 779:
        DoAction(nullptr, nullptr, static_cast<int32_t>(wParam));
        break;
    case CMD_ADD_LOCATION:
        if (ActionCheck(id, nullptr) == ACTION_ALLOWED) OpenLocationSettings(nullptr, nullptr);
        break;
    case CMD_EXIT:
        MainClose();
        break;
    case CMD_SAVE: {
        AuthorityMask change = {0, 0x3};
        if (!AuthorityAllows(&change, &Profile.defaultAuthority) &&
            !AuthorityAllows(&change, &AuthorityUnion))
            break;
        DlgDefSaveAll();
        // The object definitions are a file of their own: saved whether or not the
        // configuration could be.
        WriteConfigFile();
        WriteNetworkDefinitions();
        break;
    }
    case CMD_ALARMS:
        AppOptions.settings ^= SET_ALARM;
        break;
    case CMD_RESET_ALARM:
        LocationAlarmCount = AlarmDialogCount = 0;
        break;
    case CMD_MONITOR_ALL:
        CheckTime = MainxNow();
        CheckLocations(2);
        break;
    case CMD_ABOUT:
        ShowAboutDialog(MainWindow);
        break;
    case CMD_HELP:
        ShowHelp();
        break;
    case CMD_MONITORING:
        AppOptions.settings ^= SET_MONITOR;
        CheckTime = MainxNow();
        CheckLocations((AppOptions.settings & SET_MONITOR) ? 2 : 1);
        ShowStatusText(1);
        InvalidateRect(LocationView, nullptr, FALSE);
        break;
    case CMD_WINDOW_FONT:
        if (ChooseFontSpec(MainWindow, &Profile.font, false, false, nullptr)) {
            // The chosen font becomes the dialog font now, not at the next start. The one it
            // replaces stays: windows this command does not reach still draw with it.
            HFONT chosen = nullptr;
            CreateFontFromSpec(&chosen, &Profile.font);
            if (chosen) DialogFont = chosen;
            SetWindowFontAll(&Profile.font, MainWindow);
            for (DialogWords* d = OpenDialogList; d; d = d->next) {
                SetWindowFontAll(&Profile.font, d->window);
                SendMessageA(d->window, UM_NEWFONT, 1, 0);
            }
            if (CurrentVerifyWindow)
                SendMessageA(CurrentVerifyWindow->mainWindow, UM_NEWFONT, 1, 0);
            ApiExSetFontColours(nullptr, DialogFont, nullptr);
            MainxDataFontChanged(); // it is never shorter than the window font
        }
        break;
    case CMD_PREFERENCES:
        ShowPreferences();
        break;
    case CMD_COLOURS:
        ShowColoursDialog();
        break;
    case CMD_DATA_FONT:
        if (ChooseFontSpec(MainWindow, &Profile.npfont, false, false, nullptr))
            MainxDataFontChanged();
        break;
    case CMD_VIEW_NETWORK:
        if (ActionCheck(id, nullptr) == ACTION_ALLOWED) VerifyWindow();
        break;
    case CMD_CLOSE_ALL:
        MainxCloseAll(true, true);
        break;
    case CMD_CLOSE_DIALOGS:
        MainxCloseAll(true, false);
        break;
    case CMD_CLOSE_WINDOWS:
        MainxCloseAll(false, true);
        break;
    case CMD_MINIMIZE_ALL:
        for (ModelessEntry* e = ModelessList; e; e = e->next)
            MainxMinimize(e->window);
        if (CurrentVerifyWindow) MainxMinimize(CurrentVerifyWindow->mainWindow);
        for (DialogWords* d = OpenDialogList; d; d = d->next)
            MainxMinimize(d->window);
        break;
    case CMD_PRINT:
        ShowPrintDialog(MainWindow, nullptr);
        break;
    case CMD_FILTERS:
        FilterManager(nullptr);
        break;
    case CMD_DEBUG_WINDOW:
        ShowDebugWindow();
        break;
    case CMD_SINGLE_MONITOR:
        ForceMonitorCount(1);
        break;
    case CMD_DUAL_MONITOR:
        ForceMonitorCount(2);
        break;
    default:
        if (id >= 630 && id <= 639 && CurrentVerifyWindow)
            SendMessageA(CurrentVerifyWindow->mainWindow, WM_COMMAND, wParam, 0);
        else if ((id == 666 || id == 667 || id == 676 || id == 677) && CurrentVerifyWindow)
            SendMessageA(CurrentVerifyWindow->mainWindow, WM_COMMAND, wParam, 0);
        else if (id >= CMD_WINDOW_FIRST)
            ActivateWindowItem(id, nullptr);
        else if (DialogTemplate* templ = PCFFindDefByKey(id))
            ShowDefaultListDialog(templ);
        break;
    }
}

// While the program ends: the locations are asked to disconnect, the status line names those
// still at it, and the loop ends once none is and the network window has closed.
void MainxEndingCheck() {
    CheckTime = MainxNow();
    CheckLocations(0);
    ShowStatusText(0);
    if (CheckCounts.active == 0 && !CurrentVerifyWindow) PostQuitMessage(0);
}

// The messages of the location threads: threads start, end and restart only here.
void MainxThreadMessage(UINT message, Location* l) {
    switch (message) {
    case UM_LOCATION_CONNECTED:
        // The connection's first inquiries are the put thread's (InitialiseJX).
        if (!(l->options & LO_SINGLE_THREAD)) {
            StartGetThread(l);
            SetLocationStatus(l, 0, 0, 1);
        }
        break;
    case UM_PUT_THREAD_ENDED:
    case UM_GET_THREAD_ENDED: {
        TakeThreadEnd(l, message == UM_PUT_THREAD_ENDED);
        SetLocationStatus(l, 0, 0, 1);
        LocationEndMessageTaken(l);
        // The last thread's end ends the program at once, not at the next tick.
        if (ProgramState & PROGRAM_ENDING) MainxEndingCheck();
        break;
    }
    case UM_START_PUT_THREAD:
        StartPutThread(l);
        SetLocationStatus(l, 0, 0, 1);
        break;
    case UM_LOCATION_CHANGED:
        // Posted for any location by any thread: one deleted since is gone from the tree (and
        // its record may be freed).
        if (LocationInTree(l)) SetLocationStatus(l, 0, 0, 1);
        break;
    default:
        break;
    }
}

void MainxSize(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    int statusHeight = MenuBarHeight;
    if (LocationView)
        SetWindowPos(LocationView, nullptr, 0, 0, r.right, r.bottom - statusHeight,
                     SWP_NOACTIVATE | SWP_NOZORDER);
    if (StatusLine)
        SetWindowPos(StatusLine, nullptr, 0, r.bottom - statusHeight, r.right, statusHeight,
                     SWP_NOACTIVATE | SWP_NOZORDER);
}

} // namespace

void StatusLineText(char* text, size_t size, int ending, int connected, const char* names,
                    int total, int errors, int monitoring, int connecting,
                    const char* connectingNames) {
    if (ending)
        snprintf(text, size, "Ending, disconnecting (%d) %s", connected, names ? names : "");
    else if (connecting > 0 && !(monitoring && errors))
        snprintf(text, size, "Connecting (%d) %s", connecting,
                 connectingNames ? connectingNames : "");
    else if (total == 0 || !monitoring)
        text[0] = 0;
    else if (errors)
        snprintf(text, size, "%d of %d are in error.", errors, total);
    else
        snprintf(text, size, "No errors detected.");
}

void DebugTitleText(char* text, size_t size, HWND active, int pending, const CSMemStatsRec& mem,
                    int32_t exportWakeUp) {
    char when[32] = "None";
    if (exportWakeUp) {
        time_t t = exportWakeUp;
        const char* c = ctime(&t);
        if (c) snprintf(when, sizeof(when), "%.24s", c);
    }
    snprintf(text, size, "Act(%X) Cmds(%d) Mem(%d[%d]:%d,%d) Export(%.24s)",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(active)), pending,
             static_cast<int>(mem.liveBlocks), static_cast<int>(mem.allocations),
             static_cast<int>(mem.currentBytes), static_cast<int>(mem.peakBytes), when);
}

namespace {

// The locations whose put thread runs and has not connected yet: their count and queue manager
// names (cut with "..." past the room).
int MainxConnecting(char* names, size_t size) {
    int count = 0;
    size_t at = 0;
    names[0] = 0;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        const Location* l = reinterpret_cast<const Location*>(n);
        if (!(l->putState & LT_RUNNING) || (l->putState & LT_CONNECTED)) continue;
        count++;
        size_t name = strnlen(l->qmName, LOC_NAME - 1);
        if (at + name + 5 < size) {
            at += static_cast<size_t>(snprintf(names + at, size - at, "%s%.*s", at ? " " : "",
                                               static_cast<int>(name), l->qmName));
        } else if (at + 4 < size && !strstr(names, "...")) {
            at += static_cast<size_t>(snprintf(names + at, size - at, " ..."));
        }
    }
    return count;
}

} // namespace

void ShowStatusText(int force) {
    if (!StatusLine) return;
    char text[200], connectingNames[100] = "";
    bool ending = (ProgramState & PROGRAM_ENDING) != 0;
    // From the status words as they are now, as the view's pictures are: the counts of the
    // last check round may be ten seconds old.
    int total = 0, errors = 0;
    CountLocationsInError(&total, &errors);
    int connecting = ending ? 0 : MainxConnecting(connectingNames, sizeof(connectingNames));
    if (!ending && !force && total == LastShownTotal && errors == LastShownErrors &&
        connecting == LastShownConnecting && strcmp(connectingNames, LastShownConnectingNames) == 0)
        return;
    StatusLineText(text, sizeof(text), ending, CheckCounts.active, CheckCounts.activeNames, total,
                   errors, (AppOptions.settings & SET_MONITOR) != 0, connecting, connectingNames);
    if (!ending) {
        LastShownTotal = total;
        LastShownErrors = errors;
        LastShownConnecting = connecting;
        snprintf(LastShownConnectingNames, sizeof(LastShownConnectingNames), "%s",
                 connectingNames);
    }
    SetWindowTextA(StatusLine, text);
}

void MainTimerTick() {
    TimerTicks++;
    if (SwitchDebug) {
        CSLock(CS_LOCK_REPLIES);
        int pending = PendingRequests.count;
        CSUnlock(CS_LOCK_REPLIES);
        if (DebugTitleHold > 0) {
            DebugTitleHold--;
        } else {
            char title[200];
            DebugTitleText(title, sizeof(title), ActiveWindow, pending, CSGetMemStats(),
                           AutoExportWakeUp);
            SetWindowTextA(MainWindow, title);
        }
    }
    if (ProgramState & PROGRAM_ENDING) {
        MainxEndingCheck();
        return;
    }
    PCFTimerTick();
    if (TimerTicks % 10 == 0) {
        int32_t now = MainxNow();
        CheckTime = now;
        CheckLocations(0);
        if ((AppOptions.settings & SET_ALARM) && (LocationAlarmCount || AlarmDialogCount))
            PlayAlertSound(Profile.asnd, true, false);
        if (TimerTicks % 30 == 0) AutoExportRun(now);
        if (TimerTicks % 180 == 0) HttpCloseIdleDialogs();
        if (AutoExportWakeUp && now > AutoExportWakeUp) AutoExportCheck();
        if (TimerTicks % 600 == 0) BrokerPurgeRequests();
    }
    MainxBlink();
    if ((LocationAlarmCount || AlarmDialogCount) && (AppOptions.po2 & PO2_FLASH_MAIN))
        FlashWindow(MainWindow, TRUE);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= UM_LOCATION_CONNECTED && message <= UM_LOCATION_CHANGED) {
        MainxThreadMessage(message, reinterpret_cast<Location*>(lParam));
        // A location connecting, connected or ended: the status line follows with the view's
        // next batch.
        ViewLocationChanged(reinterpret_cast<Location*>(lParam));
        return 0;
    }
    if (IsViewMessage(message)) return ViewMessage(message, lParam);
    switch (message) {
    case WM_CREATE:
        MenuBarHeight = GetSystemMetrics(SM_CYMENU);
        return 0;
    case UM_INITIALISE:
        StartupStage2();
        return 0;
    case UM_CONFIG_LOADED:
        StartupStage3();
        return 0;
    case UM_OPERATIONAL_ERROR:
        ShowOperationalError(reinterpret_cast<OperationalErrorBlock*>(lParam));
        return 0;
    case UM_SHOW_STATUS:
        ShowStatusText(0);
        return 0;
    case UM_FONT_HEIGHT: // a window of the program: the height of the font it draws with
        return MainxFontHeight(reinterpret_cast<HWND>(wParam));
    case UM_STATUS_TEXT: // a text for the status line until its counts next change
        if (StatusLine) SetWindowTextA(StatusLine, reinterpret_cast<const char*>(lParam));
        CSFreeMem(reinterpret_cast<void*>(lParam));
        return 0;
    case UM_DEBUG_LINES:
        DebugTakeLines(reinterpret_cast<char*>(lParam));
        return 0;
    case UM_TALK_RECEIVED:
        TalkLineReceived(reinterpret_cast<void*>(lParam));
        return 0;
    case UM_PEER_NOTICE:
        PeerNoticeTaken(wParam, lParam);
        return 0;
    case UM_USERID_PROMPT:
        ShowUseridDialog(reinterpret_cast<Location*>(lParam));
        return 0;
    case UM_DIALOG_START:
        MainxDialogStart(wParam, lParam);
        return 0;
    case UM_DIALOG_SHOW:
        MainxDialogShow(wParam, lParam);
        return 0;
    case UM_DLGDEF_CHANGES:
        DlgDefTakeChanges();
        return 0;
    case UM_HTTP_DIALOG_REFRESHED:
        if (MainxDialogOpen(reinterpret_cast<DialogWords*>(lParam)))
            HttpDialogRefreshed(reinterpret_cast<DialogWords*>(lParam), 0);
        return 0;
    case UM_HTTP_NEW_DIALOG:
        HttpCreateDialog(reinterpret_cast<void*>(lParam));
        return 0;
    case UM_EXPORT_NEXT:
        AutoExportRun(MainxNow());
        return 0;
    case UM_LOCATIONS_CHANGED:
        FillLocationView();
        return 0;
    case UM_GET_MENU_ITEM:
        return MenuItemText(wParam, reinterpret_cast<char*>(lParam));
    case UM_PRINT_MEASURE:
    case UM_PRINT_PAGE:
    case UM_PRINT_END:
        return MainPrintMessage(message, reinterpret_cast<PrintJob*>(lParam));
    case WM_SIZE:
        MainxSize(window);
        break;
    case WM_ACTIVATE:
        ActiveWindow = LOWORD(wParam) != WA_INACTIVE ? window : nullptr;
        break;
    case WM_SETFOCUS:
        if (LocationView) SetFocus(LocationView);
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    case WM_CLOSE:
        MainClose();
        return 0;
    case WM_SETTINGCHANGE:
    case WM_DISPLAYCHANGE:
        ScreenLayout();
        break;
    case WM_CONTEXTMENU: {
        DefWindowProcA(window, message, wParam, lParam);
        POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ShowPopupMenu(p, reinterpret_cast<HWND>(wParam));
        return 0;
    }
    case WM_INITMENU:
        MainMenuInit();
        break;
    case WM_TIMER:
        if (wParam == MAIN_TIMER) MainTimerTick();
        if (wParam == VIEW_NOTICE_TIMER) ViewNoticeTimer();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == RES_VIEW && HIWORD(wParam) == LBN_DBLCLK) {
            PostMessageA(window, WM_COMMAND, CMD_OPEN, 0);
            return 0;
        }
        MainxCommand(LOWORD(wParam), wParam);
        return 0;
    case WM_DRAWITEM:
        if (wParam == RES_VIEW) return ViewDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        break;
    case WM_NOTIFY: {
        // A double click on a tree item's label or icon opens it (the view's procedure in front
        // of the tree's posts the command); one on its button, or beside it, is the tree's.
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->idFrom == RES_VIEW &&
            (hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDINGW))
            ViewItemExpanding(
                reinterpret_cast<void*>(reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew.lParam));
        break;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// What a reply reader asks of the GUI thread for a peer copy: a location for a partner not
// known yet (the template is the reader's block), or the configuration written.
void PeerNoticeTaken(WPARAM kind, LPARAM block) {
    auto* tmpl = reinterpret_cast<Location*>(block);
    if (kind == PEER_NOTICE_ADD_LOCATION && tmpl) {
        // A partner that monitors through several messages before this one is taken is added
        // once: the key then exists and AddLocation refuses it.
        if (!FindLocation(tmpl->qmName, tmpl->monitorQueue)) AddLocation(tmpl);
    } else if (kind == PEER_NOTICE_SAVE) {
        WriteConfigFile();
    }
    if (tmpl) CSFreeMem(tmpl);
}
