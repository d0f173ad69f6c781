// The API exerciser of TARVO.exe end to end: TARVO started on a configuration whose location
// QM1 is reached through the server library and QM2 through the client library, against
// stand-in queue managers; F9 opens an exerciser, whose pages the test composes and issues
// through the controls' own messages and reads back, and what the queue managers hold is read
// with the test's own connection and the stand-in's dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "exerciser.h"
#include "jxstruct.h"
#include "pcfdlg.h"
#include "pcftab.h"
#include "programtest.h"

namespace {

constexpr DWORD RESULT_MS = 30000;

enum Verb { BACK = 1000, CLOSE = 1003, CMIT = 1004, CONN = 1005, DISC = 1006, GET = 1007,
            INQ = 1008, OPEN = 1009, PUT = 1010, PUT1 = 1011, SUB = 1012, SUBRQ = 1013 };

[[maybe_unused]] bool Has(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& e : v)
        if (e == s) return true;
    return false;
}

[[maybe_unused]] bool HasPrefix(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& e : v)
        if (e.compare(0, s.size(), s) == 0) return true;
    return false;
}

// The label of a template's field of a parameter, from the program's own tables.
std::string FieldLabel(const char* templateTitle, int32_t parameter) {
    PCFInitAllDataSizes();
    DialogTemplate* templ = PCFFindDefByTitle(templateTitle);
    FieldEntry* f = templ ? PCFFindFieldDef(0, 0, templ->fields, parameter) : nullptr;
    return f && f->attribute && f->attribute->label ? f->attribute->label : "";
}

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& e : v)
        out += "[" + e + "]";
    return out;
}

class ApiExProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        if (HasFatalFailure()) return;
        // QM2 is the default queue manager, in QM1's directory; QM3 has a directory of its own,
        // so that only the client library reaches it (through JX_SERVER).
        qm2_.ShareDir(qm_);
        ASSERT_TRUE(qm2_.Start("QM2", "--default")) << qm2_.Error();
        ASSERT_TRUE(qm3_.Start("QM3")) << qm3_.Error();
        SetEnvironmentVariableA("JX_SERVER",
                                ("127.0.0.1(" + std::to_string(qm3_.Port()) + ")").c_str());
        ShellWriteFile(dir_ + "TARVO.CFG",
                       "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\npom=10000 po=0\nwsnd=none\n"
                       "QM:QM1 \"Server QM1\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\n"
                       "QM:QM2 \"Client QM2\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n"
                       "auto client\nobjd\nCLN:\n 3501=\"SYSTEM.DEF.SVRCONN\"\n 3506=\"127.0.0.1(" +
                           std::to_string(qm2_.Port()) + ")\"\n");
        ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(APX.Q)", "DEFINE QLOCAL(APX.WAIT)",
                                         "DEFINE QLOCAL(APX.EBCDIC)",
                                         "DEFINE TOPIC(APX.TOPIC) TOPICSTR('apx/news')"}));
    }
    void TearDown() override {
        SetEnvironmentVariableA("JX_SERVER", nullptr);
        if (tarvo_.pi.hProcess && main_ && !tarvo_.Ended(0)) {
            PostMessageA(main_, WM_CLOSE, 0, 0);
            tarvo_.Ended(CONNECT_BUDGET_MS);
        }
        qm3_.Stop();
        qm2_.Stop();
        ProgramFixture::TearDown();
    }
    // Starts TARVO and opens an exerciser with F9.
    void StartAndOpen() {
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
        ASSERT_NO_FATAL_FAILURE(OpenWithF9(&ex_));
    }
    void OpenWithF9(std::unique_ptr<Exerciser>* out) {
        size_t before = ExerciserWindows(tarvo_.pi.dwProcessId).size();
        PostMessageA(main_, WM_KEYDOWN, VK_F9, 0);
        std::vector<HWND> windows;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                windows = ExerciserWindows(tarvo_.pi.dwProcessId);
                return windows.size() > before;
            },
            START_BUDGET_MS));
        HWND found = nullptr;
        for (HWND w : windows)
            if (!Known(w)) found = w;
        ASSERT_NE(found, nullptr);
        known_.push_back(found);
        *out = std::make_unique<Exerciser>(tarvo_.pi.dwProcessId, found);
        char title[128] = "";
        GetWindowTextA(found, title, sizeof(title));
        EXPECT_STREQ(title, "Brevane JX API Exerciser");
        // The set-up is done once the queue manager name field has the focus and the pages
        // are shown.
        bool ready = winharness::PumpUntil([&] { return (*out)->Pages().size() == 1; }, 30000);
        if (!ready) ShellShot(found, "apiex-failed-open");
        ASSERT_TRUE(ready) << Join((*out)->Pages());
    }
    // A second exerciser from the first one's "New Instance...", once it is set up.
    void OpenSecond(std::unique_ptr<Exerciser>* out) {
        PostMessageA(ex_->Window(), WM_COMMAND, 5000, 0);
        HWND other = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                for (HWND w : ExerciserWindows(tarvo_.pi.dwProcessId))
                    if (w != ex_->Window()) other = w;
                return other != nullptr;
            },
            30000));
        *out = std::make_unique<Exerciser>(tarvo_.pi.dwProcessId, other);
        ASSERT_TRUE(winharness::PumpUntil([&] { return (*out)->Pages().size() == 1; }, 30000));
    }
    bool Known(HWND w) {
        for (HWND k : known_)
            if (k == w) return true;
        return false;
    }
    // CONN to a queue manager: the handle shown, or "" when it failed.
    std::string Connect(Exerciser& ex, const std::string& qm) {
        ex.ShowPage("JXCONN");
        ex.SetText(1116, qm);
        if (!ex.Issue(CONN, RESULT_MS)) return "";
        return ex.CompletionCode(CONN) == "0" ? ex.Text(1118) : "";
    }
    // Opens the queue with those options (none chosen for an empty list) on the JXOPEN page.
    static void Open(Exerciser& ex, const std::string& queue,
                     const std::vector<std::string>& options) {
        ex.ShowPage("JXOPEN");
        ex.ShowTab(1401, "JXOD");
        ex.SetText(5154, queue);
        ex.ShowTab(1401, "Parameters");
        if (!options.empty()) {
            ASSERT_TRUE(ex.SelectOnly(1129, options)) << Join(ex.Entries(1129));
        }
        ASSERT_TRUE(ex.Issue(OPEN));
        ASSERT_EQ(ex.CompletionCode(OPEN), "0") << ex.Reason(OPEN);
    }
    // Gets with those options into a buffer of the length, any message (the descriptor reset),
    // and shows the buffer view.
    static void Get(Exerciser& ex, const std::vector<std::string>& options,
                    const std::string& length) {
        ex.ShowPage("JXGET");
        // A descriptor shown from an earlier message would match only that message.
        ex.ShowTab(1404, "JXMD");
        ex.Click(1180 + 2676);
        ex.ShowTab(1404, "JXGMO");
        ASSERT_TRUE(ex.SelectOnly(3895, options)) << Join(ex.Entries(3895));
        ex.ShowTab(1404, "Parameters");
        ex.SetText(1124, length);
        ASSERT_TRUE(ex.Issue(GET));
        ex.ShowTab(1404, "Buffer");
    }
    // The connection list entry of a handle shown as "0x%8.8X".
    static std::string Entry(const std::string& handle, const std::string& qm) {
        return handle + " (" + qm + ")";
    }
    // Whether every connection handle list offers the entry.
    bool EveryListHas(Exerciser& ex, const std::string& entry) {
        for (int id = 1032; id <= 1042; id++)
            if (!Has(ex.Entries(id), entry)) {
                ADD_FAILURE() << id << ": " << Join(ex.Entries(id));
                return false;
            }
        return true;
    }
    // The test's own connection to a queue manager through the server library.
    struct Own {
        JxtLibrary lib;
        JXHCONN hconn = -1;
        bool Connect(const char* qm) {
            JXLONG cc, rc;
            if (lib.Load("jxm.dll")) lib.api.JXCONN(qm, &hconn, &cc, &rc);
            return hconn != -1;
        }
        // Puts a message (the descriptor's CCSID and format as given) to a queue.
        bool Put(const char* queue, const std::string& data, JXLONG ccsid = 0,
                 const char* format = "JXSTR   ") {
            JXHOBJ hobj = OpenStandInQueue(lib, hconn, queue, 0x10);
            if (hobj == -1) return false;
            JXMD md = JXMD_DEFAULT;
            md.CodedCharSetId = ccsid;
            memcpy(md.Format, format, 8);
            JXPMO pmo = JXPMO_DEFAULT;
            pmo.Options = 0x4;
            JXLONG cc, rc;
            lib.api.JXPUT(hconn, hobj, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(),
                          &cc, &rc);
            JXLONG cc2, rc2;
            lib.api.JXCLOSE(hconn, &hobj, 0, &cc2, &rc2);
            return cc == 0;
        }
        // The messages another connection sees on a queue (committed ones), browsed; the first
        // one's data into *first.
        int Visible(const char* queue, std::string* first = nullptr) {
            JXHOBJ hobj = OpenStandInQueue(lib, hconn, queue, 0x8);
            if (hobj == -1) return -1;
            int n = 0;
            for (JXLONG options = 0x10;; options = 0x20) {
                JXMD md = JXMD_DEFAULT_V2;
                JXGMO gmo = JXGMO_DEFAULT;
                gmo.Options = options;
                char data[512];
                JXLONG length = 0, cc, rc;
                lib.api.JXGET(hconn, hobj, &md, &gmo, sizeof(data), data, &length, &cc, &rc);
                if (cc == JXCC_FAILED) break;
                if (n++ == 0 && first) first->assign(data, static_cast<size_t>(length));
            }
            JXLONG cc, rc;
            lib.api.JXCLOSE(hconn, &hobj, 0, &cc, &rc);
            return n;
        }
        // Publishes on a topic string, kept as the topic's retained publication.
        bool Publish(const std::string& topic, const std::string& data) {
            JXOD od = JXOD_DEFAULT;
            od.Version = 4;
            od.ObjectType = JXOT_TOPIC;
            od.ObjectString.VSPtr = const_cast<char*>(topic.data());
            od.ObjectString.VSBufSize = od.ObjectString.VSLength =
                static_cast<JXLONG>(topic.size());
            JXMD md = JXMD_DEFAULT;
            JXPMO pmo = JXPMO_DEFAULT;
            pmo.Options = 0x4 | 0x200000; // no syncpoint, retain
            JXLONG cc, rc;
            lib.api.JXPUT1(hconn, &od, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(),
                           &cc, &rc);
            return cc == 0;
        }
        ~Own() {
            JXLONG cc, rc;
            if (hconn != -1) lib.api.JXDISC(&hconn, &cc, &rc);
        }
    };
    // The lines the buffer view shows.
    std::vector<std::string> BufferLines(Exerciser& ex) {
        RemoteLines lines(tarvo_.pi.dwProcessId, ex.Control(1125));
        return lines.Lines();
    }
    // Waits until TARVO's locations are connected, and gives the connections it then holds.
    int SettledConnections() {
        RemoteTree tree(tarvo_.pi.dwProcessId, GetDlgItem(main_, 10));
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return tree.Ok() && tree.Find({"Server QM1"}).image == 1; }, CONNECT_BUDGET_MS));
        int n = TarvoConnections(qm_);
        // A location's reply reader may still be coming: the count must hold.
        for (int i = 0; i < 3; i++) {
            winharness::PumpUntil([&] { return TarvoConnections(qm_) != n; }, 500);
            n = TarvoConnections(qm_);
        }
        return n;
    }
    JxtWinQmgr qm2_, qm3_;
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<Exerciser> ex_;
    std::vector<HWND> known_;
};

