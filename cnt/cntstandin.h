// Stand-ins for the shared window utilities the container uses: the scroll state of one axis
// with its scroll handling, the shared dialog font and the transparent bitmap blit.
// TO BE REPLACED by the controls area's ScrollState, ProcessScrollMsg, UpdateScrollBars,
// DialogFont and DrawTransparentBitmap once they join the build; then delete this file and
// cntstandin.cpp.
#pragma once

#include <windows.h>
#include <cstdint>

struct CntxScrollState {
    int32_t position; // first unit shown
    int32_t extent;   // units of the content
    int16_t page;     // units visible at once
    int16_t unit;     // pixels per unit
    uint16_t flags;   // 1 disabled bar instead of hidden, 2 keep showing the end, 4 suspended
};

// WM_HSCROLL, WM_VSCROLL and WM_MOUSEWHEEL for a window that paints its own content.
void CntxProcessScrollMsg(HWND window, CntxScrollState* horizontal, CntxScrollState* vertical,
                          UINT message, WPARAM wParam, LPARAM lParam);
// Pulls the positions back into range and pushes the states to the window's scroll bars.
void CntxUpdateScrollBars(HWND window, CntxScrollState* horizontal, CntxScrollState* vertical);
// The shared window font of the dialogs (the system's GUI font until the program sets one).
HFONT CntxDialogFont();
// Draws the source stretched to width x height at (x, y) with one colour transparent.
bool CntxDrawTransparentBitmap(HDC target, int x, int y, int width, int height, HDC source,
                               int sourceWidth, int sourceHeight, COLORREF transparent);
