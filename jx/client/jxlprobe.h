// Checks that a caller's memory may be read or written, page by page, before the library
// touches it: mingw has no structured exceptions, so a bad pointer must be refused, not hit.
#pragma once

#include <cstddef>

bool JXLCanRead(const void* p, size_t n);
bool JXLCanWrite(void* p, size_t n);
// Reads a name of up to max characters ended by a NUL, a blank or the limit, checking each
// page as it goes; false when the memory cannot be read.
bool JXLReadName(const char* p, size_t max, char* out);
