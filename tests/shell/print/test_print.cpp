// Printing against a metafile standing in for the printer: the print dialog is opened over a
// queue list and over the main window's location list, "Print" is pressed and the sheets the
// metafile recorded are read back: their number, the band texts with their codes replaced and
// every list line on its sheet. A document that cannot be started stops the run and leaves the
// dialog usable; the preview draws the same sheets; without a printer the dialog says so.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cs.h"
#include "cssettings.h"
#include "dlgwin.h"
#include "dyndlg.h"
#include "listpaint.h"
#include "listtest.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "printint.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The printer: a metafile whose pages are marked by comments.

struct FakePrinter {
    HDC dc = nullptr;
    int docsStarted = 0, docsEnded = 0, pagesStarted = 0;
    bool failStartDoc = false;
    int failEndPage = -1;             // the page (from 0) whose end fails
    int fromPage = 1, toPage = 65535; // the range the printer set-up chose
    ABORTPROC abort = nullptr;
    std::function<void(int)> onPage; // before each page is started
};
FakePrinter Fake;

bool FakeFind(HWND, bool, PrintPrinterInfo* out, DWORD*) {
    *out = {};
    out->dc = Fake.dc;
    strcpy(out->deviceName, "Test Printer");
    strcpy(out->port, "FILE:");
    out->paperCode = 9;
    out->fromPage = Fake.fromPage;
    out->toPage = Fake.toPage;
    return true;
}
bool FakeNone(HWND, bool, PrintPrinterInfo*, DWORD* error) {
    *error = 0x1008;
    return false;
}
void FakeFigures(HDC, PrintFigures* f) {
    *f = {96, 96, 794, 1123, 0, 0}; // A4 at 96 pixels an inch
}
int FakeAbortProc(HDC, ABORTPROC proc) {
    Fake.abort = proc;
    return 1;
}
int FakeStartDoc(HDC, const DOCINFOA* info) {
    if (Fake.failStartDoc) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    EXPECT_STREQ(info->lpszDocName, "RT58 Print");
    Fake.docsStarted++;
    return 1;
}
int FakeStartPage(HDC dc) {
    if (Fake.onPage) Fake.onPage(Fake.pagesStarted);
    if (Fake.abort) Fake.abort(dc, 0);
    Fake.pagesStarted++;
    GdiComment(dc, 5, reinterpret_cast<const BYTE*>("PAGE"));
    return 1;
}
int FakeEndPage(HDC dc) {
    GdiComment(dc, 4, reinterpret_cast<const BYTE*>("END"));
    if (Fake.pagesStarted - 1 == Fake.failEndPage) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    return 1;
}
int FakeEndDoc(HDC) {
    Fake.docsEnded++;
    return 1;
}
const PrintDeviceOps FakeOps = {FakeFind,      FakeFigures, FakeAbortProc, FakeStartDoc,
                                FakeStartPage, FakeEndPage, FakeEndDoc};

using SheetText = ShellSheetText;
using Sheets = ShellSheets;

Sheets TakeSheets() {
    HENHMETAFILE file = CloseEnhMetaFile(Fake.dc);
    Fake.dc = nullptr;
    Sheets sheets = ShellReadSheets(file);
    DeleteEnhMetaFile(file);
    return sheets;
}

bool Holds(const std::vector<SheetText>& sheet, const std::string& text) {
    return std::any_of(sheet.begin(), sheet.end(),
                       [&](const SheetText& t) { return t.text == text; });
}

// Runs the print dialog over owner; once its fields hold their values, action runs and the
// dialog is closed.
std::function<void(HWND)> PendingAction;
void CALLBACK RunPendingAction(HWND, UINT, UINT_PTR id, DWORD) {
    if (!PrintState.ready || !PrintState.dialog || !PendingAction) return;
    KillTimer(nullptr, id);
    auto run = PendingAction;
    PendingAction = nullptr;
    run(PrintState.dialog);
    PostMessageA(PrintState.dialog, WM_COMMAND, 2, 0);
}

// Runs the print dialog over owner; once its fields hold their values, action runs and the
// dialog is closed.
void WithPrintDialog(HWND owner, Location* location, const std::function<void(HWND)>& action) {
    PendingAction = action;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, RunPendingAction);
    ShowPrintDialog(owner, location);
    KillTimer(nullptr, timer);
    PendingAction = nullptr;
}

