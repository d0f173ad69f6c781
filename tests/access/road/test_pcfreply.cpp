// Reply processing: matching replies to requests by number and time stamp, replies that are
// ignored, error texts, list and detail dialogs, script replies with the request's own state;
// and the refresh-time texts, command templates and script-command history beside it.
#include "dispatchtest.h"

#include "cssettings.h"
#include "jxthread.h"
#include "accesshooks.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "pcfreply.h"
#include "jxsc.h"
#include "csprofile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

class ReplyTest : public DispatchTest {
  protected:
    // Sends an inquiry without a dialog and answers its message id.
    CommandMessageId Inquire(DialogWords* dialog = nullptr, int action = 1) {
        int rc = dialog ? PCFDoCommand(dialog, 0, action, nullptr, nullptr, nullptr, nullptr, 0, 0,
                                       nullptr)
                        : PCFDoCommand(nullptr, 1, action, &TestQmgrTemplate, nullptr, nullptr,
                                       location, 0, 0, RecordingCallback);
        EXPECT_EQ(rc, 0);
        LocationRequest r;
        std::string data;
        EXPECT_TRUE(TakeRequest(&r, &data));
        return ReadMessageId(r.messageId);
    }
    void Reply(const CommandMessageId& id, const std::string& reply,
               const char* format = "JXADMIN ") {
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REPLY;
        memcpy(md.Format, format, 8);
        WriteMessageId(md.MsgId, id);
        ProcessResponse(location, &md, reply.data(), static_cast<int32_t>(reply.size()));
    }
};

TEST_F(ReplyTest, EveryReplyOfARequestReachesItsCallbackAndTheLastFreesIt) {
    SetLocationStatus(location, LS_NO_REPLY, 0, 0);
    CommandMessageId id = Inquire();
    for (int i = 0; i < 3; i++)
        Reply(id, RoadReply(2, i == 2 ? 1 : 0));
    std::vector<CallbackRecord> calls = Callbacks();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].done, 1);
    EXPECT_EQ(calls[2].text, "Queue manager 'OBJ.NAME' refreshed");
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_FALSE(location->status & LS_NO_REPLY) << "a reply shows the queue manager answers";
    EXPECT_GT(location->lastAnswer, 0) << "and when it last did";
    EXPECT_LE(location->lastAnswer, LocationClock());
    EXPECT_EQ(FakeCount("LocationStatus(QM1,Queue manager 'OBJ.NAME' refreshed,0)"), 1);
    // A late reply of the freed request is ignored.
    Reply(id, RoadReply(2, 1));
    EXPECT_EQ(Callbacks().size(), 3u);
}

TEST_F(ReplyTest, RepliesThatNameNoListedRequestOrAreMalformedAreIgnored) {
    CommandMessageId id = Inquire();
    CommandMessageId stale = id;
    stale.timeStamp -= 1;
    CommandMessageId forged = id;
    forged.request += 1000;
    Reply(stale, RoadReply(2, 1));
    Reply(forged, RoadReply(2, 1));
    Reply(id, RoadReply(2, 1).substr(0, 35)); // shorter than the header
    std::string command = RoadReply(2, 1);
    command[0] = 1; // a command header, not a response
    Reply(id, command);
    std::string badLength = RoadReply(2, 1);
    badLength[4] = 40;
    Reply(id, badLength);
    EXPECT_EQ(Callbacks().size(), 0u);
    EXPECT_EQ(PendingCount(), 1);
    Reply(id, RoadReply(2, 1));
    EXPECT_EQ(Callbacks().size(), 1u);
}

