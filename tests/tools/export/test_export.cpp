// The export forms over records of the real dialog tables, written to memory: script commands,
// XML, text and CSV of one object, the SYSTEM. and default object rules, the text rules of
// XML and CSV, the line writer's cut and the clipboard buffer's growth, and a queue list's rows
// as CSV.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "cs.h"
#include "cssettings.h"
#include "export.h"
#include "listarea.h"
#include "listcols.h"
#include "listtest.h"
#include "listupd.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "prf.h"

namespace {

// The memory writer: every piece appended, line ends as CR LF.
struct Memory {
    std::string text;
    ExportTarget Target() {
        return {[](void* c, int, int lineEnd, int cut, const char* t, int32_t n, void*) {
                    auto* m = static_cast<Memory*>(c);
                    std::string piece(t, static_cast<size_t>(n));
                    while (cut && piece.size() > 70) {
                        m->text += piece.substr(0, 70) + "-\r\n";
                        piece.erase(0, 70);
                    }
                    m->text += piece;
                    if (lineEnd) m->text += "\r\n";
                },
                this, 0, nullptr};
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

const uint32_t AnyMask[2] = {PCF_MASK_UNKNOWN_LOW, PCF_MASK_UNKNOWN_HIGH};

// A record of a template filled from a reply as the queue manager sends it.
struct Object {
    DialogTemplate* templ;
    ObjectRecord* record;
    Object(const char* title, const ReplyBuilder& reply) {
        PCFInitAllDataSizes();
        templ = PCFFindDefByTitle(title);
        record = PCFNewRecord(templ, nullptr, 0);
        std::vector<uint8_t> m = reply.Message();
        EXPECT_EQ(PCFDialogReply(nullptr, record, nullptr, templ, m.data(),
                                 static_cast<int32_t>(m.size())),
                  0);
    }
    ~Object() {
        PCFFreeData(templ, record, 0);
        CSFreeMem(record);
    }
    std::string Export(int32_t type, uint32_t options = 0, Location* location = nullptr,
                       int* rc = nullptr) {
        Memory m;
        char error[300] = "";
        int r = ExportObject(location, m.Target(), templ, AnyMask, nullptr, record, 0, type,
                             options, error);
        if (rc) *rc = r;
        return m.text;
    }
};

ReplyBuilder Queue(const std::string& name, const std::string& descr, int32_t type = 1) {
    ReplyBuilder r(13);
    r.String(2016, name, 48).Int(20, type).String(2013, descr, 64).Int(15, 5000).Int(23, 1);
    return r;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ExportForms, AScriptDefinitionOfALocalQueue) {
    Object q("Queue", Queue("APP.IN", "Input queue"));
    std::vector<std::string> lines = Lines(q.Export(EXPORT_SCRIPT));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "DEFINE QLOCAL('APP.IN')  +");
    EXPECT_EQ(lines.back(), "       REPLACE");
    std::string all = q.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(all, "       DESCR('Input queue')  +\r\n")) << all;
    EXPECT_TRUE(Has(all, "       MAXDEPTH(5000)  +\r\n")) << all;
    // The tables give shareability its keyword: SHARE(SHARE), as the commands sent say it.
    EXPECT_TRUE(Has(all, "       SHARE(SHARE)  +\r\n")) << all;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(lines[i].size() - 3), "  +") << lines[i];
}

