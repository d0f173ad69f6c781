// The dialog engine's own window classes: the scrolling pane, the twisty (a collapsible
// heading), the separator line and the titled group box, and the helpers they share.
#include "ddpriv.h"
#include "cs.h"
#include "caption.h"

#include <algorithm>
#include <commctrl.h>

// Runs the window procedures of four engine classes through one common frame, DDxEngineProc, which
// fetches the instance and record from the window's extra words and passes them to the handler of
// the class. A handler that returns true has set the answer; after false the default procedure
// answers. Panes and group boxes send the notifications of the controls inside them on to the host
// window. A twisty turns a click or the space bar into a flipped closed bit, marks its run of
// sibling fields and then has the dialog laid out again. Painting reads colours and brushes
// through pointers held in the record, so the variables behind them must stay alive.
DDInstance* DDEngineInstance(HWND hwnd) {
    return reinterpret_cast<DDInstance*>(GetWindowLongPtrA(hwnd, DD_WORD_INSTANCE));
}

// Valid only for windows of the engine's own classes, which reserve this extra word; other
// controls keep their record in the user data, read by DDControlRecord.
DDField* DDEngineRecord(HWND hwnd) {
    return reinterpret_cast<DDField*>(GetWindowLongPtrA(hwnd, DD_WORD_RECORD));
}

