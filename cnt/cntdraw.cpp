// Container painting: the title band, the rows of the list field by field with their tree
// connectors, and the expand box's cell callback.
#include "cntint.h"
#include "caption.h"

#include "cs.h"

namespace {

// Paints the container from the state that layout left in the control and its lines. CntxPaintList
// turns the paint rectangle into a range of rows, walks the displayNext chain and hands the lines
// to CntDrawLine, which goes through the packed fields from left to right and picks a stub, text
// or cell painter. A cell's content comes from the field's callback, which finds its target
// through dc, drawnLine and cellRect in the control; dc and drawnLine are reset to null
// afterwards. CntExpandCellProc is such a callback and also handles the click that opens or closes
// a line.
void CntxFill(HDC dc, const RECT& rect, HBRUSH brush) {
    if (rect.right > rect.left && rect.bottom > rect.top) FillRect(dc, &rect, brush);
}

// Right and bottom edges are exclusive, as in GDI: cells that merely touch the paint rectangle do
// not meet it.
bool CntxMeets(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void CntxLine(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

HPEN CntxConnectorPen(const CntControl* control, const CntLine* line) {
    return CntxTextSlot(control, line->colourIndex)->pen;
}

// The tree connectors in a line's indent area.
void CntxDrawConnectors(CntControl* control, HDC dc, CntLine* line, int left, int top) {
    HGDIOBJ old = SelectObject(dc, CntxConnectorPen(control, line));
    int depth = static_cast<int>(line->depth);
    // Columns of the levels above this line, drawn where the connector bit says that level still
    // has a line further down. With indentWidth 22 and halfIndent 11, a line of depth 4 tests k =
    // 2 and 3 at x offsets 11 and 33, and its own column follows at 55. Level 1 has no column.
    for (int k = 2; k <= depth - 1; k++) {
        if (!(line->connectors & (1u << (k - 1)))) continue;
        int x = left + control->halfIndent + (k - 2) * control->indentWidth;
        CntxLine(dc, x, top, x, top + control->minRowHeight);
    }
    int own = left + control->halfIndent + (depth - 2) * control->indentWidth;
    int mid = top + control->halfRow;
    // LineTo leaves out its end point, so mid + 1 is what makes the last line's vertical stroke
    // reach the horizontal one.
    int bottom = (line->flags & CNT_LINE_LAST) ? mid + 1 : top + control->minRowHeight;
    CntxLine(dc, own, top, own, bottom);
    // The stroke runs half an indent step past the indent area; the first cell is painted later
    // and covers that part with its own fill or stub.
    CntxLine(dc, own, mid, own + control->indentWidth, mid);
    SelectObject(dc, old);
}

void CntxDrawText(CntControl* control, HDC dc, CntField* field, const RECT& cell) {
    CntxFill(dc, cell, control->colours[CNT_COLOUR_BACKGROUND].brush);
    SetTextColor(dc, CntxTextSlot(control, field->colourIndex)->seen);
    SetBkColor(dc, control->colours[CNT_COLOUR_BACKGROUND].seen);
    bool pressed = (field->flags & CNT_FIELD_PRESSED) != 0;
    // A pressed text moves by two pixels while the cell, its fill and its edge stay where they
    // are.
    RECT text = cell;
    if (pressed) OffsetRect(&text, 2, 2);
    UINT align = (field->format & CNT_TEXT_CENTRE)  ? DT_CENTER
                 : (field->format & CNT_TEXT_RIGHT) ? DT_RIGHT
                                                    : DT_LEFT;
    DrawTextA(dc, CntFieldText(field), CntTextLength(field), &text,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    RECT edge = cell;
    if (pressed && field->callback) DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if ((field->flags & CNT_FIELD_FOCUSED) && control->hasFocus && !pressed)
        DrawFocusRect(dc, &cell);
}

void CntxDrawCell(CntControl* control, HDC dc, CntLine* line, CntField* field, const RECT& cell) {
    bool focused = (field->flags & CNT_FIELD_FOCUSED) && control->hasFocus;
    CntxFill(dc, cell,
             control->colours[focused ? CNT_COLOUR_SELECTION : CNT_COLOUR_BACKGROUND].brush);
    bool flat = (field->flags & CNT_FIELD_FLAT) != 0;
    // A flat cell has no edge and gives its whole 16-pixel square to the callback. A 22-pixel wide
    // cell with a 20-pixel square leaves one pixel free on either side.
    int size = flat ? 16 : 20;
    RECT square;
    square.left = cell.left + (cell.right - cell.left - size) / 2;
    square.top = cell.top + (cell.bottom - cell.top - size) / 2;
    square.right = square.left + size;
    square.bottom = square.top + size;
    if (!flat) {
        RECT edge = square;
        if (field->type == CNT_FIELD_DRAWN) {
            DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
        } else if (field->flags & CNT_FIELD_PRESSED) {
            DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
            // The edge has been drawn from its own copy, so this shifts just the content and makes
            // the button look pushed in.
            OffsetRect(&square, 1, 1);
        } else {
            DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        }
    }
    // What the cell shows goes inside its edge, not over it: the 20-pixel square less the
    // two-pixel edge around it leaves the 16 pixels a flat cell has.
    if (!flat) InflateRect(&square, -2, -2);
    if (field->callback) {
        // The callback's signature has no room for the line or the rectangle, so both travel in
        // the control. They must be set before the call, as CntExpandCellProc reads drawnLine to
        // choose its bitmap and cellRect to place it.
        control->drawnLine = line;
        control->cellRect = square;
        field->callback(control->listWindow, UM_CNT_DRAW, field, control);
        control->drawnLine = nullptr;
    }
    if (focused) DrawFocusRect(dc, &cell);
}

// An expand box on a line with nothing below it: no box, a connector stub when tree lines
// are on and the line is indented.
void CntxDrawStub(CntControl* control, HDC dc, CntLine* line, const RECT& cell) {
    CntxFill(dc, cell, control->colours[CNT_COLOUR_BACKGROUND].brush);
    if (line->indent > 0 && (control->options & CNT_OPTION_TREE_LINES)) {
        HGDIOBJ old = SelectObject(dc, CntxConnectorPen(control, line));
        int mid = cell.top + control->halfRow;
        CntxLine(dc, cell.left, mid, cell.right, mid);
        SelectObject(dc, old);
    }
}

} // namespace

// Slot indexes are one-based, matching what CntColourIndex returns: index 3 reads
// CntSharedColours[2]. Index 0, an index out of range and a slot without a variable all give the
// container's own text colour, so the result is never null.
const CntColourSlot* CntxTextSlot(const CntControl* control, uint8_t index) {
    if (index >= 1 && index <= CNT_SHARED_SLOTS && CntSharedColours[index - 1].variable)
        return &CntSharedColours[index - 1];
    return &control->colours[CNT_COLOUR_TEXT];
}

bool CntDrawLine(CntControl* control, HDC dc, CntLine* line, const RECT& row, const RECT& paint) {
    int left = row.left;
    int top = row.top;
    int bottom = row.top + control->rowHeight;
    HBRUSH background = control->colours[CNT_COLOUR_BACKGROUND].brush;
    // Top-level lines have indent 0 and get no connectors, which also keeps depth at 2 or more in
    // CntxDrawConnectors.
    if (line->indent > 0) {
        CntxFill(dc, {left, top, left + line->indent, bottom}, background);
        if (control->options & CNT_OPTION_TREE_LINES)
            CntxDrawConnectors(control, dc, line, left, top);
    }
    int x = left + line->indent;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
        if (f->type == CNT_FIELD_DATA) continue;
        // CNT_FIELD_DATA is the highest type this walk knows. An unknown field has no known layout
        // here, so the row stops without the remaining fields, the fill to the right or the
        // selection frame.
        if (f->type > CNT_FIELD_DATA) {
            CSTRAP(f->type);
            return false;
        }
        int width = CntxCellWidth(line, f);
        RECT cell = {x, top, x + width, bottom};
        // x moves on before the visibility test, otherwise a cell outside the paint rectangle
        // would pull its successors to the left.
        x += width;
        if (width <= 0 || !CntxMeets(cell, paint)) continue;
        // A box in a chain where no line has descendants has width 0 and was skipped above. This
        // branch is for a line without descendants whose siblings do have some: it keeps the box's
        // width, so the texts stay aligned.
        if ((f->flags & CNT_FIELD_EXPAND) && (line->flags & CNT_LINE_NO_DESCENDANT))
            CntxDrawStub(control, dc, line, cell);
        else if (f->type == CNT_FIELD_TEXT)
            CntxDrawText(control, dc, f, cell);
        else
            CntxDrawCell(control, dc, line, f, cell);
    }
    CntxFill(dc, {x, top, row.right, bottom}, background);
    if (line->flags & CNT_LINE_SELECTED) {
        RECT whole = {row.left, top, row.right, bottom};
        // DrawFocusRect inverts pixels, so it has to come after the fills; a cell painted later
        // would wipe out part of the frame.
        DrawFocusRect(dc, &whole);
    }
    return true;
}

void CntxPaintList(CntControl* control, HDC dc, const RECT& paint) {
    // A control that has not been measured yet may have row height 0, which would divide by zero
    // below.
    int rowHeight = control->rowHeight > 0 ? control->rowHeight : 1;
    int32_t position = control->vScroll.position;
    // The range has one row to spare at the top and rounds up at the bottom. With position 10,
    // rows of 22 and a paint rectangle from 44 to 100, first is 11 and end is 15, so rows 11 to 14
    // are drawn.
    int32_t first = position + paint.top / rowHeight - 1;
    if (first < 0) first = 0;
    int32_t end = position + paint.bottom / rowHeight + 1;
    if (end > control->lineCount) end = control->lineCount;
    HGDIOBJ oldFont = control->font ? SelectObject(dc, control->font) : nullptr;
    // Cell callbacks draw into this device context; CntExpandCellProc draws nothing while it is
    // null.
    control->dc = dc;
    CntLine* line = CntxLineAtRow(control, first);
    for (int32_t row = first; row < end && line; row++, line = line->displayNext) {
        int top = (row - position) * rowHeight;
        RECT rect = {-control->hScroll.position, top, paint.right, top + rowHeight};
        CntDrawLine(control, dc, line, rect, paint);
    }
    // The area under the last row is filled by hand. When the rows reach past the paint rectangle
    // the fill is empty and CntxFill drops it.
    int below = (end - position) * rowHeight;
    if (below < paint.top) below = paint.top;
    CntxFill(dc, {paint.left, below, paint.right, paint.bottom},
             control->colours[CNT_COLOUR_BACKGROUND].brush);
    control->dc = nullptr;
    if (oldFont) SelectObject(dc, oldFont);
}

void CntxPaintTitle(CntControl* control, HDC dc) {
    // CntMeasure sets the height to 0 for a container without title text, so no band is drawn
    // then.
    if (control->titleHeight <= 0) return;
    RECT band = {0, 0, control->titleSize.cx, control->titleHeight};
    HGDIOBJ oldFont = control->font ? SelectObject(dc, control->font) : nullptr;
    const CntColourSlot& title = control->colours[CNT_COLOUR_TITLE];
    // The band in the title's background colour, its text in the title colour (filling it with
    // the title colour made a strip of the text's own colour).
    CntxFill(dc, band, control->colours[CNT_COLOUR_TITLE_BACK].brush);
    SetBkColor(dc, control->colours[CNT_COLOUR_TITLE_BACK].seen);
    SetTextColor(dc, title.seen);
    uint32_t style = control->titleStyle;
    // Styles can be combined, and the first match wins: bump, sunken, raised, then etched.
    // Alignment below works the same way, with centred text when neither left nor right is set.
    UINT edge = (style & CNT_TITLE_BUMP)     ? EDGE_BUMP
                : (style & CNT_TITLE_SUNKEN) ? EDGE_SUNKEN
                : (style & CNT_TITLE_RAISED) ? EDGE_RAISED
                : (style & CNT_TITLE_ETCHED) ? EDGE_ETCHED
                                             : 0;
    if (edge) {
        RECT frame = band;
        DrawEdge(dc, &frame, edge, BF_RECT);
    }
    UINT align = (style & CNT_TITLE_LEFT)    ? DT_LEFT
                 : (style & CNT_TITLE_RIGHT) ? DT_RIGHT
                                             : DT_CENTER;
    if (control->titleText) {
        RECT text = band;
        DrawTextA(dc, control->titleText, -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    }
    if (style & CNT_TITLE_UNDERLINE) {
        HGDIOBJ old = SelectObject(dc, title.pen);
        // The last pixel row inside the band, as band.bottom itself is already outside.
        CntxLine(dc, 0, band.bottom - 1, band.right, band.bottom - 1);
        SelectObject(dc, old);
    }
    if (oldFont) SelectObject(dc, oldFont);
}

int CntExpandCellProc(HWND, UINT code, CntField* field, CntControl* control) {
    if (!control) return 0;
    if (code == UM_CNT_DRAW) {
        // A pressed box shows the pressed bitmap whether the line is open or not. Without a drawn
        // line the collapsed one is used.
        HBITMAP bitmap = (field->flags & CNT_FIELD_PRESSED) ? control->pressedBitmap
                         : (control->drawnLine && (control->drawnLine->flags & CNT_LINE_EXPANDED))
                             ? control->expandedBitmap
                             : control->collapsedBitmap;
        BITMAP info;
        if (!bitmap || !control->dc || !GetObjectA(bitmap, sizeof(info), &info)) return 0;
        HDC memory = CreateCompatibleDC(control->dc);
        if (!memory) return 0;
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The bitmap's top left pixel names the transparent colour, so a replacement bitmap must
        // have its background there.
        COLORREF transparent = GetPixel(memory, 0, 0);
        const RECT& cell = control->cellRect;
        DrawTransparentBitmap(control->dc, cell.left, cell.top, cell.right - cell.left,
                              cell.bottom - cell.top, memory, info.bmWidth, info.bmHeight,
                              transparent);
        // A bitmap still selected in a device context stays tied to it, so the old one goes back
        // before the DC is deleted.
        SelectObject(memory, old);
        DeleteDC(memory);
    } else if (code == UM_CNT_CLICK && control->pressedLine) {
        // The click just flips the flag and marks the list as changed. Rows, connectors and scroll
        // ranges follow when CntLayout runs, which clears the mark again.
        control->pressedLine->flags ^= CNT_LINE_EXPANDED;
        if (control->header) control->header->flags |= CNT_HEADER_CHANGED;
    }
    return 0;
}
