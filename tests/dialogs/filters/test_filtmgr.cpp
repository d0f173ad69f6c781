// The Filter Manager window driven through its own controls: adding, replacing, refusing and
// deleting named filters with the message line read back, the error selected in the
// definition, the change told to the open object dialogs, selection by name, the placement
// kept across openings and the fonts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dyndlg.h"
#include "filter.h"
#include "pcfdlg.h"
#include "shell.h"
#include "winharness.h"
#include "winutil.h"

namespace {

// The names each object dialog window was told about.
std::vector<std::string> ChangedNames;

// The name is copied into a string while the message is being handled, so the sender's pointer
// need only last for that call. Repeated names are kept, so the list also shows how often and in
// what order the notices came.
LRESULT CALLBACK DialogStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == UM_FILTER_CHANGED) ChangedNames.push_back(reinterpret_cast<const char*>(lParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

class FilterManagerWindow_ : public ::testing::Test {
  protected:
    // The global dialog list is given the address of a member of this fixture, so TearDown must
    // unhook it before the fixture goes away.
    void SetUp() override {
        FilterFreeAll();
        ChangedNames.clear();
        FilterManagerPlacement = {0, 0, 0, 0};
        dialog_ = {};
        dialog_.window = winharness::MessageWindow("FILTMGR_DIALOG", DialogStandIn);
        OpenDialogList = &dialog_;
    }
    void TearDown() override {
        if (::FilterManagerWindow) DestroyWindow(::FilterManagerWindow);
        OpenDialogList = nullptr;
        ActiveWindow = nullptr;
        DestroyWindow(dialog_.window);
        FilterFreeAll();
    }
    // A failed ASSERT returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    void Open(const char* name = nullptr) {
        ASSERT_EQ(FilterManager(name), 1);
        ASSERT_NE(::FilterManagerWindow, nullptr);
        ASSERT_NE(FilterManagerInstance, nullptr);
    }
    // The control is looked up afresh on each call, because closing the window resets the instance
    // and a reopened window has new handles.
    static HWND Field(int id) { return DDGetFieldWindow(FilterManagerInstance, id); }
    static std::string Text(int id) {
        char text[2000] = "";
        GetWindowTextA(Field(id), text, sizeof(text));
        return text;
    }
    static void Type(int id, const char* text) { SetWindowTextA(Field(id), text); }
    // The command goes straight to the window procedure and SendMessage returns after it is
    // handled, so results can be checked at once. After IDOK the window may already be gone.
    static void Press(int id) {
        SendMessageA(::FilterManagerWindow, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Field(id)));
    }
    // Names come back in list order, so comparisons check the order too. LB_GETTEXT takes no
    // buffer size, so names used here must stay under 200 characters.
    static std::vector<std::string> Listed() {
        std::vector<std::string> names;
        HWND list = Field(FILTM_LIST);
        int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; i++) {
            char text[200] = "";
            SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        return names;
    }
    static std::string Selected() {
        HWND list = Field(FILTM_LIST);
        LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
        if (i == LB_ERR) return "<none>";
        char text[200] = "";
        SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
        return text;
    }
    // Reads the stored filters directly, not the window, so it shows what was really kept and
    // still works after the window has closed.
    static std::string Stored(const char* name) {
        const char* text = FilterNamedText(name);
        return text ? text : "<none>";
    }
    // Stores a filter without going through the window: a definition that does not compile, such
    // as "1 +", is accepted, and the dialogs are told nothing.
    static void Add(const char* name, const char* text) {
        int created = 0;
        ASSERT_NE(FilterAddText(name, text, &created), nullptr);
    }
    DialogWords dialog_;
};