// A window that isn't a field of the dialog can hold any value in this slot, so the result needs
// the check in DDOwnRecord before it is dereferenced.
DDField* DDControlRecord(HWND hwnd) {
    return reinterpret_cast<DDField*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

namespace {

// Tests the address alone and never reads through r. It must lie between record 0 and the end of
// record fieldCount, exactly on a record boundary, which relies on the records lying in one
// contiguous block.
bool DDxHolds(DDInstance* inst, const DDField* r) {
    auto first = reinterpret_cast<uintptr_t>(DDRecord(inst, 0));
    auto end = reinterpret_cast<uintptr_t>(DDRecord(inst, inst->fieldCount + 1));
    auto p = reinterpret_cast<uintptr_t>(r);
    return p >= first && p < end && (p - first) % sizeof(DDField) == 0;
}

} // namespace

// The registry is filled from the front: the first empty entry ends the search.
DDInstance* DDFindInstanceOf(const DDField* r) {
    if (!r) return nullptr;
    for (const DDRegistryEntry& e : DDInstanceRegistry) {
        if (!e.instance) break;
        if (DDxHolds(e.instance, r)) return e.instance;
    }
    return nullptr;
}

DDField* DDOwnRecord(DDInstance* inst, HWND control) {
    if (!control) return nullptr;
    DDField* r = DDControlRecord(control);
    return r && DDxHolds(inst, r) ? r : nullptr;
}

// Colours are set in the device context even when the result is false. Only a record with a brush
// gives true, since the message has to be answered with a brush.
bool DDControlColours(DDInstance* inst, WPARAM dc, LPARAM control, LRESULT* result) {
    DDField* r = DDOwnRecord(inst, reinterpret_cast<HWND>(control));
    if (!r) return false;
    HDC hdc = reinterpret_cast<HDC>(dc);
    if (r->textColour) SetTextColor(hdc, *r->textColour);
    if (r->bkColour) SetBkColor(hdc, *r->bkColour);
    if (!r->brush) return false;
    *result = reinterpret_cast<LRESULT>(*r->brush);
    return true;
}

LRESULT DDForwardToHost(DDInstance* inst, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND host = DDHost(inst);
    return host ? SendMessageA(host, message, wParam, lParam) : 0;
}

// Without a brush nothing is painted and the caller has to erase by other means. Unlike in
// DDFillBackground, the record must not be null here.
bool DDEraseWithBrush(HWND hwnd, WPARAM dc, const DDField* r, LRESULT* result) {
    if (!r->brush) return false;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(reinterpret_cast<HDC>(dc), &rc, *r->brush);
    *result = 1;
    return true;
}

void DDFillBackground(HDC dc, const RECT* area, const DDField* r) {
    FillRect(dc, area, r && r->brush ? *r->brush : DDSystem.buttonFaceBrush);
}

// The nearest parent record need not own the window that contains this one, so the search climbs
// until the window handles agree. It gives null when the field has no window or sits directly in a
// window that no ancestor record owns.
DDField* DDWindowParentRecord(DDField* r) {
    HWND parent = r->hwnd ? GetParent(r->hwnd) : nullptr;
    for (DDField* p = r->parent; p; p = p->parent)
        if (p->hwnd && p->hwnd == parent) return p;
    return nullptr;
}

// A field is visible only if it and its ancestors are shown and each tab page on the way up is the
// selected one. A tab page whose control has no window or no selection counts as invisible.
bool DDFieldVisible(const DDField* r) {
    for (; r; r = r->parent) {
        if (!DDFieldShown(r)) return false;
        if (DDTypeOf(r) == TAB) {
            const DDField* tabctl = r->parent;
            if (!tabctl || !tabctl->hwnd) return false;
            int selected = static_cast<int>(SendMessageA(tabctl->hwnd, TCM_GETCURSEL, 0, 0));
            // The selected page is recognised by its record in the item data; item numbers don't
            // follow the record order once pages are taken out.
            TCITEMA item = {};
            item.mask = TCIF_PARAM;
            if (selected < 0 ||
                !SendMessageA(tabctl->hwnd, TCM_GETITEMA, selected,
                              reinterpret_cast<LPARAM>(&item)) ||
                reinterpret_cast<const DDField*>(item.lParam) != r)
                return false;
        }
    }
    return true;
}

// Factors 1 and -1 are fixed steps, other values are percentages towards white or black. For a
// channel of 128, factor 1 gives 278, clamped to 255, and -1 gives 48; factor 50 gives 128 + 63 =
// 191, and -50 gives 64. Factor 0 changes nothing.
COLORREF DDShadeColour(COLORREF colour, int factor) {
    int c[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int& v : c) {
        if (factor == 1)
            v += 150;
        else if (factor == -1)
            v -= 80;
        else if (factor > 0)
            v += (255 - v) * factor / 100;
        else
            v -= v * -factor / 100;
        v = std::clamp(v, 0, 255);
    }
    return RGB(c[0], c[1], c[2]);
}

namespace {

// Collapses or shows the run of a twisty; a twisty inside the run follows its own closed bit
// while it is shown itself.
void DDxWalkRun(DDField* twisty, bool collapse) {
    // A twisty's child points to the last sibling of its run, so the walk goes along next until it
    // has handled that record. A twisty without a child has no run.
    DDField* end = twisty->child;
    if (!end) return;
    for (DDField* r = twisty->next; r; r = r->next) {
        if (collapse)
            r->type |= DDF_COLLAPSED;
        else
            r->type &= ~DDF_COLLAPSED;
        if (DDTypeOf(r) == TWISTY && r->child) {
            // The inner run is settled by the recursion, then the walk jumps to its last field.
            // For a run A, U, B, C where U is a twisty ending at B, the outer walk marks A and U,
            // the inner one B, and the outer one goes on with C. The end is tested before and
            // after the jump, as both runs may end at the same field.
            DDxWalkRun(r, !DDFieldShown(r) || (r->width & DD_TWISTY_CLOSED));
            if (r == end) break;
            r = r->child;
        }
        if (r == end) break;
    }
}

} // namespace

// Brings the run into line with the closed bit and marks the panes around it to be placed again. A
// twisty that isn't shown keeps its run collapsed even when open. Nothing is laid out here, so the
// caller has to run DDRelayout afterwards.
void DDApplyTwisty(DDInstance* inst, DDField* twisty) {
    DDxWalkRun(twisty, (twisty->width & DD_TWISTY_CLOSED) || !DDFieldShown(twisty));
    for (DDField* p = twisty; p; p = p->parent) {
        if (p->pane) p->pane->state |= DDS_PLACE;
        if (DDTypeOf(p) == SPANE) p->state |= DDS_PLACE;
    }
    inst->sizesValid = 0;
}

// Leaves the twisty's closed bit alone, so DDApplyTwisty can later bring the run back as the user
// left it.
void DDCollapseTwistyRun(DDField* twisty) {
    DDxWalkRun(twisty, true);
}

namespace {

// For separators and group boxes the record's width holds this edge choice, while for a twisty the
// same member holds flag bits.
UINT DDxEdgeStyle(int32_t word) {
    switch (word) {
    case 1:
        return EDGE_RAISED;
    case 2:
        return EDGE_BUMP;
    case 3:
        return EDGE_SUNKEN;
    default:
        return EDGE_ETCHED;
    }
}

// Draws one line of text in the dialog font on the record's background colour.
void DDxDrawLabel(DDInstance* inst, const DDField* r, HDC dc, RECT* box, UINT format) {
    const char* text = r->def ? r->def->text : nullptr;
    if (!text || !*text) return;
    HGDIOBJ oldFont = inst->font ? SelectObject(dc, inst->font) : nullptr;
    // The opaque background lets the text cover the line or frame drawn beneath it, so the label
    // has to be drawn after that line.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, r->bkColour ? *r->bkColour : DDSystem.buttonFace);
    if (r->textColour) SetTextColor(dc, *r->textColour);
    DrawTextA(dc, text, -1, box, format | DT_SINGLELINE);
    if (oldFont) SelectObject(dc, oldFont);
}

// ----- scrolling pane

void DDxSpaneSize(DDInstance* inst, DDField* r, int width, int height) {
    if (CSTraceOn) CSTraceEntry("Spane Window Sized");
    DDField* inner = DDInner(r);
    // The content is placed only when this is not a round too many of its own layout.
    bool placed = !inner || inner->layoutRounds <= 2;
    if (inner) {
        inner->cx = width;
        inner->cy = height;
        DDSizePane(inst, inner, inner->x, inner->y, width, height);
    }
    // From the third layout round of the content on, DDS_PLACE stays set. A pane without content
    // is always taken as placed.
    if (placed) r->state &= ~DDS_PLACE;
    if (CSTraceOn) CSTraceExit("Spane Window Sized", 0);
}

void DDxPaintBackground(HWND hwnd, const DDField* r) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DDFillBackground(dc, &ps.rcPaint, r);
    EndPaint(hwnd, &ps);
}

bool DDxSpaneMessage(DDInstance* inst, DDField* r, HWND hwnd, UINT message, WPARAM wParam,
                     LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_SIZE:
        DDxSpaneSize(inst, r, LOWORD(lParam), HIWORD(lParam));
        return true;
    case WM_PAINT:
        DDxPaintBackground(hwnd, r);
        return true;
    // Erasing is reported as done because WM_PAINT fills the background itself; a separate erase
    // would flicker.
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // The page is switched before the host hears of the change, so the owner's handler already
        // finds the new page selected.
        if (header && header->code == static_cast<UINT>(TCN_SELCHANGE))
            DDSelectTabPage(header->hwndFrom, inst);
        *result = DDForwardToHost(inst, message, wParam, lParam);
        return true;
    }
    // Controls inside the pane send these messages to the pane as their parent window, while the
    // owner listens at the host.
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMMAND:
        *result = DDForwardToHost(inst, message, wParam, lParam);
        return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll bar fields and spin controls inside the pane are their owner's business.
        if (lParam) {
            *result = DDForwardToHost(inst, message, wParam, lParam);
            return true;
        }
        [[fallthrough]];
    case WM_MOUSEWHEEL:
        // Only the pane's own scroll bars get here with a scroll code to adjust; for the wheel,
        // wParam carries the wheel distance and must stay as it is. Index 0 is the horizontal bar
        // and 1 the vertical one.
        if (message != WM_MOUSEWHEEL)
            wParam = DDLineStep(inst, r->scroll[message == WM_VSCROLL ? 1 : 0], message, wParam);
        ProcessScrollMsg(hwnd, nullptr, &r->scroll[0], &r->scroll[1], message, wParam, lParam);
        // The content is moved only after ProcessScrollMsg has worked on both scroll records.
        DDPlaceScrolled(inst, r);
        *result = 0;
        return true;
    default:
        return DDIsColourMessage(message) && DDControlColours(inst, wParam, lParam, result);
    }
}

