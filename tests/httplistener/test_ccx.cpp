// The TCP server over loopback sockets: events reach the owner, clients spread over threads,
// output that could not be sent goes out before what follows it, the client limit holds, and
// idle or incomplete connections are closed by the server's clock (put in place by the test).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ccx.h"
#include "httpsend.h"
#include "loopback.h"

namespace {

// Waits on observable state, up to ms.
bool WaitFor(const std::function<bool()>& done, DWORD ms = 20000) {
    ULONGLONG end = GetTickCount64() + ms;
    while (!done()) {
        if (GetTickCount64() > end) return false;
        Sleep(5);
    }
    return true;
}


// Reads until the peer closes or n bytes came.
std::string ReadAll(SOCKET s, size_t n = SIZE_MAX) {
    std::string got;
    char buffer[65536];
    while (got.size() < n) {
        int r = recv(s, buffer, sizeof(buffer), 0);
        if (r <= 0) break;
        got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

// The owner of the tests: counts events; echoes data, or with a big answer sends that first
// and the tail after it.
struct Owner {
    std::atomic<int> events[10] = {};
    std::atomic<bool> echo{true};
    std::atomic<bool> lines{false};      // echoes whole lines only; a part line stays unread
    std::atomic<bool> roomy{false};      // answers 4 KB per line, and with more waiting than 16 KB
                                         // waits for its output to drain before the next
    std::atomic<int> resumeAfter{0};     // asks for a data event that many ms after each one
    std::atomic<int> linesTaken{0};
    std::atomic<CcxClient*> lastClient{nullptr}; // the last that had a data event
    std::atomic<bool> answers{false}; // answers each request by its word (AnswerByWord)
    std::atomic<bool> closeAfter{false}; // asks for the close of a client that sent data
    std::atomic<int> lowestCount{1 << 30}; // the fewest current clients a close left
    std::string bigAnswer;
};
Owner* TheOwner = nullptr;

int RefusingSender(CcxClient*, const char*, size_t) {
    return CCX_NO_STORAGE;
}

// An answer as the web listener sends one, whose building or sending the request's word makes
// fail: "nostorage" runs out of storage while building, "nowhere" too and its fixed head cannot
// be sent either, "lost" is built but cannot be sent; anything else is answered "ok".
void AnswerByWord(CcxClient* client) {
    std::string word = client->received;
    client->received.clear();
    auto outOfStorage = []() -> std::string { throw std::bad_alloc(); };
    auto ok = [] { return std::string("HTTP/1.1 200 OK\r\nContent-Length:2\r\n\r\nok"); };
    if (word == "nostorage") HttpSendAnswer(client, outOfStorage);
    else if (word == "nowhere") HttpSendAnswer(client, outOfStorage, RefusingSender);
    else if (word == "lost") HttpSendAnswer(client, ok, RefusingSender);
    else HttpSendAnswer(client, ok);
}

int OwnerCallback(void*, CcxServer* server, CcxClient* client, int event) {
    TheOwner->events[event]++;
    if (event == CCX_CLOSING) {
        int now = server->currentClients;
        for (int low = TheOwner->lowestCount; now < low;)
            if (TheOwner->lowestCount.compare_exchange_weak(low, now)) break;
    }
    if (event == CCX_DATA && TheOwner->closeAfter) client->flags |= CCX_CLOSE_AFTER;
    if (event == CCX_DATA) TheOwner->lastClient = client;
    if (event == CCX_DATA && TheOwner->resumeAfter)
        ccxResumeAt(client, ccxNow() + static_cast<uint64_t>(TheOwner->resumeAfter));
    if (event == CCX_DATA && TheOwner->answers) {
        AnswerByWord(client);
    } else if (event == CCX_DATA && TheOwner->lines) {
        size_t end;
        while ((end = client->received.find('\n')) != std::string::npos) {
            if (TheOwner->roomy && ccxQueued(client) > 16384) {
                ccxWaitForRoom(client);
                break;
            }
            std::string line = client->received.substr(0, end + 1);
            client->received.erase(0, end + 1);
            TheOwner->linesTaken++;
            if (TheOwner->roomy) line = std::string(4096 - line.size(), '.') + line;
            ccxSend(client, line.data(), line.size());
        }
    } else if (event == CCX_DATA && TheOwner->echo) {
        std::string got = client->received;
        client->received.clear();
        if (!TheOwner->bigAnswer.empty()) {
            ccxSend(client, TheOwner->bigAnswer.data(), TheOwner->bigAnswer.size());
            ccxSend(client, "TAIL", 4);
        } else {
            ccxSend(client, got.data(), got.size());
        }
    }
    return 0;
}

// The errors the next accepts fail with, in order; the calls after them are the system's.
std::mutex AcceptFaultMutex;
std::vector<int> AcceptFaults;

SOCKET WSAAPI FailingAccept(SOCKET s, sockaddr* address, int* length) {
    {
        std::lock_guard<std::mutex> hold(AcceptFaultMutex);
        if (!AcceptFaults.empty()) {
            int error = AcceptFaults.front();
            AcceptFaults.erase(AcceptFaults.begin());
            WSASetLastError(error);
            return INVALID_SOCKET;
        }
    }
    return accept(s, address, length);
}

size_t AcceptFaultsLeft() {
    std::lock_guard<std::mutex> hold(AcceptFaultMutex);
    return AcceptFaults.size();
}

// Receives that would block although the socket said it had data (a stale notice): each looks
// at the data, so that the socket says so again, and reads nothing.
std::atomic<int> StaleReceives{0};

int WSAAPI StaleFirstRecv(SOCKET s, char* buffer, int length, int flags) {
    if (StaleReceives > 0) {
        StaleReceives--;
        char peek;
        recv(s, &peek, 1, MSG_PEEK);
        WSASetLastError(WSAEWOULDBLOCK);
        return SOCKET_ERROR;
    }
    return recv(s, buffer, length, flags);
}

std::atomic<uint64_t> FakeNow{1000000};
std::atomic<uint64_t> FakeClockReads{0};
uint64_t FakeClock() {
    FakeClockReads++;
    return FakeNow;
}

// Waits until the client threads have looked at the clock twice since now: a thread that
// reads it looks at its clients with that time straight after, so by its second reading it has
// done so at least once with a time set before this call.
bool ClockLookedAt() {
    uint64_t reads = FakeClockReads;
    return WaitFor([&] { return FakeClockReads >= reads + 2; });
}

class Ccx : public ::testing::Test {
  protected:
    void SetUp() override {
        TheOwner = &owner_;
        server_.callback = OwnerCallback;
        server_.port = LoopbackFreePort();
        ASSERT_EQ(ccxStart(&server_), 0);
    }
    void Listen() {
        ASSERT_EQ(ccxActivate(&server_), 0);
        ASSERT_TRUE(server_.flags & CCX_LISTENS);
    }
    void TearDown() override {
        for (SOCKET s : sockets_) closesocket(s);
        ccxEnd(&server_);
        EXPECT_TRUE(ccxWaitEnded(&server_, 20000));
        ccxSetClock(nullptr);
        ccxSetSocketCalls(nullptr, nullptr);
        TheOwner = nullptr;
    }
    SOCKET Open() {
        SOCKET s = LoopbackConnect(server_.port);
        if (s != INVALID_SOCKET) sockets_.push_back(s);
        return s;
    }
    // A new client sends the text and reads as much back: what it got.
    std::string OpenAndSend(const std::string& text) {
        SOCKET s = Open();
        if (s == INVALID_SOCKET) return "(no connection)";
        send(s, text.data(), static_cast<int>(text.size()), 0);
        return ReadAll(s, text.size());
    }
    Owner owner_;
    CcxServer server_;
    std::vector<SOCKET> sockets_;
};

TEST_F(Ccx, EchoesAndReportsAClientThatLeaves) {
    Listen();
    EXPECT_EQ(owner_.events[CCX_LISTENING], 1);
    SOCKET s = Open();
    ASSERT_NE(s, INVALID_SOCKET);
    send(s, "hello", 5, 0);
    EXPECT_EQ(ReadAll(s, 5), "hello");
    EXPECT_EQ(server_.currentClients, 1);
    closesocket(s);
    sockets_.clear();
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_CLOSING] == 1; }));
    EXPECT_TRUE(WaitFor([&] { return server_.currentClients == 0; }));
    EXPECT_EQ(server_.peakClients, 1);
}

