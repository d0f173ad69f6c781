// The web listener of TARVO.exe under Wine: started from the HTTP page of the preferences
// window and asked as a browser asks, with raw requests over loopback sockets and with a
// headless browser where one is installed; its refusals (paths, methods, sizes, credentials,
// state-changing pages) and its pages' escaping read back from the answers.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "loopback.h"
#include "webprogram.h"
#include "pcfdlg.h"
#include "pcftab.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

struct RawCase {
    const char* name;
    std::vector<std::string> parts; // sent one by one
    int status;
    const char* inBody;   // the answer's body holds it ("" : not looked at)
    const char* notInBody;
    bool closes = false;  // the server ends the connection after answering
    const char* inHead = ""; // the answer's head holds it ("" : not looked at)
};

const std::string Big1000 = "/" + std::string(999, 'u');

std::vector<RawCase> RawCases(uint16_t port) {
    auto get = [port](const std::string& uri) { return std::vector<std::string>{Ask(port, uri)}; };
    std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    return {
        {"root is the index", get("/"), 200, "administration page", "", false,
         "Content-Type: text/html; charset=UTF-8\r\nCache-Control:private\r\n"},
        {"a name without a type is a page", get("/page"), 200, "the page", ""},
        {"dot segments", get("/../x"), 404, "404 Not found", "", false,
         "HTTP/1.1 404 Not Found\r\nContent-Length:"},
        {"escaped dot segments", get("/%2e%2e/x"), 404, "", ""},
        {"escaped stream suffix", get("/a.html%3a%3a$DATA"), 404, "", "<p>a</p>"},
        {"decoded stream suffix", get("/a.html%3A%3A$DATA"), 404, "", "<p>a</p>"},
        {"device name", get("/CON"), 404, "", ""},
        {"device name with a type", get("/nul.html"), 404, "", ""},
        {"empty segment", get("//x"), 404, "", ""},
        {"drive", get("/c:/x"), 404, "", ""},
        {"excluded type", get("/secret.cfg"), 404, "", "secret"},
        {"excluded type in capitals", get("/SECRET.CFG"), 404, "", "secret"},
        {"excluded type behind another", get("/secret.htm.cfg"), 404, "", ""},
        {"an icon", get("/icons/expand.gif"), 200, "GIF8", "", false, "Content-Type: image/gif\r\n"},
        {"uri of 1,000 characters", get(Big1000), 414, "414", "", false, "HTTP/1.1 414 Request-URI Too Large\r\n"},
        {"post", {Ask(port, "/a.html", "Content-Length: 2\r\n", "POST") + "ab"}, 501, "501", "", false,
         "HTTP/1.1 501 Not Implemented\r\n"},
        {"bridge uri", get("/msg/queue/Q"), 501, "", ""},
        {"bridge header on a get", {Ask(port, "/a.html", "x-msg-expiry: 100\r\n")}, 501, "", "<p>a</p>"},
        {"one request in three segments", {"GET /pa", "ge HTTP/1.1\r\n" + host.substr(0, 2), host.substr(2) + "\r\n"},
         200, "the page", ""},
        {"body of 10^9", {Ask(port, "/a", "Content-Length: 1000000000\r\n", "POST")}, 413, "", "", true,
         "HTTP/1.1 413 Request Entity Too Large\r\n"},
        {"20 KB of headers", {Ask(port, "/a.html", "X-Pad: " + std::string(20 * 1024, 'p') + "\r\n")}, 400, "", "", true},
        {"admin by post", {Ask(port, "/jx/admin", "Content-Length: 0\r\n", "POST")}, 501, "", ""},
        {"admin of an unknown queue manager", get("/jx/admin/queues/QMX"), 404, "", "QM1"},
        {"admin of an unknown type", get("/jx/admin/nosuch/QM1"), 400, "", ""},
        {"admin page that would reset statistics", get("/jx/admin/qstats/QM1/Q.A"), 403, "", ""},
        {"admin page that would stop a channel", get("/jx/admin/stchannel/QM1/WEB.SDR"), 403, "", "", false,
         "Cache-Control:no-cache\r\n"},
        {"admin page that would reset a channel", get("/jx/admin/RSTCHANNEL/QM1/WEB.SDR"), 403, "", ""},
        {"admin page that would resolve a channel", get("/jx/admin/rsvchannel/QM1/WEB.SDR"), 403, "", ""},
        {"admin queue list", get("/jx/admin/queues/QM1"), 200, "WEB.Q", "<script>x", false,
         "Content-Type: text/html; charset=UTF-8\r\nCache-Control:no-cache\r\n"},
        {"object name as text", get("/jx/admin/queue/QM1/%3Cscript%3Ex%3C/script%3E"), 200, "", "<script>x"},
        {"object name that includes", get("/jx/admin/queue/QM1/%25%5Binclude%20..%5CTARVO.CFG%5D"), 200, "", "ver=702"},
        {"description that includes, in the list", get("/jx/admin/queues/QM1"), 200, "%[include ..\\TARVO.CFG]", "ver=702"},
        {"description that includes, in the detail", get("/jx/admin/queue/QM1/WEB.INC"), 200, "%[include ..\\TARVO.CFG]", "ver=702"},
        {"page that includes from beyond the root", get("/jx/admin/namelists/QM1"), 200, "![include ../TARVO.CFG]", "ver=702"},
        {"page that includes by a backslash", get("/jx/admin/namelists/QM1"), 200, "![include ..\\TARVO.CFG]", "ver=702"},
        {"page that includes a device", get("/jx/admin/namelists/QM1"), 200, "![include nul.html]", ""},
    };
}

