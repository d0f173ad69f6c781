// Benchmark of the road of a request: inquiries through one location (the dialog tables' own
// builder of the object's command, dispatch, put thread, command server, reply reader, reply
// matching, and each reply read into the object's record by the dialogs' own reader) against
// the same number of plain put-and-get round trips of the same command bytes to the same
// command server through the stand-in's library without the program's layers. Two objects:
// the queue manager (its command has no parameters, its reply every attribute) and one local
// queue named in the record (its command names the queue and its type). ROAD_BENCH_ROUNDS
// changes the count (10,000 by default).
#include "benchratio.h"
#include "locfakes.h"
#include "roadfakes.h"
#include "roadstandin.h"

#include "accesshooks.h"
#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "pcfcmd.h"
#include "pcfdlg.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "qaccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const char* const kQm = "QMBENCH";
const char* const kQueue = "BENCH.ROAD.QUEUE";
HANDLE Answered = nullptr;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// One object asked for: its template of the real tables, the record its replies are read
// into, the replies the reader refused.
struct Inquiry {
    DialogTemplate* templ = nullptr;
    DialogAction* refresh = nullptr;
    ObjectRecord* record = nullptr;
    long refused = 0;
};
Inquiry* Current = nullptr;

// As a dialog without a window stores its reply: read whole into its record.
void ReadReply(PendingRequest* request, int32_t, const void* reply, int32_t length, int error,
               const char*) {
    if (error || !reply ||
        PCFDialogReply(nullptr, Current->record, request->location, Current->templ, reply,
                       length))
        ++Current->refused;
    if (request->done) SetEvent(Answered);
}

// Round trips through the location; seconds in all, or a negative value on failure.
double RoadRoundTrips(Location* location, Inquiry* inquiry, int rounds) {
    Current = inquiry;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        if (PCFDoCommand(nullptr, 1, 1, inquiry->templ, inquiry->record, nullptr, location, 1, 0,
                         ReadReply))
            return -1;
        if (WaitForSingleObject(Answered, 10000) != WAIT_OBJECT_0) return -1;
    }
    return Seconds(start);
}

// The same command's bytes put and its reply got by hand on a connection of its own.
double PlainRoundTrips(const std::vector<uint8_t>& command, int rounds) {
    RoadPlainConnection c;
    if (!RoadPlainOpen(&c, kQm, "SYSTEM.DEFAULT.MODEL.QUEUE")) return -1;
    char buffer[65536];
    JXLONG cc, rc;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; i++) {
        if (!RoadPlainPut(&c, command.data(), static_cast<int32_t>(command.size()))) return -1;
        for (;;) {
            JXMD got = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
            gmo.WaitInterval = 10000;
            JXLONG length = 0;
            ServerApi.JXGET(c.hconn, c.in, &got, &gmo, sizeof(buffer), buffer, &length, &cc, &rc);
            if (cc == JXCC_FAILED) return -1;
            PCFHeader r;
            memcpy(&r, buffer, sizeof(r));
            if (r.Control == JXCFC_LAST) break;
        }
    }
    double seconds = Seconds(start);
    RoadPlainClose(&c);
    return seconds;
}

// The command the road sends for the template's Refresh, built by the tables' builder.
std::vector<uint8_t> BuiltCommand(Location* location, const Inquiry& inquiry) {
    std::vector<uint8_t> message(static_cast<size_t>(PCFCommandCapacity(inquiry.templ)));
    int32_t cursor = -1, length = 0;
    char error[PENDING_TEXT] = "", objectName[64] = "";
    if (PCFBuildCommand(message.data(), location, nullptr, 0, 0, inquiry.templ, nullptr,
                        inquiry.refresh, inquiry.record, &cursor, &length, error, objectName)) {
        printf("the command was not built: %s\n", error);
        return {};
    }
    message.resize(static_cast<size_t>(length));
    return message;
}

