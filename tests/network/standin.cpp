// What the event tests read of a stand-in queue manager's dump.
#include "standin.h"

#include <cstdlib>

// Returns -1 both when the dump command fails and when the queue is absent.
long StandInDepth(JxtWinQmgr& qm, const std::string& queue) {
    std::string dump;
    if (!qm.Admin("dump", {}, &dump)) return -1;
    // The closing " type " makes the name match whole: "queue A type " is not found in "queue AB
    // type ".
    size_t at = dump.find("queue " + queue + " type ");
    if (at == std::string::npos) return -1;
    at = dump.find(" depth ", at);
    return at == std::string::npos ? -1 : std::strtol(dump.c_str() + at + 7, nullptr, 10);
}

int StandInUncommitted(JxtWinQmgr& qm) {
    std::string dump;
    if (!qm.Admin("dump", {}, &dump)) return -1;
    int total = 0;
    // Stepping one past each hit keeps find from returning it again.
    for (size_t at = 0; (at = dump.find(" uncommitted ", at)) != std::string::npos; at++)
        total += std::atoi(dump.c_str() + at + 13);
    return total;
}
