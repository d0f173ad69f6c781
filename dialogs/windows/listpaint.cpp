// List painting (listpaint.h): each entry cell by cell in its colours, with status lights,
// flashing, lowlight, stripes, rule lines and 3-D cell edges by preference; the same cell
// painter prints a list page, and a detail dialog prints its fields as lines. GUI thread.
#include "listpaint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colourtab.h"
#include "cs.h"
#include "csprofile.h"
#include "cssettings.h"
#include "cstrace.h"
#include "dlgwin.h"
#include "listcols.h"
#include "listctl.h"
#include "listupd.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "printjob.h"
#include "winutil.h"

namespace {

constexpr uint16_t LF_DIFFERS_OTHER = 0x4; // differs from the other queue manager
constexpr uint32_t OPT_HIGHLIGHT_DIFFS = 0x4000;
constexpr uint32_t OPT_HIGHLIGHT_DEFAULT = 0x400000, OPT_DISPLAY_DEFAULT = 0x800000;
constexpr uint16_t COL_NO_LOWLIGHT = 0x400;
constexpr size_t PAINT_TEXT_LIMIT = 1000;
constexpr int LIGHT_SIZE = 10, LIGHT_OFFSET = 8;

// The buffer a string-list value is joined in, grown to the longest met (GUI thread).
char* MultiStringBuffer = nullptr;
size_t MultiStringRoom = 0;

bool LpxGrowMultiString(size_t need) {
    if (need <= MultiStringRoom) return true;
    auto* grown = static_cast<char*>(CSGetMem(static_cast<uint32_t>(need)));
    if (!grown) return false;
    if (MultiStringBuffer) CSFreeMem(MultiStringBuffer);
    MultiStringBuffer = grown;
    MultiStringRoom = need;
    return true;
}

bool LpxOwnColourType(int16_t type) {
    switch (type) {
    case 1:
    case 16:
    case 4:
    case 5:
    case 8:
    case 9:
    case 23:
    case 25:
        return true;
    default:
        return false;
    }
}

// The text of a value as a cell shows it; false when the cell shows no text (lights, types
// without text, no value) or, for a string list, when the join buffer could not grow (*failed).
bool LpxCellText(DialogWords* d, const AttributeDef* a, const ListFieldView& v, std::string* text,
                 bool* failed) {
    text->clear();
    if (!(v.state & LF_PRESENT)) return false;
    switch (a->fieldType) {
    case 6:
    case 10:
    case 11:
    case 12:
    case 20:
    case 21:
        return false;
    case 7: {
        bool multi = (AppOptions.settings & SET_MULTI_FIELDS) != 0;
        if (!LpxGrowMultiString(static_cast<size_t>(v.textLength) + 2)) {
            *failed = true;
            return false;
        }
        *text = PCFStringListText(v.text, v.textLength, (v.state & LF_SEPARATED) != 0, multi);
        return true;
    }
    default: {
        bool measured = false;
        return PCFCellText(d, a, v, text, &measured);
    }
    }
}

void LpxFill(HDC dc, const RECT& r, COLORREF colour) {
    COLORREF old = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

// The light of a status value: a square (20), a triangle pointing right (30) or left (40).
void LpxLight(HDC dc, const RECT& cell, int value) {
    int kind = value == 20   ? ARROW_SQUARE
               : value == 30 ? ARROW_RIGHT
               : value == 40 ? ARROW_LEFT
                             : 0;
    if (!kind) return;
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN dark = CreatePen(PS_SOLID, 1, ColourTable[PAINT_SELECT_BACKGROUND].colour);
    POINT centre = {cell.left + LIGHT_OFFSET, cell.top + LIGHT_OFFSET};
    SIZE size = {LIGHT_SIZE, LIGHT_SIZE};
    DrawArrow(centre, size, dc, white, dark, true, ColourTable[PAINT_LIST_FOREGROUND].colour, kind);
    DeleteObject(white);
    DeleteObject(dark);
}

const COLORREF* LpxTable() {
    static COLORREF colours[COLOUR_COUNT];
    for (int i = 0; i < COLOUR_COUNT; i++)
        colours[i] = ColourTable[i].colour;
    return colours;
}

} // namespace

PCFColourPair PCFEntryColours(const ListEntry* entry, bool selected, int item, bool striped,
                              const COLORREF* table) {
    bool ownText = entry && (entry->flags & LE_TEXT_COLOUR);
    bool ownBack = entry && (entry->flags & LE_BACK_COLOUR);
    PCFColourPair p;
    if (selected) {
        // Swapped back by the cell painter, so that a plain selected entry shows the selection
        // colours and one with its own colours shows them reversed.
        p.text = ownText ? entry->textColour : table[PAINT_SELECT_BACKGROUND];
        p.back = ownBack ? entry->backColour : table[PAINT_SELECT_FOREGROUND];
    } else {
        p.text = ownText ? entry->textColour : table[PAINT_LIST_FOREGROUND];
        p.back = ownBack                 ? entry->backColour
                 : striped && (item & 1) ? table[PAINT_STRIPE_BACKGROUND]
                                         : table[PAINT_LIST_BACKGROUND];
    }
    return p;
}

PCFColourPair PCFCellColours(const PCFCellLook& l) {
    PCFColourPair p = l.entry;
    if (l.ownColours) {
        if (l.state & LF_TEXT_COLOUR) p.text = l.cellText;
        if (l.state & LF_BACK_COLOUR) p.back = l.cellBack;
    }
    bool swap = l.entryFlashes && l.phase;
    if (l.ownColours && (l.state & LF_FLASH) && l.phase) swap = !swap;
    if (swap) std::swap(p.text, p.back);
    if (l.selected) std::swap(p.text, p.back);
    if (l.lowlight) p.text = l.lowlightColour;
    if (l.state & LF_NOT_RECEIVED) p.back = RGB(255, 255, 255);
    return p;
}

bool PCFCellLowlight(uint32_t options, uint16_t columnWord, uint16_t state, uint16_t entryFlags) {
    if (columnWord & COL_NO_LOWLIGHT) return false;
    if (options & (OPT_HIGHLIGHT_DEFAULT | OPT_DISPLAY_DEFAULT))
        return (options & OPT_HIGHLIGHT_DEFAULT) && !(state & LF_DIFFERS_DEFAULT);
    if (!(options & OPT_HIGHLIGHT_DIFFS)) return false;
    if (entryFlags & LE_DIFFERS) return !(state & LF_DIFFERS_OTHER);
    return true;
}

bool PCFCellEdge(uint32_t po2, bool selected, bool aboveSelected, bool belowSelected, UINT* edge,
                 UINT* flags) {
    *edge = 0;
    *flags = 0;
    if ((po2 & PO2_3D_SELECTION) && selected) {
        // A run of selected entries reads as one raised block.
        *edge = EDGE_RAISED;
        *flags = (aboveSelected ? 0 : BF_TOP) | (belowSelected ? 0 : BF_BOTTOM);
        return *flags != 0;
    }
    uint32_t style = po2 & (PO2_LINES_RAISED | PO2_LINES_BUMP | PO2_LINES_SUNKEN |
                            PO2_LINES_ETCHED | PO2_LINES_FLAT | PO2_LINES_ONE_DIMENSIONAL);
    if (!style) return false;
    *edge = (style & PO2_LINES_RAISED)   ? EDGE_RAISED
            : (style & PO2_LINES_BUMP)   ? EDGE_BUMP
            : (style & PO2_LINES_SUNKEN) ? EDGE_SUNKEN
                                         : EDGE_ETCHED;
    UINT f = (po2 & PO2_LINES_HALF) ? (BF_RIGHT | BF_BOTTOM) : BF_RECT;
    if (!(style & (PO2_LINES_RAISED | PO2_LINES_BUMP | PO2_LINES_SUNKEN | PO2_LINES_ETCHED))) {
        if (style & PO2_LINES_FLAT) f |= BF_FLAT;
        if (style & PO2_LINES_ONE_DIMENSIONAL) f |= BF_MONO;
    }
    if (po2 & PO2_LINES_SOFTER) f |= BF_SOFT;
    if ((po2 & PO2_3D_SELECTION) && aboveSelected) f |= BF_TOP;
    *flags = f;
    return true;
}

std::string PCFStringListText(const char* text, int length, bool separated, bool multiFields) {
    std::string s(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
    if (!separated) return s;
    size_t first = s.find(LIST_ITEM_SEPARATOR);
    if (first == std::string::npos) return s;
    if (!multiFields) {
        // More elements follow only when something comes after the separator.
        bool more = first + 1 < s.size();
        s.resize(first);
        if (more) s += '+';
        return s;
    }
    std::replace(s.begin(), s.end(), LIST_ITEM_SEPARATOR, ',');
    while (!s.empty() && s.back() == ',')
        s.pop_back();
    return s;
}

bool PCFFieldHasCellColours(int16_t fieldType) {
    return LpxOwnColourType(fieldType);
}

void PCFFieldCellColours(const ListFieldView& v, COLORREF* text, COLORREF* back) {
    *text = *back = 0;
    if (!v.field) return;
    int at = 0;
    switch (PCFListFieldClass(v.fieldType)) {
    case LFC_INTEGER:
    case LFC_REAL:
        at = 2;
        break;
    case LFC_TEXT:
    case LFC_INT_LIST:
    case LFC_STRUCT17:
        at = 4;
        break;
    default:
        return;
    }
    memcpy(text, v.field + at, 4);
    memcpy(back, v.field + at + 4, 4);
}

namespace {

// One cell of a row as it is to be drawn: its place, type and value, the colours it takes and
// its text (at text in the row's text buffer).
struct LpxCell {
    RECT r;
    int16_t type;
    uint16_t state;
    int32_t value;
    PCFColourPair colours;
    size_t text, length; // in LpxRow::texts
    bool hasText;
};

// The cells of a row gathered for drawing, kept from one row to the next (GUI thread).
struct LpxRow {
    std::vector<LpxCell> cells;
    std::string texts;
};
LpxRow LpxRowCells;

void LpxCellEdge(HDC dc, const LpxCell& cell, UINT edge, UINT flags, bool raisedBlock) {
    if (cell.type == 21 && !raisedBlock) flags &= ~static_cast<UINT>(BF_LEFT | BF_TOP | BF_BOTTOM);
    bool light = cell.type == 20 || cell.type == 21;
    if (!light || (flags & BF_RECT)) DrawEdge(dc, const_cast<RECT*>(&cell.r), edge, flags);
}

// Draws the gathered cells of a row on the screen in one pass, then their edges: a cell with a
// text is filled and its text drawn by one call, clipped to the cell, as before; a run of
// adjacent cells without text in one colour is filled at once; a light cell gets its light.
// The cells do not overlap, and those after a light are drawn after it (a light may reach past
// its cell), so the pixels are those of drawing each cell whole in turn. (Texts are not joined
// into one call: the system places the characters of a text at fractions of a pixel, so the
// texts of several cells drawn together would not land where each lands by itself.)
void LpxDrawRow(HDC dc, const LpxRow& row, const TEXTMETRICA& tm, bool edged, UINT edge,
                UINT edgeFlags, bool raisedBlock) {
    const std::vector<LpxCell>& cells = row.cells;
    RECT run = {0, 0, 0, 0};
    COLORREF runColour = 0;
    auto flush = [&] {
        if (run.right > run.left) LpxFill(dc, run, runColour);
        run.right = run.left;
    };
    bool coloured = false;
    PCFColourPair colours = {0, 0};
    for (const LpxCell& c : cells) {
        if (c.type == 20 || c.type == 21) {
            flush();
            LpxFill(dc, c.r,
                    c.type == 21 ? ColourTable[PAINT_SELECT_BACKGROUND].colour : c.colours.back);
            if (c.type == 20 && (c.state & LF_PRESENT)) LpxLight(dc, c.r, c.value);
            continue;
        }
        if (!c.hasText || c.length == 0) {
            if (run.right > run.left && run.right == c.r.left && runColour == c.colours.back) {
                run.right = c.r.right;
                continue;
            }
            flush();
            run = c.r;
            runColour = c.colours.back;
            continue;
        }
        flush();
        if (!coloured || colours.text != c.colours.text) SetTextColor(dc, c.colours.text);
        if (!coloured || colours.back != c.colours.back) SetBkColor(dc, c.colours.back);
        colours = c.colours;
        coloured = true;
        int y = c.r.top + (c.r.bottom - c.r.top - (tm.tmAscent + tm.tmDescent)) / 2;
        ExtTextOutA(dc, c.r.left + 2, y, ETO_OPAQUE | ETO_CLIPPED, &c.r, row.texts.data() + c.text,
                    static_cast<UINT>(c.length), nullptr);
    }
    flush();
    if (edged)
        for (const LpxCell& c : cells)
            LpxCellEdge(dc, c, edge, edgeFlags, raisedBlock);
    // The device context is left in the colours of the last cell that is not a light, as
    // drawing each cell in turn leaves it (the focus rectangle drawn next is drawn in them).
    for (size_t i = cells.size(); i-- > 0;)
        if (cells[i].type != 20 && cells[i].type != 21) {
            SetTextColor(dc, cells[i].colours.text);
            SetBkColor(dc, cells[i].colours.back);
            break;
        }
}

} // namespace

bool PCFPaintCellByCell = false;

int PCFDrawEntryCellsAt(bool print, HDC dc, DialogWords* d, ListEntry* entry, COLORREF text,
                        COLORREF back, UINT state, const RECT* rect, bool* stopped);

void PCFDrawEntryCells(bool print, HDC dc, DialogWords* d, ListEntry* entry, COLORREF text,
                       COLORREF back, UINT state, const RECT* rect) {
    bool stopped = false;
    PCFDrawEntryCellsAt(print, dc, d, entry, text, back, state, rect, &stopped);
}

// The cells; returns where the last cell drawn ended, or the right edge of rect when the cells
// go on beyond the part of the row to be painted.
int PCFDrawEntryCellsAt(bool print, HDC dc, DialogWords* d, ListEntry* entry, COLORREF text,
                        COLORREF back, UINT state, const RECT* rect, bool* stopped) {
    ListArea* layout = d->sideA.currentArea;
    DialogSide* side = entry && entry->side ? entry->side : &d->sideA;
    ListArea* area = side->currentArea;
    int x = rect->left;
    if (!layout || !area || !entry) return x;
    const ListColumnCopy* columns = PCFAreaColumns(layout);
    const ListColumnCopy* own = PCFAreaColumns(area);
    const ListColumnSize* sizes = PCFAreaSizes(layout);
    bool selected = (state & LIST_ITEM_SELECTED) != 0;
    UINT edge = 0, edgeFlags = 0;
    bool edged = !print && PCFCellEdge(AppOptions.po2, selected, state & LIST_ABOVE_SELECTED,
                                       state & LIST_BELOW_SELECTED, &edge, &edgeFlags);
    bool raisedBlock = (AppOptions.po2 & PO2_3D_SELECTION) && selected;
    RECT clip = *rect;
    int region = print ? ERROR : GetClipBox(dc, &clip);
    if (region == ERROR) clip = *rect;
    // Where what is painted is one rectangle, a cell shows when it meets it; else the system is
    // asked for each cell.
    bool box = region == SIMPLEREGION;
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    const COLORREF lowlight = ColourTable[PAINT_LOWLIGHT_FOREGROUND].colour;
    if (print) SetBkMode(dc, TRANSPARENT);
    LpxRow& row = LpxRowCells;
    row.cells.clear();
    row.texts.clear();
    std::string cell;
    int end = -1; // where the cells drawn end; -1: where x stands
    bool failed = false;
    int count = layout->columns < area->columns ? layout->columns : area->columns;
    // The fields are walked in turn, as the entry holds them.
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* last = reinterpret_cast<uint8_t*>(entry) + entry->length;
    bool readable = true;
    for (int c = 0; c < count && columns[c].attribute; c++) {
        ListFieldView v;
        bool read = readable && PCFReadListField(own[c].attribute, p, last, &v);
        if (read)
            p += v.size;
        else
            readable = false;
        if (x >= rect->right) break;
        int width = print ? sizes[c].print : sizes[c].screen;
        if (own[c].attribute != columns[c].attribute)
            cstrap(__FILE__, __TIMESTAMP__, __LINE__, c); // painting carries on
        if (!(columns[c].columnWord & (COL_SHOWN | COL_DISPLAYED)) || width <= 0) continue;
        RECT r = {x, rect->top, x + width, rect->bottom};
        // The cells right of what is to be painted are not drawn, nor what follows them: when
        // only some cells of a row changed, only they are painted again.
        if (r.left >= clip.right) {
            end = rect->right;
            break;
        }
        x += width;
        if (r.right < clip.left) continue;
        if (!print && (box ? r.right <= clip.left || r.bottom <= clip.top || r.top >= clip.bottom
                           : !RectVisible(dc, &r)))
            continue;
        if (!read) continue;
        const AttributeDef* a = columns[c].attribute;
        bool hasText = LpxCellText(d, a, v, &cell, &failed);
        if (failed) {
            end = x;
            break;
        }
        PCFCellLook look = {};
        look.entry = {text, back};
        look.ownColours = LpxOwnColourType(a->fieldType);
        look.state = v.state;
        PCFFieldCellColours(v, &look.cellText, &look.cellBack);
        look.entryFlashes = (entry->flags & LE_FLASH) != 0;
        look.phase = BlinkPhase != 0;
        look.selected = selected && !print;
        look.lowlight = PCFCellLowlight(d->options, columns[c].columnWord, v.state, entry->flags);
        look.lowlightColour = lowlight;
        if (cell.size() > PAINT_TEXT_LIMIT) cell.resize(PAINT_TEXT_LIMIT);
        LpxCell made = {r,  a->fieldType, v.state, v.value, PCFCellColours(look), row.texts.size(),
                        cell.size(), hasText};
        row.texts += cell;
        row.cells.push_back(made);
    }
    if (print) {
        for (const LpxCell& c : row.cells) {
            if (!c.hasText) continue;
            int y = c.r.top + (c.r.bottom - c.r.top - (tm.tmAscent + tm.tmDescent)) / 2;
            ExtTextOutA(dc, c.r.left + 2, y, ETO_CLIPPED, &c.r, row.texts.data() + c.text,
                        static_cast<UINT>(c.length), nullptr);
        }
    } else if (PCFPaintCellByCell) {
        // Each cell whole in turn: what the passes of the row painter must come to.
        for (const LpxCell& c : row.cells) {
            if (c.type == 20 || c.type == 21) {
                LpxFill(dc, c.r,
                        c.type == 21 ? ColourTable[PAINT_SELECT_BACKGROUND].colour
                                     : c.colours.back);
                if (c.type == 20 && (c.state & LF_PRESENT)) LpxLight(dc, c.r, c.value);
            } else {
                SetTextColor(dc, c.colours.text);
                SetBkColor(dc, c.colours.back);
                int y = c.r.top + (c.r.bottom - c.r.top - (tm.tmAscent + tm.tmDescent)) / 2;
                ExtTextOutA(dc, c.r.left + 2, y, ETO_OPAQUE | ETO_CLIPPED, &c.r,
                            c.hasText ? row.texts.data() + c.text : "",
                            c.hasText ? static_cast<UINT>(c.length) : 0, nullptr);
            }
            if (edged) LpxCellEdge(dc, c, edge, edgeFlags, raisedBlock);
        }
    } else {
        LpxDrawRow(dc, row, tm, edged, edge, edgeFlags, raisedBlock);
    }
    if (failed) {
        char message[300];
        FormatLastErrorText(GetLastError(), message, sizeof(message));
        MessageBoxA(d->window, message, "No multistring storage", MB_OK | MB_ICONWARNING);
        *stopped = true;
    }
    return end >= 0 ? end : x;
}

void PCFPaintListEntry(DialogWords* d, const DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    auto* entry = reinterpret_cast<ListEntry*>(item->itemData);
    const COLORREF* table = LpxTable();
    DialogSide* side = entry && entry->side ? entry->side : &d->sideA;
    if (!entry || !side->currentArea || static_cast<int>(item->itemID) < 0) {
        LpxFill(dc, r, table[PAINT_LIST_BACKGROUND]);
        return;
    }
    if (entry->flags & (LE_FLASH | LE_CELL_FLASH)) {
        // The timer turns the phase and repaints the lists that flash.
        d->flags |= DIALOG_SHOWS_ALARM;
        FlashPending = 1;
    }
    UINT state = item->itemState;
    bool selected = (state & LIST_ITEM_SELECTED) != 0;
    PCFColourPair colours = PCFEntryColours(entry, selected, static_cast<int>(item->itemID),
                                            (AppOptions.po & PO_STRIPED_LISTS) != 0, table);
    bool stopped = false;
    int end =
        PCFDrawEntryCellsAt(false, dc, d, entry, colours.text, colours.back, state, &r, &stopped);
    if (stopped) return;
    if (end < r.right) {
        RECT rest = {end, r.top, r.right, r.bottom};
        LpxFill(dc, rest, table[PAINT_LIST_BACKGROUND]);
    }
    if (AppOptions.po & PO_RULE_LINES) {
        RECT line = {r.left, r.bottom - 1, r.right, r.bottom};
        LpxFill(dc, line, table[PAINT_SELECT_BACKGROUND]);
    } else if (state & LIST_ITEM_FOCUSED) {
        DrawFocusRect(dc, &r);
    }
}

// ---------------------------------------------------------------------------------------------
// Printing

namespace {

void LpxPrintMetrics(HDC dc, DialogWords* d) {
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    d->printCharWidth = tm.tmAveCharWidth;
    d->printCharHeight = static_cast<int16_t>(tm.tmAscent + tm.tmDescent);
}

int LpxLinePitch(const PrintJob* job, const DialogWords* d) {
    int height = static_cast<int>((d->printCharHeight + 1) * job->lineSpacingFactor);
    return height + 2;
}

// The title of a printed column in the dialog's heading style; "Auto" takes the label when the
// column is wide enough for it, else the short title.
void LpxPrintTitle(DialogWords* d, const ListColumnCopy& column, int width, HDC dc, char* out,
                   size_t size) {
    uint32_t style = d->state & PCF_TITLES_MASK;
    if (style == PCF_TITLES_AUTO || style == 0) {
        PCFGetEntryName(PCF_TITLES_FULL, d, column.attribute, column.columnWord, out, size);
        if (GetTextWidth(-1, out, dc) > width)
            PCFGetEntryName(PCF_TITLES_SHORT, d, column.attribute, column.columnWord, out, size);
        return;
    }
    if (style != PCF_TITLES_FULL && style != PCF_TITLES_SHORT && style != PCF_TITLES_KEYWORD)
        cstrap(__FILE__, __TIMESTAMP__, __LINE__, static_cast<int>(style));
    PCFGetEntryName(style, d, column.attribute, column.columnWord, out, size);
}

// The fields a detail dialog prints: those that apply and are set, never a password.
bool LpxPrintedField(DialogWords* d, FieldEntry* f) {
    if (f->flags &
        (PCF_FE_HIDDEN | PCF_FE_NOT_PRINTED | PCF_FE_NO_STORAGE_HIDDEN | PCF_FE_QMGR_COLUMN))
        return false;
    if (PCFFieldIsSecret(f)) return false;
    if (!d->record || !PCFFieldIsSet(d->record, f)) return false;
    return PCFFieldApplies(d->state, d->sideA.mask[0], d->sideA.mask[1], d->templ, nullptr, nullptr,
                           d->record, f, nullptr, nullptr) != 0;
}

int LpxElements(DialogWords* d, FieldEntry* f) {
    int type = f->attribute->fieldType;
    if (type != 6 && type != 7) return 1;
    auto* list = static_cast<PCFNameList*>(PCFFieldBlock(d->record, f));
    return list && list->count > 1 ? list->count : 1;
}

} // namespace

void PCFPrintList(PrintJob* job, DialogWords* d, int measure) {
    HDC dc = job->dc;
    LpxPrintMetrics(dc, d);
    if (measure) {
        PCFUpdateList(dc, nullptr, d, 0x1, 1, nullptr);
        PCFCalculateListSizes(d, 0, 1, 0, 0);
    }
    ListArea* layout = d->sideA.currentArea;
    int entries =
        d->listWindow ? static_cast<int>(SendMessageA(d->listWindow, LB_GETCOUNT, 0, 0)) : 0;
    if (entries < 0) entries = 0;
    int width = 0;
    if (layout) {
        const ListColumnCopy* columns = PCFAreaColumns(layout);
        const ListColumnSize* sizes = PCFAreaSizes(layout);
        for (int c = 0; c < layout->columns && columns[c].attribute; c++)
            if (columns[c].columnWord & (COL_SHOWN | COL_DISPLAYED)) width += sizes[c].print;
    }
    int pitch = LpxLinePitch(job, d);
    if (measure) {
        job->contentWidth = width;
        job->lineHeight = pitch - 2;
        job->contentHeight = (entries + 1) * pitch;
        return;
    }
    if (!layout) return;
    // Only the lines that fall on the page are drawn, when the device tells where that is.
    RECT clip;
    int region = GetClipBox(dc, &clip);
    bool cull = region == SIMPLEREGION || region == COMPLEXREGION;
    SetBkMode(dc, TRANSPARENT);
    const ListColumnCopy* columns = PCFAreaColumns(layout);
    const ListColumnSize* sizes = PCFAreaSizes(layout);
    int x = job->left, y = job->top;
    char title[300];
    bool titleShown = !cull || (y + pitch >= clip.top && y <= clip.bottom);
    for (int c = 0; titleShown && c < layout->columns && columns[c].attribute; c++) {
        if (!(columns[c].columnWord & (COL_SHOWN | COL_DISPLAYED)) || sizes[c].print <= 0) continue;
        LpxPrintTitle(d, columns[c], sizes[c].print, dc, title, sizeof(title));
        RECT r = {x, y, x + sizes[c].print, y + pitch};
        DrawTextA(dc, title, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        x += sizes[c].print;
    }
    for (int i = 0; i < entries; i++) {
        y += pitch;
        if (cull && y + pitch < clip.top) continue;
        if (cull && y > clip.bottom) break;
        auto* entry = reinterpret_cast<ListEntry*>(
            SendMessageA(d->listWindow, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (!entry || entry == reinterpret_cast<ListEntry*>(LB_ERR)) continue;
        RECT r = {job->left, y, job->left + width, y + pitch};
        PCFDrawEntryCells(true, dc, d, entry, GetTextColor(dc), RGB(255, 255, 255), 0, &r);
    }
}

void PCFPrintFields(PrintJob* job, DialogWords* d, int measure) {
    HDC dc = job->dc;
    LpxPrintMetrics(dc, d);
    int cw = d->printCharWidth, ch = d->printCharHeight;
    int labelWidth = 0, valueWidth = 0, lines = 0;
    char text[PCF_FIELD_TEXT_ROOM];
    for (FieldEntry* f = d->templ ? d->templ->fields : nullptr; f && f->attribute; ++f) {
        if (!LpxPrintedField(d, f)) continue;
        const char* label = f->attribute->label ? f->attribute->label : "";
        labelWidth = std::max(labelWidth, GetTextWidth(-1, label, dc));
        int n = LpxElements(d, f);
        for (int e = 0; e < n; e++) {
            const char* value = PCFFieldTextEx(f, d->record, e, text, sizeof(text));
            if (e > 0 && (!value || !value[0])) continue;
            valueWidth = std::max(valueWidth, GetTextWidth(-1, value ? value : "", dc));
            lines++;
        }
    }
    if (measure) {
        job->contentWidth = labelWidth + valueWidth + cw;
        job->lineHeight = ch;
        job->contentHeight = lines * ch;
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    int y = job->top;
    int valueX = job->left + labelWidth + cw;
    for (FieldEntry* f = d->templ ? d->templ->fields : nullptr; f && f->attribute; ++f) {
        if (!LpxPrintedField(d, f)) continue;
        int n = LpxElements(d, f);
        for (int e = 0; e < n; e++) {
            const char* value = PCFFieldTextEx(f, d->record, e, text, sizeof(text));
            if (e > 0 && (!value || !value[0])) continue;
            RECT label = {job->left, y, job->left + labelWidth, y + ch};
            if (e == 0)
                DrawTextA(dc, f->attribute->label ? f->attribute->label : "", -1, &label,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
            else
                DrawTextA(dc, "\"       \"", -1, &label,
                          DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER);
            RECT r = {valueX, y, job->right, y + ch};
            DrawTextA(dc, value ? value : "", -1, &r,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
            y += ch;
        }
    }
}

void PCFPaintList(PrintJob* job, DialogWords* d, int measure) {
    if (!job || !d) return;
    if (PCFIsListDialog(d))
        PCFPrintList(job, d, measure);
    else
        PCFPrintFields(job, d, measure);
}
