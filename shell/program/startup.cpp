// The program's entry and exit: stage 1 of start-up (the configuration directory, the first
// command-line pass, the main window with its status line, accelerators and timer), stages 2
// and 3 in the main window, the message loop with the dialog keys, and the ordered shutdown.
#include "shell.h"

#include <commctrl.h>
#include <shellapi.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "apiex.h"
#include "autoexport.h"
#include "cfgfile.h"
#include "cmdline.h"
#include "colours.h"
#include "csfile.h"
#include "csmem.h"
#include "cssettings.h"
#include "cstrace.h"
#include "event.h"
#include "jxthread.h"
#include "listctl.h"
#include "netanal.h"
#include "netdef.h"
#include "networker.h"
#include "pcfdlg.h"
#include "prefs.h"
#include "prf.h"
#include "printfile.h"
#include "savedefs.h"
#include "shellres.h"
#include "winutil.h"

// MainWindow, ProgramState, ConfigPath and LocationPopup are cssettings.h's.
int LoopEnded = 0;
int32_t StartTime = 0;
HMENU MainMenu = nullptr;
HACCEL MainAccelerators = nullptr;


HBRUSH ViewBrushes[8]; // GUI thread: made at start-up, deleted at the end

namespace {

HINSTANCE Instance = nullptr;
HICON Icons[3];
struct BitmapEntry {
    int id;
    HBITMAP bitmap;
};
BitmapEntry Bitmaps[RES_BITMAP_LAST - RES_BITMAP_FIRST + 1];
static_assert(sizeof(Bitmaps) / sizeof(Bitmaps[0]) == 52, "the bitmap table holds 501 to 552");

int32_t StartxNow() {
    return static_cast<int32_t>(time(nullptr));
}

// Whether a location thread of that state is waited for at the end: one running or starting,
// unless it is in its connect call, which nothing can cut short.
bool StartxWaitedFor(uint16_t state) {
    return (state & (LT_RUNNING | LT_START_ASKED)) && !(state & LT_IN_CONNECT);
}

// Whether the location's threads are gone, their end messages taken too (they name it).
bool StartxLocationIdle(const Location* l) {
    return !(l->putState & (LT_RUNNING | LT_START_ASKED)) &&
           !(l->getState & (LT_RUNNING | LT_START_ASKED)) && l->endMessages <= 0;
}

// Every location's threads that are waited for: ended, with their end messages taken.
bool StartxThreadsEnded() {
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        auto* l = reinterpret_cast<Location*>(n);
        if (StartxWaitedFor(l->putState) || StartxWaitedFor(l->getState) || l->endMessages > 0)
            return false;
    }
    return true;
}

void StartxDeleteMenuItem(HMENU menu, UINT id) {
    DeleteMenu(menu, id, MF_BYCOMMAND);
}

// The combo box that is the window, or holds it as its edit, while its drop-down list is open;
// null otherwise.
HWND StartxDroppedCombo(HWND w) {
    for (int i = 0; w && i < 2; ++i, w = GetParent(w)) {
        char cls[16] = "";
        GetClassNameA(w, cls, sizeof(cls));
        if (_stricmp(cls, "ComboBox") == 0)
            return SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0) ? w : nullptr;
    }
    return nullptr;
}

// Alt with a letter or a digit is a dialog action's mnemonic; every other Alt key (Alt+Down
// opening a drop-down list, Alt+F4, the Alt key itself) is the window's.
bool StartxIsMnemonic(WPARAM key) {
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z');
}

