// What the location view needs of the rest of the program when the information refresh
// benchmark runs it on its own: the program's state words, and the menu, font, colour and error
// calls the view makes, and the status line it brings up to date, which have nothing to do
// there.
#include <windows.h>

#include "colours.h"
#include "shell.h"
#include "winutil.h"

int LoopEnded = 0;
HBRUSH ViewBrushes[8] = {};

void MainMenuInit() {}
void SetWindowFontAll(const FontSpec*, HWND) {}
void ShowLastError(const char*) {}
void ColourViewApply() {}
void ShowStatusText(int) {}
