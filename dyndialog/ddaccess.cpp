// Field access for the owners of dynamic dialogs: texts, numbers, checks, colours, showing
// and hiding, fonts and tab pages, all by the control id of the definition row.
#include "ddpriv.h"
#include "cs.h"
#include "textutil.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>

// Finds fields by control id and reads or changes the windows behind them. Lookups go through
// DDxFind, which scans the records in order, and a field that isn't found leads to a plain return
// value instead of an error message. Changes to visibility, tab pages or the dialog font update
// the records first, then mark the sizes invalid and call DDRelayout, so that order has to be
// kept. Tab items carry the record of their page as item data, which links the tab control's item
// numbers to the records. The two instance pointers start null, and the functions that use them
// return early until they are set.
DDInstance* DDFilterInstance = nullptr;
DDInstance* DDPreferenceInstance = nullptr;
HFONT DDFixedFont = nullptr;

namespace {

// The first record, in record order, whose row has the control id.
DDField* DDxFind(DDInstance* inst, int id) {
    if (!inst) return nullptr;
    // The index runs up to and including fieldCount, so there are fieldCount + 1 records. A record
    // can lack a row, hence the check of def before its id is read.
    for (int i = 0; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        if (r->def && r->def->id == id) return r;
    }
    return nullptr;
}

// Null stands both for an unknown id and for a record that has no window, so callers treat the two
// cases alike.
HWND DDxWindow(DDInstance* inst, int id) {
    DDField* r = DDxFind(inst, id);
    return r ? r->hwnd : nullptr;
}

} // namespace

HWND DDGetFieldWindow(DDInstance* inst, int id) {
    return DDxWindow(inst, id);
}

// A 0 can be the control's own answer or mean that there was no window to ask.
LRESULT DDSendMessage(DDInstance* inst, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND w = DDxWindow(inst, id);
    return w ? SendMessageA(w, message, wParam, lParam) : 0;
}

// When the field is missing the buffer isn't touched, so a caller that ignores the result has to
// initialise it first. A long text is cut to size - 1 characters plus the terminating zero.
int DDGetText(DDInstance* inst, int id, char* buffer, int size) {
    HWND w = DDxWindow(inst, id);
    if (!w || !buffer || size <= 0) return 0;
    return GetWindowTextA(w, buffer, size);
}

int DDSetText(DDInstance* inst, int id, const char* text) {
    HWND w = DDxWindow(inst, id);
    return w ? SetWindowTextA(w, text ? text : "") : 0;
}

