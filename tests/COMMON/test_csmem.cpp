// Tracked memory, numbered locks, library loading and command start.
#include "cs.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks the tracked allocator, the locks and the process helpers through their results and the
// global state they leave. The allocation counters belong to the whole process, so the memory
// tests take a copy first and compare differences. The lock tests let threads meet through events
// or a shared flag and read the outcome once a signal or a join has settled it. Tests that change
// CSTrapFile or CSConfigDir save the old text and put it back, since other tests in the process
// share those globals.
TEST(TrackedMemory, ZeroBytesIsAUsableDistinctBlockCountedAs48) {
    CSMemStatsRec before = CSGetMemStats();
    void* a = CSGetMem(0);
    void* b = CSGetMem(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    CSMemStatsRec during = CSGetMemStats();
    // Each block counts its user bytes plus 48: twice 0 + 48 is 96.
    EXPECT_EQ(during.currentBytes - before.currentBytes, 96);
    EXPECT_EQ(during.liveBlocks - before.liveBlocks, 2);
    CSFreeMem(a);
    CSFreeMem(b);
}

TEST(TrackedMemory, StatisticsReturnAfterMatchedGetsAndFrees) {
    CSMemStatsRec before = CSGetMemStats();
    std::mt19937 rng(7);
    std::vector<std::pair<void*, size_t>> live;
    int gets = 0;
    int32_t highest = before.currentBytes;
    int32_t current = before.currentBytes;
    for (int step = 0; step < 5000; step++) {
        // About two steps in three allocate, so the set of live blocks grows. With none live the
        // step must allocate, as there is nothing to pick and rng() % 0 is undefined.
        if (live.empty() || rng() % 3) {
            size_t n = rng() % 2000;
            void* p = CSGetMem(n);
            ASSERT_NE(p, nullptr);
            memset(p, 0xAB, n); // the whole user area is writable
            live.push_back({p, n});
            gets++;
            // The model mirrors the tracker: 100 user bytes add 148, and the same amount goes when
            // the block is freed.
            current += static_cast<int32_t>(n + 48);
            if (current > highest) highest = current;
        } else {
            size_t i = rng() % live.size();
            CSFreeMem(live[i].first);
            current -= static_cast<int32_t>(live[i].second + 48);
            live.erase(live.begin() + i);
        }
    }
    for (auto& [p, n] : live) CSFreeMem(p);
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.currentBytes, before.currentBytes);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.allocations - before.allocations, gets);
    // The peak spans the life of the process, so an earlier test may have pushed it above what
    // this one reached.
    EXPECT_GE(after.peakBytes, highest);
}

TEST(TrackedMemory, SizesThatCannotCarryTheHeaderAreRefused) {
    CSMemStatsRec before = CSGetMemStats();
    // Adding 48 to these sizes wraps: SIZE_MAX - 47 comes to 0 and is the smallest size that does
    // so, and SIZE_MAX - 10 comes to 37. A block that small could not hold what was asked for.
    EXPECT_EQ(CSGetMem(SIZE_MAX), nullptr);
    EXPECT_EQ(CSGetMem(SIZE_MAX - 47), nullptr);
    EXPECT_EQ(CSGetMem(SIZE_MAX - 10), nullptr);
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.allocations, before.allocations);
}

TEST(TrackedMemory, ManyThreadsKeepTheStatisticsExact) {
    CSMemStatsRec before = CSGetMemStats();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([t] {
            std::vector<void*> blocks;
            for (int i = 0; i < 2000; i++) {
                // Sizes run from 0 to 103 across the threads. Each thread frees 667 blocks
                // straight away and keeps 1333 until its end, so gets and frees can overlap
                // between threads.
                blocks.push_back(CSGetMem(static_cast<size_t>(i % 97 + t)));
                if (i % 3 == 0) {
                    CSFreeMem(blocks.back());
                    blocks.pop_back();
                }
            }
            for (void* p : blocks) CSFreeMem(p);
        });
    for (auto& th : threads) th.join();
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.currentBytes, before.currentBytes);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.allocations - before.allocations, 8 * 2000);
}

