// The script-command window's text handling: splitting and redirection of typed lines, file
// commands and the assembly of continued lines, blank compression and line breaking of answers,
// the pane search, the histories and the escape command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <thread>

#include "authority.h"
#include "cs.h"
#include "jxapi.h"
#include "jxscwin.h"
#include "location.h"
#include "pcfcmd.h"
#include "pcfdlg.h"
#include "shelltest.h"
#include "tbctl.h"
#include "winharness.h"

namespace {

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v)
        out += s + "|";
    return out;
}

TEST(ScriptText, SplitsAtSemicolonsOutsideQuotes) {
    struct Row {
        const char* text;
        const char* pieces;
    } rows[] = {
        {"DIS QL(*)", "DIS QL(*)|"},
        {"DIS QL(*);", "DIS QL(*)|"},
        {"DEF QL(A);DIS QL(A)", "DEF QL(A)|DIS QL(A)|"},
        {"ALTER QL(A) DESCR('a;b');DIS QL(A)", "ALTER QL(A) DESCR('a;b')|DIS QL(A)|"},
        {"A;;B", "A||B|"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Joined(ScriptSplitCommands(r.text)), r.pieces) << r.text;
}

TEST(ScriptText, RedirectionOutsideQuotesAndParentheses) {
    struct Row {
        const char* line;
        const char* command;
        const char* file;
        bool append;
    } rows[] = {
        {"DIS QL(*) > c:\\out.txt", "DIS QL(*)", "c:\\out.txt", false},
        {"DIS QL(*)>out.txt", "DIS QL(*)", "out.txt", false}, // the ')' stays
        {"DIS QL(*) >>  out.txt ", "DIS QL(*)", "out.txt", true},
        {"ALTER QL(A) DESCR('a>b')", "ALTER QL(A) DESCR('a>b')", "", false},
        {"DIS QL(A>B)", "DIS QL(A>B)", "", false},
    };
    for (const Row& r : rows) {
        ScriptRedirection got = ScriptParseRedirection(r.line);
        EXPECT_EQ(got.command, r.command) << r.line;
        EXPECT_EQ(got.outputFile, r.file) << r.line;
        EXPECT_EQ(got.append, r.append) << r.line;
    }
}

TEST(ScriptText, FileCommandForms) {
    std::string longName(128, 'n');
    struct Row {
        std::string line, refusal, in, out;
        bool append;
    } rows[] = {
        {"file(in.txt)", "", "in.txt", "", false},
        {"file(in.txt,out.txt)", "", "in.txt", "out.txt", false},
        {"file(in.txt) >> log.txt", "", "in.txt", "log.txt", true},
        {"file(in.txt,out.txt) > other.txt", "", "in.txt", "out.txt", false},
        {"file(in.txt", "No closing ')' found after file command", "", "", false},
        {"file(in.txt) extra", SCRIPT_FILE_FORM, "", "", false},
        {"file(" + longName + ")", "Input file name too long", "", "", false},
        {"file(in," + longName + ")", "Output file name too long", "", "", false},
    };
    for (const Row& r : rows) {
        ScriptFileCommand f;
        EXPECT_EQ(ScriptParseFileCommand(r.line, &f), r.refusal) << r.line;
        EXPECT_EQ(f.inputFile, r.in) << r.line;
        EXPECT_EQ(f.outputFile, r.out) << r.line;
        EXPECT_EQ(f.append, r.append) << r.line;
    }
}

// The commands a file's lines make, and whether text is left unfinished.
std::string Assembled(const std::vector<std::string>& lines, bool* unfinished) {
    ScriptFileAssembler a;
    std::string out, command;
    for (const std::string& l : lines) {
        int rc = a.Take(l, &command);
        if (rc == 1) out += command + "|";
        if (rc < 0) out += "<too long>|";
    }
    *unfinished = a.Unfinished();
    return out;
}

TEST(ScriptText, CommandFileAssembly) {
    struct Row {
        std::vector<std::string> lines;
        const char* commands;
        bool unfinished;
    } rows[] = {
        {{"* comment", "", "   ", "  DIS QL(*)  "}, "DIS QL(*)|", false},
        {{"DEF QL(A) +", "     DESCR('x')"}, "DEF QL(A) DESCR('x')|", false},
        {{"DEF QL(A) DESCR('ab-", "  cd')"}, "DEF QL(A) DESCR('ab  cd')|", false},
        {{"DEF QL(A) +", "+", "DESCR('x')"}, "DEF QL(A) DESCR('x')|", false},
        {{"DIS QL(A)", "DEF QL(B) +"}, "DIS QL(A)|", true},
        {{std::string(SCRIPT_ASSEMBLY - 5, 'x') + "-", "0123456789", "DIS QL(C)"},
         "<too long>|DIS QL(C)|",
         false},
    };
    for (const Row& r : rows) {
        bool unfinished = false;
        EXPECT_EQ(Assembled(r.lines, &unfinished), r.commands) << r.lines[0].substr(0, 20);
        EXPECT_EQ(unfinished, r.unfinished) << r.lines[0].substr(0, 20);
    }
}

TEST(ScriptText, BlankCompression) {
    struct Row {
        const char* in;
        const char* out;
    } rows[] = {
        {"QUEUE(  PAY.IN  ) TYPE(QLOCAL)", "QUEUE(PAY.IN) TYPE(QLOCAL)"},
        {"DESCR(    )", "DESCR( )"},
        {"DESCR()", "DESCR()"},
        {"A  B", "A  B"},
        {"DESCR(  a b  )", "DESCR(a b)"},
    };
    for (const Row& r : rows) {
        std::string text = r.in;
        ScriptCompressBlanks(&text);
        EXPECT_EQ(text, r.out) << r.in;
    }
}

TEST(ScriptText, LineBreaking) {
    struct Row {
        const char* text;
        int width;
        const char* lines;
    } rows[] = {
        {"AAA BBB CCC", 7, "AAA BBB|CCC|"},
        {"AAA BBB CCC", 20, "AAA BBB CCC|"},
        {"DESCR(a b c d) X", 5, "DESCR(a b c d)|X|"}, // no break inside parentheses
        {"LONGWORDHERE X", 4, "LONGWORDHERE|X|"},
        {"one\ntwo\r\nthree", 80, "one|two|three|"},
        {"  \n  ", 80, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Joined(ScriptBreakLines(r.text, r.width)), r.lines) << r.text;
}

TEST(ScriptText, SearchGoesOnAndWraps) {
    std::vector<std::string> lines = {"PAY.IN", "X", "PAY.OUT", "Y", "Z"};
    struct Row {
        const char* text;
        int found, top, visible;
        int hit;
        bool wrapped;
    } rows[] = {
        {"PAY", -1, 0, 3, 0, false},  // before any search: from the top line
        {"PAY", 0, 0, 3, 2, false},   // on after the found line
        {"PAY", 2, 0, 3, 0, true},    // past the last hit: wraps to the top
        {"PAY", 0, 3, 2, 0, true},    // found line out of view: from the top line, then wraps
        {"NONE", 0, 0, 3, -1, false}, // nowhere
        {"", 1, 0, 3, 2, false},      // the empty text is in every line
    };
    for (const Row& r : rows) {
        bool wrapped = false;
        EXPECT_EQ(ScriptSearchLines(lines, r.text, r.found, r.top, r.visible, &wrapped), r.hit)
            << r.text << " " << r.found;
        EXPECT_EQ(wrapped, r.wrapped) << r.text << " " << r.found;
    }
}

TEST(ScriptText, HistoryKeepsTwentyDistinctMostRecentLast) {
    CSList history{};
    for (int i = 0; i < 21; ++i)
        ScriptHistoryAdd(&history, ("CMD " + std::to_string(i)).c_str());
    ScriptHistoryAdd(&history, "CMD 5");
    ASSERT_EQ(history.count, 20);
    EXPECT_STREQ(static_cast<char*>(CSListData(history.first)), "CMD 1"); // 0 dropped
    EXPECT_STREQ(static_cast<char*>(CSListData(history.last)), "CMD 5");  // moved to the end
    int fives = 0;
    for (CSListNode* n = history.first; n; n = n->next)
        fives += strcmp(static_cast<char*>(CSListData(n)), "CMD 5") == 0;
    EXPECT_EQ(fives, 1);
    CSListFree(&history);
}

int32_t IntAt(const void* m, int offset) {
    int32_t v;
    memcpy(&v, static_cast<const char*>(m) + offset, sizeof(v));
    return v;
}

TEST(ScriptText, EscapeCommandLayoutAndReplyText) {
    int32_t length = 0;
    void* m = ScriptBuildEscape("DIS Q(A)", &length);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(length, 80);
    const int32_t words[][2] = {{0, JXCFT_COMMAND},
                                {4, 36},
                                {8, 1},
                                {12, JXCMD_ESCAPE},
                                {16, 1},
                                {20, JXCFC_LAST},
                                {32, 2},
                                {36, JXCFT_INTEGER},
                                {40, 16},
                                {44, JXIACF_ESCAPE_TYPE},
                                {48, 1},
                                {52, JXCFT_STRING},
                                {56, 28},
                                {60, JXCACF_ESCAPE_TEXT},
                                {64, 0},
                                {68, 8}};
    for (const auto& w : words)
        EXPECT_EQ(IntAt(m, w[0]), w[1]) << "offset " << w[0];
    EXPECT_EQ(std::string(static_cast<char*>(m) + 72, 8), "DIS Q(A)");
    // Read back as a reply: the text; a length past the message is cut to it; short: none.
    EXPECT_EQ(ScriptEscapeText(m, length), "DIS Q(A)");
    int32_t tooLong = 1000;
    memcpy(static_cast<char*>(m) + 68, &tooLong, sizeof(tooLong));
    EXPECT_EQ(ScriptEscapeText(m, 76), "DIS ");
    EXPECT_EQ(ScriptEscapeText(m, 73), "");
    CSFreeMem(m);
}

// The window is an object dialog of the "JXSC" kind without an object record and with a command
// line; its menu is the dialog menu of the kind: "Auto Refresh..." and the pane and button
// options with the template's actions, not the list, fields, print or export items.
TEST(ScriptWindowDialog, HasTheDialogMenuOfItsKind) {
    ShellUseErrorWindow(); // this thread is the program's GUI thread
    ShellResetLocations({"QMZ1"});
    ShellLocation("QMZ1")->authority = AUTHORITY_ALL; // the actions of the kind all apply
    DialogWords* dialog = ScriptWindowOpen(ShellLocation("QMZ1"));
    ASSERT_NE(dialog, nullptr);
    char name[64] = "";
    GetClassNameA(dialog->window, name, sizeof(name));
    EXPECT_STREQ(name, "TARVO_COMMAND");
    EXPECT_EQ(dialog->templ, PCFFindDefByTitle("JXSC"));
    EXPECT_EQ(dialog->record, nullptr);
    EXPECT_EQ(dialog->state & 0x600000u, 0x600000u); // no record, a command line
    EXPECT_EQ(GetDlgItem(dialog->window, SCRIPT_ID_COMBO), dialog->commandWindow);
    EXPECT_EQ(GetDlgItem(dialog->window, SCRIPT_ID_PANE), dialog->dataWindow);
    auto has = [&](UINT id) { return GetMenuState(dialog->menu, id, MF_BYCOMMAND) != 0xFFFFFFFFu; };
    for (UINT id : {504u, 501u, 754u, 1u, 670u, 692u})
        EXPECT_TRUE(has(id)) << id;
    EXPECT_NE(GetDlgItem(dialog->window, 1), nullptr); // "&Submit"
    EXPECT_NE(GetDlgItem(dialog->window, 2), nullptr); // "Cancel"
    for (UINT id : {502u, 503u, 505u, 655u, 657u})
        EXPECT_FALSE(has(id)) << id;
    SendMessageA(dialog->window, WM_CLOSE, 0, 0);
    ShellResetLocations({});
}

// The toolbar tip of action 1 says what the dialog's action 1 does; each toolbar keeps its own
// tips when other dialogs open after it.
TEST(ScriptWindowDialog, TheToolbarTipOfTheFirstActionIsItsLabel) {
    ShellUseErrorWindow(); // this thread is the program's GUI thread
    ShellResetLocations({"QMZ1"});
    ShellLocation("QMZ1")->authority = AUTHORITY_ALL;
    auto tips = [](DialogWords* dialog) {
        std::vector<std::string> texts;
        auto* r = dialog && dialog->toolbarWindow
                      ? reinterpret_cast<TBCtlRecord*>(
                            GetWindowLongPtrA(dialog->toolbarWindow, GWLP_USERDATA))
                      : nullptr;
        for (int i = 0; r && i < r->count; ++i)
            texts.push_back(std::to_string(r->buttons[i].commandId) + " " +
                            (r->buttons[i].tooltip ? r->buttons[i].tooltip : ""));
        return texts;
    };
    auto tipOf1 = [&](DialogWords* dialog) {
        for (const std::string& t : tips(dialog))
            if (t.rfind("1 ", 0) == 0) return t.substr(2);
        return std::string("(no button 1)");
    };
    DialogWords* script = ScriptWindowOpen(ShellLocation("QMZ1"));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(tipOf1(script), "Submit");
    std::vector<std::string> scriptTips = tips(script);
    struct Row {
        const char* title;
        const char* tip;
    } rows[] = {{"Queue List", "Refresh"}, {"Start/Stop Channel", "Stop"}};
    std::vector<DialogWords*> opened;
    for (const Row& row : rows) {
        DialogWords* d = ShellOpenDialog(row.title, "QMZ1");
        ASSERT_NE(d, nullptr) << row.title;
        opened.push_back(d);
        EXPECT_EQ(tipOf1(d), row.tip) << row.title;
    }
    EXPECT_EQ(tips(script), scriptTips) << "the tips of the first toolbar stay its own";
    EXPECT_EQ(tipOf1(opened[0]), "Refresh");
    for (DialogWords* d : opened)
        SendMessageA(d->window, WM_CLOSE, 0, 0);
    SendMessageA(script->window, WM_CLOSE, 0, 0);
    ShellResetLocations({});
}

// The reply reader hands each answer over: the pane and the command entries stay the GUI
// thread's, which shows the answer once it runs its messages.
TEST(ScriptWindowThreads, AnAnswerReachesThePaneOnlyThroughTheGuiThread) {
    ShellUseErrorWindow(); // this thread is the program's GUI thread, as the dialogs ask
    ShellResetLocations({"QMZ1"});
    Location* location = ShellLocation("QMZ1");
    ASSERT_NE(location, nullptr);
    location->options |= LO_XRS;
    DialogWords* dialog = ScriptWindowOpen(location);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(ScriptWindowOpen(location), dialog);                  // one window a location
    ASSERT_NE(GetDlgItem(dialog->window, SCRIPT_ID_PANE), nullptr); // the dialog's data pane
    PendingRequest request{};
    request.location = location;
    request.dialog = dialog;
    request.replySequence = 1;
    std::thread reader([&] {
        const std::string pieces[] = {"VKRM401I QUEUE(  PAY.IN  ) DESCR(    )",
                                      "VKR9022I 'DIS QL(PAY.IN)' COMMAND COMPLETED"};
        for (const std::string& piece : pieces) {
            request.done = &piece == &pieces[1];
            ScriptWindowReply(&request, 0, piece.data(), static_cast<int32_t>(piece.size()), 0, "");
        }
    });
    reader.join();
    EXPECT_EQ(ShellDataPaneText(dialog), ""); // nothing was changed from the reader
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return ShellDataPaneText(dialog).find("COMPLETED") != std::string::npos; }));
    EXPECT_EQ(ShellDataPaneText(dialog),
              "VKRM401I QUEUE(PAY.IN) DESCR( )\r\nVKR9022I 'DIS QL(PAY.IN)' COMMAND COMPLETED");
    SendMessageA(dialog->window, WM_CLOSE, 0, 0);
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        EXPECT_NE(d, dialog);
    ShellResetLocations({});
}

} // namespace