// The cases of the forms, one row each: the object, the form, the options, and what the
// export must and must not hold.
TEST(ExportForms, TheCasesOfTheForms) {
    struct Row {
        const char* what;
        ReplyBuilder reply;
        int32_t type;
        uint32_t options;
        std::vector<std::string> present, absent;
    };
    std::vector<Row> rows = {
        {"a quote in a value is doubled in a script", Queue("Q.O", "O'Neil"), EXPORT_SCRIPT, 0,
         {"DESCR('O''Neil')"}, {}},
        {"an empty description of an object is left out", Queue("Q.E", ""), EXPORT_SCRIPT, 0,
         {"DEFINE QLOCAL('Q.E')"}, {"DESCR"}},
        {"an empty description of a default object is a quoted blank",
         Queue("SYSTEM.DEFAULT.LOCAL.QUEUE", ""), EXPORT_SCRIPT, 3, {"DESCR(' ')"}, {}},
        {"a default object writes no attribute without a keyword (no command could take it)",
         Queue("SYSTEM.DEFAULT.LOCAL.QUEUE", ""), EXPORT_SCRIPT, 3, {"       REPLACE"},
         {"       ("}},
        {"a cluster queue writes no script", Queue("Q.C", "x", 7), EXPORT_SCRIPT, 0, {},
         {"DEFINE"}},
        {"a cluster queue is an element of its own in XML", Queue("Q.C", "x", 7), EXPORT_XML, 0,
         {"<QCLUSTER Name='Q.C'>", "</QCLUSTER>"}, {}},
        {"XML escapes the text and the name (not its script form)",
         Queue("O'NEIL", "O'Neil <b> & \"x\""), EXPORT_XML, 0,
         {"<QLOCAL Name='O&apos;NEIL'>", "<DESCR>O&apos;Neil &lt;b&gt; &amp; &quot;x&quot;</DESCR>"},
         {"O''NEIL", "<b>"}},
        {"a CSV value holding a quote is quoted, the quote doubled", Queue("Q.X", "say \"x\""),
         EXPORT_CSV, 0, {"\"say \"\"x\"\"\""}, {}},
        {"a CSV text beginning '=' is kept as text", Queue("Q.F", "=1+1"), EXPORT_CSV, 0,
         {",'=1+1\r\n"}, {",=1+1"}},
        {"a value holding CR LF is one quoted CSV value", Queue("Q.L", "one\r\ntwo"), EXPORT_CSV,
         0, {"\"one\r\ntwo\""}, {}},
        {"the text form pads the labels", Queue("Q.T", "text"), EXPORT_TEXT, 0, {"text"}, {}},
        {"a value holding a line feed has no script form: a comment names it",
         Queue("Q.LF", "x\nDELETE QLOCAL(PAYROLL)"), EXPORT_SCRIPT, 0,
         {"\r\n* QLOCAL('Q.LF') not written: its DESCR holds a line end, which no script command "
          "can hold\r\n"},
         {"DEFINE", "DELETE", "REPLACE"}},
        {"a carriage return alone is a line end too", Queue("Q.CR", "x\rDELETE QLOCAL(PAYROLL)"),
         EXPORT_SCRIPT, 0, {"* QLOCAL('Q.CR') not written: its DESCR holds a line end"},
         {"DEFINE", "DELETE"}},
        {"other controls stay, between quotes", Queue("Q.TAB", "a\tb\x07"), EXPORT_SCRIPT, 0,
         {"DESCR('a\tb\x07')"}, {"not written"}},
        {"XML keeps the line ends, the carriage return as a reference",
         Queue("Q.L", "one\r\ntwo"), EXPORT_XML, 0, {"<DESCR>one&#13;\ntwo</DESCR>"}, {}},
    };
    for (Row& r : rows) {
        Object o("Queue", r.reply);
        std::string text = o.Export(r.type, r.options);
        for (const std::string& p : r.present) EXPECT_TRUE(Has(text, p)) << r.what << "\n" << text;
        for (const std::string& a : r.absent) EXPECT_FALSE(Has(text, a)) << r.what << "\n" << text;
    }
}

// A subscription is defined by the SUB keyword, whatever its name attribute's keyword, and is
// an element of its kind in XML.
TEST(ExportForms, ASubscriptionIsDefinedAsSub) {
    ReplyBuilder r(176);
    r.String(3152, "SUB.A", 48).String(2094, "prices/fruit", 48);
    Object sub("Subscription", r);
    std::string script = sub.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(script, "DEFINE SUB('SUB.A')  +\r\n")) << script;
    EXPECT_TRUE(Has(script, "       REPLACE\r\n")) << script;
    std::string xml = sub.Export(EXPORT_XML);
    EXPECT_TRUE(Has(xml, "<SUB Name='SUB.A'>")) << xml;
    EXPECT_TRUE(Has(xml, "</SUB>")) << xml;
}

