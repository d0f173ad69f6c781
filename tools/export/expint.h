// What the export's own files share beyond export.h: the kinds' create commands and the files
// an export writes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct DialogTemplate;
struct DialogWords;
struct Location;
struct ObjectRecord;
struct ExportTarget;
struct FieldEntry;

// The command that defines (or, for the queue manager, changes) an object of the template's
// kind; 0 for a kind that cannot be defined by a script command.
int32_t ExportCreateCode(const DialogTemplate* templ);
// The length of the longest label of the template's fields: the label width of the text form
// when its caller gives none.
int ExportLabelWidth(const DialogTemplate* templ);

// The names of a list dialog's selected rows (every row with allObjects) that pass the options,
// sorted, by the location of their side. False (with the error text, and the warning sound)
// when no row is selected and allObjects is not set.
bool ExportRowNames(DialogWords* dialog, int allObjects, uint32_t options,
                    std::vector<std::pair<Location*, std::vector<std::string>>>* names,
                    char* errorText);

// What an export of many objects resolves once (for a template, location mask, dialog state
// and form) instead of per object, and the work areas its objects reuse. One per export, on
// its caller's thread.
struct ExportPlan;
ExportPlan* ExportPlanNew();
void ExportPlanFree(ExportPlan* plan);
// ExportObject with a plan, which it (re)makes when the object's template, mask, state or
// form differ from those it was made for; the object's text goes to the writer in one piece.
int ExportObjectPlanned(ExportPlan* plan, Location* location, const ExportTarget& out,
                        DialogTemplate* templ, const uint32_t mask[2], DialogWords* dialog,
                        ObjectRecord* record, int labelWidth, int32_t type, uint32_t options,
                        char* errorText);
// Whether the last object written with the plan had a default object to be compared with
// (its differs-from-default marks then changed every field's state).
bool ExportPlanHadDefault(const ExportPlan* plan);
// Tells the plan that every record it is given comes fresh (initialised, then filled), with no
// differs-from-default marks of its own: without the location's default objects none are
// looked for.
void ExportPlanFreshRecords(ExportPlan* plan);
// Tells the plan which fields alone are set in the record of the next object it is given
// (the others hold nothing), so that only those and the names are looked at. The plan keeps
// the caller's array until that object is written.
void ExportPlanSetFields(ExportPlan* plan, FieldEntry* const* fields, size_t count);
// Makes the plan collect the texts of its objects and write them in large pieces; what it
// holds goes to the writer with ExportPlanFlush, which the export calls before it returns.
void ExportPlanBatch(ExportPlan* plan);
void ExportPlanFlush(ExportPlan* plan, const ExportTarget& out);
// Makes the plan pass over every object whose name is not one of the names (sorted; the
// caller's, kept for as long as the plan writes).
void ExportPlanOnlyNames(ExportPlan* plan, const std::vector<std::string>* names);

// Copies, fills and lengths of the few to few dozen bytes an export moves per field, done in
// line: the runtime's are calls through the import table into its own dispatch, which cost
// more than the bytes they move. Larger pieces go to the runtime. The copies read every byte
// before they write, piece by piece, so source and target must not overlap.
namespace exportmem {
inline void Copy8(char* to, const char* from) {
    uint64_t a;
    memcpy(&a, from, 8);
    memcpy(to, &a, 8);
}
// Up to 16 bytes as two copies of a fixed length, which the compiler does in line.
inline void CopyUpTo16(char* to, const char* from, size_t n) {
    if (n >= 8) {
        uint64_t a, b;
        memcpy(&a, from, 8);
        memcpy(&b, from + n - 8, 8);
        memcpy(to, &a, 8);
        memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
        uint32_t a, b;
        memcpy(&a, from, 4);
        memcpy(&b, from + n - 4, 4);
        memcpy(to, &a, 4);
        memcpy(to + n - 4, &b, 4);
    } else if (n) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}
// The compiler would turn a plain loop of copies or fills back into a runtime call: the pointer
// is passed through an empty asm, which it cannot see into.
template <typename T>
inline T* Opaque(T* p) {
    __asm__("" : "+r"(p));
    return p;
}
constexpr size_t IN_LINE = 256; // longer pieces go to the runtime
// More than 16 bytes: pieces of 8, the last one ending where the text does (it may cover the
// one before). Kept out of line, so that the short copies stay small enough to be in line.
[[gnu::noinline]] inline void CopyLong(char* to, const char* from, size_t n) {
    if (n > IN_LINE) {
        memcpy(to, from, n);
        return;
    }
    for (size_t at = 0; at + 8 < n; at += 8)
        Copy8(Opaque(to + at), from + at);
    Copy8(to + n - 8, from + n - 8);
}
inline void Copy(char* to, const char* from, size_t n) {
    if (n <= 16)
        CopyUpTo16(to, from, n);
    else
        CopyLong(to, from, n);
}
inline void Zero(char* to, size_t n) {
    if (n > IN_LINE) {
        memset(to, 0, n);
        return;
    }
    const uint64_t zero = 0;
    if (n < 8) {
        for (size_t at = 0; at < n; ++at)
            Opaque(to)[at] = 0;
        return;
    }
    for (size_t at = 0; at + 8 < n; at += 8)
        memcpy(Opaque(to + at), &zero, 8);
    memcpy(to + n - 8, &zero, 8);
}
// strnlen in pieces of four bytes.
inline size_t Length(const char* text, size_t most) {
    size_t n = 0;
    for (; n + 4 <= most; n += 4) {
        uint32_t w;
        memcpy(&w, text + n, 4);
        if ((w - 0x01010101u) & ~w & 0x80808080u) break; // a zero byte among the four
    }
    while (n < most && text[n])
        ++n;
    return n;
}
} // namespace exportmem

