// A save cut short: TARVO.CFG is missing, and the files a save leaves beside it, the new file
// (".CFN") and the backup (".BAK"), may hold the locations. The operator is told, and the
// newest that reads whole is offered; his consent makes it TARVO.CFG before anything is read.
#include "cfgfile.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "csfile.h"
#include "csmem.h"
#include "cssettings.h"
#include "cstrace.h"

namespace {

struct CfgrCandidate {
    char path[MAX_PATH];
    bool there = false;
    bool whole = false;
    int locations = 0;
    FILETIME changed{};
};

void CfgrLook(CfgrCandidate* c) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    c->there = GetFileAttributesExA(c->path, GetFileExInfoStandard, &data) &&
               !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!c->there) return;
    c->changed = data.ftLastWriteTime;
    c->whole = CfgFileReadsWhole(c->path, true);
    c->locations = CfgCountLocations(c->path);
}

// The candidate to offer: the newest that reads whole, else the newest that holds a location.
const CfgrCandidate* CfgrChoose(const CfgrCandidate* candidates, int count) {
    const CfgrCandidate* best = nullptr;
    for (int pass = 0; pass < 2 && !best; ++pass)
        for (int i = 0; i < count; ++i) {
            const CfgrCandidate& c = candidates[i];
            bool fits = c.there && (pass == 0 ? c.whole : c.locations > 0);
            if (fits && (!best || CompareFileTime(&c.changed, &best->changed) > 0)) best = &c;
        }
    return best;
}

void CfgrLocalTime(const FILETIME& when, char* text, size_t size) {
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&when, &local) || !FileTimeToSystemTime(&local, &t)) {
        snprintf(text, size, "at an unknown time");
        return;
    }
    snprintf(text, size, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
             t.wMinute, t.wSecond);
}

// Makes the chosen file the configuration: the new file is renamed into place (as its save
// would have done), the backup copied there. 0, or the system's error.
DWORD CfgrTake(const CfgrCandidate& c, bool isNewFile) {
    if (!isNewFile) return CSCopyDurable(c.path, ConfigPath, false);
    if (DWORD error = CSFlushToDisk(c.path)) return error;
    SetLastError(0);
    if (CSMoveFileStep(c.path, ConfigPath, MOVEFILE_WRITE_THROUGH)) return 0;
    DWORD error = GetLastError();
    return error ? error : ERROR_WRITE_FAULT;
}

} // namespace

void CfgRecoverCutSave() {
    if (!ConfigPath || !ConfigPath[0] || GetFileAttributesA(ConfigPath) != INVALID_FILE_ATTRIBUTES)
        return;
    CfgrCandidate candidates[2];
    if (!CfgSiblingName(ConfigPath, "CFN", candidates[0].path, sizeof(candidates[0].path)) ||
        !CfgSiblingName(ConfigPath, "BAK", candidates[1].path, sizeof(candidates[1].path)))
        return;
    for (CfgrCandidate& c : candidates)
        CfgrLook(&c);
    const CfgrCandidate* chosen = CfgrChoose(candidates, 2);
    if (!chosen) return;
    char when[40];
    CfgrLocalTime(chosen->changed, when, sizeof(when));
    char question[3 * MAX_PATH + 300];
    snprintf(question, sizeof(question),
             "The configuration file '%s' is missing, as a save cut short leaves it. '%s', saved "
             "%s, holds %d location%s %s. Start with it?\n\nNo starts without them, and the saves "
             "that follow write over these files.",
             ConfigPath, chosen->path, when, chosen->locations, chosen->locations == 1 ? "" : "s",
             chosen->whole ? "and reads whole" : "but was cut short");
    if (CSTraceOn) CSTrace(0, "CfgRecoverCutSave: '%s' offered\n", chosen->path);
    if (MessageBoxA(MainWindow, question, "Confirmation",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) != IDYES) {
        ConfigLocationsRemoved = true; // he chose to start without them
        return;
    }
    if (SwitchReadOnly) {
        // Nothing is written: the file is read where it stands.
        snprintf(ConfigPath, CONFIG_PATH_SIZE, "%s", chosen->path);
        return;
    }
    if (DWORD error = CfgrTake(*chosen, chosen == &candidates[0])) {
        char text[2 * MAX_PATH + 600];
        int n = snprintf(text, sizeof(text), "Can not write to file '%s'\n", ConfigPath);
        if (n > 0 && n < static_cast<int>(sizeof(text)))
            CSSystemErrorText(error, text + n, sizeof(text) - static_cast<size_t>(n));
        MessageBoxA(MainWindow, text, "Operation Error", MB_OK | MB_ICONWARNING);
    }
}
