// The fields pane of an object dialog ("PCFFields"): the visible fields as lines, a label on
// the left and the value on the right, one line per list element; one shared editor (an entry
// field, a combo box, or a combo box of object names) laid over the active line, whose text is
// stored when the line is left. Fields that differ from the location's default object are
// drawn in the default-object colours while the dialog highlights them. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "colourtab.h"
#include "cs.h"
#include "csprofile.h"
#include "defobj.h"
#include "dlgwin.h"
#include "fields.h"
#include "listctl.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "selcmd.h"
#include "winutil.h"

namespace {

// The colours of the pane, by their index in the colour table.
enum FldpColour : int {
    // Each foreground index is its background index plus one. FldpPaintLine picks only a
    // background and adds 1 for the text colour, so a new pair must keep the two numbers adjacent.
    FLDP_FIELD_BG = 0,
    FLDP_FIELD_FG = 1,
    FLDP_PROTECTED_BG = 2,
    FLDP_PROTECTED_FG = 3,
    FLDP_DIALOG_BG = 4,
    FLDP_TITLE_BG = 5,
    FLDP_TITLE_FG = 6,
    FLDP_ENTRY_BG = 21,
    FLDP_ENTRY_FG = 22,
    FLDP_DEFAULT_BG = 34,
    FLDP_DEFAULT_FG = 35,
    FLDP_DEFAULT_TITLE_BG = 36,
    FLDP_DEFAULT_TITLE_FG = 37,
    FLDP_PROTECTED_TITLE_BG = 38,
    FLDP_PROTECTED_TITLE_FG = 39,
};
// Testing the highest index is enough, because the other indexes in the enum are lower.
// FldpColourOf does no range check of its own.
static_assert(FLDP_PROTECTED_TITLE_FG < COLOUR_COUNT, "the pane's colours are in the table");

constexpr int FLDP_VALUE_ROOM = 5001; // value texts are cut at 5000 characters
constexpr int FLDP_MARGIN = 4;
// FldpCreate posts this message to the pane, so the first line is activated only once the creation
// call has returned to the message loop.
constexpr UINT UM_FLDP_ACTIVATE_FIRST = WM_APP + 0x41;

// The pane's own record (its window's user data): the dialog, the active line and the window
// procedures the editors had before the pane took their keys.
struct FldpPane {
    // May be null when the window was created without a dialog. PCFFieldProc then leaves every
    // message after WM_CREATE to the default procedure.
    DialogWords* dialog;
    int activeLine; // -1 before the first activation
    // Whole rows that fit in the client area. It is 0 until the first WM_SIZE and in a very low
    // pane, so code that uses it as a page size replaces 0 with 1.
    int visibleLines;
    // Indexed like fieldEditors and editEdits: 0 is the entry field, 1 the combo box, 2 the combo
    // box of object names. An unused slot stays null.
    WNDPROC oldProc[3];
    HWND editEdits[3]; // the edit controls whose keys are taken (the combo boxes' own edits)
    // Made by FldpColour on first need and deleted in FldpDestroy. It has to outlive each colour
    // message, because the control paints with it after the handler has returned.
    HBRUSH entryBrush;
    // The editor FldpPlaceEditor placed last, what it asked (x, y, cx, cy) and what the editor
    // showed just after (FldpEditorSeen).
    HWND placedEditor;
    int placedAsked[4];
    long placedSeen[4];
};

// Gives null before FldpCreate has stored the record and again after FldpDestroy has cleared it,
// so callers must test the result.
FldpPane* FldpOf(HWND w) {
    return w ? reinterpret_cast<FldpPane*>(GetWindowLongPtrA(w, GWLP_USERDATA)) : nullptr;
}
FldpPane* FldpOfDialog(DialogWords* d) {
    return d && d->fieldsWindow ? FldpOf(d->fieldsWindow) : nullptr;
}

COLORREF FldpColourOf(int index) {
    return ColourTable[index].colour;
}

// The fallback of 20 also guards the divisions by the row height in FldpSize and in the mouse
// handlers.
int FldpRow(DialogWords* d) {
    return d->rowHeight > 0 ? d->rowHeight : 20;
}
// Includes a margin on both sides: with no label width set the column is 150 + 2 * 4 = 158 pixels.
// FldpLineText subtracts the margins again.
int FldpLabelWidth(DialogWords* d) {
    return (d->labelWidth > 0 ? d->labelWidth : 150) + 2 * FLDP_MARGIN;
}

// The name starts empty, so a failed GetClassNameA counts as "not a combo box". The comparison
// ignores case because Windows reports the class as "ComboBox".
bool FldpIsCombo(HWND w) {
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof(cls));
    return _stricmp(cls, "COMBOBOX") == 0;
}

// ---------------------------------------------------------------------------------------------
// Lines, scrolling and the editor's place

void FldpScrollBars(DialogWords* d, FldpPane* p) {
    // With a range of 0 to count - 1 and a page of the visible lines, Windows lets the thumb reach
    // count - page, the same last position that FldpScrollTo allows. SIF_DISABLENOSCROLL greys an
    // unneeded bar instead of hiding it, so the client width does not change.
    SCROLLINFO si = {sizeof(si),
                     SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL,
                     0,
                     d->fieldsLineCount > 0 ? d->fieldsLineCount - 1 : 0,
                     static_cast<UINT>(p->visibleLines > 0 ? p->visibleLines : 1),
                     d->fieldsScrollPos,
                     0};
    SetScrollInfo(d->fieldsWindow, SB_VERT, &si, TRUE);
}

// Declared ahead because scrolling has to move the editor, whose placing is defined further down
// in the second unnamed namespace.
void FldpPlaceEditor(DialogWords* d, FldpPane* p);

