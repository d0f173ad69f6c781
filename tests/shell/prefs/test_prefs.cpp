// The preferences and colours as pure logic and as windows of this process: the check-list
// rows against the default words, the exclusive groups however the selection came to be, the
// sound times, the time zone in hours, the schemes, the chooser's Alt-click rule, its reset
// buttons, Cancel against Apply, and "Write".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cnt.h"
#include "colours.h"
#include "pcfdlg.h"
#include "prefs.h"
#include "prf.h"
#include "shell.h"
#include "shelltest.h"
#include "tbctl.h"

namespace {

// With the default words every box shows its default, and reading the boxes back changes no
// word: an inverted row keeps its bit clear while checked.
TEST(PrefRows, TheDefaultWordsReadBackUnchanged) {
    AppOptionWords defaults = {PREF_SETTINGS_DEFAULT, PREF_PO_DEFAULT, PREF_PO2_DEFAULT,
                               PREF_PO3_DEFAULT, PREF_TOOLBAR_DEFAULT};
    AppOptionWords saved = AppOptions;
    AppOptions = defaults;
    for (const PrefOptionList& list : PrefOptionLists) {
        for (int i = 0; i < PrefItemCount(list.rows); i++) {
            const PrefOptionRow* row = PrefItemRow(list.rows, i);
            if (!row->word) continue;
            uint32_t before = *row->word->live;
            PrefRowStore(row, PrefRowChecked(row, before), row->word->live);
            EXPECT_EQ(*row->word->live, before) << row->text;
        }
    }
    const PrefOptionRow* integral = PrefItemRow(PrefOptionLists[1].rows, 3);
    ASSERT_STREQ(integral->text, "Integral monitor positioning");
    EXPECT_TRUE(PrefRowChecked(integral, AppOptions.po2));
    EXPECT_EQ(AppOptions.po2 & PO2_NO_INTEGRAL_MONITOR, 0u);
    EXPECT_EQ(memcmp(&AppOptions, &defaults, sizeof(defaults)), 0);
    AppOptions = saved;
}

// The lists with their item counts and the headings that edit nothing.
TEST(PrefRows, EveryListHoldsItsRowsAndHeadings) {
    const int counts[PREF_OPTION_LISTS] = {13, 23, 8, 21, 20, 3, 2, 4};
    for (int l = 0; l < PREF_OPTION_LISTS; l++)
        EXPECT_EQ(PrefItemCount(PrefOptionLists[l].rows), counts[l]) << PrefOptionLists[l].page;
    const PrefOptionRow* heading = PrefItemRow(PrefOptionLists[3].rows, 5);
    EXPECT_STREQ(heading->text, "Toolbar");
    EXPECT_EQ(heading->word, nullptr);
    EXPECT_STREQ(PrefItemRow(PrefOptionLists[3].rows, 9)->text, "    Below Edge");
    EXPECT_STREQ(PrefItemRow(PrefOptionLists[3].rows, 10)->text, "       Border");
}

int ItemNamed(const PrefOptionRow* table, const char* text) {
    for (int i = 0; i < PrefItemCount(table); i++)
        if (strcmp(PrefItemRow(table, i)->text, text) == 0) return i;
    return -1;
}

// A box checked in a group takes the place of the one that was; a group left holding two
// (a selection made from outside, never drawn) keeps the first; other rows are untouched.
TEST(PrefGroups, OneBoxOfAGroupStaysChecked) {
    const PrefOptionRow* general = PrefOptionLists[0].rows;
    int frequent = ItemNamed(general, "Show frequent menus");
    int recent = ItemNamed(general, "Show recent menus");
    int list = ItemNamed(general, "Show list menus");
    int names = ItemNamed(general, "Show object names in menus");
    bool before[64] = {}, now[64] = {};
    before[list] = now[list] = true;
    now[recent] = true;
    now[names] = true;
    EXPECT_EQ(PrefKeepGroups(general, now, before), 1);
    EXPECT_TRUE(now[recent]);
    EXPECT_FALSE(now[list]);
    EXPECT_TRUE(now[names]);

    bool both[64] = {};
    both[frequent] = both[list] = true;
    EXPECT_EQ(PrefKeepGroups(general, both, both), 1);
    EXPECT_TRUE(both[frequent]);
    EXPECT_FALSE(both[list]);
}

TEST(PrefValues, SoundTimesTimeZoneAndClamps) {
    const struct {
        const char* in;
        const char* out;
        CSSoundTimes times;
    } sounds[] = {
        {"30:0:5", "30:0:5", {30, 0, 5}},
        {"0:45", "0:45", {0, 45, 0}},
        {"12", "12", {12, 0, 0}},
        {"0:0:0", "", {0, 0, 0}},
        {"", "", {0, 0, 0}},
        {"7::9", "7:0:9", {7, 0, 9}},
    };
    for (const auto& c : sounds) {
        char text[30];
        snprintf(text, sizeof(text), "%s", c.in);
        CSSoundTimes times = {-1, -1, -1};
        PrefNormaliseSoundTimes(text, sizeof(text), &times);
        EXPECT_STREQ(text, c.out) << c.in;
        EXPECT_EQ(times.alarmRepeat, c.times.alarmRepeat) << c.in;
        EXPECT_EQ(times.alarmDuration, c.times.alarmDuration) << c.in;
        EXPECT_EQ(times.soundRepeat, c.times.soundRepeat) << c.in;
    }
    const struct {
        const char* text;
        bool read;
        int32_t minutes;
    } zones[] = {{"5000", true, 59940}, {"-5000", true, -59940}, {"1.5 hours", true, 90},
                 {"-2.25", true, -135}, {"hours", false, 77},    {"", false, 77}};
    for (const auto& z : zones) {
        int32_t minutes = 77;
        EXPECT_EQ(PrefTimeZoneMinutes(z.text, &minutes), z.read) << z.text;
        EXPECT_EQ(minutes, z.minutes) << z.text;
    }
    EXPECT_EQ(PrefClamp(2, 5, 5), 5);
    EXPECT_EQ(PrefClamp(0, 1, 60), 60);
    EXPECT_EQ(PrefClamp(11, 10, 10), 11);
}

// The failures go; what the operator set (disabled) stays.
TEST(PrefServices, ResetLocationErrorsClearsTheFailuresOnly) {
    ShellResetLocations({"QMRESET"});
    Location* l = ShellLocation("QMRESET");
    ASSERT_NE(l, nullptr);
    SetLocationStatus(l, LS_CMD_FAILED | LS_NO_REPLY | LS_CONN_FAILED | LS_DISABLED, 0, 0);
    EXPECT_EQ(ResetLocationErrors(l), 0);
    EXPECT_EQ(static_cast<uint32_t>(l->status) & (LS_CMD_FAILED | LS_NO_REPLY | LS_CONN_FAILED),
              0u);
    EXPECT_NE(static_cast<uint32_t>(l->status) & LS_DISABLED, 0u);
    ShellResetLocations({});
}

TEST(ColourSchemes, SixteenInOrderWithGreyMonochromeAndTheSystemsColours) {
    ASSERT_EQ(ColourSchemeCount, 16);
    const char* names[] = {"Blue and Green",
                           "Grey",
                           "Monochrome",
                           "Windows Scheme",
                           "Emerald Sea",
                           "Coffee & Green",
                           "Ice Pink",
                           "Spring",
                           "Autumn",
                           "Winter",
                           "Summer",
                           "Sugar Plum",
                           "Mint Chocolate Chip",
                           "Inspire",
                           "Colour Pot",
                           "Explorer"};
    const COLORREF first[] = {
        RGB(183, 183, 255), RGB(192, 192, 192), RGB(192, 192, 192), 0,
        RGB(184, 254, 227), RGB(243, 219, 197), RGB(250, 218, 249), RGB(255, 255, 170),
        RGB(219, 211, 181), RGB(226, 251, 252), RGB(255, 255, 204), RGB(234, 219, 253),
        RGB(225, 255, 206), RGB(230, 247, 255), RGB(183, 183, 255), RGB(255, 255, 255)};
    for (int s = 0; s < 16; s++) {
        EXPECT_STREQ(ColourSchemes[s].name, names[s]);
        if (s == WINDOWS_SCHEME) continue;
        EXPECT_EQ(ColourSchemes[s].colours[0], first[s]) << names[s];
    }
    const ColourScheme* grey = FindColourScheme("Grey");
    const ColourScheme* mono = FindColourScheme("Monochrome");
    ASSERT_TRUE(grey && mono);
    for (int i = 0; i < COLOUR_COUNT; i++) {
        COLORREF expect = grey->colours[i];
        if (expect == RGB(0, 0, 255) && i != 10) expect = RGB(0, 0, 0);
        if (i == 13) expect = RGB(164, 164, 164);
        if (i == 31) expect = RGB(229, 229, 229);
        if (i == 32) expect = RGB(0, 0, 0); // a light selection under black text
        if (i == 33) expect = RGB(210, 210, 210);
        EXPECT_EQ(mono->colours[i], expect) << ColourNames[i];
    }
    // Grey selects in the system's highlight colours, over stripes plainly lighter than the list.
    EXPECT_EQ(grey->colours[31], GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(grey->colours[32], GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(grey->colours[33], RGB(224, 224, 224));
    ColourReadSystemScheme();
    EXPECT_EQ(ColourSchemes[WINDOWS_SCHEME].colours[31], GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(ColourSchemes[WINDOWS_SCHEME].colours[33], GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(FindColourScheme("grey"), nullptr) << "exact names only";
}

// Alt+click on "Field Foreground" with Grey's colours selects every black colour and nothing
// else; Alt+click on it again deselects that whole group; a plain click changes one item.
TEST(ColourSelection, AltClickTakesEveryItemOfTheSameColour) {
    const ColourScheme* grey = FindColourScheme("Grey");
    ASSERT_NE(grey, nullptr);
    int indexOf[COLOUR_COUNT];
    for (int i = 0; i < COLOUR_COUNT; i++)
        indexOf[i] = (i * 5) % COLOUR_COUNT; // any order of the items
    int item = -1;
    for (int i = 0; i < COLOUR_COUNT; i++)
        if (indexOf[i] == 1) item = i;
    bool selected[COLOUR_COUNT] = {}, flags[COLOUR_COUNT] = {};
    selected[(item + 1) % COLOUR_COUNT] = flags[indexOf[(item + 1) % COLOUR_COUNT]] = true;
    selected[item] = true;
    EXPECT_EQ(
        ColourSelectionRule(selected, flags, indexOf, COLOUR_COUNT, grey->colours, true, false),
        item);
    for (int i = 0; i < COLOUR_COUNT; i++)
        EXPECT_EQ(selected[i], grey->colours[indexOf[i]] == RGB(0, 0, 0))
            << ColourNames[indexOf[i]];

    selected[item] = false;
    ColourSelectionRule(selected, flags, indexOf, COLOUR_COUNT, grey->colours, true, false);
    for (int i = 0; i < COLOUR_COUNT; i++)
        EXPECT_FALSE(selected[i]) << ColourNames[indexOf[i]];

    selected[item] = true;
    EXPECT_EQ(
        ColourSelectionRule(selected, flags, indexOf, COLOUR_COUNT, grey->colours, false, false),
        item);
    int count = 0;
    for (bool s : selected)
        count += s;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(
        ColourSelectionRule(selected, flags, indexOf, COLOUR_COUNT, grey->colours, true, false),
        -1);
}

TEST(ColourWrite, EveryPressAppendsABlock) {
    std::string dir = ShellTempDir("colours");
    std::string path = dir + "schemes.txt";
    const ColourScheme* grey = FindColourScheme("Grey");
    ASSERT_TRUE(ColourWriteScheme(path.c_str(), grey->colours));
    ASSERT_TRUE(ColourWriteScheme(path.c_str(), grey->colours));
    std::string text = ShellReadFile(path);
    size_t first = text.find("MYCOLOURS SchemeName[CLR_LAST+1] =\n{\n");
    ASSERT_EQ(first, 0u) << text;
    EXPECT_NE(text.find("MYCOLOURS", first + 1), std::string::npos);
    EXPECT_NE(
        text.find(" {MAKERGB(192,192,192), 0 },           /*Field Background             */\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(" {MAKERGB(  0,  0,  0), (HBRUSH)-1},\n};\n"), std::string::npos);
    EXPECT_FALSE(ColourWriteScheme((dir + "no\\such\\dir\\x.txt").c_str(), grey->colours));
}

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The chooser in this process: a scheme and the reset buttons change only the working colours;
// Cancel leaves the table; Apply gives it the colours and the toolbar of an open dialog its
// style; the selection buttons follow the selection.
class ColourChooser : public ::testing::Test {
  protected:
    void SetUp() override {
        memcpy(saved_, ColourTable, sizeof(saved_));
        ColourMakeBrushes();
    }
    void TearDown() override {
        if (ColoursWindow) DestroyWindow(ColoursWindow);
        Pump();
        for (int i = 0; i < COLOUR_COUNT; i++)
            ColourTable[i].colour = saved_[i].colour;
        ColourMakeBrushes();
    }
    HWND Open() {
        HWND w = ShowColoursDialog();
        Pump();
        return w;
    }
    void Choose(HWND w, int scheme) {
        HWND box = GetDlgItem(w, 217);
        SendMessageA(box, CB_SETCURSEL, scheme, 0);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(217, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
    }
    void Press(HWND w, int id) { SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // Selects the item of a colour index, as a click does.
    void Select(HWND w, int index) {
        HWND list = GetDlgItem(w, 138);
        int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; i++)
            if (SendMessageA(list, LB_GETITEMDATA, i, 0) == index)
                SendMessageA(list, LB_SETSEL, TRUE, i);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(138, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        Pump();
    }
    ColourEntry saved_[COLOUR_COUNT];
};

TEST_F(ColourChooser, CancelKeepsTheTableApplyGivesItTheWorkingColours) {
    HWND w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ShowColoursDialog(), w) << "one chooser at a time";
    HWND list = GetDlgItem(w, 138);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), COLOUR_COUNT);
    // Sorted by name: "Buttons Background" first.
    EXPECT_EQ(SendMessageA(list, LB_GETITEMDATA, 0, 0), 15);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 220)));
    Press(w, 220); // nothing selected: nothing changes
    Choose(w, 2);  // "Monochrome"
    Press(w, 221);
    Press(w, 2);
    Pump();
    EXPECT_EQ(ColoursWindow, nullptr);
    EXPECT_EQ(ColourTable[3].colour, RGB(0, 0, 255)) << "Cancel applies nothing";

    w = Open();
    ASSERT_NE(w, nullptr);
    Choose(w, 7); // "Spring" for one colour only
    Select(w, 29);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, 220)));
    Press(w, 220);
    // An open dialog with a toolbar takes the toolbar word with the colours.
    HWND dialog =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    TBButton button = {};
    button.commandId = 1;
    HWND bar = TBCtlCreate(dialog, 0, 1, &button);
    DialogWords words = {};
    words.window = dialog;
    words.toolbarWindow = bar;
    DialogWords* before = OpenDialogList;
    OpenDialogList = &words;
    uint32_t toolbar = AppOptions.toolbar;
    AppOptions.toolbar = TBS_BOTTOM_ETCHED;
    Press(w, 131); // Apply
    OpenDialogList = before;
    AppOptions.toolbar = toolbar;
    auto* record = reinterpret_cast<TBCtlRecord*>(GetWindowLongPtrA(bar, GWLP_USERDATA));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->style, static_cast<uint32_t>(TBS_BOTTOM_ETCHED));
    DestroyWindow(dialog);
    EXPECT_EQ(ColourTable[29].colour, RGB(255, 255, 170));
    EXPECT_EQ(ColourTable[0].colour, RGB(192, 192, 192)) << "only the selected colour";
    LOGBRUSH brush = {};
    GetObjectA(ColourTable[29].brush, sizeof(brush), &brush);
    EXPECT_EQ(brush.lbColor, RGB(255, 255, 170)) << "the brush follows its colour";
    // After Apply, Cancel keeps what was applied; "Reset All to original" is now Spring's.
    Press(w, 223);
    Press(w, 2);
    Pump();
    EXPECT_EQ(ColourTable[29].colour, RGB(255, 255, 170));
}

} // namespace

