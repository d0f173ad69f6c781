// TARVO.CFG as an operator may have edited it, or as a disk left it: its locations and its
// profile are read, written, and read and written again; the second file must be the first
// (a saved picture position may pass between locations of one queue manager).
#include "cfgdeps.h"
#include "cfgfakes.h"
#include "cfgfile.h"
#include "cfgtest.h"
#include "prf.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reads the file as the start-up does and writes it back as the shutdown does.
std::string ReadAndWrite(const std::string& text) {
    FakeReset("fuzz");
    WriteTextFile(ConfigPath, text);
    ReadConfigFile(1);
    ReadProfile(0);
    ProgramState = static_cast<uint16_t>(ProgramState | PROGRAM_CONFIG_CHANGED);
    WriteConfigFile();
    return ReadTextFile(ConfigPath);
}

// The file without its saved picture positions, and those positions in order. The picture
// belongs to the primary location of a queue manager, which the order of reading chooses
// among locations read in the same second: the position may pass to another location of the
// same queue manager from one save to the next, but none may be lost or changed.
std::string WithoutPositions(const std::string& text, std::vector<std::string>* positions) {
    std::string rest;
    size_t at = 0;
    for (;;) {
        size_t ux = text.find("ux=", at);
        if (ux == std::string::npos || (ux > 0 && text[ux - 1] != ' ' && text[ux - 1] != '\n'))
            break;
        size_t end = text.find(' ', text.find("uy=", ux));
        if (end == std::string::npos) break;
        rest += text.substr(at, ux - at);
        positions->push_back(text.substr(ux, end - ux));
        at = end + 1;
    }
    rest += text.substr(at);
    std::sort(positions->begin(), positions->end());
    return rest;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::vector<std::string> pa, pb;
    return WithoutPositions(a, &pa) == WithoutPositions(b, &pb) && pa == pb;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::string first = ReadAndWrite(std::string(reinterpret_cast<const char*>(data), size));
    std::string second = ReadAndWrite(first);
    FakeFreeAll();
    if (!SameFile(first, second)) {
        // TARVO_FUZZ_SHOW=<prefix> keeps both files for a look at what changed.
        if (const char* show = getenv("TARVO_FUZZ_SHOW")) {
            WriteTextFile(std::string(show) + ".first", first);
            WriteTextFile(std::string(show) + ".second", second);
        }
        abort();
    }
    return 0;
}
