// Benchmark of the information refresh: a location's object lists (10,000 queues and 1,000
// channels, with the cluster queue managers, topics, namelists and processes) asked for and
// stored into its caches, and the location tree updated from the caches' notices, from the
// first inquiry to the tree that shows every object, against a plain reader that puts the same
// inquiries to the same command server and reads every reply. The tree is the program's own
// view on a hidden main window of this process. INFO_BENCH_QUEUES and INFO_BENCH_CHANNELS
// change the counts.
#include "benchratio.h"
#include "locfakes.h"
#include "roadfakes.h"
#include "roadstandin.h"

#include "cs.h"
#include "jxbind.h"
#include "jxthread.h"
#include "jxtwin.h"
#include "locview.h"
#include "locinfo.h"
#include "netcache.h"
#include "pcfcmd.h"
#include "pcfmsg.h"
#include "qaccess.h"
#include "shell.h"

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

// The main window of the benchmark: the location threads' messages as the shell answers them,
// and the view's own.
LRESULT CALLBACK BenchMainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsViewMessage(message)) return ViewMessage(message, lParam);
    return RoadBenchMainProc(window, message, wParam, lParam);
}

HWND BenchMainWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BenchMainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "InfoBenchMain";
    RegisterClassA(&wc);
    return CreateWindowA("InfoBenchMain", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

// The objects the tree shows in one folder of the location.
size_t Shown(Location* location, int folder) {
    ViewLocationObjects* objects = ViewObjectsOf(location);
    return objects ? objects->folders[folder].size() : 0;
}

struct RefreshTimes {
    double caches = -1; // the last reply stored
    double tree = -1;   // the tree shows what the caches hold
};

// One refresh of the object lists, with the tree brought up to date.
RefreshTimes Refresh(Location* location) {
    RefreshTimes t;
    Clock::time_point start = Clock::now();
    if (!RefreshLocationInfo(location, INFO_OBJECTS, 1)) return t;
    // Replies a full reply queue did not take never come: a list that has stopped growing for
    // half a minute is given up.
    size_t lastCount = 0;
    Clock::time_point lastGrowth = Clock::now();
    while (location->infoState & 0xFF) {
        RoadBenchPump(1000, location, [](const Location* x) { return (x->infoState & 0xFF) == 0; });
        size_t count = CSTreeCount(location->queueCache) + location->infoReplies[1];
        if (count != lastCount) {
            lastCount = count;
            lastGrowth = Clock::now();
        } else if (Seconds(lastGrowth) > 30) {
            printf("the refresh stopped short: %d queue replies of the latest list read, the "
                   "inquiries still outstanding 0x%X, stale 0x%X\n",
                   location->infoReplies[1], location->infoState & 0xFF,
                   location->infoState >> INFO_STALE_SHIFT);
            return t;
        }
    }
    t.caches = Seconds(start);
    ViewTakeNotices(); // what is still queued for the GUI thread
    if (Shown(location, VF_QUEUES) != CSTreeCount(location->queueCache)) return t;
    t.tree = Seconds(start);
    return t;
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
    MainWindow = BenchMainWindow();
    GuiThreadId = GetCurrentThreadId();
    AppOptions.settings |= SET_MAIN_OBJECTS;
    ViewOptions = 0x1;
    if (!MainWindow || !CreateLocationView(MainWindow)) {
        printf("the location view could not be made\n");
        return 1;
    }
    InstallTemplates();

    Location l = MakeLocation(kQm);
    // INFO_BENCH_LOCATION_MODEL gives the location another reply model (the plain reader keeps
    // its own), to see whether its reader keeps up with a shallower queue.
    const char* model = getenv("INFO_BENCH_LOCATION_MODEL");
    snprintf(l.replyQueue, sizeof(l.replyQueue), "%s", model && model[0] ? model : kReplyModel);
    Location* location = RoadBenchConnect(&l);
    if (!location) return 1;
    ViewAddLocation(location);
    size_t replies = 0;
    PlainReader(&replies); // warm the command server's path
    double plain = PlainReader(&replies);
    RefreshTimes fill = Refresh(location);
    size_t cachedQueues = CSTreeCount(location->queueCache);
    size_t cachedChannels = CSTreeCount(location->channelCache);
    size_t shownQueues = Shown(location, VF_QUEUES);
    size_t shownChannels = Shown(location, VF_CHANNELS) + Shown(location, VF_CLIENT_CHANNELS);
    RefreshTimes again = Refresh(location);
    double plainAgain = PlainReader(&replies);
    EndPutThread(location);
    RoadBenchPump(10000, location,
                  [](const Location* x) { return x->putState == 0 && x->getState == 0; });
    std::string dump;
    if (qm.Admin("dump", {}, &dump)) {
        size_t at = dump.find("replies dead-lettered ");
        if (at != std::string::npos)
            printf("the queue manager's %s", dump.substr(at, dump.find('\n', at) + 1 - at).c_str());
    }
    if (fill.tree < 0 || again.tree < 0 || plain < 0 || plainAgain < 0) {
        printf("a refresh failed (fill %.3f s, again %.3f s, plain %.3f s)\n", fill.tree,
               again.tree, plain);
        return 1;
    }
    double reader = (plain + plainAgain) / 2;
    printf("%zu replies (%zu queues, %zu channels cached; %zu and %zu in the tree) read by a "
           "plain reader: %.3f s\n",
           replies, cachedQueues, cachedChannels, shownQueues, shownChannels, reader);
    printf("information refresh filling empty caches and the tree: %.3f s, ratio %.2f (goal at "
           "most 2); the caches alone %.3f s, ratio %.2f\n",
           fill.tree, fill.tree / reader, fill.caches, fill.caches / reader);
    printf("information refresh of unchanged caches and tree: %.3f s, ratio %.2f; the caches "
           "alone %.3f s, ratio %.2f\n",
           again.tree, again.tree / reader, again.caches, again.caches / reader);
    PrintRatio("information refresh of 10,000 queues and 1,000 channels into empty caches and "
               "the location tree, against a plain reader",
               fill.tree / reader, BenchGoal::AtMost, 2);
    PrintRatio("the same into empty caches alone, against a plain reader", fill.caches / reader);
    PrintRatio("information refresh of unchanged caches and tree, against a plain reader",
               again.tree / reader);
    PrintRatio("the same of unchanged caches alone, against a plain reader",
               again.caches / reader);
    FakeReset();
    qm.Stop();
    return 0;
}