// The dialog keys of the message loop for a window other than the main window.
bool StartxDialogKey(MSG* msg) {
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return false;
    bool down = msg->message == WM_KEYDOWN;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    switch (msg->wParam) {
    case VK_TAB:
        if (down) PCFTabField(ActiveWindow, GetKeyState(VK_SHIFT) < 0 ? 0 : 1, ctrl ? 1 : 0);
        return true;
    case VK_RETURN:
    case VK_ESCAPE:
        // An open drop-down list takes Enter (its choice) and Esc (closing it), as its combo
        // box's own keys: its edit hands them on to nobody.
        if (HWND combo = down ? StartxDroppedCombo(msg->hwnd) : nullptr) {
            SendMessageA(combo, WM_KEYDOWN, msg->wParam, 0);
            return true;
        }
        if (msg->wParam == VK_RETURN) {
            if (down) PCFIssueDefaultAction(ActiveWindow, nullptr);
            return true;
        }
        if (!(AppOptions.po & PO_ESC_ENDS_DIALOG)) return false;
        if (down) PostMessageA(ActiveWindow, WM_CLOSE, 0, 0);
        return true;
    case VK_END:
        if (!ctrl || !down) return false;
        PCFTabField(ActiveWindow, 1, 2);
        return true;
    case VK_HOME:
        if (!ctrl || !down) return false;
        PCFTabField(ActiveWindow, 0, 2);
        return true;
    case VK_F5:
        if (!down) return false;
        PCFIssueDefaultAction(ActiveWindow, nullptr);
        return true;
    default:
        return false;
    }
}

bool StartxIsObjectDialog(HWND window) {
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->window == window) return true;
    return false;
}

// The accelerators of the main window that reach it from any window: the network window's
// panes (Alt or Ctrl with a digit), keys no field takes. The others belong to the main window
// and its children only, so that Ctrl+A or Ctrl+D in another window's field stays there.
bool StartxAnyWindowCommand(WORD command) {
    return (command >= 630 && command <= 639) || command == 666 || command == 667 ||
           command == 676 || command == 677;
}

HACCEL StartxAnyWindowAccelerators(HACCEL all) {
    int n = all ? CopyAcceleratorTableA(all, nullptr, 0) : 0;
    if (n <= 0) return nullptr;
    auto* rows = static_cast<ACCEL*>(CSGetMem(sizeof(ACCEL) * static_cast<size_t>(n)));
    if (!rows) return nullptr;
    n = CopyAcceleratorTableA(all, rows, n);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        if (StartxAnyWindowCommand(rows[i].cmd)) rows[kept++] = rows[i];
    HACCEL any = kept ? CreateAcceleratorTableA(rows, kept) : nullptr;
    CSFreeMem(rows);
    return any;
}

HACCEL AnyWindowAccelerators = nullptr; // GUI thread: made with MainAccelerators

int StartxMessageLoop() {
    MSG msg;
    BOOL got;
    while ((got = GetMessageA(&msg, nullptr, 0, 0)) != 0 && got != -1)
        HandleLoopMessage(&msg);
    return got == -1 ? 0 : static_cast<int>(msg.wParam);
}

void StartxAfterLoop() {
    LoopEnded = 1;
    // The background worker has 5 seconds to end, looked at often: it is usually gone at once.
    for (int i = 0; i < 500 && (ProgramState & PROGRAM_WORKER_RUNNING); ++i)
        Sleep(10);
    // A forced quit may leave location threads running: they end before anything is freed.
    WaitForLocationThreads(LOCATION_END_WAIT_MS);
    // A thread still in its connect call (or one that did not end in time) may go on using its
    // location and whatever else the program holds: nothing is freed then, the process's end
    // takes it all (the configuration has been written).
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        if (!StartxLocationIdle(reinterpret_cast<Location*>(n))) return;
    int keepNodes = 1;
    CSTreeNode* tree = LocationTree;
    for (CSTreeNode *n = CSTreeFirst(tree), *next; n; n = next) {
        next = n->next;
        DeleteLocation(reinterpret_cast<Location*>(n), &keepNodes);
    }
    LocationTreeLock();
    LocationTree = nullptr;
    LocationTreeUnlock();
    for (CSTreeNode *n = CSTreeFirst(tree), *next; n; n = next) {
        next = n->next;
        CSFreeMem(n);
    }
    DlgDefFreeAll();
    FreeProfile();
    FreeAuthorities();
    for (HBRUSH& b : ViewBrushes) {
        if (b) DeleteObject(b);
        b = nullptr;
    }
    for (ColourEntry& c : ColourTable) {
        if (c.brush) DeleteObject(c.brush);
        c.brush = nullptr;
    }
    if (DataFont) DeleteObject(DataFont);
    DataFont = nullptr;
    CSFreeMem(ConfigPath);
    ConfigPath = nullptr;
    if (CSTraceOn) CSTraceClose();
    CSTerm();
}

} // namespace

