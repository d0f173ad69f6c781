// The filter language's built-in functions and constants: entry colours, flashing and sort
// keys, alarms, sounds, commands, the status line, output files, the event console, times and
// dates, and the selection-mode functions.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "filtint.h"

// Turns the names a filter uses into built-in constants and functions, and runs those functions
// against one FilterContext. FilterFindFunction gives a row of FilterFunctionTable; a running
// handler finds its row again through call.b, and handlers shared by several names read the name
// there to choose their variant. Arguments come in as a reversed array and a result goes out
// through r. Effects leave through the context: colours, flags and sort keys to c->entry, alarms,
// commands and status texts to c->sink, file output to the slots in c->files, which keep a file
// open from one call to the next.
const FilterConstant FilterConstantTable[] = {
    {"white", 0xFFFFFF}, {"black", 0x000000},  {"blue", 0xFF0000},  {"red", 0x0000FF},
    {"pink", 0xFF00FF},  {"green", 0x00FF00},  {"cyan", 0xFFFF00},  {"yellow", 0x00FFFF},
    {"brown", 0x008080}, {"gray", 0xC0C0C0},   {"dblue", 0x800000}, {"dred", 0x000080},
    {"dpink", 0x800080}, {"dgreen", 0x008000}, {"dcyan", 0x808000}, {"dgray", 0x808080},
    {"info", 10},        {"low", 20},          {"med", 30},         {"medium", 30},
    {"high", 40},        {"true", 1},          {"false", 0},        {"", 0},
};
// 23 names plus the row with the empty name, which ends the search in FilterFindConstant. A new
// constant goes before that row, and the count here has to change with it. The colours hold red in
// the lowest byte, so blue is 0xFF0000 and red 0x0000FF.
static_assert(sizeof(FilterConstantTable) / sizeof(FilterConstantTable[0]) == 23 + 1);

// The comparison is exact, case included. When the name is unknown *value is left untouched, so
// the caller must look at the result first.
bool FilterFindConstant(const char* name, int32_t* value) {
    for (const FilterConstant* c = FilterConstantTable; c->name[0]; c++) {
        if (strcmp(c->name, name) == 0) {
            *value = c->value;
            return true;
        }
    }
    return false;
}

// An unset value gives an empty text, not "0". Reals get two decimals, so 2.5 becomes "2.50". The
// buffer holds even the largest double, which has 309 digits before the point.
std::string FilterValueText(const FilterValue& v) {
    if (!v.set) return {};
    char text[400];
    switch (v.type) {
    case FILTER_STRING:
        return std::string(v.text, v.length);
    case FILTER_REAL:
        snprintf(text, sizeof(text), "%.2f", v.real);
        return text;
    default:
        snprintf(text, sizeof(text), "%ld", static_cast<long>(v.number));
        return text;
    }
}

// Differs from FilterValueText for reals only: six decimals, so 2.5 becomes "2.500000".
// FiltfFormatted uses it for %s.
std::string FilterValueTextSix(const FilterValue& v) {
    if (!v.set || v.type != FILTER_REAL) return FilterValueText(v);
    char text[400];
    snprintf(text, sizeof(text), "%f", v.real);
    return text;
}

// Times before 1970 are refused here, so both platforms treat them alike. Both calls fill the
// caller's struct instead of a shared static one, which matters because filters also run on reader
// threads.
bool FilterLocalTime(int64_t seconds, struct tm* out) {
    if (seconds < 0) return false;
#ifdef _WIN32
    __time64_t t = seconds;
    return _localtime64_s(out, &t) == 0;
#else
    time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, out) != nullptr;
#endif
}

// Takes the calendar values as people write them (full year, months from 1) as local time. Values
// out of range are carried over by the library, so month 13 becomes January of the next year; a
// time it cannot represent gives -1.
int64_t FilterMakeTime(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets the library work out whether daylight saving applies on that date; 0
    // would shift summer times by the saving.
    t.tm_isdst = -1;
#ifdef _WIN32
    return static_cast<int64_t>(_mktime64(&t));
#else
    return static_cast<int64_t>(mktime(&t));
#endif
}