TEST(TrackedMemory, CopiesTakenWhileThreadsAllocateAreCoherent) {
    // The threads only allocate while the copies are taken, so every copy must show no more
    // new live blocks than new allocations (a block is counted as handed out before it is
    // counted live), a peak at least the current bytes, and counters that never fall. A copy
    // that reads the live blocks after the allocations shows more live blocks than that.
    CSMemStatsRec before = CSGetMemStats();
    constexpr int kThreads = 6;
    constexpr int kBlocks = 20000;
    std::atomic<int> running{kThreads};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &running, &release] {
            std::vector<void*> blocks;
            for (int i = 0; i < kBlocks; i++)
                blocks.push_back(CSGetMem(static_cast<size_t>(i % 61 + t)));
            // Counted down before any free, and the frees wait for release: while the copies are
            // taken these threads give nothing back, which is what lets the check demand that
            // currentBytes does not fall.
            running--;
            while (!release) {
            }
            for (void* p : blocks)
                CSFreeMem(p);
        });
    CSMemStatsRec last = before;
    int incoherent = 0, copies = 0;
    // The second condition takes at least one copy even when the threads have finished before the
    // loop starts.
    while (running > 0 || copies == 0) {
        CSMemStatsRec now = CSGetMemStats();
        copies++;
        // Live blocks and allocations are measured from the start, and the falling counters
        // against the previous copy. 10 new live blocks beside 9 new allocations would be
        // incoherent.
        if (now.liveBlocks - before.liveBlocks > now.allocations - before.allocations ||
            now.peakBytes < now.currentBytes || now.allocations < last.allocations ||
            now.peakBytes < last.peakBytes || now.currentBytes < last.currentBytes)
            incoherent++;
        last = now;
    }
    release = true;
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(incoherent, 0) << "of " << copies << " copies";
    CSMemStatsRec after = CSGetMemStats();
    EXPECT_EQ(after.currentBytes, before.currentBytes);
    EXPECT_EQ(after.liveBlocks, before.liveBlocks);
    EXPECT_EQ(after.allocations - before.allocations, kThreads * kBlocks);
    EXPECT_GE(after.peakBytes, last.currentBytes);
}

