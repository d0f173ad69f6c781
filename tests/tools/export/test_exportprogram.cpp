// The export of definitions through TARVO.exe against two stand-in queue managers: a queue
// list exported with the export dialog as script commands that the second queue manager
// replays into the same definitions, as XML that xmllint takes (and checks against a small
// schema of the document's shape), as CSV that Python's csv module reads back into the cells
// the list shows, and to the clipboard; the export after every refresh of a list; and the
// scheduled export of a location started with "Export Now", done, refused by the command
// server, and aimed at a directory that does not exist.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "programtest.h"
#include "standindefs.h"
#include "toolprogram.h"

namespace {

constexpr DWORD BUDGET_MS = 60000;
constexpr int LIST_PANE_ID = 28;
constexpr int LIST_ID = 16;
constexpr int STATUS_ID = 17;
constexpr const char* EXPORT_TITLE = "Export Brevane JX Definition";

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> out;
    std::string part;
    std::stringstream in(text);
    while (std::getline(in, part, at))
        out.push_back(part);
    return out;
}

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

::testing::AssertionResult Unix(const std::string& command) {
    std::string error;
    bool ok = JxtRunUnixCommandToEnd(command, &error);
    return ::testing::AssertionResult(ok) << command << ": " << error;
}

struct ListFind {
    DWORD pid;
    std::string title;
    HWND found;
};
BOOL CALLBACK FindList(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<ListFind*>(lp);
    if (IsProgramDialog(w, f->pid, "Queue List") && Text(w).rfind(f->title, 0) == 0) f->found = w;
    return f->found ? FALSE : TRUE;
}

// A queue's detail dialog.
struct DetailFind {
    DWORD pid;
    HWND found;
};
BOOL CALLBACK FindDetail(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<DetailFind*>(lp);
    std::string title = Text(w);
    if (IsProgramDialog(w, f->pid, "Queue") && title.find("Queue List") == std::string::npos)
        f->found = w;
    return f->found ? FALSE : TRUE;
}

class ExportProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        qm2_.ShareDir(qm_);
        ASSERT_TRUE(qm2_.Start("QM2", "", 3)) << qm2_.Error();
    }
    void TearDown() override {
        qm2_.Stop();
        ProgramFixture::TearDown();
    }
    void Script(JxtWinQmgr& qm, const std::vector<std::string>& lines) {
        std::string answer;
        ASSERT_TRUE(qm.Admin("script", lines, &answer)) << answer;
    }
    // A file beside the queue managers' data: its Windows and its Unix name.
    std::string Win(const std::string& name) { return qm_.WinDir() + "\\" + name; }
    std::string UnixName(const std::string& name) { return qm_.UnixDir() + "/" + name; }
    // The program on the configuration, both locations connected.
    void Start(const std::string& config) {
        ShellWriteFile(dir_ + "TARVO.CFG", config);
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_));
        tree_ = std::make_unique<RemoteTree>(tarvo_.pi.dwProcessId, GetDlgItem(main_, 10));
        ASSERT_TRUE(tree_->Ok());
        for (const char* l : {"The local one", "The partner"})
            ASSERT_TRUE(winharness::PumpUntil([&] { return tree_->Find({l}).image == 1; }, BUDGET_MS))
                << l;
    }
    void Stop() {
        PostMessageA(main_, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
    }
    // The location's queue list (its title begins "QM/Queue List"), once it shows the queue.
    HWND QueueList(const char* location, const std::string& qm, const std::string& queue) {
        EXPECT_TRUE(tree_->Select({location}));
        PostMessageA(main_, WM_COMMAND, 534, 0);
        ListFind find = {tarvo_.pi.dwProcessId, qm + "/Queue List", nullptr};
        EXPECT_TRUE(winharness::PumpUntil(
            [&] {
                EnumWindows(FindList, reinterpret_cast<LPARAM>(&find));
                return find.found != nullptr;
            },
            BUDGET_MS));
        if (!find.found) return nullptr;
        EXPECT_TRUE(Shows(find.found, queue));
        return find.found;
    }
    void Close(HWND w) {
        PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_TRUE(winharness::PumpUntil([&] { return !IsWindow(w); }, BUDGET_MS));
    }
    ::testing::AssertionResult Shows(HWND dialog, const std::string& queue) {
        RemoteLines lines(tarvo_.pi.dwProcessId, dialog);
        std::vector<std::string> shown;
        bool found = winharness::PumpUntil(
            [&] {
                shown = lines.Lines();
                for (const std::string& l : shown)
                    if (l.rfind(queue + "\t", 0) == 0) return true;
                return false;
            },
            BUDGET_MS);
        return ::testing::AssertionResult(found)
               << queue << " in " << ::testing::PrintToString(shown) << " "
               << Text(GetDlgItem(dialog, STATUS_ID)) << " | " << Text(dialog);
    }
    // The dialog's export window, opened from its options menu.
    HWND OpenExport(HWND dialog) {
        PostMessageA(dialog, WM_COMMAND, 657, 0);
        HWND w = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (w = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, EXPORT_TITLE)) != nullptr; },
            BUDGET_MS));
        return w;
    }
    // Sets the export window's fields as the operator would and presses the button; the
    // status line's text once it says something.
    std::string Export(HWND w, int typeIndex, const std::string& file, bool all, bool clipboard,
                       int button = 131, bool wait = true) {
        HWND combo = FindControl(w, 185);
        SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(typeIndex), 0);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(185, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        SendMessageA(FindControl(w, 286), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
        SendMessageA(FindControl(w, 184), BM_SETCHECK, all ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageA(FindControl(w, 187), BM_SETCHECK, BST_CHECKED, 0);
        int radio = clipboard ? 261 : 262;
        SendMessageA(FindControl(w, 261), BM_SETCHECK, clipboard ? BST_CHECKED : BST_UNCHECKED, 0);
        SendMessageA(FindControl(w, 262), BM_SETCHECK, clipboard ? BST_UNCHECKED : BST_CHECKED, 0);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED),
                     reinterpret_cast<LPARAM>(FindControl(w, radio)));
        SendMessageA(FindControl(w, 103), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        PostMessageA(w, WM_COMMAND, button, 0);
        if (!wait) return "";
        std::string status;
        winharness::PumpUntil(
            [&] {
                if (!IsWindow(w)) return true;
                // A list's script export says so while it inquires its objects.
                status = Text(FindControl(w, 103));
                return !status.empty() && status != "Exporting...";
            },
            BUDGET_MS);
        return status;
    }
    JxtWinQmgr qm2_;
    Program tarvo_;
    HWND main_ = nullptr;
    std::unique_ptr<RemoteTree> tree_;
};

