// The buffer view of the exerciser's JXGET page ("APIEXGB"): the message got, formatted by
// structure or dumped in hexadecimal, drawn line by line from its scroll position; and the font
// and colours every exerciser window takes from the program.
#include "apiexint.h"

#include "colourtab.h"
#include "cscodepage.h"
#include "cs.h"
#include "dyndlg.h"
#include "fapparse.h"
#include "csprofile.h"

#include <cstdio>
#include <cstring>

namespace {

// The exerciser font and colour table, shared by every window (GUI thread).
HFONT AxbFont = nullptr;
const ColourEntry* AxbColours = nullptr;

// The colour sets by role: the table's text colour and background colour (whose brush is used).
enum AxbRole { AXB_WINDOW, AXB_EDITABLE, AXB_READ_ONLY, AXB_LIST, AXB_BUTTON, AXB_BUFFER, AXB_ROLES };
struct AxbRoleColours {
    AxbRole role;
    int text;
    int background;
};
constexpr AxbRoleColours AxbRoles[] = {
    {AXB_WINDOW, 6, 4},    // "Field Title Foreground" on "Dialog Background"
    {AXB_EDITABLE, 22, 21}, // "Entryfield Foreground" on "Entryfield Background"
    {AXB_READ_ONLY, 3, 2}, // "Protected Field Foreground" on "Protected Field Background"
    {AXB_LIST, 8, 7},      // "List Foreground" on "List Background"
    {AXB_BUTTON, 16, 15},  // "Buttons Foreground" on "Buttons Background"
    {AXB_BUFFER, 20, 19},  // "Data Foreground" on "Data Background"
};
static_assert(sizeof(AxbRoles) / sizeof(AxbRoles[0]) == AXB_ROLES, "one colour set per role");

void AxbApply(DDField* r, AxbRole role) {
    if (!AxbColours) return;
    ColourEntry* table = const_cast<ColourEntry*>(AxbColours);
    r->textColour = &table[AxbRoles[role].text].colour;
    r->bkColour = &table[AxbRoles[role].background].colour;
    r->brush = &table[AxbRoles[role].background].brush;
    if (r->hwnd) InvalidateRect(r->hwnd, nullptr, TRUE);
}

AxbRole AxbRoleOf(const DDField* r) {
    uint32_t type = r->def ? (r->def->type & DD_TYPE_MASK) : 0;
    switch (type) {
    case EDIT:
    case MULTIEDIT:
        return r->hwnd && (GetWindowLongA(r->hwnd, GWL_STYLE) & ES_READONLY) ? AXB_READ_ONLY
                                                                             : AXB_EDITABLE;
    case COMBOBOX:
        return AXB_EDITABLE;
    case LISTBOX:
        return AXB_LIST;
    case BUTTON:
        return AXB_BUTTON;
    case USER:
        return AXB_BUFFER;
    default:
        return AXB_WINDOW;
    }
}

COLORREF AxbColour(AxbRole role, bool text) {
    if (AxbColours) return AxbColours[text ? AxbRoles[role].text : AxbRoles[role].background].colour;
    return GetSysColor(text ? COLOR_WINDOWTEXT : COLOR_WINDOW);
}

HBRUSH AxbBrush(AxbRole role) {
    if (AxbColours && AxbColours[AxbRoles[role].background].brush)
        return AxbColours[AxbRoles[role].background].brush;
    return GetSysColorBrush(role == AXB_WINDOW ? COLOR_BTNFACE : COLOR_WINDOW);
}

// One paint: what ApiExDrawLine needs besides the view.
struct AxbPaint {
    ApiExBufferState* view;
    HWND window;
    int bottom; // the lowest pixel row drawn so far
};

int AxbDrawLine(void* user, FAPLineInfo*, const char* text, int length) {
    auto* p = static_cast<AxbPaint*>(user);
    ApiExBufferState* v = p->view;
    int result = FAP_GO_ON;
    if (v->lineCounter >= v->topLine) {
        int y = (v->lineCounter - v->topLine) * v->lineHeight;
        RECT row = {0, y, v->clientWidth, y + v->lineHeight};
        SetTextColor(v->dc, AxbColour(AXB_BUFFER, true));
        SetBkColor(v->dc, AxbColour(AXB_BUFFER, false));
        // The row is filled with the background to the client's width as the text is drawn.
        ExtTextOutA(v->dc, 0, y, ETO_OPAQUE | ETO_CLIPPED, &row, text,
                    static_cast<UINT>(text && length > 0 ? length : 0), nullptr);
        p->bottom = row.bottom;
        if (v->lineCounter >= v->lastLine) {
            v->lineCounter++;
            return FAP_STOP;
        }
    } else if (v->lineCounter + 1 == v->topLine) {
        result = FAP_UNFOLD;
    }
    v->lineCounter++;
    return result;
}

// One line's text, taken for whoever asks the view for it.
struct AxbTake {
    int32_t wanted;
    int32_t line;
    char* out;
    int found; // the text's length, -1 while the line has not come
};

int AxbTakeLine(void* user, FAPLineInfo*, const char* text, int length) {
    auto* t = static_cast<AxbTake*>(user);
    int result = FAP_GO_ON;
    if (t->line == t->wanted) {
        int n = length < APIEX_LINE_ROOM - 1 ? length : APIEX_LINE_ROOM - 1;
        if (n < 0) n = 0;
        memcpy(t->out, text, static_cast<size_t>(n));
        t->out[n] = '\0';
        t->found = n;
        result = FAP_STOP;
    } else if (t->line + 1 == t->wanted) {
        result = FAP_UNFOLD;
    }
    t->line++;
    return result;
}

int AxbCountLine(void* user, FAPLineInfo*, const char*, int) {
    static_cast<ApiExBufferState*>(user)->scroll.extent++;
    return FAP_GO_ON;
}

bool AxbHex(ApiExState* state) {
    return state && ApiExChecked(state, AXC_HEX_BUFFER);
}

void AxbPaintView(HWND window, ApiExState* state) {
    ApiExBufferState* v = &state->view;
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(window, &ps);
    // The view's font is made once for the window: making a font costs more than a paint of
    // the few lines a view shows.
    if (!state->bufferFont) state->bufferFont = ApiExBufferFont();
    HDC dc = screen;
    HGDIOBJ old = SelectObject(dc, state->bufferFont);
    v->dc = dc;
    v->lineCounter = 0;
    v->topLine = v->scroll.position > 0 ? v->scroll.position : 0;
    v->lastLine = v->scroll.page + v->topLine + 2;
    AxbPaint p = {v, window, 0};
    uint32_t options = v->topLine ? 3 | FAPO_FOLDED : 3;
    ApiExFormatBuffer(v, AxbHex(state), options, AxbDrawLine, &p);
    if (p.bottom < ps.rcPaint.bottom) {
        RECT rest = ps.rcPaint;
        if (rest.top < p.bottom) rest.top = p.bottom;
        FillRect(dc, &rest, AxbBrush(AXB_BUFFER));
    }
    v->dc = nullptr;
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

} // namespace

HFONT ApiExBufferFont() {
    return CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, 238, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                       "Courier New");
}