TEST_F(FilterManagerWindow_, AddsReplacesAndClosesOnOk) {
    Add("alpha", "1");
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(Text(FILTM_NAME), "alpha") << "the first filter is shown when opened";
    EXPECT_EQ(Text(FILTM_TEXT), "1");

    Type(FILTM_NAME, "  deep  ");
    Type(FILTM_TEXT, "CURDEPTH > 5");
    Press(FILTM_APPLY);
    EXPECT_EQ(Text(FILTM_MESSAGE), "Filter definition 'deep' added");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"alpha", "deep"}));
    EXPECT_EQ(Selected(), "deep");
    EXPECT_EQ(Text(FILTM_NAME), "deep") << "blanks around a name are removed";
    EXPECT_EQ(Stored("deep"), "CURDEPTH > 5");
    EXPECT_EQ(ChangedNames, (std::vector<std::string>{"deep"}));

    // The same name again replaces the definition and keeps one entry.
    Type(FILTM_TEXT, "CURDEPTH > 10 &\r\nMAXDEPTH > 0");
    // Only the definition was retyped. The name field still holds the trimmed "deep" from the
    // first Apply, which makes this a replacement.
    Press(FILTM_APPLY);
    EXPECT_EQ(Text(FILTM_MESSAGE), "Filter definition 'deep' updated");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"alpha", "deep"}));
    EXPECT_EQ(Stored("deep"), "CURDEPTH > 10 &\r\nMAXDEPTH > 0");
    ASSERT_NE(::FilterManagerWindow, nullptr) << "Apply leaves the window open";

    Type(FILTM_NAME, "beta");
    Type(FILTM_TEXT, "$deep | CURDEPTH = 0");
    // OK stores just as Apply does and then closes, so what follows reads only globals and the
    // stored filters, not the controls.
    Press(IDOK);
    EXPECT_EQ(::FilterManagerWindow, nullptr) << "OK closes the window once it stored";
    EXPECT_EQ(FilterManagerInstance, nullptr);
    EXPECT_EQ(Stored("beta"), "$deep | CURDEPTH = 0");
    // The list has grown over the whole test: one notice for each successful store, the
    // replacement of "deep" included.
    EXPECT_EQ(ChangedNames, (std::vector<std::string>{"deep", "deep", "beta"}));
}

