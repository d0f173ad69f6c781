// The arithmetic of printing and its preview (printcore.h): pure functions, no device.
#include "printcore.h"

#include <cstdio>
#include <cstring>

namespace {

// Both day tables start at Sunday because PrintTimeAt numbers weekdays 0 for Sunday to 6 for
// Saturday, and PrcxCode uses that number as the index.
const char* const PrcxShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const PrcxLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
// The month tables are indexed by the month less one, so March (3) is entry 2.
const char* const PrcxShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const PrcxLongMonths[12] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

struct PrcxPaper {
    int code;
    const char* name;
};
// Entries are found by comparing codes, not by position, so gaps such as 18 to 24 do no harm. The
// null name ends the scan in PrintPaperName and must stay last.
const PrcxPaper PrcxPapers[] = {
    {1, "Letter"},
    {2, "Letter Small"},
    {3, "Tabloid"},
    {4, "Ledger"},
    {5, "Legal"},
    {6, "Statement"},
    {7, "Executive"},
    {8, "A3"},
    {9, "A4"},
    {10, "A4 Small"},
    {11, "A5"},
    {12, "B4"},
    {13, "B5"},
    {14, "Folio"},
    {15, "Quarto"},
    {16, "10x14"},
    {17, "11x17"},
    {18, "Note"},
    {24, "C Sheet"},
    {25, "D Sheet"},
    {26, "E Sheet"},
    {39, "Fanfold US"},
    {40, "Fanfold German"},
    {41, "Fanfold LGL German"},
    {44, "9x11"},
    {45, "10x11"},
    {46, "15x11"},
    {0, nullptr},
};

// Days from 1970-01-01 to the civil date (proleptic Gregorian), and back.
void PrcxCivil(int64_t days, int* year, int* month, int* day) {
    // The shift moves day 0 to 1 March of year 0. With years starting in March, a leap day is the
    // last day of its year and the month lengths follow one formula.
    days += 719468;
    // 400 Gregorian years are 146097 days. Division truncates towards zero, so a negative count is
    // lowered first to round down: -1 gives era -1, not 0.
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    // The year within the era, 0 to 399: the leap days are taken out before dividing by 365.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. For 1970-01-01 the day of the year is 306, so mp is 1532 / 153
    // = 10, which becomes month 1, day 1, and the year moves on from 1969 to 1970.
    int64_t mp = (5 * doy + 2) / 153;
    *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(y + (*month <= 2 ? 1 : 0));
}

// 11, 12 and 13 are not listed with the other days and so get "th".
const char* PrcxOrdinal(int day) {
    if (day == 1 || day == 21 || day == 31) return "st";
    if (day == 2 || day == 22) return "nd";
    if (day == 3 || day == 23) return "rd";
    return "th";
}

// The value of the code at text (after its '%'); false when the code has no value. *used is
// the code's length; 0 when text holds no code.
bool PrcxCode(const char* text, int column, int row, const PrintTextContext& c, std::string* out,
              int* used) {
    // Holds the short formatted values only. The 'm' and 'l' texts go straight into *out, as their
    // length has no bound here.
    char buffer[40];
    const PrintTime& t = c.time;
    // Counts the repeated letter up to the longest form of the code. In "ddd" the code takes two
    // letters and the third stays as ordinary text.
    auto count = [&](char letter, int most) {
        int n = 0;
        while (n < most && text[n] == letter)
            n++;
        return n;
    };
    *used = 0;
    out->clear();
    switch (text[0]) {
    case 'm':
    case 'l': {
        *used = 1;
        const char* value = text[0] == 'm' ? c.queueManager : c.location;
        // *used is already 1 here, so the caller still steps over the code and can drop the group
        // in braces behind it.
        if (!value) return false;
        *out = value;
        return true;
    }
    // The double remainder brings a negative weekday into range too: -1 gives 6, Saturday.
    case 'd':
        *used = count('d', 2);
        *out = (*used == 2 ? PrcxLongDays : PrcxShortDays)[(t.weekday % 7 + 7) % 7];
        return true;
    case 'D':
        *used = count('D', 2);
        snprintf(buffer, sizeof(buffer), "%d%s", t.day, *used == 2 ? PrcxOrdinal(t.day) : "");
        break;
    case 'M': {
        *used = count('M', 3);
        // A month outside 1..12 falls back to the first name so that the tables are not overrun;
        // the numeric form prints the month as it is.
        int m = t.month >= 1 && t.month <= 12 ? t.month - 1 : 0;
        if (*used == 1)
            snprintf(buffer, sizeof(buffer), "%d", t.month);
        else
            snprintf(buffer, sizeof(buffer), "%s",
                     (*used == 2 ? PrcxShortMonths : PrcxLongMonths)[m]);
        break;
    }
    case 'Y':
        *used = count('Y', 2);
        if (*used == 2)
            snprintf(buffer, sizeof(buffer), "%d", t.year);
        else
            snprintf(buffer, sizeof(buffer), "%2.2d", t.year - 2000);
        break;
    case 'T':
        *used = count('T', 2);
        if (*used == 2)
            snprintf(buffer, sizeof(buffer), "%2.2d:%2.2d:%2.2d", t.hour, t.minute, t.second);
        else
            snprintf(buffer, sizeof(buffer), "%2.2d:%2.2d", t.hour, t.minute);
        break;
    case 'n':
        *used = 1;
        // Sheets are numbered from 1 along each row, then down: with 3 across, column 2 of row 1
        // is 3 * 1 + 2 + 1 = 6.
        snprintf(buffer, sizeof(buffer), "%d", c.pagesAcross * row + column + 1);
        break;
    case 'N':
        *used = 1;
        snprintf(buffer, sizeof(buffer), "%d", c.pagesAcross * c.pagesDown);
        break;
    default:
        // *used stays 0, which tells the caller this is no code at all. A '%' at the very end of
        // the text also comes here.
        return false;
    }
    *out = buffer;
    return true;
}

// Cuts a slice from start of size at the image's limit; false when nothing is left.
bool PrcxTrim(int start, int* size, int limit, int body, int* shown) {
    // The part that reaches past the limit. With start 80, size 50, limit 100 and body 500 it is
    // 30, so 20 remain and 20 / 50 of the body, 200, is shown. The size must be positive, as it is
    // a divisor.
    int e = start + *size - limit;
    // A slice that fits leaves *shown alone, so the caller sets it to the full body beforehand.
    if (e <= 0) return true;
    if (e >= *size) return false;
    *shown = static_cast<int>(static_cast<double>(*size - e) / *size * body);
    *size -= e;
    return true;
}

} // namespace

