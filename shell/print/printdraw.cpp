// Printing's drawing side: the owner measured on the printer and on the display, the content
// cut into sheets, the title, header and footer bands, one sheet printed and the whole run of a
// document. GUI thread.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "colours.h"
#include "cs.h"
#include "cstrace.h"
#include "location.h"
#include "printint.h"

// Asks the owner window by message how large its content is, turns the answer into a sheet layout,
// and has the owner draw each sheet through a clip. The steps share PrintState and the bands in
// Profile, so order matters: PrintMeasure fills the content sizes and creates the memory contexts,
// PrintLayout turns those sizes into sheets and display sizes, and PrintDocument walks the
// resulting rows and columns. The owner's own state travels in each job and is taken back after
// each answer, until PrintEndOwner closes the exchange.
PrintStateRec PrintState = {};
char PrintStatusText[200] = "";

namespace {

// The owner's job: cleared, with the factor and the owner's state.
PrintJob PrdxJob(HDC dc) {
    PrintJob job = {};
    job.dc = dc;
    // The setting is a percentage added to normal spacing: 0 gives a factor of 1.0 and 20 gives
    // 1.2.
    job.lineSpacingFactor = (PrintState.settings.lineSpacing + 100) / 100.0;
    job.ownerState = PrintState.ownerState;
    return job;
}

void PrdxSend(UINT message, PrintJob* job) {
    // SendMessage returns only after the owner has handled the message, so a job on the caller's
    // stack can carry the answers back. Without an owner the job stays as it was, and measured
    // sizes remain zero.
    if (PrintState.owner) SendMessageA(PrintState.owner, message, 0, reinterpret_cast<LPARAM>(job));
    // The owner may set or replace its state while answering. Storing it here lets the next
    // PrdxJob hand it back.
    PrintState.ownerState = job->ownerState;
}

// UM_PRINT_PAGE: the owner draws its content of that size with its top-left corner at the
// rectangle's.
void PrdxSendPage(HDC dc, int lineHeight, int width, int height, RECT place) {
    PrintJob job = PrdxJob(dc);
    job.lineHeight = lineHeight;
    job.contentWidth = width;
    job.contentHeight = height;
    job.left = place.left;
    job.top = place.top;
    job.right = place.right;
    job.bottom = place.bottom;
    PrdxSend(UM_PRINT_PAGE, &job);
}

// The band texts of one line, vertically centred, without prefix processing.
void PrdxText(HDC dc, const char* text, int x, int top, int height) {
    if (!text || !text[0]) return;
    // The right edge only has to be far away: the text is left-aligned and unclipped, so callers
    // work out centred and right-aligned starts themselves.
    RECT r = {x, top, x + 32000, top + height};
    DrawTextA(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_NOCLIP | DT_LEFT);
}

int PrdxWidth(HDC dc, const char* text) {
    return text && text[0] ? GetTextWidth(-1, text, dc) : 0;
}

HFONT PrdxBandFont(PrintBand* band, bool printer) {
    return printer ? band->printerFont : band->screenFont;
}

// Selects the band's font and colour and fills the band white; the old font comes back.
HGDIOBJ PrdxBeginBand(HDC dc, PrintBand* band, bool printer, const RECT& r) {
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HFONT font = PrdxBandFont(band, printer);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, band->font.colour);
    SetBkMode(dc, TRANSPARENT);
    return old;
}

// The status line after a sheet that could not be started or finished.
void PrdxPageFailed(int number) {
    char text[100];
    snprintf(text, sizeof(text), "Failed to print page %d (RC %lu)", number, GetLastError());
    PrintStatus(text);
}

} // namespace

void PrintStatus(const char* text) {
    // The text is kept even while no dialog is open, and is cut to 199 characters to fit the
    // buffer. Null becomes an empty line.
    snprintf(PrintStatusText, sizeof(PrintStatusText), "%s", text ? text : "");
    if (PrintState.dialog) SetDlgItemTextA(PrintState.dialog, 103, PrintStatusText);
}

void PrintTakeTime() {
    // The time is stored once and PrintContext reads the stored value, so the sheets expanded
    // after one call show the same time even if printing takes minutes.
    PrintState.time = PrintTimeAt(static_cast<int64_t>(time(nullptr)), Profile.currentTz);
}

