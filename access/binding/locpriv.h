// Private helpers shared by the location modules.
#pragma once

#include "location.h"

void LocxStatusOr(Location* location, uint32_t bits);
void LocxStatusAnd(Location* location, uint32_t bits);
// Hands the picture position and LO_NETWORK from one location to another.
void LocxMovePicture(Location* from, Location* to);
// Runs the check of one location at once, on the GUI thread only, outside the counts.
void LocxCheckNow(Location* location);
// True while the location's put thread, reply reader or an event reader runs.
bool LocxBusy(Location* location);
// Asks the location's event readers and threads to end.
void LocxStopThreads(Location* location);
// Takes the location apart and, unless keepNode, removes it from LocationTree and frees it.
void LocxFreeLocation(Location* location, bool keepNode);
