// Commands built from the selected entries of a list: one command per entry with the values of
// its columns (a client-connection channel deleted from the client channel table, a connection
// id sent as a byte string of its own length), and one command naming the whole selection in
// list parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cs.h"
#include "cssettings.h"
#include "jxconst.h"
#include "listctl.h"
#include "listtest.h"
#include "pcfmsg.h"
#include "pcftab.h"
#include "putreq.h"
#include "winharness.h"

namespace {

using winharness::HostWindow;

// One parameter structure of a built message as it stands in the bytes.
struct Parm {
    int32_t type, length, id;
    int32_t value;     // integers
    std::string text;  // strings, byte strings and string lists (the items joined)
    int32_t count = 0; // list items, byte-string bytes
};

// The message's structures walked by their lengths; false when a length leaves the message.
bool Walk(const uint8_t* m, int32_t length, int32_t* command, std::vector<Parm>* out) {
    PCFHeader h;
    std::memcpy(&h, m, sizeof(h));
    *command = h.Command;
    int32_t at = PCF_HEADER_LENGTH;
    for (int32_t i = 0; i < h.ParameterCount; ++i) {
        if (at + 12 > length) return false;
        Parm p{};
        std::memcpy(&p.type, m + at, 4);
        std::memcpy(&p.length, m + at + 4, 4);
        std::memcpy(&p.id, m + at + 8, 4);
        if (p.length < 12 || at + p.length > length || p.length % 4) return false;
        const uint8_t* s = m + at;
        int32_t n = 0;
        switch (p.type) {
        case 3:
            std::memcpy(&p.value, s + 12, 4);
            break;
        case 4:
        case 1001:
            std::memcpy(&n, s + 16, 4);
            if (20 + n > p.length) return false;
            p.text.assign(reinterpret_cast<const char*>(s + 20), size_t(n));
            p.count = n;
            break;
        case 9:
            std::memcpy(&n, s + 12, 4);
            // The structure is as long as its bytes need, rounded to a word.
            if (p.length != ((16 + n + 3) & ~3)) return false;
            p.text.assign(reinterpret_cast<const char*>(s + 16), size_t(n));
            p.count = n;
            break;
        case 5:
            std::memcpy(&p.count, s + 12, 4);
            for (int32_t k = 0; k < p.count; ++k) {
                int32_t v;
                std::memcpy(&v, s + 16 + 4 * k, 4);
                p.text += std::to_string(v) + (k + 1 < p.count ? "," : "");
            }
            break;
        case 6:
        case 1002: {
            int32_t width;
            std::memcpy(&p.count, s + 16, 4);
            std::memcpy(&width, s + 20, 4);
            if (24 + p.count * width > p.length) return false;
            p.text.assign(reinterpret_cast<const char*>(s + 24), size_t(p.count * width));
            p.value = width;
            break;
        }
        default:
            break;
        }
        out->push_back(p);
        at += p.length;
    }
    return at == length;
}

const Parm* Find(const std::vector<Parm>& parms, int32_t id) {
    for (const Parm& p : parms)
        if (p.id == id) return &p;
    return nullptr;
}

// A list dialog of a real template with its default columns, its list in a split list.
class Selection : public ::testing::Test {
  protected:
    HostWindow host{400, 300};
    std::vector<ListColumn> columns;
    std::unique_ptr<TestListDialog> list;
    DialogTemplate* templ = nullptr;

