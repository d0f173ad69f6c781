// The queue list of a large queue manager through TARVO.exe: the time from Refresh to the last
// entry shown, for 20,000 and for 100,000 queues (BIGLIST_BENCH_COUNTS changes them, e.g.
// "20000,50000"), against the time the stand-in takes to answer the same inquiry to a plain
// reader; and TARVO's memory per entry shown. The location's reply model holds a whole answer,
// so that the list is whole and the time is the program's. Goal: under 2 times the answer.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "pcfmsg.h"
#include "pcftab.h"
#include "programtest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr DWORD BENCH_BUDGET_MS = 600000;
constexpr int STATUS_ID = 17;
constexpr int LIST_PANE_ID = 28;
constexpr int LIST_ID = 16;
constexpr LRESULT LIST_LIMIT = 0xFFFF; // the entries one list holds

const char* BenchConfig = "AP:\nver=702\n"
                          "QM:QM1 \"The big one\" 11 710\nrq=BENCH.REPLY.MODEL\nauto\n"
                          "DLG:\"Queue List\"\nbuttons fields filter\n";

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void Pad(char* field, const char* value) {
    memset(field, ' ', 48);
    memcpy(field, value, strlen(value));
}

class BigListBench : public ProgramFixture {
  protected:
    void Define(int first, int count) {
        std::vector<std::string> lines;
        char line[120];
        for (int i = first; i < first + count; i++) {
            snprintf(line, sizeof(line), "DEFINE QLOCAL(BIG.Q%06d)", i);
            lines.push_back(line);
            if (lines.size() == 1000 || i + 1 == first + count) {
                std::string answer;
                ASSERT_TRUE(qm_.Admin("script", lines, &answer)) << answer;
                lines.clear();
            }
        }
    }
    // The queue list's inquiry (every queue, the attributes of its default columns) put by a
    // connection of this process and answered onto a queue of the deep model: the seconds from
    // the put to the last reply read, and the replies in *replies.
    double PlainAnswer(int* replies) {
        // Loaded once for the whole run: the library's threads outlive a connection.
        static JxtLibrary lib;
        static bool loaded = lib.Load("jxm.dll");
        if (!loaded) return -1;
        JXLONG cc, rc;
        JXHCONN h = -1;
        lib.api.JXCONN("QM1", &h, &cc, &rc);
        if (cc == JXCC_FAILED) return -1;
        JXOD command = JXOD_DEFAULT, reply = JXOD_DEFAULT;
        Pad(command.ObjectName, "SYSTEM.ADMIN.COMMAND.QUEUE");
        Pad(reply.ObjectName, "BENCH.REPLY.MODEL");
        Pad(reply.DynamicQName, "BENCH.*");
        JXHOBJ out = -1, in = -1;
        lib.api.JXOPEN(h, &command, JXOO_OUTPUT, &out, &cc, &rc);
        lib.api.JXOPEN(h, &reply, JXOO_INPUT_EXCLUSIVE, &in, &cc, &rc);
        if (cc == JXCC_FAILED) return -1;
        std::vector<int32_t> ids;
        for (const ListColumn* c = PCFFindDefByTitle("Queue List")->listLayout->defaultColumns;
             c->attribute; ++c)
            if (c->attribute->parameterId > 0 && c->attribute->parameterId < 10000)
                ids.push_back(c->attribute->parameterId);
        std::vector<int32_t> m = {JXCFT_COMMAND, 36, 1, 13, 1, 1, 0, 0, 2};
        int32_t name[5] = {4, 68, 2016, 0, 48};
        m.insert(m.end(), name, name + 5);
        std::string star(48, ' ');
        star[0] = '*';
        m.resize(m.size() + 12);
        memcpy(&m[m.size() - 12], star.data(), 48);
        m.insert(m.end(), {5, int32_t(16 + 4 * ids.size()), 1002, int32_t(ids.size())});
        m.insert(m.end(), ids.begin(), ids.end());
        JXMD md = JXMD_DEFAULT;
        md.MsgType = JXMT_REQUEST;
        md.Report = JXRO_PASS_MSG_ID;
        memcpy(md.Format, JXFMT_ADMIN, 8);
        memcpy(md.ReplyToQ, reply.ObjectName, 48);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        Clock::time_point start = Clock::now();
        lib.api.JXPUT(h, out, &md, &pmo, JXLONG(m.size() * 4), m.data(), &cc, &rc);
        std::vector<char> buffer(65536);
        *replies = 0;
        for (;;) {
            JXMD got = JXMD_DEFAULT;
            JXGMO gmo = JXGMO_DEFAULT;
            gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT | JXGMO_CONVERT;
            gmo.WaitInterval = 30000;
            JXLONG length = 0;
            lib.api.JXGET(h, in, &got, &gmo, JXLONG(buffer.size()), buffer.data(), &length, &cc,
                          &rc);
            if (cc == JXCC_FAILED) return -1;
            ++*replies;
            PCFHeader header;
            memcpy(&header, buffer.data(), sizeof(header));
            if (header.Control == JXCFC_LAST) break;
        }
        double seconds = Since(start);
        lib.api.JXCLOSE(h, &in, 0, &cc, &rc);
        lib.api.JXCLOSE(h, &out, 0, &cc, &rc);
        lib.api.JXDISC(&h, &cc, &rc);
        return seconds;
    }
    LRESULT Listed(HWND dialog) {
        HWND list = GetDlgItem(GetDlgItem(dialog, LIST_PANE_ID), LIST_ID);
        DWORD_PTR n = 0;
        if (!SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &n)) return -1;
        return static_cast<LRESULT>(n);
    }
    // The bytes of the program's tracked memory, as its debug title (-d) shows them
    // ("Mem(blocks[allocations]:current,peak)"), once the title shows a value other than
    // before (-1: none).
    static double TrackedBytes(HWND main, double before) {
        double bytes = -1;
        winharness::PumpUntil(
            [&] {
                std::string title = Text(main);
                size_t at = title.find("Mem(");
                size_t colon = at == std::string::npos ? at : title.find(':', at);
                if (colon == std::string::npos) return false;
                bytes = atof(title.c_str() + colon + 1);
                return bytes != before;
            },
            10000);
        return bytes;
    }
};

