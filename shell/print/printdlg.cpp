// The print dialog: the printer with its details, paper, margins, overlaps, line spacing, the
// print font and the title, header and footer bands, the page sketch, and the print run with
// its cancel button. A modal dynamic dialog over the window whose content prints. GUI thread.
#include <windows.h>
#include <winspool.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cs.h"
#include "cstrace.h"
#include "dyndlg.h"
#include "printint.h"
#include "shell.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The system's printers

struct PrdlgSystem {
    // Kept between calls of PrdlgFindSystemPrinter, so that the setup dialog opens on the printer
    // and pages of the earlier answer. It owns the two global memory handles inside, which are
    // freed when the request is filled anew.
    PRINTDLGA request;
    bool made;
};
PrdlgSystem PrdlgSys = {};

// A null text becomes an empty one, and a text too long for the field is cut with its terminator
// in place.
void PrdlgCopy(char* out, size_t size, const char* text) {
    snprintf(out, size, "%s", text ? text : "");
}

// The printer's level-2 details: location, comment, share name and port.
void PrdlgPrinterDetails(const char* device, PrintPrinterInfo* out) {
    HANDLE printer = nullptr;
    // A printer that cannot be opened leaves the details as they are; the caller has cleared them,
    // so they show as empty.
    if (!OpenPrinterA(const_cast<char*>(device), &printer, nullptr)) return;
    DWORD size = 1000, needed = 0;
    auto* buffer = static_cast<BYTE*>(malloc(size));
    if (buffer && !GetPrinterA(printer, 2, buffer, size, &needed) &&
        GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > size) {
        // The first block's contents are not needed, so it goes before a block of the reported
        // size is taken.
        free(buffer);
        size = needed;
        buffer = static_cast<BYTE*>(malloc(size));
        if (buffer && !GetPrinterA(printer, 2, buffer, size, &needed)) {
            free(buffer);
            buffer = nullptr;
        }
    }
    if (buffer) {
        // The strings this structure points to lie in the same buffer, so they are copied out
        // before it is freed.
        auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
        PrdlgCopy(out->location, sizeof(out->location), info->pLocation);
        PrdlgCopy(out->comment, sizeof(out->comment), info->pComment);
        PrdlgCopy(out->shareName, sizeof(out->shareName), info->pShareName);
        PrdlgCopy(out->port, sizeof(out->port), info->pPortName);
        free(buffer);
    }
    ClosePrinter(printer);
}

bool PrdlgFindSystemPrinter(HWND owner, bool setup, PrintPrinterInfo* out, DWORD* error) {
    PRINTDLGA& pd = PrdlgSys.request;
    // The default printer is asked for with a request filled anew, silently: a request left
    // from an earlier answer has lost that flag and would put up the system's dialog.
    if (!PrdlgSys.made || !setup) {
        // The handles must go before the request is zeroed, which would lose them.
        // PD_RETURNDEFAULT also requires both to be null when PrintDlgA is called.
        if (pd.hDevMode) GlobalFree(pd.hDevMode);
        if (pd.hDevNames) GlobalFree(pd.hDevNames);
        pd = {};
        pd.lStructSize = sizeof(pd);
        pd.Flags = PD_RETURNDC | PD_RETURNDEFAULT | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE;
        pd.nCopies = 1;
        pd.nFromPage = 1;
        pd.nToPage = 65535;
        pd.nMinPage = 1;
        pd.nMaxPage = 65535;
        PrdlgSys.made = true;
    }
    pd.hwndOwner = setup ? owner : nullptr;
    if (setup) {
        // Without this flag PrintDlgA shows its dialog instead of answering silently with the
        // default printer.
        pd.Flags &= ~static_cast<DWORD>(PD_RETURNDEFAULT);
        // A range narrower than 1 to 65535 was chosen earlier, so the dialog opens with the page
        // range selected.
        if (pd.nFromPage != 1 || pd.nToPage != 65535)
            pd.Flags |= PD_PAGENUMS;
        else
            pd.Flags &= ~static_cast<DWORD>(PD_PAGENUMS);
    }
    // The device context of the last answer was handed to the caller, so it is only forgotten
    // here, not deleted.
    pd.hDC = nullptr;
    *error = 0;
    BOOL ok = PrintDlgA(&pd);
    if (!ok) {
        *error = CommDlgExtendedError();
        return false;
    }
    // Without the page range flag the numbers mean nothing, so they are set to the full range,
    // which PrdlgDetailsText shows as all pages.
    if (!(pd.Flags & PD_PAGENUMS)) pd.nFromPage = 1, pd.nToPage = 65535;
    *out = {};
    // From here the device context belongs to the caller, provided the function returns true.
    out->dc = pd.hDC;
    out->fromPage = pd.nFromPage;
    out->toPage = pd.nToPage;
    auto* names = pd.hDevNames ? static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames)) : nullptr;
    auto* mode = pd.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr;
    if (names) {
        const char* base = reinterpret_cast<const char*>(names);
        // DEVNAMES holds offsets from its own start, not pointers.
        PrdlgCopy(out->deviceName, sizeof(out->deviceName), base + names->wDeviceOffset);
        PrdlgPrinterDetails(out->deviceName, out);
    }
    if (mode) out->paperCode = mode->dmPaperSize;
    if (names) GlobalUnlock(pd.hDevNames);
    if (mode) GlobalUnlock(pd.hDevMode);
    // Both blocks are needed for a usable answer. The caller ignores the result on false, so the
    // device context is deleted here or it would leak.
    if (!names || !mode) {
        if (out->dc) DeleteDC(out->dc);
        out->dc = nullptr;
        return false;
    }
    return true;
}