// With TARVO_SHOT_DIR set: every page and every tab of a page, as apiex-PAGE-TAB.
void ShootEveryPage(Exerciser& ex) {
    char dir[MAX_PATH] = "";
    if (!GetEnvironmentVariableA("TARVO_SHOT_DIR", dir, sizeof(dir)) || !dir[0]) return;
    static const struct {
        const char* page;
        int tabs;
        std::vector<std::string> names;
    } pages[] = {
        {"JXCONN", 0, {""}},        {"JXDISC", 0, {""}},
        {"JXOPEN", 1401, {"Parameters", "JXOD"}},
        {"JXCLOSE", 0, {""}},
        {"JXPUT", 1402, {"Parameters", "JXMD", "JXPMO", "Buffer"}},
        {"JXPUT1", 1403, {"Parameters", "JXOD", "JXMD", "JXPMO", "Buffer"}},
        {"JXGET", 1404, {"Parameters", "JXMD", "JXGMO", "Buffer"}},
        {"JXCMIT", 0, {""}},        {"JXBACK", 0, {""}},
        {"JXINQ", 0, {""}},
        {"JXSUB", 1405, {"Parameters", "JXSD"}},
        {"JXSUBRQ", 1406, {"Parameters", "JXSRO"}},
    };
    for (const auto& p : pages) {
        ex.ShowPage(p.page);
        for (const std::string& tab : p.names) {
            if (p.tabs) ex.ShowTab(p.tabs, tab.c_str());
            winharness::PumpMessages();
            std::string name = std::string("apiex-") + p.page + (tab.empty() ? "" : "-" + tab);
            ShellShot(ex.Window(), name.c_str());
        }
    }
}

TEST_F(ApiExProgram, F9OpensAnExerciserWhosePagesAllAnswer2018BeforeAnyConnect) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    EXPECT_EQ(Join(ex.Pages()), "[JXCONN]");
    ShellShot(ex.Window(), "apiex-conn");
    ex.Check(151, true);
    ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Pages().size() == 12; }, 10000))
        << Join(ex.Pages());
    // No verb reaches the middleware before the window's first connect.
    for (int verb : {BACK, CLOSE, CMIT, DISC, GET, INQ, OPEN, PUT, PUT1, SUB, SUBRQ}) {
        SCOPED_TRACE(verb);
        ASSERT_TRUE(ex.Issue(verb));
        EXPECT_EQ(ex.CompletionCode(verb), "2");
        EXPECT_EQ(ex.Reason(verb).rfind("(2018) ", 0), 0u) << ex.Reason(verb);
    }
    EXPECT_EQ(ex.Text(1131), "0xFFFFFFFF"); // an open that was not made has no object
}

