// The state blocks of the list controls, shared by their two source files. Each control keeps
// its block in window word 0 from WM_CREATE to WM_NCDESTROY; the four-letter eye-catcher tells
// the kinds apart.
#pragma once

#include "bagsplit.h"
#include "csmem.h"
#include "cstree.h"
#include "listctl.h"
#include "winutil.h"

#include <cstring>

struct MYListBlock {
    char eye[4]; // "MYLB"
    HWND window;
    HWND partner; // the MYBUDDYLIST showing the same items
    HWND title;   // repainted when the horizontal position changes
    int32_t lastTitlePosition;
    HFONT font;
    CSTreeNode* items;
    int itemHeight;
    COLORREF textColour, backColour;
    HBRUSH selectedBrush, parentBrush; // for the paint under way
    ScrollState h;                     // pixels; page = window width
    ScrollState v; // items; position = top index, extent = count, page = visible rows
    int suspended;
    RECT missed; // what the system asked to be painted while suspended: painted on resuming
    DWORD style;
    int width, height;
    int anchor; // -1 none
    int extendMode;
    int selectedCount;
    int caret; // -1 none
    int captured;
    int changed;      // set by the first selection change; stays set
    int scrollNeeded; // last value reported with UM_LB_SCROLLNEED, -1 before the first
    int sizeNotify;
    int selectNotify;
    int parentScrolls; // the parent answered UM_LB_SCROLLNEED nonzero: it handles the bars
    int settling;      // the bars are being set on resuming: a size they cause sets none
};

struct MYBuddyBlock {
    char eye[4]; // "MYBL"
    HWND window;
    HWND partner; // the MYLISTBOX whose items and vertical scroll it shows
    HWND title;
    int32_t lastTitlePosition;
    ScrollState h;
    int suspended;
    RECT missed; // as the list's
    int width, height;
    int captured;
};

// One item of a list: a node of its tree, keyed by its text.
struct MYListItem {
    CSTreeNode node;
    const char* text; // the key, held in the item's own block after it
    uint32_t state;   // LIST_ITEM_...
    uint32_t data;
    uint16_t width; // pixels of the text
};

template <typename T> T* MYxBlock(HWND window, const char* eye) {
    if (!window) return nullptr;
    auto* b = reinterpret_cast<T*>(GetWindowLongPtrA(window, 0));
    return b && memcmp(b->eye, eye, 4) == 0 ? b : nullptr;
}
// A zeroed block with its eye-catcher, placed in window word 0; null without storage.
template <typename T> T* MYxNewBlock(HWND window, const char* eye) {
    auto* b = static_cast<T*>(CSGetMem(sizeof(T)));
    if (!b) return nullptr;
    memset(b, 0, sizeof(T));
    memcpy(b->eye, eye, 4);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(b));
    return b;
}
inline void MYxFreeBlock(HWND window, void* block) {
    SetWindowLongPtrA(window, 0, 0);
    CSFreeMem(block);
}
// Pixels between a list's or title's left edge and the start of its texts, so that no text
// touches the border (as the platform's own list boxes draw theirs).
constexpr int MYX_TEXT_MARGIN = 3;

inline MYListBlock* MYxList(HWND window) {
    return MYxBlock<MYListBlock>(window, "MYLB");
}
inline MYBuddyBlock* MYxBuddy(HWND window) {
    return MYxBlock<MYBuddyBlock>(window, "MYBL");
}

// The horizontal state of a list or a buddy list, for its title band.
ScrollState* MYxHorizontalState(HWND list);
// The line height (ascent plus descent) of a font, or of the window's default font (null), in
// the window's device context; 0 when the window has none.
int MYxFontHeight(HWND window, HFONT font);
// The title band's height for its font (text height x 3 / 2).
int MYxTitleHeight(HWND title);