// Callers may pass a position beyond either end. With 30 lines and 10 visible the last position is
// 20, so 25 becomes 20 and -3 becomes 0.
void FldpScrollTo(DialogWords* d, FldpPane* p, int first) {
    int last = d->fieldsLineCount - (p->visibleLines > 0 ? p->visibleLines : 1);
    if (first > last) first = last;
    // This test must come second: when all lines fit, last is negative and the test before it has
    // just made first negative too.
    if (first < 0) first = 0;
    if (first == d->fieldsScrollPos) return;
    d->fieldsScrollPos = first;
    FldpScrollBars(d, p);
    // The editor is a child window and does not move with the painted lines, so it is placed anew
    // after the scroll position has changed.
    FldpPlaceEditor(d, p);
    InvalidateRect(d->fieldsWindow, nullptr, FALSE);
}

// The fields whose value is chosen from the value table (in the combo box).
bool FldpIsChoice(int type) {
    return type == PCF_FT_ENUM || type == PCF_FT_NAMED_INTEGER || type == PCF_FT_ENUM_13 ||
           type == PCF_FT_ENUM_14 || type == PCF_FT_ENUM_LIST || type == PCF_FT_BIT_SET;
}

// The editor's width in column units by the field's type.
int FldpEditorUnits(const FieldEntry* f) {
    // FldpPlaceEditor multiplies the result by the dialog's column unit and cuts it to the room
    // right of the labels.
    const AttributeDef* a = f->attribute;
    int l = a->maximum > 0 ? a->maximum : 0;
    if (FldpIsChoice(a->fieldType)) return (f->flags & PCF_FE_WIDE_ENUM) ? 30 : 20;
    switch (a->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
        return 12;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_DATE_TIME:
        // At least 12 characters, widened by half: a maximum of 4 gives 12 * 3 / 2 = 18 units, a
        // maximum of 20 gives 30.
        return (l > 12 ? l : 12) * 3 / 2;
    case PCF_FT_BYTES:
        // Two characters for each byte, then the same minimum and widening: 8 bytes give 16
        // characters and 24 units.
        return (2 * l > 12 ? 2 * l : 12) * 3 / 2;
    case PCF_FT_HEX_BYTES:
        return 3 * l;
    case PCF_FT_INTEGER_LIST:
        return 36;
    default:
        return 0;
    }
}

// The display text of a line, passwords masked.
const char* FldpValueText(DialogWords* d, FieldEntry* f, int element, char* buffer, size_t size) {
    // The mask tells only whether a password is set. Its text is never read here, so neither the
    // painting nor the test reader can show it.
    if (PCFFieldIsSecret(f)) return PCFFieldIsSet(d->record, f) ? PCF_SECRET_TEXT : "";
    // The text is taken from the returned pointer, which need not be the buffer, so callers must
    // use the result and not their own buffer.
    const char* t = PCFFieldTextEx(f, d->record, element, buffer, size);
    return t ? t : "";
}

// The text an editor starts with: the display text, or a password's own text (the display
// text masks it, and the masked text must not come back as the value).
const char* FldpEditorText(DialogWords* d, const PCFFieldLine& line, char* buffer, size_t size) {
    FieldEntry* f = line.entry;
    int type = f->attribute->fieldType;
    // Only for these types is a secret's own text copied out below. Other fields start from the
    // display text.
    bool text = type == PCF_FT_STRING || type == PCF_FT_NAME || type == PCF_FT_DATE_TIME;
    if (PCFFieldIsSecret(f) && text) {
        buffer[0] = '\0';
        if (!PCFFieldIsSet(d->record, f)) return buffer;
        // The stored bytes may fill the whole maximum without a terminator, so the length is
        // bounded by strnlen and the terminator is added in the buffer.
        const char* v = reinterpret_cast<const char*>(PCFFieldBytes(d->record, f));
        size_t n =
            strnlen(v, static_cast<size_t>(f->attribute->maximum > 0 ? f->attribute->maximum : 0));
        if (n >= size) n = size - 1;
        memcpy(buffer, v, n);
        buffer[n] = '\0';
        // A stored value of one single blank is offered as an empty editor.
        if (n == 1 && buffer[0] == ' ') buffer[0] = '\0';
        return buffer;
    }
    return FldpValueText(d, f, line.element, buffer, size);
}

// ---------------------------------------------------------------------------------------------
// Painting

