// The container's two windows: "CntContainer" (title band, holds the list) and
// "CntChildContainer" (the scrolling list with the keyboard and mouse), their creation and
// destruction, and the operations owners call on them.
#include "cntint.h"

#include "cs.h"

#include <cstring>

// Runs a title window and a list window inside it as one control, both reaching the same
// CntControl block through their extra bytes. CntCreate makes the block and the title window's
// WM_NCDESTROY frees it, while the records installed by CntSetRecords stay the caller's. Keys and
// clicks go from the list procedure to CntMoveFocus and CntSelectCell; presses are sent to the
// list as UM_CNT_ messages, which set the cell's flag and run its callback. Code that opens or
// closes lines sets CNT_HEADER_CHANGED, and the layout is redone afterwards, at the latest before
// painting.
COLORREF CntDefaultText = RGB(0, 0, 0);
COLORREF CntDefaultBackground = RGB(192, 192, 192);
COLORREF CntDefaultTitle = RGB(0, 0, 0);
COLORREF CntDefaultTitleBack = RGB(128, 128, 128);
COLORREF CntDefaultSelection = RGB(128, 128, 128);

namespace {

const char CntxTitleClass[] = "CntContainer";
const char CntxListClass[] = "CntChildContainer";

// The block of a container being created: freed by CntCreate itself when the title window
// never came to exist, by the title window's WM_NCDESTROY otherwise.
CntControl* CntxCreating = nullptr;

// Releases what the block itself owns: brushes, pens and the title text. The font, the three
// bitmaps and the records are not freed here, so they remain the caller's business.
void CntxFreeBlock(CntControl* control) {
    for (CntColourSlot& slot : control->colours) {
        if (slot.brush) DeleteObject(slot.brush);
        if (slot.pen) DeleteObject(slot.pen);
    }
    if (control->titleText) CSFreeMem(control->titleText);
    control->eyeCatcher = 0;
    CSFreeMem(control);
}

void CntxPlaceList(CntControl* control) {
    if (!control->listWindow) return;
    // A title window lower than its band would give a negative height, which is passed on as 0.
    int height = control->titleSize.cy - control->titleHeight;
    MoveWindow(control->listWindow, 0, control->titleHeight, control->titleSize.cx,
               height > 0 ? height : 0, TRUE);
}

// A new title; an empty text removes it.
void CntxSetTitle(CntControl* control, const char* text) {
    // The old text goes before the new one is copied, so the argument must not point into the
    // stored title.
    if (control->titleText) CSFreeMem(control->titleText);
    control->titleText = nullptr;
    if (text && *text) {
        size_t length = strlen(text);
        control->titleText = static_cast<char*>(CSGetMem(length + 1));
        if (control->titleText) memcpy(control->titleText, text, length + 1);
    }
    // The band is one and a half text heights, so 16 gives 24. Without a title, or when its memory
    // could not be had, the band is 0 and the list takes the whole window.
    control->titleHeight = control->titleText ? control->textHeight * 3 / 2 : 0;
    CntxPlaceList(control);
    if (control->titleWindow) InvalidateRect(control->titleWindow, nullptr, FALSE);
}

// Walks the siblings and recurses into the children, also below lines that are not expandable
// themselves. Nothing is laid out here; the callers set CNT_HEADER_CHANGED.
void CntxSetExpanded(CntLine* chain, bool expand) {
    for (CntLine* line = chain; line; line = line->next) {
        if (line->flags & CNT_LINE_EXPANDABLE) {
            if (expand)
                line->flags |= CNT_LINE_EXPANDED;
            else
                line->flags &= ~CNT_LINE_EXPANDED;
        }
        CntxSetExpanded(line->child, expand);
    }
}

void CntxRelayoutIfChanged(CntControl* control) {
    if (control->header && (control->header->flags & CNT_HEADER_CHANGED))
        CntLayout(control, control->header);
}

// The rectangle of a row in the list window.
RECT CntxRowRect(const CntControl* control, const CntLine* line) {
    // The cast keeps the difference signed: with 20 pixel rows at position 10, row 12 starts at 40
    // and row 8 at -40, above the window.
    int top = (static_cast<int32_t>(line->row) - control->vScroll.position) * control->rowHeight;
    return {0, top, control->listSize.cx, top + control->rowHeight};
}

// Ends a press without reporting anything (the list is being replaced).
void CntxDropPress(CntControl* control) {
    if (control->captured) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler would
        // otherwise end the press and call back into the old records.
        control->captured = 0;
        ReleaseCapture();
    }
    control->pressedLine = nullptr;
    control->capturedField = nullptr;
    control->spacePressed = 0;
    control->inside = 0;
}