PrintTime PrintTimeAt(int64_t utcSeconds, int32_t offsetMinutes) {
    int64_t s = utcSeconds + static_cast<int64_t>(offsetMinutes) * 60;
    // Rounds down for times before 1970 as well: -1 second is day -1 with 86399 seconds in it,
    // 23:59:59.
    int64_t days = (s >= 0 ? s : s - 86399) / 86400;
    int64_t inDay = s - days * 86400;
    PrintTime t{};
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    PrcxCivil(days, &t.year, &t.month, &t.day);
    // The remainder is -6..6, so adding 11 keeps the sum positive; day 0 gives 11 % 7 = 4.
    t.weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    return t;
}

std::string PrintExpandString(const char* text, int column, int row, const PrintTextContext& c) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p;) {
        // Dropping the brace is all that closes a group whose inside was kept; no nesting is
        // tracked.
        if (*p == '}') {
            p++;
            continue;
        }
        if (*p != '%') {
            out += *p++;
            continue;
        }
        std::string value;
        int used = 0;
        bool present = PrcxCode(p + 1, column, row, c, &value, &used);
        if (used == 0) {
            // Not a code: the '%' stays and what follows is ordinary text.
            out += *p++;
            continue;
        }
        p += 1 + used;
        // Before a '{' the value itself is not written; the code only decides whether the inside
        // stays. The inside then runs through this same loop, so "%m{Queue %m}" gives "Queue QM1"
        // for the queue manager QM1 and nothing when it is null.
        if (*p == '{') {
            p++;
            if (!present) {
                // The skip ends at the first '}', or at the end of the text when the group is not
                // closed.
                while (*p && *p != '}')
                    p++;
                if (*p) p++;
            }
            continue;
        }
        out += value;
    }
    return out;
}