TEST_F(ReplyTest, AnErrorReplyCallsTheCallbackOncePerReplyWithItsText) {
    CommandMessageId id = Inquire();
    std::string parms =
        RoadIntParm(JXIACF_ERROR_IDENTIFIER, 2035) + RoadIntParm(JXIACF_PARAMETER_ID, 2016);
    Reply(id, RoadReply(2, 0, JXRCCF_COMMAND_FAILED, parms, 2));
    Reply(id, RoadReply(2, 1, JXRCCF_COMMAND_FAILED, RoadIntParm(JXIACF_ERROR_OFFSET, 12), 1));
    std::vector<CallbackRecord> calls = Callbacks();
    ASSERT_EQ(calls.size(), 2u);
    // Each error parameter builds the text in turn; the last one built is shown.
    EXPECT_EQ(calls[0].text, "'OBJ.NAME':Command failed. Parameter Q Name.");
    EXPECT_EQ(calls[0].error, 1);
    EXPECT_EQ(calls[0].done, 0);
    EXPECT_EQ(calls[1].text, "'OBJ.NAME':Command failed. Offset 12.");
    EXPECT_EQ(calls[1].done, 1);
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(ReplyTest, ErrorTextsOfOtherReasonsAndOfTheSystemsOwnParameters) {
    struct {
        int32_t reason;
        std::string parameters;
        int32_t count;
        const char* text;
    } cases[] = {
        {JXRC_UNKNOWN_OBJECT_NAME, "", 0, "'OBJ.NAME':Unknown object name."},
        {0x7777, "", 0, "'OBJ.NAME':Command Failed. Reason = X'7777'"},
        {JXRCCF_COMMAND_FAILED, RoadStringParm(MYPCFA_ERROR_MESSAGE, "No such message"), 1,
         "No such message"},
        {JXRCCF_COMMAND_FAILED, RoadIntParm(JXIA_CODED_CHAR_SET_ID, 500), 1,
         "'OBJ.NAME':Command failed. CCSID = 500."},
        {JXRCCF_COMMAND_FAILED, RoadIntParm(JXIACF_SELECTOR, 99999), 1,
         "'OBJ.NAME':Command failed. Parameter 99999."},
        // The system's own requests give their texts with other reasons too; their integer
        // parameters are read only with 3008.
        {JXRCCF_ATTR_VALUE_ERROR, RoadStringParm(MYPCFA_INFO_MESSAGE, "3 messages moved"), 1,
         "3 messages moved"},
        {JXRCCF_ATTR_VALUE_ERROR, RoadStringParm(MYPCFA_ERROR_MESSAGE, "Message 2 is missing"), 1,
         "Message 2 is missing"},
        {JXRC_NOT_AUTHORIZED,
         RoadIntParm(JXIACF_SELECTOR, 2016) + RoadStringParm(MYPCFA_ERROR_MESSAGE, "Refused"), 2,
         "Refused"},
        {JXRCCF_ATTR_VALUE_ERROR, RoadIntParm(JXIACF_ERROR_ID, 10000), 1,
         "'OBJ.NAME':Attr value error."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        ClearCallbacks();
        CommandMessageId id = Inquire();
        Reply(id, RoadReply(2, 1, c.reason, c.parameters, c.count));
        ASSERT_EQ(Callbacks().size(), 1u);
        EXPECT_EQ(Callbacks()[0].text, c.text);
    }
}

// The outcome of a copy, move or delete keeps its error form between copies (completion code
// 2, reason 4005) and is shown as information.
TEST_F(ReplyTest, TheOutcomeOfAMessageCopyIsShownAsInformation) {
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    CommandMessageId id = Inquire(d);
    Reply(id, RoadReply(1007, 1, JXRCCF_ATTR_VALUE_ERROR,
                        RoadStringParm(MYPCFA_INFO_MESSAGE, "2 messages copied"), 1));
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,2 messages copied,1)"), 1);
    id = Inquire(d);
    Reply(id, RoadReply(1009, 1, JXRCCF_ATTR_VALUE_ERROR,
                        RoadStringParm(MYPCFA_ERROR_MESSAGE, "Message 1 is missing"), 1));
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,Message 1 is missing,5)"), 1);
}

