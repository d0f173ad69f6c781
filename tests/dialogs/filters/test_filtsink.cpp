// The Windows sink of a dialog's filter: real filters evaluated with the sink attached and its
// effects (beep, sound, program start, error box, status line, console) recorded in place of
// the system's; the alarm and its count; side selection and field presets in selection mode;
// and command lines that the C runtime splits back into the same arguments.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "filtfakes.h"
#include "evtypes.h"
#include "dlgcore.h"
#include "filtsink.h"
#include "pcfdlg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "shell.h"

namespace {

struct Recorded {
    std::vector<std::string> effects;
    DWORD startResult = 0;
};
Recorded* Record = nullptr;

void RecBeep() {
    Record->effects.push_back("beep");
}
void RecSound(const char* sound) {
    Record->effects.push_back(std::string("sound ") + sound);
}
DWORD RecStart(const char* line, std::string* reason) {
    Record->effects.push_back(std::string("start ") + line);
    if (Record->startResult) *reason = "Last error = 2 (X'2') not found";
    return Record->startResult;
}
// What runs while a box is up (its own message loop may evaluate a filter again).
void (*WhileBoxUp)() = nullptr;
void RecBox(const char* text) {
    Record->effects.push_back(std::string("box ") + text);
    if (auto again = WhileBoxUp) {
        WhileBoxUp = nullptr;
        again();
    }
}
void RecStatus(DialogWords*, const char* text, Location*, uint32_t level) {
    Record->effects.push_back("status " + std::to_string(level) + " " + text);
}
int RecConsole(const std::string& name, int mode, Location*, int32_t type, int32_t priority) {
    Record->effects.push_back("console " + name + " " + std::to_string(mode) + " " +
                              std::to_string(type) + " " + std::to_string(priority));
    return 0;
}

class FilterSink_ : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = FilterSystemOps;
        FilterSystemOps = {RecBeep, RecSound, RecStart, RecBox, RecStatus, RecConsole};
        Record = &record_;
        AlarmDialogCount = 0;
    }
    void TearDown() override {
        FilterSystemOps = saved_;
        Record = nullptr;
        AlarmDialogCount = 0;
    }
    // Compiles the text and evaluates it once for the entry with the sink.
    void Run(FilterSink* sink, const std::string& text, int selection = 0) {
        FilterTokenizer tokenizer;
        std::unique_ptr<FilterProgram> program;
        ASSERT_EQ(FilterCompile(text, nullptr, &fields_, true, &program, &tokenizer), 0)
            << text << ": " << tokenizer.error;
        FilterContext context;
        context.sink = sink;
        context.entry = &entry_;
        FilterResetContext(&context, program.get(), selection);
        std::string error;
        ASSERT_EQ(FilterBindEntry(&context, &error), 0) << error;
        int32_t result = 0;
        FilterEvaluate(program.get(), &context, &result);
    }
    std::vector<std::string> Take() {
        std::vector<std::string> e;
        e.swap(record_.effects);
        return e;
    }
    FilterSinkOps saved_;
    Recorded record_;
    FakeFields fields_;
    FakeEntry entry_;
};