void HandleLoopMessage(MSG* msg) {
    for (ModelessEntry* e = ModelessList; e; e = e->next)
        if (e->dialogKeys && IsDialogMessageA(e->window, msg)) return;
    bool mainWindows = msg->hwnd && (msg->hwnd == MainWindow || IsChild(MainWindow, msg->hwnd));
    HACCEL keys = mainWindows ? MainAccelerators : AnyWindowAccelerators;
    if (keys && TranslateAcceleratorA(MainWindow, keys, msg)) return;
    TranslateMessage(msg);
    if (ActiveWindow == MainWindow) {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_F9)
            PostMessageA(MainWindow, WM_COMMAND, CMD_APIEX, 0);
    } else if (ActiveWindow) {
        if (msg->message == WM_SYSKEYDOWN && StartxIsMnemonic(msg->wParam) &&
            StartxIsObjectDialog(ActiveWindow)) {
            PCFIssueAction(static_cast<int>(msg->wParam));
            return;
        }
        if (StartxDialogKey(msg)) return;
    }
    DispatchMessageA(msg);
}

void LoadMainAccelerators(HINSTANCE instance) {
    MainAccelerators = LoadAcceleratorsA(instance, "TARVOACCEL");
    if (AnyWindowAccelerators) DestroyAcceleratorTable(AnyWindowAccelerators);
    AnyWindowAccelerators = StartxAnyWindowAccelerators(MainAccelerators);
}

void PruneDebugMenus(HMENU menu) {
    if (!SwitchDebug && !SwitchDebugMenus) StartxDeleteMenuItem(menu, CMD_DEBUG_WINDOW);
    if (!(SwitchMonitorMenus && SwitchDebug)) {
        StartxDeleteMenuItem(menu, CMD_SINGLE_MONITOR);
        StartxDeleteMenuItem(menu, CMD_DUAL_MONITOR);
    }
}

void PruneDisabledCommands(HMENU menu) {
    for (int i = 0; i < DisabledCommandCount(); ++i)
        DeleteMenu(menu, static_cast<UINT>(DisabledCommand(i)), MF_BYCOMMAND);
    for (int pos = GetMenuItemCount(menu) - 1; pos >= 0; --pos) {
        HMENU sub = GetSubMenu(menu, pos);
        // The menus rebuilt on every opening keep their place.
        if (sub && pos != 1 && pos != WindowMenuPosition && PruneMenu(sub) == 0) {
            DeleteMenu(menu, static_cast<UINT>(pos), MF_BYPOSITION);
            for (int* p : {&WindowMenuPosition, &ViewMenuPosition}) {
                if (*p == pos)
                    *p = 0;
                else if (*p > pos)
                    (*p)--;
            }
        }
    }
}

HBITMAP ResourceBitmap(int id) {
    for (const BitmapEntry& b : Bitmaps)
        if (b.id == id) return b.bitmap;
    return nullptr;
}

