// The print dialog, and the main window's own printing.
#pragma once

#include <windows.h>

#include "printjob.h"

struct Location;

// The print dialog for the owner window (location: the owner's, or null). Returns 1.
int ShowPrintDialog(HWND owner, Location* location);

// The main window's answer to the three messages: its location list.
LRESULT MainPrintMessage(UINT message, PrintJob* job);
