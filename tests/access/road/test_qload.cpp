// Load/unload jobs on the put thread against the recording fake, with the copy loop faked:
// which queues are opened with which options (a table by the job's options, the context
// compared as one value), the jobs refused before anything is opened, the output file that
// exists, the texts reported, and everything closed afterwards.
#include "fakejx.h"
#include "roadfakes.h"

#include "cs.h"
#include "putreq.h"
#include "qload.h"
#include "accesshooks.h"
#include "csmessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReplyTexts;

// A status text arrives as an allocated string that belongs to the receiver, so it is copied and
// then freed with CSFreeMem. Tests read ReplyTexts right after Run with no message loop of their
// own between, so the text has to arrive while the job runs.
LRESULT CALLBACK CollectText(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == UM_STATUS_TEXT) {
        ReplyTexts.push_back(reinterpret_cast<const char*>(lp));
        CSFreeMem(reinterpret_cast<void*>(lp));
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

class LoadJobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        RoadFakeReset();
        fake.Reset();
        fake.DefineQueue("APP.A");
        fake.DefineQueue("APP.B");
        JXLONG cc, rc;
        FakeQmgr::Table.JXCONN("QM1", &hconn, &cc, &rc);
        fake.ClearLog();
        ReplyTexts.clear();
        window = RoadMessageWindow("LoadJobReply", CollectText);
        char dir[MAX_PATH];
        GetTempPathA(sizeof(dir), dir);
        // The process id keeps two test runs at the same time off each other's file, and the
        // delete lets each test start without one.
        path = std::string(dir) + "qload-" + std::to_string(GetCurrentProcessId()) + ".trn";
        DeleteFileA(path.c_str());
    }
    void TearDown() override {
        DestroyWindow(window);
        DeleteFileA(path.c_str());
        FakeReset();
    }
    TrunoParms Job(const char* in, const char* out, JXLONG options) {
        TrunoParms job;
        memset(&job, 0, sizeof(job));
        // After the zero fill the handles need -1, the value used here for not open. The file
        // names stay empty until a test fills one in.
        job.inputHobj = job.outputHobj = -1;
        job.api = &FakeQmgr::Table;
        job.hconn = hconn;
        job.options = options;
        strcpy(job.inputQueue, in);
        strcpy(job.outputQueue, out);
        return job;
    }
    // Takes the job by value: whatever the run changes in it stays in the copy, so a test can run
    // the same job a second time.
    int Run(TrunoParms job) {
        LocationRequest request = {};
        request.type = LRQ_LOAD;
        request.replyWindow = window;
        return LoadQueueMessages(&job, &request);
    }
    std::vector<std::string> Opens() {
        std::vector<std::string> opens;
        for (const std::string& call : fake.Log())
            if (call.rfind("OPEN(", 0) == 0) opens.push_back(call);
        return opens;
    }
    FakeQmgr& fake = FakeQmgr::Get();
    JXHCONN hconn = -1;
    HWND window = nullptr;
    std::string path;
};