bool WaitForLocationThreads(DWORD limitMs) {
    DWORD start = GetTickCount();
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        EndPutThread(reinterpret_cast<Location*>(n));
    while (!StartxThreadsEnded()) {
        if (GetTickCount() - start >= limitMs) return false;
        // The threads' end messages are answered here as the loop would (each ends the other
        // side); the wait is for those messages, not a fixed time.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == MainWindow && msg.message >= UM_LOCATION_CONNECTED &&
                msg.message <= UM_LOCATION_CHANGED) {
                auto* l = reinterpret_cast<Location*>(msg.lParam);
                if (msg.message == UM_PUT_THREAD_ENDED || msg.message == UM_GET_THREAD_ENDED) {
                    if (msg.message == UM_PUT_THREAD_ENDED && (l->getState & LT_RUNNING))
                        EndGetThread(l);
                    if (msg.message == UM_GET_THREAD_ENDED && (l->putState & LT_RUNNING))
                        EndPutThread(l);
                    LocationEndMessageTaken(l);
                }
                continue;
            }
            if (msg.message == UM_OPERATIONAL_ERROR && msg.hwnd == MainWindow) {
                auto* block = reinterpret_cast<OperationalErrorBlock*>(msg.lParam);
                if (block->location) InterlockedDecrement(&block->location->requestsElsewhere);
                CSFreeMem(block);
                continue;
            }
            if (msg.message == UM_DEBUG_LINES) {
                CSFreeMem(reinterpret_cast<void*>(msg.lParam));
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}

int TarvoMain(HINSTANCE instance, int argc, char** argv) {
    StartTime = StartxNow();
    GuiThreadId = GetCurrentThreadId();
    ShellInstallHooks();
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterListControls(instance);
    Instance = instance;
    CmdLineSetArguments(argc, argv);

    ConfigPath = static_cast<char*>(CSGetMem(CONFIG_PATH_SIZE));
    if (!ConfigPath) {
        StartxAfterLoop();
        return 0;
    }
    char dirText[256] = "";
    if (const char* env = getenv("TARVOCFG")) {
        snprintf(dirText, sizeof(dirText), "%s", env);
        size_t n = strlen(dirText);
        while (n > 1 && (dirText[n - 1] == ' ' || dirText[n - 1] == '\\'))
            dirText[--n] = 0;
    } else {
        char self[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, self, sizeof(self));
        if (n >= sizeof(self)) n = 0;
        self[n] = 0;
        char* cut = nullptr;
        for (char* p = self; *p; ++p)
            if (*p == '\\' || *p == ':') cut = p + 1;
        if (cut)
            *cut = 0;
        else
            self[0] = 0;
        snprintf(dirText, sizeof(dirText), "%s", self);
    }
    bool valid = ParseCommandLine(0, dirText, sizeof(dirText)) != 0;
    if (valid) {
        char dir[MAX_PATH];
        if (SplitConfigPath(dirText, dir, sizeof(dir), ConfigPath, CONFIG_PATH_SIZE)) {
            MessageBoxA(nullptr, "The configuration path is too long.", "Parameter error",
                        MB_OK | MB_ICONWARNING);
            StartxAfterLoop();
            return 0;
        }
        CSSetConfigDir(dir);
        if (SwitchTrace) CSTraceOpen();
        if (SwitchExport) {
            ExportLocations();
            PostQuitMessage(0);
        }
    }
    if (valid && !SwitchExport) {
        ViewBrushes[0] = CreateSolidBrush(RGB(192, 192, 192));
        ViewBrushes[1] = CreateSolidBrush(RGB(0, 0, 0));
        ViewBrushes[2] = CreateSolidBrush(RGB(255, 255, 255));
        ViewBrushes[3] = CreateSolidBrush(RGB(0, 0, 255));
        ViewBrushes[4] = CreateSolidBrush(RGB(255, 0, 0));
        ViewBrushes[5] = CreateSolidBrush(RGB(128, 128, 0));
        ViewBrushes[6] = CreateSolidBrush(RGB(0, 255, 0));
        ViewBrushes[7] = CreateSolidBrush(RGB(0, 255, 255));
        const struct {
            int id;
            const char* what;
        } icons[] = {{RES_ICON_MAIN, "LoadIcon(IDI_MAIN)"},
                     {RES_ICON_SUB, "LoadIcon(IDI_SUB)"},
                     {RES_ICON_MAIN_ERROR, "LoadIcon(IDI_MAIN_ERROR)"}};
        for (int i = 0; i < 3; ++i) {
            Icons[i] = LoadIconA(instance, MAKEINTRESOURCEA(icons[i].id));
            if (!Icons[i]) {
                ShowLastError(icons[i].what);
                return 0;
            }
        }
        WNDCLASSA wc = {};
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = MainWndProc;
        wc.cbWndExtra = 4;
        wc.hInstance = instance;
        wc.hIcon = Icons[0];
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszMenuName = "TARVOMenu";
        wc.lpszClassName = "TARVO";
        if (!RegisterClassA(&wc)) return 0;
        ScreenLayout();
        for (int id = RES_BITMAP_FIRST; id <= RES_BITMAP_LAST; ++id) {
            HBITMAP b = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
            if (!b) {
                char text[40];
                snprintf(text, sizeof(text), "Loadbitmap of %d", id);
                ShowLastError(text);
                return 0;
            }
            Bitmaps[id - RES_BITMAP_FIRST] = {id, b};
        }
        MainMenu = LoadMenuA(instance, "TARVOMenu");
        if (!MainMenu) {
            ShowLastError("LoadMenu(Main) failed");
            StartxAfterLoop();
            return 0;
        }
        PruneDebugMenus(MainMenu);
        const RECT& p = ScreenMetrics.primary;
        int w = (p.right - p.left) / 3, h = (p.bottom - p.top) / 3;
        MainWindow = CreateWindowA("TARVO", "Brevane JX Administrator",
                                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, (p.right - p.left) - w, 0,
                                   w, h, nullptr, MainMenu, instance, nullptr);
        if (!MainWindow) return 0;
        StatusLine = CreateWindowA("EDIT", "Initialising...", WS_CHILD | WS_VISIBLE | ES_READONLY,
                                   0, 0, 0, 0, MainWindow, reinterpret_cast<HMENU>(RES_STATUS_LINE),
                                   instance, nullptr);
        if (!StatusLine) {
            ShowLastError("CreateWindow failed");
            StartxAfterLoop();
            return 0;
        }
        LoadMainAccelerators(instance);
        SetTimer(MainWindow, MAIN_TIMER, 1000, nullptr);
        if (!PostMessageA(MainWindow, UM_INITIALISE, 0, 0))
            ShowLastError("Post UM_INITIALISE failed");
    }
    int result = StartxMessageLoop();
    StartxAfterLoop();
    return result;
}

void StartupStage2() {
    static char buffer[1024];
    // One message for the file's problems, once its profile is read too (stage 3).
    CfgRecoverCutSave();
    ConfigProblemsWithProfile = true;
    LoadLocationsFile(buffer);
    ConfigProblemsWithProfile = false;
    HMENU popupMenu = LoadMenuA(Instance, "MAINMENU");
    LocationPopup = popupMenu ? GetSubMenu(popupMenu, 0) : nullptr;
}

void StartupStage3() {
    SetWindowTextA(StatusLine, "");
    ReadProfile(0);
    PrefParseSoundTimes();
    EventSetRateInterval(Profile.eventSlotLength);
    if (!Profile.font.faceName[0]) GetWindowFontSpec(MainWindow, &Profile.font);
    CreateLocationView(MainWindow);
    if (DisabledCommandCount()) {
        PruneDisabledCommands(MainMenu);
        DrawMenuBar(MainWindow);
    }
    ConsoleAdd(0, nullptr, CONSOLE_CUMULATIVE, nullptr, 100006, 10, nullptr, 0, nullptr);
    ParseCommandLine(1);
    SetWindowFontAll(&Profile.font, MainWindow);
    CreateDataFont(&DataFont, &Profile.npfont, DialogFont);
    PrintUseFilePrinter();
    ColourMakeBrushes();
    ColourViewApply();
    if (Profile.mainWindow.cx > 0 && Profile.mainWindow.cy > 0)
        MoveWindow(MainWindow, Profile.mainWindow.x, Profile.mainWindow.y, Profile.mainWindow.cx,
                   Profile.mainWindow.cy, TRUE);
    FillLocationView();
    if (AppOptions.settings & SET_SAVE_OBJECTS) ReadNetworkDefinitions();
    // The first check starts the threads of the locations that connect at once, before the
    // window shows: each start costs the GUI thread a while, which the operator, once the window
    // is there, would wait for.
    CheckTime = StartxNow();
    CheckLocations(1);
    SetFocus(LocationView);
    ShowWindow(MainWindow, SW_SHOW);
    {
        RECT r;
        GetClientRect(MainWindow, &r);
        SendMessageA(MainWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.right, r.bottom));
    }
    ApiExSetFontColours(DataFont, DialogFont, ColourTable);
    StartBackgroundWorker();
    StartAutoEvents();
    if (AppOptions.po & PO_NETWORK_AUTO_START) VerifyWindow();
    StartAutoDialogs(!SwitchNoAutoStart && !(AppOptions.po & PO_NO_AUTOSTART_PREDEFINED),
                     SwitchDialogName[0] ? SwitchDialogName : nullptr);
    AutoExportWakeTime();
    ShowStatusText(1);
    if (SwitchScriptCommand) RunScriptCommandOption(SwitchScriptCommand);
}

