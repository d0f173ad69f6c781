// A configuration file that cannot be read whole, through TARVO.exe: the demo configuration as
// the program saved it, with the closing quote of its last saved dialog's name removed. The
// problem box says where the reading went wrong and how much was not read; closing the
// program asks before the file is replaced: without consent the file stays byte for byte, with
// consent it is kept as read beside the new one and the backup stays as it was. No location
// is lost either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jxtwin.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

constexpr DWORD WINDOW_BUDGET_MS = 30000;

// The lines of a text (a last line without its line feed included).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The numbers of the lines after the "AP:" line that begin a section ("QM:", "PDG:" ...).
std::vector<int> SectionLines(const std::string& text) {
    std::vector<int> found;
    std::vector<std::string> lines = Lines(text);
    bool profile = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!profile) {
            profile = line.rfind("AP:", 0) == 0;
            continue;
        }
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        size_t end = line.find_first_of(" \t\r\";#=()[],:", start);
        if (end != std::string::npos && line[end] == ':' && end > start && end - start <= 3)
            found.push_back(static_cast<int>(i) + 1);
    }
    return found;
}

class DamagedConfigProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        for (const char* f : {"TARVO.CFD", "TARVO1.CFD", "TARVO.DFN", "TARVO.DFB"})
            DeleteFileA((dir_ + f).c_str());
    }
    // Waits for the program's message box with the title, keeps a picture of it when asked,
    // answers it and returns its text ("" when none came).
    std::string Answer(const Program& tarvo, const char* title, int answer, const char* shot) {
        HWND box = nullptr;
        winharness::PumpUntil(
            [&] { return (box = FindProcessWindow(tarvo.pi.dwProcessId, "#32770", title)); },
            START_BUDGET_MS);
        EXPECT_NE(box, nullptr) << "no box titled " << title;
        if (!box) return "";
        std::string text = Text(GetDlgItem(box, 0xFFFF));
        if (shot) ShellShot(box, shot);
        PostMessageA(box, WM_COMMAND, answer, 0);
        return text;
    }
    // Starts TARVO on the damaged file: the problem box comes up before the main window shows.
    // Returns the box's text; the box is answered and the main window waited for.
    std::string StartDamaged(Program& tarvo, HWND* main, const char* shot) {
        EXPECT_TRUE(tarvo.Start("-f \"" + dir_.substr(0, dir_.size() - 1) + "\""));
        std::string text = Answer(tarvo, "Operation Error", IDOK, shot);
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                return (*main = FindProcessWindow(tarvo.pi.dwProcessId, "TARVO", nullptr)) !=
                       nullptr;
            },
            START_BUDGET_MS));
        return text;
    }
    // Closes the program and answers the question before the file is replaced; its text.
    std::string CloseAnswering(Program& tarvo, HWND main, int answer, const char* shot) {
        PostMessageA(main, WM_CLOSE, 0, 0);
        std::string text = Answer(tarvo, "Confirmation", answer, shot);
        EXPECT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
        return text;
    }
};

