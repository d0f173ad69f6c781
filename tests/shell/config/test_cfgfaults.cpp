// Malformed configuration files (each gives a clear message and loses nothing read before
// it, nor the rest of the file where the rest can be understood) and writes that fail: the
// previous file stays in place and readable, and the error reaches the caller.
#include "cfgfakes.h"
#include "cfgtest.h"
#include "cs.h"
#include "test_helpers.h"

#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class Faults : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = FakeReset("faults"); }
    void TearDown() override {
        FakeFreeAll();
        CfgOpenNewFile = savedOpen_;
    }
    void Load(const std::string& text) {
        WriteTextFile(ConfigPath, text);
        FakeFreeAll();
        FakeSavedDialogs.clear();
        ReadConfigFile(0);
        ReadProfile(0);
    }
    std::string History(const char* qm) {
        Location* l = FindLocation(qm, "TARVO");
        std::string all;
        if (!l) return "(no location)";
        for (CSListNode* n = l->scriptHistory.first; n; n = n->next)
            all += std::string(static_cast<char*>(CSListData(n))) + "|";
        return all;
    }
    std::string dir_;
    FILE* (*savedOpen_)(const char*) = CfgOpenNewFile;
};

// The defect goes into the profile (P) or the first location (L) of a file whose other parts
// must all survive.
std::string FileWith(const std::string& profileDefect, const std::string& locationDefect,
                     bool tail = true) {
    std::string text = "AP:\nmitems=9\n" + profileDefect +
                       "\nOBQ:\n\"KEEP.PROFILE\"\n\n"
                       "QM:QMA \"A\" 0 0\nrq=R\n" +
                       locationDefect + "\nJXS:\n\"keep a\"\n";
    if (tail) text += "\nQM:QMZ \"Z\" 0 0\nrq=Z\nJXS:\n\"keep z\"\n";
    return text;
}

