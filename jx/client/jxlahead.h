// Read ahead in the client core (see jxwahead.h): the window a get grants, the messages sent
// ahead that a get hands out without asking the queue manager, and what a get's reply says of
// the handle's stream. Called by the get that holds the connection.
#pragma once

#include <string>

#include "jxlconn.h"

// What a get returns, from its reply or from a message sent ahead.
struct JXLGetOut {
    JXLONG cc = JXCC_OK;
    JXLONG reason = JXRC_NONE;
    const JXMD* md = nullptr; // returned to the caller when set
    bool hasLength = false;
    JXLONG dataLength = 0;
    const uint8_t* data = nullptr; // what the caller's buffer receives, at most its length
    size_t size = 0;
    std::string resolvedQName;
    char groupStatus[3] = {' ', ' ', ' '};
    bool hasToken = false;
    uint8_t msgToken[16] = {0};
    JXLONG returnedLength = -1;
};

// How long a waiting get waits for the next message of its stream before it asks for it.
constexpr JXLONG JXL_AHEAD_MOMENT_MS = 2;

// What a get grants: as many messages as make a reader go on while the queue manager builds
// the next replies and while the word of those it handed out is on its way, and no more bytes
// than a reader's memory can spare. Messages sent ahead have left the queue, so a window this
// wide also keeps a queue that a fast putter fills (a command server's answer of tens of
// thousands of replies to a reply queue 5,000 deep) from filling while its reader keeps on.
constexpr JXWAheadGrant JXL_AHEAD_GRANT{4096, 16 << 20};
static_assert(JXL_AHEAD_GRANT.window <= JXW_AHEAD_MAX_WINDOW &&
                  JXL_AHEAD_GRANT.bytes <= JXW_AHEAD_MAX_BYTES,
              "a window the queue manager takes");
// The messages (or bytes) of a stream handed out and not yet told that have the queue manager
// told at once: a quarter of the window, so that it never waits for the word while the client
// has messages to hand out. Fewer are told a moment later, several in one frame.
constexpr JXLONG JXL_AHEAD_TELL_COUNT = JXL_AHEAD_GRANT.window / 4;
constexpr JXLONG JXL_AHEAD_TELL_BYTES = JXL_AHEAD_GRANT.bytes / 4;

// Whether the handle's stream serves a get asking key (whatever has arrived of it).
bool JXLAheadServes(const JXLConnection& c, JXHOBJ hobj, const JXWAheadKey& key);
// Whether the message such a get hands out next has arrived.
bool JXLAheadReady(const JXLConnection& c, JXHOBJ hobj, const JXWAheadKey& key);
// The window a get asking key grants (0 when its handle refuses read ahead or the get is not
// one for it). A stream that cannot serve the get is over: the queue manager gives it back when
// the get reaches it, and its messages still to come are dropped.
JXWAheadGrant JXLAheadGrant(JXLConnection& c, JXHOBJ hobj, JXLONG options,
                            const JXWAheadKey& key);
// What the reply of a get says of the handle's stream; true when its messages come ahead of it
// (the reply carries none and the next one is to be handed out).
bool JXLAheadAfterReply(JXLConnection& c, JXHOBJ hobj, const JXWReader& reply);
// Hands out the stream's next message (it has arrived) to a get with these options and buffer,
// as the queue manager would return it. It is taken unless it is longer than the buffer and
// the get does not accept it cut; the queue manager learns that it was from the connection's
// taken writer, which does not hold the call up (JXLQueueTaken).
// kept holds what out points into.
void JXLAheadHandOut(JXLConnection& c, JXHOBJ hobj, JXLONG options, JXLONG bufferLength,
                     JXLAheadMsg* kept, JXLGetOut* out);
