// What a window that prints its content is sent by the print dialog: UM_PRINT_MEASURE,
// UM_PRINT_PAGE and UM_PRINT_END, each with a PrintJob as lParam, always sent (never posted).
#pragma once

#include <windows.h>

constexpr UINT UM_PRINT_MEASURE = 11337;
constexpr UINT UM_PRINT_PAGE = 11338;
constexpr UINT UM_PRINT_END = 11339;

struct PrintJob {
    HDC dc;                       // the printer's, or the display image's; the body font selected
    double lineSpacingFactor;     // (line spacing + 100) / 100
    int contentWidth;             // the owner's answer to UM_PRINT_MEASURE
    int contentHeight;            //
    int lineHeight;               //
    int left, top, right, bottom; // UM_PRINT_PAGE: the content's top-left corner goes to left, top
    void* ownerState;             // the owner's own block, handed back in every job
};