TEST_F(Ccx, StartingTwiceIsAlreadyDefined) {
    EXPECT_EQ(ccxStart(&server_), CCX_ALREADY_DEFINED);
    char text[200];
    ccxErrorText(CCX_ALREADY_DEFINED, &server_, text, sizeof(text));
    EXPECT_STREQ(text, "Already defined");
}

TEST_F(Ccx, ABusyPortIsReportedWithTheFailingCall) {
    SOCKET holder = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(server_.port);
    at.sin_addr.s_addr = inet_addr("127.0.0.1");
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
    listen(holder, 1);
    EXPECT_EQ(ccxActivate(&server_), CCX_TCP_FAILED);
    char text[200];
    ccxErrorText(server_.lastRc, &server_, text, sizeof(text));
    EXPECT_EQ(std::string(text).substr(0, 31), "TCP/IP function 'bind' failed R") << text;
    closesocket(holder);
    EXPECT_EQ(ccxActivate(&server_), 0) << "the port free again, listening starts";
}

TEST_F(Ccx, TheSixtyFirstClientStartsASecondThread) {
    Listen();
    for (int i = 0; i < 61; i++) ASSERT_NE(Open(), INVALID_SOCKET) << i;
    EXPECT_TRUE(WaitFor([&] { return server_.currentClients == 61; }));
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_THREAD_START] == 2; }));
    // Each client is still served by its own thread.
    for (SOCKET s : {sockets_.front(), sockets_.back()}) {
        send(s, "ping", 4, 0);
        EXPECT_EQ(ReadAll(s, 4), "ping");
    }
}