// The keys as the operator uses them: the queue manager name typed at once, Enter issues the
// page's call (its Issue button is the page's default), Tab goes on to the next control, and
// Esc closes the window.
TEST_F(ApiExProgram, TheKeysTypeTheNameIssueTheCallAndCloseTheWindow) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    HWND name = ex.Control(1116);
    ASSERT_TRUE(FocusForKeys(name, 30000)) << ProgramFocus(ex.Window());
    TypeKeys("QM1");
    ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Text(1116) == "QM1"; }, 10000))
        << "'" << ex.Text(1116) << "'";
    PressKey(VK_RETURN);
    EXPECT_TRUE(winharness::PumpUntil([&] { return ex.CompletionCode(CONN) == "0"; }, RESULT_MS))
        << "'" << ex.CompletionCode(CONN) << "' " << ex.Reason(CONN);
    ASSERT_TRUE(FocusForKeys(name, 30000));
    HWND before = ProgramFocus(ex.Window());
    PressKey(VK_TAB);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            HWND now = ProgramFocus(ex.Window());
            return now && now != before && !IsChild(name, now);
        },
        10000));
    PressKey(VK_ESCAPE);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(ex.Window()); }, 10000));
}

// One connection's life through the pages, each step with the fields and pages it must show.
TEST_F(ApiExProgram, AScenarioOfCallsShowsEveryResultAndThePagesThatCanBeUsed) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Own own;
    ASSERT_TRUE(own.Connect("QM1"));
    Exerciser& ex = *ex_;
    std::string hconn, first, browser;
    auto pages = [&] { return Join(ex.Pages()); };
    auto open = [&](const std::string& queue, const std::vector<std::string>& options) {
        Open(ex, queue, options);
    };
    auto put = [&](const std::string& data, const char* syncpoint) {
        ex.ShowPage("JXPUT");
        ex.ShowTab(1402, "JXPMO");
        ASSERT_TRUE(ex.SelectOnly(2583, {syncpoint})) << Join(ex.Entries(2583));
        ex.ShowTab(1402, "Buffer");
        ex.SetText(1236, "");
        ex.Type(1236, data);
        EXPECT_EQ(ex.Text(1235), std::to_string(data.size()));
        ASSERT_TRUE(ex.Issue(PUT));
        ASSERT_EQ(ex.CompletionCode(PUT), "0") << ex.Reason(PUT);
    };
    auto get = [&](const std::vector<std::string>& options) {
        ASSERT_NO_FATAL_FAILURE(Get(ex, options, "1000"));
        ASSERT_EQ(ex.CompletionCode(GET), "0") << ex.Reason(GET);
    };
    auto lineWith = [&](const std::string& text) {
        for (const std::string& l : BufferLines(ex))
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    const struct {
        const char* what;
        std::function<void()> act;
        std::function<void()> check;
    } steps[] = {
        {"CONN QM1",
         [&] {
             hconn = Connect(ex, "QM1");
             ASSERT_FALSE(hconn.empty()) << ex.Reason(CONN);
         },
         [&] {
             EXPECT_EQ(hconn.size(), 10u) << hconn;
             EveryListHas(ex, Entry(hconn, "QM1"));
             EXPECT_EQ(pages(), "[JXCONN][JXDISC][JXOPEN][JXPUT1][JXSUB]");
         }},
        {"OPEN a queue for output", [&] { open("APX.Q", {"JXOO_OUTPUT"}); },
         [&] {
             EXPECT_EQ(pages(), "[JXCONN][JXDISC][JXOPEN][JXCLOSE][JXPUT][JXPUT1][JXSUB]");
             EXPECT_TRUE(HasPrefix(ex.Entries(1234), ex.Text(1131) + " (Queue: APX.Q Put)"))
                 << Join(ex.Entries(1234));
         }},
        {"PUT under syncpoint", [&] { put("hello", "JXPMO_SYNCPOINT"); },
         [&] {
             EXPECT_EQ(pages(), "[JXCONN][JXDISC][JXOPEN][JXCLOSE][JXPUT][JXPUT1][JXCMIT][JXBACK]"
                                "[JXSUB]");
             EXPECT_EQ(own.Visible("APX.Q"), 0);
         }},
        {"PUT outside syncpoint", [&] { put("world", "JXPMO_NO_SYNCPOINT"); },
         [&] {
             // The first put's work is still outstanding.
             EXPECT_EQ(pages(), "[JXCONN][JXDISC][JXOPEN][JXCLOSE][JXPUT][JXPUT1][JXCMIT][JXBACK]"
                                "[JXSUB]");
             EXPECT_EQ(own.Visible("APX.Q"), 1);
         }},
        {"CMIT",
         [&] {
             ASSERT_TRUE(ex.Issue(CMIT));
             ASSERT_EQ(ex.CompletionCode(CMIT), "0") << ex.Reason(CMIT);
         },
         [&] {
             EXPECT_EQ(own.Visible("APX.Q", &first), 2);
             EXPECT_EQ(pages(), "[JXCONN][JXDISC][JXOPEN][JXCLOSE][JXPUT][JXPUT1][JXSUB]");
         }},
        {"OPEN for browse and inquire",
         [&] {
             open("APX.Q", {"JXOO_BROWSE", "JXOO_INQUIRE"});
             browser = ex.Text(1131);
         },
         [&] {
             EXPECT_EQ(pages(), "[JXCONN][JXDISC][JXOPEN][JXCLOSE][JXPUT][JXPUT1][JXGET][JXINQ]"
                                "[JXSUB]");
             EXPECT_TRUE(HasPrefix(ex.Entries(1123), ex.Text(1131) + " (Queue: APX.Q Get Inq)"))
                 << Join(ex.Entries(1123));
         }},
        {"GET browse first", [&] { get({"JXGMO_BROWSE_FIRST"}); },
         [&] {
             EXPECT_EQ(ex.Text(1126), "5");
             EXPECT_EQ(ex.Text(1190 + 2676), "437"); // the queue manager's
             EXPECT_EQ(ex.Text(1186 + 2676), "JXMT_DATAGRAM");
             EXPECT_FALSE(ex.Text(1203 + 2676).empty());
             EXPECT_EQ(ex.Text(1191 + 2676), "JXFMT_NONE");
             EXPECT_TRUE(lineWith(first)) << first << Join(BufferLines(ex));
         }},
        {"Hex Buffer", [&] { ex.Click(152); },
         [&] {
             EXPECT_TRUE(lineWith(first == "hello" ? "68656C6C6F" : "776F726C64"))
                 << Join(BufferLines(ex));
             EXPECT_TRUE(lineWith(first)) << Join(BufferLines(ex));
             ShellShot(ex.Window(), "apiex-buffer-hex");
         }},
        {"GET of an EBCDIC message, dumped",
         [&] {
             ASSERT_TRUE(own.Put("APX.EBCDIC", "\x88\x85\x93\x93\x96", 500));
             open("APX.EBCDIC", {"JXOO_BROWSE"});
             get({"JXGMO_BROWSE_FIRST"});
         },
         [&] {
             EXPECT_EQ(ex.Text(1190 + 2676), "500");
             EXPECT_TRUE(lineWith("8885939396")) << Join(BufferLines(ex));
             EXPECT_TRUE(lineWith("hello")) << Join(BufferLines(ex));
         }},
        {"INQ of one integer and one 48-character attribute",
         [&] {
             ex.ShowPage("JXINQ");
             ASSERT_TRUE(ex.Choose(1266, browser)) << Join(ex.Entries(1266));
             ASSERT_TRUE(ex.SelectOnly(1268, {"JXIA_CURRENT_Q_DEPTH", "JXCA_Q_NAME"}))
                 << Join(ex.Entries(1268));
             EXPECT_EQ(ex.Text(1269), "2");
             EXPECT_EQ(ex.Text(1272), "1");
             EXPECT_EQ(ex.Text(1275), "48");
             // Counts beyond what the selection needs: only what was returned is shown.
             ex.SetText(1272, "5");
             ex.SetText(1275, "100");
             ASSERT_TRUE(ex.Issue(INQ));
             ASSERT_EQ(ex.CompletionCode(INQ), "0") << ex.Reason(INQ);
         },
         [&] {
             EXPECT_EQ(Join(ex.Entries(1271)), "[Current Q Depth = 2]");
             std::vector<std::string> chars = ex.Entries(1274);
             ASSERT_EQ(chars.size(), 1u) << Join(chars);
             EXPECT_EQ(chars[0].rfind("Q Name = APX.Q ", 0), 0u) << chars[0];
         }},
        {"CLOSE",
         [&] {
             ex.ShowPage("JXCLOSE");
             ASSERT_TRUE(ex.Choose(1109, ex.Text(1131)));
             ASSERT_TRUE(ex.Issue(CLOSE));
         },
         [&] { EXPECT_EQ(ex.CompletionCode(CLOSE), "0") << ex.Reason(CLOSE); }},
        {"DISC",
         [&] {
             ex.ShowPage("JXDISC");
             ASSERT_TRUE(ex.Choose(1035, hconn));
             ASSERT_TRUE(ex.Issue(DISC));
         },
         [&] {
             EXPECT_EQ(ex.CompletionCode(DISC), "0") << ex.Reason(DISC);
             EXPECT_EQ(pages(), "[JXCONN]");
             EXPECT_TRUE(ex.Entries(1035).empty()) << Join(ex.Entries(1035));
         }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        if (HasFatalFailure()) return;
        step.check();
    }
}

// How a connect reaches its queue manager, and which entry points later calls go through.
TEST_F(ApiExProgram, ConnectsReachTheirQueueManagersAndLaterCallsUseTheirOwnLibrary) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    // A blank name connects to the default queue manager, recorded by the name it reports.
    std::string deflt = Connect(ex, "");
    ASSERT_FALSE(deflt.empty()) << ex.Reason(CONN);
    EveryListHas(ex, Entry(deflt, "QM2"));
    // QM1 is a location: through the server library.
    std::string qm1 = Connect(ex, "QM1");
    ASSERT_FALSE(qm1.empty()) << ex.Reason(CONN);
    // QM3 is no location and only the client library reaches it.
    std::string qm3 = Connect(ex, "QM3");
    ASSERT_FALSE(qm3.empty()) << ex.Reason(CONN);
    EveryListHas(ex, Entry(qm3, "QM3"));
    EXPECT_NE(qm1.substr(0, 6), qm3.substr(0, 6)) << "each library tags its own handles";
    // A back out on QM1's handle goes where that handle lives.
    ex.Check(151, true);
    ex.ShowPage("JXBACK");
    ASSERT_TRUE(ex.Choose(1032, qm1));
    ASSERT_TRUE(ex.Issue(BACK));
    EXPECT_EQ(ex.CompletionCode(BACK), "0");
    EXPECT_EQ(ex.Reason(BACK).rfind("(0) ", 0), 0u) << ex.Reason(BACK);
    ex.Check(151, false);

    // Ten connections fill the table: CONN is disabled until one goes.
    for (int i = 3; i < 10; i++)
        ASSERT_FALSE(Connect(ex, "QM1").empty()) << i << ": " << ex.Reason(CONN);
    EXPECT_FALSE(ex.Enabled(CONN));
    EXPECT_EQ(ex.Entries(1035).size(), 10u);
    ex.ShowPage("JXDISC");
    ASSERT_TRUE(ex.Choose(1035, qm3));
    ASSERT_TRUE(ex.Issue(DISC));
    EXPECT_EQ(ex.CompletionCode(DISC), "0") << ex.Reason(DISC);
    EXPECT_TRUE(ex.Enabled(CONN));
    EXPECT_EQ(ex.Entries(1035).size(), 9u);
    // A handle typed that no connection has fails, and every connection stays.
    ex.SetText(1035, "0x4A4D7777");
    ASSERT_TRUE(ex.Issue(DISC));
    EXPECT_EQ(ex.CompletionCode(DISC), "2");
    EXPECT_EQ(ex.Entries(1034).size(), 9u) << Join(ex.Entries(1034));
}

