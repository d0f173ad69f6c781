// The queue list of TARVO.exe against a stand-in queue manager of 20,000 queues on the reply
// model a queue manager gives by default (SYSTEM.DEFAULT.MODEL.QUEUE, room for 5,000 messages):
// every refresh shows every queue, the second with the queues defined since, and a filter
// typed into the list applies. A reply queue that cannot take some replies gives a list that
// says it is incomplete, never one shown as whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "pcftab.h"
#include "programtest.h"

namespace {

constexpr DWORD BIG_BUDGET_MS = 180000;
constexpr DWORD OPEN_BUDGET_MS = 30000;
constexpr int STATUS_ID = 17;
constexpr int LIST_PANE_ID = 28;
constexpr int LIST_ID = 16;
constexpr int BIG_QUEUES = 20000;

// The location of QM1 with a reply model, with nothing of its objects read into the location
// view (the list alone asks for them).
std::string BigConfig(const char* replyModel) {
    return std::string("AP:\nver=702\nQM:QM1 \"The big one\" 11 710\nrq=") + replyModel +
           "\nauto\nDLG:\"Queue List\"\nbuttons fields filter\n";
}
// A reply model with room for a whole answer of a large queue manager.
const char* DeepModel = "DEFINE QMODEL(TARVO.REPLY.MODEL) MAXDEPTH(100000)";

class BigList : public ProgramFixture {
  protected:
    void Script(const std::vector<std::string>& lines) {
        for (size_t at = 0; at < lines.size(); at += 1000) {
            std::vector<std::string> part(lines.begin() + static_cast<long>(at),
                                          lines.begin() +
                                              static_cast<long>(std::min(at + 1000, lines.size())));
            std::string answer;
            ASSERT_TRUE(qm_.Admin("script", part, &answer)) << answer;
        }
    }
    // Defines the queues BIG.Qnnnnn from first to first + count - 1.
    void DefineQueues(int first, int count, const char* descr = nullptr) {
        std::vector<std::string> lines;
        char line[200];
        for (int i = first; i < first + count; i++) {
            snprintf(line, sizeof(line), "DEFINE QLOCAL(BIG.Q%05d)%s%s%s", i,
                     descr ? " DESCR('" : "", descr ? descr : "", descr ? "')" : "");
            lines.push_back(line);
        }
        ASSERT_NO_FATAL_FAILURE(Script(lines));
    }
    std::set<std::string> HeldQueues() { return HeldObjects(qm_, "QUEUE"); }
    void Start(const std::string& config) {
        ShellWriteFile(dir_ + "TARVO.CFG", config);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
        HWND view = GetDlgItem(main_, 10);
        ASSERT_NE(view, nullptr);
        tree_ = std::make_unique<RemoteTree>(tarvo_.pi.dwProcessId, view);
        ASSERT_TRUE(tree_->Ok());
        ASSERT_TRUE(winharness::PumpUntil([&] { return tree_->Find({location_}).image == 1; },
                                          BIG_BUDGET_MS));
    }
    // Opens the location's queue list, which refreshes as it opens.
    void OpenQueueList() {
        ASSERT_TRUE(tree_->Select({location_}));
        PostMessageA(main_, WM_COMMAND, 534, 0);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (dialog_ = FindDialog(tarvo_.pi.dwProcessId, "Queue List")) != nullptr; },
            OPEN_BUDGET_MS))
            << ProcessWindows(tarvo_.pi.dwProcessId);
        status_ = GetDlgItem(dialog_, STATUS_ID);
    }
    LRESULT ListedCount() {
        HWND list = GetDlgItem(GetDlgItem(dialog_, LIST_PANE_ID), LIST_ID);
        DWORD_PTR n = 0;
        if (!SendMessageTimeoutA(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &n)) return -1;
        return static_cast<LRESULT>(n);
    }
    // The names the list shows, each line read once.
    std::vector<std::string> ShownNames() {
        RemoteLines lines(tarvo_.pi.dwProcessId, dialog_);
        std::vector<std::string> names;
        std::string line;
        for (int i = 0; lines.Line(i, &line); ++i)
            names.push_back(Cells(line).empty() ? "" : Cells(line)[0]);
        return names;
    }
    bool Waiting() { return Text(dialog_).find("waiting") != std::string::npos; }
    // Waits until the refresh under way has ended with every queue held listed, or with a
    // status that says the list is incomplete; the lines listed in *count. The lines are
    // counted once the title no longer says the list waits: the list has taken its update by
    // then, and a count taken before it could be the earlier refresh's.
    void AwaitRefreshEnd(const std::set<std::string>& held, LRESULT* count) {
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                if (Waiting()) return false;
                *count = ListedCount();
                return *count == static_cast<LRESULT>(held.size()) ||
                       Text(status_).rfind("incomplete", 0) == 0;
            },
            BIG_BUDGET_MS))
            << *count << " lines of " << held.size() << "; status '" << Text(status_) << "'; "
            << DeadLettered();
    }
    // Expects the list to show exactly the names the queue manager holds.
    void ExpectHeld(const std::set<std::string>& held, LRESULT count, const char* which) {
        EXPECT_EQ(count, static_cast<LRESULT>(held.size()))
            << which << "; status '" << Text(status_) << "'; " << DeadLettered();
        EXPECT_EQ(Text(status_).find("incomplete"), std::string::npos) << which;
        EXPECT_NE(Text(status_), "No response from Command Server") << which;
        std::vector<std::string> shown = ShownNames();
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), held) << which;
        EXPECT_EQ(shown.size(), held.size()) << which << ": one line per queue";
    }
    // Presses Refresh and waits until the refresh is under way.
    void Refresh() {
        HWND button = FindControl(dialog_, 1);
        ASSERT_NE(button, nullptr);
        PostMessageA(button, BM_CLICK, 0, 0);
        ASSERT_TRUE(winharness::PumpUntil([&] { return Waiting(); }, OPEN_BUDGET_MS));
    }
    // What the queue manager says of the replies it could not deliver.
    std::string DeadLettered() {
        std::string dump;
        if (!qm_.Admin("dump", {}, &dump)) return "";
        size_t at = dump.find("replies dead-lettered ");
        return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
    }
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<RemoteTree> tree_;
    HWND dialog_ = nullptr;
    HWND status_ = nullptr;
    std::string location_ = "The big one";
};

