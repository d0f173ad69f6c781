// The text helpers: fixed-width fields, splitting and hex digits.
#include <gtest/gtest.h>

#include "jxwtext.h"

namespace {

// Checks hex conversion in both directions, then padding, trimming and splitting, each against
// literal results.
TEST(JxWireText, HexDigitsBothWays) {
    const std::string bytes("\x00\x01\x7f\x80\xfe\xff", 6);
    EXPECT_EQ(JXWHex(bytes.data(), bytes.size()), "00017F80FEFF");
    EXPECT_EQ(JXWHex("", 0), "");
    struct Row {
        const char* hex;
        bool ok;
        std::string bytes;
    } rows[] = {
        {"00017F80FEFF", true, bytes},
        {"00017f80feff", true, bytes},
        {"", true, ""},
        {"ABC", false, ""},
        {"0G", false, ""},
        {"-1", false, ""},
        {" 1", false, ""},
        {"1 ", false, ""},
    };
    for (const Row& row : rows) {
        // The marker shows that a refused input leaves the output alone, while the empty input,
        // which is accepted, must clear it.
        std::string out = "unchanged";
        EXPECT_EQ(JXWUnhex(row.hex, &out), row.ok) << row.hex;
        EXPECT_EQ(out, row.ok ? row.bytes : "unchanged") << row.hex;
    }
}

TEST(JxWireText, FieldsAndParts) {
    char field[6];
    JXWPad(field, sizeof field, "AB");
    // Compared by length, since the text fills the field to its end and leaves no room for a
    // terminating zero.
    EXPECT_EQ(std::string(field, 6), "AB    ");
    JXWPad(field, sizeof field, "ABCDEFGH");
    EXPECT_EQ(std::string(field, 6), "ABCDEF");
    EXPECT_EQ(JXWText("AB \t  ", 6), "AB");
    EXPECT_EQ(JXWText(std::string("AB\0CD", 5)), "AB");
    EXPECT_EQ(JXWSplit("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
    // Splitting an empty text still gives one part, itself empty.
    EXPECT_EQ(JXWSplit("", ','), std::vector<std::string>{""});
}

} // namespace
