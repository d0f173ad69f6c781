// The object dialog window itself, made by PCFCommandDialog and driven by its messages: its
// windows and hidden owner, its buttons, menu and panes; closing it while a request is still
// outstanding removes the request before the window goes; the tick, on an injected clock,
// holds an automatic refresh back while the last one is unanswered and reports the silence;
// and the commands and replies the program reaches only from within: "&Ok" opening the dialog
// that waited for this one, a console entry's fields from the message its reply carries, the
// print dialog's end, a list's actions by the conditions of the entry selected.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <thread>

#include "cfgfile.h"
#include "cs.h"
#include "csmem.h"
#include "cssettings.h"
#include "datapane.h"
#include "defobj.h"
#include "dlgwin.h"
#include "fields.h"
#include "listcont.h"
#include "listtest.h"
#include "listupd.h"
#include "location.h"
#include "locview.h"
#include "pcfcmd.h"
#include "pcfreply.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "prf.h"
#include "printjob.h"
#include "putreq.h"
#include "selcmd.h"
#include "shell.h"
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
    // A request of the dialog's first side, on its location.
    static PendingRequest RequestOf(DialogWords* d) {
        PendingRequest fields;
        memset(&fields, 0, sizeof(fields));
        fields.dialog = d;
        fields.side = &d->sideA;
        fields.location = d->sideA.location;
        return fields;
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

// "Default Differences" of the Auto Refresh Rate window: not there for a kind without
// default objects; there but disabled until the location's default objects are known.
TEST_F(DialogWindow, TheRefreshWindowOffersDefaultDifferencesWhereThereAreDefaults) {
    struct Case {
        const char* title;
        uint32_t defaultsState;
        bool visible, enabled;
    } cases[] = {
        {"Queue List", DEFAULTS_COMPLETE, true, true},
        {"Queue List", 0, true, false},
        {"Queue List", DEFAULTS_COMPLETE | DEFAULTS_FAILED, true, false},
        {"Queue", DEFAULTS_COMPLETE, true, true},
        {"Queue Manager", DEFAULTS_COMPLETE, false, false},
    };
    Location* l = ShellLocation("QM1");
    uint32_t saved = l->defaultsState;
    for (const Case& c : cases) {
        l->defaultsState = c.defaultsState;
        DialogWords* d = Open(c.title);
        ASSERT_NE(d, nullptr) << c.title;
        SendMessageA(d->window, WM_COMMAND, 504, 0);
        winharness::PumpMessages();
        ASSERT_NE(d->refreshDialog, nullptr) << c.title;
        HWND box = ControlOf(d->refreshDialog, 320);
        bool visible = box && IsWindowVisible(box);
        EXPECT_EQ(visible, c.visible) << c.title << " " << c.defaultsState;
        if (c.visible) {
            EXPECT_EQ(IsWindowEnabled(box) != 0, c.enabled) << c.title << " " << c.defaultsState;
        }
        SendMessageA(d->refreshDialog, WM_COMMAND, IDCANCEL, 0);
        SendMessageA(d->window, WM_CLOSE, 0, 0);
        winharness::PumpMessages();
    }
    l->defaultsState = saved;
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
    PendingRequest fields = RequestOf(d);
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
    d->sideA.refreshHeardTime = FakeNow;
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

// The names a list shows, line by line, as the dialog gives its lines.
std::vector<std::string> ListedNames(DialogWords* d) {
    std::vector<std::string> names;
    char line[PCF_LINE_ROOM];
    for (int i = 0; SendMessageA(d->window, UM_PCF_GET_LINE, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(line)) >= 0;
         ++i)
        names.push_back(std::string(line).substr(0, std::string(line).find('\t')));
    return names;
}

// What send puts to the location's put thread, which the test plays meanwhile.
std::vector<LocationRequest> SentBy(Location* l, const std::function<void()>& send) {
    std::vector<LocationRequest> sent;
    if (CSSemQueueInit(&l->putRequests) != 0) return sent;
    l->putState = LT_RUNNING;
    send();
    LocationRequest r;
    void* block = nullptr;
    size_t length = 0;
    while (CSSemQueueTake(&l->putRequests, 0, &r, sizeof(r), &block, &length) ==
           CS_SEMQUEUE_TAKEN) {
        sent.push_back(r);
        if (block) CSFreeMem(block);
    }
    l->putState = 0;
    CSSemQueueTerm(&l->putRequests);
    l->putRequests = {};
    return sent;
}

// A reply of a queue list's request naming one queue, taken as the location's reader would.
void AnswerQueue(Location* l, const LocationRequest& to, const char* queue, bool last) {
    std::vector<uint8_t> reply = ReplyBuilder(13).String(2016, queue, 48).Message(last);
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REPLY;
    memcpy(md.Format, "JXADMIN ", 8);
    memcpy(md.MsgId, to.messageId, sizeof(md.MsgId));
    ProcessResponse(l, &md, reply.data(), static_cast<int32_t>(reply.size()));
}

// Refresh pressed twice before the first answer came (or the opener's refresh and the
// operator's): the list shows the answer of the second alone, however the replies of the two
// come in, and nothing of the first, whose end is passed over.
TEST_F(DialogWindow, TwoRefreshesAtOnceShowTheAnswerOfTheSecond) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    Location* l = ShellLocation("QM1");
    std::vector<LocationRequest> sent = SentBy(l, [&] {
        SendMessageA(d->window, WM_COMMAND, 1, 0);
        SendMessageA(d->window, WM_COMMAND, 1, 0);
    });
    ASSERT_EQ(sent.size(), 2u);
    AnswerQueue(l, sent[0], "FIRST.A", false);
    AnswerQueue(l, sent[1], "SECOND.A", false);
    AnswerQueue(l, sent[0], "FIRST.B", true);
    winharness::PumpMessages();
    EXPECT_EQ(ListedNames(d), std::vector<std::string>{}) << "the first's answer is not shown";
    EXPECT_TRUE(d->sideA.sideFlags & SIDE_LIST_REQUEST) << "the second is still awaited";
    AnswerQueue(l, sent[1], "SECOND.B", true);
    winharness::PumpMessages();
    EXPECT_EQ(ListedNames(d), (std::vector<std::string>{"SECOND.A", "SECOND.B"}));
    EXPECT_FALSE(d->sideA.sideFlags & SIDE_LIST_REQUEST);
    EXPECT_EQ(PendingOf(d), 0);
}

// ---------------------------------------------------------------------------------------------
// The list contents window and the data pane

// Takes the UM_NEW_LIST messages posted to the window; their number.
int TakeNewLists(HWND w) {
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, w, UM_NEW_LIST, UM_NEW_LIST, PM_REMOVE))
        n++;
    return n;
}