PrintTextContext PrintContext() {
    PrintTextContext c = {};
    if (Location* l = PrintState.location) {
        c.queueManager = l->qmName;
        c.location = l->locationName;
    }
    c.time = PrintState.time;
    // The counts come from the layout in PrintState. While PrintLayout is still measuring the
    // bands, these are the counts of the layout before.
    c.pagesAcross = PrintState.layout.across;
    c.pagesDown = PrintState.layout.down;
    return c;
}

// Fills the band's three cached texts for one sheet. A null entry means there is nothing to draw,
// whether the template is missing or expands to nothing; PrintBandHeight and the drawing helpers
// rely on that. The band owns the cached strings.
void PrintExpandBand(PrintBand* band, int column, int row) {
    const char* texts[3] = {band->left, band->center, band->right};
    PrintTextContext context = PrintContext();
    for (int i = 0; i < 3; i++) {
        char*& cache = band->expanded[i];
        if (!texts[i]) {
            if (cache) CSFreeMem(cache);
            cache = nullptr;
            continue;
        }
        std::string text = PrintExpandString(texts[i], column, row, context);
        // Text that does not vary from sheet to sheet keeps its allocation; only a changed text is
        // freed and copied again.
        if (cache && text == cache) continue;
        if (cache) CSFreeMem(cache);
        cache = nullptr;
        if (text.empty()) continue;
        // Out of storage the text is left off this sheet.
        cache = static_cast<char*>(CSGetMem(static_cast<uint32_t>(text.size() + 1)));
        if (cache) memcpy(cache, text.c_str(), text.size() + 1);
    }
}

// A band whose three texts are all empty on the first sheet takes no height at all. Otherwise the
// height is in units of the context measured, printer or display, so it matches the content sizes.
int PrintBandHeight(PrintBand* band) {
    PrintExpandBand(band, 0, 0);
    if (!band->expanded[0] && !band->expanded[1] && !band->expanded[2]) return 0;
    // Without a printer the preview's sheets are measured on the display, in screen fonts.
    HDC dc = PrintState.printer.dc ? PrintState.printer.dc : PrintState.content.dc;
    if (!dc) return 0;
    HFONT font = PrintState.printer.dc ? band->printerFont : band->screenFont;
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    // The margin is a percentage on top of the font height: a margin of 50 with a 40-unit font
    // gives 150 * 40 / 100 = 60.
    return (band->margin + 100) * (tm.tmAscent + tm.tmDescent) / 100;
}

// Makes sure the image can hold the size, keeping a bitmap that is already large enough in both
// directions, so the stored size may exceed the one asked for. A replacement gets exactly the
// requested size: 800 by 600 asked for 900 by 100 becomes 900 by 100. Replacing loses the old
// picture.
bool MakeMemoryBitmap(MemoryBitmap* image, int width, int height) {
    if (!image->dc) return false;
    if (image->bitmap && image->width >= width && image->height >= height) return true;
    // The bitmap is made compatible with the display, not with the memory context, because a new
    // memory context holds a monochrome bitmap and would yield another one.
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) {
        ShowLastError("CreateDC(DISPLAY) 2 failed");
        return false;
    }
    if (image->bitmap) {
        // A bitmap cannot be deleted while it is selected into a context, so the previous one goes
        // back in first.
        SelectObject(image->dc, image->previous);
        DeleteObject(image->bitmap);
        image->bitmap = nullptr;
    }
    HBITMAP bitmap =
        CreateCompatibleBitmap(display, width > 0 ? width : 1, height > 0 ? height : 1);
    DeleteDC(display);
    if (!bitmap) {
        ShowLastError("CreateCompatibleBitmap(DISPLAY) failed");
        // With no bitmap and a zero size, the next call tries again instead of reusing anything.
        image->width = image->height = 0;
        return false;
    }
    image->bitmap = bitmap;
    image->previous = SelectObject(image->dc, bitmap);
    image->width = width;
    image->height = height;
    return true;
}

