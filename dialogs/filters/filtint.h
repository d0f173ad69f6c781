// What the filter compiler, evaluator and built-ins share: evaluation slots, the function and
// constant tables, and the operator semantics used both at run time and for folding.
#pragma once

#include "filtlang.h"

// One evaluation slot: a value (integer, real or string), unset, or a name with the binding it
// refers to (so an assignment can store into it).
struct FilterValue {
    uint8_t type = FILTER_INTEGER;
    bool set = true;
    int32_t number = 0;
    double real = 0;
    const char* text = buffer; // strings: buffer, or a cell's or variable's text
    uint16_t length = 0;
    const FilterName* name = nullptr; // the value came from this name
    FilterBinding* binding = nullptr;
    char buffer[FILTER_STRING_MAX + 1]; // only as much as a string holds is ever read

    FilterValue() { buffer[0] = 0; }
    FilterValue(const FilterValue& other) { *this = other; }
    FilterValue& operator=(const FilterValue& other);
};

// Binary operators as dense numbers.
enum FilterOpCode : uint8_t {
    FILTER_OP_NONE,
    FILTER_OP_MUL,
    FILTER_OP_DIV,
    FILTER_OP_MOD,
    FILTER_OP_ADD,
    FILTER_OP_SUB,
    FILTER_OP_LT,
    FILTER_OP_GT,
    FILTER_OP_LE,
    FILTER_OP_GE,
    FILTER_OP_EQ,
    FILTER_OP_MATCH,
    FILTER_OP_NE,
    FILTER_OP_AND,
    FILTER_OP_BITAND,
    FILTER_OP_OR,
    FILTER_OP_BITOR,
    FILTER_OP_ASSIGN,
    FILTER_OP_MAX, // the calls the integer path works out itself
    FILTER_OP_MIN
};
uint8_t FilterOpCodeOf(uint16_t op);

// 32-bit two's-complement wrap of a wider result.
inline int32_t FilterWrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// An integer operator on integers other than division (which gives a real); false when it has
// no defined result (a remainder by zero) or is none.
inline bool FilterIntegerCode(int32_t a, uint8_t code, int32_t b, int32_t* r) {
    switch (code) {
    case FILTER_OP_MUL:
        *r = FilterWrap(int64_t(a) * b);
        return true;
    case FILTER_OP_MOD:
        if (b == 0) return false;
        *r = static_cast<int32_t>(int64_t(a) % b);
        return true;
    case FILTER_OP_ADD:
        *r = FilterWrap(int64_t(a) + b);
        return true;
    case FILTER_OP_SUB:
        *r = FilterWrap(int64_t(a) - b);
        return true;
    case FILTER_OP_LT:
        *r = a < b;
        return true;
    case FILTER_OP_GT:
        *r = a > b;
        return true;
    case FILTER_OP_LE:
        *r = a <= b;
        return true;
    case FILTER_OP_GE:
        *r = a >= b;
        return true;
    case FILTER_OP_EQ:
    case FILTER_OP_MATCH:
        *r = a == b;
        return true;
    case FILTER_OP_NE:
        *r = a != b;
        return true;
    case FILTER_OP_AND:
        *r = a != 0 && b != 0;
        return true;
    case FILTER_OP_BITAND:
        *r = a & b;
        return true;
    case FILTER_OP_OR:
        *r = a != 0 || b != 0;
        return true;
    case FILTER_OP_BITOR:
        *r = a | b;
        return true;
    default:
        return false;
    }
}

// Writes a compiled program to the trace file when tracing is on (Windows; nothing natively).
void FilterTraceProgram(const FilterProgram* program, const char* caller);

// Compiled code (see FilterStep).
enum FilterStepKind : uint8_t {
    FILTER_STEP_END,
    FILTER_STEP_PUSH,          // the right operand
    FILTER_STEP_BINARY,        // integer operands
    FILTER_STEP_COMPARE,       // integer operands; code: the outcomes that hold (FILTER_LESS ...)
    FILTER_STEP_COMPARE_FIELD, // the same of a field (left) and a constant or field (right)
    FILTER_STEP_TEXT,          // text operands, an integer result
    FILTER_STEP_UNARY,         // the right operand
    FILTER_STEP_MAX,           // left: the first argument, right: the last
    FILTER_STEP_MIN,
    FILTER_STEP_JUMP_FALSE, // the top is false: it becomes 0 and the code goes on at jump;
                            // else it is dropped
    FILTER_STEP_JUMP_TRUE,  // the top is true: it becomes 1 and the code goes on at jump
};
enum FilterStepOperand : uint8_t {
    FILTER_FROM_STACK,
    FILTER_FROM_CONSTANT,
    FILTER_FROM_FIELD,    // an integer field's cell
    FILTER_FROM_VARIABLE, // an integer user variable
    FILTER_FROM_TEXT,     // a constant text in the pool
    FILTER_FROM_TEXT_FIELD,
};
constexpr uint8_t FILTER_LESS = 0x1, FILTER_EQUAL = 0x2, FILTER_GREATER = 0x4;
// The forms of a constant wildcard pattern the code matches without FilterMatchWild: a text
// without "*" or "?" (the same text), and one with stars only before and after such a text
// (a text that begins with it, ends with it, or holds it).
enum FilterWildForm : uint8_t {
    FILTER_WILD_GENERAL,
    FILTER_WILD_EXACT,
    FILTER_WILD_PREFIX,
    FILTER_WILD_SUFFIX,
    FILTER_WILD_INFIX,
};
// The form of a pattern, and where its text without the stars lies in it.
FilterWildForm FilterWildFormOf(const char* pattern, int length, int* start, int* textLength);
// A match of a text against a pattern of a form other than the general one, given its text.
bool FilterMatchForm(FilterWildForm form, const char* text, int textLength, const char* part,
                     int partLength);
