// The trace file, assertion records and message names.
#include "cs.h"
#include "test_helpers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks trace output by reading the file back while the trace is still open and looking at whole
// lines, their indentation or parts of them. The fixture points the configuration directory at a
// temporary folder, opens the trace there and closes it after the test; the directory has to be
// set before the open, which finds its place through it. Indentation shows the call depth kept for
// the writing thread. The tests without the fixture cover the closed trace, assertion records and
// message names.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Blanks between the thread prefix and the text of a trace line.
int Indent(const std::string& line) {
    // The prefix ends in a closing bracket and a colon; a line written without one gives -1. For
    // "TID( 1234): --> A" the count starts behind the colon and is 1.
    size_t colon = line.find("):");
    if (colon == std::string::npos) return -1;
    size_t i = colon + 2, n = 0;
    while (i + n < line.size() && line[i + n] == ' ') n++;
    return static_cast<int>(n);
}

class TraceFile : public testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTempDir("trace");
        CSSetConfigDir(dir_.c_str());
        path_ = dir_ + "rt58.trc";
        ASSERT_EQ(CSTraceOpen(), 0);
        ASSERT_EQ(CSTraceOn, 1);
    }
    void TearDown() override {
        CSTraceClose();
        EXPECT_EQ(CSTraceOn, 0);
    }
    std::vector<std::string> Read() { return Lines(ReadWholeFile(path_.c_str())); }
    std::string dir_, path_;
};

TEST_F(TraceFile, NestedCallsIndentPerLevel) {
    CSTraceEntry("A");
    CSTraceEntry("B");
    CSTraceExit("B", 0x1F);
    CSTraceExit("A", 0);
    auto lines = Read();
    ASSERT_EQ(lines.size(), 4u);
    // An entry is written one blank deeper than the calls already open: A at 1, B at 2. An exit
    // must line up with its entry, so it goes out at the depth the entry had.
    int expect[] = {1, 2, 2, 1};
    for (int i = 0; i < 4; i++) EXPECT_EQ(Indent(lines[i]), expect[i]) << lines[i];
    char prefix[32];
    snprintf(prefix, sizeof(prefix), "TID(%5d):", static_cast<int>(GetCurrentThreadId()));
    EXPECT_EQ(lines[0], std::string(prefix) + " --> A");
    EXPECT_EQ(lines[2], std::string(prefix) + "  <-- B RC(0x0000001F)");
}

TEST_F(TraceFile, NullNameOnlyDeepens) {
    // A null name writes no line but raises the depth to 1, so free text, set one deeper, starts
    // at 2. The matching exit brings the depth back, and X stands at 1 again.
    CSTraceEntry(nullptr);
    CSTrace(1, "free %d\n", 7);
    // A first argument of 0 leaves out the prefix and the indentation.
    CSTrace(0, "bare\n");
    CSTraceExit(nullptr, 0);
    CSTraceEntry("X");
    auto lines = Read();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Indent(lines[0]), 2);
    EXPECT_NE(lines[0].find("free 7"), std::string::npos);
    EXPECT_EQ(lines[1], "bare");
    EXPECT_EQ(Indent(lines[2]), 1);
}

TEST_F(TraceFile, OpeningTwiceKeepsTheFirstFile) {
    CSTrace(0, "first\n");
    std::string other = MakeTempDir("trace2");
    CSSetConfigDir(other.c_str());
    // The second open reports success without moving to the other directory.
    EXPECT_EQ(CSTraceOpen(), 0);
    CSTrace(0, "second\n");
    auto lines = Read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "second");
}

TEST_F(TraceFile, TwentyFirstThreadSharesTheLastSlot) {
    CSTraceEntry("main");
    CSTraceExit("main", 0);
    // This thread holds slot 1; eighteen more threads take slots 2 to 19.
    for (int i = 0; i < 18; i++) {
        std::thread t([] {
            CSTraceEntry("t");
            CSTraceExit("t", 0);
        });
        t.join();
    }
    std::thread twentieth([] { CSTraceEntry("twentieth"); }); // stays one level deep
    twentieth.join();
    // With 1 + 18 + 1 threads the slots are used up. The twentieth left depth 1 behind in its
    // slot, so the entry of this thread, which shares it, is written at 2.
    std::thread late([] { CSTraceEntry("late"); });
    late.join();
    auto lines = Read();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("--> late"), std::string::npos);
    EXPECT_EQ(Indent(lines.back()), 2) << "the late thread indents at the twentieth's depth";
}

