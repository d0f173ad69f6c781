// The window utilities with real windows: scroll messages and bars, the standard message boxes,
// fonts, measuring, placement and the drawing helpers.
#include "controls_test_helpers.h"
#include "winutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ctltest::BoxAnswer;

// A child window with both scroll bars whose scroll states the test holds.
class ScrolledWindow : public testing::Test {
  protected:
    // The states hold position, extent, page, unit and flags in that order, so the largest
    // positions are 100 - 30 = 70 vertically and 1000 - 200 = 800 horizontally. The tests below
    // count on both figures. The first UpdateScrollBars puts the states on the real bars.
    void SetUp() override {
        window =
            CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 10, 10,
                          300, 200, host.hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        v = {0, 100, 30, 10, 0};
        h = {0, 1000, 200, 1, 0};
        UpdateScrollBars(window, &h, &v);
    }
    void TearDown() override { DestroyWindow(window); }
    SCROLLINFO Bar(int which) { return ctltest::ScrollInfo(window, which); }
    // Sends straight to ProcessScrollMsg instead of through the window's own procedure, since a
    // STATIC window knows nothing of these states. The return value 0 says the message was a
    // scroll message and was dealt with.
    void Send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        EXPECT_EQ(ProcessScrollMsg(window, nullptr, &h, &v, message, wParam, lParam), 0);
    }
    winharness::HostWindow host;
    HWND window = nullptr;
    ScrollState h, v;
};

// The bar's maximum is the last unit, counted from 0, so it is extent - 1. With the page of 30
// Windows then lets the thumb go to 99 - 30 + 1 = 70, the same limit the state has.
TEST_F(ScrolledWindow, BarsShowTheStates) {
    SCROLLINFO si = Bar(SB_VERT);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(si.nPage, 30u);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(Bar(SB_HORZ).nMax, 999);
}

TEST_F(ScrolledWindow, ScrollBarRequests) {
    // Writing the position directly does not move the bar; UpdateScrollBars has to follow. The
    // null state leaves the horizontal bar as it is.
    v.position = 60;
    UpdateScrollBars(window, nullptr, &v);
    // Each step starts from where the last one ended: 60, 61, then a page down held at 70, 69, 0,
    // 70, and a page up to 40. The state and the bar are compared after each one, as they must
    // stay together.
    struct Step {
        int code;
        int position;
    } const steps[] = {{SB_LINEDOWN, 61}, {SB_PAGEDOWN, 70}, {SB_LINEUP, 69},   {SB_TOP, 0},
                       {SB_BOTTOM, 70},   {SB_PAGEUP, 40},   {SB_ENDSCROLL, 40}};
    for (const Step& s : steps) {
        Send(WM_VSCROLL, MAKEWPARAM(s.code, 0));
        EXPECT_EQ(v.position, s.position) << "code " << s.code;
        EXPECT_EQ(Bar(SB_VERT).nPos, s.position) << "code " << s.code;
    }
    // The target position travels in the high word of wParam, where Windows puts the thumb
    // position for its own codes.
    Send(WM_HSCROLL, MAKEWPARAM(SCROLL_CODE_MOVE_TO, 450));
    EXPECT_EQ(h.position, 450);
    EXPECT_EQ(Bar(SB_HORZ).nPos, 450);
    EXPECT_EQ(v.position, 40);
    // A message that has nothing to do with scrolling returns 1, which tells the caller to go on
    // handling it.
    EXPECT_EQ(ProcessScrollMsg(window, nullptr, &h, &v, WM_PAINT, 0, 0), 1);
}

TEST_F(ScrolledWindow, TheWheelScrollsLinesOrWithShiftSideways) {
    // The step is the wheel distance for one line: a notch of 120 over three lines is 40. The
    // setting belongs to the user's system and the figures below rest on it, so the test stops
    // here if it is different.
    ASSERT_EQ(ScrollWheelStep(), 40); // three lines a notch
    v.position = 10;
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 240)); // two notches up: six lines
    EXPECT_EQ(v.position, 4);
    // The wheel distance is a signed value in an unsigned word, hence the cast. Turning towards
    // the user is negative and scrolls down: 7 = 4 + 3.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)));
    EXPECT_EQ(v.position, 7);
    h.position = 100;
    // 240 / 40 is six lines, and six lines of ten units take the position from 100 to 40. The
    // vertical state must not change.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 240)); // sideways, ten units a line
    EXPECT_EQ(h.position, 40);
    EXPECT_EQ(v.position, 7);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 30)); // less than a line: nothing
    EXPECT_EQ(v.position, 7);
}