// A ';' as the CSV separator: a value holding one is quoted, the label stands before one.
TEST(ExportForms, TheCsvSeparatorIsTheProfiles) {
    char saved = Profile.csvsep;
    Profile.csvsep = ';';
    Object q("Queue", Queue("Q.S", "a;b"));
    std::string text = q.Export(EXPORT_CSV);
    Profile.csvsep = saved;
    EXPECT_TRUE(Has(text, ";\"a;b\"\r\n")) << text;
}

// "SYSTEM." objects need option 1; the kind's default objects options 1 and 2.
TEST(ExportForms, SystemAndDefaultObjectsByTheOptions) {
    struct Row {
        const char* name;
        uint32_t options;
        int expected;
    } rows[] = {
        {"SYSTEM.DEFAULT.LOCAL.QUEUE", 0, 0}, {"SYSTEM.DEFAULT.LOCAL.QUEUE", 1, 0},
        {"SYSTEM.DEFAULT.LOCAL.QUEUE", 2, 0}, {"SYSTEM.DEFAULT.LOCAL.QUEUE", 3, 1},
        {"SYSTEM.ADMIN.X", 0, 0},             {"SYSTEM.ADMIN.X", 1, 1},
        {"APP.Q", 0, 1},
    };
    for (const Row& r : rows) {
        Object q("Queue", Queue(r.name, "d"));
        int rc = -2;
        std::string text = q.Export(EXPORT_SCRIPT, r.options, nullptr, &rc);
        EXPECT_EQ(rc, r.expected) << r.name << " " << r.options;
        EXPECT_EQ(Has(text, "DEFINE"), r.expected == 1) << r.name << " " << r.options;
    }
    // The rows of a list pass by their names: a default object with option 2, and failing
    // that, like every "SYSTEM." object, with option 1.
    DialogTemplate* list = PCFFindDefByTitle("Queue List");
    struct FilterRow {
        const char* name;
        uint32_t options;
        bool passes;
    } filters[] = {
        {"SYSTEM.DEFAULT.LOCAL.QUEUE", 0, false}, {"SYSTEM.DEFAULT.LOCAL.QUEUE", 1, true},
        {"SYSTEM.DEFAULT.LOCAL.QUEUE", 2, true},  {"SYSTEM.DEFAULT.LOCAL.QUEUE", 3, true},
        {"SYSTEM.ADMIN.X", 0, false},             {"SYSTEM.ADMIN.X", 1, true},
        {"SYSTEM.ADMIN.X", 2, false},             {"APP.Q", 0, true},
    };
    for (const FilterRow& f : filters)
        EXPECT_EQ(ExportObjectFilter(f.name, list, f.options), f.passes) << f.name << " " << f.options;
}

// A temporary dynamic local queue has no script definition.
TEST(ExportForms, ATemporaryDynamicQueueIsLeftOut) {
    ReplyBuilder r = Queue("TMP.Q", "t");
    r.Int(7, 3);
    Object q("Queue", r);
    int rc = -2;
    EXPECT_EQ(q.Export(EXPORT_SCRIPT, 0, nullptr, &rc), "");
    EXPECT_EQ(rc, 0);
}

// A namelist's names: the first after the keyword, the others on continuation lines under it,
// the parenthesis after the last.
TEST(ExportForms, ANamelistsNamesContinue) {
    ReplyBuilder r(36);
    r.String(2010, "NL.A", 48).StringList(2020, {"A", "B"}, 48).String(2009, "names", 64);
    Object n("Namelist", r);
    std::string text = n.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(text, "DEFINE NAMELIST('NL.A')  +\r\n")) << text;
    EXPECT_TRUE(Has(text, "       NAMES('A'  +\r\n            ,'B')  +\r\n")) << text;
    std::string xml = n.Export(EXPORT_XML);
    EXPECT_TRUE(Has(xml, "<NAMES>A;B</NAMES>")) << xml;
}