void RunScriptCommandOption(const char* value) {
    const char* comma = strchr(value, ',');
    char text[200];
    if (!comma) {
        CmdLineMessage("The -M option should be of the form <QMName>,<JXSC Command>");
        return;
    }
    char qmName[LOC_NAME];
    int length = static_cast<int>(comma - value);
    snprintf(qmName, sizeof(qmName), "%.*s", length < 48 ? length : 48, value);
    Location* l = FindQueueManager(qmName);
    if (!l) {
        snprintf(text, sizeof(text), "Can not find QM '%s' identified in the -M parameter", qmName);
        CmdLineMessage(text);
        return;
    }
    DialogWords* dialog = DoAction(nullptr, l, CMD_JXSC);
    if (!dialog || !dialog->commandWindow) {
        snprintf(text, sizeof(text), "Cannot open the JXSC window for '%s'", qmName);
        CmdLineMessage(text);
        return;
    }
    SetWindowTextA(dialog->commandWindow, comma + 1);
}

void MainClose() {
    if (ProgramState & PROGRAM_ENDING) {
        PostQuitMessage(0);
        return;
    }
    RECT r;
    GetWindowRect(MainWindow, &r);
    Profile.mainWindow = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    // The network window asks about its layout first, so that the answer is saved.
    if (CurrentVerifyWindow) SendMessageA(CurrentVerifyWindow->mainWindow, WM_CLOSE, 0, 0);
    DlgDefSaveAll();
    if (WriteConfigFile() != 0) return;
    WriteNetworkDefinitions();
    __atomic_fetch_or(&ProgramState, PROGRAM_ENDING, __ATOMIC_SEQ_CST);
    StopBackgroundWorker();
    CheckTime = StartxNow();
    CheckLocations(0);
    ShowStatusText(0);
    if (CheckCounts.active == 0) PostQuitMessage(0);
}

