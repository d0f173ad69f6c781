// A small window that shows the controls together as a user would see them: a toolbar, a
// splitter with a title list of queue managers, a split list of queues with owner-drawn columns
// and an event list, a progress bar, and a caption text in the title bar.
//   controls_demo.exe [--seconds N] [--ready FILE] [--resize WxH]
// (closes by itself after N seconds when given; the others are for scripts/screenshots.sh)
#include "bagsplit.h"
#include "caption.h"
#include "demoopts.h"
#include "listctl.h"
#include "tbctl.h"
#include "winutil.h"

#include "../demoloop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Builds one top-level window from the program's own controls, fills them with fixed sample data
// and runs a made-up progress count. WinMain registers the classes and creates the window, and
// OnCreate then makes the children, places three of them in a splitter layout and stores the
// handles in App, the one object the handlers share. After that DemoProc offers each message to
// the caption hook before its own switch. A timer moves App.done up to 100, and ShowProgress
// copies that number to the bar, the status line and the caption texts.
constexpr int ToolbarHeight = 24;
constexpr int FooterHeight = 26;
constexpr UINT TimerProgress = 1;
constexpr UINT TimerClose = 2;
// Left edges in pixels from the row's left. DrawColumns and OnDrawTitle both use them, which keeps
// the titles above their columns.
constexpr int ColumnX[3] = {4, 170, 240}; // queue name, depth, type

struct QueueRow {
    const char* name;
    int depth;
    const char* type;
};
// FillLists stores pointers to these rows as item data, so the table must live as long as the
// list. The row with a null name ends its loop, and the 12 rows before it are the 12 written into
// ShowProgress.
const QueueRow Queues[] = {
    {"APP.ORDERS.IN", 1250, "Local"},
    {"APP.ORDERS.OUT", 0, "Remote"},
    {"BILLING.REQUEST", 17, "Local"},
    {"BILLING.REPLY", 3, "Local"},
    {"CLUSTER.XMIT", 0, "Transmit"},
    {"DEAD.LETTER.QUEUE", 42, "Local"},
    {"EVENTS.QMGR", 8, "Local"},
    {"INVENTORY.SYNC", 311, "Local"},
    {"PAYMENTS.ALIAS", 0, "Alias"},
    {"REPORTS.MODEL", 0, "Model"},
    {"SHIPPING.NOTICE", 96, "Local"},
    {"SYSTEM.ADMIN.COMMAND", 0, "Local"},
    {nullptr, 0, nullptr},
};

// The fill brush belongs to this program and is deleted in WM_DESTROY; white is a stock brush and
// needs no deletion.
struct Demo {
    HWND main, toolbar, panes, managers, queues, events, progress, status;
    BagSplitLayout layout;
    CaptionTexts caption;
    COLORREF barColour;
    int done;
    HBRUSH white, fill;
};
// Starts zeroed, so App.main is null until OnCreate sets it; DemoProc tests for that.
Demo App = {};

// Draws one 16 by 16 toolbar picture in memory. The bitmap is handed to the caller and is not
// freed here.
HBITMAP Glyph(int kind, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen, not with dc: a new memory DC holds a one-pixel monochrome
    // bitmap, and a bitmap made to match it would have no colours.
    HBITMAP b = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH back = CreateSolidBrush(RGB(255, 0, 255)); // the corner colour is transparent
    RECT all = {0, 0, 16, 16};
    FillRect(dc, &all, back);
    DeleteObject(back);
    HPEN dark = CreatePen(PS_SOLID, 1, ShadeColour(colour, -50));
    HPEN light = CreatePen(PS_SOLID, 1, ShadeColour(colour, 50));
    DrawArrow({8, 8}, {12, 12}, dc, dark, light, true, colour, kind);
    DeleteObject(dark);
    DeleteObject(light);
    // The bitmap must leave this DC before it is used elsewhere, because a bitmap can be selected
    // into only one DC at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return b;
}

