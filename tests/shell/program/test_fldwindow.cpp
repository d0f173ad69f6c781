// The fields pane and the keys of the object dialogs in real windows: field lines and their
// editor, a refused value keeping its line, the follow-up refreshes of other lists after a
// change (scheduled on an injected clock), Alt with a letter, and the tab order by position.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "colourtab.h"
#include "cs.h"
#include "cssettings.h"
#include "dlgwin.h"
#include "fields.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "prf.h"
#include "selcmd.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

int32_t FakeNow = 0;
int32_t FakeClock() {
    return FakeNow;
}

std::string TextOf(HWND w) {
    char text[600] = "";
    GetWindowTextA(w, text, sizeof(text));
    return text;
}

std::string Line(HWND fields, int index) {
    char text[PCF_FIELD_LINE_ROOM] = "";
    LRESULT n = SendMessageA(fields, UM_PCF_GET_FIELD_LINE, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(text));
    return n < 0 ? "<none>" : text;
}

int ActiveLine(HWND fields) {
    int lines = 0, first = 0, active = -1, row = 0;
    sscanf(Line(fields, -1).c_str(), "%d %d %d %d", &lines, &first, &active, &row);
    return active;
}

int LineOf(HWND fields, const std::string& label) {
    for (int i = 0; i < 400; ++i) {
        std::string l = Line(fields, i);
        if (l == "<none>") break;
        if (l.compare(0, label.size() + 1, label + "\t") == 0) return i;
    }
    return -1;
}

class FieldsWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        ShellResetLocations({"QM1"});
        ShellLocation("QM1")->authority = {0xFFFFFFFF, 0xFFFFFFFF};
        savedClock = PCFActionClock;
        PCFActionClock = FakeClock;
        FakeNow = 2000000;
    }
    void TearDown() override {
        for (DialogWords* d = OpenDialogList; d; d = OpenDialogList) {
            for (DialogSide* s = &d->sideA; s; s = s == &d->sideA ? &d->sideB : nullptr)
                if (s->currentArea == FakeArea()) s->currentArea = nullptr;
            MSG m;
            while (PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            }
            SendMessageA(d->window, WM_CLOSE, 0, 0);
        }
        PCFActionClock = savedClock;
        ActiveWindow = nullptr;
        ShellLocation("QM1")->options &= ~LO_NO_AUTO_UPDATE;
    }
    DialogWords* Open(const char* title, const char* name = nullptr) {
        DialogWords* d = ShellOpenDialog(title, "QM1");
        if (!d) return nullptr;
        if (name) {
            FieldEntry* f = PCFFindNameField(d->templ->fields);
            EXPECT_EQ(FieldHWNDData(f, -1, d, 0, nullptr, 0, name, 0), 0);
        }
        return d;
    }
    // A list dialog holds a list once an area was stored; the follow-ups ask no more of it.
    static ListArea* FakeArea() {
        static char area[64];
        return reinterpret_cast<ListArea*>(area);
    }
    // Lists holding a list with no refresh pending, refreshed a moment ago (so that even a
    // refresh due at once waits for the tick).
    static void Unscheduled(std::initializer_list<DialogWords*> lists) {
        for (DialogWords* d : lists) {
            d->sideA.sideFlags &= ~SIDE_DEFAULT_ACTION;
            d->flags &= ~DF_DEFAULT_ACTIONS;
            d->sideA.defaultActionTime = FakeNow - 1;
            d->sideA.currentArea = FakeArea();
        }
    }
    // A command's success reported as the reply processing reports it, under its lock.
    static void Changed(Location* location, DialogAction* action, const char* name,
                        DialogWords* from) {
        CSLock(CS_LOCK_REPLIES);
        PCFObjectChanged(location, action, name, from);
        CSUnlock(CS_LOCK_REPLIES);
        winharness::PumpMessages();
    }
    int32_t (*savedClock)() = nullptr;
};