std::string Field(int id) {
    char text[1500] = "";
    DDGetText(DDFindDialog(PrintState.dialog), id, text, sizeof(text));
    return text;
}
HWND Control(int id) {
    return DDGetFieldWindow(DDFindDialog(PrintState.dialog), id);
}

void SetBand(PrintBand& band, const char* left, const char* centre, const char* right) {
    auto copy = [](char** slot, const char* text) {
        if (*slot) CSFreeMem(*slot);
        *slot = nullptr;
        if (!text) return;
        *slot = static_cast<char*>(CSGetMem(static_cast<uint32_t>(strlen(text) + 1)));
        strcpy(*slot, text);
    };
    copy(&band.left, left);
    copy(&band.center, centre);
    copy(&band.right, right);
    band.margin = 100;
}

// The first sheet of a preview: white paper inside a grey cell.
void ExpectFirstSheet(HWND preview) {
    HDC dc = GetDC(preview);
    int gx = PrintState.cellWidth / 50, gy = PrintState.cellHeight / 50;
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(192, 192, 192)) << "the cell around the sheet";
    EXPECT_EQ(GetPixel(dc, 2 * gx + 2, gy + 2), RGB(255, 255, 255)) << "the sheet";
    ReleaseDC(preview, dc);
}

class Printing : public ::testing::Test {
  protected:
    TestColumns columns;
    TestListDialog list{columns.columns};
    winharness::HostWindow host{400, 300};
    PrintDeviceOps savedOps{};

    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        savedOps = PrintDevice;
        PrintDevice = FakeOps;
        Fake = FakePrinter{};
        Fake.dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(Fake.dc, nullptr);
        PrintState = {};
        Profile.prnsp = 0;
        Profile.prnvm = Profile.prnhm = 10;
        Profile.prnvo = Profile.prnho = 0;
        Profile.currentTz = -300;
        SetBand(Profile.bands[PRINT_TITLE], "Queues of %m", nullptr, nullptr);
        SetBand(Profile.bands[PRINT_HEADER], nullptr, "%DD %MM %YY %T", nullptr);
        SetBand(Profile.bands[PRINT_FOOTER], nullptr, nullptr, "Page %n of %N");
        list.dialog.listWindow = CreateTestSplitList(host.hwnd(), 240);
        ASSERT_NE(list.dialog.listWindow, nullptr);
        list.dialog.charHeight = 15;
        list.dialog.columnUnit = 9;
        list.dialog.listWidth = 380;
        host.hook = [this](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
            if (m != UM_PRINT_MEASURE && m != UM_PRINT_PAGE && m != UM_PRINT_END) return false;
            if (m != UM_PRINT_END)
                PCFPaintList(reinterpret_cast<PrintJob*>(lp), &list.dialog, m == UM_PRINT_MEASURE);
            *r = 0;
            return true;
        };
    }
    void TearDown() override {
        host.hook = nullptr;
        if (Fake.dc) DeleteEnhMetaFile(CloseEnhMetaFile(Fake.dc));
        PrintDevice = savedOps;
        for (PrintBand& band : Profile.bands)
            SetBand(band, nullptr, nullptr, nullptr);
        PCFFreeListAreas(&list.dialog);
        DestroyWindow(list.dialog.listWindow);
    }
    std::vector<std::string> ShowQueues(int n) {
        std::vector<std::vector<uint8_t>> messages;
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char name[32];
            snprintf(name, sizeof(name), "APP.QUEUE.%03d", i);
            names.push_back(name);
            ReplyBuilder r;
            r.String(TestColumns::NAME, name, 48).Int(TestColumns::DEPTH, i);
            messages.push_back(r.Message(i + 1 == n));
        }
        ListArea* area = list.Refresh(messages);
        EXPECT_NE(area, nullptr);
        PCFUpdateList(nullptr, area, &list.dialog, 0, 1, &list.dialog.sideA);
        return names;
    }
};