HWND MakeToolbar(HWND parent) {
    // Zeroed, so fields that set() does not touch stay 0. The sort key is the button's index, and
    // the count of 8 passed to TBCtlCreate must follow the array. Button 102 begins with TBB_ON
    // because OnCreate turns split mode on.
    TBButton b[8] = {};
    auto set = [&](int i, const char* tip, uint32_t id, uint32_t flags, int group, HBITMAP bm) {
        b[i].tooltip = tip;
        b[i].commandId = id;
        b[i].flags = flags;
        b[i].group = group;
        b[i].bitmap = bm;
        b[i].sortKey = i;
    };
    set(0, "&Refresh", 101, 0, 0, Glyph(ARROW_RIGHT, RGB(0, 150, 0)));
    set(1, nullptr, 0, TBB_SEPARATOR, 0, nullptr);
    set(2, "Split list", 102, TBB_TOGGLE | TBB_ON, 0, Glyph(ARROW_SQUARE, RGB(0, 90, 200)));
    set(3, "Sort up", 103, 0, 1, Glyph(ARROW_UP, RGB(200, 120, 0)));
    set(4, "Sort down", 104, 0, 1, Glyph(ARROW_DOWN, RGB(200, 120, 0)));
    set(5, nullptr, 0, TBB_SEPARATOR, 0, nullptr);
    set(6, nullptr, 0, TBB_SPRING, 0, nullptr);
    set(7, "Stop", 105, 0, 0, Glyph(ARROW_SQUARE, RGB(200, 0, 0)));
    return TBCtlCreate(parent, TBS_FLAT | TBS_BOTTOM_ETCHED, 8, b);
}

// Needs App.main as the parent, so OnCreate sets that first. The list is created with no size and
// gets one when WM_SIZE reaches Layout. For a child window the menu argument carries the control
// id.
HWND MakeList(const char* cls, const char* title, DWORD style, int id) {
    return CreateWindowA(cls, title, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | style, 0, 0,
                         0, 0, App.main, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleA(nullptr), nullptr);
}

void FillLists() {
    const char* managers[] = {"QM.BERLIN", "QM.LISBON", "QM.OSLO",
                              "QM.PRAGUE", "QM.TURKU",  "QM.VALENCIA"};
    for (const char* m : managers)
        SendMessageA(App.managers, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
    // Index 2 is QM.OSLO, as the names are already in alphabetical order and sorting does not move
    // them; the caption text names the same manager.
    SendMessageA(App.managers, LB_SETCURSEL, 2, 0);
    for (const QueueRow* q = Queues; q->name; q++) {
        // The list has LBS_SORT, so the row is attached at the index the list returns and not at a
        // running count.
        int i = static_cast<int>(
            SendMessageA(App.queues, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(q->name)));
        SendMessageA(App.queues, LB_SETITEMDATA, i, reinterpret_cast<LPARAM>(q));
    }
    SendMessageA(App.queues, LB_SELITEMRANGE, TRUE, MAKELPARAM(5, 7));
    SendMessageA(App.queues, LB_SETHORIZONTALEXTENT, 320, 1);
    const char* events[] = {"10:02:11  QM.OSLO     Queue depth high  INVENTORY.SYNC",
                            "10:02:40  QM.OSLO     Channel stopped   TO.QM.TURKU",
                            "10:03:05  QM.LISBON   Queue full        APP.ORDERS.IN",
                            "10:04:17  QM.PRAGUE   Channel running   TO.QM.OSLO"};
    for (const char* e : events)
        SendMessageA(App.events, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e));
}