// The queue manager is altered, not defined, and has no REPLACE.
TEST(ExportForms, TheQueueManagerIsAltered) {
    ReplyBuilder r(2);
    r.String(2015, "QM1", 48).String(2014, "the queue manager", 64).Int(32, 10000);
    Object qm("Queue Manager", r);
    std::string text = qm.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(text, "\r\nALTER  QMGR  +\r\n")) << text;
    EXPECT_FALSE(Has(text, "REPLACE")) << text;
    EXPECT_FALSE(Has(text, "DEFINE")) << text;
    EXPECT_TRUE(Has(qm.Export(EXPORT_XML), "<QMGR QMname='QM1'>")) << qm.Export(EXPORT_XML);
}

// Lines are cut at 70 characters, with '-', only for queue managers that take script commands.
TEST(ExportForms, LinesAreCutAt70OnlyForScriptLocations) {
    ExportClipBuffer* clip = ExportClipCreate(nullptr);
    ASSERT_NE(clip, nullptr);
    struct Row {
        size_t length;
        int cut;
        std::string expected;
    } rows[] = {
        {70, 1, std::string(70, 'a') + "\r\n"},
        {71, 1, std::string(70, 'a') + "-\r\na\r\n"},
        {141, 1, std::string(70, 'a') + "-\r\n" + std::string(70, 'a') + "-\r\na\r\n"},
        {71, 0, std::string(71, 'a') + "\r\n"},
        {3000, 0, std::string(3000, 'a') + "\r\n"}, // a long line (a long value) whole
    };
    for (const Row& r : rows) {
        clip->used = 0;
        std::string line(r.length, 'a');
        ExportWriteLine(nullptr, 1, 1, r.cut, line.data(), static_cast<int32_t>(line.size()), clip);
        EXPECT_EQ(std::string(clip->data, clip->used), r.expected) << r.length << " " << r.cut;
    }
    // Through a location that takes script commands every line of the script is cut.
    Location mainframe{};
    mainframe.options = LO_XRS;
    Object q("Queue", Queue("APP.Q", std::string(60, 'd')));
    std::string text = q.Export(EXPORT_SCRIPT, 0, &mainframe);
    for (const std::string& l : Lines(text)) EXPECT_LE(l.size(), 71u) << l;
    EXPECT_TRUE(Has(text, "-\r\n")) << text;
    // The comment in place of a definition is cut too, each piece a comment of its own (a
    // comment's continuation would be read as a command).
    Object broken("Queue", Queue(std::string(48, 'N'), "one\ntwo"));
    std::vector<std::string> comment = Lines(broken.Export(EXPORT_SCRIPT, 0, &mainframe));
    ASSERT_GE(comment.size(), 3u);
    EXPECT_EQ(comment[0], "");
    for (size_t i = 1; i < comment.size(); ++i) {
        EXPECT_LE(comment[i].size(), 70u) << comment[i];
        EXPECT_EQ(comment[i].substr(0, 2), "* ") << comment[i];
    }
    clip->used = 0;
    ExportClipFinish(clip);
}

// A piece longer than the clipboard buffer's room is taken whole: the buffer grows to hold it.
TEST(ExportForms, TheClipboardBufferHoldsALongPieceWhole) {
    ExportClipBuffer* clip = ExportClipCreate(nullptr);
    ASSERT_NE(clip, nullptr);
    std::string small(1000, 's'), big(120000, 'b');
    EXPECT_TRUE(ExportClipAppend(clip, small.data(), static_cast<uint32_t>(small.size())));
    EXPECT_TRUE(ExportClipAppend(clip, big.data(), static_cast<uint32_t>(big.size())));
    ASSERT_EQ(clip->used, small.size() + big.size());
    EXPECT_EQ(std::string(clip->data + small.size(), big.size()), big);
    clip->used = 0;
    ExportClipFinish(clip);
}

