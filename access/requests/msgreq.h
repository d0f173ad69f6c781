// The message requests of the system's own protocol: browse a page of a queue's messages,
// show one message, read one whole, copy, move or delete a selection, and close a queue's
// cached handles. They run on the reading thread of the location that received the request.
#pragma once

#include <cstdint>

#include "jxapi.h"

struct ReplyRouting;
struct PCFMsgCursor;
struct Location;

// Serves 1001, 1002, 1004, 1007 to 1010 on the routing's location (never null), answering
// with replies or error replies itself.
void ServeMessageRequest(ReplyRouting* routing, PCFMsgCursor* request, int32_t command);

// The match flags (OpenMatchFlags) of a message request's open on the location: exact options,
// and with a selection string on a queue manager that is not a mainframe one and has command
// level 709 or lower, a fresh open in place of any cached handle.
int SelectionMatchFlags(const Location* location, bool selection);

// The range of a browse request, "from,to" (at most 15 characters read): negative numbers
// count as 0, "n" alone is 0 to n, a reversed range is swapped, 0,0 is 0 to 99, and a span
// beyond 9999 is cut. Without a range (null) 0 to 99.
void ParseMessageRange(const char* text, int32_t length, int32_t* from, int32_t* to);

// Appends the descriptor fields selected by the attribute bits, in their fixed order.
void AddDescriptorParameters(const JXMD* md, uint32_t bits, PCFMsgCursor* reply);
// The attribute bit of a descriptor field's parameter id, or 0 when it has none.
uint32_t DescriptorBitOf(int32_t parameterId);

// Converts a version-1 descriptor that travelled inside a transmission header in place to
// this machine's form: with swap its integers change byte order, with ebcdic its texts are
// translated to ASCII (the accounting token stays as it is).
void ConvertMessageHeader(JXMD* md, bool swap, bool ebcdic);

// "%d message%s %s": the outcome text of a copy, move or delete.
void FormatOutcome(char* text, size_t size, int32_t count, int32_t command);