// A thread waits on at most 63 clients and its own event, the most one wait takes, whatever
// the setting asks.
TEST_F(Ccx, AThreadTakesAtMost63Clients) {
    server_.perThread = 100;
    Listen();
    EXPECT_EQ(server_.perThread, 63);
    for (int i = 0; i < 64; i++) ASSERT_NE(Open(), INVALID_SOCKET) << i;
    EXPECT_TRUE(WaitFor([&] { return server_.currentClients == 64; }));
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_THREAD_START] == 2; })) << "the 64th has its own";
    for (size_t i : {size_t(0), size_t(62), size_t(63)}) {
        send(sockets_[i], "ping", 4, 0);
        EXPECT_EQ(ReadAll(sockets_[i], 4), "ping") << i;
    }
}

TEST_F(Ccx, ABlockedSendIsFinishedBeforeLaterOutput) {
    Listen();
    // More than the sockets' buffers hold while the peer does not read (the system may still
    // take it whole: then the order is its own to keep).
    owner_.bigAnswer.resize(8 * 1024 * 1024);
    for (size_t i = 0; i < owner_.bigAnswer.size(); i++)
        owner_.bigAnswer[i] = static_cast<char>('a' + i % 26);
    SOCKET s = Open();
    send(s, "go", 2, 0);
    ASSERT_TRUE(WaitFor([&] { return owner_.events[CCX_DATA] == 1; }));
    std::string got = ReadAll(s, owner_.bigAnswer.size() + 4);
    ASSERT_EQ(got.size(), owner_.bigAnswer.size() + 4);
    EXPECT_TRUE(got.compare(0, owner_.bigAnswer.size(), owner_.bigAnswer) == 0);
    EXPECT_EQ(got.substr(owner_.bigAnswer.size()), "TAIL");
}