TEST(NumberedLocks, RecursionHoldsOffASecondThreadUntilTheLastRelease) {
    // The other thread signals when it holds the lock. While this thread still holds it, that
    // signal must not come: each check waits for it a while and must time out. A lock that
    // works never lets the signal through early, so the outcome does not hang on the timing;
    // the time only bounds how long a broken one is given to show itself.
    HANDLE acquired = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both events are manual-reset, so a signal stays up for later waits. This one says that the
    // other thread is about to ask for the lock, so the waits below start when it is already on
    // its way there.
    HANDLE asking = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(acquired && asking);
    CSLock(3);
    CSLock(3);
    EXPECT_EQ(CSLockDepth(3), 2);
    std::thread other([&] {
        SetEvent(asking);
        CSLock(3);
        SetEvent(acquired);
        CSUnlock(3);
    });
    ASSERT_EQ(WaitForSingleObject(asking, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(acquired, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    CSUnlock(3);
    EXPECT_EQ(WaitForSingleObject(acquired, 100), static_cast<DWORD>(WAIT_TIMEOUT))
        << "one release of two must keep the lock";
    CSUnlock(3);
    EXPECT_EQ(WaitForSingleObject(acquired, 10000), WAIT_OBJECT_0) << "the last release frees it";
    other.join();
    EXPECT_EQ(CSLockDepth(3), 0);
    CloseHandle(acquired);
    CloseHandle(asking);
}

TEST(NumberedLocks, FirstTakesFromManyThreadsAtOnceStillExclude) {
    // Lock 7 is never used by the program, so this is its first take in the process.
    int counter = 0;
    // The threads spin on this flag and then go for the lock together, so several can meet in its
    // very first take.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++)
        threads.emplace_back([&] {
            while (!go) {
            }
            for (int i = 0; i < 20000; i++) {
                CSLock(7);
                // Read and write are two steps on a plain int, so two threads inside at once could
                // lose an increment and the total would fall below 160000.
                int seen = counter;
                counter = seen + 1;
                CSUnlock(7);
            }
        });
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 8 * 20000);
}

TEST(NumberedLocks, ReleaseByANonOwnerChangesNothingAndLeavesOneRecord) {
    std::string dir = MakeTempDir("trap");
    std::string saved = CSTrapFile;
    std::string trap = dir + "cstrap.txt";
    strcpy(CSTrapFile, trap.c_str());
    // A record from an earlier run must not be mistaken for this one's.
    DeleteFileA(trap.c_str());

    HANDLE held = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(held && done);
    std::thread holder([&] {
        CSLock(2);
        CSLock(2);
        SetEvent(held);
        WaitForSingleObject(done, INFINITE);
        EXPECT_EQ(CSLockDepth(2), 2);
        CSUnlock(2);
        CSUnlock(2);
    });
    ASSERT_EQ(WaitForSingleObject(held, 10000), WAIT_OBJECT_0);
    // This thread does not own lock 2; the holder does, at depth 2. The record is read before done
    // is set, so it cannot come from the holder's own releases.
    CSUnlock(2);
    std::string record = ReadWholeFile(trap.c_str());
    SetEvent(done);
    holder.join();
    CloseHandle(held);
    CloseHandle(done);

    EXPECT_NE(record.find("cstrap line "), std::string::npos);
    EXPECT_NE(record.find(" file csmem.cpp ("), std::string::npos) << record;
    EXPECT_NE(record.find(") value 2\n"), std::string::npos) << record;
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 1);
    strcpy(CSTrapFile, saved.c_str());
}

TEST(LibraryLoading, PathBuilding) {
    // The rows cover a separator added only when the directory lacks one, a null or empty
    // directory that leaves the name alone, and a name with a path of its own that wins over the
    // directory.
    struct Row {
        const char* name;
        const char* dir;
        const char* path;
    } rows[] = {
        {"jxm.dll", "C:\\jx\\bin", "C:\\jx\\bin\\jxm.dll"},
        {"jxm.dll", "C:\\jx\\bin\\", "C:\\jx\\bin\\jxm.dll"},
        {"jxm.dll", "", "jxm.dll"},
        {"jxm.dll", nullptr, "jxm.dll"},
        {"D:\\lib\\jxm.dll", "C:\\jx\\bin", "D:\\lib\\jxm.dll"},
        {"sub\\jxm.dll", "C:\\x", "sub\\jxm.dll"},
    };
    for (const Row& r : rows) {
        char path[500];
        ASSERT_TRUE(CSBuildLibraryPath(r.name, r.dir, path, sizeof(path)));
        EXPECT_STREQ(path, r.path);
    }
    // 495 + 1 separator + 7 for the name + 1 NUL makes 504, over the 500 available. The output
    // must be empty rather than a cut-off path.
    std::string longDir(495, 'a');
    char path[500];
    EXPECT_FALSE(CSBuildLibraryPath("jxm.dll", longDir.c_str(), path, sizeof(path)));
    EXPECT_STREQ(path, "");
}

TEST(LibraryLoading, LoadsByDirectoryAndReportsFailuresWithTheSystemCode) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof(system));
    HMODULE module = nullptr;
    EXPECT_EQ(CSLoadLibrary("version.dll", system, &module), 0u);
    EXPECT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "GetFileVersionInfoA"), nullptr);

    // An arbitrary non-null value shows whether a failed load writes to the output.
    HMODULE none = reinterpret_cast<HMODULE>(0x1234);
    DWORD rc = CSLoadLibrary("no-such-library-here.dll", system, &none);
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(none, reinterpret_cast<HMODULE>(0x1234)) << "a failed load leaves the output alone";

    // A path that cannot be built has its own code, told apart from a module that was not found.
    std::string longDir(600, 'a');
    EXPECT_EQ(CSLoadLibrary("x.dll", longDir.c_str(), &none),
              static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(RunCommand, EmptyAndUnstartableCommandsSayWhy) {
    // The message is allocated for the caller, who frees it with CSFreeMem.
    char* message = nullptr;
    EXPECT_EQ(CSRunCommand("", &message), 0);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "No command supplied");
    CSFreeMem(message);

    message = nullptr;
    EXPECT_EQ(CSRunCommand("c:\\no\\such\\program-here.exe", &message), 0);
    ASSERT_NE(message, nullptr);
    std::string text = message;
    EXPECT_EQ(text.rfind("Command failed RC(", 0), 0u) << text;
    size_t close = text.find(") ");
    ASSERT_NE(close, std::string::npos);
    int code = atoi(text.c_str() + strlen("Command failed RC("));
    EXPECT_GT(code, 0);
    EXPECT_GT(text.size(), close + 2) << "the system's text follows the code";
    CSFreeMem(message);
}

