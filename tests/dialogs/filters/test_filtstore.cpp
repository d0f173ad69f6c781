// The named filters' store, its use for "$name" includes, and names bound to the fields and
// value names of a dialog template.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "csprofile.h"
#include "cssettings.h"
#include "cstrace.h"
#include "filter.h"
#include "filtfakes.h"
#include "pcftab.h"

namespace {

// The store is one global tree shared by the whole process, so each test must leave it empty or
// its names would turn up in the next one's results.
class FilterStore : public ::testing::Test {
  protected:
    void TearDown() override { FilterFreeAll(); }
    // Walks the tree from its first node along the next links, so the vector shows the store's own
    // order. Each key is a pointer to a CSString, copied here because deleting a filter may end
    // the key's life.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (CSTreeNode* n = CSTreeFirst(NamedFilterTree); n; n = n->next)
            names.push_back(*static_cast<CSString*>(CSTreeKey(n)));
        return names;
    }
};

TEST_F(FilterStore, AddReplaceAndDelete) {
    int created = -1;
    ASSERT_NE(FilterAddText("queues", "CURDEPTH > 1", &created), nullptr);
    EXPECT_EQ(created, 1);
    ASSERT_NE(FilterAddText("Queues", "2", &created), nullptr);
    EXPECT_EQ(created, 1) << "names differing in case are two filters";
    ASSERT_NE(FilterAddText("alpha", "3", &created), nullptr);
    // A second definition under a name replaces the first; the list keeps one entry.
    ASSERT_NE(FilterAddText("queues", "CURDEPTH > 5", &created), nullptr);
    EXPECT_EQ(created, 0);
    // The order ignores case first: plain byte order would put "Queues" (Q is 0x51) before "alpha"
    // (a is 0x61). Names that differ only in case then come with the capital first.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "Queues", "queues"}));
    EXPECT_STREQ(FilterNamedText("queues"), "CURDEPTH > 5");
    EXPECT_STREQ(FilterNamedText("Queues"), "2");
    EXPECT_EQ(FilterNamedText("QUEUES"), nullptr);
    EXPECT_EQ(FilterDelete("queues"), 0);
    // The first delete returned 0 and removed the entry, so the same call now reports 3 for a name
    // that is not in the store.
    EXPECT_EQ(FilterDelete("queues"), 3);
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "Queues"}));
}

TEST_F(FilterStore, IncludesReadTheStore) {
    int created = 0;
    FilterAddText("two", "2", &created);
    FilterAddText("sum", "$two + 1", &created);
    FilterTreeLibrary library;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    // Compiling has to follow two levels of include: $sum brings in "$two + 1", and $two brings in
    // "2".
    ASSERT_EQ(FilterCompile("$sum * 3", &library, nullptr, true, &program, &tokenizer), 0);
    // A filter that another includes can be deleted; the includer fails when next compiled.
    EXPECT_EQ(FilterDelete("two"), 0);
    EXPECT_EQ(FilterCompile("$sum * 3", &library, nullptr, true, &program, &tokenizer), 1);
    EXPECT_EQ(tokenizer.error, "Global Filter 'two' not found");
    // The path names the filter whose text holds the failing include, "sum", and not the one that
    // is absent, "two".
    EXPECT_EQ(FilterSourcePath(&tokenizer), "sum");
}

class FilterTemplateBinding : public ::testing::Test {
  protected:
    void SetUp() override { PCFInitAllDataSizes(); }
};