TEST_F(Printing, AListPrintsOnItsSheetsWithTitleHeaderAndFooter) {
    std::vector<std::string> names = ShowQueues(120);
    int pages = 0;
    PrintTime printed{};
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND) {
        EXPECT_NE(Field(197).find("Printer:\r\n   Test Printer"), std::string::npos);
        EXPECT_NE(Field(197).find("Page Type:\r\n   A4 (210mm x 297mm)"), std::string::npos)
            << Field(197);
        EXPECT_TRUE(IsWindowEnabled(Control(191)));
        if (!IsWindowVisible(PrintState.dialog)) ShowWindow(PrintState.dialog, SW_SHOW);
        ShellShot(PrintState.dialog, "print-dialog");
        pages = PrintState.layout.across * PrintState.layout.down;
        SendMessageA(PrintState.dialog, WM_COMMAND, 191, 0);
        printed = PrintState.time;
        EXPECT_EQ(Field(103), "Printed page " + std::to_string(pages));
        EXPECT_TRUE(IsWindowEnabled(Control(2))) << "the controls are back after the run";
        EXPECT_EQ(Field(191), "Print");
    });
    ASSERT_GT(pages, 2) << "120 lines need several sheets";
    EXPECT_EQ(PrintState.layout.across, 1);
    EXPECT_EQ(Fake.docsStarted, 1);
    EXPECT_EQ(Fake.docsEnded, 1);
    Sheets sheets = TakeSheets();
    ASSERT_EQ(static_cast<int>(sheets.size()), pages);

    // The bands: the title on the first sheet only, the header and footer on every one, the
    // codes replaced; the time is the operator's, five hours west of UTC here.
    PrintTime local = PrintTimeAt(static_cast<int64_t>(time(nullptr)), -300);
    int minutes = (local.hour * 60 + local.minute) - (printed.hour * 60 + printed.minute);
    EXPECT_LE((minutes + 1440) % 1440, 1) << "the time of the run, in the operator's zone";
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char header[80];
    snprintf(header, sizeof(header), "%d%s %s %d %02d:%02d", printed.day,
             printed.day % 10 == 1 && printed.day != 11   ? "st"
             : printed.day % 10 == 2 && printed.day != 12 ? "nd"
             : printed.day % 10 == 3 && printed.day != 13 ? "rd"
                                                          : "th",
             months[printed.month - 1], printed.year, printed.hour, printed.minute);
    EXPECT_TRUE(Holds(sheets[0], "Queues of QM1"));
    for (int p = 0; p < pages; p++) {
        EXPECT_EQ(Holds(sheets[p], "Queues of QM1"), p == 0) << "sheet " << p + 1;
        EXPECT_TRUE(Holds(sheets[p], header)) << "sheet " << p + 1 << " header " << header;
        std::string footer = "Page " + std::to_string(p + 1) + " of " + std::to_string(pages);
        EXPECT_TRUE(Holds(sheets[p], footer)) << footer;
    }

    // Every line on the sheet its place in the list falls on: the first row of sheets shows the
    // body less the title, each further row the next body's height.
    const PrintSheetLayout& l = PrintState.layout;
    int pitch = static_cast<int>((list.dialog.printCharHeight + 1) * 1.0) + 2;
    for (size_t i = 0; i < names.size(); i++) {
        int y = static_cast<int>(i + 1) * pitch; // the title line comes first
        int row = y < l.body - l.title ? 0 : (y + l.title) / l.body;
        if (row >= pages) row = pages - 1;
        EXPECT_TRUE(Holds(sheets[static_cast<size_t>(row)], names[i]))
            << names[i] << " on sheet " << row + 1;
    }
    EXPECT_TRUE(Holds(sheets[0], "Queue Name") || Holds(sheets[0], "Name")) << "the titles";
}

TEST_F(Printing, ADocumentThatCannotStartStopsAndTheDialogStaysUsable) {
    ShowQueues(10);
    Fake.failStartDoc = true;
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, 191, 0);
        EXPECT_EQ(Field(103), "Can't initialise printer (RC 5)");
        EXPECT_EQ(PrintState.printing, PRINT_IDLE);
        EXPECT_EQ(Field(191), "Print");
        for (int id : {196, 195, 192, 193, 206, 2, 236})
            EXPECT_TRUE(IsWindowEnabled(Control(id))) << id;
    });
    EXPECT_EQ(Fake.pagesStarted, 0) << "no page goes into a document that never started";
    EXPECT_EQ(Fake.docsEnded, 0);
}