const char* TwoLocations =
    "AP:\nver=702\nmonitor\nmainobjs\nobjr=1\n"
    "QM:QM1 \"The local one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "DLG:\"Queue List\"\nrefresh=2\nbuttons fields filter tl\n"
    "QM:QM2 \"The partner\" 3 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nobjd\n"
    "DLG:\"Queue List\"\nrefresh=2\nbuttons fields filter tl\n";

const std::vector<std::string> Queues = {
    "DEFINE QLOCAL(EXP.ONEIL) DESCR('O''Neil <b> & \"x\"')",
    "DEFINE QLOCAL(EXP.SEMI) DESCR('a;b')",
    "DEFINE QLOCAL(EXP.FORMULA) DESCR('=1+1') MAXDEPTH(77)",
    "DEFINE NAMELIST(EXP.NL) NAMES(A,B) DESCR('two names')",
};

// Queues a replay must carry whole: an alias's target, a remote queue's names and transmission
// queue, a transmission queue's usage, a triggered queue's trigger, a maximum depth that is not
// the default, descriptions with quotes and with code page bytes ("cafe" and "ueber" with
// their accents in code page 437); and one whose description holds line ends that, written as
// they are, would make a command of their own of the line between them.
const std::vector<std::string> WholeQueues = {
    "DEFINE QLOCAL(EXP.DEEP) MAXDEPTH(2000) DESCR('deep')",
    "DEFINE QALIAS(EXP.ALIAS) TARGET(EXP.DEEP) DESCR('to the deep one')",
    "DEFINE QLOCAL(EXP.XMITQ) USAGE(XMITQ)",
    "DEFINE QREMOTE(EXP.REMOTE) RNAME(THEIR.QUEUE) RQMNAME(QM9) XMITQ(EXP.XMITQ)",
    "DEFINE QLOCAL(EXP.INITQ)",
    "DEFINE QLOCAL(EXP.TRIG) TRIGGER TRIGTYPE(DEPTH) TRIGDPTH(3) TRIGMPRI(2) TRIGDATA('go') "
    "INITQ(EXP.INITQ)",
    "DEFINE QLOCAL(EXP.QUOTES) DESCR('O''Neil said \"hi\" (twice)')",
    "DEFINE QLOCAL(EXP.CAFE) DESCR('caf\x82 \x81" "ber')",
    "DEFINE QLOCAL(EXP.BREAK) DESCR('x\nDELETE QLOCAL(PAYROLL) PURGE\n*')",
};
constexpr const char* BROKEN_COMMENT =
    "* QLOCAL('EXP.BREAK') not written: its DESCR holds a line end, which no script command can "
    "hold";

// The names of the definitions, but those of dynamic queues (the program's reply queues and
// those the test's own inquiries read from).
std::vector<std::string> Names(const StandInDefinitions& defs) {
    std::vector<std::string> names;
    for (const auto& d : defs)
        if (d.first.rfind("TARVO.", 0) != 0 && d.first.rfind("DEFS.", 0) != 0)
            names.push_back(d.first);
    return names;
}

// The two locations, QM1's queue list exporting after each refresh with these settings.
std::string WithAutoExport(const std::string& settings) {
    std::string config = TwoLocations;
    config.replace(config.find("refresh=2"), 9, "refresh=2\nautoexp " + settings);
    return config;
}

// The definitions after the header, but those of the program's own queues (each queue
// manager has its own reply queues).
std::string Body(const std::string& text) {
    std::string out;
    size_t at = text.find("\r\n\r\n");
    while (at != std::string::npos) {
        size_t next = text.find("\r\n\r\n", at + 4);
        std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (block.find("('TARVO") == std::string::npos) out += block;
        at = next;
    }
    return out;
}