const char* PrintPaperName(int code) {
    for (const PrcxPaper* p = PrcxPapers; p->name; ++p)
        if (p->code == code) return p->name;
    return "";
}

void PrintClampSettings(PrintSettings* s) {
    // A high below low means no upper limit, which is how the margins pass -1.
    auto clamp = [](int* v, int low, int high) {
        if (*v < low) *v = low;
        if (high >= low && *v > high) *v = high;
    };
    clamp(&s->lineSpacing, 0, 300);
    clamp(&s->verticalMargin, 0, -1);
    clamp(&s->horizontalMargin, 0, -1);
    clamp(&s->verticalOverlap, 0, 200);
    clamp(&s->horizontalOverlap, 0, 200);
}

int PrintSheetCount(int extent, int size, int overlap) {
    if (size <= 0 || extent <= 0) return 0;
    // The overlap is estimated from the count of sheets without overlaps: each of them adds
    // one overlap's width to the extent.
    int first = (extent + size - 1) / size;
    // For extent 1150, size 400 and overlap 50 the estimate is 3 sheets, so 1150 + 150 needs 4. A
    // negative overlap counts as 0.
    return (extent + first * (overlap > 0 ? overlap : 0) + size - 1) / size;
}

PrintPaper PrintLocalePaper(const char* localePaperSize) {
    if (localePaperSize && strcmp(localePaperSize, "1") == 0) return {1, 2159, 2794};
    return {9, 2100, 2970};
}

PrintFigures PrintPaperFigures(const PrintPaper& paper, int resolutionX, int resolutionY) {
    PrintFigures f{};
    f.resolutionX = resolutionX;
    f.resolutionY = resolutionY;
    // An inch is 254 tenths of a millimetre: A4's 2100 at 96 pixels per inch gives 793.
    // Multiplying first keeps the precision.
    f.physicalWidth = paper.width * resolutionX / 254;
    f.physicalHeight = paper.height * resolutionY / 254;
    return f;
}

const char* PreviewEmptyReason(const PrintSheetLayout& l, int contentWidth, int contentHeight) {
    if (l.across > 0 && l.down > 0) return nullptr;
    // Asked before the margins are blamed, since PrintLayoutSheets returns zero sheets for either
    // cause.
    if (contentWidth <= 0 || contentHeight <= 0) return "There is nothing to print in this window.";
    return "The margins leave no room on the sheet.";
}

PrintSheetLayout PrintLayoutSheets(const PrintFigures& f, const PrintSettings& s, int title,
                                   int header, int footer, int contentWidth, int contentHeight) {
    PrintSheetLayout l{};
    l.hp = static_cast<int>(f.resolutionX * s.horizontalMargin / 25.4);
    l.vp = static_cast<int>(f.resolutionY * s.verticalMargin / 25.4);
    l.op = static_cast<int>(f.resolutionX * s.horizontalOverlap / 25.4);
    l.oq = static_cast<int>(f.resolutionY * s.verticalOverlap / 25.4);
    l.title = title;
    l.header = header;
    l.footer = footer;
    l.width = f.physicalWidth - 2 * l.hp;
    l.height = f.physicalHeight - 2 * l.vp;
    l.body = l.height - header - footer;
    // With no room or no content, across and down keep the zeros from the initialisation.
    if (l.width <= 0 || l.height <= 0 || l.body <= 0 || contentWidth <= 0 || contentHeight <= 0)
        return l;
    l.across = PrintSheetCount(contentWidth, l.width, l.op);
    // The title takes room from the first row's body, so it is counted with the content.
    l.down = PrintSheetCount(contentHeight + title, l.body, l.oq);
    return l;
}