namespace {

// Arguments arrive last first; Arg(k) is the k-th as written.
struct FiltfArgs {
    // Borrowed from the call that is running; the struct is only a view and must not outlive the
    // handler.
    FilterValue* values;
    int count;
    // With three arguments, the first as written is values[2] and the last values[0]. There is no
    // range check, so k must be below count: handlers that take a varying number of arguments test
    // count first.
    const FilterValue& operator[](int k) const { return values[count - 1 - k]; }
    int32_t Int(int k) const { return FilterOperandValue((*this)[k]); }
    bool IsText(int k) const { return (*this)[k].set && (*this)[k].type == FILTER_STRING; }
    std::string Text(int k) const { return FilterValueText((*this)[k]); }
};

// Gives every handler the one signature the function table needs. The bodies rely on the parameter
// names c, call, values, count and r.
#define FILTF_HANDLER(name)                                                                        \
    void name(FilterContext* c, const FilterNode& call, FilterValue* values, int count,            \
              FilterValue* r)
// Keeps the compiler quiet about parameters a handler has no use for, as the signature is fixed.
#define FILTF_UNUSED (void)c, (void)call, (void)values, (void)count, (void)r

FiltfArgs A(FilterValue* values, int count) {
    return FiltfArgs{values, count};
}

// --- entries

FILTF_HANDLER(FiltfColour) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    // One handler serves fg and bg. The first argument is the condition and the second the colour,
    // so a condition of 0 leaves the entry as it was.
    bool background = strcmp(FilterFunctionTable[call.b].name, "bg") == 0;
    if (c->entry && a.Int(0)) {
        c->entry->SetColour(background, static_cast<uint32_t>(a.Int(1)));
        c->entry->SetFlags(background ? FILTER_ENTRY_BG : FILTER_ENTRY_FG);
    }
}

FILTF_HANDLER(FiltfFlash) {
    FILTF_UNUSED;
    if (c->entry && A(values, count).Int(0)) c->entry->SetFlags(FILTER_ENTRY_FLASH);
}

FILTF_HANDLER(FiltfCell) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    const char* name = FilterFunctionTable[call.b].name;
    if (!c->entry || !a.Int(0)) return;
    if (strcmp(name, "flashcell") == 0) {
        // The entry is flagged as having a flashing cell only when MarkCell accepted the field;
        // otherwise it would be flagged with no cell to flash.
        if (c->entry->MarkCell(a.Int(1), FILTER_CELL_FLASH, 0))
            c->entry->SetFlags(FILTER_ENTRY_FLASH_CELL);
        return;
    }
    bool background = strcmp(name, "bgcell") == 0;
    // The field comes last here, after condition and colour, while flashcell has no colour and
    // takes its field as the second argument.
    c->entry->MarkCell(a.Int(2), background ? FILTER_CELL_BG : FILTER_CELL_FG,
                       static_cast<uint32_t>(a.Int(1)));
}

FILTF_HANDLER(FiltfSort) {
    FILTF_UNUSED;
    if (!c->entry) return;
    const char* name = FilterFunctionTable[call.b].name;
    const FilterValue& key = A(values, count)[0];
    // sort and sortd both write key 0 and sort2 writes key 1, so an entry can carry a first and a
    // second key at once.
    int which = strcmp(name, "sort2") == 0 ? 1 : 0;
    uint32_t textFlag = which ? FILTER_ENTRY_SORT2_TEXT : FILTER_ENTRY_SORT_TEXT;
    c->entry->SetFlags(which ? FILTER_ENTRY_SORT2 : FILTER_ENTRY_SORT);
    if (strcmp(name, "sortd") == 0) c->entry->SetFlags(FILTER_ENTRY_SORT_DESCENDING);
    if (key.type == FILTER_STRING) {
        c->entry->SetSortKey(which, 0, key.text, key.length);
        c->entry->SetFlags(textFlag);
        return;
    }
    // The key is a whole number, so a real that carries a name is scaled to keep three decimals:
    // 2.5 becomes 2500. Other values go through FilterOperandValue unscaled.
    int32_t number = key.type == FILTER_REAL && key.name ? FilterTruncate(key.real * 1000)
                                                         : FilterOperandValue(key);
    c->entry->SetSortKey(which, number, nullptr, 0);
    // An earlier call may have set a text key on the same entry; without clearing the flag the new
    // number would still be marked as text.
    c->entry->ClearFlags(textFlag);
}

// --- computing

FILTF_HANDLER(FiltfMax) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    int32_t x = a.Int(0), y = a.Int(1);
    FilterSetInteger(r, x > y ? x : y);
}

FILTF_HANDLER(FiltfMin) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    int32_t x = a.Int(0), y = a.Int(1);
    FilterSetInteger(r, x < y ? x : y);
}

FILTF_HANDLER(FiltfOne) {
    FILTF_UNUSED;
    FilterSetInteger(r, 1);
}

// An argument without a value, a name's or one computed from unset operands, does not count.
FILTF_HANDLER(FiltfAny) {
    FILTF_UNUSED;
    bool any = false;
    for (int k = 0; k < count; k++)
        any = any || values[k].set;
    FilterSetInteger(r, any);
}

