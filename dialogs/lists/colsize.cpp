// List column sizing (colsize.h): the arithmetic over the area's column part, and its window
// side (item height, horizontal extent, title windows, redraw).
#include "colsize.h"

#include "csprofile.h"
#include "cssettings.h"
#include "cstrace.h"
#include "listcols.h"
#include "listctl.h"
#include "pcfdlg.h"

namespace {

constexpr uint32_t DLG_WEB = 0x80; // flags
constexpr uint32_t OPT_ONLY_DIFFERENT = 0x8000;

// Widths are stored in 16-bit words: -5 becomes 0 and 70000 becomes 65535 instead of wrapping
// round to a small width.
uint16_t CZxClamp(int v) {
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v));
}

// The heading of the style: 0 label, 1 column title, 2 keyword; -1 for none.
int CZxHeading(uint32_t style) {
    // Automatic headings start from the label like full ones; PCFComputeColumnSizes later swaps in
    // the column title where space is short.
    switch (style) {
    case PCF_TITLES_KEYWORD:
        return 2;
    case PCF_TITLES_SHORT:
        return 1;
    case PCF_TITLES_AUTO:
    case PCF_TITLES_FULL:
        return 0;
    default:
        return -1;
    }
}

} // namespace

// Works in two passes: the first sets each column's flags and natural width and adds up the total,
// the second hands out spare width or, with automatic headings, shortens labels. The flags are
// written into the area's column words, where the drawing side finds them.
int PCFComputeColumnSizes(ListArea* area, const PCFSizingInput& in) {
    int n = area->columns;
    ListColumnCopy* columns = PCFAreaColumns(area);
    ListColumnSize* Z = PCFAreaSizes(area);
    ListColumnWidth* D = PCFAreaWidths(area);
    ListHeadingWidth* H = PCFAreaHeadings(area);
    // T adds up screen widths; K counts the columns that may share the spare width.
    int K = 0, T = 0;
    for (int i = 0; i < n; ++i) {
        uint16_t& W = columns[i].columnWord;
        if (in.reset) W &= static_cast<uint16_t>(~COL_OPERATOR_WIDTH);
        // With only differences wanted, a key column is always shown, another one when it is both
        // chosen and different; otherwise a single bit in common with the mask is enough.
        bool shown = in.onlyDifferent ? ((W & COL_KEY) || ((W & COL_CHOSEN) && (W & COL_DIFFERENT)))
                                      : (W & in.displayMask) != 0;
        if (shown)
            W |= COL_SHOWN;
        else
            W &= static_cast<uint16_t>(~COL_SHOWN);
        bool operatorWidth = (W & COL_OPERATOR_WIDTH) != 0;
        if (operatorWidth) {
            // The operator's width stands, so the heading adapts to it: a label wider than the
            // column gives way to the title.
            if (H[i].screen[0] > Z[i].screen)
                W |= COL_SHORT_TITLE;
            else
                W &= static_cast<uint16_t>(~COL_SHORT_TITLE);
        } else {
            if (in.printing) {
                Z[i].print = 0;
            } else {
                Z[i].chars = 0;
                Z[i].screen = 0;
            }
            W &= static_cast<uint16_t>(~COL_SHORT_TITLE);
        }
        // A measured width of 0 hides the column whatever its display bits say.
        if (D[i].screen == 0) {
            W &= static_cast<uint16_t>(~COL_SHOWN);
            continue;
        }
        if (!(W & (COL_SHOWN | COL_DISPLAYED))) continue;
        if (operatorWidth) {
            // Counted in the total but not in K, so spare width never alters what the operator
            // set.
            T += Z[i].screen;
            continue;
        }
        if (W & COL_FIXED_WIDTH) {
            Z[i].screen = D[i].screen;
            Z[i].chars = 1;
            T += Z[i].screen;
            continue;
        }
        int h = CZxHeading(in.style);
        int hs = h >= 0 ? H[i].screen[h] : 0;
        int hp = h >= 0 ? H[i].print[h] : 0;
        int hl = h >= 0 ? H[i].length[h] : 0;
        if (in.printing) {
            int width;
            // Data at least as wide as the label decides alone; otherwise the column title is the
            // minimum. Data 50, label 80 and title 60 give 60.
            if (in.style == PCF_TITLES_AUTO)
                width = D[i].print >= H[i].print[0]
                            ? D[i].print
                            : (D[i].print > H[i].print[1] ? D[i].print : H[i].print[1]);
            else
                width = D[i].print > hp ? D[i].print : hp;
            Z[i].print = CZxClamp(width + in.margin + 100);
        } else {
            // Data 40, heading 70 and margin 16 give 86, or 56 when sized by data only.
            int width = in.dataOnly ? D[i].screen : (D[i].screen > hs ? D[i].screen : hs);
            Z[i].screen = CZxClamp(width + in.margin);
            Z[i].chars = CZxClamp((D[i].chars > hl ? D[i].chars : hl) + 1);
            T += Z[i].screen;
        }
        ++K;
    }
    // When printing, the total covers just operator and fixed widths, and PCFCalculateListSizes
    // does not use it.
    if (in.printing) return T;
    int spare = in.available - T;
    // Must pick exactly the columns counted in K, or the shares would not add up to the spare
    // width.
    auto automatic = [&](int i) {
        uint16_t W = columns[i].columnWord;
        return !(W & (COL_OPERATOR_WIDTH | COL_FIXED_WIDTH)) && D[i].screen != 0 &&
               (W & (COL_SHOWN | COL_DISPLAYED));
    };
    if (spare > 0 && K > 0) {
        // 100 spare pixels over 3 columns give 33 each; the remaining pixel stays unused. T is
        // left as it was.
        int each = spare / K;
        for (int i = 0; i < n; ++i)
            if (automatic(i)) Z[i].screen = CZxClamp(Z[i].screen + each);
    } else if (spare <= 0 && in.style == PCF_TITLES_AUTO) {
        int deficit = T - in.available;
        // A label is worth shortening when it is wider than the data. Setting COL_SHORT_TITLE
        // takes the column out of the candidates, which is what ends the loop below.
        auto candidate = [&](int i) {
            uint16_t W = columns[i].columnWord;
            return (W & COL_SHOWN) && !(W & COL_OPERATOR_WIDTH) && !(W & COL_SHORT_TITLE) &&
                   D[i].screen != 0 && H[i].screen[0] > D[i].screen;
        };
        // Widths here come from the data, so a shorter heading saves nothing: every overlong label
        // is replaced and T stays.
        if (in.dataOnly) {
            for (int i = 0; i < n; ++i)
                if (candidate(i)) columns[i].columnWord |= COL_SHORT_TITLE;
        } else {
            // Each pass shortens the label that frees most, so that few labels are lost. Label
            // 120, title 70 and data 50 free 120 - 70 = 50; with a deficit of 30 only 30 is taken
            // and the loop ends.
            while (deficit > 0) {
                int best = -1, bestExcess = 0;
                for (int i = 0; i < n; ++i) {
                    if (!candidate(i)) continue;
                    int rest = H[i].screen[1] > D[i].screen ? H[i].screen[1] : D[i].screen;
                    int excess = H[i].screen[0] - rest;
                    if (best < 0 || excess > bestExcess) {
                        best = i;
                        bestExcess = excess;
                    }
                }
                // No label is left to shorten: the total stays above the available width, and the
                // caller widens the list's horizontal extent to it.
                if (best < 0) break;
                columns[best].columnWord |= COL_SHORT_TITLE;
                int take = bestExcess < deficit ? bestExcess : deficit;
                // A title wider than its label gives a negative gain; the column must not grow
                // while space is short.
                if (take < 0) take = 0;
                Z[best].screen = CZxClamp(Z[best].screen - take);
                T -= take;
                deficit -= take;
            }
        }
    }
    return T;
}