// The chosen attributes of a column list.
std::vector<AttributeDef*> Chosen(const ListColumn* columns) {
    std::vector<AttributeDef*> out;
    for (int i = 0; columns && columns[i].attribute; ++i)
        if (columns[i].columnWord & COL_CHOSEN) out.push_back(columns[i].attribute);
    return out;
}

TEST_F(DialogWindow, ApplyChangesTheDialogAndApplyAllEveryDialogOfTheKindAndItsStoredList) {
    DialogWords* one = Open("Queue List");
    DialogWords* two = Open("Queue List");
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->settings, two->settings);
    ListColumn* defaults = one->templ->listLayout->defaultColumns;
    // (The columns the queue manager's level lacks are left out of each dialog's own list.)
    ListColumn* twoBefore = two->sideA.columns;
    std::vector<AttributeDef*> chosen = Chosen(one->sideA.columns);
    ASSERT_GE(chosen.size(), 3u);
    std::swap(chosen[0], chosen[2]);

    ListDialogBlock block = ListDlgBlockOf(one, LISTDLG_APPLY);
    ASSERT_TRUE(ListDlgApply(&block, chosen, -1));
    EXPECT_EQ(Chosen(one->sideA.columns), chosen);
    EXPECT_TRUE(one->sideA.columnsOwned) << "the dialog's own list";
    EXPECT_EQ(one->sideB.columns, one->sideA.columns) << "every side follows side A";
    EXPECT_EQ(two->sideA.columns, twoBefore) << "Apply changes this dialog only";
    EXPECT_EQ(one->settings->columns, nullptr) << "... and stores nothing";
    EXPECT_EQ(TakeNewLists(one->window), 1);
    EXPECT_EQ(TakeNewLists(two->window), 0);

    // Selected first, the column is the list's sort column.
    block = ListDlgBlockOf(one, LISTDLG_APPLY);
    ASSERT_TRUE(ListDlgApply(&block, chosen, 1));
    for (ListColumn* c = one->sideA.columns; c->attribute; ++c)
        if (c->attribute == chosen[1])
            EXPECT_EQ(c->columnWord & (COL_CHOSEN | COL_SORT_MARKS), COL_CHOSEN | COL_SORT_UP);
        else
            EXPECT_EQ(c->columnWord & COL_SORT_MARKS, 0) << c->attribute->label;
    TakeNewLists(one->window);

    block = ListDlgBlockOf(two, LISTDLG_APPLY_ALL);
    ASSERT_TRUE(ListDlgApply(&block, chosen, -1));
    ASSERT_NE(one->settings->columns, nullptr) << "the kind's stored list";
    EXPECT_EQ(Chosen(one->settings->columns), chosen);
    for (DialogWords* d : {one, two}) {
        EXPECT_EQ(d->sideA.columns, d->settings->columns);
        EXPECT_FALSE(d->sideA.columnsOwned);
        EXPECT_EQ(TakeNewLists(d->window), 1);
    }

    // A list put in order elsewhere (titles dragged) is applied as "Apply" does.
    ListColumn* moved = ListDlgCopyColumns(one->sideA.columns);
    ASSERT_NE(moved, nullptr);
    std::swap(moved[0], moved[1]);
    ListDlgApplyList(one, moved);
    EXPECT_EQ(one->sideA.columns, moved);
    EXPECT_TRUE(one->sideA.columnsOwned);
    EXPECT_EQ(two->sideA.columns, two->settings->columns);
    EXPECT_EQ(TakeNewLists(one->window), 1);
    EXPECT_EQ(TakeNewLists(two->window), 0);

    // The default list again: no private copy and no stored list; the dialogs use the default.
    block = ListDlgBlockOf(one, LISTDLG_APPLY_ALL);
    ASSERT_TRUE(ListDlgApply(&block, Chosen(defaults), -1));
    EXPECT_EQ(one->settings->columns, nullptr);
    for (DialogWords* d : {one, two}) {
        EXPECT_EQ(d->sideA.columns, defaults);
        EXPECT_FALSE(d->sideA.columnsOwned);
    }
}

