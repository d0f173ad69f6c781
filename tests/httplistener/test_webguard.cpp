// The web listener of TARVO.exe under Wine against what another site or a client that does not
// play along may do: Host names of other sites, password guesses, filters that would act,
// pages that would take the operator's keyboard or come back at the next start, clients that
// never read or never speak; and a root without its page templates.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "loopback.h"
#include "programtest.h"
#include "shelltest.h"
#include "webprogram.h"
#include "winharness.h"

namespace {

// What curl answers for a request with these arguments: the status, and the body in *body.
int Curl(uint16_t port, const std::string& uri, const std::string& arguments, std::string* body) {
    static int serial = 0;
    std::string out = std::string(WEB_SHOT_DIR) + "/curl" + std::to_string(++serial);
    std::string error;
    if (!JxtRunUnixCommandToEnd("curl -s -o '" + out + ".body' -w '%{http_code}' " + arguments +
                                    " 'http://127.0.0.1:" + std::to_string(port) + uri + "' > '" +
                                    out + ".code'",
                                &error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    *body = ShellReadFile(JxtWinPath(out) + ".body");
    return atoi(ShellReadFile(JxtWinPath(out) + ".code").c_str());
}

std::string ComputerName() {
    char name[256] = "";
    DWORD size = sizeof(name);
    GetComputerNameExA(ComputerNameDnsHostname, name, &size);
    return name;
}

// A page of the root and a message's page are given only to a Host that names this listener
// with its port; any other site's name, or another port, is 403 and shows nothing. A request
// of HTTP/1.1 must name one; one of HTTP/1.0 (which knows no Host) need not.
TEST_F(WebProgram, OnlyAHostNamingThisListenerIsAnswered) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(APP.IN)"}, &answer)) << answer;
    ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "APP.IN", "the private data"));
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    std::string port = std::to_string(port_), other = std::to_string(port_ + 1);
    struct HostCase {
        std::string arguments;
        int status;
    };
    const HostCase cases[] = {
        {"-H 'Host: attacker.example'", 403},
        {"-H 'Host: attacker.example:" + port + "'", 403},
        {"-H 'Host: localhost.attacker.example:" + port + "'", 403},
        {"-H 'Host: 127.0.0.1'", 403},
        {"-H 'Host: 127.0.0.1:" + other + "'", 403},
        {"-H 'Host: localhost:" + other + "'", 403},
        {"-H 'Host: 127.0.0.1:" + port + "'", 200},
        {"-H 'Host: localhost:" + port + "'", 200},
        {"-H 'Host: LOCALHOST:" + port + "'", 200},
        {"-H 'Host: [::1]:" + port + "'", 200},
        {"-H 'Host: " + ComputerName() + ":" + port + "'", 200},
        {"", 200}, // curl names 127.0.0.1 with the port
        {"-H 'Host:'", 400},
        {"--http1.0 -H 'Host:'", 200},
    };
    for (const char* uri : {"/jx/admin/msg/QM1/APP.IN?pos=0", "/page"}) {
        bool message = uri[1] == 'j';
        for (const HostCase& c : cases) {
            std::string body;
            int status = Curl(port_, uri, c.arguments, &body);
            EXPECT_EQ(status, c.status) << uri << " " << c.arguments;
            bool shown = Has(body, message ? "the private data" : "the page");
            EXPECT_EQ(shown, c.status == 200) << uri << " " << c.arguments << "\n" << body;
        }
    }
}