namespace {

// The first two monitors the system reports, and how many there are.
struct MonitorWalk {
    int seen;
    RECT first;
    RECT second;
};

BOOL CALLBACK StartxMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* walk = reinterpret_cast<MonitorWalk*>(data);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(monitor, &info)) {
        if (walk->seen == 0) walk->first = info.rcMonitor;
        if (walk->seen == 1) walk->second = info.rcMonitor;
    }
    walk->seen++;
    return TRUE;
}

bool StartxSameRect(const RECT& a, const RECT& b) {
    return memcmp(&a, &b, sizeof(RECT)) == 0;
}

// Where an open dialog goes when the screen layout changes: the rectangle of the saved
// definition it was opened from, else that of its kind's settings, the one kept for several
// monitors while several are in use, fitted to a monitor; false when it keeps its place.
bool StartxReplacement(const DialogWords* d, bool several, WindowBox* box) {
    RECT now;
    if (!GetWindowRect(d->window, &now)) return false;
    box->cx = now.right - now.left;
    box->cy = now.bottom - now.top;
    const int32_t* place = nullptr;
    bool sized = true;
    if (d->definition) {
        const int32_t* r = DlgDefActiveState(d->definition)->place + (several ? 4 : 0);
        if (r[0] != DLGDEF_NOT_SET && r[1] != DLGDEF_NOT_SET) place = r;
    }
    if (place) {
        box->x = place[0];
        box->y = place[1];
        // A definition may keep the position alone: the dialog keeps its size then.
        sized = place[2] != DLGDEF_NOT_SET && place[3] != DLGDEF_NOT_SET && place[2] > 0 &&
                place[3] > 0;
        if (sized) {
            box->cx = place[2];
            box->cy = place[3];
        }
    } else {
        const DialogSettings* s = d->settings;
        if (!s || !(s->displayFlags & (DLGS_POSITION_SAVED | DLGS_SIZE_SAVED))) return false;
        *box = several ? WindowBox{s->x2, s->y2, s->cx2, s->cy2}
                       : WindowBox{s->x, s->y, s->cx, s->cy};
    }
    ClampToMonitor(box, true, sized);
    return true;
}

} // namespace

