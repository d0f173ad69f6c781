// Benchmark of the information refresh: a location's object lists (10,000 queues and 1,000
// channels, with the cluster queue managers, topics, namelists and processes) asked for and
// stored into its caches, from the first inquiry to the filled caches, against a plain reader
// that puts the same inquiries to the same command server and reads every reply. The view is
// the placeholder (the tree update comes with the location tree). INFO_BENCH_QUEUES and
// INFO_BENCH_CHANNELS change the counts.
#include "locfakes.h"
#include "roadfakes.h"
#include "roadstandin.h"

#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "locinfo.h"
#include "netcache.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "qaccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const char* const kQm = "QMINFOB";
// The replies of a whole list wait on the reply queue at once: its model holds them all.
const char* const kReplyModel = "BENCH.REPLY.MODEL";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Inquiry {
    const char* title;
    int32_t command;
    int32_t keyId; // the generic name's parameter, 0 for none
};
const Inquiry kInquiries[] = {
    {"Queue List", 13, 2016},
    {"Channel List", 25, 3501},
    {"Cluster Queue Manager List", 70, 2031},
    {"Topic List", 174, 2092},
    {"Namelist List", 36, 2010},
    {"Process List", 7, 2012},
};

struct BenchTemplate {
    DialogAction actions[2];
    DialogTemplate templ;
};
BenchTemplate Templates[sizeof(kInquiries) / sizeof(kInquiries[0])];

void InstallTemplates() {
    for (size_t i = 0; i < sizeof(kInquiries) / sizeof(kInquiries[0]); i++) {
        BenchTemplate& t = Templates[i];
        t.actions[0] = {{0, 0},     {0, 0},     kInquiries[i].command,
                        1,          "DISPLAY",  "&Refresh",
                        0x20010000, 0,          nullptr,
                        nullptr,    "%s listed"};
        t.templ.title = kInquiries[i].title;
        t.templ.actions = t.actions;
        t.templ.commandSize = 512;
        FakeTemplatesByTitle[t.templ.title] = &t.templ;
        RoadFakes.parameters[kInquiries[i].command] = {RoadStringParm(kInquiries[i].keyId, "*"), 1};
    }
}

// One refresh of the object lists; seconds, or a negative value on failure.
double Refresh(Location* location) {
    Clock::time_point start = Clock::now();
    if (!RefreshLocationInfo(location, INFO_OBJECTS, 1)) return -1;
    RoadBenchPump(600000, location, [](const Location* x) { return (x->infoState & 0xFF) == 0; });
    if (location->infoState & 0xFF) return -1;
    return Seconds(start);
}

// The same inquiries put at once on a connection of its own and every reply read.
double PlainReader(size_t* replies) {
    RoadPlainConnection c;
    if (!RoadPlainOpen(&c, kQm, kReplyModel)) return -1;
    std::vector<char> buffer(65536);
    JXLONG cc, rc;
    *replies = 0;
    Clock::time_point start = Clock::now();
    int outstanding = 0;
    for (const Inquiry& q : kInquiries) {
        std::string message = RoadReply(q.command, JXCFC_LAST, 0, RoadStringParm(q.keyId, "*"), 1);
        PCFHeader h;
        memcpy(&h, message.data(), sizeof(h));
        h.Type = JXCFT_COMMAND;
        memcpy(&message[0], &h, sizeof(h));
        if (!RoadPlainPut(&c, message.data(), int32_t(message.size()))) return -1;
        outstanding++;
    }
    while (outstanding > 0) {
        JXMD got = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
        gmo.WaitInterval = 30000;
        JXLONG length = 0;
        ServerApi.JXGET(c.hconn, c.in, &got, &gmo, JXLONG(buffer.size()), buffer.data(), &length,
                        &cc, &rc);
        if (cc == JXCC_FAILED) return -1;
        PCFHeader r;
        memcpy(&r, buffer.data(), sizeof(r));
        ++*replies;
        if (r.Control == JXCFC_LAST) outstanding--;
    }
    double seconds = Seconds(start);
    RoadPlainClose(&c);
    return seconds;
}

int Count(const char* env, int fallback) {
    const char* v = getenv(env);
    return v && atoi(v) > 0 ? atoi(v) : fallback;
}

} // namespace

int main() {
    int queues = Count("INFO_BENCH_QUEUES", 10000);
    int channels = Count("INFO_BENCH_CHANNELS", 1000);
    FakeReset();
    JxtWinQmgr qm;
    if (!qm.Start(kQm, "--default")) {
        printf("the stand-in queue manager did not start: %s\n", qm.Error().c_str());
        return 1;
    }
    std::vector<std::string> script = {"DEFINE QMODEL(BENCH.REPLY.MODEL) MAXDEPTH(999999)"};
    char line[120];
    for (int i = 0; i < queues; i++) {
        snprintf(line, sizeof(line), "DEFINE QLOCAL(BENCH.Q%05d) DESCR('queue %d') MAXDEPTH(5000)",
                 i, i);
        script.push_back(line);
    }
    for (int i = 0; i < channels; i++) {
        snprintf(line, sizeof(line),
                 "DEFINE CHANNEL(BENCH.C%04d) CHLTYPE(SVRCONN) DESCR('channel %d')", i, i);
        script.push_back(line);
    }
    for (size_t at = 0; at < script.size(); at += 1000) {
        std::vector<std::string> part(script.begin() + long(at),
                                      script.begin() + long(std::min(at + 1000, script.size())));
        std::string answer;
        if (!qm.Admin("script", part, &answer)) {
            printf("the definitions failed: %s\n", answer.c_str());
            return 1;
        }
    }
    RoadUseStandInLibraries();
    SetEnvironmentVariableA("JX_DATA_DIR", qm.UnixDir().c_str());
    MainWindow = RoadMessageWindow("InfoBenchMain", RoadBenchMainProc);
    GuiThreadId = GetCurrentThreadId();
    InstallTemplates();

    Location l = MakeLocation(kQm);
    // INFO_BENCH_LOCATION_MODEL gives the location another reply model (the plain reader keeps
    // its own), to see whether its reader keeps up with a shallower queue.
    const char* model = getenv("INFO_BENCH_LOCATION_MODEL");
    snprintf(l.replyQueue, sizeof(l.replyQueue), "%s", model && model[0] ? model : kReplyModel);
    Location* location = RoadBenchConnect(&l);
    if (!location) return 1;
    size_t replies = 0;
    PlainReader(&replies); // warm the command server's path
    double plain = PlainReader(&replies);
    double fill = Refresh(location);
    size_t cachedQueues = CSTreeCount(location->queueCache);
    size_t cachedChannels = CSTreeCount(location->channelCache);
    double again = Refresh(location);
    double plainAgain = PlainReader(&replies);
    EndPutThread(location);
    RoadBenchPump(10000, location,
                  [](const Location* x) { return x->putState == 0 && x->getState == 0; });
    if (fill < 0 || again < 0 || plain < 0 || plainAgain < 0) {
        printf("a refresh failed (fill %.3f s, again %.3f s, plain %.3f s)\n", fill, again, plain);
        return 1;
    }
    double reader = (plain + plainAgain) / 2;
    printf("%zu replies (%zu queues, %zu channels cached) read by a plain reader: %.3f s\n",
           replies, cachedQueues, cachedChannels, reader);
    printf("information refresh filling empty caches: %.3f s, ratio %.2f (goal at most 2)\n", fill,
           fill / reader);
    printf("information refresh of unchanged caches: %.3f s, ratio %.2f\n", again, again / reader);
    FakeReset();
    qm.Stop();
    return 0;
}
