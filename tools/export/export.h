// The export of object definitions as script commands, text, CSV or XML: the writers of one
// object, of a list dialog's rows and of what a dialog shows, and the line writer they hand
// every piece of text to (a file, a clipboard buffer, or a writer the caller supplies, such as
// a web page's). The writers run on their caller's thread and keep no state between calls but
// the list cells' work text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct Location;
struct DialogWords;
struct DialogTemplate;
struct ObjectRecord;
struct ListArea;
struct ListEntry;

// Export types, in the order of the type lists.
enum ExportType : int32_t {
    EXPORT_TEXT = 0,
    EXPORT_SCRIPT = 1,
    EXPORT_CSV = 2,
    EXPORT_XML = 3,
};
// Option bits every caller passes.
enum ExportOption : uint32_t {
    EXPORT_SYSTEM_OBJECTS = 0x1,   // objects whose name begins "SYSTEM."
    EXPORT_DEFAULT_OBJECTS = 0x2,  // the kind's system default objects
    EXPORT_DIFFERENCES_ONLY = 0x4, // only what differs from the default object (and is required)
};

// Receives every piece of output: (context, to-clipboard flag, add-line-end flag, cut flag,
// text, length, sink). With the cut flag a text longer than 70 characters goes in pieces of 70
// each ending in '-'; with the line-end flag CR LF follows.
using ExportWriter = void (*)(void* context, int toClipboard, int addLineEnd, int cut,
                              const char* text, int32_t length, void* sink);

// Where the writers put their output: the writer, its context, and the sink it is handed (an
// ExportClipBuffer with toClipboard, else an open FILE for ExportWriteLine).
struct ExportTarget {
    ExportWriter writer;
    void* context;
    int toClipboard;
    void* sink;
    void Put(const char* text, int32_t length, int addLineEnd, int cut) const {
        writer(context, toClipboard, addLineEnd, cut, text, length, sink);
    }
    void Line(const std::string& text, int cut = 0) const {
        Put(text.data(), static_cast<int32_t>(text.size()), 1, cut);
    }
};

// The text collected for the clipboard.
struct ExportClipBuffer {
    HWND owner;
    uint32_t used;
    uint32_t allocated;
    char* data;
};
constexpr uint32_t EXPORT_CLIP_STEP = 50000;

// The writer for files and the clipboard: the sink is a FILE (written with fwrite; nothing
// happens without one) or, with toClipboard, an ExportClipBuffer.
void ExportWriteLine(void* context, int toClipboard, int addLineEnd, int cut, const char* text,
                     int32_t length, void* sink);
// A target of ExportWriteLine: the clipboard buffer when one is given, else the file.
ExportTarget ExportFileTarget(FILE* file, ExportClipBuffer* clip);
ExportClipBuffer* ExportClipCreate(HWND owner);
// Appends; the buffer grows to hold the piece (a piece that cannot be held is dropped, and
// false is returned).
bool ExportClipAppend(ExportClipBuffer* clip, const char* bytes, uint32_t length);
// Puts what was collected on the clipboard as CF_TEXT (when anything was) and frees the buffer;
// false when the clipboard could not take it.
bool ExportClipFinish(ExportClipBuffer* clip);

// The header and trailer of a whole export (location null: several queue managers); the start
// time is seconds since 1970, shown in local time.
void ExportWriteHeader(const ExportTarget& out, Location* location, int32_t type, int32_t start);
void ExportWriteTrailer(const ExportTarget& out, int32_t type, Location* location);

// What became of one object.
enum ExportResult : int {
    EXPORT_UNSUPPORTED = -1, // the script form of a kind no script command defines
    EXPORT_PASSED_OVER = 0,  // left out by the options (or as the program's own reply queue)
    EXPORT_WRITTEN = 1,      // processed (also when the script form writes nothing for it)
    EXPORT_COMMENTED = 2,    // a value no script command can hold (a line end): a comment
                             // naming the object and the attribute stands in its place
};
// One object in any form: an ExportResult, with the error text (at least 100 bytes) for
// EXPORT_UNSUPPORTED.
int ExportObject(Location* location, const ExportTarget& out, DialogTemplate* templ,
                 const uint32_t mask[2], DialogWords* dialog, ObjectRecord* record,
                 int labelWidth, int32_t type, uint32_t options, char* errorText);