// A queue manager with a resource manager of its units of work unavailable answers every
// connect with a warning: the exerciser shows the handle and the warning but records no
// connection, and the worker still disconnects it when the window closes.
TEST_F(ApiExProgram, AConnectAnsweredWithAWarningIsShownButNotRecorded) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    ASSERT_TRUE(qm3_.Admin("participant", {"RM1", "unavailable"}));
    ex.ShowPage("JXCONN");
    ex.SetText(1116, "QM3");
    ASSERT_TRUE(ex.Issue(CONN, RESULT_MS));
    EXPECT_EQ(ex.CompletionCode(CONN), "1");
    EXPECT_EQ(ex.Reason(CONN), "(2661) Participant not available.");
    std::string warned = ex.Text(1118);
    EXPECT_EQ(warned.rfind("0x4A43", 0), 0u) << "a handle of the client library: " << warned;
    EXPECT_EQ(TarvoConnections(qm3_), 1) << "the connection stands on the queue manager";
    EXPECT_EQ(Join(ex.Pages()), "[JXCONN]") << "no page that needs a connection";
    EXPECT_FALSE(HasPrefix(ex.Entries(1035), warned)) << Join(ex.Entries(1035));
    EXPECT_TRUE(ex.Enabled(CONN));
    ShellShot(ex.Window(), "apiex-warned-connect");

    // With the resource manager back, a connect is recorded as any other.
    ASSERT_TRUE(qm3_.Admin("participant", {"RM1", "available"}));
    std::string plain = Connect(ex, "QM3");
    ASSERT_FALSE(plain.empty()) << ex.Reason(CONN);
    EveryListHas(ex, Entry(plain, "QM3"));
    EXPECT_FALSE(HasPrefix(ex.Entries(1035), warned)) << Join(ex.Entries(1035));
    EXPECT_EQ(TarvoConnections(qm3_), 2);

    // Closing the window leaves neither connection behind.
    HWND window = ex.Window();
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(window); }, 5000));
    EXPECT_TRUE(winharness::PumpUntil([&] { return TarvoConnections(qm3_) == 0; }, RESULT_MS))
        << TarvoConnections(qm3_);
}

