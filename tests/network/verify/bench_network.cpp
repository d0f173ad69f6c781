// Measures a whole network analysis: the caches of 200 queue managers of 500 objects each
// (local, model, alias and remote queues routed through transmission queues, channels in a ring
// with chords, namelists and processes, one cluster with two repositories) analysed through to
// the result tree, and that tree installed over the previous one in a real container window;
// against the same for 50 queue managers. Goal: at most 6 (n log n gives about 4.6, quadratic 16).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "cnt.h"
#include "cs.h"
#include "cssettings.h"
#include "location.h"
#include "accesshooks.h"
#include "netanalysis.h"
#include "netcache.h"
#include "netint.h"
#include "prf.h"
#include "textutil.h"

namespace {

constexpr int kObjectsPerQm = 500;
// The machine is shared: the best of several rounds is the analysis's own cost (the small
// network's rounds are short, so it gets more).
constexpr int kRoundsSmall = 9;
constexpr int kRoundsLarge = 5;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Copy(char* to, size_t room, const std::string& from) {
    memset(to, 0, room);
    strncpy(to, from.c_str(), room - 1);
}

std::string QmName(int i, int n) {
    char name[16];
    snprintf(name, sizeof(name), "QM%03d", (i % n + n) % n);
    return name;
}

CSString Pooled(const std::string& text) {
    return CSStrIntern(static_cast<int>(text.size()), text.c_str());
}

void AddQueue(Location* l, const std::string& name, int32_t type, int32_t usage = 0,
              const std::string& a = "", const std::string& b = "", const std::string& c = "",
              const std::string& cluster = "", bool instance = false) {
    NetQueue q;
    memset(&q, 0, sizeof(q));
    Copy(q.name, sizeof(q.name), name);
    q.queueType = type;
    q.flags = NETQ_SEEN | (instance ? NETQ_CLUSTER_QUEUE : 0);
    if (!cluster.empty()) q.cluster = Pooled(cluster);
    if (type == NETQT_LOCAL || type == NETQT_MODEL) {
        q.part.local.usage = usage;
        q.part.local.maxMsgLength = 4194304;
        Copy(q.part.local.initQ, sizeof(q.part.local.initQ), a);
        Copy(q.part.local.process, sizeof(q.part.local.process), b);
    } else if (type == NETQT_ALIAS) {
        Copy(q.part.alias.baseQ, sizeof(q.part.alias.baseQ), a);
    } else {
        Copy(q.part.remote.remoteQ, sizeof(q.part.remote.remoteQ), a);
        Copy(q.part.remote.remoteQm, sizeof(q.part.remote.remoteQm), b);
        Copy(q.part.remote.xmitQ, sizeof(q.part.remote.xmitQ), c);
    }
    NetQueueUpdate(&q, l);
}

void AddChannel(Location* l, const std::string& name, int32_t type, const std::string& xmitQ,
                int32_t status, const std::string& cluster = "") {
    NetChannel c;
    memset(&c, 0, sizeof(c));
    Copy(c.name, sizeof(c.name), name);
    c.flags = NETC_SEEN;
    c.data.channelType = type;
    c.data.status = status;
    Copy(c.data.xmitQ, sizeof(c.data.xmitQ), xmitQ);
    c.data.maxMsgLength = 4194304;
    c.data.batchSize = 50;
    c.data.heartbeat = 300;
    c.data.npmSpeed = 2;
    if (!cluster.empty()) c.data.cluster = Pooled(cluster);
    NetChannelUpdate(&c, l);
}

// Queue manager i of n: 500 objects.
void Fill(Location* l, int i, int n) {
    std::string me = QmName(i, n), next = QmName(i + 1, n), chord = QmName(i + 7, n);
    std::string prev = QmName(i - 1, n), back = QmName(i - 7, n);
    int objects = 0;
    // Transmission queues and channels: the ring and its chords.
    AddQueue(l, next, NETQT_LOCAL, 1);
    AddQueue(l, chord, NETQT_LOCAL, 1);
    AddChannel(l, me + ".TO." + next, 1, next, 3);
    AddChannel(l, me + ".TO." + chord, 1, chord, 6);
    AddChannel(l, prev + ".TO." + me, 3, "", 3);
    AddChannel(l, back + ".TO." + me, 3, "", 0);
    // The cluster: a receiver of its own, a sender to the first repository; two repositories.
    AddChannel(l, "TO." + me + ".CL1", 8, "", 0, "CL1");
    AddChannel(l, "TO." + QmName(0, n) + ".CL1", 9, "", 0, "CL1");
    AddQueue(l, "CLQ." + me, NETQT_LOCAL, 0, "", "", "", "CL1");
    // The repositories' cluster queues are known everywhere as instances.
    if (i > 1) {
        AddQueue(l, "CLQ." + QmName(0, n), NETQT_LOCAL, 0, "", "", "", "CL1", true);
        AddQueue(l, "CLQ." + QmName(1, n), NETQT_LOCAL, 0, "", "", "", "CL1", true);
    }
    objects += 11;
    // Namelists and processes.
    for (int k = 0; k < 10; ++k, ++objects) {
        NetNamelist nl;
        memset(&nl, 0, sizeof(nl));
        Copy(nl.name, sizeof(nl.name), "NL." + std::to_string(k));
        nl.nameCount = 3;
        for (int m = 0; m < 3; ++m)
            nl.names[m] = Pooled("NAME." + std::to_string(k * 3 + m));
        NetNamelistUpdate(&nl, l);
    }
    for (int k = 0; k < 20; ++k, ++objects) {
        NetProcess p;
        memset(&p, 0, sizeof(p));
        Copy(p.name, sizeof(p.name), "PROC." + std::to_string(k));
        p.flags = NETP_SEEN;
        NetProcessUpdate(&p, l);
    }
    AddQueue(l, "MODEL", NETQT_MODEL);
    ++objects;
    // The rest in threes: a local queue (triggered, with a process), an alias of it and a
    // remote queue to the same queue on the next queue manager (or across a chord).
    for (int k = 0; objects < kObjectsPerQm; ++k) {
        std::string n3 = std::to_string(k);
        AddQueue(l, "L." + n3, NETQT_LOCAL, 0, "INITQ", "PROC." + std::to_string(k % 20));
        AddQueue(l, "A." + n3, NETQT_ALIAS, 0, "L." + n3);
        bool viaChord = k % 5 == 0;
        AddQueue(l, "R." + n3, NETQT_REMOTE, 0, "L." + n3, viaChord ? chord : next, viaChord ? chord : next);
        objects += 3;
    }
    AddQueue(l, "INITQ", NETQT_LOCAL);
    Copy(l->dlqName, sizeof(l->dlqName), "DLQ");
    AddQueue(l, "DLQ", NETQT_LOCAL);
    Copy(l->defXmitQueue, sizeof(l->defXmitQueue), next);
    if (i < 2) l->repository = Pooled("CL1");
}

void MakeNetwork(int n) {
    for (CSTreeNode *node = CSTreeFirst(LocationTree), *next; node; node = next) {
        next = node->next;
        int keep = 0;
        DeleteLocation(reinterpret_cast<Location*>(node), &keep);
    }
    for (int i = 0; i < n; ++i) {
        static Location tmpl;
        memset(&tmpl, 0, sizeof(tmpl));
        Copy(tmpl.qmName, sizeof(tmpl.qmName), QmName(i, n));
        Copy(tmpl.monitorQueue, sizeof(tmpl.monitorQueue), "TARVO");
        tmpl.options = LO_NETWORK;
        Location* l = AddLocation(&tmpl);
        l->infoState = 0xEF0000;
        Fill(l, i, n);
    }
}

// One analysis through to the tree installed in the window over the one it showed.
double AnalyseAndInstall(HWND container) {
    NetAnalysisSettings s = {};
    s.settings = AppOptions.settings | SET_CHECK_PROBLEMS | SET_RESOLVE_PATHS;
    s.matcher = UtilMatchWildNoCase;
    s.layout = NET_LAYOUT_CIRCLE;
    auto start = std::chrono::steady_clock::now();
    NetHoldLocations();
    CSLock(CS_LOCK_NETWORK);
    const char* failure = nullptr;
    NetResult* r = NetRunAnalysis(s, &failure);
    CSUnlock(CS_LOCK_NETWORK);
    NetReleaseLocations();
    if (!r) {
        printf("the analysis failed: %s\n", failure ? failure : "?");
        return -1;
    }
    CntHeader* old = nullptr;
    CntSetRecords(container, &old, r->tree);
    r->tree = nullptr;
    if (old) CntFreeRecordList(old);
    NetResultFree(r);
    return Seconds(start);
}

double Measure(int n, int rounds, HWND container, size_t* lines) {
    MakeNetwork(n);
    // The previous tree to install over.
    if (AnalyseAndInstall(container) < 0) return -1;
    double best = 1e9;
    for (int round = 0; round < rounds; ++round) {
        double t = AnalyseAndInstall(container);
        if (t < 0) return -1;
        if (t < best) best = t;
    }
    *lines = 0;
    std::vector<CntLine*> stack;
    CntControl* control = CntControlOf(container);
    for (CntLine* l = control && control->header ? control->header->first : nullptr; l; l = l->next)
        stack.push_back(l);
    while (!stack.empty()) {
        CntLine* l = stack.back();
        stack.pop_back();
        ++*lines;
        for (CntLine* c = l->child; c; c = c->next)
            stack.push_back(c);
    }
    return best;
}

} // namespace

