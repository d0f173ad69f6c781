// The schedule and the job queue of the scheduled export, on an injected clock and a fake
// command path: file name templates, next due times, the quiet start, the time-out and the
// retry, the default objects first, late replies, and the target replaced only by a whole
// export.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autoexport.h"
#include "cs.h"
#include "cssettings.h"
#include "defobj.h"
#include "export.h"
#include "expjob.h"
#include "expjobfake.h"
#include "expsched.h"
#include "listtest.h"
#include "location.h"
#include "locsettings.h"
#include "pcfcmd.h"
#include "scratchdir.h"

namespace {

// Local time as seconds (the test run's zone is America/New_York).
int32_t Local(int year, int month, int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&t));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ExportSchedule, FileNameTemplates) {
    int32_t now = Local(2024, 3, 5, 14, 7);
    struct Row {
        const char* templ;
        const char* qm;
        const char* location;
        const char* expected;
    } rows[] = {
        {"defs_%y%m%d_%i3.jxs", "QM1", "L", "defs_2024Mar05_1.jxs"},
        {"%D %H:%M:%S %t", "QM1", "L", "Tue 14:07:00 14.07.00"},
        {"%q-%l", "QM1", "Loc", "QM1-Loc"},
        {"%q-%l", nullptr, nullptr, "-"},
        {"100%%%", "QM1", "L", "100%"},
        {"a%zb", "QM1", "L", "ab"},
    };
    for (const Row& r : rows) {
        int32_t counter = 0, cycle = -1;
        char out[EXPORT_NAME_LIMIT + 1];
        ASSERT_TRUE(ExportExpandFileName(r.templ, now, r.qm, r.location, &counter, &cycle, out));
        EXPECT_STREQ(out, r.expected) << r.templ;
    }
    // The counter cycles 1, 2, 3, 1.
    int32_t counter = 0, cycle = 0;
    std::vector<std::string> names;
    for (int i = 0; i < 4; ++i) {
        char out[EXPORT_NAME_LIMIT + 1];
        ASSERT_TRUE(ExportExpandFileName("n%i3", now, nullptr, nullptr, &counter, &cycle, out));
        names.push_back(out);
        ExportCountUp(&counter, cycle);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"n1", "n2", "n3", "n1"}));
    // A name longer than 259 characters is refused, not cut.
    std::string qm(48, 'Q');
    char out[EXPORT_NAME_LIMIT + 1];
    int32_t c = 0, n = 0;
    EXPECT_FALSE(ExportExpandFileName("%q%q%q%q%q%q", now, qm.c_str(), nullptr, &c, &n, out));
    EXPECT_TRUE(ExportExpandFileName("%q%q%q%q%q", now, qm.c_str(), nullptr, &c, &n, out));
}