// Goes through the window procedure to CntxOnCellMessage. SendMessageA waits, so the pressed flag
// is already up to date when the caller repaints.
void CntxSendCell(CntControl* control, UINT message, CntField* field) {
    SendMessageA(control->listWindow, message, reinterpret_cast<WPARAM>(field),
                 reinterpret_cast<LPARAM>(control));
}

// ---------------------------------------------------------------------------------------------
// Hit testing

struct CntxHit {
    CntLine* line;
    CntField* field; // null when the point is on no cell
    RECT cell;
    int column; // x within the line
};

// A point below the last row gives no line; a point beside the cells gives the line with a null
// field.
CntxHit CntxHitTest(CntControl* control, int x, int y) {
    CntxHit hit = {};
    if (y < 0 || control->rowHeight <= 0) return hit;
    // Window pixels to rows: y 45 with 20 pixel rows at position 10 gives 2 + 10 = row 12.
    hit.line = CntxLineAtRow(control, y / control->rowHeight + control->vScroll.position);
    if (!hit.line) return hit;
    hit.column = x + control->hScroll.position;
    RECT row = CntxRowRect(control, hit.line);
    // The horizontal position counts pixels, so it is subtracted directly: indent 20 at position 5
    // starts the cells at 15.
    int left = hit.line->indent - control->hScroll.position;
    for (CntField* f = CntFirstField(hit.line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
        int width = CntxCellWidth(hit.line, f);
        // The left edge is excluded and the right edge included, so neighbouring cells do not both
        // claim a pixel. CntxInCapture uses the same edges, so a press starts inside its own
        // rectangle.
        if (width > 0 && x > left && x <= left + width) {
            hit.field = f;
            hit.cell = {left, row.top, left + width, row.bottom};
            break;
        }
        left += width;
    }
    return hit;
}

bool CntxInCapture(const CntControl* control, int x, int y) {
    const RECT& r = control->captureRect;
    return x > r.left && x <= r.right && y >= r.top && y < r.bottom;
}

// Mouse selection: a focusable cell, else the line with the focus on its cell nearest the
// point (or on the line itself).
void CntxSelectAt(CntControl* control, const CntxHit& hit) {
    if (hit.field && CntxFocusable(hit.line, hit.field)) {
        CntSelectCell(control, hit.field, hit.line);
        return;
    }
    // Selecting the line first makes it current and scrolls it into view, so that CntMoveFocus
    // searches this line for the cell nearest to the clicked column. If a press has just begun,
    // CntMoveFocus returns at once and the line itself stays selected.
    CntSelectCell(control, nullptr, hit.line);
    control->column = hit.column;
    CntMoveFocus(control, 0, 1, false, true);
}

// The block a window carries; it arrives with the creation parameters.
CntControl* CntxAttach(HWND window, UINT message, LPARAM lParam) {
    // WM_NCCREATE brings the block pointer. Messages before it, and those after WM_NCDESTROY has
    // cleared the slot, yield null and go to the default handling.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<CntControl*>(GetWindowLongPtrA(window, 0));
}

// Text set on either window becomes the title.
LRESULT CntxOnSetText(CntControl* control, HWND window, WPARAM wParam, LPARAM lParam) {
    // The default handling keeps the window's own text in step, so reading it back gives the title
    // that was set.
    LRESULT result = DefWindowProcA(window, WM_SETTEXT, wParam, lParam);
    CntxSetTitle(control, reinterpret_cast<const char*>(lParam));
    return result;
}

// ---------------------------------------------------------------------------------------------
// List window messages

void CntxOnListSize(CntControl* control, int width, int height) {
    // Has to come first, because CntxVisibleRows works from listSize.
    control->listSize = {width, height};
    control->vScroll.page = static_cast<int16_t>(CntxVisibleRows(control));
    control->hScroll.page = static_cast<int16_t>(width);
    ScrollState* axes[2] = {&control->hScroll, &control->vScroll};
    for (ScrollState* axis : axes) {
        // After growing, the window could show space past the end: extent 50, page 20 and position
        // 40 go back to 30. Content smaller than the page goes to 0.
        if (axis->position + axis->page > axis->extent) {
            int32_t position = axis->extent - axis->page;
            axis->position = position > 0 ? position : 0;
            InvalidateRect(control->listWindow, nullptr, FALSE);
        }
    }
    UpdateScrollBars(control->listWindow, &control->hScroll, &control->vScroll);
}

void CntxOnPaintList(CntControl* control, HWND window) {
    // The list is laid out again while its header says it changed.
    CntxRelayoutIfChanged(control);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) CntxPaintList(control, dc, ps.rcPaint);
    EndPaint(window, &ps);
}

