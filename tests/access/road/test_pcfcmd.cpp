// Command dispatch: pending requests and their message ids, dialog and compare-dialog
// actions, script conversion for mainframe queue managers, confirmations, build and queueing
// failures.
#include "dispatchtest.h"

#include "accesshooks.h"
#include "pcfmsg.h"
#include "csprofile.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

using DispatchCommandTest = DispatchTest;

// The bytes are copied out rather than read through a cast pointer, since string data need not be
// aligned for the structure. Data shorter than a header leaves it all zero, so a test that
// compares Command then fails instead of reading past the end of the string.
PCFHeader HeaderOf(const std::string& data) {
    PCFHeader h;
    memset(&h, 0, sizeof(h));
    if (data.size() >= sizeof(h)) memcpy(&h, data.data(), sizeof(h));
    return h;
}

TEST_F(DispatchCommandTest, AnInquiryWithoutDialogIsRecordedAndQueuedWithItsMessageId) {
    // The second argument is the caller's context. It travels inside the message id, so 42 comes
    // back as id.context below.
    ASSERT_EQ(InquireQmgr(location, 42), 0);
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(TakeRequest(&r, &data));
    EXPECT_EQ(r.flags, PRQ_COMMAND_EXPIRY);
    EXPECT_EQ(HeaderOf(data).Command, 2);
    CommandMessageId id = ReadMessageId(r.messageId);
    EXPECT_EQ(id.kind, 2);
    EXPECT_EQ(id.sequence, 1);
    // An ordinary request carries script 0. A request converted to script text carries its own
    // request number here instead.
    EXPECT_EQ(id.script, 0u);
    EXPECT_EQ(id.context, 42u);
    EXPECT_EQ(id.zero, 0u);
    ASSERT_EQ(PendingCount(), 1);
    auto* p = reinterpret_cast<PendingRequest*>(PendingRequests.first);
    // The number and the time stamp stand both in the message id and in the pending request. A
    // reply has to agree with both to be matched, so the two copies must be made from the same
    // values.
    EXPECT_EQ(p->number, id.request);
    EXPECT_EQ(static_cast<uint32_t>(p->timeStamp), id.timeStamp);
    EXPECT_EQ(p->command, 2);
    EXPECT_STREQ(p->text, "OBJ.NAME");
    EXPECT_EQ(p->callback, &RecordingCallback);
    EXPECT_EQ(p->dialog, nullptr);
    EXPECT_EQ(FakeCount("PCFSetDialogTitle"), 0) << "no title or status without a dialog";
    EXPECT_EQ(FakeCount("PCFSetStatus"), 0);
}

TEST_F(DispatchCommandTest, RequestNumbersAreNeverReused) {
    std::set<uint32_t> numbers;
    // The numbers go into a set, so a number given out twice would leave fewer than five entries.
    // Zero is checked separately, as it must not be given to a request.
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(InquireQmgr(location, 0), 0);
        LocationRequest r;
        std::string data;
        ASSERT_TRUE(TakeRequest(&r, &data));
        numbers.insert(ReadMessageId(r.messageId).request);
        // The request goes away; the next one, made at the same second, gets a new number.
        CSLock(CS_LOCK_REPLIES);
        // Freeing a request changes the shared pending list, so lock 5 is held around it. The list
        // is empty again afterwards, which shows that numbering does not depend on what is still
        // listed.
        FreePendingRequest(reinterpret_cast<PendingRequest*>(PendingRequests.first));
        CSUnlock(CS_LOCK_REPLIES);
    }
    EXPECT_EQ(numbers.size(), 5u);
    EXPECT_EQ(numbers.count(0), 0u);
}