TEST_F(WebProgram, RawRequestsAreAnsweredAsTheyShouldBe) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(WEB.Q) DESCR('<script>x</script>')",
                                     "DEFINE QLOCAL(WEB.INC) DESCR('%[include ..\\TARVO.CFG]')"},
                          &answer))
        << answer;
    // A page of the root whose includes would reach beyond it.
    ShellWriteFile(root_ + "\\namelists.html",
                   "<p>%[include ../TARVO.CFG]|%[include ..\\TARVO.CFG]|%[include nul.html]</p>");
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_TRUE(ShowHttpPage());
    ShellShot(prefs_, "preferences_http");
    for (const RawCase& c : RawCases(port_)) {
        bool closed = false;
        std::vector<Answer> answers = Exchange(port_, c.parts, 1, c.closes ? &closed : nullptr);
        ASSERT_EQ(answers.size(), 1u) << c.name;
        const Answer& a = answers[0];
        EXPECT_EQ(a.status, c.status) << c.name << "\n" << a.head;
        if (c.inBody[0]) {
            EXPECT_TRUE(Has(a.body, c.inBody)) << c.name << "\n" << a.body;
        }
        if (c.notInBody[0]) {
            EXPECT_FALSE(Has(a.body, c.notInBody)) << c.name << "\n" << a.body;
        }
        if (c.inHead[0]) {
            EXPECT_TRUE(Has(a.head, c.inHead)) << c.name << "\n" << a.head;
        }
        EXPECT_TRUE(Has(a.head, "Content-Length:" + std::to_string(a.body.size()) + "\r\n"))
            << c.name << "\n" << a.head;
        EXPECT_EQ(closed, c.closes) << c.name;
    }
    // Two requests in one segment: two answers, in order, on the one connection.
    std::vector<Answer> two =
        Exchange(port_, {Ask(port_, "/page") + Ask(port_, "/nope")}, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].status, 200);
    EXPECT_EQ(two[1].status, 404);
    // The status field counts the clients the listener saw.
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(FindControl(prefs_, 358)) == "0"; }, 20000));
    EXPECT_NE(Text(FindControl(prefs_, 359)), "0");
}

// With a list of file types to include, only those are served (and HTML pages always);
// the list of types to exclude still holds.
TEST_F(WebProgram, AnIncludeListServesOnlyItsTypes) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo("httpincl=\"gif, .CFG\"\n"));
    ASSERT_TRUE(Press(356, "Listener started"));
    const struct {
        const char* uri;
        int status;
    } cases[] = {
        {"/icons/expand.gif", 200}, {"/ICONS/EXPAND.GIF", 200}, {"/page", 200},
        {"/a.html", 200},           {"/tarvo.css", 404},        {"/secret.cfg", 404},
        {"/jxadmin.js", 404},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(port_, c.uri).status, c.status) << c.uri;
}

TEST_F(WebProgram, TheIndexShowsEveryQueueManagerForTheWebAsHtmlAndXml) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    Answer html = Get(port_, "/jx/admin", "Accept: text/html\r\n");
    EXPECT_EQ(html.status, 200);
    EXPECT_TRUE(Has(html.head, "Content-Type: text/html")) << html.head;
    EXPECT_TRUE(Has(html.head, "Cache-Control:no-cache")) << html.head;
    for (const char* qm : {"QM1", "QM2"}) {
        EXPECT_TRUE(Has(html.body, std::string("alt=\"Show ") + qm + "\"")) << html.body;
        EXPECT_TRUE(Has(html.body, std::string("href=\"/jx/admin/queues/") + qm + "\"")) << html.body;
        EXPECT_TRUE(Has(html.body, std::string("href=\"/jx/admin/chstatuses/") + qm + "\""));
    }
    EXPECT_TRUE(Has(html.body, "<hr><p class=\"foot\">")) << "the included footer";
    Answer xml = Get(port_, "/jx/admin", "Accept: text/xml\r\n");
    EXPECT_EQ(xml.status, 200);
    EXPECT_TRUE(Has(xml.head, "Content-Type: text/xml")) << xml.head;
    Answer none = Get(port_, "/jx/admin", "Accept: image/png\r\n");
    EXPECT_EQ(none.status, 406);

    // The XML is well formed, and a browser shows the index with both sections.
    std::string out = WEB_SHOT_DIR;
    ShellWriteFile(JxtWinPath(out) + "\\index.xml", xml.body);
    std::string error;
    EXPECT_TRUE(JxtRunUnixCommandToEnd("xmllint --noout '" + out + "/index.xml'", &error)) << error;
    // It names every queue manager of the web, each with the links to its lists.
    EXPECT_TRUE(JxtRunUnixCommandToEnd("xmllint --xpath 'count(/QueueManagers/QueueManager)' '" +
                                           out + "/index.xml' > '" + out + "/index.count'",
                                       &error))
        << error;
    EXPECT_EQ(atoi(ShellReadFile(JxtWinPath(out) + "\\index.count").c_str()), 2) << xml.body;
    for (const char* qm : {"QM1", "QM2"}) {
        EXPECT_TRUE(Has(xml.body, std::string("<QueueManager name=\"") + qm + "\"")) << xml.body;
        EXPECT_TRUE(Has(xml.body, std::string("href=\"/jx/admin/queues/") + qm + "\"")) << xml.body;
    }
    if (JxtRunUnixCommandToEnd("test -x /usr/bin/chromium")) {
        std::string dom;
        ASSERT_TRUE(BrowserLook(port_, "/jx/admin", "index", &dom, &error)) << error;
        EXPECT_TRUE(Has(dom, "Hide QM1")) << dom;
        EXPECT_TRUE(Has(dom, "Hide QM2")) << dom;
    }
}