// A sheet the printer could not finish stops the run, and the status line says which.
TEST_F(Printing, ASheetThatCannotBeEndedStopsTheRunAndSaysSo) {
    ShowQueues(120);
    Fake.failEndPage = 1;
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        ASSERT_GT(PrintState.layout.down, 2);
        SendMessageA(dialog, WM_COMMAND, 191, 0);
        EXPECT_EQ(Field(103), "Failed to print page 2 (RC 8)");
        EXPECT_EQ(Field(191), "Print");
        EXPECT_TRUE(IsWindowEnabled(Control(2)));
    });
    EXPECT_EQ(Fake.pagesStarted, 2) << "no sheet after the one that failed";
    EXPECT_EQ(PrintState.lastRunPages, 1);
    EXPECT_EQ(Fake.docsEnded, 1);
}

// A page range of one page prints that page alone, numbered across and then down.
TEST_F(Printing, APageRangeOfOnePagePrintsThatPageOnly) {
    ShowQueues(120);
    Fake.fromPage = Fake.toPage = 3;
    int pages = 0;
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        EXPECT_NE(Field(197).find("Pages:\r\n  Page 3"), std::string::npos) << Field(197);
        pages = PrintState.layout.across * PrintState.layout.down;
        SendMessageA(dialog, WM_COMMAND, 191, 0);
        EXPECT_EQ(Field(103), "Printed page 3");
    });
    ASSERT_GE(pages, 3);
    Sheets sheets = TakeSheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(Holds(sheets[0], "Page 3 of " + std::to_string(pages)));
    EXPECT_FALSE(Holds(sheets[0], "Queues of QM1")) << "the title is on the first row only";
}

TEST_F(Printing, CancelDuringTheRunStopsAfterTheSheetInHand) {
    ShowQueues(120);
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        // "Cancel Print" pressed while the second sheet is being started.
        Fake.onPage = [dialog](int page) {
            if (page == 1) {
                EXPECT_FALSE(IsWindowEnabled(Control(2))) << "Cancel is disabled while printing";
                EXPECT_EQ(Field(191), "Cancel Print");
                PostMessageA(dialog, WM_COMMAND, 191, 0);
            }
        };
        SendMessageA(dialog, WM_COMMAND, 191, 0);
        Fake.onPage = nullptr;
        EXPECT_EQ(Field(103), "Printing cancelled");
        EXPECT_EQ(Field(191), "Print");
        EXPECT_TRUE(IsWindowEnabled(Control(2)));
    });
    EXPECT_EQ(PrintState.lastRunPages, 2) << "the sheet being started when Cancel came is finished";
    EXPECT_LT(PrintState.lastRunPages, PrintState.layout.down);
    EXPECT_EQ(Fake.docsEnded, 1) << "the document is ended at once";
}

TEST_F(Printing, TheLocationListOfTheMainWindowPrints) {
    ShellResetLocations({"QM1", "QM2", "QMZ1"});
    winharness::HostWindow owner{200, 100};
    owner.hook = [](UINT m, WPARAM, LPARAM lp, LRESULT* r) {
        if (m != UM_PRINT_MEASURE && m != UM_PRINT_PAGE && m != UM_PRINT_END) return false;
        *r = MainPrintMessage(m, reinterpret_cast<PrintJob*>(lp));
        return true;
    };
    WithPrintDialog(owner.hwnd(), nullptr, [&](HWND dialog) {
        EXPECT_EQ(PrintState.layout.across * PrintState.layout.down, 1);
        SendMessageA(dialog, WM_COMMAND, 191, 0);
    });
    Sheets sheets = TakeSheets();
    ASSERT_EQ(sheets.size(), 1u);
    for (const char* qm : {"QM1", "QM2", "QMZ1"})
        EXPECT_TRUE(Holds(sheets[0], qm)) << qm;
    EXPECT_TRUE(Holds(sheets[0], "Queues of ")) << "no location: %m is empty";
    owner.hook = nullptr;
}