namespace {

// The chooser's list: each column keeps its edge inside the list, clear of the scroll bar;
// the buttons are wide enough for their texts.
TEST_F(ColourChooser, ColumnsStayClearOfTheScrollBarAndButtonsHoldTheirTexts) {
    HWND w = Open();
    ASSERT_NE(w, nullptr);
    HWND list = GetDlgItem(w, 138);
    UpdateWindow(list);
    Pump();
    ShellShot(w, "colours");
    // The list's client area narrows after its first rows were drawn, as when its scroll bar
    // appears: the columns follow.
    RECT outer;
    GetWindowRect(list, &outer);
    SetWindowPos(list, nullptr, 0, 0, outer.right - outer.left - 40, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(list, nullptr, FALSE);
    UpdateWindow(list);
    Pump();
    UpdateWindow(list);
    RECT client;
    GetClientRect(list, &client);
    // The "Current" label stands over its column and ends inside the list.
    RECT label, listRect;
    GetWindowRect(GetDlgItem(w, 219), &label);
    GetWindowRect(list, &listRect);
    POINT right = {label.right, label.top};
    ScreenToClient(list, &right);
    EXPECT_LE(right.x, client.right) << "the label reaches under the scroll bar";
    // The sunken edge of the current colour's box is drawn in full at its right: the last
    // column of the list's client area holds the edge's light side, not the colour.
    HDC dc = GetDC(list);
    RECT item;
    SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    COLORREF inside = GetPixel(dc, client.right - 6, (item.top + item.bottom) / 2);
    COLORREF edge = GetPixel(dc, client.right - 1, (item.top + item.bottom) / 2);
    ReleaseDC(list, dc);
    EXPECT_NE(edge, inside) << "the box's right edge is cut off";
    // Each button leaves room beside its text.
    for (int id : {220, 221, 222, 223}) {
        HWND button = GetDlgItem(w, id);
        char text[64] = "";
        GetWindowTextA(button, text, sizeof(text));
        HDC bdc = GetDC(button);
        HGDIOBJ old =
            SelectObject(bdc, reinterpret_cast<HFONT>(SendMessageA(button, WM_GETFONT, 0, 0)));
        SIZE size = {};
        GetTextExtentPoint32A(bdc, text, static_cast<int>(strlen(text)), &size);
        SelectObject(bdc, old);
        ReleaseDC(button, bdc);
        RECT r;
        GetClientRect(button, &r);
        EXPECT_GE(r.right - size.cx, 12) << text;
    }
}

// The column labels over the list are drawn whole once the chooser has painted: moving them
// over the columns, and again when the list narrows, leaves none of them cut by the dialog's
// background drawn over where a label stood before.
TEST_F(ColourChooser, TheColumnLabelsAreDrawnWhole) {
    HWND w = Open();
    ASSERT_NE(w, nullptr);
    HWND list = GetDlgItem(w, 138);
    auto paintAll = [&] {
        for (int i = 0; i < 5; i++) {
            UpdateWindow(w);
            UpdateWindow(list);
            Pump();
        }
    };
    auto expectWhole = [&](const char* when) {
        for (int id : {224, 218, 219}) {
            HWND label = GetDlgItem(w, id);
            RECT r;
            GetClientRect(label, &r);
            // The first letter stands in the label's first few columns of pixels.
            RECT first = {0, 0, 6, r.bottom};
            EXPECT_TRUE(ShowsMoreThanOneColour(label, first))
                << when << ": the label " << id << " lost its first letter";
        }
    };
    paintAll();
    expectWhole("opened");
    RECT outer;
    GetWindowRect(list, &outer);
    SetWindowPos(list, nullptr, 0, 0, outer.right - outer.left - 40, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(list, nullptr, FALSE);
    paintAll();
    expectWhole("narrowed");
    Choose(w, 1);
    paintAll();
    expectWhole("scheme chosen");
}

} // namespace

namespace {

// A dialog's container pane takes the list's colours when the colours change.
TEST_F(ColourChooser, AContainerPaneOfADialogTakesTheListColours) {
    HWND dialog =
        CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND pane = CntCreate(dialog, nullptr, nullptr, nullptr);
    ASSERT_NE(pane, nullptr);
    DialogWords words = {};
    words.window = dialog;
    DialogWords* before = OpenDialogList;
    OpenDialogList = &words;
    ColourTable[COLOUR_LIST_FOREGROUND].colour = RGB(1, 2, 3);
    ColourTable[COLOUR_LIST_BACKGROUND].colour = RGB(250, 240, 230);
    ColourTable[COLOUR_LIST_TITLES_BACKGROUND].colour = RGB(10, 20, 30);
    ColourMakeBrushes();
    PCFRefreshAllDialogs(false, true, false, false, false);
    OpenDialogList = before;
    CntControl* control = CntControlOf(pane);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->colours[CNT_COLOUR_TEXT].seen, RGB(1, 2, 3));
    EXPECT_EQ(control->colours[CNT_COLOUR_BACKGROUND].seen, RGB(250, 240, 230));
    EXPECT_EQ(control->colours[CNT_COLOUR_TITLE_BACK].seen, RGB(10, 20, 30));
    LOGBRUSH brush = {};
    GetObjectA(control->colours[CNT_COLOUR_BACKGROUND].brush, sizeof(brush), &brush);
    EXPECT_EQ(brush.lbColor, RGB(250, 240, 230)) << "its brushes are made anew";
    DestroyWindow(dialog);
}

} // namespace

namespace {

// An open dialog's window takes the "Dialog Background" of the colours in force, not the
// system's face colour.
TEST_F(ColourChooser, AnOpenDialogTakesTheDialogBackground) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "TestObjectDialogBackground";
    ASSERT_TRUE(RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    HWND dialog = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    DialogWords words = {};
    words.window = dialog;
    DialogWords* before = OpenDialogList;
    OpenDialogList = &words;
    ColourTable[4].colour = RGB(255, 255, 170);
    ColourMakeBrushes();
    PCFRefreshAllDialogs(false, true, false, false, false);
    OpenDialogList = before;
    auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(dialog, GCLP_HBRBACKGROUND));
    EXPECT_EQ(brush, ColourTable[4].brush);
    LOGBRUSH seen = {};
    GetObjectA(brush, sizeof(seen), &seen);
    EXPECT_EQ(seen.lbColor, RGB(255, 255, 170));
    DestroyWindow(dialog);
}

} // namespace
