// Measures refreshing a queue list of 10,000 queues: from the replies (one message per queue,
// as a command server sends them, each with every attribute of the queue) to the painted list
// in a real list window; against decoding the same replies alone (every parameter read with
// the checked reader and its value copied out). Goals: at most 2.5 times the decoding into an
// empty list, 2 with every depth changed. Also measures a refresh with one queue more, and one
// with nothing changed, and says whether that left anything to paint.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "benchutil.h"
#include "cs.h"
#include "cssettings.h"
#include "dlgwin.h"
#include "listcols.h"
#include "listctl.h"
#include "location.h"
#include "listupd.h"
#include "pcfmsg.h"
#include "pcftab.h"
#include "replyparm.h"
#include "winutil.h"

namespace {

constexpr int kQueues = 10000;
constexpr int kRounds = 5;
// The decoding is short and the machine shared: the best of more rounds is its cost alone.
constexpr int kDecodeRounds = 20;

// One queue's reply: every attribute of the queue list's columns that is an integer or a
// text, and as many again that no column shows, as a command server answers an inquiry for
// all attributes.
std::vector<uint8_t> QueueReply(const ListColumn* columns, int index, bool last, int salt = 0) {
    std::vector<uint8_t> m(36, 0);
    int32_t count = 0;
    char name[49];
    snprintf(name, sizeof(name), "APP.QUEUE.%05d", index);
    for (const ListColumn* c = columns; c->attribute; ++c) {
        const AttributeDef* a = c->attribute;
        if (PCFIsIntegerType(a->fieldType) || a->fieldType == PCF_FT_BIT_SET) {
            for (int32_t v : {3, 16, a->parameterId, (index * 7 + a->parameterId + salt) % 5000})
                Put32(m, v);
            ++count;
        } else if (a->fieldType == PCF_FT_NAME || a->fieldType == PCF_FT_STRING ||
                   a->fieldType == PCF_FT_DATE_TIME) {
            int32_t width = a->maximum > 0 && a->maximum <= 256 ? a->maximum : 48;
            PutString(m, a->parameterId, a->fieldType == PCF_FT_NAME ? name : "some text", width);
            ++count;
        }
    }
    for (int32_t extra = 0; extra < 20; ++extra) {
        for (int32_t v : {3, 16, 9000 + extra, extra})
            Put32(m, v);
        ++count;
    }
    int32_t head[9] = {2, 36, 1, 13, index + 1, last ? 1 : 0, 0, 0, count};
    std::memcpy(m.data(), head, sizeof(head));
    return m;
}

// Decoding alone: each parameter read with the checked reader and its value copied out, the
// strings without their trailing blanks.
long long Decode(const std::vector<std::vector<uint8_t>>& replies) {
    long long sum = 0;
    char text[1024];
    for (const auto& r : replies) {
        PCFReplyWalk walk;
        PCFReplyOpen(&walk, r.data(), static_cast<int32_t>(r.size()), false);
        PCFReplyParm p;
        while (PCFReplyNext(&walk, &p) > 0) {
            if (p.type == 3) {
                sum += PCFReplyInt(p);
            } else {
                int32_t n = PCFReplyTrimmedLength(p.value, p.valueLength);
                if (n > static_cast<int32_t>(sizeof(text))) n = sizeof(text);
                std::memcpy(text, p.value, static_cast<size_t>(n));
                sum += n + text[0];
            }
        }
    }
    return sum;
}

// Reads every cache line of the replies, untimed, before either side takes them: in the program
// the reply worker stores each reply right after the reader received it, so the refresh finds it
// in the cache, as the rounds of decoding alone do.
long long Touch(const std::vector<std::vector<uint8_t>>& replies) {
    long long sum = 0;
    for (const auto& r : replies)
        for (size_t i = 0; i < r.size(); i += 64)
            sum += r[i];
    return sum;
}

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp);