void CntxOnSpaceDown(CntControl* control) {
    CntField* field = control->selectedField;
    // Key repeat sends further key-down messages while Space is held; spacePressed keeps them from
    // starting the press again.
    if (control->pressedLine || control->spacePressed || !field) return;
    if (!(field->flags & CNT_FIELD_PRESSABLE) || !field->callback) return;
    // A set pressedLine also blocks CntMoveFocus, so the focus stays on the cell until Space comes
    // up.
    control->pressedLine = control->selectedLine;
    control->capturedField = field;
    control->spacePressed = 1;
    CntxSendCell(control, UM_CNT_PRESS, field);
    CntxRepaintRow(control, control->selectedLine);
}

// Ends a Space press: with Space coming up it is a click, when the focus leaves it is not.
void CntxEndSpacePress(CntControl* control, bool click) {
    if (!control->spacePressed) return;
    // The callback sees the release before the click. The press fields are cleared after it
    // returns, so a CntMoveFocus called from it does nothing unless new records have dropped the
    // press.
    CntField* field = control->capturedField;
    if (field) {
        CntxSendCell(control, UM_CNT_RELEASE, field);
        CntxRepaintRow(control, control->pressedLine);
        if (click && field->callback)
            field->callback(control->listWindow, UM_CNT_CLICK, field, control);
    }
    control->pressedLine = nullptr;
    control->capturedField = nullptr;
    control->spacePressed = 0;
}

void CntxOnF9(CntControl* control, bool shift, bool ctrl, bool alt) {
    CntHeader* header = control->header;
    if (!header) return;
    CntLine* line = control->selectedLine;
    // With Alt, Shift opens and Ctrl closes the whole tree; without Alt they act on the selected
    // line and what is below it. Shift wins when both are held, and F9 without them toggles the
    // one line.
    if (alt && (shift || ctrl)) {
        CntxSetExpanded(header->first, shift);
    } else if (!line) {
        return;
    } else if (shift || ctrl) {
        // CntxSetExpanded follows next, so the link is cut for the call and must be put back, or
        // the siblings after this line would be lost.
        CntLine* saved = line->next;
        line->next = nullptr; // the line and its subtree only
        CntxSetExpanded(line, shift);
        line->next = saved;
    } else if (line->flags & CNT_LINE_EXPANDABLE) {
        line->flags ^= CNT_LINE_EXPANDED;
    }
    // CntxOnKeyDown checks this flag once the key is handled and lays the list out again.
    header->flags |= CNT_HEADER_CHANGED;
}

bool CntxOnKeyDown(CntControl* control, WPARAM key) {
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    HWND list = control->listWindow;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
        // These keys scroll the view and leave the selection where it is, possibly out of sight;
        // CntMoveFocus deals with that on the next arrow. Shift turns them to the horizontal axis.
        WPARAM code = key == VK_PRIOR  ? SB_PAGEUP
                      : key == VK_NEXT ? SB_PAGEDOWN
                      : key == VK_HOME ? SB_TOP
                                       : SB_BOTTOM;
        ProcessScrollMsg(list, nullptr, &control->hScroll, &control->vScroll,
                         shift ? WM_HSCROLL : WM_VSCROLL, code, 0);
        break;
    }
    case VK_UP:
        // Up and Down may settle on a line without focusable cells, Left and Right stay within the
        // line, and Tab goes on to other lines.
        CntMoveFocus(control, -1, 0, false, true);
        break;
    case VK_DOWN:
        CntMoveFocus(control, 1, 0, false, true);
        break;
    case VK_LEFT:
        CntMoveFocus(control, 0, -1, false, false);
        break;
    case VK_RIGHT:
        CntMoveFocus(control, 0, 1, false, false);
        break;
    case VK_TAB:
        CntMoveFocus(control, 0, shift ? -1 : 1, true, false);
        break;
    case VK_SPACE:
        CntxOnSpaceDown(control);
        break;
    case VK_F9:
        CntxOnF9(control, shift, ctrl, alt);
        break;
    default:
        return false;
    }
    CntxRelayoutIfChanged(control);
    return true;
}

