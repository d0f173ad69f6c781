// The object dialog window itself, made by PCFCommandDialog and driven by its messages: its
// windows and hidden owner, its buttons, menu and panes; closing it while a request is still
// outstanding removes the request before the window goes; and the tick, on an injected clock,
// holds an automatic refresh back while the last one is unanswered and reports the silence.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "cfgfile.h"
#include "cs.h"
#include "cssettings.h"
#include "dlgwin.h"
#include "pcfcmd.h"
#include "pcftab.h"
#include "prf.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

int32_t FakeNow = 0;
int32_t FakeClock() {
    return FakeNow;
}

std::string WindowText(HWND w) {
    char text[300] = "";
    GetWindowTextA(w, text, sizeof(text));
    return text;
}

std::string ClassOf(HWND w) {
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

int PendingOf(const DialogWords* d) {
    int n = 0;
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* node = PendingRequests.first; node; node = node->next)
        if (reinterpret_cast<PendingRequest*>(node)->dialog == d) n++;
    CSUnlock(CS_LOCK_REPLIES);
    return n;
}

// Takes the posted refreshes (WM_COMMAND 1) of the window; their number.
int TakeRefreshes(HWND w) {
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, w, WM_COMMAND, WM_COMMAND, PM_REMOVE))
        if (LOWORD(m.wParam) == 1) n++;
    return n;
}

class DialogWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        ShellResetLocations({"QM1"});
        ShellLocation("QM1")->authority = {0xFFFFFFFF, 0xFFFFFFFF};
        savedClock = PCFTickClock;
        PCFTickClock = FakeClock;
        FakeNow = 1000000;
    }
    void TearDown() override {
        for (DialogWords* d = OpenDialogList; d; d = OpenDialogList) {
            TakeRefreshes(d->window);
            SendMessageA(d->window, WM_CLOSE, 0, 0);
        }
        PCFTickClock = savedClock;
        AppOptions.settings &= ~SET_TASKBAR;
    }
    // A dialog of the kind on QM1, laid out; the refresh it asks for at once is taken away.
    DialogWords* Open(const char* title) {
        DialogWords image;
        memset(&image, 0, sizeof(image));
        image.templ = PCFFindDefByTitle(title);
        image.sideA.location = ShellLocation("QM1");
        DialogWords* d = PCFCommandDialog(nullptr, nullptr, &image, nullptr);
        if (!d) return nullptr;
        EXPECT_EQ(image.window, d->window) << "the image is the finished record";
        TakeRefreshes(d->window);
        winharness::PumpMessages();
        return d;
    }
    int32_t (*savedClock)() = nullptr;
};