void FldpPaintLine(HDC dc, DialogWords* d, const PCFFieldLine& line, int y, int width) {
    // The difference is highlighted only outside the list layout, and only while the dialog has
    // option 0x100000 switched on.
    bool highlight = !d->templ->listLayout && (d->options & 0x100000) &&
                     (PCFFieldState(d->record, line.entry) & PCF_ST_DIFFERS);
    // The highlight wins over the read-only colours, so a protected line that differs from the
    // default still stands out.
    int labelBg = highlight       ? FLDP_DEFAULT_TITLE_BG
                  : line.readOnly ? FLDP_PROTECTED_TITLE_BG
                                  : FLDP_TITLE_BG;
    int valueBg = highlight ? FLDP_DEFAULT_BG : line.readOnly ? FLDP_PROTECTED_BG : FLDP_FIELD_BG;
    int row = FldpRow(d);
    int labelWidth = FldpLabelWidth(d);
    RECT label = {0, y, labelWidth, y + row};
    RECT value = {labelWidth, y, width, y + row};
    SetBkColor(dc, FldpColourOf(labelBg));
    SetTextColor(dc, FldpColourOf(labelBg + 1));
    // Only the first element of a list field carries the label. Its further elements are lines
    // with an empty label column.
    const char* text =
        line.element == 0 && line.entry->attribute->label ? line.entry->attribute->label : "";
    RECT textBox = {label.left + FLDP_MARGIN, label.top, label.right - FLDP_MARGIN, label.bottom};
    // ExtTextOutA without text just fills the rectangle with the background colour, so SetBkColor
    // has to come first. The text is drawn over it afterwards.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &label, nullptr, 0, nullptr);
    DrawTextA(dc, text, -1, &textBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SetBkColor(dc, FldpColourOf(valueBg));
    SetTextColor(dc, FldpColourOf(valueBg + 1));
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &value, nullptr, 0, nullptr);
    // Static storage keeps 5001 bytes off the stack. The contents are drawn before the next line
    // is painted, so sharing the buffer between lines does no harm.
    static char buffer[FLDP_VALUE_ROOM]; // GUI thread only
    const char* v = FldpValueText(d, line.entry, line.element, buffer, sizeof(buffer));
    RECT valueBox = {value.left + FLDP_MARGIN, value.top, value.right - FLDP_MARGIN, value.bottom};
    DrawTextA(dc, v, -1, &valueBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    RECT edge = {0, y, width, y + row};
    // Drawn last, because the two fills above reach down to the bottom of the row and would cover
    // the separator.
    DrawEdge(dc, &edge, BDR_SUNKENINNER, BF_BOTTOM);
}

// Paints from the first scrolled line down to the end of the client area and fills what is left.
// PCFFieldProc suppresses background erasing, so each pixel below the last line has to be covered
// here.
void FldpPaint(HWND w, FldpPane* p) {
    DialogWords* d = p->dialog;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    HGDIOBJ old = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
    int row = FldpRow(d);
    int y = 0;
    PCFFieldWalk walk = PCFWalkOf(d);
    for (int line = d->fieldsScrollPos; d->record && line < d->fieldsLineCount && y < client.bottom;
         ++line, y += row) {
        // AccessField takes the wanted line in target and may answer with another one. A different
        // line means the wanted one is not there, and painting stops.
        int target = line;
        PCFFieldLine found;
        if (AccessField(walk, -1, &target, &found, 0, 0) || target != line) break;
        FldpPaintLine(dc, d, found, y, client.right);
    }
    if (y < client.bottom) {
        RECT rest = {0, y, client.right, client.bottom};
        SetBkColor(dc, FldpColourOf(FLDP_DIALOG_BG));
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
    }
    // The dialog's font must not stay selected in the device context when EndPaint gives it back.
    SelectObject(dc, old);
    EndPaint(w, &ps);
}

// ---------------------------------------------------------------------------------------------
// Editors

LRESULT CALLBACK FldpEditorProc(HWND w, UINT m, WPARAM wp, LPARAM lp);

// The control is made hidden and with no size. ActivateField shows it and FldpPlaceEditor gives it
// its place. For a child window the menu argument carries the control id, which WM_COMMAND reports
// later.
HWND FldpMakeEditor(HWND pane, const char* cls, DWORD style, int id) {
    HWND e = CreateWindowExA(0, cls, "", WS_CHILD | style, 0, 0, 0, 0, pane,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                             GetModuleHandleA(nullptr), nullptr);
    if (e) SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(DialogFont), 0);
    return e;
}

// The edit control whose keys the pane takes: the entry field itself, a combo box's own edit.
HWND FldpKeyWindow(HWND editor) {
    // Keys typed in a combo box go to the edit control inside it, so replacing the procedure of
    // the combo box itself would miss them.
    if (!FldpIsCombo(editor)) return editor;
    COMBOBOXINFO info = {};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(editor, &info) && info.hwndItem) return info.hwndItem;
    // Fallback when the combo box does not report its edit control: its first child window.
    return GetWindow(editor, GW_CHILD);
}

// On false the caller destroys the pane. Editors already made go with it, as they are its
// children.
bool FldpCreateEditors(HWND w, FldpPane* p) {
    DialogWords* d = p->dialog;
    d->fieldEditors[0] =
        FldpMakeEditor(w, "EDIT", WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, PCF_ID_ENTRY);
    if (!d->fieldEditors[0]) {
        ShowLastError("WinCreateWindow failed: ENTRYFIELD");
        return false;
    }
    DWORD combo = CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP;
    d->fieldEditors[1] = FldpMakeEditor(w, "COMBOBOX", combo, PCF_ID_COMBO);
    // The combo box of object names exists only if the location has at least one of these three
    // options. PCFNameComboWanted tests the same bits one by one for each kind of name list.
    Location* l = d->sideA.location;
    if (d->fieldEditors[1] && l && (l->options & (0x1000 | 0x2000 | 0x4000)))
        d->fieldEditors[2] = FldpMakeEditor(w, "COMBOBOX", combo, PCF_ID_NAME_COMBO);
    // 0x7000 is the three option bits together, so a missing third editor counts as a failure only
    // when it was wanted.
    if (!d->fieldEditors[1] || (l && (l->options & 0x7000) && !d->fieldEditors[2])) {
        ShowLastError("WinCreateWindow failed: COMBOBOX");
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!d->fieldEditors[i]) continue;
        HWND keys = FldpKeyWindow(d->fieldEditors[i]);
        if (!keys) continue;
        // Stored next to the old procedure because FldpEditorProc finds its slot, and so the
        // procedure to pass messages on to, by this window handle.
        p->editEdits[i] = keys;
        p->oldProc[i] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(keys, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FldpEditorProc)));
    }
    return true;
}

// The editor a field takes, and its text limit.
HWND FldpEditorFor(DialogWords* d, const PCFFieldLine& line, int* limit) {
    const AttributeDef* a = line.entry->attribute;
    int l = a->maximum > 0 ? a->maximum : 0;
    *limit = l;
    // Tested before the type: a read-only or secret field takes the entry field even if its type
    // would call for a combo box, since only the entry field can be made read-only or masked.
    if (line.readOnly || PCFFieldIsSecret(line.entry)) return d->fieldEditors[0];
    if (FldpIsChoice(a->fieldType)) {
        *limit = 20;
        return d->fieldEditors[1];
    }
    switch (a->fieldType) {
    case PCF_FT_INTEGER:
    case PCF_FT_LARGE_INTEGER:
        *limit = 12;
        return d->fieldEditors[0];
    case PCF_FT_HEX_BYTES:
    case PCF_FT_INTEGER_LIST:
    case PCF_FT_BYTES:
        *limit = 2 * l;
        return d->fieldEditors[0];
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_DATE_TIME:
    case PCF_FT_NAME_LIST:
    case PCF_FT_STRING_LIST: {
        // A field with a recent list always gets a combo box. The one for object names is taken
        // only if the layout or option allows it, the editor exists and the location offers names
        // for that list. Otherwise the plain one shows the recent values.
        if (a->recentList) {
            bool list = a->fieldType == PCF_FT_NAME_LIST || a->fieldType == PCF_FT_STRING_LIST;
            bool names = d->templ->listLayout || ((AppOptions.po2 & PO2_NAME_DROPDOWN) && !list);
            if (names && d->fieldEditors[2] && PCFNameComboWanted(a->recentList, d))
                return d->fieldEditors[2];
            return d->fieldEditors[1];
        }
        // Without a recent list, a text field gets the combo box only if it has a value table to
        // choose from.
        return a->values ? d->fieldEditors[1] : d->fieldEditors[0];
    }
    default:
        // No editor for this type. ActivateField still makes the line active but stops before it
        // touches a control.
        return nullptr;
    }
}