TEST_F(FieldsWindow, LinesEditorsAndARefusedValueKeepingItsLine) {
    DialogWords* d = Open("Queue", "APP.QUEUE");
    ASSERT_NE(d, nullptr);
    HWND fields = d->fieldsWindow;
    ASSERT_NE(fields, nullptr);
    // A local queue: the fields of its type show.
    FieldEntry* type = PCFFindFieldDef(0, 0, d->templ->fields, 20);
    ASSERT_EQ(FieldHWNDData(type, -1, d, 0, nullptr, 0,
                            PCFFindValueEntry(type->attribute->values, 1)->label, 0),
              0);
    PCFRefreshFields(d, 1);
    FieldEntry* depth = PCFFindFieldDef(0, 0, d->templ->fields, 15);
    FieldEntry* desc = PCFFindFieldDef(0, 0, d->templ->fields, 2013);
    int depthLine = LineOf(fields, depth->attribute->label);
    int descLine = LineOf(fields, desc->attribute->label);
    ASSERT_GE(depthLine, 0);
    ASSERT_GE(descLine, 0);
    EXPECT_EQ(Line(fields, 0).substr(0, Line(fields, 0).find('\t', Line(fields, 0).find('\t') + 1)),
              std::string(PCFFindNameField(d->templ->fields)->attribute->label) + "\tAPP.QUEUE");

    // A number gets the entry field limited to 12 characters, over its line.
    ASSERT_EQ(ActivateField(depthLine, 1, d, 1), 0);
    EXPECT_EQ(ActiveLine(fields), depthLine);
    HWND entry = GetDlgItem(fields, PCF_ID_ENTRY);
    ASSERT_EQ(d->activeField, entry);
    EXPECT_TRUE(IsWindowVisible(entry));
    EXPECT_EQ(SendMessageA(entry, EM_GETLIMITTEXT, 0, 0), 12);

    // A refused value keeps its line when another one is clicked, with the message shown.
    SetWindowTextA(entry, "deep");
    EXPECT_EQ(ActivateField(descLine, 1, d, 1), 1);
    EXPECT_EQ(ActiveLine(fields), depthLine);
    EXPECT_EQ(TextOf(GetDlgItem(d->window, 17)),
              "Invalid value for field '" + std::string(depth->attribute->label) + "'.");
    EXPECT_NE(Line(fields, depthLine).find('E'), std::string::npos);
    // Corrected, the line is left and the value kept; the message goes.
    SetWindowTextA(entry, "777");
    ASSERT_EQ(ActivateField(descLine, 1, d, 1), 0);
    EXPECT_EQ(ActiveLine(fields), descLine);
    EXPECT_EQ(PCFFieldInt(d->record, depth), 777);
    EXPECT_EQ(TextOf(GetDlgItem(d->window, 17)), "");
    // Below the last line: the last line.
    ASSERT_EQ(ActivateField(10000, 0, d, 1), 0);
    EXPECT_EQ(ActiveLine(fields), d->fieldsLineCount - 1);
}