TEST(ExportSchedule, NextDueTimes) {
    struct Row {
        const char* what;
        int32_t day, minutes, last, now, expected;
    } rows[] = {
        {"Monday 02:00 on Monday 03:00", 2, 120, 0, Local(2024, 3, 4, 3, 0), Local(2024, 3, 11, 2, 0)},
        {"Monday 02:00 on Sunday 23:00", 2, 120, 0, Local(2024, 3, 3, 23, 0), Local(2024, 3, 4, 2, 0)},
        {"Monday 02:00 after Monday's export", 2, 120, Local(2024, 3, 4, 2, 0),
         Local(2024, 3, 4, 2, 1), Local(2024, 3, 11, 2, 0)},
        {"every day 06:30 at 07:00", 8, 390, 0, Local(2024, 3, 4, 7, 0), Local(2024, 3, 5, 6, 30)},
        {"every day 06:30 at 05:00", 8, 390, 0, Local(2024, 3, 4, 5, 0), Local(2024, 3, 4, 6, 30)},
        {"60 minutes after 10:00", 0, 60, Local(2024, 3, 4, 10, 0), Local(2024, 3, 4, 10, 5),
         Local(2024, 3, 4, 11, 0)},
        {"60 minutes after 10:00, not running then", 0, 60, Local(2024, 3, 4, 10, 0),
         Local(2024, 3, 4, 13, 0), Local(2024, 3, 4, 13, 0)},
        {"an interval without an export yet", 0, 60, 0, Local(2024, 3, 4, 9, 0),
         Local(2024, 3, 4, 9, 0)},
        {"no schedule", 2, 0, 0, Local(2024, 3, 4, 9, 0), 0},
        // 10 March 2024 is the Sunday clocks go forward in America/New_York.
        {"Monday 02:00 across the change", 2, 120, 0, Local(2024, 3, 9, 12, 0),
         Local(2024, 3, 11, 2, 0)},
        {"every day 12:00 across the change", 8, 720, Local(2024, 3, 9, 12, 0),
         Local(2024, 3, 9, 12, 5), Local(2024, 3, 10, 12, 0)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ExportNextDue(r.day, r.minutes, r.last, r.now), r.expected) << r.what;
    time_t t = Local(2024, 3, 10, 12, 0);
    EXPECT_EQ(localtime(&t)->tm_hour, 12) << "the change keeps the hour";
}

TEST(ExportSchedule, WakeUpAndRetries) {
    EXPECT_EQ(ExportWakeCandidate(0, 1000, 0), 1000);
    EXPECT_EQ(ExportWakeCandidate(EXPORT_DONE, 1000, 50), 1000);
    EXPECT_EQ(ExportWakeCandidate(EXPORT_FAILED, 1000, 50), 650);
    EXPECT_EQ(ExportWakeCandidate(EXPORT_TIMED_OUT, 1000, 50), 650);
    EXPECT_EQ(ExportWakeCandidate(EXPORT_RUNNING | 2, 1000, 50), 0);
    EXPECT_TRUE(ExportJobDue(0, 1000, 0, 1000));
    EXPECT_FALSE(ExportJobDue(0, 1001, 0, 1000));
    EXPECT_FALSE(ExportJobDue(EXPORT_FAILED, 1000, 500, 1100));
    EXPECT_TRUE(ExportJobDue(EXPORT_FAILED, 1000, 500, 1101));
    EXPECT_FALSE(ExportJobDue(EXPORT_QUEUED, 1000, 0, 2000));
}

namespace {

// The clock of the job tests (their command path is expjobfake's).
int32_t Clock = 0;
// The export's requests still listed.
int ListedInquiries() {
    int n = 0;
    CSLock(CS_LOCK_REPLIES);
    for (CSListNode* node = PendingRequests.first; node; node = node->next)
        if (reinterpret_cast<PendingRequest*>(node)->callback == AutoExportReply) n++;
    CSUnlock(CS_LOCK_REPLIES);
    return n;
}
int32_t FakeClock() {
    return Clock;
}
BOOL WINAPI FailingMove(const char*, const char*) {
    return FALSE;
}

// The steps that put an export in place, in order: the file flushed to the disk, the move.
std::vector<std::string> PlacingSteps;
BOOL(WINAPI* RealMove)(const char*, const char*) = nullptr;
BOOL WINAPI WatchedFlush(HANDLE file) {
    PlacingSteps.push_back("flush");
    return FlushFileBuffers(file);
}
BOOL WINAPI WatchedMove(const char* from, const char* to) {
    PlacingSteps.push_back("move");
    return RealMove(from, to);
}

class ExportJobs : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeCommandPath(FakeClock);
        Clock = Local(2024, 3, 4, 10, 0);
        dir_ = TestScratchDir("expjob");
        target_ = dir_ + "defs.jxs";
        DeleteFileA(target_.c_str());
        Location l{};
        snprintf(l.qmName, sizeof(l.qmName), "QMJ");
        snprintf(l.monitorQueue, sizeof(l.monitorQueue), "TARVO");
        l.levelMask[0] = PCF_MASK_UNKNOWN_LOW;
        l.options = LO_AUTO_EXPORT;
        l.exportKinds = 0x2 | 0x20; // queues and namelists
        l.exportType = EXPORT_SCRIPT;
        l.exportDay = 0;
        l.exportTime = 60;
        snprintf(l.exportFile, sizeof(l.exportFile), "%s", target_.c_str());
        location_ = AddLocation(&l);
        ASSERT_NE(location_, nullptr);
        location_->levelMask[0] = PCF_MASK_UNKNOWN_LOW;
        location_->levelMask[1] = PCF_MASK_UNKNOWN_HIGH;
        AutoExportWakeTime(); // start-up is complete: the quiet period begins now
    }
    void TearDown() override {
        AutoExportReset();
        CSLock(CS_LOCK_REPLIES);
        FreeLocationRequests(location_);
        CSUnlock(CS_LOCK_REPLIES);
        ExportMoveFile = saveMove_;
        if (location_) DeleteLocation(location_, nullptr);
    }
    // One reply of the running inquiry, as the reply processing hands it on.
    void Reply(uint32_t sequence, const std::vector<uint8_t>* message, bool last, int error = 0) {
        FakeReply(sequence, message, last, error);
    }
    // Runs the queue's head job to its end: a queue, then nothing for the namelists.
    void AnswerAll() {
        ASSERT_EQ(SentInquiries.size(), 1u);
        std::vector<uint8_t> q = ReplyBuilder(13).String(2016, "APP.Q", 48).Int(20, 1)
                                     .String(2013, "app", 64).Message(true);
        Reply(SentInquiries[0].sequence, &q, true);
        ASSERT_EQ(SentInquiries.size(), 2u);
        Reply(SentInquiries[1].sequence, nullptr, true);
    }
    std::string dir_, target_;
    Location* location_ = nullptr;
    BOOL(WINAPI* saveMove_)(const char*, const char*) = ExportMoveFile;
};

} // namespace

