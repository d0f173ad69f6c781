// The arithmetic of printing as pure functions: the band codes on a fixed print time, the local
// time they read, paper names, the sheets the content is cut into, where the band texts go and
// the preview's cells and slices.
#include <gtest/gtest.h>

#include "printcore.h"

namespace {

// 2026-12-22 09:05:07 UTC, a Tuesday.
constexpr int64_t SHEET_TIME = 1797930307;

PrintTextContext Context(const char* qm = "QM1", const char* location = "The local one") {
    PrintTextContext c{};
    c.queueManager = qm;
    c.location = location;
    c.time = PrintTimeAt(SHEET_TIME, 0);
    c.pagesAcross = 3;
    c.pagesDown = 4;
    return c;
}

TEST(PrintExpand, CodesConditionsAndPlainText) {
    struct Case {
        const char* text;
        bool location;
        int column, row;
        const char* expected;
    } cases[] = {
        {"%T", true, 0, 0, "09:05"},
        {"%TT", true, 0, 0, "09:05:07"},
        {"%d %dd", true, 0, 0, "Tue Tuesday"},
        {"%D %DD", true, 0, 0, "22 22nd"},
        {"%M %MM %MMM", true, 0, 0, "12 Dec December"},
        {"%Y %YY", true, 0, 0, "26 2026"},
        {"Page %n of %N", true, 2, 1, "Page 6 of 12"},
        {"%m on %l", true, 0, 0, "QM1 on The local one"},
        {"%m{Queue manager: %m}", true, 0, 0, "Queue manager: QM1"},
        {"%m{Queue manager: %m}", false, 0, 0, ""},
        {"[%m]", false, 0, 0, "[]"},
        {"a%m{b}c", false, 0, 0, "ac"},
        {"%m{unclosed", false, 0, 0, ""},
        {"%x stays, 100% too", true, 0, 0, "%x stays, 100% too"},
        {"%", true, 0, 0, "%"},
        {"no } braces {", true, 0, 0, "no  braces {"},
    };
    for (const Case& c : cases) {
        PrintTextContext context = c.location ? Context() : Context(nullptr, nullptr);
        EXPECT_EQ(PrintExpandString(c.text, c.column, c.row, context), c.expected) << c.text;
    }
}

TEST(PrintExpand, OrdinalDaysAndTheOperatorsLocalTime) {
    struct Case {
        int day;
        const char* expected;
    } days[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
                {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {31, "31st"}};
    PrintTextContext c = Context();
    for (const Case& d : days) {
        c.time.day = d.day;
        EXPECT_EQ(PrintExpandString("%DD", 0, 0, c), d.expected) << d.day;
    }
    // The sheet shows the operator's time: five hours west of UTC it is 04:05 on the same day;
    // an offset across midnight changes the date and the weekday too.
    PrintTime west = PrintTimeAt(SHEET_TIME, -300);
    EXPECT_EQ(west.hour, 4);
    EXPECT_EQ(west.minute, 5);
    EXPECT_EQ(west.day, 22);
    PrintTime east = PrintTimeAt(SHEET_TIME, 15 * 60);
    EXPECT_EQ(east.hour, 0);
    EXPECT_EQ(east.day, 23);
    EXPECT_EQ(east.weekday, 3);
    PrintTime epoch = PrintTimeAt(0, 0);
    EXPECT_EQ(epoch.year, 1970);
    EXPECT_EQ(epoch.weekday, 4);
}

TEST(PrintPaper, NamesByCode) {
    EXPECT_STREQ(PrintPaperName(9), "A4");
    EXPECT_STREQ(PrintPaperName(1), "Letter");
    EXPECT_STREQ(PrintPaperName(46), "15x11");
    EXPECT_STREQ(PrintPaperName(19), "") << "a code without a name";
}

TEST(PrintLayout, SheetsAcrossAndDown) {
    struct Case {
        int extent, size, overlap, sheets;
    } cases[] = {
        // (extent + n x overlap + size - 1) / size, n the count without overlaps.
        {500, 1000, 20, 1},  // narrower than a sheet by more than the overlap
        {980, 1000, 20, 1},  // narrower by the overlap exactly
        {990, 1000, 20, 2},  // narrower than a sheet, but by less than the overlap
        {1000, 1000, 20, 2}, // exactly one sheet: its overlap needs a second
        {1920, 1000, 50, 3}, // two sheets estimated, two overlaps added
        {1950, 1000, 50, 3},
        {1900, 1000, 50, 2},
        {1981, 1000, 20, 3},
        {2000, 1000, 20, 3}, // exactly two sheets wide: the overlap needs a third
        {2000, 1000, 0, 2},
        {0, 1000, 20, 0},
        {3000, 1000, 1000, 6}, // an overlap as wide as the sheet: the first count's estimate
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrintSheetCount(c.extent, c.size, c.overlap), c.sheets) << c.extent;

    // A4 at 96 pixels an inch, 10 mm margins, 5 mm overlaps.
    PrintFigures f{96, 96, 794, 1123, 0, 0};
    PrintSettings s{50, 10, 10, 5, 5};
    PrintSheetLayout l = PrintLayoutSheets(f, s, 30, 20, 20, 1400, 3000);
    EXPECT_EQ(l.hp, 37);
    EXPECT_EQ(l.vp, 37);
    EXPECT_EQ(l.op, 18);
    EXPECT_EQ(l.width, 794 - 74);
    EXPECT_EQ(l.body, 1123 - 74 - 40);
    EXPECT_EQ(l.across, PrintSheetCount(1400, l.width, l.op));
    EXPECT_EQ(l.down, PrintSheetCount(3000 + 30, l.body, l.oq)) << "the title takes room once";

    // Margins larger than half the sheet, and content of no size: no sheets.
    PrintSettings wide{50, 200, 200, 5, 5};
    EXPECT_EQ(PrintLayoutSheets(f, wide, 0, 0, 0, 100, 100).across, 0);
    EXPECT_EQ(PrintLayoutSheets(f, s, 0, 0, 0, 0, 100).down, 0);

    PrintSettings odd{400, -3, -1, 250, -9};
    PrintClampSettings(&odd);
    EXPECT_EQ(odd.lineSpacing, 300);
    EXPECT_EQ(odd.verticalMargin, 0);
    EXPECT_EQ(odd.verticalOverlap, 200);
    EXPECT_EQ(odd.horizontalOverlap, 0);
}

TEST(PrintLayout, BodyOfEachSheetContinuesLessTheOverlap) {
    PrintFigures f{100, 100, 1000, 1400, 10, 12};
    PrintSheetLayout l{};
    l.hp = 50, l.vp = 60, l.op = 20, l.oq = 30, l.title = 40, l.header = 25, l.footer = 25;
    l.width = 900, l.height = 1280, l.body = 1230, l.across = 2, l.down = 3;
    PrintBodyPlace first = PrintBodyOn(l, f, 0, 0);
    EXPECT_EQ(first.left, 40);
    EXPECT_EQ(first.top, 60 + 25 + 40 - 12) << "below the title and the header";
    EXPECT_EQ(first.clipRight, 1000 - 50 - 10);
    PrintBodyPlace second = PrintBodyOn(l, f, 1, 1);
    EXPECT_EQ(second.left, 40 - (900 - 20));
    EXPECT_EQ(second.top, first.top - (1230 - 30));
    // The second row starts where the first ended, less the overlap: the first row shows the
    // body less the title.
    int firstRowEnd = (l.vp + l.header + l.body - f.offsetY) - first.top;
    int secondRowStart = (l.vp + l.header - f.offsetY) - second.top;
    EXPECT_EQ(secondRowStart, firstRowEnd - l.oq);
}

TEST(PrintLayout, TitleAndBandTextPlaces) {
    // Three sheets of 900 pixels overlapping by 20: the row is 2660 pixels wide.
    for (int column = 0; column < 3; column++) {
        PrintTitleX t = PrintTitlePlaces(column, 3, 50, 900, 20);
        EXPECT_EQ(t.left, 50 - column * 880) << "the first sheet's left edge";
        EXPECT_EQ(t.left + 2660, t.right) << "the last sheet's right edge";
        EXPECT_EQ(t.centre, t.left + 1330) << "the middle of the whole row";
    }
    // The half-integer factor: two sheets, column 0, overlap 15 gives trunc(-0.5 x 15) = -7.
    EXPECT_EQ(PrintTitlePlaces(0, 2, 0, 100, 15).centre, 100 - 7);

    int left, centre, right;
    PrintBandPlaces(10, 600, 100, 80, 120, &left, &centre, &right);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(centre, 10 + 300 - 40);
    EXPECT_EQ(right, 610 - 120);
    // Texts too wide for the band follow each other instead of overlapping.
    PrintBandPlaces(0, 300, 200, 100, 100, &left, &centre, &right);
    EXPECT_EQ(centre, 200);
    EXPECT_EQ(right, 300);
    PrintBandPlaces(0, 300, 250, 0, 100, &left, &centre, &right);
    EXPECT_EQ(right, 250) << "after the left text when there is no centre text";
}

// Without a printer the preview shows the locale's paper at the display's resolution; with no
// sheet to show it says why.
TEST(PrintLayout, ThePaperWithoutAPrinterAndWhyNothingShows) {
    struct Case {
        const char* locale;
        int code, width, height;
    } cases[] = {{"1", 1, 2159, 2794}, {"9", 9, 2100, 2970}, {"5", 9, 2100, 2970}, {"", 9, 2100, 2970}};
    for (const Case& c : cases) {
        PrintPaper p = PrintLocalePaper(c.locale);
        EXPECT_EQ(p.code, c.code) << c.locale;
        EXPECT_EQ(p.width, c.width) << c.locale;
        EXPECT_EQ(p.height, c.height) << c.locale;
    }
    PrintFigures f = PrintPaperFigures(PrintLocalePaper("9"), 96, 96);
    EXPECT_EQ(f.physicalWidth, 793);
    EXPECT_EQ(f.physicalHeight, 1122);
    EXPECT_EQ(f.offsetX, 0);
    PrintSettings s{50, 10, 10, 5, 5};
    PrintSheetLayout sheets = PrintLayoutSheets(f, s, 0, 0, 0, 1400, 3000);
    EXPECT_EQ(PreviewEmptyReason(sheets, 1400, 3000), nullptr);
    EXPECT_STREQ(PreviewEmptyReason(PrintLayoutSheets(f, s, 0, 0, 0, 0, 0), 0, 0),
                 "There is nothing to print in this window.");
    PrintSettings wide{50, 200, 200, 5, 5};
    EXPECT_STREQ(PreviewEmptyReason(PrintLayoutSheets(f, wide, 0, 0, 0, 100, 100), 100, 100),
                 "The margins leave no room on the sheet.");
}

TEST(PreviewLayout, CellsAndSlices) {
    int w = 0, h = 0;
    PreviewCellSize(2, 0, 800, 600, 1.414, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 565);
    PreviewCellSize(0, 2, 800, 600, 1.5, &w, &h);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(w, 200);

    // Display figures: printable width 300, body 400, title 50, overlaps 10 and 20; an image of
    // 550 x 900 shown in bodies of 150 x 200.
    PreviewSlice first = PreviewSliceOf(0, 0, 300, 400, 50, 10, 20, 550, 900, 150, 200);
    EXPECT_FALSE(first.empty);
    EXPECT_EQ(first.srcTop, 0);
    EXPECT_EQ(first.srcHeight, 350) << "the first row's body holds the title";
    PreviewSlice below = PreviewSliceOf(0, 1, 300, 400, 50, 10, 20, 550, 900, 150, 200);
    EXPECT_EQ(below.srcTop, 400 - 20 - 50) << "continues less the overlap, no title";
    EXPECT_EQ(below.srcHeight, 400);
    PreviewSlice right = PreviewSliceOf(1, 0, 300, 400, 50, 10, 20, 550, 900, 150, 200);
    EXPECT_EQ(right.srcLeft, 290);
    EXPECT_EQ(right.srcWidth, 260) << "cut at the image's right edge";
    EXPECT_EQ(right.dstWidth, 130) << "and drawn in that share of the body";
    PreviewSlice last = PreviewSliceOf(0, 2, 300, 400, 50, 10, 20, 550, 900, 150, 200);
    EXPECT_EQ(last.srcTop, 710);
    EXPECT_EQ(last.srcHeight, 190);
    EXPECT_EQ(last.dstHeight, 95);
    PreviewSlice outside = PreviewSliceOf(2, 0, 300, 400, 50, 10, 20, 550, 900, 150, 200);
    EXPECT_TRUE(outside.empty) << "wholly right of the image";
}

} // namespace
