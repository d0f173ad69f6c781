// Caption texts: one extra right-aligned text in a window's title bar, the longest of up to
// three alternatives that fits beside the title; and bitmaps drawn with one colour transparent.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int CAPTION_SLOTS = 3;
constexpr int CAPTION_TEXT_SIZE = 50; // 49 characters and the NUL

struct CaptionSlot {
    int32_t width; // pixels in the caption font; 0 until measured
    char text[CAPTION_TEXT_SIZE];
};

// One per window that shows caption texts, owned and filled by that window. After changing a
// slot's text the owner sets titleWidth to 0 and has the non-client area repainted.
struct CaptionTexts {
    WPARAM active;      // wParam of the last WM_NCACTIVATE
    int64_t fontStamp;  // creation time of the caption font the widths were measured with
    int32_t titleWidth; // pixels of the window title; 0: measure again
    CaptionSlot slots[CAPTION_SLOTS]; // the longest alternative first; empty texts are skipped
};

// The window procedure calls this first for every message and returns *result when it
// answers 1 (handled).
int CaptionTextHook(HWND window, CaptionTexts* record, UINT message, WPARAM wParam, LPARAM lParam,
                    LRESULT* result);
// Draws the caption text now; returns the slot drawn, or -1 when none fits or nothing could
// be drawn.
int CaptionTextDraw(HWND window, CaptionTexts* record);
// The creation time (seconds since 1970) of the shared caption font, 0 while there is none.
int64_t CaptionFontStamp();
// The clock the caption font's age is read from (seconds since 1970); null: the system's.
using CaptionClock = int64_t (*)();
void CaptionSetClock(CaptionClock clock);

// Draws the source stretched to width x height at (x, y) with the transparent colour letting
// the target show through; false when nothing was drawn.
bool DrawTransparentBitmap(HDC target, int x, int y, int width, int height, HDC source,
                           int sourceWidth, int sourceHeight, COLORREF transparent);
