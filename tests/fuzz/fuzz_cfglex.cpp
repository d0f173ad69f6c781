// The token syntax of every configuration file: any text is read token by token, each token
// by one of the typed readers in turn; and every quoted value read, written again, reads back
// as the same text.
#include "cfglex.h"
#include "cs.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

FILE* Stream(const void* data, size_t size) {
    FILE* f = tmpfile();
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    rewind(f);
    return f;
}

// A quoted text written and read back is the same text.
void CheckQuotedRoundTrip(const ConfigToken& token) {
    if (!(token.quoted & CFG_QUOTED) || (token.quoted & CFG_CUT)) return;
    int length = static_cast<int>(strnlen(token.text, static_cast<size_t>(token.length)));
    FILE* f = tmpfile();
    if (!f) abort();
    WriteQuotedString(length, token.text, f);
    rewind(f);
    ConfigToken again;
    ReadToken(&again, f, 0);
    fclose(f);
    if (!(again.quoted & CFG_QUOTED) || again.length != length ||
        memcmp(again.text, token.text, static_cast<size_t>(length)) != 0)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    CfgProblemsBegin("fuzz");
    FILE* in = Stream(data, size);
    ConfigToken token;
    token.length = 0;
    token.quoted = 0;
    char small[6] = "";
    FontSpec font = {};
    CSString pooled = nullptr;
    char* block = nullptr;
    for (int turn = 0; turn < 100000; turn++) {
        if (ReadToken(&token, in, turn % 7 == 3) == 0 && !(token.quoted & CFG_QUOTED) && feof(in))
            break;
        CheckQuotedRoundTrip(token);
        int32_t i = 0;
        int16_t s = 0;
        uint32_t h = 0;
        int32_t r[4] = {};
        switch (turn % 9) {
        case 0:
            ReadIntValue(&token, in, &i);
            break;
        case 1:
            ReadShortValue(&token, in, &s);
            break;
        case 2:
            ReadHexValue(&token, in, &h);
            break;
        case 3:
            ReadRectValue(&token, in, &r[0], &r[1], &r[2], &r[3]);
            break;
        case 4:
            ReadStringValue(small, sizeof(small), in, &token);
            if (strnlen(small, sizeof(small)) >= sizeof(small)) abort();
            break;
        case 5:
            ReadNewString(in, &token, &block);
            break;
        case 6:
            ReadPooledString(&token, in, &pooled);
            break;
        case 7:
            ReadFontValue(&token, in, &font);
            break;
        default: {
            char* text = nullptr;
            int capacity = 0;
            int n = ReadLongString(in, &text, &capacity, 1);
            if (n >= 0 && (!text || n >= capacity || strlen(text) > static_cast<size_t>(n)))
                abort();
            if (text) CSFreeMem(text);
            break;
        }
        }
        CheckQuotedRoundTrip(token);
    }
    fclose(in);
    if (block) CSFreeMem(block);
    CSStrRelease(pooled);
    for (int i = 0; i < CfgProblemCount() && i < CFG_PROBLEMS_KEPT; i++)
        if (!CfgProblemText(i)) abort();
    return 0;
}