void CntxOnButtonDown(CntControl* control, int x, int y, bool press) {
    if (control->spacePressed) return;
    SetFocus(control->listWindow);
    // Another button during a mouse press must not replace the pressed cell.
    if (control->pressedLine) return;
    CntxHit hit = CntxHitTest(control, x, y);
    if (!hit.line) return;
    CntField* field = hit.field;
    if (press && field && (field->flags & CNT_FIELD_PRESSABLE) && field->callback) {
        SetCapture(control->listWindow);
        // From here on moves, button-up and a loss of capture refer to this press, using the cell
        // and rectangle stored with it.
        control->captured = 1;
        control->captureRect = hit.cell;
        control->capturedField = field;
        control->inside = 1;
        control->pressedLine = hit.line;
        CntxSendCell(control, UM_CNT_PRESS, field);
        InvalidateRect(control->listWindow, &hit.cell, FALSE);
    }
    CntxSelectAt(control, hit);
}

void CntxOnMouseMove(CntControl* control, int x, int y) {
    if (!control->captured || !control->capturedField) return;
    bool now = CntxInCapture(control, x, y);
    // Reports just the crossings of the cell's edge, so one press can bring several UM_CNT_PRESS
    // and UM_CNT_RELEASE pairs before it ends.
    if (now == (control->inside != 0)) return;
    control->inside = now;
    CntxSendCell(control, now ? UM_CNT_PRESS : UM_CNT_RELEASE, control->capturedField);
    InvalidateRect(control->listWindow, &control->captureRect, FALSE);
}

// Ends a mouse press; a release inside the pressed cell is a click.
void CntxEndMousePress(CntControl* control, bool click) {
    CntField* field = control->capturedField;
    // Saved before the reset below, since it decides whether a release is still to be reported.
    bool wasInside = control->inside != 0;
    // Reset before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise enter this function a
    // second time.
    control->captured = 0;
    control->inside = 0;
    // When the capture was taken away, another window may hold it now, and that one must keep it.
    if (GetCapture() == control->listWindow) ReleaseCapture();
    if (field) {
        // Leaving the cell already reported the release.
        if (wasInside) CntxSendCell(control, UM_CNT_RELEASE, field);
        InvalidateRect(control->listWindow, &control->captureRect, FALSE);
        if (click && field->callback)
            field->callback(control->listWindow, UM_CNT_CLICK, field, control);
    }
    control->pressedLine = nullptr;
    control->capturedField = nullptr;
    // A click callback may have changed the tree and set CNT_HEADER_CHANGED.
    CntxRelayoutIfChanged(control);
}

// The flag changes before the callback runs, so the callback finds the cell in its new state.
void CntxOnCellMessage(CntControl* control, UINT message, CntField* field) {
    if (!field) return;
    if (message == UM_CNT_PRESS)
        field->flags |= CNT_FIELD_PRESSED;
    else
        field->flags &= ~CNT_FIELD_PRESSED;
    if (field->callback) field->callback(control->listWindow, message, field, control);
}

