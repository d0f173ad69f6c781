// What a synchronise compares once its command has run: the attributes a definition of the
// object's kind sets, between its source's and its target's whole definitions; and which
// objects it does not carry from one queue manager to another.
#pragma once

#include <cstdint>
#include <string>

struct DialogTemplate;
struct ObjectRecord;

// The attributes that the create command sets and that differ between the source's record
// and the target's, each as "KEYWORD is 'x' on <target>, 'y' on <source>" (the first three,
// joined by "; "; "and n more" after them); empty when they agree. A text that a record does
// not hold is blank there; numbers that either record does not hold, attributes that do not
// apply to the target (its platform and level mask) and secrets are not compared.
std::string SyncDefinitionDifferences(DialogTemplate* templ, int32_t createCommand,
                                      const uint32_t targetMask[2], ObjectRecord* source,
                                      ObjectRecord* target, const char* sourceQm,
                                      const char* targetQm);
// Whether the record is that of a temporary dynamic queue: it lasts as long as the connection
// that made it, and defined elsewhere it would be a permanent queue.
bool SyncIsTemporaryQueue(DialogTemplate* templ, ObjectRecord* record);
