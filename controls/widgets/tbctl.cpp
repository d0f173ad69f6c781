// The toolbar control "TBCTL": button table preparation and layout, painting, mouse and the
// tooltip whose text follows the button under the pointer.
#include "tbctl.h"

#include "caption.h"
#include "csmem.h"

#include <commctrl.h>
#include <cstddef>
#include <cstring>

namespace {

const char* const TBxClass = "TBCTL";
constexpr UINT TBxToolId = 1;
constexpr int TBxHitHeight = 20; // a point is on a button when its y lies in 0 .. 20
constexpr int TBxRectHeight = 24;
// The size counts the terminating zero, so at most 79 characters of a tooltip text are shown.
constexpr int TBxTipSize = 80;

// One instance serves all toolbars of the process. The tip buffers have to outlive the
// notification that fills them, because the tooltip control is handed a pointer into them; the
// next request from any toolbar overwrites the text.
struct TBxShared {
    bool registered;
    char tip[TBxTipSize]; // the tooltip text, shared by every toolbar
    WCHAR tipWide[TBxTipSize];
};
TBxShared TBx = {};

// Null before WM_CREATE has stored the record and again once WM_DESTROY has cleared it, so callers
// test the result.
inline TBCtlRecord* TBxRecord(HWND window) {
    return reinterpret_cast<TBCtlRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

inline bool TBxIsSeparator(const TBButton& b) {
    return b.commandId == 0 && (b.flags & TBB_SEPARATOR);
}

// The checked button of a radio group: clicking it does nothing.
inline bool TBxIsLocked(const TBButton& b) {
    return b.group != 0 && (b.flags & TBB_CHECK) && (b.flags & TBB_CHECKED);
}

// The look while the mouse presses a button, and the look at rest.
void TBxPressLook(TBButton& b) {
    // Pressing a checked button previews its release, so it is drawn raised; any other button is
    // drawn sunken.
    if ((b.flags & TBB_CHECK) && (b.flags & TBB_CHECKED))
        b.flags &= ~TBB_PRESSED;
    else
        b.flags |= TBB_PRESSED;
}
// The resting look is derived from the check state alone, so it undoes TBxPressLook however the
// press ended.
void TBxRestLook(TBButton& b) {
    if ((b.flags & TBB_CHECK) && (b.flags & TBB_CHECKED))
        b.flags |= TBB_PRESSED;
    else
        b.flags &= ~TBB_PRESSED;
}

bool TBxRegister() {
    if (TBx.registered) return true;
    // ICC_BAR_CLASSES also registers the tooltip class, which TBxCreateTooltip needs.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSA wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = TBCtlWndProc;
    wc.cbWndExtra = sizeof(LONG);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = TBxClass;
    if (!RegisterClassA(&wc)) return false;
    TBx.registered = true;
    return true;
}

// Whole buttons are exchanged, so each keeps its own width, flags and tooltip pointer. Indexes
// into the table hold only after this has run.
void TBxSortButtons(TBCtlRecord* r) {
    // A stable exchange sort: only strictly greater keys move, so equal keys keep their order.
    for (int pass = 0; pass < r->count; pass++) {
        bool swapped = false;
        for (int i = 0; i + 1 < r->count - pass; i++) {
            if (r->buttons[i].sortKey > r->buttons[i + 1].sortKey) {
                TBButton t = r->buttons[i];
                r->buttons[i] = r->buttons[i + 1];
                r->buttons[i + 1] = t;
                swapped = true;
            }
        }
        // A pass without an exchange proves the order, so a table already sorted costs one pass.
        if (!swapped) break;
    }
}

// Runs once per record, after unitWidth is set. It turns widths given in units into pixels in
// place, so a second run would scale them again: 2 units become 40 pixels, then 800.
void TBxPrepare(TBCtlRecord* r) {
    TBxSortButtons(r);
    bool lastWasSeparator = true; // a separator first in the row takes no space
    int32_t lastGroup = 0;
    bool anyGroup = false;
    for (int i = 0; i < r->count; i++) {
        TBButton& b = r->buttons[i];
        // With a unit of 20, a width of 0 gives 20 pixels, 3 gives 60, and -6 gives exactly 6: a
        // negative width is a pixel count.
        b.width = b.width == 0 ? r->unitWidth : b.width > 0 ? b.width * r->unitWidth : -b.width;
        bool separator = TBxIsSeparator(b);
        // Of several separators in a row only the first keeps its width. The others stay in the
        // table with width 0, which painting and hit testing skip.
        if (separator && lastWasSeparator) b.width = 0;
        lastWasSeparator = separator;
        // Taken after the separator rule, so a collapsed separator that can shrink is not brought
        // back when TBCtlLayout restores preferred widths.
        if (b.flags & TBB_SHRINK) b.preferredWidth = b.width;
        if (b.group != 0) {
            b.flags |= TBB_CHECK;
            bool first = !anyGroup || b.group != lastGroup;
            // The first button of a group is checked as a default. A later one with
            // TBB_INITIAL_CHECK takes the check over, because TBCtlCheck clears the rest of the
            // group; if several have the flag, the last wins.
            if (first || (b.flags & TBB_INITIAL_CHECK)) TBCtlCheck(r, i, true);
            // Buttons of group 0 do not reach this line, so one standing between two members does
            // not start the group anew.
            lastGroup = b.group;
            anyGroup = true;
        }
    }
    // Walks back from the end and collapses trailing separators, stopping at the first visible
    // button that is not a separator.
    for (int i = r->count - 1; i >= 0; i--) {
        TBButton& b = r->buttons[i];
        if (!TBxIsSeparator(b) && b.width != 0) break;
        b.width = 0;
        b.preferredWidth = 0;
    }
}

// While the tip is shown, the tool area is narrowed to the button under the pointer, so moving to
// a neighbour leaves the tool and ends the tip. Otherwise it is the whole client area, and a tip
// can start on any button.
void TBxUpdateToolRect(TBCtlRecord* r) {
    if (!r->tooltip) return;
    RECT rect = {0, 0, r->clientWidth, r->clientHeight};
    if (r->tipShownFor) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(r->window, &pt);
        RECT button;
        if (TBCtlHitTest(r, pt.x, pt.y, &button) >= 0) rect = button;
    }
    TOOLINFOA ti = {};
    // The V2 size leaves out the last field of the structure, so older common controls accept it
    // too.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = r->window;
    ti.uId = TBxToolId;
    ti.rect = rect;
    SendMessageA(r->tooltip, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void TBxCreateTooltip(TBCtlRecord* r) {
    if (r->tooltip) return;
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, r->window, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    if (!tip) return; // the toolbar works without tooltips
    SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(tip, TTM_ACTIVATE, TRUE, 0);
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    // With TTF_SUBCLASS the tooltip watches the toolbar's mouse messages itself, so the window
    // procedure does not have to relay them.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = r->window;
    ti.uId = TBxToolId;
    ti.hinst = GetModuleHandleA(nullptr);
    // The text is asked for through TTN_GETDISPINFO each time, which lets one tool serve every
    // button; TBxOnNotify answers.
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    if (!SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti))) {
        // The handle is stored only after the tool has been added, so a non-null r->tooltip always
        // has its tool.
        DestroyWindow(tip);
        return;
    }
    r->tooltip = tip;
}

// A button's span, 24 pixels high: the area repainted for it.
RECT TBxButtonRect(const TBCtlRecord* r, int i) {
    // Positions are not stored; they are the sum of the widths before the button. With widths 20,
    // 6 and 20 the third button spans 26 to 46. A rectangle kept from an earlier call is therefore
    // out of date after a new layout.
    int x = 0;
    for (int k = 0; k < i; k++)
        x += r->buttons[k].width;
    return {x, 0, x + r->buttons[i].width, TBxRectHeight};
}

// ---------------------------------------------------------------------------------------------
// Painting

void TBxDrawBorder(HDC dc, TBCtlRecord* r, RECT band, uint32_t bits, uint32_t fill) {
    // The style bits are compared as multiples of the fill bit, so the same code serves the top
    // and the bottom border. The fill bit alone gives a plain dark band; a combination of bits
    // gives a light band without an edge.
    FillRect(dc, &band, bits == fill ? r->darkBrush : r->lightBrush);
    UINT edge = 0;
    if (bits == fill * 2)
        edge = EDGE_ETCHED;
    else if (bits == fill * 4)
        edge = EDGE_RAISED;
    else if (bits == fill * 8)
        edge = EDGE_BUMP;
    else if (bits == fill * 16)
        edge = EDGE_SUNKEN;
    if (edge) DrawEdge(dc, &band, edge, BF_TOP | BF_BOTTOM);
}

void TBxDrawBitmap(HDC dc, TBCtlRecord* r, HBITMAP bitmap, const RECT& rect, int shift) {
    if (!bitmap) return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    HGDIOBJ old = SelectObject(mem, bitmap);
    int bw = r->bitmapWidth, bh = r->bitmapHeight;
    // Centres the bitmap: 16 pixels in a button 20 wide leave 2 on each side. The pressed look
    // passes a shift of 1, which moves the image right and down.
    int x = rect.left + (rect.right - rect.left - bw) / 2 + shift;
    int y = rect.top + (rect.bottom - rect.top - bh) / 2 + shift;
    int saved = SaveDC(dc);
    // A bitmap larger than its button would otherwise spill over the neighbours. RestoreDC below
    // removes the clip again.
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    // The colour of the top left pixel is taken as the transparent one, so that corner of a bitmap
    // must show background.
    DrawTransparentBitmap(dc, x, y, bw, bh, mem, bw, bh, GetPixel(mem, 0, 0));
    RestoreDC(dc, saved);
    // The bitmap must be out of the memory DC before the DC is deleted; it belongs to the button
    // and is selected again at the next paint.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void TBCtlDrawButton(HDC dc, TBCtlRecord* r, int i, RECT rect) {
    FillRect(dc, &rect, r->lightBrush);
    const TBButton& b = r->buttons[i];
    // An entry without a command is never drawn as a button: it is a separator line or an empty
    // gap.
    if (b.commandId == 0) {
        if (b.flags & TBB_SEPARATOR) {
            int cx = rect.left + (rect.right - rect.left) / 2;
            RECT line = {cx, rect.top + 2, cx + r->separatorWidth + 1, rect.bottom - 2};
            DrawEdge(dc, &line, EDGE_BUMP, BF_LEFT);
        }
        return;
    }
    RECT inner = rect;
    InflateRect(&inner, -2, -2);
    // The order of the tests sets the priority: pressed hides the on look, and on hides the hot
    // look.
    if (b.flags & TBB_PRESSED) {
        DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
        TBxDrawBitmap(dc, r, b.pressedBitmap ? b.pressedBitmap : b.bitmap, rect, 1);
        return;
    }
    if (b.flags & TBB_ON) {
        if (b.onBitmap) {
            TBxDrawBitmap(dc, r, b.onBitmap, rect, 0);
            return;
        }
        // Without a bitmap of its own, the on state is shown by a black frame two pixels thick
        // around the normal bitmap.
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        RECT frame = rect;
        for (int k = 0; k < 2; k++) {
            FrameRect(dc, &frame, black);
            InflateRect(&frame, -1, -1);
        }
        TBxDrawBitmap(dc, r, b.bitmap, rect, 0);
        return;
    }
    bool hot = (b.flags & TBB_HOT) != 0;
    if (hot && (r->style & TBS_HOT_BUMP) && !(r->style & TBS_NO_HOT))
        DrawEdge(dc, &rect, EDGE_BUMP, BF_RECT);
    else if (!(r->style & TBS_FLAT))
        DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
    // The fill covers only the inner rectangle, which leaves the two pixel edge drawn above
    // visible. It must come before the bitmap, or it would cover it.
    if (hot && !(r->style & (TBS_NO_HOT | TBS_HOT_BUMP))) FillRect(dc, &inner, r->greyBrush);
    TBxDrawBitmap(dc, r, b.bitmap, rect, 0);
}

void TBxOnPaint(TBCtlRecord* r) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(r->window, &ps);
    if (!dc) return;
    int left = ps.rcPaint.left, right = ps.rcPaint.right;
    int top = 0, bottom = r->clientHeight;
    // Each mask selects the five adjacent style bits of one border: fill, etched, raised, bump and
    // sunken.
    uint32_t bottomBits = r->style & 0xF8, topBits = r->style & 0x1F00;
    if (bottomBits) {
        bottom -= r->borderHeight;
        TBxDrawBorder(dc, r, {left, bottom, right, r->clientHeight}, bottomBits, TBS_BOTTOM_FILL);
    }
    if (topBits) {
        top += r->borderHeight;
        TBxDrawBorder(dc, r, {left, 0, right, top}, topBits, TBS_TOP_FILL);
    }
    int x = 0;
    // Buttons are laid from the left edge and drawn only where they meet the update area. x still
    // advances over skipped buttons, because the following positions depend on it.
    for (int i = 0; i < r->count && x < right && x < r->clientWidth; i++) {
        int w = r->buttons[i].width;
        if (w > 0 && x + w > left) TBCtlDrawButton(dc, r, i, {x, top, x + w, bottom});
        x += w;
    }
    // Fills what is left of the row. WM_ERASEBKGND erases nothing, so this strip would keep old
    // pixels otherwise.
    if (x < r->clientWidth) {
        RECT rest = {x, top, r->clientWidth, bottom};
        FillRect(dc, &rest, r->lightBrush);
    }
    EndPaint(r->window, &ps);
}

