// Measures a typical list filter (five comparisons, one wildcard, one built-in) over 100,000
// list entries, bound and evaluated entry by entry as a list update does, against the same
// predicate written by hand in C++ over the same entries. Goal: at most 5 times the
// hand-written code.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "benchutil.h"
#include "filtint.h"

namespace {

// Generates a fixed set of queues, compiles the filter text once, and then times two passes over
// the same queues in each round. BenchFields resolves the filter's names to parameter ids during
// compilation, and BenchEntry turns those ids into cell values for each queue. A single entry
// object and context serve the whole run; only the queue pointer, the index and the last mark move
// on. Both sides count the entries they let through, and a ratio is printed only if the totals
// agree.
constexpr int kEntries = 100000;
constexpr int kRounds = 20;
constexpr double kGoal = 5.0;

struct Queue {
    char name[49];
    uint16_t nameLength;
    int32_t curdepth, maxdepth, type, ipprocs, opprocs;
};

// These ids link the two classes: Match hands them out and BenchEntry::Cell switches on them, so a
// new field needs an entry in both.
enum : int32_t {
    kName = 2016,
    kCurdepth = 3,
    kMaxdepth = 15,
    kType = 20,
    kIpprocs = 17,
    kOpprocs = 18
};

class BenchFields : public FilterFields {
  public:
    // Returns 0 for a known name and 1 for an unknown one, leaving field untouched then. The
    // comparison is case-sensitive, and the table holds just the six names kFilter uses.
    int Match(const char* name, FilterField* field) const override {
        static const struct {
            const char* keyword;
            int32_t id;
            int16_t type;
        } fields[] = {{"NAME", kName, 5}, {"CURDEPTH", kCurdepth, 1}, {"MAXDEPTH", kMaxdepth, 1},
                      {"TYPE", kType, 2}, {"IPPROCS", kIpprocs, 1},   {"OPPROCS", kOpprocs, 1}};
        for (const auto& f : fields) {
            if (strcmp(f.keyword, name) == 0) {
                *field = {f.id, f.type, nullptr};
                return 0;
            }
        }
        return 1;
    }
    // No symbolic values are offered; kFilter needs none, as it compares TYPE with a plain number.
    bool ValueOf(const FilterField&, const char*, int32_t*) const override { return false; }
    const char* LabelOf(const FilterField&, int32_t) const override { return nullptr; }
};

// One list entry as the filter sees it: its cells by parameter id, all the fields a filter
// reads given in one call as a list entry gives them.
class BenchEntry final : public FilterReadOnlyEntry {
  public:
    // Must point to a queue before Bind, Cell or ObjectName is called, since they read through it
    // unchecked.
    const Queue* q = nullptr;
    // Resets each cell before filling it, so nothing of the previous queue stays behind. It stops
    // at the first field Cell does not know and gives that field's index in missing.
    bool Bind(const FilterField* const* fields, size_t n, FilterCell* const* cells,
              size_t* missing) override {
        for (size_t k = 0; k < n; k++) {
            *cells[k] = FilterCell();
            if (!Cell(*fields[k], cells[k])) {
                *missing = k;
                return false;
            }
        }
        return true;
    }
    bool Cell(const FilterField& field, FilterCell* cell) override {
        cell->set = true;
        switch (field.paramId) {
        case kName:
            cell->text = q->name;
            cell->length = q->nameLength;
            return true;
        case kCurdepth:
            cell->number = q->curdepth;
            return true;
        case kMaxdepth:
            cell->number = q->maxdepth;
            return true;
        case kType:
            cell->number = q->type;
            return true;
        case kIpprocs:
            cell->number = q->ipprocs;
            return true;
        case kOpprocs:
            cell->number = q->opprocs;
            return true;
        default:
            return false;
        }
    }
    std::string ObjectName() override { return std::string(q->name, q->nameLength); }
};

// The closing max() has no comparison and counts as true when it is not 0. As CURDEPTH > 10
// already makes it at least 11, it adds work without changing which entries pass.
const char kFilter[] = "CURDEPTH > 10 & CURDEPTH < MAXDEPTH & TYPE = 1 & IPPROCS >= 1 & "
                       "OPPROCS != 3 & NAME == 'APP.*' & max(CURDEPTH, IPPROCS)";

// Has to state the same predicate as kFilter: change one and the other must follow, or the totals
// in main may differ. The 5 is the length of the pattern.
bool HandWritten(const Queue& q) {
    return q.curdepth > 10 && q.curdepth < q.maxdepth && q.type == 1 && q.ipprocs >= 1 &&
           q.opprocs != 3 && FilterMatchWild(q.name, q.nameLength, "APP.*", 5) &&
           (q.curdepth > q.ipprocs ? q.curdepth : q.ipprocs) != 0;
}

} // namespace