TEST_F(ReplyTest, AListDialogGetsItsObjectsAndItsCompletion) {
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    d->exportFlags = 0x4; // automatic export after a refresh
    strcpy(Profile.tf1, "%y");
    CommandMessageId id = Inquire(d);
    for (int i = 0; i < 3; i++)
        Reply(id, RoadReply(13, i == 2 ? 1 : 0));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 3);
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,'OBJ.NAME' listed,67)"), 1);
    EXPECT_EQ(FakeCount("PCFSetDialogTitle(-)"), 1);
    EXPECT_EQ(d->sideA.answeredSequence, d->sideA.requestSequence);
    EXPECT_EQ(DialogMessages(UM_PCF_UPDATE_DIALOG), 1);
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_EQ(DialogMessages(UM_PCF_SET_TIMES), 1) << "the refresh times reach the window";
    EXPECT_EQ(strlen(d->refreshTimes[0]), 4u) << "the refresh times are stamped";
    EXPECT_EQ(FakeCount("ListAutoExport"), 1);
    EXPECT_EQ(FakeCount("PCFListComplete"), 0) << "the list area completes itself";
    Profile.tf1[0] = '\0';

    // An error reply is offered to the list area first; when it takes it, no text is shown.
    RoadFakes.addToListAreaResult = 1;
    id = Inquire(d);
    Reply(id, RoadReply(13, 1, JXRCCF_NONE_FOUND));
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,'OBJ.NAME':"), 0);
    EXPECT_EQ(FakeCount("PCFListComplete"), 1);
    EXPECT_EQ(DialogMessages(UM_PCF_REPLY), 1);
    // A failure of the list area to take objects is shown.
    id = Inquire(d);
    Reply(id, RoadReply(13, 1));
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,Error 1 receiving list.,5)"), 1);
}

// Every way a list request ends marks the request that ended as answered, never one sent
// after it that is still outstanding, and a late end never takes a newer mark back.
TEST_F(ReplyTest, TheEndOfAListRequestMarksThatRequestAnswered) {
    struct Case {
        const char* what;
        int32_t reason;
        int listAreaResult;
    };
    const Case cases[] = {
        {"the last reply", 0, 0},
        {"an error reply the list takes", JXRCCF_NONE_FOUND, 1},
        {"a malformed reply", 0, PCF_REPLY_MALFORMED},
    };
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    for (const Case& c : cases) {
        RoadFakes.addToListAreaResult = c.listAreaResult;
        CommandMessageId older = Inquire(d);
        CommandMessageId newer = Inquire(d);
        ASSERT_NE(older.sequence, newer.sequence);
        Reply(older, RoadReply(13, 1, c.reason));
        EXPECT_EQ(d->sideA.answeredSequence, older.sequence) << c.what;
        EXPECT_NE(d->sideA.answeredSequence, d->sideA.requestSequence)
            << c.what << ": the newer request is still outstanding";
        Reply(newer, RoadReply(13, 1, c.reason));
        EXPECT_EQ(d->sideA.answeredSequence, d->sideA.requestSequence) << c.what;

        // Answered the other way round.
        older = Inquire(d);
        newer = Inquire(d);
        Reply(newer, RoadReply(13, 1, c.reason));
        Reply(older, RoadReply(13, 1, c.reason));
        EXPECT_EQ(d->sideA.answeredSequence, newer.sequence) << c.what << ": answered late";
        EXPECT_EQ(PendingCount(), 0) << c.what;
    }
    RoadFakes.addToListAreaResult = 0;
}