TEST_F(Ccx, ClientsBeyondTheLimitAreRefused) {
    server_.maxClients = 3;
    Listen();
    for (int i = 0; i < 5; i++) ASSERT_NE(Open(), INVALID_SOCKET);
    // The refused are closed at once: their reads end; the served answer.
    int served = 0;
    for (SOCKET s : sockets_) {
        send(s, "x", 1, 0);
        if (ReadAll(s, 1) == "x") served++;
    }
    EXPECT_EQ(served, 3);
    EXPECT_EQ(server_.peakClients, 3);
}

// On the server's clock: a connection that never sent a byte is closed after the first-byte
// time, one whose request stays incomplete after the incomplete time, one that was answered
// and sends nothing more after the idle time; each lives until its own time and no longer.
TEST_F(Ccx, SilentIncompleteAndIdleConnectionsAreClosedByTheClock) {
    ccxSetClock(FakeClock);
    owner_.echo = false;
    owner_.lines = true; // a part line stays unread: an incomplete request
    Listen();
    SOCKET silent = Open();
    SOCKET incomplete = Open();
    SOCKET idle = Open();
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 3; }));
    send(idle, "ask\n", 4, 0);
    ASSERT_EQ(ReadAll(idle, 4), "ask\n");
    send(incomplete, "GET /", 5, 0);
    ASSERT_TRUE(WaitFor([&] { return owner_.events[CCX_DATA] == 2; }));
    struct Deadline {
        SOCKET s;
        uint32_t ms;
        const char* what;
    };
    std::vector<Deadline> order = {{silent, server_.firstByteMs, "silent"},
                                   {incomplete, server_.incompleteMs, "incomplete"},
                                   {idle, server_.idleMs, "idle"}};
    std::sort(order.begin(), order.end(), [](const Deadline& a, const Deadline& b) { return a.ms < b.ms; });
    const uint64_t start = FakeNow;
    int open = 3;
    for (const Deadline& d : order) {
        FakeNow = start + d.ms - 1;
        // Still served just before its time, once the thread has looked (once a second).
        ASSERT_TRUE(ClockLookedAt()) << d.what;
        EXPECT_EQ(server_.currentClients, open) << d.what << " before its time";
        FakeNow = start + d.ms + 1;
        EXPECT_EQ(ReadAll(d.s), "") << d.what << " closed at its time";
        EXPECT_TRUE(WaitFor([&] { return server_.currentClients == open - 1; })) << d.what;
        open--;
    }
}

// Connections of one peer address beyond its share are closed at once; another address is
// still let in, and a place given back is taken again.
TEST_F(Ccx, OneAddressTakesNoMoreThanItsShare) {
    server_.maxPerAddress = 3;
    Listen();
    std::vector<SOCKET> first;
    for (int i = 0; i < 5; i++) {
        SOCKET s = Open();
        ASSERT_NE(s, INVALID_SOCKET);
        first.push_back(s);
    }
    int served = 0;
    for (SOCKET s : first) {
        send(s, "x", 1, 0);
        if (ReadAll(s, 1) == "x") served++;
    }
    EXPECT_EQ(served, 3);
    SOCKET other = LoopbackConnect(server_.port, "127.0.0.2");
    ASSERT_NE(other, INVALID_SOCKET);
    sockets_.push_back(other);
    send(other, "y", 1, 0);
    EXPECT_EQ(ReadAll(other, 1), "y") << "another address comes in";
    closesocket(first[0]);
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 3; }));
    SOCKET again = Open();
    send(again, "z", 1, 0);
    EXPECT_EQ(ReadAll(again, 1), "z") << "the place given back";
    EXPECT_EQ(server_.perAddress.at("127.0.0.1"), 3);
}