TEST_F(LoadJobTest, QueuesOpenWithTheOptionsOfTheJob) {
    // The source is opened to browse (0x8), to get (0x2) or for both (0xA); passing context adds
    // 0x80 to it. The target is opened for output (0x10) with at most one context bit: 0x800 set
    // all, 0x400 set identity, 0x200 pass all or 0x100 pass identity. The 0x400 in the job's
    // options is not the open option of that value: it asks for set all and gives 0x810.
    struct Case {
        const char* what;
        JXLONG options;
        std::vector<std::string> opens;
    } cases[] = {
        {"browse, set all", 0x400, {"OPEN(APP.A,0x8)", "OPEN(APP.B,0x810)"}},
        {"get", 0x400 | TRUNO_MOVE, {"OPEN(APP.A,0x2)", "OPEN(APP.B,0x810)"}},
        {"get under a browse cursor",
         0x400 | TRUNO_MOVE | TRUNO_BROWSE_FIRST,
         {"OPEN(APP.A,0xA)", "OPEN(APP.B,0x810)"}},
        {"pass all",
         TRUNO_CONTEXT_PASS_ALL | TRUNO_MOVE,
         {"OPEN(APP.A,0x82)", "OPEN(APP.B,0x210)"}},
        {"pass identity",
         TRUNO_CONTEXT_PASS_IDENTITY | TRUNO_MOVE,
         {"OPEN(APP.A,0x82)", "OPEN(APP.B,0x110)"}},
        {"set identity", TRUNO_CONTEXT_SET_IDENTITY, {"OPEN(APP.A,0x8)", "OPEN(APP.B,0x410)"}},
        {"default context", TRUNO_CONTEXT_DEFAULT, {"OPEN(APP.A,0x8)", "OPEN(APP.B,0x10)"}},
        {"no context is not set identity",
         TRUNO_CONTEXT_NONE,
         {"OPEN(APP.A,0x8)", "OPEN(APP.B,0x10)"}},
    };
    for (const Case& c : cases) {
        fake.ClearLog();
        FakeCalls.clear();
        EXPECT_EQ(Run(Job("APP.A", "APP.B", c.options)), 0) << c.what;
        EXPECT_EQ(Opens(), c.opens) << c.what;
        // The places in the logged call show what the copy loop was given, here a queue for input
        // and a queue for output. A job that writes to a file instead logs Q--F.
        EXPECT_EQ(FakeCount("TrunoRun(-,QQ--)"), 1) << c.what;
        EXPECT_EQ(fake.Count("CLOSE(APP.A)"), 1) << c.what;
        EXPECT_EQ(fake.Count("CLOSE(APP.B)"), 1) << c.what;
    }
}

TEST_F(LoadJobTest, JobsRefusedBeforeAnythingIsOpened) {
    // Equal names return 0 although nothing is copied, so only the text tells the operator. The
    // two jobs that pass context lack TRUNO_MOVE and would browse; they return a reason as well as
    // a text.
    EXPECT_EQ(Run(Job("APP.A", "APP.A", TRUNO_MOVE)), 0);
    EXPECT_EQ(Run(Job("APP.A", "APP.B", TRUNO_CONTEXT_PASS_ALL)), JXRC_CONTEXT_NOT_AVAILABLE);
    EXPECT_EQ(Run(Job("APP.A", "APP.B", TRUNO_CONTEXT_PASS_IDENTITY)), JXRC_CONTEXT_NOT_AVAILABLE);
    EXPECT_EQ(ReplyTexts, (std::vector<std::string>{
                              "Queue names must be different",
                              "To pass context you must GET the source message not browse",
                              "To pass context you must GET the source message not browse",
                          }));
    EXPECT_TRUE(Opens().empty());
    EXPECT_EQ(FakeCount("TrunoRun"), 0);
}

TEST_F(LoadJobTest, AFailedOpenIsReportedAndWhatWasOpenedIsClosed) {
    // The source is opened before the target, so it is already open when the target fails and must
    // be closed again.
    fake.openFailures["APP.B"] = JXRC_UNKNOWN_OBJECT_NAME;
    EXPECT_EQ(Run(Job("APP.A", "APP.B", 0x400)), JXRC_UNKNOWN_OBJECT_NAME);
    EXPECT_EQ(ReplyTexts, (std::vector<std::string>{
                              "JXOPEN on object APP.B returned 2085 Unknown object name.."}));
    EXPECT_EQ(fake.Count("CLOSE(APP.A)"), 1);
    EXPECT_EQ(fake.Count("CLOSE(APP.B)"), 0) << "a queue never opened is not closed";
    EXPECT_EQ(FakeCount("TrunoRun"), 0);
}

TEST_F(LoadJobTest, AnOutputFileThatExistsIsReplacedOnlyWithOverwrite) {
    FILE* f = fopen(path.c_str(), "wb");
    fputs("keep me", f);
    fclose(f);
    TrunoParms job = Job("APP.A", "", 0x400);
    strcpy(job.outputFile, path.c_str());
    // The source queue is open by the time the file is found to exist, which is why one close is
    // expected below.
    EXPECT_EQ(Run(job), JXRC_FILE_SYSTEM_ERROR);
    ASSERT_EQ(ReplyTexts.size(), 1u);
    EXPECT_EQ(ReplyTexts[0], "File '" + path + "' exists - specify overwrite");
    EXPECT_EQ(FakeCount("TrunoRun"), 0);
    f = fopen(path.c_str(), "rb");
    char text[20] = "";
    fgets(text, sizeof(text), f);
    fclose(f);
    EXPECT_STREQ(text, "keep me") << "nothing is written, nobody is asked";
    EXPECT_EQ(fake.Count("CLOSE(APP.A)"), 1);

    job.options |= TRUNO_OVERWRITE;
    EXPECT_EQ(Run(job), 0);
    EXPECT_EQ(FakeCount("TrunoRun(-,Q--F)"), 1);
}