// A job inquires one type after the other; the target appears only when it is complete.
TEST_F(ExportJobs, AJobWritesTheTargetWhenComplete) {
    AutoExportStart(location_);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_QUEUED));
    AutoExportRun(Clock);
    ASSERT_NO_FATAL_FAILURE();
    EXPECT_EQ(location_->exportState & EXPORT_STATE_BITS, static_cast<uint32_t>(EXPORT_RUNNING));
    ASSERT_EQ(SentInquiries.size(), 1u);
    std::vector<uint8_t> q = ReplyBuilder(13).String(2016, "APP.Q", 48).Int(20, 1)
                                 .String(2013, "app", 64).Message(true);
    Reply(SentInquiries[0].sequence, &q, true);
    EXPECT_EQ(GetFileAttributesA(target_.c_str()), INVALID_FILE_ATTRIBUTES) << "not yet";
    ASSERT_EQ(SentInquiries.size(), 2u);
    EXPECT_NE(SentInquiries[1].sequence, SentInquiries[0].sequence);
    Reply(SentInquiries[1].sequence, nullptr, true);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_DONE));
    EXPECT_EQ(location_->exportLastTime, Clock);
    std::string text = Read(target_);
    EXPECT_NE(text.find("* RT58 Export QM:QMJ on "), std::string::npos) << text;
    EXPECT_NE(text.find("DEFINE QLOCAL('APP.Q')"), std::string::npos) << text;
    EXPECT_EQ(AutoExportJobCount(), 0);
}

// Nothing is due in the first 300 seconds after start; then the schedule starts a job.
TEST_F(ExportJobs, NothingIsDueInTheFirstFiveMinutes) {
    location_->exportNextTime = Clock;
    Clock += 299;
    AutoExportCheck();
    EXPECT_EQ(AutoExportJobCount(), 0);
    Clock += 1;
    AutoExportCheck();
    EXPECT_EQ(AutoExportJobCount(), 1);
}

