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

} // namespace