TEST(ExportForms, TheRootsOfAnXmlExport) {
    Location l{};
    snprintf(l.qmName, sizeof(l.qmName), "QM1");
    Memory one, several;
    ExportWriteHeader(one.Target(), &l, EXPORT_XML, 0);
    ExportWriteTrailer(one.Target(), EXPORT_XML, &l);
    ExportWriteHeader(several.Target(), nullptr, EXPORT_XML, 0);
    ExportWriteTrailer(several.Target(), EXPORT_XML, nullptr);
    // Each begins with the declaration of its UTF-8.
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    EXPECT_EQ(one.text.substr(0, declaration.size() + 23), declaration + "<QMGREXPORT Name='QM1' ");
    EXPECT_TRUE(Has(one.text, "'>\r\n\r\n</QMGREXPORT>\r\n\r\n")) << one.text;
    EXPECT_EQ(several.text.substr(0, declaration.size() + 14), declaration + "<EXPORT Time='");
    EXPECT_TRUE(Has(several.text, "</EXPORT>\r\n")) << several.text;
    Memory script;
    ExportWriteHeader(script.Target(), &l, EXPORT_SCRIPT, 0);
    EXPECT_EQ(script.text.substr(0, 28), "* RT58 Export QM:QM1 on Thu ");
}

TEST(ExportForms, CsvCellsAndXmlText) {
    struct Row {
        const char* text;
        char sep;
        bool number;
        const char* cell;
    } rows[] = {
        {"a,b", ',', false, "\"a,b\""},   {"a;b", ';', false, "\"a;b\""},
        {"a;b", ',', false, "a;b"},       {"say \"x\"", ',', false, "\"say \"\"x\"\"\""},
        {"", ',', false, "\"\""},         {"=cmd", ',', false, "'=cmd"},
        {"-1", ',', true, "-1"},          {"-x", ',', false, "'-x"},
        {"@a", ',', false, "'@a"},        {"+a,b", ',', false, "\"'+a,b\""},
        {"one\ntwo", ',', false, "\"one\ntwo\""}, {"cr\r", ',', false, "\"cr\r\""},
        {"\"x", ',', false, "\"\"\"x\""},     {"a\"\"", ',', false, "\"a\"\"\"\"\""},
        {"\"", ',', false, "\"\"\"\""},
    };
    for (const Row& r : rows) EXPECT_EQ(ExportCsvCell(r.text, r.sep, r.number), r.cell) << r.text;
    // XML text in UTF-8 from the queue manager's coded character set, the characters XML 1.0
    // cannot hold as their pictures (U+2400 plus the code).
    struct XmlRow {
        const char* text;
        int32_t ccsid;
        const char* xml;
    } xml[] = {
        {"caf\x82 \x81", 437, "caf\xC3\xA9 \xC3\xBC"},    // code page 437's accents
        {"caf\xE9", 819, "caf\xC3\xA9"},                   // ISO 8859-1's
        {"a\x01\x07\x1b\x1f", 437, "a\xE2\x90\x81\xE2\x90\x87\xE2\x90\x9B\xE2\x90\x9F"},
        {"t\tl\nr\r", 437, "t\tl\nr&#13;"},               // tab and line feed stay
        {"caf\xC3\xA9", 1208, "caf\xC3\xA9"},              // UTF-8 stays UTF-8
        {"\xC3(\xC0\xAF\xED\xA0\x80", 1208,               // cut short, overlong, a surrogate
         "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"<&>", 437, "&lt;&amp;&gt;"},
    };
    for (const XmlRow& r : xml) EXPECT_EQ(ExportXmlEscape(r.text, r.ccsid), r.xml) << r.text;
    EXPECT_EQ(ExportXmlEscape("<a href=\"x\">O'N & co</a>"),
              "&lt;a href=&quot;x&quot;&gt;O&apos;N &amp; co&lt;/a&gt;");
}

// A queue list of the real tables: its rows as CSV lines and as script commands.
TEST(ExportForms, AQueueListsRowsAsCsv) {
    PCFInitAllDataSizes();
    DialogTemplate* list = PCFFindDefByTitle("Queue List");
    ASSERT_TRUE(list && list->listLayout);
    std::vector<ListColumn> columns;
    for (ListColumn* c = list->listLayout->defaultColumns; c->attribute; ++c) columns.push_back(*c);
    columns.push_back({nullptr, 0});
    TestListDialog t(columns);
    t.dialog.templ = list;
    ListArea* area = t.Refresh({Queue("Q.A", "a,b").Message(false), Queue("Q.B", "=1+1").Message(false),
                                Queue("Q.C", "a \"quoted\" word").Message(true)});
    ASSERT_NE(area, nullptr);
    t.dialog.sideA.currentArea = area;
    ListColumnCopy* copy = PCFAreaColumns(area);
    for (int c = 0; c < area->columns; ++c) {
        copy[c].columnWord |= COL_DISPLAYED;
        PCFAreaSizes(area)[c].chars = 10;
    }
    HWND box = CreateWindowA("LISTBOX", "", LBS_EXTENDEDSEL, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    for (ListEntry* e : Entries(area)) {
        LRESULT at = SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
        SendMessageA(box, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(e));
    }
    t.dialog.listWindow = box;
    Memory m;
    char error[300] = "";
    EXPECT_EQ(ExportSelected(&t.dialog, m.Target(), EXPORT_CSV, 0, 0, error), 0);
    EXPECT_STREQ(error, "No object selected and 'All Objects' not checked");
    EXPECT_EQ(ExportSelected(&t.dialog, m.Target(), EXPORT_CSV, 0, 1, error), 3);
    std::vector<std::string> lines = Lines(m.text);
    ASSERT_EQ(lines.size(), 4u) << m.text;
    EXPECT_TRUE(Has(lines[1], "Q.A,")) << lines[1];
    EXPECT_TRUE(Has(lines[1], ",\"a,b\"")) << lines[1];
    EXPECT_TRUE(Has(lines[2], ",'=1+1")) << lines[2];
    EXPECT_TRUE(Has(lines[3], ",\"a \"\"quoted\"\" word\"")) << lines[3];
    Memory script;
    EXPECT_EQ(ExportSelected(&t.dialog, script.Target(), EXPORT_SCRIPT, 0, 1, error), 3);
    EXPECT_TRUE(Has(script.text, "DEFINE QLOCAL('Q.B')")) << script.text;
    // One row at a time through a work record gives what the whole list gives, in every form
    // that writes objects; the record is left empty for the next row.
    DialogTemplate* detail = PCFFindDefByTitle("Queue");
    ObjectRecord* work = PCFNewRecord(detail, nullptr, 0);
    ASSERT_NE(work, nullptr);
    for (int32_t type : {EXPORT_SCRIPT, EXPORT_XML}) {
        Memory whole, rows;
        ExportSelected(&t.dialog, whole.Target(), type, 0, 1, error);
        for (ListEntry* e : Entries(area))
            EXPECT_EQ(
                ExportListRow(&t.dialog, rows.Target(), area, detail, work, type, 0, error, e), 1);
        EXPECT_EQ(rows.text, whole.text) << type;
        EXPECT_FALSE(PCFFieldIsSet(work, PCFFindFieldDef(0, 0, detail->fields, 2016)));
    }
    Memory none;
    EXPECT_EQ(ExportListRow(&t.dialog, none.Target(), area, list, work, EXPORT_SCRIPT, 0, error,
                            Entries(area)[0]),
              0);
    EXPECT_EQ(none.text, "");
    PCFFreeData(detail, work, 0);
    CSFreeMem(work);
    DestroyWindow(box);
    t.dialog.listWindow = nullptr;
}

namespace {

// A sender channel with header and message compression lists.
ReplyBuilder Sender(const std::string& name) {
    ReplyBuilder r(25);
    r.String(3501, name, 20).Int(1511, 1).String(3506, "host(1414)", 264);
    r.IntList(1575, {8, 0}).IntList(1576, {1, 0, 268435455});
    return r;
}

// A list dialog of the real list template whose columns are its default ones and the extra
// attributes of its detail template, its rows the replies, every row shown in a list box.
struct RealList {
    std::vector<ListColumn> columns;
    std::unique_ptr<TestListDialog> t;
    HWND box = nullptr;
    RealList(const char* listTitle, const char* detailTitle, const std::vector<int32_t>& extra,
             const std::vector<std::vector<uint8_t>>& replies) {
        PCFInitAllDataSizes();
        DialogTemplate* list = PCFFindDefByTitle(listTitle);
        DialogTemplate* detail = PCFFindDefByTitle(detailTitle);
        EXPECT_TRUE(list && list->listLayout && detail);
        for (ListColumn* c = list->listLayout->defaultColumns; c->attribute; ++c)
            columns.push_back(*c);
        for (int32_t id : extra)
            columns.push_back({PCFFindFieldDef(0, 0, detail->fields, id)->attribute, COL_CHOSEN});
        columns.push_back({nullptr, 0});
        t = std::make_unique<TestListDialog>(columns);
        t->dialog.templ = list;
        t->dialog.state = PCF_TITLES_AUTO;
        ListArea* area = t->Refresh(replies);
        EXPECT_NE(area, nullptr);
        t->dialog.sideA.currentArea = area;
        if (!area) return;
        ListColumnCopy* copy = PCFAreaColumns(area);
        for (int c = 0; c < area->columns; ++c) {
            copy[c].columnWord |= COL_DISPLAYED;
            PCFAreaSizes(area)[c].chars = 12;
        }
        box = CreateWindowA("LISTBOX", "", LBS_EXTENDEDSEL, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                            nullptr, nullptr);
        for (ListEntry* e : Entries(area)) {
            LRESULT at = SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
            SendMessageA(box, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(e));
        }
        t->dialog.listWindow = box;
    }
    ~RealList() {
        if (box) DestroyWindow(box);
        t->dialog.listWindow = nullptr;
    }
    std::string Export(int32_t type) {
        Memory m;
        char error[300] = "";
        ExportSelected(&t->dialog, m.Target(), type, 0, 1, error);
        return m.text;
    }
};

} // namespace

// Header and message compression, lists of enumerations, are laid out as string lists are in
// every form, from a record and from the rows of a list: the first element after the keyword,
// the others after it, the closing parenthesis after the last.
TEST(ExportForms, IntegerListsInEveryForm) {
    const std::string script = "       COMPHDR(SYSTEM  +\r\n"
                               "              ,NONE)  +\r\n"
                               "       COMPMSG(RLE  +\r\n"
                               "              ,NONE  +\r\n"
                               "              ,ANY)  +\r\n";
    const std::string xml[] = {"<COMPHDR>SYSTEM;NONE</COMPHDR>", "<COMPMSG>RLE;NONE;ANY</COMPMSG>"};
    Object c("Channel", Sender("TO.PARTNER"));
    std::string text = c.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(text, "DEFINE CHANNEL('TO.PARTNER')  +\r\n       CHLTYPE(SDR)  +\r\n")) << text;
    EXPECT_TRUE(Has(text, script)) << text;
    text = c.Export(EXPORT_XML);
    EXPECT_TRUE(Has(text, "<SDR Name='TO.PARTNER'>")) << text;
    for (const std::string& x : xml) EXPECT_TRUE(Has(text, x)) << text;
    text = c.Export(EXPORT_CSV);
    EXPECT_TRUE(Has(text, "\r\nHeader Compression,\"System\r\nNone\"\r\n")) << text;
    EXPECT_TRUE(Has(text, "\r\nMessage Compression,\"RLE\r\nNone\r\nAny\"\r\n")) << text;
    // The text form: the label, then a line of its own for each further element.
    std::vector<std::string> lines = Lines(c.Export(EXPORT_TEXT));
    size_t at = 0;
    while (at < lines.size() && lines[at].rfind("Message Compression ", 0) != 0) ++at;
    ASSERT_LT(at + 2, lines.size()) << c.Export(EXPORT_TEXT);
    size_t column = lines[at].size() - 3; // where the values begin
    EXPECT_EQ(lines[at].substr(column), "RLE");
    EXPECT_EQ(lines[at + 1], "     +" + std::string(column - 6, ' ') + "None");
    EXPECT_EQ(lines[at + 2], "     +" + std::string(column - 6, ' ') + "Any");

    // From the rows of a channel list with the two columns added.
    RealList list("Channel List", "Channel", {1575, 1576},
                  {Sender("TO.A").Message(false), Sender("TO.B").Message(true)});
    ASSERT_NE(list.box, nullptr);
    text = list.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(text, "DEFINE CHANNEL('TO.B')")) << text;
    EXPECT_TRUE(Has(text, script)) << text;
    text = list.Export(EXPORT_XML);
    for (const std::string& x : xml) EXPECT_TRUE(Has(text, x)) << text;
    // The text and CSV lines hold the cells as the list shows them.
    lines = Lines(list.Export(EXPORT_CSV));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(Has(lines[1], ",\"System,None\",\"RLE,None,Any\"")) << lines[1];
    lines = Lines(list.Export(EXPORT_TEXT));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(Has(lines[2], "System,None RLE,None,Any")) << lines[2];
}