TEST_F(DispatchCommandTest, ADialogRefreshRaisesTheSideCounterAndShowsItWaits) {
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    // One dialog is refreshed twice, so its side's counter runs 1, 2. Each message id must carry
    // the value its own refresh raised the counter to.
    for (uint16_t expected : {1, 2}) {
        ASSERT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
        LocationRequest r;
        std::string data;
        ASSERT_TRUE(TakeRequest(&r, &data));
        CommandMessageId id = ReadMessageId(r.messageId);
        EXPECT_EQ(id.kind, 1);
        EXPECT_EQ(id.sequence, expected);
    }
    EXPECT_EQ(d->sideA.requestSequence, 2);
    EXPECT_TRUE(d->sideA.sideFlags & 0x4) << "refresh in progress";
    EXPECT_EQ(FakeCount("PCFSetDialogTitle(-, waiting...)"), 2);
    EXPECT_EQ(FakeCount("PCFSetStatus(QM1,Request sent...,0)"), 2);
    EXPECT_EQ(FakeCount("PCFSetStatus(QM1,,0)"), 2) << "the status is cleared first";
}

// The authorities are tested on the way to every command, whoever asks: a dialog's refresh,
// an inquiry without a dialog, and each side of a refresh over several queue managers.
TEST_F(DispatchCommandTest, ACommandTheLocationMayNotIssueIsRefusedOnEveryPath) {
    Location l2 = MakeLocation("QM2");
    Location* other = AddLocation(&l2);
    ASSERT_EQ(CSSemQueueInit(&other->putRequests), 0);
    // A set-up queue with putState at LT_RUNNING makes the location look served by a put thread.
    // Requests are then simply queued and stay there for the test to look at, and no thread has to
    // be started.
    other->putState = LT_RUNNING;
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    // The refused command is read from the template's first action, the one the refresh issues, so
    // the test follows the table if that command changes. The check for zero makes sure there is a
    // real command to refuse.
    RoadFakes.refusedCommand = TestQueueTemplate.actions[0].command;
    ASSERT_NE(RoadFakes.refusedCommand, 0);
    FakeCalls.clear();
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(InquireQmgr(location, 0), 0) << "another command is not touched";
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(TakeRequest(&r, &data));
    ASSERT_EQ(PendingCount(), 1);
    // A request without a dialog can only be the inquiry's, because the refresh would have
    // recorded d as its dialog.
    EXPECT_EQ(reinterpret_cast<PendingRequest*>(PendingRequests.first)->dialog, nullptr)
        << "only the inquiry went out";
    EXPECT_EQ(FakeCount("PCFSetStatus(QM1,This command is not authorised for queue manager QM1,4)"),
              1);
    EXPECT_FALSE(d->sideA.sideFlags & 0x4) << "nothing is outstanding for the side";

    // Over several sides every side is tested with its own location.
    DialogSide second = {};
    second.location = other;
    second.sideFlags = 0x1;
    // Both sides get bit 0x1 and are chained from d->sides, sideA first and then second, before
    // PCFDoCommandAll goes over them.
    d->sideA.sideFlags |= 0x1;
    d->sideA.next = &second;
    d->sides = &d->sideA;
    FakeCalls.clear();
    EXPECT_EQ(PCFDoCommandAll(d, 1), 1);
    // Two checks for two sides: the refusal of the first side does not end the walk, and the
    // second is still tested. The one pending request is the inquiry from before.
    EXPECT_EQ(FakeCount("PCFActionAllowed"), 2);
    EXPECT_EQ(PendingCount(), 1) << "neither side sent it";
    // second lives on this function's stack while the dialog outlasts the block, so the link is
    // cut before the side goes out of scope.
    d->sideA.next = nullptr;
}