TEST_F(FilterSink_, EachBuiltInReachesItsEffect) {
    DialogWords dialog = {};
    FilterDialogSink sink(&dialog);
    entry_.object = "APP.IN";
    entry_.SetNumber(3, 12);
    struct Case {
        const char* filter;
        std::vector<std::string> effects;
    };
    const Case cases[] = {
        {"beep(CURDEPTH > 10)", {"beep"}},
        {"beep(CURDEPTH > 20)", {}},
        {"sound(1, \"ding.wav\")", {"sound ding.wav"}},
        {"sound(1, \"\")", {}},
        {"status(\"depth \", CURDEPTH, \" of \", 2.5)", {"status 129 depth 12 of 2.50"}},
        {"statusf(\"%s has %d\", \"APP\", CURDEPTH)", {"status 129 APP has 12"}},
        // The object's name goes into an argument of its own; nothing is interpreted.
        {"system(1, \"notify.exe -q %o \\\"two words\\\"\")",
         {"start notify.exe -q APP.IN \"two words\""}},
        {"system(0, \"notify.exe\")", {}},
        {"csl(1, 3, 2053)", {"console APP.IN 2 2053 3"}},
        {"csl(0, 1, 2053)", {"console APP.IN 3 2053 1"}},
        // A type given as text: the first type whose label begins with it, else a new type.
        {"csl(1, high, \"Queue F\")", {"console APP.IN 2 2053 40"}},
        {"csl(1, high, \"Queue Full\")", {"console APP.IN 2 2053 40"}},
        {"csl(1, low, \"My Type\")", {"console APP.IN 2 1000000 20"}},
        {"csl(0, low, \"My Type\")", {"console APP.IN 3 1000000 20"}},
        {"csl(1, low, \"Queue F\")", {"console APP.IN 2 2053 20"}},
        {"csl(1, low, \"My Other\")", {"console APP.IN 2 1000001 20"}},
        {"csl(1, low, \"My\")", {"console APP.IN 2 1000000 20"}},
    };
    for (const Case& c : cases) {
        Run(&sink, c.filter);
        EXPECT_EQ(Take(), c.effects) << c.filter;
    }
    // The new types are rows of the event types' table that every field of them shows.
    size_t count = 0;
    AttributeDef* attributes = PCFAttributes(&count, nullptr);
    int typeFields = 0;
    for (size_t i = 0; i < count; ++i) {
        if (attributes[i].parameterId != 10064) continue;
        ++typeFields;
        ValueEntry* row = PCFFindValueEntry(attributes[i].values, 1000001);
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->label, "My Other");
        EXPECT_STREQ(row->keyword, "My Other");
        ASSERT_NE(PCFFindValueEntry(attributes[i].values, 2224), nullptr);
    }
    EXPECT_GT(typeFields, 0);
    EXPECT_EQ(PCFFindValueEntry(const_cast<ValueEntry*>(EventTypeTable()), 1000000)->value,
              1000000);
}

// A type text made per object (csl(1, high, NAME) over a long list) adds types only up to a
// bound, so the table cannot grow without end: past it such an entry is not added, while the
// types known go on working.
TEST_F(FilterSink_, TheTypesFiltersAddAreBounded) {
    auto rows = [] {
        int n = 0;
        for (const ValueEntry* row = EventTypeTable(); row && row->label && row->label[0]; ++row)
            ++n;
        return n;
    };
    int before = rows();
    for (int i = 0; i < EVENT_TYPE_OWN_MAX + 10; i++)
        EventTypeNumber(("Bound " + std::to_string(i)).c_str());
    EXPECT_LE(rows(), before + EVENT_TYPE_OWN_MAX);
    EXPECT_EQ(EventTypeNumber("Bound beyond"), 0);
    int after = rows();
    DialogWords dialog = {};
    FilterDialogSink sink(&dialog);
    entry_.object = "APP.IN";
    Run(&sink, "csl(1, high, \"Bound further\")");
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(rows(), after);
    Run(&sink, "csl(1, high, \"Queue F\")");
    EXPECT_EQ(Take(), (std::vector<std::string>{"console APP.IN 2 2053 40"}));
}

TEST_F(FilterSink_, TheAlarmIsRaisedOncePerDialog) {
    DialogWords first = {}, second = {};
    FilterDialogSink a(&first), b(&second);
    Run(&a, "alarm(1)");
    Run(&a, "alarm(1)");
    EXPECT_EQ(AlarmDialogCount, 1);
    EXPECT_TRUE(first.state & DIALOG_STATE_ALARM);
    Run(&b, "alarm(0)");
    EXPECT_EQ(AlarmDialogCount, 1);
    Run(&b, "alarm(2 > 1)");
    EXPECT_EQ(AlarmDialogCount, 2);
}

TEST_F(FilterSink_, AFailedStartShowsOneErrorBoxAfterTheScan) {
    DialogWords dialog = {};
    FilterDialogSink sink(&dialog);
    record_.startResult = 2;
    // Outside a scan the box shows at once, with the system's reason.
    Run(&sink, "system(1, \"missing.exe %o\")");
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "start missing.exe SYSTEM.DEF.QUEUE",
                          "box Could not start missing.exe %o\nLast error = 2 (X'2') not found"}));
    // During a scan boxes wait for its end, and the same text is shown once.
    sink.BeginScan();
    for (int i = 0; i < 3; i++)
        Run(&sink, "system(1, \"missing.exe\")");
    entry_.object = "BAD&NAME";
    Run(&sink, "system(1, \"tool.exe %o\")");
    std::vector<std::string> during = Take();
    EXPECT_EQ(during.size(), 3u) << "three starts, no box yet";
    sink.EndScan();
    EXPECT_EQ(Take(),
              (std::vector<std::string>{
                  "box Could not start missing.exe\nLast error = 2 (X'2') not found",
                  "box The name 'BAD&NAME' cannot be passed to the command 'tool.exe %o'"}));

    // An error while a box is up is shown after it, not over it.
    static FilterDialogSink* nested;
    nested = &sink;
    WhileBoxUp = [] { nested->OperationError("second"); };
    sink.OperationError("first");
    EXPECT_EQ(Take(), (std::vector<std::string>{"box first", "box second"}));
}