// A list refreshed again before the answer of its refresh came shows the answer of the latest
// refresh alone (an operator's second Refresh, or the opener's and the operator's): the replies
// of the refresh it took the place of are passed over, stored and shown nowhere, and their end
// is only marked. The commands of one action all make up its answer, and a refresh that could
// not be sent takes the place of none.
TEST_F(ReplyTest, AListShowsTheAnswerOfItsLatestRefreshAlone) {
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    d->exportFlags = 0x4; // automatic export after a refresh
    CommandMessageId older = Inquire(d);
    Reply(older, RoadReply(13, 0));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 1) << "stored while it is the latest";
    CommandMessageId newer = Inquire(d);
    Reply(older, RoadReply(13, 0));
    Reply(newer, RoadReply(13, 0));
    Reply(older, RoadReply(13, 1));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 2) << "the newer's reply alone";
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,'OBJ.NAME' listed"), 0);
    EXPECT_EQ(FakeCount("ListAutoExport"), 0);
    EXPECT_EQ(DialogMessages(UM_PCF_SET_TIMES), 0);
    EXPECT_EQ(PendingCount(), 1) << "the older has ended";
    EXPECT_EQ(d->sideA.answeredSequence, older.sequence);
    Reply(newer, RoadReply(13, 1));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 3);
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,'OBJ.NAME' listed"), 1);
    EXPECT_EQ(FakeCount("ListAutoExport"), 1);
    EXPECT_EQ(d->sideA.answeredSequence, newer.sequence);
    EXPECT_EQ(PendingCount(), 0);

    // An error reply of the older completes nothing and says nothing.
    older = Inquire(d);
    newer = Inquire(d);
    FakeCalls.clear();
    Reply(older, RoadReply(13, 1, JXRCCF_NONE_FOUND));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 0);
    EXPECT_EQ(FakeCount("PCFListComplete"), 0);
    EXPECT_EQ(FakeCount("PCFShowStatus"), 0);
    Reply(newer, RoadReply(13, 1, JXRCCF_NONE_FOUND));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 1);
    EXPECT_EQ(FakeCount("PCFListComplete"), 1);

    // The three commands of one action: all of them are the answer.
    RoadFakes.commandsPerAction = 3;
    ASSERT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    RoadFakes.commandsPerAction = 1;
    std::vector<CommandMessageId> ids;
    LocationRequest r;
    std::string data;
    while (TakeRequest(&r, &data))
        ids.push_back(ReadMessageId(r.messageId));
    ASSERT_EQ(ids.size(), 3u);
    FakeCalls.clear();
    for (const CommandMessageId& id : ids)
        Reply(id, RoadReply(13, 1));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 3);

    // A refresh that could not be sent: the one under way is still the answer.
    older = Inquire(d);
    CSSemQueueTerm(&location->putRequests);
    location->putState = 0;
    ProgramState = PROGRAM_ENDING; // no thread can start
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    ProgramState = 0;
    ASSERT_EQ(CSSemQueueInit(&location->putRequests), 0);
    location->putState = LT_RUNNING;
    FakeCalls.clear();
    Reply(older, RoadReply(13, 1));
    EXPECT_EQ(FakeCount("PCFAddToListArea"), 1);
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,'OBJ.NAME' listed"), 1);
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(ReplyTest, AKeySelectionWithoutObjectsSaysSo) {
    AttributeDef key = {};
    key.label = "Queue name";
    FieldEntry field = {};
    field.attribute = &key;
    DialogWords* d = MakeDialog(&TestQmgrTemplate, location);
    d->keyField = &field;
    CommandMessageId id = Inquire(d);
    Reply(id, RoadReply(2, 1));
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,No definitions found with a matching Queue name "
                        "value.,67)"),
              1);
    EXPECT_EQ(FakeCount("PCFDialogReply"), 1) << "a detail template stores the reply";
}

TEST_F(ReplyTest, ARequestToKeepStaysAfterItsLastReply) {
    CommandMessageId id = Inquire();
    CSLock(CS_LOCK_REPLIES);
    reinterpret_cast<PendingRequest*>(PendingRequests.first)->keep = 1;
    CSUnlock(CS_LOCK_REPLIES);
    Reply(id, RoadReply(2, 1));
    EXPECT_EQ(PendingCount(), 1);
    EXPECT_EQ(Callbacks().size(), 1u);
}

// The broker frees its requests itself (when its inquiry ends, or its deregistration is
// answered): the reply path hands the reply over and never touches the request again.
TEST_F(ReplyTest, ABrokerRequestIsLeftToTheBroker) {
    CommandMessageId id = Inquire();
    CSLock(CS_LOCK_REPLIES);
    reinterpret_cast<PendingRequest*>(PendingRequests.first)->broker = 1;
    CSUnlock(CS_LOCK_REPLIES);
    Reply(id, RoadReply(2, 1));
    EXPECT_EQ(FakeCount("BrokerProcessReply(QM1)"), 1);
    EXPECT_EQ(PendingCount(), 1) << "the broker's stand-in here marks it done and keeps it";
    EXPECT_TRUE(Callbacks().empty());
}