TEST_F(DamagedConfigProgram, NoLocationIsLostWithOrWithoutConsent) {
    // The demo configuration, saved by the program with two lists open: two saved dialogs
    // ("PDG:" sections named "#") before the three locations.
    ShellWriteFile(dir_ + "TARVO.CFG", ShellReadFile(JxtWinPath(TARVO_DEMO_CONFIG)));
    {
        Program tarvo;
        HWND main = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        ASSERT_TRUE(tree.Ok());
        for (int command : {534, 536}) {
            ASSERT_TRUE(winharness::PumpUntil(
                [&] {
                    return tree.Select({"Demo", "Demo QM1 (local)"}) ||
                           tree.Select({"Demo QM1 (local)"});
                },
                WINDOW_BUDGET_MS));
            PostMessageA(main, WM_COMMAND, command, 0);
        }
        ASSERT_TRUE(winharness::PumpUntil(
            [&] {
                return FindDialog(tarvo.pi.dwProcessId, "Queue List") &&
                       FindDialog(tarvo.pi.dwProcessId, "Channel List");
            },
            WINDOW_BUDGET_MS));
        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    }
    const std::string saved = ShellReadFile(dir_ + "TARVO.CFG");
    const std::string backup = ShellReadFile(dir_ + "TARVO.BAK");
    size_t desc = saved.rfind("desc=\"#\"");
    ASSERT_NE(desc, std::string::npos) << saved;
    ASSERT_NE(saved.find("desc=\"#\""), desc) << "two saved dialogs" << saved;
    for (const char* qm : {"QM:QM1 ", "QM:QM2 ", "QM:QMZ1 "})
        ASSERT_NE(saved.find(qm), std::string::npos) << qm << saved;

    // The closing quote of the last saved dialog's name removed.
    std::string damaged = saved;
    damaged.erase(desc + 7, 1);
    ShellWriteFile(dir_ + "TARVO.CFG", damaged);
    const int quoteLine =
        static_cast<int>(std::count(damaged.begin(), damaged.begin() + desc, '\n')) + 1;
    std::vector<int> sections = SectionLines(damaged);
    int after = 0;
    for (int line : sections)
        after += line > quoteLine;
    const std::string lost = std::to_string(after) + " of " + std::to_string(sections.size()) +
                             " sections after line " + std::to_string(quoteLine) +
                             " were not read.";
    const std::string question =
        "The configuration file '" + dir_ +
        "TARVO.CFG' could not be read whole. Save the settings as they are now and keep the file "
        "as read in '" +
        dir_ + "TARVO.CFD'?";

    // Without consent the file stays as it was, byte for byte, and so does the backup.
    {
        Program tarvo;
        HWND main = nullptr;
        std::string shown = StartDamaged(tarvo, &main, "damaged-config");
        EXPECT_EQ(shown.rfind("Problems reading file '" + dir_ + "TARVO.CFG'", 0), 0u) << shown;
        EXPECT_NE(shown.find("line " + std::to_string(quoteLine) +
                             ", PDG:, key 'desc': a quoted value begun here runs on into the "
                             "section 'QM:' of line "),
                  std::string::npos)
            << shown;
        ASSERT_GT(shown.size(), lost.size());
        EXPECT_EQ(shown.substr(shown.size() - lost.size() - 1), "\n" + lost) << shown;
        // As the lexer's rules say, no location was read.
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        ASSERT_TRUE(tree.Ok());
        EXPECT_TRUE(tree.Find({"Demo QM1 (local)"}).text.empty());
        EXPECT_TRUE(tree.Find({"Demo", "Demo QM1 (local)"}).text.empty());
        EXPECT_EQ(CloseAnswering(tarvo, main, IDNO, nullptr), question);
    }
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.CFG"), damaged);
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.BAK"), backup);
    EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFD"));
    EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFN"));

    // With consent the file as read is kept beside the new one; the good backup stays.
    {
        Program tarvo;
        HWND main = nullptr;
        std::string shown = StartDamaged(tarvo, &main, nullptr);
        EXPECT_NE(shown.find(lost), std::string::npos) << shown;
        EXPECT_EQ(CloseAnswering(tarvo, main, IDYES, "damaged-question"), question);
    }
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.CFD"), damaged);
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.BAK"), backup);
    std::string written = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(written.find("AP:"), std::string::npos) << written;
    EXPECT_FALSE(ShellFileExists(dir_ + "TARVO.CFN"));
    for (const std::string& kept : {ShellReadFile(dir_ + "TARVO.CFD"), backup})
        for (const char* qm : {"QM:QM1 ", "QM:QM2 ", "QM:QMZ1 "})
            EXPECT_NE(kept.find(qm), std::string::npos) << qm << " lost";
}

// A damaged configuration (a saved dialog's name lost its closing quote, so no location is
// read) beside a TARVO.DFN of three locations: answered "No", the file is kept, and so is every
// section of the definition file, though this run held none of its locations.
TEST_F(DamagedConfigProgram, TheDefinitionsOfLocationsNotReadAreKept) {
    const std::string damaged =
        "AP:\nver=702\nmitems=12\n\n"
        "PDG: \n  type=2 \n  qm=\"QM1\"\n  desc=\"#\n  sav s_x=10\n\n"
        "QM:QM1 \"Demo QM1 (local)\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n\n"
        "QM:QM2 \"Demo QM2 (local)\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n\n"
        "QM:QMZ1 \"Demo QMZ1 (client)\" 1 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\n";
    const std::string definitions =
        "QMG:QM1 TARVO\n  ot  =1700000000\n  dlq =\"DEAD.Q\"\nQL:APP.IN \n  desc=\"Orders\"\n"
        "  maxd=5000\nQR:TO.QM2 \n  rqm =\"QM2\"\n  rq  =\"APP.IN\"\nCSN:QM1.TO.QM2 \n"
        "  tq  =\"QM2\"\n"
        "QMG:QM2 TARVO\nQL:APP.IN \nCRC:QM1.TO.QM2 \nPRC:START.APP \n  app=\"start.exe\"\n"
        "QMG:QMZ1 TARVO\nQA:ALIAS.IN \n  bq  =\"APP.IN\"\nNL:CLUSTERS \n  names = \"A\",\n"
        "          \"B\"\nTP:PRICES \n  str=\"price/fruit\"\n";
    ShellWriteFile(dir_ + "TARVO.CFG", damaged);
    ShellWriteFile(dir_ + "TARVO.DFN", definitions);
    {
        Program tarvo;
        HWND main = nullptr;
        std::string shown = StartDamaged(tarvo, &main, nullptr);
        EXPECT_NE(shown.find("key 'desc': a quoted value begun here runs on"), std::string::npos)
            << shown;
        RemoteTree tree(tarvo.pi.dwProcessId, GetDlgItem(main, 10));
        ASSERT_TRUE(tree.Ok());
        EXPECT_TRUE(tree.Read().empty()) << "no location was read";
        CloseAnswering(tarvo, main, IDNO, nullptr);
    }
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.CFG"), damaged);
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.DFN"), definitions);
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.DFB"), definitions);
    // And so run after run.
    {
        Program tarvo;
        HWND main = nullptr;
        StartDamaged(tarvo, &main, nullptr);
        CloseAnswering(tarvo, main, IDNO, nullptr);
    }
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.DFN"), definitions);
    EXPECT_EQ(ShellReadFile(dir_ + "TARVO.DFB"), definitions);
}

} // namespace