TEST_F(BigList, TwoRefreshesOfTwentyThousandQueuesHoldEveryQueueAndAFilterApplies) {
    ASSERT_NO_FATAL_FAILURE(DefineQueues(0, BIG_QUEUES));
    ASSERT_NO_FATAL_FAILURE(Script({DeepModel}));
    ASSERT_NO_FATAL_FAILURE(Start(BigConfig("TARVO.REPLY.MODEL")));
    ASSERT_NO_FATAL_FAILURE(OpenQueueList());
    std::set<std::string> held = HeldQueues();
    LRESULT count = -1;
    ASSERT_NO_FATAL_FAILURE(AwaitRefreshEnd(held, &count));
    ASSERT_NO_FATAL_FAILURE(ExpectHeld(held, count, "the first refresh"));
    ShellShot(dialog_, "queue-list-big");

    // Queues defined since are in the next refresh, with every other.
    ASSERT_NO_FATAL_FAILURE(DefineQueues(BIG_QUEUES, 40));
    held = HeldQueues();
    ASSERT_EQ(held.size(), static_cast<size_t>(count) + 40);
    ASSERT_NO_FATAL_FAILURE(Refresh());
    ASSERT_NO_FATAL_FAILURE(AwaitRefreshEnd(held, &count));
    ASSERT_NO_FATAL_FAILURE(ExpectHeld(held, count, "the second refresh"));

    // A filter typed into the filter field applies to the whole list.
    HWND found[2] = {};
    EnumChildWindows(dialog_, FindFilterControls, reinterpret_cast<LPARAM>(found));
    ASSERT_NE(found[0], nullptr);
    ASSERT_NE(found[1], nullptr);
    PCFInitAllDataSizes();
    std::string key =
        PCFFindDefByTitle("Queue List")->listLayout->defaultColumns[0].attribute->keyword;
    key = key.substr(0, key.find('/'));
    std::string filter = key + " == 'BIG.Q1999*'";
    ApplyFilter(found[0], found[1], filter);
    std::vector<std::string> expected;
    for (int i = 19990; i < 20000; i++) {
        char name[20];
        snprintf(name, sizeof(name), "BIG.Q%05d", i);
        expected.push_back(name);
    }
    std::vector<std::string> shown;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            if (ListedCount() != static_cast<LRESULT>(expected.size())) return false;
            shown = ShownNames();
            return std::set<std::string>(shown.begin(), shown.end()) ==
                   std::set<std::string>(expected.begin(), expected.end());
        },
        BIG_BUDGET_MS))
        << ::testing::PrintToString(shown) << " | " << Text(found[0]) << " | " << Text(status_);
}

