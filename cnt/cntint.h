// Internals shared by the container's source files: layout, painting, selection and the
// small geometry helpers they have in common.
#pragma once

#include "cnt.h"

// Compares two key entries bytewise as unsigned bytes over the shorter text, then by length.
int CntxCompareKeys(CntField* a, CntField* b, bool noCase);

// Font metrics and the sizes that follow from them.
void CntMeasure(CntControl* control);
// The measuring device context of a measurement: taken from the title window with the
// container's font selected while the object lives, and given back with the font it had, so
// the container holds no device context and no font stays selected in one. Nested
// measurements use the outer one's.
class CntxMeasuring {
  public:
    explicit CntxMeasuring(CntControl* control);
    ~CntxMeasuring();
    CntxMeasuring(const CntxMeasuring&) = delete;
    CntxMeasuring& operator=(const CntxMeasuring&) = delete;

  private:
    CntControl* control_;
    HDC dc_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};
// Lays out one sibling chain; true when it displayed a line (hidden: found a displayable one).
struct CntxLayoutRun;
bool CntLayoutChain(CntxLayoutRun* run, CntLine* chain, bool hidden, uint32_t depth, int indent,
                    int nesting);
void CntAlignColumns(CntLine* chain);

void CntxPaintTitle(CntControl* control, HDC dc);
void CntxPaintList(CntControl* control, HDC dc, const RECT& paint);
// Draws one row; false when a field of unknown type stopped it.
bool CntDrawLine(CntControl* control, HDC dc, CntLine* line, const RECT& row, const RECT& paint);

void CntSelectCell(CntControl* control, CntField* field, CntLine* line);
void CntMoveFocus(CntControl* control, int vertical, int horizontal, bool wrap, bool allowLine);

// Width a field takes in its row: expand boxes take none on a line whose chain has no
// displayable descendant, data entries never take any.
inline int CntxCellWidth(const CntLine* line, const CntField* field) {
    if (field->type == CNT_FIELD_DATA) return 0;
    if ((field->flags & CNT_FIELD_EXPAND) && (line->flags & CNT_LINE_CHAIN_BARREN)) return 0;
    return field->width;
}
// A field that can carry the focus.
inline bool CntxFocusable(const CntLine* line, const CntField* field) {
    if (!(field->flags & CNT_FIELD_FOCUSABLE)) return false;
    return !((field->flags & CNT_FIELD_EXPAND) && (line->flags & CNT_LINE_NO_DESCENDANT));
}
// x of the field's left edge from the line start.
int CntxFieldLeft(CntLine* line, CntField* field);
// The displayed line at a row, or null.
CntLine* CntxLineAtRow(CntControl* control, int32_t row);
// Rows that fit the list window (at most the displayed lines).
int CntxVisibleRows(const CntControl* control);
void CntxRepaintRow(CntControl* control, CntLine* line);
void CntxScrollToRow(CntControl* control, int32_t position);
// Colours of a slot index of a line or text field (0 = the container's text colour).
const CntColourSlot* CntxTextSlot(const CntControl* control, uint8_t index);