// The broker answers an inquiry of this same copy from within its conversation, so the reply
// is taken while lock 5 is held. Nothing then waits for the GUI thread (which may be waiting
// for that lock): the location's view is left alone, and the no-reply mark is cleared by the
// next reply taken without the lock, such as the broker's own answer.
TEST_F(ReplyTest, AReplyTakenUnderLock5WaitsForNobody) {
    SetLocationStatus(location, LS_NO_REPLY, 0, 0);
    int views = FakeCount("ViewUpdateLocation");
    CommandMessageId id = Inquire();
    CSLock(CS_LOCK_REPLIES);
    Reply(id, RoadReply(2, 1));
    EXPECT_EQ(FakeCount("ViewUpdateLocation"), views) << "the view waits for the GUI thread";
    CSUnlock(CS_LOCK_REPLIES);
    EXPECT_EQ(Callbacks().size(), 1u);
    EXPECT_TRUE(location->status & LS_NO_REPLY);

    CommandMessageId broker = Inquire();
    CSLock(CS_LOCK_REPLIES);
    reinterpret_cast<PendingRequest*>(PendingRequests.last)->broker = 1;
    CSUnlock(CS_LOCK_REPLIES);
    Reply(broker, RoadReply(JXCMD_REQUEST_UPDATE, 1));
    EXPECT_EQ(FakeCount("BrokerProcessReply(QM1)"), 1);
    EXPECT_FALSE(location->status & LS_NO_REPLY) << "the broker's answer shows the queue manager";
    EXPECT_GT(FakeCount("ViewUpdateLocation"), views);
}

TEST_F(ReplyTest, AScriptReplyIsConvertedWithItsRequestsOwnState) {
    location->options |= LO_XRS;
    CommandMessageId id = Inquire();
    auto* request = reinterpret_cast<PendingRequest*>(PendingRequests.first);
    ScriptReplyState* state = request->scriptState;
    ASSERT_NE(state, nullptr);
    int pieces = 0;
    RoadFakes.parseScript = [&](ScriptReplyState* s, char** data, int32_t* length, int* replaced) {
        EXPECT_EQ(s, state) << "the request's own state, never one named by the message";
        EXPECT_EQ((*data)[*length], '\0') << "the piece has its terminator";
        if (++pieces < 2) {
            std::string record = RoadReply(2, 0);
            char* block = static_cast<char*>(CSGetMem(record.size()));
            memcpy(block, record.data(), record.size());
            *data = block;
            *length = static_cast<int32_t>(record.size());
            *replaced = 1;
            return 0;
        }
        s->done = 1;
        return 0;
    };
    // A forged script reference in the message changes nothing.
    id.script = 0xDEADBEEF;
    Reply(id, "VKRM401I QUEUE(A)", "JXCMD1  ");
    Reply(id, "VKR9022I DONE", "JXCMD1  ");
    std::vector<CallbackRecord> calls = Callbacks();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].reply.size(), 36u) << "the converted record";
    EXPECT_EQ(calls[1].reply, "");
    EXPECT_EQ(calls[1].done, 1);
    EXPECT_EQ(PendingCount(), 0);
}

TEST_F(ReplyTest, APackedScriptAnswerIsTakenPieceByPiece) {
    location->options |= LO_XRS;
    CommandMessageId id = Inquire();
    std::vector<std::string> pieces;
    RoadFakes.parseScript = [&](ScriptReplyState* s, char** data, int32_t* length, int*) {
        pieces.emplace_back(*data, static_cast<size_t>(*length));
        if (pieces.back().compare(0, 8, "VKR9022I") == 0) s->done = 1;
        return 0;
    };
    std::string packed("VKRN121I*+QMZ1 Command responses from QMZ1\0"
                       "VKRN205I +QMZ1 COUNT=0, RETURN=00000000, REASON=00000000\0"
                       "\0"
                       "VKR9022I +QMZ1 'DISPLAY QMGR' COMMAND COMPLETED\0",
                       149);
    Reply(id, packed, "JXCMD2  ");
    EXPECT_EQ(pieces,
              (std::vector<std::string>{"VKRN121I*+QMZ1 Command responses from QMZ1",
                                        "VKRN205I +QMZ1 COUNT=0, RETURN=00000000, REASON=00000000",
                                        "VKR9022I +QMZ1 'DISPLAY QMGR' COMMAND COMPLETED"}));
    EXPECT_EQ(PendingCount(), 0) << "the last piece ended the command";
}

int32_t ScriptClockNow = 0;
int32_t ScriptClock() {
    return ScriptClockNow;
}

