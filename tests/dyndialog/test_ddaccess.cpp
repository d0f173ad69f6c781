// Field access by control id: texts, numbers, checks, tab indexes, required values, colours,
// showing and hiding, exerciser tab pages, fonts and twisty bitmaps.
#include "ddtest.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>

using ddtest::Dialog;

namespace {

// Each page of the tab control has a table of its own with one edit, so an id such as 812 also
// tells which page is meant.
DDFieldDef PageA[] = {DD_ROWW(EDIT, 811, "p1", 5), DD_END};
DDFieldDef PageB[] = {DD_ROWW(EDIT, 812, "p2", 5), DD_END};
DDFieldDef PageC[] = {DD_ROWW(EDIT, 813, "p3", 5), DD_END};
// The order of the rows counts: the tab control is row 0 and its pages A, B and C are rows 1 to 3,
// and the tab tests compare the selected page with &Fields[1] and &Fields[3]. Field 808 lies
// between the twisty and its end row, so it is shown only while the twisty is open.
DDFieldDef Fields[] = {
    DD_ROW(TABCTL, 800, ""),
    DD_ROWT(TAB, 0, "A", PageA),
    DD_ROWT(TAB, 0, "B", PageB),
    DD_ROWT(TAB, 0, "C", PageC),
    DD_ROW(STATIC | DDF_NEWLINE, 0, "Label"),
    DD_ROWW(EDIT, 801, "", 10),
    DD_ROWW(COMBOBOX, 802, "", 10),
    DD_ROW(CHECKBOX | DDF_NEWLINE, 803, "Check"),
    DD_ROW(RADIO, 804, "Radio"),
    DD_ROWS(EDIT | DDF_NEWLINE, 805, "ro", ES_READONLY | ES_AUTOHSCROLL),
    DD_ROWW(EDIT, 806, "", 30),
    DD_ROWW(TWISTY | DDF_NEWLINE, 807, "More", DD_TWISTY_FILLED | DD_TWISTY_CLOSED),
    DD_ROWW(EDIT | DDF_NEWLINE, 808, "", 5),
    DD_ROW(TWISTYE, 0, nullptr),
    DD_ROW(LISTBOX | DDF_NEWLINE, 809, ""),
    DD_END,
};

std::string Text(DDInstance* inst, int id) {
    // Zeroed first, so a field that is not found reads as an empty text.
    char buffer[200] = {};
    DDGetText(inst, id, buffer, sizeof(buffer));
    return buffer;
}

TEST(DDAccess, TextsNumbersChecksAndMessagesByControlId) {
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    DDInstance* inst = d.inst();
    EXPECT_NE(DDSetText(inst, 801, "hello"), 0);
    // Room for two characters and the terminator: "hello" comes back as "he" with the length 2,
    // while the field itself keeps its whole text.
    char buffer[3];
    EXPECT_EQ(DDGetText(inst, 801, buffer, sizeof(buffer)), 2);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(Text(inst, 801), "hello");
    // No row has id 999, so these calls show what an unknown id answers: 0, 0 and a null window.
    EXPECT_EQ(DDSetText(inst, 999, "x"), 0);
    EXPECT_EQ(DDGetText(inst, 999, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(DDGetFieldWindow(inst, 999), nullptr);
    // Id 0 finds the first row with id 0: here a tab page, which has no window.
    EXPECT_EQ(DDGetFieldWindow(inst, 0), nullptr);

    DDSetInt(inst, 801, -42, true);
    EXPECT_EQ(Text(inst, 801), "-42");
    EXPECT_EQ(DDGetInt(inst, 801, true), -42);
    DDSetInt(inst, 812, 17, false); // a field on a tab page: its parent is the tab control
    EXPECT_EQ(DDGetInt(inst, 812, false), 17);
    DDSetText(inst, 801, "abc");
    // A text that is no number reads as 0, the same answer as for an unknown id, so a caller
    // cannot tell either from a real 0.
    EXPECT_EQ(DDGetInt(inst, 801, true), 0);
    EXPECT_EQ(DDGetInt(inst, 999, true), 0);

    EXPECT_EQ(DDGetCheck(inst, 803), 0);
    // A nonzero value ticks the box and is read back as 1, not as the 5 given. The return value is
    // 1 even for the unknown id 999, so it does not say whether a field was found.
    EXPECT_EQ(DDSetCheck(inst, 803, 5), 1);
    EXPECT_EQ(DDGetCheck(inst, 803), 1);
    EXPECT_EQ(DDSetCheck(inst, 803, 0), 1);
    EXPECT_EQ(DDGetCheck(inst, 803), 0);
    EXPECT_EQ(DDSetCheck(inst, 999, 1), 1);
    EXPECT_EQ(DDGetCheck(inst, 999), 0);

    // Three kinds of answer: the selected page's index from 0, -2 for a field that is not a tab
    // control, and -1 for an id without a field.
    EXPECT_EQ(DDGetTabIndex(inst, 800), 0);
    EXPECT_EQ(DDGetTabIndex(inst, 802), -2);
    EXPECT_EQ(DDGetTabIndex(inst, 999), -1);

    // The answer is the control's own: 0 is the index of the added item. An unknown id answers 0
    // as well, so the count is asked for to prove that the item arrived.
    EXPECT_EQ(DDSendMessage(inst, 809, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item")), 0);
    EXPECT_EQ(DDSendMessage(inst, 809, LB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(DDSendMessage(inst, 999, LB_GETCOUNT, 0, 0), 0);
}

TEST(DDAccess, TextLimitsForEditsAndComboBoxes) {
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    DDInstance* inst = d.inst();
    // The text fits the new limit exactly: three characters with a limit of 3.
    EXPECT_EQ(DDSetTextLimit(inst, 801, 3, "abc"), 1);
    EXPECT_EQ(SendMessageA(d.field(801), EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(Text(inst, 801), "abc");
    EXPECT_EQ(DDSetTextLimit(inst, 801, -1, "xy"), 1); // -1 keeps the limit
    EXPECT_EQ(SendMessageA(d.field(801), EM_GETLIMITTEXT, 0, 0), 3);
    EXPECT_EQ(Text(inst, 801), "xy");

    HWND combo = d.field(802);
    // An item is selected first, so that the typed text has a selection to clear.
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("first"));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(DDSetTextLimit(inst, 802, 48, "typed"), 1);
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // The limit belongs to the edit inside the combo box, so it is asked of that child window and
    // not of the combo box.
    EXPECT_EQ(SendMessageA(GetDlgItem(combo, 1001), EM_GETLIMITTEXT, 0, 0), 48);
    EXPECT_EQ(Text(inst, 802), "typed");
    EXPECT_EQ(DDSetTextLimit(inst, 999, 5, "x"), 1);
}

// Reads and closes the message box the code under test shows.
std::string BoxText;
// Runs from a timer because the message box blocks its caller; the box's own message loop
// dispatches the timer. If the box is not up yet, the next tick tries again. The text goes to
// BoxText before OK is posted, as the window is gone afterwards.
void CALLBACK CloseParameterBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowA(nullptr, "Parameter error");
    if (!box) return;
    char text[200] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    BoxText = text;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
}

TEST(DDAccess, ARequiredValueIsTrimmedAndAMissingOneIsReported) {
    ddtest::FocusWatch watch;
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    DDInstance* inst = d.inst();
    char buffer[50];
    DDSetText(inst, 801, "  abc  ");
    // Only the trailing blanks go: "  abc  " becomes "  abc" with its two leading blanks.
    EXPECT_EQ(DDGetRequiredText(inst, 801, buffer, sizeof(buffer), 806, "Name"), 1);
    EXPECT_STREQ(buffer, "  abc");
    DDSetText(inst, 801, "   ");
    // With a null label the value is not required: blanks alone give an empty text and success,
    // and nothing is reported.
    EXPECT_EQ(DDGetRequiredText(inst, 801, buffer, sizeof(buffer), 0, nullptr), 1);
    EXPECT_STREQ(buffer, "");

    // Blanks only: the message goes to the status field and the focus to the field.
    SetFocus(d.field(805));
    // The focus was put on field 805 beforehand, so finding it on 801 afterwards proves that the
    // call moved it.
    EXPECT_EQ(DDGetRequiredText(inst, 801, buffer, sizeof(buffer), 806, "Name"), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Text(inst, 806), "Please enter a value for 'Name'");
    EXPECT_EQ(ddtest::FocusWatch::Focused(), d.field(801));
    // A label too long for the message is cut, not written past it.
    std::string label(150, 'L');
    // The label's 150 characters cannot fit with the words before them; the text that reaches the
    // status field ends at 99 characters.
    EXPECT_EQ(DDGetRequiredText(inst, 801, buffer, sizeof(buffer), 806, label.c_str()), 0);
    EXPECT_EQ(Text(inst, 806).size(), 99u);
    // Without a status field it is a message box.
    BoxText.clear();
    // Started before the call, which returns only once the box has been closed.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseParameterBox);
    EXPECT_EQ(DDGetRequiredText(inst, 801, buffer, sizeof(buffer), 0, "Queue"), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(BoxText, "Please enter a value for 'Queue'");
    // An unknown id fails like a missing value.
    EXPECT_EQ(DDGetRequiredText(inst, 999, buffer, sizeof(buffer), 806, "Name"), 0);
}

// Plays a control asking its parent for colours. The device context starts with two marker
// colours, so a colour the parent does not set comes back as the marker and not as a chance match.
// The result is the brush the parent returned.
LRESULT ColourMessage(HWND to, UINT message, HWND control, COLORREF* text, COLORREF* back) {
    HDC dc = GetDC(control);
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(4, 5, 6));
    LRESULT result =
        SendMessageA(to, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    *text = GetTextColor(dc);
    *back = GetBkColor(dc);
    ReleaseDC(control, dc);
    return result;
}

TEST(DDAccess, FieldColoursAnswerTheControlsColourMessages) {
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    DDInstance* inst = d.inst();
    // Static because the records keep the addresses of the colours and of the brush handle, not
    // their values, so these must outlive the dialog.
    static COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    static HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    COLORREF text, back;
    EXPECT_EQ(DDSetFieldsData(inst, 0, 801, 0, 0, &red, &blue, &brush), 1);
    EXPECT_EQ(ColourMessage(d.host(), WM_CTLCOLOREDIT, d.field(801), &text, &back),
              reinterpret_cast<LRESULT>(brush));
    EXPECT_EQ(text, red);
    EXPECT_EQ(back, blue);
    // By the row's type word, flags included: the label is a STATIC starting a new line.
    DDSetFieldsData(inst, STATIC, 0, 0, 0, nullptr, nullptr, &brush);
    HWND label = nullptr;
    // Records are numbered from 1 to fieldCount; record 0 is the host. The table has a single
    // STATIC row, so the loop finds just that one. It has id 0, which finds a tab page first, so
    // it cannot be looked up by id.
    for (int i = 1; i <= inst->fieldCount; i++)
        if ((DDRecord(inst, i)->type & DD_TYPE_MASK) == STATIC) label = DDRecord(inst, i)->hwnd;
    ASSERT_NE(label, nullptr);
    // STATIC alone does not match, because the row's type word also holds DDF_NEWLINE.
    EXPECT_NE(ColourMessage(d.host(), WM_CTLCOLORSTATIC, label, &text, &back),
              reinterpret_cast<LRESULT>(brush));
    DDSetFieldsData(inst, STATIC | DDF_NEWLINE, 0, 0, 0, nullptr, nullptr, &brush);
    EXPECT_EQ(ColourMessage(d.host(), WM_CTLCOLORSTATIC, label, &text, &back),
              reinterpret_cast<LRESULT>(brush));
    // By style: required bits, and excluded bits.
    static HBRUSH second = CreateSolidBrush(RGB(9, 9, 9)), third = CreateSolidBrush(RGB(8, 8, 8));
    // Field 805 is the row with ES_READONLY. A read-only edit asks with WM_CTLCOLORSTATIC, not
    // WM_CTLCOLOREDIT, hence the message sent for it here.
    DDSetFieldsData(inst, 0, 0, ES_READONLY, 0, &blue, nullptr, &second);
    EXPECT_EQ(DDRecord(inst, 0)->textColour, nullptr); // no row, so no style to match
    EXPECT_EQ(ColourMessage(d.host(), WM_CTLCOLORSTATIC, d.field(805), &text, &back),
              reinterpret_cast<LRESULT>(second));
    EXPECT_EQ(text, blue);
    EXPECT_NE(ColourMessage(d.host(), WM_CTLCOLOREDIT, d.field(806), &text, &back),
              reinterpret_cast<LRESULT>(second));
    // Now the read-only style excludes: field 806 takes the third brush, while 805 keeps the
    // second from the call before.
    DDSetFieldsData(inst, 0, 0, 0, ES_READONLY, nullptr, &red, &third);
    EXPECT_EQ(ColourMessage(d.host(), WM_CTLCOLOREDIT, d.field(806), &text, &back),
              reinterpret_cast<LRESULT>(third));
    EXPECT_EQ(back, red);
    EXPECT_EQ(ColourMessage(d.host(), WM_CTLCOLORSTATIC, d.field(805), &text, &back),
              reinterpret_cast<LRESULT>(second));
    // A field on a tab page gets its colours from the tab control, its parent window.
    DDSetFieldsData(inst, 0, 811, 0, 0, &red, nullptr, &brush);
    // The message goes to the tab control and not to the host, as a control asks its direct
    // parent.
    EXPECT_EQ(ColourMessage(d.field(800), WM_CTLCOLOREDIT, d.field(811), &text, &back),
              reinterpret_cast<LRESULT>(brush));
    EXPECT_EQ(text, red);
    // Without conditions the host's own record takes the brush for its background.
    DDSetFieldsData(inst, 0, 0, 0, 0, nullptr, nullptr, &brush);
    // The record holds the address of the brush variable, so a handle changed there later is the
    // one used.
    EXPECT_EQ(DDRecord(inst, 0)->brush, &brush);
    HDC dc = GetDC(d.host());
    // The answer 1 says that the background has been erased, so the default erasing is left out.
    EXPECT_EQ(SendMessageA(d.host(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(d.host(), dc);
}

TEST(DDAccess, ShowingAndHidingFieldsLaysTheDialogOutAgain) {
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    DDInstance* inst = d.inst();
    // IsWindowVisible also needs the ancestors to be visible, so a field on a tab page counts as
    // shown only while its page's tab control is.
    auto shown = [&](int id) { return IsWindowVisible(d.field(id)) != 0; };
    // Field 808 is left out because it follows its twisty, and 811 to 813 because they follow the
    // selected page.
    const int all[] = {800, 801, 802, 803, 804, 805, 806, 807, 809};
    EXPECT_FALSE(shown(808)); // its twisty starts closed

    // A count of 0 with a null list means the whole dialog.
    DDShowFields(inst, 0, nullptr, false, true);
    for (int id : all)
        EXPECT_FALSE(shown(id)) << id;
    DDShowFields(inst, 0, nullptr, true, true);
    for (int id : all)
        EXPECT_TRUE(shown(id)) << id;
    // Showing everything opens nothing: 808 stays hidden behind its closed twisty and 812 on a
    // page that is not selected.
    EXPECT_FALSE(shown(808));
    EXPECT_TRUE(shown(811));
    EXPECT_FALSE(shown(812));

    // Open the twisty; it stays open through hiding and showing everything.
    RECT rc;
    GetClientRect(d.field(807), &rc);
    ddtest::Click(d.field(807), rc.right / 2, rc.bottom / 2);
    EXPECT_TRUE(shown(808));
    DDShowFields(inst, 0, nullptr, false, true);
    EXPECT_FALSE(shown(808));
    DDShowFields(inst, 0, nullptr, true, true);
    EXPECT_TRUE(shown(808));

    // Listed fields only; the rest of their line closes up.
    int before = ddtest::RectInParent(d.field(802)).left;
    const int ids[] = {801, 803};
    // The last argument is false, so only 801 and 803 are hidden; 804, which follows 803, stays.
    DDShowFields(inst, 2, ids, false, false);
    EXPECT_FALSE(shown(801));
    EXPECT_FALSE(shown(803));
    EXPECT_TRUE(shown(802));
    EXPECT_TRUE(shown(804));
    EXPECT_LT(ddtest::RectInParent(d.field(802)).left, before);
    DDShowFields(inst, 2, ids, true, false);
    EXPECT_TRUE(shown(801));
    // Back at the same place: hiding had moved 802 by layout alone and lost none of its data.
    EXPECT_EQ(ddtest::RectInParent(d.field(802)).left, before);

    // With what follows: the field and its later siblings.
    int from = 803;
    // One id with the last argument true: hiding starts at 803 and runs to the end of the table,
    // so 808 goes too although its twisty is open, and 802 before it stays.
    DDShowFields(inst, 1, &from, false, true);
    for (int id : {803, 804, 805, 806, 807, 808, 809})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(shown(802));
    DDShowFields(inst, 1, &from, true, true);
    EXPECT_TRUE(shown(809));

    HWND combo = d.field(802);
    // This call names the field by the address of its window handle instead of its id, and leaves
    // the fields after it alone.
    DDHideField(inst, &combo);
    EXPECT_FALSE(shown(802));
    EXPECT_TRUE(shown(803));
}

TEST(DDAccess, ExerciserPagesAreTakenOutAndPutBackInPlace) {
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    DDInstance* inst = d.inst();
    HWND tab = d.field(800);
    // Asks the control itself, so the count and the captions show what the user sees and not what
    // the table holds.
    auto count = [&] { return SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0); };
    auto caption = [&](int index) {
        char text[16] = {};
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof(text);
        SendMessageA(tab, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
        return std::string(text);
    };
    // The selected page is reported as its row in the table, here page A.
    EXPECT_EQ(DDGetSelectedTab(inst), &Fields[1]);
    // A page is named by its own field table, and 0 means success. Pages A and C remain, so C
    // moves up from index 2 to index 1.
    EXPECT_EQ(DDShowTab(inst, PageB, false), 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(caption(1), "C");
    EXPECT_FALSE(IsWindowVisible(d.field(812)));
    // TCM_SETCURSEL sends no change notification, so the page switch is asked for directly. Index
    // 1 is now page C, row 3 of the table; counting the rows without regard to the removed page
    // would give B.
    SendMessageA(tab, TCM_SETCURSEL, 1, 0);
    DDSelectTabPage(tab, inst);
    EXPECT_EQ(DDGetSelectedTab(inst), &Fields[3]);
    EXPECT_TRUE(IsWindowVisible(d.field(813)));

    EXPECT_EQ(DDShowTab(inst, PageA, false), 0);
    EXPECT_EQ(DDShowTab(inst, PageC, false), 0);
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(IsWindowVisible(tab)); // every page out: laid out as hidden
    // With no page left there is no selected row, so callers must expect null here.
    EXPECT_EQ(DDGetSelectedTab(inst), nullptr);

    EXPECT_EQ(DDShowTab(inst, PageB, true), 0);
    EXPECT_TRUE(IsWindowVisible(tab));
    EXPECT_EQ(count(), 1);
    // The one page put back is selected at once; its field shows without any further call.
    EXPECT_TRUE(IsWindowVisible(d.field(812)));
    EXPECT_EQ(DDShowTab(inst, PageA, true), 0);
    // A comes back in front of B although it was added later: pages take their table order, not
    // the order of the calls.
    EXPECT_EQ(caption(0), "A");
    EXPECT_EQ(caption(1), "B");
    EXPECT_EQ(DDShowTab(inst, PageA, true), 0); // already in
    EXPECT_EQ(count(), 2);
    // Fields is the dialog's table and not that of a page, so the call fails with 1.
    EXPECT_EQ(DDShowTab(inst, Fields, true), 1);

    DDFieldDef noTabs[] = {DD_ROWW(EDIT, 1, "", 5), DD_END};
    Dialog other(noTabs);
    // A dialog without a tab control fails the same way and has no selected page.
    EXPECT_EQ(DDShowTab(other.inst(), PageA, false), 1);
    EXPECT_EQ(DDGetSelectedTab(other.inst()), nullptr);
}

TEST(DDAccess, ANewFontIsMeasuredAgainAndReachesEveryWindow) {
    HFONT font =
        CreateFontA(-22, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    ASSERT_NE(font, nullptr);
    {
        // The inner block ends the dialog before the font is deleted, as its windows use the font
        // until then.
        Dialog d(Fields);
        ASSERT_EQ(d.code(), 0);
        DDInstance* inst = d.inst();
        // The old character height is kept to prove that the new font was really measured.
        int oldCh = inst->ch;
        DDSetFont(inst, font);
        EXPECT_EQ(inst->font, font);
        EXPECT_NE(inst->ch, oldCh);
        EXPECT_EQ(inst->sizesValid, 1);
        EXPECT_EQ(inst->dialogGroupsDone, 1);
        RECT edit = ddtest::RectInParent(d.field(801));
        // The width follows from the row's 10 characters and the height from the font: with a
        // character height of 24 the edit is 24 + 24 / 4 = 30 high.
        EXPECT_EQ(edit.right - edit.left, 10 * inst->cw);
        EXPECT_EQ(edit.bottom - edit.top, inst->ch + inst->ch / 4);
        // Field 812 is on a page that is not selected; hidden windows must get the font too, or it
        // would be wrong when the page is opened.
        for (int id : {801, 802, 803, 811, 812})
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(d.field(id), WM_GETFONT, 0, 0)), font);
        // The list box's rows must follow the new character height as well.
        EXPECT_EQ(SendMessageA(d.field(809), LB_GETITEMHEIGHT, 0, 0), inst->ch);
    }
    DeleteObject(font);
}

// The two edits lie in separate groups and ask for 5 and 12 characters. Both are in size group 3
// with DDF_SIZEGROUP_DIALOG, so they share one width across the dialog, the larger one: 12.
DDFieldDef Grouped[] = {
    DD_ROW(GROUP, 0, nullptr),
    DD_ROWW(EDIT | DDF_SIZEGROUP3 | DDF_SIZEGROUP_DIALOG | DDF_NOGROW, 901, "", 5),
    DD_ROW(GROUPE, 0, nullptr),
    DD_ROW(GROUP | DDF_NEWLINE, 0, nullptr),
    DD_ROW(TGROUPBOX, 0, "Box"),
    DD_ROWW(EDIT | DDF_SIZEGROUP3 | DDF_SIZEGROUP_DIALOG | DDF_NOGROW, 902, "", 12),
    DD_ROW(GROUPE, 0, nullptr),
    DD_ROW(GROUPE, 0, nullptr),
    {MULTIEDIT | DDF_NEWLINE, 259, "filter", 20, nullptr, 0, 0, 3, 0, 3},
    DD_END,
};

TEST(DDAccess, DialogWideGroupsAreCollectedAgainForANewFont) {
    HFONT font =
        CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    {
        Dialog d(Grouped);
        ASSERT_EQ(d.code(), 0);
        auto width = [&](int id) {
            RECT rc = ddtest::RectInParent(d.field(id));
            return rc.right - rc.left;
        };
        EXPECT_EQ(width(901), 12 * d.inst()->cw);
        EXPECT_EQ(width(902), 12 * d.inst()->cw);
        int before = d.inst()->cw;
        DDSetFont(d.inst(), font);
        // An assertion, because with an unchanged character width the next two checks would pass
        // even if no size had been worked out again.
        ASSERT_NE(d.inst()->cw, before);
        EXPECT_EQ(width(901), 12 * d.inst()->cw);
        EXPECT_EQ(width(902), 12 * d.inst()->cw);

        // The Filter Manager's definition field takes the fixed-pitch font alone.
        HFONT fixed = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
        // DDSetFilterFont takes no arguments; it finds the dialog and the font in these two
        // globals.
        DDFilterInstance = d.inst();
        DDFixedFont = fixed;
        EXPECT_EQ(DDSetFilterFont(), 1);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(d.field(259), WM_GETFONT, 0, 0)), fixed);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(d.field(901), WM_GETFONT, 0, 0)), font);
        // Cleared before the dialog goes, so the global does not point to a destroyed instance.
        // Without a filter dialog the call still answers 1.
        DDFilterInstance = nullptr;
        EXPECT_EQ(DDSetFilterFont(), 1);

        // Every field of the preferences dialog is invalidated.
        DDPreferenceInstance = d.inst();
        // Pending painting is finished first, so an update region found afterwards can only come
        // from DDRepaintAll.
        UpdateWindow(d.host());
        for (int id : {901, 902})
            UpdateWindow(d.field(id));
        DDRepaintAll();
        RECT update;
        EXPECT_TRUE(GetUpdateRect(d.field(901), &update, FALSE));
        EXPECT_TRUE(GetUpdateRect(d.field(902), &update, FALSE));
        DDPreferenceInstance = nullptr;
    }
    DeleteObject(font);
}

TEST(DDAccess, TwistyBitmapsReplaceTheArrow) {
    Dialog d(Fields);
    ASSERT_EQ(d.code(), 0);
    HDC screen = GetDC(nullptr);
    HBITMAP open = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP closed = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    // Given as open then closed, yet the record keeps the closed bitmap at index 1.
    EXPECT_EQ(DDSetTwistyParams(d.inst(), open, closed, nullptr), 0);
    DDField* twisty = nullptr;
    for (int i = 1; i <= d.inst()->fieldCount; i++)
        if ((DDRecord(d.inst(), i)->type & DD_TYPE_MASK) == TWISTY) twisty = DDRecord(d.inst(), i);
    ASSERT_NE(twisty, nullptr);
    EXPECT_TRUE(twisty->width & DD_TWISTY_BITMAPS);
    EXPECT_EQ(twisty->twistyBitmap[1], closed);
    // The row must be higher than the bitmaps: they are 16 high and the field's smallest height is
    // at least 24.
    EXPECT_GE(twisty->minCy, 24);
    // RDW_UPDATENOW paints at once, so the bitmaps are drawn before they are deleted below.
    RedrawWindow(d.field(807), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    DeleteObject(open);
    DeleteObject(closed);
}

} // namespace
