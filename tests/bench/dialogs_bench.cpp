// Measures building the command message of a 200-field object record and reading it back,
// against copying the same bytes with memcpy. It has no goal of its own: road_bench judges the
// inquiry whole.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "benchratio.h"
#include "benchutil.h"
#include "cs.h"
#include "benchpcf.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"

namespace {

// Sets up a synthetic template and one record, and stores a text in each field before the command
// is built. One build is read back as a check before any timing, and its length sizes the target
// of the memcpy loop. The timed loops share one buffer and one record: the build lambda rewrites
// the buffer and the length, which the reader and the memcpy then use.
constexpr int kFields = 200;
constexpr int kRounds = 20000;
constexpr int32_t kCommand = 8; // sent as a change: every field the operator changed goes

// A template of 200 fields, integers, strings and enumerations in turn, each taken by the
// command as an optional parameter.
struct BenchTemplate {
    // One usage list serves all 200 attributes. They point into this object, as the enumerations
    // do to values, so it must stay at its address once constructed.
    AttributeUsage usage[2] = {{kCommand, nullptr, PCF_US_OPTIONAL}, {0, nullptr, 0}};
    ValueEntry values[3] = {{{0, 0}, {0, 0}, 0, "Off", "OFF", 0},
                            {{0, 0}, {0, 0}, 1, "On", "ON", 0},
                            {{0, 0}, {0, 0}, 0, "", "", 0}};
    std::vector<std::string> labels;
    std::vector<AttributeDef> attributes;
    std::vector<FieldEntry> fields;
    DialogAction actions[2] = {};
    DialogTemplate templ = {};

    BenchTemplate() {
        // The attributes keep c_str() pointers into these strings. Without the reservation a
        // growing vector would move the strings and could leave label and columnTitle dangling.
        labels.reserve(kFields);
        attributes.resize(kFields);
        for (int i = 0; i < kFields; ++i) {
            labels.push_back("Field " + std::to_string(i));
            AttributeDef& a = attributes[static_cast<size_t>(i)];
            a = {};
            a.label = labels.back().c_str();
            a.usage = usage;
            a.keyword = "";
            a.columnTitle = a.label;
            a.parameterId = 1 + i;
            // The 200 fields come to 67 integers, 67 strings and 66 enumerations, since fields 198
            // and 199 begin a last, incomplete group of three.
            switch (i % 3) {
            case 0:
                a.fieldType = PCF_FT_INTEGER;
                a.maximum = 999999999;
                break;
            case 1:
                a.fieldType = PCF_FT_STRING;
                a.maximum = 48;
                break;
            default:
                a.fieldType = PCF_FT_ENUM;
                a.values = values;
                break;
            }
        }
        for (AttributeDef& a : attributes)
            fields.push_back({{0, 0}, {0, 0}, nullptr, &a, 0, 0, nullptr, 0});
        // The null attribute of this entry ends the field list. It goes in before fields.data() is
        // taken, because push_back may move the array.
        fields.push_back({});
        actions[0].command = kCommand;
        actions[0].actionId = 551;
        templ.title = "Benchmark";
        templ.actions = actions;
        templ.fields = fields.data();
        // Runs once the fields are in place: templ starts zeroed, and main allocates the record by
        // its recordSize.
        DialogTemplate* one[] = {&templ, nullptr};
        PCFInitDataSizes(one);
    }
};

} // namespace

int main() {
    using clock = std::chrono::steady_clock;
    BenchTemplate bench;
    DialogTemplate* t = &bench.templ;
    auto* record = static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(t->recordSize)));
    PCFInitData(t, record, nullptr, 0, 0, 0);
    char error[256];
    for (int i = 0; i < kFields; ++i) {
        // Field 0 gets "1000", field 1 "SYSTEM.DEFAULT.VALUE.1" and field 2 "On", a label from
        // values. The longest string has 24 characters, within the maximum of 48.
        std::string text = i % 3 == 0   ? std::to_string(1000 + i)
                           : i % 3 == 1 ? "SYSTEM.DEFAULT.VALUE." + std::to_string(i)
                                        : "On";
        if (PCFStoreFieldText(&bench.fields[static_cast<size_t>(i)], record, text.c_str(), 0, 0,
                              error)) {
            printf("storing field %d failed: %s\n", i, error);
            return 1;
        }
    }
    // Sized by the template's capacity, because the actual length is known only after a build.
    std::vector<uint8_t> buffer(static_cast<size_t>(PCFCommandCapacity(t)));
    int32_t length = 0, cursor = -1;
    char name[64];
    // Clears the outputs before each call, so that no round starts with the error, name or cursor
    // of the one before.
    auto build = [&] {
        error[0] = name[0] = '\0';
        cursor = -1;
        return PCFBuildCommand(buffer.data(), nullptr, nullptr, 0, 0, t, nullptr, &bench.actions[0],
                               record, &cursor, &length, error, name);
    };
    if (build() != 0 || BenchReadMessage(buffer.data(), length) < 0) {
        printf("building the message failed: %s\n", error);
        return 1;
    }
    std::vector<uint8_t> copy(static_cast<size_t>(length));
    // Summing results and printing the total keeps the timed work observable, so the compiler
    // cannot drop it.
    long long check = 0;

    // The better of three timings of each side.
    double buildRead = 1e9, copyTime = 1e9, buildOnly = 1e9;
    for (int trial = 0; trial < 3; ++trial) {
        auto t0 = clock::now();
        for (int r = 0; r < kRounds; ++r)
            check += build();
        double b = Seconds(t0) / kRounds;
        if (b < buildOnly) buildOnly = b;
        t0 = clock::now();
        for (int r = 0; r < kRounds; ++r) {
            // Builds again before each read, so buildRead covers the whole round trip and not the
            // reading alone.
            build();
            check += BenchReadMessage(buffer.data(), length);
        }
        double s = Seconds(t0) / kRounds;
        if (s < buildRead) buildRead = s;
        t0 = clock::now();
        for (int r = 0; r < kRounds; ++r) {
            memcpy(copy.data(), buffer.data(), static_cast<size_t>(length));
            check += copy[static_cast<size_t>(r) % copy.size()];
        }
        s = Seconds(t0) / kRounds;
        if (s < copyTime) copyTime = s;
    }
    // Keeps the ratio's divisor above zero if the clock saw no time pass.
    if (copyTime <= 0) copyTime = 1e-9;
    printf("command message of a %d-field record, %d bytes (checksum %lld)\n", kFields, length,
           check);
    printf("  build and read back %8.2f us (build alone %.2f us)\n", buildRead * 1e6,
           buildOnly * 1e6);
    printf("  memcpy              %8.2f us\n", copyTime * 1e6);
    printf("  ratio %.1f (no goal: the inquiry is judged whole by road_bench)\n",
           buildRead / copyTime);
    PrintRatio("building and reading back the command message of a 200-field object record, "
               "against memcpy of it",
               buildRead / copyTime);
    PCFFreeData(t, record, 1);
    return 0;
}
