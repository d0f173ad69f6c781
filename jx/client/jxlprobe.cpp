// Memory probes: VirtualQuery on Windows; elsewhere only null is refused.
#include "jxlprobe.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
bool JXLProbe(const void* p, size_t n, bool write) {
    if (n == 0) return true;
    if (!p) return false;
    uintptr_t at = uintptr_t(p);
    uintptr_t end = at + n;
    if (end < at) return false;
    while (at < end) {
        MEMORY_BASIC_INFORMATION mbi;
        if (VirtualQuery(reinterpret_cast<const void*>(at), &mbi, sizeof mbi) == 0) return false;
        if (mbi.State != MEM_COMMIT) return false;
        DWORD prot = mbi.Protect & 0xFF;
        if ((mbi.Protect & PAGE_GUARD) || prot == PAGE_NOACCESS || prot == 0) return false;
        if (write && prot != PAGE_READWRITE && prot != PAGE_WRITECOPY &&
            prot != PAGE_EXECUTE_READWRITE && prot != PAGE_EXECUTE_WRITECOPY)
            return false;
        uintptr_t regionEnd = uintptr_t(mbi.BaseAddress) + mbi.RegionSize;
        if (regionEnd <= at) return false;
        at = regionEnd;
    }
    return true;
}
#else
bool JXLProbe(const void* p, size_t n, bool) {
    return n == 0 || p != nullptr;
}
#endif

} // namespace

bool JXLCanRead(const void* p, size_t n) {
    return JXLProbe(p, n, false);
}
bool JXLCanWrite(void* p, size_t n) {
    return JXLProbe(p, n, true);
}

bool JXLReadName(const char* p, size_t max, char* out) {
    if (!p) return false;
    for (size_t i = 0; i < max; ++i) {
        // A page is checked when the name first enters it.
        if (i == 0 || ((uintptr_t(p) + i) & 0xFFF) == 0)
            if (!JXLCanRead(p + i, 1)) return false;
        char c = p[i];
        if (c == '\0' || c == ' ') {
            out[i] = '\0';
            return true;
        }
        out[i] = c;
    }
    out[max] = '\0';
    return true;
}