void FreeMemoryBitmap(MemoryBitmap* image) {
    if (image->dc) {
        if (image->bitmap) SelectObject(image->dc, image->previous);
        DeleteDC(image->dc);
    }
    if (image->bitmap) DeleteObject(image->bitmap);
    *image = {};
}

// The four strips do not overlap: top and bottom run the full width, left and right fill only the
// height between them. With outer 0,0,100,80 and inner 10,20,90,60 the top is 0 to 20, the bottom
// 60 to 80, and the sides are 10 wide. Strips without area are skipped.
void FillFrame(HDC dc, HBRUSH brush, const RECT* outer, const RECT* inner) {
    RECT strips[4] = {
        {outer->left, outer->top, outer->right, inner->top},
        {outer->left, inner->bottom, outer->right, outer->bottom},
        {outer->left, inner->top, inner->left, inner->bottom},
        {inner->right, inner->top, outer->right, inner->bottom},
    };
    for (RECT& r : strips)
        if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
}

void PrintMeasurePrinter() {
    PrintStateRec& s = PrintState;
    HDC printer = s.printer.dc;
    if (!printer) return;
    PrintJob job = PrdxJob(printer);
    // The owner may select fonts or change modes while measuring. Saving before the font is
    // selected lets RestoreDC undo both its changes and ours.
    int saved = SaveDC(printer);
    if (s.printerFont) SelectObject(printer, s.printerFont);
    PrdxSend(UM_PRINT_MEASURE, &job);
    s.contentWidth = job.contentWidth;
    s.contentHeight = job.contentHeight;
    s.lineHeight = job.lineHeight;
    RestoreDC(printer, saved);
}

