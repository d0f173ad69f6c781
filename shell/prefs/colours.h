// The display colours: the table of 42 named colours with their brushes (colourtab.h), the
// built-in schemes, the colour chooser and the carrying of changes into the open windows.
#pragma once

#include <windows.h>
#include <cstdint>

#include "colourtab.h"

// The built-in colour schemes.
struct ColourScheme {
    const char* name;
    COLORREF colours[COLOUR_COUNT];
};
extern ColourScheme ColourSchemes[]; // the "Windows Scheme" entry is filled from the system
extern const int ColourSchemeCount;
// The scheme whose colours are read from the system each time the chooser opens.
constexpr int WINDOWS_SCHEME = 3;

// The scheme of that exact name, or null.
const ColourScheme* FindColourScheme(const char* name);
// Reads the "Windows Scheme" colours, and those of "Grey" that are the system's, from the system.
void ColourReadSystemScheme();
// Makes every colour's brush anew from its colour.
void ColourMakeBrushes();
// The location view takes the container colours.
void ColourViewApply();
// A container pane of an object dialog takes the list's colours and makes its brushes and
// pens anew: when it is made, and after every change of the colours.
void ColourContainerPane(HWND container);

// The colour chooser (menu command 584): opens it, or focuses the open one.
HWND ShowColoursDialog();
extern HWND ColoursWindow; // GUI thread
INT_PTR CALLBACK ColoursDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ColourListSelChange(HWND list);
constexpr UINT UM_COLOURS_SELCHANGE = 11360;

// The selection rule of the chooser's list as pure logic: selected holds the items' selection
// (after the click), flags the remembered selection by colour index, indexOf the colour index
// of each item and colours the working colours. Alt widens the change to every item of the same
// colour (Shift adds to the selection). Returns the changed item, or -1.
int ColourSelectionRule(bool* selected, bool* flags, const int* indexOf, int count,
                        const COLORREF* colours, bool alt, bool shift);

// Carries changes into every open object dialog, the network window and the exercisers.
void PCFRefreshAllDialogs(bool move, bool colours, bool recalcSizes, bool redrawFrame,
                          bool toolbar);
// The debug "Write" button's file.
extern const char* ColourSchemeFile;
// Appends the colours to the file as a scheme table; false when it cannot be opened.
bool ColourWriteScheme(const char* path, const COLORREF* colours);
