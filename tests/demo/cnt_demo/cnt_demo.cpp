// Demo: a container showing a tree of queue managers with nested headings and objects, using
// every kind of field (text in each format and colour, keys, buttons, drawn cells, data,
// expand boxes, column-aligned fields), tree lines and a title band. A status line below
// reports presses, clicks and the selected line's data.
// Usage: cnt_demo [--seconds N] [--ready FILE] [--resize WxH]
// (closes itself after N seconds when given; the others are for scripts/screenshots.sh)
#include "cnt.h"
#include "cs.h"
#include "demoopts.h"

#include "../demoloop.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

HWND DemoMain = nullptr;
HWND DemoContainer = nullptr;
HWND DemoStatus = nullptr;
HBITMAP DemoBoxes[3] = {};

COLORREF DemoRed = RGB(190, 20, 20);
COLORREF DemoGreen = RGB(0, 120, 0);
COLORREF DemoBlue = RGB(20, 40, 170);
COLORREF DemoGrey = RGB(90, 90, 90);
COLORREF DemoBackground = RGB(236, 236, 228);
COLORREF DemoSelection = RGB(160, 190, 230);

enum DemoState : uint32_t { DemoRunning = 1, DemoStopped = 2, DemoWarning = 3 };

void DemoReport(const char* text) {
    SetWindowTextA(DemoStatus, text);
}

// A 9 x 9 box with a plus, a minus or a filled square, on a white (transparent) ground.
// The expand box pictures, drawn at the size the container shows them (16 x 16, inside the
// button's edge): a small box with a thin minus or plus, or filled while pressed. Their corner
// colour is transparent.
HBITMAP DemoMakeBox(int kind) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT box = {3, 3, 12, 12};
    HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    if (kind == 2) {
        FillRect(dc, &box, frame);
    } else {
        RECT inside = {4, 4, 11, 11};
        FillRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        FrameRect(dc, &box, frame);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 5, 7, nullptr);
        LineTo(dc, 10, 7);
        if (kind == 0) {
            MoveToEx(dc, 7, 5, nullptr);
            LineTo(dc, 7, 10);
        }
        SelectObject(dc, oldPen);
    }
    DeleteObject(frame);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// A drawn cell: a status lamp in the colour of the state in the field's value.
int DemoLampProc(HWND, UINT code, CntField* field, CntControl* control) {
    if (code != UM_CNT_DRAW) return 0;
    COLORREF colour = field->value == DemoRunning   ? RGB(40, 200, 40)
                      : field->value == DemoWarning ? RGB(240, 180, 0)
                                                    : RGB(200, 40, 40);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(control->dc, brush);
    RECT r = control->cellRect;
    InflateRect(&r, -3, -3);
    Ellipse(control->dc, r.left, r.top, r.right, r.bottom);
    SelectObject(control->dc, oldBrush);
    DeleteObject(brush);
    return 0;
}

// A button: draws a small triangle, reports its press, release and click.
int DemoButtonProc(HWND, UINT code, CntField* field, CntControl* control) {
    const char* name = reinterpret_cast<const char*>(field->value);
    char text[160];
    switch (code) {
    case UM_CNT_DRAW: {
        RECT r = control->cellRect;
        int cx = (r.left + r.right) / 2;
        int cy = (r.top + r.bottom) / 2;
        POINT triangle[3] = {{cx - 3, cy - 5}, {cx + 4, cy}, {cx - 3, cy + 5}};
        HGDIOBJ oldBrush = SelectObject(control->dc, GetStockObject(BLACK_BRUSH));
        Polygon(control->dc, triangle, 3);
        SelectObject(control->dc, oldBrush);
        return 0;
    }
    case UM_CNT_PRESS:
        snprintf(text, sizeof(text), "Pressed the button of %s", name);
        break;
    case UM_CNT_RELEASE:
        snprintf(text, sizeof(text), "Released the button of %s", name);
        break;
    case UM_CNT_CLICK:
        snprintf(text, sizeof(text), "Clicked: start %s (second value %u)", name,
                 static_cast<unsigned>(field->value2));
        break;
    default:
        return 0;
    }
    DemoReport(text);
    return 0;
}

// A pressable text: reports a click on it.
int DemoTextProc(HWND, UINT code, CntField* field, CntControl*) {
    if (code != UM_CNT_CLICK) return 0;
    char text[200];
    snprintf(text, sizeof(text), "Clicked the text \"%.*s\"", CntTextLength(field),
             CntFieldText(field));
    DemoReport(text);
    return 0;
}