HFONT ApiExFont() {
    return AxbFont;
}

HBRUSH ApiExWindowBrush() {
    return AxbBrush(AXB_WINDOW);
}

int ApiExFormatBuffer(ApiExBufferState* v, bool hex, uint32_t options,
                      int (*callback)(void*, FAPLineInfo*, const char*, int), void* user) {
    if (!v->buffer || v->length <= 0) return 0;
    FAPLineInfo info = {};
    info.options = options;
    // The program's data display options: offsets, and the character column.
    if (Profile.msgformat & 0x8000) info.options |= FAPO_OFFSETS;
    if (Profile.msgformat & 0x800000) info.options |= FAPO_NO_CHARS;
    bool ebcdic = CSIsEbcdicCcsid(v->md.CodedCharSetId);
    memcpy(info.state.formatName, v->md.Format, sizeof(info.state.formatName));
    info.state.encoding = v->md.Encoding & 3;
    info.state.ebcdic = ebcdic ? 1 : 0;
    if (hex) {
        if (ebcdic) info.options |= FAPO_HEX_EBCDIC;
        return CSHexDump(user, v->buffer, &info, callback, v->length);
    }
    int32_t length = v->length;
    const uint8_t* data = v->buffer;
    return FAPFormatData(&FAPMessageStart, nullptr, callback, user, &info, &length, &data);
}