// Objects a call makes: a queue from the model queue, a managed subscription's queue, and the
// retained publication a subscription request fetches.
TEST_F(ApiExProgram, ADynamicQueueAndAManagedSubscriptionAreRecordedAsTheyAre) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    ASSERT_FALSE(Connect(ex, "QM1").empty()) << ex.Reason(CONN);
    ASSERT_NO_FATAL_FAILURE(Open(ex, "SYSTEM.DEFAULT.MODEL.QUEUE", {"JXOO_INPUT_SHARED", "JXOO_OUTPUT"}));
    std::string dynamicQueue = ex.Text(5154);
    while (!dynamicQueue.empty() && dynamicQueue.back() == ' ')
        dynamicQueue.pop_back();
    EXPECT_NE(dynamicQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    EXPECT_EQ(dynamicQueue.rfind("JX.", 0), 0u) << dynamicQueue;
    std::string model = ex.Text(1131);
    ex.ShowPage("JXCLOSE");
    ASSERT_TRUE(ex.Choose(1109, model));
    EXPECT_EQ(ex.Text(1109), model + " (Queue: " + dynamicQueue + " Put Get)");
    EXPECT_TRUE(winharness::PumpUntil([&] { return Has(ex.Entries(1110), "JXCO_DELETE"); }, 10000))
        << Join(ex.Entries(1110));
    EXPECT_TRUE(Has(ex.Entries(1110), "JXCO_DELETE_PURGE"));
    // A queue opened by its own name offers no deleting.
    ASSERT_NO_FATAL_FAILURE(Open(ex, "APX.Q", {}));
    ex.ShowPage("JXCLOSE");
    ASSERT_TRUE(ex.Choose(1109, ex.Text(1131)));
    EXPECT_TRUE(winharness::PumpUntil([&] { return !Has(ex.Entries(1110), "JXCO_DELETE"); },
                                      10000))
        << Join(ex.Entries(1110));

    // A managed subscription on a topic string.
    ex.ShowPage("JXSUB");
    ex.ShowTab(1405, "JXSD");
    ASSERT_TRUE(ex.SelectOnly(1295, {"JXSO_CREATE", "JXSO_MANAGED"})) << Join(ex.Entries(1295));
    EXPECT_FALSE(ex.Visible(1282));
    EXPECT_TRUE(ex.Visible(1284));
    ex.SetText(1300, "apx/news");
    EXPECT_EQ(ex.Text(1301), "8");
    EXPECT_EQ(ex.Text(1302), "8");
    ASSERT_TRUE(ex.Issue(SUB));
    ASSERT_EQ(ex.CompletionCode(SUB), "0") << ex.Reason(SUB);
    std::string queue = ex.Text(1284), sub = ex.Text(1286);
    std::vector<std::string> all = ex.Entries(1109);
    EXPECT_TRUE(Has(all, queue + " (Queue: Managed Subscription Queue Get Inq)")) << Join(all);
    EXPECT_TRUE(Has(all, sub + " (Subscription)")) << Join(all);
    EXPECT_TRUE(HasPrefix(ex.Pages(), "JXSUBRQ")) << Join(ex.Pages());

    Own own;
    ASSERT_TRUE(own.Connect("QM1"));
    ASSERT_TRUE(own.Publish("apx/news", "kept for later"));
    ex.ShowPage("JXSUBRQ");
    ASSERT_TRUE(ex.Choose(1325, sub)) << Join(ex.Entries(1325));
    EXPECT_EQ(ex.Text(1326), "JXSR_ACTION_PUBLICATION");
    ASSERT_TRUE(ex.Issue(SUBRQ));
    EXPECT_EQ(ex.CompletionCode(SUBRQ), "0") << ex.Reason(SUBRQ);
    EXPECT_EQ(ex.Text(1336), "1");
}

// A get that waits: the window goes on answering, a further call waits behind it, and a window
// closed meanwhile closes at once and leaves no connection behind once the get has ended.
TEST_F(ApiExProgram, AGetThatWaitsLeavesTheWindowFreeAndAClosedWindowNothingBehind) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    int before = SettledConnections();
    Own own;
    ASSERT_TRUE(own.Connect("QM1"));
    Exerciser& ex = *ex_;
    std::string hconn = Connect(ex, "QM1");
    ASSERT_FALSE(hconn.empty()) << ex.Reason(CONN);
    ASSERT_NO_FATAL_FAILURE(Open(ex, "APX.WAIT", {"JXOO_INPUT_SHARED"}));
    std::string hobj = ex.Text(1131);
    EXPECT_EQ(TarvoConnections(qm_), before + 1);
    auto startWait = [&](const std::vector<std::string>& options) {
        ex.ShowPage("JXGET");
        ex.ShowTab(1404, "JXMD");
        ex.Click(1180 + 2676); // any message, not the one got before
        // The get goes to the first connection's queue (a later connect is chosen by default).
        ASSERT_TRUE(ex.Choose(1036, hconn));
        ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Choose(1123, hobj); }, 10000))
            << Join(ex.Entries(1123));
        ex.ShowTab(1404, "JXGMO");
        ASSERT_TRUE(ex.SelectOnly(3895, options));
        ex.SetText(1220 + 2676, "30000");
        ex.ShowTab(1404, "Parameters");
        ex.SetText(1124, "100");
        ex.SetText(1127, "");
        ex.Click(GET);
        ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Text(150) == "JXGET: Waiting..."; },
                                          RESULT_MS))
            << ex.Text(150);
    };
    ASSERT_NO_FATAL_FAILURE(startWait({"JXGMO_WAIT"}));
    EXPECT_FALSE(ex.Enabled(GET));
    // The window is moved, sized and typed into while the get waits.
    ASSERT_TRUE(MoveWindow(ex.Window(), 30, 40, 720, 660, TRUE));
    DWORD_PTR answer = 0;
    EXPECT_TRUE(SendMessageTimeoutA(ex.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer));
    RECT r;
    GetWindowRect(ex.Window(), &r);
    EXPECT_EQ(r.right - r.left, 720);
    ex.SetText(1124, "200");
    EXPECT_EQ(ex.Text(1124), "200");
    // A further call goes behind the get.
    ex.SetText(1119, "");
    PostMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(CONN, BN_CLICKED),
                 reinterpret_cast<LPARAM>(ex.Control(CONN)));
    EXPECT_FALSE(winharness::PumpUntil([&] { return !ex.Text(1119).empty(); }, 500));
    EXPECT_EQ(ex.Text(1127), "");
    ASSERT_TRUE(own.Put("APX.WAIT", "the end of the wait"));
    ASSERT_TRUE(winharness::PumpUntil([&] { return !ex.Text(1127).empty(); }, RESULT_MS));
    EXPECT_EQ(ex.Text(1127), "0") << ex.Text(1128);
    EXPECT_TRUE(winharness::PumpUntil([&] { return ex.Text(1119) == "0"; }, RESULT_MS))
        << ex.Text(1120);
    EXPECT_EQ(ex.Text(150), "");
    EXPECT_EQ(TarvoConnections(qm_), before + 2);

    // Closed while a get under syncpoint waits: the window goes at once, the worker after the
    // get, backing out the message it took and disconnecting.
    ASSERT_NO_FATAL_FAILURE(startWait({"JXGMO_WAIT", "JXGMO_SYNCPOINT"}));
    HWND window = ex.Window();
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(window); }, 5000));
    EXPECT_EQ(TarvoConnections(qm_), before + 2);
    ASSERT_TRUE(own.Put("APX.WAIT", "for nobody"));
    EXPECT_TRUE(winharness::PumpUntil([&] { return TarvoConnections(qm_) == before; }, RESULT_MS))
        << TarvoConnections(qm_) << " against " << before;
    EXPECT_EQ(own.Visible("APX.WAIT"), 1) << "the get's unit of work was backed out";
}

