// The web listener's speed: with 8 browsers on keep-alive connections, the requests per second
// of QM1's queue list page of 1,000 queues (each request a refresh of the web dialog on the
// stand-in, or a share of one under way) against a static file of the same size. Goal: at
// least 0.5. HTTP_BENCH_SECONDS changes how long each side runs (default 10), HTTP_BENCH_QUEUES
// the queues (default 1,000).
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "webprogram.h"

namespace {

constexpr int BENCH_CLIENTS = 8;

// The commands the stand-in's command server has taken so far.
long CommandsTaken(JxtWinQmgr& qm) {
    std::string dump;
    if (!qm.Admin("dump", {}, &dump)) return -1;
    size_t at = dump.find(") taken ");
    return at == std::string::npos ? -1 : atol(dump.c_str() + at + 8);
}

struct BenchRun {
    double seconds = 0;
    long requests = 0;
    long failed = 0;
    size_t bytes = 0; // of the last answer's body
};

// BENCH_CLIENTS threads, each on one connection, asking for the uri again and again until the
// time is up.
BenchRun Hammer(uint16_t port, const std::string& uri, double seconds) {
    std::atomic<long> requests{0}, failed{0};
    std::atomic<size_t> bytes{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (int c = 0; c < BENCH_CLIENTS; c++)
        threads.emplace_back([&] {
            SOCKET s = LoopbackConnect(port);
            if (s == INVALID_SOCKET) {
                failed++;
                return;
            }
            std::string ask = Ask(port, uri, "Accept: text/html\r\n");
            while (!stop) {
                send(s, ask.data(), static_cast<int>(ask.size()), 0);
                std::vector<Answer> a = ReadAnswers(s, 1);
                if (a.size() != 1 || a[0].status != 200) {
                    failed++;
                    break;
                }
                bytes = a[0].body.size();
                requests++;
            }
            closesocket(s);
        });
    ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < end && failed < BENCH_CLIENTS) Sleep(50);
    stop = true;
    for (std::thread& t : threads) t.join();
    QueryPerformanceCounter(&t1);
    BenchRun r;
    r.seconds = static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
    r.requests = requests;
    r.failed = failed;
    r.bytes = bytes;
    return r;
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

    long takenBefore = CommandsTaken(qm_);
    BenchRun dynamic = Hammer(port_, list, seconds);
    long taken = CommandsTaken(qm_) - takenBefore;
    BenchRun fixed = Hammer(port_, "/bench.html", seconds);
    ASSERT_EQ(dynamic.failed, 0);
    ASSERT_EQ(fixed.failed, 0);
    double listRate = dynamic.requests / dynamic.seconds;
    double fileRate = fixed.requests / fixed.seconds;
    printf("http_bench: %d clients, list page of %d queues (%zu bytes): %ld requests in %.1f s, "
           "%.1f/s, %ld commands taken by the stand-in\n",
           BENCH_CLIENTS, BENCH_QUEUES, dynamic.bytes, dynamic.requests, dynamic.seconds, listRate,
           taken);
    printf("http_bench: static file of the same size: %ld requests in %.1f s, %.1f/s\n",
           fixed.requests, fixed.seconds, fileRate);
    printf("http_bench: list page against static file %.3f (goal: at least 0.5)\n",
           fileRate > 0 ? listRate / fileRate : 0.0);
}

} // namespace