// The line of the active field and element, or -1 when it is no longer visible.
int FldpLineOf(DialogWords* d, FieldEntry* entry, int element, int* lastBefore) {
    PCFFieldWalk walk = PCFWalkOf(d);
    int n = PCFFieldLineCount(walk);
    *lastBefore = -1;
    // Searches all lines, since a field's line number shifts when fields above it appear or
    // vanish. Entry and element together identify the line.
    for (int i = 0; i < n; ++i) {
        int target = i;
        PCFFieldLine l;
        if (AccessField(walk, -1, &target, &l, 0, 0) || target != i) break;
        if (l.entry == entry && l.element == element) return i;
        // Compares addresses, which relies on the entries lying in one array in display order. The
        // last line that passes is the nearest one shown above the lost field.
        if (entry && l.entry < entry) *lastBefore = i;
    }
    return -1;
}

// Moves to the neighbouring line. If the active line has not changed afterwards, as at the first
// or last line, the step is handed to the dialog window so that the focus can leave the pane.
void FldpStep(DialogWords* d, bool forward) {
    FldpPane* p = FldpOfDialog(d);
    if (!p) return;
    int before = p->activeLine;
    if (forward && before < d->fieldsLineCount - 1) ActivateField(before + 1, 0, d, 1);
    if (!forward && before > 0) ActivateField(before - 1, 0, d, 1);
    if (p->activeLine == before)
        SendMessageA(d->window, forward ? UM_STEP_NEXT : UM_STEP_PREV, 0,
                     reinterpret_cast<LPARAM>(d->fieldsWindow));
}

int FldpSlot(FldpPane* p, HWND w) {
    for (int i = 0; i < 3; ++i)
        if (p->editEdits[i] == w) return i;
    return -1;
}

LRESULT CALLBACK FldpEditorProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // The entry field is a child of the pane, but a combo box's edit control is a child of the
    // combo box, so the pane is then one level further up.
    HWND pane = GetParent(w);
    if (pane && FldpIsCombo(pane)) pane = GetParent(pane);
    FldpPane* p = FldpOf(pane);
    int slot = p ? FldpSlot(p, w) : -1;
    // Without the pane's record the former procedure is unknown, so the default procedure has to
    // do.
    if (slot < 0) return DefWindowProcA(w, m, wp, lp);
    WNDPROC old = p->oldProc[slot];
    DialogWords* d = p->dialog;
    switch (m) {
    case WM_KEYUP:
    case WM_CHAR:
        // The tab was already handled on WM_KEYDOWN. Its character and key-up messages are
        // swallowed so that the edit control does not react to the same key again.
        if (wp == VK_TAB) return 0;
        break;
    case WM_KEYDOWN: {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        HWND combo = slot > 0 ? d->fieldEditors[slot] : nullptr;
        // While a list is dropped down the arrow keys must move in the list, so they step between
        // lines only when it is closed.
        bool closed = !combo || !SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0);
        bool arrows = (AppOptions.po & PO_UPDOWN_TABS) && closed;
        if (wp == VK_TAB || (arrows && (wp == VK_DOWN || wp == VK_UP))) {
            FldpStep(d, wp == VK_TAB ? !shift : wp == VK_DOWN);
            return 0;
        }
        if (wp == VK_PRIOR || wp == VK_NEXT) {
            // Page keys scroll the pane without changing the active line. The editor goes with its
            // line and may leave the visible area.
            int page = p->visibleLines > 1 ? p->visibleLines : 1;
            FldpScrollTo(d, p, d->fieldsScrollPos + (wp == VK_NEXT ? page : -page));
            return 0;
        }
        break;
    }
    case WM_LBUTTONDBLCLK:
        PCFClickDialog(-1, d);
        return 0;
    default:
        break;
    }
    return CallWindowProcA(old, w, m, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// Messages of the pane

void FldpCreate(HWND w, LPARAM lp) {
    auto* d = static_cast<DialogWords*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    auto* p = static_cast<FldpPane*>(CSGetMem(sizeof(FldpPane)));
    if (!p) return;
    // The zeros matter: FldpDestroy recognises by them which editors and which brush were never
    // made, even when creation stopped halfway.
    memset(p, 0, sizeof(*p));
    p->dialog = d;
    p->activeLine = -1;
    // Stored before the editors are made, because creating children already sends messages to the
    // pane, and FldpDestroy needs the record if creation fails.
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(p));
    if (!d) return;
    d->fieldsWindow = w;
    if (!FldpCreateEditors(w, p)) {
        // Destroying the window runs FldpDestroy through WM_NCDESTROY, which frees the record. p
        // must not be used after this call.
        DestroyWindow(w);
        return;
    }
    PostMessageA(w, UM_FLDP_ACTIVATE_FIRST, 0, 0);
}

void FldpDestroy(HWND w, FldpPane* p) {
    if (!p) return;
    // Gives each edit control its former procedure back. By WM_NCDESTROY the children are normally
    // gone already, hence the IsWindow test.
    for (int i = 0; i < 3; ++i)
        if (p->editEdits[i] && p->oldProc[i] && IsWindow(p->editEdits[i]))
            SetWindowLongPtrA(p->editEdits[i], GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(p->oldProc[i]));
    if (p->entryBrush) DeleteObject(p->entryBrush);
    DialogWords* d = p->dialog;
    // The dialog's pointers are cleared only if they still belong to this pane. Its editors are
    // destroyed with the pane, so their handles must not remain.
    if (d && d->fieldsWindow == w) {
        d->fieldsWindow = nullptr;
        d->activeField = nullptr;
        d->activeFieldEntry = nullptr;
        for (HWND& e : d->fieldEditors)
            e = nullptr;
    }
    // Cleared before the memory is freed, so that a late message finds no record instead of a
    // freed one.
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
    CSFreeMem(p);
}

