// A message as it arrives from a queue: a descriptor and the body it describes, formatted
// line by line as the debug window and the data panes do, at every detail level and option
// the first bytes choose; then the body alone as hex, text and XML. Every line handed over
// must lie within the line buffer and end where its length says.
#include "fapparse.h"

#include "jxconst.h"
#include "lookup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The formatter names values through the lookups, as in the program.
const bool LookupsInstalled = (LookupInstallFapHooks(), true);

int CheckLine(void* user, FAPLineInfo* lineInfo, const char* text, int length) {
    if (length < 0 || length >= FAP_LINE_SIZE) abort();
    if (!(lineInfo->options & FAPO_FOLDED) && text && (int)strnlen(text, FAP_LINE_SIZE) != length)
        abort();
    int* lines = static_cast<int*>(user);
    // Answer with a fold, an unfold or a stop now and then, as the panes do.
    int n = ++*lines;
    if (n % 97 == 0) return FAP_FOLD;
    if (n % 89 == 0) return FAP_UNFOLD;
    return n > 20000 ? FAP_STOP : FAP_GO_ON;
}

// The option bits the fuzzer may choose, beside the detail level.
constexpr uint32_t ChosenOptions[] = {
    FAPO_HEX_EBCDIC,  FAPO_FIELD_HEX,   FAPO_OFFSETS,        FAPO_GROUP,        FAPO_BYTE_CHARS,
    FAPO_BYTE_EBCDIC, FAPO_XML,         FAPO_PROPERTY_NAMES, FAPO_TRUNCATED,    FAPO_ADJUST_TIME,
    FAPO_NO_CHARS,    FAPO_CONST_NAMES, FAPO_LABEL_OFFSETS,  FAPO_START_EBCDIC,
};

// The format names a descriptor may announce for its body.
const char* const Formats[] = {
    JXFMT_NONE, JXFMT_ADMIN, "JXEVENT ", "JXPCF   ", "JXDEAD  ", "JXXMIT  ", "JXHMDE  ", "JXHDIST ",
    "JXHRF2  ", "JXHRF   ",  "JXCMD1  ", "JXCMD2  ", "JXSTR   ", "JXTRIG  ", "JXHSAP  ",
};
constexpr size_t FormatCount = sizeof(Formats) / sizeof(Formats[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 18)) return 0;
    // Four bytes choose how: detail level, option bits, the width and the start.
    uint32_t options = data[0];
    uint16_t bits = static_cast<uint16_t>(data[1] | data[2] << 8);
    for (size_t i = 0; i < sizeof(ChosenOptions) / sizeof(ChosenOptions[0]); i++)
        if (bits & (1u << i)) options |= ChosenOptions[i];
    uint8_t how = data[3];
    data += 4;
    size -= 4;
    // A block of exactly the data's length, so that any read past it is seen.
    uint8_t* copy = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(copy, data, size);

    FAPLineInfo li{};
    li.options = options;
    li.lineWidth = (how & 0x80) ? 20 + (how & 0x3F) * 3 : 80;
    if (how & 0x40) li.extraOptions = FAPX_NO_BYTE_ORDER | FAPX_TEXT_NO_BREAK;
    int lines = 0;
    int32_t length = static_cast<int32_t>(size);
    const uint8_t* at = copy;
    if (how & 0x20) {
        // A descriptor first, then the body after it with what the descriptor set.
        FAPFormatData(&FAPDescriptorStart, nullptr, CheckLine, &lines, &li, &length, &at);
        if (length < 0 || at < copy || at > copy + size) abort();
        FAPFormatData(&FAPMessageStart, nullptr, CheckLine, &lines, &li, &length, &at);
    } else {
        // A body whose descriptor announced one of the formats.
        memcpy(li.state.formatName, Formats[(how & 0x0F) % FormatCount], 8);
        li.state.encoding = (how & 0x10) ? 1 : 2;
        FAPFormatData(&FAPMessageStart, nullptr, CheckLine, &lines, &li, &length, &at);
    }
    if (length < 0 || at < copy || at > copy + size) abort();

    // The output routines on their own, over the whole data.
    FAPLineInfo plain{};
    plain.options = options & ~FAPO_FOLDED;
    plain.lineWidth = li.lineWidth;
    CSHexDump(&lines, copy, &plain, CheckLine, static_cast<int32_t>(size));
    FAPTextLines(20, &plain, CheckLine, &lines, copy, (how & 7) * 2, static_cast<int32_t>(size),
                 copy);
    FAPXmlDocument(nullptr, CheckLine, &lines, copy, &plain, how & 1, static_cast<int32_t>(size),
                   copy);
    free(copy);
    return 0;
}
