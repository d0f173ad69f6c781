// The exerciser window: its class, its creation at the remembered placement, its set-up with
// the worker thread and the dynamic dialog, and its window procedure, which hands each message
// to the part that owns it. The record lives until both the window and the worker are done.
#include "apiex.h"
#include "apiexint.h"

#include "cs.h"
#include "csprofile.h"
#include "dyndlg.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

ApiExState* ApiExWindowList = nullptr;

namespace {

constexpr const char* AXW_CLASS = "APIEX";
constexpr const char* AXW_TITLE = "Brevane JX API Exerciser";
constexpr int AXW_DEFAULT_SIZE = 700;
// How long a call runs before the window shows it running, and how often the window looks
// while calls come: one timer for a run of calls, not one set and killed for each.
constexpr UINT_PTR AXW_START_TIMER = 1;
constexpr DWORD AXW_START_DELAY_MS = 200;
constexpr UINT AXW_START_TICK_MS = 50;

bool AxwRegistered = false;

bool AxwRegister(HINSTANCE instance) {
    if (AxwRegistered) return true;
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.cbWndExtra = 4;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(3));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = AXW_CLASS;
    wc.lpfnWndProc = ApiExWndProc;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    WNDCLASSA view = {};
    view.style = CS_HREDRAW | CS_VREDRAW;
    view.lpfnWndProc = ApiExBufferWndProc;
    view.cbWndExtra = 4;
    view.hInstance = instance;
    view.hCursor = LoadCursor(nullptr, IDC_ARROW);
    view.lpszClassName = APIEX_BUFFER_CLASS;
    if (!RegisterClassA(&view) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        UnregisterClassA(AXW_CLASS, instance);
        return false; // the next window tries again
    }
    AxwRegistered = true;
    return true;
}

void AxwError(const char* text, const char* title) {
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING);
}

// The oldest open window keeps the remembered placement.
void AxwPlacementChanged(ApiExState* state) {
    if (state->next || IsIconic(state->window)) return;
    Profile.placements[PRF_DLGAPIEX] = {state->x, state->y, state->width, state->height};
}

void AxwTakeRect(ApiExState* state) {
    RECT r;
    if (!GetWindowRect(state->window, &r)) return;
    // The outer rectangle: the placement opens a window where this one stands.
    state->x = r.left;
    state->y = r.top;
    state->width = r.right - r.left;
    state->height = r.bottom - r.top;
}

void AxwUnlink(ApiExState* state) {
    if (state->previous)
        state->previous->next = state->next;
    else if (ApiExWindowList == state)
        ApiExWindowList = state->next;
    if (state->next) state->next->previous = state->previous;
    state->next = state->previous = nullptr;
}

bool AxwQueueEnd(ApiExState* state) {
    if (state->endQueued || !state->queue) return true;
    ApiExRequest end = {};
    end.verb = APIEX_END;
    if (ApiExQueuePut(state->queue, &end)) return false;
    state->endQueued = true;
    return true;
}