// Wrong passwords from one address are answered more and more slowly after the first few: the
// answers of one connection that guesses come at least 1, then 2 seconds apart (a lower bound
// the listener itself keeps, whatever the machine's speed). Meanwhile another address is
// answered at once, before the guesser's next answer, and with the right password.
TEST_F(WebProgram, PasswordGuessesFromOneAddressAreSlowed) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo("httphost=0.0.0.0\n"));
    SetField(362, "web");
    SetField(367, "s3cret");
    ASSERT_TRUE(Press(356, "Listener started"));
    std::string wrong = Ask(port_, "/page", "Authorization: Basic d2ViOndyb25n\r\n"); // web:wrong
    std::string right = Ask(port_, "/page", "Authorization: Basic d2ViOnMzY3JldA==\r\n");
    SOCKET guesser = LoopbackConnect(port_);
    ASSERT_NE(guesser, INVALID_SOCKET);
    std::string seven;
    for (int i = 0; i < 7; i++) seven += wrong;
    send(guesser, seven.data(), static_cast<int>(seven.size()), 0);
    std::vector<ULONGLONG> at;
    for (int i = 0; i < 6; i++) {
        std::vector<Answer> a = ReadAnswers(guesser, 1);
        ASSERT_EQ(a.size(), 1u) << i;
        EXPECT_EQ(a[0].status, 401) << i;
        at.push_back(GetTickCount64());
    }
    // Three failures are free, the fourth answer too; then 1 s, then 2 s after the last.
    EXPECT_GE(at[4] - at[3], 900u);
    EXPECT_GE(at[5] - at[4], 1900u);
    // The seventh waits 4 s: another address is answered before it, at once.
    SOCKET other = LoopbackConnect(port_, "127.0.0.2");
    ASSERT_NE(other, INVALID_SOCKET);
    send(other, right.data(), static_cast<int>(right.size()), 0);
    std::vector<Answer> served = ReadAnswers(other, 1);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].status, 200);
    EXPECT_TRUE(Has(served[0].body, "the page"));
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(guesser, &readable);
    timeval now = {0, 0};
    EXPECT_EQ(select(0, &readable, nullptr, nullptr, &now), 0) << "the guesser's answer still waits";
    std::vector<Answer> last = ReadAnswers(guesser, 1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].status, 401);
    EXPECT_GE(GetTickCount64() - at[5], 3900u);
    // The right password from the guessing address is let in once its wait is over.
    send(guesser, right.data(), static_cast<int>(right.size()), 0);
    std::vector<Answer> in = ReadAnswers(guesser, 1);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].status, 200);
    closesocket(guesser);
    closesocket(other);
}

// A password hash kept in the form the listener stored before (a salted SHA-256) still lets
// its user in; a password set again is kept iterated, with its iteration count.
TEST_F(WebProgram, AHashOfTheFormerFormIsAcceptedAndReplacedWhenThePasswordChanges) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo(
        "httphost=0.0.0.0\nhttpuser=\"web\"\nhttppwh=\"sha256:00112233445566778899aabbccddeeff:"
        "434ba543056cd50df0deb03cd6d89f896b6043aa628284ec05ae8e15b7a125cd\"\n"));
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Get(port_, "/page", "Authorization: Basic d2ViOjBsZC1mb3Jt\r\n").status, 200); // web:0ld-form
    EXPECT_EQ(Get(port_, "/page", "Authorization: Basic d2ViOndyb25n\r\n").status, 401);
    SetField(367, "n3w-form");
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Get(port_, "/page", "Authorization: Basic d2ViOm4zdy1mb3Jt\r\n").status, 200);
    EXPECT_EQ(Get(port_, "/page", "Authorization: Basic d2ViOjBsZC1mb3Jt\r\n").status, 401);
    std::string cfg;
    ASSERT_NO_FATAL_FAILURE(EndTarvo(&cfg));
    size_t at = cfg.find("httppwh=\"pbkdf2-sha256:");
    ASSERT_NE(at, std::string::npos) << cfg;
    std::string stored = cfg.substr(at + 9, cfg.find('"', at + 9) - at - 9);
    // pbkdf2-sha256:ITERATIONS:SALT:HASH, the salt and hash in hexadecimal.
    std::vector<std::string> parts;
    for (size_t from = 0, colon; from <= stored.size(); from = colon + 1) {
        colon = stored.find(':', from);
        if (colon == std::string::npos) colon = stored.size();
        parts.push_back(stored.substr(from, colon - from));
    }
    ASSERT_EQ(parts.size(), 4u) << stored;
    EXPECT_GE(atol(parts[1].c_str()), 100000) << stored;
    EXPECT_EQ(parts[2].size(), 32u) << stored;
    EXPECT_EQ(parts[3].size(), 64u) << stored;
    EXPECT_FALSE(Has(cfg, "n3w-form"));
}

// The operator types into a field of the preferences while a browser fetches pages that open
// web dialogs (a channel list, then a queue list) and refresh them: the foreground, the active
// window and the focus stay where they were, and every key reaches the field. The web dialogs
// stay hidden, or, with "Show HTTP Dialogs (Debug)", are shown without being activated.
class WebFocus : public WebProgram, public ::testing::WithParamInterface<bool> {};

