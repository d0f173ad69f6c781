// The binding against the middleware stand-in's own libraries, "jxm.dll" and "jxic32.dll",
// and their builds that lack an entry point: every slot, the stubs, the failed loads and the
// program-wide tables of the locations.
#include "jxbind.h"
#include "locfakes.h"

#include "cs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The stand-in's libraries lie in jx\bin of the build, two levels above this program.
std::string LibraryDir() {
    // GetModuleFileNameA returns the length without the terminating zero, so the string is built
    // from exactly n characters.
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    // Keeps the last backslash: in "C:\b\t.exe" it stands at index 4, so the first 5 characters
    // remain, "C:\b\".
    dir = dir.substr(0, dir.find_last_of('\\') + 1);
    // The two steps up stay in the path unresolved. The tests look for this very text in the
    // loader's "Loading ..." lines and in module lookups, so its spelling matters.
    return dir + "..\\..\\jx\\bin";
}

using Any = void (*)();
// The entry points have different signatures. Casting them to one function pointer type lets them
// be kept in one list and compared; nothing may be called through Any.
template <class F> Any Entry(F f) {
    return reinterpret_cast<Any>(f);
}

// Each slot of a table with the entry point's name.
struct Slot {
    const char* name;
    Any entry;
};
// The names double as the export names given to GetProcAddress. A slot added to JXApiTable has to
// be added here too, or the tests will pass without looking at it.
std::vector<Slot> Slots(const JXApiTable& t) {
    return {
        {"JXBACK", Entry(t.JXBACK)},   {"JXCLOSE", Entry(t.JXCLOSE)}, {"JXCMIT", Entry(t.JXCMIT)},
        {"JXCONN", Entry(t.JXCONN)},   {"JXCONNX", Entry(t.JXCONNX)}, {"JXDISC", Entry(t.JXDISC)},
        {"JXGET", Entry(t.JXGET)},     {"JXINQ", Entry(t.JXINQ)},     {"JXOPEN", Entry(t.JXOPEN)},
        {"JXPUT", Entry(t.JXPUT)},     {"JXPUT1", Entry(t.JXPUT1)},   {"JXSET", Entry(t.JXSET)},
        {"JXSUB", Entry(t.JXSUB)},     {"JXSUBRQ", Entry(t.JXSUBRQ)}, {"JXCB", Entry(t.JXCB)},
        {"JXCTL", Entry(t.JXCTL)},     {"JXCRTMH", Entry(t.JXCRTMH)}, {"JXDLTMH", Entry(t.JXDLTMH)},
        {"JXINQMP", Entry(t.JXINQMP)}, {"JXSETMP", Entry(t.JXSETMP)}, {"JXDLTMP", Entry(t.JXDLTMP)},
        {"JXBUFMH", Entry(t.JXBUFMH)}, {"JXMHBUF", Entry(t.JXMHBUF)}, {"JXSTAT", Entry(t.JXSTAT)}};
}

// Compares bytes, so one slot that is left non-null is enough to make the answer false.
bool AllZero(const JXApiTable& table) {
    JXApiTable zero = {};
    return memcmp(&table, &zero, sizeof(table)) == 0;
}

class RealLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FakeReset();
        dir = LibraryDir();
        // Both search paths name the same directory, so which library gets loaded depends on the
        // file name alone.
        SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dir.c_str());
        SetEnvironmentVariableA("RT58_JXLIBNAME", nullptr);
    }
    void TearDown() override {
        // A null value deletes the variable, so later tests in this process do not inherit the
        // path.
        SetEnvironmentVariableA("JXM_DLL_PATH", nullptr);
        SetEnvironmentVariableA("JXIC_DLL_PATH", nullptr);
        SetEnvironmentVariableA("RT58_JXLIBNAME", nullptr);
        FakeReset();
    }
    std::string dir;
};

TEST_F(RealLibraryTest, BothLibrariesFillEverySlotWithTheirOwnEntries) {
    for (const char* file : {"jxm.dll", "jxic32.dll"}) {
        SCOPED_TRACE(file);
        JXApiTable t;
        ASSERT_EQ(LoadJXLibrary(file, &t), 0);
        // GetModuleHandleA only finds a module that is already loaded, so a non-null answer with
        // the full path shows that the load took the file from this directory and not one of the
        // same name elsewhere.
        HMODULE module = GetModuleHandleA((dir + "\\" + file).c_str());
        ASSERT_NE(module, nullptr);
        for (const Slot& s : Slots(t)) {
            EXPECT_NE(s.entry, nullptr) << s.name;
            EXPECT_EQ(s.entry, reinterpret_cast<Any>(GetProcAddress(module, s.name))) << s.name;
        }
    }
}

