// The filter evaluator: a program's nodes walked from the first, each operator's right operand
// before its left, over values that are unset, integers, reals or strings; the operators'
// meaning on every pair of operand types (shared with the compiler's constant folding).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "filtint.h"

FilterValue& FilterValue::operator=(const FilterValue& other) {
    if (this == &other) return *this;
    type = other.type;
    set = other.set;
    number = other.number;
    real = other.real;
    length = other.length;
    name = other.name;
    binding = other.binding;
    if (other.text == other.buffer) {
        memcpy(buffer, other.buffer, other.length);
        buffer[other.length] = 0;
        text = buffer;
    } else {
        text = other.text;
    }
    return *this;
}

void FilterSetInteger(FilterValue* v, int32_t number) {
    v->type = FILTER_INTEGER;
    v->set = true;
    v->number = number;
    v->name = nullptr;
    v->binding = nullptr;
}

void FilterSetReal(FilterValue* v, double real) {
    v->type = FILTER_REAL;
    v->set = true;
    v->real = real;
    v->name = nullptr;
    v->binding = nullptr;
}

void FilterSetText(FilterValue* v, const char* text, size_t length) {
    if (length > static_cast<size_t>(FILTER_STRING_MAX)) length = FILTER_STRING_MAX;
    memmove(v->buffer, text, length);
    v->buffer[length] = 0;
    v->text = v->buffer;
    v->length = static_cast<uint16_t>(length);
    v->type = FILTER_STRING;
    v->set = true;
    v->name = nullptr;
    v->binding = nullptr;
}

void FilterSetUnset(FilterValue* v) {
    FilterSetInteger(v, 0);
    v->set = false;
}

uint8_t FilterOpCodeOf(uint16_t op) {
    switch (op) {
    case FilterOp(' ', '*'):
        return FILTER_OP_MUL;
    case FilterOp(' ', '/'):
        return FILTER_OP_DIV;
    case FilterOp(' ', '%'):
        return FILTER_OP_MOD;
    case FilterOp(' ', '+'):
        return FILTER_OP_ADD;
    case FilterOp(' ', '-'):
        return FILTER_OP_SUB;
    case FilterOp(' ', '<'):
        return FILTER_OP_LT;
    case FilterOp(' ', '>'):
        return FILTER_OP_GT;
    case FilterOp('=', '<'):
        return FILTER_OP_LE;
    case FilterOp('=', '>'):
        return FILTER_OP_GE;
    case FilterOp(' ', '='):
        return FILTER_OP_EQ;
    case FilterOp('=', '='):
        return FILTER_OP_MATCH;
    case FilterOp('=', '!'):
    case FilterOp('>', '<'):
        return FILTER_OP_NE;
    case FilterOp(' ', '&'):
        return FILTER_OP_AND;
    case FilterOp('&', '&'):
        return FILTER_OP_BITAND;
    case FilterOp(' ', '|'):
        return FILTER_OP_OR;
    case FilterOp('|', '|'):
        return FILTER_OP_BITOR;
    case FilterOp('=', ':'):
        return FILTER_OP_ASSIGN;
    default:
        return FILTER_OP_NONE;
    }
}

