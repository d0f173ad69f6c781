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

// What the typed readers read into, across the tokens of one input.
struct Targets {
    char small[6] = "";
    FontSpec font = {};
    CSString pooled = nullptr;
    char* block = nullptr;
};

// The typed readers, taken in turn.
using Reader = void (*)(ConfigToken* token, FILE* in, Targets* t);
const Reader Readers[] = {
    [](ConfigToken* token, FILE* in, Targets*) {
        int32_t i = 0;
        ReadIntValue(token, in, &i);
    },
    [](ConfigToken* token, FILE* in, Targets*) {
        int16_t s = 0;
        ReadShortValue(token, in, &s);
    },
    [](ConfigToken* token, FILE* in, Targets*) {
        uint32_t h = 0;
        ReadHexValue(token, in, &h);
    },
    [](ConfigToken* token, FILE* in, Targets*) {
        int32_t r[4] = {};
        ReadRectValue(token, in, &r[0], &r[1], &r[2], &r[3]);
    },
    [](ConfigToken* token, FILE* in, Targets* t) {
        ReadStringValue(t->small, sizeof(t->small), in, token);
        if (strnlen(t->small, sizeof(t->small)) >= sizeof(t->small)) abort();
    },
    [](ConfigToken* token, FILE* in, Targets* t) { ReadNewString(in, token, &t->block); },
    [](ConfigToken* token, FILE* in, Targets* t) { ReadPooledString(token, in, &t->pooled); },
    [](ConfigToken* token, FILE* in, Targets* t) { ReadFontValue(token, in, &t->font); },
    [](ConfigToken*, FILE* in, Targets*) {
        char* text = nullptr;
        int capacity = 0;
        int n = ReadLongString(in, &text, &capacity, 1);
        if (n >= 0 && (!text || n >= capacity || strlen(text) > static_cast<size_t>(n))) abort();
        if (text) CSFreeMem(text);
    },
};
constexpr int ReaderCount = sizeof(Readers) / sizeof(Readers[0]);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    CfgProblemsBegin("fuzz");
    FILE* in = Stream(data, size);
    ConfigToken token;
    token.length = 0;
    token.quoted = 0;
    Targets targets;
    for (int turn = 0; turn < 100000; turn++) {
        if (ReadToken(&token, in, turn % 7 == 3) == 0 && !(token.quoted & CFG_QUOTED) && feof(in))
            break;
        CheckQuotedRoundTrip(token);
        Readers[turn % ReaderCount](&token, in, &targets);
        CheckQuotedRoundTrip(token);
    }
    fclose(in);
    if (targets.block) CSFreeMem(targets.block);
    CSStrRelease(targets.pooled);
    for (int i = 0; i < CfgProblemCount() && i < CFG_PROBLEMS_KEPT; i++)
        if (!CfgProblemText(i)) abort();
    return 0;
}