// The schema kept with the tests with the attribute elements of the document (those inside
// an object's element) declared where its marker line stands.
std::string SchemaFor(std::string schema, const std::string& xml) {
    std::vector<std::string> names;
    int depth = 0;
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        size_t end = xml.find('>', at);
        if (end == std::string::npos) break;
        if (xml[at + 1] == '?' || xml[at + 1] == '!') continue;
        if (xml[at + 1] == '/') {
            depth--;
            continue;
        }
        size_t stop = xml.find_first_of(" />", at + 1);
        std::string name = xml.substr(at + 1, stop - at - 1);
        if (depth == 2 && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        if (xml[end - 1] != '/') depth++;
    }
    std::string declared;
    for (const std::string& n : names)
        declared += "  <xs:element name=\"" + n + "\" type=\"attribute\"/>\n";
    const std::string marker = "  <!-- attribute elements -->\n";
    size_t at = schema.find(marker);
    if (at != std::string::npos) schema.replace(at, marker.size(), declared);
    return schema;
}

} // namespace

// A queue list exported as script commands, replayed on the second queue manager with its own
// tool, gives the same definitions there; the same list as XML, CSV and on the clipboard.
TEST_F(ExportProgram, TheExportDialogWritesEveryForm) {
    ASSERT_NO_FATAL_FAILURE(Script(qm_, Queues));
    ASSERT_NO_FATAL_FAILURE(Start(TwoLocations));
    HWND list = QueueList("The local one", "QM1", "EXP.SEMI");
    ASSERT_NE(list, nullptr);
    HWND w = OpenExport(list);
    ASSERT_NE(w, nullptr);
    // Choosing a type gives the file its extension.
    SendMessageA(FindControl(w, 286), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("defs.txt"));
    SendMessageA(FindControl(w, 185), CB_SETCURSEL, 2, 0);
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(185, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(FindControl(w, 185)));
    EXPECT_EQ(Text(FindControl(w, 286)), "defs.csv");
    // Nothing selected and not all objects: nothing exported.
    EXPECT_EQ(Export(w, 1, Win("none.jxs"), false, false), "No objects exported");
    EXPECT_EQ(GetFileAttributesA(Win("none.jxs").c_str()), INVALID_FILE_ATTRIBUTES);
    // No type chosen; no file name; a directory that does not exist: each said so.
    EXPECT_EQ(Export(w, -1, Win("x.jxs"), true, false), "Please enter a valid export type");
    for (auto box : {std::make_pair(std::string(""), "No filename supplied"),
                     std::make_pair(Win("missing\\x.jxs"), "File error")}) {
        Export(w, 1, box.first, true, false, 131, false);
        HWND shown = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (shown = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, box.second)) != nullptr; },
            BUDGET_MS))
            << box.second;
        if (shown) PostMessageA(shown, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return !FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, box.second); }, BUDGET_MS));
    }

    // Script commands, replayed on QM2.
    std::string status = Export(w, 1, Win("qm1.jxs"), true, false);
    EXPECT_NE(status.find(" objects exported"), std::string::npos) << status;
    ShellShot(w, "export-dialog");
    std::string qm1 = ShellReadFile(Win("qm1.jxs"));
    EXPECT_NE(qm1.find("DESCR('O''Neil <b> & \"x\"')"), std::string::npos) << qm1;
    EXPECT_EQ(qm1.find("SYSTEM."), std::string::npos) << "system objects were not asked for";
    ASSERT_TRUE(Unix("'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm_.UnixDir() +
                     "' run QM2 '" + UnixName("qm1.jxs") + "'"));
    Close(w);
    HWND list2 = QueueList("The partner", "QM2", "EXP.FORMULA");
    ASSERT_NE(list2, nullptr);
    HWND w2 = OpenExport(list2);
    ASSERT_NE(w2, nullptr);
    std::string status2 = Export(w2, 1, Win("qm2.jxs"), true, false);
    std::string qm2 = ShellReadFile(Win("qm2.jxs"));
    EXPECT_EQ(Body(qm2), Body(qm1));
    EXPECT_NE(Body(qm1).find("DEFINE QLOCAL('EXP.SEMI')"), std::string::npos) << qm1;
    EXPECT_NE(qm2.find("* RT58 Export QM:QM2 on "), std::string::npos) << status2 << qm2.substr(0, 80);
    Close(w2);
    w = OpenExport(list);
    ASSERT_NE(w, nullptr);

    // XML: well formed, and of the document's shape.
    ASSERT_NO_FATAL_FAILURE(Script(qm_, {"DEFINE QLOCAL(EXP.TWO) DESCR('first\r\nsecond')"}));
    PostMessageA(list, WM_COMMAND, 1, 0);
    ASSERT_TRUE(Shows(list, "EXP.TWO"));
    std::string xmlStatus = Export(w, 3, Win("defs.xml"), true, false);
    std::string xml = ShellReadFile(Win("defs.xml"));
    EXPECT_NE(xmlStatus.find(" objects exported"), std::string::npos) << xmlStatus;
    EXPECT_NE(xml.find("<QLOCAL Name='EXP.ONEIL'>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("O&apos;Neil &lt;b&gt; &amp; &quot;x&quot;"), std::string::npos) << xml;
    EXPECT_TRUE(Unix("xmllint --noout '" + UnixName("defs.xml") + "'"));
    // The schema declares the attribute elements the document uses as text only: it takes
    // the document, and refuses one whose attribute element holds an element.
    ShellWriteFile(Win("defs.xsd"), SchemaFor(ShellReadFile(EXPORT_XSD), xml));
    EXPECT_TRUE(Unix("xmllint --noout --schema '" + UnixName("defs.xsd") + "' '" +
                     UnixName("defs.xml") + "'"));
    std::string nested = xml;
    ASSERT_NE(nested.find("<DESCR>"), std::string::npos);
    nested.replace(nested.find("<DESCR>"), 7, "<DESCR><DESCR>x</DESCR>");
    ShellWriteFile(Win("nested.xml"), nested);
    EXPECT_TRUE(Unix("xmllint --noout '" + UnixName("nested.xml") + "'"));
    EXPECT_FALSE(Unix("xmllint --noout --schema '" + UnixName("defs.xsd") + "' '" +
                      UnixName("nested.xml") + "' 2>/dev/null"));

    // CSV, read back by Python's csv module with ',' and ';' as the separator: every row as
    // long as the titles, every field the cell the list shows.
    for (char sep : {',', ';'}) {
        ShellWriteFile(dir_ + "sep.txt", std::string(1, sep));
        std::string file = std::string("defs") + (sep == ',' ? "c" : "s") + ".csv";
        if (sep == ';') {
            // The separator is the profile's: the program is started again with it.
            PostMessageA(w, WM_CLOSE, 0, 0);
            ASSERT_NO_FATAL_FAILURE(Stop());
            std::string config = TwoLocations;
            config.insert(config.find("objr=1\n") + 7, "csvsep=\";\"\n");
            ASSERT_NO_FATAL_FAILURE(Start(config));
            list = QueueList("The local one", "QM1", "EXP.TWO");
            ASSERT_NE(list, nullptr);
            w = OpenExport(list);
            ASSERT_NE(w, nullptr);
        }
        Export(w, 2, Win(file), true, false);
        std::string script = "import csv,sys\n"
                             "rows=list(csv.reader(open(sys.argv[1],newline=''),delimiter=sys.argv[3]))\n"
                             "open(sys.argv[2],'w',newline='').write('\\x1e'.join('\\x1f'.join(r) for r in rows))\n";
        ShellWriteFile(Win("read.py"), script);
        ASSERT_TRUE(Unix("python3 '" + UnixName("read.py") + "' '" + UnixName(file) + "' '" +
                         UnixName(file + ".out") + "' '" + std::string(1, sep) + "'"));
        std::vector<std::string> rows = Split(ShellReadFile(Win(file + ".out")), '\x1e');
        RemoteLines lines(tarvo_.pi.dwProcessId, list);
        std::vector<std::string> shown = lines.Lines();
        std::string titles;
        ASSERT_TRUE(lines.Line(-1, &titles));
        std::vector<std::string> shownTitles = Split(titles, '\t');
        // The list's lines by name: the export leaves the SYSTEM. queues out.
        std::map<std::string, std::string> byName;
        for (const std::string& l : shown) byName[l.substr(0, l.find('\t'))] = l;
        ASSERT_GE(rows.size(), 6u) << ShellReadFile(Win(file));
        std::vector<std::string> head = Split(rows[0] + "\x1f", '\x1f');
        for (size_t r = 1; r < rows.size(); ++r) {
            std::vector<std::string> fields = Split(rows[r] + "\x1f", '\x1f');
            ASSERT_EQ(fields.size(), head.size()) << rows[r];
            ASSERT_EQ(byName.count(fields[0]), 1u) << fields[0];
            std::vector<std::string> cells = Split(byName[fields[0]] + "\t", '\t');
            for (size_t c = 0; c < head.size(); ++c) {
                size_t at = 0;
                while (at < shownTitles.size() && shownTitles[at] != head[c]) at++;
                if (at >= shownTitles.size() || at >= cells.size()) continue;
                std::string cell = cells[at];
                // A text that a spreadsheet would take for a formula keeps a leading quote.
                bool number = cell.size() > 1 && cell[0] == '-' && isdigit(cell[1]);
                if (!cell.empty() && strchr("=+-@", cell[0]) && !number) cell = "'" + cell;
                EXPECT_EQ(fields[c], cell) << head[c] << " of " << rows[r];
            }
        }
        if (sep == ',') {
            EXPECT_NE(ShellReadFile(Win(file)).find(",'=1+1"), std::string::npos);
        }
    }

    // The clipboard holds what the file export writes.
    Export(w, 2, Win("clip.csv"), true, false);
    Export(w, 2, "", true, true);
    std::string clip;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            if (!OpenClipboard(nullptr)) return false;
            HANDLE data = GetClipboardData(CF_TEXT);
            if (data) {
                if (const char* text = static_cast<const char*>(GlobalLock(data))) clip = text;
                GlobalUnlock(data);
            }
            CloseClipboard();
            return !clip.empty();
        },
        BUDGET_MS));
    EXPECT_EQ(clip, ShellReadFile(Win("clip.csv")));
    PostMessageA(w, WM_CLOSE, 0, 0);

    // A queue's detail dialog exports its one object: the boxes that choose among a list's
    // objects are not shown.
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return tree_->Find({"The local one", "Queues", "EXP.SEMI"}).image >= 0; }, BUDGET_MS));
    ASSERT_TRUE(tree_->Select({"The local one", "Queues", "EXP.SEMI"}));
    PostMessageA(main_, WM_COMMAND, 533, 0);
    DetailFind find = {tarvo_.pi.dwProcessId, nullptr};
    ASSERT_TRUE(winharness::PumpUntil(
        [&] {
            EnumWindows(FindDetail, reinterpret_cast<LPARAM>(&find));
            return find.found != nullptr;
        },
        BUDGET_MS))
        << ProcessWindows(tarvo_.pi.dwProcessId);
    HWND queue = find.found;
    HWND detail = OpenExport(queue);
    ASSERT_NE(detail, nullptr);
    for (int id : {184, 318, 319}) {
        HWND box = FindControl(detail, id);
        EXPECT_TRUE(box && !IsWindowVisible(box)) << id;
    }
    for (int id : {185, 286, 261, 262})
        EXPECT_TRUE(IsWindowVisible(FindControl(detail, id))) << id;
    ShellShot(detail, "export-detail");
    // Exported again until the dialog holds the queue's values.
    std::string one, defined;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            one = Export(detail, 1, Win("one.jxs"), false, false);
            defined = ShellReadFile(Win("one.jxs"));
            return defined.find("DESCR(") != std::string::npos;
        },
        BUDGET_MS))
        << one << defined;
    EXPECT_EQ(one, "1 object exported");
    EXPECT_NE(defined.find("DEFINE QLOCAL('EXP.SEMI')"), std::string::npos) << defined;
    EXPECT_NE(defined.find("DESCR('a;b')"), std::string::npos) << defined;
    EXPECT_EQ(defined.find("EXP.ONEIL"), std::string::npos) << "only the dialog's object";
    PostMessageA(detail, WM_CLOSE, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Stop());
}