TEST_F(DialogWindow, TheListContentsWindowGoesWithItsDialogAndLeavesNothingBehind) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    SendMessageA(d->window, WM_COMMAND, 505, 0);
    HWND contents = d->listDialog;
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(WindowText(contents), "Change QM1 Queue List attributes");
    winharness::PumpMessages();
    HWND box = GetDlgItem(contents, LISTDLG_CONTENTS);
    EXPECT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), LRESULT(Chosen(d->sideA.columns).size()));
    // Emptied, it offers no Apply.
    SendMessageA(contents, WM_COMMAND, LISTDLG_ALL_RIGHT, 0);
    EXPECT_EQ(SendMessageA(box, LB_GETCOUNT, 0, 0), 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(contents, LISTDLG_APPLY)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(contents, LISTDLG_APPLY_ALL)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(contents, IDOK)));
    SendMessageA(contents, WM_COMMAND, LISTDLG_ALL_LEFT, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(contents, LISTDLG_APPLY)));
    // "Alter List..." again: the same window.
    SendMessageA(d->window, WM_COMMAND, 505, 0);
    EXPECT_EQ(d->listDialog, contents);
    // The dialog closes and destroys it (no WM_CLOSE reaches it): its block goes with it, so
    // that opening and closing them again leaves no storage behind.
    SendMessageA(d->window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(contents));
    auto cycle = [&] {
        DialogWords* again = Open("Queue List");
        ASSERT_NE(again, nullptr);
        SendMessageA(again->window, WM_COMMAND, 505, 0);
        ASSERT_NE(again->listDialog, nullptr);
        winharness::PumpMessages();
        SendMessageA(again->window, WM_CLOSE, 0, 0);
        winharness::PumpMessages();
    };
    cycle();
    int32_t before = CSGetMemStats().liveBlocks;
    for (int i = 0; i < 3; ++i)
        cycle();
    EXPECT_EQ(CSGetMemStats().liveBlocks, before);
}