void PrdlgSystemFigures(HDC dc, PrintFigures* f) {
    // The sizes are those of the whole sheet, not of its printable part: PrintLayoutSheets
    // measures the margins from the paper's edge, and PrintBodyOn takes the offsets off
    // afterwards.
    f->resolutionX = GetDeviceCaps(dc, LOGPIXELSX);
    f->resolutionY = GetDeviceCaps(dc, LOGPIXELSY);
    f->physicalWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    f->physicalHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
    f->offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    f->offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
}

// This and the next four functions fit the GDI calls to the PrintDeviceOps table, so that the code
// printing a document can go through PrintDevice.
int PrdlgStartDoc(HDC dc, const DOCINFOA* info) {
    return StartDocA(dc, info);
}
int PrdlgSetAbortProc(HDC dc, ABORTPROC proc) {
    return SetAbortProc(dc, proc);
}
int PrdlgStartPage(HDC dc) {
    return StartPage(dc);
}
int PrdlgEndPage(HDC dc) {
    return EndPage(dc);
}
int PrdlgEndDoc(HDC dc) {
    return EndDoc(dc);
}

// ---------------------------------------------------------------------------------------------
// The dialog's definition

#define SPACE                                                                                      \
    { SPACER | DDF_NEWLINE, 0, nullptr, 1, nullptr, 0, 0, 0, 0, 1 }
constexpr uint32_t Label = STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_NOGROW | DDF_SIZEGROUP1;
constexpr DWORD ReadOnly = ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP;

// A spin with its edit and label; a band's page.
#define SPIN_EDIT(spin, edit, label)                                                               \
    DD_ROW(SPIN | DDF_ROWGROUP | DDF_NEWLINE | DDF_NOGROW, spin, ""),                              \
        DD_ROWW(EDIT | DDF_NOGROW, edit, "", 6),                                                   \
        DD_ROW(STATIC | DDF_NOGROW | DDF_ENDGROUP, 0, label)
// Seven ids from first: +0 left, +1 right, +2 centre, +3 the font button, +4 the margin's edit, +5
// its spin and +6 the font's name. The right text's id comes before the centre's, although the
// page shows the centre first.
#define BAND_PAGE(first)                                                                           \
    {                                                                                              \
        SPACE, DD_ROW(Label, 0, "Left"), DD_ROWW(EDIT | DDF_ENDGROUP, first, "", 30),              \
            DD_ROW(Label, 0, "Center"), DD_ROWW(EDIT | DDF_ENDGROUP, first + 2, "", 30),           \
            DD_ROW(Label, 0, "Right"), DD_ROWW(EDIT | DDF_ENDGROUP, first + 1, "", 30), SPACE,     \
            DD_ROW(Label, 0, "Selected Font"), DD_ROWWS(EDIT, first + 6, "", 20, ReadOnly),        \
            DD_ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, first + 3, "Choose Font."), SPACE,          \
            DD_ROW(Label, 0, "Margin"), DD_ROW(SPIN | DDF_NOGROW, first + 5, ""),                  \
            DD_ROWW(EDIT | DDF_NOGROW | DDF_ENDGROUP, first + 4, "", 6), DD_END                    \
    }

// Field 197 receives the text that PrdlgDetailsText builds.
DDFieldDef PrinterPage[] = {
    {MULTIEDIT | DDF_NEWLINE, 197, "", 40, nullptr, 0x200800, 0, 8, 0, 0},
    DD_ROW(BUTTON | DDF_NEWLINE | DDF_NOGROW, 192, "Printer Setup..."),
    DD_END,
};
// Field 194 is the sketch; PrdlgInit puts PageSketchProc in place of its window procedure. In the
// rows below the spin's id comes first, then that of the edit whose number is read.
DDFieldDef MarginsPage[] = {
    {STATIC | DDF_NEWLINE, 194, "", 10, nullptr, SS_OWNERDRAW, 10, 5, 0, 0},
    SPACE,
    SPIN_EDIT(198, 195, "Vertical Margin"),
    SPIN_EDIT(201, 200, "Vertical Overlap"),
    SPIN_EDIT(199, 196, "Horizontal Margin"),
    SPIN_EDIT(203, 202, "Horizontal Overlap"),
    SPACE,
    DD_END,
};
DDFieldDef FontPage[] = {
    SPACE,
    DD_ROW(Label, 0, "Selected Font"),
    DD_ROWWS(EDIT | DDF_ENDGROUP, 205, "", 20, ReadOnly),
    SPACE,
    DD_ROW(BUTTON | DDF_NEWLINE | DDF_NOGROW, 206, "Choose Font..."),
    SPACE,
    DD_ROW(Label, 0, "Line Spacing"),
    DD_ROW(SPIN | DDF_NOGROW, 209, ""),
    DD_ROWW(EDIT | DDF_NOGROW | DDF_ENDGROUP, 208, "", 6),
    DD_END,
};
DDFieldDef TitlePage[] = BAND_PAGE(236);
DDFieldDef HeaderPage[] = BAND_PAGE(243);
DDFieldDef FooterPage[] = BAND_PAGE(250);

