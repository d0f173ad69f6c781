// Talk lines between copies that watch the same queue managers: one double quote, the text and
// a zero byte, put as a peer message with a blank format; and the block the reader hands the
// main window for a line it received.
#pragma once

#include <cstddef>
#include <cstdint>

struct Location;

constexpr size_t TALK_TEXT_LIMIT = 399;                // characters of one line
constexpr size_t TALK_LINE_SIZE = TALK_TEXT_LIMIT + 2; // the quote, the text and the zero byte
constexpr char TALK_LINE_MARK = '"';

// Builds the line of a text into out: the text is cut at the limit. Returns the data length
// (the text's length + 2).
int32_t TalkLineBuild(const char* text, char out[TALK_LINE_SIZE]);

// The text of a received line of length bytes: what follows the quote up to the first zero
// byte, the end of the data or the limit, whichever comes first, terminated in out. Returns its
// length, or -1 when the data is no talk line (empty, or not beginning with the quote).
int32_t TalkLineRead(const void* data, int32_t length, char out[TALK_TEXT_LIMIT + 1]);

// What a reader posts to the main window with UM_TALK_RECEIVED (a CSGetMem block the receiver
// frees): the sending location (a configured one; the receiver finds it in LocationTree before
// it uses it), the text's length and the terminated text.
struct TalkReceivedBlock {
    Location* location;
    uint16_t length;
    char text[TALK_TEXT_LIMIT + 1];
};