// An owner that stops taking a client's input while its output waits: the server then reads
// no further than the input room, and once the peer reads, the output drains, the owner is
// called again and takes the rest: all is answered, in order.
TEST_F(Ccx, InputWaitsWhileOutputDrainsAndAllIsServedInOrder) {
    owner_.echo = false;
    owner_.lines = true;
    owner_.roomy = true;
    server_.inputLimit = 8192;
    Listen();
    SOCKET s = Open();
    // A small window while it does not read, and answers beyond what the system's buffers
    // take (it takes some megabytes), so that they wait with the server; a large one once it
    // reads.
    int window = 16384;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&window), sizeof(window));
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    const int count = 2000;
    std::string all;
    for (int i = 0; i < count; i++) {
        std::string line = std::to_string(i);
        all += line + std::string(99 - line.size(), ' ') + "\n";
    }
    size_t sent = 0;
    auto push = [&] {
        int n = sent < all.size() ? send(s, all.data() + sent, static_cast<int>(all.size() - sent), 0) : 0;
        if (n > 0) sent += static_cast<size_t>(n);
    };
    ASSERT_TRUE(WaitFor([&] {
        push();
        CcxClient* c = owner_.lastClient;
        return c && c->inputHeld && (c->flags & CCX_WANTS_ROOM);
    })) << "the server stops reading while the answers wait";
    EXPECT_LE(owner_.lastClient.load()->received.size(), server_.inputLimit);
    EXPECT_LT(owner_.linesTaken, count);
    window = 1024 * 1024;
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&window), sizeof(window));
    std::string back;
    char buffer[65536];
    const size_t want = static_cast<size_t>(count) * 4096;
    ASSERT_TRUE(WaitFor([&] {
        push();
        int r = recv(s, buffer, sizeof(buffer), 0);
        if (r > 0) back.append(buffer, static_cast<size_t>(r));
        return back.size() >= want;
    }, 60000)) << back.size() << " of " << want;
    ASSERT_EQ(back.size(), want);
    for (int i = 0; i < count; i++)
        EXPECT_EQ(back.substr(static_cast<size_t>(i + 1) * 4096 - 100, 100),
                  all.substr(static_cast<size_t>(i) * 100, 100))
            << i;
}

// A client of a thread whose earlier clients always have something to do is served in its turn:
// the thread does not go back to the first of them after every event.
TEST_F(Ccx, AClientBehindBusyOnesOnItsThreadIsServedInItsTurn) {
    owner_.bigAnswer.assign(256 * 1024, 'x');
    Listen();
    const size_t answer = owner_.bigAnswer.size() + 4;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> busy;
    for (int i = 0; i < 7; i++) {
        SOCKET s = Open();
        ASSERT_NE(s, INVALID_SOCKET);
        busy.emplace_back([&, s] {
            while (!stop && send(s, "b", 1, 0) == 1 && ReadAll(s, answer).size() == answer) rounds++;
        });
    }
    // Once they keep the thread busy, one more asks once, and they go on until it is answered
    // or they have had five hundred answers (a thread that always goes back to the first of them
    // leaves it waiting for ever; a loaded machine can slow its own reading by a few turns).
    ASSERT_TRUE(WaitFor([&] { return rounds >= 40; }));
    SOCKET late = Open();
    ASSERT_NE(late, INVALID_SOCKET);
    std::atomic<bool> answered{false};
    std::thread lone([&] {
        send(late, "l", 1, 0);
        answered = ReadAll(late, answer).size() == answer;
        stop = true;
    });
    const int cap = rounds + 500;
    WaitFor([&] { return stop || rounds >= cap; }, 120000);
    int seen = rounds;
    stop = true;
    for (std::thread& t : busy) t.join();
    lone.join();
    EXPECT_TRUE(answered);
    EXPECT_LT(seen, cap) << "the late client waited while the others had 500 answers";
}