TEST_F(DispatchCommandTest, ACompareRefreshSendsOneCommandPerSide) {
    Location l2 = MakeLocation("QM2");
    Location* other = AddLocation(&l2);
    ASSERT_EQ(CSSemQueueInit(&other->putRequests), 0);
    other->putState = LT_RUNNING;
    // The Refresh entry has no command of its own (0). The A and B entries both carry command 13,
    // and B alone has bit 0x1000000. The entry of zeros ends the table.
    DialogAction actions[] = {
        {{0, 0}, {0, 0}, 0, 1, nullptr, "&Refresh", 0x10000, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 13, 702, nullptr, "A", 0, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 13, 703, nullptr, "B", 0x1000000, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    };
    // The template is copied before it is changed, because the shared one serves the other tests.
    // The copy and its action table are locals and have to live as long as the dialog uses them.
    DialogTemplate compare = TestQueueTemplate;
    compare.actions = actions;
    compare.flags = TPL_COMPARE;
    DialogWords* d = MakeDialog(&compare, nullptr);
    // The dialog was made without a location: the sides get theirs from these two names. The
    // leading blanks must be skipped, as "  QM1" has to find the location QM1.
    RoadFakes.compareA = "  QM1";
    RoadFakes.compareB = "QM2";
    ASSERT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(d->sideA.location, location);
    EXPECT_EQ(d->sideB.location, other);
    EXPECT_EQ(FakeCount("CheckValidLists"), 1);
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(TakeRequest(&r, &data));
    EXPECT_EQ(ReadMessageId(r.messageId).kind, 1);
    void* block = nullptr;
    // TakeRequest takes no location, so the request for the second queue manager is taken straight
    // from that location's own queue. The data block handed out belongs to the taker, who frees
    // it.
    ASSERT_EQ(CSSemQueueTake(&other->putRequests, 0, &r, sizeof(r), &block, nullptr),
              CS_SEMQUEUE_TAKEN);
    CSFreeMem(block);
    EXPECT_EQ(ReadMessageId(r.messageId).kind, 1);
    EXPECT_EQ(PendingCount(), 2) << "a request for each side";
    EXPECT_EQ(d->compareWaiting[0], 1);
    EXPECT_EQ(d->compareWaiting[1], 1);

    // Both names are resolved before anything is sent. Side A is still valid here, yet no command
    // goes out for it, and the pending count stays at the two requests from before.
    RoadFakes.compareB = "NOSUCHQM";
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(FakeCount("PCFSetStatus(-,Unrecognised value for Queue Manager B,4)"), 1);
    // Side B still holds the unknown name, but the message is about A, so A is examined first. A
    // name of blanks counts as no name at all.
    RoadFakes.compareA = " ";
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(FakeCount("PCFSetStatus(-,Please enter a value for Queue Manager A,4)"), 1);
    EXPECT_EQ(PendingCount(), 2) << "nothing more sent";
    other->putState = 0;
}

TEST_F(DispatchCommandTest, MainframeCommandsAreSentAsScriptTextTheOwnCommandsAreNot) {
    // This option alone turns the inquiry into script text: the data is then the bare command
    // line, with no PCF header in front.
    location->options |= LO_XRS;
    ASSERT_EQ(InquireQmgr(location, 0), 0);
    LocationRequest r;
    std::string data;
    ASSERT_TRUE(TakeRequest(&r, &data));
    EXPECT_TRUE(r.flags & PRQ_SCRIPT);
    EXPECT_EQ(data, "DISPLAY QMGR");
    auto* p = reinterpret_cast<PendingRequest*>(PendingRequests.first);
    ASSERT_NE(p->scriptState, nullptr) << "the conversion state stays with the request";
    EXPECT_EQ(p->scriptState->command, 2);
    // The message id refers to the script conversion by request number and not by address, so the
    // state is found through the pending request.
    EXPECT_EQ(ReadMessageId(r.messageId).script, p->number);

    DialogAction own[] = {
        {{0, 0}, {0, 0}, 1001, 1, nullptr, "&Refresh", 0, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    };
    DialogTemplate ownTemplate = TestQmgrTemplate;
    ownTemplate.actions = own;
    // LO_XRS is still set on the location, so it is the template's flag that keeps command 1001 in
    // its binary form and marks it for the own queues.
    ownTemplate.flags = TPL_OWN_COMMANDS;
    ASSERT_EQ(PCFDoCommand(nullptr, 1, 1, &ownTemplate, nullptr, nullptr, location, 0, 0,
                           RecordingCallback),
              0);
    ASSERT_TRUE(TakeRequest(&r, &data));
    EXPECT_FALSE(r.flags & PRQ_SCRIPT);
    EXPECT_TRUE(r.flags & PRQ_OWN_QUEUES);
    EXPECT_EQ(HeaderOf(data).Command, 1001);

    RoadFakes.scriptBuildResult = 1;
    EXPECT_EQ(InquireQmgr(location, 0), 1);
    // The failure may be shown through either of the two status calls, so their counts are added:
    // exactly one message must appear in total.
    EXPECT_EQ(FakeCount("PCFSetStatus(QM1,PCF Conversion failed,5)") +
                  FakeCount("LocationStatus(QM1,PCF Conversion failed,5)"),
              1);
    // The two requests are the first inquiry and the own command. The failed conversion leaves
    // neither a pending request nor queued data behind.
    EXPECT_EQ(PendingCount(), 2);
    EXPECT_FALSE(TakeRequest(&r, &data));
}

TEST_F(DispatchCommandTest, AConfirmationAnsweredNoSendsNothing) {
    AppOptions.settings |= SET_CONFIRMS;
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    RoadFakes.confirmAnswer = 0;
    // Declining is not an error: the result is 0, as for a command that was sent, so only the
    // empty queue and pending list tell the two apart.
    EXPECT_EQ(PCFDoCommand(d, 0, 520, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(FakeCount("ConfirmAction(-,OBJ.NAME,0,delete)"), 1);
    LocationRequest r;
    std::string data;
    EXPECT_FALSE(TakeRequest(&r, &data));
    EXPECT_EQ(PendingCount(), 0);
    RoadFakes.confirmAnswer = 1;
    EXPECT_EQ(PCFDoCommand(d, 0, 520, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_TRUE(TakeRequest(&r, &data));
    AppOptions.settings &= ~SET_CONFIRMS;
    // The two confirmations asked above are cleared from the record, so the count of zero below
    // speaks for this last command alone.
    FakeCalls.clear();
    EXPECT_EQ(PCFDoCommand(d, 0, 520, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(FakeCount("ConfirmAction"), 0) << "the preference is off";
}

TEST_F(DispatchCommandTest, ALocalActionClosesItsDialogOnlyWhenConfirmed) {
    AppOptions.settings |= SET_CONFIRMS;
    // Local (0x800), close the dialog afterwards (0x1000), ask first (0x40).
    DialogAction local[] = {
        {{0, 0}, {0, 0}, 0, 1, nullptr, "&Refresh", 0x20010000, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 600, nullptr, "&Forget", 0x1840, 0, nullptr, "forget", nullptr},
        {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    };
    DialogTemplate localTemplate = TestQueueTemplate;
    localTemplate.actions = local;
    DialogWords* d = MakeDialog(&localTemplate, location);
    struct {
        int answer;
        int closes; // WM_CLOSE received so far
    } rows[] = {{0, 0}, {1, 1}};
    // The same dialog serves both rows and the messages add up, so the declined row has to come
    // first: still 0 after "no", then 1 after "yes".
    for (auto& row : rows) {
        RoadFakes.confirmAnswer = row.answer;
        EXPECT_EQ(PCFDoCommand(d, 0, 600, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
        EXPECT_EQ(DialogMessages(WM_CLOSE), row.closes) << "answer " << row.answer;
    }
    EXPECT_EQ(FakeCount("ConfirmAction(-,OBJ.NAME,0,forget)"), 2);
    LocationRequest r;
    std::string data;
    EXPECT_FALSE(TakeRequest(&r, &data)) << "a local action sends nothing";
}

TEST_F(DispatchCommandTest, AQueueingFailureLeavesNoRequestAndNamesTheQueue) {
    // All three steps are needed for the failure: the queue is gone, no put thread counts as
    // running, and the ending program keeps a new one from being started.
    CSSemQueueTerm(&location->putRequests);
    location->putState = 0;
    ProgramState = PROGRAM_ENDING; // no thread can start
    EXPECT_EQ(InquireQmgr(location, 0), 1);
    ProgramState = 0;
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_EQ(FakeCount("PCFShowStatus(QM1,Error putting to QM1/SYSTEM.ADMIN.COMMAND.QUEUE "
                        "RC(2634) QMgr not available.,5)"),
              1);
    EXPECT_TRUE(location->status & LS_CMD_FAILED);
    // The queue and the running state are put back, so the next failure comes from the missing
    // location and not from this one's queue.
    ASSERT_EQ(CSSemQueueInit(&location->putRequests), 0);
    location->putState = LT_RUNNING;
    // A command that names no location goes to the background worker, which does not run
    // here: the status says so, and names no empty queue manager and queue.
    EXPECT_EQ(InquireQmgr(nullptr, 0), 1);
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_EQ(FakeCount("PCFShowStatus(-,Error passing the command to the background worker "
                        "RC(2634) QMgr not available.,5)"),
              1);
    EXPECT_EQ(FakeCount("PCFShowStatus(-,Error putting to /"), 0);
}

// "Apply to all Messages" (bit 0x8 of the dialog's options) holds for the one command built
// with it, a list command or a command from the record: the dialog then falls back to "Check
// Both" through the options' owner. A dialog without it changes nothing.
TEST_F(DispatchCommandTest, ApplyToAllMessagesFallsBackToCheckBothAfterOneCommand) {
    DialogAction selection[] = {
        {{0, 0}, {0, 0}, 13, 599, nullptr, "&Delete All", 0x40003, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    };
    DialogTemplate selectionTemplate = TestQueueTemplate;
    selectionTemplate.actions = selection;
    // The fallback exchanges one bit and leaves the rest: 0x108 becomes 0x101, where 0x8 gave way
    // to 0x1 and 0x100 stayed. Options of 0x2 come out unchanged, with no fallback call.
    const struct {
        const char* what;
        DialogTemplate* templ;
        int32_t action;
        uint32_t options;
        int fallbacks;
        uint32_t after;
    } cases[] = {
        {"a command from the record", &TestQueueTemplate, 1, 0x8 | 0x100, 1, 0x1 | 0x100},
        {"a command for the selected list", &selectionTemplate, 599, 0x8, 1, 0x1},
        {"with another choice", &TestQueueTemplate, 1, 0x2, 0, 0x2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DialogWords* d = MakeDialog(c.templ, location);
        d->options = c.options;
        FakeCalls.clear();
        EXPECT_EQ(PCFDoCommand(d, 0, c.action, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr),
                  0);
        EXPECT_EQ(FakeCount("PCFSetOption(-,603)"), c.fallbacks);
        EXPECT_EQ(d->options, c.after);
        // The next command finds "Check Both" and leaves it.
        EXPECT_EQ(PCFDoCommand(d, 0, c.action, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr),
                  0);
        // The calls are not cleared between the two commands, so an unchanged count means that the
        // second one made no further fallback.
        EXPECT_EQ(FakeCount("PCFSetOption"), c.fallbacks);
        LocationRequest r;
        std::string data;
        // Both commands of this case are taken off the queue, so that the next case starts with an
        // empty one.
        while (TakeRequest(&r, &data)) {
        }
    }
}

TEST_F(DispatchCommandTest, ABuildErrorIsShownUnlessTheDialogIsSilent) {
    DialogWords* d = MakeDialog(&TestQueueTemplate, location);
    RoadFakes.buildResult = 1;
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(FakeCount("PCFSetStatus(QM1,build failed,4)"), 1);
    // Bit 0x40 makes the dialog silent. The command still returns 1, but the message count stays
    // at the one from the first attempt.
    d->flags |= 0x40;
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(FakeCount("PCFSetStatus(QM1,build failed,4)"), 1);
    EXPECT_EQ(PendingCount(), 0);
    // A field the dialog refuses ends the action before anything is built.
    RoadFakes.buildResult = 0;
    RoadFakes.fieldDataResult = 1;
    FakeCalls.clear();
    EXPECT_EQ(PCFDoCommand(d, 0, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 1);
    EXPECT_EQ(FakeCount("PCFBuildCommand"), 0);
}

TEST_F(DispatchCommandTest, AnActionSendsEveryCommandItsBuilderMakesUnlessItIsOneCommandOnly) {
    RoadFakes.commandsPerAction = 3;
    ASSERT_EQ(InquireQmgr(location, 0), 0);
    EXPECT_EQ(PendingCount(), 3);
    // Flag 0x400 limits the action to one command although the builder would still make three: 3
    // pending from the inquiry plus 1 gives the 4 expected below.
    DialogAction one[] = {
        {{0, 0}, {0, 0}, 2, 1, nullptr, "&Refresh", 0x400, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    };
    DialogTemplate oneTemplate = TestQmgrTemplate;
    oneTemplate.actions = one;
    ASSERT_EQ(PCFDoCommand(nullptr, 1, 1, &oneTemplate, nullptr, nullptr, location, 0, 0,
                           RecordingCallback),
              0);
    EXPECT_EQ(PendingCount(), 4);
}

TEST_F(DispatchCommandTest, ToolActionsOpenTheirWindowAndSendNothing) {
    DialogAction actions[] = {
        {{0, 0}, {0, 0}, 0, 641, nullptr, "&Put", 0x8000000, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 600, nullptr, "&Open", 0x10, 0, nullptr, nullptr, nullptr},
        {{0, 0}, {0, 0}, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr},
    };
    DialogTemplate tools = TestQmgrTemplate;
    tools.actions = actions;
    DialogWords* d = MakeDialog(&tools, location);
    EXPECT_EQ(PCFDoCommand(d, 0, 641, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(PCFDoCommand(d, 0, 600, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(FakeCount("PCFDialogDialog"), 1);
    EXPECT_EQ(FakeCount("ShowPutDialog(QM1"), 1);
    // A list's put opens for the queue of the selected line, and with nothing selected without
    // a queue: the command always answers.
    HWND list = CreateWindowA("LISTBOX", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("APP.QUEUE"));
    // The value only has to be non-zero to count as an entry. It is not the address of a real
    // record, and the queue name comes from RoadFakes.selectedQueue.
    SendMessageA(list, LB_SETITEMDATA, 0, 0x1000); // the line's entry
    d->listWindow = list;
    d->listPane = d->window;
    RoadFakes.selectedQueue = "APP.QUEUE";
    EXPECT_EQ(PCFDoCommand(d, 0, 641, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    EXPECT_EQ(FakeCount("ShowPutDialog(QM1,APP.QUEUE)"), 1);
    RoadFakes.selectedQueue.clear();
    EXPECT_EQ(PCFDoCommand(d, 0, 641, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0);
    // The closing bracket leaves out the call that named APP.QUEUE. The two counted are the put
    // before the list existed and this one with nothing selected.
    EXPECT_EQ(FakeCount("ShowPutDialog(QM1)"), 2);
    // The dialog lets go of the list before the window is destroyed, so it does not keep a dead
    // handle.
    d->listWindow = nullptr;
    DestroyWindow(list);
    EXPECT_EQ(PendingCount(), 0);
    EXPECT_EQ(PCFDoCommand(d, 0, 999, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr), 0)
        << "an action the table lacks does nothing";
}

TEST_F(DispatchCommandTest, DeletingALocationTakesItsRequestsAway) {
    Location l2 = MakeLocation("QM2");
    Location* other = AddLocation(&l2);
    ASSERT_EQ(CSSemQueueInit(&other->putRequests), 0);
    other->putState = LT_RUNNING;
    // The other location's request lies between the two that go, so the removal has to take both
    // the first and the last entry and leave the list headed by the middle one.
    for (Location* l : {location, other, location})
        ASSERT_EQ(InquireQmgr(l, 0), 0);
    CSLock(CS_LOCK_REPLIES);
    // The caller holds lock 5 for the whole removal, as the walk frees entries of the shared
    // pending list.
    FreeLocationRequests(location);
    CSUnlock(CS_LOCK_REPLIES);
    ASSERT_EQ(PendingCount(), 1);
    EXPECT_EQ(reinterpret_cast<PendingRequest*>(PendingRequests.first)->location, other);
    other->putState = 0;
}

} // namespace
