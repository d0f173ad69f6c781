// The load/unload benchmark: 100,000 small messages unloaded to a TRUNO file and loaded back.
// Two measurements, each as a ratio:
//  - the engine alone, its queues in memory behind an entry-point table, against writing the
//    file's bytes to a file directly (the cost of the format and the run);
//  - the engine through jxm.dll to a jxqmd, against a plain client making the same gets and
//    puts with the message bodies written to and read back from a file directly.
#include "accesshooks.h"
#include "benchratio.h"
#include "jxtwin.h"
#include "putreq.h"
#include "qload.h"
#include "trunotest.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 100000;
// Also the record length of the plain client's raw file, which has no separators: it is read back
// in pieces of this size, so every body must be exactly this long.
constexpr size_t kSize = 100;

// A small body of text with a few binary bytes, different for each i.
std::string Body(int i) {
    std::string data(kSize, 'a');
    // Every sixteenth byte, from 0 to 96, is binary and the rest are letters. For i = 1, byte 0 is
    // 1, byte 1 is 'c' (1 + 1 letters after 'a') and byte 16 is 17.
    for (size_t k = 0; k < kSize; ++k)
        data[k] = k % 16 == 0 ? static_cast<char>(i + static_cast<int>(k))
                              : static_cast<char>('a' + (i + static_cast<int>(k)) % 26);
    return data;
}

// Seconds from the performance counter. Only the difference of two readings has a meaning.
double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Queues in memory: handle 1 is the source, 2 the target.
struct MemoryMessage {
    JXMD md;
    std::string data;
};
// Shared by the entry points below and MeasureInMemory, which fills the source first and compares
// the sizes of the two afterwards.
std::vector<MemoryMessage> MemorySource, MemoryTarget;
// The index of the next message to get. Nothing sets it back, so the source can be read through
// once per process.
size_t MemoryCursor = 0;

// Stands in for a browse of the source. The handles are ignored, as the table is used with one
// source and one target only.
void JXENTRY MemoryGet(JXHCONN, JXHOBJ, JXMD* md, JXGMO* gmo, JXLONG length, void* buffer,
                       JXLONG* dataLength, JXLONG* cc, JXLONG* rc) {
    *cc = JXCC_OK;
    *rc = 0;
    // The end of the source is reported as an empty queue would be, which tells the engine that
    // the unload is complete.
    if (MemoryCursor >= MemorySource.size()) {
        *cc = JXCC_FAILED;
        *rc = JXRC_NO_MSG_AVAILABLE;
        return;
    }
    const MemoryMessage& m = MemorySource[MemoryCursor];
    *dataLength = static_cast<JXLONG>(m.data.size());
    // The full length is already reported and the cursor has not moved, so a get with a larger
    // buffer would receive the same message.
    if (*dataLength > length) {
        *cc = JXCC_FAILED;
        *rc = JXRC_TRUNCATED_MSG_FAILED;
        return;
    }
    memcpy(md, &m.md, sizeof(*md));
    memcpy(buffer, m.data.data(), m.data.size());
    // Only a browse-next moves on; a get without that option leaves the cursor on the same
    // message.
    if (gmo->Options & JXGMO_BROWSE_NEXT) ++MemoryCursor;
}

void JXENTRY MemoryPut(JXHCONN, JXHOBJ, JXMD* md, JXPMO*, JXLONG length, const void* buffer,
                       JXLONG* cc, JXLONG* rc) {
    // The descriptor and the data are copied, since both belong to the caller and may be reused
    // for its next put.
    MemoryTarget.push_back(
        {*md, std::string(static_cast<const char*>(buffer), static_cast<size_t>(length))});
    *cc = JXCC_OK;
    *rc = 0;
}

// Serves as both commit and backout: puts take effect at once in memory, and a backout undoes
// nothing.
void JXENTRY MemoryDone(JXHCONN, JXLONG* cc, JXLONG* rc) {
    *cc = JXCC_OK;
    *rc = 0;
}

