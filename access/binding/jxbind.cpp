// Loading the middleware library and filling its entry-point table, with stubs for the
// optional entry points a library lacks.
#include "jxbind.h"

#include "cs.h"
#include "location.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

JXApiTable ServerApi = {};
JXApiTable ClientApi = {};

namespace {

// The stubs of the optional entry points: each accepts the parameter list of the entry it
// replaces (the callee removes the arguments) and answers that the function is missing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define JXB_STUB_0(name)                                                                           \
    void JXENTRY name##_PARMS(JXBStub_##name) {                                                    \
        *CompCode = JXCC_FAILED;                                                                   \
        *Reason = JXRC_FUNCTION_NOT_SUPPORTED;                                                     \
    }
#define JXB_STUB_1(name)
#define JXB_STUB(name, required, words) JXB_STUB_##required(name)
JX_API_ENTRIES(JXB_STUB)
#undef JXB_STUB
#undef JXB_STUB_1
#undef JXB_STUB_0
#pragma GCC diagnostic pop

enum JXBNeed { JXB_REQUIRED, JXB_REPORTED_LAST, JXB_OPTIONAL };

// One row per entry point, in the order the table is filled: the required ones, then
// JXCLOSE (whose absence is reported only after the optional ones are filled), then the
// optional ones with their stubs.
using JXBEntry = void (*)(); // any entry point, whatever its parameter list

struct JXBEntryRow {
    const char* name;
    int slot;
    JXBNeed need;
    JXBEntry stub;
};