TEST_F(ScrolledWindow, SetPositionsAndBringIntoView) {
    // The low word of lParam is the horizontal position and the high word the vertical one.
    Send(SCROLL_SET_POSITIONS, 0, MAKELPARAM(500, 90));
    EXPECT_EQ(h.position, 500);
    EXPECT_EQ(v.position, 70); // held at the largest position
    EXPECT_EQ(Bar(SB_VERT).nPos, 70);
    v.position = 0;
    h.position = 0;
    // wParam holds the start of the rectangle and lParam its size, horizontal in the low words.
    // The far edges are lined up with the view: 900 + 50 - 200 = 750 and 50 + 10 - 30 = 30.
    Send(SCROLL_INTO_VIEW, MAKEWPARAM(900, 50), MAKELPARAM(50, 10));
    EXPECT_EQ(h.position, 750);
    EXPECT_EQ(v.position, 30);
}

TEST_F(ScrolledWindow, UpdatePullsBackAndHidesOrDisables) {
    // Beyond the limit of 70, as can happen when a list gets shorter. The update corrects the
    // state itself as well as the bar.
    v.position = 90;
    UpdateScrollBars(window, nullptr, &v);
    EXPECT_EQ(v.position, 70);
    // An extent of 10 is less than the page of 30, so the largest position is 0 and the position
    // left at 70 has to go back there.
    v.extent = 10; // everything fits: shown disabled with flag 1
    v.flags = SCROLL_SHOW_DISABLED;
    UpdateScrollBars(window, nullptr, &v);
    EXPECT_EQ(v.position, 0);
    EXPECT_TRUE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL);
    v.flags = 0; // and otherwise the bar goes
    UpdateScrollBars(window, nullptr, &v);
    EXPECT_FALSE(GetWindowLongA(window, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ScrolledWindow, ABarIsDrawnAgainOnlyWhenItLooksDifferent) {
    // In a long list one unit more or a line scrolled leaves the thumb on its pixels: the
    // values are set, and a pixel marked on the track stays as it was.
    const COLORREF mark = RGB(255, 0, 255);
    // With 10000 units on a track a few hundred pixels long, one unit is far less than a pixel.
    // That is what lets the values change while the picture stays the same.
    v = {0, 10000, 30, 10, 0};
    UpdateScrollBars(window, nullptr, &v);
    // Lets the painting still waiting finish first, so that it cannot wipe out a mark set
    // afterwards.
    winharness::PumpMessages();
    struct Step {
        const char* what;
        int32_t extent, position;
        bool byLine, drawn;
    } const steps[] = {
        {"one unit more", 10001, 0, false, false},
        {"to the middle: the thumb moves", 10001, 5000, false, true},
        {"a line down", 10001, 5001, true, false},
        {"one unit less", 10000, 5001, false, false},
        {"to the top again", 10000, 0, false, true},
    };
    for (const Step& s : steps) {
        // The point is looked up anew for each step, because the thumb may have moved since the
        // last one. The check after marking makes sure the pixel really took the colour, without
        // which a missing mark would pass for a redraw.
        POINT at = ctltest::BarTrackPoint(window);
        ctltest::MarkFramePixel(window, at, mark);
        ASSERT_EQ(ctltest::FramePixel(window, at), mark) << s.what;
        v.extent = s.extent;
        // ScrollByUnits takes a distance, so the target is turned into one from the current
        // position. The line step goes this way to cover scrolling as well as updating.
        if (s.byLine)
            ScrollByUnits(window, nullptr, &v, true, s.position - v.position);
        else
            v.position = s.position, UpdateScrollBars(window, nullptr, &v);
        EXPECT_EQ(Bar(SB_VERT).nMax, s.extent - 1) << s.what;
        EXPECT_EQ(Bar(SB_VERT).nPos, s.position) << s.what;
        // A pixel that lost the mark means the bar was drawn again. The values above are checked
        // in each step, since leaving out the drawing must not leave the bar with old numbers.
        EXPECT_EQ(ctltest::FramePixel(window, at) != mark, s.drawn) << s.what;
    }
}

TEST_F(ScrolledWindow, SuspendedBarsAreLeftAlone) {
    // This call takes the vertical state before the horizontal one, the other way round from
    // UpdateScrollBars. While suspended, scrolling still changes the state, here to 70, but the
    // bar stays at 0. Resuming with true clears the flag and brings the bar up to date.
    SuspendScrollBars(&v, &h, window, false);
    Send(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0));
    EXPECT_EQ(v.position, 70);
    EXPECT_EQ(Bar(SB_VERT).nPos, 0);
    SuspendScrollBars(&v, &h, window, true);
    EXPECT_EQ(Bar(SB_VERT).nPos, 70);
    EXPECT_FALSE(v.flags & SCROLL_SUSPENDED);
}

