// The main window as a print owner: the location list, one line per location with its queue
// manager name and its location name, measured and drawn for the print dialog. GUI thread.
#include <cstring>

#include "colours.h"
#include "cs.h"
#include "cstree.h"
#include "location.h"
#include "printdlg.h"
#include "shell.h"
#include "winutil.h"

namespace {

// Answers the three print messages for the list of locations. Measuring walks the tree once and
// keeps the widest text of each column and the number of lines in a block hung on job->ownerState.
// Drawing walks the same tree and places the second column from those widths, so a measure has to
// come before a page. The end message frees the block.
struct PrlxState {
    int qmWidth, nameWidth, gap, lines;
    PrintJob* job;
};

void PrintMeasureLocation(PrlxState* s, HDC dc, Location* l) {
    int qm = GetTextWidth(-1, l->qmName, dc);
    int name = GetTextWidth(-1, l->locationName, dc);
    if (qm > s->qmWidth) s->qmWidth = qm;
    if (name > s->nameWidth) s->nameWidth = name;
    s->lines++;
}

void PrintLocationLine(PrlxState* s, PrintJob* job, Location* l) {
    if (SetTextColor(job->dc, ColourTable[25].colour) == CLR_INVALID)
        ShowLastError("Error setting print colour");
    RECT qm = {job->left, job->top, job->left + s->qmWidth, job->top + job->lineHeight};
    DrawTextA(job->dc, l->qmName, -1, &qm, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The second column starts past the widest name of the first: with left 10, qmWidth 100 and
    // gap 8 it starts at 118 on every line.
    RECT name = {qm.right + s->gap, job->top, job->right, qm.bottom};
    DrawTextA(job->dc, l->locationName, -1, &name,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // Leaves job->top where the next location's line begins.
    job->top += job->lineHeight;
}

} // namespace

LRESULT MainPrintMessage(UINT message, PrintJob* job) {
    if (!job) return 0;
    auto* s = static_cast<PrlxState*>(job->ownerState);
    switch (message) {
    case UM_PRINT_MEASURE: {
        if (!s) s = static_cast<PrlxState*>(CSGetMem(sizeof(PrlxState)));
        if (!s) return 0; // out of storage nothing is measured
        // A repeated measure reuses the block, so the widths and the line count must start from
        // zero again.
        memset(s, 0, sizeof(*s));
        s->job = job;
        job->ownerState = s;
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
            PrintMeasureLocation(s, job->dc, reinterpret_cast<Location*>(n));
        int cw = 0, ch = 0;
        GetDCCharSize(job->dc, &cw, &ch);
        s->gap = cw;
        job->contentWidth = s->qmWidth + s->nameWidth + s->gap;
        // The fraction is dropped: a height of 15 with a factor of 1.5 gives 22.
        job->lineHeight = static_cast<int>(ch * job->lineSpacingFactor);
        job->contentHeight = job->lineHeight * s->lines;
        return 0;
    }
    case UM_PRINT_PAGE:
        if (!s) return 0;
        SetBkMode(job->dc, TRANSPARENT);
        for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next)
            PrintLocationLine(s, job, reinterpret_cast<Location*>(n));
        return 0;
    case UM_PRINT_END:
        if (s) CSFreeMem(s);
        job->ownerState = nullptr;
        return 0;
    default:
        return 0;
    }
}
