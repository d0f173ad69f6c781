// The filter language: tokenizer with named-filter includes, compiler into a program in
// reversed postfix order, and its evaluator with the built-in functions. Pure logic: what a
// filter reads and does reaches the rest of the program only through the small interfaces
// below (the fields of an object kind, the list entry being evaluated, and a sink for the
// status line, sounds, commands and the event console), so it builds on Windows and natively.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Value types; a node's type bits are the union of its operands' (3 bits).
constexpr uint8_t FILTER_STRING = 0x1;
constexpr uint8_t FILTER_INTEGER = 0x2;
constexpr uint8_t FILTER_REAL = 0x4;

constexpr int FILTER_TOKEN_MAX = 300;   // characters of one token
constexpr int FILTER_STRING_MAX = 200;  // characters of a string value
constexpr int FILTER_NAME_MAX = 187;    // characters of a name
constexpr int FILTER_VARIABLE_MAX = 99; // characters of a user variable's name
constexpr int FILTER_CALL_ARGS = 10;    // argument values of one call
constexpr int FILTER_JOINED_MAX = 499;  // characters of a joined or formatted text
constexpr int FILTER_FILE_SLOTS = 3;
constexpr int FILTER_TOKENIZER_AREA = 537; // bytes of the include stack, header included

// List entry flags set by the built-ins.
constexpr uint32_t FILTER_ENTRY_FG = 0x1;
constexpr uint32_t FILTER_ENTRY_BG = 0x2;
constexpr uint32_t FILTER_ENTRY_SORT = 0x4;
constexpr uint32_t FILTER_ENTRY_SORT_TEXT = 0x8;
constexpr uint32_t FILTER_ENTRY_SORT_DESCENDING = 0x10;
constexpr uint32_t FILTER_ENTRY_SORT2 = 0x20;
constexpr uint32_t FILTER_ENTRY_SORT2_TEXT = 0x40;
constexpr uint32_t FILTER_ENTRY_FLASH = 0x400;
constexpr uint32_t FILTER_ENTRY_FLASH_CELL = 0x800;
// Cell state bits set by the cell built-ins.
constexpr uint16_t FILTER_CELL_FG = 0x10;
constexpr uint16_t FILTER_CELL_BG = 0x20;
constexpr uint16_t FILTER_CELL_FLASH = 0x40;

// ---------------------------------------------------------------------------------------------
// What a filter is bound to

// One field of an object kind, as the compiler binds a name to it.
struct FilterField {
    int32_t paramId = 0;
    int16_t fieldType = 0;           // the dialog tables' field type (1 to 25)
    const void* attribute = nullptr; // the caller's attribute definition
};

// The fields of the object kind a filter is compiled for (a dialog template's, or the event
// message's). The Windows side answers from the dialog tables.
class FilterFields {
  public:
    virtual ~FilterFields() = default;
    // 0 when the name (label or keyword, abbreviations allowed) names one field, 1 when it names
    // none, 2 when it is an ambiguous abbreviation.
    virtual int Match(const char* name, FilterField* field) const = 0;
    // A value name (label or keyword of the field's value table): true with its value.
    virtual bool ValueOf(const FilterField& field, const char* name, int32_t* value) const = 0;
    // The label of a value in the field's value table; null when it has none.
    virtual const char* LabelOf(const FilterField& field, int32_t value) const = 0;
};

// The value of one cell of a list entry (or parameter of an event message).
struct FilterCell {
    bool set = false;
    int32_t number = 0;
    const char* text = nullptr; // text-like fields
    uint16_t length = 0;
};