// An owner that asks for a data event at a later time gets it then, on the server's clock.
TEST_F(Ccx, AnOwnerGetsTheDataEventItAskedForAtItsTime) {
    ccxSetClock(FakeClock);
    owner_.echo = false;
    owner_.resumeAfter = 5000;
    Listen();
    SOCKET s = Open();
    send(s, "x", 1, 0);
    ASSERT_TRUE(WaitFor([&] { return owner_.events[CCX_DATA] == 1; }));
    owner_.resumeAfter = 0;
    FakeNow += 4999;
    ASSERT_TRUE(ClockLookedAt());
    EXPECT_EQ(owner_.events[CCX_DATA], 1) << "not before its time";
    FakeNow += 2;
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_DATA] == 2; }));
}

TEST_F(Ccx, AClientNewerThanTheClockReadingIsNotIdle) {
    // A client thread reads the clock while another client of its joined later: that client
    // has waited no time at all, not an eternity. The first client's time is after the clock's
    // when the second one's data wakes the thread.
    ccxSetClock(FakeClock);
    Listen();
    SOCKET first = Open();
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 1; }));
    FakeNow -= 1000;
    SOCKET second = Open();
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 2; }));
    send(second, "two", 3, 0);
    EXPECT_EQ(ReadAll(second, 3), "two");
    send(first, "one", 3, 0);
    EXPECT_EQ(ReadAll(first, 3), "one") << "the first client is kept";
    EXPECT_EQ(server_.currentClients, 2);
}

TEST_F(Ccx, StopKeepsClientsAndListeningAgainMovesToANewPort) {
    Listen();
    SOCKET s = Open();
    ASSERT_NE(s, INVALID_SOCKET);
    ccxStopListening(&server_);
    ASSERT_TRUE(WaitFor([&] { return !(server_.flags & CCX_LISTENS); }));
    EXPECT_EQ(LoopbackConnect(server_.port), INVALID_SOCKET) << "no new connections";
    send(s, "still", 5, 0);
    EXPECT_EQ(ReadAll(s, 5), "still");
    uint16_t old = server_.port;
    server_.port = LoopbackFreePort();
    Listen();
    EXPECT_EQ(server_.portInUse, server_.port);
    EXPECT_EQ(LoopbackConnect(old), INVALID_SOCKET);
    EXPECT_NE(Open(), INVALID_SOCKET);
}

// This machine's first IPv4 address that is not a loopback one ("" when it has none).
std::string AddressBeyondLoopback() {
    ULONG size = 0;
    GetAdaptersInfo(nullptr, &size);
    std::vector<char> buffer(size ? size : 1);
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (!size || GetAdaptersInfo(info, &size) != NO_ERROR) return "";
    for (; info; info = info->Next)
        for (IP_ADDR_STRING* a = &info->IpAddressList; a; a = a->Next) {
            std::string address = a->IpAddress.String;
            if (!address.empty() && address != "0.0.0.0" && address.compare(0, 4, "127.") != 0)
                return address;
        }
    return "";
}