void ReplaceOpenDialogs() {
    bool several = ScreenMetrics.monitorCount > 1;
    for (DialogWords* d = OpenDialogList; d; d = d->next) {
        WindowBox box;
        if (d->window && StartxReplacement(d, several, &box))
            SetWindowPos(d->window, nullptr, box.x, box.y, box.cx, box.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void ScreenLayout() {
    CSScreenMetrics before = ScreenMetrics;
    CSScreenMetrics& m = ScreenMetrics;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &m.primary, 0);
    if (m.primary.right == 0 && m.primary.bottom == 0)
        m.primary = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    m.realMonitorCount = m.monitorCount = GetSystemMetrics(SM_CMONITORS);
    if (m.monitorCount < 2) {
        m.virtualScreen = m.primary;
    } else {
        int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        m.virtualScreen = {x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                           y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    MonitorWalk walk = {};
    EnumDisplayMonitors(nullptr, nullptr, StartxMonitor, reinterpret_cast<LPARAM>(&walk));
    if (walk.seen >= 1) m.primary = walk.first;
    // No second monitor leaves no stale rectangle behind for placement to pick.
    m.second = walk.seen >= 2 ? walk.second : RECT{};
    bool changed = m.monitorCount != before.monitorCount ||
                   !StartxSameRect(m.virtualScreen, before.virtualScreen) ||
                   !StartxSameRect(m.primary, before.primary) ||
                   !StartxSameRect(m.second, before.second);
    m.layoutChanged = 0;
    m.countForced = 0;
    if (changed && !(AppOptions.po2 & PO2_NO_DUAL_MONITOR_ADJUST)) ReplaceOpenDialogs();
}

void ForceMonitorCount(int count) {
    if (count > ScreenMetrics.realMonitorCount) return;
    ScreenMetrics.monitorCount = count;
    ScreenMetrics.countForced = 1;
    ReplaceOpenDialogs();
}

void ExportLocationLine(Location* location, FILE* out, char separator) {
    auto quoted = [out](const char* text) {
        fputc('"', out);
        for (const char* p = text; *p; ++p) {
            if (*p == '"') fputc('"', out);
            fputc(*p, out);
        }
        fputc('"', out);
    };
    quoted(location->qmName);
    fputc(separator, out);
    quoted(location->locationName);
    fputc(separator, out);
    char conname[300] = "";
    if (location->clientChannel) {
        JXCD cd;
        memset(&cd, 0, sizeof(cd));
        JXSCO* ssl = nullptr;
        if (ConvertDataJXCD(&ssl, location, &cd) == 0)
            snprintf(conname, sizeof(conname), "%.*s", static_cast<int>(sizeof(cd.ConnectionName)),
                     cd.ConnectionName);
        for (size_t n = strlen(conname); n > 0 && conname[n - 1] == ' ';)
            conname[--n] = 0;
    }
    quoted(conname);
    fputc('\n', out);
}

int ExportLocations() {
    const char* title = "Export Definitions";
    char text[MAX_PATH + 80];
    if (FILE* probe = fopen(SwitchExportFile, "r")) {
        fclose(probe);
        char question[MAX_PATH + 60];
        snprintf(question, sizeof(question), "export to '%s', it already exists. Overwrite ",
                 SwitchExportFile);
        if (ConfirmAction(question, false, "") != IDYES) return 1;
    }
    // The configuration is read first: a missing one is a failure, and the target is then
    // left as it was.
    ReadProfile(1);
    if (GetFileAttributesA(ConfigPath) == INVALID_FILE_ATTRIBUTES || ReadConfigFile(1) != 0) {
        snprintf(text, sizeof(text), "Can not read the configuration file '%s'.", ConfigPath);
        MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING);
        return 1;
    }
    std::string temporary = std::string(SwitchExportFile) + "_tmp";
    FILE* out = fopen(temporary.c_str(), "wb");
    if (!out) {
        snprintf(text, sizeof(text), "Can not open file '%s'.", SwitchExportFile);
        MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING);
        return 1;
    }
    char separator = Profile.csvsep ? Profile.csvsep : ',';
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
        ExportLocationLine(reinterpret_cast<Location*>(n), out, separator);
    const char* failed = nullptr;
    if (CSCloseDurable(out) != 0 ||
        CSReplaceFile(temporary.c_str(), SwitchExportFile, nullptr, false, &failed) != 0) {
        DeleteFileA(temporary.c_str());
        snprintf(text, sizeof(text), "Can not open file '%s'.", SwitchExportFile);
        MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING);
        return 1;
    }
    snprintf(text, sizeof(text), "Definitions exported to '%s'", SwitchExportFile);
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONINFORMATION);
    return 0;
}