TEST_F(ReplyTest, AScriptAnswerWithoutItsEndMessageEndsWithATimeout) {
    int32_t (*saved)() = LocationClock;
    LocationClock = ScriptClock;
    ScriptClockNow = 1000;
    location->options |= LO_XRS;
    CommandMessageId id = Inquire();
    RoadFakes.parseScript = [](ScriptReplyState*, char**, int32_t*, int* replaced) {
        *replaced = 0; // every piece is taken, none ends the command
        return 0;
    };
    ScriptClockNow = 1030;
    Reply(id, "VKRN121I +QMZ1 Command responses from QMZ1", "JXCMD1  ");
    // Each piece starts the wait anew; nothing ends before it has run out.
    ExpireScriptReplies(1030 + SCRIPT_REPLY_TIMEOUT - 1);
    EXPECT_EQ(PendingCount(), 1);
    EXPECT_TRUE(Callbacks().empty());
    ExpireScriptReplies(1030 + SCRIPT_REPLY_TIMEOUT);
    EXPECT_EQ(PendingCount(), 0) << "the request is finished with";
    std::vector<CallbackRecord> calls = Callbacks();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].done, 1);
    EXPECT_EQ(calls[0].error, JXRC_NO_MSG_AVAILABLE) << "a failure, never a success";
    char text[120];
    snprintf(text, sizeof(text), SCRIPT_TIMEOUT_TEXT, static_cast<long>(SCRIPT_REPLY_TIMEOUT));
    EXPECT_EQ(calls[0].text, text);
    EXPECT_EQ(FakeCount(std::string("LocationStatus(QM1,") + text + ",5)"), 1)
        << "the timeout is shown as an error";
    // A piece that comes afterwards finds no request.
    Reply(id, "VKR9022I +QMZ1 'DISPLAY' COMMAND COMPLETED", "JXCMD1  ");
    EXPECT_EQ(Callbacks().size(), 1u);
    LocationClock = saved;
}

Location* ChainedLocation = nullptr;
int ChainedCalls = 0;
void ChainingCallback(PendingRequest* request, int32_t, const void*, int32_t, int, const char*) {
    // A callback runs under lock 5; the command it issues must not wait for the GUI thread.
    EXPECT_GT(CSLockDepth(CS_LOCK_REPLIES), 0);
    if (request->done && ChainedCalls++ == 0)
        PCFDoCommand(nullptr, 1, 1, &TestQmgrTemplate, nullptr, nullptr, ChainedLocation, 0, 0,
                     ChainingCallback);
}

TEST_F(ReplyTest, ACommandIssuedFromAReplyCallbackWaitsForNobody) {
    ChainedLocation = location;
    ChainedCalls = 0;
    SetLocationStatus(location, LS_CMD_FAILED, 0, 0); // so that the next command changes it
    ASSERT_EQ(InquireQmgr(location, 0, ChainingCallback), 0);
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(TakeRequest(&r, &data));
    SetLocationStatus(location, LS_CMD_FAILED, 0, 0);
    Reply(ReadMessageId(r.messageId), RoadReply(2, 1));
    EXPECT_EQ(ChainedCalls, 1);
    EXPECT_TRUE(TakeRequest(&r, &data)) << "the chained command was queued";
    EXPECT_FALSE(location->status & LS_CMD_FAILED);
    EXPECT_EQ(ViewUpdatesUnderLock5, 0);
}

TEST_F(ReplyTest, AFailedPutAnswersItsRequestAsFailed) {
    SetLocationStatus(location, LS_NO_REPLY, 0, 0);
    CommandMessageId id = Inquire();
    uint8_t bytes[MSGID_LENGTH];
    WriteMessageId(bytes, id);
    FailPendingRequest(location, bytes, JXRC_Q_MGR_NOT_AVAILABLE);
    EXPECT_TRUE(location->status & LS_NO_REPLY) << "nothing answered: the queue manager may not";
    EXPECT_EQ(location->lastAnswer, 0);
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].error, 1);
    EXPECT_EQ(Callbacks()[0].text, "'OBJ.NAME':QMgr not available.");
    EXPECT_EQ(PendingCount(), 0);
    FailPendingRequest(location, bytes, JXRC_Q_MGR_NOT_AVAILABLE);
    EXPECT_EQ(Callbacks().size(), 1u) << "a request already answered is not answered again";
}

// Refresh times, templates and history.

