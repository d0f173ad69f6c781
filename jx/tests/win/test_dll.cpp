// "jxm.dll" and "jxic32.dll" under Wine against a native jxqmd: exports, the table of wrong
// calls (every one answered, none fatal), finding queue managers, credentials, waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "jxtcred.h"
#include "jxtwin.h"
#include "jxwtext.h"

namespace {

// Drives "jxm.dll" and "jxic32.dll" through the same calls and checks the completion code and
// reason that come back. Tests built on the Dll fixture start a queue manager of their own, and
// Connect and Open take a JXApiTable, so one test body can run against either library. The
// libraries find the queue manager through environment variables set in SetUp, which some tests
// change as they go. Derived fixtures alter the start switches alone. The tests of
// JxtRunUnixCommand and of the exports need no queue manager and stand outside the fixture.
const char* const kQm = "QMW";

// Googletest builds a new object of this class for each test, so a test may stop its queue
// manager, inhibit a queue or add users without upsetting the next one. The environment variables
// belong to the whole process, though, and outlive the object; SetUp therefore sets or clears the
// ones it depends on.
class Dll : public ::testing::Test {
  protected:
    // A failed ASSERT here leaves SetUp at once and googletest then skips the test body, so the
    // tests may take loaded libraries and a running queue manager for granted.
    void SetUp() override {
        ASSERT_TRUE(jxm_.Load("jxm.dll"));
        ASSERT_TRUE(jxic_.Load("jxic32.dll"));
        ASSERT_TRUE(qm_.Start(kQm, Switches())) << qm_.Error();
        // The Linux form of the directory is handed over, not the "Z:" one; both libraries are
        // given the same value.
        SetEnvironmentVariableA("JX_DATA_DIR", qm_.UnixDir().c_str());
        // A null value removes the variable. An address inherited from the shell, or left by a
        // test that ended early, would otherwise send the client library to some other server
        // before it looked in the data directory.
        SetEnvironmentVariableA("JX_SERVER", nullptr);
    }
    // Called from SetUp and not from a constructor, so a derived fixture's override is the one
    // that runs.
    virtual std::string Switches() { return "--default"; }

    // Connects through the given table and returns the handle. With a reason pointer the caller
    // judges the result, so this is the form for connects meant to fail; without one, a reason
    // other than 0 is recorded as a test failure. The name goes into a zeroed 48-byte buffer of
    // which at most 47 are copied, so a terminator remains even for an overlong name.
    JXHCONN Connect(const JXApiTable& api, const char* name = kQm, JXLONG* reason = nullptr) {
        char qm[48] = {0};
        std::strncpy(qm, name, 47);
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        // Starting from -1 keeps a call that returned without writing its results from passing as
        // a success with reason 0.
        JXLONG cc = -1, rc = -1;
        api.JXCONN(qm, &h, &cc, &rc);
        if (reason) {
            *reason = rc;
        } else {
            // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used
            // in a function that returns a handle. The test goes on with whatever handle the call
            // left.
            EXPECT_EQ(rc, 0) << name;
        }
        return h;
    }

    // Opens a queue on a connection of the same library and returns the object handle. The reason
    // pointer works as in Connect: given, the caller judges the result; left out, a failure is
    // recorded here.
    JXHOBJ Open(const JXApiTable& api, JXHCONN h, const char* queue, JXLONG options,
                JXLONG* reason = nullptr) {
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, sizeof od.ObjectName, queue);
        JXHOBJ o = JXHO_UNUSABLE_HOBJ;
        JXLONG cc, rc;
        api.JXOPEN(h, &od, options, &o, &cc, &rc);
        if (reason) {
            *reason = rc;
        } else {
            EXPECT_EQ(rc, 0) << queue;
        }
        return o;
    }

    // Waits (boundedly) until the queue manager counts n gets waiting on queue, or until
    // returned says a get has come back; false when it did not come to n.
    bool AwaitWaitingGets(const char* queue, long n, const std::function<bool()>& returned) {
        // 1500 rounds of 20 ms make about 30 seconds of sleep, plus the time the queries take. The
        // callback is looked at before each query, so a get that came back early ends the wait at
        // once instead of using up the full time. An answer of -1, when the count is not known,
        // simply leads to another round.
        for (int i = 0; i < 1500 && !returned(); ++i) {
            if (qm_.WaitingGets(queue) == n) return true;
            Sleep(20);
        }
        return false;
    }

    // Members are destroyed in reverse order, so qm_ goes first and the queue manager is ended
    // before the two library objects are destroyed. Keep qm_ declared last.
    JxtLibrary jxm_, jxic_;
    JxtWinQmgr qm_;
};

// Leaves a handle's value in every word of the stack below the caller, where the frames of its
// next call will lie, as an earlier call can leave a live handle there.
__attribute__((noinline)) void FillTheStackBelowWith(HANDLE value) {
    // The array is 64 KiB with 8-byte handles and 32 KiB with 4-byte ones. It is volatile because
    // nothing reads it back, and the compiler could otherwise drop the stores. The function must
    // not be inlined either, or the array could lie in the caller's own frame instead of below it.
    volatile HANDLE words[8192];
    for (volatile HANDLE& w : words)
        w = value;
}

// Starting a Unix program gives back no process or thread handle, whatever the stack held: the
// test's own handles (its standard output among them) stay open.
TEST(UnixCommand, StartingOneLeavesTheCallersHandlesOpen) {
    // The event is never signalled or waited on; it just supplies a live handle whose closing can
    // be noticed.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Filled anew in each round, right before the start, because the calls of the previous
        // round have overwritten part of that stack. A start that took a leftover word for a
        // handle of its own and closed it would close this event.
        FillTheStackBelowWith(event);
        std::string error;
        ASSERT_TRUE(JxtRunUnixCommand("true", &error)) << error;
        DWORD flags = 0;
        // GetHandleInformation fails for a handle that has been closed, which makes it a test of
        // whether the event survived without changing anything.
        ASSERT_TRUE(GetHandleInformation(event, &flags)) << "start " << i << " closed it";
    }
    CloseHandle(event);
}

