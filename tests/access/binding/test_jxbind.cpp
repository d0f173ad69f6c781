// The middleware binding against small test libraries: which file is loaded from where,
// every slot of the table, the stubs of missing optional entry points, failed loads, the
// program-wide tables of the locations and the debug output.
#include "jxbind.h"
#include "locfakes.h"

#include "cs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The directory of the test program, ending in a backslash; the test libraries lie there and
// in its subdirectories srv, cli and cwd.
std::string ProgramDir() {
    // The cut keeps the last backslash: C:\t\a.exe gives C:\t\. Without any backslash, npos + 1
    // wraps to 0 and the answer is empty.
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of('\\') + 1);
}

// Cleared before and after every test, so that neither the caller's environment nor an earlier
// test decides which file is loaded. A further variable read by the binding belongs in this list.
const char* const kVariables[] = {"JXM_DLL_PATH", "JXIC_DLL_PATH", "RT58_JXLIBNAME",
                                  "JXACCESS_DEBUG"};

// An empty value still sets the variable, which is a different case from UnsetVar;
// FileAndDirectoryRules tries both.
void SetVar(const char* name, const std::string& value) {
    SetEnvironmentVariableA(name, value.c_str());
}
void UnsetVar(const char* name) {
    SetEnvironmentVariableA(name, nullptr);
}

// Any entry point as one comparable type.
template <class F> void (*Entry(F f))() {
    // The entry points have different signatures and cannot be compared directly. The result
    // serves for comparison only and must not be called.
    return reinterpret_cast<void (*)()>(f);
}

// Compares the bytes of the whole table, so a single slot left filled makes it false.
bool AllZero(const JXApiTable& table) {
    JXApiTable zero = {};
    return memcmp(&table, &zero, sizeof(table)) == 0;
}

// Connects through the table's JXCONN and answers the handle: the test library's number.
JXLONG Variant(const JXApiTable& table) {
    JXHCONN hconn = -1;
    // Start values other than success, so that an entry which writes nothing fails the check
    // below.
    JXLONG cc = -1, reason = -1;
    table.JXCONN("QM1", &hconn, &cc, &reason);
    EXPECT_EQ(cc, JXCC_OK);
    return hconn;
}

class BindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        for (const char* v : kVariables)
            UnsetVar(v);
        // Saved because TheCurrentDirectoryIsNotSearched changes it for the whole process.
        GetCurrentDirectoryA(MAX_PATH, savedDir);
        dir = ProgramDir();
    }
    // Runs even when an ASSERT ends a test early, so the tests themselves need not restore
    // variables or directory.
    void TearDown() override {
        for (const char* v : kVariables)
            UnsetVar(v);
        SetCurrentDirectoryA(savedDir);
        FakeReset();
    }
    int Load(const char* name, JXApiTable* table) { return LoadJXLibrary(name, table); }
    std::string dir;
    char savedDir[MAX_PATH] = {};
};