// A queue manager that does not answer within 30 seconds: the job times out, the old target
// stays, a late reply is passed over, and the job is tried again 600 seconds after its start.
TEST_F(ExportJobs, ATimedOutJobKeepsTheTargetAndIsRetried) {
    {
        std::ofstream old(target_, std::ios::binary);
        old << "previous";
    }
    int32_t start = Clock;
    AutoExportStart(location_);
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 1u);
    uint32_t first = SentInquiries[0].sequence;
    Clock += 29;
    AutoExportRun(Clock);
    EXPECT_EQ(location_->exportState & EXPORT_STATE_BITS, static_cast<uint32_t>(EXPORT_RUNNING));
    EXPECT_EQ(ListedInquiries(), 1);
    Clock += 1;
    AutoExportRun(Clock);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_TIMED_OUT));
    EXPECT_EQ(AutoExportJobCount(), 0);
    EXPECT_EQ(ListedInquiries(), 0) << "the ended job's inquiry is no longer waited for";
    std::vector<uint8_t> q = ReplyBuilder(13).String(2016, "LATE.Q", 48).Int(20, 1).Message(true);
    Reply(first, &q, true);
    EXPECT_EQ(Read(target_), "previous");
    EXPECT_EQ(GetFileAttributesA((target_ + "_tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(AutoExportWakeUp, start + 600);
    Clock = start + 600;
    location_->exportNextTime = start;
    Clock += 300;
    AutoExportCheck();
    EXPECT_EQ(AutoExportJobCount(), 1) << "600 seconds after the start";
    // The retry runs; the late reply of the job that timed out, arriving now, is not its.
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 2u);
    ASSERT_NE(SentInquiries[1].sequence, first);
    Reply(first, &q, true);
    EXPECT_EQ(location_->exportState & EXPORT_STATE_BITS, static_cast<uint32_t>(EXPORT_RUNNING));
    EXPECT_EQ(SentInquiries.size(), 2u) << "the late reply does not move the retry on";
    std::vector<uint8_t> own = ReplyBuilder(13).String(2016, "OWN.Q", 48).Int(20, 1).Message(true);
    Reply(SentInquiries[1].sequence, &own, true);
    ASSERT_EQ(SentInquiries.size(), 3u);
    Reply(SentInquiries[2].sequence, nullptr, true);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_DONE));
    std::string text = Read(target_);
    EXPECT_NE(text.find("DEFINE QLOCAL('OWN.Q')"), std::string::npos) << text;
    EXPECT_EQ(text.find("LATE.Q"), std::string::npos) << text;
}

// A job that needs the default objects before they are known starts their inquiry and times
// out; its retry, once they are known, goes through.
TEST_F(ExportJobs, TheDefaultObjectsComeFirst) {
    location_->options |= LO_EXPORT_DEFAULTS | LO_EXPORT_SYSTEM;
    AutoExportStart(location_);
    AutoExportRun(Clock);
    EXPECT_EQ(DefaultsAsked > 0, true);
    EXPECT_TRUE(SentInquiries.empty());
    Clock += 30;
    AutoExportRun(Clock);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_TIMED_OUT));
    location_->defaultsState = DEFAULTS_COMPLETE;
    AutoExportStart(location_);
    AutoExportRun(Clock);
    ASSERT_NO_FATAL_FAILURE(AnswerAll());
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_DONE));
}

// The export is on the disk before it takes the target's place, so that a stop of the machine
// at any moment leaves the target whole, the old export or the new.
TEST_F(ExportJobs, TheExportIsOnTheDiskBeforeItReplacesTheTarget) {
    {
        std::ofstream old(target_, std::ios::binary);
        old << "previous";
    }
    PlacingSteps.clear();
    RealMove = saveMove_;
    ExportMoveFile = WatchedMove;
    CSFlushFileStep = WatchedFlush;
    AutoExportStart(location_);
    AutoExportRun(Clock);
    ASSERT_NO_FATAL_FAILURE(AnswerAll());
    CSFlushFileStep = FlushFileBuffers;
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_DONE));
    EXPECT_EQ(PlacingSteps, (std::vector<std::string>{"flush", "move"}));
    EXPECT_NE(Read(target_).find("APP.Q"), std::string::npos) << Read(target_);
}