CntLine* DemoTemplate = nullptr;

// The last field of a line: texts get their format by writing the entry after appending it.
CntField* DemoLastField(CntLine* line) {
    CntField* last = nullptr;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f))
        last = f;
    return last;
}

CntLine* DemoInsert(CntHeader* header, CntLine* parent) {
    CntLine* line = nullptr;
    if (parent)
        CntInsertChildRecord(DemoTemplate, nullptr, header, parent, &line);
    else
        CntInsertRecord(DemoTemplate, nullptr, header, &line);
    return line;
}

// One queue line: box, lamp, name (key), aligned depth and maximum, a data word.
void DemoAddQueue(CntHeader* header, CntLine* parent, const char* name, int depth, int max,
                  uint32_t state) {
    char number[16];
    CntInitRecord(DemoTemplate, 0, 0);
    CntLine*& t = DemoTemplate;
    CntAddExpandField(t, &t);
    CntAddDrawnField(t, &t, state, DemoLampProc);
    CntAddKeyField(t, &t, CNT_FIELD_FOCUSABLE, 0, nullptr, name, -2, nullptr);
    snprintf(number, sizeof(number), "%d", depth);
    int aligned = static_cast<int8_t>(CNT_FIELD_COLUMN | CNT_FIELD_FOCUSABLE);
    CntAddTextField(t, &t, aligned, 0, nullptr, number, -1, depth > max / 2 ? &DemoRed : nullptr);
    CntField* f = DemoLastField(t);
    f->format = CNT_TEXT_RIGHT | CNT_TEXT_FIXED;
    f->charWidth = 6;
    snprintf(number, sizeof(number), "of %d", max);
    CntAddTextField(t, &t, aligned, 0, nullptr, number, -2, &DemoGrey);
    CntAddDataField(t, &t, static_cast<uint32_t>(depth));
    DemoInsert(header, parent);
}

CntLine* DemoAddHeading(CntHeader* header, CntLine* parent, const char* text, bool expanded) {
    CntInitRecord(DemoTemplate, CNT_LINE_HEADING | (expanded ? CNT_LINE_EXPANDED : 0), 0);
    CntLine*& t = DemoTemplate;
    CntAddExpandField(t, &t);
    CntAddTextField(t, &t, CNT_FIELD_FOCUSABLE, 0, nullptr, text, -2, &DemoBlue);
    return DemoInsert(header, parent);
}

CntLine* DemoAddManager(CntHeader* header, const char* name, uint32_t state, const char* note) {
    CntInitRecord(DemoTemplate, CNT_LINE_EXPANDED, 0);
    CntLine*& t = DemoTemplate;
    CntAddExpandField(t, &t);
    CntAddDrawnField(t, &t, state, DemoLampProc);
    CntAddKeyFieldNoCase(t, &t, CNT_FIELD_FOCUSABLE, 0, nullptr, name, -2, nullptr);
    CntAddButtonField(t, &t, CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE,
                      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name)), state,
                      DemoButtonProc);
    CntAddTextField(t, &t, CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE, 0, DemoTextProc, note, -2,
                    state == DemoRunning ? &DemoGreen : &DemoRed);
    CntAddDataField(t, &t, state);
    return DemoInsert(header, nullptr);
}

CntHeader* DemoBuildList() {
    auto* header = static_cast<CntHeader*>(CSGetMem(sizeof(CntHeader)));
    if (!header) return nullptr;
    memset(header, 0, sizeof(*header));
    DemoTemplate = static_cast<CntLine*>(CSGetMem(CNT_TEMPLATE_SIZE));
    if (!DemoTemplate) return header;

    CntLine* qm1 = DemoAddManager(header, "QM.LONDON", DemoRunning, "running, 12 channels");
    CntLine* queues = DemoAddHeading(header, qm1, "Queues", true);
    DemoAddQueue(header, queues, "ORDERS.IN", 12, 5000, DemoRunning);
    DemoAddQueue(header, queues, "ORDERS.OUT", 4100, 5000, DemoWarning);
    DemoAddQueue(header, queues, "AUDIT", 0, 100000, DemoRunning);
    CntLine* channels = DemoAddHeading(header, qm1, "Channels", false);
    DemoAddQueue(header, channels, "LONDON.TO.PARIS", 1, 1, DemoRunning);
    // A heading with nothing below it is not shown.
    DemoAddHeading(header, qm1, "Topics (none)", true);

    CntLine* qm2 = DemoAddManager(header, "QM.PARIS", DemoStopped, "stopped since 09:14");
    CntLine* q2 = DemoAddHeading(header, qm2, "Queues", true);
    DemoAddQueue(header, q2, "PAYMENTS", 250, 1000, DemoStopped);

    // A plain line with centred, right-aligned and fixed-width texts.
    CntInitRecord(DemoTemplate, 0, 0);
    CntLine*& t = DemoTemplate;
    CntAddTextField(t, &t, 0, 0, nullptr, "Formats:", -1, &DemoGrey);
    const char* samples[3] = {"centred", "right", "left"};
    const uint16_t formats[3] = {CNT_TEXT_CENTRE, CNT_TEXT_RIGHT, 0};
    for (int i = 0; i < 3; i++) {
        CntAddTextField(t, &t, CNT_FIELD_FOCUSABLE, 0, nullptr, samples[i], -1, nullptr);
        CntField* f = DemoLastField(t);
        f->format = formats[i] | CNT_TEXT_FIXED;
        f->charWidth = 10;
    }
    CntInsertRecord(t, nullptr, header, nullptr);

    CSFreeMem(DemoTemplate);
    DemoTemplate = nullptr;
    return header;
}

