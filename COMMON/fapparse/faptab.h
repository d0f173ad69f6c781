// Declarations shared by the formatter's table files: value tables, the structure lists that
// refer to each other across files, and the EBCDIC twins of the header format names.
#pragma once

#include "fapint.h"
#include "jxconst.h"

#include <array>
#include <cstddef>

// The size of a member of a structure of the middleware's published header.
#define FAPM(struc, member) ((int32_t)sizeof(((struc*)nullptr)->member))

// The pseudo-field that conditions test to compare the current format name.
extern const FAPField FAPiFormatNameField;

// The middleware's constants list as data.
inline constexpr JXConstRow FAPiConstants[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
};

constexpr size_t FAPiFamilySize(JXConstFamily family) {
    size_t n = 0;
    for (const JXConstRow& row : FAPiConstants)
        n += row.family == family;
    return n;
}

constexpr int FAPiBitCount(int32_t value) {
    int n = 0;
    for (uint32_t v = (uint32_t)value; v; v &= v - 1)
        n++;
    return n;
}

// The rows of one family as a value table, in the list's order; for a flag family (flags)
// the rows with more bits come first, so that a combined flag is named before its parts.
template <JXConstFamily F, bool flags>
constexpr std::array<FAPValueRow, FAPiFamilySize(F) + 1> FAPiFamilyRows() {
    std::array<FAPValueRow, FAPiFamilySize(F) + 1> rows{};
    size_t n = 0;
    for (const JXConstRow& row : FAPiConstants) {
        if (row.family != F) continue;
        FAPValueRow add = {(int32_t)row.value, row.name, row.text};
        size_t at = n++;
        while (flags && at > 0 && FAPiBitCount(rows[at - 1].value) < FAPiBitCount(add.value)) {
            rows[at] = rows[at - 1];
            at--;
        }
        rows[at] = add;
    }
    rows[n] = {0, nullptr, nullptr};
    return rows;
}

template <JXConstFamily F> inline constexpr auto FAPiValues = FAPiFamilyRows<F, false>();
template <JXConstFamily F> inline constexpr auto FAPiFlags = FAPiFamilyRows<F, true>();

// Descriptors whose value tables live in other modules (linked by FAPInitTables).
extern FAPField FAPiDlhReason;
extern FAPField FAPiPcfReason;
extern FAPField FAPiPcfParameter; // the parameter id of every parameter structure

// Structure lists referred to from other table files.
extern const FAPFormat FAPiHeaderChoice; // the next header, chosen by the current format name
extern const FAPFormat FAPiPcfMessage;   // a command-format header and its parameters

// A format name whose EBCDIC twin FAPInitTables writes into ebcdic (8 bytes).
struct FAPiEbcdicName {
    const char* ascii;
    char* ebcdic;
};
extern const FAPiEbcdicName FAPiEbcdicNames[]; // ended by a row with a null name