// A mainframe location's queues as script commands: lines longer than 70 characters go in
// pieces of 70 ending '-', and the second queue manager replays them into the same queue; a
// second mainframe queue manager that replays them exports what the first did.
TEST_F(ExportProgram, AMainframeScriptIsCutAt70AndReplays) {
    JxtWinQmgr qmz;
    qmz.ShareDir(qm_);
    ASSERT_TRUE(qmz.Start("QMZ1", "", 1)) << qmz.Error();
    const std::string descr = "A mainframe description long enough for its line to be cut: 0123";
    ASSERT_NO_FATAL_FAILURE(
        Script(qmz, {"DEFINE QLOCAL(ZEXP.LONG) DESCR('" + descr + "')"}));
    std::string config = TwoLocations;
    config.replace(config.find("QM:QM2 \"The partner\" 3 710"), 26,
                   "QM:QMZ1 \"The partner\" 1 710");
    config.replace(config.rfind("auto\n"), 5, "auto xrs\n");
    ASSERT_NO_FATAL_FAILURE(Start(config));
    HWND list = QueueList("The partner", "QMZ1", "ZEXP.LONG");
    ASSERT_NE(list, nullptr);
    HWND w = OpenExport(list);
    ASSERT_NE(w, nullptr);
    std::string status = Export(w, 1, Win("qmz1.jxs"), true, false);
    EXPECT_NE(status.find(" objects exported"), std::string::npos) << status;
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Stop());
    qmz.Stop();
    std::string text = ShellReadFile(Win("qmz1.jxs"));
    size_t cut = 0;
    for (const std::string& l : Split(text, '\n')) {
        std::string line = !l.empty() && l.back() == '\r' ? l.substr(0, l.size() - 1) : l;
        EXPECT_LE(line.size(), 71u) << line;
        if (line.size() == 71 && line.back() == '-') cut++;
    }
    EXPECT_GE(cut, 1u) << text;
    EXPECT_EQ(text.find(descr), std::string::npos) << "the description's line is cut";
    ASSERT_TRUE(Unix("'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm_.UnixDir() +
                     "' run QM2 '" + UnixName("qmz1.jxs") + "'"));
    std::string answer;
    ASSERT_TRUE(qm2_.Admin("script", {"DISPLAY QLOCAL(ZEXP.LONG) DESCR"}, &answer));
    EXPECT_NE(answer.find("DESCR(" + descr + ")"), std::string::npos) << answer;

    // Replayed on a second mainframe queue manager, whose own export then says the same, cut
    // the same, but for its header.
    JxtWinQmgr qmz2;
    qmz2.ShareDir(qm_);
    ASSERT_TRUE(qmz2.Start("QMZ2", "", 1)) << qmz2.Error();
    ASSERT_TRUE(Unix("'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm_.UnixDir() +
                     "' run QMZ2 '" + UnixName("qmz1.jxs") + "'"));
    config.replace(config.find("QM:QMZ1 "), 8, "QM:QMZ2 ");
    ASSERT_NO_FATAL_FAILURE(Start(config));
    list = QueueList("The partner", "QMZ2", "ZEXP.LONG");
    ASSERT_NE(list, nullptr);
    w = OpenExport(list);
    ASSERT_NE(w, nullptr);
    status = Export(w, 1, Win("qmz2.jxs"), true, false);
    EXPECT_NE(status.find(" objects exported"), std::string::npos) << status;
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Stop());
    qmz2.Stop();
    std::string again = ShellReadFile(Win("qmz2.jxs"));
    EXPECT_NE(again.find("* RT58 Export QM:QMZ2 on "), std::string::npos) << again.substr(0, 80);
    EXPECT_NE(Body(text).find("DEFINE QLOCAL('ZEXP.LONG')"), std::string::npos) << text;
    EXPECT_EQ(Body(again), Body(text));
}