TEST(RefreshTimes, TemplatesExpandTheCodesAndStayWithinTheirText) {
    const char* now = "Fri Nov  3 04:26:40 2023";
    struct {
        const char* templ;
        const char* text;
    } cases[] = {
        {"%D %d %m %y", "Fri  3 Nov 2023"},
        {"%H:%M:%S (%t) 100%%", "04:26:40 (04:26:40) 100%"},
        {"%q%D", "Fri"},
        {"%t%t%t%t%t%t%t%t%t%t", "04:26:4004:26:4004:26:4004:26:4004:26:4004:26:40"},
    };
    for (auto& c : cases) {
        char out[REFRESH_TIME_TEXT];
        memset(out, 'X', sizeof(out));
        FormatTimeText(out, sizeof(out), c.templ, now);
        EXPECT_STREQ(out, c.text) << c.templ;
    }
    char small[5];
    FormatTimeText(small, sizeof(small), "%y%y", now);
    EXPECT_STREQ(small, "2023") << "cut to fit";
}

int32_t StampClock() {
    return 1699000000; // 2023-11-03 08:26:40 UTC
}

TEST(RefreshTimes, ADialogIsStampedInLocalTime) {
    int32_t (*saved)() = LocationClock;
    LocationClock = StampClock;
    strcpy(Profile.tf1, "%D %d %m %y");
    strcpy(Profile.tf2, "%t");
    strcpy(Profile.tf3, "");
    DialogWords d;
    memset(&d, 0, sizeof(d));
    d.exportFlags = 0x2000 | 0x4;
    PCFStampRefreshTimes(&d);
    LocationClock = saved;
    EXPECT_STREQ(d.refreshTimes[0], "Fri  3 Nov 2023");
    EXPECT_STREQ(d.refreshTimes[1], "04:26:40") << "New York, still on summer time";
    EXPECT_STREQ(d.refreshTimes[2], "");
    EXPECT_EQ(d.exportFlags, 0x4u) << "the changed flag is cleared";
}

// A reply thread's stamp reaches a window's dialog through its window: the title bar paints the
// texts on the GUI thread, so nothing but that thread writes them.
TEST(RefreshTimes, AReplyThreadPostsTheTextsToTheWindow) {
    int32_t (*savedClock)() = LocationClock;
    DWORD savedGui = GuiThreadId;
    LocationClock = StampClock;
    GuiThreadId = GetCurrentThreadId();
    strcpy(Profile.tf1, "%y");
    strcpy(Profile.tf2, "%t");
    strcpy(Profile.tf3, "");
    DialogWords d;
    memset(&d, 0, sizeof(d));
    d.exportFlags = 0x2000 | 0x4;
    d.window = RoadMessageWindow("RefreshTimesDialog", DefWindowProcA);
    ASSERT_TRUE(d.window);
    std::thread reply([&d] { PCFStampRefreshTimes(&d); });
    reply.join();
    EXPECT_STREQ(d.refreshTimes[0], "") << "the reply thread does not write the texts";
    EXPECT_EQ(d.exportFlags, 0x2000u | 0x4u);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, d.window, UM_PCF_SET_TIMES, UM_PCF_SET_TIMES, PM_REMOVE));
    PCFPostedRefreshTimes(&d, m.lParam);
    EXPECT_STREQ(d.refreshTimes[0], "2023");
    EXPECT_STREQ(d.refreshTimes[1], "04:26:40");
    EXPECT_EQ(d.exportFlags, 0x4u) << "the changed flag is cleared with them";
    PCFStampRefreshTimes(&d);
    EXPECT_FALSE(PeekMessageA(&m, d.window, UM_PCF_SET_TIMES, UM_PCF_SET_TIMES, PM_REMOVE))
        << "the GUI thread writes at once";
    DestroyWindow(d.window);
    LocationClock = savedClock;
    GuiThreadId = savedGui;
}

class CommandTemplateTest : public DispatchTest {
  protected:
    void SetUp() override {
        DispatchTest::SetUp();
        char path[MAX_PATH];
        GetTempPathA(MAX_PATH, path);
        log = std::string(path) + "template-" + std::to_string(GetCurrentProcessId()) + ".txt";
        DeleteFileA(log.c_str());
        SetEnvironmentVariableA("STRJXCSV_LOG", log.c_str());
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        program = path;
        program = program.substr(0, program.find_last_of('\\') + 1) + "fwd\\strjxcsv.exe";
        strcpy(location->locationName, "My Location");
    }
    void TearDown() override {
        DeleteFileA(log.c_str());
        DispatchTest::TearDown();
    }
    std::string Arguments() {
        std::string text = RoadWaitForFile(log);
        return text.empty() ? "(not started)" : text;
    }
    std::string log, program;
};