void AxwSetup(HWND window, int width, int height) {
    auto* state = static_cast<ApiExState*>(CSGetMem(sizeof(ApiExState)));
    if (!state) {
        AxwError("Error getting storage", "Error Message");
        DestroyWindow(window);
        return;
    }
    memset(state, 0, sizeof(*state));
    InitializeCriticalSection(&state->postGuard);
    state->windowOpen = 1;
    state->holders = 1; // the window's; the worker takes its own when it starts
    state->next = ApiExWindowList;
    if (ApiExWindowList) ApiExWindowList->previous = state;
    ApiExWindowList = state;
    state->window = window;
    state->width = width;
    state->height = height;
    ApiExInitConnections(state->connections);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));

    state->queue = static_cast<ApiExQueue*>(CSGetMem(sizeof(ApiExQueue)));
    if (!state->queue) {
        AxwError("Error getting storage", "Error Message");
        DestroyWindow(window);
        return;
    }
    ApiExQueueInit(state->queue);
    InterlockedIncrement(&state->holders);
    if (!CSCreateThread(ApiExWorkerThread, state, nullptr)) {
        InterlockedDecrement(&state->holders);
        ApiExQueueTerm(state->queue);
        CSFreeMem(state->queue);
        state->queue = nullptr;
        AxwError("Error Creating Waiting Thread", "Error Message");
        DestroyWindow(window);
        return;
    }

    int rc = DDCreate(window, ApiExPages, DD_CREATE_ROUTED, &state->dialog);
    if (rc) {
        char text[120];
        snprintf(text, sizeof(text), "Error creating dynamic dialog RC(%d) LastError(%d)", rc,
                 static_cast<int>(GetLastError()));
        AxwError(text, "Dynamic Dialog Error");
        SetLastError(0);
        state->dialog = nullptr;
        ShowWindow(window, SW_SHOW);
        return;
    }
    ApiExIndexFields(state);
    for (bool& shown : state->pageShown)
        shown = true; // the dialog starts with every page
    if (HFONT font = ApiExFont()) DDSetFont(state->dialog, font);
    ApiExSetColours(state);
    state->bufferWindow = ApiExField(state, AXC_BUFFER_VIEW);
    if (state->bufferWindow)
        SetWindowLongPtrA(state->bufferWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    {
        HDC dc = GetDC(window);
        HFONT font = ApiExBufferFont();
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm = {};
        GetTextMetricsA(dc, &tm);
        state->view.lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 14;
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(window, dc);
    }
    ApiExRefreshFields(state, true, APIEX_NONE);
    if (HWND name = ApiExField(state, AXC_CONN_QMNAME)) SetFocus(name);
    ShowWindow(window, SW_SHOW);
}

int AxwPageIndex(int32_t verb) {
    for (int i = 0; i < APIEX_PAGES; i++)
        if (ApiExPageTable[i].verb == verb) return i;
    return -1;
}

void AxwApplyIssue(ApiExState* state, int32_t verb) {
    int i = AxwPageIndex(verb);
    if (i < 0) return;
    bool busy = state->callShownRunning > state->callsAnswered && verb == state->issueVerb;
    ApiExEnable(state, verb, !state->issueBlocked[i] && !busy);
}

ApiExBegun AxwBegun(ApiExState* state) {
    EnterCriticalSection(&state->postGuard);
    ApiExBegun begun = state->begun;
    LeaveCriticalSection(&state->postGuard);
    return begun;
}

// A call the worker began is shown as running (the shown page's Issue button disabled, the
// verb's result fields emptied) only once it outlasts a moment or shows it waits: most calls
// answer first, and their result then replaces the last one without the window emptying and
// repainting the fields in between. Results come in the order of the calls, so the call begun
// last is unanswered when its number is past the last answered.
void AxwShowRunning(ApiExState* state, const ApiExBegun& begun) {
    if (begun.number <= state->callsAnswered || begun.number <= state->callShownRunning) return;
    state->callShownRunning = begun.number;
    AxwApplyIssue(state, state->issueVerb);
    if (const ApiExPage* p = ApiExPageOf(begun.verb)) {
        ApiExSetText(state, p->ccField, "");
        ApiExSetText(state, p->reasonField, "");
    }
}

// The look at the call begun last while calls are outstanding; with none the timer stops
// until the next is queued. A timer message comes only once the posted results are taken.
void AxwStartTick(HWND window, ApiExState* state) {
    if (state && state->dialog && state->callsAnswered != state->callsQueued) {
        ApiExBegun begun = AxwBegun(state);
        if (GetTickCount() - begun.tick >= AXW_START_DELAY_MS) AxwShowRunning(state, begun);
        return;
    }
    KillTimer(window, AXW_START_TIMER);
    if (state) state->startTimer = false;
}

void AxwWorkerStep(ApiExState* state, WPARAM step) {
    if (!state->dialog) return;
    switch (step) {
    case AXW_SHOW_WAITING:
        AxwShowRunning(state, AxwBegun(state));
        ApiExShowWaiting(state);
        break;
    default:
        break;
    }
}

