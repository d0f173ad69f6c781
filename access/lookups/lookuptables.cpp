// The code-to-name tables. The middleware's rows come from its one constant list, filtered by
// family at compile time and kept in the list's order (so the first of several rows with one
// value wins, as the list has them); the system's own rows come from the data files beside
// this one.
#include "lookup.h"

#include "jxconst.h"

#include <array>
#include <cstddef>

namespace {

constexpr JXConstRow LkxConstants[] = {
#define JXC JXC_AS_ROW
#include "jxconst.def"
#undef JXC
};

struct LkxOwnRow {
    int32_t value;
    const char* name;
    const char* text;
};

constexpr LkxOwnRow LkxOwnParameters[] = {
#define LKOWN(value, name, text) {value, #name, text},
#include "lookup_own_parameters.def"
#undef LKOWN
};

constexpr LkxOwnRow LkxOwnCommandRows[] = {
#define LKOWN(value, name, text) {value, #name, text},
#include "lookup_own_commands.def"
#undef LKOWN
};

constexpr LkxOwnRow LkxOwnReasons[] = {
#define LKOWN(value, name, text) {value, #name, text},
#include "lookup_own_reasons.def"
#undef LKOWN
};

// What a table takes from a row of the constant list: its symbolic name, no name (the reason
// the table lists without one), or its text as the name (the channel error ids, named in words);
// and whether the row's text is the table's short text.
enum class LkxName { Symbol, Empty, Text };

struct LkxPick {
    JXConstFamily family;
    LkxName name;
    bool withText;
};

template <size_t P> struct LkxSpec {
    std::array<LkxPick, P> picks;
    bool leadingEmptyRow; // a first row of value 0 without name or text
};

template <size_t P> constexpr const LkxPick* LkxFindPick(const LkxSpec<P>& plan, JXConstFamily f) {
    for (const LkxPick& pick : plan.picks)
        if (pick.family == f) return &pick;
    return nullptr;
}

template <size_t P> constexpr size_t LkxCount(const LkxSpec<P>& plan) {
    size_t n = plan.leadingEmptyRow ? 1 : 0;
    for (const JXConstRow& row : LkxConstants)
        if (LkxFindPick(plan, row.family)) n++;
    return n;
}

// The table: the selected rows of the list, then the own rows, then the end row.
template <size_t N, size_t P>
constexpr std::array<LookupRow, N + 1>
LkxBuild(const LkxSpec<P>& plan, const LkxOwnRow* own = nullptr, size_t ownCount = 0) {
    std::array<LookupRow, N + 1> table{};
    size_t n = 0;
    if (plan.leadingEmptyRow) table[n++] = {0, "", ""};
    for (const JXConstRow& row : LkxConstants) {
        const LkxPick* pick = LkxFindPick(plan, row.family);
        if (!pick) continue;
        const char* name = pick->name == LkxName::Symbol  ? row.name
                           : pick->name == LkxName::Empty ? ""
                                                          : row.text;
        table[n++] = {static_cast<int32_t>(row.value), name, pick->withText ? row.text : ""};
    }
    for (size_t i = 0; i < ownCount; i++)
        table[n++] = {own[i].value, own[i].name, own[i].text};
    table[n] = {0, nullptr, nullptr};
    return table;
}

template <size_t O> constexpr size_t LkxSize(const LkxOwnRow (&)[O]) {
    return O;
}

// Reasons: API reasons, the reason listed without a name, command-format reasons and feedback
// codes, each with its text.
constexpr LkxSpec<4> LkxReasonSpec = {{{{JXFAM_RC, LkxName::Symbol, true},
                                        {JXFAM_RCU, LkxName::Empty, true},
                                        {JXFAM_RCCF, LkxName::Symbol, true},
                                        {JXFAM_FB, LkxName::Symbol, true}}},
                                      false};
constexpr LkxSpec<1> LkxFeedbackSpec = {{{{JXFAM_FB, LkxName::Symbol, true}}}, true};
constexpr LkxSpec<9> LkxParameterSpec = {{{{JXFAM_IA, LkxName::Symbol, true},
                                           {JXFAM_CA, LkxName::Symbol, true},
                                           {JXFAM_IAX, LkxName::Symbol, true},
                                           {JXFAM_CAX, LkxName::Symbol, true},
                                           {JXFAM_IACF, LkxName::Symbol, true},
                                           {JXFAM_CACF, LkxName::Symbol, true},
                                           {JXFAM_IACH, LkxName::Symbol, true},
                                           {JXFAM_CACH, LkxName::Symbol, true},
                                           {JXFAM_BACF, LkxName::Symbol, true}}},
                                         false};
constexpr LkxSpec<2> LkxCommandSpec = {
    {{{JXFAM_CMD, LkxName::Symbol, true}, {JXFAM_CMDS, LkxName::Symbol, true}}}, false};
constexpr LkxSpec<1> LkxApplTypeSpec = {{{{JXFAM_AT, LkxName::Symbol, false}}}, false};
constexpr LkxSpec<1> LkxQueueTypeSpec = {{{{JXFAM_QT, LkxName::Symbol, false}}}, false};
constexpr LkxSpec<1> LkxQualifierSpec = {{{{JXFAM_RQ, LkxName::Symbol, false}}}, false};
constexpr LkxSpec<1> LkxChannelTypeSpec = {{{{JXFAM_CHT, LkxName::Symbol, false}}}, false};
constexpr LkxSpec<1> LkxChannelErrorSpec = {{{{JXFAM_CHE, LkxName::Text, false}}}, false};

constexpr auto LkxReasons = LkxBuild<LkxCount(LkxReasonSpec) + LkxSize(LkxOwnReasons)>(
    LkxReasonSpec, LkxOwnReasons, LkxSize(LkxOwnReasons));
constexpr auto LkxFeedback = LkxBuild<LkxCount(LkxFeedbackSpec)>(LkxFeedbackSpec);
constexpr auto LkxParameters = LkxBuild<LkxCount(LkxParameterSpec) + LkxSize(LkxOwnParameters)>(
    LkxParameterSpec, LkxOwnParameters, LkxSize(LkxOwnParameters));
constexpr auto LkxCommands = LkxBuild<LkxCount(LkxCommandSpec)>(LkxCommandSpec);
constexpr LkxSpec<0> LkxOwnOnly = {{}, false};
constexpr auto LkxOwnCommands =
    LkxBuild<LkxSize(LkxOwnCommandRows)>(LkxOwnOnly, LkxOwnCommandRows, LkxSize(LkxOwnCommandRows));
constexpr auto LkxApplTypes = LkxBuild<LkxCount(LkxApplTypeSpec)>(LkxApplTypeSpec);
constexpr auto LkxQueueTypes = LkxBuild<LkxCount(LkxQueueTypeSpec)>(LkxQueueTypeSpec);
constexpr auto LkxQualifiers = LkxBuild<LkxCount(LkxQualifierSpec)>(LkxQualifierSpec);
constexpr auto LkxChannelTypes = LkxBuild<LkxCount(LkxChannelTypeSpec)>(LkxChannelTypeSpec);
constexpr auto LkxChannelErrors = LkxBuild<LkxCount(LkxChannelErrorSpec)>(LkxChannelErrorSpec);

// The value tables are complete lists: a missing or extra row fails the build.
static_assert(LkxApplTypes.size() - 1 == 34, "34 application types");
static_assert(LkxQueueTypes.size() - 1 == 5, "5 queue types");
static_assert(LkxQualifiers.size() - 1 == 23, "23 reason qualifiers");
static_assert(LkxChannelTypes.size() - 1 == 9, "9 channel types");
static_assert(LkxChannelErrors.size() - 1 == 394, "394 channel error ids");
static_assert(LkxFeedback.size() - 1 == 46, "the empty row and 45 feedback codes");
static_assert(LkxOwnCommands.size() - 1 == 25, "own commands 1001 to 1027 but 1005 and 1006");

// A name-value search stops at the first row without a name: every row but the last has one.
template <size_t N> constexpr bool LkxNamedUntilEnd(const std::array<LookupRow, N>& table) {
    for (size_t i = 0; i + 1 < N; i++)
        if (!table[i].name || !table[i].text) return false;
    return !table[N - 1].name;
}
static_assert(LkxNamedUntilEnd(LkxReasons) && LkxNamedUntilEnd(LkxFeedback) &&
              LkxNamedUntilEnd(LkxParameters) && LkxNamedUntilEnd(LkxCommands) &&
              LkxNamedUntilEnd(LkxOwnCommands) && LkxNamedUntilEnd(LkxApplTypes) &&
              LkxNamedUntilEnd(LkxQueueTypes) && LkxNamedUntilEnd(LkxQualifiers) &&
              LkxNamedUntilEnd(LkxChannelTypes) && LkxNamedUntilEnd(LkxChannelErrors));

} // namespace

#define LKX_EXPORT(table, count, source)                                                           \
    const LookupRow* const table = source.data();                                                  \
    const int count = static_cast<int>(source.size() - 1);

LKX_EXPORT(LookupReasons, LookupReasonCount, LkxReasons)
LKX_EXPORT(LookupFeedback, LookupFeedbackCount, LkxFeedback)
LKX_EXPORT(LookupParameters, LookupParameterCount, LkxParameters)
LKX_EXPORT(LookupCommands, LookupCommandCount, LkxCommands)
LKX_EXPORT(LookupOwnCommands, LookupOwnCommandCount, LkxOwnCommands)
LKX_EXPORT(LookupApplTypes, LookupApplTypeCount, LkxApplTypes)
LKX_EXPORT(LookupQueueTypes, LookupQueueTypeCount, LkxQueueTypes)
LKX_EXPORT(LookupReasonQualifiers, LookupReasonQualifierCount, LkxQualifiers)
LKX_EXPORT(LookupChannelTypes, LookupChannelTypeCount, LkxChannelTypes)
LKX_EXPORT(LookupChannelErrors, LookupChannelErrorCount, LkxChannelErrors)
#undef LKX_EXPORT