// The editor lies over its line: where the line goes, scrolled, or when it was moved or sized
// by hand (its list too, a combo box's), or the pane narrows, it goes too; a refresh of the
// pane as it was leaves it be.
TEST_F(FieldsWindow, TheEditorFollowsItsLineAndAPaneRefreshedAsItWasKeepsIt) {
    DialogWords* d = Open("Queue", "APP.QUEUE");
    ASSERT_NE(d, nullptr);
    HWND fields = d->fieldsWindow;
    FieldEntry* type = PCFFindFieldDef(0, 0, d->templ->fields, 20);
    ASSERT_EQ(FieldHWNDData(type, -1, d, 0, nullptr, 0,
                            PCFFindValueEntry(type->attribute->values, 1)->label, 0),
              0);
    PCFRefreshFields(d, 1);
    int typeLine = LineOf(fields, type->attribute->label);
    ASSERT_GE(typeLine, 0);
    ASSERT_EQ(ActivateField(typeLine, 1, d, 1), 0);
    HWND combo = d->activeField;
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo, GetDlgItem(fields, PCF_ID_ENTRY)) << "a choice is made in a combo box";
    auto placed = [&] {
        RECT r;
        GetWindowRect(combo, &r);
        MapWindowPoints(nullptr, fields, reinterpret_cast<POINT*>(&r), 2);
        RECT list{};
        SendMessageA(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
        RECT screen;
        GetWindowRect(combo, &screen);
        return std::vector<long>{r.left, r.top, r.right - r.left, list.bottom - screen.top};
    };
    const int row = d->rowHeight > 0 ? d->rowHeight : 20;
    std::vector<long> first = placed();
    auto overItsLine = [&](const std::vector<long>& at) {
        int y = (typeLine - d->fieldsScrollPos) * row;
        EXPECT_EQ(at[1], y + (row - (d->charHeight * 3 / 2 + 2)) / 2);
        EXPECT_EQ(at[3], first[3]);
    };
    overItsLine(first);
    PCFRefreshFieldsView(d);
    winharness::PumpMessages();
    EXPECT_EQ(placed(), first);

    // Moved by hand, a refresh puts it back.
    SetWindowPos(combo, nullptr, first[0] + 7, first[1] + 5, first[2] - 3, 40,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(placed(), first);
    PCFRefreshFieldsView(d);
    EXPECT_EQ(placed(), first);
    SetWindowPos(combo, nullptr, 0, 0, first[2], 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_NE(placed()[3], first[3]) << "its list is shorter";
    PCFRefreshFieldsView(d);
    EXPECT_EQ(placed(), first);

    // Scrolled by a line, it goes up a row.
    SendMessageA(fields, WM_VSCROLL, SB_LINEDOWN, 0);
    ASSERT_EQ(d->fieldsScrollPos, 1);
    std::vector<long> scrolled = placed();
    overItsLine(scrolled);
    EXPECT_EQ(scrolled[1], first[1] - row);
    PCFRefreshFieldsView(d);
    EXPECT_EQ(placed(), scrolled);
    SendMessageA(fields, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(placed(), first);

    // A pane narrower than the editor cuts it to the room there is.
    RECT pane;
    GetClientRect(fields, &pane);
    int narrower = first[0] + first[2] / 2 + 1;
    SetWindowPos(fields, nullptr, 0, 0, narrower, pane.bottom, SWP_NOMOVE | SWP_NOZORDER);
    PCFRefreshFieldsView(d);
    GetClientRect(fields, &pane);
    std::vector<long> cut = placed();
    EXPECT_EQ(cut[0], first[0]);
    EXPECT_EQ(cut[2], pane.right - first[0] - 1);
    overItsLine(cut);
}

// A password shows masked on its line and in its editor, and leaving its line keeps it.
TEST_F(FieldsWindow, APasswordIsMaskedAndKeptWhenItsLineIsLeft) {
    PCFInitAllDataSizes();
    DialogTemplate* owner = nullptr;
    FieldEntry* secret = nullptr;
    for (DialogTemplate** t = TemplateTableA; *t && !secret; ++t)
        for (FieldEntry* f = (*t)->fields; f && f->attribute && !secret; ++f)
            if (PCFFieldIsSecret(f) && f->attribute->fieldType == PCF_FT_STRING &&
                !(*t)->listLayout && !f->conditions &&
                !(f->flags & (PCF_FE_HIDDEN | PCF_FE_READ_ONLY))) {
                owner = *t;
                secret = f;
            }
    ASSERT_NE(secret, nullptr);
    DialogWords* d = Open(owner->title, "SECRET.OWNER");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(FieldHWNDData(secret, -1, d, 0, nullptr, 0, "s3cret", 0), 0);
    PCFRefreshFields(d, 1);
    int line = LineOf(d->fieldsWindow, secret->attribute->label);
    ASSERT_GE(line, 0);
    EXPECT_EQ(Line(d->fieldsWindow, line).substr(strlen(secret->attribute->label) + 1, 8),
              "********");
    ASSERT_EQ(ActivateField(line, 1, d, 1), 0);
    HWND entry = GetDlgItem(d->fieldsWindow, PCF_ID_ENTRY);
    EXPECT_EQ(d->activeField, entry);
    EXPECT_NE(SendMessageA(entry, EM_GETPASSWORDCHAR, 0, 0), 0);
    ASSERT_EQ(ActivateField(line == 0 ? 1 : 0, 1, d, 1), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(PCFFieldBytes(d->record, secret)), "s3cret");
}

TEST_F(FieldsWindow, AChangeRefreshesTheOpenListsOfTheObject) {
    DialogWords* channel = Open("Channel", "TO.QM2");
    DialogWords* status = Open("Channel Status List", "*");
    DialogWords* other = Open("Channel Status List", "OTHER.*");
    DialogWords* prefix = Open("Channel Status List", "TO.*");
    ASSERT_TRUE(channel && status && other && prefix);
    Location* qm1 = ShellLocation("QM1");
    DialogAction start = {}, stop = {};
    start.command = 28;
    stop.command = 29;

    struct Row {
        DialogAction* action;
        uint32_t options;
        bool scheduled;
        int32_t due;
    } rows[] = {
        {&start, 0, true, 1},                  // a start: the status lists a second later
        {&stop, 0, true, 2},                   // a stop: two seconds later
        {&start, LO_NO_AUTO_UPDATE, false, 0}, // "nau": no other dialog is refreshed
    };
    for (const Row& r : rows) {
        Unscheduled({status, other, prefix});
        qm1->options = (qm1->options & ~LO_NO_AUTO_UPDATE) | r.options;
        Changed(qm1, r.action, "TO.QM2", channel);
        for (DialogWords* d : {status, prefix}) {
            EXPECT_EQ((d->sideA.sideFlags & SIDE_DEFAULT_ACTION) != 0, r.scheduled);
            EXPECT_EQ((d->flags & DF_DEFAULT_ACTIONS) != 0, r.scheduled);
            if (r.scheduled) {
                EXPECT_EQ(d->sideA.defaultActionTime, FakeNow + r.due);
            }
        }
        EXPECT_FALSE(other->sideA.sideFlags & SIDE_DEFAULT_ACTION) << "another channel's list";
    }
    // Two changes within five seconds of an immediate refresh: the second waits for the tick.
    qm1->options &= ~LO_NO_AUTO_UPDATE;
    status->sideA.sideFlags &= ~SIDE_DEFAULT_ACTION;
    status->sideA.defaultActionTime = FakeNow - 2;
    PCFScheduleDefaultAction(status, 0, 0);
    EXPECT_TRUE(status->sideA.sideFlags & SIDE_DEFAULT_ACTION);
    EXPECT_EQ(status->sideA.defaultActionTime, FakeNow);
}

// Clearing a queue refreshes its message lists (while "Auto update browse lists" is on) and its
// queue lists; deleting messages refreshes the message lists and the queue lists of the queue.
TEST_F(FieldsWindow, ClearingAQueueOrDeletingItsMessagesRefreshesItsLists) {
    DialogWords* queue = Open("Queue", "APP.Q");
    DialogWords* messages = Open("Message List", "APP.Q");
    DialogWords* queues = Open("Queue List", "APP.*");
    DialogWords* others = Open("Queue List", "OTHER.*");
    ASSERT_TRUE(queue && messages && queues && others);
    Location* qm1 = ShellLocation("QM1");
    DialogAction clear = {}, remove = {};
    clear.command = 9;
    remove.command = 1009;
    uint32_t po3 = AppOptions.po3;
    struct Row {
        DialogAction* action;
        DialogWords* from;
        uint32_t po3;
        bool messages, queues;
    } rows[] = {
        {&clear, queue, PO3_AUTO_UPDATE_BROWSE, true, true},
        {&clear, queue, 0, false, true},
        {&remove, messages, PO3_AUTO_UPDATE_BROWSE, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action->command);
        Unscheduled({messages, queues, others});
        AppOptions.po3 = (po3 & ~PO3_AUTO_UPDATE_BROWSE) | r.po3;
        Changed(qm1, r.action, "APP.Q", r.from);
        EXPECT_EQ((messages->sideA.sideFlags & SIDE_DEFAULT_ACTION) != 0, r.messages);
        EXPECT_EQ((queues->sideA.sideFlags & SIDE_DEFAULT_ACTION) != 0, r.queues);
        if (r.queues) {
            EXPECT_EQ(queues->sideA.defaultActionTime, FakeNow) << "due at once";
        }
        EXPECT_FALSE(others->sideA.sideFlags & SIDE_DEFAULT_ACTION) << "another queue's list";
    }
    AppOptions.po3 = po3;
}

// A name typed with a '+' into a field that takes one name widens the dialog to the list form
// of the field that follows it: the name, without the '+', is that list's first element, and
// the list is the active field.
TEST_F(FieldsWindow, ANameEndingInAPlusWidensTheFieldToItsList) {
    PCFInitAllDataSizes();
    DialogTemplate* owner = nullptr;
    FieldEntry* single = nullptr;
    for (DialogTemplate** t = TemplateTableA; *t && !single; ++t) {
        if ((*t)->listLayout) continue;
        for (FieldEntry* f = (*t)->fields; f && f->attribute && f[1].attribute && !single; ++f) {
            int type = f->attribute->fieldType, next = f[1].attribute->fieldType;
            if ((f->flags & PCF_FE_SINGLE_ONLY) && !f->conditions &&
                (type == PCF_FT_STRING || type == PCF_FT_NAME) &&
                (next == PCF_FT_NAME_LIST || next == PCF_FT_STRING_LIST) &&
                (f[1].flags & PCF_FE_EXTENDED_ONLY) && !f[1].conditions) {
                owner = *t;
                single = f;
            }
        }
    }
    ASSERT_NE(single, nullptr) << "no field that widens to a list";
    FieldEntry* list = single + 1;
    DialogWords* d = Open(owner->title, "WIDE.OWNER");
    ASSERT_NE(d, nullptr);
    PCFRefreshFields(d, 1);
    HWND fields = d->fieldsWindow;
    EXPECT_GE(LineOf(fields, single->attribute->label), 0);
    EXPECT_LT(LineOf(fields, list->attribute->label), 0) << "the list shows once widened";
    ASSERT_EQ(FieldHWNDData(single, -1, d, 0, nullptr, 0, "MY.EXIT+", 0), 0);
    EXPECT_TRUE(d->state & DS_EXTENDED_LIST);
    EXPECT_EQ(d->activeFieldEntry, list);
    auto* block = static_cast<PCFNameList*>(PCFFieldBlock(d->record, list));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->count, 1);
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFFieldTextEx(list, d->record, 0, text, sizeof(text)), "MY.EXIT");
    EXPECT_LT(LineOf(fields, single->attribute->label), 0);
    int line = LineOf(fields, list->attribute->label);
    ASSERT_GE(line, 0);
    EXPECT_EQ(ActiveLine(fields), line);
}

TEST_F(FieldsWindow, AltWithALetterIssuesOnlyAnActionTheDialogOffers) {
    DialogWords* d = Open("Queue", "APP.QUEUE");
    ASSERT_NE(d, nullptr);
    ActiveWindow = d->window;
    auto posted = [&]() {
        MSG m;
        int id = 0;
        while (PeekMessageA(&m, d->window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            id = LOWORD(m.wParam);
        return id;
    };
    posted();
    HWND del = GetDlgItem(d->window, 520);
    ASSERT_NE(del, nullptr);
    EnableWindow(del, TRUE);
    PCFIssueAction('d');
    EXPECT_EQ(posted(), 520);
    EnableWindow(del, FALSE);
    PCFIssueAction('D');
    EXPECT_EQ(posted(), 0) << "a greyed action stays out of reach of the keys";
    PCFIssueAction('Q');
    EXPECT_EQ(posted(), 0) << "no action marks Q";
}

TEST_F(FieldsWindow, TabGoesByPositionTopThenLeft) {
    HWND top = CreateWindowExA(0, "STATIC", "tabs", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                               400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(top, nullptr);
    // Made in another order than they stand: (x, y).
    const POINT at[] = {{200, 10}, {10, 10}, {10, 100}, {300, 50}};
    HWND b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE | WS_TABSTOP, at[i].x,
                               at[i].y, 50, 20, top, nullptr, GetModuleHandleA(nullptr), nullptr);
    HWND hidden = CreateWindowExA(0, "BUTTON", "h", WS_CHILD | WS_TABSTOP, 100, 10, 50, 20, top,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    SetForegroundWindow(top);
    winharness::PumpMessages();
    SetFocus(b[1]); // (10, 10) comes first
    struct Row {
        int forward, position;
        HWND expected;
    } rows[] = {
        {1, 0, b[0]}, // (200, 10): same top, further right
        {1, 0, b[3]}, // (300, 50)
        {1, 0, b[2]}, // (10, 100)
        {1, 0, b[2]}, // the last: no wrap-around in step mode
        {0, 1, b[1]}, // position mode backwards: the first
        {1, 1, b[2]}, // forwards: the last
    };
    for (const Row& r : rows) {
        HWND w = TabWindowByPosition(top, r.forward, r.position);
        EXPECT_EQ(w, r.expected);
        EXPECT_EQ(GetFocus(), r.expected);
    }
    EXPECT_NE(GetFocus(), hidden);
    DestroyWindow(top);
}

// The value a dialog's field with the parameter id shows, or "<no field>".
std::string ValueOf(DialogWords* d, int32_t parameterId) {
    FieldEntry* f = PCFFindFieldDef(0, 0, d->templ->fields, parameterId);
    if (!f) return "<no field>";
    char text[600] = "";
    const char* v = PCFFieldTextEx(f, d->record, 0, text, sizeof(text));
    std::string out = v ? v : "";
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

DialogWords* OtherDialog(DialogWords* except) {
    for (DialogWords* o = OpenDialogList; o; o = o->next)
        if (o != except) return o;
    return nullptr;
}

TEST_F(FieldsWindow, ADoubleClickOnANameOpensTheDialogOfTheObjectItNames) {
    struct Row {
        const char* source;
        int32_t typeParameter; // a choice that shows the field (0: none)
        int32_t typeValue;
        int32_t clicked;
        const char* text;
        bool browse, alt, inEditor;
        const char* opened; // null: nothing opens
        int32_t takes;      // the field of the opened dialog that holds the name
    } rows[] = {
        {"Queue", 20, 1, 2012, "APP.PROCESS", false, false, false, "Process", 2012},
        {"Queue", 20, 1, 2008, "APP.INITQ", false, false, false, "Queue", 2016},
        {"Queue", 20, 1, 2008, "APP.INITQ", true, false, false, "Message List", 2016},
        {"Queue", 20, 1, 2008, "APP.INITQ", false, true, false, "Message List", 2016},
        {"Queue", 20, 1, 2008, "APP.INITQ", true, true, true, "Queue", 2016},
        {"Queue", 20, 1, 2012, "APP.*", false, false, false, nullptr, 0},
        {"Queue", 20, 1, 2013, "a description", false, false, false, nullptr, 0},
        {"Channel", 1511, 1, 3505, "QM2.XMIT", false, false, true, "Queue", 2016},
    };
    uint32_t savedPo = AppOptions.po;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.source) + " " + std::to_string(r.clicked) + " " + r.text +
                     (r.browse ? " browse" : "") + (r.alt ? " alt" : ""));
        DialogWords* d = Open(r.source, "APP.SOURCE");
        ASSERT_NE(d, nullptr);
        if (r.typeParameter) {
            FieldEntry* type = PCFFindFieldDef(0, 0, d->templ->fields, r.typeParameter);
            ASSERT_NE(type, nullptr);
            ASSERT_EQ(FieldHWNDData(type, -1, d, 0, nullptr, 0,
                                    PCFFindValueEntry(type->attribute->values, r.typeValue)->label,
                                    0),
                      0);
        }
        FieldEntry* clicked = PCFFindFieldDef(0, 0, d->templ->fields, r.clicked);
        ASSERT_NE(clicked, nullptr);
        ASSERT_EQ(FieldHWNDData(clicked, -1, d, 0, nullptr, 0, r.text, 0), 0);
        PCFRefreshFields(d, 1);
        HWND fields = d->fieldsWindow;
        int line = LineOf(fields, clicked->attribute->label);
        ASSERT_GE(line, 0);
        ASSERT_EQ(ActivateField(line, 1, d, 1), 0);
        AppOptions.po =
            r.browse ? (savedPo | PO_DOUBLE_CLICK_BROWSE) : (savedPo & ~PO_DOUBLE_CLICK_BROWSE);
        BYTE keys[256];
        GetKeyboardState(keys);
        BYTE before = keys[VK_MENU];
        keys[VK_MENU] = r.alt ? 0x80 : 0;
        SetKeyboardState(keys);
        if (r.inEditor) {
            HWND editor = d->activeField;
            if (editor && GetWindow(editor, GW_CHILD)) editor = GetWindow(editor, GW_CHILD);
            SendMessageA(editor, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(2, 2));
        } else {
            int lines = 0, first = 0, active = 0, row = 0;
            sscanf(Line(fields, -1).c_str(), "%d %d %d %d", &lines, &first, &active, &row);
            ASSERT_GT(row, 0);
            SendMessageA(fields, WM_LBUTTONDBLCLK, MK_LBUTTON,
                         MAKELPARAM(2, (line - first) * row + row / 2));
        }
        keys[VK_MENU] = before;
        SetKeyboardState(keys);
        AppOptions.po = savedPo;
        DialogWords* opened = OtherDialog(d);
        if (!r.opened) {
            EXPECT_EQ(opened, nullptr);
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_STREQ(opened->templ->title, r.opened);
            EXPECT_EQ(opened->sideA.location, ShellLocation("QM1"));
            EXPECT_EQ(ValueOf(opened, r.takes), r.text);
            MSG m;
            EXPECT_TRUE(PeekMessageA(&m, opened->window, WM_COMMAND, WM_COMMAND, PM_NOREMOVE) &&
                        LOWORD(m.wParam) == 1)
                << "the opened dialog refreshes";
        }
        TearDown();
    }
}

// Creation hook that refuses the filter button of a dialog's list pane.
HHOOK FilterButtonHook = nullptr;
LRESULT CALLBACK RefuseFilterButton(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_CREATEWND) {
        CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lp)->lpcs;
        if (HIWORD(reinterpret_cast<UINT_PTR>(cs->lpszClass)) &&
            _stricmp(cs->lpszClass, "BUTTON") == 0 &&
            reinterpret_cast<UINT_PTR>(cs->hMenu) == PCF_ID_FILTER_BUTTON)
            return 1;
    }
    return CallNextHookEx(FilterButtonHook, code, wp, lp);
}