LRESULT CALLBACK CntxListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CntControl* control = CntxAttach(window, message, lParam);
    if (!control) return DefWindowProcA(window, message, wParam, lParam);
    // The cast restores the sign: a captured mouse left of the window at -5 arrives as 65531.
    // Messages other than the mouse ones ignore x and y.
    int x = static_cast<short>(LOWORD(lParam));
    int y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_SIZE:
        CntxOnListSize(control, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
        CntxOnPaintList(control, window);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased; CntxOnPaintList draws the list, and skipping the erase
        // avoids flicker.
        return 1;
    case WM_SETTEXT:
        return CntxOnSetText(control, window, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // With Alt held, keys arrive as WM_SYSKEYDOWN. Just F9 is taken from those, so Alt+Space
        // and the like keep their system meaning.
        if ((message == WM_KEYDOWN || wParam == VK_F9) && CntxOnKeyDown(control, wParam)) return 0;
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE && control->spacePressed) {
            CntxEndSpacePress(control, true);
            CntxRelayoutIfChanged(control);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        CntxOnButtonDown(control, x, y, true);
        return 0;
    case WM_RBUTTONDOWN:
        CntxOnButtonDown(control, x, y, false);
        break; // the default handling brings the context menu
    case WM_MOUSEMOVE:
        CntxOnMouseMove(control, x, y);
        return 0;
    case WM_LBUTTONUP:
        // Reset by whatever ended the press earlier, so a late button-up does not click twice.
        if (control->captured) CntxEndMousePress(control, CntxInCapture(control, x, y));
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-press (another window, a menu): end the press, no click.
        if (control->captured && reinterpret_cast<HWND>(lParam) != window)
            CntxEndMousePress(control, false);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        ProcessScrollMsg(window, nullptr, &control->hScroll, &control->vScroll, message, wParam,
                         lParam);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        control->hasFocus = message == WM_SETFOCUS;
        // Space will come up in another window: the press ends here, or it would hold every
        // click and arrow until a Space is released in the list again.
        if (message == WM_KILLFOCUS) CntxEndSpacePress(control, false);
        if (control->selectedLine) CntxRepaintRow(control, control->selectedLine);
        return 0;
    case UM_CNT_PRESS:
    case UM_CNT_RELEASE:
        CntxOnCellMessage(control, message, reinterpret_cast<CntField*>(wParam));
        return 0;
    case WM_NCDESTROY:
        // Both lines detach the list: later messages find no block, and code that tests listWindow
        // leaves the dead window alone.
        SetWindowLongPtrA(window, 0, 0);
        if (control->listWindow == window) control->listWindow = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Title window messages

void CntxOnPaintTitle(CntControl* control, HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (dc) CntxPaintTitle(control, dc);
    EndPaint(window, &ps);
}

LRESULT CALLBACK CntxTitleProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CntControl* control = CntxAttach(window, message, lParam);
    if (!control) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        control->titleSize = {LOWORD(lParam), HIWORD(lParam)};
        CntxPlaceList(control);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        CntxOnPaintTitle(control, window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTEXT:
        return CntxOnSetText(control, window, wParam, lParam);
    case WM_SETFOCUS:
        // The keyboard is handled by the list, so the title window passes the focus on.
        if (control->listWindow) SetFocus(control->listWindow);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, 0, 0);
        // Tells CntCreate, which may still be waiting for CreateWindowExA, that the block is gone.
        // The child list is destroyed before this message arrives, so nothing here needs the block
        // afterwards.
        if (control == CntxCreating) CntxCreating = nullptr;
        CntxFreeBlock(control);
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

bool CntxRegisterClasses() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSA wc = {};
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Room for the block pointer that CntxAttach stores at offset 0 in windows of both classes.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.lpfnWndProc = CntxTitleProc;
    wc.lpszClassName = CntxTitleClass;
    // A class that already exists counts as success, so a retry works after the first class was
    // registered and the second failed.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    wc.lpfnWndProc = CntxListProc;
    wc.lpszClassName = CntxListClass;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    registered = true;
    return true;
}

// The block of a container window with a valid eye-catcher, or null.
CntControl* CntxBlock(HWND window) {
    // Operations go through this check. CntxFreeBlock clears the eye-catcher before it gives the
    // memory back.
    CntControl* control = CntControlOf(window);
    return control && control->eyeCatcher == CNT_EYE_CATCHER ? control : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared helpers

int CntxFieldLeft(CntLine* line, CntField* field) {
    // Measured within the line, without the horizontal scroll position: indent 20 and widths 50
    // and 30 put the third cell at 100. A field that is not in the line gives the line's right
    // end.
    int x = line->indent;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END && f != field;
         f = CntNextField(f))
        x += CntxCellWidth(line, f);
    return x;
}

CntLine* CntxLineAtRow(CntControl* control, int32_t row) {
    // The displayed lines form a linked list, so the cost grows with the row number. Both bounds
    // are checked because hit tests can ask for rows past the end.
    if (row < 0 || row >= control->lineCount) return nullptr;
    CntLine* line = control->firstDisplayed;
    for (int32_t i = 0; line && i < row; i++)
        line = line->displayNext;
    return line;
}

// Counts whole rows and no more than there are lines: height 205 with 20 pixel rows gives 10, or 8
// when the list has 8 lines. A row height not yet known gives 0 instead of a division by zero.
int CntxVisibleRows(const CntControl* control) {
    if (control->rowHeight <= 0) return 0;
    int rows = control->listSize.cy / control->rowHeight;
    return rows < control->lineCount ? rows : control->lineCount;
}

void CntxRepaintRow(CntControl* control, CntLine* line) {
    if (!line || !control->listWindow) return;
    // A row scrolled out of view gives a rectangle outside the client area, which invalidates
    // nothing.
    RECT row = CntxRowRect(control, line);
    InvalidateRect(control->listWindow, &row, FALSE);
}

// The position is clamped first, so callers may pass any row: extent 50 and page 10 turn 45 into
// 40. It is stored even without a list window.
void CntxScrollToRow(CntControl* control, int32_t position) {
    int32_t largest = control->vScroll.extent - control->vScroll.page;
    if (position > largest) position = largest;
    if (position < 0) position = 0;
    control->vScroll.position = position;
    if (!control->listWindow) return;
    UpdateScrollBars(control->listWindow, &control->hScroll, &control->vScroll);
    InvalidateRect(control->listWindow, nullptr, FALSE);
}

// ---------------------------------------------------------------------------------------------
// Selection and focus

void CntSelectCell(CntControl* control, CntField* field, CntLine* line) {
    // The old selection is written to here, so its pointers must be null or still valid;
    // CntSetRecords clears them for that reason when the records change.
    if (control->selectedField) control->selectedField->flags &= ~CNT_FIELD_FOCUSED;
    if (control->selectedLine) {
        control->selectedLine->flags &= ~CNT_LINE_SELECTED;
        CntxRepaintRow(control, control->selectedLine);
    }
    control->selectedField = field;
    control->selectedLine = line;
    if (!line) return;
    if (field) {
        field->flags |= CNT_FIELD_FOCUSED;
        // Remembers the cell's left edge for later vertical moves. Selecting a line alone leaves
        // the column as it was, so passing over such a line does not lose it.
        control->column = CntxFieldLeft(line, field);
    } else {
        line->flags |= CNT_LINE_SELECTED;
    }
    int32_t row = static_cast<int32_t>(line->row);
    int32_t position = control->vScroll.position;
    int visible = CntxVisibleRows(control);
    if (visible < 1) visible = 1;
    // Scrolls no further than needed. With position 10 and 10 visible rows, row 25 gives position
    // 16 and so shows rows 16 to 25, while row 7 becomes the top row.
    if (row < position)
        CntxScrollToRow(control, row);
    else if (row >= position + visible)
        CntxScrollToRow(control, row - visible + 1);
    else
        CntxRepaintRow(control, line);
}

// Looks for the cell nearest a target column on a starting line, and steps to its neighbour if
// that cell already has the focus. With wrap the search goes on line by line; if it runs off the
// list, the selection stays unchanged.
void CntMoveFocus(CntControl* control, int vertical, int horizontal, bool wrap, bool allowLine) {
    if (control->pressedLine) return;
    bool forward = vertical > 0 || (vertical == 0 && horizontal > 0);
    CntLine* selected = control->selectedLine;
    int32_t position = control->vScroll.position;
    int visible = CntxVisibleRows(control);
    CntLine* line;
    int target;
    // The move starts from the selection just while its row is in view. Otherwise it enters at the
    // top visible row going forward, or at the bottom one going back.
    if (selected && static_cast<int32_t>(selected->row) >= position &&
        static_cast<int32_t>(selected->row) < position + visible) {
        line = vertical < 0   ? selected->displayPrev
               : vertical > 0 ? selected->displayNext
                              : selected;
        target = control->column;
    } else if (selected) {
        int32_t last = position + (visible > 0 ? visible - 1 : 0);
        line = CntxLineAtRow(control, forward ? position : last);
        // Going forward starts at the left edge; going back, 80000 lies to the right of ordinary
        // cells, so the last focusable one is nearest.
        target = forward ? 0 : 80000;
    } else {
        line = control->firstDisplayed;
        target = control->column;
    }
    while (line) {
        CntField* nearest = nullptr;
        CntField* before = nullptr;
        CntField* after = nullptr;
        CntField* previous = nullptr;
        int best = 0;
        bool takeNext = false;
        int x = line->indent;
        for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
            int left = x;
            x += CntxCellWidth(line, f);
            if (!CntxFocusable(line, f)) continue;
            // Armed when a new nearest cell was found, so the next focusable cell is noted as its
            // right-hand neighbour.
            if (takeNext) {
                after = f;
                takeNext = false;
            }
            int distance = left > target ? left - target : target - left;
            // Cells starting at 20, 70 and 100 with target 80 have distances 60, 10 and 20: the
            // middle one wins, with the first as before and the third as after. On a tie the cell
            // further right wins.
            if (!nearest || distance <= best) {
                nearest = f;
                best = distance;
                before = previous;
                after = nullptr;
                takeNext = true;
            }
            previous = f;
        }
        // A different nearest cell is the result itself, as when the line has changed. If it is
        // the cell with the focus, a sideways move has to take its neighbour instead.
        if (nearest && nearest != control->selectedField) {
            CntSelectCell(control, nearest, line);
            return;
        }
        CntField* step = forward ? after : before;
        if (step) {
            CntSelectCell(control, step, line);
            return;
        }
        if (!wrap) {
            // Selecting the line alone serves lines without focusable cells; without allowLine the
            // old selection stays.
            if (allowLine) CntSelectCell(control, nullptr, line);
            return;
        }
        line = forward ? line->displayNext : line->displayPrev;
        target = forward ? 0 : 80000;
    }
}