// A list with "Auto Export" and "Append" gains one export per refresh; without a file the
// status line says what is missing.
TEST_F(ExportProgram, AnAutoExportAppendsAfterEachRefresh) {
    ASSERT_NO_FATAL_FAILURE(Script(qm_, Queues));
    std::string file = Slashed(Win("auto.xml"));
    std::string config = WithAutoExport("autoexpapp autoexptype=3 autoexpfile=\"" + file + "\"");
    ASSERT_NO_FATAL_FAILURE(Start(config));
    HWND list = QueueList("The local one", "QM1", "EXP.SEMI");
    ASSERT_NE(list, nullptr);
    auto roots = [&] {
        std::string text = ShellReadFile(Win("auto.xml"));
        int n = 0;
        for (size_t at = 0; (at = text.find("<QMGREXPORT ", at)) != std::string::npos; ++at) n++;
        return n;
    };
    // The list refreshes every 2 seconds: each refresh adds one root.
    for (int expected : {1, 2, 3})
        EXPECT_TRUE(winharness::PumpUntil([&] { return roots() >= expected; }, BUDGET_MS))
            << roots();
    ASSERT_NO_FATAL_FAILURE(Stop());

    config.replace(config.find("autoexpfile=\"" + file + "\""), 15 + file.size(), "");
    ASSERT_NO_FATAL_FAILURE(Start(config));
    list = QueueList("The local one", "QM1", "EXP.SEMI");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            return Text(GetDlgItem(list, STATUS_ID)).find("For auto export you must provide a file") !=
                   std::string::npos;
        },
        BUDGET_MS))
        << Text(GetDlgItem(list, STATUS_ID));
    ASSERT_NO_FATAL_FAILURE(Stop());
}