// The list entry being evaluated: its cells, colours, flags and sort keys.
class FilterEntry {
  public:
    virtual ~FilterEntry() = default;
    // The cell of the field; false when the entry has no column for it.
    virtual bool Cell(const FilterField& field, FilterCell* cell) = 0;
    // The object's name (the first name-type column); empty when none.
    virtual std::string ObjectName() = 0;
    // The queue manager and location names of the entry's side.
    virtual std::string QueueManagerName() { return {}; }
    virtual std::string LocationName() { return {}; }
    virtual void SetFlags(uint32_t flags) = 0;
    virtual void ClearFlags(uint32_t flags) = 0;
    virtual void SetColour(bool background, uint32_t colour) = 0;
    // Marks the cell (state bits, and its text or background colour for FG/BG); false when the
    // entry has no such cell.
    virtual bool MarkCell(int32_t paramId, uint16_t state, uint32_t colour) = 0;
    // Clears every cell's colour and flash marks.
    virtual void ClearCellMarks() = 0;
    // Sort key 0 or 1: a number, or a text (its own copy, kept past the evaluation).
    virtual void SetSortKey(int key, int32_t number, const char* text, int length) = 0;
    // An assignment to a field of the entry: integer or text (cut to the cell's room).
    virtual void AssignCell(const FilterField& field, int32_t number, const char* text,
                            int length) = 0;
    // Begins an evaluation of the entry: its cell marks and flash flags cleared (ClearCellMarks,
    // ClearFlags), then the cells of the fields the filter reads, fields[k] into *cells[k] as
    // Cell gives them. False at the first field the entry has no column for, with *missing its
    // index (the cells before it are filled). One call an entry: an entry that reads its fields
    // in one walk does it here.
    virtual bool Bind(const FilterField* const* fields, size_t n, FilterCell* const* cells,
                      size_t* missing);

  protected:
    // The cells of the fields through Cell, as Bind gives them.
    bool CellsOf(const FilterField* const* fields, size_t n, FilterCell* const* cells,
                 size_t* missing);
};

// An entry that is only read (an event message, a benchmark's records): whatever a filter would
// change on it is let go.
class FilterReadOnlyEntry : public FilterEntry {
  public:
    bool Bind(const FilterField* const* fields, size_t n, FilterCell* const* cells,
              size_t* missing) override {
        return CellsOf(fields, n, cells, missing);
    }
    void SetFlags(uint32_t) override {}
    void ClearFlags(uint32_t) override {}
    void SetColour(bool, uint32_t) override {}
    bool MarkCell(int32_t, uint16_t, uint32_t) override { return false; }
    void ClearCellMarks() override {}
    void SetSortKey(int, int32_t, const char*, int) override {}
    void AssignCell(const FilterField&, int32_t, const char*, int) override {}
};

// What a filter does outside its entry.
class FilterSink {
  public:
    virtual ~FilterSink() = default;
    virtual void Alarm() {}
    virtual void Beep() {}
    virtual void Sound(const std::string& sound) { (void)sound; }
    // Starts a program with its argument vector, no command interpreter between; 0 when started.
    virtual int RunProgram(const std::vector<std::string>& argv) {
        (void)argv;
        return 1;
    }
    // A command that could not be started or was refused: shown as an "Operation Error".
    virtual void OperationError(const std::string& text) { (void)text; }
    virtual void Status(const std::string& text, int severity) {
        (void)text;
        (void)severity;
    }
    // Console entry: mode 2 store (and replace older), 3 remove; the type is a number, or a text
    // the console's type table turns into one.
    virtual void ConsoleAdd(const std::string& objectName, int mode, int32_t priority, int32_t type,
                            const std::string* typeText) {
        (void)objectName, (void)mode, (void)priority, (void)type, (void)typeText;
    }
    // Selection mode: selects the sides whose queue manager (or location) name matches one of
    // the patterns; with no arguments at all (null), the dialog's own first side.
    virtual void SelectSides(const std::vector<std::string>* patterns, bool byLocation) {
        (void)patterns, (void)byLocation;
    }
    // Selection mode: presets a field of the dialog's object record from a text.
    virtual void PresetField(int32_t paramId, const std::string& text) {
        (void)paramId, (void)text;
    }
    // Seconds since 1970, now.
    virtual int64_t Now();
};

// ---------------------------------------------------------------------------------------------
// Tokenizer

