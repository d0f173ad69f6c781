// The print preview: the sheets the print dialog would print, each a small sheet of paper with
// its margins, its slice of the content image and its bands, in a scrollable grid fitted one to
// four pages across or down. A child of the print dialog; it draws from the print state and
// never asks the owner to draw. GUI thread.
#include <cstdio>

#include "colours.h"
#include "cstrace.h"
#include "printint.h"

namespace {

// Keeps one preview window and redraws it wholly from PrintState. Opening, resizing and the fit
// commands go through PreviewLayout, which turns the fit and the client size into a cell size and
// scroll ranges. Painting then walks the grid of sheets, moves each cell by the scroll positions
// and draws those in view. PrintState.preview is set only once the window exists and is cleared
// when it is destroyed; that decides whether a new window is made and whether there are scroll
// bars to update.
constexpr const char* PREVIEW_CLASS = "TARVOP_PREVIEW";

// The menu: fit across for 658..661, down for 662..665.
struct PrvxFit {
    int id;
    int across, down;
};
constexpr PrvxFit PrvxFits[] = {
    {658, 1, 0}, {659, 2, 0}, {660, 3, 0}, {661, 4, 0},
    {662, 0, 1}, {663, 0, 2}, {664, 0, 3}, {665, 0, 4},
};

HMENU PrvxMenu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    HMENU view = CreatePopupMenu();
    if (!bar || !file || !view) return nullptr;
    AppendMenuA(file, MF_STRING, 519, "Exit");
    const char* texts[8] = {"One across", "Two across", "Three across", "Four across",
                            "One down",   "Two down",   "Three down",   "Four down"};
    for (int i = 0; i < 8; i++)
        AppendMenuA(view, MF_STRING, PrvxFits[i].id, texts[i]);
    // From here the bar owns the popup, so destroying the bar, or the window holding it, frees the
    // popup too.
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "View");
    return bar;
}

void PrvxStretch(HDC dc, int x, int y, int w, int h, const MemoryBitmap& image, int sx, int sy,
                 int sw, int sh) {
    // Empty sizes and an image that was never made are passed over, so callers need not test for
    // either.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || !image.dc) return;
    // Shrinking drops surplus rows and columns of pixels instead of combining them with their
    // neighbours.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, x, y, w, h, image.dc, sx, sy, sw, sh, SRCCOPY);
}