TEST_F(DialogWindow, AListDialogHasItsPanesButtonsMenuAndHiddenOwner) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ClassOf(d->window), "TARVO_COMMAND");
    EXPECT_TRUE(IsWindowVisible(d->window)) << "the first layout shows it";
    HWND owner = GetWindow(d->window, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(ClassOf(owner), "TARVO_HIDDEN");
    EXPECT_EQ(WindowText(owner), "Dummy Window");
    EXPECT_FALSE(d->state & DS_NO_HIDDEN_OWNER);
    HWND refresh = GetDlgItem(d->window, 1);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(WindowText(refresh), "&Refresh");
    EXPECT_NE(GetDlgItem(d->window, 17), nullptr) << "status line";
    EXPECT_EQ(ClassOf(GetDlgItem(d->window, 28)), "TARVO_LISTPANE");
    EXPECT_EQ(ClassOf(GetDlgItem(d->window, 29)), "TARVO_FIELDSPANE");
    EXPECT_NE(d->listWindow, nullptr);
    // The buttons stand in one row inside the window, below the panes.
    RECT client, button, pane;
    GetClientRect(d->window, &client);
    GetWindowRect(refresh, &button);
    GetWindowRect(GetDlgItem(d->window, 28), &pane);
    MapWindowPoints(nullptr, d->window, reinterpret_cast<POINT*>(&button), 2);
    MapWindowPoints(nullptr, d->window, reinterpret_cast<POINT*>(&pane), 2);
    EXPECT_LE(button.bottom, client.bottom);
    EXPECT_GE(button.top, pane.bottom);
    // The options sub-menu with the list rows, none of a compare dialog.
    ASSERT_NE(d->menu, nullptr);
    EXPECT_NE(GetMenuState(d->menu, 505, MF_BYCOMMAND), 0xFFFFFFFFu) << "Alter List...";
    EXPECT_EQ(GetMenuState(d->menu, 707, MF_BYCOMMAND), 0xFFFFFFFFu) << "no compare rows";
    char text[64] = "";
    GetMenuStringA(d->menu, 501, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Hide Buttons");
    // Hiding the buttons relabels the item and hides them.
    SendMessageA(d->window, WM_COMMAND, 501, 0);
    EXPECT_FALSE(IsWindowVisible(refresh));
    GetMenuStringA(d->menu, 501, text, sizeof(text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Show Buttons");
    SendMessageA(d->window, WM_COMMAND, 501, 0);
    EXPECT_TRUE(IsWindowVisible(refresh));
}

// Finds a control of a window by its id among its descendants.
BOOL CALLBACK FindIdProc(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<std::pair<int, HWND>*>(lp);
    if (GetDlgCtrlID(w) == f->first) f->second = w;
    return TRUE;
}
HWND ControlOf(HWND window, int id) {
    std::pair<int, HWND> f = {id, nullptr};
    EnumChildWindows(window, FindIdProc, reinterpret_cast<LPARAM>(&f));
    return f.second;
}

// The Auto Refresh Rate window of the first dialog of a kind sets the kind's interval and
// export; the second dialog's changes its own only; Cancel keeps an interval already scrolled.
TEST_F(DialogWindow, OnlyTheFirstDialogOfAKindStoresItsRefreshRate) {
    DialogWords* first = Open("Queue List");
    DialogWords* second = Open("Queue List");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->settings, second->settings);
    ASSERT_EQ(second->instance, 2);
    DialogSettings* s = first->settings;
    s->refreshInterval = 0;
    s->exportFlags &= ~0x8u;
    for (DialogWords* d : {second, first}) {
        SendMessageA(d->window, WM_COMMAND, 504, 0);
        winharness::PumpMessages();
        HWND rate = d->refreshDialog;
        ASSERT_NE(rate, nullptr);
        HWND bar = ControlOf(rate, 134);
        ASSERT_NE(bar, nullptr);
        SendMessageA(rate, WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(bar));
        SendMessageA(rate, WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(d->refreshInterval, 11);
        EXPECT_NE(WindowText(d->window).find("(auto 11s)"), std::string::npos);
        SendMessageA(ControlOf(rate, 188), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(rate, WM_COMMAND, 131, 0); // Apply
        EXPECT_TRUE(d->exportFlags & 0x8) << "Append";
        if (d == second) {
            EXPECT_EQ(s->refreshInterval, 0) << "the second dialog keeps its choice to itself";
            EXPECT_FALSE(s->exportFlags & 0x8);
        } else {
            EXPECT_EQ(s->refreshInterval, 11);
            EXPECT_TRUE(s->exportFlags & 0x8);
        }
        // A scroll and then Cancel: the interval stays as scrolled.
        SendMessageA(rate, WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar));
        SendMessageA(rate, WM_COMMAND, IDCANCEL, 0);
        winharness::PumpMessages();
        EXPECT_FALSE(IsWindow(rate));
        EXPECT_EQ(d->refreshDialog, nullptr);
        EXPECT_EQ(d->refreshInterval, 10);
    }
    EXPECT_EQ(s->refreshInterval, 11) << "only OK and Apply store";
    s->refreshInterval = 0; // the kind's settings as the other tests expect them
    s->exportFlags &= ~0x8u;
}

TEST_F(DialogWindow, OnTheTaskbarADialogHasNoHiddenOwner) {
    AppOptions.settings |= SET_TASKBAR;
    DialogWords* d = Open("Queue Manager");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GetWindow(d->window, GW_OWNER), nullptr);
    EXPECT_TRUE(d->state & DS_NO_HIDDEN_OWNER);
    EXPECT_NE(GetDlgItem(d->window, 19), nullptr) << "a detail dialog's fields window";
}

TEST_F(DialogWindow, ClosingRemovesTheOutstandingRequestsBeforeTheWindowGoes) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    PendingRequest fields;
    memset(&fields, 0, sizeof(fields));
    fields.dialog = d;
    fields.side = &d->sideA;
    fields.location = d->sideA.location;
    ASSERT_NE(AddPendingRequest(fields), nullptr);
    ASSERT_NE(AddPendingRequest(fields), nullptr);
    fields.dialog = nullptr; // another's request stays
    ASSERT_NE(AddPendingRequest(fields), nullptr);
    // A text posted to the window before it closes is taken with it.
    auto* text = static_cast<char*>(CSGetMem(8));
    strcpy(text, "late");
    ASSERT_TRUE(PostMessageA(d->window, UM_PCF_SET_STATUS, 0, reinterpret_cast<LPARAM>(text)));
    HWND window = d->window;
    ASSERT_EQ(PendingOf(d), 2);
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PCFDialogIsOpen(d));
    EXPECT_EQ(PendingOf(d), 0);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, window, UM_PCF_SET_STATUS, UM_PCF_SET_STATUS, PM_NOREMOVE));
    CSLock(CS_LOCK_REPLIES);
    ASSERT_NE(PendingRequests.first, nullptr);
    FreePendingRequest(reinterpret_cast<PendingRequest*>(PendingRequests.first));
    CSUnlock(CS_LOCK_REPLIES);
}

