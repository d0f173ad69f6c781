// EBCDIC and ASCII translation with the program's own pair of tables, the test whether a
// coded character set id names an EBCDIC code page, and the byte swap of 32-bit integers.
#pragma once

#include <cstdint>

// Reverses the byte order of each of n consecutive 32-bit integers in place (n <= 0: none).
void CSSwapLongs(void* data, int n);

// Translates length bytes through the EBCDIC-to-ASCII display table (target may be source);
// returns how many of them did not become '.' (0 when length <= 0). Writes no terminator.
int CSEbcdicToAscii(char* target, int length, const char* source);

// Translates length bytes through the ASCII-to-EBCDIC table; returns how many of them did
// not become the EBCDIC full stop 0x4B. Writes no terminator.
int CSAsciiToEbcdic(char* target, int length, const char* source);

// True exactly for the CCSIDs of the EBCDIC code pages the program knows.
bool CSIsEbcdicCcsid(int32_t ccsid);
