// EBCDIC/ASCII translation tables, the EBCDIC CCSID list and the 32-bit byte swap.
#include "cscodepage.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using CSxTable = std::array<unsigned char, 256>;

// A table override: the entry at index from is set to to. Both are unsigned, so codes above 0x7F,
// such as 0xDD, work directly as indexes.
struct CSxPair {
    unsigned char from;
    unsigned char to;
};

// Display characters of EBCDIC bytes other than letters, digits and the blank. Where two
// EBCDIC codes show one character, the ASCII-to-EBCDIC table takes the higher code.
constexpr CSxPair CSxEbcdicSpecials[] = {
    {0x4A, '$'},  {0x4C, '<'}, {0x4D, '('}, {0x4E, '+'}, {0x4F, '|'}, {0x50, '&'}, {0x5A, '!'},
    {0x5B, 0x9C}, {0x5C, '*'}, {0x5D, ')'}, {0x5E, ';'}, {0x60, '-'}, {0x61, '/'}, {0x6A, 0xDD},
    {0x6B, ','},  {0x6C, '%'}, {0x6E, '>'}, {0x6F, '?'}, {0x7B, '#'}, {0x7C, '@'}, {0x7D, ':'},
    {0x7E, '='},  {0x7F, '"'}, {0x8B, '{'}, {0x8D, '('}, {0x8E, '+'}, {0x9B, '}'}, {0x9D, ')'},
    {0xA1, '~'},  {0xBA, '['}, {0xBB, ']'}, {0xBF, '-'}, {0xC0, '{'}, {0xD0, '}'},
};

// EBCDIC codes of ASCII characters other than letters and digits; every other byte becomes
// the EBCDIC full stop. The colon and the backslash take codes the display table shows as '.'.
constexpr CSxPair CSxAsciiSpecials[] = {
    {' ', 0x40},  {'!', 0x5A}, {'"', 0x7F}, {'#', 0x7B}, {'$', 0x4A}, {'%', 0x6C},  {'&', 0x50},
    {'(', 0x8D},  {')', 0x9D}, {'*', 0x5C}, {'+', 0x8E}, {',', 0x6B}, {'-', 0xBF},  {'/', 0x61},
    {':', 0x7A},  {';', 0x5E}, {'<', 0x4C}, {'=', 0x7E}, {'>', 0x6E}, {'?', 0x6F},  {'@', 0x7C},
    {'\\', 0xE0}, {'{', 0xC0}, {'|', 0x4F}, {'}', 0xD0}, {'~', 0xA1}, {0x9C, 0x5B}, {0xDD, 0x6A},
};

// Letters and digits: runs of consecutive EBCDIC codes for consecutive ASCII characters.
struct CSxRun {
    // The code of first. A character's code is this plus its distance from first: 'k' is one past
    // 'j', so it gets 0x91 + 1 = 0x92.
    unsigned char ebcdic;
    char first;
    char last;
};
// EBCDIC letters are not contiguous ('i' is 0x89 but 'j' is 0x91), so each alphabet needs three
// runs. Both builders read this list, which keeps letters and digits reversible between the two
// tables.
constexpr CSxRun CSxLetterRuns[] = {
    {0x81, 'a', 'i'}, {0x91, 'j', 'r'}, {0xA2, 's', 'z'}, {0xC1, 'A', 'I'},
    {0xD1, 'J', 'R'}, {0xE2, 'S', 'Z'}, {0xF0, '0', '9'},
};

// Each table's default entry also serves as the mark for "not translated" when characters are
// counted, so a genuine full stop is counted like an unknown byte.
constexpr unsigned char CSX_ASCII_DOT = '.';
constexpr unsigned char CSX_EBCDIC_DOT = 0x4B;

// Fills the whole table with the default first, then overwrites the known codes; in the other
// order the fill would erase them. EBCDIC 0x4B needs no entry of its own, since the default
// already is its character.
constexpr CSxTable CSxBuildEbcdicToAscii() {
    CSxTable t{};
    for (auto& c : t)
        c = CSX_ASCII_DOT;
    t[0x40] = ' ';
    for (const CSxRun& run : CSxLetterRuns)
        for (int i = 0; i <= run.last - run.first; i++)
            t[run.ebcdic + i] = static_cast<unsigned char>(run.first + i);
    for (const CSxPair& p : CSxEbcdicSpecials)
        t[p.from] = p.to;
    return t;
}

// Not an exact inverse of the display table: 0x4D shows as '(', but '(' is written as 0x8D. Text
// keeps its look on a round trip through ASCII, while the EBCDIC bytes may change. The blank comes
// from the pair list here.
constexpr CSxTable CSxBuildAsciiToEbcdic() {
    CSxTable t{};
    for (auto& c : t)
        c = CSX_EBCDIC_DOT;
    for (const CSxRun& run : CSxLetterRuns)
        for (int i = 0; i <= run.last - run.first; i++)
            t[static_cast<unsigned char>(run.first + i)] =
                static_cast<unsigned char>(run.ebcdic + i);
    for (const CSxPair& p : CSxAsciiSpecials)
        t[p.from] = p.to;
    return t;
}