// "Export Now" of the location settings: the target appears when the job is done and the
// last export time is kept; a refusing command server fails the job and leaves the target as
// it was; a directory that does not exist is a file error.
TEST_F(ExportProgram, ExportNowRunsTheScheduledExport) {
    ASSERT_NO_FATAL_FAILURE(Script(qm_, Queues));
    ASSERT_NO_FATAL_FAILURE(Script(qm_, {WholeQueues.back()}));
    std::string target = Slashed(Win("sched.jxs"));
    std::string config = std::string(TwoLocations);
    config.insert(config.find("auto\n") + 5,
                  "expa expf=\"" + target + "\" expm=4095 expo=34\n");
    ASSERT_NO_FATAL_FAILURE(Start(config));
    auto settings = [&]() -> HWND {
        EXPECT_TRUE(tree_->Select({"The local one"}));
        PostMessageA(main_, WM_COMMAND, 749, 0);
        HWND s = nullptr;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (s = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, "Location Settings")) != nullptr; },
            BUDGET_MS));
        return s;
    };
    HWND s = settings();
    ASSERT_NE(s, nullptr);
    auto exportNow = [&](const std::string& expected) {
        PostMessageA(s, WM_COMMAND, 315, 0);
        std::string status;
        EXPECT_TRUE(winharness::PumpUntil(
            [&] { return (status = Text(FindControl(s, 313))) == expected; }, BUDGET_MS))
            << status;
    };
    // The queue whose description holds line ends is left out, a comment in its place, and
    // counted.
    exportNow("Complete, 1 left out");
    if (GetEnvironmentVariableA("TARVO_SHOT_DIR", nullptr, 0) > 0) {
        // The Export page, for the picture: a click on its tab, the fourth.
        HWND tabs = FindControl(s, 100);
        RECT r;
        GetClientRect(tabs, &r);
        LPARAM at = MAKELPARAM(r.right * 59 / 100, 9);
        PostMessageA(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(tabs, WM_LBUTTONUP, 0, at);
        ShellShotWhen(s, "location-export-left-out",
                      [&] { return IsWindowVisible(FindControl(s, 313)); }, BUDGET_MS);
    }
    std::string done = ShellReadFile(Win("sched.jxs"));
    EXPECT_NE(done.find(std::string("\r\n") + BROKEN_COMMENT + "\r\n"), std::string::npos) << done;
    EXPECT_EQ(done.find("PURGE"), std::string::npos) << done;
    EXPECT_NE(done.find("DEFINE QLOCAL('EXP.SEMI')"), std::string::npos) << done;
    EXPECT_NE(done.find("DEFINE NAMELIST('EXP.NL')"), std::string::npos) << done;
    EXPECT_EQ(GetFileAttributesA(Win("sched.jxs_tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    std::string answer;
    ASSERT_TRUE(qm_.Admin("cmdserver", {"refuse:3008"}, &answer)) << answer;
    exportNow("Aborted: Failed");
    EXPECT_EQ(ShellReadFile(Win("sched.jxs")), done) << "the previous export, byte for byte";
    ASSERT_TRUE(qm_.Admin("cmdserver", {"normal"}, &answer)) << answer;

    SendMessageA(FindControl(s, 262), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(Slashed(Win("missing\\sched.jxs")).c_str()));
    exportNow("Aborted: File error");
    PostMessageA(s, WM_CLOSE, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Stop());
    EXPECT_NE(ShellReadFile(dir_ + "TARVO.CFG").find("expt="), std::string::npos)
        << "the last export time is kept";
}

// A queue list's script export replayed onto QM2 gives QM2 exactly QM1's queues, attribute by
// attribute: each object's whole definition, not the list's columns. The queue whose
// description holds line ends is left out with a comment that names it, the status counts it,
// and the command between its line ends never runs; nothing else on QM2 changes. Selected
// rows are written whole too, and the program's own reply queues never.
TEST_F(ExportProgram, AScriptExportReplaysIntoExactlyWhatItExported) {
    ASSERT_NO_FATAL_FAILURE(Script(qm_, WholeQueues));
    ASSERT_NO_FATAL_FAILURE(Script(qm2_, {"DEFINE QLOCAL(PAYROLL) DESCR('pay')"}));
    ASSERT_NO_FATAL_FAILURE(PutQueue("QM2", "PAYROLL", {"one", "two", "three"}));
    ASSERT_NO_FATAL_FAILURE(Start(TwoLocations));
    HWND list = QueueList("The local one", "QM1", "EXP.BREAK");
    ASSERT_NE(list, nullptr);
    StandInDefinitions before = QueueDefinitions("QM2");
    HWND w = OpenExport(list);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Export(w, 1, Win("whole.jxs"), true, false),
              "9 objects exported, 1 left out (a value holds a line end)");
    ShellShot(w, "export-left-out");
    std::string text = ShellReadFile(Win("whole.jxs"));
    EXPECT_NE(text.find(std::string("\r\n") + BROKEN_COMMENT + "\r\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("PURGE"), std::string::npos) << text;
    EXPECT_EQ(text.find("('TARVO."), std::string::npos) << "the program's own reply queues";
    ASSERT_TRUE(Unix("'" + std::string(JXT_JXQMCTL) + "' --datadir '" + qm_.UnixDir() +
                     "' run QM2 '" + UnixName("whole.jxs") + "'"));

    StandInDefinitions source = QueueDefinitions("QM1", "EXP.*");
    StandInDefinitions after = QueueDefinitions("QM2");
    ASSERT_EQ(source.size(), WholeQueues.size());
    for (const auto& [name, definition] : source) {
        if (name == "EXP.BREAK") {
            EXPECT_EQ(after.count(name), 0u) << "left out";
            continue;
        }
        ASSERT_EQ(after.count(name), 1u) << name;
        EXPECT_EQ(DefinitionDifferences(definition, after[name]), std::vector<std::string>())
            << name;
    }
    // Nothing but the exported queues changed, nor was anything else made.
    for (const std::string& name : Names(before)) {
        if (source.count(name) || name == "TARVO") continue;
        ASSERT_EQ(after.count(name), 1u) << name << " is gone";
        EXPECT_EQ(DefinitionDifferences(before[name], after[name]), std::vector<std::string>())
            << name;
    }
    for (const std::string& name : Names(after))
        EXPECT_TRUE(before.count(name) || source.count(name)) << name << " was made";
    EXPECT_EQ(QueueData("QM2", "PAYROLL").size(), 3u) << "PAYROLL keeps its messages";

    // Two rows selected: their whole definitions alone.
    RemoteLines lines(tarvo_.pi.dwProcessId, list);
    std::vector<std::string> shown = lines.Lines();
    HWND rows = GetDlgItem(GetDlgItem(list, LIST_PANE_ID), LIST_ID);
    SendMessageA(rows, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, shown.size() - 1));
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].rfind("EXP.ALIAS\t", 0) == 0 || shown[i].rfind("EXP.REMOTE\t", 0) == 0)
            SendMessageA(rows, LB_SELITEMRANGE, TRUE, MAKELPARAM(i, i));
    EXPECT_EQ(Export(w, 1, Win("two.jxs"), false, false), "2 objects exported");
    std::string two = ShellReadFile(Win("two.jxs"));
    size_t defines = 0;
    for (size_t at = 0; (at = two.find("DEFINE ", at)) != std::string::npos; ++at)
        defines++;
    EXPECT_EQ(defines, 2u) << two;
    for (const char* whole : {"DEFINE QALIAS('EXP.ALIAS')", "TARGQ('EXP.DEEP')",
                              "DEFINE QREMOTE('EXP.REMOTE')", "RNAME('THEIR.QUEUE')",
                              "RQMNAME('QM9')", "XMITQ('EXP.XMITQ')"})
        EXPECT_NE(two.find(whole), std::string::npos) << whole << "\n" << two;
    PostMessageA(w, WM_CLOSE, 0, 0);
    ASSERT_NO_FATAL_FAILURE(Stop());
}

// Descriptions that hold every byte from 1 to 255, and code page bytes: the XML of the export
// dialog and of the scheduled export is UTF-8 that xmllint takes, with the code page's
// characters converted, a carriage return as a reference and the controls XML cannot hold as
// their pictures.
TEST_F(ExportProgram, EveryXmlExportIsWellFormedWhateverItsTextsHold) {
    std::vector<std::string> hostile;
    for (int q = 0; q < 8; ++q) {
        std::string descr;
        for (int b = q * 32; b < q * 32 + 32; ++b) {
            if (b == 0) continue;
            descr += static_cast<char>(b);
            if (b == '\'') descr += '\'';
        }
        hostile.push_back("DEFINE QLOCAL(XML.BYTES" + std::to_string(q) + ") DESCR('" + descr + "')");
    }
    hostile.push_back("DEFINE QLOCAL(XML.CAFE) DESCR('caf\x82 \x07')");
    ASSERT_NO_FATAL_FAILURE(Script(qm_, hostile));
    std::string target = Slashed(Win("sched.xml"));
    std::string config = std::string(TwoLocations);
    config.insert(config.find("auto\n") + 5,
                  "expa expf=\"" + target + "\" expm=2 expo=34 expty=3\n");
    ASSERT_NO_FATAL_FAILURE(Start(config));
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return tree_->Find({"The local one", "Queues", "XML.CAFE"}).image >= 0; }, BUDGET_MS));
    HWND list = QueueList("The local one", "QM1", "XML.CAFE");
    ASSERT_NE(list, nullptr);
    HWND w = OpenExport(list);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(Export(w, 3, Win("bytes.xml"), true, false).find(" objects exported"),
              std::string::npos);
    PostMessageA(w, WM_CLOSE, 0, 0);
    std::string xml = ShellReadFile(Win("bytes.xml"));
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QMGREXPORT Name='QM1'", 0),
              0u)
        << xml.substr(0, 80);
    EXPECT_NE(xml.find("<DESCR>caf\xC3\xA9 \xE2\x90\x87</DESCR>"), std::string::npos)
        << "code page 437's e acute in UTF-8, BEL as its picture";
    EXPECT_NE(xml.find("&#13;"), std::string::npos) << "the carriage return as a reference";
    EXPECT_TRUE(Unix("xmllint --noout '" + UnixName("bytes.xml") + "'"));

    // The scheduled export of the location's queues as XML.
    EXPECT_TRUE(tree_->Select({"The local one"}));
    PostMessageA(main_, WM_COMMAND, 749, 0);
    HWND s = nullptr;
    ASSERT_TRUE(winharness::PumpUntil(
        [&] { return (s = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, "Location Settings")) != nullptr; },
        BUDGET_MS));
    PostMessageA(s, WM_COMMAND, 315, 0);
    std::string status;
    EXPECT_TRUE(winharness::PumpUntil([&] { return (status = Text(FindControl(s, 313))) == "Complete"; },
                                      BUDGET_MS))
        << status;
    PostMessageA(s, WM_CLOSE, 0, 0);
    std::string scheduled = ShellReadFile(Win("sched.xml"));
    EXPECT_NE(scheduled.find("<DESCR>caf\xC3\xA9 \xE2\x90\x87</DESCR>"), std::string::npos)
        << scheduled.substr(0, 400);
    EXPECT_TRUE(Unix("xmllint --noout '" + UnixName("sched.xml") + "'"));
    ASSERT_NO_FATAL_FAILURE(Stop());
}