TEST(RunCommand, StartsWithoutWaiting) {
    std::string dir = MakeTempDir("run");
    std::string marker = dir + "ran.txt";
    DeleteFileA(marker.c_str());
    std::string line = "cmd /c echo ran > \"" + marker + "\"";
    // Starts non-null to show that a successful start clears it.
    char* message = reinterpret_cast<char*>(1);
    // The directory is watched first, so that the file's arrival cannot be missed.
    HANDLE change = FindFirstChangeNotificationA(dir.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    ASSERT_EQ(CSRunCommand(line.c_str(), &message), 1);
    EXPECT_EQ(message, nullptr);
    DWORD start = GetTickCount();
    // The file is looked for before each wait, since it may already be there, and a change of
    // another name in the directory also ends a wait.
    while (GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - start < 10000) {
        WaitForSingleObject(change, 10000 - (GetTickCount() - start));
        // Re-arms the handle so that it can report the next change.
        FindNextChangeNotification(change);
    }
    FindCloseChangeNotification(change);
    EXPECT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Threads, CreateThreadAndMutex) {
    // Run is a plain function and captures nothing, so what it uses beyond its argument has to be
    // static.
    static std::atomic<int> ran{0};
    static int five = 5;
    // The thread stays until it has been opened by its id: an id of a thread that has already
    // ended opens nothing.
    static HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(opened, nullptr);
    DWORD id = 0;
    struct Start {
        static DWORD WINAPI Run(void* p) {
            ran = *static_cast<int*>(p);
            WaitForSingleObject(opened, 10000);
            return 0;
        }
    };
    ASSERT_TRUE(CSCreateThread(Start::Run, &five, &id));
    EXPECT_NE(id, 0u);
    // The thread is waited for to its end, so the process never exits while it is running.
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, id);
    // Set before the assertion, so the thread can end even when OpenThread has failed.
    SetEvent(opened);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(ran.load(), 5);

    HANDLE mutex = nullptr;
    ASSERT_TRUE(CSCreateMutex(&mutex));
    // The wait also takes the mutex, so it is released before the handle is closed.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "nobody owns a new mutex";
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST(Settings, ConfigDirAlwaysEndsInABackslash) {
    std::string saved = CSConfigDir;
    EXPECT_EQ(CSSetConfigDir("C:\\cfg"), 0);
    EXPECT_STREQ(CSConfigDir, "C:\\cfg\\");
    EXPECT_EQ(CSSetConfigDir("C:\\cfg\\"), 0);
    EXPECT_STREQ(CSConfigDir, "C:\\cfg\\");
    EXPECT_EQ(CSSetConfigDir(""), 0);
    EXPECT_STREQ(CSConfigDir, "\\");
    std::string tooLong(MAX_PATH, 'x');
    // The refused call returns 1 and keeps the former directory, here the lone backslash that came
    // from the empty text.
    EXPECT_EQ(CSSetConfigDir(tooLong.c_str()), 1);
    EXPECT_STREQ(CSConfigDir, "\\");
    CSSetConfigDir(saved.c_str());
}

} // namespace
