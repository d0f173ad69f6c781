// The export's line writer for files and the clipboard, the clipboard buffer, the header and
// trailer of a whole export, and the text rules of the XML and CSV forms.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "cs.h"
#include "csprofile.h"
#include "expint.h"
#include "export.h"
#include "location.h"

namespace {

constexpr int32_t EXPW_CUT = 70; // a cut line's pieces, each followed by '-'

void ExpwRaw(int toClipboard, const char* text, int32_t length, void* sink) {
    if (!sink || length <= 0) return;
    if (toClipboard)
        ExportClipAppend(static_cast<ExportClipBuffer*>(sink), text, static_cast<uint32_t>(length));
    else
        fwrite(text, 1, static_cast<size_t>(length), static_cast<FILE*>(sink));
}

// The 24-character local time of the header: "Mon Jan 02 15:04:05 2006".
void ExpwTime(int32_t start, char* text, size_t size) {
    time_t t = start;
    struct tm local;
    struct tm* at = localtime(&t);
    if (!at) {
        snprintf(text, size, "%24s", "");
        return;
    }
    local = *at;
    strftime(text, size, "%a %b %d %H:%M:%S %Y", &local);
}

} // namespace

void ExportAppendLine(std::string* out, const char* text, size_t length, bool cut) {
    ExportAppendLineTo(out, text, length, cut);
}

void ExportWriteLine(void*, int toClipboard, int addLineEnd, int cut, const char* text,
                     int32_t length, void* sink) {
    if (!sink || length < 0) return;
    if (!addLineEnd && (!cut || length <= EXPW_CUT)) {
        ExpwRaw(toClipboard, text, length, sink);
        return;
    }
    std::string line;
    ExportAppendLine(&line, text, static_cast<size_t>(length), cut != 0);
    if (!addLineEnd) line.resize(line.size() - 2);
    ExpwRaw(toClipboard, line.data(), static_cast<int32_t>(line.size()), sink);
}

ExportTarget ExportFileTarget(FILE* file, ExportClipBuffer* clip) {
    ExportTarget t;
    t.writer = ExportWriteLine;
    t.context = nullptr;
    t.toClipboard = clip != nullptr;
    t.sink = clip ? static_cast<void*>(clip) : static_cast<void*>(file);
    return t;
}

ExportClipBuffer* ExportClipCreate(HWND owner) {
    auto* clip = static_cast<ExportClipBuffer*>(CSGetMem(sizeof(ExportClipBuffer)));
    if (!clip) return nullptr;
    clip->owner = owner;
    clip->used = 0;
    clip->allocated = EXPORT_CLIP_STEP;
    clip->data = static_cast<char*>(CSGetMem(clip->allocated));
    if (!clip->data) {
        CSFreeMem(clip);
        return nullptr;
    }
    return clip;
}

bool ExportClipAppend(ExportClipBuffer* clip, const char* bytes, uint32_t length) {
    if (!clip || !clip->data) return false;
    // Room for the piece whatever its length, in steps of the buffer's growth.
    if (clip->used + length > clip->allocated || clip->used > clip->allocated - 5000) {
        uint64_t want = static_cast<uint64_t>(clip->used) + length + EXPORT_CLIP_STEP;
        if (want > 0x7FFFFFFF) return false;
        auto* bigger = static_cast<char*>(CSGetMem(static_cast<size_t>(want)));
        if (!bigger) return false; // the piece is dropped, the text so far kept
        memcpy(bigger, clip->data, clip->used);
        CSFreeMem(clip->data);
        clip->data = bigger;
        clip->allocated = static_cast<uint32_t>(want);
    }
    memcpy(clip->data + clip->used, bytes, length);
    clip->used += length;
    return true;
}

bool ExportClipFinish(ExportClipBuffer* clip) {
    if (!clip) return false;
    bool ok = true;
    if (clip->used) {
        ok = false;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, clip->used + 1);
        char* text = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
        if (text) {
            memcpy(text, clip->data, clip->used);
            text[clip->used] = '\0';
            GlobalUnlock(block);
            if (OpenClipboard(clip->owner)) {
                EmptyClipboard();
                ok = SetClipboardData(CF_TEXT, block) != nullptr;
                CloseClipboard();
            }
        }
        if (!ok && block) GlobalFree(block);
    }
    CSFreeMem(clip->data);
    CSFreeMem(clip);
    return ok;
}

void ExportWriteHeader(const ExportTarget& out, Location* location, int32_t type,
                       int32_t start) {
    char when[32];
    ExpwTime(start, when, sizeof(when));
    std::string text;
    if (type == EXPORT_SCRIPT) {
        text = "* RT58 Export QM:" + std::string(location ? location->qmName : "") + " on " +
               when + "\r\n*";
    } else if (type == EXPORT_XML && location) {
        text = "<QMGREXPORT Name='" + ExportXmlEscape(location->qmName) + "' Time='" + when + "'>";
    } else if (type == EXPORT_XML) {
        text = std::string("<EXPORT Time='") + when + "'>";
    } else {
        return;
    }
    out.Line(text);
    out.Line("");
}

void ExportWriteTrailer(const ExportTarget& out, int32_t type, Location* location) {
    if (type != EXPORT_XML) return;
    out.Line(location ? "</QMGREXPORT>" : "</EXPORT>");
    out.Line("");
}

char ExportCsvSeparator() {
    char c = Profile.csvsep;
    return c && c != ' ' ? c : ',';
}

void ExportXmlAppend(std::string* out, const char* text, size_t length) {
    ExportXmlAppendTo(out, text, length);
}

std::string ExportXmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    ExportXmlAppend(&out, text.data(), text.size());
    return out;
}

void ExportCsvAppend(std::string* out, const char* text, size_t length, char separator,
                     bool number) {
    ExportCsvAppendTo(out, text, length, separator, number);
}

std::string ExportCsvCell(const std::string& text, char separator, bool number) {
    std::string cell;
    ExportCsvAppend(&cell, text.data(), text.size(), separator, number);
    return cell;
}