// The first opening takes half the screen; a place at the screen's left edge (x 0) is kept for
// the next opening like any other.
TEST_F(Printing, ThePreviewKeepsAPlaceAtTheLeftEdge) {
    ShowQueues(10);
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        ASSERT_NE(PrintState.preview, nullptr);
        RECT first = {};
        GetWindowRect(PrintState.preview, &first);
        const RECT& screen =
            ScreenMetrics.monitorCount > 1 ? ScreenMetrics.virtualScreen : ScreenMetrics.primary;
        int half = (screen.right - screen.left) / 2;
        EXPECT_EQ(first.right - first.left, half > 0 ? half : 640);
        SetWindowPos(PrintState.preview, nullptr, 0, 40, 700, 500, SWP_NOZORDER);
        SendMessageA(PrintState.preview, WM_COMMAND, 519, 0); // "Exit"
        ASSERT_EQ(PrintState.preview, nullptr);
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        ASSERT_NE(PrintState.preview, nullptr);
        RECT again = {};
        GetWindowRect(PrintState.preview, &again);
        EXPECT_EQ(again.left, 0);
        EXPECT_EQ(again.top, 40);
        EXPECT_EQ(again.right - again.left, 700);
        EXPECT_EQ(again.bottom - again.top, 500);
    });
}

TEST_F(Printing, ThePreviewDrawsTheSheetsAndFitsAcrossOrDown) {
    ShowQueues(120);
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        HWND preview = PrintState.preview;
        ASSERT_NE(preview, nullptr);
        char title[80];
        GetWindowTextA(preview, title, sizeof(title));
        EXPECT_STREQ(title, "KELVARIN Print Preview");
        SetWindowPos(preview, nullptr, 0, 0, 820, 600, SWP_NOZORDER | SWP_NOMOVE);
        SendMessageA(preview, WM_COMMAND, 659, 0); // "Two across"
        EXPECT_EQ(PrintState.cellWidth, PrintState.clientWidth / 2);
        EXPECT_EQ(PrintState.cellHeight,
                  static_cast<int>(PrintState.cellWidth * PrintState.aspect));
        EXPECT_EQ(PrintState.hScroll.extent, PrintState.cellWidth * PrintState.layout.across);
        SendMessageA(preview, WM_COMMAND, 663, 0); // "Two down"
        EXPECT_EQ(PrintState.fitAcross, 0);
        EXPECT_EQ(PrintState.cellHeight, PrintState.clientHeight / 2);
        EXPECT_EQ(PrintState.vScroll.extent, PrintState.cellHeight * PrintState.layout.down);
        SendMessageA(preview, WM_COMMAND, 659, 0);
        UpdateWindow(preview);
        ShellShot(preview, "print-preview");
        SendMessageA(preview, WM_COMMAND, 663, 0);
        UpdateWindow(preview);
        ExpectFirstSheet(preview);
        RECT before = {};
        GetWindowRect(preview, &before);
        SendMessageA(preview, WM_COMMAND, 519, 0); // "Exit"
        EXPECT_EQ(PrintState.preview, nullptr);
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        RECT again = {};
        GetWindowRect(PrintState.preview, &again);
        EXPECT_EQ(again.left, before.left) << "reopened where it was";
        EXPECT_EQ(again.right - again.left, before.right - before.left);
    });
    EXPECT_EQ(PrintState.preview, nullptr) << "it goes with the dialog";
}

// A preview first placed against the screen's left edge (the pointer there) reopens where it
// was and as large as it was left, like one placed anywhere else.
TEST_F(Printing, APreviewAtTheLeftEdgeReopensAsItWasLeft) {
    ShowQueues(10);
    ASSERT_TRUE(SetCursorPos(5, 5));
    ASSERT_TRUE(winharness::PumpUntil([] {
        POINT p;
        return GetCursorPos(&p) && p.x == 5 && p.y == 5;
    }));
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        ASSERT_NE(PrintState.preview, nullptr);
        SetWindowPos(PrintState.preview, nullptr, 0, 0, 820, 600, SWP_NOZORDER | SWP_NOMOVE);
        RECT before = {};
        GetWindowRect(PrintState.preview, &before);
        EXPECT_EQ(before.left, 0) << "the preview is placed inside the screen";
        SendMessageA(PrintState.preview, WM_COMMAND, 519, 0); // "Exit"
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        ASSERT_NE(PrintState.preview, nullptr);
        RECT again = {};
        GetWindowRect(PrintState.preview, &again);
        EXPECT_EQ(again.left, before.left);
        EXPECT_EQ(again.top, before.top);
        EXPECT_EQ(again.right - again.left, 820);
        EXPECT_EQ(again.bottom - again.top, 600);
    });
}