// Typed lengths, counts and versions the middleware refuses: its reason is shown and the
// window goes on.
TEST_F(ApiExProgram, WhatTheMiddlewareRefusesIsShownAndTheWindowGoesOn) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    ASSERT_FALSE(Connect(ex, "QM1").empty()) << ex.Reason(CONN);
    ASSERT_NO_FATAL_FAILURE(Open(ex, "APX.Q", {"JXOO_INPUT_SHARED", "JXOO_INQUIRE"}));
    // More selectors typed than chosen: the rest are zero.
    ex.ShowPage("JXINQ");
    ASSERT_TRUE(ex.SelectOnly(1268, {"JXIA_CURRENT_Q_DEPTH"}));
    ex.SetText(1269, "3");
    ASSERT_TRUE(ex.Issue(INQ));
    EXPECT_EQ(ex.CompletionCode(INQ), "2");
    EXPECT_NE(ex.Reason(INQ).rfind("(0) ", 0), 0u) << ex.Reason(INQ);
    ex.SetText(1269, "1");
    ASSERT_TRUE(ex.Issue(INQ));
    EXPECT_EQ(ex.CompletionCode(INQ), "0") << ex.Reason(INQ);
    EXPECT_EQ(Join(ex.Entries(1271)), "[Current Q Depth = 0]");
    // An inquiry that fails leaves what the last one returned.
    ex.SetText(1269, "3");
    ASSERT_TRUE(ex.Issue(INQ));
    EXPECT_EQ(ex.CompletionCode(INQ), "2");
    EXPECT_EQ(Join(ex.Entries(1271)), "[Current Q Depth = 0]");
    // Buffer lengths no buffer is made for.
    for (const char* length : {"-1", "2147483647"}) {
        SCOPED_TRACE(length);
        ex.ShowPage("JXGET");
        ex.SetText(1124, length);
        ASSERT_TRUE(ex.Issue(GET));
        EXPECT_EQ(ex.CompletionCode(GET), "2");
        EXPECT_NE(ex.Reason(GET).rfind("(2033) ", 0), 0u) << ex.Reason(GET);
    }
    // A descriptor of version 3.
    ex.ShowPage("JXPUT1");
    ex.ShowTab(1403, "JXOD");
    ex.SetText(1140, "APX.Q");
    ex.ShowTab(1403, "JXMD");
    ex.SetText(1183, "3");
    EXPECT_EQ(ex.Text(150), "JXMD: Unrecognised Version Number");
    ASSERT_TRUE(ex.Issue(PUT1));
    EXPECT_EQ(ex.CompletionCode(PUT1), "2");
    EXPECT_EQ(ex.Reason(PUT1).rfind("(2026) ", 0), 0u) << ex.Reason(PUT1);
    ex.SetText(1183, "2");
    EXPECT_EQ(ex.Text(150), "");
    EXPECT_TRUE(ex.Visible(1207));
    ASSERT_TRUE(ex.Issue(PUT1));
    EXPECT_EQ(ex.CompletionCode(PUT1), "0") << ex.Reason(PUT1);
}

// Advanced Mode: every page, editable identifiers and option words, and no checks.
TEST_F(ApiExProgram, AdvancedModeShowsEveryPageAndTypedOptionWordsSelectTheirOptions) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    ASSERT_FALSE(Connect(ex, "QM1").empty()) << ex.Reason(CONN);
    ex.ShowPage("JXOPEN");
    EXPECT_TRUE(ex.ReadOnly(1130));
    EXPECT_TRUE(ex.ReadOnly(1137 + 4014));
    ASSERT_TRUE(ex.SelectOnly(1129, {"JXOO_INPUT_SHARED", "JXOO_INPUT_EXCLUSIVE"}));
    EXPECT_EQ(ex.Text(150), "JXOPEN: Choose only one of the JXOO_INPUT_* options");
    EXPECT_EQ(ex.Text(1130), "0x00000006");
    ex.Check(151, true);
    ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Pages().size() == 12; }, 10000))
        << Join(ex.Pages());
    EXPECT_FALSE(ex.ReadOnly(1130));
    EXPECT_FALSE(ex.ReadOnly(1137 + 4014));
    EXPECT_FALSE(ex.ReadOnly(1182 + 1338));
    EXPECT_TRUE(Has(ex.Entries(1035), "0xFFFFFFFF (JXHC_UNUSABLE_HCONN)"));
    ex.ShowPage("JXOPEN");
    ex.SetText(1130, "0x12");
    EXPECT_EQ(Join(ex.Selected(1129)), "[JXOO_INPUT_SHARED][JXOO_OUTPUT]");
    // A word the program writes again unchanged brings no update: the word typed next counts.
    for (int i = 0; i < 2; i++)
        ASSERT_TRUE(ex.SelectOnly(1129, {"JXOO_OUTPUT"}));
    EXPECT_EQ(ex.Text(1130), "0x00000010");
    ex.SetText(1130, "0x28");
    EXPECT_EQ(Join(ex.Selected(1129)), "[JXOO_BROWSE][JXOO_INQUIRE]");
    ex.SetText(1130, "0x12");
    ShellShot(ex.Window(), "apiex-advanced");
    ShootEveryPage(ex);
    // Without checks a contradiction shows nothing.
    ex.SetText(150, "");
    ASSERT_TRUE(ex.SelectOnly(1129, {"JXOO_INPUT_SHARED", "JXOO_INPUT_EXCLUSIVE"}));
    EXPECT_EQ(ex.Text(150), "");
    ex.Check(151, false);
    ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Pages().size() == 5; }, 10000))
        << Join(ex.Pages());
    EXPECT_TRUE(ex.ReadOnly(1130));
}

