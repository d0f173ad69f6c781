// List column sizing: the measured widths of the last list update turned into the drawn ones,
// spare window width shared out, and with "Auto" headings long labels traded for the shorter
// column titles when the window is too narrow.
#pragma once

#include <cstdint>

#include "listarea.h"

struct PCFSizingInput {
    uint32_t style; // the heading style (PCF_TITLES_...)
    int margin;     // M: twice the character unit of the device
    bool printing;
    bool reset;           // the operator's widths are dropped
    bool dataOnly;        // "Size columns by data portion only"
    bool onlyDifferent;   // "Display only different fields"
    uint16_t displayMask; // column word bits that display a column
    int available;        // the list's width (less the scroll bar when one is needed)
};

// Sizes the columns of the area: returns the total screen width of the shown columns before
// spare width is shared out (the print widths when printing are set in the area only).
int PCFComputeColumnSizes(ListArea* area, const PCFSizingInput& input);