TEST_F(FieldsWindow, AListOverSeveralQueueManagersWhoseWindowsFailLeavesNoSidesBehind) {
    ShellResetLocations({"QM1", "QM2", "QM3"});
    ShellLocation("QM1")->authority = {0xFFFFFFFF, 0xFFFFFFFF};
    FilterButtonHook = SetWindowsHookExA(WH_CBT, RefuseFilterButton, nullptr, GetCurrentThreadId());
    ASSERT_NE(FilterButtonHook, nullptr);
    ShellBoxCloser box("WinCreateWindow failed: Filter BUTTON");
    auto attempt = [&] {
        DialogWords image;
        memset(&image, 0, sizeof(image));
        image.templ = PCFFindDefByTitle("Queue List");
        image.sideA.location = ShellLocation("QM1");
        EXPECT_EQ(PCFCommandDialog(nullptr, nullptr, &image, nullptr), nullptr);
        EXPECT_EQ(OpenDialogList, nullptr);
        winharness::PumpMessages();
    };
    attempt();
    int32_t before = CSGetMemStats().liveBlocks;
    for (int i = 0; i < 3; ++i)
        attempt();
    EXPECT_EQ(CSGetMemStats().liveBlocks, before);
    EXPECT_EQ(box.Count(), 4);
    UnhookWindowsHookEx(FilterButtonHook);
    FilterButtonHook = nullptr;
}

} // namespace