struct Bench {
    DialogTemplate* templ = nullptr;
    DialogWords dialog{};
    Location location{};
    HWND host = nullptr;
    HWND list = nullptr;
    long long painted = 0;
    double stored = 0;   // the storing part of the last refresh
    double painting = 0; // its painting part
    long barSets = 0;    // the scroll bars it set
    long barChanges = 0; // and of those the ones that look different
    long long touched = 0; // what Touch read, so that its reads are kept
};
Bench* Current = nullptr;

// Paints a row with the dialog's own painter.
void DrawRow(const DRAWITEMSTRUCT* di) {
    Bench& b = *Current;
    PCFDrawListItem(&b.dialog, di);
    b.painted++;
}

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DRAWITEM && Current) {
        DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// One refresh: the replies stored as they arrive, the completed area taken from the window's
// queue and handed to the list update, and the list painted.
double Refresh(Bench& b, const std::vector<std::vector<uint8_t>>& replies, bool* repainted) {
    b.touched += Touch(replies);
    auto start = std::chrono::steady_clock::now();
    ScrollBarCounts bars = ScrollBarsCounted();
    b.dialog.sideA.requestSequence++;
    for (const auto& r : replies)
        PCFAddToListArea(&b.dialog, &b.dialog.sideA, nullptr, r.data(),
                         static_cast<int32_t>(r.size()));
    b.stored = Seconds(start);
    MSG msg;
    ListArea* area = nullptr;
    while (PeekMessageA(&msg, b.host, UM_PCF_UPDATE_LIST, UM_PCF_UPDATE_LIST, PM_REMOVE))
        area = reinterpret_cast<ListArea*>(msg.lParam);
    PCFUpdateList(nullptr, area, &b.dialog, 0, 1, &b.dialog.sideA);
    HWND panes[2];
    for (int i = 0; i < 2; ++i)
        panes[i] = reinterpret_cast<HWND>(SendMessageA(b.list, UM_LB_GETLIST, WPARAM(i + 1), 0));
    *repainted = false;
    auto painting = std::chrono::steady_clock::now();
    for (HWND p : panes) {
        RECT r;
        if (IsWindowVisible(p) && GetUpdateRect(p, &r, FALSE)) *repainted = true;
        UpdateWindow(p);
    }
    b.painting = Seconds(painting);
    b.barSets = ScrollBarsCounted().sets - bars.sets;
    b.barChanges = ScrollBarsCounted().changes - bars.changes;
    return Seconds(start);
}

} // namespace