// A list whose export after each refresh is script commands writes each object's whole
// definition (a trigger depth, which the list's columns do not hold, among them), and never the
// program's own reply queues.
TEST_F(ExportProgram, AnAutoExportAsScriptWritesWholeDefinitions) {
    ASSERT_NO_FATAL_FAILURE(Script(qm_, {WholeQueues[0], WholeQueues[5]}));
    std::string file = Slashed(Win("auto.jxs"));
    ASSERT_NO_FATAL_FAILURE(Start(WithAutoExport("autoexptype=1 autoexpfile=\"" + file + "\"")));
    HWND list = QueueList("The local one", "QM1", "EXP.TRIG");
    ASSERT_NE(list, nullptr);
    std::string text;
    EXPECT_TRUE(winharness::PumpUntil(
        [&] {
            text = ShellReadFile(Win("auto.jxs"));
            return text.find("DEFINE QLOCAL('EXP.TRIG')") != std::string::npos;
        },
        BUDGET_MS))
        << text;
    EXPECT_NE(text.find("TRIGDPTH(3)"), std::string::npos) << text;
    EXPECT_NE(text.find("MAXDEPTH(2000)"), std::string::npos) << text;
    EXPECT_EQ(text.find("('TARVO."), std::string::npos) << text;
    ASSERT_NO_FATAL_FAILURE(Stop());
}
