// The background worker: its debounce as a table of request sequences run on a clock of the
// test's (the number and the times of the analyses they give), the search's quiet time and its
// hand-over, a worker that cannot start, and the re-link under lock 1.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cs.h"
#include "accesshooks.h"
#include "netanalysis.h"
#include "networker.h"
#include "prf.h"
#include "putreq.h"
#include "shell.h"
#include "winharness.h"

namespace {

// The clock begins well above zero. The tables give times relative to this, and Analyse subtracts
// it again before noting a time.
constexpr DWORD START = 1000000;

// The worker's world on the test's clock: requests arrive at given times, the search changes
// at given times (as the window hands it over), and every analysis is noted with its time.
class ClockHost : public AnalyserHost {
  public:
    // Here the time is absolute on the test's clock; the table test adds START to its relative
    // times before queuing them.
    struct Arrival {
        DWORD at;
        int32_t type;
        uint32_t flags = 0;
        int32_t count = 0;
    };
    // Kept in order of time, because Take looks at the front entry only.
    std::deque<Arrival> arrivals;
    std::vector<DWORD> searchChanges; // times, in order
    std::vector<DWORD> analyses;
    std::vector<int> lockDepthsWhilePausing;
    int commands = 0;
    // Called with the number of the analysis, counted from 1, after its time has been noted.
    std::function<void(int)> duringAnalysis;
    // Moves only in Take and Pause, so an analysis takes no time on this clock.
    DWORD now = START;

    // Plays the queue's timed take without sleeping: the clock jumps to the next arrival or search
    // change, or to the end of the timeout if that comes first. With a 20 ms timeout at 1000000
    // and the next arrival at 1000100, it returns a timeout with the clock at 1000020.
    int Take(DWORD timeout, LocationRequest* r, void** block) override {
        *block = nullptr;
        DWORD until = now + timeout;
        for (;;) {
            // Changes that are due come first, since one of them may insert a request that has to
            // be taken in this same round.
            Apply(now);
            if (!arrivals.empty() && arrivals.front().at <= now) break;
            // UINT32_MAX stands for nothing more to come.
            DWORD next = arrivals.empty() ? UINT32_MAX : arrivals.front().at;
            if (!searchChanges.empty() && searchChanges.front() < next) next = searchChanges.front();
            // Only an idle wait ends the run. When the loop waits for a shorter time with nothing
            // left to arrive, it must get its timeout, or the analysis it is waiting to start
            // would never run.
            if (next == UINT32_MAX && timeout == AR_IDLE_WAIT_MS) return CS_SEMQUEUE_FAILED; // the end
            // An event exactly at the deadline is still delivered, because only a later one gives
            // a timeout.
            if (next == UINT32_MAX || next > until) {
                now = until;
                Apply(now);
                return CS_SEMQUEUE_TIMEOUT;
            }
            now = next;
        }
        // Cleared so that the fields an Arrival does not carry, such as the names, reach the loop
        // as zero.
        memset(r, 0, sizeof(*r));
        r->type = arrivals.front().type;
        r->flags = arrivals.front().flags;
        r->count = arrivals.front().count;
        arrivals.pop_front();
        return CS_SEMQUEUE_TAKEN;
    }
    DWORD Ticks() override { return now; }
    // Notes the lock depth for the typing test, then moves the clock and applies the changes that
    // fell within the pause, so the caller sees their newer tick when it looks again.
    void Pause(DWORD ms) override {
        lockDepthsWhilePausing.push_back(CSLockDepth(CS_LOCK_NETWORK));
        now += ms;
        Apply(now);
    }
    void Command(const LocationRequest&, void*) override { commands++; }
    void Analyse() override {
        analyses.push_back(now - START);
        if (duringAnalysis) duringAnalysis(static_cast<int>(analyses.size()));
    }
    // Does nothing, so the re-link row of the table shows only that no analysis follows.
    void Relink(const LocationRequest&) override {}

    // A change of the search at this moment, handed over as the window does.
    void ChangeSearch(DWORD at) {
        // Stored before the test below, so a change renews the tick even when it queues no request
        // of its own.
        InterlockedExchange(&SearchChangeTick, static_cast<LONG>(at));
        // At most one hand-over is outstanding: while the worker has not taken the last one, a
        // further change adds no request.
        if (SearchChangeCount - SearchTakenCount > 0) return;
        LONG count = InterlockedIncrement(&SearchChangeCount);
        Arrival a = {at, AR_ANALYSE_SOON, AR_SEARCH_REQUEST, count};
        // Goes in behind entries of the same or an earlier time, which keeps the deque sorted and
        // equal times in order of arrival.
        auto it = arrivals.begin();
        while (it != arrivals.end() && it->at <= at)
            ++it;
        arrivals.insert(it, a);
    }

