// The filter language from any text: compiled with and without fields, with named filters
// taken from the input, then evaluated in list and selection mode against an entry, with the
// output files under a scratch directory of its own.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "filtfakes.h"

namespace {

// Made once and never destroyed, so the exit handler that removes it can still read it.
const std::string& ScratchDirectory() {
    static const std::string* dir = [] {
        namespace fs = std::filesystem;
        fs::path p = fs::temp_directory_path() / ("tarvo_fuzz_filter_" + std::to_string(getpid()));
        fs::create_directories(p);
        auto* kept = new std::string(p.string());
        atexit([] { std::filesystem::remove_all(ScratchDirectory()); });
        return kept;
    }();
    return *dir;
}

} // namespace

// The input: the filter text, then named filters as NUL-separated "name=text" parts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    FakeLibrary library;
    size_t end = input.find('\0');
    std::string text = input.substr(0, end);
    while (end != std::string::npos) {
        size_t next = input.find('\0', end + 1);
        std::string part = input.substr(end + 1, next == std::string::npos ? next : next - end - 1);
        size_t eq = part.find('=');
        if (eq != std::string::npos) library.filters[part.substr(0, eq)] = part.substr(eq + 1);
        end = next;
    }
    FakeFields fields;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    // The form alone, as the Filter Manager checks a named filter.
    FilterCompile(text, &library, nullptr, true, &program, &tokenizer);
    size_t start = 0, stop = 0;
    FilterErrorRange(&tokenizer, true, &start, &stop);
    FilterSourcePath(&tokenizer);
    // Bound and evaluated, as a list dialog runs it.
    if (FilterCompile(text, &library, &fields, true, &program, &tokenizer) != 0 || !program) {
        if (!tokenizer.error.empty() && FilterErrorRange(&tokenizer, false, &start, &stop) &&
            start > stop)
            abort();
        return 0;
    }
    FilterDumpProgram(program.get(), "fuzz");
    // Twice from the same start: through the shorter integer path and with every node through
    // the evaluation slots; the results must agree.
    int32_t results[2][4] = {};
    for (int plain = 0; plain < 2; plain++) {
        FakeEntry entry;
        FakeSink sink;
        FilterContext context;
        context.sink = &sink;
        context.entry = &entry;
        context.qmName = "QM1";
        context.fileDirectory = ScratchDirectory();
        context.plainEvaluation = plain == 1;
        for (int selection = 0; selection < 2; selection++) {
            FilterResetContext(&context, program.get(), selection);
            for (int pass = 0; pass < 2; pass++) {
                if (FilterBindEntry(&context, nullptr)) break;
                FilterEvaluate(program.get(), &context, &results[plain][selection * 2 + pass]);
            }
        }
    }
    for (int k = 0; k < 4; k++)
        if (results[0][k] != results[1][k]) abort();
    FakeSink sink;
    // And as an event filter: no entry, no lasting variables.
    if (FilterCompile(text, &library, &fields, false, &program, &tokenizer) == 0 && program) {
        FilterContext event;
        event.sink = &sink;
        FilterResetContext(&event, program.get(), 0);
        int32_t result = 0;
        FilterBindEntry(&event, nullptr);
        FilterEvaluate(program.get(), &event, &result);
    }
    return 0;
}
