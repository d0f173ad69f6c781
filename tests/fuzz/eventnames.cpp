// The event fuzz targets' parameter names.
#include "eventnames.h"

#include <cstring>
#include <strings.h>

namespace {

struct FenRow {
    int32_t id;
    const char* keyword;
    const char* label;
};
// The row with the null keyword ends the table. Both search loops stop on it, so every real row
// needs a keyword, and a label too, since IdOf compares both.
constexpr FenRow FenRows[] = {
    {2015, "QMNAME", "Queue Manager Name"}, {2016, "QUEUE", "Queue Name"},
    {2002, "TARGET", "Base Queue Name"},    {3501, "CHANNEL", "Channel Name"},
    {1511, "TYPE/CHLTYPE", "Channel Type"}, {35, "RESETINT", "Time Since Reset"},
    {1013, "ERRORID", "Error Identifier"},  {2020, "NAMES", "Names"},
    {0, nullptr, nullptr},
};

const FenRow* FenFind(int32_t id) {
    for (const FenRow* r = FenRows; r->keyword; ++r)
        if (r->id == id) return r;
    return nullptr;
}

} // namespace

const char* FuzzEventNames::Keyword(int32_t id) const {
    const FenRow* r = FenFind(id);
    return r ? r->keyword : nullptr;
}

const char* FuzzEventNames::Label(int32_t id) const {
    const FenRow* r = FenFind(id);
    return r ? r->label : nullptr;
}

const char* FuzzEventNames::ValueName(int32_t id, int32_t value) const {
    if (id == 1511 && value == 1) return "SDR";
    if (id == 1511 && value == 3) return "RCVR";
    return nullptr;
}

// Only as many characters as name has are compared, without regard to case, so a beginning is
// enough and the first matching row wins: "q" gives 2015, "channel t" gives 1511. An empty name
// would match any row, hence the test of n; it gives 0, as an unknown name does.
int32_t FuzzEventNames::IdOf(const char* name) const {
    size_t n = strlen(name);
    for (const FenRow* r = FenRows; r->keyword; ++r)
        if (n && (strncasecmp(r->keyword, name, n) == 0 || strncasecmp(r->label, name, n) == 0))
            return r->id;
    return 0;
}