// A character height of 16 gives 17, or 19 with line styles on.
int PCFListItemHeight(const DialogWords* dialog) {
    return dialog->charHeight + 1 + ((AppOptions.po2 & PO2_LINE_STYLES) ? 2 : 0);
}

void PCFCalculateListSizes(DialogWords* dialog, int reset, int print, int refresh, int redraw) {
    if (!dialog) return;
    CSTraceEntry("PCFCalculateListSizes");
    ListArea* area = dialog->sideA.currentArea;
    HWND list = dialog->listWindow;
    if (area) {
        PCFSizingInput in;
        in.style = dialog->state & PCF_TITLES_MASK;
        // No heading bits in the dialog state means automatic headings.
        if (!in.style) in.style = PCF_TITLES_AUTO;
        in.margin = 2 * (print ? dialog->printCharWidth : dialog->columnUnit);
        in.printing = print != 0;
        in.reset = reset != 0;
        in.dataOnly = (AppOptions.po & PO_SIZE_BY_DATA) != 0;
        in.onlyDifferent = (dialog->options & OPT_ONLY_DIFFERENT) != 0;
        in.displayMask = (dialog->flags & DLG_WEB) ? 0x8003 : 0x3;
        in.available = dialog->listWidth - (dialog->scrollNeeded ? dialog->hScrollHeight : 0);
        if (!print && list) {
            int height = PCFListItemHeight(dialog);
            // A character height of 0 without line styles gives 1, which is not sent to the list
            // box.
            if (height > 1 && height != dialog->listItemHeight) {
                dialog->listItemHeight = height;
                SendMessageA(list, LB_SETITEMHEIGHT, 0, height);
            }
        }
        int T = PCFComputeColumnSizes(area, in);
        if (!print) {
            dialog->columnsWidth = T;
            // The extent is set again only when it changed: setting it lays out the scroll
            // bars of both panes.
            int extent = T > in.available ? T : in.available;
            if (list && extent != dialog->listExtent) {
                dialog->listExtent = extent;
                SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), refresh);
            }
            // The titles are told even when the extent is the same, since single columns may have
            // changed within it.
            for (HWND title : dialog->titleChildren)
                if (title) SendMessageA(title, UM_PCF_UPDATE_LIST, 0, 0);
            if (redraw && list)
                RedrawWindow(list, nullptr, nullptr,
                             RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        }
    }
    if (CSTraceOn) PCFTraceListArea(area, "PCFCalculateListSizes");
    CSTraceExit("PCFCalculateListSizes", 0);
}