    void Open(const char* title) {
        GuiThreadId = GetCurrentThreadId();
        PCFInitAllDataSizes();
        templ = PCFFindDefByTitle(title);
        ASSERT_TRUE(templ && templ->listLayout) << title;
        for (ListColumn* c = templ->listLayout->defaultColumns; c->attribute; ++c)
            columns.push_back(*c);
        columns.push_back({nullptr, 0});
        list = std::make_unique<TestListDialog>(columns);
        list->dialog.templ = templ;
        list->dialog.sideA.mask[0] = PCF_MASK_UNKNOWN_LOW;
        list->dialog.listWindow = CreateTestSplitList(host.hwnd(), 240);
        list->dialog.charHeight = 15;
        list->dialog.columnUnit = 9;
        list->dialog.listWidth = 380;
        ASSERT_NE(list->dialog.listWindow, nullptr);
    }
    void TearDown() override {
        if (list) {
            PCFFreeListAreas(&list->dialog);
            DestroyWindow(list->dialog.listWindow);
        }
    }
    // Shows the objects and selects every one of them.
    void ShowAndSelectAll(const std::vector<ReplyBuilder>& objects) {
        std::vector<std::vector<uint8_t>> messages;
        for (size_t i = 0; i < objects.size(); ++i)
            messages.push_back(objects[i].Message(i + 1 == objects.size()));
        ListArea* area = list->Refresh(messages);
        ASSERT_NE(area, nullptr);
        PCFUpdateList(nullptr, area, &list->dialog, 0, 1, &list->dialog.sideA);
        SendMessageA(list->dialog.listWindow, LB_SELITEMRANGE, TRUE,
                     MAKELPARAM(0, objects.size() - 1));
        ASSERT_EQ(SendMessageA(list->dialog.listWindow, LB_GETSELCOUNT, 0, 0),
                  LRESULT(objects.size()));
    }
    DialogAction* Action(uint16_t id) {
        for (DialogAction* a = templ->actions; a->command || a->actionId; ++a)
            if (a->actionId == id) return a;
        return nullptr;
    }
    // Every command the action builds for the selection, as the command engine asks for them.
    std::vector<std::vector<Parm>> BuildAll(DialogAction* action, std::vector<std::string>* names,
                                            std::vector<PutRequestOptions>* requests = nullptr) {
        std::vector<std::vector<Parm>> out;
        // The kind whose main command it is, else the list's own (as the command engine does).
        DialogTemplate* commandTempl = PCFFindDefByCommand(action->command, 0);
        if (!commandTempl) commandTempl = templ;
        std::vector<uint8_t> buffer(size_t(PCFCommandCapacity(commandTempl)));
        int32_t cursor = -1;
        for (int guard = 0; guard < 20; ++guard) {
            Location* location = nullptr;
            int32_t length = 0;
            char name[500] = "";
            PutRequestOptions options{};
            EXPECT_EQ(PCFBuildSelectionCommand(action, &list->dialog, buffer.data(), &cursor,
                                               &location, commandTempl, &length, name, &options),
                      0);
            if (cursor == -2) break;
            EXPECT_EQ(location, &list->location);
            std::vector<Parm> parms;
            int32_t command = 0;
            EXPECT_TRUE(Walk(buffer.data(), length, &command, &parms)) << "malformed";
            EXPECT_EQ(command, action->command);
            out.push_back(parms);
            names->push_back(name);
            if (requests) requests->push_back(options);
        }
        return out;
    }
};

ReplyBuilder Channel(const std::string& name, int32_t type) {
    ReplyBuilder r(25);
    r.String(3501, name, 20).Int(1511, type);
    return r;
}

TEST_F(Selection, DeletingThreeChannelsIssuesThreeCommandsNamingTheirTable) {
    ASSERT_NO_FATAL_FAILURE(Open("Channel List"));
    ASSERT_NO_FATAL_FAILURE(
        ShowAndSelectAll({Channel("TO.QM2", JXCHT_SENDER), Channel("APP.CLNT", JXCHT_CLNTCONN),
                          Channel("APP.SVR", JXCHT_SVRCONN)}));
    DialogAction* remove = Action(520);
    ASSERT_NE(remove, nullptr);
    std::vector<std::string> names;
    auto commands = BuildAll(remove, &names);
    ASSERT_EQ(commands.size(), 3u);
    std::vector<std::pair<std::string, int32_t>> got;
    for (size_t i = 0; i < commands.size(); ++i) {
        const Parm* name = Find(commands[i], 3501);
        const Parm* table = Find(commands[i], 1526);
        ASSERT_TRUE(name && table);
        EXPECT_EQ(Find(commands[i], 1511), nullptr) << "the type goes as the channel table";
        EXPECT_EQ(name->length, (20 + name->count + 3) & ~3);
        got.push_back({name->text, table->value});
        EXPECT_EQ(names[i], name->text);
    }
    // The list shows them in name order.
    std::vector<std::pair<std::string, int32_t>> expected = {
        {"APP.CLNT", 2}, {"APP.SVR", 1}, {"TO.QM2", 1}};
    EXPECT_EQ(got, expected);
}

TEST_F(Selection, AConnectionIdGoesAsAByteStringOfItsOwnLength) {
    ASSERT_NO_FATAL_FAILURE(Open("Connection List"));
    DialogAction* stop = Action(556);
    ASSERT_NE(stop, nullptr);
    // The connection id column of the list, by the attribute the template gives it.
    int32_t idParm = 0;
    for (const ListColumn& c : columns)
        if (c.attribute && (c.attribute->parameterId == 7006 || c.attribute->parameterId == 7007))
            idParm = c.attribute->parameterId;
    ASSERT_NE(idParm, 0) << "the list shows the connection id";
    std::vector<uint8_t> id(24);
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = uint8_t(0xA0 + i);
    ReplyBuilder r(85);
    r.Bytes(idParm, id);
    ASSERT_NO_FATAL_FAILURE(ShowAndSelectAll({r}));
    std::vector<std::string> names;
    auto commands = BuildAll(stop, &names);
    ASSERT_EQ(commands.size(), 1u);
    const Parm* sent = nullptr;
    for (const Parm& p : commands[0])
        if (p.type == 9) sent = &p;
    ASSERT_NE(sent, nullptr) << "the list shows the id as column " << idParm;
    EXPECT_EQ(sent->id, 7006);
    EXPECT_EQ(sent->count, 24);
    EXPECT_EQ(sent->length, 40) << "16 bytes of structure and the 24 bytes of the id";
    EXPECT_EQ(sent->text, std::string(id.begin(), id.end()));
}

TEST_F(Selection, NothingSelectedBuildsNothing) {
    ASSERT_NO_FATAL_FAILURE(Open("Channel List"));
    ASSERT_NO_FATAL_FAILURE(ShowAndSelectAll({Channel("ONE", JXCHT_SENDER)}));
    SendMessageA(list->dialog.listWindow, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, 0));
    std::vector<std::string> names;
    EXPECT_TRUE(BuildAll(Action(520), &names).empty());
}