TEST_F(BindingTest, EverySlotIsFilledAndMissingOptionalEntriesAnswer2298) {
    JXApiTable t;
    // Filled with a pattern so that a slot the load forgets holds neither null nor a valid entry.
    memset(&t, 0xAB, sizeof(t));
    ASSERT_EQ(Load((dir + "jxt_partial.dll").c_str(), &t), 0);
    // Asking by full path shows that this very file was loaded. The call takes no reference, so
    // there is nothing to free.
    HMODULE module = GetModuleHandleA((dir + "jxt_partial.dll").c_str());
    ASSERT_NE(module, nullptr);

    // Present entries are the library's own, by name and slot.
    using Any = void (*)();
    struct Present {
        const char* name;
        Any slot;
    };
    const Present present[] = {
        {"JXBACK", Entry(t.JXBACK)}, {"JXCLOSE", Entry(t.JXCLOSE)}, {"JXCMIT", Entry(t.JXCMIT)},
        {"JXCONN", Entry(t.JXCONN)}, {"JXCONNX", Entry(t.JXCONNX)}, {"JXDISC", Entry(t.JXDISC)},
        {"JXGET", Entry(t.JXGET)},   {"JXINQ", Entry(t.JXINQ)},     {"JXOPEN", Entry(t.JXOPEN)},
        {"JXPUT", Entry(t.JXPUT)},   {"JXPUT1", Entry(t.JXPUT1)},   {"JXSET", Entry(t.JXSET)},
        {"JXSTAT", Entry(t.JXSTAT)},
    };
    // The library's entries nearly all answer alike, so calling them would not reveal two swapped
    // slots; comparing addresses with the exported names does.
    for (const Present& p : present)
        EXPECT_EQ(p.slot, reinterpret_cast<Any>(GetProcAddress(module, p.name))) << p.name;
    EXPECT_EQ(Variant(t), 1);

    // The stubs take the parameter lists of the entries they replace; a wrong shape would
    // leave the stack unbalanced after these calls.
    JXLONG cc, reason;
    // Sets both results back to -1 after each check, so that a later stub which writes nothing
    // cannot pass on the values of the one before.
    auto expectStub = [&](const char* name) {
        EXPECT_EQ(cc, JXCC_FAILED) << name;
        EXPECT_EQ(reason, JXRC_FUNCTION_NOT_SUPPORTED) << name;
        cc = reason = -1;
    };
    JXHOBJ hobj = 0, hsub = 0;
    JXHMSG hmsg = 0;
    JXLONG type = 0, length = 0;
    char buffer[16];
    // Null stands in for many of the arguments from here on: a stub may write the completion code
    // and reason but must not touch the descriptors.
    t.JXSUB(1, nullptr, &hobj, &hsub, &cc, &reason);
    expectStub("JXSUB");
    t.JXSUBRQ(1, hsub, 1, nullptr, &cc, &reason);
    expectStub("JXSUBRQ");
    t.JXCB(1, 0x100, nullptr, hobj, nullptr, nullptr, &cc, &reason);
    expectStub("JXCB");
    t.JXCTL(1, 1, nullptr, &cc, &reason);
    expectStub("JXCTL");
    t.JXCRTMH(1, nullptr, &hmsg, &cc, &reason);
    expectStub("JXCRTMH");
    t.JXDLTMH(1, &hmsg, nullptr, &cc, &reason);
    expectStub("JXDLTMH");
    t.JXINQMP(1, hmsg, nullptr, nullptr, nullptr, &type, sizeof(buffer), buffer, &length, &cc,
              &reason);
    expectStub("JXINQMP");
    t.JXSETMP(1, hmsg, nullptr, nullptr, nullptr, 0, 0, buffer, &cc, &reason);
    expectStub("JXSETMP");
    t.JXDLTMP(1, hmsg, nullptr, nullptr, &cc, &reason);
    expectStub("JXDLTMP");
    t.JXBUFMH(1, hmsg, nullptr, nullptr, sizeof(buffer), buffer, &length, &cc, &reason);
    expectStub("JXBUFMH");
    t.JXMHBUF(1, hmsg, nullptr, nullptr, nullptr, sizeof(buffer), buffer, &length, &cc, &reason);
    expectStub("JXMHBUF");

    // A present optional entry is the library's: it answers success.
    JXSTS status = {};
    t.JXSTAT(1, 1, &status, &cc, &reason);
    EXPECT_EQ(cc, JXCC_OK);
}

TEST_F(BindingTest, MissingRequiredEntryLeavesTheTableEmptyAndTheLibraryUnloaded) {
    struct Row {
        const char* file;
        const char* missing;
    };
    const Row rows[] = {{"jxt_noopen.dll", "JXOPEN"}, {"jxt_noclose.dll", "JXCLOSE"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.missing);
        JXApiTable t;
        // The pattern proves that a failed load clears the table itself, and does not merely leave
        // it as it was.
        memset(&t, 0xAB, sizeof(t));
        EXPECT_EQ(Load((dir + r.file).c_str(), &t), JXBIND_ENTRY_MISSING);
        EXPECT_TRUE(AllZero(t)) << "a failed load is not a loaded table";
        // A null handle means that no reference to the library is left in the process.
        EXPECT_EQ(GetModuleHandleA((dir + r.file).c_str()), nullptr) << "the library is freed";
        // Loading again tries again, with the same answer.
        EXPECT_EQ(Load((dir + r.file).c_str(), &t), JXBIND_ENTRY_MISSING);
    }
}

