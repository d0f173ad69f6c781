// The title bands of a list dialog's split list: their painting (one cell per shown column with
// its sort arrow, raised or pressed), their tooltips (a column's label and script keyword) and
// the mouse on them: a click sorts by a column, a drag onto another column moves it there, a
// drag on a column's border sizes it. GUI thread.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "colourtab.h"
#include "csprofile.h"
#include "dlgwin.h"
#include "listarea.h"
#include "listcols.h"
#include "listcont.h"
#include "listctl.h"
#include "winutil.h"

namespace {

// Takes over the messages of each title band by subclassing: PCFSubclassTitle keeps the band's old
// procedure and its dialog as window properties, and PCFTitleWndProc reads them back, acts on a
// message and passes nearly all of them on. A press lives in TitleDrag from button down until
// button up or loss of the capture; the moves between them size a column or show where it would
// land. Hit tests add the list's scroll position, so a point in the band finds the column below
// it. Painting reads the same column area, and TitleDrag for the pressed cell.
constexpr const char* DLGT_DIALOG_PROP = "TARVO_DIALOG";
constexpr const char* DLGT_PROC_PROP = "TARVO_TITLEPROC"; // the band's own procedure
// A press starts inside the band, at an x of 0 or more, so this value in x can stand for no press.
constexpr int DLGT_NO_PRESS = -1000;
constexpr int DLGT_LIST_TITLES_BACKGROUND = 13;
constexpr int DLGT_LIST_TITLES_FOREGROUND = 14;

// The press on a title band: one serves every dialog, the mouse being captured meanwhile.
struct DlgtPress {
    int x = DLGT_NO_PRESS, y = 0;
    bool resize = false;
    int column = -1;
    int width = 0;
    HWND window = nullptr;
};
DlgtPress TitleDrag; // GUI thread

// The property can outlast the record it points to, so PCFDialogIsOpen is asked before the state
// is read. With null the band still works, but only through its own procedure.
DialogWords* DlgtDialog(HWND w) {
    auto* d = static_cast<DialogWords*>(GetPropA(w, DLGT_DIALOG_PROP));
    return d && PCFDialogIsOpen(d) && !(d->state & DS_CLOSING) ? d : nullptr;
}

// The band's x in list coordinates: window x plus the horizontal scroll position of its list.
int DlgtListX(DialogWords* d, HWND w, int x) {
    HWND list = d->listChildren[0];
    if (d->titleChildren[1] == w && d->listChildren[1]) list = d->listChildren[1];
    if (!list) list = d->listWindow;
    // Only the position is asked for; if the list has no scroll information, x stays as it is.
    // With the list scrolled by 120, band x 30 becomes list x 150.
    SCROLLINFO si = {sizeof(si), SIF_POS, 0, 0, 0, 0, 0};
    if (list && GetScrollInfo(list, SB_HORZ, &si)) x += si.nPos;
    return x;
}

// PCFPaintTitle works out the same charHeight + 4 itself, so a change here has to be made there
// too, or the pressed look and the mouse area no longer agree.
int DlgtBandHeight(DialogWords* d) {
    return d->charHeight + 4;
}

int DlgtHit(DialogWords* d, HWND w, int x, bool* border) {
    int borderWidth = GetSystemMetrics(SM_CXBORDER);
    if (borderWidth < 2) borderWidth = 2;
    return PCFTitleHit(d->sideA.currentArea, DlgtListX(d, w, x), borderWidth, border);
}

// The cell of a column in band coordinates, or false when it is not shown.
bool DlgtCell(DialogWords* d, HWND w, int column, RECT* cell) {
    ListArea* area = d->sideA.currentArea;
    if (!area || column < 0 || column >= area->columns) return false;
    // x 0 turned into list coordinates is the scroll position, so its negative is where the first
    // column starts in the band. Scrolled by 120 with widths 100 and 80, column 1 runs from -20 to
    // 60.
    int left = DlgtListX(d, w, 0) * -1;
    ListColumnCopy* columns = PCFAreaColumns(area);
    for (int i = 0; i < area->columns; ++i) {
        // A hidden column is passed over before the index is compared, so asking for one ends in
        // false, and it adds no width to those after it.
        if (!(columns[i].columnWord & (COL_SHOWN | COL_DISPLAYED))) continue;
        int width = PCFAreaSizes(area)[i].screen;
        if (i == column) {
            *cell = {left, 0, left + width, DlgtBandHeight(d)};
            return width > 0;
        }
        left += width;
    }
    return false;
}

// The tool rectangle follows the column under the mouse while the tip is shown, else covers
// the band (nothing while nothing is listed).
void DlgtMoveTool(DialogWords* d, HWND w) {
    if (!d->toolTip) return;
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = w;
    ti.uId = 1;
    GetClientRect(w, &ti.rect);
    if (d->columnsWidth == 0) ti.rect.right = ti.rect.left;
    // Shrinking the tool to one cell makes the tip go away when the mouse leaves that column, so
    // the next column gets a tip with its own text. With no cell under the mouse the whole band
    // stays the tool.
    if (d->toolTitle == w) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        bool border = false;
        RECT cell;
        if (DlgtCell(d, w, DlgtHit(d, w, p.x, &border), &cell)) ti.rect = cell;
    }
    SendMessageA(d->toolTip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

// "%s (%s)": the label and script keyword of the column under the mouse, else a blank.
void DlgtToolText(DialogWords* d, HWND w, NMTTDISPINFOA* info) {
    static char text[300]; // the tooltip reads it when the notification returns; GUI thread
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(w, &p);
    bool border = false;
    int column = DlgtHit(d, w, p.x, &border);
    ListArea* area = d->sideA.currentArea;
    const AttributeDef* a = area && column >= 0 ? PCFAreaColumns(area)[column].attribute : nullptr;
    info->lpszText = const_cast<char*>(PCFTitleTipText(a, text, sizeof(text)));
    info->hinst = nullptr;
}

void DlgtRepaint(DialogWords* d) {
    for (HWND title : d->titleChildren)
        if (title) InvalidateRect(title, nullptr, FALSE);
}

bool DlgtInBand(DialogWords* d, int y) {
    return y >= 0 && y <= DlgtBandHeight(d);
}

void DlgtButtonDown(DialogWords* d, HWND w, int x, int y) {
    // With the capture, the moves and the release reach this band even when the mouse has left it.
    SetCapture(w);
    bool border = false;
    int column = DlgtHit(d, w, x, &border);
    TitleDrag = {x, y, border, column, 0, w};
    if (border && column >= 0) {
        TitleDrag.width = PCFAreaSizes(d->sideA.currentArea)[column].screen;
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
    }
    DlgtRepaint(d);
}

void DlgtMouseMove(DialogWords* d, HWND w, int x, int y) {
    ListArea* area = d->sideA.currentArea;
    if (TitleDrag.x == DLGT_NO_PRESS || TitleDrag.window != w) {
        bool border = false;
        if (DlgtHit(d, w, x, &border) >= 0 && border) SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return;
    }
    if (TitleDrag.resize) {
        // The area is fetched anew on each move, so the index from the press is checked against
        // its present columns.
        if (!area || TitleDrag.column < 0 || TitleDrag.column >= area->columns) return;
        int width = PCFTitleResizeWidth(TitleDrag.width, TitleDrag.x, x);
        // The width is worked out from the width and x at the press, not from the last move's
        // result, so small errors do not add up during the drag.
        PCFAreaSizes(area)[TitleDrag.column].screen = static_cast<uint16_t>(width);
        PCFAreaColumns(area)[TitleDrag.column].columnWord |= COL_OPERATOR_WIDTH;
        PCFCalculateListSizes(d, 0, 0, 1, 1);
        // While the mouse is captured Windows sends no WM_SETCURSOR, so the cursor is set on each
        // move.
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return;
    }
    bool border = false;
    int column = DlgtHit(d, w, x, &border);
    // Over the pressed column the arrow stands for sorting, elsewhere in the band the cross stands
    // for moving, and outside it the barred sign shows that a release does nothing.
    LPCSTR cursor = !DlgtInBand(d, y) ? IDC_NO : column == TitleDrag.column ? IDC_ARROW : IDC_CROSS;
    SetCursor(LoadCursor(nullptr, cursor));
    DlgtRepaint(d);
}

void DlgtButtonUp(DialogWords* d, HWND w, int x, int y) {
    DlgtPress press = TitleDrag;
    // The press is copied and cleared before the capture is let go, because ReleaseCapture sends
    // WM_CAPTURECHANGED at once and that handler clears TitleDrag as well.
    TitleDrag = {};
    if (GetCapture() == w) ReleaseCapture();
    if (press.x != DLGT_NO_PRESS && press.window == w && !press.resize && DlgtInBand(d, y)) {
        bool border = false;
        int column = DlgtHit(d, w, x, &border);
        // Pressed and released on column 2, the list is sorted by it; released on column 4
        // instead, PCFMoveColumns is asked to move 2 to 4. A sizing press does not come here, its
        // moves having stored the width already.
        if (column >= 0 && column == press.column) {
            PCFSortList(d, DlgtListX(d, w, x));
        } else if (column >= 0 && press.column >= 0) {
            ListColumn* order = nullptr;
            if (PCFMoveColumns(d, press.column, column, &order)) {
                // The new order is applied as "Apply" of the list contents applies a list.
                ListDlgApplyList(d, order);
                PCFCalculateListSizes(d, 0, 0, 1, 0);
                RedrawWindow(d->listWindow, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            }
        }
    }
    DlgtRepaint(d);
}

LRESULT CALLBACK PCFTitleWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Read before anything else, since WM_NCDESTROY removes the property and the message must
    // still be passed on.
    auto own = reinterpret_cast<WNDPROC>(GetPropA(w, DLGT_PROC_PROP));
    DialogWords* d = DlgtDialog(w);
    // The coordinates are signed: left of the band a captured mouse can give 0xFFFB, which has to
    // be read as -5 and not 65531.
    int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    if (d) {
        switch (m) {
        case WM_DESTROY:
            if (d->toolTip) {
                TOOLINFOA ti = {};
                ti.cbSize = TTTOOLINFOA_V1_SIZE;
                ti.hwnd = w;
                ti.uId = 1;
                SendMessageA(d->toolTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
            }
            break;
        case WM_SIZE:
        case UM_PCF_UPDATE_LIST:
            DlgtMoveTool(d, w);
            break;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lp);
            if (!header || header->hwndFrom != d->toolTip) break;
            if (header->code == TTN_GETDISPINFOA) {
                DlgtToolText(d, w, reinterpret_cast<NMTTDISPINFOA*>(lp));
                return 0;
            }
            if (header->code == TTN_SHOW) {
                // toolTitle has to change before DlgtMoveTool runs, which uses it to choose
                // between one cell and the whole band.
                d->toolTitle = w;
                DlgtMoveTool(d, w);
            } else if (header->code == TTN_POP) {
                d->toolTitle = nullptr;
                DlgtMoveTool(d, w);
            }
            break;
        }
        case WM_LBUTTONDOWN:
            DlgtButtonDown(d, w, x, y);
            break;
        case WM_MOUSEMOVE:
            DlgtMouseMove(d, w, x, y);
            break;
        case WM_LBUTTONUP:
            DlgtButtonUp(d, w, x, y);
            break;
        case WM_CAPTURECHANGED:
            // Another window taking the capture ends the press; otherwise later moves would go on
            // dragging with no button held.
            if (TitleDrag.window == w && reinterpret_cast<HWND>(lp) != w) TitleDrag = {};
            break;
        default:
            break;
        }
    }
    // This runs even when the dialog is closing or gone: the properties must be removed and the
    // old procedure put back before the window ends.
    if (m == WM_NCDESTROY) {
        if (TitleDrag.window == w) TitleDrag = {};
        RemovePropA(w, DLGT_DIALOG_PROP);
        RemovePropA(w, DLGT_PROC_PROP);
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    }
    return own ? CallWindowProcA(own, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// The tooltip window of a dialog's title bands, made with the first band.
HWND DlgtToolTip(DialogWords* d) {
    if (d->toolTip) return d->toolTip;
    DWORD style = WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX;
    HWND tip = nullptr;
    if (AppOptions.po2 & PO2_BALLOON_TIPS)
        tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, style | TTS_BALLOON, 0, 0, 0,
                              0, d->window, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!tip)
        tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, style, 0, 0, 0, 0, d->window,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!tip) return nullptr;
    SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    d->toolTip = tip;
    return tip;
}

void PCFAddTitleTool(DialogWords* d, HWND title) {
    HWND tip = DlgtToolTip(d);
    if (!tip) return;
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // TTF_SUBCLASS lets the tooltip watch the band's mouse messages itself. The text is asked for
    // at show time, as it depends on the column, and the request comes to the band as WM_NOTIFY.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = title;
    ti.uId = 1;
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    GetClientRect(title, &ti.rect);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

HPEN DlgtPen(COLORREF colour) {
    return CreatePen(PS_SOLID, 1, colour);
}

} // namespace

// Both properties are set before the procedure is changed, because PCFTitleWndProc looks them up
// on its first message. A band must come here only once: a second call would record the new
// procedure as the old one, and it would call itself without end.
void PCFSubclassTitle(DialogWords* dialog, HWND title) {
    if (!title) return;
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(title, GWLP_WNDPROC));
    SetPropA(title, DLGT_PROC_PROP, reinterpret_cast<HANDLE>(old));
    SetPropA(title, DLGT_DIALOG_PROP, dialog);
    SetWindowLongPtrA(title, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PCFTitleWndProc));
    PCFAddTitleTool(dialog, title);
}