// One command for the selection: the selected entries' values in one list parameter, text items
// padded to the attribute's length, and the dialog's options as its qualifier.
TEST_F(Selection, AListCommandCarriesEverySelectedValueInOneList) {
    ASSERT_NO_FATAL_FAILURE(Open("Channel List"));
    ASSERT_NO_FATAL_FAILURE(
        ShowAndSelectAll({Channel("A.ONE", JXCHT_SENDER), Channel("B.TWO", JXCHT_RECEIVER),
                          Channel("C.THREE", JXCHT_SERVER), Channel("D.FOUR", JXCHT_SENDER),
                          Channel("E.FIVE", JXCHT_CLNTCONN)}));
    // A list action of the channels' delete command.
    DialogAction action = *Action(520);
    action.flags |= PCF_AF_SELECTION_LIST;
    DialogTemplate* commandTempl = PCFFindDefByCommand(action.command, 0);
    if (!commandTempl) commandTempl = templ;
    void* message = nullptr;
    int32_t length = 0;
    list->dialog.options = 0x1234;
    ASSERT_EQ(PCFBuildSelectionListCommand(&list->dialog, commandTempl, &action, &message, &length),
              0);
    ASSERT_NE(message, nullptr);
    std::vector<Parm> parms;
    int32_t command = 0;
    EXPECT_TRUE(Walk(static_cast<uint8_t*>(message), length, &command, &parms));
    CSFreeMem(message);
    const Parm* names = Find(parms, 3501);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->type, 6);
    EXPECT_EQ(names->count, 5);
    ASSERT_EQ(names->value, 20) << "items as long as the attribute";
    EXPECT_EQ(names->text.substr(0, 20), std::string("A.ONE") + std::string(15, ' '));
    EXPECT_EQ(names->text.substr(80, 6), "E.FIVE");
    const Parm* types = Find(parms, 1511);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->type, 5);
    EXPECT_EQ(types->text, "1,3,2,1,6");
    const Parm* qualifier = Find(parms, 10051);
    ASSERT_NE(qualifier, nullptr);
    EXPECT_EQ(qualifier->value, 0x1234);
}

// Deleting an authority record names its entity in the principal or the group list by the
// entity type; a type that is neither is refused rather than sent under no list.
TEST_F(Selection, AnAuthorityRecordIsDeletedByItsEntityList) {
    ASSERT_NO_FATAL_FAILURE(Open("Authority Records"));
    ASSERT_NE(columns.size(), 0u);
    bool hasName = false, hasType = false;
    for (const ListColumn& c : columns) {
        hasName = hasName || (c.attribute && c.attribute->parameterId == 3068);
        hasType = hasType || (c.attribute && c.attribute->parameterId == 1118);
    }
    ASSERT_TRUE(hasName && hasType) << "the list shows the entity name and type";
    struct Case {
        int32_t type;
        int32_t list; // the parameter the name goes in; 0 refused
    } cases[] = {{1, 3065}, {2, 3066}, {5, 0}};
    for (const Case& c : cases) {
        ReplyBuilder r(87);
        r.String(3068, "operators", 12).Int(1118, c.type);
        ASSERT_NO_FATAL_FAILURE(ShowAndSelectAll({r}));
        DialogAction* remove = Action(520);
        ASSERT_NE(remove, nullptr);
        DialogTemplate* commandTempl = PCFFindDefByCommand(remove->command, 0);
        if (!commandTempl) commandTempl = templ;
        std::vector<uint8_t> buffer(size_t(PCFCommandCapacity(commandTempl)));
        int32_t cursor = -1, length = 0;
        Location* location = nullptr;
        char name[500] = "";
        PutRequestOptions options{};
        int rc = PCFBuildSelectionCommand(remove, &list->dialog, buffer.data(), &cursor, &location,
                                          commandTempl, &length, name, &options);
        if (!c.list) {
            EXPECT_EQ(rc, 1) << "entity type " << c.type;
            continue;
        }
        ASSERT_EQ(rc, 0);
        std::vector<Parm> parms;
        int32_t command = 0;
        ASSERT_TRUE(Walk(buffer.data(), length, &command, &parms));
        const Parm* entity = Find(parms, c.list);
        ASSERT_NE(entity, nullptr) << "entity type " << c.type;
        EXPECT_EQ(entity->type, 6);
        EXPECT_EQ(entity->count, 1);
        EXPECT_EQ(entity->text, "operators");
        EXPECT_EQ(Find(parms, 3068), nullptr);
    }
}

} // namespace