int main() {
    std::vector<Queue> queues(kEntries);
    // The fixed seed gives the same queues on every run, so runs can be compared.
    uint32_t seed = 12345;
    // Steps the seed with unsigned arithmetic that wraps at 32 bits, then returns bits 16 to 30, a
    // value from 0 to 32767.
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    for (int i = 0; i < kEntries; i++) {
        Queue& q = queues[i];
        snprintf(q.name, sizeof(q.name), "%s.QUEUE.%05d", next() % 3 ? "APP" : "SYS", i);
        q.nameLength = static_cast<uint16_t>(strlen(q.name));
        // The ranges let some entries fail at each of the comparisons. With evenly spread draws
        // about 8 in 100 pass them all, TYPE = 1 alone keeping one in four.
        q.curdepth = static_cast<int32_t>(next() % 100);
        q.maxdepth = static_cast<int32_t>(next() % 5000);
        q.type = static_cast<int32_t>(next() % 4);
        q.ipprocs = static_cast<int32_t>(next() % 3);
        q.opprocs = static_cast<int32_t>(next() % 5);
    }

    BenchFields fields;
    FilterTokenizer tokenizer;
    std::unique_ptr<FilterProgram> program;
    if (FilterCompile(kFilter, nullptr, &fields, true, &program, &tokenizer) != 0) {
        fprintf(stderr, "filters_bench: the filter does not compile: %s\n",
                tokenizer.error.c_str());
        return 1;
    }
    FilterContext context;
    BenchEntry entry;
    context.entry = &entry;

    // Each side's fastest pass counts: the machine may be busy with other work.
    long shownFilter = 0, shownHand = 0;
    double filterSeconds = 1e9, handSeconds = 1e9;
    for (int round = 0; round < kRounds; round++) {
        auto start = std::chrono::steady_clock::now();
        // Each pass starts from a reset context, and the reset is part of the filter's measured
        // time.
        FilterResetContext(&context, program.get(), 0);
        context.items = kEntries;
        for (int i = 0; i < kEntries; i++) {
            entry.q = &queues[i];
            context.index = i;
            context.last = i == kEntries - 1;
            int32_t result = 0;
            // Binding comes before evaluation for every entry, as it is what loads this queue's
            // values into the cells.
            if (FilterBindEntry(&context, nullptr)) return 1;
            FilterEvaluate(program.get(), &context, &result);
            shownFilter += result != 0;
        }
        double seconds = Seconds(start);
        if (seconds < filterSeconds) filterSeconds = seconds;

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kEntries; i++) {
            // The volatile pointer has to be stored and loaded again for each entry, which keeps
            // the compiler from collapsing the loop.
            const Queue* volatile q = &queues[i];
            shownHand += HandWritten(*q);
        }
        seconds = Seconds(start);
        if (seconds < handSeconds) handSeconds = seconds;
    }

    // Compares totals over all 20 rounds, not entry by entry.
    if (shownFilter != shownHand) {
        fprintf(stderr, "filters_bench: the filter showed %ld entries, the hand-written code %ld\n",
                shownFilter, shownHand);
        return 1;
    }
    // A pass too short for the clock gives ratio 0 instead of a division by zero.
    double ratio = handSeconds > 0 ? filterSeconds / handSeconds : 0;
    printf("filter over %d entries: %.2f ms a pass (fastest of %d; %ld of %d entries shown)\n",
           kEntries, filterSeconds * 1000, kRounds, shownFilter / kRounds, kEntries);
    printf("hand-written predicate: %.2f ms a pass\n", handSeconds * 1000);
    printf("ratio %.1f (goal at most %.0f): %s\n", ratio, kGoal,
           ratio <= kGoal ? "met" : "NOT met");
    // A missed goal is only reported; the exit code stays 0.
    PrintRatio("a typical filter over 100,000 list entries, against the same predicate written "
               "in C++",
               ratio, BenchGoal::AtMost, kGoal);
    return 0;
}
