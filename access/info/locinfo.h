// The information refresh of a location: the queue manager inquiry, the object lists and the
// channel status asked for in the background, their replies stored into the location and its
// object caches by mark and sweep.
#pragma once

#include <cstdint>

struct Location;
struct PendingRequest;

// Flags of RefreshLocationInfo.
enum LocationInfoFlags : int {
    INFO_QMGR = 0x1,
    INFO_OBJECTS =
        0x2, // queues, channels with cluster queue managers, topics, namelists, processes
    INFO_CHSTATUS = 0x4,
};

// infoState: per inquiry a requested bit (low byte), a batch-open bit (second byte) and a
// complete bit (third byte); the top byte holds a stale bit per inquiry, set when its latest
// inquiry failed (the cache kept what it had), cleared by its next success.
enum LocationInfoState : uint32_t {
    INFO_REQ_QMGR = 0x1,
    INFO_REQ_QUEUES = 0x2,
    INFO_REQ_CHANNELS = 0x4,
    INFO_REQ_PROCESSES = 0x8,
    INFO_REQ_CHSTATUS = 0x10,
    INFO_REQ_CLUSQMGRS = 0x20,
    INFO_REQ_NAMELISTS = 0x40,
    INFO_REQ_TOPICS = 0x80,
    INFO_BATCH_SHIFT = 8,
    INFO_COMPLETE_SHIFT = 16,
    INFO_STALE_SHIFT = 24,
};
constexpr int INFO_INQUIRIES = 8;

// Issues the inquiries the flags ask for; without force one that is requested or complete
// already is skipped. A forced inquiry of a kind still outstanding supersedes it: the earlier
// one's replies are ignored, and only the latest one sweeps. Runs on any thread that may
// queue a command (never under lock 1). 1 when every inquiry it decided to issue was queued,
// 0 when queueing one failed (the ones after it are not issued).
int RefreshLocationInfo(Location* location, int flags, int force);

// The callback of every inquiry (a PendingCallback): runs on the reply reader under lock 5 and
// takes lock 1 (always in that order). An error reply, or the end of a request without a
// reply, leaves the cache as it was and marks it stale; a reply that says no object matches
// empties it.
void LocationInfoReply(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                       int error, const char* text);

// Whether the location's authorities let it issue a list command (by its command code); set
// by the program when it reads its authorities (GUI thread, before any location thread runs),
// null lets every inquiry through. Called on the thread that issues a refresh. A refused
// inquiry is not issued and leaves its cache as it is; the status line says so once per
// location and inquiry, until the authorities let it through again.
extern int (*LocationInfoPermitted)(Location* location, int32_t command);

// The depth level of a local queue: the fifths of its maximum depth in use, 0 to 4; 0 when
// either depth is 0.
int32_t LocationDepthLevel(int32_t currentDepth, int32_t maxDepth);