// A value longer than a line of the forms' usual length is written whole: a namelist of 300
// names as one XML element, and the list's cell of its names in a CSV line.
TEST(ExportForms, LongValuesAreWrittenWhole) {
    std::vector<std::string> names;
    std::string joined, semicolons;
    for (int i = 0; i < 300; ++i) {
        char n[16];
        snprintf(n, sizeof(n), "NAME.%05d", i);
        names.push_back(n);
        joined += (i ? "," : "") + std::string(n);
        semicolons += (i ? ";" : "") + std::string(n);
    }
    ReplyBuilder r(36);
    r.String(2010, "NL.LONG", 48).StringList(2020, names, 48);
    Object n("Namelist", r);
    std::string xml = n.Export(EXPORT_XML);
    EXPECT_TRUE(Has(xml, "\r\n<NAMES>" + semicolons + "</NAMES>\r\n")) << xml.size();
    std::string script = n.Export(EXPORT_SCRIPT);
    EXPECT_TRUE(Has(script, "            ,'NAME.00299')  +\r\n")) << script.size();

    // The list's cell of the names (as long as the list keeps it) in a CSV line whole.
    uint32_t saved = AppOptions.settings;
    AppOptions.settings |= SET_MULTI_FIELDS;
    RealList list("Namelist List", "Namelist", {2020}, {r.Message(true)});
    ASSERT_NE(list.box, nullptr);
    ListArea* area = list.t->dialog.sideA.currentArea;
    int column = -1;
    for (int c = 0; c < area->columns; ++c)
        if (PCFAreaColumns(area)[c].attribute->parameterId == 2020) column = c;
    ListFieldView v;
    ASSERT_TRUE(PCFEntryField(area, Entries(area)[0], column, &v));
    std::string cell;
    bool measured = false;
    ASSERT_TRUE(PCFCellText(&list.t->dialog, PCFAreaColumns(area)[column].attribute, v, &cell,
                            &measured));
    for (char& ch : cell)
        if (ch == LIST_ITEM_SEPARATOR) ch = ',';
    std::vector<std::string> lines = Lines(list.Export(EXPORT_CSV));
    AppOptions.settings = saved;
    ASSERT_GT(cell.size(), 300u); // beyond what one cell of a line usually holds
    EXPECT_EQ(cell.substr(0, 22), joined.substr(0, 22));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(Has(lines[1], ",\"" + cell + "\"")) << lines[1];
}