// The option lists offer what the chosen object allows and check what is chosen; requests
// pressed one after another are all issued; the name lists offer what TARVO knows.
TEST_F(ApiExProgram, OptionListsFollowTheObjectAndNameListsOfferWhatTarvoKnows) {
    // QM2's objects are what TARVO holds for it.
    ASSERT_TRUE(qm2_.Admin("script", {"DEFINE QLOCAL(APX.TWO)", "DEFINE QLOCAL(APX.THREE)"}));
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Exerciser& ex = *ex_;
    // Two connects pressed at once: the second waits behind the first, and both are made.
    ex.SetText(1116, "QM1");
    for (int i = 0; i < 2; i++)
        PostMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(CONN, BN_CLICKED),
                     reinterpret_cast<LPARAM>(ex.Control(CONN)));
    EXPECT_TRUE(winharness::PumpUntil([&] { return ex.Entries(1035).size() == 2; }, RESULT_MS))
        << Join(ex.Entries(1035));

    // A namelist allows fewer open options than a queue: the word keeps only those still listed.
    ex.ShowPage("JXOPEN");
    ex.ShowTab(1401, "Parameters");
    ASSERT_TRUE(ex.SelectOnly(1129, {"JXOO_BROWSE", "JXOO_OUTPUT", "JXOO_INQUIRE"}));
    EXPECT_EQ(ex.Text(1130), "0x00000038");
    ex.ShowTab(1401, "JXOD");
    ASSERT_TRUE(ex.Choose(5153, "JXOT_NAMELIST")) << Join(ex.Entries(5153));
    EXPECT_TRUE(winharness::PumpUntil([&] { return ex.Entries(1129).size() == 3; }, 10000))
        << Join(ex.Entries(1129));
    for (const char* option : {"JXOO_INQUIRE", "JXOO_ALTERNATE_USER_AUTHORITY",
                               "JXOO_FAIL_IF_QUIESCING"})
        EXPECT_TRUE(Has(ex.Entries(1129), option)) << option << Join(ex.Entries(1129));
    EXPECT_EQ(ex.Text(1130), "0x00000020");
    EXPECT_EQ(Join(ex.Selected(1129)), "[JXOO_INQUIRE]");

    // Browsing under syncpoint is named; converting makes the encoding and CCSID editable.
    ex.Check(151, true);
    ex.ShowPage("JXGET");
    ex.Check(151, false);
    ex.ShowTab(1404, "JXGMO");
    ASSERT_TRUE(ex.SelectOnly(3895, {"JXGMO_BROWSE_FIRST", "JXGMO_SYNCPOINT"}));
    EXPECT_EQ(ex.Text(150),
              "JXGET: Neither JXGMO_SYNCPOINT* option allowed with JXGMO_BROWSE_* options");
    EXPECT_TRUE(ex.ReadOnly(1189 + 2676));
    EXPECT_TRUE(ex.ReadOnly(1190 + 2676));
    ASSERT_TRUE(ex.SelectOnly(3895, {"JXGMO_BROWSE_FIRST", "JXGMO_CONVERT"}));
    EXPECT_EQ(ex.Text(150), "");
    EXPECT_FALSE(ex.ReadOnly(1189 + 2676));
    EXPECT_FALSE(ex.ReadOnly(1190 + 2676));

    // The queue manager names are the locations'; a queue's names those TARVO holds for it.
    ex.ShowPage("JXCONN");
    auto dropDown = [&](int id) {
        SendMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(id, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(ex.Control(id)));
        return ex.Entries(id);
    };
    EXPECT_EQ(Join(dropDown(1116)), "[QM1][QM2]");
    ex.ShowPage("JXOPEN");
    ex.ShowTab(1401, "JXOD");
    ASSERT_TRUE(ex.Choose(5153, "JXOT_Q")) << Join(ex.Entries(5153));
    ex.SetText(5155, "QM2");
    ex.SetText(5154, "APX.THREE");
    std::vector<std::string> names;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            names = dropDown(5154);
            return Has(names, "APX.TWO") && Has(names, "SYSTEM.DEFAULT.LOCAL.QUEUE");
        },
        CONNECT_BUDGET_MS))
        << Join(names);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "APX.THREE");
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string("APX.THREE")), 1);
    EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end())) << Join(names);
    EXPECT_EQ(ex.Text(5154), "APX.THREE");
    // A queue manager's name opens its dialog.
    ex.ShowPage("JXCONN");
    ex.SetText(1116, "QM1");
    SendMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(1116, CBN_DBLCLK),
                 reinterpret_cast<LPARAM>(ex.Control(1116)));
    HWND qmgr = nullptr;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return (qmgr = FindDialog(tarvo_.pi.dwProcessId, "Queue Manager")) != nullptr; },
        30000));
}

// The buffer view: a long message scrolls to its last lines, a failed get keeps the message
// shown, and an empty message empties the view.
TEST_F(ApiExProgram, TheBufferViewScrollsALongMessageAndKeepsItUntilTheNextOneComes) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    Own own;
    ASSERT_TRUE(own.Connect("QM1"));
    std::string data;
    for (int i = 0; data.size() < 100000; i++)
        data += "line " + std::to_string(i) + " of the long message. ";
    data.resize(100000);
    ASSERT_TRUE(own.Put("APX.Q", data));
    Exerciser& ex = *ex_;
    ASSERT_FALSE(Connect(ex, "QM1").empty()) << ex.Reason(CONN);
    ASSERT_NO_FATAL_FAILURE(Open(ex, "APX.Q", {"JXOO_INPUT_SHARED", "JXOO_BROWSE"}));
    auto get = [&](const std::vector<std::string>& options) { Get(ex, options, "200000"); };
    ASSERT_NO_FATAL_FAILURE(get({"JXGMO_BROWSE_FIRST"}));
    ASSERT_EQ(ex.CompletionCode(GET), "0") << ex.Reason(GET);
    EXPECT_EQ(ex.Text(1126), "100000");
    std::vector<std::string> lines = BufferLines(ex);
    ASSERT_GT(lines.size(), 100u);
    HWND view = ex.Control(1125);
    // Where the view stands: its first shown line, its lines and the lines it shows at once.
    struct Place {
        int top = -1, lines = -1, page = -1;
    };
    RemoteLines remote(tarvo_.pi.dwProcessId, view);
    auto place = [&] {
        Place p;
        std::string text;
        if (remote.Line(-1, &text)) sscanf(text.c_str(), "%d %d %d", &p.top, &p.lines, &p.page);
        return p;
    };
    Place p = place();
    EXPECT_EQ(p.top, 0);
    EXPECT_EQ(p.lines, static_cast<int>(lines.size()));
    ASSERT_GT(p.page, 0);
    SendMessageA(view, WM_VSCROLL, SB_BOTTOM, 0);
    p = place();
    int last = p.lines - p.page;
    EXPECT_EQ(p.top, last);
    ShellShot(ex.Window(), "apiex-buffer-end");
    RECT r;
    GetWindowRect(ex.Window(), &r);
    ASSERT_TRUE(MoveWindow(ex.Window(), r.left, r.top, r.right - r.left + 40,
                           r.bottom - r.top - 60, TRUE));
    // A lower window makes the view lower; resizing keeps the first line shown.
    p = place();
    EXPECT_GT(p.top, last - p.page) << "the view stays at the end";
    EXPECT_EQ(p.top, last);
    // A taller window gives the view the height it gains, and the view shows more lines.
    RECT before;
    GetClientRect(view, &before);
    GetWindowRect(ex.Window(), &r);
    ASSERT_TRUE(MoveWindow(ex.Window(), r.left, r.top, r.right - r.left, r.bottom - r.top + 200,
                           TRUE));
    RECT after;
    GetClientRect(view, &after);
    EXPECT_GE(after.bottom - before.bottom, 180) << before.bottom << " to " << after.bottom;
    Place taller = place();
    EXPECT_GT(taller.page, p.page + 5);

    // A get that fails leaves the message shown.
    ASSERT_NO_FATAL_FAILURE(get({"JXGMO_BROWSE_NEXT"}));
    EXPECT_EQ(ex.CompletionCode(GET), "2") << ex.Reason(GET);
    EXPECT_EQ(BufferLines(ex), lines);
    // An empty message empties it.
    ASSERT_NO_FATAL_FAILURE(get({"JXGMO_NO_SYNCPOINT"}));
    ASSERT_EQ(ex.CompletionCode(GET), "0") << ex.Reason(GET);
    ASSERT_TRUE(own.Put("APX.Q", ""));
    ASSERT_NO_FATAL_FAILURE(get({"JXGMO_NO_SYNCPOINT"}));
    ASSERT_EQ(ex.CompletionCode(GET), "0") << ex.Reason(GET);
    EXPECT_EQ(ex.Text(1126), "0");
    EXPECT_TRUE(BufferLines(ex).empty()) << Join(BufferLines(ex));
}