  private:
    void Apply(DWORD upTo) {
        while (!searchChanges.empty() && searchChanges.front() <= upTo) {
            DWORD at = searchChanges.front();
            // Taken off the list before it is handed over, so each change is applied once.
            searchChanges.erase(searchChanges.begin());
            ChangeSearch(at);
        }
    }
};

class AnalyserTiming : public ::testing::Test {
  protected:
    void SetUp() override {
        savedDelay = Profile.sdelay;
        // A fixed quiet time, on which the expected times of the search tests rest: 500 + 250 =
        // 750.
        Profile.sdelay = 250;
        // Both counts must start equal. A difference left by an earlier test would look like an
        // outstanding request and ChangeSearch would queue nothing.
        SearchChangeCount = 0;
        SearchTakenCount = 0;
        SearchChangeTick = 0;
    }
    // Frees the searches a run left in the globals and clears the pointers, so that the next test
    // neither uses nor frees them again.
    void TearDown() override {
        Profile.sdelay = savedDelay;
        if (ActiveSearch) CSFreeMem(ActiveSearch);
        ActiveSearch = nullptr;
        if (PendingSearch) CSFreeMem(PendingSearch);
        PendingSearch = nullptr;
    }
    int32_t savedDelay = 0;
};

struct TimingCase {
    const char* name;
    std::vector<ClockHost::Arrival> requests; // times from the start
    std::vector<DWORD> analyses;              // times from the start
    int commands;
};

TEST_F(AnalyserTiming, RequestSequencesGiveTheirAnalyses) {
    // The last request decides both kind and wait: 1000 ms for AR_ANALYSE, 20 ms for
    // AR_ANALYSE_SOON. A request at 0 and a soon one at 10 give 30; soon requests at 0, 10 and 25
    // give a single analysis at 45. A command is carried out meanwhile without moving the time.
    const TimingCase cases[] = {
        {"one request waits its quiet time", {{0, AR_ANALYSE}}, {1000}, 0},
        {"two requests 500 ms apart give one analysis after the second",
         {{0, AR_ANALYSE}, {500, AR_ANALYSE}}, {1500}, 0},
        {"a soon request after a later one analyses soon", {{0, AR_ANALYSE}, {10, AR_ANALYSE_SOON}}, {30}, 0},
        {"a later request after a soon one waits 1000 ms", {{0, AR_ANALYSE_SOON}, {10, AR_ANALYSE}}, {1010}, 0},
        {"a command while armed keeps the wait", {{0, AR_ANALYSE}, {500, AR_COMMAND}}, {1500}, 1},
        {"a burst of soon requests gives one", {{0, 4}, {10, 4}, {25, 4}}, {45}, 0},
        {"requests apart give one each", {{0, 4}, {100, 4}}, {20, 120}, 0},
        {"a command alone analyses nothing", {{0, AR_COMMAND}}, {}, 1},
        {"a re-link or an unknown request neither", {{0, AR_RELINK}, {5, 99}}, {}, 0},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClockHost host;
        for (ClockHost::Arrival a : c.requests) {
            a.at += START;
            host.arrivals.push_back(a);
        }
        // Runs on the test's own thread and returns once Take reports the end.
        AnalyserLoop(&host);
        EXPECT_EQ(host.analyses, c.analyses);
        EXPECT_EQ(host.commands, c.commands);
    }
}

TEST_F(AnalyserTiming, TypingWaitsForTheSearchToBeQuietWithoutLock1) {
    ClockHost host;
    // Six changes 100 ms apart, each within the 250 ms quiet time of the one before, so the wait
    // begins anew until the last at 500.
    for (DWORD t = 0; t <= 500; t += 100)
        host.searchChanges.push_back(START + t);
    AnalyserLoop(&host);
    // One analysis, "sdelay" after the last keystroke; the waits held no lock 1.
    EXPECT_EQ(host.analyses, std::vector<DWORD>{750});
    ASSERT_FALSE(host.lockDepthsWhilePausing.empty());
    for (int depth : host.lockDepthsWhilePausing)
        EXPECT_EQ(depth, 0);
    // Equal counts mean that no hand-over is left outstanding, so the next change would queue a
    // request again.
    EXPECT_EQ(SearchTakenCount, SearchChangeCount);
}

TEST_F(AnalyserTiming, AChangeDuringAnAnalysisGivesExactlyOneMoreRun) {
    ClockHost host;
    host.searchChanges.push_back(START);
    host.duringAnalysis = [&](int n) {
        // Only the first run makes a change; one in every run would keep the loop going for ever.
        if (n == 1) host.ChangeSearch(host.now);
    };
    AnalyserLoop(&host);
    ASSERT_EQ(host.analyses.size(), 2u);
    // The clock stands still during an analysis, so the change carries the first run's time and
    // the second follows after exactly the quiet time.
    EXPECT_EQ(host.analyses[1], host.analyses[0] + 250);
}

// A queue of the worker's without its thread: requests are put and looked at by the test.
class WorkerQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        // A real worker would take the requests from the same queue before the test could look at
        // them.
        ASSERT_FALSE(ProgramState & PROGRAM_WORKER_RUNNING);
        ASSERT_EQ(CSSemQueueInit(&AnalyserQueue), 0);
        // Set by hand, since requests are queued only while this bit says that a worker runs.
        __atomic_or_fetch(&ProgramState, PROGRAM_WORKER_RUNNING, __ATOMIC_SEQ_CST);
        SearchChangeCount = 0;
        SearchTakenCount = 0;
    }
    void TearDown() override {
        // The bit goes before the queue does, so that nothing is put into a queue already ended.
        __atomic_and_fetch(&ProgramState, static_cast<uint16_t>(~PROGRAM_WORKER_RUNNING),
                           __ATOMIC_SEQ_CST);
        CSSemQueueTerm(&AnalyserQueue);
        if (PendingSearch) CSFreeMem(PendingSearch);
        PendingSearch = nullptr;
    }
    bool TakeOne(LocationRequest* r) {
        void* block = nullptr;
        // A timeout of 0 makes an empty queue return at once, which lets the callers drain it in a
        // loop.
        return CSSemQueueTake(&AnalyserQueue, 0, r, sizeof(*r), &block, nullptr) == CS_SEMQUEUE_TAKEN;
    }
};