// A browser's look at the pages of web dialogs: the queue list, a queue, the channel status
// list; their XML is well formed and texts from the queue manager stay text.
TEST_F(WebProgram, DialogPagesInABrowser) {
    std::string answer;
    // A description of controls and code page bytes (in code page 437) as well.
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(WEB.Q) DESCR('<script>x</script>')",
                                     "DEFINE QLOCAL(WEB.BYTES) DESCR('\x01\x07\x1b\r\ncaf\x82')"},
                          &answer))
        << answer;
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    std::string out = WEB_SHOT_DIR, error;
    struct PageCase {
        const char* name;
        const char* uri;
        const char* holds;
        bool describes; // shows the queue's description
    };
    const PageCase pages[] = {
        {"queues", "/jx/admin/queues/QM1", "WEB.Q", true},
        {"queue", "/jx/admin/queue/QM1/WEB.Q", "WEB.Q", true},
        {"chstatuses", "/jx/admin/chstatuses/QM1", "QM1", false},
        {"bytes", "/jx/admin/queue/QM1/WEB.BYTES", "WEB.BYTES", false},
    };
    const char* shownAsText = "&lt;script&gt;x&lt;/script&gt;";
    bool browser = JxtRunUnixCommandToEnd("test -x /usr/bin/chromium");
    for (const PageCase& p : pages) {
        Answer html = Get(port_, p.uri, "Accept: text/html\r\n");
        EXPECT_EQ(html.status, 200) << p.uri;
        EXPECT_TRUE(Has(html.body, p.holds)) << p.uri << "\n" << html.body;
        EXPECT_FALSE(Has(html.body, "<script>x")) << p.uri;
        if (p.describes) {
            EXPECT_TRUE(Has(html.body, shownAsText)) << p.uri << "\n" << html.body;
        }
        ShellWriteFile(JxtWinPath(out) + "\\" + p.name + ".html", html.body);
        Answer xml = Get(port_, p.uri, "Accept: text/xml\r\n");
        EXPECT_EQ(xml.status, 200) << p.uri;
        ShellWriteFile(JxtWinPath(out) + "\\" + p.name + ".xml", xml.body);
        EXPECT_TRUE(JxtRunUnixCommandToEnd("xmllint --noout '" + out + "/" + p.name + ".xml'", &error))
            << p.uri << " " << error << "\n" << xml.body;
        if (!browser) continue;
        std::string dom;
        EXPECT_TRUE(BrowserLook(port_, p.uri, p.name, &dom, &error)) << error;
        EXPECT_TRUE(Has(dom, p.holds)) << dom;
        EXPECT_FALSE(Has(dom, "<script>x")) << "no script element from the description";
        if (p.describes) {
            EXPECT_TRUE(Has(dom, shownAsText)) << "the description is shown as its text";
        }
    }
}

// A browser's way from the queue list to a queue and to its messages: the object cells link to
// the object's page and a queue also to its messages; a message's position links to the
// message, whose page holds its data as text; asked, the answer echoes the named headers.
TEST_F(WebProgram, ListsLinkToObjectsAndQueuesToTheirMessages) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(WEB.Q) PROCESS('WEB.P')",
                                     "DEFINE PROCESS(WEB.P)"}, &answer))
        << answer;
    ASSERT_NO_FATAL_FAILURE(PutMessage(qm_, "WEB.Q", "hello <b>web</b> & more"));
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    std::string out = WEB_SHOT_DIR, error;
    bool browser = JxtRunUnixCommandToEnd("test -x /usr/bin/chromium");
    struct PageCase {
        const char* name;
        const char* uri;
        std::vector<std::string> holds;
    };
    const PageCase pages[] = {
        {"links_queues", "/jx/admin/queues/QM1",
         {"<a href=\"/jx/admin/queue/QM1/WEB.Q\">WEB.Q</a>",
          "<a href=\"/jx/admin/msgs/QM1/WEB.Q\"> <img src=\"/icons/browse.gif\""}},
        {"links_queue", "/jx/admin/queue/QM1/WEB.Q",
         {"<a href=\"/jx/admin/process/QM1/WEB.P\">WEB.P</a>", "<td>"}},
        {"msgs", "/jx/admin/msgs/QM1/WEB.Q", {"<a href=\"/jx/admin/msg/QM1/WEB.Q?pos=0\">0</a>"}},
        {"msg", "/jx/admin/msg/QM1/WEB.Q?pos=0", {"hello &lt;b&gt;web&lt;/b&gt; &amp; more"}},
    };
    for (const PageCase& p : pages) {
        Answer html = Get(port_, p.uri, "Accept: text/html\r\n");
        EXPECT_EQ(html.status, 200) << p.uri;
        for (const std::string& part : p.holds) EXPECT_TRUE(Has(html.body, part)) << p.uri << "\n" << html.body;
        EXPECT_FALSE(Has(html.body, "<b>web")) << p.uri;
        ShellWriteFile(JxtWinPath(out) + "\\" + p.name + ".html", html.body);
        Answer xml = Get(port_, p.uri, "Accept: text/xml\r\n");
        EXPECT_EQ(xml.status, 200) << p.uri;
        EXPECT_FALSE(Has(xml.body, "<b>web")) << p.uri << "\n" << xml.body;
        ShellWriteFile(JxtWinPath(out) + "\\" + p.name + ".xml", xml.body);
        EXPECT_TRUE(JxtRunUnixCommandToEnd("xmllint --noout '" + out + "/" + p.name + ".xml'", &error))
            << p.uri << " " << error << "\n" << xml.body;
        if (!browser) continue;
        std::string dom;
        EXPECT_TRUE(BrowserLook(port_, p.uri, p.name, &dom, &error)) << error;
        EXPECT_FALSE(Has(dom, "<b>web")) << "the message's data stays text";
    }
    std::string depth;
    ASSERT_TRUE(qm_.Admin("depth", {"WEB.Q"}, &depth));
    EXPECT_EQ(atol(depth.c_str()), 1) << "the pages browse: the message stays on its queue";
    // The headers asked for come back on an admin answer; a static file's answer echoes none.
    std::string ask = "x-msg-require-headers: Server, clientId, Content-Location\r\n";
    Answer echoed = Get(port_, "/jx/admin/queues/QM1", ask);
    EXPECT_EQ(echoed.status, 200);
    EXPECT_TRUE(Has(echoed.head, "\r\nServer: BJX-HTTP/1.0 Native-Listener/1.0\r\n")) << echoed.head;
    EXPECT_TRUE(Has(echoed.head, "\r\nx-msg-clientId: ")) << echoed.head;
    EXPECT_TRUE(Has(echoed.head, "\r\nContent-Location: /jx/admin/queues/QM1\r\n")) << echoed.head;
    EXPECT_TRUE(Has(Get(port_, "/jx/admin", ask).head, "\r\nServer: BJX")) << "the index too";
    EXPECT_FALSE(Has(Get(port_, "/page", ask).head, "Server:"));
}