TEST_F(ScrolledWindow, ExtentKeepsAViewAtTheEnd) {
    // 800 is the largest position for an extent of 1000 and a page of 200. Without SCROLL_KEEP_END
    // a longer extent leaves the view where it was, although it no longer shows the end.
    h.position = 800; // showing the end
    SetScrollExtent(&h, 1500, window, true);
    EXPECT_EQ(h.position, 800);
    h.flags = SCROLL_KEEP_END;
    // Again the end, now 1500 - 200. With the flag set the view follows the growth to 2000 - 200 =
    // 1800. Whether it was at the end is judged by the old extent, so a position of 100 is left
    // alone.
    h.position = 1300;
    SetScrollExtent(&h, 2000, window, true);
    EXPECT_EQ(h.position, 1800);
    EXPECT_EQ(Bar(SB_HORZ).nMax, 1999);
    h.position = 100; // not at the end: stays
    SetScrollExtent(&h, 3000, window, false);
    EXPECT_EQ(h.position, 100);
}

// ---------------------------------------------------------------------------------------------
// Message boxes

TEST(MessageBoxes, ConfirmActionAsksAndAnswers) {
    {
        // The answer has to be set up before the call, because ConfirmAction does not return until
        // its box is closed. Wait then tells whether a box with this title really appeared, so
        // what it recorded can be compared.
        BoxAnswer yes("Confirmation", IDYES);
        EXPECT_EQ(ConfirmAction("QM1.Q", false, "delete queue"), 1);
        ASSERT_TRUE(yes.Wait());
        EXPECT_EQ(yes.text(), "Are you sure you want to delete queue 'QM1.Q' ?");
        EXPECT_EQ(yes.defaultButton(), IDNO) << "a habitual Enter never confirms";
    }
    {
        BoxAnswer no("Object name has changed", IDNO);
        // The second argument true selects the other title. The name contains percent signs that
        // must appear as they are, while in the action %s takes the name and %% becomes a single
        // sign.
        EXPECT_EQ(ConfirmAction("Q%n%s", true, "copy to %s at 50%%"), 0);
        ASSERT_TRUE(no.Wait());
        EXPECT_EQ(no.text(), "Are you sure you want to copy to Q%n%s at 50% ? ");
        EXPECT_EQ(no.defaultButton(), IDNO);
    }
}

TEST(MessageBoxes, FieldErrorThenTheFocusGoesToTheControl) {
    winharness::HostWindow host;
    HWND edit = CreateWindowA("EDIT", "x", WS_CHILD | WS_VISIBLE, 5, 5, 100, 20, host.hwnd(),
                              reinterpret_cast<HMENU>(7), GetModuleHandleA(nullptr), nullptr);
    BoxAnswer ok("Field error", IDOK);
    // The control gets the focus after the box has closed; set earlier, the box would take it away
    // again.
    FieldError("Value must be 1 to 9", edit);
    ASSERT_TRUE(ok.Wait());
    EXPECT_EQ(ok.text(), "Value must be 1 to 9");
    EXPECT_EQ(GetFocus(), edit);
}

TEST(MessageBoxes, ShowLastErrorShowsTheCodeAndItsText) {
    BoxAnswer ok("Open failed", IDOK);
    // Set directly before the call, after BoxAnswer has been built, because other system calls in
    // between could replace the error code that ShowLastError reads.
    SetLastError(ERROR_FILE_NOT_FOUND);
    ShowLastError("Open failed");
    ASSERT_TRUE(ok.Wait());
    EXPECT_EQ(ok.text().substr(0, 22), "Last error = 2 (X'2') ");
    EXPECT_GT(ok.text().size(), 22u);
}