// A record of the titled template with the fields given as typed; false when there is none.
bool MakeInquiry(Inquiry* inquiry, const char* title,
                 std::initializer_list<std::pair<int32_t, const char*>> fields) {
    inquiry->templ = PCFFindDefByTitle(title);
    inquiry->refresh = inquiry->templ ? PCFFindAction(inquiry->templ, 1) : nullptr;
    inquiry->record = inquiry->refresh ? PCFNewRecord(inquiry->templ, nullptr, 0) : nullptr;
    if (!inquiry->record) {
        printf("no %s template with a Refresh\n", title);
        return false;
    }
    for (const auto& [id, text] : fields) {
        FieldEntry* field = PCFFindFieldDef(0, 0, inquiry->templ->fields, id);
        char error[256] = "";
        if (!field || PCFStoreFieldText(field, inquiry->record, text, 0, 0, error)) {
            printf("the %s record does not take field %d: %s\n", title, id, error);
            return false;
        }
    }
    return true;
}

// The record's text field as the reply left it.
bool Holds(const Location* location, const Inquiry& inquiry, int32_t id, const char* text) {
    uint32_t mask[2];
    PCFLocationMask(location, mask);
    auto* value = static_cast<const char*>(
        PCFFieldValuePtr(id, inquiry.templ, mask[0], mask[1], inquiry.record));
    return value && strncmp(value, text, strlen(text)) == 0;
}

// Both sides for one object, printed; false when a round trip or a reading failed, or the
// record does not hold the text the replies carry in the field checkId.
bool Measure(Location* location, Inquiry* inquiry, const char* what, int32_t checkId,
             const char* check, int rounds) {
    std::vector<uint8_t> command = BuiltCommand(location, *inquiry);
    if (command.empty()) return false;
    RoadRoundTrips(location, inquiry, rounds / 20 + 1); // warm up both paths
    PlainRoundTrips(command, rounds / 20 + 1);
    double road = RoadRoundTrips(location, inquiry, rounds);
    double plain = PlainRoundTrips(command, rounds);
    if (road < 0 || plain < 0 || inquiry->refused || !Holds(location, *inquiry, checkId, check)) {
        printf("%s: a round trip failed (road %.3f s, plain %.3f s, %ld replies not read, or "
               "the record does not hold '%s')\n",
               what, road, plain, inquiry->refused, check);
        return false;
    }
    printf("%d inquiries of %s through one location: %.3f s (%.1f us each; the command %zu "
           "bytes)\n",
           rounds, what, road, road * 1e6 / rounds, command.size());
    printf("%d plain put-and-get round trips of the same command: %.3f s (%.1f us each)\n",
           rounds, plain, plain * 1e6 / rounds);
    printf("ratio road / plain: %.2f (goal 1.3)\n", road / plain);
    char ratioName[200];
    snprintf(ratioName, sizeof(ratioName),
             "%d inquiries of %s through one location, built by the dialog tables and each "
             "reply read into a record, against plain put and get round trips of the same command",
             rounds, what);
    PrintRatio(ratioName, road / plain, BenchGoal::AtMost, 1.3);
    return true;
}

} // namespace

int main() {
    int rounds = 10000;
    if (const char* env = getenv("ROAD_BENCH_ROUNDS")) rounds = atoi(env) > 0 ? atoi(env) : rounds;
    FakeReset();
    JxtWinQmgr qm;
    if (!RoadBenchStartQmgr(&qm, kQm)) return 1;
    std::string answer;
    if (!qm.Admin("script", {std::string("DEFINE QLOCAL(") + kQueue + ") DESCR('road')"},
                  &answer)) {
        printf("the queue was not defined: %s\n", answer.c_str());
        return 1;
    }
    MainWindow = RoadMessageWindow("RoadBenchMain", RoadBenchMainProc);
    GuiThreadId = GetCurrentThreadId();
    Answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);

    Location l = MakeLocation(kQm);
    strcpy(l.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
    Location* location = RoadBenchConnect(&l);
    if (!location) return 1;
    // The dialogs' own tables, builder and reader (the road's fakes stand for none of them).
    Inquiry qmgr, queue;
    bool ok = MakeInquiry(&qmgr, "Queue Manager", {}) &&
              MakeInquiry(&queue, "Queue", {{2016, kQueue}, {20, "Local"}}) &&
              Measure(location, &qmgr, "the queue manager", 2015, kQm, rounds) &&
              Measure(location, &queue, "a local queue", 2013, "road", rounds);
    EndPutThread(location);
    RoadBenchPump(10000, location,
                  [](const Location* x) { return x->putState == 0 && x->getState == 0; });
    for (Inquiry* i : {&qmgr, &queue})
        if (i->record) PCFFreeData(i->templ, i->record, 1);
    FakeReset();
    qm.Stop();
    return ok ? 0 : 1;
}