TEST_F(WorkerQueue, AHandOverThatCannotBeQueuedAsksAgainNextTime) {
    LocationRequest filler = {};
    filler.type = AR_COMMAND;
    // Puts entries until the queue refuses one, so the hand-over that follows finds no room.
    while (CSSemQueuePut(&AnalyserQueue, sizeof(filler), &filler, nullptr) == 0) {
    }
    VerifyHandOverSearch(nullptr, 100);
    EXPECT_EQ(SearchChangeCount, 0) << "the lost request is not counted as outstanding";
    LocationRequest r;
    // Taking one filler makes room for exactly the one request of the second hand-over.
    ASSERT_TRUE(TakeOne(&r));
    VerifyHandOverSearch(nullptr, 200);
    EXPECT_EQ(SearchChangeCount, 1);
    // The request is the newest entry: take the fillers first.
    bool found = false;
    // Overwritten for each entry, so after the loop it tells of the last one only, which is the
    // newest.
    while (TakeOne(&r))
        found = r.type == AR_ANALYSE_SOON && (r.flags & AR_SEARCH_REQUEST) && r.count == 1;
    EXPECT_TRUE(found);
    EXPECT_EQ(SearchChangeTick, 200);
}

TEST_F(WorkerQueue, RequestsFollowThePreferenceAndTheirType) {
    uint32_t saved = AppOptions.po;
    AppOptions.po &= ~PO_AUTO_ANALYSE;
    // The first argument chooses the soon kind and the second asks for an analysis even when the
    // preference is off: (0, 0) queues nothing here, (0, 1) queues AR_ANALYSE. Both return 0, so
    // only the queue tells them apart.
    EXPECT_EQ(RequestNetworkAnalysis(0, 0), 0);
    LocationRequest r;
    EXPECT_FALSE(TakeOne(&r)) << "nothing without Auto-Analyse Network";
    EXPECT_EQ(RequestNetworkAnalysis(0, 1), 0);
    ASSERT_TRUE(TakeOne(&r));
    EXPECT_EQ(r.type, AR_ANALYSE);
    AppOptions.po |= PO_AUTO_ANALYSE;
    EXPECT_EQ(RequestNetworkAnalysis(1, 0), 0);
    ASSERT_TRUE(TakeOne(&r));
    EXPECT_EQ(r.type, AR_ANALYSE_SOON);
    // A local record is enough, as the request carries copies of the two names; the monitor queue
    // arrives as the request's queueName.
    Location l = {};
    strcpy(l.qmName, "QMA");
    strcpy(l.monitorQueue, "TARVO");
    EXPECT_EQ(RequestChannelAnalysis(&l), 0);
    ASSERT_TRUE(TakeOne(&r));
    EXPECT_EQ(r.type, AR_RELINK);
    EXPECT_STREQ(r.qmName, "QMA") << "the location goes by its key";
    EXPECT_STREQ(r.queueName, "TARVO");
    AppOptions.po = saved;
}