TEST_F(Faults, MalformedInputsGiveAMessageAndLoseNothingElse) {
    std::string longWord(1200, 'w');
    std::string longString = "\"" + std::string(700, 'a') + "~\"" + std::string(900, 'b') + "\"";
    struct Row {
        const char* name;
        std::string text;
        const char* message;
    } rows[] = {
        {"over-long word", FileWith(longWord + "=1", ""), "longer than 1000 characters was split"},
        {"over-long string in the profile", FileWith("tf1=" + longString, ""),
         "a quoted string of 1601 characters was cut to 1000"},
        {"over-long string in a location", FileWith("", "cmdok=" + longString),
         "a quoted string of 1601 characters was cut to 1000"},
        {"value longer than its field", FileWith("", "grp=\"" + std::string(60, 'g') + "\""),
         "key 'grp': the value of 60 characters was cut to 48"},
        {"bad numbers", FileWith("", "retryint=abc discint=99999999999"), "'abc' is not a number"},
        {"number out of range", FileWith("", "discint=99999999999"), "is out of range"},
        {"bad hexadecimal", FileWith("po=XYZ", ""), "'XYZ' is not a hexadecimal number"},
        {"value missing before a tag", FileWith("", "retryint=\nCLN:\n 3501=\"C\""),
         "the value is missing before 'CLN:'"},
        {"rectangle with two numbers", FileWith("dlgadd=1 2 mitems=9", ""),
         "only 2 of the four numbers are given"},
        {"huge list count", FileWith("", "CLN:\n 3510=1000000000\n\"X1\"\n\"X2\"\n 3501=\"C\""),
         "1000000000 items are more than the 1000 a list keeps"},
        {"list shorter than its count", FileWith("", "CLN:\n 3510=5\n\"X1\"\n 3501=\"C\""),
         "the list has 1 of its 5 items"},
        {"huge column count", FileWith("", "DLG:\"Queue List\"\nLST: 99999999 3 1 20 4"),
         "99999999 columns are more than the 6 the dialog kind has"},
        {"negative column count", FileWith("", "DLG:\"Queue List\"\nLST: -5 3 1"),
         "the column count is missing or not a number"},
        {"unknown dialog kind",
         FileWith("", "DLG:\"No Such Kind\"\nrefresh=5\nLST: 1 3 1\nFLT:\n\"f\""),
         "'No Such Kind' names no dialog kind"},
        {"a second section for one dialog kind",
         FileWith("", "DLG:\"Queue List\"\nLST: 1 3 1\nDLG:\"Queue List\"\nrefresh=5\nLST: 1 20 1\n"
                      "FLT:\n\"x\""),
         "a second section for 'Queue List' was passed over"},
        {"unknown default list kind", FileWith("GDG:\"Gone Kind\"\nLST: 1 3 1", ""),
         "'Gone Kind' names no list dialog kind"},
        {"unknown profile section", FileWith("ABC:\n\"stuff\" more", ""),
         "the section 'ABC:' is not known"},
        {"column list without its dialog", FileWith("", "LST: 2 3 1 20 4"),
         "the section 'LST:' is out of place"},
        {"event without type", FileWith("", "EVQ:\"EQ\"\nEV: log\nflt=\"x\""),
         "the event type or priority is missing"},
        {"event queue without name", FileWith("", "EVQ: auto\nEV: 1 2"),
         "the event queue name is missing"},
        {"prb list without its end", FileWith("prb=1 2 mitems=9", ""), "does not end with -1"},
        {"colour out of range", FileWith("clr77=5", ""), "there is no colour 77"},
        {"filter without quotes", FileWith("FLK:\n n =f1\n v =word\n n =f2\n v =\"ok\"", ""),
         "the definition is not a quoted string"},
        {"usage group cut short", FileWith("MNU:\n(534 1) (536 5 6)", ""),
         "a usage group is incomplete"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        BoxWatcher boxes;
        Load(r.text);
        std::string shown = boxes.allTexts();
        EXPECT_NE(shown.find(r.message), std::string::npos) << shown;
        EXPECT_NE(shown.find("Problems reading file '" + std::string(ConfigPath) + "'"),
                  std::string::npos);
        EXPECT_EQ(Profile.mitems, 9);
        EXPECT_EQ(Profile.recentValues[0].count, 1);
        EXPECT_EQ(History("QMA"), "keep a|");
        EXPECT_EQ(History("QMZ"), "keep z|");
    }
}

TEST_F(Faults, TruncatedFilesKeepWhatWasRead) {
    struct Row {
        const char* name;
        std::string text;
        const char* message;
    } rows[] = {
        {"inside a quoted string", FileWith("", "", false) + "QM:QMZ \"Z\" 0 0\nJXS:\n\"keep z",
         "has no closing quote"},
        {"inside a column list",
         FileWith("", "", false) +
             "QM:QMZ \"Z\" 0 0\nJXS:\n\"keep z\"\nDLG:\"Queue List\"\nLST: 4 3 1 20",
         "the column list ends before its count"},
        {"after a key",
         FileWith("", "", false) + "QM:QMZ \"Z\" 0 0\nJXS:\n\"keep z\"\nEVQ:\"E\"\nEV: 5 1\nflt=",
         ""},
        {"inside a list value",
         FileWith("", "", false) + "QM:QMZ \"Z\" 0 0\nJXS:\n\"keep z\"\nCLN:\n 3510=3\n\"X\"",
         "the list has 1 of its 3 items"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        BoxWatcher boxes;
        Load(r.text);
        EXPECT_NE(boxes.allTexts().find(r.message), std::string::npos) << boxes.allTexts();
        EXPECT_EQ(History("QMA"), "keep a|");
        EXPECT_EQ(History("QMZ"), "keep z|");
    }
}

// ---------------------------------------------------------------------------------------------
// A file that could not be read whole

// A saved file as the program writes it: two saved dialogs before three locations.
const char* const SavedFile = "AP:\n"                                   // 1
                              "ver=702\n"                               // 2
                              "monitor alarm confirms savpos savsize\n" // 3
                              "mitems=12\n"                             // 4
                              "\n"                                      // 5
                              "PDG: \n"                                 // 6
                              "  type=2 \n"                             // 7
                              "  qm=\"QM1\"\n"                          // 8
                              "  desc=\"#\"\n"                          // 9
                              "  sav s_x=10 s_y=20 s_cx=500 s_cy=300\n" // 10
                              "\n"                                      // 11
                              "PDG: \n"                                 // 12
                              "  type=3 \n"                             // 13
                              "  qm=\"QM1\"\n"                          // 14
                              "  desc=\"#\"\n"                          // 15
                              "  sav s_x=30 s_y=40 s_cx=500 s_cy=300\n" // 16
                              "\n"                                      // 17
                              "QM:QM1 \"Demo QM1 (local)\" 11 710\n"    // 18
                              "rq=SYSTEM.DEFAULT.MODEL.QUEUE\n"         // 19
                              "grp=\"Demo\"\n"                          // 20
                              "auto alarm\n"                            // 21
                              "\n"                                      // 22
                              "QM:QM2 \"Demo QM2 (local)\" 3 710\n"     // 23
                              "rq=SYSTEM.DEFAULT.MODEL.QUEUE\n"         // 24
                              "grp=\"Demo\"\n"                          // 25
                              "auto\n"                                  // 26
                              "\n"                                      // 27
                              "QM:QMZ1 \"Demo QMZ1 (client)\" 1 710\n"  // 28
                              "rq=SYSTEM.DEFAULT.MODEL.QUEUE\n"         // 29
                              "grp=\"Demo\"\n"                          // 30
                              "auto client xrs\n";                      // 31

// The same with the closing quote of the last "desc=" removed: every later quote pairs wrongly
// and, as the lexer's rules say, no "QM:" section is seen.
std::string DamagedFile() {
    std::string text = SavedFile;
    size_t at = text.rfind("desc=\"#\"");
    text.erase(at + 7, 1);
    return text;
}

// Reads the file as start-up does: the locations, then the profile, one message for both.
void LoadAtStartUp(const std::string& text) {
    WriteTextFile(ConfigPath, text);
    FakeFreeAll();
    FakeSavedDialogs.clear();
    ConfigProblemsWithProfile = true;
    ReadConfigFile(1);
    ConfigProblemsWithProfile = false;
    ReadProfile(0);
}

TEST_F(Faults, AFileNotReadWholeSaysWhereAndHowMuchAndIsMarkedDamaged) {
    struct Row {
        const char* name;
        std::string text;
        size_t locations;
        std::vector<std::string> shown; // parts of the one message, in order; none: no message
    } rows[] = {
        {"read whole", SavedFile, 3, {}},
        {"the closing quote of a saved dialog's name missing",
         DamagedFile(),
         0,
         {"Problems reading file '" + std::string(ConfigPath) + "'",
          "line 15, ", // where the quote began, in the profile
          "a quoted value begun here runs on into the section 'QM:' of line 18; its closing "
          "quote may be missing",
          "\n\n3 of 5 sections after line 15 were not read."}},
        {"the closing quote of a location's value missing",
         std::string(SavedFile).replace(std::string(SavedFile).find("grp=\"Demo\"") + 9, 1, ""),
         1,
         {"line 20, QM:QM1, key 'grp': a quoted value begun here runs on into the section 'QM:' "
          "of line 23",
          "\n\n2 of 5 sections after line 20 were not read."}},
        {"no line begins with AP:",
         std::string(SavedFile).replace(0, 4, "; no profile line\n"),
         0,
         {"line 1: no line begins with 'AP:', so nothing of the file was read",
          "\n\n5 of 5 sections were not read."}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        BoxWatcher boxes;
        LoadAtStartUp(r.text);
        EXPECT_EQ(CSTreeCount(LocationTree), r.locations);
        EXPECT_EQ((ProgramState & PROGRAM_CONFIG_DAMAGED) != 0, !r.shown.empty());
        std::vector<std::string> texts = boxes.texts();
        ASSERT_EQ(texts.size(), r.shown.empty() ? 0u : 1u);
        size_t at = 0;
        for (const std::string& part : r.shown) {
            size_t found = texts[0].find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\nin\n" << texts[0];
            if (found != std::string::npos) at = found + part.size();
        }
    }
}

// Saving over a file that was not read whole: the operator is asked; without consent the file
// stays byte for byte, with consent it is kept as read beside the new one, and the backup is
// never replaced by it.
class DamagedFile_ : public Faults {
  protected:
    void SetUp() override {
        Faults::SetUp();
        WriteTextFile(dir_ + "TARVO.BAK", SavedFile); // a good backup
        BoxWatcher problems;
        LoadAtStartUp(DamagedFile());
        ASSERT_EQ(problems.texts().size(), 1u);
    }
    std::string Question(const std::string& kept) {
        return "The configuration file '" + std::string(ConfigPath) +
               "' could not be read whole. Save the settings as they are now and keep the file "
               "as read in '" +
               dir_ + kept + "'?";
    }
};

TEST_F(DamagedFile_, WithoutConsentTheFileStaysAsItIsRunAfterRun) {
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        BoxWatcher question("Confirmation", IDNO);
        EXPECT_EQ(WriteConfigFile(), 0) << "declining is no error: the program ends";
        ASSERT_EQ(question.texts().size(), 1u);
        EXPECT_EQ(question.texts()[0], Question("TARVO.CFD"));
        EXPECT_EQ(ReadTextFile(ConfigPath), DamagedFile());
        EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), SavedFile);
        EXPECT_FALSE(FileExists(dir_ + "TARVO.CFN"));
        EXPECT_FALSE(FileExists(dir_ + "TARVO.CFD"));
        BoxWatcher problems;
        LoadAtStartUp(ReadTextFile(ConfigPath)); // the next run
    }
}

