// The formatter's XML output: nesting, special tags, long tags, property folders and the
// diagnostics for XML that is not well formed.
#include "fapcollect.h"
#include "csmem.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Formats short XML texts and compares the complete output as one string, with a newline after
// every line. Each test goes through Xml, which sets up the line info, calls FAPXmlDocument and
// returns the collected text. A test that also needs flags or line counts passes its own
// collector, which keeps its lines until they are cleared. Folder puts a length in front of the
// XML, and folder mode 1 makes the formatter expect it.
std::string Xml(const std::string& text, uint32_t options = 0, int width = 80, int folderMode = 0,
                FapCollector* collector = nullptr) {
    FapCollector own;
    FapCollector* c = collector ? collector : &own;
    FAPLineInfo li = FapLineInfo(options, width);
    li.state.encoding = 2;
    std::vector<uint8_t> data = FapBytes(text);
    FAPXmlDocument(nullptr, FapCollector::Callback, c, data.data(), &li, folderMode,
                   (int32_t)data.size(), data.data());
    return c->Text();
}

// A folder of the properties header: its 4-byte length (least significant byte first), then it.
std::string Folder(const std::string& xml) {
    // The bytes are copied as they lie in memory, so the order needs a little-endian machine.
    // "<usr/>" gets 6, 0, 0, 0.
    uint32_t n = (uint32_t)xml.size();
    std::string length(reinterpret_cast<const char*>(&n), 4);
    return length + xml;
}

// Text sits one level below its element. Blanks and line ends between tags give no lines, and a
// tag that closes itself does not deepen the nesting.
TEST(FapXml, ElementsNestByTwoColumns) {
    EXPECT_EQ(Xml("<a><b>x</b></a>"), "<a>\n  <b>\n    x\n  </b>\n</a>\n");
    EXPECT_EQ(Xml("<?xml version=\"1.0\"?>\n<r>\n  <e k=\"v\"/>\n  <f>1</f>\n</r>\n"),
              "<?xml version=\"1.0\"?>\n<r>\n  <e k=\"v\"/>\n  <f>\n    1\n  </f>\n</r>\n");
}

TEST(FapXml, CommentsCharacterDataAndDeclarationsEndAtTheirOwnClosing) {
    EXPECT_EQ(Xml("<!-- a > b --><r><![CDATA[x > y]]></r>"),
              "<!-- a > b -->\n<r>\n  <![CDATA[x > y]]>\n</r>\n");
    EXPECT_EQ(Xml("<!DOCTYPE n [<!ENTITY e 'v'>]><n/>"), "<!DOCTYPE n [<!ENTITY e 'v'>]>\n<n/>\n");
    // Without its proper closing, the comment ends at the first closing bracket and the next
    // element is formatted as usual.
    EXPECT_EQ(Xml("<!-- no proper end ><r/>"), "<!-- no proper end >\n<r/>\n");
}

TEST(FapXml, DiagnosticsAndTheRestAsText) {
    FapCollector c;
    // The closing tag does not match the open b, so formatting stops there and the rest follows as
    // plain text from column 0. Only the diagnostic is a heading.
    EXPECT_EQ(Xml("<a><b></a>", 0, 80, 0, &c), "<a>\n  <b>\n** XML Badly formed **\n</a>\n");
    EXPECT_EQ(c.lines[2].flags & FAPL_HEADING, FAPL_HEADING);
    EXPECT_EQ(c.lines[3].flags & FAPL_HEADING, 0u);
    EXPECT_EQ(Xml("<a><b>x</b>"), "<a>\n  <b>\n    x\n  </b>\n** XML Incomplete **\n");
    EXPECT_EQ(Xml("<a><b"), "<a>\n** XML Incomplete **\n<b\n");
    EXPECT_EQ(Xml("hello <a/>"), "** Unrecognised XML Format **\nhello <a/>\n");
    EXPECT_EQ(Xml("</a>"), "** XML Badly formed **\n</a>\n");
}

TEST(FapXml, LongTagsSplitIntoNameAttributesAndClosing) {
    std::string value(70, 'v');
    FapCollector c;
    std::string out = Xml("<item name=\"" + value + "\" other=\"x\">t</item>", 0, 60, 0, &c);
    // The indent and name=" take 8 of the 60 columns, which leaves 52 for the value; the other 18
    // go on the next line.
    EXPECT_EQ(out, "<item\n  name=\"" + value.substr(0, 52) + "\n  " + value.substr(52) +
                       "\" other=\"x\"\n>\n  t\n</item>\n");
    EXPECT_EQ(c.lines[0].flags & FAPL_HEADING, FAPL_HEADING);
}