void FldpSize(HWND w, FldpPane* p) {
    DialogWords* d = p->dialog;
    RECT r;
    GetClientRect(w, &r);
    // A partly visible row does not count: a height of 205 with rows of 20 gives 10 lines.
    p->visibleLines = r.bottom / FldpRow(d);
    d->fieldsVisibleRows = static_cast<int16_t>(p->visibleLines);
    // Keeps the active line in view after the resize. It may change the scroll position, so the
    // scroll bar is set after it.
    PosField(d);
    FldpScrollBars(d, p);
    InvalidateRect(w, nullptr, FALSE);
}

void FldpVScroll(FldpPane* p, int code) {
    DialogWords* d = p->dialog;
    int page = p->visibleLines > 1 ? p->visibleLines : 1;
    int pos = d->fieldsScrollPos;
    switch (code) {
    case SB_LINEUP:
        pos--;
        break;
    case SB_LINEDOWN:
        pos++;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        // Deliberately beyond the end, as FldpScrollTo cuts it to the last full page.
        pos = d->fieldsLineCount;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The message carries only 16 bits of the thumb position. GetScrollInfo gives the full
        // value.
        SCROLLINFO si = {sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(d->fieldsWindow, SB_VERT, &si);
        pos = si.nTrackPos;
        break;
    }
    default:
        return;
    }
    FldpScrollTo(d, p, pos);
}

void FldpComboCommand(FldpPane* p, int code) {
    DialogWords* d = p->dialog;
    FieldEntry* f = d->activeFieldEntry;
    bool depended = f && (f->flags & PCF_FE_DEPENDED_ON);
    switch (code) {
    case CBN_SELCHANGE:
        // Windows sends CBN_SELCHANGE before the edit control shows the chosen text. Posting the
        // check lets it run afterwards, on the new value.
        if (depended) PostMessageA(d->fieldsWindow, UM_FIELD_RECHECK, 0, 0);
        break;
    case CBN_EDITCHANGE:
        // CBN_EDITCHANGE comes after the text has changed, so the value can be taken at once.
        if (depended) FieldHWNDData(nullptr, -1, d, 0, nullptr, 0, nullptr, 0);
        break;
    case CBN_DROPDOWN:
        // The list is built anew each time it opens, which also fills a combo box whose list
        // ActivateField left empty.
        PCFFillCombo(d);
        break;
    default:
        break;
    }
}

// The width the longest label of the lines shown needs, drawn as the pane draws it.
int FldpWidestLabel(FldpPane* p) {
    DialogWords* d = p->dialog;
    HDC dc = GetDC(d->fieldsWindow);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, DialogFont ? DialogFont : GetStockObject(DEFAULT_GUI_FONT));
    PCFFieldWalk walk = PCFWalkOf(d);
    int widest = 0;
    // Measures all lines, also those scrolled out of sight, so the result does not depend on the
    // scroll position.
    for (int line = 0; d->record && line < d->fieldsLineCount; ++line) {
        int target = line;
        PCFFieldLine l;
        if (AccessField(walk, -1, &target, &l, 0, 0) || target != line) break;
        const char* text =
            l.element == 0 && l.entry->attribute->label ? l.entry->attribute->label : "";
        RECT r = {0, 0, 0, 0};
        DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        if (r.right - r.left > widest) widest = r.right - r.left;
    }
    SelectObject(dc, old);
    ReleaseDC(d->fieldsWindow, dc);
    return widest;
}

// The test reader's view of a line (see UM_PCF_GET_FIELD_LINE).
LRESULT FldpLineText(FldpPane* p, int index, char* out) {
    DialogWords* d = p->dialog;
    if (!out) return -1;
    // A negative index asks for the state of the pane: line count, scroll position, active line,
    // row height, label width without margins and widest label.
    if (index < 0)
        return snprintf(out, PCF_FIELD_LINE_ROOM, "%d %d %d %d %d %d", d->fieldsLineCount,
                        d->fieldsScrollPos, p->activeLine, FldpRow(d),
                        FldpLabelWidth(d) - 2 * FLDP_MARGIN, FldpWidestLabel(p));
    PCFFieldWalk walk = PCFWalkOf(d);
    int target = index;
    PCFFieldLine l;
    if (!d->record || AccessField(walk, -1, &target, &l, 0, 0) || target != index) return -1;
    char value[PCF_FIELD_LINE_ROOM];
    const char* v = FldpValueText(d, l.entry, l.element, value, sizeof(value));
    uint16_t state = PCFFieldState(d->record, l.entry);
    // At most four marks and the terminator are written, so eight bytes are enough.
    char marks[8];
    int m = 0;
    if (index == p->activeLine) marks[m++] = 'A';
    if (state & PCF_ST_DIFFERS) marks[m++] = 'D';
    if (l.readOnly) marks[m++] = 'R';
    if (state & PCF_ST_REFUSED) marks[m++] = 'E';
    marks[m] = '\0';
    int n = snprintf(out, PCF_FIELD_LINE_ROOM, "%s\t%s\t%s",
                     l.element == 0 && l.entry->attribute->label ? l.entry->attribute->label : "",
                     v, marks);
    // snprintf returns the length the full text would have had. When the text was cut, the length
    // actually stored is returned instead.
    return n < PCF_FIELD_LINE_ROOM ? n : PCF_FIELD_LINE_ROOM - 1;
}

LRESULT FldpColour(FldpPane* p, HDC dc) {
    SetTextColor(dc, FldpColourOf(FLDP_ENTRY_FG));
    SetBkColor(dc, FldpColourOf(FLDP_ENTRY_BG));
    if (!p->entryBrush) p->entryBrush = CreateSolidBrush(FldpColourOf(FLDP_ENTRY_BG));
    return reinterpret_cast<LRESULT>(p->entryBrush);
}

} // namespace

