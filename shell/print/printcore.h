// The arithmetic of printing and its preview, without a device: the print time, the codes of
// the band texts, paper names, the cutting of the content into sheets, where each band text
// goes, and the preview's cells and the slice of the content each cell shows.
#pragma once

#include <cstdint>
#include <string>

// The time the band codes read: the operator's local time (the configured offset from UTC,
// as the rest of the display shows times).
struct PrintTime {
    int second, minute, hour;
    int day, month, year; // month 1..12, year in full
    int weekday;          // 0 Sunday .. 6 Saturday
};
// The time utcSeconds (since 1970) shifted by offsetMinutes east of UTC.
PrintTime PrintTimeAt(int64_t utcSeconds, int32_t offsetMinutes);

// What the codes of a band text stand for on one sheet.
struct PrintTextContext {
    const char* queueManager; // null: no location
    const char* location;     // null: no location
    PrintTime time;
    int pagesAcross, pagesDown;
};
// The text with its codes replaced for the sheet (column, row); see the print dialog's fields
// for the codes. A '}' is never copied; "%c{...}" keeps its inside only when code c has a value.
std::string PrintExpandString(const char* text, int column, int row, const PrintTextContext& c);

// The paper name of a printer's paper-size code ("" when it has none).
const char* PrintPaperName(int code);

// The printer's figures in device pixels.
struct PrintFigures {
    int resolutionX, resolutionY; // pixels per inch
    int physicalWidth, physicalHeight;
    int offsetX, offsetY; // the unprintable edge
};
// The working settings, in millimetres (line spacing in percent).
struct PrintSettings {
    int lineSpacing;
    int verticalMargin, horizontalMargin;
    int verticalOverlap, horizontalOverlap;
};
// Clamps: line spacing 0..300, margins at least 0, overlaps 0..200.
void PrintClampSettings(PrintSettings* s);

// The sheets of the content on the printer.
struct PrintSheetLayout {
    int hp, vp; // margins
    int op, oq; // overlaps
    int title, header, footer;
    int width, height; // printable width and height
    int body;          // body height: printable height less header and footer
    int across, down;  // 0 when nothing can be printed
};
PrintSheetLayout PrintLayoutSheets(const PrintFigures& f, const PrintSettings& s, int title,
                                   int header, int footer, int contentWidth, int contentHeight);
// Sheets needed for extent on sheets of size each, each after the first overlapping the one
// before by overlap: the count without overlaps gives the number of overlaps to add.
int PrintSheetCount(int extent, int size, int overlap);

// The paper the preview shows when there is no printer: Letter where the locale's paper size
// (LOCALE_IPAPERSIZE) is "1", else A4; its paper-size code and its size in tenths of a mm.
struct PrintPaper {
    int code;
    int width, height;
};
PrintPaper PrintLocalePaper(const char* localePaperSize);
// The figures of a stand-in for the printer: the paper at the display's resolution, no edge.
PrintFigures PrintPaperFigures(const PrintPaper& paper, int resolutionX, int resolutionY);
// Why the preview shows no sheet, or null when it shows some.
const char* PreviewEmptyReason(const PrintSheetLayout& l, int contentWidth, int contentHeight);

// Where the owner draws its content on sheet (column, row), in device coordinates.
struct PrintBodyPlace {
    int left, top, right, bottom;                 // the job's rectangle
    int clipLeft, clipTop, clipRight, clipBottom; // the printable area
};
PrintBodyPlace PrintBodyOn(const PrintSheetLayout& l, const PrintFigures& f, int column, int row);

// The x of the title's three texts on sheet column of a row of across sheets of width w at x:
// the left text from the first sheet's left edge, the centre text centred on the middle of the
// whole row, the right text ending at the last sheet's right edge.
struct PrintTitleX {
    int left;   // where the left text starts
    int centre; // the centre of the centre text
    int right;  // where the right text ends
};
PrintTitleX PrintTitlePlaces(int column, int across, int x, int w, int overlap);
// The x of a page band's three texts (left, centre, right starts) for their widths.
void PrintBandPlaces(int x, int w, int leftWidth, int centreWidth, int rightWidth, int* left,
                     int* centre, int* right);

// The preview: cell size for the fit (across n > 0, or down m > 0) and the paper aspect.
void PreviewCellSize(int across, int down, int clientWidth, int clientHeight, double aspect,
                     int* cellWidth, int* cellHeight);

// The slice of the display content image cell (column, row) shows, and how much of the body
// rectangle it fills. Display figures: printable width wd, body height bd, title td, overlaps
// ox, oy; content image width iw and height ih; body rectangle width aw and height bh.
struct PreviewSlice {
    bool empty; // the slice lies wholly outside the image: the sheet shows no body
    int srcLeft, srcTop, srcWidth, srcHeight;
    int dstWidth, dstHeight; // of aw and bh: the rest is filled white
};
PreviewSlice PreviewSliceOf(int column, int row, int wd, int bd, int td, int ox, int oy, int iw,
                            int ih, int aw, int bh);