void PrintMeasure() {
    PrintStateRec& s = PrintState;
    PrintMeasurePrinter();
    MemoryBitmap* images[4] = {&s.content, &s.titleImage, &s.headerImage, &s.footerImage};
    // The memory contexts are created on the first call and kept for later ones; only the bitmaps
    // change size.
    if (!s.content.dc) {
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        if (!display) {
            ShowLastError("CreateDC(DISPLAY) 1 failed");
            return;
        }
        for (MemoryBitmap* image : images) {
            image->dc = CreateCompatibleDC(display);
            if (!image->dc) {
                ShowLastError("CreateCompatibleDC(DISPLAY) failed");
                DeleteDC(display);
                return;
            }
        }
        DeleteDC(display);
    }
    HDC dc = s.content.dc;
    HGDIOBJ old = s.screenFont ? SelectObject(dc, s.screenFont) : nullptr;
    PrintJob job = PrdxJob(dc);
    PrdxSend(UM_PRINT_MEASURE, &job);
    s.displayWidth = job.contentWidth;
    s.displayHeight = job.contentHeight;
    s.displayLineHeight = job.lineHeight;
    // Without a printer the display stands in for it.
    if (!s.printer.dc) {
        // Equal content and display sizes make both scales in PrintLayout come out as 1.
        s.contentWidth = s.displayWidth;
        s.contentHeight = s.displayHeight;
        s.lineHeight = s.displayLineHeight;
    }
    if (MakeMemoryBitmap(&s.content, s.displayWidth, s.displayHeight)) {
        // The whole bitmap is cleared, not just the content's area, since a reused bitmap can be
        // larger and still show an earlier, bigger picture.
        RECT all = {0, 0, s.content.width, s.content.height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PrdxSendPage(dc, s.displayLineHeight, s.displayWidth, s.displayHeight,
                     {0, 0, s.displayWidth, s.displayHeight});
    }
    if (old) SelectObject(dc, old);
}

// Needs the sizes from PrintMeasure. Band heights come first because they reduce what a sheet can
// hold, and the display sizes must be set before PreviewLayout and the band bitmaps use them.
void PrintLayout() {
    PrintStateRec& s = PrintState;
    if (s.printer.dc) PrintDevice.figures(s.printer.dc, &s.figures);
    int title = PrintBandHeight(&Profile.bands[PRINT_TITLE]);
    int header = PrintBandHeight(&Profile.bands[PRINT_HEADER]);
    int footer = PrintBandHeight(&Profile.bands[PRINT_FOOTER]);
    s.layout = PrintLayoutSheets(s.figures, s.settings, title, header, footer, s.contentWidth,
                                 s.contentHeight);
    const PrintSheetLayout& l = s.layout;
    // No sheet fits in one direction, so the preview gets a fixed sheet size with empty bands and
    // body.
    if (!l.across || !l.down) {
        s.dWidth = s.dHeight = 1000;
        s.dBody = s.dTitle = s.dHeader = s.dFooter = s.dTotal = 0;
    } else {
        // Scales convert printer units to display units: content 4800 wide on the printer and 1200
        // on the display gives 0.25, so a sheet of 4503 becomes 1125, cut down from 1125.75.
        s.scaleX = static_cast<double>(s.displayWidth) / s.contentWidth;
        s.scaleY = static_cast<double>(s.displayHeight) / s.contentHeight;
        s.dWidth = static_cast<int>(l.width * s.scaleX);
        s.dHeight = static_cast<int>(l.height * s.scaleY);
        s.dBody = static_cast<int>(l.body * s.scaleY);
        s.dPaperWidth = static_cast<int>(s.figures.physicalWidth * s.scaleX);
        s.dPaperHeight = static_cast<int>(s.figures.physicalHeight * s.scaleY);
        s.dTitle = static_cast<int>(l.title * s.scaleY);
        s.dHeader = static_cast<int>(l.header * s.scaleY);
        s.dFooter = static_cast<int>(l.footer * s.scaleY);
        // Scaled from the full width so that rounding does not add up: three sheets of 4503 at
        // 0.25 give 3377, while three times 1125 would give 3375.
        s.dTotal = static_cast<int>(l.across * l.width * s.scaleX);
    }
    PreviewLayout();
    MakeMemoryBitmap(&s.titleImage, s.dWidth, s.dTitle);
    MakeMemoryBitmap(&s.headerImage, s.dWidth, s.dHeader);
    MakeMemoryBitmap(&s.footerImage, s.dWidth, s.dFooter);
    if (s.preview) InvalidateRect(s.preview, nullptr, FALSE);
}

void DrawTitleBand(HDC dc, int column, bool printer, int x, int top, int width, int height,
                   int overlap) {
    PrintBand* band = &Profile.bands[PRINT_TITLE];
    PrintExpandBand(band, column, 0);
    RECT r = {x, top, x + width, top + height};
    HGDIOBJ old = PrdxBeginBand(dc, band, printer, r);
    // The places are anchors for the title over the whole row of sheets, not text starts. The
    // centre text therefore moves left by half its width and the right text by its full width: a
    // 120-wide text centred at 500 starts at 440.
    PrintTitleX at = PrintTitlePlaces(column, PrintState.layout.across, x, width, overlap);
    PrdxText(dc, band->expanded[0], at.left, top, height);
    PrdxText(dc, band->expanded[1], at.centre - PrdxWidth(dc, band->expanded[1]) / 2, top, height);
    PrdxText(dc, band->expanded[2], at.right - PrdxWidth(dc, band->expanded[2]), top, height);
    if (old) SelectObject(dc, old);
}

void DrawPageBand(HDC dc, PrintBand* band, bool printer, int x, int top, int width, int height,
                  int column, int row) {
    PrintExpandBand(band, column, row);
    RECT r = {x, top, x + width, top + height};
    HGDIOBJ old = PrdxBeginBand(dc, band, printer, r);
    int left, centre, right;
    // Unlike the title, the texts are placed within this one sheet, and the widths go in, so the
    // results are already starting points.
    PrintBandPlaces(x, width, PrdxWidth(dc, band->expanded[0]), PrdxWidth(dc, band->expanded[1]),
                    PrdxWidth(dc, band->expanded[2]), &left, &centre, &right);
    PrdxText(dc, band->expanded[0], left, top, height);
    PrdxText(dc, band->expanded[1], centre, top, height);
    PrdxText(dc, band->expanded[2], right, top, height);
    if (old) SelectObject(dc, old);
}

bool PrintPage(int column, int row) {
    PrintStateRec& s = PrintState;
    const PrintSheetLayout& l = s.layout;
    const PrintFigures& f = s.figures;
    HDC dc = s.printer.dc;
    // Sheets are numbered from 1 along each row: with three across, column 2 of row 1 is 1 * 3 + 2
    // + 1 = 6.
    int number = row * l.across + column + 1;
    char text[100];
    if (PrintDevice.startPage(dc) <= 0) {
        PrdxPageFailed(number);
        return false;
    }
    int saved = SaveDC(dc);
    if (s.printerFont) SelectObject(dc, s.printerFont);
    int t = row == 0 ? l.title : 0;
    PrintBodyPlace place = PrintBodyOn(l, f, column, row);
    HRGN clip = CreateRectRgn(place.clipLeft, place.clipTop, place.clipRight, place.clipBottom);
    // The owner draws its entire content for every sheet, shifted to suit; the clip lets only this
    // sheet's part through. Windows keeps its own copy of the region, so ours can be deleted
    // later.
    SelectClipRgn(dc, clip);
    SetTextColor(dc, ColourTable[25].colour);
    PrdxSendPage(dc, s.lineHeight, s.contentWidth, s.contentHeight,
                 {place.left, place.top, place.right, place.bottom});
    RestoreDC(dc, saved);
    // The bands lie outside the body's rectangle, so no clip may remain when they are drawn.
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    // Layout positions are shifted by the figures' offset to get device positions: 300 with an
    // offset of 100 is drawn at 200.
    int x = l.hp - f.offsetX;
    if (row == 0 && l.title > 0)
        DrawTitleBand(dc, column, true, x, l.vp - f.offsetY, l.width, l.title, l.op);
    if (l.header > 0)
        DrawPageBand(dc, &Profile.bands[PRINT_HEADER], true, x, l.vp + t - f.offsetY, l.width,
                     l.header, column, row);
    // The footer belongs to the same sheet as the header.
    if (l.footer > 0)
        DrawPageBand(dc, &Profile.bands[PRINT_FOOTER], true, x,
                     l.vp + l.header + l.body - f.offsetY, l.width, l.footer, column, row);
    if (PrintDevice.endPage(dc) <= 0) {
        // A sheet the printer could not finish is not reported as printed.
        PrdxPageFailed(number);
        return false;
    }
    snprintf(text, sizeof(text), "Printed page %d", number);
    PrintStatus(text);
    return true;
}

// Returns the number of sheets finished, 0 without a printer or when the document cannot start.
// With three across and pages 4 to 5, row 0 is skipped and the first two sheets of row 1 are
// printed, giving 2.
int PrintDocument() {
    PrintStateRec& s = PrintState;
    HDC dc = s.printer.dc;
    if (!dc) return 0;
    DOCINFOA info = {};
    info.cbSize = sizeof(info);
    info.lpszDocName = "RT58 Print";
    char text[100];
    int printed = 0;
    if (PrintDevice.startDoc(dc, &info) <= 0) {
        // Nothing was started: no page goes to the printer.
        snprintf(text, sizeof(text), "Can't initialise printer (RC %lu)", GetLastError());
        PrintStatus(text);
        return 0;
    }
    bool failed = false;
    for (int row = 0; row < s.layout.down && !failed; row++)
        for (int column = 0; column < s.layout.across && !failed; column++) {
            int number = row * s.layout.across + column + 1;
            if (number < s.printer.fromPage || number > s.printer.toPage) continue;
            // Cancelling is noticed between sheets, never within one. It ends both loops just as a
            // failed sheet does, and the document is still closed below.
            if (s.printing == PRINT_CANCELLED || !PrintPage(column, row))
                failed = true;
            else
                printed++;
        }
    PrintDevice.endDoc(dc);
    if (s.printing == PRINT_CANCELLED) PrintStatus("Printing cancelled");
    return printed;
}

// Sends the owner its state one last time and then forgets it. It bypasses PrdxSend, which would
// store whatever the owner left in the job.
void PrintEndOwner() {
    PrintJob job = {};
    job.ownerState = PrintState.ownerState;
    if (PrintState.owner)
        SendMessageA(PrintState.owner, UM_PRINT_END, 0, reinterpret_cast<LPARAM>(&job));
    PrintState.ownerState = nullptr;
}