TEST_F(BindingTest, FileAndDirectoryRules) {
    const std::string srv = dir + "srv", cli = dir + "cli", nowhere = dir + "nowhere";
    // A null name stands for the full path built below. The variant tells the files apart: 10 is
    // jxm.dll in srv, 20 is jxic32.dll in cli, 30 is jxm.dll beside the program and 50 is
    // custom.dll in srv. It counts only when rc is 0.
    struct Row {
        const char* what;
        const char* name;
        std::string jxm, jxic; // "-" leaves the variable unset
        int rc;
        JXLONG variant;
    };
    const std::vector<Row> rows = {
        {"server file from its directory", "jxm.dll", srv, cli, 0, 10},
        {"directory ending in a backslash", "jxm.dll", srv + "\\", "-", 0, 10},
        {"unset directory: the program's own", "jxm.dll", "-", "-", 0, 30},
        {"empty directory: the program's own", "jxm.dll", "", "", 0, 30},
        {"short name jxic", "jxic", srv, cli, 0, 20},
        {"short name jxic32", "jxic32", srv, cli, 0, 20},
        {"client name in capitals", "JXIC32.DLL", srv, cli, 0, 20},
        {"other names take the server directory", "custom.dll", srv, cli, 0, 50},
        {"a path is used unchanged", nullptr, srv, srv, 0, 20},
        {"no name: the server library", "", srv, cli, 0, 10},
        {"no name: then the client library", "", nowhere, cli, 0, 20},
        {"no name and neither found", "", nowhere, nowhere, ERROR_MOD_NOT_FOUND, 0},
        {"not found", "jxm.dll", nowhere, "-", ERROR_MOD_NOT_FOUND, 0},
    };
    // In the row that uses this path both variables point to srv, so the answer 20 can come only
    // from the path itself.
    const std::string path = cli + "\\jxic32.dll";
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row sets or unsets both variables, so nothing carries over from the row before.
        if (r.jxm == "-")
            UnsetVar("JXM_DLL_PATH");
        else
            SetVar("JXM_DLL_PATH", r.jxm);
        if (r.jxic == "-")
            UnsetVar("JXIC_DLL_PATH");
        else
            SetVar("JXIC_DLL_PATH", r.jxic);
        JXApiTable t;
        EXPECT_EQ(Load(r.name ? r.name : path.c_str(), &t), r.rc);
        if (r.rc == 0)
            EXPECT_EQ(Variant(t), r.variant);
        else
            EXPECT_TRUE(AllZero(t));
    }
    JXApiTable t;
    // The last row left its own values in the variables, so both are set afresh. With both
    // libraries within reach the server's 10 must win, as it does for an empty name.
    SetVar("JXM_DLL_PATH", srv);
    SetVar("JXIC_DLL_PATH", cli);
    EXPECT_EQ(Load(nullptr, &t), 0) << "a null name is no name";
    EXPECT_EQ(Variant(t), 10);
}

TEST_F(BindingTest, TheCurrentDirectoryIsNotSearched) {
    // SetUp has unset both directory variables, so the default search is what is tested. The test
    // relies on a jxm.dll but no jxic32.dll lying beside the program, and on cwd holding files
    // that would be found if it were searched.
    ASSERT_TRUE(SetCurrentDirectoryA((dir + "cwd").c_str()));
    JXApiTable t;
    EXPECT_EQ(Load("jxm.dll", &t), 0);
    EXPECT_EQ(Variant(t), 30) << "the program's own directory, not the current one";
    EXPECT_EQ(Load("jxic32.dll", &t), ERROR_MOD_NOT_FOUND)
        << "the current directory's client library is never taken";
}