TEST_F(WebProgram, RequestsShareAWebDialogOfTheirKind) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200);
    EXPECT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200);
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 1u) << "the second request shares it";
    EXPECT_EQ(Get(port_, "/jx/admin/channels/QM1").status, 200);
    std::vector<HWND> dialogs = WebDialogs(tarvo_.pi.dwProcessId);
    EXPECT_EQ(dialogs.size(), 2u) << "another kind has its own";
    for (HWND d : dialogs) EXPECT_FALSE(IsWindowVisible(d)) << "web dialogs stay hidden";

}

// The commands waiting on the queue manager's command queue (its command server off).
long CommandsWaiting(JxtWinQmgr& qm) {
    std::string depth;
    if (!qm.Admin("depth", {"SYSTEM.ADMIN.COMMAND.QUEUE"}, &depth)) return -1;
    return atol(depth.c_str());
}

// Sends a request and waits until the client thread that serves every connection so far has
// read it: a later connection's static request, served by the same thread after it, is answered.
SOCKET SendAndSettle(uint16_t port, const std::string& request) {
    SOCKET s = LoopbackConnect(port);
    if (s == INVALID_SOCKET) return s;
    send(s, request.data(), static_cast<int>(request.size()), 0);
    Get(port, "/page");
    return s;
}

// Browsers that ask for a list while its dialog is refreshing wait on that one refresh; the
// operator closing the dialog answers them all 503, and what a browser sent behind its request
// is then served by the connection's own thread, in order.
TEST_F(WebProgram, BrowsersShareOneRefreshAndAClosedDialogAnswersThem503) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    ASSERT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200);
    std::vector<HWND> dialogs = WebDialogs(tarvo_.pi.dwProcessId);
    ASSERT_EQ(dialogs.size(), 1u);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"off"}));
    long before = CommandsWaiting(qm_);
    ASSERT_GE(before, 0);
    std::string ask = Ask(port_, "/jx/admin/queues/QM1");
    SOCKET first = SendAndSettle(port_, ask);
    ASSERT_TRUE(winharness::PumpUntil([&] { return CommandsWaiting(qm_) == before + 1; }, 20000))
        << "the first browser's refresh asks the queue manager";
    SOCKET second = SendAndSettle(port_, ask + Ask(port_, "/page") + Ask(port_, "/jx/admin"));
    ASSERT_NE(second, INVALID_SOCKET);
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 1u) << "the second shares the dialog";
    EXPECT_EQ(CommandsWaiting(qm_), before + 1) << "and waits on the same refresh";
    PostMessageA(dialogs[0], WM_CLOSE, 0, 0);
    for (SOCKET s : {first, second}) {
        std::vector<Answer> a = ReadAnswers(s, s == second ? 3 : 1);
        ASSERT_EQ(a.size(), s == second ? 3u : 1u);
        EXPECT_EQ(a[0].status, 503);
        EXPECT_TRUE(Has(a[0].head, "Cache-Control:no-cache")) << a[0].head;
        closesocket(s);
        if (s != second) continue;
        EXPECT_EQ(a[1].status, 200);
        EXPECT_TRUE(Has(a[1].body, "the page")) << a[1].body;
        EXPECT_EQ(a[2].status, 200);
        EXPECT_TRUE(Has(a[2].body, "alt=\"Show QM1\"")) << a[2].body;
    }
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}));
    EXPECT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200) << "a new dialog serves again";
}

// The browsers one refresh answers each get the page they asked for: its kind, and in its
// head their own echoed headers and connection id; two that asked the same get the same page.
TEST_F(WebProgram, BrowsersOnOneRefreshGetTheirOwnKindAndHead) {
    struct WaitingBrowser {
        const char* headers;
        const char* type;
        const char* inHead; // "" : nothing more looked for
        const char* notInHead;
    };
    const WaitingBrowser browsers[] = {
        {"Accept: text/html\r\nx-msg-require-headers: clientId\r\n", "Content-Type: text/html", "",
         "Content-Location:"},
        {"Accept: text/xml\r\nx-msg-require-headers: clientId, Content-Location\r\n",
         "Content-Type: text/xml", "\r\nContent-Location: /jx/admin/queues/QM1\r\n", ""},
        {"Accept: text/html\r\nx-msg-require-headers: clientId\r\n", "Content-Type: text/html", "",
         "Content-Location:"},
        {"Accept: text/html\r\n", "Content-Type: text/html", "", "x-msg-clientId:"},
    };
    std::string defined;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(WEB.Q)"}, &defined)) << defined;
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    ASSERT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"off"}));
    long before = CommandsWaiting(qm_);
    ASSERT_GE(before, 0);
    std::vector<SOCKET> sockets;
    for (const WaitingBrowser& b : browsers) {
        sockets.push_back(
            SendAndSettle(port_, Ask(port_, "/jx/admin/queues/QM1", b.headers)));
        ASSERT_NE(sockets.back(), INVALID_SOCKET);
        ASSERT_TRUE(winharness::PumpUntil([&] { return CommandsWaiting(qm_) == before + 1; }, 20000));
    }
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 1u) << "all wait on one dialog";
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}));
    std::vector<Answer> answers;
    for (SOCKET s : sockets) {
        std::vector<Answer> a = ReadAnswers(s, 1);
        closesocket(s);
        ASSERT_EQ(a.size(), 1u);
        answers.push_back(a[0]);
    }
    std::vector<std::string> ids;
    for (size_t i = 0; i < answers.size(); i++) {
        const Answer& a = answers[i];
        const WaitingBrowser& b = browsers[i];
        EXPECT_EQ(a.status, 200) << i;
        EXPECT_TRUE(Has(a.head, b.type)) << i << a.head;
        EXPECT_TRUE(Has(a.body, "WEB.Q")) << i;
        if (b.inHead[0]) {
            EXPECT_TRUE(Has(a.head, b.inHead)) << i << a.head;
        }
        if (b.notInHead[0]) {
            EXPECT_FALSE(Has(a.head, b.notInHead)) << i << a.head;
        }
        size_t at = a.head.find("\r\nx-msg-clientId: ");
        if (at != std::string::npos) ids.push_back(a.head.substr(at, a.head.find('\r', at + 2) - at));
    }
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]) << "the same page, each its own connection's id";
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(answers[0].body, answers[2].body);
    EXPECT_EQ(answers[0].body, answers[3].body);
    EXPECT_NE(answers[0].body, answers[1].body) << "the XML page";
}