// An error reply, a failed move and a name too long each end the job without touching the
// target.
TEST_F(ExportJobs, FailuresKeepTheTarget) {
    {
        std::ofstream old(target_, std::ios::binary);
        old << "previous";
    }
    AutoExportStart(location_);
    AutoExportRun(Clock);
    std::vector<uint8_t> error = ReplyBuilder(13).Message(true, 3008);
    Reply(SentInquiries[0].sequence, &error, true, 1);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_FAILED));
    EXPECT_EQ(Read(target_), "previous");

    SentInquiries.clear();
    ExportMoveFile = FailingMove;
    AutoExportStart(location_);
    AutoExportRun(Clock);
    ASSERT_NO_FATAL_FAILURE(AnswerAll());
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_FAILED)) << "never done";
    EXPECT_EQ(Read(target_), "previous");
    ExportMoveFile = saveMove_;

    SentInquiries.clear();
    // A template that fits, expanding to a name that does not.
    std::string longName = dir_ + std::string(250 - dir_.size(), 'n') + "%y%y%y";
    snprintf(location_->exportFile, sizeof(location_->exportFile), "%s", longName.c_str());
    AutoExportStart(location_);
    AutoExportRun(Clock);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_CANNOT_OPEN));
    EXPECT_TRUE(SentInquiries.empty());
}

// A job with no object type to inquire (none chosen, or none the queue manager has) still
// writes a whole document: the header before the trailer.
TEST_F(ExportJobs, AJobWithNothingToInquireWritesAWholeDocument) {
    location_->exportKinds = 0;
    location_->exportType = EXPORT_XML;
    AutoExportStart(location_);
    AutoExportRun(Clock);
    EXPECT_TRUE(SentInquiries.empty());
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_DONE));
    std::string text = Read(target_);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QMGREXPORT Name='QMJ' Time='", 0),
              0u)
        << text;
    EXPECT_NE(text.find("</QMGREXPORT>\r\n"), std::string::npos) << text;
}

// A write that fails (a full disk, say) leaves the target as it was: the temporary file's
// errors are checked before it replaces the target.
TEST(ExportFiles, AFailedWriteKeepsTheTarget) {
    std::string dir = TestScratchDir("expfile");
    std::string target = dir + "kept.txt";
    {
        std::ofstream old(target, std::ios::binary);
        old << "previous";
    }
    ExportTempFile file;
    ASSERT_TRUE(ExportTempOpen(&file, target, false));
    fclose(file.file);
    file.file = fopen(file.temp.c_str(), "rb"); // every write to it now fails
    ASSERT_NE(file.file, nullptr);
    fwrite("new", 1, 3, file.file);
    EXPECT_FALSE(ExportTempClose(&file, true));
    EXPECT_EQ(Read(target), "previous");
    EXPECT_EQ(GetFileAttributesA(file.temp.c_str()), INVALID_FILE_ATTRIBUTES);
    // A whole write replaces it; an append starts from a copy of it.
    ASSERT_TRUE(ExportTempOpen(&file, target, true));
    fputs(" and more", file.file);
    EXPECT_TRUE(ExportTempClose(&file, true));
    EXPECT_EQ(Read(target), "previous and more");
}