DDFieldDef PrintDialog[] = {
    DD_ROWWS(TABCTL | DDF_NEWLINE, 100, "", 0, 0x200),
    {TAB, 0, "Printer", 0, PrinterPage, 0, 0, 0, 0, 0},
    {TAB, 0, "Margins", 0, MarginsPage, 0, 0, 0, 0, 0},
    {TAB, 0, "Font", 0, FontPage, 0, 0, 0, 0, 0},
    {TAB, 0, "Title", 0, TitlePage, 0, 0, 0, 0, 0},
    {TAB, 0, "Header", 0, HeaderPage, 0, 0, 0, 0, 0},
    {TAB, 0, "Footer", 0, FooterPage, 0, 0, 0, 0, 0},
    DD_ROWWS(EDIT | DDF_NEWLINE, 103, "", 40, 0x800 | ES_AUTOHSCROLL),
    DD_ROWWS(BUTTON | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_NOGROW, 191, "Print", 0, BS_DEFPUSHBUTTON),
    DD_ROW(BUTTON | DDF_NOGROW, 193, "Print Preview..."),
    DD_ROW(BUTTON | DDF_NOGROW | DDF_SIZEGROUP1, 2, "Cancel"),
    DD_END,
};

// The bases must agree with the BAND_PAGE pages above and stand in the order of Profile.bands. Ids
// derived from them are also written out as numbers in ShowPrinterDetails, EnablePrintControls,
// PrdlgFieldChanged and PrdlgCommand.
constexpr int BAND_FIRST_ID[PRINT_BAND_COUNT] = {236, 243, 250};
// The controls a print run disables (Print itself becomes "Cancel Print").
constexpr int RunDisabled[] = {196, 199, 195, 198, 202, 203, 200, 201, 192, 193, 206, 2};

// Gives null while no dialog is open. PrdlgInit sets PrintState.dialog before it uses this, and
// PrdlgDestroy clears it.
DDInstance* PrdlgInst() {
    return PrintState.dialog ? DDFindDialog(PrintState.dialog) : nullptr;
}

int PrdlgNumber(int id) {
    char text[50] = "";
    DDGetText(PrdlgInst(), id, text, sizeof(text));
    // An empty field, or one that does not start with a number, reads as 0.
    return atoi(text);
}

void PrdlgSetNumber(int id, int value) {
    char text[24];
    snprintf(text, sizeof(text), "%d", value);
    DDSetText(PrdlgInst(), id, text);
}

void PrdlgSpinRange(int id, int low, int high) {
    if (HWND spin = DDGetFieldWindow(PrdlgInst(), id))
        SendMessageA(spin, UDM_SETRANGE32, low, high);
}

// The point size is kept in tenths and cut to whole points: "Courier" with 105 shows as
// "Courier.10". A font without a face name shows as "System".
void PrdlgFontText(const FontSpec& font, char* out, size_t size) {
    if (font.faceName[0])
        snprintf(out, size, "%s.%d", font.faceName, font.pointSize / 10);
    else
        snprintf(out, size, "System");
}

void PrdlgRedrawSketch() {
    // No erasing is asked for, as the sketch paints its whole area itself.
    if (HWND sketch = DDGetFieldWindow(PrdlgInst(), 194)) InvalidateRect(sketch, nullptr, FALSE);
}

// The three setters: each reads its fields, adds the deltas, clamps and writes back what a delta
// changed.
void SetLineSpacing(int delta) {
    PrintSettings& s = PrintState.settings;
    s.lineSpacing = PrdlgNumber(208) + delta;
    PrintClampSettings(&s);
    // With no delta the user is typing in the field, so it is not rewritten. A typed 400 stays on
    // show while the setting is held at 300.
    if (delta) PrdlgSetNumber(208, s.lineSpacing);
}

// A horizontal and a vertical setting read from their fields, moved by the deltas.
void PrdlgSetPair(int idH, int idV, int* valueH, int* valueV, int deltaH, int deltaV) {
    PrintSettings& s = PrintState.settings;
    *valueH = PrdlgNumber(idH) + deltaH;
    *valueV = PrdlgNumber(idV) + deltaV;
    // The two pointers must lead into PrintState.settings: clamping the settings is what clamps
    // the values written back below.
    PrintClampSettings(&s);
    if (deltaH) PrdlgSetNumber(idH, *valueH);
    if (deltaV) PrdlgSetNumber(idV, *valueV);
}

void SetPrintMargins(int deltaH, int deltaV) {
    PrintSettings& s = PrintState.settings;
    PrdlgSetPair(196, 195, &s.horizontalMargin, &s.verticalMargin, deltaH, deltaV);
}