// A worker that cannot start: nothing is queued for it, and the commands without a location
// are refused rather than left unanswered.
TEST(WorkerStart, AWorkerThatCannotStartLeavesItsBitClearAndRefusesRequests) {
    AnalyserStarters saved = AnalyserStart;
    // Each row makes one of the two start steps fail. The thread row keeps the real queue set-up,
    // so there the start has something to undo.
    struct Failure {
        const char* name;
        AnalyserStarters starters;
    } failures[] = {
        {"semaphore", {[](SemQueue*) { SetLastError(ERROR_NOT_ENOUGH_MEMORY); return 8; },
                       saved.startThread}},
        {"thread", {saved.initQueue, [](LPTHREAD_START_ROUTINE, void*) -> HANDLE {
                        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                        return nullptr;
                    }}},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        AnalyserStart = f.starters;
        EXPECT_NE(StartAnalyserThread(), 0u);
        EXPECT_FALSE(ProgramState & PROGRAM_WORKER_RUNNING);
        EXPECT_NE(std::string(AnalyserStartFailure()).find("could not be started"), std::string::npos);
        // In the thread row the queue had already been set up, so a null semaphore shows that the
        // failed start took it down again.
        EXPECT_EQ(AnalyserQueue.semaphore, nullptr);
        // An analysis request without a worker is dropped and reported as 0, unlike the command
        // below, whose sender would wait for a reply.
        EXPECT_EQ(RequestNetworkAnalysis(1, 1), 0);
        EXPECT_EQ(StopAnalyserThread(), 0);
        char command[40] = {};
        EXPECT_NE(QueuePutRequest(nullptr, nullptr, nullptr, 0, nullptr, command, sizeof(command)), 0)
            << "a command without a location is refused";
    }
    // The starters are global, and the next test needs the real ones to start a worker.
    AnalyserStart = saved;
}

TEST(WorkerStart, TheWorkerServesAndEnds) {
    ASSERT_EQ(StartAnalyserThread(), 0u);
    EXPECT_TRUE(ProgramState & PROGRAM_WORKER_RUNNING);
    EXPECT_EQ(StopAnalyserThread(), 0);
    // Stopping only asks the worker to end, so its bit is awaited for up to ten seconds while
    // messages are pumped.
    EXPECT_TRUE(winharness::PumpUntil([] { return !(ProgramState & PROGRAM_WORKER_RUNNING); }, 10000));
}

DWORD WINAPI RelinkThread(LPVOID done) {
    NetRelinkLocation("NOSUCH", "TARVO");
    // Set only once the re-link has returned, so a false value means it is still under way or
    // waiting.
    static_cast<std::atomic<bool>*>(done)->store(true);
    return 0;
}

// The re-link of one location runs under lock 1: while another thread holds it, it waits.
TEST(WorkerRelink, TheRelinkTakesLock1) {
    VerifyRecord record = {};
    CurrentVerifyWindow = &record;
    CSLock(CS_LOCK_NETWORK);
    std::atomic<bool> done{false};
    HANDLE thread = CreateThread(nullptr, 0, RelinkThread, &done, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // While lock 1 is held here the re-link cannot have run: it is still waiting.
    EXPECT_EQ(WaitForSingleObject(thread, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(done.load());
    CSUnlock(CS_LOCK_NETWORK);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(done.load());
    CloseHandle(thread);
    NetDropPosted();
    CurrentVerifyWindow = nullptr;
}

} // namespace