// ---------------------------------------------------------------------------------------------
// Mouse and tooltip

void TBxSetHot(TBCtlRecord* r, int i) {
    // The old button is repainted through the rectangle stored when it became hot. An index of -1
    // only clears the hot button.
    if (r->hot >= 0) {
        r->buttons[r->hot].flags &= ~TBB_HOT;
        InvalidateRect(r->window, &r->hotRect, FALSE);
    }
    r->hot = -1;
    if (i < 0) return;
    TBButton& b = r->buttons[i];
    // A disabled or locked button leaves hot at -1. TBxOnMouseMove then calls again on each move
    // over it, but with no hot button there is nothing to repaint.
    if ((b.flags & TBB_DISABLED) || TBxIsLocked(b)) return;
    b.flags |= TBB_HOT;
    r->hot = i;
    r->hotRect = TBxButtonRect(r, i);
    InvalidateRect(r->window, &r->hotRect, FALSE);
}

void TBxOnMouseMove(TBCtlRecord* r, int x, int y) {
    // A leave request is used up once WM_MOUSELEAVE is posted, so it is renewed on every move.
    // Without that message the last button would stay hot after the pointer is gone.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, r->window, 0};
    TrackMouseEvent(&tme);
    if (!r->press.active) {
        int i = TBCtlHitTest(r, x, y, nullptr);
        if (i != r->hot) TBxSetHot(r, i);
        return;
    }
    POINT pt = {x, y};
    int inside = PtInRect(&r->press.rect, pt) ? 1 : 0;
    // Only a crossing of the button's border changes the look, so moves on one side cause no
    // repaint.
    if (inside == r->press.inside) return;
    r->press.inside = inside;
    TBButton& b = r->buttons[r->press.button];
    if (inside)
        TBxPressLook(b);
    else
        TBxRestLook(b);
    InvalidateRect(r->window, &r->press.rect, FALSE);
}

