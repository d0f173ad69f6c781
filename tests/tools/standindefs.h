// The definitions a stand-in queue manager holds, read with an inquiry of the test's own (not
// through TARVO), so that what an export replayed or a synchronise made can be compared with
// its source attribute by attribute.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One object's attributes as its queue manager answers an inquiry: by parameter id, as text
// (integers in decimal, list elements joined by ',', byte strings as they are).
using StandInDefinition = std::map<int32_t, std::string>;
using StandInDefinitions = std::map<std::string, StandInDefinition>;

// The queues of the queue manager whose names match the name (a generic name ends in '*'), by
// name; empty (with a test failure) when the queue manager does not answer.
StandInDefinitions QueueDefinitions(const char* qm, const std::string& name = "*");
// The attributes in which two definitions differ ("DESCR 'a' / 'b'", by parameter id), but
// those a queue manager keeps for itself: when the object was made or changed, its depth and
// the handles open on it.
std::vector<std::string> DefinitionDifferences(const StandInDefinition& a,
                                               const StandInDefinition& b);