TEST(FapXml, ContentIsCutAfterTheLastBlankOutsideQuotes) {
    // After the indent 30 columns remain. The last blank outside quotes within them is the 26th
    // character, and it stays at the end of its line.
    EXPECT_EQ(Xml("<p>alpha beta \"gamma  delta\" epsilon zeta eta theta</p>", 0, 32),
              "<p>\n  alpha beta \"gamma  delta\" \n  epsilon zeta eta theta\n</p>\n");
    EXPECT_EQ(Xml("<p>one\ttwo\nthree</p>"), "<p>\n  one\n  two\n  three\n</p>\n");
    EXPECT_EQ(Xml("<p>\"one\ttwo\"</p>"), "<p>\n  \"one two\"\n</p>\n");
}

TEST(FapXml, OffsetsOnEveryLine) {
    // The leading blank is dropped and the offset moves with it, from 3 to 4, while the trailing
    // blank is kept.
    EXPECT_EQ(Xml("<a> x </a>", FAPO_OFFSETS), "+00000000 <a>\n+00000004   x \n+00000006 </a>\n");
}

TEST(FapXml, PropertyFoldersShowPropertyNames) {
    std::string usr = "<usr><Dst>queue:///Q</Dst><Color>red</Color></usr>";
    // The two blanks at the end count in the folder's length but give no output.
    std::string mcd = "<mcd><Msd>jms_text</Msd></mcd>  ";
    std::string data = Folder(usr) + Folder(mcd);
    // Dst has a property name to show, while Color has none and keeps its own. Closing tags are
    // left out.
    EXPECT_EQ(Xml(data, FAPO_PROPERTY_NAMES | 3, 80, 1),
              "XML Length   :" + std::to_string(usr.size()) +
                  "\n"
                  "User Properties:\n  JMSDestination:\n    queue:///Q\n  Color:\n    red\n"
                  "XML Length   :" +
                  std::to_string(mcd.size()) +
                  "\n"
                  "Message Properties:\n  Message Type:\n    jms_text\n");
    EXPECT_EQ(Xml(data, 2, 80, 1),
              "<usr>\n  <Dst>\n    queue:///Q\n  </Dst>\n  <Color>\n    red\n  </Color>\n</usr>\n"
              "<mcd>\n  <Msd>\n    jms_text\n  </Msd>\n</mcd>\n");
}

TEST(FapXml, AFolderLengthBeyondTheDataIsReported) {
    std::string data = Folder("<usr/>");
    data[0] = 100;
    // The length claims 100 bytes where 6 follow. The length line appears here although the same
    // options leave it out for a good folder.
    EXPECT_EQ(Xml(data, 2, 80, 1), "XML Length   :100\n** Field Incomplete **\n");
    EXPECT_EQ(Xml("\x01\x02", 2, 80, 1), "** Field Incomplete **\n");
    data = Folder("<a/>");
    // Sets the top bit, so the length 4 becomes 0x80000004 and is shown as a signed number.
    data[3] = (char)0x80; // negative
    EXPECT_EQ(Xml(data, 2, 80, 1), "XML Length   :" + std::to_string((int32_t)0x80000004) +
                                       "\n** Field Incomplete **\n");
}

TEST(FapXml, DeepNestingKeepsLinesWithinTheWidthAndReturnsItsStack) {
    const int depth = 5000;
    std::string text;
    for (int i = 0; i < depth; i++)
        text += "<a>";
    text += "x";
    for (int i = 0; i < depth; i++)
        text += "</a>";
    CSMemStatsRec before = CSGetMemStats();
    FapCollector c;
    Xml(text, 0, 80, 0, &c);
    EXPECT_EQ(CSGetMemStats().liveBlocks, before.liveBlocks);
    ASSERT_EQ(c.lines.size(), 2u * depth + 1);
    size_t widest = 0;
    for (const FapLine& line : c.lines)
        widest = std::max(widest, line.text.size());
    EXPECT_LE(widest, 80u);
    // At two columns a level x would stand at column 10000, but the indent stops at 64.
    EXPECT_EQ(c.lines[depth].text, std::string(64, ' ') + "x");
    EXPECT_EQ(c.lines.back().text, "</a>");

    c.lines.clear();
    // The first 15000 characters are just the opening tags, so the text ends with all of them
    // open.
    Xml(text.substr(0, depth * 3), 0, 80, 0, &c);
    EXPECT_EQ(c.lines.back().text, "** XML Incomplete **");
}

TEST(FapXml, HugeTagNamesAreClippedToTheLine) {
    std::string name(20000, 'n');
    FapCollector c;
    Xml("<" + name + ">", 0, 80, 0, &c);
    // Only the first and last lines are pinned down; how many lie between is left open.
    ASSERT_GE(c.lines.size(), 2u);
    EXPECT_EQ(c.lines[0].text, "<" + name.substr(0, 79));
    EXPECT_EQ(c.lines.back().text, "** XML Incomplete **");
}

} // namespace