// 1 only when every argument has a value: the counterpart of any.
FILTF_HANDLER(FiltfAll) {
    FILTF_UNUSED;
    // Starting from true means that a call without arguments gives 1, where any gives 0.
    bool all = true;
    for (int k = 0; k < count; k++)
        all = all && values[k].set;
    FilterSetInteger(r, all);
}

FILTF_HANDLER(FiltfStr) {
    FILTF_UNUSED;
    std::string s = FilterValueText(A(values, count)[0]);
    FilterSetText(r, s.data(), s.size());
}

// --- actions

FILTF_HANDLER(FiltfAlarm) {
    FILTF_UNUSED;
    if (c->sink && A(values, count).Int(0)) c->sink->Alarm();
}

FILTF_HANDLER(FiltfBeep) {
    FILTF_UNUSED;
    if (c->sink && A(values, count).Int(0)) c->sink->Beep();
}

FILTF_HANDLER(FiltfSound) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    // The sound is taken as text whatever its type, and an empty one, which an unset value gives,
    // is not played.
    std::string sound = a.Text(1);
    if (c->sink && a.Int(0) && !sound.empty()) c->sink->Sound(sound);
}

// A value put into a command's argument: the middleware's name characters only, so that no
// name from a reply can change what the command does.
bool FiltfNameCharacters(const std::string& s) {
    // Only the inserted values are tested, not the command's own text. An empty value passes, so
    // an unset name simply adds nothing to the argument.
    for (char ch : s) {
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                  (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' || ch == '/' || ch == '%';
        if (!ok) return false;
    }
    return true;
}

// The command text split into a program and its arguments (blanks separate, double quotes
// group), with %l, %m and %o put into the arguments; false with the reason in *error.
bool FiltfCommandArguments(FilterContext* c, const std::string& command,
                           std::vector<std::string>* argv, std::string* error) {
    // The context's names are the defaults; an entry that knows its own queue manager or location
    // takes precedence, and one that returns an empty text leaves the default in place.
    std::string object, qm = c->qmName, location = c->locationName;
    if (c->entry) {
        object = c->entry->ObjectName();
        std::string sideQm = c->entry->QueueManagerName(), sideLocation = c->entry->LocationName();
        if (!sideQm.empty()) qm = sideQm;
        if (!sideLocation.empty()) location = sideLocation;
    }
    size_t total = 0;
    std::string word;
    // inWord is kept apart from the word's content so that "" in the command still yields an empty
    // argument, while a run of blanks yields none.
    bool inWord = false, quoted = false;
    // The loop runs one step past the end, where ch is 0, so that the last word is stored by the
    // same branch as the others. With %m as QM1 and %o as Q.A, the command note "%m: %o" now gives
    // three arguments: note, QM1: Q.A and now.
    for (size_t i = 0; i <= command.size(); i++) {
        char ch = i < command.size() ? command[i] : 0;
        if (ch == 0 || (!quoted && (ch == ' ' || ch == '\t'))) {
            if (inWord) argv->push_back(word);
            word.clear();
            inWord = false;
            if (ch == 0) break;
            continue;
        }
        inWord = true;
        // Quotes switch grouping on and off and are not copied. They may open in the middle of a
        // word: a"b c"d is the single argument ab cd.
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        // A % at the very end has no code after it and is copied as it is.
        if (ch == '%' && i + 1 < command.size()) {
            char code = command[++i];
            const std::string* value = code == 'l'   ? &location
                                       : code == 'm' ? &qm
                                       : code == 'o' ? &object
                                                     : nullptr;
            // For a code other than l, m and o the % is dropped and the character kept, so %%
            // writes a single %.
            if (!value) {
                word += code;
                continue;
            }
            if (!FiltfNameCharacters(*value)) {
                *error =
                    "The name '" + *value + "' cannot be passed to the command '" + command + "'";
                return false;
            }
            // The value goes straight into the current word and is not scanned again, so a % or a
            // code inside a name is not expanded a second time.
            word += *value;
            total += value->size();
            continue;
        }
        word += ch;
        total++;
    }
    if (total > 500) {
        *error = "The command '" + command.substr(0, 60) + "...' is longer than 500 characters";
        return false;
    }
    if (argv->empty()) {
        *error = "The command '" + command + "' names no program";
        return false;
    }
    return true;
}

FILTF_HANDLER(FiltfSystem) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    std::string command = a.Text(1);
    if (!c->sink || !a.Int(0) || command.empty()) return;
    std::vector<std::string> argv;
    std::string error;
    // On failure argv may already hold some of the words, so nothing is run and only the reason is
    // reported.
    if (!FiltfCommandArguments(c, command, &argv, &error)) {
        c->sink->OperationError(error);
        return;
    }
    if (c->sink->RunProgram(argv) != 0) c->sink->OperationError("Could not start " + command);
}