SOCKET ConnectTo(const std::string& address, uint16_t port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = inet_addr(address.c_str());
    if (connect(s, reinterpret_cast<sockaddr*>(&at), sizeof(at))) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Unless told another address, the server is reached from this machine only.
TEST_F(Ccx, ListensOnLoopbackUnlessAnotherAddressIsNamed) {
    std::string beyond = AddressBeyondLoopback();
    if (beyond.empty()) GTEST_SKIP() << "this machine has no address beyond loopback";
    Listen();
    SOCKET outside = ConnectTo(beyond, server_.port);
    EXPECT_EQ(outside, INVALID_SOCKET) << "reached on " << beyond;
    if (outside != INVALID_SOCKET) closesocket(outside);
    EXPECT_NE(Open(), INVALID_SOCKET);
    ccxStopListening(&server_);
    ASSERT_TRUE(WaitFor([&] { return !(server_.flags & CCX_LISTENS); }));
    server_.address = "0.0.0.0";
    Listen();
    outside = ConnectTo(beyond, server_.port);
    EXPECT_NE(outside, INVALID_SOCKET) << "all addresses, asked for";
    if (outside != INVALID_SOCKET) closesocket(outside);
}

// While it listens, no other socket may bind its port, even one that asks to share it.
TEST_F(Ccx, NoOtherSocketTakesTheListeningPort) {
    Listen();
    for (const char* address : {"127.0.0.1", "0.0.0.0"}) {
        SOCKET other = socket(AF_INET, SOCK_STREAM, 0);
        BOOL on = TRUE;
        setsockopt(other, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof(on));
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(server_.port);
        at.sin_addr.s_addr = inet_addr(address);
        EXPECT_NE(bind(other, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0) << address;
        closesocket(other);
    }
    EXPECT_NE(Open(), INVALID_SOCKET) << "the server still takes its connections";
}

TEST_F(Ccx, APortOfZeroListensOn8080) {
    server_.port = 0;
    int rc = ccxActivate(&server_);
    if (rc == 0) {
        EXPECT_TRUE(server_.flags & CCX_LISTENS);
        EXPECT_EQ(server_.portInUse, 8080);
        EXPECT_NE(Open(), INVALID_SOCKET);
        EXPECT_NE(LoopbackConnect(8080), INVALID_SOCKET);
    } else {
        // Another program holds 8080 here: the server tried that port and says so.
        char text[200];
        ccxErrorText(server_.lastRc, &server_, text, sizeof(text));
        EXPECT_EQ(std::string(text).substr(0, 31), "TCP/IP function 'bind' failed R") << text;
    }
    EXPECT_EQ(server_.port, 8080);
}

TEST_F(Ccx, AThreadWhoseLastClientLeftEndsUnlessItIsTheNewest) {
    Listen();
    for (int i = 0; i < 61; i++) ASSERT_NE(Open(), INVALID_SOCKET) << i;
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 61; }));
    ASSERT_TRUE(WaitFor([&] { return owner_.events[CCX_THREAD_START] == 2; }));
    SOCKET last = sockets_.back();
    sockets_.pop_back();
    closesocket(last);
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 60; }));
    EXPECT_EQ(owner_.events[CCX_THREAD_END], 0) << "the newest thread stays without clients";
    for (SOCKET s : sockets_) closesocket(s);
    sockets_.clear();
    ASSERT_TRUE(WaitFor([&] { return server_.currentClients == 0; }));
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_THREAD_END] == 1; })) << "the first one ends";
    EXPECT_TRUE(WaitFor([&] { return server_.threads == 1; }));
    SOCKET again = Open();
    send(again, "back", 4, 0);
    EXPECT_EQ(ReadAll(again, 4), "back") << "the newest thread takes the next client";
    EXPECT_EQ(owner_.events[CCX_THREAD_START], 2);
}

// An answer whose storage cannot be had: a fixed 500 head answers it, or, when not even that
// can go out, the connection is closed; the same client's next request and other clients are
// answered as ever.
TEST_F(Ccx, AnAnswerWithoutStorageIsA500OrAClosedConnectionAndNothingHangs) {
    owner_.answers = true;
    Listen();
    const std::string fixed(HttpNoStorageHead);
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length:2\r\n\r\nok";
    struct StorageCase {
        const char* word;
        std::string answer; // what the client reads
        bool closed;        // and whether the server then ends the connection
    };
    const StorageCase cases[] = {
        {"nostorage", fixed, false},
        {"nowhere", "", true},
        {"lost", "", true},
        {"fine", ok, false},
    };
    EXPECT_EQ(fixed.substr(0, 13), "HTTP/1.1 500 ");
    for (const StorageCase& c : cases) {
        SOCKET s = Open();
        ASSERT_NE(s, INVALID_SOCKET) << c.word;
        send(s, c.word, static_cast<int>(strlen(c.word)), 0);
        EXPECT_EQ(ReadAll(s, c.answer.empty() ? SIZE_MAX : c.answer.size()), c.answer) << c.word;
        if (!c.closed) {
            send(s, "again", 5, 0);
            EXPECT_EQ(ReadAll(s, ok.size()), ok) << c.word << ": its next request is answered";
        }
        SOCKET other = Open();
        ASSERT_NE(other, INVALID_SOCKET) << c.word;
        send(other, "next", 4, 0);
        EXPECT_EQ(ReadAll(other, ok.size()), ok) << c.word << ": another client is answered";
    }
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_CLOSING] == 2; }))
        << "the two that could not be answered; " << owner_.events[CCX_CLOSING];
}