// Uses a real dialog template instead of the fake fields, so field keywords and value names come
// from the attribute tables.
TEST_F(FilterTemplateBinding, NamesAndValueNamesOfAQueueList) {
    DialogTemplate* queues = PCFFindDefByTitle("Queue List");
    ASSERT_NE(queues, nullptr);
    FilterTemplateFields fields(queues, 0xFFFF, 0);
    FilterField depth, persistence;
    ASSERT_EQ(fields.Match("CURDEPTH", &depth), 0);
    EXPECT_NE(depth.paramId, 0);
    EXPECT_EQ(fields.Match("NOSUCHFIELD", &depth), 1);
    ASSERT_EQ(fields.Match("DEFPSIST", &persistence), 0);
    const AttributeDef* attribute = static_cast<const AttributeDef*>(persistence.attribute);
    ASSERT_NE(attribute->values, nullptr);
    // Taking a row from the table, not a fixed number, ties label, keyword and value together: all
    // three checks below must agree on this one row.
    const ValueEntry& row = attribute->values[1];
    EXPECT_STREQ(fields.LabelOf(persistence, row.value), row.label);

    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    // The keyword stands bare, without quotes, so the compiler has to resolve it through the value
    // table of the field it is compared with.
    std::string text = std::string("DEFPSIST = ") + row.keyword;
    ASSERT_EQ(FilterCompile(text, nullptr, &fields, true, &program, &tokenizer), 0)
        << tokenizer.error;
    ASSERT_EQ(program->nodes.size(), 3u); // the operator, the value as a constant, the field
    EXPECT_EQ(program->nodes[1].cls, FILTER_CLASS_CONSTANT);
    EXPECT_EQ(program->nodes[1].number, row.value);
    EXPECT_EQ(FilterCompile("NOSUCHFIELD > 1", nullptr, &fields, true, &program, &tokenizer), 1);
    EXPECT_EQ(tokenizer.error, "Unrecognised keyword 'NOSUCHFIELD'");
}

// A fresh directory of the test's own, with a trailing separator as the configuration
// directory has.
std::string FreshDirectory(const char* tag) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that overlap apart. Leftovers under the same name are removed
    // first, since an old trace file would break the check that none exists yet.
    fs::path dir = fs::temp_directory_path() /
                   (std::string("tarvo_") + tag + "_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string() + "\\";
}

// Read as text: the trace file has the platform's line ends.
std::string WholeFile(const std::string& path) {
    // A file that cannot be opened gives an empty text, so checks that expect some content fail
    // without a separate test for the file.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FilterTrace, CompiledProgramsGoToTheTraceFileWhileTracingIsOn) {
    std::string dir = FreshDirectory("filtertrace");
    ASSERT_EQ(CSSetConfigDir(dir.c_str()), 0);
    FakeFields fields;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    ASSERT_EQ(FilterCompile("CURDEPTH > 1", nullptr, &fields, true, &program, &tokenizer), 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "rt58.trc")); // tracing is off

    ASSERT_EQ(CSTraceOpen(), 0);
    // This compile replaces the program, so the dump compared below belongs to the traced filter
    // and not to the earlier one.
    ASSERT_EQ(FilterCompile("CURDEPTH - MAXDEPTH", nullptr, &fields, true, &program, &tokenizer),
              0);
    // The trace is closed before it is read, so that everything written to it has reached the
    // file.
    CSTraceClose();
    std::string trace = WholeFile(dir + "rt58.trc");
    EXPECT_NE(trace.find("Stack - PCFEvalParse @ "), std::string::npos) << trace;
    // The first filter was compiled before tracing began, so its text must be absent.
    EXPECT_EQ(trace.find("CURDEPTH > 1"), std::string::npos) << trace;
    EXPECT_NE(trace.find(FilterDumpProgram(program.get(), "PCFEvalParse")), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("Var.  :0x4:Integer :'MAXDEPTH'"), std::string::npos) << trace;
}

TEST(FilterFiles, OutputFilesGoToTheProfilesDirectory) {
    std::string dir = FreshDirectory("filterfiles");
    snprintf(Profile.filtdir, sizeof(Profile.filtdir), "%s", dir.c_str());
    FakeFields fields;
    FakeEntry entry;
    FakeSink sink;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    ASSERT_EQ(FilterCompile("fprint('depths.txt', CURDEPTH)", nullptr, &fields, true, &program,
                            &tokenizer),
              0)
        << tokenizer.error;
    {
        FilterContext context;
        context.sink = &sink;
        context.entry = &entry;
        // The directory is taken from the profile before evaluation, because the filter names its
        // file without a path and the context's directory decides where it lands.
        FilterSetFileDirectory(&context);
        EXPECT_EQ(context.fileDirectory, dir);
        FilterResetContext(&context, program.get(), 0);
        ASSERT_EQ(FilterBindEntry(&context, nullptr), 0);
        int32_t result = 0;
        FilterEvaluate(program.get(), &context, &result);
    } // the context closes its files
    // Only the digit of the entry's depth is looked for, which leaves the test independent of how
    // the line is laid out.
    EXPECT_NE(WholeFile(dir + "depths.txt").find('5'), std::string::npos);
}

} // namespace
