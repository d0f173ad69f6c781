// The common-control types the location record holds, for the native fuzz build.
#pragma once

#include <windows.h>

struct TVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state, stateMask;
    LPSTR pszText;
    int cchTextMax, iImage, iSelectedImage, cChildren;
    LPARAM lParam;
};
struct TVINSERTSTRUCTA {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEMA item;
};
// Named by the shell's declarations (by pointer only).
struct NMTREEVIEWA;
struct DRAWITEMSTRUCT;
