// The reply reader's hand-over to the location's reply worker: the reader only takes each
// message off the reply queue, and the replies go on in copies to a worker thread of the
// location that processes them in the order they were read. So the reply queue is emptied as
// fast as the command server fills it, whatever storing a reply into a list or a cache costs:
// a temporary reply queue of a default model (5,000 messages) takes a list of any length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jxstruct.h"

struct Location;
struct ReplyDrain;

// What the worker may hold at most, in bytes of copied replies; beyond it the reader waits
// for room, and the reply queue holds the rest as it would without a worker.
constexpr size_t REPLY_DRAIN_HELD_LIMIT = 64u << 20;

// Starts the worker of a location's reply reader. Null when it could not be started: the
// reader then processes what it reads itself.
ReplyDrain* ReplyDrainStart(Location* location);
// Whether the worker takes a message: the replies of commands and script commands do.
// Requests, datagrams, the broker's answers and the blank-format messages of other copies stay
// with the reader, which answers them on its own connection.
bool ReplyDrainTakes(const JXMD& md);
// Hands a copy of a message read to the worker (waiting while it holds
// REPLY_DRAIN_HELD_LIMIT). False when there was no storage for the copy: the caller then
// processes the message itself.
bool ReplyDrainHand(ReplyDrain* drain, const JXMD& md, const void* data, int32_t length);
// Waits until the worker has processed everything handed to it: a message the reader
// processes itself comes after the replies read before it, as it was read.
void ReplyDrainSettle(ReplyDrain* drain);
// Ends the worker once it has processed everything it was handed (while the program ends, what
// it still holds is dropped instead), and frees the drain. Null does nothing.
void ReplyDrainEnd(ReplyDrain* drain);
