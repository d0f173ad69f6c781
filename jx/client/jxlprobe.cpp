// Memory probes: VirtualQuery on Windows; elsewhere only null is refused.
#include "jxlprobe.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// One region of pages alike, as VirtualQuery answered for it.
struct JXLRegion {
    uintptr_t base = 0;
    uintptr_t end = 0;
    bool read = false;
    bool write = false;
};

// The regions the probes of this thread's call under way have looked up (JXLProbeScope).
// Owner: its thread.
struct JXLProbeMemo {
    int scopes = 0;
    int used = 0;
    int next = 0;
    JXLRegion regions[4];
};
thread_local JXLProbeMemo JXLMemo;

// The region at lies in, from the call's memo or else asked for (and remembered while a scope
// is open). False when there is none.
bool JXLRegionAt(uintptr_t at, JXLRegion* out) {
    JXLProbeMemo& memo = JXLMemo;
    if (memo.scopes > 0)
        for (int i = 0; i < memo.used; ++i)
            if (at >= memo.regions[i].base && at < memo.regions[i].end) {
                *out = memo.regions[i];
                return true;
            }
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(reinterpret_cast<const void*>(at), &mbi, sizeof mbi) == 0) return false;
    JXLRegion r;
    r.base = uintptr_t(mbi.BaseAddress);
    r.end = r.base + mbi.RegionSize;
    if (r.end <= at) return false;
    DWORD prot = mbi.Protect & 0xFF;
    r.read = mbi.State == MEM_COMMIT && !(mbi.Protect & PAGE_GUARD) && prot != PAGE_NOACCESS &&
             prot != 0;
    r.write = r.read && (prot == PAGE_READWRITE || prot == PAGE_WRITECOPY ||
                         prot == PAGE_EXECUTE_READWRITE || prot == PAGE_EXECUTE_WRITECOPY);
    if (memo.scopes > 0) {
        memo.regions[memo.next] = r;
        memo.next = (memo.next + 1) % 4;
        if (memo.used < 4) ++memo.used;
    }
    *out = r;
    return true;
}

bool JXLProbe(const void* p, size_t n, bool write) {
    if (n == 0) return true;
    if (!p) return false;
    uintptr_t at = uintptr_t(p);
    uintptr_t end = at + n;
    if (end < at) return false;
    while (at < end) {
        JXLRegion r;
        if (!JXLRegionAt(at, &r) || !r.read || (write && !r.write)) return false;
        at = r.end;
    }
    return true;
}
#else
bool JXLProbe(const void* p, size_t n, bool) {
    return n == 0 || p != nullptr;
}
#endif

} // namespace

JXLProbeScope::JXLProbeScope() {
#ifdef _WIN32
    ++JXLMemo.scopes;
#endif
}

JXLProbeScope::~JXLProbeScope() {
#ifdef _WIN32
    JXLProbeMemo& memo = JXLMemo;
    if (--memo.scopes == 0) memo.used = memo.next = 0;
#endif
}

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