// ----- twisty

void DDxTwistyToggle(DDInstance* inst, DDField* r) {
    // The bit is flipped first, since DDApplyTwisty derives the run's state from it, and the
    // layout then works with the updated records.
    r->width ^= DD_TWISTY_CLOSED;
    DDApplyTwisty(inst, r);
    DDRelayout(inst);
    // Fields around the twisty moved, and frames drawn behind their siblings with them: the
    // whole dialog is painted again, not only the twisty.
    if (HWND host = DDHost(inst))
        RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    InvalidateRect(r->hwnd, nullptr, TRUE);
}

void DDxSetState(DDField* r, uint32_t bits, bool on) {
    uint32_t old = r->state;
    if (on)
        r->state |= bits;
    else
        r->state &= ~bits;
    // Repaints only on a real change, so a stream of mouse moves with the button held doesn't
    // paint again and again.
    if (old != r->state) InvalidateRect(r->hwnd, nullptr, TRUE);
}

bool DDxPointerInside(HWND hwnd, LPARAM lParam) {
    RECT rc;
    GetClientRect(hwnd, &rc);
    // While the mouse is captured the pointer may be left of or above the window, so the halves of
    // lParam are read as signed: 0xFFFB is -5, not 65531.
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&rc, pt) != 0;
}

// The arrow points down when open and, when closed, to the right or, with DD_TWISTY_UP, upwards.
// With cy = 20 the closed right arrow reaches 6 pixels sideways and 4 up and down; the other two
// reach 4 sideways and 5 up and down.
void DDxTwistyArrow(DDField* r, HDC dc, const RECT& rc) {
    int32_t style = r->width;
    int x = (style & DD_TWISTY_RIGHT) ? rc.right - 12 : rc.left + 12;
    int y = rc.top + r->cy / 2;
    bool closed = style & DD_TWISTY_CLOSED, up = closed && (style & DD_TWISTY_UP);
    int w = closed && !up ? 6 : 4;
    int h = closed && !up ? r->cy / 5 : r->cy / 4;
    POINT p[3];
    if (!closed) {
        p[0] = {x + w, y - h}, p[1] = {x - w, y - h}, p[2] = {x, y + h};
    } else if (up) {
        p[0] = {x + w, y + h}, p[1] = {x - w, y + h}, p[2] = {x, y - h};
    } else {
        p[0] = {x + w, y}, p[1] = {x - w, y - h}, p[2] = {x - w, y + h};
    }
    COLORREF fill, first, second;
    if (style & DD_TWISTY_3D) {
        // With the default grey of 128 the light edge becomes 255 and the dark edge and the
        // filling 48. DD_TWISTY_SWAP exchanges the two edges but not the filling.
        COLORREF base = r->textColour ? *r->textColour : RGB(0x80, 0x80, 0x80);
        fill = DDShadeColour(base, -1);
        first = DDShadeColour(base, 1);
        second = fill;
        if (style & DD_TWISTY_SWAP) std::swap(first, second);
    } else {
        fill = first = second = r->textColour ? *r->textColour : RGB(0, 0, 0);
    }
    if (style & DD_TWISTY_FILLED) {
        HBRUSH brush = CreateSolidBrush(fill);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Polygon(dc, p, 3);
        // The old brush has to be back in the device context before the new one is deleted,
        // because GDI objects must not be deleted while selected. The same goes for the pens
        // below.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
    HPEN pen1 = CreatePen(PS_SOLID, 1, first), pen2 = CreatePen(PS_SOLID, 1, second);
    HGDIOBJ oldPen = SelectObject(dc, pen1);
    MoveToEx(dc, p[0].x, p[0].y, nullptr);
    LineTo(dc, p[1].x, p[1].y);
    LineTo(dc, p[2].x, p[2].y);
    // The pen changes in mid-path: two sides are drawn in the first colour, and the last one, back
    // to the starting corner, in the second.
    SelectObject(dc, pen2);
    LineTo(dc, p[0].x, p[0].y);
    SelectObject(dc, oldPen);
    DeleteObject(pen1);
    DeleteObject(pen2);
}

void DDxTwistyBitmap(DDField* r, HDC dc, const RECT& rc) {
    // A missing pressed bitmap falls back to the one for the present state: index 0 is open, 1
    // closed, 2 pressed. Without any usable bitmap nothing is drawn.
    bool pressed = r->state & DDS_PRESSED;
    HBITMAP bitmap = pressed && r->twistyBitmap[2]
                         ? r->twistyBitmap[2]
                         : r->twistyBitmap[(r->width & DD_TWISTY_CLOSED) ? 1 : 0];
    BITMAP info;
    if (!bitmap || !GetObjectA(bitmap, sizeof(info), &info)) return;
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    DrawTransparentBitmap(dc, rc.left + 4, rc.top + 4, 16, 16, source, info.bmWidth, info.bmHeight,
                          GetPixel(source, 0, 0));
    SelectObject(source, old);
    DeleteDC(source);
}

void DDxTwistyPaint(DDInstance* inst, DDField* r, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DDFillBackground(dc, &ps.rcPaint, r);
    RECT client;
    GetClientRect(hwnd, &client);
    RECT rc = client;
    // Only the arrow or bitmap and the text shift by 2 pixels while pressed; the focus rectangle
    // keeps to the unshifted client area.
    if (r->state & DDS_PRESSED) OffsetRect(&rc, 2, 2);
    if (r->width & DD_TWISTY_BITMAPS)
        DDxTwistyBitmap(r, dc, rc);
    else
        DDxTwistyArrow(r, dc, rc);
    RECT text = rc;
    // The 24 pixels clear the arrow, centred at 12, or the bitmap, which spans 4 to 20. With the
    // arrow on the right the text starts at the left edge.
    if (!(r->width & DD_TWISTY_RIGHT)) text.left += 24;
    DDxDrawLabel(inst, r, dc, &text, DT_VCENTER | DT_LEFT);
    if (r->state & DDS_FOCUS) DrawFocusRect(dc, &client);
    EndPaint(hwnd, &ps);
}

bool DDxTwistyKey(DDInstance* inst, DDField* r, UINT message, WPARAM key) {
    if (message == WM_KEYDOWN) {
        // Any key going down first cancels a pending press, so another key struck while space is
        // held prevents the toggle. Space then sets the press again, which makes its auto-repeat
        // harmless.
        DDxSetState(r, DDS_PRESSED, false);
        if (key == VK_TAB) {
            DDNextField(inst, r, GetKeyState(VK_SHIFT) < 0);
        } else if (key == VK_RETURN) {
            DDPressDefault(inst);
        } else if (key == VK_SPACE) {
            DDxSetState(r, DDS_PRESSED, true);
        }
        return true;
    }
    // The toggle comes on release, and only if the press is still pending.
    if (message == WM_KEYUP && key == VK_SPACE && (r->state & DDS_PRESSED)) {
        DDxSetState(r, DDS_PRESSED, false);
        DDxTwistyToggle(inst, r);
        return true;
    }
    // The release and the character of a Tab key are consumed too, as its key-down has already
    // moved the focus.
    return (message == WM_KEYUP || message == WM_CHAR) && (key == VK_TAB || key == '\t');
}

bool DDxTwistyMessage(DDInstance* inst, DDField* r, HWND hwnd, UINT message, WPARAM wParam,
                      LPARAM lParam, LRESULT* result) {
    *result = 0;
    switch (message) {
    case WM_SETFOCUS:
        DDxSetState(r, DDS_FOCUS, true);
        return true;
    case WM_KILLFOCUS:
        DDxSetState(r, DDS_FOCUS, false);
        return true;
    // Asking for all keys brings Tab and Enter here instead of to the dialog's own navigation, so
    // DDxTwistyKey has to move the focus and press the default button itself.
    case WM_GETDLGCODE:
        *result = DLGC_WANTALLKEYS;
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        return DDxTwistyKey(inst, r, message, wParam);
    case WM_LBUTTONDOWN:
        if (r->state & DDS_HELD) return true;
        SetFocus(hwnd);
        SetCapture(hwnd);
        // DDS_HELD lasts as long as the mouse button is down, while DDS_PRESSED follows whether
        // the pointer is inside. Dragging out lifts the heading, and dragging back presses it
        // again.
        DDxSetState(r, DDS_HELD | DDS_PRESSED, true);
        return true;
    case WM_MOUSEMOVE:
        if (r->state & DDS_HELD) DDxSetState(r, DDS_PRESSED, DDxPointerInside(hwnd, lParam));
        return true;
    case WM_LBUTTONUP:
        if (!(r->state & DDS_HELD)) return true;
        ReleaseCapture();
        DDxSetState(r, DDS_HELD | DDS_PRESSED, false);
        // A release outside the window cancels the click. The held and pressed bits are already
        // cleared, so the heading is repainted unpressed after the toggle.
        if (DDxPointerInside(hwnd, lParam)) DDxTwistyToggle(inst, r);
        return true;
    case WM_PAINT:
        DDxTwistyPaint(inst, r, hwnd);
        return true;
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    default:
        return false;
    }
}

// ----- separator and titled group box

void DDxSeparatorPaint(DDInstance* inst, DDField* r, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DDFillBackground(dc, &ps.rcPaint, r);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Only the top edge of the band is drawn, which makes a single line: a height of 20 gives a
    // middle of 10 and a band from 9 to 11.
    int middle = (rc.top + rc.bottom) / 2;
    RECT band = {rc.left, middle - 1, rc.right, middle + 1};
    DrawEdge(dc, &band, DDxEdgeStyle(r->width), BF_TOP);
    if (r->def && r->def->text && *r->def->text) {
        HGDIOBJ oldFont = inst->font ? SelectObject(dc, inst->font) : nullptr;
        RECT measure = {0, 0, 0, 0};
        DrawTextA(dc, r->def->text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        if (oldFont) SelectObject(dc, oldFont);
        // The text box is exactly as wide as the measured text, so the opaque label interrupts the
        // line only there. With cw = 8 and a text 50 wide it runs from 24 to 74. The measuring
        // needs the same font as the drawing.
        RECT text = {3 * inst->cw, rc.top, 3 * inst->cw + measure.right, rc.bottom};
        DDxDrawLabel(inst, r, dc, &text, DT_VCENTER | DT_LEFT);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

// The title is measured with whatever font is selected in dc, so the caller has to select the
// dialog font first, as DDxGroupBoxMessage does. Coordinates start at 0, so the origin of dc must
// be the box's top left corner.
void DDPaintGroupBox(DDInstance* inst, DDField* r, HDC dc, const RECT* area) {
    DDFillBackground(dc, area, r);
    RECT fit;
    DDPlaceInCell(r, false, &fit);
    // The frame runs through the middle of the insets, leaving their inner half free. With a width
    // of 200 and insets of 10 on both sides it goes from 5 to 195.
    RECT frame = {r->insetLeft / 2, r->insetTop / 2, (fit.right - fit.left) - r->insetRight / 2,
                  (fit.bottom - fit.top) - r->insetBottom / 2};
    if (r->textColour) SetTextColor(dc, *r->textColour);
    DrawEdge(dc, &frame, DDxEdgeStyle(r->width), BF_RECT);
    if (!r->def || !r->def->text || !*r->def->text) return;
    RECT measure = {0, 0, 0, 0};
    DrawTextA(dc, r->def->text, -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    // The title is raised by half a character height so that the frame's top line passes behind
    // it. With an insetTop of 24 and ch = 16 the line is at 12 and the title starts at 4.
    RECT title = {frame.left + inst->cw, frame.top - inst->ch / 2,
                  frame.left + inst->cw + measure.right, frame.top - inst->ch / 2 + measure.bottom};
    DDxDrawLabel(inst, r, dc, &title, DT_LEFT | DT_TOP);
}

namespace {

bool DDxGroupBoxMessage(DDInstance* inst, DDField* r, HWND hwnd, UINT message, WPARAM wParam,
                        LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HGDIOBJ oldFont = inst->font ? SelectObject(dc, inst->font) : nullptr;
        DDPaintGroupBox(inst, r, dc, &ps.rcPaint);
        if (oldFont) SelectObject(dc, oldFont);
        EndPaint(hwnd, &ps);
        *result = 0;
        return true;
    }
    case WM_ERASEBKGND:
        *result = 1;
        return true;
    // A group box may be the parent window of its fields, so their notifications are passed on as
    // in the scrolling pane. Scroll messages go to the host whatever their lParam, since the box
    // doesn't scroll.
    case WM_DRAWITEM:
    case WM_NOTIFY:
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
        *result = DDForwardToHost(inst, message, wParam, lParam);
        return true;
    default:
        return DDIsColourMessage(message) && DDControlColours(inst, wParam, lParam, result);
    }
}

// Handles painting and erasing only; everything else falls through to the default procedure.
bool DDxSeparatorMessage(DDInstance* inst, DDField* r, HWND hwnd, UINT message, WPARAM, LPARAM,
                         LRESULT* result) {
    if (message == WM_PAINT) {
        DDxSeparatorPaint(inst, r, hwnd);
        *result = 1;
        return true;
    }
    if (message == WM_ERASEBKGND) {
        *result = 1;
        return true;
    }
    return false;
}

using DDxEngineHandler = bool (*)(DDInstance*, DDField*, HWND, UINT, WPARAM, LPARAM, LRESULT*);

// The common frame of the engine's window procedures: trace, find the window's instance and
// record, let the class's handler answer, or the default procedure.
LRESULT DDxEngineProc(const char* name, DDxEngineHandler handler, HWND hwnd, UINT message,
                      WPARAM wParam, LPARAM lParam) {
    CSTraceMsgIn(name, hwnd, message, wParam, lParam);
    // While either extra word is still null, messages go straight to the default procedure, so the
    // handlers can rely on both pointers.
    DDInstance* inst = DDEngineInstance(hwnd);
    DDField* r = DDEngineRecord(hwnd);
    LRESULT result = 0;
    if (!inst || !r || !handler(inst, r, hwnd, message, wParam, lParam, &result))
        result = DefWindowProcA(hwnd, message, wParam, lParam);
    CSTraceMsgOut(name, hwnd, message, result);
    return result;
}

} // namespace

LRESULT CALLBACK SpaneProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DDxEngineProc("SpaneProc", DDxSpaneMessage, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK TwistyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DDxEngineProc("TwistyProc", DDxTwistyMessage, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK SeparatorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DDxEngineProc("SeparatorProc", DDxSeparatorMessage, hwnd, message, wParam, lParam);
}

LRESULT CALLBACK GroupBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DDxEngineProc("GroupBoxProc", DDxGroupBoxMessage, hwnd, message, wParam, lParam);
}
