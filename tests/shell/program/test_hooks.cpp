// The shell's wiring of the lower parts: once ShellInstallHooks has run, no member of any table
// the lower parts publish is left at its default (a forgotten member would be a silent no-op
// in the program).
#include "accesshooks.h"
#include "apiex.h"
#include "dlghooks.h"
#include "fapparse.h"
#include "httpserve.h"
#include "nethooks.h"
#include "shell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The members of a table (every one a pointer) that still hold their default.
template <class Table>
std::vector<size_t> MembersLeftAtDefault(const Table& installed, const Table& defaults) {
    static_assert(sizeof(Table) % sizeof(void*) == 0, "a table holds pointers only");
    std::vector<size_t> left;
    const auto* a = reinterpret_cast<const unsigned char*>(&installed);
    const auto* b = reinterpret_cast<const unsigned char*>(&defaults);
    for (size_t i = 0; i < sizeof(Table) / sizeof(void*); i++)
        if (memcmp(a + i * sizeof(void*), b + i * sizeof(void*), sizeof(void*)) == 0)
            left.push_back(i);
    return left;
}

struct TableCheck {
    const char* name;
    std::vector<size_t> left; // the positions of the members left at their default
};

std::string Positions(const std::vector<size_t>& left) {
    std::string text;
    for (size_t i : left)
        text += (text.empty() ? "" : ", ") + std::to_string(i);
    return text;
}

TEST(ShellHooks, EveryMemberInstalled) {
    ShellInstallHooks();
    const TableCheck tables[] = {
        {"AccessShell", MembersLeftAtDefault(AccessShell, AccessShellHooksDefaults())},
        {"AccessNetwork", MembersLeftAtDefault(AccessNetwork, AccessNetworkHooksDefaults())},
        {"AccessDialogTables",
         MembersLeftAtDefault(AccessDialogTables, AccessDialogTableHooksDefaults())},
        {"AccessDialogCommands",
         MembersLeftAtDefault(AccessDialogCommands, AccessDialogCommandHooksDefaults())},
        {"AccessDialogReplies",
         MembersLeftAtDefault(AccessDialogReplies, AccessDialogReplyHooksDefaults())},
        {"AccessDialogWindows",
         MembersLeftAtDefault(AccessDialogWindows, AccessDialogWindowHooksDefaults())},
        {"AccessTools", MembersLeftAtDefault(AccessTools, AccessToolHooksDefaults())},
        {"FapLookups", MembersLeftAtDefault(FapLookups, FapLookupHooksDefaults())},
        {"DialogShell", MembersLeftAtDefault(DialogShell, DialogShellHooksDefaults())},
        {"DialogTools", MembersLeftAtDefault(DialogTools, DialogToolHooksDefaults())},
        {"NetShell", MembersLeftAtDefault(NetShell, NetShellHooksDefaults())},
    };
    for (const TableCheck& t : tables)
        EXPECT_TRUE(t.left.empty())
            << t.name << ": members left at their default (by position): " << Positions(t.left);
    EXPECT_EQ(ApiExDoubleClickBrowses, &DoubleClickBrowses) << "ApiExDoubleClickBrowses";
    EXPECT_EQ(HttpDebugLine, &DebugAddLine) << "HttpDebugLine";
}

} // namespace
