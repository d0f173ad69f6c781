// A location on a mainframe stand-in queue manager, through the road of a request with the
// real dialog tables: the commands a queue dialog builds are converted to script text, put to
// the script server's queue, and its answers come back as reply records matched to their
// requests, so a queue is created, the queue list fills and a queue's details arrive.
#include "roadstandin.h"
#include "roadtest.h"

#include "cs.h"
#include "jxtwin.h"
#include "jxsc.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfdlg.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

const ::testing::Environment* const StandIn =
    ::testing::AddGlobalTestEnvironment(new RoadStandInEnvironment);

const char* const kQm = "QMZ1";

// A record of a template, filled from texts as typed.
struct Record {
    DialogTemplate* templ;
    ObjectRecord* record;
    Record(DialogTemplate* t, int generic) : templ(t) {
        record = static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(t->recordSize) + 1));
        PCFInitData(t, record, nullptr, generic, 0, 0);
    }
    ~Record() { PCFFreeData(templ, record, 1); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    void Set(int32_t id, const char* text) {
        FieldEntry* field = PCFFindFieldDef(0, 0, templ->fields, id);
        ASSERT_NE(field, nullptr) << id;
        char error[256] = "";
        ASSERT_EQ(PCFStoreFieldText(field, record, text, 0, 0, error), 0) << error;
    }
};

// The string of a reply record's parameter, trailing blanks dropped; "" when absent.
std::string StringOf(const std::string& reply, int32_t id) {
    int32_t* lengthField = nullptr;
    int32_t valueLength = 0;
    auto* value = static_cast<const char*>(PCFMsgFind(
        reply.data(), &lengthField, id, static_cast<int32_t>(reply.size()), &valueLength));
    if (!value) return "";
    std::string text(value, static_cast<size_t>(valueLength));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class ScriptPathTest : public RoadTest {
  protected:
    void SetUp() override {
        RoadTest::SetUp();
        PCFInitAllDataSizes();
        ASSERT_TRUE(qm.Start(kQm, Switches(), 1, 710)) << qm.Error();
        SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
        SetEnvironmentVariableA("JX_SERVER", nullptr);
        location = Add(kQm, LO_XRS);
        strcpy(location->commandQueue, "SYSTEM.COMMAND.INPUT");
        SetLocationLevel(710, location, 1, 0);
        ASSERT_TRUE(Connect(location));
    }
    void TearDown() override {
        RoadTest::TearDown();
        qm.Stop();
    }
    // Issues the action of the template for the record and waits for its last reply.
    std::vector<CallbackRecord> Issue(const char* title, uint16_t actionId, Record* record) {
        ClearCallbacks();

        DialogTemplate* templ = PCFFindDefByTitle(title);
        EXPECT_EQ(PCFDoCommand(nullptr, 1, actionId, templ, record->record, nullptr, location, 1, 0,
                               RecordingCallback),
                  0);
        EXPECT_TRUE(WaitUntil(
            [] {
                std::vector<CallbackRecord> calls = Callbacks();
                return !calls.empty() && calls.back().done;
            },
            20000));
        return Callbacks();
    }
    virtual const char* Switches() const { return "--default"; }
    // Creates the two queues the tests list.
    void CreateQueues() {
        DialogTemplate* queue = PCFFindDefByTitle("Queue");
        ASSERT_NE(queue, nullptr);
        for (const char* name : {"PAY.IN", "PAY.OUT"}) {
            Record r(queue, 0);
            r.Set(2016, name);
            r.Set(20, "Local");
            r.Set(2013, "it's the (payments) queue");
            std::vector<CallbackRecord> calls = Issue("Queue", 552, &r);
            ASSERT_EQ(calls.size(), 1u) << name;
            EXPECT_EQ(calls[0].error, 0) << calls[0].text;
        }
    }
    // The queue names of a list's replies.
    static std::vector<std::string> Names(const std::vector<CallbackRecord>& calls) {
        std::vector<std::string> names;
        for (const CallbackRecord& c : calls)
            if (!c.reply.empty()) names.push_back(StringOf(c.reply, 2016));
        return names;
    }
    JxtWinQmgr qm;
    Location* location = nullptr;
};

// The queue manager packs each answer into one message.
class PackedScriptPathTest : public ScriptPathTest {
  protected:
    const char* Switches() const override { return "--default --script-pack"; }
};

TEST_F(ScriptPathTest, AMainframeLocationCreatesListsAndShowsItsQueues) {
    DialogTemplate* queue = PCFFindDefByTitle("Queue");
    DialogTemplate* list = PCFFindDefByTitle("Queue List");
    ASSERT_NE(list, nullptr);
    CreateQueues();

    Record generic(list, 1);
    generic.Set(2016, "PAY*");
    std::vector<CallbackRecord> calls = Issue("Queue List", 1, &generic);
    EXPECT_EQ(Names(calls), (std::vector<std::string>{"PAY.IN", "PAY.OUT"}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().error, 0) << calls.back().text;

    Record one(queue, 0);
    one.Set(2016, "PAY.IN");
    calls = Issue("Queue", 1, &one);
    ASSERT_EQ(calls.size(), 2u) << "the detail record and the end";
    EXPECT_EQ(StringOf(calls[0].reply, 2016), "PAY.IN");
    EXPECT_EQ(StringOf(calls[0].reply, 2013), "it's the (payments) queue");
    EXPECT_EQ(calls[1].error, 0);

    // A value that would end its quoted string and add a keyword, if its quote stood alone,
    // is changed as typed and nothing else happens.
    Record change(queue, 0);
    change.Set(2016, "PAY.OUT");
    change.Set(20, "Local");
    change.Set(2013, "x') PURGE");
    calls = Issue("Queue", 551, &change);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, 0) << calls[0].text;
    Record out(queue, 0);
    out.Set(2016, "PAY.OUT");
    calls = Issue("Queue", 1, &out);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(StringOf(calls[0].reply, 2013), "x') PURGE");

    // A queue that does not exist: the queue manager's own text, as an error.
    Record missing(queue, 0);
    missing.Set(2016, "PAY.NONE");
    calls = Issue("Queue", 1, &missing);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].error, 2085) << "the reason, read in hexadecimal";
    EXPECT_NE(calls[0].text.find("NOT FOUND"), std::string::npos) << calls[0].text;
}

TEST_F(PackedScriptPathTest, APackedAnswerFillsTheListAsPiecesDo) {
    CreateQueues();
    Record generic(PCFFindDefByTitle("Queue List"), 1);
    generic.Set(2016, "PAY*");
    std::vector<CallbackRecord> calls = Issue("Queue List", 1, &generic);
    EXPECT_EQ(Names(calls), (std::vector<std::string>{"PAY.IN", "PAY.OUT"}));
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().error, 0) << calls.back().text;
}

} // namespace
