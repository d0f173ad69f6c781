// TARVO.CFG as an operator may have edited it, or as a disk left it: its locations and its
// profile are read, written, and read and written again; the second file must be the first
// (the picture state may pass between locations of one queue manager, see SameFile).
#include "cssettings.h"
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

// The file without the picture state of its locations (the saved position "ux=" "uy=" and
// the word "network"), and that state in order. The picture belongs to the primary location
// of a queue manager, which the order of reading chooses among locations read in the same
// second: the state may pass to another location of the same queue manager from one save to
// the next.
std::string WithoutPicture(const std::string& text, std::vector<std::string>* picture) {
    std::string rest;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        bool moves = word == "network" || word.rfind("ux=", 0) == 0 || word.rfind("uy=", 0) == 0;
        if (moves)
            picture->push_back(word);
        else
            rest += text.substr(at, end + 1 - at);
        at = end + 1;
    }
    std::sort(picture->begin(), picture->end());
    return rest;
}

// The file's last line, the profile, then the locations' blocks (each from its "QM:" line to
// the next) in order of their text. The locations are written in the breadth order of their tree,
// whose shape depends on the order they were added in; a location that is kept but never written (a
// temporary one, or one of another copy's "ZJX." queues) shapes the tree of the first read and
// not that of the second, so the same locations may come in another order.
std::vector<std::string> Blocks(const std::string& whole) {
    // The file's last line follows whichever location is written last.
    std::string text = whole;
    const std::string last = std::string("\n") + CFG_LAST_LINE + "\n";
    bool ends = text.size() >= last.size() &&
                text.compare(text.size() - last.size(), last.size(), last) == 0;
    if (ends) text.resize(text.size() - last.size());
    std::vector<std::string> blocks;
    if (ends) blocks.push_back(last);
    size_t at = 0;
    for (;;) {
        size_t next = text.find("\nQM:", at == 0 ? 0 : at + 1);
        blocks.push_back(text.substr(at, next == std::string::npos ? next : next - at));
        if (next == std::string::npos) break;
        at = next;
    }
    std::sort(blocks.begin() + (ends ? 2 : 1), blocks.end());
    return blocks;
}

// The second file is the first, but for the order of the locations (above) and the picture
// state: the first's may have moved, and where several locations of one queue manager had a
// position of their own the primary's takes the place of the new primary's (as the location
// records move it), so the second may hold less of it, but nothing the first did not.
bool SameFile(const std::string& first, const std::string& second) {
    std::vector<std::string> pa, pb;
    if (Blocks(WithoutPicture(first, &pa)) != Blocks(WithoutPicture(second, &pb))) return false;
    return std::includes(pa.begin(), pa.end(), pb.begin(), pb.end());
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