FILTF_HANDLER(FiltfConsole) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    if (!c->sink) return;
    std::string object = c->entry ? c->entry->ObjectName() : std::string();
    // Unlike in alarm or system, a first argument of 0 does not suppress the call; it only selects
    // the other mode.
    int mode = a.Int(0) ? 2 : 3;
    // The third argument may be a text or a number. A text is passed by pointer with 0 as the
    // number, a number with a null pointer. The text is a local of this block, so its pointer is
    // good only during the call.
    if (a.IsText(2)) {
        std::string type = a.Text(2);
        c->sink->ConsoleAdd(object, mode, a.Int(1), 0, &type);
    } else {
        c->sink->ConsoleAdd(object, mode, a.Int(1), a.Int(2), nullptr);
    }
}

// --- texts

// The arguments from the first given one, joined: pieces that do not fit are dropped.
std::string FiltfJoined(const FiltfArgs& a, int from) {
    std::string out;
    for (int k = from; k < a.count; k++) {
        std::string piece = a.Text(k);
        // A piece is dropped whole, never cut, and the loop goes on, so a shorter one later may
        // still fit: with a limit of 10, pieces of 6, 5 and 4 characters give the first and the
        // third.
        if (out.size() + piece.size() <= static_cast<size_t>(FILTER_JOINED_MAX)) out += piece;
    }
    return out;
}

// printf-like formatting of the arguments after the format; widths and precisions are held
// to what the text can take, so no conversion can overrun it.
std::string FiltfFormatted(const FiltfArgs& a, int formatArg) {
    std::string format = a.Text(formatArg), out;
    int next = formatArg + 1;
    auto append = [&](const std::string& piece) {
        // out is never longer than the limit at this point, since the loop stops on reaching it;
        // otherwise the unsigned subtraction would wrap round.
        size_t room = FILTER_JOINED_MAX - out.size();
        out += piece.substr(0, room);
    };
    for (size_t i = 0; i < format.size() && out.size() < static_cast<size_t>(FILTER_JOINED_MAX);
         i++) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        // Flags pass through; a run of digits (width or precision) is held to 200.
        std::string directive = "%";
        // Rebuilds the directive piece by piece instead of passing the filter's own text to
        // snprintf. "%08.3f" becomes "%0", "%08", "%08." and "%08.3", and "%500d" becomes "%200d".
        // A * is not in the list, so a width can never be fetched from an argument that was not
        // passed.
        while (j < format.size() && strchr("#+-.0123456789", format[j])) {
            if (!isdigit(static_cast<unsigned char>(format[j]))) {
                directive += format[j++];
                continue;
            }
            if (format[j] == '0') directive += '0'; // the zero-padding flag, once
            while (j < format.size() && format[j] == '0')
                j++;
            // -1 means that no digit followed the zeros, so "%.0f" stays "%.0f" and no number is
            // added.
            long number = -1;
            while (j < format.size() && isdigit(static_cast<unsigned char>(format[j]))) {
                number = (number < 0 ? 0 : number) * 10 + (format[j++] - '0');
                // Held inside the loop, so a long run of digits cannot overflow the number either.
                if (number > 200) number = 200;
            }
            if (number >= 0) directive += std::to_string(number);
        }
        char conversion = j < format.size() ? format[j] : 0;
        std::string written = format.substr(i, (j < format.size() ? j + 1 : j) - i);
        // Whatever is not in this list is copied as written and uses up no argument. That keeps %n
        // and %p away from snprintf, and length letters too: "%ld" gives the text "%l" followed by
        // an ordinary "d".
        if (!conversion || !strchr("eEfgGsSdiouxX", conversion)) {
            append(written);
            // When the format ends inside the directive, i is put on the last character so that
            // the loop's own step ends exactly at the end.
            i = j < format.size() ? j : j - 1;
            continue;
        }
        // More conversions than arguments: the rest are copied unchanged instead of reading past
        // the argument array.
        if (next >= a.count) {
            append(written);
            i = j;
            continue;
        }
        const FilterValue& v = a[next++];
        char text[1024];
        if (strchr("eEfgG", conversion)) {
            double d = v.type == FILTER_REAL ? v.real : FilterOperandValue(v);
            snprintf(text, sizeof(text), (directive + conversion).c_str(), v.set ? d : 0.0);
        } else if (conversion == 's' || conversion == 'S') {
            // S is turned into s because %S expects wide characters in the common C libraries, and
            // the text here is made of plain ones.
            std::string s = FilterValueTextSix(v);
            snprintf(text, sizeof(text), (directive + 's').c_str(), s.c_str());
        } else if (conversion == 'd' || conversion == 'i') {
            // The cast has to match the directive: as no length letter gets through, d and i
            // always read an int, and the other integer conversions an unsigned int.
            snprintf(text, sizeof(text), (directive + 'd').c_str(),
                     static_cast<int>(FilterOperandValue(v)));
        } else {
            snprintf(text, sizeof(text), (directive + conversion).c_str(),
                     static_cast<unsigned>(FilterOperandValue(v)));
        }
        append(text);
        i = j;
    }
    if (out.size() > static_cast<size_t>(FILTER_JOINED_MAX)) out.resize(FILTER_JOINED_MAX);
    return out;
}