// A command run to its end has done its work when the call returns, and a failing one says
// how it ended.
TEST(UnixCommand, ARunToItsEndReturnsOnceTheCommandHasEnded) {
    // The process id in the name keeps two runs at the same time from writing to one file. The
    // shell uses this Unix path as it is, while the test reaches the same file through JxtWinPath.
    const std::string file = "/tmp/jxtend-test-" + std::to_string(GetCurrentProcessId());
    std::string error;
    // The command takes a moment before it writes, far longer than starting it does.
    ASSERT_TRUE(JxtRunUnixCommandToEnd("sleep 0.5; echo written >'" + file + "'", &error)) << error;
    // Binary mode leaves the bytes as the Unix shell wrote them; text mode would turn a carriage
    // return and newline into a plain newline and hide the difference from the comparison below.
    std::ifstream in(JxtWinPath(file), std::ios::binary);
    std::string line;
    EXPECT_TRUE(std::getline(in, line) && line == "written") << line;
    // Closed before the deletion, since Windows refuses to delete a file that a C++ stream still
    // holds open.
    in.close();
    DeleteFileA(JxtWinPath(file).c_str());
    // The error text is compared whole, so its form is fixed: the exit status, then the command
    // line as it was given. The same string served the successful run above, so the failing run
    // has to fill it itself.
    EXPECT_FALSE(JxtRunUnixCommandToEnd("exit 3", &error));
    EXPECT_EQ(error, "ended with status 3: exit 3");
}

// The two full libraries must fill 24 entries, and the three variants one fewer, 24 - 1 = 23. The
// count alone would not tell which entry is absent, so the module is also asked for the missing
// name directly. Whoever adds an entry point must raise all five counts.
TEST(DllExports, EveryLibraryExportsWhatItShould) {
    const struct {
        const char* name;
        int count;
        const char* missing;
    } rows[] = {{"jxm.dll", 24, nullptr},
                {"jxic32.dll", 24, nullptr},
                {"jxm_nosub.dll", 23, "JXSUB"},
                {"jxm_noopen.dll", 23, "JXOPEN"},
                {"jxm_noclose.dll", 23, "JXCLOSE"}};
    for (const auto& row : rows) {
        // Declared inside the loop so that one library object is destroyed before the next library
        // is loaded.
        JxtLibrary lib;
        ASSERT_TRUE(lib.Load(row.name)) << row.name;
        EXPECT_EQ(lib.exported, row.count) << row.name;
        if (row.missing) {
            EXPECT_EQ(GetProcAddress(lib.module, row.missing), nullptr) << row.name;
        }
    }
}

// One wrong call: what it passes and the reason it must get back.
struct MisuseRow {
    // Shown in the failure message behind the library's name; with some fifty rows in one loop it
    // is what identifies the failing call.
    const char* name;
    // Receives the library's table, the test's connection and its open object, then the places for
    // completion code and reason. Many rows capture locals of the test by reference, so a row must
    // not outlive the loop round that built it.
    std::function<void(const JXApiTable&, JXHCONN, JXHOBJ, JXLONG*, JXLONG*)> call;
    JXLONG reason;
};