// Whether a run of comparisons of fields tested alike decides, from the first step of the run
// (one with compares): its truths gathered without a branch on any. A run joined by | decides
// when one comparison holds, one joined by & when one fails, so each truth is turned over for
// an & run and all go into one word, whose low bit says.
inline bool FilterRunDecides(const FilterProgram* p, const FilterBinding* b, const FilterStep& s) {
    const FilterCompare* t = p->compares.data() + (s.compare - 1);
    const FilterCompare *ranges = t + s.ranges, *end = t + s.run;
    const unsigned turn = s.exit == FILTER_STEP_JUMP_TRUE ? 0u : 1u;
    unsigned decides = 0;
    for (; t < ranges; t++) {
        const FilterCell& cell = b[t->left].cell;
        unsigned in = static_cast<uint32_t>(cell.number) - t->low <= t->span;
        decides |= (cell.set & (in ^ t->outside)) ^ turn;
    }
    for (; t < end; t++) {
        const FilterCell& l = b[t->left].cell;
        const FilterCell& r = b[t->right].cell;
        unsigned outcome = (l.number > r.number) - (l.number < r.number) + 1;
        decides |= ((l.set & r.set) & (t->outcomes >> outcome)) ^ turn;
    }
    return (decides & 1) != 0;
}
enum FilterUnaryCode : uint8_t { FILTER_UNARY_NOT, FILTER_UNARY_NEGATE, FILTER_UNARY_PLUS };
constexpr int FILTER_CODE_STACK = 32; // values the code may hold at once

// Compiles the subtrees of a laid-out program that always yield an integer and act on nothing
// into its steps.
void FilterCompileCode(FilterProgram* program);
// Runs code from a step with the context's bindings (sized to the program's names). False,
// with nothing done, when it meets a variable not bound yet: the caller evaluates that subtree
// the general way.
bool FilterRunCode(const FilterContext* context, const FilterProgram* program, uint32_t step,
                   int32_t* value, bool* set);

void FilterSetInteger(FilterValue* value, int32_t number);
void FilterSetReal(FilterValue* value, double real);
void FilterSetText(FilterValue* value, const char* text, size_t length);
void FilterSetUnset(FilterValue* value);
// Integer value of a result: a string's length, an integer, a real truncated towards zero
// (clamped to 32 bits; not a number is 0); 0 when unset.
int32_t FilterOperandValue(const FilterValue& value);
int32_t FilterTruncate(double real);

// Binary and unary operators. A return of false means the operation has no defined result
// (an assignment between constants, a division or remainder by zero): the compiler refuses to
// fold it, and at run time the result is unset.
bool FilterEvalBinary(const FilterValue& right, uint16_t op, const FilterValue& left,
                      FilterValue* result, const FilterProgram* program, FilterContext* context);
void FilterEvalUnary(const FilterValue& operand, uint16_t op, FilterValue* result);
int FilterCompareText(const char* left, int leftLength, const char* right, int rightLength);
// Case-sensitive wildcard match: "*" any run, "?" any one character (linear, no backtracking
// blow-up).
bool FilterMatchWild(const char* text, int textLength, const char* pattern, int patternLength);
// A text operator on two texts that yields an integer (comparisons, wildcard match, and the
// arithmetic and logic of their lengths); false for one that does not, or has no result.
bool FilterTextInteger(const char* text, int textLength, uint8_t code, const char* other,
                       int otherLength, int32_t* result);

// Built-in functions.
using FilterHandler = void (*)(FilterContext* context, const FilterNode& call, FilterValue* args,
                               int count, FilterValue* result);
// A function that acts on anything beyond its evaluation (the list entry, the dialog's own
// status line, sides and record): the alarm, sounds, programs and their error boxes, the event
// console, files. A filter from outside (a web request) may call none of them.
constexpr int32_t FILTER_ACTS = 0x1;
struct FilterFunction {
    const char* name;
    int32_t skipYieldsOne;
    int32_t handlesUnset;
    int32_t argumentCount; // -1: any number
    int32_t selection;
    int32_t effects;       // FILTER_ACTS
    FilterHandler handler;
};
extern const FilterFunction FilterFunctionTable[];
extern const int FilterFunctionCount;
// The row of that exact name, or -1.
int FilterFindFunction(const char* name);
// Functions whose arguments the compiler turns into field parameter ids.
enum FilterFieldArgument { FILTER_ARG_PLAIN, FILTER_ARG_SET, FILTER_ARG_CELL };
FilterFieldArgument FilterFunctionFieldArgument(int function);

struct FilterConstant {
    const char* name;
    int32_t value;
};
extern const FilterConstant FilterConstantTable[];
bool FilterFindConstant(const char* name, int32_t* value);

// The value of a string argument as a std::string (integers in decimal, reals with two
// decimals); empty when unset.
std::string FilterValueText(const FilterValue& value);
// The same with reals given six decimals, as a string target or "%s" receives them.
std::string FilterValueTextSix(const FilterValue& value);
// Local time pieces of seconds since 1970; false for a time that cannot be converted.
bool FilterLocalTime(int64_t seconds, struct tm* out);
// Seconds since 1970 of a local time.
int64_t FilterMakeTime(int year, int month, int day, int hour, int minute, int second);