TEST_F(FilterManagerWindow_, RefusesWithAMessageAndChangesNothing) {
    Add("bad", "1 +");
    struct Refusal {
        const char* name;
        const char* text;
        const char* message;
        int selStart, selEnd; // the definition's selection afterwards (-1: not looked at)
    };
    // Selection offsets count from 0 and the end is the first character after it. In "CURDEPTH > >
    // 2" the second '>' is at 11, giving 11 to 12; in "2 * $bad" the include takes up 4 to 7,
    // giving 4 to 8.
    const Refusal cases[] = {
        {"   ", "1", "Please enter a name for this filter", -1, -1},
        {"two words", "1", "Sorry, filter names should not contain blank characters", -1, -1},
        {"a-b", "1", "Sorry, filter names should not contain operator characters, quotes or '$'",
         -1, -1},
        {"fine", "", "Please enter a definition for this filter", -1, -1},
        {"fine", " \r\n ", "Please enter a definition for this filter", -1, -1},
        {"fine", "CURDEPTH > > 2", "Syntax error at operator '>'", 11, 12},
        // An error inside an included filter names the chain and marks the include here.
        {"fine", "2 * $bad", "bad:Unexpected operator ' +'", 4, 8},
    };
    ASSERT_NO_FATAL_FAILURE(Open());
    for (const Refusal& c : cases) {
        Type(FILTM_NAME, c.name);
        Type(FILTM_TEXT, c.text);
        // The fields are typed once for both buttons, so the second press also shows that a
        // refusal gives the same answer again. OK must not close the window here, or the message
        // could not be read.
        for (int button : {FILTM_APPLY, IDOK}) {
            Press(button);
            ASSERT_NE(::FilterManagerWindow, nullptr) << c.name << " / " << c.text;
            EXPECT_EQ(Text(FILTM_MESSAGE), c.message) << c.name << " / " << c.text;
            if (c.selStart >= 0) {
                DWORD start = 0, end = 0;
                SendMessageA(Field(FILTM_TEXT), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
                EXPECT_EQ(static_cast<int>(start), c.selStart) << c.text;
                EXPECT_EQ(static_cast<int>(end), c.selEnd) << c.text;
            }
        }
    }
    // After all the refused presses the list holds just the filter added before opening, so no
    // "fine" slipped in.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"bad"}));
    EXPECT_TRUE(ChangedNames.empty());

    // Typing into the name clears a message shown.
    Type(FILTM_NAME, "other");
    EXPECT_EQ(Text(FILTM_MESSAGE), "");
}

TEST_F(FilterManagerWindow_, DeletesAndTellsTheDialogs) {
    Add("alpha", "1");
    Add("beta", "$alpha & 2");
    Add("gamma", "3");
    // "beta" is second in the list, so its selection comes from the name given and not from the
    // default of showing the first filter.
    ASSERT_NO_FATAL_FAILURE(Open("beta"));
    ASSERT_EQ(Selected(), "beta");

    Type(FILTM_NAME, "");
    Press(FILTM_DELETE);
    EXPECT_EQ(Text(FILTM_MESSAGE), "Please enter a filter name to delete");
    Type(FILTM_NAME, "Beta");
    Press(FILTM_DELETE);
    EXPECT_EQ(Text(FILTM_MESSAGE), "Filter 'Beta' not found.") << "names are exact";
    EXPECT_TRUE(ChangedNames.empty());

    // Deleting a filter another one includes succeeds; the includer then fails to compile.
    Type(FILTM_NAME, " alpha ");
    Press(FILTM_DELETE);
    EXPECT_EQ(Text(FILTM_MESSAGE), "Filter 'alpha' deleted.");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(ChangedNames, (std::vector<std::string>{"alpha"}))
        << "dialogs using a deleted filter are told as well";
    EXPECT_EQ(Text(FILTM_NAME), Selected()) << "the filter now selected is shown";

    // LB_SETCURSEL sent by a program raises no LBN_SELCHANGE, so the notification is sent by hand
    // to make the window show the chosen filter.
    SendMessageA(Field(FILTM_LIST), LB_SETCURSEL, 0, 0);
    SendMessageA(::FilterManagerWindow, WM_COMMAND, MAKEWPARAM(FILTM_LIST, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Field(FILTM_LIST)));
    ASSERT_EQ(Text(FILTM_NAME), "beta");
    Press(FILTM_APPLY);
    // rfind at position 0 is a "starts with" test. The missing include is an error in beta's own
    // definition, so the message has no "alpha:" chain prefix, though it must still mention alpha.
    EXPECT_EQ(Text(FILTM_MESSAGE).rfind("alpha:", 0), std::string::npos);
    EXPECT_EQ(Stored("beta"), "$alpha & 2") << "an includer that no longer compiles stays";
    EXPECT_NE(Text(FILTM_MESSAGE).find("alpha"), std::string::npos) << Text(FILTM_MESSAGE);

    // The last one goes: the selection moves to the item that is now last.
    Type(FILTM_NAME, "gamma");
    // Delete goes by the typed name: the list was last put on "beta", yet it is "gamma" that is
    // removed.
    Press(FILTM_DELETE);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"beta"}));
    EXPECT_EQ(Selected(), "beta");
}

