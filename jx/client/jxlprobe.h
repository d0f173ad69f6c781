// Checks that a caller's memory may be read or written, page by page, before the library
// touches it: mingw has no structured exceptions, so a bad pointer must be refused, not hit.
#pragma once

#include <cstddef>

// While one is open on a thread, each region of pages its probes look up is asked for once:
// a call's arguments mostly lie in two or three (the caller's stack, a buffer). A call opens
// one for itself and checks all its arguments before it waits for anything, so what it was
// told still holds for them; memory freed or protected between two calls is refused by the
// second, as each call asks anew.
class JXLProbeScope {
  public:
    JXLProbeScope();
    ~JXLProbeScope();
    JXLProbeScope(const JXLProbeScope&) = delete;
    JXLProbeScope& operator=(const JXLProbeScope&) = delete;
};

bool JXLCanRead(const void* p, size_t n);
bool JXLCanWrite(void* p, size_t n);
// Reads a name of up to max characters ended by a NUL, a blank or the limit, checking each
// page as it goes; false when the memory cannot be read.
bool JXLReadName(const char* p, size_t max, char* out);