// ---------------------------------------------------------------------------------------------

LRESULT CALLBACK PCFFieldProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Handled before the record is looked up, because this message is what creates it.
    if (m == WM_CREATE) {
        FldpCreate(w, lp);
        return 0;
    }
    FldpPane* p = FldpOf(w);
    if (!p || !p->dialog) return DefWindowProcA(w, m, wp, lp);
    DialogWords* d = p->dialog;
    switch (m) {
    case WM_NCDESTROY:
        FldpDestroy(w, p);
        break;
    case UM_FLDP_ACTIVATE_FIRST:
        // The message was posted, so a line may have been activated in the meantime and must not
        // be replaced by the first.
        if (p->activeLine < 0) ActivateField(0, 0, d, 0);
        return 0;
    case WM_SIZE:
        FldpSize(w, p);
        return 0;
    case WM_PAINT:
        FldpPaint(w, p);
        return 0;
    case WM_ERASEBKGND:
        // Claims that the background is erased. FldpPaint covers the whole client area, and
        // erasing first would only make it flicker.
        return 1;
    case WM_COMMAND:
        if (LOWORD(wp) == PCF_ID_COMBO || LOWORD(wp) == PCF_ID_NAME_COMBO)
            FldpComboCommand(p, HIWORD(wp));
        return 0;
    case UM_FIELD_RECHECK:
        // Tested again because the message was posted: by now another field may be active, or
        // none.
        if (d->activeFieldEntry && (d->activeFieldEntry->flags & PCF_FE_DEPENDED_ON))
            FieldHWNDData(nullptr, -1, d, 0, nullptr, 0, nullptr, 0);
        return 0;
    case WM_VSCROLL:
        FldpVScroll(p, LOWORD(wp));
        return 0;
    case WM_MOUSEWHEEL:
        // One notch of the wheel is 120 and moves three lines, upwards for a positive delta. A
        // delta of -240 scrolls six lines down.
        FldpScrollTo(d, p, d->fieldsScrollPos - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3);
        return 0;
    case WM_LBUTTONDOWN: {
        int y = static_cast<short>(HIWORD(lp));
        ActivateField(d->fieldsScrollPos + y / FldpRow(d), 1, d, 1);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        int y = static_cast<short>(HIWORD(lp));
        PCFClickDialog(d->fieldsScrollPos + y / FldpRow(d), d);
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return FldpColour(p, reinterpret_cast<HDC>(wp));
    case WM_CTLCOLORSTATIC: // the entry field while it is read-only
        // Windows sends the static colour message for a read-only edit control. Without this case
        // the entry field would change colour on protected lines.
        if (reinterpret_cast<HWND>(lp) == d->fieldEditors[0])
            return FldpColour(p, reinterpret_cast<HDC>(wp));
        break;
    case UM_PCF_GET_FIELD_LINE:
        return FldpLineText(p, static_cast<int>(wp), reinterpret_cast<char*>(lp));
    default:
        break;
    }
    return DefWindowProcA(w, m, wp, lp);
}

DialogWords* PCFDialogOfWindow(HWND window) {
    // Climbs from any control, such as an editor or the edit control inside a combo box, to the
    // first window that has the pane's id.
    for (HWND w = window; w; w = GetParent(w))
        if (GetDlgCtrlID(w) == PCF_ID_FIELDS) {
            FldpPane* p = FldpOf(w);
            return p ? p->dialog : nullptr;
        }
    return nullptr;
}

bool PCFNameComboWanted(int listNumber, DialogWords* d) {
    if (!d || !d->fieldEditors[2] || !d->sideA.location) return false;
    uint32_t options = d->sideA.location->options;
    // Each group of list numbers depends on one option bit of the location. A list number outside
    // the groups never gets the combo box of object names.
    if ((listNumber >= 1 && listNumber <= 7) || listNumber == 9 || listNumber == 14 ||
        listNumber == 19 || listNumber == 20)
        return (options & 0x1000) != 0;
    if (listNumber == 10) return (options & 0x2000) != 0;
    if (listNumber == 11) return (options & 0x4000) != 0;
    return false;
}

void PosField(DialogWords* d) {
    FldpPane* p = FldpOfDialog(d);
    if (!p) return;
    if (p->activeLine < 0 || !d->activeField) return;
    int visible = p->visibleLines > 0 ? p->visibleLines : 1;
    if (p->activeLine < d->fieldsScrollPos) d->fieldsScrollPos = p->activeLine;
    if (p->activeLine >= d->fieldsScrollPos + visible)
        d->fieldsScrollPos = p->activeLine - visible + 1;
    FldpPlaceEditor(d, p);
}