TEST_F(CommandTemplateTest, SubstitutedValuesAreQuotedAsSingleArguments) {
    DialogWords* d = MakeDialog(&TestQmgrTemplate, location);
    AttributeDef name = {};
    name.fieldType = 5;
    FieldEntry fields[2] = {};
    fields[0].attribute = &name;
    DialogTemplate withName = TestQmgrTemplate;
    withName.fields = fields;
    d->templ = &withName;
    d->record = reinterpret_cast<ObjectRecord*>(fields); // any record; the fake reads none
    std::string templ = "\"" + program + "\" %l \"%m\" %o 100%%";
    char* result = nullptr;
    EXPECT_EQ(FormatObjectTemplate(&result, d, nullptr, 1, templ.c_str()), 1);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(Arguments(), "My Location\nQM1\nFIELD\n100%\n");
}

// Quotes and backslashes in a value reach the program whole, as its one argument.
TEST_F(CommandTemplateTest, HostileValuesReachTheProgramWhole) {
    std::string templ = "\"" + program + "\" %l \"%m\"";
    for (const char* name :
         {"BACK\\", "a\" & calc \"", "\\\\server\\share\\", "two  spaces", "%PATH%", "\\\"", ""}) {
        SCOPED_TRACE(name);
        strcpy(location->locationName, name);
        DeleteFileA(log.c_str());
        char* result = nullptr;
        EXPECT_EQ(FormatObjectTemplate(&result, nullptr, location, 0, templ.c_str()), 1);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(Arguments(), std::string(name) + "\nQM1\n");
    }
}

TEST_F(CommandTemplateTest, ValuesThatWouldChangeTheCommandAndOverlongCommandsAreRefused) {
    // A control character would end the line; the command interpreter reads quotes by rules of
    // its own, so a quote could end its quoting early.
    struct Row {
        const char* name;
        std::string commandTemplate;
    } rows[] = {
        {"tab\there", "\"" + program + "\" %l"},
        {"a\" & calc \"", "cmd /c \"" + program + "\" %l"},
    };
    char* result = nullptr;
    for (const Row& row : rows) {
        strcpy(location->locationName, row.name);
        EXPECT_EQ(FormatObjectTemplate(&result, nullptr, location, 0, row.commandTemplate.c_str()),
                  0);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(std::string(result).rfind("Value not usable in a command", 0), 0u);
        CSFreeMem(result);
    }
    std::string longTempl = "\"" + program + "\" " + std::string(600, 'x');
    EXPECT_EQ(FormatObjectTemplate(&result, nullptr, location, 0, longTempl.c_str()), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result).rfind("Command too long", 0), 0u);
    CSFreeMem(result);
    EXPECT_EQ(RoadMarkerRun(program, log), "MARKER\n") << "nothing started before the marker";
}

using HistoryTest = DispatchTest;

TEST_F(HistoryTest, TheHistoryIsListedNewestFirstAndTheTypedTextKept) {
    // A combo box needs a parent window of its own kind (not a message-only one).
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RoadHistoryParent";
    RegisterClassA(&wc);
    HWND parent = CreateWindowA("RoadHistoryParent", "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr) << GetLastError();
    HWND combo = CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWN, 0, 0, 100, 200, parent,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);
    for (const char* t : {"DIS Q(A)", "DIS Q(B)", "DIS Q(C)"})
        CSListAppend(&location->scriptHistory, strlen(t) + 1, CS_LIST_COPY_DATA,
                     const_cast<char*>(t));
    const char* global = "DIS QMGR";
    CSListAppend(&Profile.scriptHistory, strlen(global) + 1, CS_LIST_COPY_DATA,
                 const_cast<char*>(global));
    SetWindowTextA(combo, "typed");
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("old entry"));
    FillCommandHistory(combo, location);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
    char item[64];
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "DIS Q(C)");
    SendMessageA(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "DIS Q(A)");
    GetWindowTextA(combo, item, sizeof(item));
    EXPECT_STREQ(item, "typed");
    AppOptions.po2 |= PO2_GLOBAL_JXSC_HISTORY;
    FillCommandHistory(combo, location);
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 1);
    SendMessageA(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "DIS QMGR");
    CSListFree(&Profile.scriptHistory);
    DestroyWindow(parent);
}

} // namespace
