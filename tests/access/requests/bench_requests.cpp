// Benchmark of the message requests: browsing a queue of 100,000 small messages through
// another copy's requests (the copy is a location of this process with its real reader and
// request processor; the benchmark plays the copy that asks, one browse request per 10,000
// messages) against browsing the same queue directly through the stand-in's library.
// REQUESTS_BENCH_MESSAGES changes the count.
#include "benchratio.h"
#include "locfakes.h"
#include "roadfakes.h"
#include "roadstandin.h"

#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "accesshooks.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "qaccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The event monitoring's and the saved dialogs' handlers are the tables' defaults: the
// processor may route to them, the benchmark never does.

namespace {

using Clock = std::chrono::steady_clock;
const char* const kQm = "QMRQBENCH";
const char* const kQueue = "BENCH.BROWSE";
// The range parser cuts wider ranges: its test turns "0,20000" into 0 to 9999. A page above 10,000
// would therefore be listed short, and the count check in main would fail.
constexpr int kPage = 10000;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Returns -1 when the open fails. The reason code is dropped, so callers can only test for -1.
JXHOBJ OpenQueue(JXHCONN hconn, const char* name, JXLONG options) {
    JXOD od = JXOD_DEFAULT;
    PadObjectField(od.ObjectName, name);
    JXHOBJ h = -1;
    JXLONG cc, rc;
    ServerApi.JXOPEN(hconn, &od, options, &h, &cc, &rc);
    return cc == JXCC_FAILED ? -1 : h;
}

// The whole queue browsed through the copy's requests; the messages listed in *listed.
double ThroughRequests(JXHCONN hconn, Location* copy, int messages, int* listed) {
    // The copy reads its requests from its own reply queue, so that queue is the one opened for
    // output here.
    JXHOBJ out = OpenQueue(hconn, copy->openReplyQueue, JXOO_OUTPUT);
    JXOD od = JXOD_DEFAULT;
    PadObjectField(od.ObjectName, "SYSTEM.DEFAULT.MODEL.QUEUE");
    // Opening the model queue creates a dynamic one. The open writes the generated name back into
    // od.ObjectName, which each request later carries as its reply-to queue.
    PadObjectField(od.DynamicQName, "ASKER.*");
    JXHOBJ in = -1;
    JXLONG cc, rc;
    ServerApi.JXOPEN(hconn, &od, JXOO_INPUT_EXCLUSIVE, &in, &cc, &rc);
    if (out == -1 || in == -1) {
        printf("the queues of the asking copy did not open\n");
        return -1;
    }
    // One reply carries a whole page, so the 16,777,216 bytes leave about 1,677 for each of 10,000
    // messages.
    std::vector<char> buffer(16 << 20);
    *listed = 0;
    // The clock starts after both opens and the buffer's allocation, so only requests, replies and
    // their parsing are timed.
    Clock::time_point start = Clock::now();
    // With 25,000 messages, from takes 0, 10000 and 20000. The last range, 20000 to 29999, reaches
    // past the end of the queue and lists only the messages there.
    for (int from = 0; from < messages; from += kPage) {
        void* slot = nullptr;
        PCFMsgCursor request;
        int32_t c2, r2;
        PCFMsgCreate(&request, &slot, 0, 1, MYCMD_BROWSE_MESSAGES, &c2, &r2);
        PCFMsgAdd(&request, PCF_STRING, 2016, kQueue, PCF_LEN_TO_NUL, 0, &c2, &r2);
        // Both ends of the range are inclusive, hence the - 1: the pages are "0,9999",
        // "10000,19999" and so on, without overlap.
        std::string range = std::to_string(from) + "," + std::to_string(from + kPage - 1);
        PCFMsgAdd(&request, PCF_STRING, MYPCFA_MSG_RANGE, range.c_str(), PCF_LEN_TO_NUL, 0, &c2,
                  &r2);
        // What a message list shows: the position, length, first bytes, format and put time.
        const int32_t shown[] = {MYPCFA_POSITION, MYPCFA_MSGLEN,  MYPCFA_MESSAGE,
                                 MYPCFA_FORMAT,   MYPCFA_PUTDATE, MYPCFA_PUTTIME};
        // The list's length is given in bytes, 24 for the six attributes, not as a count of
        // elements.
        PCFMsgAdd(&request, PCF_INTEGER_LIST, MYPCFA_MSG_ATTRS, shown, sizeof(shown), 0, &c2, &r2);
        JXMD md = JXMD_DEFAULT;
        // The type must be a request: a datagram is served but never answered, and the get below
        // would wait out its full minute.
        md.MsgType = JXMT_REQUEST;
        memcpy(md.Format, JXFMT_ADMIN, 8);
        memcpy(md.ReplyToQ, od.ObjectName, 48);
        PadObjectField(md.ReplyToQMgr, kQm);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        ServerApi.JXPUT(hconn, out, &md, &pmo, request.position, request.message, &cc, &rc);
        // The put is over, so the request's memory can go. Freeing it before the check covers the
        // failure return too.
        CSFreeMem(slot);
        if (cc == JXCC_FAILED) {
            printf("the request was not put: %ld\n", static_cast<long>(rc));
            return -1;
        }
        JXMD got = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        // No message or correlation id is set to select the reply. Taking the next message is
        // enough because only one request is outstanding.
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
        gmo.WaitInterval = 60000;
        JXLONG length = 0;
        ServerApi.JXGET(hconn, in, &got, &gmo, static_cast<JXLONG>(buffer.size()), buffer.data(),
                        &length, &cc, &rc);
        if (cc == JXCC_FAILED) {
            printf("no reply: %ld\n", static_cast<long>(rc));
            return -1;
        }
        PCFMsgCursor reply;
        PCFMsgOpen(&reply, buffer.data(), length, &c2, &r2);
        for (;;) {
            int32_t count, len, type, id;
            void* value;
            PCFMsgNext(&reply, &count, &len, &type, &id, &value, &c2, &r2);
            // Any reason ends the parsing, the normal end of the parameters as well as a malformed
            // reply. An error reply brings no positions, so main notices it by the count.
            if (r2 != JXRC_NONE) break;
            if (id == MYPCFA_POSITION && type == PCF_INTEGER) ++*listed;
        }
    }
    double seconds = Seconds(start);
    ServerApi.JXCLOSE(hconn, &out, 0, &cc, &rc);
    ServerApi.JXCLOSE(hconn, &in, 0, &cc, &rc);
    return seconds;
}

// The same queue browsed directly, each message with its first 100 bytes and its descriptor.
double Directly(JXHCONN hconn, int* browsed) {
    JXHOBJ h = OpenQueue(hconn, kQueue, JXOO_BROWSE);
    if (h == -1) return -1;
    char buffer[100];
    *browsed = 0;
    // Accepting truncation lets the browse pass messages longer than the 100-byte buffer. The
    // first get starts at the head of the queue, and later ones continue from the cursor.
    JXLONG options = JXGMO_BROWSE_FIRST | JXGMO_ACCEPT_TRUNCATED_MSG;
    Clock::time_point start = Clock::now();
    for (;;) {
        // The get writes into the descriptor, so it starts from its defaults each round and
        // carries nothing over from the previous message.
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = options;
        JXLONG length, cc, rc;
        ServerApi.JXGET(hconn, h, &md, &gmo, sizeof(buffer), buffer, &length, &cc, &rc);
        // The end of the queue and a real error both leave the loop here; main tells them apart by
        // comparing the count.
        if (rc != JXRC_NONE && rc != JXRC_TRUNCATED_MSG_ACCEPTED) break;
        ++*browsed;
        options = JXGMO_BROWSE_NEXT | JXGMO_ACCEPT_TRUNCATED_MSG;
    }
    double seconds = Seconds(start);
    JXLONG cc, rc;
    ServerApi.JXCLOSE(hconn, &h, 0, &cc, &rc);
    return seconds;
}

} // namespace

