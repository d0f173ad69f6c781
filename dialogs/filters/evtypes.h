// The event types by name: the value table of the event type field (10064), which a filter's
// csl() may name by text and which grows by the types it names that the table lacks.
#pragma once

#include <cstdint>

struct ValueEntry;

// First number given to a type a filter names that the table lacks; each further one gets one
// more than the last.
constexpr int32_t EVENT_TYPE_FIRST_OWN = 1000000;
// At most this many types are added; a text beyond them has no number (0).
constexpr int32_t EVENT_TYPE_OWN_MAX = 200;

// The number of the event type whose label begins with text (case-sensitive; the first such
// row). A text no label begins with is added to the table as a new type (label and keyword
// both the text), and every field of event types then shows the grown table; 0 once
// EVENT_TYPE_OWN_MAX types have been added. Any thread.
int32_t EventTypeNumber(const char* text);

// The table as it stands (rows ending with an empty label); null before the tables are made.
const ValueEntry* EventTypeTable();