constexpr CSxTable CSxEbcdicToAsciiTable = CSxBuildEbcdicToAscii();
constexpr CSxTable CSxAsciiToEbcdicTable = CSxBuildAsciiToEbcdic();

static_assert(CSxEbcdicToAsciiTable[0xC1] == 'A' && CSxEbcdicToAsciiTable[0xA9] == 'z');
static_assert(CSxAsciiToEbcdicTable['9'] == 0xF9 && CSxAsciiToEbcdicTable['.'] == 0x4B);

// The EBCDIC code pages, in ascending order for the binary search.
constexpr int32_t CSxEbcdicCcsids[] = {
    37,    256,   273,   277,   278,   280,   284,   285,   286,   290,   297,   300,   420,
    421,   424,   425,   500,   803,   833,   834,   835,   836,   837,   838,   870,   871,
    875,   880,   918,   924,   930,   931,   933,   935,   937,   939,   1025,  1026,  1027,
    1047,  1097,  1112,  1122,  1123,  1130,  1132,  1137,  1140,  1141,  1142,  1143,  1144,
    1145,  1146,  1147,  1148,  1149,  1279,  1364,  1388,  1390,  1399,  4133,  4325,  4369,
    4370,  4371,  4372,  4373,  4374,  4376,  4378,  4380,  4381,  4386,  4393,  4396,  4516,
    4520,  4596,  4899,  4929,  4931,  4932,  4933,  4934,  4966,  4967,  4971,  4976,  5014,
    5026,  5029,  5031,  5033,  5035,  5123,  5143,  5484,  8229,  8448,  8478,  8482,  8489,
    8492,  8612,  8692,  9025,  9026,  9028,  9030,  9122,  9125,  9127,  9131,  12325, 12544,
    12588, 12712, 12788, 13218, 13219, 13221, 13223, 16421, 16684, 16884, 17314, 20517, 20980,
    24613, 25076, 29172, 32805, 33058, 33268, 33698, 33699, 37364, 41460, 45556, 49652, 53748,
    61696, 61711, 61712,
};
// Pins the number of entries, so that a value lost or added by accident while editing the list
// stops the build. Change it together with the list.
static_assert(sizeof(CSxEbcdicCcsids) / sizeof(CSxEbcdicCcsids[0]) == 146);

// Strictly ascending: the >= also rejects a duplicate. Lists of zero or one entry pass.
constexpr bool CSxAscending(const int32_t* v, size_t n) {
    for (size_t i = 1; i < n; i++)
        if (v[i - 1] >= v[i]) return false;
    return true;
}
// std::binary_search needs sorted input; an entry out of place could make valid ids go unfound, so
// the order is checked at compile time.
static_assert(CSxAscending(CSxEbcdicCcsids, sizeof(CSxEbcdicCcsids) / sizeof(CSxEbcdicCcsids[0])));

// Shared loop of both directions. The filler must be the default entry of the table passed, or the
// count is meaningless. Each source byte is read before the target byte at the same index is
// written, which is what permits translation in place; a target that starts a little after the
// source would overwrite bytes not yet read.
int CSxTranslate(const CSxTable& table, unsigned char filler, char* target, int length,
                 const char* source) {
    int kept = 0;
    for (int i = 0; i < length; i++) {
        // Plain char may be signed; without the cast a byte such as 0xC1 would become a negative
        // index.
        unsigned char c = table[static_cast<unsigned char>(source[i])];
        target[i] = static_cast<char>(c);
        if (c != filler) kept++;
    }
    return kept;
}

} // namespace

// Works byte by byte, so data needs no alignment: 01 02 03 04 becomes 04 03 02 01. A second call
// restores the original order.
void CSSwapLongs(void* data, int n) {
    auto* p = static_cast<unsigned char*>(data);
    for (int i = 0; i < n; i++, p += 4) {
        std::swap(p[0], p[3]);
        std::swap(p[1], p[2]);
    }
}

// The bytes C1 4B 00 become "A.." and give 1, because the real full stop 0x4B is not counted
// either.
int CSEbcdicToAscii(char* target, int length, const char* source) {
    return CSxTranslate(CSxEbcdicToAsciiTable, CSX_ASCII_DOT, target, length, source);
}

int CSAsciiToEbcdic(char* target, int length, const char* source) {
    return CSxTranslate(CSxAsciiToEbcdicTable, CSX_EBCDIC_DOT, target, length, source);
}

bool CSIsEbcdicCcsid(int32_t ccsid) {
    return std::binary_search(std::begin(CSxEbcdicCcsids), std::end(CSxEbcdicCcsids), ccsid);
}