int main() {
    GuiThreadId = GetCurrentThreadId();
    PCFInitAllDataSizes();
    Bench b;
    Current = &b;
    b.templ = PCFFindDefByTitle("Queue List");
    if (!b.templ || !b.templ->listLayout) {
        std::printf("no queue list template\n");
        return 1;
    }
    ListColumn* columns = b.templ->listLayout->defaultColumns;
    RegisterListControls(GetModuleHandleA(nullptr));
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ListsBenchHost";
    RegisterClassA(&wc);
    b.host = CreateWindowA("ListsBenchHost", "lists bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                           900, 600, nullptr, nullptr, wc.hInstance, nullptr);
    b.list = CreateWindowA(MYSPLITLIST_CLASS, "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_SORT |
                               LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED,
                           0, 0, 880, 560, b.host, nullptr, wc.hInstance, nullptr);
    if (!b.host || !b.list) {
        std::printf("no windows\n");
        return 1;
    }
    strcpy(b.location.qmName, "QM1");
    b.location.levelMask[0] = PCF_MASK_UNKNOWN_LOW;
    b.dialog.templ = b.templ;
    b.dialog.window = b.host;
    b.dialog.listWindow = b.list;
    b.dialog.sideA.location = &b.location;
    b.dialog.sideA.mask[0] = PCF_MASK_UNKNOWN_LOW;
    b.dialog.sideA.sideFlags = 0x1;
    b.dialog.sideA.columns = columns;
    b.dialog.sides = &b.dialog.sideA;
    b.dialog.charHeight = 15;
    b.dialog.columnUnit = 9;
    b.dialog.listWidth = 880;
    b.dialog.state = PCF_TITLES_AUTO;
    columns[0].columnWord |= COL_SORT_UP; // sorted by name, as an operator would

    std::vector<std::vector<uint8_t>> replies;
    size_t bytes = 0;
    for (int i = 0; i < kQueues; ++i) {
        replies.push_back(QueueReply(columns, i, i + 1 == kQueues));
        bytes += replies.back().size();
    }
    int nColumns = 0;
    while (columns[nColumns].attribute)
        ++nColumns;

    double decode = 1e9;
    long long sum = 0;
    for (int r = 0; r < kDecodeRounds; ++r) {
        sum += Touch(replies);
        auto start = std::chrono::steady_clock::now();
        sum += Decode(replies);
        decode = std::min(decode, Seconds(start));
    }
    // The best of the rounds for each case, with its painting and the scroll bars it set.
    struct Case {
        double total = 1e9, painting = 1e9;
        long barSets = 0, barChanges = 0;
        void Take(const Bench& b, double seconds) {
            total = std::min(total, seconds);
            painting = std::min(painting, b.painting);
            barSets = b.barSets;
            barChanges = b.barChanges;
        }
    } first, added, changed, unchanged;
    bool repainted = false, unchangedRepainted = false;
    double stored = 1e9;
    std::vector<std::vector<uint8_t>> more = replies, moved;
    more.back()[20] = 0; // not the last: one more queue follows
    more.push_back(QueueReply(columns, kQueues, true));
    for (int i = 0; i < kQueues; ++i)
        moved.push_back(QueueReply(columns, i, i + 1 == kQueues, 1));
    for (int r = 0; r < kRounds; ++r) {
        PCFFreeListAreas(&b.dialog);
        SendMessageA(b.list, LB_RESETCONTENT, 0, 0);
        b.dialog.listExtent = 0; // as the list update does when it empties the list
        first.Take(b, Refresh(b, replies, &repainted)); // into an empty list
        added.Take(b, Refresh(b, more, &repainted));    // one queue more: rebuilt
        Refresh(b, replies, &repainted);
        changed.Take(b, Refresh(b, moved, &repainted)); // every depth moved
        Refresh(b, replies, &repainted);
        unchanged.Take(b, Refresh(b, replies, &unchangedRepainted));
        stored = std::min(stored, b.stored);
    }
    std::printf("queue list refresh: %d queues, %d columns, %.1f MB of replies\n", kQueues,
                nColumns, bytes / 1048576.0);
    std::printf("  decoding the replies alone:            %8.1f ms\n", decode * 1000);
    // goal: the ratio to reach, or 0 for a case that only reports.
    auto show = [decode](const char* what, const Case& c, double goal, const char* more) {
        double ratio = c.total / decode;
        char goalText[48] = "";
        if (goal > 0)
            std::snprintf(goalText, sizeof(goalText), " (goal at most %.1f: %s)", goal,
                          ratio <= goal ? "met" : "not met");
        std::printf("  %-38s %8.1f ms  ratio %.2f%s%s\n", what, c.total * 1000, ratio, goalText,
                    more);
        std::printf("    of which painting %.1f ms; scroll bars set: %ld, looking different: %ld\n",
                    c.painting * 1000, c.barSets, c.barChanges);
        std::string name = "queue list of 10,000 queues, " +
                           std::string(what, strcspn(what, ":")) +
                           ", against decoding the replies alone";
        PrintRatio(name.c_str(), ratio, goal > 0 ? BenchGoal::AtMost : BenchGoal::None, goal);
    };
    show("refresh into an empty list:", first, 2.5, "");
    show("refresh with one queue more (rebuilt):", added, 0, "");
    show("refresh with every depth changed:", changed, 2, "");
    show("refresh with nothing changed:", unchanged, 0,
         unchangedRepainted ? "; rows left to paint: yes" : "; rows left to paint: none");
    std::printf("  of which storing the replies in the list area: %.1f ms\n", stored * 1000);
    std::printf("  (rows painted in all: %lld; check %lld)\n", b.painted, sum + b.touched);
    PCFFreeListAreas(&b.dialog);
    DestroyWindow(b.host);
    return 0;
}