// A dialog that edits another's record, or reports into a slot of its record, is let go of
// when that other closes first: nothing writes into the freed record later.
TEST_F(DialogWindow, AnOpenerClosingFirstDetachesTheDialogsThatPointIntoIt) {
    DialogWords* opener = Open("Queue");
    ASSERT_NE(opener, nullptr);
    DialogWords image;
    memset(&image, 0, sizeof(image));
    image.templ = opener->templ;
    image.sideA.location = opener->sideA.location;
    image.record = opener->record;
    image.state = DS_EDITS_CALLER;
    // A slot inside the opener's record (its next-template word serves as one here).
    image.ownerSlot = reinterpret_cast<DialogWords**>(&opener->nextTemplate);
    DialogWords* editor = PCFCommandDialog(nullptr, nullptr, &image, nullptr);
    ASSERT_NE(editor, nullptr);
    TakeRefreshes(editor->window);
    EXPECT_EQ(editor->callerRecord, opener->record);
    EXPECT_EQ(reinterpret_cast<DialogWords*>(opener->nextTemplate), editor) << "the slot was told";
    TakeRefreshes(opener->window);
    SendMessageA(opener->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(editor->callerRecord, nullptr);
    EXPECT_EQ(editor->ownerSlot, nullptr);
    EXPECT_FALSE(editor->state & DS_EDITS_CALLER);
    SendMessageA(editor->window, WM_CLOSE, 0, 0); // writes nothing back
    EXPECT_FALSE(PCFDialogIsOpen(editor));
}

TEST_F(DialogWindow, TheTickHoldsARefreshBackWhileTheLastOneIsUnanswered) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    HWND status = GetDlgItem(d->window, 17);
    d->refreshInterval = 1;
    PCFTimerTick();
    EXPECT_EQ(TakeRefreshes(d->window), 1) << "nothing outstanding: the refresh goes";

    // A refresh sent and not answered: the next ones wait.
    d->sideA.sideFlags |= SIDE_LIST_REQUEST;
    d->sideA.requestSequence++;
    d->sideA.refreshSentTime = FakeNow;
    PendingRequest fields;
    memset(&fields, 0, sizeof(fields));
    fields.dialog = d;
    fields.side = &d->sideA;
    ASSERT_NE(AddPendingRequest(fields), nullptr);
    for (int i = 1; i < PCF_NO_RESPONSE_SECONDS; ++i) {
        FakeNow++;
        PCFTimerTick();
        EXPECT_EQ(TakeRefreshes(d->window), 0) << i;
    }
    EXPECT_NE(WindowText(status), PCF_NO_RESPONSE_TEXT);

    // The interval passed: the silence is shown, the request dropped, and a new refresh goes.
    FakeNow++;
    PCFTimerTick();
    EXPECT_EQ(WindowText(status), PCF_NO_RESPONSE_TEXT);
    EXPECT_EQ(PendingOf(d), 0) << "unanswered requests do not pile up";
    EXPECT_EQ(TakeRefreshes(d->window), 1);
}

// The end of a list request arrives on a reply thread while the GUI thread changes the same
// side's flags: the reply thread leaves the flags alone and the window marks the end when it
// takes the posted list, keeping what the GUI thread changed meanwhile.
TEST_F(DialogWindow, TheEndOfAListRequestIsMarkedOnTheGuiThread) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    DialogSide* side = &d->sideA;
    side->sideFlags |= SIDE_LIST_REQUEST;
    std::thread replies([&] { PCFListComplete(d, side); });
    replies.join();
    EXPECT_TRUE(side->sideFlags & SIDE_LIST_REQUEST) << "the reply thread wrote the flags";
    side->sideFlags |= SIDE_DEFAULT_ACTION; // the GUI thread's own change in the meantime
    uint32_t expected = side->sideFlags & ~static_cast<uint32_t>(SIDE_LIST_REQUEST);

    MSG m;
    int taken = 0;
    while (PeekMessageA(&m, d->window, UM_PCF_UPDATE_LIST, UM_PCF_UPDATE_LIST, PM_REMOVE)) {
        EXPECT_EQ(reinterpret_cast<DialogSide*>(m.wParam), side);
        DispatchMessageA(&m);
        taken++;
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(side->sideFlags, expected);
    side->sideFlags &= ~SIDE_DEFAULT_ACTION;
}

} // namespace