#define JXB_ROW(name, need, stub)                                                                  \
    { #name, jxapi::name##_SLOT, need, stub }
#define JXB_OPTIONAL_ROW(name)                                                                     \
    JXB_ROW(name, JXB_OPTIONAL, reinterpret_cast<JXBEntry>(&JXBStub_##name))
const JXBEntryRow JXBEntryRows[] = {
    JXB_ROW(JXCONN, JXB_REQUIRED, nullptr),
    JXB_ROW(JXDISC, JXB_REQUIRED, nullptr),
    JXB_ROW(JXCMIT, JXB_REQUIRED, nullptr),
    JXB_ROW(JXBACK, JXB_REQUIRED, nullptr),
    JXB_ROW(JXPUT, JXB_REQUIRED, nullptr),
    JXB_ROW(JXGET, JXB_REQUIRED, nullptr),
    JXB_ROW(JXPUT1, JXB_REQUIRED, nullptr),
    JXB_ROW(JXINQ, JXB_REQUIRED, nullptr),
    JXB_ROW(JXSET, JXB_REQUIRED, nullptr),
    JXB_ROW(JXOPEN, JXB_REQUIRED, nullptr),
    JXB_ROW(JXCLOSE, JXB_REPORTED_LAST, nullptr),
    JXB_OPTIONAL_ROW(JXCONNX),
    JXB_OPTIONAL_ROW(JXSUB),
    JXB_OPTIONAL_ROW(JXSUBRQ),
    JXB_OPTIONAL_ROW(JXCB),
    JXB_OPTIONAL_ROW(JXCTL),
    JXB_OPTIONAL_ROW(JXCRTMH),
    JXB_OPTIONAL_ROW(JXDLTMH),
    JXB_OPTIONAL_ROW(JXINQMP),
    JXB_OPTIONAL_ROW(JXSETMP),
    JXB_OPTIONAL_ROW(JXDLTMP),
    JXB_OPTIONAL_ROW(JXBUFMH),
    JXB_OPTIONAL_ROW(JXMHBUF),
    JXB_OPTIONAL_ROW(JXSTAT),
    {nullptr, 0, JXB_REQUIRED, nullptr},
};
#undef JXB_OPTIONAL_ROW
#undef JXB_ROW
static_assert(sizeof(JXBEntryRows) / sizeof(JXBEntryRows[0]) == JX_API_ENTRY_COUNT + 1,
              "one row per entry point and the end row");

void JXBSetSlot(JXApiTable* table, int slot, JXBEntry entry) {
    memcpy(reinterpret_cast<char*>(table) + slot * sizeof(void*), &entry, sizeof(entry));
}

// Fills table from the library in row order; 0 or JXBIND_ENTRY_MISSING.
int JXBFill(HMODULE module, JXApiTable* table) {
    int result = 0;
    for (const JXBEntryRow* row = JXBEntryRows; row->name; row++) {
        auto entry = reinterpret_cast<JXBEntry>(GetProcAddress(module, row->name));
        if (!entry) {
            if (row->need == JXB_REQUIRED) return JXBIND_ENTRY_MISSING;
            if (row->need == JXB_REPORTED_LAST)
                result = JXBIND_ENTRY_MISSING;
            else
                entry = row->stub;
        }
        JXBSetSlot(table, row->slot, entry);
    }
    return result;
}

bool JXBSameText(const char* a, const char* b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

// The file-name part of a library name: what follows its last directory separator.
const char* JXBFilePart(const char* name) {
    const char* file = name;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':') file = p + 1;
    return file;
}

bool JXBHasPath(const char* name) {
    return JXBFilePart(name) != name;
}

// Whether a library name names the client library: its file-name part holds "jxic", in any
// case; a directory called so does not count.
bool JXBIsClient(const char* name) {
    char file[MAX_PATH];
    snprintf(file, sizeof(file), "%s", JXBFilePart(name));
    CharLowerA(file);
    return strstr(file, "jxic") != nullptr;
}

// The directory to load from: the environment variable's value, else the program's own
// directory, so that no search starts in the current directory. Returns 0, or the error
// code when the value does not fit.
DWORD JXBDirectory(const char* variable, char* directory, size_t size) {
    DWORD n = GetEnvironmentVariableA(variable, directory, static_cast<DWORD>(size));
    if (n >= size) return ERROR_FILENAME_EXCED_RANGE;
    if (n > 0) return 0;
    n = GetModuleFileNameA(nullptr, directory, static_cast<DWORD>(size));
    if (n == 0 || n >= size) return n ? ERROR_FILENAME_EXCED_RANGE : GetLastError();
    char* file = const_cast<char*>(JXBFilePart(directory));
    *file = '\0';
    return 0;
}

// Loads one file with the directory of the given variable.
DWORD JXBLoadFile(const char* file, const char* variable, HMODULE* module) {
    char directory[MAX_PATH + 1];
    directory[0] = '\0';
    if (!JXBHasPath(file)) {
        DWORD rc = JXBDirectory(variable, directory, sizeof(directory));
        if (rc) return rc;
    }
    return CSLoadLibrary(file, directory, module);
}

std::mutex JXBTableMutex; // one first load of each program-wide table at a time
std::atomic<bool> JXBServerLoaded{false};
std::atomic<bool> JXBClientLoaded{false};

} // namespace

int LoadJXLibrary(const char* name, JXApiTable* table) {
    if (CSTraceOn) CSTraceEntry("LoadJXLibrary");
    HMODULE module = nullptr;
    DWORD rc;
    if (name && name[0]) {
        if (JXBSameText(name, "jxic") || JXBSameText(name, "jxic32")) name = "jxic32.dll";
        rc = JXBLoadFile(name, JXBIsClient(name) ? "JXIC_DLL_PATH" : "JXM_DLL_PATH", &module);
    } else {
        rc = JXBLoadFile("jxm.dll", "JXM_DLL_PATH", &module);
        if (rc) rc = JXBLoadFile("jxic32.dll", "JXIC_DLL_PATH", &module);
    }
    JXApiTable work = {};
    if (!rc) {
        rc = static_cast<DWORD>(JXBFill(module, &work));
        if (rc) FreeLibrary(module);
    }
    // A table counts as loaded only when it was filled completely.
    *table = rc ? JXApiTable{} : work;
    if (CSTraceOn) CSTraceExit("LoadJXLibrary", rc);
    return static_cast<int>(rc);
}

void LoadLocationApi(Location* location, JXApiTable** table, JXLONG* compCode, JXLONG* reason,
                     char* errorText, size_t errorSize) {
    bool client = (location->options & LO_CLIENT) != 0;
    JXApiTable* api = client ? &ClientApi : &ServerApi;
    std::atomic<bool>& loaded = client ? JXBClientLoaded : JXBServerLoaded;
    *compCode = JXCC_OK;
    *reason = JXRC_NONE;
    *table = api;
    if (errorSize) errorText[0] = '\0';
    if (loaded.load(std::memory_order_acquire)) return;

    std::lock_guard<std::mutex> hold(JXBTableMutex);
    if (loaded.load(std::memory_order_relaxed)) return;
    char file[MAX_PATH + 1] = "jxm.dll";
    int rc = -1;
    if (client) {
        DWORD n = GetEnvironmentVariableA("RT58_JXLIBNAME", file, sizeof(file));
        if (n >= sizeof(file)) {
            // A name that does not fit is never shortened into the name of another file.
            snprintf(file, sizeof(file), "RT58_JXLIBNAME");
            rc = ERROR_FILENAME_EXCED_RANGE;
        } else if (n == 0) {
            snprintf(file, sizeof(file), "jxic32.dll");
        }
    }
    if (rc < 0) rc = LoadJXLibrary(file, api);
    if (rc == 0) {
        loaded.store(true, std::memory_order_release);
        return;
    }
    SetLocationStatus(location, LS_CONN_FAILED, 0, 0);
    *compCode = JXCC_FAILED;
    *reason = JXRC_ENVIRONMENT_ERROR;
    if (errorSize) {
        const char* format =
            client ? "Can not find Brevane JX client (%s) on this machine. errno(%ld)"
                   : "The Brevane JX Server (%s) does not appear to be installed on this "
                     "machine. errno(%ld)";
        snprintf(errorText, errorSize, format, file, static_cast<long>(rc));
    }
}