// Text the forms build: appended in pieces, most of a few characters, which are copied in line
// (a string's appends are calls, and so are the runtime's copies of a few bytes). It only
// grows; clear keeps its room.
class ExportBuffer {
  public:
    void append(const char* text, size_t length) {
        Room(length);
        exportmem::Copy(bytes_.data() + size_, text, length);
        size_ += length;
    }
    void append(size_t count, char c) {
        Room(count);
        memset(bytes_.data() + size_, c, count);
        size_ += count;
    }
    void push_back(char c) {
        Room(1);
        bytes_[size_++] = c;
    }
    ExportBuffer& operator+=(char c) {
        push_back(c);
        return *this;
    }
    ExportBuffer& operator+=(const char* text) {
        append(text, strlen(text));
        return *this;
    }
    ExportBuffer& operator+=(const std::string& text) {
        append(text.data(), text.size());
        return *this;
    }
    ExportBuffer& operator+=(const ExportBuffer& text) {
        append(text.data(), text.size());
        return *this;
    }
    ExportBuffer& operator=(const char* text) {
        size_ = 0;
        return *this += text;
    }
    void assign(const char* text) { *this = text; }
    void assign(const char* text, size_t length) {
        size_ = 0;
        append(text, length);
    }
    bool operator==(const char* text) const {
        size_t n = strlen(text);
        return n == size_ && (n == 0 || memcmp(bytes_.data(), text, n) == 0);
    }
    // The first count characters dropped; a character put before the others.
    void erase_front(size_t count) {
        if (!count) return;
        if (count >= size_) {
            size_ = 0;
            return;
        }
        memmove(bytes_.data(), bytes_.data() + count, size_ - count);
        size_ -= count;
    }
    void push_front(char c) {
        Room(1);
        memmove(bytes_.data() + 1, bytes_.data(), size_);
        bytes_[0] = c;
        ++size_;
    }
    void swap(ExportBuffer& other) {
        bytes_.swap(other.bytes_);
        std::swap(size_, other.size_);
    }
    void resize(size_t size, char c) {
        if (size > size_)
            append(size - size_, c);
        else
            size_ = size;
    }
    void resize(size_t size) { resize(size, '\0'); }
    char operator[](size_t at) const { return bytes_[at]; }
    const char* begin() const { return bytes_.data(); }
    const char* end() const { return bytes_.data() + size_; }
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const char* data() const { return bytes_.data(); }

  private:
    void Room(size_t more) {
        if (size_ + more > bytes_.size()) Grow(more);
    }
    [[gnu::noinline]] void Grow(size_t more) {
        bytes_.resize(size_ + more > 2 * bytes_.size() ? size_ + more + 256 : 2 * bytes_.size());
    }
    std::vector<char> bytes_;
    size_t size_ = 0;
};

// How the XML form writes the bytes of one coded character set: for every byte, what stands
// for it in the UTF-8 document (the character converted; & < > " ' and a carriage return as
// references; in attribute values also tab and line feed; any other character XML 1.0 cannot
// hold as its visible picture, U+2400 plus its code), and the bytes that stand for themselves.
struct ExportXmlForm {
    uint8_t plain[256];     // 1: the byte is written as it is
    uint8_t length[256];    // of what is written for it
    char written[256][7];
};
struct ExportXmlCharset {
    ExportXmlForm text, attribute;
    bool utf8; // the bytes are UTF-8 already: sequences that are whole are written as they are
};
// The forms of a queue manager's coded character set id (0, or one the system has no code page
// for: the system's own code page). Made once per id and kept for the process; any thread.
const ExportXmlCharset* ExportXmlCharsetFor(int32_t ccsid);
// The coded character set the texts of a location's queue manager come in (0: not known).
int32_t ExportLocationCcsid(const Location* location);
// The length of the UTF-8 sequence at text (at most length bytes) when it is whole, shortest
// and stands for a character XML 1.0 holds; 0 when it is not.
size_t ExportUtf8Sequence(const unsigned char* text, size_t length);