TEST_P(WebFocus, ServingAPageTakesNeitherTheForegroundNorTheKeyboard) {
    bool shown = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartTarvo(shown ? "po2m=FFFFFFFF po2=4C3E088\n" : ""));
    ASSERT_TRUE(Press(356, "Listener started"));
    ASSERT_TRUE(ShowHttpPage());
    HWND field = FindControl(prefs_, 352);
    ASSERT_NE(field, nullptr);
    // A click in the field, as the operator gives it the keyboard.
    PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(FocusForKeys(field, WINDOW_BUDGET_MS));
    std::string typed;
    for (const char* uri : {"/jx/admin/channels/QM1", "/jx/admin/queues/QM1", "/jx/admin/channels/QM1"}) {
        typed += "ab";
        TypeKeys("ab");
        ASSERT_TRUE(winharness::PumpUntil([&] { return Text(field) == typed; }, WINDOW_BUDGET_MS))
            << Text(field);
        EXPECT_EQ(Get(port_, uri).status, 200) << uri;
        EXPECT_EQ(GetForegroundWindow(), prefs_) << uri << "\n" << ProcessWindows(tarvo_.pi.dwProcessId);
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(prefs_, nullptr), &info));
        EXPECT_EQ(info.hwndActive, prefs_) << uri;
        EXPECT_EQ(info.hwndFocus, field) << uri;
    }
    typed += "cd";
    TypeKeys("cd");
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(field) == typed; }, WINDOW_BUDGET_MS))
        << "the keys after the pages reach the field: '" << Text(field) << "'";
    std::vector<HWND> dialogs = WebDialogs(tarvo_.pi.dwProcessId);
    EXPECT_EQ(dialogs.size(), 2u);
    for (HWND d : dialogs) EXPECT_EQ(IsWindowVisible(d) != 0, shown) << Text(d);
    // The desktop as the operator sees it, nothing brought to the front for the picture.
    ShellShotScreen(shown ? "desktop_typed_beside_shown_web_dialogs" : "desktop_typed_beside_web_pages");
}
INSTANTIATE_TEST_SUITE_P(WebDialogs, WebFocus, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "Shown" : "Hidden");
                         });

// Web dialogs still open when the program ends are not kept as dialogs to reopen: the
// configuration holds no saved dialog, and the next start opens none.
TEST_F(WebProgram, WebDialogsAreNeitherSavedAtExitNorReopenedAtTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200);
    EXPECT_EQ(Get(port_, "/jx/admin/channels/QM1").status, 200);
    ASSERT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 2u);
    std::string cfg;
    ASSERT_NO_FATAL_FAILURE(EndTarvo(&cfg));
    EXPECT_FALSE(Has(cfg, "PDG:")) << cfg;

    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
    ASSERT_NO_FATAL_FAILURE(OpenPreferences());
    EXPECT_TRUE(ProgramDialogs(tarvo_.pi.dwProcessId, "Queue List").empty())
        << ProcessWindows(tarvo_.pi.dwProcessId);
    EXPECT_TRUE(ProgramDialogs(tarvo_.pi.dwProcessId, "Channel List").empty());
    EXPECT_TRUE(WebDialogs(tarvo_.pi.dwProcessId).empty());
    ASSERT_NO_FATAL_FAILURE(EndTarvo(&cfg));
    EXPECT_FALSE(Has(cfg, "PDG:")) << cfg;
}

// The memory the process has committed for itself (what the system shows for another
// process, its page file usage).
size_t CommittedBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process, &counters, sizeof(counters))) return 0;
    return counters.PagefileUsage;
}

// A client that pipelines requests and never reads its answers, on a thread of its own: it
// sends up to its bytes as fast as the listener takes them, until it is told to stop. It counts
// the tries in a row that found no room (one each 10 ms), so a test sees that the listener has
// stopped taking them.
struct Flood {
    SOCKET s = INVALID_SOCKET;
    std::string bytes;
    std::atomic<bool> stop{false};
    std::atomic<bool> sentAll{false};
    std::atomic<int> refusedInARow{0};
    HANDLE thread = nullptr;
    static DWORD WINAPI Run(void* p) {
        auto* f = static_cast<Flood*>(p);
        u_long nonBlocking = 1;
        ioctlsocket(f->s, FIONBIO, &nonBlocking);
        size_t at = 0;
        while (at < f->bytes.size() && !f->stop) {
            int n = send(f->s, f->bytes.data() + at, static_cast<int>(f->bytes.size() - at), 0);
            if (n > 0) {
                at += static_cast<size_t>(n);
                f->refusedInARow = 0;
            } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
                f->refusedInARow++;
                Sleep(10);
            } else {
                break; // closed by the listener
            }
        }
        f->sentAll = at == f->bytes.size();
        return 0;
    }
};