void TBxOnLButtonDown(TBCtlRecord* r, int x, int y) {
    RECT rect;
    int i = TBCtlHitTest(r, x, y, &rect);
    if (i < 0) return;
    TBButton& b = r->buttons[i];
    if (b.commandId == 0 || (b.flags & TBB_DISABLED) || TBxIsLocked(b)) return;
    // With the capture, moves and the release reach the toolbar even outside its window, so a
    // press can always be followed to its end.
    SetCapture(r->window);
    r->press.active = 1;
    r->press.inside = 1;
    r->press.rect = rect;
    r->press.button = i;
    TBxPressLook(b);
    InvalidateRect(r->window, &rect, FALSE);
}

// Shared by the release of the mouse button and by a lost capture. It restores the look only; no
// command is sent from here.
void TBxEndPress(TBCtlRecord* r) {
    r->press.active = 0;
    TBxRestLook(r->buttons[r->press.button]);
    InvalidateRect(r->window, &r->press.rect, FALSE);
}

void TBxOnLButtonUp(TBCtlRecord* r, int x, int y) {
    if (!r->press.active) return;
    int i = r->press.button;
    // The press must end before ReleaseCapture, which sends WM_CAPTURECHANGED at once. That
    // handler finds active at 0 and does not end the press twice.
    TBxEndPress(r);
    ReleaseCapture();
    // Letting go anywhere but on the pressed button cancels the click.
    if (TBCtlHitTest(r, x, y, nullptr) != i) return;
    TBButton& b = r->buttons[i];
    if (b.flags & TBB_TOGGLE) b.flags ^= TBB_ON;
    if (b.flags & TBB_CHECK) {
        // A checked member of a group cannot be pressed, so within a group this only ever turns a
        // button on. The whole window is repainted because TBCtlCheck may have changed other
        // members.
        TBCtlCheck(r, i, !(b.flags & TBB_CHECKED));
        InvalidateRect(r->window, nullptr, FALSE);
    }
    // Keep this last: the parent handles the command before the call returns and may destroy the
    // toolbar, which frees the record.
    SendMessageA(GetParent(r->window), WM_COMMAND, MAKEWPARAM(b.commandId, 0), 0);
}

