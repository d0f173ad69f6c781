// Container layout: font metrics, the display order of the lines with their depth, indent
// and tree connectors, which headings and expand boxes show, widths and column alignment.
#include "cntint.h"

#include "cs.h"

#include <cstring>

// Turns the tree of lines into the flat display order that painting and scrolling use. CntLayout
// starts a run and calls CntLayoutChain, which goes down the tree depth first, links the lines to
// show, measures them and widens the run's right edge. CntxNumberRows then walks the finished
// order to assign rows and connector bits, and CntLayout settles the scroll position and selection
// against the result. Text is measured through control->measureDC, which a CntxMeasuring object
// supplies for as long as it lives. CntMeasure provides the sizes all this builds on, so it has to
// run before a layout.
struct CntxLayoutRun {
    CntControl* control;
    CntHeader* header;
    CntLine* first; // display order
    CntLine* last;
    // Greatest indent plus width of the chains laid out so far; it becomes the horizontal scroll
    // extent.
    int rightEdge;
};

namespace {

// Field and line widths are stored in 16 bits. Without the clamp a sum of 70000 would wrap to 4464
// instead of stopping at 65535.
uint16_t CntxClampWidth(long width) {
    if (width < 0) return 0;
    return width > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(width);
}

void CntxLink(CntxLayoutRun* run, CntLine* line) {
    line->displayPrev = run->last;
    line->displayNext = nullptr;
    if (run->last)
        run->last->displayNext = line;
    else
        run->first = line;
    run->last = line;
}

// Takes the display order back to end at the given line (null: empty).
void CntxUnlinkAfter(CntxLayoutRun* run, CntLine* before) {
    // Cuts the tail without touching the dropped line's own links; CntxLink sets them afresh if a
    // later layout shows that line.
    if (before)
        before->displayNext = nullptr;
    else
        run->first = nullptr;
    run->last = before;
}

// Measures the fields of a line whose cached width is stale; false for an unknown field type.
bool CntxMeasureLine(CntxLayoutRun* run, CntLine* line) {
    CntControl* control = run->control;
    // A width counts as current while the header's generation stays the same, so whatever changes
    // the measuring must change the generation too. Widths that CntAlignColumns has evened out are
    // kept along with it. Width 0 means not measured, so an empty line is measured again on each
    // layout.
    if (line->width != 0 && line->generation == run->header->generation) return true;
    long sum = 0;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
        long width = 0;
        switch (f->type) {
        case CNT_FIELD_TEXT:
            if (f->format & CNT_TEXT_FIXED) {
                width = static_cast<long>(f->charWidth) * control->charUnit;
            } else {
                // DT_CALCRECT draws nothing and shrinks or widens the box to the text, so the
                // box's starting size does not limit a single line.
                RECT box = {0, 0, 10000, 10000};
                DrawTextA(control->measureDC, CntFieldText(f), CntTextLength(f), &box,
                          DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                width = box.right - box.left;
            }
            break;
        case CNT_FIELD_BUTTON:
        case CNT_FIELD_DRAWN:
            // One indent step wide, so that a box in a line's first field is centred on the
            // connector column of its children.
            width = control->indentWidth;
            break;
        case CNT_FIELD_DATA:
            break;
        default:
            CSTRAP(f->type);
            // The line keeps its old width and generation, so the next layout tries it again.
            return false;
        }
        f->width = CntxClampWidth(width);
        // The expand box is left out because its width depends on the whole chain; CntLayoutChain
        // adds it once for the chain.
        if (!(f->flags & CNT_FIELD_EXPAND)) sum += f->width;
    }
    line->width = CntxClampWidth(sum);
    line->generation = run->header->generation;
    return true;
}

// The sum of a line's field widths without its expand box.
uint16_t CntxLineWidth(CntLine* line) {
    long sum = 0;
    for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f))
        if (!(f->flags & CNT_FIELD_EXPAND)) sum += f->width;
    return CntxClampWidth(sum);
}

bool CntxPassesMask(const CntControl* control, const CntLine* line) {
    // Every bit of the line's value must be in the mask. A value of 5 passes mask 7 but not mask
    // 4, and a value of 0 passes any mask.
    return (line->userValue & control->displayMask) == line->userValue;
}