TEST_F(TraceFile, MessageLines) {
    HWND window = reinterpret_cast<HWND>(0x1A2B);
    // Four calls give three lines: message 0x200 leaves none. 0x401 has no name, so its number is
    // printed in hex; the other values are hex too, 0x00640032 as 640032.
    CSTraceMsgIn("SpaneProc", window, 0x200, 1, 2);
    CSTraceMsgIn("SpaneProc", window, 0x401, 3, 4);
    CSTraceMsgIn("SpaneProc", window, WM_SIZE, 0, 0x00640032);
    CSTraceMsgOut("SpaneProc", window, WM_SIZE, 0);
    auto lines = Read();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(">SpaneProc HWND(    1a2b) MSG(                 401) MP1(       3) "
                            "MP2(       4)"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("MSG(             WM_SIZE) MP1(       0) MP2(  640032)"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("<SpaneProc HWND(    1a2b) MSG(             WM_SIZE) RES(       0)"),
              std::string::npos)
        << lines[2];
}

TEST(TraceOff, CallsWriteNothingWithoutAFile) {
    // Coming back from the calls is what counts here; there is no file to look at.
    EXPECT_EQ(CSTraceOn, 0);
    CSTraceEntry("A");
    CSTraceExit("A", 0);
    CSTrace(1, "x\n");
    CSTraceMsgIn("P", nullptr, WM_SIZE, 0, 0);
    SUCCEED();
}

TEST(TraceOpen, UnwritableDirectoryGives99) {
    std::string saved = CSConfigDir;
    CSSetConfigDir("Q:\\no\\such\\dir");
    EXPECT_EQ(CSTraceOpen(), 99);
    EXPECT_EQ(CSTraceOn, 0);
    std::string tooLong(190, 'd');
    CSSetConfigDir(tooLong.c_str());
    EXPECT_EQ(CSTraceOpen(), 99);
    CSSetConfigDir(saved.c_str());
}

TEST(AssertionRecord, OnlyTheLatestRecordIsKept) {
    std::string dir = MakeTempDir("trap2");
    std::string saved = CSTrapFile;
    std::string trap = dir + "cstrap.txt";
    strcpy(CSTrapFile, trap.c_str());
    cstrap("c:\\src\\COMMON\\first.cpp", "Sat Jul  9 22:34:51 2011", 10, 1);
    cstrap("c:\\src\\COMMON\\second.cpp", "Sat Jul  9 22:34:51 2011", 20, -3);
    // The whole file is compared, so a remainder of the first record would fail the test. The path
    // is cut to the file name and the value keeps its sign.
    EXPECT_EQ(ReadWholeFile(trap.c_str()),
              "cstrap line 20 file second.cpp (Sat Jul  9 22:34:51 2011) value -3\n");

    // A record that cannot be written is lost and the program carries on.
    strcpy(CSTrapFile, "Q:\\no\\such\\dir\\cstrap.txt");
    cstrap(__FILE__, __TIMESTAMP__, __LINE__, 0);
    strcpy(CSTrapFile, saved.c_str());
}

TEST(MessageNames, TableAnswers) {
    // Some numbers have two names in the Windows headers, such as 0x1A, which is also
    // WM_SETTINGCHANGE; these rows pin the one that is answered.
    struct Row {
        UINT message;
        const char* name;
    } rows[] = {
        {0x8000, "WM_APP"},        {0x400, "WM_USER"},
        {0x108, "WM_KEYLAST"},     {0x10F, "WM_IME_COMPOSITION"},
        {0x1A, "WM_WININICHANGE"}, {0x358, "WM_HANDHELDFIRST"},
        {0x35F, "WM_HANDHELDLAST"}, {0x360, "WM_AFXFIRST"},
        {0x37F, "WM_AFXLAST"},     {0x380, "WM_PENWINFIRST"},
        {0x38F, "WM_PENWINLAST"},  {0x0, "WM_NULL"},
        {0x111, "WM_COMMAND"},     {0x4E, "WM_NOTIFY"},
        {0x318, "WM_PRINTCLIENT"}, {0x291, "WM_IME_KEYUP"},
    };
    for (const Row& r : rows) {
        ASSERT_NE(MsgName(r.message), nullptr) << std::hex << r.message;
        EXPECT_STREQ(MsgName(r.message), r.name);
    }
    // A number beside a named one, like 0x401 after WM_USER, must give null and not the nearest
    // name.
    for (UINT none : {0x401u, 0x4u, 0x9u, 0x17u, 0x25u, 0x8001u, 0x217u, 0xFFFFu})
        EXPECT_EQ(MsgName(none), nullptr) << std::hex << none;
}

} // namespace
