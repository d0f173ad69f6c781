// The files exports write: a temporary file beside the target ("<target>_tmp") that replaces
// the target in one step only once everything was written, flushed to the disk and closed
// without error, so that a failed or cut-short export (the machine stopped, say) leaves the
// target as it was.
#include <windows.h>

#include <cstdio>

#include "csfile.h"
#include "expint.h"

namespace {

BOOL WINAPI ExpfMove(const char* from, const char* to) {
    return CSMoveFileStep(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

} // namespace

BOOL(WINAPI* ExportMoveFile)(const char* from, const char* to) = ExpfMove;

bool ExportTempOpen(ExportTempFile* f, const std::string& target, bool append) {
    f->target = target;
    f->temp = target + "_tmp";
    f->file = nullptr;
    if (target.empty()) return false;
    // An export appended to the target starts from a copy of it.
    if (append && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !CopyFileA(target.c_str(), f->temp.c_str(), FALSE))
        return false;
    f->file = fopen(f->temp.c_str(), append ? "ab" : "wb");
    return f->file != nullptr;
}

bool ExportTempClose(ExportTempFile* f, bool commit) {
    bool ok = f->file != nullptr;
    if (f->file) {
        ok = CSCloseDurable(f->file) == 0;
        f->file = nullptr;
    }
    if (ok && commit) ok = ExportMoveFile(f->temp.c_str(), f->target.c_str()) != 0;
    if (!ok || !commit) DeleteFileA(f->temp.c_str());
    return ok;
}