TEST_F(DamagedFile_, WithConsentTheFileIsKeptAsReadAndTheBackupStays) {
    BoxWatcher question("Confirmation", IDYES);
    EXPECT_EQ(WriteConfigFile(), 0);
    ASSERT_EQ(question.texts().size(), 1u);
    EXPECT_EQ(question.texts()[0], Question("TARVO.CFD"));
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.CFD"), DamagedFile());
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), SavedFile) << "the good backup is kept";
    std::string written = ReadTextFile(ConfigPath);
    EXPECT_NE(written.find("AP:\n"), std::string::npos);
    EXPECT_FALSE(ProgramState & PROGRAM_CONFIG_DAMAGED);
    // The file saved now reads whole; the next save asks nothing and keeps it as the backup.
    EXPECT_EQ(WriteConfigFile(), 0);
    EXPECT_EQ(question.texts().size(), 1u);
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), written);
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.CFD"), DamagedFile());
}

TEST_F(DamagedFile_, AKeptFileIsNeverReplacedByTheNextOne) {
    WriteTextFile(dir_ + "TARVO.CFD", "kept before\n");
    WriteTextFile(dir_ + "TARVO1.CFD", "kept before that\n");
    BoxWatcher question("Confirmation", IDYES);
    EXPECT_EQ(WriteConfigFile(), 0);
    ASSERT_EQ(question.texts().size(), 1u);
    EXPECT_EQ(question.texts()[0], Question("TARVO2.CFD"));
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO2.CFD"), DamagedFile());
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.CFD"), "kept before\n");
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO1.CFD"), "kept before that\n");
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), SavedFile);
}