// A client may send 32 requests behind one that waits for a dialog; one that sends more is
// disconnected. What it queued is answered in order once the dialog has refreshed.
TEST_F(WebProgram, AClientQueuesAtMost32RequestsBehindOneThatWaits) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    ASSERT_EQ(Get(port_, "/jx/admin/queues/QM1").status, 200);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"off"}));
    std::string wait = Ask(port_, "/jx/admin/queues/QM1");
    std::string page = Ask(port_, "/page");
    std::string many = wait;
    for (int i = 0; i < 33; i++) many += page;
    bool closed = false;
    std::vector<Answer> flood = Exchange(port_, {many}, 34, &closed);
    EXPECT_TRUE(closed) << "33 behind a waiting request";
    EXPECT_TRUE(flood.empty()) << flood.size() << " answers";

    std::string allowed = wait;
    for (int i = 0; i < 32; i++) allowed += page;
    SOCKET s = SendAndSettle(port_, allowed);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}));
    std::vector<Answer> answers = ReadAnswers(s, 33);
    closesocket(s);
    ASSERT_EQ(answers.size(), 33u) << "32 behind a waiting request";
    EXPECT_TRUE(Has(answers[0].body, "Queue List")) << answers[0].body;
    for (size_t i = 1; i < answers.size(); i++) EXPECT_TRUE(Has(answers[i].body, "the page")) << i;
}

// "Send XML by default": a browser that takes both kinds gets the XML page; asked for HTML
// alone it still gets HTML.
TEST_F(WebProgram, SendXmlByDefaultAnswersXmlWhenBothAreTaken) {
    struct KindCase {
        const char* accept;
        const char* type;
    };
    ASSERT_NO_FATAL_FAILURE(StartTarvo("po2m=FFFFFFFF po2=643E088\n"));
    ASSERT_TRUE(Press(356, "Listener started"));
    const KindCase cases[] = {
        {"Accept: */*\r\n", "Content-Type: text/xml"},
        {"", "Content-Type: text/xml"},
        {"Accept: text/html\r\n", "Content-Type: text/html"},
    };
    for (const KindCase& c : cases) {
        for (const char* uri : {"/jx/admin", "/jx/admin/queues/QM1"}) {
            Answer a = Get(port_, uri, c.accept);
            EXPECT_EQ(a.status, 200) << uri << " " << c.accept;
            EXPECT_TRUE(Has(a.head, c.type)) << uri << " " << c.accept << "\n" << a.head;
        }
    }
    // Without the option a browser that takes both gets HTML.
    ASSERT_NO_FATAL_FAILURE(EndTarvo());
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_TRUE(Has(Get(port_, "/jx/admin", "Accept: */*\r\n").head, "Content-Type: text/html"));
}

// A refresh the queue manager refuses answers the errors page with the dialog's status text.
TEST_F(WebProgram, ARefusedRefreshAnswersTheErrorsPageWithTheReason) {
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(WEB.Q)"}, &answer)) << answer;
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    ASSERT_TRUE(qm_.Admin("cmdserver", {"refuse:2035"}, &answer)) << answer;
    Answer a = Get(port_, "/jx/admin/queue/QM1/WEB.Q", "Accept: text/html\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(Has(a.body, "<p class=\"error\">")) << a.body;
    EXPECT_TRUE(Has(a.body, "Not authorized")) << a.body;
    EXPECT_FALSE(Has(a.body, "<th>Field")) << "no detail of an object not read";
    Answer xml = Get(port_, "/jx/admin/queue/QM1/WEB.Q", "Accept: text/xml\r\n");
    EXPECT_TRUE(Has(xml.head, "Content-Type: text/xml")) << xml.head;
    EXPECT_TRUE(Has(xml.body, "<Message>")) << xml.body;
    EXPECT_FALSE(Has(xml.body, "<QUEUE")) << xml.body;
    // A list the queue manager refuses is not an empty list.
    Answer list = Get(port_, "/jx/admin/queues/QM1", "Accept: text/html\r\n");
    EXPECT_EQ(list.status, 200);
    EXPECT_TRUE(Has(list.body, "<p class=\"error\">")) << list.body;
    EXPECT_FALSE(Has(list.body, "No items")) << list.body;
}

// A query's text as a browser sends it: blanks, quotes and '=' escaped.
std::string QueryEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '"' || c == '=' || c == '<' || c == '>') {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// A text as a page shows it: quotes escaped.
std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return out;
}

// The keyword of the queue list's first column, the queue name, as a filter names it; "" when
// the tables have no queue list.
std::string QueueNameKeyword() {
    PCFInitAllDataSizes();
    const DialogTemplate* list = PCFFindDefByTitle("Queue List");
    if (!list || !list->listLayout) return "";
    std::string name = list->listLayout->defaultColumns[0].attribute->keyword;
    return name.substr(0, name.find('/'));
}