TEST_F(RealLibraryTest, ALibraryWithoutJXSUBLoadsAndJXSUBAnswers2298) {
    JXApiTable t;
    ASSERT_EQ(LoadJXLibrary("jxm_nosub.dll", &t), 0);
    HMODULE module = GetModuleHandleA((dir + "\\jxm_nosub.dll").c_str());
    ASSERT_NE(module, nullptr);
    for (const Slot& s : Slots(t)) {
        // The slot cannot match an export here, since the library has none of that name; what it
        // holds instead is called below.
        if (strcmp(s.name, "JXSUB") == 0) continue;
        EXPECT_EQ(s.entry, reinterpret_cast<Any>(GetProcAddress(module, s.name))) << s.name;
    }
    EXPECT_EQ(GetProcAddress(module, "JXSUB"), nullptr);
    // Everything starts at -1, so the values expected below must have been written by the call
    // itself.
    JXHOBJ hobj = -1, hsub = -1;
    JXLONG cc = -1, reason = -1;
    t.JXSUB(0, nullptr, &hobj, &hsub, &cc, &reason);
    EXPECT_EQ(cc, JXCC_FAILED);
    EXPECT_EQ(reason, JXRC_FUNCTION_NOT_SUPPORTED);
}

TEST_F(RealLibraryTest, LibrariesWithoutJXOPENOrJXCLOSEAreNotLoaded) {
    for (const char* file : {"jxm_noopen.dll", "jxm_noclose.dll"}) {
        SCOPED_TRACE(file);
        JXApiTable t;
        // A non-zero fill makes AllZero meaningful: the table is zero afterwards only if the
        // failed load cleared it.
        memset(&t, 0x5A, sizeof(t));
        EXPECT_EQ(LoadJXLibrary(file, &t), JXBIND_ENTRY_MISSING);
        EXPECT_TRUE(AllZero(t));
        // A null handle shows that the library did not stay loaded after the missing entry was
        // found.
        EXPECT_EQ(GetModuleHandleA((dir + "\\" + file).c_str()), nullptr);
    }
}

TEST_F(RealLibraryTest, LocationsBindTheServerOrTheClientLibrary) {
    Location server = MakeLocation("QM1");
    Location client = MakeLocation("QM2");
    client.options = LO_CLIENT;
    Location* a = AddLocation(&server);
    Location* b = AddLocation(&client);
    JXApiTable* table = nullptr;
    JXLONG cc, reason;
    char text[300];
    SetEnvironmentVariableA("RT58_JXLIBNAME", "jxic"); // the short name of the client library
    // With this variable set the binding prints the path of each library it loads, which is what
    // the captured output is searched for.
    SetEnvironmentVariableA("JXACCESS_DEBUG", "1");
    testing::internal::CaptureStdout();
    // This location lacks LO_CLIENT and gets the server library even though RT58_JXLIBNAME names
    // the client one.
    LoadLocationApi(a, &table, &cc, &reason, text, sizeof(text));
    JXLONG clientCc = -1;
    JXApiTable* clientTable = nullptr;
    LoadLocationApi(b, &clientTable, &clientCc, &reason, text, sizeof(text));
    std::string out = testing::internal::GetCapturedStdout();
    SetEnvironmentVariableA("JXACCESS_DEBUG", nullptr);
    EXPECT_NE(out.find("Loading " + dir + "\\jxm.dll\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Loading " + dir + "\\jxic32.dll\n"), std::string::npos) << out;
    ASSERT_EQ(cc, JXCC_OK) << text;
    EXPECT_EQ(table, &ServerApi);
    EXPECT_EQ(Entry(ServerApi.JXCONN),
              reinterpret_cast<Any>(
                  GetProcAddress(GetModuleHandleA((dir + "\\jxm.dll").c_str()), "JXCONN")));
    ASSERT_EQ(clientCc, JXCC_OK) << text;
    EXPECT_EQ(clientTable, &ClientApi);
    EXPECT_EQ(Entry(ClientApi.JXCONN),
              reinterpret_cast<Any>(
                  GetProcAddress(GetModuleHandleA((dir + "\\jxic32.dll").c_str()), "JXCONN")));
    EXPECT_FALSE(a->status & LS_CONN_FAILED);
    EXPECT_FALSE(b->status & LS_CONN_FAILED);
}

} // namespace