// A call queued: the timer looks at the calls until they are answered.
void AxwQueued(ApiExState* state) {
    state->callsQueued++;
    if (!state->startTimer)
        state->startTimer =
            SetTimer(state->window, AXW_START_TIMER, AXW_START_TICK_MS, nullptr) != 0;
}

void AxwIssue(ApiExState* state, int32_t verb) {
    if (!state->queue) return;
    auto* request = static_cast<ApiExRequest*>(CSGetMem(sizeof(ApiExRequest)));
    if (!request) {
        AxwError("Error getting storage", "Error Message");
        return;
    }
    memset(request, 0, sizeof(*request));
    if (ApiExGatherRequest(state, verb, request)) {
        ApiExFreeRequestBlocks(request, false);
        CSFreeMem(request);
        AxwError("Error getting storage", "Error Message");
        return;
    }
    if (ApiExQueuePut(state->queue, request)) {
        ApiExFreeRequestBlocks(request, false);
        AxwError("Error getting storage", "Error Message");
    } else {
        AxwQueued(state);
    }
    CSFreeMem(request); // the queue holds a copy, which the worker now owns with its blocks
}

void AxwCommand(ApiExState* state, WPARAM wParam, LPARAM lParam) {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == AXC_NEW_INSTANCE && lParam == 0) {
        RECT r = {0, 0, state->width, state->height};
        ApiExCreateWindow(GetModuleHandleA(nullptr), &r);
        return;
    }
    // Esc (the dialog engine's Cancel, the window having no Cancel button) closes the window
    // as it closes the other windows, when the preference for it is on.
    if (id == IDCANCEL && lParam == 0) {
        if (AppOptions.po & PO_ESC_ENDS_DIALOG) PostMessageA(state->window, WM_CLOSE, 0, 0);
        return;
    }
    if (!state->dialog) return;
    ApiExCommand(state, id, code, reinterpret_cast<HWND>(lParam));
    bool issue = id >= APIEX_ISSUE_FIRST && id <= APIEX_ISSUE_LAST && ApiExPageOf(id) &&
                 code == BN_CLICKED;
    if (issue) AxwIssue(state, id);
}

void AxwResult(ApiExState* state, ApiExRequest* request) {
    if (state->dialog) {
        // The call is done: every Issue button is free again until the result says otherwise.
        if (request->call > state->callsAnswered) state->callsAnswered = request->call;
        for (const ApiExPage& p : ApiExPageTable)
            ApiExBlockIssue(state, p.verb, false);
        AxwApplyIssue(state, state->issueVerb);
        ApiExShowResult(state, request);
        state->resultsShown++;
    }
    ApiExFreeRequestBlocks(request, true);
    CSFreeMem(request);
}

// Results posted before the window went are taken back from the queue and freed.
void AxwDrainResults(HWND window) {
    MSG msg;
    while (PeekMessageA(&msg, window, UM_APIEX_RESULT, UM_APIEX_RESULT, PM_REMOVE)) {
        auto* request = reinterpret_cast<ApiExRequest*>(msg.wParam);
        if (!request) continue;
        ApiExFreeRequestBlocks(request, false);
        CSFreeMem(request);
    }
}

void AxwClose(ApiExState* state) {
    if (state) {
        ApiExForgetFields(state);
        DDDestroy(&state->dialog);
        if (!AxwQueueEnd(state)) AxwError("Error getting storage", "Error Message");
    }
}

void AxwDestroy(ApiExState* state) {
    AxwUnlink(state);
    ApiExForgetFields(state);
    if (state->dialog) DDDestroy(&state->dialog);
    AxwQueueEnd(state);
    EnterCriticalSection(&state->postGuard);
    state->windowOpen = 0;
    LeaveCriticalSection(&state->postGuard);
    AxwDrainResults(state->window);
    if (state->view.buffer) CSFreeMem(state->view.buffer);
    state->view.buffer = nullptr;
    state->bufferWindow = nullptr;
    if (state->bufferFont) DeleteObject(state->bufferFont);
    state->bufferFont = nullptr;
}

void AxwPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    FillRect(dc, &ps.rcPaint, ApiExWindowBrush());
    EndPaint(window, &ps);
}

} // namespace