int32_t FilterTruncate(double real) {
    if (std::isnan(real)) return 0;
    if (real >= 2147483647.0) return INT32_MAX;
    if (real <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(real);
}

int32_t FilterOperandValue(const FilterValue& v) {
    if (!v.set) return 0;
    switch (v.type) {
    case FILTER_STRING:
        return v.length;
    case FILTER_REAL:
        return FilterTruncate(v.real);
    default:
        return v.number;
    }
}

int FilterCompareText(const char* left, int leftLength, const char* right, int rightLength) {
    int common = leftLength < rightLength ? leftLength : rightLength;
    for (int i = 0; i < common; i++) {
        unsigned char a = static_cast<unsigned char>(left[i]);
        unsigned char b = static_cast<unsigned char>(right[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return leftLength == rightLength ? 0 : leftLength < rightLength ? -1 : 1;
}

bool FilterMatchWild(const char* text, int textLength, const char* pattern, int patternLength) {
    // Greedy with one remembered star: each star only ever moves its resume point forward.
    int t = 0, p = 0, star = -1, resume = 0;
    while (t < textLength) {
        if (p < patternLength && (pattern[p] == '?' || pattern[p] == text[t])) {
            t++;
            p++;
        } else if (p < patternLength && pattern[p] == '*') {
            star = p++;
            resume = t;
            if (p == patternLength) return true; // a last star takes the rest
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < patternLength && pattern[p] == '*')
        p++;
    return p == patternLength;
}

FilterWildForm FilterWildFormOf(const char* pattern, int length, int* start, int* textLength) {
    int from = 0, to = length;
    while (from < to && pattern[from] == '*')
        from++;
    while (to > from && pattern[to - 1] == '*')
        to--;
    for (int i = from; i < to; i++)
        if (pattern[i] == '*' || pattern[i] == '?') return FILTER_WILD_GENERAL;
    *start = from;
    *textLength = to - from;
    bool leading = from > 0, trailing = to < length;
    if (leading && trailing) return FILTER_WILD_INFIX;
    if (leading) return FILTER_WILD_SUFFIX;
    if (trailing) return FILTER_WILD_PREFIX;
    return FILTER_WILD_EXACT;
}

bool FilterMatchForm(FilterWildForm form, const char* text, int textLength, const char* part,
                     int partLength) {
    auto same = [&](int at) { return std::memcmp(text + at, part, size_t(partLength)) == 0; };
    if (textLength < partLength) return false;
    switch (form) {
    case FILTER_WILD_EXACT:
        return textLength == partLength && same(0);
    case FILTER_WILD_PREFIX:
        return same(0);
    case FILTER_WILD_SUFFIX:
        return same(textLength - partLength);
    case FILTER_WILD_INFIX:
        // Never empty: stars on both sides of nothing are stars before nothing.
        for (int at = 0; at + partLength <= textLength; at++)
            if (text[at] == part[0] && same(at)) return true;
        return false;
    default:
        return FilterMatchWild(text, textLength, part, partLength);
    }
}

bool FilterTextInteger(const char* s, int m, uint8_t code, const char* t, int n, int32_t* r) {
    switch (code) {
    case FILTER_OP_MATCH:
        *r = FilterMatchWild(s, m, t, n);
        return true;
    case FILTER_OP_LT:
    case FILTER_OP_GT:
    case FILTER_OP_LE:
    case FILTER_OP_GE:
    case FILTER_OP_EQ:
    case FILTER_OP_NE:
        return FilterIntegerCode(FilterCompareText(s, m, t, n), code, 0, r);
    case FILTER_OP_ADD: // joins the texts
        return false;
    case FILTER_OP_BITAND: // of texts, && and || are as logical as & and |
        code = FILTER_OP_AND;
        break;
    case FILTER_OP_BITOR:
        code = FILTER_OP_OR;
        break;
    default:
        break;
    }
    // The other operators work on the lengths.
    return FilterIntegerCode(m, code, n, r);
}

namespace {

inline bool FiltvIntegerOp(int32_t a, uint16_t op, int32_t b, int32_t* r) {
    return FilterIntegerCode(a, FilterOpCodeOf(op), b, r);
}

bool FiltvInteger(int32_t a, uint16_t op, int32_t b, FilterValue* r) {
    if (op == FilterOp(' ', '/')) {
        if (b == 0) return false;
        FilterSetReal(r, static_cast<double>(a) / b);
        return true;
    }
    int32_t v = 0;
    if (!FiltvIntegerOp(a, op, b, &v)) return false;
    FilterSetInteger(r, v);
    return true;
}

bool FiltvReal(double a, uint16_t op, double b, FilterValue* r) {
    switch (op) {
    case FilterOp(' ', '*'):
        FilterSetReal(r, a * b);
        return true;
    case FilterOp(' ', '/'):
        if (b == 0) return false;
        FilterSetReal(r, a / b);
        return true;
    case FilterOp(' ', '%'): {
        int32_t ta = FilterTruncate(a), tb = FilterTruncate(b);
        if (tb == 0) return false;
        FilterSetReal(r, static_cast<double>(int64_t(ta) % tb));
        return true;
    }
    case FilterOp(' ', '+'):
        FilterSetReal(r, a + b);
        return true;
    case FilterOp(' ', '-'):
        FilterSetReal(r, a - b);
        return true;
    case FilterOp(' ', '<'):
        FilterSetReal(r, a < b);
        return true;
    case FilterOp(' ', '>'):
        FilterSetReal(r, a > b);
        return true;
    case FilterOp('=', '<'):
        FilterSetReal(r, a <= b);
        return true;
    case FilterOp('=', '>'):
        FilterSetReal(r, a >= b);
        return true;
    case FilterOp(' ', '='):
    case FilterOp('=', '='):
        FilterSetReal(r, a == b);
        return true;
    case FilterOp('=', '!'):
    case FilterOp('>', '<'):
        FilterSetReal(r, a != b);
        return true;
    case FilterOp(' ', '&'):
        FilterSetReal(r, a != 0 && b != 0);
        return true;
    case FilterOp('&', '&'):
        FilterSetReal(r, FilterTruncate(a) & FilterTruncate(b));
        return true;
    case FilterOp(' ', '|'):
        FilterSetReal(r, a != 0 || b != 0);
        return true;
    case FilterOp('|', '|'):
        FilterSetReal(r, FilterTruncate(a) | FilterTruncate(b));
        return true;
    default:
        return false;
    }
}

bool FiltvText(const char* s, int m, uint16_t op, const char* t, int n, FilterValue* r) {
    int32_t v = 0;
    if (FilterTextInteger(s, m, FilterOpCodeOf(op), t, n, &v)) {
        FilterSetInteger(r, v);
        return true;
    }
    if (op == FilterOp(' ', '+')) {
        char joined[2 * FILTER_STRING_MAX];
        memcpy(joined, s, m);
        memcpy(joined + m, t, n);
        FilterSetText(r, joined, static_cast<size_t>(m + n));
        return true;
    }
    if (op == FilterOp(' ', '/') && n != 0) {
        FilterSetReal(r, static_cast<double>(m) / n);
        return true;
    }
    return false;
}

constexpr uint16_t kOpAssign = FilterOp('=', ':');

int32_t* FiltvSystemWord(FilterContext* c, FilterSystemField f) {
    switch (f) {
    case FILTER_SYS_FIRST:
        return &c->first;
    case FILTER_SYS_LAST:
        return &c->last;
    case FILTER_SYS_TIME:
        return &c->time;
    case FILTER_SYS_INDEX:
        return &c->index;
    case FILTER_SYS_ITEMS:
        return &c->items;
    case FILTER_SYS_SCAN:
        return &c->scan;
    case FILTER_SYS_RESCAN:
        return &c->rescan;
    default:
        return nullptr;
    }
}

void FiltvReadName(FilterContext* c, const FilterProgram* p, uint32_t index, FilterValue* out) {
    const FilterName& name = p->names[index];
    FilterBinding* b = index < c->bindings.size() ? &c->bindings[index] : nullptr;
    FilterSetUnset(out);
    out->type = name.type;
    out->name = &name;
    out->binding = b;
    if (!b) return;
    switch (name.kind) {
    case FILTER_NAME_FIELD:
        out->set = b->cell.set;
        if (name.type == FILTER_STRING) {
            out->text = b->cell.text ? b->cell.text : "";
            out->length = b->cell.length;
        } else {
            out->number = b->cell.number;
        }
        return;
    case FILTER_NAME_VARIABLE: {
        const FilterUserVariable* v = b->variable;
        if (!v) return;
        out->set = v->set;
        out->number = v->number;
        out->real = v->real;
        out->text = v->text;
        out->length = v->length;
        return;
    }
    case FILTER_NAME_SYSTEM:
        out->set = true;
        if (name.system == FILTER_SYS_QMNAME || name.system == FILTER_SYS_LOCNAME) {
            const std::string& s = name.system == FILTER_SYS_QMNAME ? c->qmName : c->locationName;
            out->text = s.c_str();
            out->length =
                static_cast<uint16_t>(s.size() > FILTER_STRING_MAX ? FILTER_STRING_MAX : s.size());
        } else {
            out->number = *FiltvSystemWord(c, name.system);
        }
        return;
    default:
        return;
    }
}

// Assignment: the target is the left operand.
void FiltvAssign(const FilterValue& target, const FilterValue& source, FilterValue* result,
                 const FilterProgram* p, FilterContext* c) {
    if (!target.name) {
        *result = target;
        return;
    }
    const FilterName& name = *target.name;
    FilterBinding* b = target.binding;
    bool hasTarget = b && (name.kind == FILTER_NAME_SYSTEM ||
                           (name.kind == FILTER_NAME_VARIABLE && b->variable) ||
                           (name.kind == FILTER_NAME_FIELD && b->cell.set && c->entry));
    if (!hasTarget) {
        FilterSetInteger(result, 0);
        return;
    }
    if (name.kind == FILTER_NAME_SYSTEM) {
        int32_t* word = FiltvSystemWord(c, name.system);
        if (word && source.set) *word = FilterOperandValue(source);
    } else if (name.kind == FILTER_NAME_VARIABLE) {
        FilterUserVariable* v = b->variable;
        if (name.type == FILTER_STRING) {
            v->length = 0;
            v->text[0] = 0;
            v->set = true;
            if (!source.set) {
                FilterSetInteger(result, 0);
                return;
            }
            std::string s = FilterValueTextSix(source);
            if (s.size() > static_cast<size_t>(FILTER_STRING_MAX)) s.resize(FILTER_STRING_MAX);
            memcpy(v->text, s.data(), s.size());
            v->text[s.size()] = 0;
            v->length = static_cast<uint16_t>(s.size());
        } else {
            if (!source.set) {
                FilterSetInteger(result, 0);
                return;
            }
            if (name.type == FILTER_REAL)
                v->real = source.type == FILTER_REAL     ? source.real
                          : source.type == FILTER_STRING ? source.length
                                                         : source.number;
            else
                v->number = FilterOperandValue(source);
            v->set = true;
        }
    } else {
        if (!source.set) {
            FilterSetInteger(result, 0);
            return;
        }
        if (name.type == FILTER_STRING) {
            std::string s = FilterValueTextSix(source);
            c->entry->AssignCell(name.field, 0, s.data(), static_cast<int>(s.size()));
        } else {
            c->entry->AssignCell(name.field, FilterOperandValue(source), nullptr, 0);
        }
        // Every name of that field sees the new value.
        for (size_t i = 0; i < p->names.size() && i < c->bindings.size(); i++) {
            const FilterName& other = p->names[i];
            if (other.kind != FILTER_NAME_FIELD || other.field.paramId != name.field.paramId)
                continue;
            if (!c->entry->Cell(other.field, &c->bindings[i].cell))
                c->bindings[i].cell = FilterCell();
        }
    }
    FiltvReadName(c, p, static_cast<uint32_t>(&name - p->names.data()), result);
}

uint32_t FiltvEval(FilterContext* c, const FilterProgram* p, uint32_t i, FilterValue* out,
                   bool target = false);

// Kept out of line: its argument slots would otherwise swell every evaluation frame.
#if defined(__GNUC__)
#define FILTV_OUT_OF_LINE __attribute__((noinline))
#else
#define FILTV_OUT_OF_LINE
#endif

FILTV_OUT_OF_LINE void FiltvCall(FilterContext* c, const FilterProgram* p, uint32_t i,
                                 FilterValue* out) {
    const FilterNode& n = p->nodes[i];
    const FilterFunction& f = FilterFunctionTable[n.b];
    // Only as many argument slots as the call has are made.
    alignas(FilterValue) unsigned char storage[FILTER_CALL_ARGS * sizeof(FilterValue)];
    FilterValue* args = reinterpret_cast<FilterValue*>(storage);
    int count = static_cast<int>(n.a);
    if (count > FILTER_CALL_ARGS) count = FILTER_CALL_ARGS;
    uint32_t j = i + 1;
    bool unset = false;
    for (int k = 0; k < count; k++) {
        new (&args[k]) FilterValue();
        j = FiltvEval(c, p, j, &args[k]);
        unset = unset || !args[k].set;
    }
    if (unset && !f.handlesUnset) {
        if (f.skipYieldsOne)
            FilterSetInteger(out, 1);
        else
            FilterSetUnset(out);
        return;
    }
    FilterSetInteger(out, 1);
    f.handler(c, n, args, count, out);
}

// The integer value of a leaf (an integer constant or a bound integer name); false for any
// other node.
inline bool FiltvLeafInteger(const FilterContext* c, const FilterProgram* p, const FilterNode& n,
                             int32_t* value, bool* set) {
    (void)p;
    if (n.cls == FILTER_CLASS_CONSTANT) {
        if (n.type != FILTER_INTEGER) return false;
        *value = n.number;
        *set = true;
        return true;
    }
    if (n.cls != FILTER_CLASS_NAME || (n.type & 7) != FILTER_INTEGER) return false;
    const FilterBinding& b = c->bindings.data()[n.a]; // sized to the names by the caller
    switch (n.b) {
    case FILTER_NAME_FIELD:
        *value = b.cell.number;
        *set = b.cell.set;
        return true;
    case FILTER_NAME_VARIABLE:
        if (!b.variable) return false;
        *value = b.variable->number;
        *set = b.variable->set;
        return true;
    default:
        return false;
    }
}

// The text of a leaf (a string constant or a bound string field); false for any other node.
inline bool FiltvLeafText(const FilterContext* c, const FilterProgram* p, const FilterNode& n,
                          const char** text, int* length, bool* set) {
    if (n.cls == FILTER_CLASS_CONSTANT) {
        if (n.type != FILTER_STRING) return false;
        *text = p->pool.data() + n.a;
        *length = static_cast<int>(n.b);
        *set = true;
        return true;
    }
    if (n.cls != FILTER_CLASS_NAME || (n.type & 7) != FILTER_STRING || n.b != FILTER_NAME_FIELD)
        return false;
    const FilterCell& cell = c->bindings.data()[n.a].cell;
    *text = cell.text ? cell.text : "";
    *length = cell.length;
    *set = cell.set;
    return true;
}

bool FiltvInteger(const FilterContext* c, const FilterProgram* p, uint32_t i, int32_t* value,
                  bool* set);

// An operand of the integer path: a leaf read in place, or a subtree that yields an integer.
inline bool FiltvIntegerOperand(const FilterContext* c, const FilterProgram* p, uint32_t i,
                                int32_t* value, bool* set) {
    const FilterNode& n = p->nodes[i];
    if (n.size == 1) return FiltvLeafInteger(c, p, n, value, set);
    return n.result == FILTER_RESULT_INTEGER && FiltvInteger(c, p, i, value, set);
}

// A subtree that always yields an integer (integer constants and names, the operators on them,
// comparisons of string leaves, max and min) worked out without evaluation slots, with the
// same meaning as the general path. False, before anything is evaluated that could act, when
// the subtree holds anything else: the general path then evaluates it.
bool FiltvInteger(const FilterContext* c, const FilterProgram* p, uint32_t i, int32_t* value,
                  bool* set) {
    const FilterNode& n = p->nodes[i];
    if (n.result != FILTER_RESULT_INTEGER) return false;
    if (n.cls == FILTER_CLASS_CONSTANT || n.cls == FILTER_CLASS_NAME)
        return FiltvLeafInteger(c, p, n, value, set);
    if (n.cls == FILTER_CLASS_UNARY) {
        int32_t v = 0;
        bool s = false;
        if (!FiltvIntegerOperand(c, p, i + 1, &v, &s)) return false;
        *set = true;
        *value = !s                           ? 0
                 : n.op == FilterOp('-', '-') ? FilterWrap(-int64_t(v))
                 : n.op == FilterOp('+', '+') ? v
                                              : v == 0;
        return true;
    }
    if (n.op == 0) { // max or min of two integers, the last argument first
        int32_t last = 0, first = 0;
        bool lastSet = false, firstSet = false;
        if (n.a != 2 || !FiltvIntegerOperand(c, p, i + 1, &last, &lastSet) ||
            !FiltvIntegerOperand(c, p, i + 1 + p->nodes[i + 1].size, &first, &firstSet))
            return false;
        *set = lastSet && firstSet; // an unset argument skips the call: the result is unset
        *value = !*set                     ? 0
                 : n.code == FILTER_OP_MAX ? (first > last ? first : last)
                                           : (first < last ? first : last);
        return true;
    }
    const FilterNode& r = p->nodes[i + 1];
    const FilterNode& l = p->nodes[i + 1 + r.size];
    int32_t right = 0, left = 0;
    bool rightSet = false, leftSet = false;
    if (r.result == FILTER_RESULT_STRING || l.result == FILTER_RESULT_STRING) {
        // Two string leaves compared: no operand is handed on, so unset gives unset.
        const char *lt = nullptr, *rt = nullptr;
        int ln = 0, rn = 0;
        if (!FiltvLeafText(c, p, r, &rt, &rn, &rightSet) ||
            !FiltvLeafText(c, p, l, &lt, &ln, &leftSet))
            return false;
        FilterValue result;
        *set = leftSet && rightSet && FiltvText(lt, ln, n.op, rt, rn, &result) &&
               result.type == FILTER_INTEGER;
        *value = *set ? result.number : 0;
        return true;
    }
    if (!FiltvIntegerOperand(c, p, i + 1, &right, &rightSet)) return false;
    if (!FiltvIntegerOperand(c, p, i + 1 + r.size, &left, &leftSet)) return false;
    if (!leftSet || !rightSet) {
        bool passes = n.code == FILTER_OP_ADD || n.code == FILTER_OP_SUB || n.code == FILTER_OP_OR;
        *set = leftSet != rightSet && passes;
        *value = *set ? (leftSet ? left : right) : 0;
        return true;
    }
    *set = FilterIntegerCode(left, n.code, right, value);
    if (!*set) *value = 0;
    return true;
}

FILTV_OUT_OF_LINE void FiltvUnary(FilterContext* c, const FilterProgram* p, uint32_t i,
                                  FilterValue* out, bool target) {
    const FilterNode& n = p->nodes[i];
    FilterValue operand;
    int32_t number = 0;
    bool set = false, truth = false;
    if (n.op == FilterOp(' ', '?') && !c->plainEvaluation && p->truthCode.size() > i + 1 &&
        p->truthCode[i + 1] && FilterRunCode(c, p, p->truthCode[i + 1] - 1, &number, &set)) {
        truth = set && number != 0;
    } else {
        FiltvEval(c, p, i + 1, &operand);
        if (n.op != FilterOp(' ', '?')) {
            FilterEvalUnary(operand, n.op, out);
            return;
        }
        truth = FilterOperandValue(operand) != 0;
    }
    uint32_t part = truth ? n.a : n.b;
    if (part)
        FiltvEval(c, p, i + part, out, target);
    else
        FilterSetInteger(out, truth ? 1 : 0);
}

uint32_t FiltvEval(FilterContext* c, const FilterProgram* p, uint32_t i, FilterValue* out,
                   bool target) {
    const FilterNode& n = p->nodes[i];
    // An operand whose name counts (an assignment's target, the left of a string) keeps the
    // general path, down through everything that can hand a name on as its result (+, - and |
    // with an unset operand, an if's part, a block's last statement).
    int32_t number = 0;
    bool set = false;
    if (!target && n.result == FILTER_RESULT_INTEGER && !c->plainEvaluation &&
        (n.cls & (FILTER_CLASS_OPERATOR | FILTER_CLASS_UNARY)) &&
        ((p->valueCode.size() > i && p->valueCode[i] &&
          FilterRunCode(c, p, p->valueCode[i] - 1, &number, &set)) ||
         FiltvInteger(c, p, i, &number, &set))) {
        FilterSetInteger(out, number);
        out->set = set;
        return i + n.size;
    }
    switch (n.cls) {
    case FILTER_CLASS_CONSTANT:
        if (n.type == FILTER_STRING) {
            FilterSetInteger(out, 0);
            out->type = FILTER_STRING;
            out->text = p->pool.data() + n.a;
            out->length = static_cast<uint16_t>(n.b);
        } else if (n.type == FILTER_REAL) {
            FilterSetReal(out, n.real);
        } else {
            FilterSetInteger(out, n.number);
        }
        break;
    case FILTER_CLASS_NAME:
        FiltvReadName(c, p, n.a, out);
        break;
    case FILTER_CLASS_UNARY:
        FiltvUnary(c, p, i, out, target);
        break;
    default:
        if (n.op == FilterOp(' ', ';')) {
            uint32_t j = i + 1;
            for (uint32_t k = 0; k < n.a; k++)
                j = FiltvEval(c, p, j, out, target && k + 1 == n.a);
        } else if (n.op == 0) {
            FiltvCall(c, p, i, out);
        } else {
            FilterValue right, left;
            bool passes = target && (n.code == FILTER_OP_ADD || n.code == FILTER_OP_SUB ||
                                     n.code == FILTER_OP_OR);
            uint32_t j = FiltvEval(c, p, i + 1, &right, passes);
            // The left operand stays the name it is also where a string on the right lets a
            // field of named values compare by its label.
            bool keepName = passes || n.op == kOpAssign || right.type == FILTER_STRING;
            FiltvEval(c, p, j, &left, keepName);
            if (n.op == kOpAssign)
                FiltvAssign(left, right, out, p, c);
            else if (!FilterEvalBinary(right, n.op, left, out, p, c))
                FilterSetUnset(out);
        }
        break;
    }
    return i + n.size;
}

FilterUserVariable* FiltvVariable(FilterContext* c, const FilterName& name,
                                  const std::string& object) {
    std::string key;
    for (size_t i = 0; i < name.text.size(); i++) {
        if (name.perObject && name.text.compare(i, 2, "%o") == 0) {
            key += object;
            i++;
        } else {
            key += name.text[i];
        }
    }
    FilterUserVariable& v = c->variables[key];
    v.type = name.type;
    return &v;
}

} // namespace

void FilterEvalUnary(const FilterValue& v, uint16_t op, FilterValue* r) {
    if (!v.set) {
        FilterSetInteger(r, 0);
        return;
    }
    bool negate = op == FilterOp('-', '-'), plain = op == FilterOp('+', '+');
    switch (v.type) {
    case FILTER_STRING:
        FilterSetInteger(r, negate ? -v.length : plain ? v.length : v.length == 0);
        return;
    case FILTER_REAL:
        FilterSetReal(r, negate ? -v.real : plain ? v.real : (v.real == 0 ? 1.0 : 0.0));
        return;
    default:
        FilterSetInteger(r, negate  ? FilterWrap(-int64_t(v.number))
                            : plain ? v.number
                                    : v.number == 0);
        return;
    }
}

bool FilterEvalBinary(const FilterValue& right, uint16_t op, const FilterValue& left,
                      FilterValue* r, const FilterProgram* program, FilterContext* context) {
    (void)context;
    if (!left.set || !right.set) {
        bool passes =
            op == FilterOp(' ', '+') || op == FilterOp(' ', '-') || op == FilterOp(' ', '|');
        if (left.set != right.set && passes) {
            *r = left.set ? left : right;
            return true;
        }
        FilterSetUnset(r);
        return true;
    }
    uint8_t lt = left.type, rt = right.type;
    if (lt == FILTER_INTEGER && rt == FILTER_INTEGER)
        return FiltvInteger(left.number, op, right.number, r);
    if (lt == FILTER_STRING && rt == FILTER_STRING)
        return FiltvText(left.text, left.length, op, right.text, right.length, r);
    if (lt == FILTER_STRING && rt == FILTER_INTEGER)
        return FiltvInteger(left.length, op, right.number, r);
    if (lt == FILTER_INTEGER && rt == FILTER_STRING) {
        // A field of named values is compared by the label of its value.
        if (left.name && left.name->kind == FILTER_NAME_FIELD && program && program->fields) {
            const char* label = program->fields->LabelOf(left.name->field, left.number);
            if (label)
                return FiltvText(label, static_cast<int>(strlen(label)), op, right.text,
                                 right.length, r);
        }
        return FiltvInteger(left.number, op, right.length, r);
    }
    double a = lt == FILTER_REAL ? left.real : lt == FILTER_STRING ? left.length : left.number;
    double b = rt == FILTER_REAL ? right.real : rt == FILTER_STRING ? right.length : right.number;
    return FiltvReal(a, op, b, r);
}

namespace {

// Where the program's fields go as an entry is bound: the cells of their names' bindings.
void FiltvPlaceCells(FilterContext* c, const FilterProgram* p) {
    c->boundCells.clear();
    if (!p || c->bindings.size() != p->names.size()) return;
    for (uint32_t at : p->boundFieldAt)
        c->boundCells.push_back(&c->bindings[p->entryNames[at]].cell);
}

} // namespace

void FilterResetContext(FilterContext* c, const FilterProgram* program, int selectionMode) {
    c->first = 1;
    c->last = c->index = c->items = c->rescan = c->scan = 0;
    c->time =
        static_cast<int32_t>(c->sink ? c->sink->Now() : static_cast<int64_t>(::time(nullptr)));
    c->program = program;
    c->selectionMode = selectionMode;
    c->bindings.assign(program ? program->names.size() : 0, FilterBinding());
    FiltvPlaceCells(c, program);
    if (!program) return;
    for (size_t i = 0; i < program->names.size(); i++) {
        const FilterName& name = program->names[i];
        if (name.kind == FILTER_NAME_VARIABLE && !name.perObject)
            c->bindings[i].variable = FiltvVariable(c, name, "");
    }
}

bool FilterEntry::CellsOf(const FilterField* const* fields, size_t n, FilterCell* const* cells,
                          size_t* missing) {
    for (size_t k = 0; k < n; k++) {
        *cells[k] = FilterCell();
        if (!Cell(*fields[k], cells[k])) {
            *missing = k;
            return false;
        }
    }
    return true;
}

bool FilterEntry::Bind(const FilterField* const* fields, size_t n, FilterCell* const* cells,
                       size_t* missing) {
    ClearCellMarks();
    ClearFlags(FILTER_ENTRY_FLASH | FILTER_ENTRY_FLASH_CELL);
    return CellsOf(fields, n, cells, missing);
}

int FilterBindEntry(FilterContext* c, std::string* error) {
    const FilterProgram* p = c->program;
    if (!p) return 0;
    if (c->bindings.size() != p->names.size()) FilterResetContext(c, p, c->selectionMode);
    FilterEntry* entry = c->entry;
    // The fields first, in one call to the entry, straight into their bindings; the names
    // before a field it has no column for are bound as when they were bound one by one, the
    // rest not.
    size_t fields = p->boundFields.size(), missing = fields;
    if (c->boundCells.size() != fields) FiltvPlaceCells(c, p);
    if (entry && !entry->Bind(p->boundFields.data(), fields, c->boundCells.data(), &missing)) {
        if (missing >= fields) missing = 0;
    } else {
        missing = fields;
        if (!entry)
            for (FilterCell* cell : c->boundCells)
                *cell = FilterCell();
    }
    // Fields alone: no variable of the object to bind.
    if (missing == fields && fields == p->entryNames.size()) return 0;
    size_t stop = missing < fields ? p->boundFieldAt[missing] : p->entryNames.size();
    std::string object;
    bool objectRead = false;
    for (size_t at = 0; at < p->entryNames.size(); at++) {
        uint32_t i = p->entryNames[at];
        const FilterName& name = p->names[i];
        FilterBinding& b = c->bindings[i];
        if (at == stop) {
            if (error) *error = "Variable " + name.text + " not found.";
            return 1;
        }
        if (name.kind == FILTER_NAME_FIELD) {
            continue; // bound above
        } else if (name.kind == FILTER_NAME_VARIABLE && name.perObject) {
            if (!objectRead && entry) object = entry->ObjectName();
            objectRead = true;
            b.variable = FiltvVariable(c, name, object);
        }
    }
    return 0;
}

namespace {

// The whole program through the evaluation slots: kept apart, so that the code's path has no
// slot to make.
FILTV_OUT_OF_LINE int32_t FiltvEvaluateWhole(FilterContext* c, const FilterProgram* program) {
    FilterValue value;
    FiltvEval(c, program, 0, &value);
    return FilterOperandValue(value);
}

} // namespace

int FilterEvaluate(const FilterProgram* program, FilterContext* c, int32_t* result) {
    if (!program || program->nodes.empty()) {
        *result = 1;
        return 0;
    }
    if (c->program != program || c->bindings.size() != program->names.size())
        FilterResetContext(c, program, c->selectionMode);
    // Where the whole filter is an & of integer subtrees only its truth counts; most entries are
    // decided by the comparisons of fields it begins with, if it does.
    int32_t number = 0;
    bool set = false;
    uint32_t start = program->truthCode.empty() ? 0 : program->truthCode[0];
    if (!c->plainEvaluation && program->leadRun) {
        const FilterStep& run = program->steps[program->leadRun - 1];
        if (FilterRunDecides(program, c->bindings.data(), run)) {
            *result = run.exit == FILTER_STEP_JUMP_TRUE;
            return 0;
        }
        start = program->leadRun + run.run; // the code after the run, plus one
    }
    if (!c->plainEvaluation && start && FilterRunCode(c, program, start - 1, &number, &set)) {
        *result = set ? number : 0;
        return 0;
    }
    *result = FiltvEvaluateWhole(c, program);
    return 0;
}

void CloseFilterFiles(FilterContext* c) {
    for (FilterFileSlot& slot : c->files) {
        if (slot.file) fclose(static_cast<FILE*>(slot.file));
        slot.file = nullptr;
        slot.name.clear();
    }
}

FilterContext::~FilterContext() {
    CloseFilterFiles(this);
}

int64_t FilterSink::Now() {
    return static_cast<int64_t>(::time(nullptr));
}

std::string FilterDumpProgram(const FilterProgram* p, const char* caller) {
    std::string out;
    char line[600];
    if (!p) return out;
    snprintf(line, sizeof(line), "Stack - %s @ %p : S(%d) A(%d) U(%d)\n", caller,
             static_cast<const void*>(p), static_cast<int>(p->nodes.size() * 12), 0,
             static_cast<int>(p->nodes.size() * 12));
    out += line;
    for (size_t i = 0; i < p->nodes.size(); i++) {
        const FilterNode& n = p->nodes[i];
        const char* cls = n.cls == FILTER_CLASS_OPERATOR   ? "Oper. :"
                          : n.cls == FILTER_CLASS_UNARY    ? "UnOp. :"
                          : n.cls == FILTER_CLASS_NAME     ? "Var.  :"
                          : n.cls == FILTER_CLASS_CONSTANT ? "Const :"
                                                           : "Unknwn:";
        uint8_t t = n.type & 0x7;
        const char* type = t == 0   ? "Not Set :"
                           : t == 1 ? "String  :"
                           : t == 2 ? "Integer :"
                           : t == 4 ? "Real    :"
                           : t == 6 ? "Real/Int:"
                                    : "Unknown :";
        std::string value;
        char buf[300];
        if (n.cls == FILTER_CLASS_NAME) {
            value = "'" + p->names[n.a].text + "'";
        } else if (n.cls == FILTER_CLASS_CONSTANT) {
            if (n.type == FILTER_STRING)
                snprintf(buf, sizeof(buf), "'%.*s'", static_cast<int>(n.b), p->pool.data() + n.a);
            else if (n.type == FILTER_REAL)
                snprintf(buf, sizeof(buf), "%lf", n.real);
            else
                snprintf(buf, sizeof(buf), "%ld", static_cast<long>(n.number));
            value = buf;
        } else if (n.op == FilterOp(' ', '?')) {
            snprintf(buf, sizeof(buf), " IF S(%3u) T(%3u) F(%3u)", n.size, n.a, n.b);
            value = buf;
        } else if (n.op == 0) {
            value = std::string("'") + FilterFunctionTable[n.b].name + "'";
        } else {
            char op[3] = {static_cast<char>(n.op & 0xFF), static_cast<char>(n.op >> 8), 0};
            value = std::string("'") + op + "'";
        }
        snprintf(line, sizeof(line), "  %3d%3d:%s0x%1X:%s%s\n", static_cast<int>(i),
                 static_cast<int>(n.size), cls, n.cls >> 4, type, value.c_str());
        out += line;
    }
    return out;
}
