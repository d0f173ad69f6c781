// A dynamic dialog with every field type, for looking at.
//   dd_demo.exe [--page N] [--seconds N] [--ready FILE] [--resize WxH]
// (opens on tab page N; closes after N seconds; the others are for scripts/screenshots.sh)
#include "demoopts.h"
#include "dyndlg.h"
#include "listctl.h"

#include "../demoloop.h"

#include <commctrl.h>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Describes a dialog as tables of field rows, has the dynamic dialog library build it, and fills
// it with sample data. Demo is the outer table, and its tab, section and pane rows point to the
// smaller ones. WinMain registers the classes, creates the dialog, sets the font, calls FillDemo
// and only then shows the window. WM_INITDIALOG hands DemoProc the DDInstance that the later calls
// need, and WM_DESTROY gives it up and ends the message loop.
constexpr int IdPages = 100, IdQueueManager = 101, IdConnection = 102, IdRetries = 103;
constexpr int IdRetrySpin = 104, IdAutoConnect = 105, IdLocal = 106, IdClient = 107;
constexpr int IdDescription = 108, IdList = 120, IdSwatch = 130, IdScroll = 131;
constexpr int IdTwisty = 140, IdPane = 150, IdOk = IDOK, IdCancel = IDCANCEL, IdApply = 160;
constexpr int IdOwnList = 121, IdTitleList = 190, IdSplitList = 191, IdProgress = 192;

// Opens a row group on a new line; the last field of that line closes it with DDF_ENDGROUP, so a
// new labelled line needs both. The shared size group gives the labels one width, which lines up
// the fields beside them.
constexpr uint32_t Label =
    STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_SIZEGROUP_OUTER | DDF_NOGROW;
constexpr uint32_t Button = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;
// A macro because it stands for a braced initialiser within a table. It has no comma of its own;
// the table supplies it.
#define Gap                                                                                        \
    { SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1 }

// Edit texts such as QM.DEMO and 3 start from the table, while the combo box entries and the check
// marks come from FillDemo once the windows exist.
DDFieldDef FieldsPage[] = {
    DD_ROW(Label, 0, "Queue manager:"),
    DD_ROWW(EDIT | DDF_ENDGROUP, IdQueueManager, "QM.DEMO", 24),
    DD_ROW(Label, 0, "Connection:"),
    DD_ROWW(COMBOBOX | DDF_ENDGROUP, IdConnection, "", 20),
    DD_ROW(Label, 0, "Retries:"),
    DD_ROW(SPIN | DDF_NOGROW, IdRetrySpin, ""),
    DD_ROWW(EDIT | DDF_ENDGROUP | DDF_NOGROW, IdRetries, "3", 5),
    DD_ROW(CHECKBOX | DDF_NEWLINE | DDF_NOGROW, IdAutoConnect, "Auto connect"),
    DD_ROW(RADIO | DDF_NOGROW, IdLocal, "Local"),
    DD_ROW(RADIO | DDF_NOGROW, IdClient, "Client"),
    DD_ROW(SEPARATOR | DDF_NEWLINE, 0, "Description"),
    // Four text lines high (a multi-line edit is as high as it is let be), the line's width.
    {MULTIEDIT | DDF_NEWLINE | DDF_FILL, IdDescription,
     "A queue manager of the demo network.\r\nSecond line.", 30, nullptr, 0, 0, 5, 0, 5},
    DD_END,
};

DDFieldDef ListsPage[] = {
    DD_ROW(STATIC, 0, "Standard list box:"),
    DD_ROW(STATIC | DDF_SAMELINE, 0, "The program's own list box:"),
    {LISTBOX | DDF_NEWLINE, IdList, "", 0, nullptr, 0, 20, 6, 0, 0},
    {ULISTBOX, IdOwnList, "", 0, nullptr, 0, 20, 6, 0, 0},
    DD_END,
};