// The check gets a buffer and the parent window but no control, so the edit field is made with the
// id 124. Blanks, tabs and line ends are cut from the end of the text while the blank between two
// words stays. The result is 1 when something is left.
TEST(MessageBoxes, MandatoryField) {
    winharness::HostWindow host;
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 200, 20,
                              host.hwnd(), reinterpret_cast<HMENU>(124), GetModuleHandleA(nullptr),
                              nullptr);
    char buffer[CHECK_FIELD_BUFFER];
    SetWindowTextA(edit, "QM1 \t ");
    EXPECT_EQ(CheckMandatoryField(buffer, host.hwnd()), 1);
    EXPECT_STREQ(buffer, "QM1");
    SetWindowTextA(edit, "two words \r\n\r\n");
    EXPECT_EQ(CheckMandatoryField(buffer, host.hwnd()), 1);
    EXPECT_STREQ(buffer, "two words") << "the line ends go with the blanks";
    // Nothing but blanks counts as empty: the box appears, the result is 0 and the focus goes to
    // the field so the user can fill it in.
    SetWindowTextA(edit, "  \t");
    BoxAnswer ok("Parameter error", IDOK);
    EXPECT_EQ(CheckMandatoryField(buffer, host.hwnd()), 0);
    ASSERT_TRUE(ok.Wait());
    EXPECT_EQ(ok.text(), "Field is mandatory");
    EXPECT_EQ(GetFocus(), edit);
    // Longer than the buffer, so the text is cut to leave room for the terminator. A text that is
    // too long is still accepted.
    std::string longText(600, 'a');
    SetWindowTextA(edit, longText.c_str());
    EXPECT_EQ(CheckMandatoryField(buffer, host.hwnd()), 1);
    EXPECT_EQ(strlen(buffer), CHECK_FIELD_BUFFER - 1);
}

TEST(MessageBoxes, ResetEditField) {
    winharness::HostWindow host;
    HWND edit = CreateWindowA("EDIT", "old", WS_CHILD | WS_VISIBLE, 5, 5, 200, 20, host.hwnd(),
                              reinterpret_cast<HMENU>(30), GetModuleHandleA(nullptr), nullptr);
    // The small limit shows that the reset does more than empty the field: it also lifts a limit
    // left from earlier use.
    SendMessageA(edit, EM_SETLIMITTEXT, 5, 0);
    ResetEditField(30, host.hwnd());
    EXPECT_EQ(GetWindowTextLengthA(edit), 0);
    EXPECT_GT(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 5);
}

// ---------------------------------------------------------------------------------------------
// Fonts and measuring

class Fonts : public testing::Test {
  protected:
    // The point size is in tenths, so 100 is 10 points; at 96 dots per inch that is about 13
    // pixels, matching the height. The negative height asks Windows for the character height
    // without the internal leading.
    void SetUp() override {
        savedOptions = AppOptions;
        fontSpec = {};
        strcpy(fontSpec.faceName, "Arial");
        strcpy(fontSpec.style, "Bold Italic");
        fontSpec.height = -13;
        fontSpec.pointSize = 100;
        fontSpec.charSet = ANSI_CHARSET;
        fontSpec.underline = 1;
    }
    // DialogFont is a global that is made once and then kept, so it is deleted and set to null
    // here. Otherwise the next test would get this test's font, or a handle already deleted.
    void TearDown() override {
        AppOptions = savedOptions;
        if (font) DeleteObject(font);
        if (DialogFont) DeleteObject(DialogFont);
        DialogFont = nullptr;
    }
    LOGFONTA Log(HFONT f) {
        LOGFONTA lf = {};
        GetObjectA(f, sizeof(lf), &lf);
        return lf;
    }
    FontSpec fontSpec;
    HFONT font = nullptr;
    AppOptionWords savedOptions;
};