TEST_F(BigListBench, RefreshToTheLastEntryShown) {
    PCFInitAllDataSizes();
    std::vector<int> counts = {20000, 100000};
    if (const char* env = getenv("BIGLIST_BENCH_COUNTS")) {
        counts.clear();
        for (const char* p = env; *p;) {
            counts.push_back(atoi(p));
            const char* comma = strchr(p, ',');
            p = comma ? comma + 1 : p + strlen(p);
        }
    }
    std::string answer;
    ASSERT_TRUE(qm_.Admin("script", {"DEFINE QMODEL(BENCH.REPLY.MODEL) MAXDEPTH(999999)"}, &answer))
        << answer;
    int defined = 0;
    for (int count : counts) {
        ASSERT_NO_FATAL_FAILURE(Define(defined, count - defined));
        defined = count;
        int replies = 0;
        PlainAnswer(&replies); // the command server's path warmed
        double plain = PlainAnswer(&replies);
        ASSERT_GT(plain, 0);

        Program tarvo;
        HWND main = nullptr;
        ShellWriteFile(dir_ + "TARVO.CFG", BenchConfig);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main, " -d"));
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        ASSERT_TRUE(winharness::PumpUntil([&] { return tree.Find({"The big one"}).image == 1; },
                                          BENCH_BUDGET_MS));
        double before = TrackedBytes(main, -1);
        ASSERT_TRUE(tree.Select({"The big one"}));
        PostMessageA(main, WM_COMMAND, 534, 0);
        HWND dialog = nullptr;
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (dialog = FindDialog(tarvo.pi.dwProcessId, "Queue List")) != nullptr; },
            BENCH_BUDGET_MS));
        LRESULT whole = replies < LIST_LIMIT ? replies : LIST_LIMIT;
        auto shown = [&] {
            return Listed(dialog) == whole && Text(dialog).find("waiting") == std::string::npos;
        };
        ASSERT_TRUE(winharness::PumpUntil(shown, BENCH_BUDGET_MS)) << Listed(dialog);
        double memory = TrackedBytes(main, before);
        // Each refresh from Refresh pressed to the last entry shown; the best of three.
        double best = 1e9;
        for (int round = 0; round < 3; ++round) {
            HWND button = FindControl(dialog, 1);
            ASSERT_NE(button, nullptr);
            Clock::time_point start = Clock::now();
            PostMessageA(button, BM_CLICK, 0, 0);
            ASSERT_TRUE(winharness::PumpUntil(
                [&] {
                    return Text(dialog).find("waiting") != std::string::npos || Since(start) > 2;
                },
                BENCH_BUDGET_MS));
            ASSERT_TRUE(winharness::PumpUntil(shown, BENCH_BUDGET_MS));
            best = std::min(best, Since(start));
        }
        printf("%d replies: answered to a plain reader in %.3f s; Refresh to the last of %ld "
               "entries shown %.3f s, ratio %.2f (goal under 2); TARVO's memory %.0f bytes an "
               "entry (status '%s')\n",
               replies, plain, static_cast<long>(whole), best, best / plain,
               (memory - before) / double(whole), Text(GetDlgItem(dialog, STATUS_ID)).c_str());
        char name[160];
        snprintf(name, sizeof(name),
                 "Queue List of %d queues through TARVO.exe, Refresh to the last entry shown, "
                 "against answering a plain reader",
                 replies);
        PrintRatio(name, best / plain, BenchGoal::AtMost, 2);
        PostMessageA(main, WM_CLOSE, 0, 0);
        EXPECT_TRUE(tarvo.Ended(60000));
    }
}

} // namespace
