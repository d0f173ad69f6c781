// The file printer (printfile.h): an A4 sheet at 96 pixels an inch, recorded in a metafile and
// written to the named file at the end of each document.
#include "printfile.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "csfile.h"
#include "printint.h"

namespace {

char PfxPath[MAX_PATH]; // the file the documents go to (GUI thread)

HDC PfxNewRecording() {
    return CreateEnhMetaFileA(nullptr, nullptr, nullptr, "TARVO\0Print\0");
}

bool PfxFind(HWND, bool, PrintPrinterInfo* out, DWORD* error) {
    *out = {};
    out->dc = PfxNewRecording();
    if (!out->dc) {
        *error = 0x1007; // no device context
        return false;
    }
    snprintf(out->deviceName, sizeof(out->deviceName), "File printer");
    snprintf(out->port, sizeof(out->port), "%s", PfxPath);
    out->paperCode = 9; // A4
    out->fromPage = 1;
    out->toPage = 65535;
    return true;
}

void PfxFigures(HDC, PrintFigures* f) {
    *f = {96, 96, 794, 1123, 0, 0};
}

int PfxAbortProc(HDC, ABORTPROC) {
    return 1;
}

int PfxStartDoc(HDC, const DOCINFOA*) {
    return 1;
}

int PfxStartPage(HDC dc) {
    return GdiComment(dc, 4, reinterpret_cast<const BYTE*>("PAGE")) ? 1 : 0;
}

int PfxEndPage(HDC dc) {
    return GdiComment(dc, 3, reinterpret_cast<const BYTE*>("END")) ? 1 : 0;
}

// The recording so far goes to the file, and printing goes on with a fresh one.
int PfxEndDoc(HDC dc) {
    HENHMETAFILE recorded = CloseEnhMetaFile(dc);
    HDC next = PfxNewRecording();
    if (PrintState.printer.dc == dc) PrintState.printer.dc = next;
    if (!recorded) return 0;
    char temporary[MAX_PATH + 8];
    snprintf(temporary, sizeof(temporary), "%s_tmp", PfxPath);
    HENHMETAFILE copy = CopyEnhMetaFileA(recorded, temporary);
    DeleteEnhMetaFile(recorded);
    if (!copy) return 0;
    DeleteEnhMetaFile(copy);
    // On the disk before it takes the place of the file printed before.
    const char* failed = nullptr;
    return CSFlushToDisk(temporary) == 0 &&
                   CSReplaceFile(temporary, PfxPath, nullptr, false, &failed) == 0
               ? 1
               : 0;
}

const PrintDeviceOps PfxDevice = {PfxFind,      PfxFigures, PfxAbortProc, PfxStartDoc,
                                  PfxStartPage, PfxEndPage, PfxEndDoc};

} // namespace

bool PrintUseFilePrinter() {
    const char* path = getenv("TARVOPRINTFILE");
    if (!path || !*path || strlen(path) >= sizeof(PfxPath)) return false;
    snprintf(PfxPath, sizeof(PfxPath), "%s", path);
    PrintDevice = PfxDevice;
    return true;
}
