// The few services of the window controls that the dialog engine uses, behind one seam.
// TEMPORARY: these stand in until the window utilities (scroll state and scroll messages),
// the transparent bitmap drawing and the list control classes land in the tree; each then
// maps straight onto the real service and ddseam.cpp goes away.
#pragma once

#include <windows.h>
#include <cstdint>

// One axis of a scrolled window (the window utilities' scroll state).
struct DDScrollState {
    int32_t position;
    int32_t extent;
    int16_t page;
    int16_t unit;
    uint16_t flags;
};

// Scroll-bar and wheel messages, and the private requests 3 (set both positions) and 0x20
// (bring a rectangle into view) for the window owning the two axes; positions only: the
// caller re-places what the window shows.
void DDScrollMessage(HWND window, DDScrollState* horizontal, DDScrollState* vertical,
                     UINT message, WPARAM wParam, LPARAM lParam);
// Pulls the positions back into range and pushes both axes to the window's scroll bars.
void DDScrollBars(HWND window, DDScrollState* horizontal, DDScrollState* vertical);
// Draws a bitmap stretched into (x, y, width, height) with one colour transparent.
void DDDrawBitmap(HDC target, int x, int y, int width, int height, HBITMAP source,
                  int sourceWidth, int sourceHeight, COLORREF transparent);
// Registers the list, title and progress control classes once; 1, or 0 on failure.
int DDRegisterLists();
