// Measures building and reading a 10,000-parameter command message against copying the same
// bytes with memcpy. It has no goal of its own: what an operator waits on is the whole inquiry,
// which road_bench measures.
#include "benchratio.h"
#include "benchutil.h"
#include "cs.h"
#include "benchpcf.h"
#include "pcfmsg.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kParameters = 10000;
constexpr int kRounds = 200;

int32_t BuiltSize = 0; // the buffer size the last build left

// One message of integers, strings and integer lists in turn, as command messages mix them.
int32_t Build(void** buffer) {
    PCFMsgCursor cursor;
    int32_t cc, reason;
    // The buffer of the round before is reused, as a caller that builds many messages does.
    PCFMsgCreate(&cursor, buffer, *buffer ? BuiltSize : 0, 1, 13, &cc, &reason);
    const int32_t list[4] = {1, 2, 3, 4};
    for (int i = 0; i < kParameters && cc == 0; i++) {
        switch (i % 3) {
        case 0:
            PCFMsgAdd(&cursor, PCF_INTEGER, 1000 + i, &i, 0, 0, &cc, &reason);
            break;
        case 1:
            PCFMsgAdd(&cursor, PCF_STRING, 2016, "SYSTEM.DEFAULT.LOCAL.QUEUE", -1, 0, &cc, &reason);
            break;
        default:
            PCFMsgAdd(&cursor, PCF_INTEGER_LIST, 1002, list, sizeof(list), 0, &cc, &reason);
            break;
        }
    }
    BuiltSize = cursor.size;
    return cc ? -1 : cursor.position;
}

} // namespace

int main() {
    using clock = std::chrono::steady_clock;
    void* buffer = nullptr;
    int32_t length = Build(&buffer);
    if (length < 0) {
        printf("building the message failed\n");
        return 1;
    }
    std::vector<char> copy(static_cast<size_t>(length));
    long long check = 0;

    auto t0 = clock::now();
    for (int r = 0; r < kRounds; r++)
        length = Build(&buffer);
    double build = Seconds(t0) / kRounds;
    // From a fresh 4096-byte block each time, growing as the parameters arrive.
    t0 = clock::now();
    for (int r = 0; r < kRounds; r++) {
        BuiltSize = 0;
        length = Build(&buffer);
    }
    double fresh = Seconds(t0) / kRounds;
    if (length < 0) {
        printf("building the message failed\n");
        return 1;
    }
    t0 = clock::now();
    for (int r = 0; r < kRounds; r++)
        check += BenchReadMessage(buffer, length);
    double read = Seconds(t0) / kRounds;
    t0 = clock::now();
    for (int r = 0; r < kRounds; r++) {
        memcpy(copy.data(), buffer, static_cast<size_t>(length));
        check += copy[static_cast<size_t>(r) % copy.size()];
    }
    double copyTime = Seconds(t0) / kRounds;
    if (copyTime <= 0) copyTime = 1e-9;

    printf("command message of %d parameters, %d bytes (checksum %lld)\n", kParameters, length,
           check);
    printf("  build %10.1f us  ratio to memcpy %8.1f  (buffer reused)\n", build * 1e6,
           build / copyTime);
    printf("  build %10.1f us  ratio to memcpy %8.1f  (fresh buffer, grown)\n", fresh * 1e6,
           fresh / copyTime);
    printf("  read  %10.1f us  ratio to memcpy %8.1f\n", read * 1e6, read / copyTime);
    printf("  memcpy %9.1f us  (no goal: the inquiry is judged whole by road_bench)\n",
           copyTime * 1e6);
    PrintRatio("building a command message of 10,000 parameters in a reused buffer, against "
               "memcpy of it",
               build / copyTime);
    PrintRatio("building it in a fresh buffer grown as it fills, against memcpy of it",
               fresh / copyTime);
    PrintRatio("reading a command message of 10,000 parameters, against memcpy of it",
               read / copyTime);
    CSFreeMem(buffer);
    return 0;
}
