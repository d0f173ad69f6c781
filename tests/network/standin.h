// What the event tests read of a stand-in queue manager's dump.
#pragma once

#include <string>

#include "jxtwin.h"

// A queue's depth (-1 when the queue manager has no such queue).
long StandInDepth(JxtWinQmgr& qm, const std::string& queue);
// The operations left in every connection's unit of work.
int StandInUncommitted(JxtWinQmgr& qm);
