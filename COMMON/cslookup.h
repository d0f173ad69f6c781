// The row of a code-to-name table: the tables themselves are the lookups' (access), and the
// message formatter names values through them.
#pragma once

#include <cstdint>

// One row of a lookup table. A row whose name is null ends the table (the value-name searches
// stop there); a row that has no short text carries the empty text.
struct LookupRow {
    int32_t value;
    const char* name;
    const char* text;
};