TEST_F(WebProgram, TheQueryFiltersTheListAndFiltersThatActAreRefused) {
    ASSERT_NO_FATAL_FAILURE(StartOnTwoQueues());
    // The queue name column by the keyword the tables give it.
    std::string name = QueueNameKeyword();
    ASSERT_FALSE(name.empty());
    std::string one = "/jx/admin/queues/QM1?" + QueryEscaped("filter=\"" + name + " == 'WEB.O*'\"");
    Answer narrowed = Get(port_, one);
    EXPECT_EQ(narrowed.status, 200);
    EXPECT_TRUE(Has(narrowed.body, "WEB.ONE")) << narrowed.body;
    EXPECT_FALSE(Has(narrowed.body, "WEB.TWO")) << narrowed.body;
    Answer all = Get(port_, "/jx/admin/queues/QM1");
    EXPECT_TRUE(Has(all.body, "WEB.ONE") && Has(all.body, "WEB.TWO")) << all.body;
    // The same filter again shares its dialog; another one gets a dialog of its own.
    EXPECT_TRUE(Has(Get(port_, one).body, "WEB.ONE"));
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 2u) << "one without a filter, one with";
    Answer two = Get(port_, "/jx/admin/queues/QM1?" + QueryEscaped("filter='" + name + " == \"WEB.T*\"'"));
    EXPECT_TRUE(Has(two.body, "WEB.TWO") && !Has(two.body, "WEB.ONE")) << two.body;
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 3u);
    // A display option word is taken; it too is part of what a dialog was asked.
    Answer hex = Get(port_, "/jx/admin/queues/QM1?hex;" + one.substr(one.find('?') + 1));
    EXPECT_EQ(hex.status, 200);
    EXPECT_TRUE(Has(hex.body, "WEB.ONE") && !Has(hex.body, "WEB.TWO")) << hex.body;
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 4u);

    // Filters that would act outside the list answer the errors page, and nothing is done.
    std::string made = dir_ + "made.txt";
    struct Refused {
        const char* query;
        const char* says;
    };
    std::string opens = "filter=fopen(1, \"made.txt\") & " + name + " == 'WEB*'";
    const Refused refused[] = {
        {"filter=system(\"cmd /c echo x > made.txt\", 0)", "Function 'system' is not allowed here"},
        {opens.c_str(), "Function 'fopen' is not allowed here"},
        {"filter=alarm(1)", "Function 'alarm' is not allowed here"},
        {"filter=beep(1)", "Function 'beep' is not allowed here"},
        {"filter=csl(1, 1, 'Web')", "Function 'csl' is not allowed here"},
        {"filter='open", "not closed"},
        {"NOSUCHFIELD=1", "Unknown field 'NOSUCHFIELD'"},
        {"nosuchoption", "Unknown display option 'nosuchoption'"},
        {"<i>x=1", "Unknown field '&lt;i&gt;x'"},
    };
    for (const Refused& r : refused) {
        Answer a = Get(port_, "/jx/admin/queues/QM1?" + QueryEscaped(r.query));
        EXPECT_EQ(a.status, 200) << r.query;
        EXPECT_TRUE(Has(a.body, HtmlText(r.says))) << r.query << "\n" << a.body;
        EXPECT_FALSE(Has(a.body, "WEB.ONE")) << r.query;
    }
    EXPECT_EQ(GetFileAttributesA(made.c_str()), INVALID_FILE_ATTRIBUTES) << "no file was made";
}

// The colours and flashing a filter gives a list's rows and cells show on its page.
TEST_F(WebProgram, AFiltersColoursShowInTheListPage) {
    ASSERT_NO_FATAL_FAILURE(StartOnTwoQueues());
    std::string name = QueueNameKeyword();
    ASSERT_FALSE(name.empty());
    std::string filter = "filter=\"bg(" + name + " == 'WEB.ONE', yellow); flash(" + name +
                         " == 'WEB.ONE'); fgcell(" + name + " == 'WEB.TWO', red, " + name + "); " +
                         name + " == 'WEB.*'\"";
    // As a browser sends it: the single quotes escaped too.
    std::string uri = "/jx/admin/queues/QM1?";
    for (char c : QueryEscaped(filter)) uri += c == '\'' ? std::string("%27") : std::string(1, c);
    Answer a = Get(port_, uri);
    EXPECT_EQ(a.status, 200);
    // The rows in turn: WEB.ONE's cells on yellow and flashing, WEB.TWO's name in red.
    size_t one = a.body.find(">WEB.ONE<"), two = a.body.find(">WEB.TWO<");
    ASSERT_NE(one, std::string::npos) << a.body;
    ASSERT_NE(two, std::string::npos) << a.body;
    std::string rowOne = a.body.substr(a.body.rfind("<tr>", one), a.body.find("</tr>", one) - a.body.rfind("<tr>", one));
    std::string rowTwo = a.body.substr(a.body.rfind("<tr>", two), a.body.find("</tr>", two) - a.body.rfind("<tr>", two));
    EXPECT_TRUE(Has(rowOne, "<td bgcolor='#FFFF00'><blink>")) << rowOne;
    EXPECT_FALSE(Has(rowOne, "<font")) << rowOne;
    EXPECT_TRUE(Has(rowTwo, "<td><font color=\"#FF0000\">")) << rowTwo;
    EXPECT_FALSE(Has(rowTwo, "bgcolor")) << rowTwo;
    EXPECT_FALSE(Has(rowTwo, "<blink>")) << rowTwo;
    std::string error;
    std::string dom;
    if (JxtRunUnixCommandToEnd("test -x /usr/bin/chromium") &&
        BrowserLook(port_, uri, "queues_coloured", &dom, &error)) {
        EXPECT_TRUE(Has(dom, "bgcolor=\"#FFFF00\"")) << dom;
    }
}