int main() {
    GuiThreadId = GetCurrentThreadId();
    AppOptions.settings = SET_CHECK_PROBLEMS | SET_RESOLVE_PATHS;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "NetworkBenchHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "NetworkBenchHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600,
                                nullptr, nullptr, wc.hInstance, nullptr);
    HWND container = CntCreate(host, nullptr, nullptr, nullptr);
    if (!container) {
        printf("no container window\n");
        return 1;
    }
    MoveWindow(container, 0, 0, 780, 560, FALSE);
    size_t smallLines = 0, largeLines = 0;
    double small = Measure(50, kRoundsSmall, container, &smallLines);
    double large = Measure(200, kRoundsLarge, container, &largeLines);
    if (small <= 0 || large <= 0) return 1;
    printf("network analysis of 50 x %d objects to the installed tree: %.3f s (%zu lines)\n",
           kObjectsPerQm, small, smallLines);
    printf("network analysis of 200 x %d objects to the installed tree: %.3f s (%zu lines)\n",
           kObjectsPerQm, large, largeLines);
    printf("ratio 200 / 50 queue managers: %.2f (goal: at most 6; n log n about 4.6, quadratic 16)\n",
           large / small);
    PrintRatio("network analysis to the installed tree, 200 queue managers against 50",
               large / small, BenchGoal::AtMost, 6);
    CntHeader* old = nullptr;
    CntSetRecords(container, &old, nullptr);
    if (old) CntFreeRecordList(old);
    DestroyWindow(host);
    return 0;
}