bool MeasureInMemory() {
    // Entries not set here stay null, so the engine can call only these four in this measurement.
    JXApiTable api = {};
    api.JXGET = MemoryGet;
    api.JXPUT = MemoryPut;
    api.JXCMIT = MemoryDone;
    api.JXBACK = MemoryDone;
    for (int i = 0; i < kMessages; ++i)
        MemorySource.push_back({SampleMd(i % 1000), Body(i)});
    std::string file = TrunoTestPath("bench.trn");
    std::string copy = TrunoTestPath("bench-copy.trn");

    // The messages are built before the clock starts. The engine's time covers opening the files,
    // both runs and closing the load's input.
    double start = Now();
    TrunoParms unload;
    TrunoInitParms(&unload);
    unload.api = &api;
    // Handles are given in place of a connection and queue names, so the table needs no connect or
    // open entry.
    unload.inputHobj = 1;
    strcpy(unload.outputFile, file.c_str());
    unload.output = fopen(file.c_str(), "wb");
    JXLONG rc = TrunoRun(&unload);
    TrunoParms load;
    TrunoInitParms(&load);
    load.api = &api;
    load.outputHobj = 2;
    strcpy(load.inputFile, file.c_str());
    load.input = fopen(file.c_str(), "rb");
    // Loads only after a good unload; otherwise rc keeps the unload's code for the message below.
    if (!rc) rc = TrunoRun(&load);
    fclose(load.input);
    double engine = Now() - start;
    // Compares the number of messages, not their contents.
    if (rc || MemoryTarget.size() != MemorySource.size()) {
        printf("in-memory run failed: %ld %s %s\n", static_cast<long>(rc), unload.errorText,
               load.errorText);
        return false;
    }

    // Read before the clock is restarted, so the direct time is that of opening, writing and
    // closing the copy alone.
    std::string bytes = ReadWholeFile(file);
    start = Now();
    FILE* out = fopen(copy.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    double direct = Now() - start;
    printf(
        "the engine alone (queues in memory): %d messages of %u bytes unloaded and loaded back in "
        "%.3f s; writing the file's %.1f MB directly %.3f s; ratio %.2f (goal at most 3)\n",
        kMessages, static_cast<unsigned>(kSize), engine, static_cast<double>(bytes.size()) / 1e6,
        direct, engine / direct);
    // An engine time of 0.30 s against 0.15 s direct gives 2.00, within the goal.
    PrintRatio("TRUNO unload and load of 100,000 messages, the engine alone, against writing the "
               "file directly",
               engine / direct, BenchGoal::AtMost, 3);
    DeleteFileA(file.c_str());
    DeleteFileA(copy.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------

JxtLibrary Library;
// Open, Close and PlainClient all use this connection and the library above, so
// MeasureThroughTheStandIn loads and connects before it calls them.
JXHCONN Connection = JXHC_UNUSABLE_HCONN;

// A failed open is not reported here; the caller gets whatever handle JXOPEN left, initially the
// unusable one.
JXHOBJ Open(const char* queue, JXLONG options) {
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, 0, sizeof(od.ObjectName));
    strcpy(od.ObjectName, queue);
    JXHOBJ hobj = JXHO_UNUSABLE_HOBJ;
    JXLONG cc, rc;
    Library.api.JXOPEN(Connection, &od, options, &hobj, &cc, &rc);
    return hobj;
}

void Close(JXHOBJ hobj) {
    JXLONG cc, rc;
    Library.api.JXCLOSE(Connection, &hobj, JXCO_NONE, &cc, &rc);
}

// The plain client: every message browsed and its body written to a file, then every body
// read back and put, in units of work of 200 as the engine's.
double PlainClient(const char* from, const char* to, const std::string& path) {
    double start = Now();
    FILE* out = fopen(path.c_str(), "wb");
    JXHOBJ in = Open(from, JXOO_BROWSE);
    char buffer[4096];
    for (;;) {
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_BROWSE_NEXT | JXGMO_NO_SYNCPOINT;
        JXLONG length = 0, cc, rc;
        Library.api.JXGET(Connection, in, &md, &gmo, sizeof(buffer), buffer, &length, &cc, &rc);
        // Any failed get ends the browse, the one at the end of the queue included.
        if (cc == JXCC_FAILED) break;
        fwrite(buffer, 1, static_cast<size_t>(length), out);
    }
    // Closing flushes the buffered bodies, which must be in the file before it is opened for
    // reading.
    fclose(out);
    Close(in);
    FILE* back = fopen(path.c_str(), "rb");
    JXHOBJ target = Open(to, JXOO_OUTPUT);
    int uncommitted = 0, failed = 0;
    // A short read, at the end of the file, ends the loop.
    while (fread(buffer, 1, kSize, back) == kSize) {
        JXMD md = JXMD_DEFAULT_V2;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_SYNCPOINT;
        JXLONG cc, rc;
        Library.api.JXPUT(Connection, target, &md, &pmo, kSize, buffer, &cc, &rc);
        failed += cc == JXCC_FAILED;
        // 100,000 messages make 500 full units of work. The commit after the loop takes in a last
        // partial unit when the count is not a multiple of 200.
        if (++uncommitted == 200) {
            Library.api.JXCMIT(Connection, &cc, &rc);
            uncommitted = 0;
        }
    }
    JXLONG cc, rc;
    Library.api.JXCMIT(Connection, &cc, &rc);
    fclose(back);
    Close(target);
    // A time is never negative, so -1 can stand for failed puts.
    return failed ? -1 : Now() - start;
}

bool MeasureThroughTheStandIn() {
    JxtWinQmgr qm;
    if (!qm.Start("QMBENCH", "--default")) {
        printf("through jxm.dll: not measured: %s\n", qm.Error().c_str());
        return false;
    }
    // Set before the library is loaded and connected, so that both happen with the queue manager's
    // directory in the environment.
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    if (!Library.Load("jxm.dll")) {
        printf("through jxm.dll: the library did not load\n");
        return false;
    }
    JXLONG cc, rc;
    Library.api.JXCONN("QMBENCH", &Connection, &cc, &rc);
    if (cc == JXCC_FAILED) {
        printf("through jxm.dll: no connection: %ld\n", static_cast<long>(rc));
        return false;
    }
    // The source is browsed by both clients, and each has a target of its own, so neither puts to
    // a queue the other has filled.
    for (const char* q : {"BENCH.SRC", "BENCH.DST", "BENCH.PLAIN"})
        qm.Admin("define-queue", {"local", q, "15=200000"});
    JXHOBJ src = Open("BENCH.SRC", JXOO_OUTPUT);
    std::string data = Body(1);
    for (int i = 0; i < kMessages; ++i) {
        JXMD md = JXMD_DEFAULT_V2;
        JXPMO pmo = JXPMO_DEFAULT;
        // Filling the queue is not timed and needs no units of work.
        pmo.Options = JXPMO_NO_SYNCPOINT;
        Library.api.JXPUT(Connection, src, &md, &pmo, kSize, data.data(), &cc, &rc);
    }
    Close(src);
    std::string file = TrunoTestPath("bench-jx.trn");
    std::string raw = TrunoTestPath("bench-jx.raw");

    double start = Now();
    TrunoParms unload;
    TrunoInitParms(&unload);
    unload.api = &Library.api;
    // Here the engine gets a connection and queue names, where the in-memory run gave it handles.
    unload.hconn = Connection;
    strcpy(unload.inputQueue, "BENCH.SRC");
    strcpy(unload.outputFile, file.c_str());
    LocationRequest request = {};
    // Goes through the load job, which reaches the engine by the hooks that main sets, and not by
    // a direct call of TrunoRun.
    int result = LoadQueueMessages(&unload, &request);
    TrunoParms load;
    TrunoInitParms(&load);
    load.api = &Library.api;
    load.hconn = Connection;
    strcpy(load.outputQueue, "BENCH.DST");
    strcpy(load.inputFile, file.c_str());
    if (!result) result = LoadQueueMessages(&load, &request);
    double engine = Now() - start;
    if (result) {
        printf("through jxm.dll: the run failed: %d %s %s\n", result, unload.errorText,
               load.errorText);
        return false;
    }
    // Runs after the engine on the same source, so it relies on the unload having left the
    // messages there.
    double plain = PlainClient("BENCH.SRC", "BENCH.PLAIN", raw);
    if (plain < 0) {
        printf("through jxm.dll: the plain client's puts failed\n");
        return false;
    }
    printf("through jxm.dll to jxqmd: %d messages of %u bytes unloaded and loaded back in %.2f s; "
           "a plain client making the same gets and puts with the bodies written to and read "
           "from a file directly %.2f s; ratio %.2f (goal at most 3)\n",
           kMessages, static_cast<unsigned>(kSize), engine, plain, engine / plain);
    PrintRatio("TRUNO unload and load of 100,000 messages through jxm.dll, against a plain client "
               "of the same gets and puts and a file",
               engine / plain, BenchGoal::AtMost, 3);
    Library.api.JXDISC(&Connection, &cc, &rc);
    DeleteFileA(file.c_str());
    DeleteFileA(raw.c_str());
    return true;
}

} // namespace

int main() {
    // The put thread's load job runs the engine, as the program wires it.
    AccessTools.trunoCheck = TrunoCheckParms;
    // Both hooks must be set before MeasureThroughTheStandIn; the in-memory run calls the engine
    // directly and does not use them.
    AccessTools.trunoRun = TrunoRun;
    bool inMemory = MeasureInMemory();
    // Each result is kept in a variable, so the second measurement runs even when the first has
    // failed.
    bool standIn = MeasureThroughTheStandIn();
    // The exit code tells whether both measurements were made; a ratio beyond its goal does not
    // change it here.
    return inMemory && standIn ? 0 : 1;
}