HINSTANCE(WINAPI* HelpShellExecute)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) = ShellExecuteA;

void ShowHelp() {
    const char* document = Profile.hlp;
    char text[MAX_PATH + 200];
    if (!document[0]) {
        MessageBoxA(nullptr, "Please fill in the help file location in the preferences dialog",
                    "Missing file specification", MB_OK | MB_ICONWARNING);
        return;
    }
    FILE* probe = fopen(document, "rb");
    if (!probe) {
        snprintf(text, sizeof(text),
                 "File '%s' can not be opened. \nPlease update the help file location in the "
                 "preferences dialog",
                 document);
        MessageBoxA(nullptr, text, "Can not open file", MB_OK | MB_ICONWARNING);
        return;
    }
    fclose(probe);
    // The document is opened by the shell's "open" verb: no command interpreter ever sees
    // its name.
    auto rc = reinterpret_cast<INT_PTR>(
        HelpShellExecute(nullptr, "open", document, nullptr, nullptr, SW_SHOWNORMAL));
    if (rc <= 32) {
        char reason[200];
        FormatLastErrorText(GetLastError(), reason, sizeof(reason));
        snprintf(text, sizeof(text), "%s\n\n%s", document, reason);
        MessageBoxA(nullptr, text, "Error Issuing Command", MB_OK | MB_ICONWARNING);
    }
}