// ---------------------------------------------------------------------------------------------
// Writes that fail

// A stream that takes the first bytes it is given and then refuses the rest, as a disk that
// fills up does: a pipe whose reader stops after that many bytes.
struct FailingStream {
    HANDLE reader = nullptr;
    size_t accept = 0;
    size_t taken = 0;
    HANDLE thread = nullptr;
};
FailingStream Failing;

DWORD WINAPI FailingReader(LPVOID) {
    char buffer[256];
    while (Failing.taken < Failing.accept) {
        DWORD want = static_cast<DWORD>(std::min(sizeof(buffer), Failing.accept - Failing.taken));
        DWORD got = 0;
        if (!ReadFile(Failing.reader, buffer, want, &got, nullptr) || got == 0) break;
        Failing.taken += got;
    }
    CloseHandle(Failing.reader);
    return 0;
}

FILE* OpenFailing(const char*) {
    HANDLE writer;
    if (!CreatePipe(&Failing.reader, &writer, nullptr, 512)) return nullptr;
    Failing.taken = 0;
    Failing.thread = CreateThread(nullptr, 0, FailingReader, nullptr, 0, nullptr);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_WRONLY | _O_TEXT);
    return _fdopen(fd, "w");
}

const char* const OldFile =
    "AP:\nmitems=4\n\nQM:OLD \"the old file\" 0 0\nrq=R\nJXS:\n\"old entry\"\n";