// On the reply model a queue manager gives by default (room for 5,000 replies), each refresh
// of 20,000 queues holds every queue, or, where the command server put replies faster than
// they were taken and the rest went to the dead-letter queue, says how many of how many it
// holds: never a cut list shown as whole.
TEST_F(BigList, OnTheDefaultReplyModelARefreshIsWholeOrSaysItIsIncomplete) {
    ASSERT_NO_FATAL_FAILURE(DefineQueues(0, BIG_QUEUES));
    ASSERT_NO_FATAL_FAILURE(Start(BigConfig("SYSTEM.DEFAULT.MODEL.QUEUE")));
    ASSERT_NO_FATAL_FAILURE(OpenQueueList());
    std::set<std::string> held = HeldQueues();
    for (int refresh = 1; refresh <= 2; ++refresh) {
        SCOPED_TRACE(refresh == 1 ? "the first refresh" : "the second refresh");
        if (refresh == 2) {
            ASSERT_NO_FATAL_FAILURE(Refresh());
        }
        LRESULT count = -1;
        ASSERT_NO_FATAL_FAILURE(AwaitRefreshEnd(held, &count));
        std::string status = Text(status_);
        printf("refresh %d on the default reply model: %ld lines, status '%s'; %s\n", refresh,
               static_cast<long>(count), status.c_str(), DeadLettered().c_str());
        if (status.rfind("incomplete", 0) == 0) {
            // Of the answer's length when its last reply came, else of more than the highest
            // number read.
            char whole[80];
            snprintf(whole, sizeof(whole), "incomplete: %ld of %d", static_cast<long>(count),
                     static_cast<int>(held.size()));
            long read = -1, highest = -1;
            char rest = 0;
            bool cut = sscanf(status.c_str(), "incomplete: %ld of more than %ld%c", &read,
                              &highest, &rest) == 2 &&
                       read == count && highest >= read &&
                       highest <= static_cast<long>(held.size());
            EXPECT_TRUE(status == whole || cut) << status;
        } else {
            ASSERT_NO_FATAL_FAILURE(ExpectHeld(held, count, "whole"));
        }
    }
}