// A line of text centred in the rectangle, in the dialog's font.
void PrvxNotice(HDC dc, RECT r, const char* text) {
    HGDIOBJ old = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

// Draws one sheet in its cell in three steps: the surround with the clip keeping off the body,
// then the body's slice of the content, then the bands. Figures come in three scales, printer
// pixels, display pixels and preview pixels, and each is converted before use.
void PreviewDrawPage(int y, const PrintStateRec& s, HDC dc, int c, int r, int x) {
    // A fiftieth of the cell is the unit of the surround. A cell 400 wide gives gx 8: the sheet
    // starts 16 from the left, is 376 wide and leaves 8 on the right. Vertically one unit lies
    // above and two below, where the shadow goes.
    int gx = s.cellWidth / 50, gy = s.cellHeight / 50;
    int sl = x + 2 * gx, st = y + gy;
    int sw = s.cellWidth - 3 * gx, sh = s.cellHeight - 3 * gy;
    // Preview pixels for one printer pixel, used for the band heights. Without a physical height
    // it is 0 and the bands vanish instead of dividing by zero.
    double k =
        s.figures.physicalHeight > 0 ? static_cast<double>(sh) / s.figures.physicalHeight : 0;
    // Preview pixels per millimetre, the paper size being in tenths: a sheet 420 pixels wide for
    // paper of 2100 gives 420 * 10 / 2100 = 2.
    double mmX = s.paperWidth ? sw * 10.0 / s.paperWidth : 0;
    double mmY = s.paperHeight ? sh * 10.0 / s.paperHeight : 0;
    // The same ratio for the display image. The overlaps need this one, because the slice is cut
    // from the image at display size.
    double dmmX = s.paperWidth ? s.dPaperWidth * 10.0 / s.paperWidth : 0;
    double dmmY = s.paperHeight ? s.dPaperHeight * 10.0 / s.paperHeight : 0;
    int mh = static_cast<int>(s.settings.horizontalMargin * mmX);
    int mv = static_cast<int>(s.settings.verticalMargin * mmY);
    // Only the top row of sheets carries the title, so the sheets below it have more room for the
    // body.
    int t = r == 0 ? static_cast<int>(s.layout.title * k) : 0;
    int h = static_cast<int>(s.layout.header * k);
    int f = static_cast<int>(s.layout.footer * k);
    int left = sl + mh, aw = sw - 2 * mh;
    // The body gets what margins and bands leave: sh 470 with margins of 20, no title and bands of
    // 15 each gives 470 - 40 - 30 = 400.
    int bt = st + mv + t + h, bh = sh - 2 * mv - t - f - h;
    int ox = static_cast<int>(s.settings.horizontalOverlap * dmmX);
    int oy = static_cast<int>(s.settings.verticalOverlap * dmmY);

    RECT cell = {x, y, x + s.cellWidth, y + s.cellHeight};
    RECT sheet = {sl, st, sl + sw, st + sh};
    RECT body = {left, bt, left + aw, bt + bh};
    // The body is painted once, by the slice below.
    HRGN clip = CreateRectRgnIndirect(&cell);
    HRGN hole = CreateRectRgnIndirect(&body);
    CombineRgn(clip, clip, hole, RGN_DIFF);
    SelectClipRgn(dc, clip);
    FillFrame(dc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), &cell, &sheet);
    FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The shadow is the sheet moved one unit left and one down, of which only the strips below and
    // beside the sheet are painted.
    RECT below = {sl - gx, sheet.bottom, sheet.right - gx, sheet.bottom + gy};
    RECT beside = {sl - gx, st + gy, sl, sheet.bottom + gy};
    FillRect(dc, &below, black);
    FillRect(dc, &beside, black);
    // Null lifts the clip, so that the body can be painted. The context worked with a copy of the
    // region, which is why both handles can be deleted here.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    DeleteObject(hole);

    PreviewSlice slice = PreviewSliceOf(c, r, s.dWidth, s.dBody, s.dTitle, ox, oy, s.content.width,
                                        s.content.height, aw, bh);
    if (slice.empty) {
        // The sheet shows no body and no bands, and says why on itself: a message box from
        // painting would be painted over and asked for again by every repaint.
        if (CSTraceOn) CSTrace(1, "Preview page %d,%d lies outside the content\n", c, r);
        FillRect(dc, &body, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PrvxNotice(dc, body, "Extra too big!");
        return;
    }
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // The clip kept the body out of the earlier fills and the window erases nothing, so any part
    // the slice does not cover would show old pixels without this.
    FillRect(dc, &body, white);
    PrvxStretch(dc, left, bt, slice.dstWidth, slice.dstHeight, s.content, slice.srcLeft,
                slice.srcTop, slice.srcWidth, slice.srcHeight);
    if (t > 0 && s.dTitle > 0) {
        // The band image is shared by the sheets, so it is drawn afresh at display size just
        // before it is shrunk into place.
        DrawTitleBand(s.titleImage.dc, c, false, 0, 0, s.dWidth, s.dTitle, ox);
        PrvxStretch(dc, left, st + mv, aw, t, s.titleImage, 0, 0, s.dWidth, s.dTitle);
    }
    if (h > 0 && s.dHeader > 0) {
        DrawPageBand(s.headerImage.dc, &Profile.bands[PRINT_HEADER], false, 0, 0, s.dWidth,
                     s.dHeader, c, r);
        PrvxStretch(dc, left, st + mv + t, aw, h, s.headerImage, 0, 0, s.dWidth, s.dHeader);
    }
    if (f > 0 && s.dFooter > 0) {
        DrawPageBand(s.footerImage.dc, &Profile.bands[PRINT_FOOTER], false, 0, 0, s.dWidth,
                     s.dFooter, c, r);
        PrvxStretch(dc, left, st + sh - mv - f, aw, f, s.footerImage, 0, 0, s.dWidth, s.dFooter);
    }
}

void PrvxPaint(HWND w) {
    PrintStateRec& s = PrintState;
    // Taken once before the loop, so that the sheets of one repaint share one time.
    PrintTakeTime();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    int right = 0, bottom = 0;
    // Without a cell size no sheet is drawn, and right and bottom stay 0, so grey fills the whole
    // client area.
    if (s.cellWidth > 0 && s.cellHeight > 0) {
        for (int c = 0; c < s.layout.across; c++)
            for (int r = 0; r < s.layout.down; r++) {
                int x = c * s.cellWidth - s.hScroll.position;
                int y = r * s.cellHeight - s.vScroll.position;
                RECT cell = {x, y, x + s.cellWidth, y + s.cellHeight}, seen;
                // Sheets scrolled out of view are skipped, which saves drawing their bands and
                // stretching their slices.
                if (IntersectRect(&seen, &cell, &client)) PreviewDrawPage(y, s, dc, c, r, x);
            }
        right = s.layout.across * s.cellWidth - s.hScroll.position;
        bottom = s.layout.down * s.cellHeight - s.vScroll.position;
    }
    if (right < 0 || !s.layout.across) right = 0;
    if (bottom < 0 || !s.layout.down) bottom = 0;
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    // Grey covers what the grid leaves free. Three cells of 200 scrolled by 100 end at 500: in a
    // client 640 wide this strip runs from 500 to 640, and the one under the grid from 0 to 500.
    RECT besides = {right, 0, client.right, client.bottom};
    RECT under = {0, bottom, right, client.bottom};
    if (besides.right > besides.left) FillRect(dc, &besides, grey);
    if (under.bottom > under.top && under.right > under.left) FillRect(dc, &under, grey);
    // With no sheet to show the window says why.
    if (const char* reason = PreviewEmptyReason(s.layout, s.contentWidth, s.contentHeight))
        PrvxNotice(dc, client, reason);
    EndPaint(w, &ps);
}

void PrvxCommand(HWND w, int id) {
    PrintStateRec& s = PrintState;
    if (id == 519 || id == 2) {
        DestroyWindow(w);
        return;
    }
    for (const PrvxFit& fit : PrvxFits)
        if (fit.id == id) {
            // Both values are set together, so choosing one direction clears the other: 660 leaves
            // fitAcross 3 and fitDown 0.
            s.fitAcross = fit.across;
            s.fitDown = fit.down;
        }
    PreviewLayout();
    InvalidateRect(w, nullptr, FALSE);
}

void PrvxInitMenu(HMENU menu) {
    const PrintStateRec& s = PrintState;
    for (const PrvxFit& fit : PrvxFits) {
        // The tests for nonzero matter. With two across, fitDown is 0, and so is the down value of
        // rows 658 to 661; without them all four would be ticked.
        bool on = (fit.across && fit.across == s.fitAcross) || (fit.down && fit.down == s.fitDown);
        CheckMenuItem(menu, fit.id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    }
}

} // namespace

void PreviewLayout() {
    PrintStateRec& s = PrintState;
    PreviewCellSize(s.fitAcross, s.fitDown, s.clientWidth, s.clientHeight, s.aspect, &s.cellWidth,
                    &s.cellHeight);
    // The cell size is needed even before the window is known, but scroll bars are not possible
    // yet. The size message sent during creation ends here.
    if (!s.preview) return;
    s.hScroll.extent = s.cellWidth * s.layout.across;
    s.hScroll.page = static_cast<int16_t>(s.clientWidth);
    s.hScroll.unit = 1;
    s.vScroll.extent = s.cellHeight * s.layout.down;
    s.vScroll.page = static_cast<int16_t>(s.clientHeight);
    s.vScroll.unit = 1;
    UpdateScrollBars(s.preview, &s.hScroll, &s.vScroll);
}

LRESULT CALLBACK PreviewWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    PrintStateRec& s = PrintState;
    switch (m) {
    case WM_CREATE:
        SetWindowLongPtrA(
            w, 0, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
        return 0;
    case WM_DESTROY:
        // Lets ShowPrintPreview make a new window next time instead of giving the focus to one
        // that is gone.
        s.preview = nullptr;
        return 0;
    case WM_CLOSE:
        DestroyWindow(w);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased to avoid flicker; PrvxPaint covers the whole client area
        // itself.
        return 1;
    case WM_MOVE: {
        RECT r;
        GetWindowRect(w, &r);
        s.windowX = r.left;
        s.windowY = r.top;
        s.windowRemembered = true;
        return 0;
    }
    case WM_SIZE: {
        s.clientWidth = LOWORD(lp);
        s.clientHeight = HIWORD(lp);
        RECT r;
        // The outer size is kept beside the client size because SetWindowPos takes the outer one
        // when the window is opened again.
        GetWindowRect(w, &r);
        s.windowWidth = r.right - r.left;
        s.windowHeight = r.bottom - r.top;
        PreviewLayout();
        return 0;
    }
    case WM_COMMAND:
        PrvxCommand(w, LOWORD(wp));
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        ProcessScrollMsg(w, nullptr, &s.hScroll, &s.vScroll, m, wp, lp);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_INITMENU:
        PrvxInitMenu(reinterpret_cast<HMENU>(wp));
        return 0;
    case WM_PAINT:
        PrvxPaint(w);
        return 0;
    default:
        return DefWindowProcA(w, m, wp, lp);
    }
}

void ShowPrintPreview() {
    PrintStateRec& s = PrintState;
    if (s.preview) {
        SetFocus(s.preview);
        return;
    }
    // A class can be registered only once under its name, so success is remembered; after a
    // failure the next opening tries again.
    static bool registered = false;
    HINSTANCE module = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = PreviewWndProc;
        wc.cbWndExtra = 4;
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(3));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = ColourTable[4].brush;
        wc.lpszClassName = PREVIEW_CLASS;
        if (!RegisterClassA(&wc)) {
            ShowLastError("RegisterClass failed");
            return;
        }
        registered = true;
    }
    HMENU menu = PrvxMenu();
    if (!menu) {
        ShowLastError("LoadMenu failed");
        return;
    }
    // Creating the window moves it already: whether a place was remembered is asked first.
    bool remembered = s.windowRemembered;
    // The dialog is the owner: the preview stays above it and is destroyed along with it.
    HWND w = CreateWindowExA(0, PREVIEW_CLASS, "KELVARIN Print Preview",
                             WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, CW_USEDEFAULT,
                             CW_USEDEFAULT, 400, 300, s.dialog, menu, module, &PrintState);
    if (!w) {
        // No window took the menu over, so it has to be freed here.
        DestroyMenu(menu);
        ShowLastError("CreateWindow failed");
        return;
    }
    s.preview = w;
    if (remembered) {
        SetWindowPos(w, nullptr, s.windowX, s.windowY, s.windowWidth, s.windowHeight,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // A first opening takes half of each dimension: 1920 by 1080 gives 960 by 540. With
        // several monitors the halves are of the whole desktop.
        const RECT& screen =
            ScreenMetrics.monitorCount > 1 ? ScreenMetrics.virtualScreen : ScreenMetrics.primary;
        int width = (screen.right - screen.left) / 2, height = (screen.bottom - screen.top) / 2;
        if (width <= 0 || height <= 0) width = 640, height = 480;
        PositionAtCursor(height, width, w);
    }
    // Layout runs again because the messages during creation came before s.preview was set, and
    // placing the window sends no size message when its size stays the same.
    RECT client;
    GetClientRect(w, &client);
    s.clientWidth = client.right;
    s.clientHeight = client.bottom;
    PreviewLayout();
    ShowWindow(w, SW_SHOWNORMAL);
}