TEST_F(Printing, WithoutAPrinterTheDialogSaysSoAndPrintIsDisabled) {
    PrintDevice.findPrinter = FakeNone;
    WithPrintDialog(host.hwnd(), nullptr, [&](HWND) {
        EXPECT_EQ(Field(197), "No default printer found");
        EXPECT_FALSE(IsWindowEnabled(Control(191)));
        EXPECT_EQ(PrintState.layout.across, 0);
    });
}

// Without a printer the preview still shows the sheets, on the locale's paper, and the dialog
// says so; a window with nothing to print says that in its preview.
TEST_F(Printing, WithoutAPrinterThePreviewShowsTheSheetsOnTheLocalesPaper) {
    PrintDevice.findPrinter = FakeNone;
    ShowQueues(120);
    char code[8] = "";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IPAPERSIZE, code, sizeof(code));
    std::string paper = strcmp(code, "1") == 0 ? "Letter" : "A4";
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        EXPECT_EQ(Field(197), "No default printer found");
        EXPECT_FALSE(IsWindowEnabled(Control(191)));
        EXPECT_STREQ(PrintState.paperName, paper.c_str());
        EXPECT_GT(PrintState.layout.across, 0);
        EXPECT_GT(PrintState.layout.down, 1) << "120 lines take more than a sheet";
        EXPECT_EQ(std::string(PrintStatusText), "No printer: the preview shows " + paper + " sheets");
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        HWND preview = PrintState.preview;
        ASSERT_NE(preview, nullptr);
        SetWindowPos(preview, nullptr, 0, 0, 820, 600, SWP_NOZORDER | SWP_NOMOVE);
        SendMessageA(preview, WM_COMMAND, 659, 0); // "Two across"
        UpdateWindow(preview);
        ExpectFirstSheet(preview);
    });
}

// A sheet whose slice lies wholly outside the content image says so on itself, "Extra too
// big!", and shows no body; the sheets beside it are drawn.
TEST_F(Printing, ASheetOutsideTheContentSaysExtraTooBig) {
    ShowQueues(120);
    WithPrintDialog(host.hwnd(), &list.location, [&](HWND dialog) {
        SendMessageA(dialog, WM_COMMAND, 193, 0);
        HWND preview = PrintState.preview;
        ASSERT_NE(preview, nullptr);
        ASSERT_GT(PrintState.layout.down, 1);
        SetWindowPos(preview, HWND_TOP, 0, 0, 600, 820, SWP_NOMOVE);
        SendMessageA(preview, WM_COMMAND, 663, 0); // "Two down"
        // The content image ends above the second row of sheets.
        int height = PrintState.content.height;
        PrintState.content.height = 1;
        RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        winharness::PumpMessages();
        int w = PrintState.cellWidth, h = PrintState.cellHeight;
        RECT middle = {w / 4, h + h / 3, 3 * w / 4, h + 2 * h / 3};
        EXPECT_TRUE(ShowsMoreThanOneColour(preview, middle)) << "the sheet says why it is empty";
        PrintState.content.height = height;
    });
}

// The windows of this thread that are neither the print dialog nor its preview: a dialog the
// system put up on its own is recorded and cancelled.
std::vector<std::string> StrayWindows;
BOOL CALLBACK CancelStrayWindow(HWND window, LPARAM) {
    if (window == PrintState.dialog || window == PrintState.preview || !IsWindowVisible(window))
        return TRUE;
    char cls[64] = "", title[200] = "";
    GetClassNameA(window, cls, sizeof(cls));
    if (strcmp(cls, "#32770") != 0) return TRUE;
    GetWindowTextA(window, title, sizeof(title));
    StrayWindows.push_back(title);
    PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}
void CALLBACK WatchStrayWindows(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), CancelStrayWindow, 0);
}

