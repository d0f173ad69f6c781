// The directory file's lines, queue manager names and connection names.
#include <gtest/gtest.h>

#include "jxwdir.h"

namespace {

TEST(JxWireDirectory, LinesRoundTripAndMalformedOnesAreSkipped) {
    std::string text = "QM1\t127.0.0.1\t17401\t100\t11\t710\tDX\n"
                       "broken line\n"
                       "QM2\t127.0.0.1\t99999\t101\t3\t710\tX\n" // port out of range
                       "QM/3\t127.0.0.1\t17403\t102\t1\t710\t\r\n"
                       "Q M\t127.0.0.1\t1\t1\t1\t1\t\n"; // invalid name
    std::vector<JXWDirEntry> e = JXWParseDirectory(text);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].qmName, "QM1");
    EXPECT_TRUE(e[0].IsDefault());
    EXPECT_TRUE(e[0].AcceptsServerBinding());
    EXPECT_EQ(e[1].qmName, "QM/3");
    EXPECT_FALSE(e[1].IsDefault());
    EXPECT_EQ(JXWParseDirectory(JXWFormatDirectory(e)).size(), 2u);
}

// Every number of a line is a plain decimal that fits: one that would wrap, or carries a sign
// or blanks, makes the line unreadable rather than another number.
TEST(JxWireDirectory, NumbersThatWouldWrapOrAreNotPlainDecimalsSkipTheLine) {
    struct {
        const char* port;
        const char* pid;
        bool kept;
    } rows[] = {
        {"17401", "100", true},
        {"4294967376", "100", false}, // 2^32 + 80 would read as port 80
        {"17401", "4294967396", false},
        {"17401", "2147483647", true},
        {"17401", "2147483648", false},
        {"17401", "99999999999", false},
        {"+17401", "100", false},
        {" 17401", "100", false},
        {"17401", "-100", false},
        {"0x50", "100", false},
        {"", "100", false},
    };
    for (const auto& r : rows) {
        std::string line =
            std::string("QM1\tlocalhost\t") + r.port + "\t" + r.pid + "\t11\t710\tD\n";
        std::vector<JXWDirEntry> e = JXWParseDirectory(line);
        EXPECT_EQ(e.size(), r.kept ? 1u : 0u) << r.port << " " << r.pid;
        if (r.kept && !e.empty()) {
            EXPECT_EQ(JXWParseDirectory(JXWFormatDirectory(e)).size(), 1u);
        }
    }
    std::string host;
    int port = 0;
    EXPECT_FALSE(JXWParseConnName("host(4294967376)", &host, &port));
}

TEST(JxWireDirectory, NamesAndConnectionNames) {
    EXPECT_TRUE(JXWValidQmName("QM.A_1/%"));
    EXPECT_FALSE(JXWValidQmName(""));
    EXPECT_FALSE(JXWValidQmName(std::string(49, 'A')));
    EXPECT_FALSE(JXWValidQmName("QM 1"));
    EXPECT_EQ(JXWDiskName("A/B%C"), "A%2FB%25C");
    struct {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } rows[] = {
        {"localhost(1414)", true, "localhost", 1414},
        {" host ( 7 ) ", true, "host", 7},
        {"host", true, "host", JXW_DEFAULT_PORT},
        {"host(0)", false, "", 0},
        {"host(70000)", false, "", 0},
        {"(1414)", false, "", 0},
        {"host(14x)", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& r : rows) {
        std::string host;
        int port = 0;
        EXPECT_EQ(JXWParseConnName(r.text, &host, &port), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(host, r.host);
            EXPECT_EQ(port, r.port);
        }
    }
}

// Names as words of a text file: name characters stay, anything else becomes %XX, and each
// comes back as it was.
TEST(JxWireDirectory, NamesAreEscapedAsWordsAndComeBack) {
    struct {
        std::string name;
        std::string word;
    } rows[] = {
        {"QM1.TO.QM2", "QM1.TO.QM2"},
        {"A/B_c.9", "A/B_c.9"},
        {"TO QM2", "TO%20QM2"},
        {"50%", "50%25"},
        {std::string("a\nb\tc\0d", 7), "a%0Ab%09c%00d"},
        {"\xff", "%FF"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(JXWEscapeName(r.name), r.word);
        EXPECT_EQ(JXWUnescapeName(r.word), r.name);
    }
    // A '%' that does not begin two hex digits is itself.
    EXPECT_EQ(JXWUnescapeName("A%G1%4"), "A%G1%4");
    EXPECT_TRUE(JXWValidName("TO.QM2", 20));
    EXPECT_FALSE(JXWValidName("TO QM2", 20));
    EXPECT_FALSE(JXWValidName(std::string(21, 'C'), 20));
}

} // namespace