// Weight and italics come from the words in the style text, underline from its own field. In the
// second half the preference bit overrules the character set in the spec, which still says
// ANSI_CHARSET.
TEST_F(Fonts, CreateFontFromSpec) {
    CreateFontFromSpec(&font, &fontSpec);
    ASSERT_NE(font, nullptr);
    LOGFONTA lf = Log(font);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_TRUE(lf.lfItalic);
    EXPECT_TRUE(lf.lfUnderline);
    EXPECT_FALSE(lf.lfStrikeOut);
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    strcpy(fontSpec.style, "Regular");
    AppOptions.po |= 0x20;                // the OEM character set preference
    // The slot already holds a font, and the call puts the new one in its place, so the caller
    // needs one variable and one final DeleteObject.
    CreateFontFromSpec(&font, &fontSpec); // replaces the font in the slot
    lf = Log(font);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_FALSE(lf.lfItalic);
    EXPECT_EQ(lf.lfCharSet, OEM_CHARSET);
}

TEST_F(Fonts, AFaceNameFillingItsFieldIsStillTerminated) {
    // Fills both fields to the last byte, leaving no terminator. Reading them as ordinary strings
    // would run on past their ends, so the copy into the LOGFONTA has to be bounded and then
    // terminated.
    memset(fontSpec.faceName, 'X', sizeof(fontSpec.faceName));
    memset(fontSpec.style, 'B', sizeof(fontSpec.style));
    CreateFontFromSpec(&font, &fontSpec);
    ASSERT_NE(font, nullptr);
    EXPECT_LT(strlen(Log(font).lfFaceName), sizeof(LOGFONTA::lfFaceName));
}

TEST_F(Fonts, PrinterFontFollowsTheResolution) {
    // The screen's device context takes the place of a printer's; what matters is its resolution.
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    EXPECT_TRUE(CreatePrinterFont(&fontSpec, screen, &font));
    // 720 is the 72 points of an inch in tenths. At 96 dots per inch the height is -(100 * 96 /
    // 720) = -13, so the height stored in the spec is not used.
    EXPECT_EQ(Log(font).lfHeight, -MulDiv(100, dpi, 720));
    ReleaseDC(nullptr, screen);
}

// The edit field and the list are children of the group, not of the host, so they get the font
// only if the call goes down more than one level.
TEST_F(Fonts, SetWindowFontAllReachesEveryDescendant) {
    winharness::HostWindow host;
    HWND group = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, host.hwnd(),
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND edit = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, group, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    HWND list = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 30, 100, 100, group, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    fontSpec.height = -24;
    strcpy(fontSpec.style, "");
    SetWindowFontAll(&fontSpec, host.hwnd());
    ASSERT_NE(DialogFont, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)), DialogFont);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)), DialogFont);
    HDC dc = GetDC(list);
    // The metrics belong to whichever font is selected, so DialogFont goes in before measuring and
    // the old one back before the context is released. A list box does not adjust its rows to
    // every font change by itself, so their height is compared with the font's ascent plus
    // descent.
    HGDIOBJ old = SelectObject(dc, DialogFont);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(list, dc);
    EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), tm.tmAscent + tm.tmDescent);
    // The font is made once; a second call with another fontSpec keeps it.
    HFONT first = DialogFont;
    fontSpec.height = -8;
    SetWindowFontAll(&fontSpec, host.hwnd());
    EXPECT_EQ(DialogFont, first);
}

// The first measurement is made while DialogFont is null. Once a font of height 40 exists there,
// the same window must measure taller, which shows the dialog font is preferred when present.
TEST_F(Fonts, MeasuringText) {
    winharness::HostWindow host;
    int cw = 0, ch = 0;
    GetWindowCharSize(host.hwnd(), &cw, &ch);
    EXPECT_GT(cw, 0);
    EXPECT_GT(ch, 0);
    fontSpec.height = -40;
    CreateFontFromSpec(&DialogFont, &fontSpec);
    int bw = 0, bh = 0;
    GetWindowCharSize(host.hwnd(), &bw, &bh); // measured in the dialog font
    EXPECT_GT(bh, ch);
    HDC dc = GetDC(host.hwnd());
    // A length of -1 means the whole string and 0 means no characters, whatever the text holds.
    EXPECT_EQ(GetTextWidth(-1, "", dc), 0);
    EXPECT_EQ(GetTextWidth(0, "abc", dc), 0);
    int one = GetTextWidth(1, "WWW", dc), all = GetTextWidth(-1, "WWW", dc);
    EXPECT_GT(one, 0);
    EXPECT_GT(all, 2 * one);
    // Drawing text with prefixes would swallow the '&' and underline the next letter, making the
    // whole narrower than its parts.
    EXPECT_EQ(GetTextWidth(-1, "a&b", dc), GetTextWidth(-1, "a", dc) + GetTextWidth(-1, "&", dc) +
                                               GetTextWidth(-1, "b", dc)); // no prefix processing
    int dw = 0, dh = 0;
    GetDCCharSize(dc, &dw, &dh);
    EXPECT_GT(dw, 0);
    ReleaseDC(host.hwnd(), dc);
    FontSpec read = {};
    // The height read back from a window is positive, unlike the negative one the other tests put
    // in a spec.
    GetWindowFontSpec(host.hwnd(), &read);
    EXPECT_GT(strlen(read.faceName), 0u);
    EXPECT_GT(read.height, 0);
}