void SetPrintOverlaps(int deltaH, int deltaV) {
    PrintSettings& s = PrintState.settings;
    PrdlgSetPair(202, 200, &s.horizontalOverlap, &s.verticalOverlap, deltaH, deltaV);
}

// The three texts may be null, which shows as an empty field; ReadBandText turns an empty field
// back into null.
void ShowBandFields(PrintBand* band, int first) {
    DDInstance* inst = PrdlgInst();
    DDSetText(inst, first, band->left ? band->left : "");
    DDSetText(inst, first + 2, band->center ? band->center : "");
    DDSetText(inst, first + 1, band->right ? band->right : "");
    PrdlgSetNumber(first + 4, band->margin);
    char font[80];
    PrdlgFontText(band->font, font, sizeof(font));
    DDSetText(inst, first + 6, font);
}

void ShowAllBandFields() {
    for (int i = 0; i < PRINT_BAND_COUNT; i++)
        ShowBandFields(&Profile.bands[i], BAND_FIRST_ID[i]);
}

// The field's text replaces the band's when it differs; an empty field removes it.
void ReadBandText(char** text, int id) {
    char now[200] = "";
    DDGetText(PrdlgInst(), id, now, sizeof(now));
    if (*text && strcmp(*text, now) == 0) return;
    // No text before and none now: there is nothing to replace.
    if (!*text && !now[0]) return;
    char* copy = nullptr;
    if (now[0]) {
        copy = static_cast<char*>(CSGetMem(static_cast<uint32_t>(strlen(now) + 1)));
        if (!copy) return; // out of storage the band keeps its text
        strcpy(copy, now);
    }
    // The old text is freed only once its copy exists. Band texts come from CSGetMem and are given
    // back with CSFreeMem, so whoever else sets one must use the same pair.
    if (*text) CSFreeMem(*text);
    *text = copy;
}

void ReadBandFields(PrintBand* band, int first) {
    ReadBandText(&band->left, first);
    ReadBandText(&band->center, first + 2);
    ReadBandText(&band->right, first + 1);
    band->margin = static_cast<int16_t>(PrdlgNumber(first + 4));
}

void ReadAllBandFields() {
    for (int i = 0; i < PRINT_BAND_COUNT; i++)
        ReadBandFields(&Profile.bands[i], BAND_FIRST_ID[i]);
}

// Without recreate only missing fonts are made, such as those PrdlgTakePrinter has cleared. With
// no printer there is no device context to make them for, and nothing happens.
void PrdlgPrinterFonts(bool recreate) {
    HDC dc = PrintState.printer.dc;
    if (!dc) return;
    if (recreate || !PrintState.printerFont)
        CreatePrinterFont(&Profile.pfont, dc, &PrintState.printerFont);
    for (PrintBand& band : Profile.bands)
        if (recreate || !band.printerFont) CreatePrinterFont(&band.font, dc, &band.printerFont);
}

void PrdlgDetailsText(char* text, size_t size) {
    PrintStateRec& s = PrintState;
    size_t at = 0;
    auto add = [&](const char* format, const char* value) {
        int n = snprintf(text + at, size - at, format, value);
        // snprintf returns the length it wanted, not what it wrote. When the text is cut, at stops
        // at size - 1, so later pieces write only a terminator and cannot pass the end.
        if (n > 0) at = at + static_cast<size_t>(n) < size ? at + static_cast<size_t>(n) : size - 1;
    };
    text[0] = '\0';
    if (!s.havePrinter) {
        // These are the codes CommDlgExtendedError gave when the printer was looked for.
        switch (s.printerError) {
        case 0x1004:
            add("%s", "Can not load printer driver");
            break;
        case 0x1007:
            add("%s", "No printers found");
            break;
        case 0x1008:
            add("%s", "No default printer found");
            break;
        case 0x100B:
            add("%s", "Printer not found");
            break;
        default: {
            add("%s", "No printer information");
            char code[40];
            snprintf(code, sizeof(code), "\r\nPrintError = 0x%8lX", s.printerError);
            // The code is shown only when there is one; PrintDlgA can also fail without an error
            // code.
            if (s.printerError) add("%s", code);
        }
        }
        return;
    }
    const PrintPrinterInfo& p = s.printer;
    add("Printer:\r\n   %s", p.deviceName);
    const char* labels[4] = {"\r\nLocation:\r\n   %s", "\r\nComment:\r\n   %s",
                             "\r\nShare Name:\r\n   %s", "\r\nPort:\r\n   %s"};
    const char* values[4] = {p.location, p.comment, p.shareName, p.port};
    // Details the printer does not have are left out together with their labels.
    for (int i = 0; i < 4; i++)
        if (values[i][0]) add(labels[i], values[i]);
    add("%s", "\r\nPages:\r\n");
    char pages[60];
    if (p.fromPage == 1 && p.toPage == 65535)
        snprintf(pages, sizeof(pages), "  All pages");
    else if (p.fromPage == p.toPage)
        snprintf(pages, sizeof(pages), "  Page %d", p.fromPage);
    else
        snprintf(pages, sizeof(pages), "  Pages %d to %d", p.fromPage, p.toPage);
    add("%s", pages);
    char paper[120];
    // The paper sizes are in tenths of a millimetre and are cut to whole ones: 2159 shows as
    // 215mm.
    snprintf(paper, sizeof(paper), "\r\nPage Type:\r\n   %s (%dmm x %dmm)", s.paperName,
             s.paperWidth / 10, s.paperHeight / 10);
    add("%s", paper);
}