class FailedWrites : public Faults {
  protected:
    void SetUp() override {
        Faults::SetUp();
        Load(OldFile);
        WriteTextFile(dir_ + "TARVO.BAK", "an older backup\n");
        // Enough locations that the file is far longer than what the failing stream takes.
        for (int i = 0; i < 40; i++) {
            Location tmpl;
            memset(&tmpl, 0, sizeof(tmpl));
            snprintf(tmpl.qmName, sizeof(tmpl.qmName), "NEW%02d", i);
            strcpy(tmpl.replyQueue, "SYSTEM.DEFAULT.MODEL.QUEUE");
            strcpy(tmpl.cmdOkTemplate, "cmd /c echo a command template that takes some room");
            AddLocation(&tmpl);
        }
        ProgramState = static_cast<uint16_t>(ProgramState | PROGRAM_CONFIG_CHANGED);
    }
    void TearDown() override {
        if (Failing.thread) {
            WaitForSingleObject(Failing.thread, 5000);
            CloseHandle(Failing.thread);
            Failing.thread = nullptr;
        }
        Faults::TearDown();
    }
    // The old file is in place, readable, and the backup untouched (or the given one).
    void ExpectOldFileIntact(const std::string& backup = "an older backup\n") {
        EXPECT_EQ(ReadTextFile(ConfigPath), OldFile);
        EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), backup);
        FakeFreeAll();
        EXPECT_EQ(ReadConfigFile(1), 0);
        EXPECT_EQ(CSTreeCount(LocationTree), 1u);
        EXPECT_EQ(History("OLD"), "old entry|");
    }
};

TEST_F(FailedWrites, FullDiskPartWayLeavesTheOldFile) {
    Failing.accept = 1500;
    CfgOpenNewFile = OpenFailing;
    BoxWatcher boxes("Operation Error", IDOK);
    EXPECT_EQ(WriteConfigFile(), 0); // OK: the caller goes on
    EXPECT_EQ(Failing.taken, 1500u);
    std::string shown = boxes.allTexts();
    EXPECT_NE(shown.find("Can not write to file '" + dir_ + "TARVO.CFN'\n"), std::string::npos)
        << shown;
    EXPECT_GT(shown.size(), std::string("Can not write to file '" + dir_ + "TARVO.CFN'\n\n").size())
        << "the system's reason follows";
    EXPECT_TRUE(ProgramState & PROGRAM_CONFIG_CHANGED);
    EXPECT_FALSE(FileExists(dir_ + "TARVO.CFN"));
    ExpectOldFileIntact();
}

TEST_F(FailedWrites, CancelInTheErrorBoxReachesTheCaller) {
    Failing.accept = 100;
    CfgOpenNewFile = OpenFailing;
    BoxWatcher boxes("Operation Error", IDCANCEL);
    EXPECT_EQ(WriteConfigFile(), 1);
    EXPECT_EQ(boxes.texts().size(), 1u);
    ExpectOldFileIntact();
}

TEST_F(FailedWrites, NewFileThatCannotBeOpened) {
    // A read-only target: a directory stands where the new file goes.
    CreateDirectoryA((dir_ + "TARVO.CFN").c_str(), nullptr);
    BoxWatcher boxes("Operation Error", IDCANCEL);
    EXPECT_EQ(WriteConfigFile(), 1);
    EXPECT_NE(boxes.allTexts().find("Can not open file '" + dir_ + "TARVO.CFN' for writing\n"),
              std::string::npos)
        << boxes.allTexts();
    RemoveDirectoryA((dir_ + "TARVO.CFN").c_str());
    ExpectOldFileIntact();
}

