// The web listener's speed: QM1's queue list page of 1,000 queues against a static file of the
// same size, in requests per second on keep-alive connections, as two ratios: with 8 browsers,
// which share each refresh of the web dialog on the stand-in (one browser's request starts it,
// the others that ask meanwhile join it), and with one browser, each of whose pages is a refresh
// of its own. Goal: at least 0.5 each. HTTP_BENCH_SECONDS changes how long each side runs
// (default 10), HTTP_BENCH_QUEUES the queues (default 1,000), HTTP_BENCH_BROWSERS which of the
// two are measured ("8", "1"; default both).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "webprogram.h"

namespace {

constexpr int BENCH_BROWSERS = 8;

// The commands the stand-in's command server has taken so far.
long CommandsTaken(JxtWinQmgr& qm) {
    std::string dump;
    if (!qm.Admin("dump", {}, &dump)) return -1;
    size_t at = dump.find(") taken ");
    return at == std::string::npos ? -1 : atol(dump.c_str() + at + 8);
}

// A count as the ratio lines write it: 1,000.
std::string Thousands(int n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

struct BenchRun {
    double seconds = 0;
    long requests = 0;
    long failed = 0;
    size_t bytes = 0; // of the last answer's body
    std::string why;  // of the first failure
};

// As many threads as clients, each on one connection, asking for the uri again and again until
// the time is up.
BenchRun Hammer(uint16_t port, const std::string& uri, int clients, double seconds) {
    std::atomic<long> requests{0}, failed{0};
    std::atomic<size_t> bytes{0};
    std::atomic<bool> stop{false};
    std::mutex whyMutex;
    std::string why; // the first failure
    std::vector<std::thread> threads;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (int c = 0; c < clients; c++)
        threads.emplace_back([&] {
            SOCKET s = LoopbackConnect(port);
            if (s == INVALID_SOCKET) {
                std::lock_guard<std::mutex> hold(whyMutex);
                if (why.empty()) why = "no connection";
                failed++;
                return;
            }
            std::string ask = Ask(port, uri, "Accept: text/html\r\n");
            while (!stop) {
                send(s, ask.data(), static_cast<int>(ask.size()), 0);
                std::vector<Answer> a = ReadAnswers(s, 1);
                if (a.size() != 1 || a[0].status != 200) {
                    std::lock_guard<std::mutex> hold(whyMutex);
                    if (why.empty())
                        why = a.empty() ? "the connection ended after " +
                                              std::to_string(requests.load()) + " answers"
                                        : "status " + std::to_string(a[0].status);
                    failed++;
                    break;
                }
                bytes = a[0].body.size();
                requests++;
            }
            closesocket(s);
        });
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < end && failed < clients) Sleep(50);
    stop = true;
    for (std::thread& t : threads) t.join();
    QueryPerformanceCounter(&t1);
    BenchRun r;
    r.seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
    r.requests = requests;
    r.failed = failed;
    r.bytes = bytes;
    r.why = why;
    return r;
}

// One side against the other: the list page, then the static file, each to the same number of
// browsers; the ratio of their rates printed as a ratio line.
void Compare(JxtWinQmgr& qm, uint16_t port, const std::string& list, int browsers, int queues,
             double seconds, const std::string& ratioName) {
    long takenBefore = CommandsTaken(qm);
    BenchRun dynamic = Hammer(port, list, browsers, seconds);
    long taken = CommandsTaken(qm) - takenBefore;
    BenchRun fixed = Hammer(port, "/bench.html", browsers, seconds);
    ASSERT_EQ(dynamic.failed, 0) << dynamic.why;
    ASSERT_EQ(fixed.failed, 0) << fixed.why;
    ASSERT_GT(dynamic.requests, 0);
    ASSERT_GT(fixed.requests, 0);
    double listRate = dynamic.requests / dynamic.seconds;
    double fileRate = fixed.requests / fixed.seconds;
    printf("http_bench: %d browser%s, list page of %d queues (%zu bytes): %ld requests in %.1f s, "
           "%.1f/s, %ld commands taken by the stand-in (%.1f ms a command)\n",
           browsers, browsers == 1 ? "" : "s", queues, dynamic.bytes, dynamic.requests,
           dynamic.seconds, listRate, taken, taken > 0 ? 1000 * dynamic.seconds / taken : 0.0);
    printf("http_bench: %d browser%s, static file of the same size: %ld requests in %.1f s, "
           "%.1f/s\n",
           browsers, browsers == 1 ? "" : "s", fixed.requests, fixed.seconds, fileRate);
    printf("ratio: %s; %.2f; at least 0.5\n", ratioName.c_str(), listRate / fileRate);
    fflush(stdout);
}

class HttpBench : public WebProgram {};

TEST_F(HttpBench, ListPageAgainstAStaticFileOfItsSize) {
    const char* env = getenv("HTTP_BENCH_SECONDS");
    double seconds = env && atof(env) > 0 ? atof(env) : 10.0;
    const char* queuesEnv = getenv("HTTP_BENCH_QUEUES");
    const int BENCH_QUEUES = queuesEnv && atoi(queuesEnv) > 0 ? atoi(queuesEnv) : 1000;
    std::vector<std::string> defines;
    char name[48];
    for (int i = 0; i < BENCH_QUEUES; i++) {
        snprintf(name, sizeof(name), "BENCH.QUEUE.%04d", i);
        defines.push_back(std::string("DEFINE QLOCAL(") + name + ") DESCR('bench queue')");
    }
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", defines, &answer)) << answer;
    ASSERT_NO_FATAL_FAILURE(StartTarvo());
    ASSERT_TRUE(Press(356, "Listener started"));
    const std::string list = "/jx/admin/queues/QM1";
    Answer first = Get(port_, list, "Accept: text/html\r\n");
    ASSERT_EQ(first.status, 200);
    snprintf(name, sizeof(name), "BENCH.QUEUE.%04d", BENCH_QUEUES - 1);
    ASSERT_NE(first.body.find(name), std::string::npos) << "all queues listed";
    // The static file: the list page itself, as a file of the root.
    ShellWriteFile(root_ + "\\bench.html", first.body);

    std::string page = "list page of " + Thousands(BENCH_QUEUES) + " queues";
    const char* browsersEnv = getenv("HTTP_BENCH_BROWSERS");
    std::string browsers = browsersEnv && *browsersEnv ? browsersEnv : "8,1";
    if (browsers.find('8') != std::string::npos) {
        ASSERT_NO_FATAL_FAILURE(Compare(qm_, port_, list, BENCH_BROWSERS, BENCH_QUEUES, seconds,
                                        page + " to 8 browsers sharing its refreshes, against a "
                                               "static file of its size, requests a second"));
    }
    if (browsers.find('1') != std::string::npos) {
        ASSERT_NO_FATAL_FAILURE(Compare(qm_, port_, list, 1, BENCH_QUEUES, seconds,
                                        page + " to one browser, a refresh a page, against a "
                                               "static file of its size, requests a second"));
    }
}

} // namespace