TEST_F(DialogWindow, TheKindsDefaultListChangedWithoutADialogReachesTheOpenDialogs) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    ListLayout* layout = d->templ->listLayout;
    ASSERT_EQ(layout->defaultColumns, layout->referenceColumns);
    std::vector<AttributeDef*> chosen = Chosen(layout->referenceColumns);
    chosen.pop_back();
    ShowDefaultListDialog(d->templ);
    ModelessEntry* entry = ModelessList;
    ASSERT_NE(entry, nullptr);
    HWND global = entry->window;
    EXPECT_EQ(WindowText(global), "Change global Queue List attributes");
    auto* block = reinterpret_cast<ListDialogBlock*>(GetWindowLongPtrA(global, DWLP_USER));
    ASSERT_NE(block, nullptr);
    // Apply All: the kind's default list is the new one, every open dialog of the kind takes it.
    block->command = LISTDLG_APPLY_ALL;
    uint32_t settings = AppOptions.settings;
    AppOptions.settings &= ~SET_CONFIRMS;
    ASSERT_TRUE(ListDlgApply(block, chosen, -1));
    AppOptions.settings = settings;
    EXPECT_TRUE(layout->replaced);
    EXPECT_NE(layout->defaultColumns, layout->referenceColumns);
    EXPECT_EQ(Chosen(layout->defaultColumns), chosen);
    EXPECT_EQ(d->sideA.columns, layout->defaultColumns);
    // Reset frees that list: the dialogs that used it take the built-in one, none points into
    // freed storage.
    ListDlgReset(block);
    EXPECT_FALSE(layout->replaced);
    EXPECT_EQ(layout->defaultColumns, layout->referenceColumns);
    EXPECT_EQ(d->sideA.columns, layout->referenceColumns);
    EXPECT_EQ(d->sideB.columns, layout->referenceColumns);
    DestroyWindow(global);
    EXPECT_EQ(ModelessList, nullptr);
}

TEST_F(DialogWindow, TheDataPaneCopiesToTheClipboardAskingFirstWhenTheTextIsLarge) {
    DialogWords* d = Open("Message");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->dataWindow, nullptr) << "a message dialog has its data pane";
    EXPECT_EQ(ClassOf(d->dataWindow), "PCFData");
    // 40,000 bytes of data in the record, shown as a hexadecimal dump.
    FieldEntry* full = PCFFindFieldDef(0, 0, d->templ->fields, 10037);
    ASSERT_NE(full, nullptr);
    const int32_t size = 40000;
    auto* block = static_cast<PCFMessageBlock*>(CSGetMem(PCF_MESSAGE_HEAD + size));
    ASSERT_NE(block, nullptr);
    block->size = block->length = size;
    for (int32_t i = 0; i < size; ++i)
        block->data[i] = char('a' + i % 26);
    PCFSetFieldBlock(d->record, full, block);
    PCFSetFieldState(d->record, full, PCF_ST_RECEIVED | PCF_ST_VALUE);
    SendMessageA(d->window, WM_COMMAND, 568, 0);
    EXPECT_EQ(d->dataOptions[0] & (DPO_HEX | DPO_FORMATTED), DPO_HEX);
    EXPECT_EQ(Profile.msgformat, d->dataOptions[0]) << "new dialogs take the choice";
    EXPECT_EQ(GetMenuState(d->menu, 568, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));

    static int asked = 0;
    static int answer = 0;
    auto saved = PCFDataConfirm;
    PCFDataConfirm = [](const char* text) {
        asked++;
        EXPECT_NE(strstr(text, "The data is quite large"), nullptr) << text;
        return answer;
    };
    auto clipboard = [&] {
        std::string text;
        if (!OpenClipboard(d->window)) return text;
        if (HANDLE h = GetClipboardData(CF_TEXT)) {
            if (auto* p = static_cast<const char*>(GlobalLock(h))) text = p;
            GlobalUnlock(h);
        }
        CloseClipboard();
        return text;
    };
    // All of it is large: asked, and No copies nothing.
    asked = 0;
    answer = 0;
    CopyTextToClipboard(d, 1);
    EXPECT_EQ(asked, 1);
    answer = 1;
    SendMessageA(d->window, WM_COMMAND, 692, 0);
    EXPECT_EQ(asked, 2);
    std::string all = clipboard();
    EXPECT_GT(all.size(), 51199u);
    EXPECT_EQ(all.find("61626364"), 0u) << all.substr(0, 80);
    EXPECT_EQ(all.substr(all.size() - 2), "\r\n");
    EXPECT_EQ(WindowText(GetDlgItem(d->window, 17)), "Copied to clipboard");
    // The visible lines are few: not asked.
    SendMessageA(d->window, WM_COMMAND, 670, 0);
    EXPECT_EQ(asked, 2);
    std::string visible = clipboard();
    EXPECT_LT(visible.size(), all.size());
    EXPECT_EQ(all.compare(0, visible.size(), visible), 0) << "the first lines";
    // A clipboard that will not take the text: the failure is said, not "Copied".
    auto savedPut = PCFDataClipboardPut;
    PCFDataClipboardPut = [](HWND, HGLOBAL) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    };
    SendMessageA(d->window, WM_COMMAND, 670, 0);
    std::string said = WindowText(GetDlgItem(d->window, 17));
    EXPECT_EQ(said.find("Copy to clipboard failed: Last error = 5 "), 0u) << said;
    EXPECT_EQ(clipboard(), visible) << "the clipboard keeps what it held";
    PCFDataClipboardPut = savedPut;
    PCFDataConfirm = saved;
}