// Browsers asking for one list with nine filters at once, while the queue manager does not
// answer yet: eight get a dialog each and are answered when it does, the ninth is refused at
// once; later a filter of the eight shares its dialog, and a new one, with no one waiting on
// the eight, takes the place of one of them.
TEST_F(WebProgram, AtMostEightWebDialogsOfAKindAndQueueManager) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    std::string name = QueueNameKeyword();
    ASSERT_FALSE(name.empty());
    auto filtered = [&](int i) {
        return "/jx/admin/queues/QM1?" + QueryEscaped("filter=" + name + " == 'WEB" + std::to_string(i) + "*'");
    };
    ASSERT_TRUE(qm_.Admin("cmdserver", {"off"}));
    std::vector<SOCKET> asked;
    for (int i = 0; i < 9; i++) {
        SOCKET s = SendAndSettle(port_, Ask(port_, filtered(i)));
        ASSERT_NE(s, INVALID_SOCKET) << i;
        asked.push_back(s);
    }
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}));
    std::vector<int> statuses;
    for (SOCKET s : asked) {
        std::vector<Answer> a = ReadAnswers(s, 1);
        statuses.push_back(a.size() == 1 ? a[0].status : 0);
        closesocket(s);
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), 8);
    EXPECT_EQ(statuses.back(), 503) << "the ninth";
    EXPECT_EQ(WebDialogs(tarvo_.pi.dwProcessId).size(), 8u);
    EXPECT_EQ(Get(port_, filtered(3)).status, 200) << "one of the eight shares its dialog";
    // No one waits on the eight now: a new filter is not refused, one of them gives way.
    Answer ninth = Get(port_, filtered(9));
    EXPECT_EQ(ninth.status, 200);
    EXPECT_TRUE(Has(ninth.body, "Queue List")) << ninth.body;
    EXPECT_TRUE(winharness::PumpUntil([&] { return WebDialogs(tarvo_.pi.dwProcessId).size() == 8u; },
                                      WINDOW_BUDGET_MS))
        << WebDialogs(tarvo_.pi.dwProcessId).size() << " web dialogs";
    EXPECT_EQ(Get(port_, filtered(9)).status, 200) << "the new one shares in its turn";
    EXPECT_EQ(Get(port_, "/jx/admin/channels/QM1").status, 200) << "another kind has room";
}

// With the debug window open and its HTTP switch on, the listener's clients, requests and
// answers each add their line; switched off ('h' in the window), they add none.
TEST_F(WebProgram, TheDebugWindowTracesClientsRequestsAndAnswers) {
    HWND debug = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartWithDebugWindow(&debug));
    HWND edit = FindControl(debug, 123);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(Text(edit), "HTTP[yes]"); }, WINDOW_BUDGET_MS))
        << Text(edit);
    EXPECT_EQ(Get(port_, "/jx/admin/queue/QM1/SYSTEM.DEFAULT.LOCAL.QUEUE").status, 200);
    EXPECT_EQ(Get(port_, "/page").status, 200);
    const char* lines[] = {
        "HTTP Client  : ",  " started", " ended",
        " Req ",            "/jx/admin/queue/QM1/SYSTEM.DEFAULT.LOCAL.QUEUE",
        "/page",            "Qm(QM1) Type(queue) Obj(SYSTEM.DEFAULT.LOCAL.QUEUE) ",
    };
    for (const char* line : lines)
        EXPECT_TRUE(winharness::PumpUntil([&] { return Has(Text(edit), line); }, WINDOW_BUDGET_MS))
            << line << "\n" << Text(edit);
    std::string text = Text(edit);
    size_t request = text.find("HTTP Request : Client ");
    ASSERT_NE(request, std::string::npos) << text;
    EXPECT_NE(text.find("HTTP Respond : ", request), std::string::npos) << "the answer after it";
    ShellShot(debug, "debug_http_trace");

    PostMessageA(edit, WM_CHAR, 'h', 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(Text(edit), "HTTP[no]"); }, WINDOW_BUDGET_MS));
    EXPECT_EQ(Get(port_, "/a.html").status, 200);
    // The line of a later event is added after whatever that request would have added.
    PostMessageA(edit, WM_CHAR, 'm', 0);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Has(Text(edit), "Debug Msgs(no]"); }, WINDOW_BUDGET_MS));
    EXPECT_FALSE(Has(Text(edit), "/a.html")) << Text(edit);
}

// The state of a channel as the stand-in reports it ("none" without a status).
std::string ChannelState(JxtWinQmgr& qm, const std::string& channel) {
    std::string answer;
    qm.Admin("script", {"DISPLAY CHSTATUS(" + channel + ")"}, &answer);
    size_t at = answer.find(" STATUS(");
    if (at == std::string::npos) at = answer.find("\nSTATUS(");
    return at == std::string::npos ? std::string("none")
                                   : answer.substr(at + 8, answer.find(')', at) - at - 8);
}

// The pages of the templates that stop, reset or resolve a channel are refused; the running
// channel goes on running, and no dialog was opened for them.
TEST_F(WebProgram, PagesThatWouldActOnAChannelAreForbiddenAndTheChannelRuns) {
    JxtWinQmgr qm2;
    qm2.ShareDir(qm_);
    ASSERT_TRUE(qm2.Start("QM2")) << qm2.Error();
    std::string answer;
    ASSERT_TRUE(qm2.Admin("script", {"DEFINE CHANNEL(WEB.SDR) CHLTYPE(RCVR) TRPTYPE(TCP)"}, &answer))
        << answer;
    ASSERT_TRUE(qm_.Admin("script",
                          {"DEFINE QLOCAL(WEB.XMIT) USAGE(XMITQ)",
                           "DEFINE CHANNEL(WEB.SDR) CHLTYPE(SDR) TRPTYPE(TCP) CONNAME('127.0.0.1(" +
                               std::to_string(qm2.Port()) + ")') XMITQ(WEB.XMIT)",
                           "START CHANNEL(WEB.SDR)"},
                          &answer))
        << answer;
    ASSERT_TRUE(winharness::PumpUntil([&] { return ChannelState(qm_, "WEB.SDR") == "RUNNING"; },
                                      WINDOW_BUDGET_MS))
        << ChannelState(qm_, "WEB.SDR");
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    for (const char* uri : {"/jx/admin/stchannel/QM1/WEB.SDR", "/jx/admin/rstchannel/QM1/WEB.SDR",
                            "/jx/admin/stchannel/QM1/WEB.SDR?MODE=FORCE"}) {
        Answer a = Get(port_, uri);
        EXPECT_EQ(a.status, 403) << uri << "\n" << a.head;
        EXPECT_TRUE(Has(a.head, "Cache-Control:no-cache")) << a.head;
    }
    EXPECT_TRUE(WebDialogs(tarvo_.pi.dwProcessId).empty()) << "no dialog was opened for them";
    // The channel status page asks the queue manager after anything those would have sent.
    Answer statuses = Get(port_, "/jx/admin/chstatuses/QM1");
    EXPECT_EQ(statuses.status, 200);
    EXPECT_TRUE(Has(statuses.body, "WEB.SDR")) << statuses.body;
    EXPECT_EQ(ChannelState(qm_, "WEB.SDR"), "RUNNING");
    PostMessageA(main_, WM_CLOSE, 0, 0);
    EXPECT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
    main_ = nullptr;
    qm2.Stop();
}

