// The container's lifetimes and what it holds: a Space press cut short by the focus leaving,
// a right click on a child line that carries its own data, and the measuring device context
// taken only while measuring.
#include "cnt_fixture.h"
#include "winutil.h"

#include <gtest/gtest.h>

using namespace cnttest;
using winharness::Expect;

namespace {

constexpr int Focus = CNT_FIELD_FOCUSABLE;

// The list window's press and focus messages, as a sequence to compare with a table.
bool PressOrFocus(UINT message) {
    return message == UM_CNT_PRESS || message == UM_CNT_RELEASE || message == WM_KILLFOCUS ||
           message == WM_SETFOCUS || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP;
}

TEST(CntLifetime, AContainerLosingTheFocusMidPressTakesTheNextClick) {
    Container c;
    List list;
    list.Add(nullptr, {1, 0, false, nullptr, {Button(11), Text("aaaa", Focus, 12)}});
    list.Add(nullptr, {2, 0, false, nullptr, {Button(21), Text("bbbb", Focus, 22)}});
    c.Show(list);
    SetFocus(c.list());
    ASSERT_EQ(c.Selection(), (std::pair<uint32_t, uint32_t>(1, 11)));
    HWND other = CreateWindowA("BUTTON", "other", WS_CHILD | WS_VISIBLE, 300, 250, 60, 20,
                               c.host().hwnd(), nullptr, GetModuleHandleA(nullptr), nullptr);
    winharness::MessageLog log;
    log.accept = PressOrFocus;
    winharness::MessageSpy spy(c.list(), log, 1);
    ClearEvents();

    c.Key(VK_SPACE); // pressed, and the focus goes before Space comes up
    SetFocus(other);
    EXPECT_FALSE(c.control()->spacePressed);
    EXPECT_EQ(c.control()->pressedLine, nullptr);
    EXPECT_FALSE(c.LineOf(1) && (CntFirstField(c.LineOf(1))->flags & CNT_FIELD_PRESSED));
    POINT p = c.CellCentre(2, 0);
    c.Click(p.x, p.y); // the next click presses and clicks the other button
    c.KeyUp(VK_SPACE); // a late Space up does nothing

    const Expect sequence[] = {
        {UM_CNT_PRESS, 0, 0, 0, 1},   {WM_KILLFOCUS, 0, 0, 0, 1},
        {UM_CNT_RELEASE, 0, 0, 0, 1}, // the press ends with the focus, without a click
        {WM_LBUTTONDOWN, 0, 0, 0, 1}, {WM_SETFOCUS, 0, 0, 0, 1},
        {UM_CNT_PRESS, 0, 0, 0, 1},   {WM_LBUTTONUP, 0, 0, 0, 1},
        {UM_CNT_RELEASE, 0, 0, 0, 1}, {0, 0, 0, 0, 0},
    };
    EXPECT_TRUE(winharness::SameSequence(log, sequence));
    EXPECT_EQ(Codes(), (std::vector<UINT>{UM_CNT_PRESS, UM_CNT_RELEASE, UM_CNT_PRESS,
                                          UM_CNT_RELEASE, UM_CNT_CLICK}));
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back().value, 21u);
    DestroyWindow(other);
}

TEST(CntLifetime, ARightClickOnAChildLineReportsThatLinesData) {
    Container c;
    List list;
    CntLine* qm = list.Add(nullptr, {1, CNT_LINE_EXPANDED, true, "qm", {Text("qm"), Data(0x100)}});
    list.Add(qm, {2, 0, false, "queue", {Text("queue"), Data(0x200)}});
    list.Add(qm, {3, 0, false, "plain", {Text("plain")}});
    c.Show(list);
    POINT p = c.CellCentre(2, 1);
    c.RightClick(p.x, p.y);
    ASSERT_EQ(c.Selection().first, 2u);
    EXPECT_EQ(CntGetRecordData(c.control(), c.control()->selectedLine), 0x200u);
    // A child without data of its own reports the data of the line above it.
    p = c.CellCentre(3, 1);
    c.RightClick(p.x, p.y);
    ASSERT_EQ(c.Selection().first, 3u);
    EXPECT_EQ(CntGetRecordData(c.control(), c.control()->selectedLine), 0x100u);
}

TEST(CntLifetime, TheMeasuringContextIsHeldOnlyWhileMeasuring) {
    Container c;
    List list;
    list.Add(nullptr, {1, 0, false, nullptr, {Text("some text")}});
    c.Show(list);
    EXPECT_EQ(c.control()->measureDC, nullptr);

    HFONT saved = DialogFont;
    LOGFONTA lf = {};
    lf.lfHeight = -13;
    lstrcpyA(lf.lfFaceName, "Tahoma");
    HFONT first = CreateFontIndirectA(&lf);
    DialogFont = first;
    ASSERT_EQ(CntSetFont(c.window()), 0);
    EXPECT_EQ(c.control()->measureDC, nullptr);
    // The dialog font is made again: the container takes the new one, and the old one is left
    // selected nowhere, so deleting it really deletes it.
    lf.lfHeight = -16;
    HFONT second = CreateFontIndirectA(&lf);
    DialogFont = second;
    ASSERT_EQ(CntSetFont(c.window()), 0);
    EXPECT_TRUE(DeleteObject(first));
    LOGFONTA check = {};
    EXPECT_EQ(GetObjectA(first, sizeof(check), &check), 0);
    EXPECT_EQ(c.control()->font, second);
    DialogFont = saved;
    c.control()->font = nullptr;
    DeleteObject(second);
}

} // namespace