// The display options new message dialogs start with are the profile's ("msgformat" and
// "msgformat2" in TARVO.CFG), and a choice in a dialog is what the profile keeps.
TEST_F(DialogWindow, TheDataPaneStartsWithTheProfilesDisplayOptionsAndKeepsTheChoice) {
    uint32_t saved[2] = {Profile.msgformat, Profile.msgformat2};
    Profile.msgformat = 3 | DPO_HEX | DPO_DESCRIPTOR | DPO_OFFSETS;
    Profile.msgformat2 = DPO2_IGNORE_CRLF;
    DialogWords* d = Open("Message");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->dataWindow, nullptr);
    EXPECT_EQ(d->dataOptions[0], Profile.msgformat);
    EXPECT_EQ(d->dataOptions[1], Profile.msgformat2);
    EXPECT_EQ(GetMenuState(d->menu, 568, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(GetMenuState(d->menu, 572, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    SendMessageA(d->window, WM_COMMAND, 569, 0); // formatted
    SendMessageA(d->window, WM_COMMAND, 775, 0); // line ends no longer ignored
    EXPECT_EQ(Profile.msgformat & (DPO_HEX | DPO_FORMATTED), DPO_FORMATTED);
    EXPECT_EQ(Profile.msgformat & DPO_LEVEL, 3u);
    EXPECT_EQ(Profile.msgformat2 & DPO2_IGNORE_CRLF, 0u);
    Profile.msgformat = saved[0];
    Profile.msgformat2 = saved[1];
}

TEST_F(DialogWindow, AListRequestUnderWayWhenTheColumnsChangeIsDroppedAndAskedAgain) {
    DialogWords* d = Open("Queue List");
    ASSERT_NE(d, nullptr);
    // A refresh under way: its request is outstanding and its first replies are stored.
    PendingRequest fields = RequestOf(d);
    ASSERT_NE(AddPendingRequest(fields), nullptr);
    d->sideA.sideFlags |= SIDE_LIST_REQUEST;
    d->sideA.pendingArea = static_cast<ListArea*>(CSGetMem(1024));
    ASSERT_NE(d->sideA.pendingArea, nullptr);
    memset(d->sideA.pendingArea, 0, 1024);
    std::vector<AttributeDef*> chosen = Chosen(d->sideA.columns);
    chosen.pop_back();
    ListDialogBlock block = ListDlgBlockOf(d, LISTDLG_APPLY);
    ASSERT_TRUE(ListDlgApply(&block, chosen, -1));
    // Its later replies would be stored for the columns that went: it is dropped, and the list
    // asks again with the new ones.
    EXPECT_EQ(PendingOf(d), 0);
    EXPECT_EQ(d->sideA.pendingArea, nullptr);
    EXPECT_FALSE(d->sideA.sideFlags & SIDE_LIST_REQUEST);
    EXPECT_EQ(TakeRefreshes(d->window), 1);
}

// The newest open dialog of the template, or null.
DialogWords* NewestOf(DialogTemplate* templ) {
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->templ == templ) return d;
    return nullptr;
}

// The refreshes a dialog of the kind asks for as open opens it, the kind's "Initial Refresh"
// on or off; -1 when no such dialog opened. The dialog is closed again.
int RefreshesOnOpening(const char* kind, bool initialRefresh, const std::function<void()>& open) {
    DialogTemplate* templ = PCFFindDefByTitle(kind);
    DialogSettings* settings = templ ? PCFGetDlgInfo(templ, ShellLocation("QM1")) : nullptr;
    if (!settings) return -1;
    uint32_t saved = settings->displayFlags;
    if (initialRefresh) settings->displayFlags |= DS_INITIAL_REFRESH;
    DialogWords* before = NewestOf(templ);
    open();
    settings->displayFlags = saved;
    DialogWords* opened = NewestOf(templ);
    if (!opened || opened == before) return -1;
    int refreshes = TakeRefreshes(opened->window);
    SendMessageA(opened->window, WM_CLOSE, 0, 0);
    return refreshes;
}

// A dialog opened from the location view refreshes once as it opens, whether it refreshes by
// its kind's "Initial Refresh" or by its opener: a list for its location, or a dialog filled
// with the selected object's name (which its own opening refresh then asks with).
TEST_F(DialogWindow, ADialogOpenedFromTheViewRefreshesOnceAsItOpens) {
    Location* l = ShellLocation("QM1");
    ViewObject queue{};
    queue.header.useCount = ITEM_QUEUE;
    queue.location = l;
    queue.name = "APP.INPUT";
    const struct {
        CSTreeNode* item; // the selected object, or none: the location
        int32_t command;
        const char* kind;
    } cases[] = {
        {nullptr, 534, "Queue List"},
        {nullptr, 744, "Subscriber List"},
        {&queue.header, 566, "Message List"},
        {&queue.header, 533, "Queue"},
    };
    for (const auto& c : cases)
        for (bool initialRefresh : {false, true})
            EXPECT_EQ(
                RefreshesOnOpening(c.kind, initialRefresh,
                                   [&] { DoAction(c.item, c.item ? nullptr : l, c.command); }),
                1)
                << c.kind << (initialRefresh ? ", Initial Refresh" : "");
}

// A dialog a list or a detail dialog opens for its selected entry or a field's value
// refreshes once as it opens, also with its kind's "Initial Refresh" on.
TEST_F(DialogWindow, AFollowUpDialogRefreshesOnceAsItOpens) {
    Location* l = ShellLocation("QM1");
    DialogWords* list = Open("Queue List");
    ASSERT_NE(list, nullptr);
    std::vector<LocationRequest> sent =
        SentBy(l, [&] { SendMessageA(list->window, WM_COMMAND, 1, 0); });
    ASSERT_EQ(sent.size(), 1u);
    AnswerQueue(l, sent[0], "APP.INPUT", true);
    winharness::PumpMessages();
    ASSERT_EQ(ListedNames(list), std::vector<std::string>{"APP.INPUT"});
    SendMessageA(list->listWindow, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 0));
    // A local queue's definition, which names its process.
    DialogWords* detail = Open("Queue");
    ASSERT_NE(detail, nullptr);
    FieldEntry* type = PCFFindFieldDef(0, 0, detail->templ->fields, 20);
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(FieldHWNDData(type, -1, detail, 0, nullptr, 0,
                            PCFFindValueEntry(type->attribute->values, 1)->label, 0),
              0);
    FieldEntry* process = PCFFindFieldDef(0, 0, detail->templ->fields, 2012);
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(FieldHWNDData(process, -1, detail, 0, nullptr, 0, "APP.PROC", 0), 0);
    PCFFieldWalk walk = PCFWalkOf(detail);
    int processLine = -1;
    for (int line = 0; processLine < 0 && line < PCFFieldLineCount(walk); ++line) {
        int target = line;
        PCFFieldLine found{};
        if (AccessField(walk, -1, &target, &found, 0, 0) == 0 && found.entry == process)
            processLine = target;
    }
    ASSERT_GE(processLine, 0);
    const struct {
        const char* how;
        std::function<void()> open;
        const char* kind;
    } cases[] = {
        {"Browse",
         [&] { PCFDoCommand(list, 0, 566, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr); },
         "Message List"},
        {"Open",
         [&] { PCFDoCommand(list, 0, 517, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr); },
         "Queue"},
        {"a double click on the process name", [&] { PCFClickDialog(processLine, detail); },
         "Process"},
    };
    for (const auto& c : cases)
        for (bool initialRefresh : {false, true})
            EXPECT_EQ(RefreshesOnOpening(c.kind, initialRefresh, c.open), 1)
                << c.how << (initialRefresh ? ", Initial Refresh" : "");
}

// "&Ok" of a dialog with a dialog waiting: that one opens for the same location with the
// values gathered for it, and this one closes. One that was to edit those values edits them no
// more once they went with this one.
TEST_F(DialogWindow, OkOpensTheWaitingDialogInItsPlace) {
    for (uint32_t state : {0u, static_cast<uint32_t>(DS_EDITS_CALLER)}) {
        SCOPED_TRACE(state ? "editing the values" : "taking the values");
        DialogWords* level = Open("Command Level");
        ASSERT_NE(level, nullptr);
        HWND window = level->window;
        DialogTemplate* queue = PCFFindDefByTitle("Queue");
        ASSERT_NE(queue, nullptr);
        ObjectRecord* values = PCFNewRecord(queue, nullptr, 0);
        ASSERT_NE(values, nullptr);
        char error[256] = "";
        ASSERT_EQ(PCFStoreFieldText(PCFFindFieldDef(0, 0, queue->fields, 2016), values,
                                    "WAITING.Q", 0, 0, error),
                  0)
            << error;
        level->nextTemplate = queue;
        level->nextRecord = values; // the dialog's now
        level->nextState = state;
        SendMessageA(window, WM_COMMAND, 564, 0);
        winharness::PumpMessages();
        EXPECT_FALSE(IsWindow(window)) << "the dialog closed";
        DialogWords* opened = NewestOf(queue);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->sideA.location, ShellLocation("QM1"));
        char text[PCF_FIELD_TEXT_ROOM];
        EXPECT_STREQ(PCFGetFieldText(2016, opened, text), "WAITING.Q");
        EXPECT_NE(opened->record, values) << "a copy of its own";
        EXPECT_EQ(opened->callerRecord, nullptr) << "the values went with the closed dialog";
        EXPECT_FALSE(opened->state & DS_EDITS_CALLER);
        SendMessageA(opened->window, WM_CLOSE, 0, 0);
        winharness::PumpMessages();
    }
}