TEST_F(WebProgram, BeyondThisMachineEveryRequestNeedsTheUserAndPassword) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo("httphost=0.0.0.0\n"));
    ASSERT_TRUE(Press(356, "Listening beyond this machine needs a user and password"));
    ASSERT_TRUE(ShowHttpPage());
    EXPECT_TRUE(ShowsWhole(355)) << "the reason is read whole";
    EXPECT_TRUE(ShowsWhole(351)) << "the default root";
    ShellShot(prefs_, "preferences_http_refused");
    EXPECT_EQ(LoopbackConnect(port_), INVALID_SOCKET) << "nothing listens";
    SetField(362, "web");
    SetField(367, "s3cret");
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Text(FindControl(prefs_, 367)), "") << "the password is not kept in the field";
    Answer none = Get(port_, "/page");
    EXPECT_EQ(none.status, 401);
    EXPECT_TRUE(Has(none.head, "WWW-Authenticate: Basic")) << none.head;
    EXPECT_FALSE(Has(none.body, "the page"));
    // "web:wrong" and "web:s3cret"
    EXPECT_EQ(Get(port_, "/page", "Authorization: Basic d2ViOndyb25n\r\n").status, 401);
    Answer right = Get(port_, "/page", "Authorization: Basic d2ViOnMzY3JldA==\r\n");
    EXPECT_EQ(right.status, 200);
    EXPECT_TRUE(Has(right.body, "the page"));
    // The configuration keeps the hash, never the password.
    std::string cfg;
    ASSERT_NO_FATAL_FAILURE(EndTarvo(&cfg));
    EXPECT_TRUE(Has(cfg, "httpuser=\"web\"")) << cfg;
    EXPECT_TRUE(Has(cfg, "httppwh=\"pbkdf2-sha256:")) << cfg;
    EXPECT_FALSE(Has(cfg, "s3cret")) << cfg;
}

TEST_F(WebProgram, StopKeepsClientsStartMovesAndCloseEndsThem) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    SOCKET kept = LoopbackConnect(port_);
    ASSERT_NE(kept, INVALID_SOCKET);
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(FindControl(prefs_, 358)) == "1"; }, 20000));
    ASSERT_TRUE(Press(357, "Listener stopped"));
    EXPECT_EQ(LoopbackConnect(port_), INVALID_SOCKET);
    std::string ask = Ask(port_, "/page");
    send(kept, ask.data(), static_cast<int>(ask.size()), 0);
    std::vector<Answer> served = ReadAnswers(kept, 1);
    ASSERT_EQ(served.size(), 1u) << "a connected client is still served";
    EXPECT_EQ(served[0].status, 200);

    uint16_t moved = LoopbackFreePort();
    SetField(354, std::to_string(moved));
    ASSERT_TRUE(Press(356, "Listener started"));
    EXPECT_EQ(Get(moved, "/page").status, 200);
    EXPECT_EQ(LoopbackConnect(port_), INVALID_SOCKET) << "the old port is left";

    ASSERT_TRUE(Press(360, ""));
    bool closed = false;
    ReadAnswers(kept, 1, &closed);
    EXPECT_TRUE(closed) << "Close ends the connections";
    closesocket(kept);
    EXPECT_EQ(LoopbackConnect(moved), INVALID_SOCKET);
    ASSERT_TRUE(Press(356, "Listener started")) << "a closed listener starts again";
    EXPECT_EQ(Get(moved, "/page").status, 200);
}

TEST_F(WebProgram, AutoStartListensOnTheDefaultRootWithoutThePreferencesWindow) {
    // The default option word with "Auto start HTTP Server" on, and no root set.
    ASSERT_NO_FATAL_FAILURE(StartTarvo("po2m=FFFFFFFF po2=463E088\n", false));
    Answer page;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (page = Get(port_, "/page")).status != 0; }, CONNECT_BUDGET_MS));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(Has(page.body, "the page")) << "served from the configuration directory's html";
}

// 300 clients that each ask at once, from five addresses (none beyond its share of the places):
// 256 are served and stay, the others are closed.
TEST_F(WebProgram, AtMost256ClientsAreServedAtOnce) {
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    std::vector<SOCKET> held;
    std::string ask = Ask(port_, "/page");
    for (int i = 0; i < 300; i++) {
        std::string from = "127.0.0." + std::to_string(2 + i % 5);
        SOCKET s = LoopbackConnect(port_, from.c_str());
        if (s == INVALID_SOCKET) continue;
        send(s, ask.data(), static_cast<int>(ask.size()), 0);
        held.push_back(s);
    }
    ASSERT_TRUE(winharness::PumpUntil([&] { return Text(FindControl(prefs_, 359)) == "256"; }, 60000))
        << Text(FindControl(prefs_, 359)) << " now " << Text(FindControl(prefs_, 358)) << " "
        << Status();
    int served = 0;
    for (size_t i = 0; i < held.size(); i++) {
        std::vector<Answer> a = ReadAnswers(held[i], 1);
        if (a.size() == 1 && a[0].status == 200) served++;
    }
    EXPECT_EQ(served, 256) << Status();
    for (SOCKET s : held) closesocket(s);
    EXPECT_TRUE(winharness::PumpUntil([&] { return Text(FindControl(prefs_, 358)) == "0"; }, 60000));
    EXPECT_EQ(Get(port_, "/page").status, 200) << "the listener serves again";
}

} // namespace