// Twenty clients pipeline requests for a page of 32 KB and never read: the listener stops
// reading each once its answers wait unsent (each finds no room for a second in a row, where
// answering all they send would take their megabyte each and hold gigabytes), so its memory
// stays within a bound; and another client is answered beside them. (Its answer takes
// milliseconds; the bound of 5 seconds only tells it from one that waits behind the twenty.)
TEST_F(WebProgram, ClientsThatNeverReadHoldNeitherMemoryNorOtherClients) {
    ShellWriteFile(root_ + "\\big.html", std::string(32 * 1024, 'b'));
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Get(port_, "/big.html").status, 200);
    size_t before = CommittedBytes(tarvo_.pi.hProcess);
    ASSERT_GT(before, 0u);
    std::string request = Ask(port_, "/big.html");
    std::vector<Flood> floods(20);
    for (Flood& f : floods) {
        f.s = LoopbackConnect(port_);
        ASSERT_NE(f.s, INVALID_SOCKET);
        int small = 65536; // the system's own buffers stay small
        setsockopt(f.s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof(small));
        setsockopt(f.s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof(small));
        while (f.bytes.size() < 1024 * 1024) f.bytes += request;
    }
    for (Flood& f : floods) f.thread = CreateThread(nullptr, 0, Flood::Run, &f, 0, nullptr);
    size_t most = before;
    bool stalled = winharness::PumpUntil(
        [&] {
            most = std::max(most, CommittedBytes(tarvo_.pi.hProcess));
            for (const Flood& f : floods)
                if (!f.sentAll && f.refusedInARow < 100) return false;
            return true;
        },
        60000);
    most = std::max(most, CommittedBytes(tarvo_.pi.hProcess));
    EXPECT_TRUE(stalled) << "the listener went on taking the requests";
    for (const Flood& f : floods) EXPECT_FALSE(f.sentAll) << "the listener took a whole megabyte";
    EXPECT_LT(most, before + 32u * 1024 * 1024) << before << " -> " << most;
    ULONGLONG asked = GetTickCount64();
    Answer a = Get(port_, "/page");
    EXPECT_LT(GetTickCount64() - asked, 5000u);
    EXPECT_EQ(a.status, 200);
    for (Flood& f : floods) {
        f.stop = true;
        WaitForSingleObject(f.thread, 20000);
        CloseHandle(f.thread);
        closesocket(f.s);
    }
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(FindControl(prefs_, 358)) == "0"; }, 60000));
}

// A client that pipelines more answers than may wait for it is served them all, in order, once
// it reads: the listener reads its requests again each time its answers have gone out.
TEST_F(WebProgram, APipeliningClientIsServedWholeOnceItReads) {
    std::string big(32 * 1024, 'b');
    ShellWriteFile(root_ + "\\big.html", big);
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    SOCKET s = LoopbackConnect(port_);
    ASSERT_NE(s, INVALID_SOCKET);
    int small = 65536;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof(small));
    std::string many;
    for (int i = 0; i < 200; i++) many += Ask(port_, i % 2 ? "/page" : "/big.html");
    send(s, many.data(), static_cast<int>(many.size()), 0);
    std::vector<Answer> answers = ReadAnswers(s, 200);
    closesocket(s);
    ASSERT_EQ(answers.size(), 200u);
    for (size_t i = 0; i < answers.size(); i++) {
        EXPECT_EQ(answers[i].status, 200) << i;
        EXPECT_EQ(answers[i].body, i % 2 ? "<p>the page</p>" : big) << i;
    }
}