// One text being read: the outermost filter, or a named filter it includes.
struct FilterSource {
    int parent = -1;  // index of the enclosing source, -1 for the outermost
    std::string name; // the named filter's name; empty for the outermost text
    std::string text;
    size_t position = 0;   // read position
    size_t tokenStart = 0; // the last token read
    size_t tokenEnd = 0;
    size_t includeStart = 0; // the "$name" token in the parent that brought this source in
    size_t includeEnd = 0;
    bool active = false; // still on the stack
};

// The named filters a "$name" includes: the text of the filter of that exact name.
class FilterLibrary {
  public:
    virtual ~FilterLibrary() = default;
    virtual bool Find(const std::string& name, std::string* text) const = 0;
};

struct FilterToken {
    char text[FILTER_TOKEN_MAX + 1] = "";
    int length = 0;
    bool quoted = false; // a string; text holds its content without the quotes
    bool op = false;     // an operator (one or two characters)
    int source = -1;     // where it was read
    size_t start = 0, end = 0;
};

struct FilterTokenizer {
    std::vector<FilterSource> sources;
    int current = -1;
    int bytesInUse = 0;
    const FilterLibrary* library = nullptr;
    // Set by the caller for filters from outside the program (the web): the functions that act
    // beyond the evaluation (those the function table marks FILTER_ACTS: alarms, sounds,
    // commands, the console, files) are refused, in named filters too.
    bool refuseActing = false;
    std::string error;
    // Where the error was found.
    int errorSource = -1;
    size_t errorStart = 0, errorEnd = 0;
};

// Pushes a text to read; 4 with "Too many levels of nesing in filter expressions" when the
// include stack is full, else 0.
int FilterPushSource(FilterTokenizer* tokenizer, const std::string& name, const std::string& text);
// Reads the next token; 1 when there is none (end of text, or an error in tokenizer->error).
int FilterNextToken(FilterToken* token, FilterTokenizer* tokenizer);
// The chain of named-filter names from the outermost text to the error's source, joined by "/".
std::string FilterSourcePath(const FilterTokenizer* tokenizer);
// The error's range within its source's text (or within the outermost text, where the include
// that led to it stands); 1 when the range lies inside the text.
int FilterErrorRange(const FilterTokenizer* tokenizer, bool outermost, size_t* start, size_t* end);
// Records an error at a token (the first error stays).
void FilterSetError(FilterTokenizer* tokenizer, const FilterToken& at, const std::string& text);

// ---------------------------------------------------------------------------------------------
// Programs and contexts

// The kinds of names a program refers to.
enum FilterNameKind : uint8_t {
    FILTER_NAME_UNBOUND,  // compiled without fields: never bound
    FILTER_NAME_FIELD,    // a field of the object kind
    FILTER_NAME_VARIABLE, // a user variable (integer, string or real by its prefix)
    FILTER_NAME_SYSTEM,   // a system field
};

enum FilterSystemField : uint8_t {
    FILTER_SYS_FIRST,
    FILTER_SYS_LAST,
    FILTER_SYS_TIME,
    FILTER_SYS_INDEX,
    FILTER_SYS_ITEMS,
    FILTER_SYS_SCAN,
    FILTER_SYS_RESCAN,
    FILTER_SYS_QMNAME,
    FILTER_SYS_LOCNAME,
    FILTER_SYS_COUNT
};

struct FilterName {
    std::string text; // as written (a variable without its prefix)
    FilterNameKind kind = FILTER_NAME_UNBOUND;
    uint8_t type = FILTER_INTEGER;
    bool display = false;   // marked "#"
    bool perObject = false; // a variable name holding %o
    FilterSystemField system = FILTER_SYS_FIRST;
    FilterField field;
};

struct FilterNode {
    uint8_t cls = 0;    // FILTER_CLASS_*
    uint8_t type = 0;   // value type bits
    uint16_t op = 0;    // operator code
    uint8_t code = 0;   // the operator as a dense number (FilterOpCode), for the evaluator
    uint8_t result = 0; // what the node always yields (FILTER_RESULT_*), for the evaluator
    int32_t number = 0;
    double real = 0;
    uint32_t size = 1;     // nodes of the subtree, this one included
    uint32_t a = 0, b = 0; // call: argument count, function; if: then and else offsets;
                           // string: pool offset, length; name: name index
};