FILTF_HANDLER(FiltfStatus) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    if (!c->sink) return;
    bool formatted = strcmp(FilterFunctionTable[call.b].name, "statusf") == 0;
    // statusf needs its format argument; without one the status line stays as it is, while status
    // without arguments sends an empty text.
    if (formatted && count == 0) return;
    c->sink->Status(formatted ? FiltfFormatted(a, 0) : FiltfJoined(a, 0), 129);
}

// --- output files

// A file name the filter may open: a plain name in the configured directory, no path.
bool FiltfFileName(const std::string& name) {
    // "." and ".." contain no separator, so the loop below would let them through.
    if (name.empty() || name.size() > 259 || name == "." || name == "..") return false;
    for (char ch : name)
        if (ch == '/' || ch == '\\' || ch == ':' || static_cast<unsigned char>(ch) < 0x20)
            return false;
    return true;
}

// Only modes that write or append are accepted; "r" and the "+" modes are refused, so a filter
// cannot read files.
bool FiltfFileMode(const std::string& mode) {
    static const char* const modes[] = {"w", "a", "wb", "ab", "wt", "at"};
    for (const char* m : modes)
        if (mode == m) return true;
    return false;
}

// The handle of the named file (opened into a free slot when needed); 0 when it cannot be.
int32_t FiltfOpen(FilterContext* c, const std::string& name, const std::string& mode) {
    // A file that is already open is returned whatever mode is asked for. That is why repeated
    // fprint calls with the same name add to the file: the "w" empties it at the first opening
    // only. Handles are the slot number plus one, which leaves 0 for failure.
    for (int s = 0; s < FILTER_FILE_SLOTS; s++)
        if (c->files[s].file && c->files[s].name == name) return s + 1;
    // Without a configured directory nothing is opened; the name alone would otherwise end up in
    // the process's current directory.
    if (c->fileDirectory.empty() || !FiltfFileName(name) || !FiltfFileMode(mode)) return 0;
    for (int s = 0; s < FILTER_FILE_SLOTS; s++) {
        if (c->files[s].file) continue;
        std::string path = c->fileDirectory;
        if (path.back() != '/' && path.back() != '\\') path += '/';
        path += name;
        FILE* f = fopen(path.c_str(), mode.c_str());
        if (!f) return 0;
        c->files[s].file = f;
        c->files[s].name = name;
        return s + 1;
    }
    return 0;
}

// The file argument is either a name, opened with "w" when needed, or a handle from fopen. A
// failed opening gives 0 and is caught by the range test; a handle whose slot is closed gives null
// from the slot itself.
FILE* FiltfFile(FilterContext* c, const FiltfArgs& a, int k) {
    int32_t handle = a.IsText(k) ? FiltfOpen(c, a.Text(k), "w") : a.Int(k);
    if (handle < 1 || handle > FILTER_FILE_SLOTS) return nullptr;
    return static_cast<FILE*>(c->files[handle - 1].file);
}

FILTF_HANDLER(FiltfFopen) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    if (count < 1 || !a.IsText(0)) {
        FilterSetInteger(r, 0);
        return;
    }
    FilterSetInteger(r, FiltfOpen(c, a.Text(0), count > 1 ? a.Text(1) : "w"));
}

FILTF_HANDLER(FiltfFprint) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    if (count < 1) return;
    FILE* f = FiltfFile(c, a, 0);
    if (!f) return;
    bool formatted = strcmp(FilterFunctionTable[call.b].name, "fprintf") == 0;
    if (formatted && count < 2) return;
    std::string text = formatted ? FiltfFormatted(a, 1) : FiltfJoined(a, 1);
    fwrite(text.data(), 1, text.size(), f);
    // Hands the text over to the system at once, so other programs can read it while the file is
    // still open.
    fflush(f);
}

FILTF_HANDLER(FiltfFclose) {
    FILTF_UNUSED;
    int32_t handle = A(values, count).Int(0);
    if (handle < 1 || handle > FILTER_FILE_SLOTS) return;
    FilterFileSlot& slot = c->files[handle - 1];
    if (slot.file) fclose(static_cast<FILE*>(slot.file));
    // The slot is emptied so that a second fclose does nothing and FiltfOpen can use it again.
    // From then on the handle number may stand for another file.
    slot.file = nullptr;
    slot.name.clear();
}