// The kinds a job inquires for a location are those its settings window offers to export, for
// a mask not known yet and for the masks queue managers of each kind give their locations.
TEST_F(ExportJobs, AJobInquiresTheKindsTheSettingsOffer) {
    const struct {
        const char* title;
        uint32_t bit;
    } bits[] = {{"Queue Manager", 0x1}, {"Queue", 0x2},      {"Channel", 0x4},
                {"Process", 0x8},       {"Storage Class", 0x10}, {"Namelist", 0x20},
                {"Auth Info", 0x40},    {"Listener", 0x80},  {"Service", 0x100},
                {"CF Structure", 0x200}, {"Topic", 0x400},   {"Subscription", 0x800}};
    const struct {
        int32_t platform, level;
    } kinds[] = {{0, 0}, {11, 600}, {3, 710}, {1, 600}, {1, 701}, {4, 510}};
    for (const auto& k : kinds) {
        if (k.platform) {
            SetLocationLevel(k.level, location_, k.platform, 0);
        } else {
            location_->levelMask[0] = PCF_MASK_UNKNOWN_LOW;
            location_->levelMask[1] = PCF_MASK_UNKNOWN_HIGH;
        }
        SCOPED_TRACE(::testing::Message() << std::hex << location_->levelMask[0] << ":"
                                          << location_->levelMask[1]);
        uint32_t offered = 0, inquired = 0;
        for (size_t i = 0; i < EXPORT_KIND_COUNT; ++i)
            if (ExportKindApplies(ExportKindRows[i], location_->levelMask[0],
                                  location_->levelMask[1]))
                offered |= ExportKindRows[i].bit;
        location_->exportKinds = 0xFFF;
        SentInquiries.clear();
        AutoExportStart(location_);
        AutoExportRun(Clock);
        // Each inquiry answered with nothing asks the next kind, until the job is done.
        for (size_t asked = 0; asked < SentInquiries.size(); ++asked) {
            for (const auto& b : bits)
                if (strcmp(SentInquiries[asked].templ->title, b.title) == 0) inquired |= b.bit;
            Reply(SentInquiries[asked].sequence, nullptr, true);
        }
        EXPECT_EQ(AutoExportJobCount(), 0);
        EXPECT_EQ(inquired, offered) << std::hex << inquired << " against " << offered;
    }
}

// A schedule's export counts the objects a comment stands in for (a description of two lines
// has no script form) in the low bits of its state done.
TEST_F(ExportJobs, AScheduledJobCountsTheObjectsACommentStandsFor) {
    AutoExportStart(location_);
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 1u);
    std::vector<uint8_t> broken = ReplyBuilder(13).String(2016, "TWO.LINES", 48).Int(20, 1)
                                      .String(2013, "one\r\ntwo", 64).Message(true);
    Reply(SentInquiries[0].sequence, &broken, true);
    ASSERT_EQ(SentInquiries.size(), 2u);
    Reply(SentInquiries[1].sequence, nullptr, true);
    EXPECT_EQ(location_->exportState, static_cast<uint32_t>(EXPORT_DONE | 1));
    std::string text = Read(target_);
    EXPECT_NE(text.find("* QLOCAL('TWO.LINES') not written"), std::string::npos) << text;
    EXPECT_EQ(text.find("DEFINE QLOCAL('TWO.LINES')"), std::string::npos) << text;
}

namespace {

// What a window's export writes, and the UM_EXPORT_STATUS messages its window is sent.
struct WindowExport {
    std::string text;
    ExportJobResult result;
    HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
    WindowExport() {
        result.id = AutoExportNewId();
        result.out = {[](void* c, int, int lineEnd, int, const char* t, int32_t n, void*) {
                          auto* s = static_cast<std::string*>(c);
                          s->append(t, static_cast<size_t>(n));
                          if (lineEnd) *s += "\r\n";
                      },
                      &text, 0, nullptr};
    }
    ~WindowExport() { DestroyWindow(window); }
    // The ids the window has been told of since the last call.
    std::vector<LPARAM> Told() {
        std::vector<LPARAM> ids;
        MSG m;
        while (PeekMessageA(&m, window, UM_EXPORT_STATUS, UM_EXPORT_STATUS, PM_REMOVE))
            ids.push_back(m.lParam);
        return ids;
    }
    ExportJob Job(Location* location, const std::vector<std::string>& names) {
        ExportJob job;
        job.location = location;
        job.notify = window;
        job.type = EXPORT_SCRIPT;
        job.mask = 0x2;
        job.result = &result;
        job.names = names;
        return job;
    }
};

} // namespace