namespace {
// Where an editor is in the pane, how wide, and how far down it reaches (a combo box's window
// is as high as it shows closed; its list reaches further).
void FldpEditorSeen(DialogWords* d, HWND editor, long seen[4]) {
    RECT now;
    GetWindowRect(editor, &now);
    RECT list = now;
    if (FldpIsCombo(editor))
        SendMessageA(editor, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    // Taken before the mapping below, while both rectangles are still in screen coordinates.
    seen[3] = list.bottom - now.top;
    MapWindowPoints(nullptr, d->fieldsWindow, reinterpret_cast<POINT*>(&now), 2);
    seen[0] = now.left;
    seen[1] = now.top;
    seen[2] = now.right - now.left;
}

// Moves the editor over the active line where the pane shows it now (scrolled out of sight it
// goes with its line).
void FldpPlaceEditor(DialogWords* d, FldpPane* p) {
    HWND editor = d->activeField;
    if (p->activeLine < 0 || !editor) return;
    RECT r;
    GetClientRect(d->fieldsWindow, &r);
    int left = FldpLabelWidth(d) + 1;
    int room = r.right - left - 1;
    int width = d->activeFieldEntry ? FldpEditorUnits(d->activeFieldEntry) * d->columnUnit : 0;
    if (width > room) width = room;
    if (width < 0) width = 0;
    int row = FldpRow(d);
    int height = d->charHeight * 3 / 2 + 2;
    // The height given to a combo box includes its dropped list, so it is larger than the part
    // shown closed.
    if (FldpIsCombo(editor)) height = 10 * d->charHeight;
    int y = (p->activeLine - d->fieldsScrollPos) * row;
    // Centres the closed editor in its row, for a combo box too: a character height of 14 gives an
    // editor of 23, and in a row of 27 it starts 2 pixels down.
    int top = y + (row - (d->charHeight * 3 / 2 + 2)) / 2;
    // Placing a combo box sizes its list again, which takes a while here, and every refresh
    // of the pane comes this way: an editor that shows what it showed when placed as asked
    // now stays.
    const int asked[4] = {left, top, width, height};
    long seen[4];
    FldpEditorSeen(d, editor, seen);
    // Both comparisons are needed: the first notices a new wish for the place, the second that
    // something else has moved or resized the editor since.
    if (editor == p->placedEditor && memcmp(asked, p->placedAsked, sizeof asked) == 0 &&
        memcmp(seen, p->placedSeen, sizeof seen) == 0)
        return;
    SetWindowPos(editor, HWND_TOP, left, top, width, height, SWP_NOACTIVATE);
    p->placedEditor = editor;
    memcpy(p->placedAsked, asked, sizeof asked);
    // Read back after placing, since a combo box decides its own closed height and need not show
    // the size that was asked for.
    FldpEditorSeen(d, editor, p->placedSeen);
}
} // namespace

// Must run whenever the set of visible fields may have changed. It finds the active field again,
// then corrects the scroll position, label width, editor and scroll bar, in that order.
void PCFCountFields(DialogWords* d) {
    FldpPane* p = FldpOfDialog(d);
    if (!p) return;
    PCFFieldWalk walk = PCFWalkOf(d);
    d->fieldsLineCount = d->record ? PCFFieldLineCount(walk) : 0;
    if (p->activeLine >= 0) {
        int lastBefore = -1;
        int line = FldpLineOf(d, d->activeFieldEntry, d->activeFieldIndex, &lastBefore);
        if (line < 0) {
            // The active field is no longer shown: the last visible field above it takes over.
            if (d->activeField) ShowWindow(d->activeField, SW_HIDE);
            d->activeField = nullptr;
            // Cleared before ActivateField is called, which would otherwise first try to store the
            // editor's text into the field that is no longer shown.
            d->activeFieldEntry = nullptr;
            p->activeLine = -1;
            if (lastBefore >= 0 || d->fieldsLineCount > 0)
                ActivateField(lastBefore >= 0 ? lastBefore : 0, 0, d, 0);
        } else {
            p->activeLine = line;
        }
    }
    int last = d->fieldsLineCount - (p->visibleLines > 0 ? p->visibleLines : 1);
    if (d->fieldsScrollPos > last) d->fieldsScrollPos = last > 0 ? last : 0;
    // The label column follows the fields shown: one that came with a new type or a reply
    // would otherwise be cut to the width the first fields needed.
    int labels = d->labelWidth;
    PCFCalculateMaxSizes(d);
    if (d->labelWidth != labels) InvalidateRect(d->fieldsWindow, nullptr, FALSE);
    PosField(d);
    FldpScrollBars(d, p);
}

void PCFDependChanged(DialogWords* d) {
    if (!d) return;
    // Goes first because it can change the active line and its editor, and the calls below work
    // with the result.
    PCFCountFields(d);
    PCFSetMenu(d);
    if (d->fieldsWindow) InvalidateRect(d->fieldsWindow, nullptr, FALSE);
    if (d->activeField) InvalidateRect(d->activeField, nullptr, TRUE);
    if (PCFIsListDialog(d)) {
        PCFLayoutFieldsPane(d);
        PCFPositionDialogFields(d);
    }
}

// Returns 0 when a line has become active and 1 when the old one stays. The old value is stored
// first, then the line is looked up, and only after both succeed do the active fields and the
// editor change.
int ActivateField(int line, int exact, DialogWords* d, int focus) {
    FldpPane* p = FldpOfDialog(d);
    if (!p || !d->record) return 1;
    if (d->activeFieldEntry && FieldHWNDData(nullptr, -1, d, 1, nullptr, 0, nullptr, 0))
        return 1; // the refused value keeps its line
    PCFFieldWalk walk = PCFWalkOf(d);
    if (d->fieldsLineCount <= 0) d->fieldsLineCount = PCFFieldLineCount(walk);
    // A line past the end becomes the last one. In an empty pane this gives -1, which the next
    // test turns into 0.
    if (line >= d->fieldsLineCount) line = d->fieldsLineCount - 1;
    if (line < 0) line = 0;
    uint32_t mode = FLW_SKIP_READ_ONLY | (exact ? uint32_t{FLW_STOP_READ_ONLY} : 0u);
    PCFFieldLine found;
    int target = line;
    if (AccessField(walk, p->activeLine, &target, &found, mode, 0)) return 1;
    int limit = 0;
    HWND editor = FldpEditorFor(d, found, &limit);
    if (d->activeField && d->activeField != editor) ShowWindow(d->activeField, SW_HIDE);
    // The line AccessField settled on, which can differ from the one asked for when read-only
    // lines are skipped.
    p->activeLine = target;
    d->activeFieldEntry = found.entry;
    d->activeFieldIndex = found.element;
    d->activeField = editor;
    InvalidateRect(d->fieldsWindow, nullptr, FALSE);
    if (!editor) return 0;
    bool combo = FldpIsCombo(editor);
    // The same entry field serves protected and editable lines, so the read-only state is set both
    // ways each time.
    if (editor == d->fieldEditors[0])
        SendMessageA(editor, EM_SETREADONLY, found.readOnly ? TRUE : FALSE, 0);
    if (combo) {
        SendMessageA(editor, CB_RESETCONTENT, 0, 0);
        SendMessageA(editor, CB_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    } else {
        // A limit of 0 would mean "no limit of its own" to the edit control, so the smallest limit
        // sent is 1.
        SendMessageA(editor, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 1), 0);
        // Set before the text is put in, so a password never appears in clear, and taken away
        // again for the next ordinary field.
        SendMessageA(editor, EM_SETPASSWORDCHAR, PCFFieldIsSecret(found.entry) ? '*' : 0, 0);
    }
    PosField(d);
    FldpScrollBars(d, p);
    char text[FLDP_VALUE_ROOM];
    // A password is edited in the entry field, masked; the editor holds its real text so that
    // leaving the line keeps it.
    const char* value = FldpEditorText(d, found, text, sizeof(text));
    char now[FLDP_VALUE_ROOM];
    GetWindowTextA(editor, now, sizeof(now));
    // Setting an unchanged text would only cause a repaint and change notifications.
    if (strcmp(now, value) != 0) SetWindowTextA(editor, value);
    if (combo)
        SendMessageA(editor, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    else
        SendMessageA(editor, EM_SETSEL, 0, 0);
    // In a list dialog the editor is shown only while the fields are switched on. Other dialogs
    // always show it.
    ShowWindow(editor, (d->state & DS_SHOW_FIELDS) || !PCFIsListDialog(d) ? SW_SHOW : SW_HIDE);
    if (focus && IsWindowVisible(editor)) SetFocus(editor);
    // With arrow keys stepping through the lines, the combo box of object names is not filled on
    // every step. Its list is then built when it is opened.
    if (combo && (editor != d->fieldEditors[2] || !(AppOptions.po & PO_UPDOWN_TABS)))
        PCFFillCombo(d);
    return 0;
}

void PCFFillCombo(DialogWords* d) {
    HWND combo = d->activeField;
    FieldEntry* f = d->activeFieldEntry;
    // The flag stops a second filling from starting while this one is still sending messages to
    // the combo box.
    if (!combo || !f || !FldpIsCombo(combo) || (d->flags & DF_FILLING_COMBO)) return;
    d->flags |= DF_FILLING_COMBO;
    int size = 50;
    char* saved = nullptr;
    for (;;) {
        saved = static_cast<char*>(CSGetMem(static_cast<size_t>(size)));
        if (!saved) break;
        // A text that fills the buffer up to the terminator may have been cut, so the size is
        // doubled and the text read again: 50, 100, 200 and so on.
        int n = GetWindowTextA(combo, saved, size);
        if (n < size - 1) break;
        CSFreeMem(saved);
        saved = nullptr;
        size *= 2;
    }
    // Emptying the list also clears the edit text of the combo box, which is why the text was
    // saved above and is put back at the end.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const AttributeDef* a = f->attribute;
    auto add = [combo](const char* t) {
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    };
    if (!a->recentList) {
        // For parameter 1508, when bit 0x20000 is set in the first mask and parameter 1511 holds
        // 7, only the values 1 and 3 are offered.
        bool mcaOnly =
            a->parameterId == 1508 && (d->sideA.mask[0] & 0x20000) &&
            PCFGetFieldInt(1511, d->templ, d->sideA.mask[0], d->sideA.mask[1], d->record) == 7;
        // The table ends at a missing or empty label. Entries whose keyword begins with "!" and
        // rows that do not apply to the side's masks are left out.
        for (ValueEntry* v = a->values; v && v->label && v->label[0]; ++v) {
            if (v->keyword && v->keyword[0] == '!') continue;
            if (!PCFRowApplies(v->validMask, v->excludedMask, d->sideA.mask[0], d->sideA.mask[1]))
                continue;
            if (mcaOnly && v->value != 1 && v->value != 3) continue;
            add(v->label);
        }
    } else if (a->recentList <= RECENT_VALUE_LISTS) {
        if (a->parameterId == 10105) add("<Prompt>");
        // List numbers count from 1, the array from 0. The nodes are added from the last one
        // backwards.
        CSList* list = &Profile.recentValues[a->recentList - 1];
        for (CSListNode* n = list->last; n; n = n->prev)
            add(static_cast<const char*>(CSListData(n)));
    }
    if (saved) {
        SetWindowTextA(combo, saved);
        CSFreeMem(saved);
    }
    d->flags &= ~DF_FILLING_COMBO;
}

void PCFRefreshFields(DialogWords* d, int recount) {
    FldpPane* p = FldpOfDialog(d);
    if (!p) return;
    if (recount || d->fieldsLineCount <= 0) PCFCountFields(d);
    // Fields taken from a reply (a console entry's) leave no field active: the first becomes so.
    if (!d->activeFieldEntry && p->activeLine >= 0) {
        if (d->activeField) ShowWindow(d->activeField, SW_HIDE);
        d->activeField = nullptr;
        p->activeLine = -1;
    }
    if (p->activeLine < 0 && d->fieldsLineCount > 0) ActivateField(0, 0, d, 0);
    InvalidateRect(d->fieldsWindow, nullptr, FALSE);
    // The active editor shows the record's value.
    if (d->activeField && d->activeFieldEntry && !PCFFieldIsSecret(d->activeFieldEntry)) {
        char text[FLDP_VALUE_ROOM], now[FLDP_VALUE_ROOM];
        const char* value =
            FldpValueText(d, d->activeFieldEntry, d->activeFieldIndex, text, sizeof(text));
        GetWindowTextA(d->activeField, now, sizeof(now));
        // Writing only a changed text keeps the caret and selection where the user left them.
        if (strcmp(now, value) != 0) SetWindowTextA(d->activeField, value);
    }
}

void PCFRefreshFieldsView(DialogWords* d) {
    PCFRefreshFields(d, 1);
}

void PCFDefaultOptionsChanged(DialogWords* d) {
    // Walks the list of sides, or starts at side A if there is none. Sides without a location are
    // passed over.
    for (DialogSide* s = d->sides ? d->sides : &d->sideA; s; s = s->next)
        if (s->location) PCFMarkDefaultDiffs(s, d);
    if (d->sideB.location) PCFMarkDefaultDiffs(&d->sideB, d);
    // Comes after the marking, because the painting reads the difference marks from the record.
    PCFRefreshFields(d, 1);
}