// --- times

int FiltfDigits(const std::string& s, size_t from, size_t count) {
    int v = 0;
    for (size_t i = from; i < from + count && i < s.size(); i++)
        v = v * 10 + (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : 0);
    return v;
}

FILTF_HANDLER(FiltfJxTime) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    std::string date = a.IsText(0) ? a.Text(0) : "", time = a.IsText(1) ? a.Text(1) : "";
    int64_t t;
    // The compact form, with hundredths that are not read: "20240315" and "14300512" give 15 March
    // 2024, 14:30:05.
    if (date.size() == 8 && time.size() == 8) {
        t = FilterMakeTime(FiltfDigits(date, 0, 4), FiltfDigits(date, 4, 2),
                           FiltfDigits(date, 6, 2), FiltfDigits(time, 0, 2),
                           FiltfDigits(time, 2, 2), FiltfDigits(time, 4, 2));
    } else {
        // The form with separators, such as "2024-03-15" and "14.30.05", whose separators are
        // skipped without being checked. A part that is too short falls back to 1 January 1970 or
        // to midnight.
        bool d = date.size() >= 10, h = time.size() >= 8;
        t = FilterMakeTime(d ? FiltfDigits(date, 0, 4) : 1970, d ? FiltfDigits(date, 5, 2) : 1,
                           d ? FiltfDigits(date, 8, 2) : 1, h ? FiltfDigits(time, 0, 2) : 0,
                           h ? FiltfDigits(time, 3, 2) : 0, h ? FiltfDigits(time, 6, 2) : 0);
    }
    // Results are 32-bit: later times are held at the largest value, and anything before 1970 or
    // not representable becomes -1.
    FilterSetInteger(r, t < 0 ? -1 : t > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t));
}

FILTF_HANDLER(FiltfTimePart) {
    FILTF_UNUSED;
    struct tm t;
    if (!FilterLocalTime(A(values, count).Int(0), &t)) {
        FilterSetInteger(r, -1);
        return;
    }
    const char* name = FilterFunctionTable[call.b].name;
    int v = 0;
    if (strcmp(name, "hour") == 0)
        v = t.tm_hour;
    else if (strcmp(name, "minute") == 0)
        v = t.tm_min;
    else if (strcmp(name, "second") == 0)
        v = t.tm_sec;
    else if (strcmp(name, "weekday") == 0)
        v = t.tm_wday;
    else if (strcmp(name, "yearday") == 0)
        v = t.tm_yday;
    else if (strcmp(name, "day") == 0)
        v = t.tm_mday;
    else if (strcmp(name, "month") == 0)
        v = t.tm_mon;
    else
        v = t.tm_year + 1900;
    // weekday, month and yearday count from 0, with Sunday and January as 0, so weekday and month
    // fit directly into day$ and mon$. day counts from 1 and year is the full year.
    FilterSetInteger(r, v);
}

const char* const kFiltfDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                   "Thursday", "Friday", "Saturday"};
const char* const kFiltfMonths[12] = {"January",   "February", "March",    "April",
                                      "May",       "June",     "July",     "August",
                                      "September", "October",  "November", "December"};

std::string FiltfName(const char* full, bool shortForm) {
    return shortForm ? std::string(full, 3) : std::string(full);
}

FILTF_HANDLER(FiltfDayName) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    bool months = strcmp(FilterFunctionTable[call.b].name, "mon$") == 0;
    int n = months ? 12 : 7;
    // The remainder of a negative number is negative in C++, so n is added to bring it into range:
    // for days, -1 gives 6, Saturday, and 7 gives 0, Sunday.
    int i = ((a.Int(0) % n) + n) % n;
    std::string s = FiltfName(months ? kFiltfMonths[i] : kFiltfDays[i], a.Int(1) == 1);
    FilterSetText(r, s.data(), s.size());
}