// A window's job inquires its kind with all attributes and writes the objects it names alone
// (never the program's own reply queue, a comment for one a script cannot hold) where its
// window says; it tells the window when it ends and leaves the location's schedule alone.
TEST_F(ExportJobs, AWindowsJobWritesTheObjectsItNamesAndTellsItsWindow) {
    snprintf(location_->openReplyQueue, sizeof(location_->openReplyQueue), "TARVO.ME.0001");
    WindowExport w;
    AutoExportQueue(w.Job(location_, {"APP.B", "APP.LINES", "TARVO.ME.0001"}));
    EXPECT_EQ(w.result.jobs, 1);
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 1u);
    EXPECT_STREQ(SentInquiries[0].templ->title, "Queue");
    uint32_t sequence = SentInquiries[0].sequence;
    for (const char* name : {"APP.A", "APP.B", "TARVO.ME.0001"}) {
        std::vector<uint8_t> q = ReplyBuilder(13).String(2016, name, 48).Int(20, 1).Int(15, 33)
                                     .Message(false);
        Reply(sequence, &q, false);
    }
    std::vector<uint8_t> lines = ReplyBuilder(13).String(2016, "APP.LINES", 48).Int(20, 1)
                                     .String(2013, "a\nb", 64).Message(true);
    Reply(sequence, &lines, true);
    EXPECT_EQ(SentInquiries.size(), 1u) << "one kind only";
    EXPECT_EQ(w.result.jobs, 0);
    EXPECT_EQ(w.result.status, static_cast<uint32_t>(EXPORT_DONE));
    EXPECT_EQ(w.result.written, 1);
    EXPECT_EQ(w.result.commented, 1);
    EXPECT_EQ(w.Told(), std::vector<LPARAM>{static_cast<LPARAM>(w.result.id)});
    EXPECT_NE(w.text.find("DEFINE QLOCAL('APP.B')"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("MAXDEPTH(33)"), std::string::npos) << w.text;
    EXPECT_NE(w.text.find("* QLOCAL('APP.LINES') not written"), std::string::npos) << w.text;
    for (const char* absent : {"APP.A", "TARVO.ME", "RT58 Export"})
        EXPECT_EQ(w.text.find(absent), std::string::npos) << absent << "\n" << w.text;
    EXPECT_EQ(location_->exportState, 0u);
    EXPECT_EQ(location_->exportLastTime, 0);
    EXPECT_EQ(GetFileAttributesA(target_.c_str()), INVALID_FILE_ATTRIBUTES);
    char text[300];
    AutoExportResultText(w.result, text, sizeof(text));
    EXPECT_STREQ(text, "1 object exported, 1 left out (a value holds a line end)");
}

// A window's job without an answer for 30 seconds ends timed out and says so; one its window
// cancels is dropped with its inquiry, and the next job runs.
TEST_F(ExportJobs, AWindowsJobTimesOutOrIsCancelled) {
    WindowExport late, gone;
    AutoExportQueue(late.Job(location_, {"APP.B"}));
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 1u);
    Clock += 30;
    AutoExportRun(Clock);
    EXPECT_EQ(late.result.status, static_cast<uint32_t>(EXPORT_TIMED_OUT));
    EXPECT_EQ(late.Told().size(), 1u);
    char text[300];
    AutoExportResultText(late.result, text, sizeof(text));
    EXPECT_STREQ(text, "No response from Command Server");
    EXPECT_EQ(ListedInquiries(), 0);

    AutoExportQueue(gone.Job(location_, {"APP.B"}));
    AutoExportStart(location_); // the schedule's, behind it
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 2u);
    EXPECT_EQ(ListedInquiries(), 1);
    AutoExportCancel(&gone.result);
    EXPECT_EQ(ListedInquiries(), 0);
    EXPECT_TRUE(gone.Told().empty()) << "a cancelled job tells nobody";
    EXPECT_EQ(AutoExportJobCount(), 1);
    AutoExportRun(Clock);
    ASSERT_EQ(SentInquiries.size(), 3u) << "the schedule's job runs next";
}