void TBxCopyTipText(const char* text) {
    size_t n = 0;
    // The '&' marks of menu texts are dropped, so "Save &As" becomes "Save As". A null text gives
    // an empty tip.
    for (const char* p = text; p && *p && n < TBxTipSize - 1; p++)
        if (*p != '&') TBx.tip[n++] = *p;
    TBx.tip[n] = '\0';
}

LRESULT TBxOnNotify(TBCtlRecord* r, NMHDR* nm) {
    if (!nm || nm->hwndFrom != r->tooltip) return 0;
    switch (nm->code) {
    // The tooltip may ask in either character form, so both are answered from the same text.
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW: {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(r->window, &pt);
        // The notification carries no position within the toolbar, so the button is found from the
        // cursor.
        int i = TBCtlHitTest(r, pt.x, pt.y, nullptr);
        TBxCopyTipText(i >= 0 ? r->buttons[i].tooltip : nullptr);
        if (nm->code == TTN_GETDISPINFOA) {
            reinterpret_cast<NMTTDISPINFOA*>(nm)->lpszText = TBx.tip;
        } else {
            MultiByteToWideChar(CP_ACP, 0, TBx.tip, -1, TBx.tipWide, TBxTipSize);
            reinterpret_cast<NMTTDISPINFOW*>(nm)->lpszText = TBx.tipWide;
        }
        return 0;
    }
    case TTN_SHOW:
        // TBxUpdateToolRect reads this mark, so it has to be set or cleared before the call.
        r->tipShownFor = r->window;
        TBxUpdateToolRect(r);
        return 0;
    case TTN_POP:
        r->tipShownFor = nullptr;
        TBxUpdateToolRect(r);
        return 0;
    default:
        return 0;
    }
}