// A console entry's fields follow its reply: the base rows, and a row for each parameter of
// the message the reply carries that no base row has; a reply without one goes back to the
// base rows.
TEST_F(DialogWindow, AConsoleEntryTakesItsFieldsFromTheMessageItsReplyCarries) {
    DialogWords* entry = Open("Console Entry");
    ASSERT_NE(entry, nullptr);
    DialogTemplate* templ = entry->templ;
    ASSERT_TRUE(templ->flags & 0x400);
    ASSERT_NE(templ, PCFFindDefByTitle("Console Entry")) << "a copy of its own";
    int base = 0;
    while (templ->fields[base].attribute)
        base++;
    ASSERT_EQ(base, entry->privateFieldCount);
    // Two parameters of the kind's detail table that no base row has.
    std::vector<FieldEntry*> extra;
    for (FieldEntry* f = templ->detailFields; f && f->attribute && extra.size() < 2; ++f) {
        int32_t id = f->attribute->parameterId;
        if (PCFFindFieldDef(0, 0, templ->fields, id)) continue;
        if (f->attribute->fieldType != PCF_FT_STRING && f->attribute->fieldType != PCF_FT_NAME)
            continue;
        bool again = false;
        for (FieldEntry* e : extra)
            again = again || e->attribute->parameterId == id;
        if (!again) extra.push_back(f);
    }
    ASSERT_EQ(extra.size(), 2u);
    int32_t first = extra[0]->attribute->parameterId, second = extra[1]->attribute->parameterId;
    std::vector<uint8_t> carried = ReplyBuilder(13)
                                       .String(first, "FIRST.VALUE", 48)
                                       .String(second, "SECOND", 48)
                                       .String(first, "NOT.TWICE", 48)
                                       .Message();
    std::vector<uint8_t> reply =
        ReplyBuilder(1018)
            .String(templ->attributeListParameter, std::string(carried.begin(), carried.end()))
            .Message();
    ASSERT_EQ(PCFDialogReply(entry, entry->record, ShellLocation("QM1"), templ, reply.data(),
                             static_cast<int32_t>(reply.size())),
              0);
    winharness::PumpMessages();
    int rows = 0;
    while (templ->fields[rows].attribute)
        rows++;
    EXPECT_EQ(rows, base + 2);
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFGetFieldText(second, entry, text), "SECOND");
    EXPECT_STREQ(PCFGetFieldText(first, entry, text), "NOT.TWICE") << "the message's last value";
    // Without a message: the base rows alone, and their record.
    reply = ReplyBuilder(1018).Int(10095, 7).Message();
    ASSERT_EQ(PCFDialogReply(entry, entry->record, ShellLocation("QM1"), templ, reply.data(),
                             static_cast<int32_t>(reply.size())),
              0);
    winharness::PumpMessages();
    EXPECT_EQ(templ->fields[base].attribute, nullptr);
    EXPECT_EQ(PCFFindFieldDef(0, 0, templ->fields, first), nullptr);
}

