// TARVO.CFG as an operator may have edited it, or as a disk left it: its locations and its
// profile are read, written, and read and written again; the second file must be the first.
#include "cfgdeps.h"
#include "cfgfakes.h"
#include "cfgfile.h"
#include "cfgtest.h"
#include "prf.h"

#include <cstdint>
#include <cstdlib>
#include <string>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::string first = ReadAndWrite(std::string(reinterpret_cast<const char*>(data), size));
    std::string second = ReadAndWrite(first);
    FakeFreeAll();
    if (first != second) {
        // TARVO_FUZZ_SHOW=<prefix> keeps both files for a look at what changed.
        if (const char* show = getenv("TARVO_FUZZ_SHOW")) {
            WriteTextFile(std::string(show) + ".first", first);
            WriteTextFile(std::string(show) + ".second", second);
        }
        abort();
    }
    return 0;
}