int main() {
    int messages = 100000;
    // Zero, a negative number or text that is not a number, for which atoi gives 0, keeps the
    // default of 100,000.
    if (const char* env = getenv("REQUESTS_BENCH_MESSAGES"))
        messages = atoi(env) > 0 ? atoi(env) : messages;
    FakeReset();
    JxtWinQmgr qm;
    if (!RoadBenchStartQmgr(&qm, kQm)) return 1;
    std::string answer;
    // The depth limit also bounds REQUESTS_BENCH_MESSAGES: with more than 999,999 messages a put
    // fails and the run ends.
    if (!qm.Admin("script", {std::string("DEFINE QLOCAL(") + kQueue + ") MAXDEPTH(999999)"},
                  &answer)) {
        printf("the queue was not defined: %s\n", answer.c_str());
        return 1;
    }
    RoadUseStandInLibraries();
    MainWindow = RoadMessageWindow("RequestsBenchMain", RoadBenchMainProc);
    GuiThreadId = GetCurrentThreadId();

    // The copy connects first: that binds the library the benchmark's own connection uses.
    Location l = MakeLocation(kQm);
    strcpy(l.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    Location* copy = RoadBenchConnect(&l);
    if (!copy) return 1;

    JXHCONN hconn = -1;
    JXLONG cc, rc;
    ServerApi.JXCONN(kQm, &hconn, &cc, &rc);
    JXHOBJ put = OpenQueue(hconn, kQueue, JXOO_OUTPUT);
    // cc still holds the connect's outcome, because OpenQueue keeps its own codes.
    if (cc == JXCC_FAILED || put == -1) {
        printf("the queue could not be filled\n");
        return 1;
    }
    for (int i = 0; i < messages; i++) {
        char data[40];
        // n leaves out the terminating NUL, so message 0 is 15 bytes long. The longest possible
        // text, with a ten-digit number, fits in the 40 bytes.
        int n = snprintf(data, sizeof(data), "small message %d", i);
        JXMD md = JXMD_DEFAULT;
        memcpy(md.Format, JXFMT_STRING, 8);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        ServerApi.JXPUT(hconn, put, &md, &pmo, n, data, &cc, &rc);
        if (cc == JXCC_FAILED) {
            printf("put %d failed: %ld\n", i, static_cast<long>(rc));
            return 1;
        }
    }
    ServerApi.JXCLOSE(hconn, &put, 0, &cc, &rc);
    int listed = 0, browsed = 0;
    // Both passes only browse, so the second finds the queue as full as the first did.
    double requests = ThroughRequests(hconn, copy, messages, &listed);
    double direct = Directly(hconn, &browsed);
    EndPutThread(copy);
    // Messages are pumped for up to 10 seconds until the copy's put thread and reader have both
    // ended, which must come before the queue manager stops.
    RoadBenchPump(10000, copy,
                  [](const Location* x) { return x->putState == 0 && x->getState == 0; });
    ServerApi.JXDISC(&hconn, &cc, &rc);
    // Times alone do not prove a full browse, so both counts must equal the number of messages put
    // before a ratio is printed.
    if (requests < 0 || direct < 0 || listed != messages || browsed != messages) {
        printf("a browse failed (requests %.3f s listing %d, direct %.3f s browsing %d of %d)\n",
               requests, listed, direct, browsed, messages);
        return 1;
    }
    printf("%d messages browsed through another copy's requests: %.3f s\n", messages, requests);
    printf("%d messages browsed directly through the stand-in: %.3f s\n", messages, direct);
    printf("ratio requests / direct: %.2f (goal 2)\n", requests / direct);
    PrintRatio("browsing a queue of small messages through another copy's requests, against "
               "browsing it directly",
               requests / direct, BenchGoal::AtMost, 2);
    FakeReset();
    qm.Stop();
    return 0;
}
