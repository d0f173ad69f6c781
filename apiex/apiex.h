// The API exerciser: windows of class "APIEX" in which an operator composes one middleware call
// at a time, issues it on the window's own worker thread and reads every output back.
#pragma once

#include <windows.h>

// Opens an exerciser window; rectangle is its placement (a width or height of 0 becomes 700;
// the position is taken only by the first window open). Null when it could not be created.
HWND ApiExCreateWindow(HINSTANCE instance, const RECT* rectangle);
// The program's fonts or colour table changed (each null when unchanged): the open exercisers
// take the dialog font and the colours (the table of 42 colours with their brushes).
void ApiExSetFontColours(HFONT dataFont, HFONT dialogFont, const void* colours);
// Whether opening a queue from an exerciser browses its messages: the shell's double-click
// preference, reversed while Alt is held. Until the shell sets it (ShellInstallHooks, before
// the first window exists) a queue's own dialog opens. Owner: the GUI thread.
extern bool (*ApiExDoubleClickBrowses)();
