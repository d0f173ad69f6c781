// The event monitoring's tables: where each event names its object, which events clear which
// console entries, and which events refresh the open lists.
#include "eventint.h"

namespace {

// Ids of the event parameters that carry an object's name. The reason table and the object type
// table below share P_QUEUE, P_QMGR and P_CHANNEL, so a changed value affects both.
constexpr int32_t P_QUEUE = 2016;
constexpr int32_t P_BASE_QUEUE = 2002;
constexpr int32_t P_OBJECT_QM = 3023;
constexpr int32_t P_USER = 3025;
constexpr int32_t P_BRIDGE = 3029;
constexpr int32_t P_QMGR = 2015;
constexpr int32_t P_CHANNEL = 3501;

} // namespace

// Each row holds a reason, the way its object's name is found, and the parameter to read, which is
// 0 unless the way is EVN_PARAMETER. Rows are grouped by parameter and not sorted by reason (2053
// follows 2199), so a search cannot rely on order.
const EventNameRow EventNameRows[] = {
    {2001, EVN_PARAMETER, P_QUEUE},       {2016, EVN_PARAMETER, P_QUEUE},
    {2051, EVN_PARAMETER, P_QUEUE},       {2057, EVN_PARAMETER, P_QUEUE},
    {2082, EVN_PARAMETER, P_QUEUE},       {2091, EVN_PARAMETER, P_QUEUE},
    {2092, EVN_PARAMETER, P_QUEUE},       {2184, EVN_PARAMETER, P_QUEUE},
    {2196, EVN_PARAMETER, P_QUEUE},       {2197, EVN_PARAMETER, P_QUEUE},
    {2198, EVN_PARAMETER, P_QUEUE},       {2199, EVN_PARAMETER, P_QUEUE},
    {2053, EVN_PARAMETER, P_BASE_QUEUE},  {2224, EVN_PARAMETER, P_BASE_QUEUE},
    {2225, EVN_PARAMETER, P_BASE_QUEUE},  {2226, EVN_PARAMETER, P_BASE_QUEUE},
    {2227, EVN_PARAMETER, P_BASE_QUEUE},  {2085, EVN_UNKNOWN_NAME, 0},
    {2087, EVN_PARAMETER, P_OBJECT_QM},   {2035, EVN_PARAMETER, P_USER},
    {2125, EVN_PARAMETER, P_BRIDGE},      {2126, EVN_PARAMETER, P_BRIDGE},
    {2222, EVN_PARAMETER, P_QMGR},        {2223, EVN_PARAMETER, P_QMGR},
    {2233, EVN_PARAMETER, P_CHANNEL},     {2234, EVN_PARAMETER, P_CHANNEL},
    {2279, EVN_PARAMETER, P_CHANNEL},     {2282, EVN_PARAMETER, P_CHANNEL},
    {2283, EVN_PARAMETER, P_CHANNEL},     {2284, EVN_PARAMETER, P_CHANNEL},
    {2295, EVN_PARAMETER, P_CHANNEL},     {2296, EVN_PARAMETER, P_CHANNEL},
    {2371, EVN_PARAMETER, P_CHANNEL},     {2367, EVN_BY_OBJECT, 0},
    {2368, EVN_BY_OBJECT, 0},             {2369, EVN_BY_OBJECT, 0},
    {2370, EVN_BY_OBJECT, 0},             {0, EVN_NONE, 0},
};
// A row added or removed stops the build until this count is changed too.
static_assert(sizeof(EventNameRows) / sizeof(EventNameRows[0]) == 38,
              "37 reasons name an object, and the end row");

namespace {

// The object types of configuration events and the parameter that names the object.
struct EvtObjectTypeRow {
    int32_t objectType;
    int32_t parameter;
};
// The numbering has gaps: types 8 and 9 have no row.
constexpr EvtObjectTypeRow EvtObjectTypes[] = {
    {1, P_QUEUE}, {2, 2010}, {3, 2012}, {4, 2022}, {5, P_QMGR}, {6, P_CHANNEL}, {7, 2045},
    {10, 2039},   {0, 0},
};
static_assert(sizeof(EvtObjectTypes) / sizeof(EvtObjectTypes[0]) == 9,
              "eight object types, and the end row");

} // namespace

// Scans up to the row with type 0. Type 5 gives 2015, while type 8 runs to the end and gives 0,
// which means that no parameter is known.
int32_t EventObjectTypeParameter(int32_t objectType) {
    for (const EvtObjectTypeRow* row = EvtObjectTypes; row->objectType; ++row)
        if (row->objectType == objectType) return row->parameter;
    return 0;
}

// The clearing reason comes first, the one it clears second. A reason that clears several has a
// row for each, and the relation is one-way: 2225 clears 2224, but 2224 does not clear 2225.
const ConsoleClearRow ConsoleClearRows[] = {
    {2225, 2224}, {2225, 2053}, {2227, 2226}, {2282, 2283},
    {2282, 2279}, {2295, 2296}, {EVENT_TYPE_MONITOR_OK, EVENT_TYPE_MONITOR_FAILED},
    {0, 0},
};
static_assert(sizeof(ConsoleClearRows) / sizeof(ConsoleClearRows[0]) == 8,
              "five clearing reasons clear seven, and the end row");

bool ConsoleClears(int32_t clearing, int32_t cleared) {
    // A clearing value of 0 ends the walk, so no real row may use it.
    for (const ConsoleClearRow* row = ConsoleClearRows; row->clearing; ++row)
        if (row->clearing == clearing && row->cleared == cleared) return true;
    return false;
}

// Looks at the first column alone, so 2282 gives true and 2283, which is only cleared, gives
// false.
bool ConsoleIsClearing(int32_t reason) {
    for (const ConsoleClearRow* row = ConsoleClearRows; row->clearing; ++row)
        if (row->clearing == reason) return true;
    return false;
}

namespace {

constexpr int32_t EvtQueueRefreshReasons[] = {2053, 2224, 2225};
constexpr int32_t EvtChannelRefreshReasons[] = {2279, 2282, 2283, 2295, 2296};

// The array's length is deduced, so these lists need no end row and can grow without a count to
// update; a plain pointer will not compile here.
template <size_t N> bool EvtIn(const int32_t (&reasons)[N], int32_t reason) {
    for (int32_t r : reasons)
        if (r == reason) return true;
    return false;
}

} // namespace

bool EventRefreshesQueues(int32_t reason) {
    return EvtIn(EvtQueueRefreshReasons, reason);
}

// Narrower than the reasons that name a channel: 2282 refreshes the lists, 2284 does not.
bool EventRefreshesChannels(int32_t reason) {
    return EvtIn(EvtChannelRefreshReasons, reason);
}