// Takes a printer that was found in place of the old one.
void PrdlgTakePrinter(const PrintPrinterInfo& found) {
    PrintStateRec& s = PrintState;
    // PrintState owns the device context it holds, so the old one is deleted unless the same one
    // came back.
    if (s.printer.dc && s.printer.dc != found.dc) DeleteDC(s.printer.dc);
    s.printer = found;
    s.havePrinter = found.dc != nullptr;
    s.printerError = 0;
    // Fonts made for another printer do not fit this one.
    if (s.printerFont) DeleteObject(s.printerFont);
    s.printerFont = nullptr;
    for (PrintBand& band : Profile.bands) {
        if (band.printerFont) DeleteObject(band.printerFont);
        band.printerFont = nullptr;
    }
}

// Brings everything that depends on the printer up to date: figures, paper, fonts, spin ranges,
// the Print button, the measures and the sheets. It is called again after a new printer, a new
// font or a changed line spacing.
void ShowPrinterDetails() {
    PrintStateRec& s = PrintState;
    // While there is no printer the system is asked again on each call, so one added meanwhile is
    // found. A printer once found is kept until the setup replaces it.
    if (!s.printerFetched || !s.havePrinter) {
        PrintPrinterInfo found = {};
        DWORD error = 0;
        if (PrintDevice.findPrinter(s.dialog, false, &found, &error)) {
            PrdlgTakePrinter(found);
        } else {
            s.havePrinter = false;
            s.printerError = error;
        }
        s.printerFetched = true;
    }
    if (s.havePrinter) {
        PrintDevice.figures(s.printer.dc, &s.figures);
        snprintf(s.paperName, sizeof(s.paperName), "%s", PrintPaperName(s.printer.paperCode));
        const PrintFigures& f = s.figures;
        // Pixels back to tenths of a millimetre: 4961 pixels at 600 per inch give 2100. A
        // resolution of 0 gives a size of 0, for which the sketch stays blank.
        s.paperWidth = f.resolutionX > 0 ? f.physicalWidth * 254 / f.resolutionX : 0;
        s.paperHeight = f.resolutionY > 0 ? f.physicalHeight * 254 / f.resolutionY : 0;
        s.aspect = s.paperWidth > 0 ? static_cast<double>(s.paperHeight) / s.paperWidth : 0;
    } else {
        // No printer: the preview shows the sheets on the locale's paper, at the display's
        // resolution; Print stays off.
        char code[8] = "";
        GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, code, sizeof(code));
        PrintPaper paper = PrintLocalePaper(code);
        HDC display = GetDC(nullptr);
        // 96 pixels per inch stands in when the display gives no usable figure.
        int rx = display ? GetDeviceCaps(display, LOGPIXELSX) : 96;
        int ry = display ? GetDeviceCaps(display, LOGPIXELSY) : 96;
        if (display) ReleaseDC(nullptr, display);
        s.figures = PrintPaperFigures(paper, rx > 0 ? rx : 96, ry > 0 ? ry : 96);
        snprintf(s.paperName, sizeof(s.paperName), "%s", PrintPaperName(paper.code));
        s.paperWidth = paper.width;
        s.paperHeight = paper.height;
        s.aspect = static_cast<double>(s.paperHeight) / s.paperWidth;
    }
    // Must follow the search above, as a printer just taken has no fonts yet.
    PrdlgPrinterFonts(false);
    char details[1500];
    PrdlgDetailsText(details, sizeof(details));
    DDSetText(PrdlgInst(), 197, details);
    // Tenths of a millimetre divided by 20 is half the paper in whole millimetres: 2100 gives 105.
    // A margin is taken on both sides, so a larger one would leave nothing between them.
    s.largestHMargin = s.paperWidth / 20;
    s.largestVMargin = s.paperHeight / 20;
    PrdlgSpinRange(199, 0, s.largestHMargin);
    PrdlgSpinRange(198, 0, s.largestVMargin);
    PrdlgSpinRange(203, 0, 200);
    PrdlgSpinRange(201, 0, 200);
    PrdlgSpinRange(209, 0, 300);
    // The margin spins of the title, header and footer, each at its band's first id + 5.
    for (int id : {241, 248, 255})
        PrdlgSpinRange(id, 0, 999);
    if (HWND print = DDGetFieldWindow(PrdlgInst(), 191)) EnableWindow(print, s.havePrinter);
    PrintMeasure();
    char font[80];
    PrdlgFontText(Profile.pfont, font, sizeof(font));
    DDSetText(PrdlgInst(), 205, font);
    PrintLayout();
    // Asked after PrintLayout because it reads the new sheet count. The note is given only if the
    // preview has sheets to show.
    if (!s.havePrinter && s.layout.across > 0) {
        char text[100];
        snprintf(text, sizeof(text), "No printer: the preview shows %s sheets", s.paperName);
        PrintStatus(text);
    }
    PrdlgRedrawSketch();
}