// An accept that fails for one connection (the peer gave up, handles ran short, or there was
// nothing to take after all) does not end the listener: the connection is taken by a later try
// and the next ones as ever.
TEST_F(Ccx, AFailedAcceptLeavesTheListenerListening) {
    {
        std::lock_guard<std::mutex> hold(AcceptFaultMutex);
        AcceptFaults = {WSAECONNRESET, WSAEMFILE, WSAEWOULDBLOCK};
    }
    ccxSetSocketCalls(FailingAccept, nullptr);
    Listen();
    EXPECT_EQ(OpenAndSend("one"), "one");
    EXPECT_EQ(AcceptFaultsLeft(), 0u) << "every failure was met";
    EXPECT_TRUE(server_.flags & CCX_LISTENS);
    EXPECT_TRUE(server_.flags & CCX_THREAD_RUNS);
    EXPECT_EQ(owner_.events[CCX_ENDED], 0);
    EXPECT_EQ(owner_.events[CCX_STOPPED], 0);
    EXPECT_EQ(OpenAndSend("two"), "two");
}

// A receive that would block is no data: the client is neither closed nor told of anything,
// and what it sent is read at the next notice.
TEST_F(Ccx, AReceiveThatWouldBlockIsNoData) {
    StaleReceives = 1;
    ccxSetSocketCalls(nullptr, StaleFirstRecv);
    Listen();
    EXPECT_EQ(OpenAndSend("data"), "data");
    EXPECT_EQ(StaleReceives, 0) << "the stale receive was met";
    EXPECT_EQ(owner_.events[CCX_DATA], 1) << "once, with the data";
    EXPECT_EQ(owner_.events[CCX_CLOSING], 0);
    EXPECT_EQ(server_.currentClients, 1);
}

// A client that sends, asks to be closed by the owner and closes its side at once is closed
// once: one closing event, the count lowered once, never below what remains.
TEST_F(Ccx, AClientIsClosedOnceAndCountedOutOnce) {
    owner_.closeAfter = true;
    Listen();
    constexpr int clients = 20;
    for (int i = 0; i < clients; i++) {
        SOCKET s = Open();
        ASSERT_NE(s, INVALID_SOCKET) << i;
        send(s, "bye", 3, 0);
        shutdown(s, SD_SEND);
    }
    ASSERT_TRUE(WaitFor([&] { return owner_.events[CCX_CLOSING] >= clients; }))
        << owner_.events[CCX_CLOSING];
    EXPECT_TRUE(WaitFor([&] { return server_.currentClients == 0; })) << server_.currentClients;
    for (SOCKET s : sockets_) EXPECT_EQ(ReadAll(s, 3), "bye") << "answered, then closed";
    EXPECT_EQ(OpenAndSend("end"), "end");
    EXPECT_TRUE(WaitFor([&] { return owner_.events[CCX_CLOSING] == clients + 1; }));
    EXPECT_EQ(owner_.events[CCX_CLOSING], clients + 1) << "each client once";
    EXPECT_EQ(server_.currentClients, 0);
    EXPECT_GE(owner_.lowestCount, 0);
}

} // namespace