std::string FiltfDate(const struct tm& t, const std::string& format) {
    std::string out;
    char buf[32];
    auto two = [&](int v) {
        snprintf(buf, sizeof(buf), "%2.2d", v);
        out += buf;
    };
    auto plain = [&](int v) { out += std::to_string(v); };
    for (size_t i = 0; i < format.size() && out.size() < FILTER_STRING_MAX; i++) {
        char ch = format[i];
        size_t run = 1;
        // How many repeats of a letter belong together: up to three for m, two for H, h, d, y and
        // D, one for the rest. A further repeat starts a new item.
        size_t most = strchr("HhdyD", ch) ? 2 : ch == 'm' ? 3 : 1;
        while (run < most && i + run < format.size() && format[i + run] == ch)
            run++;
        switch (ch) {
        case 'H':
            // Single H, h and d are padded to two digits and the doubled ones are not; for y the
            // doubled form is the two-digit year.
            run == 1 ? two(t.tm_hour) : plain(t.tm_hour);
            break;
        case 'h':
            run == 1 ? two(t.tm_hour % 12) : plain(t.tm_hour % 12);
            break;
        case 'M':
            two(t.tm_min);
            break;
        case 'S':
            two(t.tm_sec);
            break;
        case 'd':
            if (run == 1) {
                two(t.tm_mday);
            } else {
                int d = t.tm_mday;
                plain(d);
                // 11, 12 and 13 are not listed and so correctly get "th".
                out += d == 1 || d == 21 || d == 31 ? "st"
                       : d == 2 || d == 22          ? "nd"
                       : d == 3 || d == 23          ? "rd"
                                                    : "th";
            }
            break;
        case 'm':
            if (run == 1)
                out += FiltfName(kFiltfMonths[t.tm_mon], true);
            else if (run == 2)
                two(t.tm_mon + 1);
            else
                out += kFiltfMonths[t.tm_mon];
            break;
        case 'y':
            run == 1 ? plain(t.tm_year + 1900) : two((t.tm_year + 1900) % 100);
            break;
        case 'D':
            out += FiltfName(kFiltfDays[t.tm_wday], run == 1);
            break;
        case 'j':
            plain(t.tm_yday);
            break;
        // j counts the days of the year from 0, like yearday, and J from 1.
        case 'J':
            plain(t.tm_yday + 1);
            break;
        case 'p':
            out += t.tm_hour < 12 ? "am" : "pm";
            break;
        case 'P':
            out += t.tm_hour < 12 ? "AM" : "PM";
            break;
        case 't':
            snprintf(buf, sizeof(buf), "%2.2d:%2.2d:%2.2d", t.tm_hour, t.tm_min, t.tm_sec);
            out += buf;
            break;
        case '\\':
            // The next character is copied literally, which is how a letter that has a meaning
            // gets into the text.
            if (i + 1 < format.size()) out += format[++i];
            break;
        default:
            out += ch;
            break;
        }
        // Skips the repeats already taken; the loop itself steps over the first character.
        i += run - 1;
    }
    if (out.size() > static_cast<size_t>(FILTER_STRING_MAX)) out.resize(FILTER_STRING_MAX);
    return out;
}

FILTF_HANDLER(FiltfDateText) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    std::string s;
    if (count > 2) {
        // Wrong arguments are reported as the function's text result, so the filter runs on and
        // the message shows where the date would be.
        s = "<Unrecognised Date Parameter>";
    } else if (count == 2 && !a.IsText(1)) {
        s = "<Unrecognised Date Format>";
    } else {
        // Without a time the sink's clock is used, and the system's only when there is no sink.
        // The default format gives "14:07 05/03/2024" for 5 March 2024, 14:07.
        int64_t seconds = count ? a.Int(0) : (c->sink ? c->sink->Now() : ::time(nullptr));
        std::string format = count == 2 ? a.Text(1).substr(0, 99) : "H:M d/mm/y";
        struct tm t;
        s = FilterLocalTime(seconds, &t) ? FiltfDate(t, format) : "<Unrecognised Date>";
    }
    FilterSetText(r, s.data(), s.size());
}

// --- selection mode

FILTF_HANDLER(FiltfSelectSides) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    if (!c->selectionMode || !c->sink) return;
    bool byLocation = strcmp(FilterFunctionTable[call.b].name, "qmloc") == 0;
    std::vector<std::string> patterns;
    for (int k = 0; k < count; k++)
        if (a.IsText(k)) patterns.push_back(a.Text(k));
    // No arguments at all is passed as a null list, which differs from an empty list, the case
    // where none of the arguments was a text. The list lives only until this handler returns.
    c->sink->SelectSides(count ? &patterns : nullptr, byLocation);
}

FILTF_HANDLER(FiltfSet) {
    FILTF_UNUSED;
    FiltfArgs a = A(values, count);
    if (!c->selectionMode || !c->sink || !a[0].set) return;
    // The value is passed as text whatever its type, so a real 2.5 arrives as "2.50".
    c->sink->PresetField(a.Int(0), a.Text(1));
}

} // namespace