// The location's kept default objects of the kind of templ, each written with ExportObject;
// the number written (and with commented, those a comment stands in for are added to it).
int ExportDefaultObjects(DialogTemplate* templ, Location* location, const uint32_t mask[2],
                         DialogWords* dialog, int32_t type, uint32_t options, int labelWidth,
                         const ExportTarget& out, char* errorText, int* commented = nullptr);
// Whether an object of the kind of templ with that name passes the options: names that do not
// begin "SYSTEM." always, the kind's default objects with option 2, other "SYSTEM." objects
// with option 1.
bool ExportObjectFilter(const char* name, const DialogTemplate* templ, uint32_t options);

// One row of a list as a text or CSV line (the column titles first with withTitles).
void ExportListRowText(const ExportTarget& out, DialogWords* dialog, int withTitles, int32_t type,
                       uint32_t options, ListArea* area, ListEntry* row);
// One row of a list (of the list area given) as an object in any form: its columns stored into
// the work record of the detail template, which is written with ExportObject and left empty
// again. ExportObject's result (0 also when something is missing).
int ExportListRow(DialogWords* dialog, const ExportTarget& out, ListArea* area,
                  DialogTemplate* detail, ObjectRecord* record, int32_t type, uint32_t options,
                  char* errorText, ListEntry* row);
// The text of a list cell as a line of the text or CSV form holds it: as the list shows it, a
// string list as its first element and '+' (every element, joined by ',', with "Show
// multi-fields in list dialogs"); empty when the cell has none.
struct AttributeDef;
struct ListFieldView;
void ExportCellText(DialogWords* dialog, const AttributeDef* a, const ListFieldView& v,
                    std::string* text);
// The selected rows (every row with allObjects) of a list dialog; the number written (and
// with commented, the rows a comment stands in for are added to it). The program's own reply
// queues are left out.
int ExportSelected(DialogWords* dialog, const ExportTarget& out, int32_t type, uint32_t options,
                   int allObjects, char* errorText, int* commented = nullptr);
// What a dialog shows: a list dialog's rows (after the kind's default objects, for the script
// and XML forms with option 2), or a detail dialog's object. The number of objects written
// (and with commented, those a comment stands in for are added to it).
int ExportDialogObjects(uint32_t options, DialogWords* dialog, int32_t type, int allObjects,
                        const ExportTarget& out, char* errorText, int* commented = nullptr);
// Whether a queue of the location's queue manager is the program's own reply queue: the
// dynamic queue that the location, or (on the GUI thread) another location of the same queue
// manager, reads its replies from.
bool ExportIsOwnReplyQueue(Location* location, const char* name);
// Whether the template lists or shows queues (whose rows may name the program's own reply
// queues).
bool ExportIsQueueKind(const DialogTemplate* templ);

// What an export that wrote objects says: "No objects exported", "1 object exported" or
// "%d objects exported", and ", %d left out (...)" after it when a comment stands in for some.
void ExportCountText(int written, int commented, char* text, size_t size);

// The CSV separator: the profile's, ',' when it has none.
char ExportCsvSeparator();

// Text rules the forms share (exposed for their tests): XML text of the texts of a coded
// character set (0: the system's code page) converted to UTF-8, with & < > " ' and CR as
// references and any other character XML 1.0 cannot hold (the controls but tab and line feed)
// as its picture (U+2400 plus its code: U+2407 for BEL); a CSV cell quoted when it holds the
// separator, a double quote, CR or LF (inner quotes doubled), a text cell beginning '=', '+',
// '-' or '@' given a leading single quote, an empty cell "".
std::string ExportXmlEscape(const std::string& text, int32_t ccsid = 0);
std::string ExportCsvCell(const std::string& text, char separator, bool number);
// The same, appended to *out.
void ExportXmlAppend(std::string* out, const char* text, size_t length, int32_t ccsid = 0);
void ExportCsvAppend(std::string* out, const char* text, size_t length, char separator,
                     bool number);
// A line appended to *out as ExportWriteLine writes it with a line end: with cut, a line
// longer than 70 characters in pieces of 70 each followed by '-', CR LF after each piece.
void ExportAppendLine(std::string* out, const char* text, size_t length, bool cut);
