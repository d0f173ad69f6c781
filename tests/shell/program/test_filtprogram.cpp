// The Filter Manager in TARVO.exe: opened from the main window's menu command, it shows the
// named filters read from TARVO.CFG, adds, updates, refuses a definition that does not compile
// and deletes, and the configuration written when the program closes holds the result.
#include <gtest/gtest.h>

#include <string>

#include "programtest.h"
#include "shellres.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

// Drives the dialog from another process: text and button commands go in as window messages, and
// results are read back from its controls. Every helper looks its control up in manager_, so the
// test must find that window before calling any of them.
class FilterProgram_ : public ProgramFixture {
  protected:
    HWND Control(int id) { return GetDlgItem(manager_, id); }
    void Type(int id, const char* text) {
        // The send waits until the control has taken the text, so a following Press works on it; a
        // program that hangs costs five seconds at most.
        SendMessageTimeoutA(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
    }
    // The command is sent, not posted, so control 103 is read only after the manager has handled
    // it.
    std::string Press(int id) {
        SendMessageTimeoutA(manager_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(Control(id)), SMTO_ABORTIFHUNG, 5000, nullptr);
        return Text(Control(103));
    }
    LRESULT Listed() {
        DWORD_PTR count = 0;
        SendMessageTimeoutA(Control(257), LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
        // The signed cast turns an LB_ERR answer back into -1.
        return static_cast<LRESULT>(count);
    }
    HWND manager_ = nullptr;
};

TEST_F(FilterProgram_, TheManagerEditsTheNamedFiltersKeptInTheConfiguration) {
    ShellWriteFile(dir_ + "TARVO.CFG", "AP:\nver=702\n"
                                       "FLK:\n  n =\"old\"\n  v =\"CURDEPTH = 0\"\n"
                                       "QM:QM1 \"The local one\" 11 710\n"
                                       "rq=SYSTEM.DEFAULT.MODEL.QUEUE\n");
    Program tarvo;
    HWND main = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo, &main));
    // The Filters... command of the menu (Ctrl+F).
    PostMessageA(main, WM_COMMAND, CMD_FILTERS, 0);
    // The menu command was only posted, so the window turns up later; the polling itself stores
    // the handle in manager_.
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            return (manager_ = FindProcessWindow(tarvo.pi.dwProcessId, "DD_DLG_FILTERS",
                                                 nullptr)) != nullptr;
        },
        START_BUDGET_MS));
    EXPECT_EQ(Listed(), 1);
    EXPECT_EQ(Text(Control(258)), "old");
    EXPECT_EQ(Text(Control(259)), "CURDEPTH = 0");

    Type(258, "deep");
    Type(259, "CURDEPTH > 5");
    EXPECT_EQ(Press(131), "Filter definition 'deep' added");
    // The name field still holds "deep", so the same button now updates and the count stays at 2.
    Type(259, "CURDEPTH > 9 & MAXDEPTH > 0");
    EXPECT_EQ(Press(131), "Filter definition 'deep' updated");
    EXPECT_EQ(Listed(), 2);

    Type(258, "oops");
    Type(259, "CURDEPTH > > 1");
    EXPECT_EQ(Press(131), "Syntax error at operator '>'");
    EXPECT_EQ(Listed(), 2) << "a definition that does not compile is not stored";

    // Only the name is retyped: the definition field still holds the refused text, and the
    // deletion goes by name.
    Type(258, "old");
    EXPECT_EQ(Press(260), "Filter 'old' deleted.");
    EXPECT_EQ(Listed(), 1);

    // Leaves neither the deleted name nor the refused text in the fields when OK is pressed.
    Type(258, "deep");
    Type(259, "CURDEPTH > 9 & MAXDEPTH > 0");
    Press(1);
    ASSERT_TRUE(winharness::PumpUntil([&] { return !IsWindow(manager_); }, 10000))
        << "OK closes the manager";

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(tarvo.Ended(CONNECT_BUDGET_MS));
    EXPECT_EQ(tarvo.ExitCode(), 0u);
    std::string written = ShellReadFile(dir_ + "TARVO.CFG");
    EXPECT_NE(written.find("\"deep\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"CURDEPTH > 9 & MAXDEPTH > 0\""), std::string::npos) << written;
    EXPECT_EQ(written.find("\"old\""), std::string::npos) << written;
    // Searched without quotes, unlike "old", so the name may not appear even inside a longer text.
    EXPECT_EQ(written.find("oops"), std::string::npos) << written;
}

} // namespace