void DrawColumns(HDC dc, RECT r, const char* const texts[3], bool selected) {
    HBRUSH back = selected ? GetSysColorBrush(COLOR_HIGHLIGHT) : App.white;
    FillRect(dc, &r, back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    for (int c = 0; c < 3; c++) {
        // Each of the first two cells stops 4 pixels before the next column and the last runs to
        // the row's edge. With r.left at 0 the cells are 4 to 166, 170 to 236, and 240 to r.right.
        // The test on c also keeps ColumnX[c + 1] inside the array.
        RECT cell = {r.left + ColumnX[c], r.top, c < 2 ? r.left + ColumnX[c + 1] - 4 : r.right,
                     r.bottom};
        DrawTextA(dc, texts[c], -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
}

void OnDrawItem(DRAWITEMSTRUCT* d) {
    auto* q = reinterpret_cast<const QueueRow*>(d->itemData);
    // Without a row pointer there is nothing to read, so the item is left unpainted.
    if (!q) return;
    // The longest int, with its sign, takes 11 characters, so 16 bytes hold it with the ending
    // null.
    char depth[16];
    snprintf(depth, sizeof(depth), "%d", q->depth);
    const char* texts[3] = {q->name, depth, q->type};
    DrawColumns(d->hDC, d->rcItem, texts, (d->itemState & LIST_ITEM_SELECTED) != 0);
}

void OnDrawTitle(DRAWITEMSTRUCT* d) {
    const char* texts[3] = {"Queue name", "Depth", "Type"};
    RECT r = d->rcItem;
    FillRect(d->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(d->hDC, TRANSPARENT);
    for (int c = 0; c < 3; c++) {
        RECT cell = {r.left + ColumnX[c], r.top, r.right, r.bottom};
        DrawTextA(d->hDC, texts[c], -1, &cell, DT_SINGLELINE | DT_VCENTER);
    }
}

// Stacks toolbar, splitter and footer. For a client area of 900 by 500 the splitter starts at y 26
// and is 448 high, ending at 474 where the footer begins. Status and bar sit at y 479, 5 pixels
// below the footer's top, and the bar runs from x 210 to 890.
void Layout(int width, int height) {
    MoveWindow(App.toolbar, 0, 0, width, ToolbarHeight, TRUE);
    BagSize(&App.layout, 0, ToolbarHeight + 2, width, height - ToolbarHeight - 2 - FooterHeight);
    int y = height - FooterHeight + 5;
    MoveWindow(App.status, 8, y, 200, 16, TRUE);
    MoveWindow(App.progress, 210, y, width - 220, 16, TRUE);
}

void ShowProgress() {
    SendMessageA(App.progress, UM_PROGRESS_SET, App.done, 100);
    char text[64];
    snprintf(text, sizeof(text), "Loading definitions: %d%%", App.done);
    SetWindowTextA(App.status, text);
    // Multiplying before dividing keeps the whole-number result useful: at 37 percent, 12 * 37 /
    // 100 gives 4, while 37 / 100 alone would give 0.
    snprintf(App.caption.slots[0].text, CAPTION_TEXT_SIZE, "QM.OSLO - %d of 12 queues shown",
             12 * App.done / 100);
    snprintf(App.caption.slots[1].text, CAPTION_TEXT_SIZE, "%d of 12", 12 * App.done / 100);
    App.caption.titleWidth = 0;
    // Position, size and order stay as they are; SWP_FRAMECHANGED makes Windows work out the frame
    // again, which is where the caption texts are.
    SetWindowPos(App.main, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

// Runs inside WM_CREATE. False becomes -1 there, which makes CreateWindowA return null, and
// WinMain then exits with 1.
bool OnCreate(HWND window) {
    App.main = window;
    App.white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    App.fill = CreateSolidBrush(RGB(40, 110, 190));
    App.barColour = RGB(170, 190, 215);
    App.toolbar = MakeToolbar(window);
    App.managers = MakeList(MYTITLELIST_CLASS, "Queue managers", LBS_SORT | LBS_NOTIFY, 10);
    App.queues = MakeList(MYSPLITLIST_CLASS, "Queues",
                          LBS_SORT | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_EXTENDEDSEL, 16);
    App.events = MakeList(MYTITLELIST_CLASS, "Events", LBS_SORT | LBS_NOTIFY, 20);
    App.progress = CreateWindowA(MYPROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    App.status = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!App.toolbar || !App.managers || !App.queues || !App.events || !App.progress) return false;

    BagInitialise(&App.layout, window, 0, 0);
    BagPaneLimits left = {};
    left.minWidth = 120;
    left.preferredWidth = 180;
    left.flags = BAG_KEEP_WIDTH;
    BagPaneLimits top = {};
    top.heightPercent = 65;
    BagPaneLimits none = {};
    // Read as left, top, right and bottom grid edges, the numbers give the managers the whole left
    // column, and the queues and events the upper and lower cell of the right one.
    BagAdd(&left, &App.layout, App.managers, 0, 0, 1, 2);
    BagAdd(&top, &App.layout, App.queues, 1, 0, 2, 1);
    BagAdd(&none, &App.layout, App.events, 1, 1, 2, 2);
    if (BagValidate(&App.layout)) return false;
    // The splitter and the queue list get the same address, so one colour serves both. App is
    // static, so the address stays valid after this function returns.
    BagSetColours(&App.barColour, &App.layout);
    SendMessageA(App.queues, UM_LB_SETCOLOURS, 0, reinterpret_cast<LPARAM>(&App.barColour));
    SendMessageA(App.queues, UM_LB_SPLITMODE, 1, 0);

    FontSpec fontSpec = {};
    strcpy(fontSpec.faceName, "Tahoma");
    fontSpec.height = -13;
    SetWindowFontAll(&fontSpec, window);
    FillLists();
    // The timer carries on from here: 63 ticks of 400 ms, about 25 seconds, reach 100.
    App.done = 37;
    ShowProgress();
    SetTimer(window, TimerProgress, 400, nullptr);
    return true;
}

// Answers the colour question of the lists and the progress bar. The caller uses the returned
// brush after this returns, so it has to be one that App keeps, not one made for the call.
LRESULT OnColour(HDC dc, HWND from) {
    if (from == App.progress) {
        SetTextColor(dc, RGB(215, 222, 232)); // the part still to do
        return reinterpret_cast<LRESULT>(App.fill);
    }
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    return reinterpret_cast<LRESULT>(App.white);
}

void OnTimer(UINT id) {
    if (id == TimerClose) {
        DestroyWindow(App.main);
        return;
    }
    if (App.done < 100) App.done++;
    // Drawn before the timer is stopped, so the 100 percent state is shown too.
    ShowProgress();
    if (App.done == 100) KillTimer(App.main, TimerProgress);
}

void OnCommand(int id) {
    if (id == 102) {
        // Starts true to agree with the split mode set in OnCreate and the button's TBB_ON;
        // changing one of the three means changing all.
        static bool split = true;
        split = !split;
        SendMessageA(App.queues, UM_LB_SPLITMODE, split, 0);
    } else if (id == 101) {
        // The display follows at the next tick, which shows 1 percent. SetTimer with an id already
        // in use replaces that timer, so pressing Refresh during a count does not make it run
        // twice as fast.
        App.done = 0;
        SetTimer(App.main, TimerProgress, 400, nullptr);
    }
}

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Messages sent before OnCreate has stored the handle, WM_CREATE among them, go past the hook.
    if (App.main && CaptionTextHook(window, &App.caption, message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_CREATE:
        return OnCreate(window) ? 0 : -1;
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_DRAWITEM:
        OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case UM_LB_DRAWTITLE:
        OnDrawTitle(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return 1;
    case WM_CTLCOLORLISTBOX:
        return OnColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_TIMER:
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        DeleteObject(App.fill);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    DemoOptions options;
    if (int rc = DemoOptionsOrUsage("controls_demo [--seconds N] [--ready FILE] [--resize WxH]", false, &options)) return rc;
    // Must come before the window is created, because OnCreate makes its children by these class
    // names.
    if (!RegisterListControls(instance)) return 1;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour used as a class brush is given as its number plus one, so that colour 0 is
    // not taken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TARVO_CONTROLS_DEMO";
    if (!RegisterClassA(&wc)) return 1;
    HWND window = CreateWindowA("TARVO_CONTROLS_DEMO", "TARVO controls",
                                WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 900, 560, nullptr,
                                nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    UpdateWindow(window);
    // The option reader allows at most 86400 seconds, so the product is at most 86,400,000 ms and
    // fits a UINT.
    if (options.seconds > 0)
        SetTimer(window, TimerClose, 1000 * static_cast<UINT>(options.seconds), nullptr);
    return demo::RunMessageLoop(window, options);
}