// A connection that sends nothing is closed after a short while; one that has asked and been
// answered stays open, idle, far longer.
TEST_F(WebProgram, AConnectionThatSendsNothingIsClosedSoon) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    SOCKET silent = LoopbackConnect(port_);
    SOCKET talking = LoopbackConnect(port_);
    ASSERT_NE(silent, INVALID_SOCKET);
    ASSERT_NE(talking, INVALID_SOCKET);
    std::string ask = Ask(port_, "/page");
    send(talking, ask.data(), static_cast<int>(ask.size()), 0);
    ASSERT_EQ(ReadAnswers(talking, 1).size(), 1u);
    // Closed by the listener: a read ends with nothing (the reads give up after 20 s each).
    bool closed = false;
    ULONGLONG start = GetTickCount64();
    while (!closed && GetTickCount64() - start < 60000) {
        char byte;
        int n = recv(silent, &byte, 1, 0);
        closed = n == 0 || (n < 0 && WSAGetLastError() != WSAETIMEDOUT);
    }
    EXPECT_TRUE(closed) << "the silent connection is still open after a minute";
    send(talking, ask.data(), static_cast<int>(ask.size()), 0);
    std::vector<Answer> again = ReadAnswers(talking, 1);
    ASSERT_EQ(again.size(), 1u) << "the idle connection is kept";
    EXPECT_EQ(again[0].status, 200);
    closesocket(silent);
    closesocket(talking);
}

// 300 connections from one address that send nothing take a share of the listener's room, not
// all of it: a browser is answered beside them. (The browser's own start takes seconds; the
// bound of 30 seconds only tells a browser served from one that waited for a free place.)
TEST_F(WebProgram, ThreeHundredSilentConnectionsLeaveRoomForABrowser) {
    if (!JxtRunUnixCommandToEnd("test -x /usr/bin/chromium")) GTEST_SKIP() << "no browser";
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    std::vector<SOCKET> silent;
    for (int i = 0; i < 300; i++) {
        SOCKET s = LoopbackConnect(port_, "127.0.0.2");
        if (s != INVALID_SOCKET) silent.push_back(s);
    }
    EXPECT_EQ(silent.size(), 300u);
    // The listener has taken them all (accepted, or refused and closed) once the count shows
    // its peak and a request of another address has been answered after them.
    EXPECT_EQ(Get(port_, "/page").status, 200);
    ULONGLONG asked = GetTickCount64();
    std::string dom, error;
    EXPECT_TRUE(BrowserLook(port_, "/jx/admin", "index_beside_silent", &dom, &error)) << error;
    EXPECT_TRUE(Has(dom, "Hide QM1")) << dom;
    EXPECT_LT(GetTickCount64() - asked, 30000u);
    for (SOCKET s : silent) closesocket(s);
}

// A root without the page templates: the index and a dialog's page are answered 500 with a
// page that names the templates missing, and the debug window says where they were looked
// for. 406 stays for a request that accepts no kind of page there is.
TEST_F(WebProgram, AMissingPageTemplateIs500AndNamedInTheDebugWindow) {
    for (const char* f : {"jxadminindex.html", "jxadminindex.xml", "object.html", "object.xml",
                          "objects.xml"})
        ASSERT_TRUE(DeleteFileA((root_ + "\\" + f).c_str())) << f;
    HWND debug = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithDebugWindow(&debug));
    HWND edit = FindControl(debug, 123);
    ASSERT_NE(edit, nullptr);
    struct TemplateCase {
        const char* uri;
        const char* accept;
        int status;
        std::vector<std::string> named;
    };
    const TemplateCase cases[] = {
        {"/jx/admin/queues/QM1", "text/xml", 406, {}},
        {"/jx/admin/queues/QM1", "text/html", 200, {}},
        {"/jx/admin", "image/png", 406, {}},
        {"/jx/admin", "text/html", 500, {"jxadminindex.html"}},
        {"/jx/admin", "*/*", 500, {"jxadminindex.html", "jxadminindex.xml"}},
        {"/jx/admin/queue/QM1/SYSTEM.DEFAULT.LOCAL.QUEUE", "text/html", 500, {"queue.html", "object.html"}},
    };
    for (const TemplateCase& c : cases) {
        Answer a = Get(port_, c.uri, std::string("Accept: ") + c.accept + "\r\n");
        EXPECT_EQ(a.status, c.status) << c.uri << " " << c.accept << "\n" << a.head;
        for (const std::string& name : c.named) {
            EXPECT_TRUE(Has(a.body, name)) << c.uri << " " << c.accept << "\n" << a.body;
            EXPECT_TRUE(winharness::PumpUntil([&] { return Has(Text(edit), name); }, WINDOW_BUDGET_MS))
                << name << "\n" << Text(edit);
        }
        if (c.status == 500) {
            EXPECT_TRUE(Has(a.head, "Content-Type: text/html")) << a.head;
        }
    }
    std::string rootShown = root_;
    EXPECT_TRUE(Has(Text(edit), rootShown)) << "the root looked in\n" << Text(edit);
    ShellShot(debug, "debug_missing_template");
}

} // namespace