void EnablePrintControls(bool on) {
    DDInstance* inst = PrdlgInst();
    for (int id : RunDisabled)
        if (HWND w = DDGetFieldWindow(inst, id)) EnableWindow(w, on);
    // The band fields from the title's left text to the footer's margin spin. The Print button is
    // in neither list, as it must stay usable to cancel the run.
    for (int id = 236; id <= 255; id++)
        if (HWND w = DDGetFieldWindow(inst, id)) EnableWindow(w, on);
    DDSetText(inst, 191, on ? "Print" : "Cancel Print");
}

// GDI calls this while a job is being printed. Dispatching the waiting messages lets a click on
// "Cancel Print" reach PrdlgPrint, and returning FALSE then ends the job.
BOOL CALLBACK PrintAbortProc(HDC, int) {
    MSG m;
    // The state is looked at before each message, so the loop stops as soon as one of them cancels
    // the run.
    while (PrintState.printing == PRINT_RUNNING && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return PrintState.printing == PRINT_RUNNING;
}

void PrdlgPrint() {
    PrintStateRec& s = PrintState;
    // The same button cancels. This call comes from the message loop in PrintAbortProc while the
    // first call is still inside PrintDocument, so it only sets the state; the first call puts it
    // back to idle.
    if (s.printing != PRINT_IDLE) {
        s.printing = PRINT_CANCELLED;
        return;
    }
    PrintTakeTime();
    // Measured again on the printer; the sheets stay as the last layout cut them.
    PrintMeasurePrinter();
    s.printing = PRINT_RUNNING;
    // The state is already running at this point because PrintAbortProc answers from it. The
    // controls are switched off only afterwards, so the failure path has nothing to switch on
    // again.
    if (PrintDevice.setAbortProc(s.printer.dc, PrintAbortProc) <= 0) {
        ShowLastError("SetAbortProc failed");
        s.printing = PRINT_IDLE;
        return;
    }
    EnablePrintControls(false);
    s.lastRunPages = PrintDocument();
    // Whatever the outcome, the dialog is usable again.
    s.printing = PRINT_IDLE;
    EnablePrintControls(true);
}

// When the user leaves the setup without a choice, the old printer stays and is simply shown
// again.
void PrdlgSetup() {
    PrintPrinterInfo found = {};
    DWORD error = 0;
    if (PrintDevice.findPrinter(PrintState.dialog, true, &found, &error)) {
        PrdlgTakePrinter(found);
        PrintState.printerFetched = true;
    }
    PrdlgPrinterFonts(true);
    ShowPrinterDetails();
}

void PrdlgChooseFont(int id) {
    HWND dialog = PrintState.dialog;
    if (id == 206) {
        // On false neither the printer font nor the sheets are touched.
        if (!ChooseFontSpec(dialog, &Profile.pfont, true, true, &PrintState.screenFont)) return;
        if (PrintState.printer.dc)
            CreatePrinterFont(&Profile.pfont, PrintState.printer.dc, &PrintState.printerFont);
        // Another font changes the measures, so all is measured and laid out anew, not only the
        // font's name.
        ShowPrinterDetails();
        return;
    }
    for (int i = 0; i < PRINT_BAND_COUNT; i++) {
        // The font button is the band's first id + 3, so 246 is the header's.
        if (id != BAND_FIRST_ID[i] + 3) continue;
        PrintBand& band = Profile.bands[i];
        if (!ChooseFontSpec(dialog, &band.font, true, true, &band.screenFont)) return;
        if (PrintState.printer.dc)
            CreatePrinterFont(&band.font, PrintState.printer.dc, &band.printerFont);
        ShowAllBandFields();
        ShowPrinterDetails();
    }
}

void PrdlgFieldChanged(int id) {
    // PrdlgInit fills the fields one after another. A change notice acted on then would make
    // ReadAllBandFields read the fields that are still empty and remove their texts from Profile.
    if (!PrintState.ready) return;
    if (id == 195 || id == 196) {
        SetPrintMargins(0, 0);
        PrdlgRedrawSketch();
        PrintLayout();
    } else if (id == 200 || id == 202) {
        SetPrintOverlaps(0, 0);
        PrdlgRedrawSketch();
        PrintLayout();
    } else if (id == 208) {
        SetLineSpacing(0);
        // Line spacing alters the measured content, so a new layout alone would not do;
        // ShowPrinterDetails measures first.
        ShowPrinterDetails();
    } else if (id >= 236 && id <= 255 && (id - 236) % 7 != 3 && (id - 236) % 7 != 5 &&
               (id - 236) % 7 != 6) {
        ReadAllBandFields();
        PrintLayout();
    }
}

// The spins carry their value in their edit; the end of a scroll lays the sheets out anew.
void PrdlgSpin(WPARAM wp) {
    if (LOWORD(wp) == SB_ENDSCROLL && PrintState.ready) PrintLayout();
}

void PrdlgCommand(HWND dialog, WPARAM wp) {
    int id = LOWORD(wp);
    int code = HIWORD(wp);
    // Change notices are dealt with before the ids, so the cases below are not reached by typing.
    if (code == EN_CHANGE) {
        PrdlgFieldChanged(id);
        return;
    }
    switch (id) {
    case 191:
        PrdlgPrint();
        break;
    case 192:
        PrdlgSetup();
        break;
    case 193:
        ShowPrintPreview();
        break;
    case 2:
        // Cancel goes through WM_CLOSE because that is where the settings are stored in Profile.
        PostMessageA(dialog, WM_CLOSE, 0, 0);
        break;
    case 206:
    case 239:
    case 246:
    case 253:
        PrdlgChooseFont(id);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The page sketch of the margins page

WNDPROC PrdlgSketchOld = nullptr;

void PrdlgPaintSketch(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT client;
    GetClientRect(w, &client);
    const PrintStateRec& s = PrintState;
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Both sizes are divisors below, so an unknown paper gives a plain white area.
    if (s.paperWidth == 0 || s.paperHeight == 0) {
        FillRect(dc, &client, white);
        EndPaint(w, &ps);
        return;
    }
    double width = client.right, height = client.bottom;
    double page = width * s.aspect;
    // The sheet takes nine tenths of the width, or less if it would then be too tall. In an area
    // of 200 by 100 with aspect 1.5 the page would be 300 high, three times too much, so it is
    // drawn about 60 by 90.
    double f = 0.9 / (page / height > 1 ? page / height : 1);
    int pw = static_cast<int>(width * f), ph = static_cast<int>(page * f);
    RECT sheet = {(client.right - pw) / 2, (client.bottom - ph) / 2, 0, 0};
    sheet.right = sheet.left + pw;
    sheet.bottom = sheet.top + ph;
    FillFrame(dc, white, &client, &sheet);
    // The settings are in millimetres and the paper in tenths, hence the 10: a margin of 10 on
    // paper 2100 wide, drawn 127 pixels wide, is 6 pixels.
    int mh = static_cast<int>(s.settings.horizontalMargin * 10.0 / s.paperWidth * pw);
    int mv = static_cast<int>(s.settings.verticalMargin * 10.0 / s.paperHeight * ph);
    // Margins that meet stop at the middle, so the inner rectangle cannot turn inside out.
    if (mh > pw / 2) mh = pw / 2;
    if (mv > ph / 2) mv = ph / 2;
    RECT printable = {sheet.left + mh, sheet.top + mv, sheet.right - mh, sheet.bottom - mv};
    FillFrame(dc, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), &sheet, &printable);
    if (printable.right > printable.left && printable.bottom > printable.top)
        FillRect(dc, &printable, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    EndPaint(w, &ps);
}

LRESULT CALLBACK PageSketchProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Claims the background as erased, since WM_PAINT covers the whole area; erasing it first
    // would make the sketch flicker.
    if (m == WM_ERASEBKGND) return 1;
    if (m == WM_PAINT) {
        PrdlgPaintSketch(w);
        return 0;
    }
    return CallWindowProcA(PrdlgSketchOld, w, m, wp, lp);
}

// ---------------------------------------------------------------------------------------------
// The dialog procedure

void PrdlgInit(HWND dialog) {
    PrintStateRec& s = PrintState;
    SetWindowTextA(dialog, "Print");
    // Holds back the work on field changes, the end of spinning and the storing of the size until
    // all the fields are filled.
    s.ready = false;
    s.dialog = dialog;
    DDInstance* inst = PrdlgInst();
    if (inst && DialogFont) DDSetFont(inst, DialogFont);
    // The size kept for it, never smaller than its fields need (with the margin a dialog of its
    // own keeps around them).
    const ProfileRect& size = Profile.placements[PRF_DLGPRNT];
    RECT natural = {0, 0, 0, 0};
    if (inst) {
        RECT client;
        GetClientRect(dialog, &client);
        if (!inst->sizesValid) DDSizePane(inst, nullptr, 0, 0, client.right, client.bottom);
        const DDField* host = DDRecord(inst, 0);
        natural.right = std::max(host->minCx + 2 * inst->cw, host->contentCx);
        natural.bottom = std::max(host->minCy + 2 * inst->cw, host->contentCy);
    }
    // Turns the client size into a window size, as the kept size comes from GetWindowRect. The
    // left and top become negative, so the differences are used below.
    AdjustWindowRectEx(&natural, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    int cx = size.cx > natural.right - natural.left ? size.cx : natural.right - natural.left;
    int cy = size.cy > natural.bottom - natural.top ? size.cy : natural.bottom - natural.top;
    PositionAtCursor(cy, cx, dialog);
    // Wide enough for the page tabs to stand in one row: the layout counts one row of them.
    HWND tabs = DDGetFieldWindow(inst, 100);
    // The dialog is widened in small steps until the tabs fit; the limit of 40 ends the loop even
    // if they do not.
    for (int i = 0; tabs && i < 40 && SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0) > 1; i++) {
        cx += inst->cw * 2;
        SetWindowPos(dialog, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (HWND sketch = DDGetFieldWindow(inst, 194))
        PrdlgSketchOld = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(sketch, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PageSketchProc)));
    // The fields are still empty and read as 0, so passing the kept values as deltas both sets
    // them and writes them to the fields. This works only before anything else has filled those
    // fields.
    SetLineSpacing(Profile.prnsp);
    SetPrintMargins(Profile.prnhm, Profile.prnvm);
    SetPrintOverlaps(Profile.prnho, Profile.prnvo);
    // A setting of 0 shows as 0, not as an empty field.
    const PrintSettings& now = s.settings;
    PrdlgSetNumber(208, now.lineSpacing);
    PrdlgSetNumber(195, now.verticalMargin);
    PrdlgSetNumber(196, now.horizontalMargin);
    PrdlgSetNumber(200, now.verticalOverlap);
    PrdlgSetNumber(202, now.horizontalOverlap);
    // Comes after the settings, because its layout uses the margins and overlaps.
    ShowPrinterDetails();
    ShowAllBandFields();
    s.ready = true;
}

void PrdlgDestroy() {
    PrintStateRec& s = PrintState;
    // Cleared before the preview is destroyed, so PrdlgInst gives null to code that runs during
    // the destruction.
    s.dialog = nullptr;
    if (s.preview) DestroyWindow(s.preview);
    for (MemoryBitmap* image : {&s.content, &s.titleImage, &s.headerImage, &s.footerImage})
        FreeMemoryBitmap(image);
    s.displayWidth = s.displayHeight = 0;
    PrintEndOwner();
}

INT_PTR CALLBACK PrintDlgProc(HWND dialog, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    case WM_INITDIALOG:
        PrdlgInit(dialog);
        return TRUE;
    case WM_COMMAND:
        PrdlgCommand(dialog, wp);
        return TRUE;
    case WM_VSCROLL:
        PrdlgSpin(wp);
        return TRUE;
    case WM_SIZE:
        // The size changes made while the dialog is being set up are not the user's and must not
        // replace the kept size.
        if (PrintState.ready) {
            RECT r;
            GetWindowRect(dialog, &r);
            Profile.placements[PRF_DLGPRNT].cx = r.right - r.left;
            Profile.placements[PRF_DLGPRNT].cy = r.bottom - r.top;
        }
        return FALSE;
    case WM_CLOSE: {
        const PrintSettings& s = PrintState.settings;
        // Spacing, margins and overlaps reach Profile only here, while the band texts and fonts
        // are changed in Profile as soon as they are edited.
        Profile.prnsp = static_cast<int16_t>(s.lineSpacing);
        Profile.prnvm = static_cast<int16_t>(s.verticalMargin);
        Profile.prnhm = static_cast<int16_t>(s.horizontalMargin);
        Profile.prnvo = static_cast<int16_t>(s.verticalOverlap);
        Profile.prnho = static_cast<int16_t>(s.horizontalOverlap);
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    case WM_DESTROY:
        PrdlgDestroy();
        return FALSE;
    default:
        (void)lp;
        return FALSE;
    }
}

} // namespace

// The entries must stand in the order of the members of PrintDeviceOps.
const PrintDeviceOps PrintSystemDevice = {
    PrdlgFindSystemPrinter, PrdlgSystemFigures, PrdlgSetAbortProc, PrdlgStartDoc,
    PrdlgStartPage,         PrdlgEndPage,       PrdlgEndDoc,
};
// A copy that can be changed, used for finding the printer, its figures and the abort procedure;
// PrintSystemDevice keeps the system's own set.
PrintDeviceOps PrintDevice = PrintSystemDevice;

int ShowPrintDialog(HWND owner, Location* location) {
    PrintStateRec& s = PrintState;
    // Screen fonts are made only when missing, so those from an earlier opening are used again.
    if (!s.screenFont) CreateFontFromSpec(&s.screenFont, &Profile.pfont);
    for (PrintBand& band : Profile.bands)
        if (!band.screenFont) CreateFontFromSpec(&band.screenFont, &band.font);
    PrintTakeTime();
    // Only one print dialog exists at a time. A second request brings the open one to the front of
    // the input, and its owner and location stay as they were.
    if (s.dialog) {
        SetFocus(s.dialog);
        return 1;
    }
    if (!s.firstOpeningDone) {
        // The preview starts with two sheets across. This is done on the first opening only, so a
        // fit chosen later stays for the next one.
        s.fitAcross = 2;
        s.fitDown = 0;
        s.firstOpeningDone = true;
    }
    s.hScroll.position = s.vScroll.position = 0;
    s.location = location;
    s.owner = owner;
    s.printing = PRINT_IDLE;
    PrintStatusText[0] = '\0';
    // All the state above is set beforehand because PrdlgInit runs inside this call, and the call
    // lasts until the dialog closes. The function returns 1 even when the dialog could not be
    // made.
    if (DDCommandDialog(PrintDialog, owner, PrintDlgProc) < 0)
        ShowLastError("DialogBox(PRINTIT) failed");
    return 1;
}