namespace {

// The active line is stored before a command is built: a line left as it shows changes
// nothing, so an empty line of a field never given a value is not sent as a blank; a text the
// operator typed is stored.
TEST_F(FieldsWindow, TheActiveLineIsStoredOnlyWhereItWasChanged) {
    DialogWords* d = Open("Subscriber List");
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->activeFieldEntry, nullptr);
    ASSERT_NE(d->activeField, nullptr);
    FieldEntry* f = d->activeFieldEntry;
    ASSERT_EQ(TextOf(d->activeField), "");
    ASSERT_EQ(PCFFieldState(d->record, f), 0);
    EXPECT_EQ(FieldHWNDData(nullptr, 0, d, 0, d->record, 0, nullptr, 1), 0);
    EXPECT_EQ(PCFFieldState(d->record, f), 0);
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFFieldTextEx(f, d->record, 0, text, sizeof(text)), "");
    SetWindowTextA(d->activeField, "APP.STREAM");
    EXPECT_EQ(FieldHWNDData(nullptr, 0, d, 0, d->record, 0, nullptr, 1), 0);
    EXPECT_NE(PCFFieldState(d->record, f) & PCF_ST_CHANGED, 0);
    EXPECT_STREQ(PCFFieldTextEx(f, d->record, 0, text, sizeof(text)), "APP.STREAM");
}