// Where the run of bytes from at that are written as they are ends (end when it reaches it).
inline const unsigned char* ExportXmlPlainEnd(const ExportXmlForm& form, const unsigned char* at,
                                              const unsigned char* end) {
    const uint8_t* plain = form.plain;
    while (at != end && plain[*at])
        ++at;
    return at;
}

// The text rules of export.h for any text that takes append(text, length) and push_back(c):
// the bytes of the charset's coded character set written as UTF-8 XML text (an attribute's
// value with attribute).
template <typename Out>
void ExportXmlAppendTo(Out* out, const char* text, size_t length, const ExportXmlCharset* charset,
                       bool attribute = false) {
    const ExportXmlForm& form = attribute ? charset->attribute : charset->text;
    const auto* at = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = at + length;
    const unsigned char* run = at; // the bytes since the last one replaced, appended at once
    for (;;) {
        at = ExportXmlPlainEnd(form, at, end);
        if (at == end) break;
        unsigned char c = *at;
        out->append(reinterpret_cast<const char*>(run), static_cast<size_t>(at - run));
        size_t whole = charset->utf8 && c >= 0x80
                           ? ExportUtf8Sequence(at, static_cast<size_t>(end - at))
                           : 0;
        if (whole) {
            out->append(reinterpret_cast<const char*>(at), whole);
            at += whole;
        } else {
            out->append(form.written[c], form.length[c]);
            ++at;
        }
        run = at;
    }
    out->append(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run));
}
// The first byte from at on that a CSV cell holding it is quoted for (the separator, a quote,
// a line end), or end; and the first quote. Loops of their own, which keep to registers.
inline const char* ExportCsvQuotedAt(const char* at, const char* end, char separator) {
    while (at != end && *at != separator && *at != '"' && *at != '\r' && *at != '\n')
        ++at;
    return at;
}
inline const char* ExportCsvQuoteAt(const char* at, const char* end) {
    while (at != end && *at != '"')
        ++at;
    return at;
}
template <typename Out>
void ExportCsvAppendTo(Out* out, const char* text, size_t length, char separator, bool number) {
    if (!length) {
        out->append("\"\"", 2);
        return;
    }
    // A spreadsheet would take such a text for a formula.
    bool formula = !number && strchr("=+-@", text[0]);
    const char* end = text + length;
    const char* special = ExportCsvQuotedAt(text, end, separator);
    bool quoted = (formula && separator == '\'') || special != end;
    if (quoted) out->push_back('"');
    if (formula) out->push_back('\'');
    if (special == end) { // no quote inside (most cells): the text as it is
        out->append(text, length);
        if (quoted) out->push_back('"');
        return;
    }
    // Appended in runs, each quote inside doubled: a run ends after a quote, and the next
    // begins with it again.
    const char* from = text;
    for (const char* at = ExportCsvQuoteAt(text, end); at != end;
         at = ExportCsvQuoteAt(at + 1, end)) {
        out->append(from, static_cast<size_t>(at + 1 - from));
        from = at;
    }
    out->append(from, static_cast<size_t>(end - from));
    if (quoted) out->push_back('"');
}
template <typename Out>
void ExportAppendLineTo(Out* out, const char* text, size_t length, bool cut) {
    constexpr size_t piece = 70; // a cut line's pieces, each followed by '-'
    if (cut && length > piece) {
        size_t pieces = (length - (piece + 1)) / piece + 1;
        for (size_t i = 0; i < pieces; ++i) {
            out->append(text, piece);
            out->append("-\r\n", 3);
            text += piece;
            length -= piece;
        }
    }
    out->append(text, length);
    out->append("\r\n", 2);
}

// A file an export writes: the temporary file beside the target that replaces it at the end.
struct ExportTempFile {
    std::string target;
    std::string temp; // target + "_tmp"
    FILE* file = nullptr;
};
// Opens the temporary file for writing (with append, first a copy of the target); false when
// it cannot be.
bool ExportTempOpen(ExportTempFile* file, const std::string& target, bool append);
// Closes the temporary file. With commit, when every write and the close went well, it
// replaces the target; otherwise (or without commit) it is deleted and the target stays as it
// was. True when the target now holds the export (or, without commit, when the writes went
// well).
bool ExportTempClose(ExportTempFile* file, bool commit);
// How the temporary file replaces the target (tests put their own in its place).
extern BOOL(WINAPI* ExportMoveFile)(const char* from, const char* to);