HWND ApiExCreateWindow(HINSTANCE instance, const RECT* rectangle) {
    if (!AxwRegister(instance ? instance : GetModuleHandleA(nullptr))) return nullptr;
    int x = rectangle ? rectangle->left : 0, y = rectangle ? rectangle->top : 0;
    int width = rectangle ? rectangle->right - rectangle->left : 0;
    int height = rectangle ? rectangle->bottom - rectangle->top : 0;
    if (width <= 0) width = AXW_DEFAULT_SIZE;
    if (height <= 0) height = AXW_DEFAULT_SIZE;
    if (ApiExWindowList) x = y = CW_USEDEFAULT;
    HMENU menu = CreateMenu();
    if (menu) AppendMenuA(menu, MF_STRING, AXC_NEW_INSTANCE, "&New Instance...");
    HWND window = CreateWindowExA(0, AXW_CLASS, AXW_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  x, y, width, height, nullptr, menu,
                                  instance ? instance : GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        if (menu) DestroyMenu(menu);
        return nullptr;
    }
    PostMessageA(window, UM_APIEX_SETUP, 0, MAKELPARAM(width, height));
    return window;
}

void ApiExBlockIssue(ApiExState* state, int32_t verb, bool blocked) {
    int i = AxwPageIndex(verb);
    if (i < 0 || state->issueBlocked[i] == blocked) return;
    state->issueBlocked[i] = blocked;
    AxwApplyIssue(state, verb);
}

void ApiExIssueFollowsPage(ApiExState* state) {
    DDFieldDef* row = state->dialog ? DDGetSelectedTab(state->dialog) : nullptr;
    const ApiExPage* page = row ? ApiExPageOfTable(row->sub) : nullptr;
    int32_t old = state->issueVerb;
    state->issueVerb = page ? page->verb : APIEX_NONE;
    if (old != state->issueVerb) AxwApplyIssue(state, old);
    AxwApplyIssue(state, state->issueVerb);
}

ApiExState* ApiExStateOf(HWND window) {
    return reinterpret_cast<ApiExState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void ApiExRelease(ApiExState* state) {
    if (InterlockedDecrement(&state->holders) != 0) return;
    // The queue goes with the record: requests queued after the worker ended are freed here.
    if (state->queue) {
        ApiExQueueTerm(state->queue);
        CSFreeMem(state->queue);
    }
    DeleteCriticalSection(&state->postGuard);
    CSFreeMem(state);
}

LRESULT CALLBACK ApiExWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ApiExState* state = ApiExStateOf(window);
    LRESULT result = 0;
    if (state && state->dialog &&
        DDHostMessage(state->dialog, window, message, wParam, lParam, &result))
        return result;
    switch (message) {
    case UM_APIEX_SETUP:
        if (!state) AxwSetup(window, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case UM_APIEX_RESULT:
        if (state) AxwResult(state, reinterpret_cast<ApiExRequest*>(wParam));
        return 0;
    case UM_APIEX_RECHECK:
        if (state && state->dialog) ApiExRecheck(state, LOWORD(wParam));
        return 0;
    case UM_APIEX_WORKER:
        if (state) AxwWorkerStep(state, wParam);
        return 0;
    case WM_TIMER:
        if (wParam != AXW_START_TIMER) return DefWindowProcA(window, message, wParam, lParam);
        AxwStartTick(window, state);
        return 0;
    case WM_COMMAND:
        if (state) AxwCommand(state, wParam, lParam);
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (state && state->dialog && header && header->idFrom == AXC_VERB_TABS &&
            header->code == static_cast<UINT>(TCN_SELCHANGE)) {
            ApiExIssueFollowsPage(state);
            ApiExPageSelected(state);
        }
        return 0;
    }
    case WM_MOVE:
    case WM_SIZE:
        if (state) {
            AxwTakeRect(state);
            AxwPlacementChanged(state);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
        AxwPaint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        AxwClose(state);
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (state) AxwDestroy(state);
        return 0;
    case WM_NCDESTROY:
        if (state) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            ApiExRelease(state);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