PrintBodyPlace PrintBodyOn(const PrintSheetLayout& l, const PrintFigures& f, int column, int row) {
    PrintBodyPlace p{};
    // Device coordinates begin at the printable corner, not at the paper's edge, so the offset is
    // taken off each position.
    p.clipLeft = l.hp - f.offsetX;
    p.clipTop = l.vp - f.offsetY;
    p.clipRight = f.physicalWidth - l.hp - f.offsetX;
    p.clipBottom = f.physicalHeight - l.vp - f.offsetY;
    // Each column moves the content left by the width less the overlap, so that neighbouring
    // sheets repeat the overlap. With margin 50, width 1000, overlap 100 and no offset, column 2
    // starts at 50 - 1800 = -1750.
    p.left = l.hp - column * (l.width - l.op) - f.offsetX;
    p.top = l.vp + l.header + l.title - row * (l.body - l.oq) - f.offsetY;
    p.right = p.clipRight;
    p.bottom = p.clipBottom + l.header;
    return p;
}

PrintTitleX PrintTitlePlaces(int column, int across, int x, int w, int overlap) {
    PrintTitleX t{};
    t.left = x - column * (w - overlap);
    // The half-integer factor is exact; only its product with the overlap is truncated.
    double factor = column - (across - 1) / 2.0;
    // For two sheets of width 1000 at x 50 with overlap 100, the centre is 1000 on column 0 and
    // 100 on column 1: the same point, one step of 900 apart.
    t.centre = x - column * w + (across * w) / 2 + static_cast<int>(factor * overlap);
    t.right = x + (across - column) * (w - overlap) + overlap;
    return t;
}

void PrintBandPlaces(int x, int w, int leftWidth, int centreWidth, int rightWidth, int* left,
                     int* centre, int* right) {
    *left = x;
    int leftEnd = x + leftWidth;
    *centre = x + w / 2 - centreWidth / 2;
    // Texts that would collide are pushed right instead of overlapping. At x 0 and w 100, widths
    // 60, 20 and 30 put the centre at 60 and the right text at 80, so it runs past the band.
    if (*centre < leftEnd) *centre = leftEnd;
    int before = centreWidth > 0 ? *centre + centreWidth : leftEnd;
    *right = x + w - rightWidth;
    if (*right < before) *right = before;
}

void PreviewCellSize(int across, int down, int clientWidth, int clientHeight, double aspect,
                     int* cellWidth, int* cellHeight) {
    // A positive across decides the size and down is then ignored. With neither positive the
    // outputs stay as the caller set them.
    if (across > 0) {
        *cellWidth = clientWidth / across;
        *cellHeight = static_cast<int>(*cellWidth * aspect);
    } else if (down > 0) {
        *cellHeight = clientHeight / down;
        if (aspect != 0) *cellWidth = static_cast<int>(*cellHeight / aspect);
    }
}

PreviewSlice PreviewSliceOf(int column, int row, int wd, int bd, int td, int ox, int oy, int iw,
                            int ih, int aw, int bh) {
    PreviewSlice s{};
    s.srcLeft = column * (wd - ox);
    // Row 0 shows less content by the title's height, so later rows start that much earlier. With
    // bd 500, oy 50 and td 40, row 0 shows 0 to 460 and row 1 starts at 410, keeping the overlap
    // of 50.
    s.srcTop = row * (bd - oy) - (row > 0 ? td : 0);
    s.srcWidth = wd;
    s.srcHeight = bd - (row == 0 ? td : 0);
    s.dstWidth = aw;
    s.dstHeight = bh;
    // Also reached when the title fills the first row's body; it keeps a zero size out of
    // PrcxTrim's division.
    if (s.srcWidth <= 0 || s.srcHeight <= 0) {
        s.empty = true;
        return s;
    }
    // A slice that reaches past the image is cut there and drawn in that share of the body
    // (of the slice's own source size, so that the first row, whose source is shorter by the
    // title, is not stretched).
    if (!PrcxTrim(s.srcLeft, &s.srcWidth, iw, aw, &s.dstWidth) ||
        !PrcxTrim(s.srcTop, &s.srcHeight, ih, bh, &s.dstHeight))
        s.empty = true;
    return s;
}