// A limit of -1 leaves the present limit alone. The result is 1 whether or not the field exists.
int DDSetTextLimit(DDInstance* inst, int id, int limit, const char* text) {
    DDField* r = DDxFind(inst, id);
    if (!r || !r->hwnd) return 1;
    bool combo = DDTypeOf(r) == COMBOBOX;
    // Dropping the selection also clears the combo box's edit field, so this has to come before
    // the new text is set.
    if (combo) SendMessageA(r->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    // A combo box takes the limit for its edit field through its own message.
    if (limit != -1) SendMessageA(r->hwnd, combo ? CB_LIMITTEXT : EM_LIMITTEXT, limit, 0);
    // The limit bounds only what the user types; a longer text set here stays whole.
    SetWindowTextA(r->hwnd, text ? text : "");
    return 1;
}

// The number is asked from the window's direct parent, because GetDlgItemInt looks only among
// direct children and a field may sit inside a pane. A text that isn't a number gives 0, the same
// as a missing field.
int DDGetInt(DDInstance* inst, int id, bool isSigned) {
    HWND w = DDxWindow(inst, id);
    if (!w) return 0;
    BOOL ok = FALSE;
    return static_cast<int>(GetDlgItemInt(GetParent(w), id, &ok, isSigned));
}

int DDSetInt(DDInstance* inst, int id, int value, bool isSigned) {
    HWND w = DDxWindow(inst, id);
    return w ? SetDlgItemInt(GetParent(w), id, static_cast<UINT>(value), isSigned) : 0;
}

// Only the checked state counts as 1; the indeterminate state of a three-state button is reported
// as 0.
int DDGetCheck(DDInstance* inst, int id) {
    HWND w = DDxWindow(inst, id);
    return w && SendMessageA(w, BM_GETCHECK, 0, 0) == 1 ? 1 : 0;
}

int DDSetCheck(DDInstance* inst, int id, int checked) {
    if (HWND w = DDxWindow(inst, id)) SendMessageA(w, BM_SETCHECK, checked ? 1 : 0, 0);
    return 1;
}

// Returns -2 for a field that is no tab control or has no window. A -1 means an unknown id, but is
// also the control's own answer when no tab is selected.
int DDGetTabIndex(DDInstance* inst, int id) {
    DDField* r = DDxFind(inst, id);
    if (!r) return -1;
    if (DDTypeOf(r) != TABCTL || !r->hwnd) return -2;
    return static_cast<int>(SendMessageA(r->hwnd, TCM_GETCURSEL, 0, 0));
}

// Returns 1 when the trimmed text may be used. A null label makes the field optional, so an empty
// text passes too; otherwise an empty text is reported and gives 0.
int DDGetRequiredText(DDInstance* inst, int id, char* buffer, int size, int statusId,
                      const char* label) {
    HWND w = DDxWindow(inst, id);
    if (!w || !buffer || size <= 0) return 0;
    memset(buffer, 0, static_cast<size_t>(size));
    GetWindowTextA(w, buffer, size);
    UtilTrimBlanks(buffer);
    if (!label || buffer[0]) return 1;
    char message[100];
    // A label too long for the 100 bytes is cut by snprintf, which still terminates the message.
    snprintf(message, sizeof(message), "Please enter a value for '%s'", label);
    if (statusId) {
        DDSetText(inst, statusId, message);
        MessageBeep(MB_ICONEXCLAMATION);
    } else {
        MessageBoxA(nullptr, message, "Parameter error", MB_OK | MB_ICONEXCLAMATION);
    }
    // The focus moves after the message box has closed, so the user lands in the empty field.
    SetFocus(w);
    return 0;
}

// Records keep the pointers, not the colours or the brush. The caller's variables must therefore
// outlive the fields, and a changed value shows at the next paint. A null pointer leaves that
// setting as it was.
int DDSetFieldsData(DDInstance* inst, uint32_t type, int id, uint32_t required, uint32_t excluded,
                    COLORREF* textColour, COLORREF* bkColour, HBRUSH* brush) {
    for (int i = 0; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        const DDFieldDef* row = r->def;
        // The type is matched against the row, which layout never changes.
        if (type && (row ? row->type : r->type) != type) continue;
        // A record without a row can match by type alone, since it has no id or style to compare.
        if (!row && (id || required || excluded)) continue;
        if (row) {
            if (id && row->id != id) continue;
            if (required && (row->style & required) != required) continue;
            // The two masks both need their full set of bits: with excluded 0x3, a style of 0x1 is
            // kept and a style of 0x3 is skipped.
            if (excluded && (row->style & excluded) == excluded) continue;
        }
        if (textColour) r->textColour = textColour;
        if (bkColour) r->bkColour = bkColour;
        if (brush) r->brush = brush;
        if (r->hwnd) InvalidateRect(r->hwnd, nullptr, TRUE);
    }
    return 1;
}

namespace {

// One show or hide step on a record and, with following, its later siblings.
void DDxShowStep(DDInstance* inst, DDField* r, bool show, bool following) {
    for (DDField* p = r->parent; p; p = p->parent)
        p->state |= DDS_PLACE;
    for (DDField* f = r; f; f = f->next) {
        if (show) {
            f->type &= ~DDF_HIDDEN;
        } else {
            f->type |= DDF_HIDDEN;
            // Hiding takes effect on the window at once. Showing only clears the bit here, and the
            // callers run the layout afterwards.
            if (f->hwnd) ShowWindow(f->hwnd, SW_HIDE);
            DDHideDescendants(f);
        }
        uint32_t type = DDTypeOf(f);
        if (type == TWISTY) {
            if (show)
                DDApplyTwisty(inst, f);
            else
                DDCollapseTwistyRun(f);
            // A twisty's child is no child but the last sibling of its run. Jumping there skips
            // the run, whose fields have just been handled through the twisty.
            if (following && f->child) f = f->child;
        } else if (following && f->child && DDIsContainer(type)) {
            if (type == SPANE) f->state |= DDS_PLACE;
            DDxShowStep(inst, f->child, show, true);
        }
        if (!following) break;
    }
}

void DDxRelayoutChanged(DDInstance* inst) {
    inst->sizesValid = 0;
    DDRelayout(inst);
}

} // namespace

// Without ids the step starts at the dialog's first field; with ids they are taken from last to
// first, and unknown ones are skipped.
int DDShowFields(DDInstance* inst, int count, const int* ids, bool show, bool following) {
    if (!ids) {
        if (inst->record0.child) DDxShowStep(inst, inst->record0.child, show, following);
    } else {
        for (int i = count - 1; i >= 0; i--)
            if (DDField* r = DDxFind(inst, ids[i])) DDxShowStep(inst, r, show, following);
    }
    DDxRelayoutChanged(inst);
    return 0;
}

// A null window selects the dialog's first field. A window that belongs to no record hides
// nothing, though the layout still runs.
int DDHideField(DDInstance* inst, HWND* window) {
    DDField* target = inst->record0.child;
    if (window && *window) {
        target = nullptr;
        for (int i = 1; i <= inst->fieldCount && !target; i++)
            if (DDRecord(inst, i)->hwnd == *window) target = DDRecord(inst, i);
    }
    if (target) DDxShowStep(inst, target, false, false);
    DDxRelayoutChanged(inst);
    return 0;
}

namespace {

void DDxSetFontOne(HWND window, HFONT font) {
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    char name[16];
    // A class name longer than the buffer is cut to 15 characters, which can't turn it into a
    // match. List boxes get their row height from the font's ascent plus descent: 13 + 3 gives
    // rows of 16 pixels.
    if (GetClassNameA(window, name, sizeof(name)) && strcmp(name, "ListBox") == 0) {
        HDC dc = GetDC(window);
        HGDIOBJ old =
            SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
        TEXTMETRICA tm;
        if (GetTextMetricsA(dc, &tm))
            SendMessageA(window, LB_SETITEMHEIGHT, 0, tm.tmAscent + tm.tmDescent);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    InvalidateRect(window, nullptr, TRUE);
}

BOOL CALLBACK DDxSetFontEnum(HWND window, LPARAM font) {
    DDxSetFontOne(window, reinterpret_cast<HFONT>(font));
    return TRUE;
}

} // namespace

BOOL CALLBACK DDSetFontProc(HWND window, LPARAM font) {
    DDxSetFontOne(window, reinterpret_cast<HFONT>(font));
    // The enumeration visits every descendant once.
    EnumChildWindows(window, DDxSetFontEnum, font);
    return TRUE;
}

// Only the handle is stored, and painting selects it later, so the font must live as long as the
// dialog uses it. The flags are cleared before the layout so that it measures with the new font.
void DDSetFont(DDInstance* inst, HFONT font) {
    inst->font = font;
    inst->sizesValid = 0;
    inst->dialogGroupsDone = 0;
    DDSetFontProc(DDHost(inst), reinterpret_cast<LPARAM>(font));
    DDRelayout(inst);
    InvalidateRect(DDHost(inst), nullptr, TRUE);
}

int DDSetFilterFont() {
    DDInstance* inst = DDFilterInstance;
    HWND field = inst ? DDGetFieldWindow(inst, 259) : nullptr;
    if (!field) return 1;
    DDSetFontProc(field, reinterpret_cast<LPARAM>(DDFixedFont));
    DDRelayout(inst);
    InvalidateRect(DDHost(inst), nullptr, TRUE);
    return 1;
}

// Covers the fields of DDPreferenceInstance only, and repaints them without erasing first.
void DDRepaintAll() {
    DDInstance* inst = DDPreferenceInstance;
    if (!inst) return;
    for (int i = 1; i <= inst->fieldCount; i++)
        if (HWND w = DDRecord(inst, i)->hwnd) InvalidateRect(w, nullptr, FALSE);
}

int DDSetTwistyParams(DDInstance* inst, HBITMAP open, HBITMAP closed, HBITMAP pressed) {
    for (int i = 1; i <= inst->fieldCount; i++) {
        DDField* r = DDRecord(inst, i);
        if (DDTypeOf(r) != TWISTY) continue;
        r->width |= DD_TWISTY_BITMAPS;
        r->twistyBitmap[0] = open;
        r->twistyBitmap[1] = closed;
        r->twistyBitmap[2] = pressed;
        // The bitmap is painted 16 pixels high from 4 pixels down, so 24 leaves 4 below it, enough
        // for the shift of 2 while pressed.
        if (r->minCy < 24) r->minCy = 24;
    }
    return 0;
}

namespace {

// The exerciser's verb tab control: the record of the table's first row.
DDField* DDxVerbTabs(DDInstance* inst) {
    if (!inst || inst->fieldCount < 1) return nullptr;
    DDField* r = DDRecord(inst, 1);
    return DDTypeOf(r) == TABCTL && r->hwnd ? r : nullptr;
}

} // namespace

// The page comes from the item data, not from the item number, because pages taken out of the
// control shift the numbers.
DDFieldDef* DDGetSelectedTab(DDInstance* inst) {
    DDField* tabs = DDxVerbTabs(inst);
    if (!tabs) return nullptr;
    int selected = static_cast<int>(SendMessageA(tabs->hwnd, TCM_GETCURSEL, 0, 0));
    if (selected < 0) return nullptr;
    TCITEMA item = {};
    item.mask = TCIF_PARAM;
    if (!SendMessageA(tabs->hwnd, TCM_GETITEMA, selected, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    auto* page = reinterpret_cast<DDField*>(item.lParam);
    // The pointer is checked against this instance's records before its row is read.
    return page && DDFindInstanceOf(page) == inst ? page->def : nullptr;
}

int DDShowTab(DDInstance* inst, DDFieldDef* sub, bool show) {
    DDField* tabs = DDxVerbTabs(inst);
    if (!tabs) return 1;
    DDField* page = tabs->child;
    // Counts the pages before the wanted one that are in the control now. With pages A, B and C
    // and B taken out, B goes back in at index 1, and C is found at index 1 while B is out.
    int index = 0;
    for (; page; page = page->next) {
        if (page->def && page->def->sub == sub) break;
        if (!(page->state & DDS_PAGE_OUT)) index++;
    }
    if (!page) return 1;
    if (show && (page->state & DDS_PAGE_OUT)) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = const_cast<char*>(page->def->text ? page->def->text : "");
        item.lParam = reinterpret_cast<LPARAM>(page);
        SendMessageA(tabs->hwnd, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
        page->state &= ~DDS_PAGE_OUT;
        DDSelectTabPage(tabs->hwnd, inst);
    } else if (!show && !(page->state & DDS_PAGE_OUT)) {
        // If the control refuses the deletion, the state bit stays clear and still agrees with the
        // control.
        if (!SendMessageA(tabs->hwnd, TCM_DELETEITEM, index, 0)) return 1;
        page->state |= DDS_PAGE_OUT;
        DDSelectTabPage(tabs->hwnd, inst);
    }
    // Recomputed from the pages on every call that finds the page, so DDS_ALL_OUT can't drift from
    // their own bits.
    bool allOut = true;
    for (DDField* p = tabs->child; p; p = p->next)
        allOut &= (p->state & DDS_PAGE_OUT) != 0;
    if (allOut)
        tabs->state |= DDS_ALL_OUT;
    else
        tabs->state &= ~DDS_ALL_OUT;
    DDxRelayoutChanged(inst);
    return 0;
}
