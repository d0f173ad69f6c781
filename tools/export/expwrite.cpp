// The export's line writer for files and the clipboard, the clipboard buffer, the header and
// trailer of a whole export, and the text rules of the XML and CSV forms.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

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

// The Windows code page of a coded character set id: the ISO 8859 ones by their own numbers,
// UTF-8 as CP_UTF8, any other id as its number; the system's code page for 0 and for an id
// the system has no code page for.
UINT ExpwCodePage(int32_t ccsid) {
    static const struct {
        int32_t ccsid;
        UINT codePage;
    } iso[] = {{819, 28591}, {912, 28592}, {913, 28593}, {914, 28594}, {915, 28595},
               {1089, 28596}, {813, 28597}, {916, 28598}, {920, 28599}, {923, 28605},
               {1208, CP_UTF8}};
    for (const auto& r : iso)
        if (r.ccsid == ccsid) return r.codePage;
    if (ccsid > 0 && ccsid < 65536 && IsValidCodePage(static_cast<UINT>(ccsid)))
        return static_cast<UINT>(ccsid);
    return GetACP();
}

// The UTF-8 bytes of a character of the first plane into out; their number.
uint8_t ExpwUtf8(uint32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | code >> 6);
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | code >> 12);
    out[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
}

// What the XML forms write for the byte that stands for the character code.
void ExpwFormByte(ExportXmlForm* form, unsigned char byte, uint32_t code, bool attribute) {
    const char* reference = nullptr;
    switch (code) {
    case '&':
        reference = "&amp;";
        break;
    case '<':
        reference = "&lt;";
        break;
    case '>':
        reference = "&gt;";
        break;
    case '"':
        reference = "&quot;";
        break;
    case '\'':
        reference = "&apos;";
        break;
    case '\r': // a reader would take a carriage return in the text for a line feed
        reference = "&#13;";
        break;
    case '\t':
        if (attribute) reference = "&#9;"; // an attribute's value would turn it into a blank
        break;
    case '\n':
        if (attribute) reference = "&#10;";
        break;
    default:
        break;
    }
    char* to = form->written[byte];
    if (reference) {
        form->length[byte] = static_cast<uint8_t>(strlen(reference));
        memcpy(to, reference, form->length[byte]);
        return;
    }
    if (code < 0x20 && code != '\t' && code != '\n') code += 0x2400; // its picture
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) code = 0xFFFD;
    form->length[byte] = ExpwUtf8(code, to);
    if (form->length[byte] == 1 && static_cast<unsigned char>(to[0]) == byte)
        form->plain[byte] = 1;
}

void ExpwMakeCharset(int32_t ccsid, ExportXmlCharset* charset) {
    memset(charset, 0, sizeof(*charset));
    UINT codePage = ExpwCodePage(ccsid);
    charset->utf8 = codePage == CP_UTF8;
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        uint32_t code = 0xFFFD; // what no code page says: a sequence cut short, a byte unmapped
        wchar_t wide = 0;
        if (byte < 0x80 && charset->utf8)
            code = byte;
        else if (!charset->utf8 &&
                 MultiByteToWideChar(codePage, 0, reinterpret_cast<const char*>(&byte), 1, &wide,
                                     1) == 1)
            code = static_cast<uint16_t>(wide);
        ExpwFormByte(&charset->text, byte, code, false);
        ExpwFormByte(&charset->attribute, byte, code, true);
    }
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
    } else if (type == EXPORT_XML) {
        // The document is UTF-8 whatever the queue managers' code pages: its texts are
        // converted.
        out.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        if (location) {
            std::string name;
            ExportXmlAppendTo(&name, location->qmName, strlen(location->qmName),
                              ExportXmlCharsetFor(ExportLocationCcsid(location)), true);
            text = "<QMGREXPORT Name='" + name + "' Time='" + when + "'>";
        } else {
            text = std::string("<EXPORT Time='") + when + "'>";
        }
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

void ExportCountText(int written, int commented, char* text, size_t size) {
    int n;
    if (written == 0)
        n = snprintf(text, size, "No objects exported");
    else if (written == 1)
        n = snprintf(text, size, "1 object exported");
    else
        n = snprintf(text, size, "%d objects exported", written);
    if (commented > 0 && n > 0 && static_cast<size_t>(n) < size)
        snprintf(text + n, size - static_cast<size_t>(n),
                 ", %d left out (a value holds a line end)", commented);
}

char ExportCsvSeparator() {
    char c = Profile.csvsep;
    return c && c != ' ' ? c : ',';
}

void ExportXmlAppend(std::string* out, const char* text, size_t length, int32_t ccsid) {
    ExportXmlAppendTo(out, text, length, ExportXmlCharsetFor(ccsid));
}

std::string ExportXmlEscape(const std::string& text, int32_t ccsid) {
    std::string out;
    out.reserve(text.size());
    ExportXmlAppend(&out, text.data(), text.size(), ccsid);
    return out;
}

int32_t ExportLocationCcsid(const Location* location) {
    return location ? location->qmCcsid : 0;
}

size_t ExportUtf8Sequence(const unsigned char* text, size_t length) {
    unsigned char c = text[0];
    size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (!n || n > length) return 0;
    uint32_t code = c & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (text[i] & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF) return 0;
    // Surrogates and the two non-characters at the end of the first plane are not XML's.
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return n;
}

const ExportXmlCharset* ExportXmlCharsetFor(int32_t ccsid) {
    static std::mutex lock;
    static std::vector<std::pair<int32_t, std::unique_ptr<ExportXmlCharset>>> made;
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& m : made)
        if (m.first == ccsid) return m.second.get();
    auto charset = std::make_unique<ExportXmlCharset>();
    ExpwMakeCharset(ccsid, charset.get());
    made.emplace_back(ccsid, std::move(charset));
    return made.back().second.get();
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