void ApiExCountLines(ApiExBufferState* v, HWND window, bool hex) {
    v->scroll.extent = 0;
    ApiExFormatBuffer(v, hex, 3 | FAPO_FOLDED, AxbCountLine, v);
    v->scroll.page = static_cast<int16_t>(v->lineHeight > 0 ? v->clientHeight / v->lineHeight : 0);
    v->scroll.unit = static_cast<int16_t>(v->lineHeight);
    v->scroll.flags = SCROLL_SHOW_DISABLED;
    UpdateScrollBars(window, nullptr, &v->scroll);
}

LRESULT CALLBACK ApiExBufferWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<ApiExState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    ApiExBufferState* v = state ? &state->view : nullptr;
    switch (message) {
    case WM_SIZE:
        if (!v) break;
        v->clientWidth = LOWORD(lParam);
        v->clientHeight = HIWORD(lParam);
        ApiExCountLines(v, window, AxbHex(state));
        return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        if (!v) break;
        ProcessScrollMsg(window, nullptr, nullptr, &v->scroll, message, wParam, lParam);
        return 0;
    case WM_PAINT:
        if (!v) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            FillRect(dc, &ps.rcPaint, AxbBrush(AXB_BUFFER));
            EndPaint(window, &ps);
            return 0;
        }
        AxbPaintView(window, state);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case UM_APIEX_GETLINE: {
        // The text of one formatted line (lParam APIEX_LINE_ROOM bytes): its length, or -1.
        if (!v || !lParam) return -1;
        if (static_cast<int32_t>(wParam) == -1) {
            // Line -1: where the view stands, "first shown line, lines, lines visible at once".
            return snprintf(reinterpret_cast<char*>(lParam), APIEX_LINE_ROOM, "%d %d %d",
                            static_cast<int>(v->scroll.position), static_cast<int>(v->scroll.extent),
                            static_cast<int>(v->scroll.page));
        }
        AxbTake take = {static_cast<int32_t>(wParam), 0, reinterpret_cast<char*>(lParam), -1};
        uint32_t options = take.wanted > 0 ? 3 | FAPO_FOLDED : 3;
        ApiExFormatBuffer(v, AxbHex(state), options, AxbTakeLine, &take);
        return take.found;
    }
    case UM_APIEX_SETBUFFER:
        if (!v) {
            if (wParam) CSFreeMem(reinterpret_cast<void*>(wParam));
            return 0;
        }
        if (v->buffer) CSFreeMem(v->buffer);
        v->buffer = reinterpret_cast<uint8_t*>(wParam);
        v->length = static_cast<int32_t>(lParam);
        v->scroll.position = 0;
        ApiExCountLines(v, window, AxbHex(state));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void ApiExSetColours(ApiExState* state) {
    DDInstance* inst = state->dialog;
    if (!inst || !AxbColours) return;
    AxbApply(&inst->record0, AXB_WINDOW);
    for (int i = 1; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        AxbApply(r, AXB_WINDOW);
        AxbRole role = AxbRoleOf(r);
        if (role != AXB_WINDOW) AxbApply(r, role);
    }
    if (state->bufferWindow) InvalidateRect(state->bufferWindow, nullptr, TRUE);
}

void ApiExRecolourField(ApiExState* state, int id) {
    DDInstance* inst = state->dialog;
    if (!inst) return;
    for (int i = 1; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        if (r->def && r->def->id == id) AxbApply(r, AxbRoleOf(r));
    }
}

void ApiExSetFontColours(HFONT, HFONT dialogFont, const void* colours) {
    if (dialogFont) AxbFont = dialogFont;
    if (colours) AxbColours = static_cast<const ColourEntry*>(colours);
    for (ApiExState* s = ApiExWindowList; s; s = s->next) {
        if (!s->dialog) continue;
        if (dialogFont) {
            DDSetFont(s->dialog, dialogFont);
            RECT r;
            GetClientRect(s->window, &r);
            DDSizePane(s->dialog, nullptr, 0, 0, r.right, r.bottom);
        }
        if (colours) ApiExSetColours(s);
        RedrawWindow(s->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}