// A section: the same rows inserted with an id offset.
DDFieldDef AdvancedRows[] = {
    DD_ROW(STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Channel:"),
    DD_ROWW(EDIT, 1, "SYSTEM.DEF.SVRCONN", 20),
    DD_END,
};

// Six lines for a pane about four lines high, so some of them begin out of view.
DDFieldDef PaneRows[] = {
    DD_ROWW(EDIT, 151, "Pane line 1", 16),
    DD_ROWW(EDIT | DDF_NEWLINE, 152, "Pane line 2", 16),
    DD_ROWW(EDIT | DDF_NEWLINE, 153, "Pane line 3", 16),
    DD_ROWW(EDIT | DDF_NEWLINE, 154, "Pane line 4", 16),
    DD_ROWW(EDIT | DDF_NEWLINE, 155, "Pane line 5", 16),
    DD_ROWW(EDIT | DDF_NEWLINE, 156, "Pane line 6", 16),
    DD_END,
};

// Containers must be closed in order: GROUP by GROUPE, TWISTY by TWISTYE, and the two group boxes
// by DDF_ENDGROUP on their last field, 170 and 172. The section adds 180 to the ids of its rows,
// so the edit with id 1 becomes field 181; other ids have to keep clear of that.
DDFieldDef Demo[] = {
    DD_ROW(TABCTL, IdPages, ""),
    DD_ROWT(TAB, 0, "Fields", FieldsPage),
    DD_ROWT(TAB, 0, "Lists", ListsPage),
    // The right-hand column.
    DD_ROW(GROUP, 0, nullptr),
    DD_ROW(TGROUPBOX, 0, "Titled group box"),
    DD_ROW(STATIC | DDF_NOGROW, 0, "Name:"),
    DD_ROWW(EDIT | DDF_ENDGROUP, 170, "inside", 14),
    DD_ROW(GROUPBOX | DDF_NEWLINE, 0, "Group box"),
    DD_ROW(CHECKBOX | DDF_NOGROW, 171, "First"),
    DD_ROW(CHECKBOX | DDF_NOGROW | DDF_ENDGROUP, 172, "Second"),
    DD_ROWW(TWISTY | DDF_NEWLINE, IdTwisty, "Advanced", DD_TWISTY_FILLED),
    DD_ROWT(SECTION, 180, nullptr, AdvancedRows),
    DD_ROW(TWISTYE, 0, nullptr),
    // Four edit lines high, framed so that its edge shows where its content ends.
    {SPANE | DDF_NEWLINE, IdPane, "", 0, PaneRows, 0x46000000 | WS_BORDER, 0, 5, 0, 5},
    {USER | DDF_NEWLINE | DDF_NOGROW, IdSwatch, "DDDEMOSWATCH", 0, nullptr, 0, 12, 2, 12, 2},
    DD_ROWW(SCROLL | DDF_NEWLINE, IdScroll, "", 20),
    DD_ROW(GROUPE, 0, nullptr),
    // Lists with column titles, and a progress bar.
    {ULISTBOXT | DDF_NEWLINE, IdTitleList, "", 0, nullptr, 0, 30, 5, 0, 7},
    {ULISTBOXS, IdSplitList, "", 0, nullptr, 0, 40, 5, 0, 7},
    DD_ROW(SEPARATOR | DDF_NEWLINE, 0, ""),
    DD_ROWW(PROGRESS | DDF_NEWLINE | DDF_NOGROW, IdProgress, "", 30),
    {SPACER, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    // The buttons of a size group are one width, at least twelve characters, with gaps.
    {Button, IdOk, "OK", 0, nullptr, BS_DEFPUSHBUTTON, 12, 0, 0, 0},
    Gap,
    {Button, IdApply, "Apply", 0, nullptr, 0, 12, 0, 0, 0},
    Gap,
    {Button, IdCancel, "Cancel", 0, nullptr, 0, 12, 0, 0, 0},
    DD_END,
};

// Null until WM_INITDIALOG. WinMain uses it straight after DDCreateDialog, so it relies on that
// message having arrived by then.
DDInstance* DemoInstance = nullptr;
int DemoPage = 0;

// Paints the USER field as a left-to-right colour change, with the text on top. BeginPaint and
// EndPaint mark the area as painted; without them Windows would keep sending WM_PAINT.
LRESULT CALLBACK SwatchProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    for (int x = 0; x < rc.right; x++) {
        RECT band = {x, 0, x + 1, rc.bottom};
        // Red climbs from 40 towards 240 across the width: in a window 100 pixels wide, x = 0
        // gives 40, x = 50 gives 140 and x = 99 gives 238. A brush is made for each column and
        // deleted at once, so GDI handles do not pile up.
        HBRUSH brush = CreateSolidBrush(RGB(40 + 200 * x / (rc.right ? rc.right : 1), 90, 160));
        FillRect(dc, &band, brush);
        DeleteObject(brush);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextA(dc, "USER window", -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(hwnd, &ps);
    return 0;
}

// Reaches the fields by id through the instance, so it can run only after the dialog has been
// created.
void FillDemo(DDInstance* inst) {
    const char* connections[] = {"Server library", "Client library", "Through a location"};
    for (const char* c : connections)
        DDSendMessage(inst, IdConnection, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
    DDSendMessage(inst, IdConnection, CB_SETCURSEL, 1, 0);
    const char* queues[] = {"SYSTEM.ADMIN.COMMAND.QUEUE",
                            "DEMO.REPLY",
                            "DEMO.EVENTS",
                            "DLQ",
                            "APP.ORDERS.IN",
                            "BILLING.REQUEST"};
    // The same six names go into all four lists, so the list types can be compared side by side.
    for (int id : {IdList, IdOwnList, IdTitleList, IdSplitList})
        for (const char* q : queues)
            DDSendMessage(inst, id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(q));
    // A title is a window of the list, fetched by its number. If the list returns null for that
    // number, the text is dropped without an error.
    auto title = [&](int id, WPARAM which, const char* text) {
        auto band = reinterpret_cast<HWND>(DDSendMessage(inst, id, UM_LB_GETTITLE, which, 0));
        if (band) SetWindowTextA(band, text);
    };
    title(IdTitleList, 0, "Title list: queue name");
    DDSendMessage(inst, IdSplitList, UM_LB_SPLITMODE, 1, 0);
    title(IdSplitList, 0, "Split list: queue name");
    title(IdSplitList, 1, "the same queues, beside");
    DDSendMessage(inst, IdOwnList, LB_SETCURSEL, 1, 0);
    // The bar asks its owner for colours: the brush fills what is done, the text colour the rest.
    static COLORREF rest = RGB(220, 220, 220);
    // Static because the addresses of the brush and the colour are handed to the field; locals
    // would be gone when this function returns.
    static HBRUSH done = CreateSolidBrush(RGB(40, 110, 200));
    DDSetFieldsData(inst, 0, IdProgress, 0, 0, &rest, nullptr, &done);
    DDSendMessage(inst, IdProgress, UM_PROGRESS_SET, 65, 100);
    DDSetCheck(inst, IdAutoConnect, 1);
    DDSetCheck(inst, IdClient, 1);
    DDSetCheck(inst, 171, 1);
    // Range 0 to 100 with a page of 20 lets the thumb travel up to position 81, which is 100 - 20
    // + 1; it starts at 35.
    SCROLLINFO si = {sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 35, 0};
    SetScrollInfo(DDGetFieldWindow(inst, IdScroll), SB_CTL, &si, TRUE);
    // TCM_SETCURSEL moves the tab but sends no change notification, so the page itself has to be
    // switched by the second call. Counting starts at 0, so --page 1 opens Lists, and 0 leaves the
    // dialog as it was created.
    if (DemoPage) {
        DDSendMessage(inst, IdPages, TCM_SETCURSEL, DemoPage, 0);
        DDSelectTabPage(DDGetFieldWindow(inst, IdPages), inst);
    }
}

LRESULT CALLBACK DemoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        DemoInstance = reinterpret_cast<DDInstance*>(wParam);
        return 0;
    case WM_COMMAND:
        // The low word holds the control's id. OK and Cancel both close the window; other ids,
        // Apply among them, change nothing.
        if (LOWORD(wParam) == IdOk || LOWORD(wParam) == IdCancel) DestroyWindow(hwnd);
        return 0;
    case WM_TIMER:
        // The timer is the one WinMain sets for --seconds, so its id is not looked at.
        DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        // Takes the pointer's address, and comes before the quit message that lets WinMain leave
        // its loop.
        DDDestroy(&DemoInstance);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    DemoOptions options;
    if (int rc = DemoOptionsOrUsage("dd_demo [--page N] [--seconds N] [--ready FILE] [--resize WxH]", true, &options)) return rc;
    int seconds = options.seconds;
    // Set before FillDemo, which reads it to choose the tab.
    DemoPage = options.page;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_TAB_CLASSES};
    // Registers the common control classes, the tab control among them, which have to exist before
    // the dialog creates its fields.
    InitCommonControlsEx(&icc);
    WNDCLASSA swatch = {};
    swatch.lpfnWndProc = SwatchProc;
    swatch.hInstance = GetModuleHandleA(nullptr);
    swatch.lpszClassName = "DDDEMOSWATCH";
    // The USER row names this class, so it must be registered before DDCreateDialog makes that
    // window.
    RegisterClassA(&swatch);

    HWND window = DDCreateDialog(DemoProc, 0, "Dynamic dialog demo", Demo, "DEMO");
    if (!window) return static_cast<int>(GetLastError());
    // The negative height asks for characters 12 units high, not counting the extra space a
    // positive cell height would include.
    HFONT font =
        CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    DDSetFont(DemoInstance, font);
    FillDemo(DemoInstance);
    // Size and contents are settled while the window is still hidden, so it first appears
    // complete.
    SetWindowPos(window, nullptr, 40, 40, 880, 640, SWP_NOZORDER);
    ShowWindow(window, SW_SHOW);
    if (seconds) SetTimer(window, 1, static_cast<UINT>(seconds) * 1000, nullptr);
    int result = demo::RunMessageLoop(window, options);
    // The font is freed only after the loop has ended, when the window that used it has been
    // destroyed.
    DeleteObject(font);
    return result;
}
