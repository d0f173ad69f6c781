// The commands and replies of an object dialog window that the program reaches only from within:
// "&Ok" opening the dialog that waited for this one in its place, a console entry taking its
// fields from the message its reply carries, the print dialog's end, and the actions of a list
// enabled by the conditions of the entry selected.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "csmem.h"
#include "dlgwin.h"
#include "listtest.h"
#include "listupd.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "printjob.h"
#include "shell.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class DialogCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        GuiThreadId = GetCurrentThreadId();
        ShellResetLocations({"QM1"});
        ShellLocation("QM1")->authority = {0xFFFFFFFF, 0xFFFFFFFF};
    }
    void TearDown() override {
        for (DialogWords* d = OpenDialogList; d; d = OpenDialogList)
            SendMessageA(d->window, WM_CLOSE, 0, 0);
        winharness::PumpMessages();
    }
    static DialogWords* Newest(DialogTemplate* templ) {
        for (DialogWords* d = OpenDialogList; d; d = d->next)
            if (d->templ == templ) return d;
        return nullptr;
    }
};

// "&Ok" of a dialog with a dialog waiting: that one opens for the same location with the
// values gathered for it, and this one closes.
TEST_F(DialogCommands, OkOpensTheWaitingDialogInItsPlace) {
    DialogWords* level = ShellOpenDialog("Command Level", "QM1");
    ASSERT_NE(level, nullptr);
    HWND window = level->window;
    DialogTemplate* queue = PCFFindDefByTitle("Queue");
    ASSERT_NE(queue, nullptr);
    ObjectRecord* values = PCFNewRecord(queue, nullptr, 0);
    ASSERT_NE(values, nullptr);
    char error[256] = "";
    ASSERT_EQ(PCFStoreFieldText(PCFFindFieldDef(0, 0, queue->fields, 2016), values, "WAITING.Q", 0,
                                0, error),
              0)
        << error;
    level->nextTemplate = queue;
    level->nextRecord = values; // the dialog's now
    SendMessageA(window, WM_COMMAND, 564, 0);
    winharness::PumpMessages();
    EXPECT_FALSE(IsWindow(window)) << "the dialog closed";
    DialogWords* opened = Newest(queue);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->sideA.location, ShellLocation("QM1"));
    char text[PCF_FIELD_TEXT_ROOM];
    EXPECT_STREQ(PCFGetFieldText(2016, opened, text), "WAITING.Q");
    EXPECT_NE(opened->record, values) << "a copy of its own";
}

// A console entry's fields follow its reply: the base rows, and a row for each parameter of
// the message the reply carries that no base row has; a reply without one goes back to the
// base rows.
TEST_F(DialogCommands, AConsoleEntryTakesItsFieldsFromTheMessageItsReplyCarries) {
    DialogWords* entry = ShellOpenDialog("Console Entry", "QM1");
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
TEST_F(DialogCommands, ThePrintEndFreesTheJobsStateBlock) {
    DialogWords* list = ShellOpenDialog("Queue List", "QM1");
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
TEST_F(DialogCommands, AListsActionFollowsTheConditionsOfTheSelectedEntry) {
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