// A bit set emptied on one of its element lines by its row for no bits keeps its line active:
// the set has one line now, the active one, and the editor shows that row.
TEST_F(FieldsWindow, ABitSetEmptiedByItsRowForNoBitsKeepsItsLine) {
    PCFInitAllDataSizes();
    DialogTemplate* owner = nullptr;
    FieldEntry* bits = nullptr;
    const ValueEntry* none = nullptr;
    std::vector<const ValueEntry*> some;
    for (DialogTemplate** t = TemplateTableA; *t && !bits; ++t) {
        if ((*t)->listLayout) continue;
        for (FieldEntry* f = (*t)->fields; f && f->attribute && !bits; ++f) {
            if (f->attribute->fieldType != PCF_FT_BIT_SET || f->conditions ||
                !PCFFieldHasStorage(f) || (f->flags & (PCF_FE_HIDDEN | PCF_FE_READ_ONLY)))
                continue;
            none = nullptr;
            some.clear();
            for (const ValueEntry* v = f->attribute->values; v && v->label && v->label[0]; ++v) {
                if (v->keyword && v->keyword[0] == '!') continue;
                if (v->value == 0) none = v;
                if (v->value > 0 && some.size() < 2) some.push_back(v);
            }
            if (none && some.size() == 2) {
                owner = *t;
                bits = f;
            }
        }
    }
    ASSERT_NE(bits, nullptr) << "no detail template with a bit set";
    DialogWords* d = Open(owner->title, "BITS.OWNER");
    ASSERT_NE(d, nullptr);
    for (const ValueEntry* v : some)
        ASSERT_EQ(FieldHWNDData(bits, -1, d, 0, nullptr, 0, v->label, 1), 0);
    PCFRefreshFields(d, 1);
    HWND fields = d->fieldsWindow;
    int line = LineOf(fields, bits->attribute->label);
    ASSERT_GE(line, 0);
    ASSERT_EQ(ActivateField(line + 1, 1, d, 1), 0);
    ASSERT_EQ(d->activeFieldEntry, bits);
    ASSERT_EQ(d->activeFieldIndex, 1);
    HWND combo = d->activeField;
    ASSERT_EQ(combo, GetDlgItem(fields, PCF_ID_COMBO));
    SetWindowTextA(combo, none->label);
    EXPECT_EQ(FieldHWNDData(nullptr, -1, d, 0, nullptr, 0, nullptr, 0), 0);
    auto* block = static_cast<PCFIntList*>(PCFFieldBlock(d->record, bits));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->count, 0);
    EXPECT_EQ(ActiveLine(fields), line);
    EXPECT_EQ(d->activeFieldEntry, bits);
    EXPECT_EQ(d->activeFieldIndex, 0);
    EXPECT_EQ(TextOf(d->activeField), none->label);
}

// The entry field keeps the entry-field colours while it is read-only (it then asks for the
// colours of a static control).
TEST_F(FieldsWindow, AReadOnlyEntryFieldTakesTheEntryFieldColours) {
    COLORREF background = ColourTable[21].colour, foreground = ColourTable[22].colour;
    ColourTable[21].colour = RGB(1, 2, 3);
    ColourTable[22].colour = RGB(4, 5, 6);
    DialogWords* d = Open("Queue", "APP.QUEUE");
    ASSERT_NE(d, nullptr);
    HWND entry = GetDlgItem(d->fieldsWindow, PCF_ID_ENTRY);
    ASSERT_NE(entry, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    LRESULT brush = SendMessageA(d->fieldsWindow, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                 reinterpret_cast<LPARAM>(entry));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    DeleteDC(dc);
    ColourTable[21].colour = background;
    ColourTable[22].colour = foreground;
}

} // namespace