TEST_F(LoadJobTest, AJobTheEngineRefusesOpensNothingAndKeepsAnExistingOutputFile) {
    FILE* f = fopen(path.c_str(), "wb");
    fputs("keep me", f);
    fclose(f);
    RoadFakes.trunoCheckResult = JXRC_OPTIONS_ERROR;
    RoadFakes.trunoCheckText = "Display options require an output file";
    // The job asks for overwrite, so if the output file were opened before the engine's check, its
    // contents would be gone although the job never runs.
    TrunoParms job = Job("APP.A", "APP.B", TRUNO_OVERWRITE | TRUNO_MOVE);
    strcpy(job.outputFile, path.c_str());
    EXPECT_EQ(Run(job), JXRC_OPTIONS_ERROR);
    EXPECT_EQ(ReplyTexts, std::vector<std::string>{"Display options require an output file"});
    EXPECT_TRUE(Opens().empty());
    EXPECT_EQ(FakeCount("TrunoRun"), 0);
    f = fopen(path.c_str(), "rb");
    char text[20] = "";
    fgets(text, sizeof(text), f);
    fclose(f);
    EXPECT_STREQ(text, "keep me") << "overwrite empties the file only for a job that runs";
}

TEST_F(LoadJobTest, FilesThatCannotBeOpened) {
    TrunoParms job = Job("", "APP.B", 0x400);
    strcpy(job.inputFile, (path + ".missing").c_str());
    EXPECT_EQ(Run(job), JXRC_FILE_SYSTEM_ERROR);
    // Job starts again from zeroes, so the input file of the first case does not carry over.
    // Opening for write can create a missing file but not a missing directory, which makes this
    // path fail.
    job = Job("APP.A", "", 0x400);
    strcpy(job.outputFile, "Z:\\no\\such\\directory\\out.trn");
    EXPECT_EQ(Run(job), JXRC_FILE_SYSTEM_ERROR);
    EXPECT_EQ(ReplyTexts, (std::vector<std::string>{
                              "Can not open input file '" + path + ".missing'",
                              "Can not open output file 'Z:\\no\\such\\directory\\out.trn'",
                          }));
    EXPECT_EQ(FakeCount("TrunoRun"), 0);
}

TEST_F(LoadJobTest, TheOutcomeOfTheRun) {
    // One message is reported as Message, while Bytes stays plural. 3000000000 is above
    // 2147483647, so a byte count cut to 32 bits would show up in the text. When the run fails,
    // its own text takes the place of the Completed line, even though 2 messages were counted.
    struct Case {
        int result;
        const char* error;
        int messages;
        long long bytes;
        const char* text;
    } cases[] = {
        {0, "", 1, 5, "Completed: 1 Message (5 Bytes) written"},
        {0, "", 3, 3000000000LL, "Completed: 3 Messages (3000000000 Bytes) written"},
        {0, "", 0, 0, "Completed: 0 Messages (0 Bytes) written"},
        {2053, "JXPUT(APP.B) failed RC(2053) Queue full.", 2, 10,
         "JXPUT(APP.B) failed RC(2053) Queue full."},
    };
    for (const Case& c : cases) {
        ReplyTexts.clear();
        RoadFakes.trunoResult = c.result;
        RoadFakes.trunoText = c.error;
        RoadFakes.trunoMessages = c.messages;
        RoadFakes.trunoBytes = c.bytes;
        EXPECT_EQ(Run(Job("APP.A", "APP.B", 0x400)), c.result);
        EXPECT_EQ(ReplyTexts, std::vector<std::string>{c.text});
    }
}

} // namespace