TEST_F(BindingTest, DebugOutputReportsEveryAttempt) {
    SetVar("JXACCESS_DEBUG", "1");
    SetVar("JXM_DLL_PATH", dir + "srv");
    JXApiTable t;
    testing::internal::CaptureStdout();
    // The results are kept and checked after the capture ends; a failure reported during it would
    // go into the captured text.
    int ok = Load("jxm.dll", &t);
    int missing = Load("absent.dll", &t);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(missing, ERROR_MOD_NOT_FOUND);
    // The whole line is compared, with directory, separator and name joined, so the output must
    // show the path really tried.
    EXPECT_NE(out.find("Loading " + dir + "srv\\jxm.dll\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Loading " + dir + "srv\\absent.dll\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Load failed RC(126) "), std::string::npos) << out;

    // The same process falls silent at once, so the variable is read at each load and not
    // remembered from the first.
    UnsetVar("JXACCESS_DEBUG");
    testing::internal::CaptureStdout();
    Load("jxm.dll", &t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The program-wide tables are loaded once per process: these tests need a fresh one (ctest
// runs every test in a process of its own).
#define REQUIRE_FRESH(table)                                                                       \
    if (!AllZero(table)) GTEST_SKIP() << "the table was loaded earlier in this process"

TEST_F(BindingTest, ServerTableFailsRetriesAndThenStays) {
    // Comes first because the skip returns from the test body. A failed load leaves the table
    // zero, so it does not count as loaded.
    REQUIRE_FRESH(ServerApi);
    Location t = MakeLocation("QM1");
    Location* location = AddLocation(&t);
    // The first attempt has to fail in a process whose table is still empty; once a load succeeds,
    // this path can no longer be reached.
    SetVar("JXM_DLL_PATH", dir + "nowhere");
    JXApiTable* table = nullptr;
    JXLONG cc, reason;
    char text[300];
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_EQ(cc, JXCC_FAILED);
    EXPECT_EQ(reason, JXRC_ENVIRONMENT_ERROR);
    EXPECT_STREQ(text, "The Brevane JX Server (jxm.dll) does not appear to be installed on this "
                       "machine. errno(126)");
    EXPECT_TRUE(location->status & LS_CONN_FAILED);
    // The empty table is what lets the next connect try again.
    EXPECT_TRUE(AllZero(ServerApi));

    SetVar("JXM_DLL_PATH", dir + "srv");
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(table, &ServerApi);
    EXPECT_EQ(Variant(ServerApi), 10);

    // Loaded once: a later connect reuses the table whatever the environment says now.
    SetVar("JXM_DLL_PATH", dir + "nowhere");
    // Set to null so that the check below shows this call handing out the table, not the pointer
    // left from the call before.
    table = nullptr;
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(table, &ServerApi);
    EXPECT_TRUE(AllZero(ClientApi)) << "the client table is another one";
}

TEST_F(BindingTest, ClientTableTakesItsNameFromTheEnvironment) {
    REQUIRE_FRESH(ClientApi);
    Location t = MakeLocation("QM2");
    // This option selects ClientApi instead of ServerApi and must be set before the location is
    // added.
    t.options = LO_CLIENT;
    Location* location = AddLocation(&t);
    JXApiTable* table = nullptr;
    JXLONG cc, reason;
    char text[300];

    // With RT58_JXLIBNAME unset the default name is used, as the jxic32.dll in the message shows.
    SetVar("JXIC_DLL_PATH", dir + "nowhere");
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_EQ(reason, JXRC_ENVIRONMENT_ERROR);
    EXPECT_STREQ(text, "Can not find Brevane JX client (jxic32.dll) on this machine. errno(126)");

    // A name without "jxic" is looked for in the server library's directory.
    SetVar("RT58_JXLIBNAME", "custom.dll");
    // srv does hold a custom.dll, so the load would succeed if the client's directory were used.
    // The not-found message therefore proves that JXM_DLL_PATH was followed.
    SetVar("JXIC_DLL_PATH", dir + "srv");
    SetVar("JXM_DLL_PATH", dir + "nowhere");
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_STREQ(text, "Can not find Brevane JX client (custom.dll) on this machine. errno(126)");

    // A library that lacks a required entry point fails the same way, with its result.
    SetVar("RT58_JXLIBNAME", dir + "jxt_noopen.dll");
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_EQ(reason, JXRC_ENVIRONMENT_ERROR);
    // The number is the load's own result, here JXBIND_ENTRY_MISSING, while the 126 above is the
    // system's ERROR_MOD_NOT_FOUND.
    EXPECT_NE(strstr(text, "errno(11)"), nullptr) << text;
    EXPECT_TRUE(AllZero(ClientApi));

    // The short name becomes jxic32.dll in cli, hence the 20. After three failures the table is
    // still empty, so the name is read again and the load goes ahead.
    SetVar("RT58_JXLIBNAME", "jxic");
    SetVar("JXIC_DLL_PATH", dir + "cli");
    LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
    EXPECT_EQ(cc, JXCC_OK);
    EXPECT_EQ(table, &ClientApi);
    EXPECT_EQ(Variant(ClientApi), 20);
}

TEST_F(BindingTest, LocationsConnectingAtOnceLoadTheLibraryOnce) {
    REQUIRE_FRESH(ServerApi);
    SetVar("JXM_DLL_PATH", dir + "srv");
    // The debug line of each load attempt is what gets counted at the end.
    SetVar("JXACCESS_DEBUG", "1");
    constexpr int kThreads = 8;
    std::vector<Location*> locations;
    for (int i = 0; i < kThreads; i++) {
        Location t = MakeLocation(("QM" + std::to_string(i)).c_str());
        // The locations are all added on this thread before any other starts, so only
        // LoadLocationApi runs concurrently.
        locations.push_back(AddLocation(&t));
    }
    // A start gate: each thread takes one off and spins until the count is 0, so that all eight
    // enter LoadLocationApi as nearly together as possible.
    std::atomic<int> waiting{kThreads};
    std::atomic<int> good{0};
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (Location* location : locations) {
        // The location is captured by value because the loop variable moves on while the thread
        // runs; the counters are shared by reference and therefore atomic.
        threads.emplace_back([&, location] {
            waiting--;
            while (waiting > 0) {
            }
            JXApiTable* table = nullptr;
            JXLONG cc, reason;
            char text[300];
            LoadLocationApi(location, &table, &cc, &reason, text, sizeof(text));
            // Whoever returns sees a whole table.
            if (cc == JXCC_OK && table == &ServerApi && table->JXSTAT && table->JXCONN) good++;
        });
    }
    // Joined before the capture is read, so that the text is complete and the captured locals
    // outlive the threads.
    for (std::thread& th : threads)
        th.join();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(good, kThreads);
    size_t loads = 0;
    // Steps one character past each hit to find the next. The text of a failed load, "Load
    // failed", does not match.
    for (size_t at = out.find("Loading "); at != std::string::npos;
         at = out.find("Loading ", at + 1))
        loads++;
    EXPECT_EQ(loads, 1u) << out;
}

} // namespace
