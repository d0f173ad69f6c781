// Read ahead on the wire. A get that allows it grants a window; the queue manager then sends
// the messages that the client's gets would take (non-persistent, outside syncpoint) ahead of
// them as AHEAD frames, numbered within a stream that the get's reply names, and no more than
// the window beyond those the client has handed out. The client says which it handed out with
// TAKEN frames, written as its gets hand them out (one frame may stand for several) and always
// before any later frame of the connection, so that a close, another kind of get on the handle
// or a disconnect gives back exactly the rest; a connection that breaks drops them instead (its
// last TAKEN frames may be lost with it). Every field is checked before it is used.
#pragma once

#include <cstdint>
#include <string>

#include "jxstruct.h"
#include "jxwire.h"

// The bounds of a window a get may grant.
constexpr int32_t JXW_AHEAD_MAX_WINDOW = 10000;
constexpr int32_t JXW_AHEAD_MAX_BYTES = 256 * 1024 * 1024;

// What a get grants (window 0: it asks for nothing ahead).
struct JXWAheadGrant {
    int32_t window = 0;
    int32_t bytes = 0;
};
void JXWAddAheadGrant(JXWBuilder& b, const JXWAheadGrant& grant);
// JXW_OK with the grant (window 0 when the get carries none); JXW_BAD_SIZE for a window or a
// byte count outside its bounds, or one without the other.
int JXWReadAheadGrant(const JXWReader& r, JXWAheadGrant* grant);

// A place in a stream: its number on the handle (from 1) and a message's number in it (from 1;
// 0 in a reply or TAKEN means none yet).
struct JXWAheadMark {
    uint32_t epoch = 0;
    uint64_t seq = 0;
};
void JXWAddAheadMark(JXWBuilder& b, const JXWAheadMark& mark);
// JXW_MISSING when the frame names no stream; JXW_BAD_SIZE for a stream numbered 0 or a
// negative message number.
int JXWReadAheadMark(const JXWReader& r, JXWAheadMark* mark);

// One message sent ahead, as the get it stands for would return it, but whole: the client cuts
// it to the buffer of the get it serves.
struct JXWAheadMessage {
    int32_t hobj = 0;
    JXWAheadMark mark;
    int32_t cc = 0; // 0, or 1 with the reason a conversion warned of
    int32_t reason = 0;
    JXMD md = JXMD_DEFAULT_V2;
    bool recoded = false; // conversion changed the descriptor's encoding and CCSID; before it:
    int32_t encoding = 0;
    int32_t ccsid = 0;
    const uint8_t* data = nullptr; // into the frame read
    uint32_t length = 0;
    std::string resolvedQName;
    uint8_t msgToken[16] = {0};
    char groupStatus[3] = {' ', ' ', ' '};
};
// Makes b an AHEAD frame of the message.
void JXWBuildAhead(JXWBuilder& b, const JXWAheadMessage& m);
// Reads an AHEAD frame; anything else, or a field out of its bounds, is an error.
int JXWReadAhead(const JXWReader& r, JXWAheadMessage* m);

// Makes b a TAKEN frame: on handle hobj, the messages of the stream up to mark.seq are handed
// out.
void JXWBuildTaken(JXWBuilder& b, int32_t hobj, const JXWAheadMark& mark);
int JXWReadTaken(const JXWReader& r, int32_t* hobj, JXWAheadMark* mark);

// What a get asks that the stream serving it must agree with: the options but those that only
// say how long it waits or whether it takes a message cut short, the structures' versions, what
// it matches on and what it converts to.
struct JXWAheadKey {
    int32_t gmoVersion = 0;
    int32_t mdVersion = 0;
    int32_t options = 0;
    int32_t matchOptions = 0;
    uint8_t msgId[24] = {0};
    uint8_t correlId[24] = {0};
    uint8_t groupId[24] = {0};
    int32_t msgSeqNumber = 0;
    int32_t offset = 0;
    int32_t encoding = 0;
    int32_t ccsid = 0;
    uint8_t msgToken[16] = {0};
    bool operator==(const JXWAheadKey& o) const;
};
JXWAheadKey JXWAheadKeyOf(int32_t gmoVersion, int32_t options, int32_t matchOptions,
                          const uint8_t* msgToken, const JXMD& md, int32_t mdVersion);