// A line of a laid-out chain that ended up in the display order.
bool CntxShown(const CntControl* control, const CntLine* line) {
    if (!CntxPassesMask(control, line)) return false;
    return !((line->flags & CNT_LINE_HEADING) && (line->flags & CNT_LINE_NO_DESCENDANT));
}

// Ends the connector of one depth at its last line: that line's connector stops at mid-row
// and the rows after it, up to (not including) the given line, no longer carry it.
void CntxCloseDepth(CntLine** lastAt, uint32_t depth, uint32_t* mask, CntLine* upTo) {
    // For rows of depth 1, 2, 3, 1 the fourth row closes depths 3 and 2. Closing depth 2 marks the
    // second row as last and takes bit 2 from the second and third rows, so no column runs on
    // beside the third.
    uint32_t bit = 1u << (depth - 1);
    if (lastAt[depth]) {
        lastAt[depth]->flags |= CNT_LINE_LAST;
        for (CntLine* l = lastAt[depth]; l && l != upTo; l = l->displayNext)
            l->connectors &= ~bit;
    }
    *mask &= ~bit;
    lastAt[depth] = nullptr;
}

// Numbers the display order and sets the connector bits; returns the number of lines.
int32_t CntxNumberRows(CntControl* control, CntLine* first) {
    // Indexed by depth, which starts at 1, hence the extra element.
    CntLine* lastAt[CNT_MAX_DEPTH + 1] = {};
    uint32_t mask = 0;
    uint32_t previous = 0;
    int32_t row = 0;
    for (CntLine* line = first; line; line = line->displayNext) {
        uint32_t depth = line->depth;
        line->flags &= ~CNT_LINE_LAST;
        // Going deeper switches on the bits of the new levels. They are set on the assumption that
        // the level goes on, and CntxCloseDepth takes them back once its last line is known.
        for (uint32_t k = previous + 1; k <= depth; k++)
            mask |= 1u << (k - 1);
        for (uint32_t k = previous; k > depth; k--)
            CntxCloseDepth(lastAt, k, &mask, line);
        lastAt[depth] = line;
        line->row = static_cast<uint32_t>(row++);
        line->connectors = mask;
        // Lets CntLayout tell whether the selected line is still displayed.
        if (line == control->selectedLine) control->selectionSeen = 1;
        previous = depth;
    }
    // Levels still open at the end of the list have no later line to close them.
    for (uint32_t k = previous; k > 0; k--)
        CntxCloseDepth(lastAt, k, &mask, nullptr);
    return row;
}

} // namespace

CntxMeasuring::CntxMeasuring(CntControl* control) : control_(control) {
    // When an outer object already supplies the device context, dc_ stays null and the destructor
    // does nothing, so the outer one alone releases it.
    if (control->measureDC || !control->titleWindow) return;
    dc_ = GetDC(control->titleWindow);
    if (!dc_) return;
    if (control->font) oldFont_ = SelectObject(dc_, control->font);
    control->measureDC = dc_;
}

CntxMeasuring::~CntxMeasuring() {
    if (!dc_) return;
    // The font goes back before the release, as the device context may be handed out again.
    if (oldFont_) SelectObject(dc_, oldFont_);
    control_->measureDC = nullptr;
    ReleaseDC(control_->titleWindow, dc_);
}

void CntMeasure(CntControl* control) {
    CntxMeasuring measuring(control);
    // Zeroed so that a container without a device context gets text height 0 and falls back on the
    // minimum row height.
    TEXTMETRICA metrics = {};
    if (control->measureDC) GetTextMetricsA(control->measureDC, &metrics);
    control->charUnit = metrics.tmAveCharWidth * 3 / 2;
    control->textHeight = metrics.tmAscent + metrics.tmDescent;
    control->borderWidth = GetSystemMetrics(SM_CXBORDER);
    control->borderHeight = GetSystemMetrics(SM_CYBORDER);
    control->vScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    control->hScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    control->minRowHeight = control->hScrollHeight > 22 ? control->hScrollHeight : 22;
    int textRow = control->textHeight + 2 * control->borderHeight;
    // Text 16 pixels high with a 1-pixel border needs 18 and gets the minimum, at least 22; text
    // 30 pixels high gets 32 unless the scroll bar is taller.
    control->rowHeight = textRow > control->minRowHeight ? textRow : control->minRowHeight;
    control->indentWidth = control->vScrollWidth > 22 ? control->vScrollWidth : 22;
    control->halfIndent = control->indentWidth / 2;
    control->halfRow = control->rowHeight / 2;
    control->hScroll.unit = 1;
    control->vScroll.unit = static_cast<int16_t>(control->rowHeight);
    // One and a half text heights, 24 for a text height of 16; 0 switches the title band off.
    control->titleHeight = control->titleText ? control->textHeight * 3 / 2 : 0;
}