TEST_F(FilterManagerWindow_, SelectsByNameFromOutside) {
    // The two names differ only in case. List box string searches ignore case, so a lookup resting
    // on them alone could pick the wrong entry.
    Add("abc", "1");
    Add("ABC", "2");
    Add("queues", "3");
    ASSERT_NO_FATAL_FAILURE(Open());
    // Exact names, a leading '$' skipped.
    ASSERT_EQ(FilterManager("$ABC"), 1);
    EXPECT_EQ(Selected(), "ABC");
    EXPECT_EQ(Text(FILTM_TEXT), "2");
    // The message answers 1 when the name is found and 0 when it is not, so the sender can tell
    // the two apart.
    EXPECT_EQ(
        SendMessageA(::FilterManagerWindow, UM_FILTER_SELECT, 0, reinterpret_cast<LPARAM>("abc")),
        1);
    EXPECT_EQ(Text(FILTM_TEXT), "1");
    EXPECT_EQ(SendMessageA(::FilterManagerWindow, UM_FILTER_SELECT, 0,
                           reinterpret_cast<LPARAM>("nosuch")),
              0);
    EXPECT_EQ(Text(FILTM_MESSAGE), "Filter definition 'nosuch' not found");
    // An unknown name is still put into the name field, with the definition emptied instead of
    // keeping the text of "abc".
    EXPECT_EQ(Text(FILTM_NAME), "nosuch");
    EXPECT_EQ(Text(FILTM_TEXT), "");

    // Opened without a name from a list dialog, the filter its filter field names is shown.
    HWND filterField = CreateWindowA("EDIT", "$queues", WS_CHILD, 0, 0, 10, 10, dialog_.window,
                                     nullptr, nullptr, nullptr);
    dialog_.filterWindow = filterField;
    ActiveWindow = dialog_.window;
    ASSERT_EQ(FilterManager(nullptr), 1);
    EXPECT_EQ(Selected(), "queues");
    EXPECT_EQ(Text(FILTM_TEXT), "3");
    // And the compiler can point at characters of the definition shown.
    ASSERT_EQ(FilterManagerSelect(0, 1), 1);
    // Starting both at 9 proves that the control filled them in, since a start of 0 would
    // otherwise pass unnoticed. The definition "3" is one character long, so 0 to 1 covers it all.
    DWORD start = 9, end = 9;
    SendMessageA(Field(FILTM_TEXT), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 1u);
    // The field is unhooked before it is destroyed, so the dialog never refers to a dead window.
    dialog_.filterWindow = nullptr;
    DestroyWindow(filterField);
}

TEST_F(FilterManagerWindow_, KeepsItsPlaceAcrossOpeningsAndTakesTheFonts) {
    ASSERT_NO_FATAL_FAILURE(Open());
    HWND window = ::FilterManagerWindow;
    SetWindowPos(window, nullptr, 40, 50, 520, 470, SWP_NOZORDER | SWP_NOACTIVATE);
    // Handles messages that the move may have left in the queue before the remembered placement is
    // read.
    winharness::PumpMessages();
    EXPECT_EQ(FilterManagerPlacement.x, 40);
    EXPECT_EQ(FilterManagerPlacement.cx, 520);
    ASSERT_TRUE(ModelessList && ModelessList->window == window) << "its keys are routed";
    SendMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(::FilterManagerWindow, nullptr);
    // The old handle is used only as a value to compare with. An entry left behind would have the
    // message loop passing keys to a destroyed window.
    for (ModelessEntry* e = ModelessList; e; e = e->next)
        EXPECT_NE(e->window, window);

    ASSERT_NO_FATAL_FAILURE(Open());
    WindowBox box;
    GetWindowBox(::FilterManagerWindow, &box);
    EXPECT_EQ(box.x, 40);
    EXPECT_EQ(box.y, 50);
    EXPECT_EQ(box.cx, 520);
    EXPECT_EQ(box.cy, 470);

    // The windows font goes to every control, the data font to the definition.
    HFONT windows =
        CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HFONT data = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                             FIXED_PITCH, "Courier New");
    // The font globals outlive this test, so their old values are kept and put back before the
    // test fonts are deleted.
    HFONT oldWindows = DialogFont, oldData = DataFont;
    DialogFont = windows;
    DataFont = data;
    FilterManagerSetFont();
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Field(FILTM_NAME), WM_GETFONT, 0, 0)), windows);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Field(FILTM_TEXT), WM_GETFONT, 0, 0)), data);
    // The controls still hold the test fonts, so the window must go before DeleteObject. The
    // globals, DDFixedFont among them, are reset first so that none is left naming a deleted font.
    DestroyWindow(::FilterManagerWindow);
    DialogFont = oldWindows;
    DataFont = oldData;
    DDFixedFont = nullptr;
    DeleteObject(windows);
    DeleteObject(data);
}

} // namespace