// For each library in turn this sets up valid handles, runs the table of calls that have one thing
// wrong, and then uses the same handles for real work. The remaining arguments of a row are kept
// well formed where possible, so that the reason can be traced to the one fault its name gives.
TEST_F(Dll, EveryWrongCallIsAnsweredAndNoneIsFatal) {
    for (const JXApiTable* api : {&jxm_.api, &jxic_.api}) {
        // The table's address tells which library this round is about; it picks the other library
        // below and the prefix of the messages.
        bool client = api == &jxic_.api;
        JXHCONN h = Connect(*api);
        // The options cover input, output, browse and inquire so that the put, get and inquire
        // rows are refused for their own fault and not for a missing open option. JXOO_SET is left
        // out on purpose: the row "SET not open for set" relies on it.
        JXHOBJ q =
            Open(*api, h, "TARVO", JXOO_INPUT_SHARED | JXOO_OUTPUT | JXOO_BROWSE | JXOO_INQUIRE);
        // A second connection of the same library, with an object of its own. That object handle
        // is live, but not on h, which is what the row "PUT another connection's object" needs.
        JXHCONN other = Connect(*api);
        JXHOBJ foreign = Open(*api, other, "TARVO", JXOO_INQUIRE);
        // A live connection of the other library. It must be refused by this one although it was
        // properly issued, and it has to be disconnected through the table it came from.
        JXHCONN otherLibrary = Connect(client ? jxm_.api : jxic_.api);
        void* bad = reinterpret_cast<void*>(0x10); // never mapped
        char buffer[64];
        JXLONG dataLength = 0, hobjOut = 0, selector = JXIA_Q_TYPE, value = 0;
        // Built anew for each library because the rows hold this round's foreign and otherLibrary
        // handles by value, and buffer, dataLength, hobjOut, selector and value by reference.
        const MisuseRow
            rows
                [] =
                    {
                        {"CONN null name",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXHCONN x;
                             a.JXCONN(nullptr, &x, cc, rc);
                         },
                         JXRC_Q_MGR_NAME_ERROR},
                        {"CONN null handle",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXCONN("QMW", nullptr, cc, rc);
                         },
                         JXRC_HCONN_ERROR},
                        {"CONN unmapped name",
                         [bad](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXHCONN x;
                             // The pointer is not null, so a plain null check would let it
                             // through; the library has to find out whether the memory can be read
                             // and still return a reason instead of faulting.
                             a.JXCONN(static_cast<char*>(bad), &x, cc, rc);
                         },
                         JXRC_Q_MGR_NAME_ERROR},
                        {"CONNX null options",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXHCONN x;
                             a.JXCONNX("QMW", nullptr, &x, cc, rc);
                         },
                         JXRC_CNO_ERROR},
                        {"CONNX version 6",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXCNO cno = JXCNO_DEFAULT;
                             // Version 6 is refused as such. The next row passes version 5 and
                             // gets as far as an error about the security parameters, so 5 is a
                             // version the libraries accept.
                             cno.Version = 6;
                             JXHCONN x;
                             a.JXCONNX("QMW", &cno, &x, cc, rc);
                         },
                         JXRC_CNO_ERROR},
                        {"CONNX bad security parameters",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXCSP csp = JXCSP_DEFAULT;
                             // Exactly four characters are copied, with no terminator, as the
                             // identifier field holds four. The connect options around it are
                             // valid, so the reason must name the security parameters and not the
                             // options.
                             std::memcpy(csp.StrucId, "XXX ", 4);
                             JXCNO cno = JXCNO_DEFAULT;
                             cno.Version = 5;
                             cno.SecurityParmsPtr = &csp;
                             JXHCONN x;
                             a.JXCONNX("QMW", &cno, &x, cc, rc);
                         },
                         JXRC_CSP_ERROR},
                        {"DISC null handle",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXDISC(nullptr, cc, rc);
                         },
                         JXRC_HCONN_ERROR},
                        {"calls before a connect",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             // Handle 0 is refused even though the process holds live connections
                             // by now; it is not taken to mean a current or default one.
                             a.JXCMIT(0, cc, rc);
                         },
                         JXRC_HCONN_ERROR},
                        {"a handle of the other library",
                         [otherLibrary](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXBACK(otherLibrary, cc, rc);
                         },
                         JXRC_HCONN_ERROR},
                        {"never-issued handle",
                         [](auto& a, JXHCONN, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXBACK(0x12345678, cc, rc);
                         },
                         JXRC_HCONN_ERROR},
                        {"OPEN null descriptor",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXOPEN(c, nullptr, JXOO_OUTPUT, &hobjOut, cc, rc);
                         },
                         JXRC_OD_ERROR},
                        {"OPEN null handle out",
                         [](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXOD od = JXOD_DEFAULT;
                             a.JXOPEN(c, &od, JXOO_OUTPUT, nullptr, cc, rc);
                         },
                         JXRC_HOBJ_ERROR},
                        {"OPEN wrong identifier",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXOD od = JXOD_DEFAULT;
                             std::memcpy(od.StrucId, "ODX ", 4);
                             a.JXOPEN(c, &od, JXOO_OUTPUT, &hobjOut, cc, rc);
                         },
                         JXRC_OD_ERROR},
                        {"OPEN version 5",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXOD od = JXOD_DEFAULT;
                             // Version 5 is one too many: the version 4 descriptors in the rows
                             // below pass the version check and are refused for their strings
                             // instead.
                             od.Version = 5;
                             a.JXOPEN(c, &od, JXOO_OUTPUT, &hobjOut, cc, rc);
                         },
                         JXRC_OD_ERROR},
                        {"OPEN string longer than its buffer",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXOD od = JXOD_DEFAULT;
                             od.Version = 4;
                             od.ObjectType = JXOT_TOPIC;
                             char text[8] = "a/b";
                             od.ObjectString.VSPtr = text;
                             // The length of 8 is more than the stated buffer size of 3, and that
                             // contradiction is the fault. The array really has 8 bytes, so the
                             // memory itself gives no cause for refusal.
                             od.ObjectString.VSBufSize = 3;
                             od.ObjectString.VSLength = 8;
                             a.JXOPEN(c, &od, JXOO_OUTPUT, &hobjOut, cc, rc);
                         },
                         JXRC_CHARV_ERROR},
                        {"OPEN string without pointer",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXOD od = JXOD_DEFAULT;
                             od.Version = 4;
                             od.ObjectString.VSLength = 5;
                             a.JXOPEN(c, &od, JXOO_OUTPUT, &hobjOut, cc, rc);
                         },
                         JXRC_CHARV_ERROR},
                        {"OPEN string too long",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             // The array is larger than the length of 10241 given below, so
                             // pointer and memory are in order and the length itself must be what
                             // is refused. It is static to keep 20000 bytes off the stack.
                             static char big[20000];
                             JXOD od = JXOD_DEFAULT;
                             od.Version = 4;
                             od.ObjectString.VSPtr = big;
                             od.ObjectString.VSLength = 10241;
                             a.JXOPEN(c, &od, JXOO_OUTPUT, &hobjOut, cc, rc);
                         },
                         JXRC_CHARV_ERROR},
                        {"OPEN contradictory options",
                         [&hobjOut](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXOD od = JXOD_DEFAULT;
                             std::memcpy(od.ObjectName, "TARVO", 5);
                             // Shared and exclusive input exclude each other. The queue name is a
                             // real one, so an unknown object cannot be the reason.
                             a.JXOPEN(c, &od, JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE, &hobjOut,
                                      cc, rc);
                         },
                         JXRC_OPTIONS_ERROR},
                        {"CLOSE null handle",
                         [](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXCLOSE(c, nullptr, 0, cc, rc);
                         },
                         JXRC_HOBJ_ERROR},
                        {"PUT null descriptor",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXPMO pmo = JXPMO_DEFAULT;
                             a.JXPUT(c, o, nullptr, &pmo, 1, "x", cc, rc);
                         },
                         JXRC_MD_ERROR},
                        {"PUT null options",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             a.JXPUT(c, o, &md, nullptr, 1, "x", cc, rc);
                         },
                         JXRC_PMO_ERROR},
                        {"PUT descriptor version 3",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             // Version 3 is refused, while
                             // OnlyTheCallersVersionOfTheDescriptorIsWritten shows version 1 being
                             // accepted.
                             md.Version = 3;
                             JXPMO pmo = JXPMO_DEFAULT;
                             a.JXPUT(c, o, &md, &pmo, 1, "x", cc, rc);
                         },
                         JXRC_MD_ERROR},
                        {"PUT options version 4",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             pmo.Version = 4;
                             a.JXPUT(c, o, &md, &pmo, 1, "x", cc, rc);
                         },
                         JXRC_PMO_ERROR},
                        {"PUT null buffer",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             // The length of 5 promises bytes that a null pointer cannot supply;
                             // the next row makes the same promise with an address that is not
                             // null but cannot be read.
                             a.JXPUT(c, o, &md, &pmo, 5, nullptr, cc, rc);
                         },
                         JXRC_BUFFER_ERROR},
                        {"PUT unmapped buffer",
                         [bad](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             a.JXPUT(c, o, &md, &pmo, 5, bad, cc, rc);
                         },
                         JXRC_BUFFER_ERROR},
                        {"PUT negative length",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             a.JXPUT(c, o, &md, &pmo, -1, "x", cc, rc);
                         },
                         JXRC_BUFFER_LENGTH_ERROR},
                        {"PUT both syncpoint options",
                         [](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             pmo.Options = JXPMO_SYNCPOINT | JXPMO_NO_SYNCPOINT;
                             a.JXPUT(c, o, &md, &pmo, 1, "x", cc, rc);
                         },
                         JXRC_OPTIONS_ERROR},
                        {"PUT another connection's object",
                         [foreign](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             // The handle is live on the other connection, so the library must
                             // check that the object belongs to the connection passed with it and
                             // not merely that it exists.
                             a.JXPUT(c, foreign, &md, &pmo, 1, "x", cc, rc);
                         },
                         JXRC_HOBJ_ERROR},
                        {"PUT1 null object descriptor",
                         [](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXPMO pmo = JXPMO_DEFAULT;
                             a.JXPUT1(c, nullptr, &md, &pmo, 1, "x", cc, rc);
                         },
                         JXRC_OD_ERROR},
                        {"GET null descriptor",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXGMO gmo = JXGMO_DEFAULT;
                             a.JXGET(c, o, nullptr, &gmo, 64, buffer, &dataLength, cc, rc);
                         },
                         JXRC_MD_ERROR},
                        {"GET null options",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             a.JXGET(c, o, &md, nullptr, 64, buffer, &dataLength, cc, rc);
                         },
                         JXRC_GMO_ERROR},
                        {"GET options version 5",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             gmo.Version = 5;
                             a.JXGET(c, o, &md, &gmo, 64, buffer, &dataLength, cc, rc);
                         },
                         JXRC_GMO_ERROR},
                        {"GET null data length",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             a.JXGET(c, o, &md, &gmo, 64, buffer, nullptr, cc, rc);
                         },
                         JXRC_DATA_LENGTH_ERROR},
                        {"GET null buffer",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             a.JXGET(c, o, &md, &gmo, 64, nullptr, &dataLength, cc, rc);
                         },
                         JXRC_BUFFER_ERROR},
                        {"GET read-only buffer",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             // A string literal lies in memory that can be read but not written,
                             // so a check for readable memory is not enough for a get. The length
                             // of 4 fits inside the literal, which leaves the write protection as
                             // the fault.
                             a.JXGET(c, o, &md, &gmo, 4, const_cast<char*>("text"), &dataLength, cc,
                                     rc);
                         },
                         JXRC_BUFFER_ERROR},
                        {"GET negative length",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             a.JXGET(c, o, &md, &gmo, -5, buffer, &dataLength, cc, rc);
                         },
                         JXRC_BUFFER_LENGTH_ERROR},
                        {"GET bad wait interval",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             gmo.Options = JXGMO_WAIT;
                             // JXGMO_WAIT is set too, so that the interval is part of the request.
                             // An interval of 30000 is accepted in the waiting test further down.
                             gmo.WaitInterval = -7;
                             a.JXGET(c, o, &md, &gmo, 64, buffer, &dataLength, cc, rc);
                         },
                         JXRC_WAIT_INTERVAL_ERROR},
                        {"GET browse with syncpoint",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXMD md = JXMD_DEFAULT;
                             JXGMO gmo = JXGMO_DEFAULT;
                             // The object was opened with JXOO_BROWSE, so browsing as such is
                             // allowed; the combination with syncpoint is what is refused.
                             gmo.Options = JXGMO_BROWSE_FIRST | JXGMO_SYNCPOINT;
                             a.JXGET(c, o, &md, &gmo, 64, buffer, &dataLength, cc, rc);
                         },
                         JXRC_OPTIONS_ERROR},
                        {"INQ too many selectors",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             // The array behind the pointer holds one selector. The count of 300
                             // must therefore be refused before the selectors are read, or the
                             // library would run past the variable.
                             a.JXINQ(c, o, 300, &selector, 1, &value, 0, nullptr, cc, rc);
                         },
                         JXRC_SELECTOR_COUNT_ERROR},
                        {"INQ null selectors",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             a.JXINQ(c, o, 1, nullptr, 1, &value, 0, nullptr, cc, rc);
                         },
                         JXRC_SELECTOR_ERROR},
                        {"INQ null integers",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             // A null place for the integers is reported as a fault of the integer
                             // count, unlike the null selector array above, which is reported as a
                             // selector error.
                             a.JXINQ(c, o, 1, &selector, 1, nullptr, 0, nullptr, cc, rc);
                         },
                         JXRC_INT_ATTR_COUNT_ERROR},
                        {"INQ negative character length",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             a.JXINQ(c, o, 1, &selector, 1, &value, -1, buffer, cc, rc);
                         },
                         JXRC_CHAR_ATTR_LENGTH_ERROR},
                        {"INQ unknown selector",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             JXLONG s = 99999;
                             a.JXINQ(c, o, 1, &s, 1, &value, 0, nullptr, cc, rc);
                         },
                         JXRC_SELECTOR_ERROR},
                        {"SET not open for set",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             // The selector and value are well formed, and the waiting test sets
                             // the same attribute successfully through a handle opened with
                             // JXOO_SET. What is missing here is that open option.
                             JXLONG s = JXIA_INHIBIT_GET, v = 1;
                             a.JXSET(c, o, 1, &s, 1, &v, 0, nullptr, cc, rc);
                         },
                         JXRC_NOT_OPEN_FOR_SET},
                        {"SUB null descriptor",
                         [&](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXHOBJ x = 0, y = 0;
                             a.JXSUB(c, nullptr, &x, &y, cc, rc);
                         },
                         JXRC_SD_ERROR},
                        {"SUBRQ null options",
                         [&](auto& a, JXHCONN c, JXHOBJ o, JXLONG* cc, JXLONG* rc) {
                             a.JXSUBRQ(c, o, JXSR_ACTION_PUBLICATION, nullptr, cc, rc);
                         },
                         JXRC_SRO_ERROR},
                        {"STAT null status",
                         [](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             a.JXSTAT(c, JXSTAT_TYPE_ASYNC_ERROR, nullptr, cc, rc);
                         },
                         JXRC_STS_ERROR},
                        {"CTL is not offered",
                         [](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             // The entry point has to be there, since the call goes through the
                             // table, and it answers that the function is not supported. The null
                             // argument is not what gets reported, here or in the JXCRTMH row.
                             a.JXCTL(c, JXOP_START, nullptr, cc, rc);
                         },
                         JXRC_FUNCTION_NOT_SUPPORTED},
                        {"CRTMH is not offered",
                         [](auto& a, JXHCONN c, JXHOBJ, JXLONG* cc, JXLONG* rc) {
                             JXHMSG m;
                             a.JXCRTMH(c, nullptr, &m, cc, rc);
                         },
                         JXRC_FUNCTION_NOT_SUPPORTED},
                    };
        for (const MisuseRow& row : rows) {
            // Preset for each row, so that a call which returns without setting its results fails
            // the checks and does not inherit the previous row's values.
            JXLONG cc = -1, rc = -1;
            row.call(*api, h, q, &cc, &rc);
            // EXPECT lets the loop run on after a mismatch, so one run lists all the rows that
            // differ. All rows share h and q; none of them may spoil these for the rows after it.
            EXPECT_EQ(cc, JXCC_FAILED) << (client ? "jxic32: " : "jxm: ") << row.name;
            EXPECT_EQ(rc, row.reason) << (client ? "jxic32: " : "jxm: ") << row.name;
        }
        // A null or unmapped completion code or reason: the call returns and touches nothing.
        JXLONG rc = 77;
        // 77 is a marker. The reason pointer is good in both calls, yet it must keep its value,
        // which shows that a bad completion code pointer stops the call before either result is
        // written.
        api->JXCMIT(h, nullptr, &rc);
        EXPECT_EQ(rc, 77);
        api->JXCMIT(h, static_cast<JXLONG*>(bad), &rc);
        EXPECT_EQ(rc, 77);
        // The connection still works after all of that.
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        JXLONG cc;
        // The two bytes of "ok" go out and come back through the same h and q that the wrong calls
        // used, so a handle quietly damaged by one of them shows up here, and the length must be
        // 2.
        api->JXPUT(h, q, &md, &pmo, 2, "ok", &cc, &rc);
        EXPECT_EQ(rc, 0);
        JXGMO gmo = JXGMO_DEFAULT;
        api->JXGET(h, q, &md, &gmo, sizeof buffer, buffer, &dataLength, &cc, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(dataLength, 2);
        // A disconnect puts the unusable value into the caller's variable, which is why it takes
        // the handle's address. Connection and object handles are given up together here; the
        // queue is not closed first.
        for (JXHCONN* c : {&h, &other}) {
            api->JXDISC(c, &cc, &rc);
            EXPECT_EQ(*c, JXHC_UNUSABLE_HCONN);
        }
        (client ? jxm_.api : jxic_.api).JXDISC(&otherLibrary, &cc, &rc);
    }
}