// Handlers shared by several rows compare these names, so renaming a row changes what it does:
// with "bg" renamed, FiltfColour would set the foreground. The fourth column matches the arguments
// the handlers read without testing count; rows with -1 have handlers that cope with any number.
const FilterFunction FilterFunctionTable[] = {
    {"fg", 1, 0, 2, 0, 0, FiltfColour},
    {"bg", 1, 0, 2, 0, 0, FiltfColour},
    {"flash", 1, 0, 1, 0, 0, FiltfFlash},
    {"fgcell", 1, 0, 3, 0, 0, FiltfCell},
    {"bgcell", 1, 0, 3, 0, 0, FiltfCell},
    {"flashcell", 1, 0, 2, 0, 0, FiltfCell},
    {"sort", 0, 0, 1, 0, 0, FiltfSort},
    {"sortd", 0, 0, 1, 0, 0, FiltfSort},
    {"sort2", 0, 0, 1, 0, 0, FiltfSort},
    {"max", 0, 0, 2, 0, 0, FiltfMax},
    {"min", 0, 0, 2, 0, 0, FiltfMin},
    {"alarm", 1, 0, 1, 0, FILTER_ACTS, FiltfAlarm},
    {"beep", 1, 0, 1, 0, FILTER_ACTS, FiltfBeep},
    {"system", 1, 0, 2, 0, FILTER_ACTS, FiltfSystem},
    {"sound", 1, 0, 2, 0, FILTER_ACTS, FiltfSound},
    {"val", 0, 0, 2, 0, 0, FiltfOne},
    {"csl", 1, 0, 3, 0, FILTER_ACTS, FiltfConsole},
    {"any", 0, 1, -1, 0, 0, FiltfAny},
    {"all", 0, 1, -1, 0, 0, FiltfAll},
    {"status", 1, 0, -1, 0, 0, FiltfStatus},
    {"statusf", 1, 0, -1, 0, 0, FiltfStatus},
    {"fprint", 1, 0, -1, 0, FILTER_ACTS, FiltfFprint},
    {"fprintf", 1, 0, -1, 0, FILTER_ACTS, FiltfFprint},
    {"fopen", 1, 0, -1, 0, FILTER_ACTS, FiltfFopen},
    {"fclose", 1, 0, 1, 0, 0, FiltfFclose},
    {"jxtime", 1, 0, 2, 0, 0, FiltfJxTime},
    {"hour", 0, 0, 1, 0, 0, FiltfTimePart},
    {"minute", 0, 0, 1, 0, 0, FiltfTimePart},
    {"second", 0, 0, 1, 0, 0, FiltfTimePart},
    {"weekday", 0, 0, 1, 0, 0, FiltfTimePart},
    {"yearday", 0, 0, 1, 0, 0, FiltfTimePart},
    {"day", 0, 0, 1, 0, 0, FiltfTimePart},
    {"month", 0, 0, 1, 0, 0, FiltfTimePart},
    {"year", 0, 0, 1, 0, 0, FiltfTimePart},
    {"day$", 0, 0, 2, 0, 0, FiltfDayName},
    {"mon$", 0, 0, 2, 0, 0, FiltfDayName},
    {"date$", 0, 0, -1, 0, 0, FiltfDateText},
    {"qm", 1, 1, -1, 1, 0, FiltfSelectSides},
    {"qmloc", 1, 1, -1, 1, 0, FiltfSelectSides},
    {"set", 1, 1, 2, 1, 0, FiltfSet},
    {"str$", 1, 1, 1, 0, 0, FiltfStr},
    {"", 0, 0, 0, 0, 0, nullptr},
};
// Leaves out the closing row with the empty name; it has to be raised together with the assertion
// below when a function is added.
const int FilterFunctionCount = 41;
static_assert(sizeof(FilterFunctionTable) / sizeof(FilterFunctionTable[0]) == 41 + 1);

int FilterFindFunction(const char* name) {
    for (int i = 0; i < FilterFunctionCount; i++)
        if (strcmp(FilterFunctionTable[i].name, name) == 0) return i;
    return -1;
}

// Accepts the -1 that FilterFindFunction returns for an unknown name and answers false.
bool FilterFunctionActs(int function) {
    return function >= 0 && function < FilterFunctionCount &&
           (FilterFunctionTable[function].effects & FILTER_ACTS) != 0;
}

// Unlike FilterFunctionActs it does not check the index, so the name must have been found first. A
// new function that takes a field has to be named here, or its argument is reported as a plain
// one.
FilterFieldArgument FilterFunctionFieldArgument(int function) {
    const char* name = FilterFunctionTable[function].name;
    if (strcmp(name, "set") == 0) return FILTER_ARG_SET;
    if (strcmp(name, "fgcell") == 0 || strcmp(name, "bgcell") == 0 ||
        strcmp(name, "flashcell") == 0)
        return FILTER_ARG_CELL;
    return FILTER_ARG_PLAIN;
}