void DemoLayout(int width, int height) {
    int statusHeight = 24;
    MoveWindow(DemoContainer, 0, 0, width, height - statusHeight, TRUE);
    MoveWindow(DemoStatus, 2, height - statusHeight + 2, width - 4, statusHeight - 4, TRUE);
}

// The context menu of the container arrives here; it shows the selected line's data.
void DemoOnContextMenu() {
    CntControl* control = CntControlOf(DemoContainer);
    char text[120];
    if (control && control->selectedLine)
        snprintf(text, sizeof(text), "Context menu on a line whose data is %u",
                 static_cast<unsigned>(CntGetRecordData(control, control->selectedLine)));
    else
        snprintf(text, sizeof(text), "Context menu with nothing selected");
    DemoReport(text);
}

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        if (DemoContainer) DemoLayout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CONTEXTMENU:
        DemoOnContextMenu();
        return 0;
    case WM_SETFOCUS:
        if (DemoContainer) SetFocus(DemoContainer);
        return 0;
    case WM_TIMER:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY: {
        // Take the list back before the container goes; the owner frees it.
        CntHeader* old = nullptr;
        CntSetRecords(DemoContainer, &old, nullptr);
        CntFreeRecordList(old);
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    DemoOptions options;
    if (int rc = DemoOptionsOrUsage("cnt_demo [--seconds N] [--ready FILE] [--resize WxH]", false, &options)) return rc;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DemoProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TARVO_CNT_DEMO";
    if (!RegisterClassA(&wc)) return 1;
    DemoMain =
        CreateWindowA("TARVO_CNT_DEMO", "Container demo", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40,
                      40, 640, 440, nullptr, nullptr, instance, nullptr);
    if (!DemoMain) return 1;
    for (int i = 0; i < 3; i++)
        DemoBoxes[i] = DemoMakeBox(i);
    DemoContainer = CntCreate(DemoMain, DemoBoxes[0], DemoBoxes[1], DemoBoxes[2]);
    // A read-only edit in a thin sunken frame keeps its text clear of the frame.
    DemoStatus = CreateWindowExA(WS_EX_STATICEDGE, "EDIT",
                                 "Click a button, press Space or F9, or right-click a line",
                                 WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                 DemoMain, nullptr, instance, nullptr);
    if (!DemoContainer || !DemoStatus) return 1;
    SendMessageA(DemoStatus, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 0);
    SendMessageA(DemoStatus, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(4, 4));
    CntControl* control = CntControlOf(DemoContainer);
    control->titleStyle = CNT_TITLE_LEFT | CNT_TITLE_UNDERLINE;
    SetWindowTextA(DemoContainer, "Queue managers");
    CntSetFont(DemoContainer);
    CntSetColours(DemoContainer, nullptr, &DemoBackground, &DemoSelection);
    CntShowTreeLines(DemoContainer);
    CntSetRecords(DemoContainer, nullptr, DemoBuildList());

    RECT client;
    GetClientRect(DemoMain, &client);
    DemoLayout(client.right, client.bottom);
    ShowWindow(DemoMain, show);
    UpdateWindow(DemoMain);
    SetFocus(DemoContainer);
    if (options.seconds > 0)
        SetTimer(DemoMain, 1, static_cast<UINT>(options.seconds) * 1000, nullptr);

    int result = demo::RunMessageLoop(DemoMain, options);
    for (HBITMAP b : DemoBoxes)
        if (b) DeleteObject(b);
    return result;
}