// Memory that was fine for one call and is freed or protected before the next is refused by
// the next, and an argument that runs on into a page it may not use is refused, whatever pages
// of the same call were looked at before it.
TEST_F(Dll, MemoryChangedBetweenCallsIsCheckedAgain) {
    // The page size of Windows on x86; the offsets in the table are worked out from it, and the
    // protection of memory can be changed by whole pages only.
    const size_t page = 4096;
    // Marks a descriptor that lies outside the two pages. The largest size_t cannot be mistaken
    // for an offset into them.
    const size_t onStack = SIZE_MAX;
    // One change to the two pages between two gets, and where the second get's arguments then lie.
    // from and pages give the changed range in whole pages: 1, 1 means the second page alone.
    struct Row {
        const char* name;
        DWORD protect; // the new protection of the pages changed, 0: both freed
        size_t from, pages;
        size_t bufferAt, mdAt; // the second call's arguments, as offsets into the two pages
        JXLONG reason;
    };
    // The second get has a 64-byte buffer. Placed at page - 32 = 4064 it ends at 4128, so its last
    // 32 bytes fall into the second page, which is enough for a refusal. In "descriptor made
    // read-only" the buffer at 100 is read-only too, yet the descriptor's reason is expected: it
    // is judged first. "nothing changed" is the counter-check that crossing a page boundary is no
    // fault in itself.
    const Row rows[] = {
        {"pages freed", 0, 0, 2, 0, onStack, JXRC_BUFFER_ERROR},
        {"buffer made read-only", PAGE_READONLY, 0, 2, 100, onStack, JXRC_BUFFER_ERROR},
        {"descriptor made read-only", PAGE_READONLY, 0, 2, 100, page + 100, JXRC_MD_ERROR},
        {"descriptor runs into a read-only page", PAGE_READONLY, 1, 1, 0, page - 100,
         JXRC_MD_ERROR},
        {"buffer runs into a page of no access", PAGE_NOACCESS, 1, 1, page - 32, 0,
         JXRC_BUFFER_ERROR},
        {"nothing changed", PAGE_READWRITE, 0, 2, page - 32, page - 100, JXRC_NO_MSG_AVAILABLE},
    };
    for (const JXApiTable* api : {&jxm_.api, &jxic_.api}) {
        const char* lib = api == &jxic_.api ? "jxic32: " : "jxm: ";
        JXHCONN h = Connect(*api);
        JXHOBJ q = Open(*api, h, "TARVO", JXOO_INPUT_SHARED);
        for (const Row& row : rows) {
            // Fresh pages for each row, so that no protection is carried over from the row before.
            char* at = static_cast<char*>(
                VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            ASSERT_NE(at, nullptr);
            JXLONG cc = -1, rc = -1, dataLength = 0;
            JXGMO gmo = JXGMO_DEFAULT;
            JXMD stackMd = JXMD_DEFAULT;
            // The first call's buffer and descriptor cover both pages.
            auto* md = reinterpret_cast<JXMD*>(at + page + 8);
            *md = JXMD_DEFAULT;
            // This get must find both pages usable: its buffer fills the first and its descriptor
            // lies in the second. Nothing was put on the queue, so it ends with no message. A
            // library that remembered these pages as good would then wrongly accept them in the
            // second get.
            api->JXGET(h, q, md, &gmo, JXLONG(page), at, &dataLength, &cc, &rc);
            EXPECT_EQ(rc, JXRC_NO_MSG_AVAILABLE) << lib << row.name;
            // The descriptor is placed and filled before the pages change. Done after the change,
            // the test's own store would fault on a read-only or freed page.
            md = row.mdAt == onStack ? &stackMd : reinterpret_cast<JXMD*>(at + row.mdAt);
            *md = JXMD_DEFAULT;
            // VirtualProtect fails without a place to store the old protection, even though the
            // value is not used here.
            DWORD old = 0;
            if (row.protect)
                ASSERT_TRUE(
                    VirtualProtect(at + row.from * page, row.pages * page, row.protect, &old));
            else
                ASSERT_TRUE(VirtualFree(at, 0, MEM_RELEASE));
            cc = rc = -1;
            // Same connection, object and options as the first get; only the memory and the
            // arguments' places differ. The completion code is a failure in the control row as
            // well, because finding no message counts as one.
            api->JXGET(h, q, md, &gmo, 64, at + row.bufferAt, &dataLength, &cc, &rc);
            EXPECT_EQ(cc, JXCC_FAILED) << lib << row.name;
            EXPECT_EQ(rc, row.reason) << lib << row.name;
            // The row that freed its pages must not free them again. MEM_RELEASE takes the address
            // VirtualAlloc gave and a size of 0, and releases both pages whatever their
            // protection.
            if (row.protect) VirtualFree(at, 0, MEM_RELEASE);
        }
        JXLONG cc, rc;
        api->JXDISC(&h, &cc, &rc);
    }
}

// JX_TRACE names a file: while it does, every call of either library adds its line there,
// set or changed while the program runs too; once it is gone, none does.
TEST_F(Dll, CallsAreTracedWhileJxTraceNamesAFile) {
    char dir[MAX_PATH];
    // The path comes back with a closing backslash, so the file names can be appended directly.
    ASSERT_GT(GetTempPathA(sizeof dir, dir), 0u);
    const std::string first = std::string(dir) + "jxtrace-first.txt";
    const std::string second = std::string(dir) + "jxtrace-second.txt";
    // The libraries add lines to a trace file, so one left over from an earlier run would spoil
    // the counts below.
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
    // Reads a file into a vector of its lines. A file that does not exist gives an empty vector,
    // so a missing trace shows up as a wrong count.
    auto lines = [](const std::string& file) {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    };
    JXLONG cc, rc;
    for (const JXApiTable* api : {&jxm_.api, &jxic_.api}) {
        // Connecting comes before JX_TRACE is set and disconnecting after it is removed, so
        // neither adds a line. Each library leaves two lines in the first file, one in the second,
        // and none for the last commit.
        JXHCONN h = Connect(*api);
        SetEnvironmentVariableA("JX_TRACE", first.c_str());
        api->JXCMIT(h, &cc, &rc);
        // A failing call is traced too, and its made-up handle is a known value, which lets the
        // whole line be compared below.
        api->JXBACK(0x12345678, &cc, &rc);
        SetEnvironmentVariableA("JX_TRACE", second.c_str());
        api->JXCMIT(h, &cc, &rc);
        SetEnvironmentVariableA("JX_TRACE", nullptr);
        api->JXCMIT(h, &cc, &rc);
        api->JXDISC(&h, &cc, &rc);
    }
    char handle[16];
    std::vector<std::string> traced = lines(first);
    // Two libraries with two calls each make 4 lines; the second file gets 2 x 1 = 2. This is an
    // ASSERT because the checks below index into the vector.
    ASSERT_EQ(traced.size(), 4u);
    // rfind with position 0 tests for a beginning only. The real connection handle differs from
    // run to run, so the line is checked around it.
    EXPECT_EQ(traced[0].rfind("JXCMIT hconn=", 0), 0u) << traced[0];
    EXPECT_NE(traced[0].find(" cc=0 reason=0"), std::string::npos) << traced[0];
    // Eight upper-case hexadecimal digits, zero-padded, is the form in which the trace shows a
    // handle; here "12345678".
    std::snprintf(handle, sizeof handle, "%08X", 0x12345678u);
    EXPECT_EQ(traced[1], std::string("JXBACK hconn=") + handle +
                             " cc=2 reason=" + std::to_string(JXRC_HCONN_ERROR));
    EXPECT_EQ(lines(second).size(), 2u);
    DeleteFileA(first.c_str());
    DeleteFileA(second.c_str());
}

// Passes a version 1 descriptor, the smaller JXMD1, where the calls take a JXMD. The library must
// go by the version field inside it: writing the fields of a later version would run past the
// structure's end.
TEST_F(Dll, OnlyTheCallersVersionOfTheDescriptorIsWritten) {
    JXHCONN h = Connect(jxm_.api);
    JXHOBJ q = Open(jxm_.api, h, "TARVO", JXOO_INPUT_SHARED | JXOO_OUTPUT);
    // The canary follows the descriptor in one structure, so a write beyond JXMD1 lands in these
    // 40 bytes. It is checked once, after both the put and the get have had their chance to damage
    // it.
    struct {
        JXMD1 md;
        char canary[40];
    } v1;
    v1.md = JXMD1_DEFAULT;
    std::memset(v1.canary, 'C', sizeof v1.canary);
    JXPMO pmo = JXPMO_DEFAULT;
    JXLONG cc, rc, length = 0;
    jxm_.api.JXPUT(h, q, reinterpret_cast<JXMD*>(&v1.md), &pmo, 3, "abc", &cc, &rc);
    ASSERT_EQ(rc, 0);
    // The put fills in a message id that begins with "JXID", which shows that the version 1 fields
    // are written back.
    EXPECT_EQ(std::memcmp(v1.md.MsgId, "JXID", 4), 0);
    EXPECT_EQ(std::string(pmo.ResolvedQName, 5), "TARVO");
    // Set back to the defaults so that the get starts without the message id and other values the
    // put returned.
    v1.md = JXMD1_DEFAULT;
    JXGMO gmo = JXGMO_DEFAULT;
    char buffer[8];
    jxm_.api.JXGET(h, q, reinterpret_cast<JXMD*>(&v1.md), &gmo, sizeof buffer, buffer, &length, &cc,
                   &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(v1.md.Version, 1);
    // Both strings are built with an explicit length because the canary has no terminator; all 40
    // bytes are compared.
    EXPECT_EQ(std::string(v1.canary, sizeof v1.canary), std::string(sizeof v1.canary, 'C'));
    EXPECT_EQ(std::string(gmo.ResolvedQName, 5), "TARVO");
}

// Walks through the ways a name or address leads to a queue manager, first for jxm and then for
// jxic32. The steps share cd, cno and list, so their order matters: each later connect sees what
// the earlier ones left in them.
TEST_F(Dll, FindingQueueManagersByNameAndByConnectionName) {
    JXLONG rc = 0;
    // The server binding: by name, blank for the default, '*' for a logical name.
    for (const char* name : {"QMW", "", "*NOTKNOWN", "*QMW"}) {
        JXHCONN h = Connect(jxm_.api, name, &rc);
        EXPECT_EQ(rc, 0) << "'" << name << "'";
        JXLONG cc;
        jxm_.api.JXDISC(&h, &cc, &rc);
    }
    Connect(jxm_.api, "NOSUCH", &rc);
    EXPECT_EQ(rc, JXRC_Q_MGR_NAME_ERROR);
    // A channel definition is for the client library only.
    JXCD cd = JXCD_DEFAULT;
    JXCNO cno = JXCNO_DEFAULT;
    cno.Version = 2;
    // The options hold a pointer to the definition, so the changes made to cd further down take
    // effect in the next connect without touching cno. Version 2 of the options is what goes with
    // this pointer.
    cno.ClientConnPtr = &cd;
    JXHCONN h = JXHC_UNUSABLE_HCONN;
    JXLONG cc;
    jxm_.api.JXCONNX("QMW", &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_CNO_ERROR);

    // The client binding: a list of connection names tried in order.
    cd.Version = 2;
    std::string list = "127.0.0.1(1), 127.0.0.1(" + std::to_string(qm_.Port()) + ")";
    // The field is blank-padded and carries no terminator. Clearing it first matters for the
    // later, shorter list, which would otherwise keep the tail of this one.
    std::memset(cd.ConnectionName, ' ', sizeof cd.ConnectionName);
    std::memcpy(cd.ConnectionName, list.data(), list.size());
    jxic_.api.JXCONNX("QMW", &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, 0);
    jxic_.api.JXDISC(&h, &cc, &rc);
    // Blank connects to whichever queue manager answers; another name is refused.
    jxic_.api.JXCONNX("", &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, 0);
    jxic_.api.JXDISC(&h, &cc, &rc);
    // The address still leads to the running QMW, so the refusal comes from comparing the names
    // and not from a failure to connect.
    jxic_.api.JXCONNX("OTHER", &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_Q_MGR_NAME_ERROR);
    // The channel must be a server-connection channel.
    std::memcpy(cd.ChannelName, "SYSTEM.DEF.SENDER   ", 20);
    jxic_.api.JXCONNX("QMW", &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_CHANNEL_NOT_AVAILABLE);
    // Blank again, so that the next connect fails for its addresses and not for the channel.
    std::memcpy(cd.ChannelName, "                    ", 20);
    // Neither port is expected to answer. When the list is used up the reason speaks of the host,
    // not of the queue manager's name.
    list = "127.0.0.1(1),127.0.0.1(2)";
    std::memset(cd.ConnectionName, ' ', sizeof cd.ConnectionName);
    std::memcpy(cd.ConnectionName, list.data(), list.size());
    jxic_.api.JXCONNX("QMW", &cno, &h, &cc, &rc);
    EXPECT_EQ(rc, JXRC_HOST_NOT_AVAILABLE);
    // Without a channel definition: JX_SERVER, else the directory file.
    SetEnvironmentVariableA("JX_SERVER", ("localhost(" + std::to_string(qm_.Port()) + ")").c_str());
    h = Connect(jxic_.api, "QMW");
    jxic_.api.JXDISC(&h, &cc, &rc);
    // With the variable gone, what is left is the directory named by JX_DATA_DIR, which SetUp
    // pointed at this queue manager.
    SetEnvironmentVariableA("JX_SERVER", nullptr);
    h = Connect(jxic_.api, "QMW");
    jxic_.api.JXDISC(&h, &cc, &rc);
}

// A queue manager that exists and has stopped is not available through either library; a
// name no queue manager has stays a name error.
TEST_F(Dll, AStoppedQueueManagerIsNotAvailable) {
    EXPECT_TRUE(qm_.ProcessRunning());
    // Stopped by the test itself, ahead of the fixture's destruction. The queue manager had been
    // running under this name, which is what sets it apart from "NOSUCH" below.
    qm_.Stop();
    EXPECT_FALSE(qm_.ProcessRunning()) << "the stop returns once the process has ended";
    JXLONG rc = 0;
    Connect(jxm_.api, "QMW", &rc);
    EXPECT_EQ(rc, JXRC_Q_MGR_NOT_AVAILABLE);
    Connect(jxic_.api, "QMW", &rc);
    EXPECT_EQ(rc, JXRC_Q_MGR_NOT_AVAILABLE) << "found through the directory";
    Connect(jxm_.api, "NOSUCH", &rc);
    EXPECT_EQ(rc, JXRC_Q_MGR_NAME_ERROR);
}

// Starts the queue manager without its command server, so that nothing has the command queue open
// for input until the test starts one.
class DllNoCommandServer : public Dll {
  protected:
    std::string Switches() override { return "--default --cmdserver off"; }
};

// Runs strjxcsv.exe from beside the libraries and returns its exit code.
DWORD RunStrjxcsv(const std::string& args) {
    // The program's path is quoted in case it contains blanks. The arguments are appended as they
    // are, so a caller who wants one argument with a blank in it must bring the quotes along.
    std::string cmd = "\"" + JxtWinPath(std::string(JXT_DLL_DIR) + "/strjxcsv.exe") + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The null environment gives the program a copy of this process's own, including the
    // JX_DATA_DIR that SetUp set. Unlike a Unix program, this one is a Windows process, so the
    // handles returned are real and are closed below.
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return 999;
    // After 30 seconds the wait gives up, and the exit code then read is the one Windows reports
    // for a running process, 259. Neither that nor 999 can be mistaken for the 0, 1 or 2 the test
    // expects.
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 999;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

TEST_F(DllNoCommandServer, StrjxcsvStartsTheCommandServer) {
    JXHCONN h = Connect(jxm_.api);
    JXHOBJ q = Open(jxm_.api, h, "SYSTEM.ADMIN.COMMAND.QUEUE", JXOO_INQUIRE);
    // Asks how many handles have the command queue open for input. The test's own handle is open
    // for inquiry only and so does not count. If the inquiry fails, the -1 set beforehand matches
    // neither expected value.
    auto inputCount = [&] {
        JXLONG selector = JXIA_OPEN_INPUT_COUNT, count = -1, cc, rc;
        jxm_.api.JXINQ(h, q, 1, &selector, 1, &count, 0, nullptr, &cc, &rc);
        return count;
    };
    EXPECT_EQ(inputCount(), 0);
    // The count goes from 0 to 1 once the program has returned, so the command server must be
    // reading its queue by then. Starting it a second time is no error. Exit code 1 stands for a
    // queue manager that is not running, 2 for a name that is malformed or left out.
    EXPECT_EQ(RunStrjxcsv("QMW"), 0u);
    EXPECT_EQ(inputCount(), 1);
    EXPECT_EQ(RunStrjxcsv("QMW"), 0u);
    EXPECT_EQ(RunStrjxcsv("NOTRUNNING"), 1u);
    EXPECT_EQ(RunStrjxcsv("\"two words\""), 2u);
    EXPECT_EQ(RunStrjxcsv(""), 2u);
}

// Starts the queue manager with connection checking on; the tests then add the users they need.
class DllAuth : public Dll {
  protected:
    std::string Switches() override { return "--default --auth"; }
};

TEST_F(DllAuth, ConnectsMustCarryAUserIdAndPassword) {
    ASSERT_TRUE(qm_.Admin("adduser", {"carol", "pa55word"}));
    // Connects with a user id and password and returns the reason. After a successful connect the
    // disconnect writes to the same rc, so a result of 0 means that both calls succeeded.
    auto connect = [](const JXApiTable& api, const char* user, const char* password) {
        JxtCredentials cred(user, password);
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc, rc;
        api.JXCONNX("QMW", &cred.cno, &h, &cc, &rc);
        if (rc == 0) api.JXDISC(&h, &cc, &rc);
        return rc;
    };
    JXLONG rc = 0;
    // A plain JXCONN carries no credentials. The reason pointer keeps Connect from recording the
    // expected refusal as a failure.
    Connect(jxm_.api, "QMW", &rc);
    EXPECT_EQ(rc, JXRC_NOT_AUTHORIZED);
    EXPECT_EQ(connect(jxm_.api, "carol", "pa55word"), 0);
    EXPECT_EQ(connect(jxic_.api, "carol", "pa55word"), 0);
    EXPECT_EQ(connect(jxm_.api, "carol", "wrong"), JXRC_NOT_AUTHORIZED);
    // From here on a refused connect is answered with another reason: the wrong password that gave
    // JXRC_NOT_AUTHORIZED above now gives JXRC_CONNECTION_NOT_AUTHORIZED.
    ASSERT_TRUE(qm_.Admin("auth", {"on", "2217"}));
    EXPECT_EQ(connect(jxic_.api, "carol", "wrong"), JXRC_CONNECTION_NOT_AUTHORIZED);
}

// A channel definition is read whole, as its version says; from version 3 on its own length
// must be its version's. Its user id and password count as the connect's when no security
// parameters give others.
TEST_F(DllAuth, AChannelDefinitionIsReadAsItsVersionSaysAndCarriesItsUserId) {
    ASSERT_TRUE(qm_.Admin("adduser", {"carol", "pa55word"}));
    std::string where = "127.0.0.1(" + std::to_string(qm_.Port()) + ")";
    struct Case {
        const char* what;
        // Version and length are given separately so that the last row can pair version 4 with the
        // length of version 3. Its user and password are right, so the length must be what is
        // refused.
        JXLONG version, length;
        const char* user;
        const char* password;
        JXLONG reason;
    } cases[] = {
        {"version 4 with its user", 4, JXCD_LENGTH_4, "carol", "pa55word", 0},
        {"version 8 with its user", 8, JXCD_LENGTH_8, "carol", "pa55word", 0},
        {"a wrong password", 4, JXCD_LENGTH_4, "carol", "nope", JXRC_NOT_AUTHORIZED},
        {"no user", 4, JXCD_LENGTH_4, "", "", JXRC_NOT_AUTHORIZED},
        {"a length not its version's", 4, JXCD_LENGTH_3, "carol", "pa55word", JXRC_CD_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh definition for each case: the copies below write just the characters given, and
        // the rest of each field must still be as the defaults have it.
        JXCD cd = JXCD_DEFAULT;
        cd.Version = c.version;
        cd.StrucLength = c.length;
        std::memcpy(cd.ConnectionName, where.data(), where.size());
        std::memcpy(cd.UserIdentifier, c.user, std::strlen(c.user));
        std::memcpy(cd.Password, c.password, std::strlen(c.password));
        JXCNO cno = JXCNO_DEFAULT;
        // Version 2 carries the pointer to the channel definition and no security parameters are
        // set, so the user id can come from the definition alone.
        cno.Version = 2;
        cno.ClientConnPtr = &cd;
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc, rc;
        // Goes through jxic32 because jxm refuses a channel definition whatever it contains.
        jxic_.api.JXCONNX("QMW", &cno, &h, &cc, &rc);
        EXPECT_EQ(rc, c.reason);
        if (rc == 0) jxic_.api.JXDISC(&h, &cc, &rc);
    }
}

// A get waits in its own thread and is ended from outside, in round 0 by a message put through the
// other library, in round 1 by inhibiting gets on the queue. Round 0 also checks that a connection
// busy with a waiting get refuses another call. Inhibiting comes last because it would end the
// gets of any later round.
TEST_F(Dll, WaitingGetsAreWokenThroughTheLibraries) {
    // Three connections are needed: while the reader's get is waiting, its connection answers
    // other calls with JXRC_CALL_IN_PROGRESS, so the put and the set must come from elsewhere.
    JXHCONN reader = Connect(jxm_.api), writer = Connect(jxic_.api), stopper = Connect(jxm_.api);
    JXHOBJ in = Open(jxm_.api, reader, "TARVO", JXOO_INPUT_EXCLUSIVE | JXOO_SET);
    JXHOBJ out = Open(jxic_.api, writer, "TARVO", JXOO_OUTPUT);
    JXHOBJ set = Open(jxm_.api, stopper, "TARVO", JXOO_SET);
    for (int round = 0; round < 2; ++round) {
        // Holds the tick count at which the get came back; 0 means it has not. It is atomic
        // because the main thread polls it, whereas reason is read only after the join.
        std::atomic<DWORD> woke{0};
        JXLONG reason = -1;
        std::thread waiter([&] {
            JXMD md = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_SYNCPOINT;
            gmo.WaitInterval = 30000;
            char buffer[16];
            JXLONG length, cc;
            // Taken under syncpoint, so the message of round 0 stays uncommitted until the commit
            // at the end of that round.
            jxm_.api.JXGET(reader, in, &md, &gmo, sizeof buffer, buffer, &length, &cc, &reason);
            woke = GetTickCount();
        });
        ASSERT_TRUE(AwaitWaitingGets("TARVO", 1, [&] { return woke != 0; }))
            << "round " << round << ": the get is not waiting on the queue";
        ASSERT_EQ(woke, 0u);
        // Read before the waking call, so the difference covers the whole wake-up. The subtraction
        // is unsigned and stays right even if the tick count wraps round to 0 in between.
        DWORD start = GetTickCount();
        JXLONG cc, rc;
        if (round == 0) {
            JXMD md = JXMD_DEFAULT;
            JXPMO pmo = JXPMO_DEFAULT;
            jxic_.api.JXPUT(writer, out, &md, &pmo, 4, "wake", &cc, &rc);
        } else {
            JXLONG selector = JXIA_INHIBIT_GET, value = JXQA_GET_INHIBITED;
            jxm_.api.JXSET(stopper, set, 1, &selector, 1, &value, 0, nullptr, &cc, &rc);
        }
        ASSERT_EQ(rc, 0);
        waiter.join();
        EXPECT_EQ(reason, round == 0 ? 0 : JXRC_GET_INHIBITED);
        // Woken by the call, not by the end of its 30-second wait (how soon is the machine's
        // load: a speed is not what this checks).
        EXPECT_LT(woke - start, 15000u) << "round " << round;
        if (round == 0) {
            // A second call while the first is still waiting answers at once.
            std::atomic<bool> secondBack{false};
            JXLONG secondReason = -1;
            // Uses the same connection and object as the first get, now from another thread.
            // secondBack is set after the get returns, so the polling below notices one that came
            // back too early.
            std::thread second([&] {
                JXMD md = JXMD_DEFAULT;
                JXGMO gmo = JXGMO_DEFAULT;
                gmo.Options = JXGMO_WAIT;
                gmo.WaitInterval = 30000;
                char buffer[16];
                JXLONG length, c2;
                jxm_.api.JXGET(reader, in, &md, &gmo, sizeof buffer, buffer, &length, &c2,
                               &secondReason);
                secondBack = true;
            });
            EXPECT_TRUE(AwaitWaitingGets("TARVO", 1, [&] { return bool(secondBack); }))
                << "the second get is not waiting on the queue";
            // Made while the other thread's get holds the connection: it must come back with a
            // reason at once, neither waiting for up to 30 seconds nor committing anything.
            jxm_.api.JXCMIT(reader, &cc, &rc);
            EXPECT_EQ(rc, JXRC_CALL_IN_PROGRESS);
            // A message ends the wait.
            JXMD md = JXMD_DEFAULT;
            JXPMO pmo = JXPMO_DEFAULT;
            jxic_.api.JXPUT(writer, out, &md, &pmo, 4, "more", &cc, &rc);
            EXPECT_EQ(rc, 0);
            // The join comes before secondReason is read, as that variable is not atomic, and
            // before the commit, which needs the connection to be idle again.
            second.join();
            EXPECT_EQ(secondReason, 0);
            jxm_.api.JXCMIT(reader, &cc, &rc);
            EXPECT_EQ(rc, 0);
        }
    }
}

} // namespace