// What a node always yields, where the compiler can tell.
constexpr uint8_t FILTER_RESULT_MIXED = 0; // not known before it runs
constexpr uint8_t FILTER_RESULT_INTEGER = 1;
constexpr uint8_t FILTER_RESULT_STRING = 2;
constexpr uint8_t FILTER_RESULT_REAL = 3;

constexpr uint8_t FILTER_CLASS_OPERATOR = 0x10; // binary operator, sequence, call
constexpr uint8_t FILTER_CLASS_UNARY = 0x20;    // unary operator, if
constexpr uint8_t FILTER_CLASS_NAME = 0x40;
constexpr uint8_t FILTER_CLASS_CONSTANT = 0x80;

// Operator codes: two characters, a one-character operator as blank and character, a
// two-character one reversed.
constexpr uint16_t FilterOp(char first, char second) {
    return static_cast<uint16_t>(static_cast<uint8_t>(first) | (static_cast<uint8_t>(second) << 8));
}

// One step of the code a subtree that always yields an integer, and acts on nothing, is
// compiled into: an operator with its operands read in place (constants, bound names, constant
// texts and text fields) or taken from the code's value stack, or a jump of the short-circuit
// forms used where only the truth of a subtree counts.
struct FilterStep {
    uint8_t kind = 0;            // FilterStepKind
    uint8_t code = 0;            // FilterOpCode; a unary operator's FilterUnaryCode; the end: 1
                                 // to give the value's truth
    uint8_t leftFrom = 0;        // FilterStepOperand
    uint8_t rightFrom = 0;       //
    bool rightOnTop = false;     // both operands on the stack, the left one pushed first
    int32_t left = 0, right = 0; // constant, name index or pool offset
    uint16_t leftLength = 0, rightLength = 0; // a constant text's length
    uint8_t exit = 0;                         // a jump kind the step's own value is tested with
    uint32_t jump = 0;                        // jumps: the step to go on at
    // A wildcard match against a constant pattern: the pattern's form (FilterWildForm), found
    // when the code is laid out; for any form but the general one right and rightLength then
    // give the pattern's text without its stars.
    uint8_t wild = 0;
    // A comparison of fields tested with a jump: how many such comparisons, tested alike, run
    // from this one on (the code works a run out whole). The first of a run also has the run's
    // comparisons in the program's compares from compare - 1 on (0: none), those of a field
    // with a constant first (ranges of them).
    uint16_t run = 0;
    uint16_t ranges = 0;
    uint32_t compare = 0;
};

// One comparison of a run as the run works it out. A field against a constant holds where the
// field's number lies in a range (low, and span more as unsigned), or outside it; a field
// against a field by the outcomes that hold.
struct FilterCompare {
    uint32_t left = 0;  // the field's binding
    uint32_t right = 0; // a field against a field: the right one's binding
    uint32_t low = 0, span = 0;
    uint8_t outcomes = 0; // FILTER_LESS, FILTER_EQUAL, FILTER_GREATER
    uint8_t outside = 0;
};

struct FilterProgram {
    std::vector<FilterNode> nodes; // reversed postfix: operator, right operand, left operand
    std::vector<FilterName> names;
    std::string pool; // string constants
    // Compiled code: steps, and for each node the first step (plus one) of its value's code,
    // and of its truth's code where only that counts (the whole filter, an if's condition);
    // 0 where the node has none.
    std::vector<FilterStep> steps;
    std::vector<FilterCompare> compares; // the runs of comparisons of fields
    std::vector<uint32_t> valueCode, truthCode;
    // Where the whole filter's code begins with a run of comparisons that ends it when it
    // decides: the run's first step plus one (0: it does not).
    uint32_t leadRun = 0;
    // The names each entry binds anew: fields, and variables of one object (in name order);
    // and of those the fields (their definitions in names), with their places in entryNames.
    std::vector<uint32_t> entryNames;
    std::vector<const FilterField*> boundFields;
    std::vector<uint32_t> boundFieldAt;
    uint32_t flags = 0; // FILTER_PROGRAM_SELECTION
    const FilterFields* fields = nullptr;