TEST_F(FilterSink_, WithoutADialogOnlyTheConsoleIsReached) {
    FilterDialogSink sink(nullptr);
    Run(&sink, "beep(1); sound(1, \"x\"); status(\"s\"); alarm(1); system(1, \"a.exe\"); "
               "csl(1, 2, 2053)");
    EXPECT_EQ(Take(), (std::vector<std::string>{"console SYSTEM.DEF.QUEUE 2 2053 2"}));
    EXPECT_EQ(AlarmDialogCount, 0);
}

TEST_F(FilterSink_, SelectionModeChoosesSidesByName) {
    Location qm1 = {}, qm2 = {}, other = {};
    strcpy(qm1.qmName, "QM1");
    strcpy(qm1.locationName, "London");
    strcpy(qm2.qmName, "QM2");
    strcpy(qm2.locationName, "Leeds");
    strcpy(other.qmName, "XQM");
    strcpy(other.locationName, "Paris");
    DialogWords dialog = {};
    DialogSide sides[3] = {};
    sides[0].location = &qm1;
    sides[1].location = &qm2;
    sides[2].location = &other;
    sides[0].next = &sides[1];
    sides[1].next = &sides[2];
    dialog.sides = &sides[0];
    ListColumn own[1] = {};
    dialog.sideA.columns = own;
    GuiThreadId = GetCurrentThreadId();
    FilterDialogSink sink(&dialog);
    auto selected = [&] {
        std::string s;
        for (DialogSide& side : sides)
            s += (side.sideFlags & DIALOG_SIDE_SELECTED) ? '1' : '0';
        return s;
    };
    Run(&sink, "qm(\"QM*\")");
    EXPECT_EQ(selected(), "000") << "only in selection mode";
    Run(&sink, "qm(\"QM*\")", 1);
    EXPECT_EQ(selected(), "110");
    EXPECT_EQ(sink.TakeSideChanges(), 2);
    // As a click on their ticks would, the sides chosen list the dialog's columns, and the
    // dialog knows it shows several queue managers.
    EXPECT_EQ(sides[0].columns, own);
    EXPECT_EQ(sides[1].columns, own);
    EXPECT_EQ(sides[2].columns, nullptr);
    EXPECT_TRUE(dialog.flags & DF_SEVERAL_QMGRS);
    Run(&sink, "qmloc(\"L*s\", \"Par?s\")", 1);
    EXPECT_EQ(selected(), "011");
    EXPECT_EQ(sink.TakeSideChanges(), 2);
    Run(&sink, "qm()", 1);
    EXPECT_EQ(selected(), "100") << "no pattern: the dialog's own first side";
    Run(&sink, "qm(5)", 1);
    EXPECT_EQ(selected(), "000") << "an argument that is not a text matches nothing";
}

TEST(FilterCommandLine, SplitsBackIntoTheSameArguments) {
    const std::vector<std::vector<std::string>> cases = {
        {"prog.exe"},
        {"prog.exe", "plain", "QM1.QUEUE"},
        {"prog.exe", "two words", ""},
        {"prog.exe", "say \"hi\"", "tab\there"},
        {"prog.exe", "C:\\dir\\", "C:\\my dir\\", "a\\\\\"b", "\\\\server\\share"},
        {"prog.exe", "& | < > ^ %PATH%"},
    };
    for (const auto& argv : cases) {
        std::string line = FilterCommandLine(argv);
        std::wstring wide(line.begin(), line.end());
        int count = 0;
        LPWSTR* split = CommandLineToArgvW(wide.c_str(), &count);
        ASSERT_NE(split, nullptr) << line;
        std::vector<std::string> back;
        for (int i = 0; i < count; i++) {
            std::wstring w = split[i];
            back.emplace_back(w.begin(), w.end());
        }
        LocalFree(split);
        EXPECT_EQ(back, argv) << line;
    }
    EXPECT_EQ(FilterCommandLine({"a.exe", "x y"}), "a.exe \"x y\"");
    EXPECT_EQ(FilterCommandLine({"a.exe", "C:\\my dir\\"}), "a.exe \"C:\\my dir\\\\\"");
}

} // namespace

