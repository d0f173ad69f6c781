// The display colours every window paints with: 42 named colours, each with its brush. The
// table starts as the default scheme "Grey"; the shell's colour schemes and colour chooser
// (colours.h) change it, and the windows of every area read it.
#pragma once

#include <windows.h>

constexpr int COLOUR_COUNT = 42;
struct ColourEntry {
    COLORREF colour;
    HBRUSH brush; // made from the colour by the shell, null until then
};
// Owner: the GUI thread, which changes colours and brushes (the profile reader at start, the
// colour chooser and the preferences window); other threads do not read it.
extern ColourEntry ColourTable[COLOUR_COUNT];

// The names of the 42 colours, by index.
extern const char* const ColourNames[COLOUR_COUNT];
constexpr int COLOUR_LIST_BACKGROUND = 7, COLOUR_LIST_FOREGROUND = 8;
constexpr int COLOUR_LIST_TITLES_BACKGROUND = 13;
constexpr int COLOUR_CONTAINER_FOREGROUND = 28, COLOUR_CONTAINER_BACKGROUND = 29;