TEST_F(FailedWrites, BusyFilesKeepTheOldFileInPlace) {
    // The backup is made before the new file takes the old one's place: when the old file
    // cannot be replaced, the backup already holds a copy of it.
    const struct {
        const char* held;
        const char* named;
        const char* backup;
    } rows[] = {{"TARVO.CFG", "TARVO.CFG", OldFile},
                {"TARVO.BAK", "TARVO.BAK", "an older backup\n"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.held);
        // Another program has the file open and lets nobody rename or delete it.
        HANDLE h = CreateFileA((dir_ + r.held).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        BoxWatcher boxes("Operation Error", IDOK);
        EXPECT_EQ(WriteConfigFile(), 0);
        CloseHandle(h);
        EXPECT_NE(boxes.allTexts().find("Can not write to file '" + dir_ + r.named + "'\n"),
                  std::string::npos)
            << boxes.allTexts();
        EXPECT_TRUE(FileExists(dir_ + "TARVO.CFN")); // the new file is kept beside it
        ExpectOldFileIntact(r.backup);
        // Put the locations back for the next round.
        SetUp();
    }
}

// At every moment of a save (a save stopped there, by a kill or the power lost, leaves the
// files so) TARVO.CFG names a whole file, the old one or the new, and TARVO.BAK a whole one too.
TEST_F(FailedWrites, AtEveryMomentOfASaveEachNameHoldsAWholeFile) {
    std::vector<FileStepWatch::Moment> moments;
    {
        FileStepWatch watch({ConfigPath, dir_ + "TARVO.BAK"});
        EXPECT_EQ(WriteConfigFile(), 0);
        moments = watch.moments();
    }
    const std::string written = ReadTextFile(ConfigPath);
    ASSERT_NE(written.find("QM:NEW39 "), std::string::npos) << written;
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), OldFile);
    ASSERT_GT(moments.size(), 1u);
    for (const FileStepWatch::Moment& m : moments) {
        SCOPED_TRACE(m.step);
        EXPECT_TRUE(m.held[0] == OldFile || m.held[0] == written) << m.held[0];
        EXPECT_TRUE(m.held[1] == "an older backup\n" || m.held[1] == OldFile) << m.held[1];
    }
}

TEST_F(FailedWrites, CompleteWriteReplacesTheFileAndKeepsTheBackup) {
    EXPECT_EQ(WriteConfigFile(), 0);
    EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), OldFile);
    EXPECT_FALSE(FileExists(dir_ + "TARVO.CFN"));
    FakeFreeAll();
    EXPECT_EQ(ReadConfigFile(1), 0);
    EXPECT_EQ(CSTreeCount(LocationTree), 41u);
}

// A save that would hold no location is not made over a file that holds some (one another
// copy saved while this one ran, or the new file of a save cut short) unless the operator
// removed locations: the file stays, and the box says why.
TEST_F(Faults, NoSaveWithoutLocationsOverAFileThatHoldsSome) {
    const std::string saved = "AP:\nmitems=4\n\nQM:QMA \"A\" 0 0\nrq=R\n";
    const struct {
        const char* name;
        const char* holder;
        bool removed;
    } rows[] = {
        {"a configuration saved meanwhile", "TARVO.CFG", false},
        {"the new file of a save cut short", "TARVO.CFN", false},
        {"the operator removed locations", "TARVO.CFG", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        dir_ = FakeReset("nothing-over");
        ASSERT_EQ(ReadConfigFile(0), 0); // no file: nothing read, the file is made at the end
        WriteTextFile(dir_ + r.holder, saved);
        ConfigLocationsRemoved = r.removed;
        BoxWatcher boxes("Operation Error", IDOK);
        EXPECT_EQ(WriteConfigFile(), 0);
        if (r.removed) {
            EXPECT_TRUE(boxes.texts().empty()) << boxes.allTexts();
            EXPECT_EQ(ReadTextFile(dir_ + "TARVO.BAK"), saved);
            EXPECT_EQ(CfgCountLocations(ConfigPath), 0);
            continue;
        }
        ASSERT_EQ(boxes.texts().size(), 1u) << boxes.allTexts();
        EXPECT_EQ(boxes.texts()[0], "The configuration was not saved: '" + dir_ + r.holder +
                                        "' holds locations that this run did not read, and "
                                        "saving now would lose them.\n");
        EXPECT_EQ(ReadTextFile(dir_ + r.holder), saved);
        EXPECT_EQ(FileExists(ConfigPath), std::string(r.holder) == "TARVO.CFG");
        EXPECT_FALSE(FileExists(dir_ + "TARVO.BAK"));
    }
}

} // namespace
