// Small text helpers shared by every part of the stand-in: fixed-width fields (blank-padded,
// as the structures carry names), splitting a line at a separator, and bytes as hex digits.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Copies text into a field of n characters, cut or padded with blanks.
void JXWPad(char* out, size_t n, const std::string& text);
// A field's text up to its first NUL, trailing blanks and tabs removed.
std::string JXWText(const char* p, size_t n);
std::string JXWText(const std::string& text);
// The parts of text between separators (an empty text gives one empty part).
std::vector<std::string> JXWSplit(const std::string& text, char separator);
// Bytes as upper-case hex digits, two a byte.
std::string JXWHex(const void* data, size_t n);
// Hex digit pairs (either case) back to bytes; false for an odd count or another character.
bool JXWUnhex(const std::string& hex, std::string* bytes);
// The name of a constant of a family (a JXConstFamily) without the family's prefix, as
// "RUNNING" for 3 among the channel statuses; the number when the family has no such value.
std::string JXWConstName(int family, long long value);
