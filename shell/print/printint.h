// Printing's own state between the print dialog (printdlg.cpp), the measuring, layout and
// drawing of sheets (printdraw.cpp) and the preview window (printprev.cpp). GUI thread only.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "printcore.h"
#include "printdlg.h"
#include "prf.h"
#include "winutil.h"

// A memory device context with the bitmap selected into it.
struct MemoryBitmap {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previous;
    int width, height;
};

// The printer as printing reaches it. The program's own reaches the system's printers; tests
// put a device of their own (a metafile, say) in its place.
struct PrintPrinterInfo {
    HDC dc;               // owned by printing once handed over
    char deviceName[260]; // "" when unknown
    char location[200], comment[200], shareName[200], port[200];
    int paperCode;
    int fromPage, toPage; // 1 and 65535: all pages
};
struct PrintDeviceOps {
    // The default printer, or with setup the system's print dialog over owner: true and the
    // printer, else false and the common dialog's error code (0 when the operator cancelled).
    bool (*findPrinter)(HWND owner, bool setup, PrintPrinterInfo* out, DWORD* error);
    void (*figures)(HDC dc, PrintFigures* out);
    int (*setAbortProc)(HDC dc, ABORTPROC proc);
    int (*startDoc)(HDC dc, const DOCINFOA* info);
    int (*startPage)(HDC dc);
    int (*endPage)(HDC dc);
    int (*endDoc)(HDC dc);
};
extern PrintDeviceOps PrintDevice;
extern const PrintDeviceOps PrintSystemDevice;

enum PrintingFlag { PRINT_IDLE, PRINT_RUNNING, PRINT_CANCELLED };

struct PrintStateRec {
    Location* location;
    HWND dialog, preview, owner;
    bool ready; // the dialog's fields hold their first values
    bool firstOpeningDone;
    // The printer.
    bool printerFetched;
    bool havePrinter;
    DWORD printerError;
    PrintPrinterInfo printer;
    char paperName[40];
    int paperWidth, paperHeight; // tenths of a millimetre
    double aspect;               // height / width
    int largestHMargin, largestVMargin;
    PrintSettings settings;
    PrintFigures figures;
    PrintSheetLayout layout;
    // The content as measured on the printer and on the display.
    int contentWidth, contentHeight, lineHeight;
    int displayWidth, displayHeight, displayLineHeight;
    // Display figures of the layout.
    double scaleX, scaleY;
    int dWidth, dHeight, dBody, dPaperWidth, dPaperHeight, dTitle, dHeader, dFooter, dTotal;
    MemoryBitmap content, titleImage, headerImage, footerImage;
    // The preview.
    int fitAcross, fitDown;
    int clientWidth, clientHeight;
    int windowX, windowY, windowWidth, windowHeight;
    // The preview's place was remembered (x may be 0: a window at the screen's left edge keeps
    // its place too).
    bool windowRemembered;
    int cellWidth, cellHeight;
    ScrollState hScroll, vScroll;
    int dialogWidth, dialogHeight;
    void* ownerState;
    PrintingFlag printing;
    PrintTime time;
    HFONT screenFont, printerFont; // of the print font
    int lastRunPages;              // pages printed by the last run
};
extern PrintStateRec PrintState;

// The print time: now, in the operator's local time.
void PrintTakeTime();
// The band texts' codes for the owner's location and the current layout.
PrintTextContext PrintContext();
// Expands the band's three texts for the sheet into its cache (band->expanded: left, centre,
// right; null when empty or out of storage).
void PrintExpandBand(PrintBand* band, int column, int row);
int PrintBandHeight(PrintBand* band);

// Measures the owner's content on the printer and on the display, and paints the display image.
void PrintMeasure();
// The printer's half of it: the owner measured on the printer's device context.
void PrintMeasurePrinter();
// Lays the content out on sheets (display figures, band images, the preview).
void PrintLayout();
// Prints one sheet; true when it was printed.
bool PrintPage(int column, int row);
// Draws the title or a page band (screen fonts for the preview, else the printer's).
void DrawTitleBand(HDC dc, int column, bool printer, int x, int top, int width, int height,
                   int overlap);
void DrawPageBand(HDC dc, PrintBand* band, bool printer, int x, int top, int width, int height,
                  int column, int row);
bool MakeMemoryBitmap(MemoryBitmap* image, int width, int height);
void FreeMemoryBitmap(MemoryBitmap* image);
void FillFrame(HDC dc, HBRUSH brush, const RECT* outer, const RECT* inner);
// Prints every sheet of the chosen range; the status line of the dialog tells how it went.
// Returns the number of pages printed.
int PrintDocument();
// Sends UM_PRINT_END to the owner and forgets its state.
void PrintEndOwner();
// The status field's text (also kept for the tests).
void PrintStatus(const char* text);
extern char PrintStatusText[200];

// The preview window.
void ShowPrintPreview();
void PreviewLayout();
LRESULT CALLBACK PreviewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