// A reply queue that takes no message as long as the reply about a namelist of 60 names: those
// replies go to the dead-letter queue, the others come. The list shows what came and says it is
// incomplete, by how much, and its title no longer says it waits: when the last reply came,
// "incomplete: 22 of 26" (its number is the answer's length); when the last reply itself was
// one of those lost (the long namelist sorts last), the list ends when the command server has
// been silent for a while, "of more than" the highest number read.
class ShortAnswer : public BigList {
  protected:
    // Defines 20 namelists of one name and the long ones named, starts TARVO on the small reply
    // model and opens the Namelist list; the names it should show in *expected.
    void OpenOn(const std::vector<std::string>& longOnes, std::set<std::string>* expected) {
        std::vector<std::string> lines = {"DEFINE QMODEL(SMALL.REPLY.MODEL) MAXMSGL(2000)"};
        std::string many;
        for (int n = 0; n < 60; n++)
            many += std::string(n ? "," : "") + "NAME.OF.A.QUEUE.IN.A.LONG.LIST." + std::to_string(n);
        char line[3000];
        for (int i = 0; i < 20; i++) {
            snprintf(line, sizeof(line), "DEFINE NAMELIST(LIST.A%02d) NAMES(ONE.NAME)", i);
            lines.push_back(line);
        }
        for (const std::string& name : longOnes) {
            snprintf(line, sizeof(line), "DEFINE NAMELIST(%s) NAMES(%s)", name.c_str(),
                     many.c_str());
            lines.push_back(line);
        }
        ASSERT_NO_FATAL_FAILURE(Script(lines));
        held_ = HeldObjects(qm_, "NAMELIST");
        for (const std::string& name : held_)
            if (std::find(longOnes.begin(), longOnes.end(), name) == longOnes.end())
                expected->insert(name);
        ASSERT_EQ(expected->size() + longOnes.size(), held_.size());
        ASSERT_NO_FATAL_FAILURE(Start(BigConfig("SMALL.REPLY.MODEL")));
        ASSERT_TRUE(tree_->Select({location_}));
        PostMessageA(main_, WM_COMMAND, 576, 0);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return (dialog_ = FindDialog(tarvo_.pi.dwProcessId, "Namelist list")) != nullptr;
            },
            OPEN_BUDGET_MS))
            << ProcessWindows(tarvo_.pi.dwProcessId);
        status_ = GetDlgItem(dialog_, STATUS_ID);
    }
    // Waits for the status text, then expects the list to show what came and to wait no more.
    void ExpectShort(const std::string& text, const std::set<std::string>& expected) {
        EXPECT_TRUE(winharness::PumpUntil([&] { return Text(status_) == text; }, BIG_BUDGET_MS))
            << "'" << Text(status_) << "', not '" << text << "'; " << DeadLettered();
        std::vector<std::string> shown = ShownNames();
        EXPECT_EQ(std::set<std::string>(shown.begin(), shown.end()), expected);
        EXPECT_TRUE(winharness::PumpUntil([&] { return !Waiting(); }, OPEN_BUDGET_MS))
            << "title '" << Text(dialog_) << "'";
    }
    std::set<std::string> held_;
};

TEST_F(ShortAnswer, WithItsLastReplySaysHowManyOfHowMany) {
    std::set<std::string> expected;
    ASSERT_NO_FATAL_FAILURE(OpenOn({"LIST.B00", "LIST.B01", "LIST.B02", "LIST.B03"}, &expected));
    char text[80];
    snprintf(text, sizeof(text), "incomplete: %d of %d", static_cast<int>(expected.size()),
             static_cast<int>(held_.size()));
    ASSERT_NO_FATAL_FAILURE(ExpectShort(text, expected));
    ShellShot(dialog_, "namelist-list-incomplete");
}

TEST_F(ShortAnswer, WithoutItsLastReplySaysOfMoreThanAndWaitsNoMore) {
    std::set<std::string> expected;
    ASSERT_NO_FATAL_FAILURE(OpenOn({"ZZZ.LAST"}, &expected));
    ASSERT_EQ(*held_.rbegin(), "ZZZ.LAST");
    char text[80];
    snprintf(text, sizeof(text), "incomplete: %d of more than %d",
             static_cast<int>(expected.size()), static_cast<int>(expected.size()));
    ASSERT_NO_FATAL_FAILURE(ExpectShort(text, expected));
    ShellShot(dialog_, "namelist-list-cut-short");
}

} // namespace