// A colour scheme chosen while two exercisers are open recolours both at once.
TEST_F(ApiExProgram, AChosenSchemeRecoloursEveryExerciser) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    std::unique_ptr<Exerciser> other;
    ASSERT_NO_FATAL_FAILURE(OpenSecond(&other));
    Exerciser& second = *other;
    std::vector<Exerciser*> windows = {ex_.get(), &second};
    // Side by side, each wholly on the screen, so that their pixels can be read.
    ASSERT_TRUE(MoveWindow(windows[0]->Window(), 0, 0, 600, 600, TRUE));
    ASSERT_TRUE(MoveWindow(windows[1]->Window(), 610, 0, 600, 600, TRUE));
    auto colours = [&](Exerciser& ex) {
        winharness::PumpMessages();
        RedrawWindow(ex.Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        return std::vector<COLORREF>{PixelOf(ex.Control(150), 2, 2), PixelOf(ex.Window(), 2, 80)};
    };
    std::vector<std::vector<COLORREF>> before;
    for (Exerciser* ex : windows)
        before.push_back(colours(*ex));
    PostMessageA(main_, WM_COMMAND, 584, 0); // Colours...
    HWND chooser = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (chooser = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr,
                                                "Brevane JX Administrator Colour Chooser")) !=
                   nullptr;
        },
        30000));
    HWND schemes = FindControl(chooser, 217);
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return SendMessageA(schemes, CB_GETCOUNT, 0, 0) == 16; }, 30000));
    SendMessageA(schemes, CB_SETCURSEL, 7, 0);
    SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(217, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(schemes));
    SendMessageA(chooser, WM_COMMAND, 221, 0); // every colour from the scheme
    SendMessageA(chooser, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(chooser); }, 30000));
    for (size_t i = 0; i < windows.size(); i++) {
        SCOPED_TRACE(i);
        std::vector<COLORREF> after;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                after = colours(*windows[i]);
                return after[0] != before[i][0] && after[1] != before[i][1];
            },
            10000))
            << std::hex << before[i][0] << " " << before[i][1] << " then " << after[0] << " "
            << after[1];
    }
    ShellShot(windows[1]->Window(), "apiex-recoloured");
}

// A window font chosen in the main window lays every open exerciser out again in it, at once.
TEST_F(ApiExProgram, AChosenWindowFontLaysOutEveryExerciserAgain) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    std::unique_ptr<Exerciser> other;
    ASSERT_NO_FATAL_FAILURE(OpenSecond(&other));
    std::vector<Exerciser*> windows = {ex_.get(), other.get()};
    auto height = [](Exerciser& ex, int id) {
        RECT r = {};
        GetWindowRect(ex.Control(id), &r);
        return r.bottom - r.top;
    };
    std::vector<int> before;
    for (Exerciser* ex : windows)
        before.push_back(height(*ex, 1116));
    PostMessageA(main_, WM_COMMAND, 544, 0); // Font...
    HWND chooser = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (chooser = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, "Font")); },
        30000));
    HWND size = FindControl(chooser, 0x472); // the font dialog's size list
    ASSERT_TRUE(winharness::PumpUntil([&] { return SendMessageA(size, CB_GETCOUNT, 0, 0) > 8; },
                                      30000));
    // The list's seventh size (16 points) is larger than the program's own font.
    SendMessageA(size, CB_SETCURSEL, 6, 0);
    SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(0x472, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(size));
    SendMessageA(chooser, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(chooser); }, 30000));
    for (size_t i = 0; i < windows.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return height(*windows[i], 1116) > before[i]; }, 10000))
            << before[i] << " then " << height(*windows[i], 1116);
    }
    ShellShot(windows[1]->Window(), "apiex-new-font");
}

// Several windows: the oldest keeps the placement; a name double click opens its object.
TEST_F(ApiExProgram, TheOldestWindowKeepsThePlacementAndANameOpensItsObject) {
    ASSERT_NO_FATAL_FAILURE(StartAndOpen());
    ASSERT_FALSE(Connect(*ex_, "QM1").empty()) << ex_->Reason(CONN);
    std::vector<std::unique_ptr<Exerciser>> windows;
    windows.push_back(std::move(ex_));
    for (int i = 0; i < 2; i++) {
        size_t have = ExerciserWindows(tarvo_.pi.dwProcessId).size();
        PostMessageA(windows.back()->Window(), WM_COMMAND, 5000, 0);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return ExerciserWindows(tarvo_.pi.dwProcessId).size() > have; }, 30000));
        for (HWND w : ExerciserWindows(tarvo_.pi.dwProcessId))
            if (!Known(w)) {
                known_.push_back(w);
                windows.push_back(std::make_unique<Exerciser>(tarvo_.pi.dwProcessId, w));
            }
    }
    ASSERT_EQ(windows.size(), 3u);
    // A new window has connections of its own: none yet.
    for (size_t i = 1; i < windows.size(); i++) {
        EXPECT_EQ(Join(windows[i]->Pages()), "[JXCONN]") << i;
        EXPECT_TRUE(windows[i]->Entries(1035).empty()) << i << Join(windows[i]->Entries(1035));
    }
    RECT first, second;
    GetWindowRect(windows[0]->Window(), &first);
    GetWindowRect(windows[1]->Window(), &second);
    EXPECT_EQ(second.right - second.left, first.right - first.left);
    EXPECT_EQ(second.bottom - second.top, first.bottom - first.top);
    ASSERT_TRUE(MoveWindow(windows[1]->Window(), 200, 210, 650, 600, TRUE));
    ASSERT_TRUE(MoveWindow(windows[2]->Window(), 220, 230, 660, 610, TRUE));
    ASSERT_TRUE(MoveWindow(windows[0]->Window(), 40, 50, 710, 690, TRUE));
    ASSERT_TRUE(MoveWindow(windows[1]->Window(), 180, 190, 640, 590, TRUE));

    // A name whose queue manager has no location, then one whose has.
    Exerciser& ex = *windows[2];
    ex.SetText(5155, "QMX");
    ex.SetText(5154, "APX.Q");
    SendMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(5154, CBN_DBLCLK),
                 reinterpret_cast<LPARAM>(ex.Control(5154)));
    EXPECT_EQ(ex.Text(150), "Double Click: No location for this Queue manager in TARVO");
    ex.SetText(5155, "QM1");
    SendMessageA(ex.Window(), WM_COMMAND, MAKEWPARAM(5154, CBN_DBLCLK),
                 reinterpret_cast<LPARAM>(ex.Control(5154)));
    HWND queue = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (queue = FindDialog(tarvo_.pi.dwProcessId, "Queue")) != nullptr; }, 30000))
        << ex.Text(150);
    char title[200] = "";
    GetWindowTextA(queue, title, sizeof(title));
    EXPECT_EQ(std::string(title).rfind("QM1/Queue", 0), 0u) << title;
    HWND fields = GetDlgItem(queue, 19);
    std::string name = FieldLabel("Queue", 2016);
    EXPECT_TRUE(winharness::PumpUntil([&] { return FieldValue(fields, name) == "APX.Q"; }, 30000))
        << FieldValue(fields, name);
    // The name an open is issued for joins the recent queue names, whether or not it opens.
    Exerciser& oldest = *windows[0];
    oldest.ShowPage("JXOPEN");
    oldest.ShowTab(1401, "JXOD");
    oldest.SetText(5154, "APX.RECENT");
    oldest.ShowTab(1401, "Parameters");
    ASSERT_TRUE(oldest.Issue(OPEN));
    EXPECT_EQ(oldest.CompletionCode(OPEN), "2") << oldest.Reason(OPEN);

    PostMessageA(main_, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
    std::string config = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(config.find("dlgapiex=40 50 710 690 "), std::string::npos) << config;
    config.erase(std::remove(config.begin(), config.end(), '\r'), config.end());
    size_t recent = config.find("\nOBQ:\n");
    ASSERT_NE(recent, std::string::npos) << config;
    std::string names = config.substr(recent, config.find("\n\n", recent + 1) - recent);
    EXPECT_NE(names.find("\n\"APX.RECENT\""), std::string::npos) << names;
}

} // namespace