    FilterProgram() = default;
    // boundFields point into names.
    FilterProgram(const FilterProgram&) = delete;
    FilterProgram& operator=(const FilterProgram&) = delete;
};
constexpr uint32_t FILTER_PROGRAM_SELECTION = 0x1; // calls qm, qmloc or set

struct FilterUserVariable {
    uint8_t type = FILTER_INTEGER;
    bool set = false;
    int32_t number = 0;
    double real = 0;
    uint16_t length = 0;
    char text[FILTER_STRING_MAX + 1] = "";
};

struct FilterFileSlot {
    std::string name;
    void* file = nullptr; // FILE*
};

// What one name of the program refers to during an evaluation.
struct FilterBinding {
    FilterCell cell;                        // a field's value for this entry
    FilterUserVariable* variable = nullptr; // a user variable
};

// The evaluation context of a list dialog's filter (it lives as long as the dialog), or a
// temporary one of one event evaluation.
struct FilterContext {
    std::map<std::string, FilterUserVariable> variables;
    FilterSink* sink = nullptr;
    FilterEntry* entry = nullptr; // the entry being evaluated; none in event filters
    const FilterProgram* program = nullptr;
    std::vector<FilterBinding> bindings;
    // Where the cells of the program's boundFields go: into their names' bindings.
    std::vector<FilterCell*> boundCells;
    std::string qmName, locationName;
    std::string fileDirectory; // where fopen may create files; empty: none may be opened
    FilterFileSlot files[FILTER_FILE_SLOTS];
    int32_t selectionMode = 0;
    // Tests: every node is evaluated through the evaluation slots, so that the shorter integer
    // path can be checked against it.
    bool plainEvaluation = false;
    int32_t first = 0, last = 0, index = 0, items = 0, rescan = 0, scan = 0;
    int32_t time = 0;

    FilterContext() = default;
    FilterContext(const FilterContext&) = delete;
    FilterContext& operator=(const FilterContext&) = delete;
    ~FilterContext();
};

// Compiles the tokenizer's sources. With fields, names are bound and constants folded; without
// (a check of a named filter's form), neither. allowVariables is false where there is no
// lasting context (event definitions). *program is null when the text holds no statement.
// 0 on success, else 1, 2 or 4 with the error in the tokenizer.
int PCFEvalParse(const FilterFields* fields, std::unique_ptr<FilterProgram>* program,
                 bool allowVariables, FilterTokenizer* tokenizer);
// Compiles one text with the named filters of library: the common case. The tokenizer's
// refuseActing is kept.
int FilterCompile(const std::string& text, const FilterLibrary* library, const FilterFields* fields,
                  bool allowVariables, std::unique_ptr<FilterProgram>* program,
                  FilterTokenizer* tokenizer);

// Starts a scan: "_first" 1, the other scan words 0, "_time" now.
void FilterResetContext(FilterContext* context, const FilterProgram* program, int selectionMode);
// Binds the program's names to the context's entry (or to nothing, in an event filter);
// 1 with "Variable %s not found." in *error when the entry lacks a column the filter names.
int FilterBindEntry(FilterContext* context, std::string* error);
// Evaluates the program bound to the context; the result's integer value.
int FilterEvaluate(const FilterProgram* program, FilterContext* context, int32_t* result);
// Closes the context's output files.
void CloseFilterFiles(FilterContext* context);

// Trace output of a program, one line a node.
std::string FilterDumpProgram(const FilterProgram* program, const char* caller);

// Whether the function of that row of the function table acts beyond its evaluation
// (FILTER_ACTS); a filter compiled with refuseActing may not call it.
bool FilterFunctionActs(int function);

// A named filter's name: null when acceptable, else the message refusing it.
const char* FilterCheckName(const std::string& name);