// ---------------------------------------------------------------------------------------------
// Operations

CntControl* CntControlOf(HWND window) {
    char name[32];
    // The class is checked before the extra bytes are read, since another class may keep something
    // else there. Either of the two windows is accepted.
    if (!window || !GetClassNameA(window, name, sizeof(name))) return nullptr;
    if (strcmp(name, CntxTitleClass) != 0 && strcmp(name, CntxListClass) != 0) return nullptr;
    return reinterpret_cast<CntControl*>(GetWindowLongPtrA(window, 0));
}

HWND CntCreate(HWND parent, HBITMAP collapsed, HBITMAP expanded, HBITMAP pressed) {
    if (!CntxRegisterClasses()) return nullptr;
    auto* control = static_cast<CntControl*>(CSGetMem(sizeof(CntControl)));
    if (!control) return nullptr;
    memset(control, 0, sizeof(*control));
    control->eyeCatcher = CNT_EYE_CATCHER;
    control->collapsedBitmap = collapsed;
    control->expandedBitmap = expanded;
    control->pressedBitmap = pressed;
    control->displayMask = 0xFFFFFFFF;
    // The slots keep the addresses of these variables, not just their values, so CntRecolour can
    // refresh from them later.
    const COLORREF* defaults[CNT_COLOUR_COUNT] = {&CntDefaultText, &CntDefaultBackground,
                                                  &CntDefaultTitle, &CntDefaultTitleBack,
                                                  &CntDefaultSelection};
    for (int i = 0; i < CNT_COLOUR_COUNT; i++) {
        control->colours[i].variable = defaults[i];
        CntRefreshSlot(&control->colours[i]);
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    CntxCreating = control;
    HWND title = CreateWindowExA(0, CntxTitleClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0,
                                 0, 0, 0, parent, nullptr, instance, control);
    // If creation failed after the window had come into being, its WM_NCDESTROY has freed the
    // block and cleared CntxCreating; freeing it again here would be a double free.
    bool blockAlive = CntxCreating == control;
    CntxCreating = nullptr;
    if (!title) {
        if (blockAlive) CntxFreeBlock(control);
        return nullptr;
    }
    control->titleWindow = title;
    CntMeasure(control);
    // Made without WS_VISIBLE and shown once it is placed, so it does not appear at the wrong
    // size.
    HWND list =
        CreateWindowExA(0, CntxListClass, "", WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP, 0, 0,
                        0, 0, title, nullptr, instance, control);
    if (!list) {
        // Destroying the title window also frees the block, so control must not be used after
        // this.
        DestroyWindow(title);
        return nullptr;
    }
    control->listWindow = list;
    CntxPlaceList(control);
    ShowWindow(list, SW_SHOW);
    return title;
}

// The pointers themselves are kept, so the variables have to outlive the container or be replaced
// first. A null argument leaves that colour as it is.
int CntSetColours(HWND container, const COLORREF* text, const COLORREF* background,
                  const COLORREF* selection) {
    CntControl* control = CntxBlock(container);
    if (!control) return CNT_NO_BLOCK;
    if (text) control->colours[CNT_COLOUR_TEXT].variable = text;
    if (background) control->colours[CNT_COLOUR_BACKGROUND].variable = background;
    if (selection) control->colours[CNT_COLOUR_SELECTION].variable = selection;
    CntRecolour(control);
    if (control->listWindow) InvalidateRect(control->listWindow, nullptr, FALSE);
    return CNT_OK;
}

int CntSetFont(HWND container) {
    CntControl* control = CntxBlock(container);
    if (!control) return CNT_NO_BLOCK;
    // The shared dialog font once the program has made it, else the current font.
    control->font = DialogFont ? DialogFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    CntMeasure(control);
    CntxPlaceList(control);
    if (control->titleWindow) InvalidateRect(control->titleWindow, nullptr, FALSE);
    if (control->header) control->header->generation++;
    if (control->listWindow) {
        // A new font need not change the list's size, and then no WM_SIZE arrives, so the pages
        // are worked out again here from the present size.
        RECT client;
        GetClientRect(control->listWindow, &client);
        CntxOnListSize(control, client.right, client.bottom);
    }
    return CntLayout(control, control->header);
}

int CntShowTreeLines(HWND container) {
    CntControl* control = CntxBlock(container);
    if (!control) return CNT_NO_BLOCK;
    control->options |= CNT_OPTION_TREE_LINES;
    if (control->listWindow) InvalidateRect(control->listWindow, nullptr, FALSE);
    return CNT_OK;
}

int CntExpandAll(HWND container) {
    CntControl* control = CntxBlock(container);
    if (!control) return CNT_NO_BLOCK;
    if (control->header) {
        CntxSetExpanded(control->header->first, true);
        control->header->flags |= CNT_HEADER_CHANGED;
    }
    return CntLayout(control, control->header);
}

// Swaps the records without freeing the old ones, which are handed back through oldHeader if it is
// given. They must stay valid during the call, because CntCarryState still reads them.
int CntSetRecords(HWND container, CntHeader** oldHeader, CntHeader* newHeader) {
    CntControl* control = CntxBlock(container);
    if (!control) return CNT_NO_BLOCK;
    CntHeader* old = control->header;
    control->header = newHeader;
    if (oldHeader) *oldHeader = old;
    control->selectionCarried = 0;
    // Points into the old records; left set, the next CntSelectCell would write to them.
    control->selectedField = nullptr;
    if (old && newHeader) CntCarryState(control, old->first, newHeader->first);
    // Has to precede CntMoveFocus, which does nothing while a line is pressed. The old cell gets
    // no release message.
    CntxDropPress(control);
    // Unless the state was carried over, this still points to a line of the old records.
    if (!control->selectionCarried) control->selectedLine = nullptr;
    CntLayout(control, newHeader);
    // With the field cleared, this puts the focus on the cell nearest the remembered column, or on
    // the line if it has none.
    if (newHeader) CntMoveFocus(control, 0, 1, false, true);
    return CNT_OK;
}

void CntRecolour(CntControl* control) {
    for (CntColourSlot& slot : control->colours)
        CntRefreshSlot(&slot);
    // Shared slots without a variable have no colour source to refresh from and are passed over.
    for (CntColourSlot& slot : CntSharedColours)
        if (slot.variable) CntRefreshSlot(&slot);
}