void PCFPaintTitle(DialogWords* d, const DRAWITEMSTRUCT* item) {
    if (!d || !item) return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    COLORREF back = ColourTable[DLGT_LIST_TITLES_BACKGROUND].colour;
    COLORREF fore = ColourTable[DLGT_LIST_TITLES_FOREGROUND].colour;
    HBRUSH brush = CreateSolidBrush(back);
    ListArea* area = d->sideA.currentArea;
    if (!area) {
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, fore);
    SetBkColor(dc, back);
    SetBkMode(dc, TRANSPARENT);
    HPEN light = DlgtPen(ShadeColour(back, 1)), dark = DlgtPen(ShadeColour(back, -1)),
         text = DlgtPen(fore);
    POINT mouse;
    GetCursorPos(&mouse);
    // A memory DC has no window: band is then null, matches no press, and no cell is drawn
    // pressed.
    HWND band = WindowFromDC(dc);
    if (band) ScreenToClient(band, &mouse);
    int pressedColumn = -1;
    if (TitleDrag.x != DLGT_NO_PRESS && !TitleDrag.resize && TitleDrag.window == band &&
        TitleDrag.column >= 0 &&
        !(PCFAreaColumns(area)[TitleDrag.column].columnWord & COL_NOT_SORTABLE))
        pressedColumn = TitleDrag.column;
    ListColumnCopy* columns = PCFAreaColumns(area);
    bool threeD = (AppOptions.po & PO_3D_TITLES) != 0;
    int height = d->charHeight + 4;
    int left = r.left;
    char title[300];
    for (int i = 0; i < area->columns && left <= r.right; ++i) {
        uint16_t word = columns[i].columnWord;
        if (!(word & (COL_SHOWN | COL_DISPLAYED))) continue;
        int width = PCFAreaSizes(area)[i].screen;
        if (width <= 0) continue;
        RECT cell = {left, r.top, left + width, r.bottom};
        bool pressed = false;
        if (i == pressedColumn) {
            // The cell rises again when the mouse is dragged off it, which is why each move of a
            // drag repaints the bands.
            bool inside = mouse.x >= cell.left && mouse.x < cell.right && mouse.y >= r.top &&
                          mouse.y <= r.top + height;
            pressed = inside;
        }
        int shift = pressed ? 1 : 0;
        FillRect(dc, &cell, brush);
        const char* name = PCFGetEntryName(0, d, columns[i].attribute, word, title, sizeof(title));
        RECT textBox = {cell.left + 2 + shift, cell.top + 2 + shift, cell.right, cell.bottom};
        DrawTextA(dc, name, -1, &textBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        if ((word & (COL_SORT_UP | COL_SORT_DOWN)) && !(area->flags & LA_OWN_KEYS)) {
            RECT measure = {0, 0, 0, 0};
            DrawTextA(dc, name, -1, &measure, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
            int unit = d->columnUnit > 0 ? d->columnUnit : 8;
            int side = height / 3;
            // The arrow's centre lies one and a half units after the title's end. With unit 8, a
            // title 60 wide and an unpressed cell at 0 it is at 74, and the arrow is drawn only if
            // the cell's right edge is beyond 78.
            POINT centre = {cell.left + 2 + shift + measure.right + unit + unit / 2,
                            cell.top + height / 2 + shift};
            if (centre.x + unit / 2 < cell.right) {
                bool arrow3d = (AppOptions.po & PO_3D_SORT_ARROW) != 0;
                DrawArrow(centre, {unit, side}, dc, arrow3d ? light : text, arrow3d ? dark : text,
                          (AppOptions.po & PO_FILLED_SORT_ARROW) != 0,
                          arrow3d ? ShadeColour(back, -1) : fore,
                          (word & COL_SORT_UP) ? ARROW_UP : ARROW_DOWN);
            }
        }
        if (threeD) {
            RECT frame = cell;
            frame.right -= 1;
            frame.bottom -= 1;
            Draw3DFrame(pressed ? dark : light, &frame, dc, pressed ? light : dark);
        }
        left = cell.right;
    }
    // Repaints are asked for without erasing, so the part after the last column has to be filled
    // here.
    if (left < r.right) {
        RECT rest = {left, r.top, r.right, r.bottom};
        FillRect(dc, &rest, brush);
    }
    SelectObject(dc, oldFont);
    DeleteObject(light);
    DeleteObject(dark);
    DeleteObject(text);
    DeleteObject(brush);
}