// The system's printers with none installed: asking for the default printer again (each
// opening, a new line spacing) never puts up the system's print dialog by itself.
TEST_F(Printing, WithoutAPrinterTheSystemIsAskedForTheDefaultOnlyAndSilently) {
    PrintDevice.findPrinter = PrintSystemDevice.findPrinter;
    StrayWindows.clear();
    UINT_PTR watch = SetTimer(nullptr, 0, 50, WatchStrayWindows);
    for (int opening = 0; opening < 2; opening++)
        WithPrintDialog(host.hwnd(), nullptr, [&](HWND dialog) {
            std::string details = Field(197);
            EXPECT_TRUE(details == "No default printer found" || details == "No printers found")
                << details;
            EXPECT_FALSE(IsWindowEnabled(Control(191)));
            // A line spacing typed: the printer is looked for again.
            SetWindowTextA(Control(208), "60");
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(208, EN_CHANGE),
                         reinterpret_cast<LPARAM>(Control(208)));
            EXPECT_EQ(Field(197), details);
        });
    KillTimer(nullptr, watch);
    std::string seen;
    for (const std::string& title : StrayWindows)
        seen += "'" + title + "' ";
    EXPECT_TRUE(StrayWindows.empty()) << seen;
}

} // namespace

namespace {

// A detail dialog prints one line per field that applies and holds a value: its label and its
// value; a password is never printed.
TEST(DetailPrinting, TheSetFieldsPrintAsLinesWithoutPasswords) {
    GuiThreadId = GetCurrentThreadId();
    ShellResetLocations({"QM1"});
    ShellLocation("QM1")->authority = {0xFFFFFFFF, 0xFFFFFFFF};
    DialogWords image;
    memset(&image, 0, sizeof(image));
    image.templ = PCFFindDefByTitle("Queue Manager");
    ASSERT_NE(image.templ, nullptr);
    image.sideA.location = ShellLocation("QM1");
    DialogWords* d = PCFCommandDialog(nullptr, nullptr, &image, nullptr);
    ASSERT_NE(d, nullptr);
    MSG m;
    while (PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    winharness::PumpMessages();
    ASSERT_EQ(PCFDialogOf(d->window), d);
    // Two text fields that apply get values; the second is taken for a password.
    std::vector<FieldEntry*> texts;
    for (FieldEntry* f = d->templ->fields; f->attribute && texts.size() < 2; ++f)
        if (f->attribute->fieldType == PCF_FT_STRING && !(f->flags & PCF_FE_HIDDEN) &&
            f->attribute->label &&
            PCFFieldApplies(d->state, d->sideA.mask[0], d->sideA.mask[1], d->templ, nullptr,
                            nullptr, d->record, f, nullptr, nullptr))
            texts.push_back(f);
    ASSERT_EQ(texts.size(), 2u);
    char error[256] = "";
    ASSERT_EQ(PCFStoreFieldText(texts[0], d->record, "PRINTED VALUE", 0, 0, error), 0) << error;
    ASSERT_EQ(PCFStoreFieldText(texts[1], d->record, "SECRET VALUE", 0, 0, error), 0) << error;
    uint32_t flags = texts[1]->flags;
    texts[1]->flags |= PCF_FE_PASSWORD;

    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)); // the print code selects the body font
    PrintJob job = {};
    job.dc = dc;
    job.lineSpacingFactor = 1.0;
    SendMessageA(d->window, UM_PRINT_MEASURE, 0, reinterpret_cast<LPARAM>(&job));
    EXPECT_GT(job.contentWidth, 0);
    EXPECT_GT(job.lineHeight, 0);
    EXPECT_EQ(job.contentHeight % job.lineHeight, 0) << "whole lines";
    GdiComment(dc, 5, reinterpret_cast<const BYTE*>("PAGE"));
    job.right = 2000;
    job.bottom = job.contentHeight;
    SendMessageA(d->window, UM_PRINT_PAGE, 0, reinterpret_cast<LPARAM>(&job));
    texts[1]->flags = flags;
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    Sheets sheets = ShellReadSheets(file);
    DeleteEnhMetaFile(file);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_TRUE(Holds(sheets[0], texts[0]->attribute->label));
    EXPECT_TRUE(Holds(sheets[0], "PRINTED VALUE"));
    EXPECT_FALSE(Holds(sheets[0], "SECRET VALUE")) << "a password is not printed";
    EXPECT_FALSE(Holds(sheets[0], texts[1]->attribute->label));
    SendMessageA(d->window, WM_CLOSE, 0, 0);
    winharness::PumpMessages();
}

} // namespace
