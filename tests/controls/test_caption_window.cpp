// Caption texts in a real title bar, and bitmaps drawn with a transparent colour.
#include "caption.h"
#include "controls_test_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Puts caption texts into a real overlapped window's title bar, and draws bitmaps with a
// transparent colour between memory pictures. The window procedure offers its messages to
// CaptionTextHook with one Record shared by the whole file, and what the hook declines goes to
// DefWindowProcA. A test fills the three slots, calls CaptionTextDraw and reads back the slot
// chosen, with the widths and the font stamp left in Record. The font test also replaces the
// clock, and has to put it back.
CaptionTexts Record;

LRESULT CALLBACK CaptionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (CaptionTextHook(window, &Record, message, wParam, lParam, &result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

class CaptionTextsTest : public testing::Test {
  protected:
    void SetUp() override {
        // The class outlives a single test, so it is registered once per process; a failed
        // registration leaves this false and the next test tries again.
        static bool registered = false;
        if (!registered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = CaptionWindowProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = "TARVO_CAPTION_TEST";
            registered = RegisterClassA(&wc) != 0;
        }
        // Cleared before the window is made, because creation already sends messages through the
        // hook with this record.
        memset(&Record, 0, sizeof(Record));
        window = CreateWindowA("TARVO_CAPTION_TEST", "T", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50,
                               400, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        winharness::PumpMessages();
    }
    void TearDown() override {
        DestroyWindow(window);
        winharness::PumpMessages();
    }
    // strcpy checks no length: a text and its terminator must fit the slot. The longest one used
    // is Wide, at 50 bytes.
    void Slots(const char* a, const char* b, const char* c) {
        strcpy(Record.slots[0].text, a);
        strcpy(Record.slots[1].text, b);
        strcpy(Record.slots[2].text, c);
        // A width of 0 has the next CaptionTextDraw measure the title anew.
        Record.titleWidth = 0;
    }
    HWND window = nullptr;
};

const std::string Wide(49, 'W');

TEST_F(CaptionTextsTest, TheLongestAlternativeThatFitsIsDrawn) {
    Slots("QM1 - 3 of 120 objects", "3 of 120", "");
    EXPECT_EQ(CaptionTextDraw(window, &Record), 0);
    EXPECT_GT(Record.titleWidth, 0);
    EXPECT_GT(Record.slots[0].width, Record.slots[1].width);
    EXPECT_EQ(Record.slots[2].width, 0);
    EXPECT_EQ(Record.fontStamp, CaptionFontStamp());
    Slots(Wide.c_str(), "3 of 120", "3");
    EXPECT_EQ(CaptionTextDraw(window, &Record), 1); // slot 0 does not fit, slot 1 does
    Slots(Wide.c_str(), "", "3");
    EXPECT_EQ(CaptionTextDraw(window, &Record), 2); // an empty slot is skipped
}

TEST_F(CaptionTextsTest, ATitleSoLongThatNothingFits) {
    SetWindowTextA(window, std::string(99, 'W').c_str());
    Slots("abc", "ab", "a");
    // Even the single letter of slot 2 finds no room beside the title, and -1 says that no slot
    // was chosen.
    EXPECT_EQ(CaptionTextDraw(window, &Record), -1);
}

TEST_F(CaptionTextsTest, SetTextMeasuresTheTitleAgain) {
    Slots("abc", "", "");
    CaptionTextDraw(window, &Record);
    int shortTitle = Record.titleWidth;
    SetWindowTextA(window, "A much longer window title");
    // Nothing was drawn since the title changed, so the new width comes from the hook seeing the
    // text being set.
    EXPECT_GT(Record.titleWidth, shortTitle);
    char text[64];
    GetWindowTextA(window, text, sizeof(text));
    EXPECT_STREQ(text, "A much longer window title");
}

TEST_F(CaptionTextsTest, ActivationIsRemembered) {
    // Sent straight to the window, so the result does not depend on which window is really in
    // front.
    SendMessageA(window, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(Record.active, 0u);
    SendMessageA(window, WM_NCACTIVATE, TRUE, 0);
    EXPECT_EQ(Record.active, 1u);
}

int64_t FakeNow = 0;
int64_t FakeClock() {
    return FakeNow;
}

TEST_F(CaptionTextsTest, AChangedCaptionFontIsPickedUpButNotTwiceWithinTwoSeconds) {
    // Far ahead of the real time, so that a font stamped by the real clock in an earlier test
    // counts as old and is dropped.
    FakeNow = static_cast<int64_t>(time(nullptr)) + 1000;
    CaptionSetClock(FakeClock);
    SendMessageA(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0); // drops an older font
    Slots("abc", "", "");
    CaptionTextDraw(window, &Record);
    ASSERT_EQ(CaptionFontStamp(), FakeNow);
    FakeNow += 2; // two seconds old: kept
    SendMessageA(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    EXPECT_EQ(CaptionFontStamp(), FakeNow - 2);
    // The stamp is now three seconds old, past the two for which a font is kept.
    FakeNow += 1;
    SendMessageA(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    EXPECT_EQ(CaptionFontStamp(), 0); // dropped: the next drawing makes it again
    CaptionTextDraw(window, &Record);
    int64_t fresh = CaptionFontStamp();
    ASSERT_NE(fresh, 0);
    EXPECT_EQ(Record.fontStamp, fresh);
    SendMessageA(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    EXPECT_EQ(CaptionFontStamp(), fresh); // too soon after it was made
    // Later tests must not go on reading the stopped FakeNow.
    CaptionSetClock(nullptr);
}

using ctltest::MemoryPicture;

TEST(TransparentBitmap, TheBorderColourLetsTheTargetShowThrough) {
    const COLORREF magenta = RGB(255, 0, 255), blue = RGB(0, 0, 255), green = RGB(0, 128, 0);
    MemoryPicture source(4, 4, magenta);
    // Only x and y of 1 and 2 turn blue, which leaves a magenta border one pixel wide.
    for (int x = 1; x < 3; x++)
        for (int y = 1; y < 3; y++)
            SetPixel(source.dc, x, y, blue);
    MemoryPicture target(20, 20, green);
    // Each source pixel covers two by two target pixels from (2, 2) on: the blue ones at 1 and 2
    // land on 4 to 7, and the border falls on 2, 3, 8 and 9.
    EXPECT_TRUE(
        DrawTransparentBitmap(target.dc, 2, 2, 8, 8, source.dc, 4, 4, GetPixel(source.dc, 0, 0)));
    EXPECT_EQ(GetPixel(target.dc, 2, 2), green);
    EXPECT_EQ(GetPixel(target.dc, 3, 3), green);
    EXPECT_EQ(GetPixel(target.dc, 4, 4), blue); // the inner picture, stretched twice over
    EXPECT_EQ(GetPixel(target.dc, 7, 7), blue);
    EXPECT_EQ(GetPixel(target.dc, 8, 8), green);
    EXPECT_EQ(GetPixel(target.dc, 15, 15), green);
}

TEST(TransparentBitmap, NothingIsDrawnAtZeroSize) {
    MemoryPicture source(4, 4, RGB(0, 0, 255));
    MemoryPicture target(10, 10, RGB(255, 255, 255));
    // The three calls have one zero each: the target's width, its height, and the source's width.
    EXPECT_FALSE(DrawTransparentBitmap(target.dc, 0, 0, 0, 8, source.dc, 4, 4, RGB(1, 2, 3)));
    EXPECT_FALSE(DrawTransparentBitmap(target.dc, 0, 0, 8, 0, source.dc, 4, 4, RGB(1, 2, 3)));
    EXPECT_FALSE(DrawTransparentBitmap(target.dc, 0, 0, 8, 8, source.dc, 0, 4, RGB(1, 2, 3)));
    EXPECT_EQ(GetPixel(target.dc, 2, 2), RGB(255, 255, 255));
}

} // namespace