namespace {

// set() in selection mode changes the dialog's own record by the field's type: an integer, a
// value of the field's value table (by number or label), a text; an empty text unsets it.
TEST_F(FilterSink_, SetPresetsTheDialogsRecord) {
    PCFInitAllDataSizes();
    DialogWords dialog = {};
    dialog.templ = TemplateTableA[0]; // a queue
    dialog.sideA.mask[0] = PCF_MASK_UNKNOWN_LOW;
    dialog.sideA.mask[1] = PCF_MASK_UNKNOWN_HIGH;
    dialog.record = PCFNewRecord(dialog.templ, &dialog, 0);
    ASSERT_NE(dialog.record, nullptr);
    dialog.window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    FilterDialogSink sink(&dialog);
    // Each preset asks the dialog to fill its fields pane from the record again.
    auto refillAsked = [&] {
        MSG m;
        bool asked = false;
        while (
            PeekMessageA(&m, dialog.window, UM_PCF_UPDATE_DIALOG, UM_PCF_UPDATE_DIALOG, PM_REMOVE))
            asked = true;
        return asked;
    };
    auto text = [&](int32_t id) {
        char buffer[PCF_FIELD_TEXT_ROOM];
        const char* t = PCFGetFieldText(id, &dialog, buffer);
        return std::string(t ? t : "<none>");
    };
    auto state = [&](int32_t id) {
        FieldEntry* f =
            PCFFindFieldDef(dialog.sideA.mask[0], dialog.sideA.mask[1], dialog.templ->fields, id);
        return f ? PCFFieldState(dialog.record, f) : 0xFFFF;
    };
    struct Case {
        const char* filter;
        int32_t id;
        const char* shown;
        bool stored;
    };
    const Case cases[] = {
        {"set(MAXDEPTH, 4000)", 15, "4000", true},
        {"set(MAXDEPTH, \"12x\")", 15, "4000", false}, // not a number: left alone
        {"set(DESCR, \"Orders in\")", 2013, "Orders in", true},
        {"set(TYPE, \"Alias\")", 20, "Alias", true},
        {"set(TYPE, 6)", 20, "Remote", true},
        {"set(TYPE, 999)", 20, "Remote", false}, // no such value
    };
    for (const Case& c : cases) {
        Run(&sink, c.filter, 1);
        EXPECT_EQ(text(c.id), c.shown) << c.filter;
        EXPECT_EQ(state(c.id) & (PCF_ST_CHANGED | PCF_ST_VALUE), PCF_ST_CHANGED | PCF_ST_VALUE)
            << c.filter;
        EXPECT_EQ(refillAsked(), c.stored) << c.filter;
    }
    Run(&sink, "set(DESCR, \"\")", 1);
    EXPECT_EQ(state(2013) & (PCF_ST_CHANGED | PCF_ST_VALUE), 0) << "an empty text unsets it";
    EXPECT_TRUE(refillAsked());
    Run(&sink, "set(MAXDEPTH, 1)", 0);
    EXPECT_EQ(text(15), "4000") << "only in selection mode";
    EXPECT_FALSE(refillAsked());
    PCFFreeData(dialog.templ, dialog.record, 1);
    DestroyWindow(dialog.window);
}

} // namespace

namespace {

// The system's own start: a program that exists starts, one that does not gives its reason.
TEST(FilterSystemOps, StartsAProgramOrSaysWhyNot) {
    std::string reason;
    EXPECT_EQ(FilterSystemOps.startProgram("no-such-program-anywhere.exe -x", &reason),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(reason.rfind("Last error = 2 (X'2') ", 0), 0u) << reason;
    reason.clear();
    std::string line = FilterCommandLine({"cmd.exe", "/c", "exit", "0"});
    EXPECT_EQ(FilterSystemOps.startProgram(line.c_str(), &reason), 0u) << reason;
    EXPECT_EQ(reason, "");
}

} // namespace