TEST_F(Fonts, ChooseFontSpecCancelLeavesTheSpec) {
    winharness::HostWindow host;
    // A byte copy taken before the dialog opens. The whole spec is compared with it afterwards, so
    // even a field changed and not used would be noticed.
    FontSpec before = fontSpec;
    BoxAnswer cancel("Font", IDCANCEL);
    EXPECT_EQ(ChooseFontSpec(host.hwnd(), &fontSpec, true, true, &font), 0);
    ASSERT_TRUE(cancel.Wait());
    EXPECT_EQ(memcmp(&before, &fontSpec, sizeof(fontSpec)), 0);
    EXPECT_EQ(font, nullptr);
}

TEST_F(Fonts, ChooseFontSpecOkTakesTheChoice) {
    winharness::HostWindow host;
    strcpy(fontSpec.faceName, "Tahoma");
    strcpy(fontSpec.style, "Regular");
    fontSpec.height = -16;
    BoxAnswer ok("Font", IDOK);
    // The result is 1 when the user accepts. The font must be made from the spec as the dialog
    // left it, so the name and height are compared with the updated spec and not with the values
    // put in above; the dialog may adjust those.
    EXPECT_EQ(ChooseFontSpec(host.hwnd(), &fontSpec, false, true, &font), 1);
    ASSERT_TRUE(ok.Wait());
    // The fontSpec holds what the dialog chose, and the slot holds a font made from it.
    EXPECT_GT(strlen(fontSpec.faceName), 0u);
    EXPECT_GT(fontSpec.pointSize, 0);
    EXPECT_NE(fontSpec.height, 0);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(Log(font).lfFaceName, fontSpec.faceName);
    EXPECT_EQ(Log(font).lfHeight, fontSpec.height);
}

// ---------------------------------------------------------------------------------------------
// Placement and drawing

TEST(PlacementWindow, AtTheCursorAndInsideTheScreen) {
    winharness::HostWindow host;
    WindowBox box = {};
    // The height comes before the width. The box is centred on the point: 600 - 300 / 2 = 450 and
    // 400 - 200 / 2 = 300.
    PositionAtPoint(200, 300, {600, 400}, host.hwnd());
    GetWindowBox(host.hwnd(), &box);
    EXPECT_EQ(box.x, 450);
    EXPECT_EQ(box.y, 300);
    EXPECT_EQ(box.cx, 300);
    EXPECT_EQ(box.cy, 200);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Centring here would put the left edge 140 pixels outside the work area and the bottom 90
    // below it, so both are pushed back to the border.
    PositionAtPoint(200, 300, {work.left + 10, work.bottom - 10}, host.hwnd());
    GetWindowBox(host.hwnd(), &box);
    EXPECT_EQ(box.x, work.left) << "moved inside the screen";
    EXPECT_EQ(box.y, work.bottom - 200);

    // At the cursor: the box is the one for the point the pointer stood at during the call. The
    // display may report a warped pointer late or keep it where it was, so the point is read
    // around the call, and the call judged once the pointer held still through it.
    winharness::HostWindow other;
    WindowBox atCursor = {}, atPoint = {};
    bool still = false;
    // Up to five tries. In each one the host is placed at the cursor and the other window at the
    // point read beforehand, so the boxes of the last try are the ones compared below.
    for (int attempt = 0; attempt < 5 && !still; attempt++) {
        ctltest::MoveCursorTo(600, 400);
        POINT before = {}, after = {};
        GetCursorPos(&before);
        PositionAtCursor(200, 300, host.hwnd());
        GetCursorPos(&after);
        still = before.x == after.x && before.y == after.y;
        GetWindowBox(host.hwnd(), &atCursor);
        PositionAtPoint(200, 300, before, other.hwnd());
        GetWindowBox(other.hwnd(), &atPoint);
    }
    ASSERT_TRUE(still) << "the pointer never held still";
    EXPECT_EQ(memcmp(&atCursor, &atPoint, sizeof(WindowBox)), 0)
        << atCursor.x << "," << atCursor.y << " / " << atPoint.x << "," << atPoint.y;
    // Too far right and too high at once. The box keeps its size, so its left edge ends at the
    // right border less its width of 400.
    WindowBox off = {work.right + 500, -300, 400, 300};
    PositionWindow(&off, host.hwnd());
    GetWindowBox(host.hwnd(), &box);
    EXPECT_EQ(box.x, work.right - 400);
    EXPECT_EQ(box.y, work.top);
}