void CntAlignColumns(CntLine* chain) {
    // Columns are handled 30 at a time, so a fixed array is enough for any number of them. A line
    // with 31 column fields sets more, and a second pass with base 30 handles the last one.
    constexpr int Block = 30;
    for (int base = 0;; base += Block) {
        uint16_t widest[Block] = {};
        bool more = false;
        for (CntLine* line = chain; line; line = line->next) {
            int n = 0;
            for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
                // Fields are matched by their place among the column fields of their line; other
                // fields in between are not counted.
                if (!(f->flags & CNT_FIELD_COLUMN)) continue;
                if (n >= base + Block) more = true;
                if (n >= base && n < base + Block && f->width > widest[n - base])
                    widest[n - base] = f->width;
                n++;
            }
        }
        for (CntLine* line = chain; line; line = line->next) {
            int n = 0;
            for (CntField* f = CntFirstField(line); f->type != CNT_FIELD_END; f = CntNextField(f)) {
                if (!(f->flags & CNT_FIELD_COLUMN)) continue;
                if (n >= base && n < base + Block) f->width = widest[n - base];
                n++;
            }
        }
        if (!more) break;
    }
    // The line widths were summed from the fields before they were evened out, so they are summed
    // again.
    for (CntLine* line = chain; line; line = line->next)
        line->width = CntxLineWidth(line);
}