// The print dialog's end hands back the state block the job carries: the dialog frees it.
TEST_F(DialogWindow, ThePrintEndFreesTheJobsStateBlock) {
    DialogWords* list = Open("Queue List");
    ASSERT_NE(list, nullptr);
    PrintJob job = {};
    job.ownerState = CSGetMem(64);
    ASSERT_NE(job.ownerState, nullptr);
    int32_t blocks = CSGetMemStats().liveBlocks;
    SendMessageA(list->window, UM_PRINT_END, 0, reinterpret_cast<LPARAM>(&job));
    EXPECT_EQ(job.ownerState, nullptr);
    EXPECT_EQ(CSGetMemStats().liveBlocks, blocks - 1);
}

// A list's actions with conditions are enabled by the values of the entry selected: "C&lear"
// for a local queue, not for an alias.
TEST_F(DialogWindow, AListsActionFollowsTheConditionsOfTheSelectedEntry) {
    TestColumns columns;
    TestListDialog list(columns.columns);
    ConditionRow local[] = {{TestColumns::TYPE, 1, 0}, {0, 0, 0}};
    DialogAction actions[3] = {};
    actions[0].command = 13;
    actions[0].actionId = 1;
    actions[0].flags = 0x10001;
    actions[1].command = 9;
    actions[1].actionId = 553;
    actions[1].label = "C&lear";
    actions[1].conditions = local;
    list.templ.actions = actions;
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    list.dialog.listWindow = CreateTestSplitList(host, 200);
    ASSERT_NE(list.dialog.listWindow, nullptr);
    list.dialog.menu = CreatePopupMenu();
    AppendMenuA(list.dialog.menu, MF_STRING, 553, "C&lear");
    std::vector<std::vector<uint8_t>> messages;
    messages.push_back(ReplyBuilder()
                           .String(TestColumns::NAME, "A.LOCAL", 48)
                           .Int(TestColumns::TYPE, 1)
                           .Message(false));
    messages.push_back(ReplyBuilder()
                           .String(TestColumns::NAME, "B.ALIAS", 48)
                           .Int(TestColumns::TYPE, 3)
                           .Message());
    ListArea* area = list.Refresh(messages);
    ASSERT_NE(area, nullptr);
    PCFUpdateList(nullptr, area, &list.dialog, 0, 1, &list.dialog.sideA);
    ASSERT_EQ(SendMessageA(list.dialog.listWindow, LB_GETCOUNT, 0, 0), 2);
    auto greyed = [&](int line) {
        SendMessageA(list.dialog.listWindow, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, 1));
        SendMessageA(list.dialog.listWindow, LB_SELITEMRANGE, TRUE, MAKELPARAM(line, line));
        PCFSetMenu(&list.dialog);
        return (GetMenuState(list.dialog.menu, 553, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    EXPECT_FALSE(greyed(0)) << "a local queue can be cleared";
    EXPECT_TRUE(greyed(1)) << "an alias cannot";
    DestroyMenu(list.dialog.menu);
    DestroyWindow(list.dialog.listWindow);
    DestroyWindow(host);
}

} // namespace
