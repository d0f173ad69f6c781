// The network window's search as a table: what each text compiles to (its status line), and
// which names the compiled search then selects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csmem.h"
#include "netint.h"
#include "textutil.h"

namespace {

// A row is one text with the two switches it is compiled under. The loop compiles it, compares
// result and status, then tries each name of the two lists. An empty list means that direction is
// not checked for the row.
struct SearchCase {
    const char* text;
    bool wildcard;
    bool caseSensitive;
    int result;
    // Null where only the beginning of the status is compared, as for "<qq> PAY". Otherwise the
    // whole text must match, runs of spaces included.
    const char* status;
    std::vector<std::string> selected; // queue names it selects (category Queue, kind Name)
    std::vector<std::string> passed;   // and those it does not
};

TEST(NetSearch, TextsCompileToTheirStatusAndSelectTheirNames) {
    // With wildcards on, each word of a comma list gets its own stars and one match is enough:
    // "PAY,DUE" becomes *PAY*,*DUE* and selects both A.PAY and DUE.B. Quotes keep a word bare, so
    // "PAY" in quotes does not select XPAY.
    const SearchCase cases[] = {
        {"", true, false, NSR_OK, "", {"PAY", "ANY"}, {}},
        {"<q> PAY", true, false, NSR_OK, "Search :*PAY*    Objects: Queue", {"PAY", "XPAYX", "pay"}, {"PA"}},
        {"PAY,DUE", true, false, NSR_OK, "Search :*PAY*,*DUE*", {"A.PAY", "DUE.B"}, {"PA"}},
        {"\"PAY\"", true, false, NSR_OK, "Search :PAY", {"PAY"}, {"PAYX", "XPAY"}},
        {"PAY*", true, false, NSR_OK, "Search :*PAY*", {"PAYX"}, {"XPA"}},
        {"**PAY", true, false, NSR_OK, "Search :*PAY*", {"XPAY"}, {}},
        {"PAY", false, false, NSR_OK, "Search :PAY", {"PAY"}, {"PAYX"}},
        {"PAY", true, true, NSR_OK, "Search (c):*PAY*", {"PAY"}, {"pay"}},
        {"<c,ds> X", true, false, NSR_OK, "Search :*X*    Objects: Channel    Field: Description", {}, {"X"}},
        {"<Queue nm> X", true, false, NSR_OK, "Search :*X*    Objects: Queue    Field: Name", {"X"}, {}},
        {"<chl,cl,t,m,nl,prc> X", true, false, NSR_OK,
         "Search :*X*    Objects: Channel,Cluster,Topic,Qmgr,Namelist,Process", {}, {"X"}},
        {"<app ts ref> X", true, false, NSR_OK, "Search :*X*    Field: Application,TopicStr,Reference", {}, {"X"}},
        {"<q", true, false, NSR_OK, "", {"ANY"}, {}}, // qualifiers alone: no search
        {"<x> PAY", true, false, NSR_QUALIFIER,
         "Unrecognised Qualifier: Channel[c,chl],Queue[q],Process[prc],Qmgr[m],Namelist[nl],"
         "Cluster[cl],Topic[t],Description[desc,ds],Name[nm],Application[App],TopicStr[ts],"
         "Reference[ref]",
         {}, {}},
        {"<qq> PAY", true, false, NSR_QUALIFIER, nullptr, {}, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text);
        NetSearch* search = nullptr;
        char status[600];
        EXPECT_EQ(VerifySearchCompile(c.text, c.wildcard, c.caseSensitive, &search, status,
                                      sizeof(status)),
                  c.result);
        if (c.status) {
            EXPECT_EQ(std::string(status), c.status);
        } else {
            EXPECT_EQ(std::string(status).rfind("Unrecognised Qualifier: ", 0), 0u) << status;
        }
        // Whether case counts is settled by the matcher passed in at selection, so it has to
        // follow the same switch as the compile.
        NetMatcher matcher = c.caseSensitive ? UtilMatchWild : UtilMatchWildNoCase;
        for (const std::string& name : c.selected) {
            // The name is always offered as a queue's name. That is why "<c,ds> X" must pass over
            // a queue called X although the pattern itself would match.
            NetSearchName n = {NSK_NAME, name.c_str(), -1};
            EXPECT_TRUE(VerifySearchSelects(search, matcher, NSC_QUEUE, &n, 1)) << name;
        }
        for (const std::string& name : c.passed) {
            NetSearchName n = {NSK_NAME, name.c_str(), -1};
            EXPECT_FALSE(VerifySearchSelects(search, matcher, NSC_QUEUE, &n, 1)) << name;
        }
        // The block belongs to the caller, and a row may end without one.
        if (search) CSFreeMem(search);
    }
}

TEST(NetSearch, APatternIsCutTo255CharactersAndAFailedSearchIsNoBlock) {
    // The word is longer than the limit, and wildcards are off so that no added stars take up room
    // in the pattern.
    std::string longWord(300, 'A');
    NetSearch* search = nullptr;
    char status[1000];
    ASSERT_EQ(VerifySearchCompile(longWord.c_str(), false, false, &search, status, sizeof(status)),
              NSR_OK);
    ASSERT_NE(search, nullptr);
    // A pattern is stored as a length byte, its characters and a zero byte. With 255 characters
    // the zero stands at index 256.
    EXPECT_EQ(search->patterns[0], NET_PATTERN_MAX);
    EXPECT_EQ(search->patterns[1 + NET_PATTERN_MAX], 0);
    CSFreeMem(search);
    // Counted after the first search is freed, so a block left by the failing compile would show
    // as a difference.
    int32_t blocks = CSGetMemStats().liveBlocks;
    EXPECT_EQ(VerifySearchCompile("<zz> A", true, false, &search, status, sizeof(status)),
              NSR_QUALIFIER);
    // Before the call the pointer still held the address of the freed block, so null here shows
    // that a failing compile clears it.
    EXPECT_EQ(search, nullptr);
    EXPECT_EQ(CSGetMemStats().liveBlocks, blocks);
}

} // namespace