// A 20 x 20 memory picture on a white ground.
struct Canvas : ctltest::MemoryPicture {
    Canvas() : MemoryPicture(20, 20, RGB(255, 255, 255)) {}
};

// The first pen draws the top and left edges, the second the right and bottom. The right and
// bottom of a RECT lie just outside it, so for 12 the lines are at 11.
TEST(Drawing, Draw3DFrameRestoresThePen) {
    Canvas c;
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)),
         blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    // Remembers the pen selected before the call. A context that kept one of the test's pens would
    // hold on to it when it is to be deleted.
    HGDIOBJ before = GetCurrentObject(c.dc, OBJ_PEN);
    RECT r = {2, 2, 12, 12};
    Draw3DFrame(red, &r, c.dc, blue);
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_PEN), before);
    EXPECT_EQ(GetPixel(c.dc, 6, 2), RGB(255, 0, 0));  // top
    EXPECT_EQ(GetPixel(c.dc, 2, 6), RGB(255, 0, 0));  // left
    EXPECT_EQ(GetPixel(c.dc, 11, 6), RGB(0, 0, 255)); // right
    EXPECT_EQ(GetPixel(c.dc, 6, 11), RGB(0, 0, 255)); // bottom
    EXPECT_EQ(GetPixel(c.dc, 6, 6), RGB(255, 255, 255));
    DeleteObject(red);
    DeleteObject(blue);
}

TEST(Drawing, DrawArrowSquareWithItsTwoPensAndFill) {
    Canvas c;
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)),
         blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    // The first pair is the centre and the second the full size, so half of 8 on each side puts
    // the edges at 6 and 14. The pens are used the other way round from Draw3DFrame: the first
    // draws the right and bottom edges.
    DrawArrow({10, 10}, {8, 8}, c.dc, red, blue, true, RGB(0, 255, 0), ARROW_SQUARE);
    EXPECT_EQ(GetPixel(c.dc, 10, 10), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(c.dc, 14, 10), RGB(255, 0, 0)); // right edge: the first pen
    EXPECT_EQ(GetPixel(c.dc, 10, 14), RGB(255, 0, 0)); // bottom
    EXPECT_EQ(GetPixel(c.dc, 6, 10), RGB(0, 0, 255));  // left: the second pen
    EXPECT_EQ(GetPixel(c.dc, 10, 6), RGB(0, 0, 255));  // top
    // A fresh picture, so that the fill and edges of the square cannot pass for those of the
    // arrow. With filling off, a point inside the arrow keeps the white ground although a fill
    // colour is given.
    Canvas d;
    DrawArrow({10, 10}, {8, 8}, d.dc, red, blue, false, RGB(0, 255, 0), ARROW_RIGHT);
    EXPECT_EQ(GetPixel(d.dc, 6, 10), RGB(0, 0, 255));     // the left edge of a right arrow
    EXPECT_EQ(GetPixel(d.dc, 9, 10), RGB(255, 255, 255)); // not filled
    DeleteObject(red);
    DeleteObject(blue);
}

} // namespace