void TBxOnSize(TBCtlRecord* r, int width, int height) {
    // The comparison needs the old width, so it comes before the assignment. A change of height
    // alone moves no button.
    if (width != r->clientWidth) TBCtlLayout(r, width);
    r->clientWidth = width;
    r->clientHeight = height;
    TBxUpdateToolRect(r);
}

void TBxOnDestroy(HWND window, TBCtlRecord* r) {
    // Cleared first, so that messages arriving while the tooltip is destroyed, and those after
    // WM_DESTROY, go to DefWindowProcA and not to a record that is being freed.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    if (r->tooltip) {
        TOOLINFOA ti = {};
        ti.cbSize = TTTOOLINFOA_V2_SIZE;
        ti.hwnd = window;
        ti.uId = TBxToolId;
        SendMessageA(r->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        // A popup owned by a child belongs to the top-level window; end it here.
        DestroyWindow(r->tooltip);
    }
    CSFreeMem(r);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TBCtlRecord* TBCtlNewRecord(uint32_t style, int count, const TBButton* buttons) {
    // A count of 0 is valid and gives an empty toolbar, for which the buttons pointer may be null.
    if (count < 0 || (count > 0 && !buttons)) return nullptr;
    // The tooltip texts are copied after the buttons, in the same block: the owner may make
    // them in storage of its own that does not outlive the call.
    size_t buttonsEnd = offsetof(TBCtlRecord, buttons) + sizeof(TBButton) * (count > 0 ? count : 1);
    size_t size = buttonsEnd;
    for (int i = 0; i < count; i++)
        if (buttons[i].tooltip) size += strlen(buttons[i].tooltip) + 1;
    auto* r = static_cast<TBCtlRecord*>(CSGetMem(size));
    if (!r) return nullptr;
    // The zeros matter: they leave the window and tooltip handles null and no press active.
    memset(r, 0, size);
    r->style = style;
    // The light grey, grey and dark grey of the three-dimensional system colours, so that the
    // toolbar has the face of the window it stands in whatever the colour scheme.
    r->lightBrush = GetSysColorBrush(COLOR_BTNFACE);
    // Brushes from GetSysColorBrush belong to the system and must not be deleted, so TBxOnDestroy
    // leaves them alone.
    r->greyBrush = GetSysColorBrush(COLOR_BTNSHADOW);
    r->darkBrush = GetSysColorBrush(COLOR_3DDKSHADOW);
    // -1 means no button, since 0 is a valid index.
    r->hot = -1;
    r->press.button = -1;
    r->separatorWidth = 1;
    r->borderHeight = 2;
    r->unitWidth = 20;
    r->buttonHeight = 20;
    r->bitmapWidth = 16;
    r->bitmapHeight = 16;
    r->count = count;
    if (count > 0) memcpy(r->buttons, buttons, sizeof(TBButton) * count);
    char* texts = reinterpret_cast<char*>(r) + buttonsEnd;
    for (int i = 0; i < count; i++) {
        TBButton& b = r->buttons[i];
        if (!b.tooltip) continue;
        size_t n = strlen(b.tooltip) + 1;
        memcpy(texts, b.tooltip, n);
        // The pointer now leads into the record's own block, so freeing the record frees the texts
        // with it. The table can still be sorted afterwards, as each pointer moves with its
        // button.
        b.tooltip = texts;
        texts += n;
    }
    TBxPrepare(r);
    return r;
}

// Fits the row to a width in two steps: shrinkable buttons give up pixels when the row is too
// long, and springs share what is left when it is too short. It does not repaint.
void TBCtlLayout(TBCtlRecord* r, int width) {
    int springs = 0, sum = 0;
    for (int i = 0; i < r->count; i++) {
        TBButton& b = r->buttons[i];
        // Shrinking starts from the preferred width each time; otherwise a toolbar made narrow
        // once would not grow back.
        if (b.flags & TBB_SHRINK) b.width = b.preferredWidth;
        if (b.flags & TBB_SPRING)
            springs++;
        else
            sum += b.width;
    }
    int excess = sum - width;
    // Takes one pixel per button in turn, so the loss is spread evenly: two buttons of 60 in a
    // width of 100 both end at 50. When nothing can shrink further, the loop stops and the row
    // runs past the window.
    for (bool progress = true; excess > 0 && progress;) {
        progress = false;
        for (int i = 0; i < r->count && excess > 0; i++) {
            TBButton& b = r->buttons[i];
            if ((b.flags & TBB_SHRINK) && !(b.flags & TBB_SPRING) && b.width > 0) {
                b.width--;
                excess--;
                progress = true;
            }
        }
    }
    if (springs) {
        int spare = excess < 0 ? -excess : 0;
        // The remainder goes to the first springs, one pixel each: 10 spare pixels over 3 springs
        // give 4, 3 and 3, so the row fills the width exactly.
        int share = spare / springs, extra = spare % springs;
        for (int i = 0; i < r->count; i++) {
            TBButton& b = r->buttons[i];
            if (!(b.flags & TBB_SPRING)) continue;
            b.width = share + (extra > 0 ? 1 : 0);
            if (extra > 0) extra--;
        }
    }
    r->clientWidth = width;
}

// Returns the index of the visible entry at the point, or -1, in which case rect is left
// untouched. Separators are found too, so callers that need a command must check commandId.
int TBCtlHitTest(const TBCtlRecord* r, int x, int y, RECT* rect) {
    if (y < 0 || y > TBxHitHeight) return -1;
    int start = 0;
    for (int i = 0; i < r->count; i++) {
        int w = r->buttons[i].width;
        // The left edge belongs to the button and the right edge to the next: with two buttons of
        // 20, x = 20 hits the second.
        if (w > 0 && x >= start && x < start + w) {
            if (rect) *rect = TBxButtonRect(r, i);
            return i;
        }
        start += w;
    }
    return -1;
}

// Sets the state only; callers repaint. Turning a button on clears the other members of its group,
// while turning one off leaves them as they are, so a group can end up with none checked.
void TBCtlCheck(TBCtlRecord* r, int i, bool on) {
    TBButton& b = r->buttons[i];
    if (!on) {
        b.flags &= ~(TBB_CHECKED | TBB_PRESSED);
        return;
    }
    b.flags |= TBB_CHECKED;
    if (b.flags & TBB_CHECK)
        b.flags |= TBB_PRESSED;
    else
        b.flags &= ~TBB_PRESSED;
    if (b.group == 0) return;
    for (int k = 0; k < r->count; k++)
        if (k != i && r->buttons[k].group == b.group)
            r->buttons[k].flags &= ~(TBB_CHECKED | TBB_PRESSED);
}

HWND TBCtlCreate(HWND parent, uint32_t style, int count, const TBButton* buttons) {
    if (!TBxRegister()) return nullptr;
    TBCtlRecord* r = TBCtlNewRecord(style, count, buttons);
    if (!r) return nullptr;
    r->clientWidth = 0;
    // The record travels as the creation parameter, and WM_CREATE ties it to the window. From then
    // on the window owns it and frees it in WM_DESTROY.
    HWND window = CreateWindowExA(0, TBxClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                  nullptr, GetModuleHandleA(nullptr), r);
    if (!window) {
        CSFreeMem(r); // WM_CREATE never ran, so the window does not hold the record
        return nullptr;
    }
    // The tooltip needs the window as its owner, so it comes second. Sizes arriving before this
    // find no tooltip, and TBxUpdateToolRect returns early.
    TBxCreateTooltip(r);
    return window;
}

// Changes the first button with this command and sends no WM_COMMAND, so a parent can call it from
// its own command handler without a loop.
void TBCtlSetCheck(uint32_t commandId, HWND toolbar, bool checked) {
    TBCtlRecord* r = TBxRecord(toolbar);
    if (!r) return;
    for (int i = 0; i < r->count; i++) {
        if (r->buttons[i].commandId != commandId) continue;
        TBCtlCheck(r, i, checked);
        InvalidateRect(toolbar, nullptr, FALSE);
        return;
    }
}

LRESULT CALLBACK TBCtlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* r =
            static_cast<TBCtlRecord*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        r->window = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(r));
        return 0;
    }
    TBCtlRecord* r = TBxRecord(window);
    // Messages such as WM_NCCREATE come before WM_CREATE, when no record is stored yet.
    if (!r) return DefWindowProcA(window, message, wParam, lParam);
    // The cast to short keeps the sign: during capture the pointer may be left of or above the
    // window, and 0xFFFB must read as -5, not 65531.
    int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_DESTROY:
        TBxOnDestroy(window, r);
        return 0;
    case WM_SIZE:
        TBxOnSize(r, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased. TBxOnPaint covers the row itself, and erasing first
        // would make it flicker.
        return 1;
    case WM_PAINT:
        TBxOnPaint(r);
        return 0;
    case WM_MOUSEMOVE:
        TBxOnMouseMove(r, x, y);
        return 0;
    case WM_LBUTTONDOWN:
        TBxOnLButtonDown(r, x, y);
        return 0;
    case WM_LBUTTONUP:
        TBxOnLButtonUp(r, x, y);
        return 0;
    case WM_CAPTURECHANGED:
        // Reached with an active press only when the capture was taken away, for example by
        // another window; the press is then dropped without a command.
        if (r->press.active) TBxEndPress(r);
        return 0;
    case WM_MOUSELEAVE:
        TBxSetHot(r, -1);
        return 0;
    case WM_NOTIFY:
        return TBxOnNotify(r, reinterpret_cast<NMHDR*>(lParam));
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
