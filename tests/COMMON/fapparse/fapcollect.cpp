// Line collector of the formatter tests.
#include "fapcollect.h"

#include "lookup.h"

namespace {

// The formatter names values through the lookups and writes hex through the text helpers, as
// in the program: in force for the whole test program.
const bool LookupsInstalled = (LookupInstallFapHooks(), true);

} // namespace

// The line is stored before answer is asked, so a line that gets FAP_STOP is still in lines. The
// text is copied by its length and needs no terminator; the field pointer is kept as it was given.
int FapCollector::Callback(void* user, FAPLineInfo* lineInfo, const char* text, int length) {
    FapCollector* self = static_cast<FapCollector*>(user);
    FapLine line{std::string(text, length), lineInfo->lineFlags,   lineInfo->lineOffset,
                 lineInfo->dataLength,      lineInfo->valueColumn, lineInfo->field};
    self->lines.push_back(line);
    return self->answer ? self->answer(self->lines.size() - 1, line.text) : FAP_GO_ON;
}

std::string FapCollector::Text() const {
    std::string all;
    for (const FapLine& line : lines)
        all += line.text + "\n";
    return all;
}

// Callers use the result directly as an index into lines, so a test that is not sure of the line
// must check for -1 first. A line shorter than prefix does not match.
int FapCollector::Find(const std::string& prefix) const {
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].text.compare(0, prefix.size(), prefix) == 0) return (int)i;
    }
    return -1;
}

FAPLineInfo FapLineInfo(uint32_t options, int width) {
    FAPLineInfo li{};
    li.options = options;
    li.lineWidth = width;
    return li;
}

std::string FapFormat(const FAPFormat* list, const std::vector<uint8_t>& data, FAPLineInfo& li,
                      FapCollector* collector, int* result) {
    // Takes the lines when the caller passes no collector, so that the returned text is complete
    // either way.
    FapCollector own;
    FapCollector* c = collector ? collector : &own;
    // The formatter moves length and p, and both are dropped here. Tests that check how much was
    // consumed call FAPFormatData themselves.
    int32_t length = (int32_t)data.size();
    const uint8_t* p = data.data();
    int r = FAPFormatData(list, nullptr, FapCollector::Callback, c, &li, &length, &p);
    if (result) *result = r;
    return c->Text();
}

std::vector<uint8_t> FapBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}