// Lays out one chain and, through recursion, the subtrees below it. With hidden set it is a mere
// probe: it changes no line and no display order, and returns true at the first line that could be
// displayed, which decides whether a collapsed line gets an expand box. The indent passed in is
// that of the level above, so the chain moves one step to the right of it.
bool CntLayoutChain(CntxLayoutRun* run, CntLine* chain, bool hidden, uint32_t depth, int indent,
                    int nesting) {
    if (!chain) return false;
    CntControl* control = run->control;
    if (nesting > CNT_MAX_DEPTH) {
        // One connector bit per depth: deeper lines are not laid out.
        CSTRAP(nesting);
        return false;
    }
    bool align = false;
    bool anyExpandable = false;
    for (CntLine* line = chain; line; line = line->next) {
        if ((line->flags & CNT_LINE_COLUMNS) && !(line->flags & CNT_LINE_NO_COLUMNS)) align = true;
        if (line->flags & CNT_LINE_EXPANDABLE) anyExpandable = true;
    }

    CntLine* entryLast = run->last;
    bool anyDescendant = false;
    // The step to the right is taken at the first line that passes the mask. Children of a line
    // that fails it are laid out at this chain's own level, as if they stood in its place. With
    // indentWidth 22 the top call passes indent -22, so its lines stand at 0 and their children at
    // 22.
    bool stepped = false;
    int chainIndent = indent;
    uint32_t childDepth = depth;
    CntLine* stop = nullptr; // a line with an unknown field type ends this chain's layout
    for (CntLine* line = chain; line; line = line->next) {
        bool passes = CntxPassesMask(control, line);
        bool expandable = (line->flags & CNT_LINE_EXPANDABLE) != 0;
        if (hidden) {
            // A heading does not count by itself, as it shows only when something below it does.
            if (passes && !(line->flags & CNT_LINE_HEADING)) return true;
            if (expandable &&
                CntLayoutChain(run, line->child, true, childDepth + 1, chainIndent, nesting + 1))
                return true;
            continue;
        }
        CntLine* before = run->last;
        bool steppedHere = false;
        if (passes) {
            if (!stepped) {
                stepped = steppedHere = true;
                chainIndent = indent + control->indentWidth;
                childDepth = depth + 1;
            }
            line->flags &= ~CNT_LINE_CHAIN_BARREN;
            line->indent = static_cast<uint16_t>(chainIndent);
            line->depth = depth;
            CntxLink(run, line);
            if (!CntxMeasureLine(run, line)) {
                // The line itself stays in the display order; its later siblings are left out of
                // this layout.
                stop = line->next;
                break;
            }
        }
        bool descendant = false;
        if (expandable) {
            // A filtered-out line has no box to click, so its children are treated as open
            // whatever its expanded flag says.
            bool open = !passes || (line->flags & CNT_LINE_EXPANDED);
            descendant = CntLayoutChain(run, line->child, !open, passes ? childDepth : depth,
                                        passes ? chainIndent : indent, nesting + 1);
        }
        if (descendant) {
            line->flags &= ~CNT_LINE_NO_DESCENDANT;
            anyDescendant = true;
        } else {
            line->flags |= CNT_LINE_NO_DESCENDANT;
            if (passes && (line->flags & CNT_LINE_HEADING)) {
                // The heading had to be linked before its children to come first. Nothing was
                // added below it, so the cut removes just the heading.
                CntxUnlinkAfter(run, before);
                // If this heading took the chain's step to the right, the step is undone and the
                // next line that passes takes it again.
                if (steppedHere) {
                    stepped = false;
                    chainIndent = indent;
                    childDepth = depth;
                }
            }
        }
    }
    if (hidden) return false;

    if (align) CntAlignColumns(chain);
    int widest = 0;
    for (CntLine* line = chain; line != stop; line = line->next) {
        // With no descendants anywhere in the chain the boxes take no width at all, see
        // CntxCellWidth. This can be decided only after the whole chain has been seen.
        if (anyExpandable && !anyDescendant) line->flags |= CNT_LINE_CHAIN_BARREN;
        if (CntxShown(control, line) && line->width > widest) widest = line->width;
    }
    if (anyExpandable && anyDescendant) widest += control->indentWidth;
    // Comparing the tail tells whether anything was linked, also when it came from the children of
    // a filtered-out line.
    bool produced = run->last != entryLast;
    if (produced && chainIndent + widest > run->rightEdge) run->rightEdge = chainIndent + widest;
    return produced;
}

int CntLayout(CntControl* control, CntHeader* header) {
    CntxMeasuring measuring(control);
    control->selectionSeen = 0;
    CntxLayoutRun run = {control, header, nullptr, nullptr, 0};
    // The negative indent cancels the first step, so the top level starts at 0.
    if (header && header->first)
        CntLayoutChain(&run, header->first, false, 1, -control->indentWidth, 1);
    control->firstDisplayed = run.first;
    control->lineCount = CntxNumberRows(control, run.first);

    int visible = CntxVisibleRows(control);
    control->vScroll.page = static_cast<int16_t>(visible);
    // A shorter list may leave the position past its end. With 8 lines, 5 visible and position 6
    // it goes back to 3; when all the lines fit it goes to 0.
    if (control->vScroll.position + visible > control->lineCount) {
        int32_t position = control->lineCount - visible;
        control->vScroll.position = position > 0 ? position : 0;
    }
    // A selection hidden by a collapsed parent or by the mask is dropped, so no focus stays on a
    // line without a row.
    if (control->selectedLine && !control->selectionSeen) {
        if (control->selectedField) control->selectedField->flags &= ~CNT_FIELD_FOCUSED;
        control->selectedLine->flags &= ~CNT_LINE_SELECTED;
        control->selectedField = nullptr;
        control->selectedLine = nullptr;
    }
    if (header) header->flags &= ~CNT_HEADER_CHANGED;

    control->vScroll.extent = control->lineCount;
    control->hScroll.extent = run.rightEdge;
    control->hScroll.page = static_cast<int16_t>(control->listSize.cx);
    if (control->listWindow) {
        UpdateScrollBars(control->listWindow, &control->hScroll, &control->vScroll);
        // No background erase is asked for, since painting fills the rows and the area under them
        // itself.
        InvalidateRect(control->listWindow, nullptr, FALSE);
    }
    return CNT_OK;
}
