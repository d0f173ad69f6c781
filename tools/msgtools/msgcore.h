// The rules of the message tool windows that need no window: the length and count of a put or
// a publication and the bytes they send, the message range, search, CCSID and age fields of a
// load/unload run, and the bound of a talk window's transcript.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Put and publish

// The longest message a put or publication takes while the queue manager's own maximum is not
// known.
constexpr int32_t MSG_DEFAULT_MAX_LENGTH = 4 * 1024 * 1024;
// The longest message for a queue manager whose maximum message length is qmMaxMsgLength (0 or
// less: not known).
int32_t MsgMaxLength(int32_t qmMaxMsgLength);

// The number a field's text holds: blanks, an optional sign and digits, as far as they go (the
// value held within the 64-bit range); 0 when the text begins with no number.
int64_t MsgFieldNumber(const char* text);

// "Message Length": a value below 1 means the whole text (-1); a value above limit is refused.
// 0 with *length set, or 1 when refused.
int MsgLengthRule(int64_t typed, int32_t limit, int32_t* length);
// "Message Count": a value below 1 becomes 1.
int32_t MsgCountRule(int64_t typed);

// The bytes of a typed message: length -1 takes the text's own length; a length beyond the
// text leaves zero bytes after it.
size_t MsgBodyLength(size_t textLength, int32_t length);

// A publication: the rules-and-formatting header (version 1, 32 bytes), its name/value string
// ("JXPSCommand  Publish  JXPSTopic <topic> ", then " JXPSRegOpts Anon " and
// " JXPSRegOpts Local " as asked) without a terminator, the body and one zero byte.
constexpr size_t MSG_RFH_LENGTH = 32;
// The name/value string's length, and the string written into out when room is enough.
size_t MsgPublishNameValue(char* out, size_t room, const char* topic, bool anonymous, bool local);
// Writes the whole publication into out; its data length, or 0 when room is too small.
size_t MsgBuildPublication(char* out, size_t room, const char* topic, bool anonymous, bool local,
                           const char* body, size_t bodyLength);

// Where the file chooser of a message file starts, from the entry field's text: a text without a
// '.' is the directory; one with a '.' is split at its last backslash into directory and file
// name, or without one at its ':' (the drive as the directory), or else is the file name.
void MsgSplitFileName(const char* text, char* directory, size_t directorySize, char* file,
                      size_t fileSize);

// ---------------------------------------------------------------------------------------------
// Load/unload

// The message range: "n", "n..m", "n..", "..m", "n#m" or "#m" (m messages from n, or from the
// first), leading and trailing blanks ignored, numbers at most 2147483647; a last index below
// the first swaps the two. true with the indexes (0: not set), false when the text is none of
// these.
bool TrunoParseRange(const char* text, int32_t* first, int32_t* last);
// The status line's account of a range; a range with only a last index starts at 1 (first).
void TrunoRangeText(int32_t* first, int32_t last, char* text, size_t size);

// A hex search string: pairs of hexadecimal digits (either case) into bytes. 0 with *length,
// or 1 when the text is not hex (a character that is no hex digit, or an odd count).
int TrunoHexSearch(const char* text, char* bytes, size_t room, int32_t* length);

// A CCSID: digits only (blanks around them ignored), at most 2147483647. false when the text is
// not such a number.
bool TrunoParseCcsid(const char* text, int32_t* ccsid);

// An age field ("2 days", "1w 3h"): 0 when empty (no age), the seconds with the normalised text
// in normalised, or -1 when the form is not recognised or the age is below 1 second.
int32_t TrunoAgeField(const char* text, char* normalised, size_t size);

// Browse first: a move that filters by search, first index or age browses each message and
// takes only those written; not with Purge, which takes every message read.
bool TrunoBrowseFirst(bool move, bool purge, bool search, int32_t first, bool age);
// Whether a purge leaves messages out that it still takes off the queue (the operator is asked
// first): a move with Purge and a first index beyond 1, a search or an age.
bool TrunoPurgeDropsFiltered(bool move, bool purge, bool search, int32_t first, bool age);

// ---------------------------------------------------------------------------------------------
// Talk

// The most a talk window's transcript keeps; the oldest lines go first.
constexpr size_t TALK_TRANSCRIPT_LIMIT = 64 * 1024;
// How many characters to take from the front of a transcript of length characters so that
// adding more keeps it within limit: up to the end of a line ("\r\n"), or the whole text when
// no line end serves; 0 when it fits as it is.
size_t MsgTranscriptCut(const char* text, size_t length, size_t adding, size_t limit);
