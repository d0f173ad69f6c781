// Compiled code of the integer subtrees of a filter: what a list update evaluates for every
// entry (comparisons of fields with constants, joined by & and |) runs as a short list of
// steps, each an operator with its operands read in place, over a small value stack. Such a
// subtree acts on nothing, so where only its truth counts (the whole filter, an if's
// condition) & and | stop at the first operand that decides; the values it gives are those of
// the general evaluator.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "filtint.h"

namespace {

// An integer leaf read in place: an integer constant, or an integer field or user variable.
bool FiltcIntegerLeaf(const FilterNode& n) {
    if (n.cls == FILTER_CLASS_CONSTANT) return n.type == FILTER_INTEGER;
    return n.cls == FILTER_CLASS_NAME && (n.type & 7) == FILTER_INTEGER &&
           (n.b == FILTER_NAME_FIELD || n.b == FILTER_NAME_VARIABLE);
}

// A text leaf read in place: a constant text or a text field.
bool FiltcTextLeaf(const FilterNode& n) {
    if (n.cls == FILTER_CLASS_CONSTANT) return n.type == FILTER_STRING;
    return n.cls == FILTER_CLASS_NAME && (n.type & 7) == FILTER_STRING && n.b == FILTER_NAME_FIELD;
}

bool FiltcTextOperands(const FilterProgram* p, uint32_t i) {
    const FilterNode& r = p->nodes[i + 1];
    const FilterNode& l = p->nodes[i + 1 + r.size];
    return r.result == FILTER_RESULT_STRING || l.result == FILTER_RESULT_STRING;
}

// A comparison of integers as the outcomes it holds true (FILTER_LESS, _EQUAL, _GREATER);
// 0 for another operator.
uint8_t FiltcOutcomes(uint8_t code) {
    switch (code) {
    case FILTER_OP_LT:
        return FILTER_LESS;
    case FILTER_OP_GT:
        return FILTER_GREATER;
    case FILTER_OP_LE:
        return FILTER_LESS | FILTER_EQUAL;
    case FILTER_OP_GE:
        return FILTER_GREATER | FILTER_EQUAL;
    case FILTER_OP_EQ:
    case FILTER_OP_MATCH:
        return FILTER_EQUAL;
    case FILTER_OP_NE:
        return FILTER_LESS | FILTER_GREATER;
    default:
        return 0;
    }
}

// Whether a comparison holds: its outcome's bit.
inline int32_t FiltcCompare(int32_t l, uint8_t outcomes, int32_t r) {
    return (outcomes >> ((l > r) - (l < r) + 1)) & 1;
}

// A comparison of a run in the form the run works it out in: a field against a constant as the
// range of numbers it holds for (one range, or the numbers outside one), a field against a
// field as its outcomes.
FilterCompare FiltcRunCompare(const FilterStep& step) {
    FilterCompare c;
    c.left = static_cast<uint32_t>(step.left);
    if (step.rightFrom == FILTER_FROM_FIELD) {
        c.right = static_cast<uint32_t>(step.right);
        c.outcomes = step.code;
        return c;
    }
    const int64_t least = INT32_MIN, most = INT32_MAX, x = step.right;
    bool less = step.code & FILTER_LESS, equal = step.code & FILTER_EQUAL,
         greater = step.code & FILTER_GREATER;
    int64_t low = less ? least : equal ? x : x + 1;
    int64_t high = greater ? most : equal ? x : x - 1;
    if (less && greater && !equal) { // every number but the constant
        low = high = x;
        c.outside = 1;
    } else if (low > high) { // none: outside every number
        low = least;
        high = most;
        c.outside = 1;
    }
    c.low = static_cast<uint32_t>(low);
    c.span = static_cast<uint32_t>(high - low);
    return c;
}

struct FiltcCompiler {
    FilterProgram* p;
    std::vector<uint8_t> compiled; // per node: its subtree compiles
    int depth = 0, deepest = 0;

    // Which subtrees compile: those whose every node the code has a step for.
    void Mark() {
        const std::vector<FilterNode>& nodes = p->nodes;
        compiled.assign(nodes.size(), 0);
        for (size_t k = nodes.size(); k-- > 0;) {
            const FilterNode& n = nodes[k];
            uint32_t i = static_cast<uint32_t>(k);
            if (n.result != FILTER_RESULT_INTEGER) continue;
            bool ok = false;
            if (n.cls == FILTER_CLASS_CONSTANT || n.cls == FILTER_CLASS_NAME) {
                ok = FiltcIntegerLeaf(n);
            } else if (n.cls == FILTER_CLASS_UNARY) {
                ok = n.op != FilterOp(' ', '?') && compiled[i + 1];
            } else if (n.cls == FILTER_CLASS_OPERATOR && n.op != FilterOp(' ', ';')) {
                const FilterNode& r = nodes[i + 1];
                uint32_t left = i + 1 + r.size;
                if (n.op == 0)
                    ok = n.a == 2 && compiled[i + 1] && compiled[left];
                else if (FiltcTextOperands(p, i))
                    ok = FiltcTextLeaf(r) && FiltcTextLeaf(nodes[left]);
                else
                    ok = compiled[i + 1] && compiled[left];
            }
            compiled[i] = ok;
        }
    }

    uint32_t Emit(const FilterStep& step) {
        p->steps.push_back(step);
        return static_cast<uint32_t>(p->steps.size() - 1);
    }
    void Push() {
        if (++depth > deepest) deepest = depth;
    }

    // Where an integer operand comes from: read in place, or the code's value on the stack.
    void Operand(uint32_t i, uint8_t* from, int32_t* x) {
        const FilterNode& n = p->nodes[i];
        if (n.size == 1 && FiltcIntegerLeaf(n)) {
            *from = n.cls == FILTER_CLASS_CONSTANT ? FILTER_FROM_CONSTANT
                    : n.b == FILTER_NAME_FIELD     ? FILTER_FROM_FIELD
                                                   : FILTER_FROM_VARIABLE;
            *x = n.cls == FILTER_CLASS_CONSTANT ? n.number : static_cast<int32_t>(n.a);
        } else {
            *from = FILTER_FROM_STACK;
        }
    }

    void TextOperand(uint32_t i, uint8_t* from, int32_t* x, uint16_t* length) {
        const FilterNode& n = p->nodes[i];
        *from = n.cls == FILTER_CLASS_CONSTANT ? FILTER_FROM_TEXT : FILTER_FROM_TEXT_FIELD;
        *x = static_cast<int32_t>(n.a);
        *length = n.cls == FILTER_CLASS_CONSTANT ? static_cast<uint16_t>(n.b) : 0;
    }

    // Two integer operands: those on the stack are worked out first, the larger one before
    // the other so that long chains hold few values.
    void Operands(uint32_t left, uint32_t right, FilterStep* step) {
        Operand(left, &step->leftFrom, &step->left);
        Operand(right, &step->rightFrom, &step->right);
        bool leftStacked = step->leftFrom == FILTER_FROM_STACK;
        bool rightStacked = step->rightFrom == FILTER_FROM_STACK;
        step->rightOnTop =
            leftStacked && rightStacked && p->nodes[left].size > p->nodes[right].size;
        if (step->rightOnTop) {
            Value(left);
            Value(right);
        } else {
            if (rightStacked) Value(right);
            if (leftStacked) Value(left);
        }
        depth -= leftStacked + rightStacked;
    }

    // Code that leaves the node's value on the stack.
    void Value(uint32_t i) {
        const FilterNode& n = p->nodes[i];
        FilterStep step;
        if (n.size == 1) {
            step.kind = FILTER_STEP_PUSH;
            Operand(i, &step.rightFrom, &step.right);
        } else if (n.cls == FILTER_CLASS_UNARY) {
            step.kind = FILTER_STEP_UNARY;
            step.code = n.op == FilterOp('-', '-')   ? FILTER_UNARY_NEGATE
                        : n.op == FilterOp('+', '+') ? FILTER_UNARY_PLUS
                                                     : FILTER_UNARY_NOT;
            Operand(i + 1, &step.rightFrom, &step.right);
            if (step.rightFrom == FILTER_FROM_STACK) {
                Value(i + 1);
                depth--;
            }
        } else {
            uint32_t right = i + 1, left = i + 1 + p->nodes[right].size;
            step.code = n.code;
            if (n.op == 0) {
                step.kind = n.code == FILTER_OP_MAX ? FILTER_STEP_MAX : FILTER_STEP_MIN;
                Operands(left, right, &step);
            } else if (FiltcTextOperands(p, i)) {
                step.kind = FILTER_STEP_TEXT;
                TextOperand(left, &step.leftFrom, &step.left, &step.leftLength);
                TextOperand(right, &step.rightFrom, &step.right, &step.rightLength);
                if (n.code == FILTER_OP_MATCH && step.rightFrom == FILTER_FROM_TEXT) {
                    // A constant pattern's form is found once, not at every match.
                    int start = 0, length = 0;
                    step.wild = FilterWildFormOf(p->pool.data() + step.right, step.rightLength,
                                                 &start, &length);
                    if (step.wild != FILTER_WILD_GENERAL) {
                        step.right += start;
                        step.rightLength = static_cast<uint16_t>(length);
                    }
                }
            } else {
                step.kind = FILTER_STEP_BINARY;
                Operands(left, right, &step);
                uint8_t outcomes = FiltcOutcomes(n.code);
                if (outcomes) {
                    step.code = outcomes;
                    bool fields = step.leftFrom == FILTER_FROM_FIELD &&
                                  (step.rightFrom == FILTER_FROM_CONSTANT ||
                                   step.rightFrom == FILTER_FROM_FIELD);
                    step.kind = fields ? FILTER_STEP_COMPARE_FIELD : FILTER_STEP_COMPARE;
                }
            }
        }
        Emit(step);
        Push();
    }

    // Code that leaves a value as true as the node's: & and | of integers stop at the right
    // operand where it decides.
    bool Logic(uint32_t i) const {
        const FilterNode& n = p->nodes[i];
        return n.cls == FILTER_CLASS_OPERATOR && n.op != 0 &&
               (n.code == FILTER_OP_AND || n.code == FILTER_OP_OR) && !FiltcTextOperands(p, i);
    }

    // The operands of a chain of & (or of |) as written, left to right.
    void Chain(uint32_t i, uint8_t code, std::vector<uint32_t>* operands) const {
        const FilterNode& n = p->nodes[i];
        if (!Logic(i) || n.code != code) {
            operands->push_back(i);
            return;
        }
        uint32_t right = i + 1, left = i + 1 + p->nodes[right].size;
        Chain(left, code, operands);
        Chain(right, code, operands);
    }

    // Whether a node is a comparison of an integer field with a constant or another field, the
    // step the code works out a run of without a branch on each.
    bool FieldComparison(uint32_t i) const {
        const FilterNode& n = p->nodes[i];
        if (n.cls != FILTER_CLASS_OPERATOR || n.op == 0 || n.op == FilterOp(' ', ';') ||
            !FiltcOutcomes(n.code) || FiltcTextOperands(p, i))
            return false;
        const FilterNode& r = p->nodes[i + 1];
        const FilterNode& l = p->nodes[i + 1 + r.size];
        auto field = [](const FilterNode& x) {
            return x.size == 1 && FiltcIntegerLeaf(x) && x.cls == FILTER_CLASS_NAME &&
                   x.b == FILTER_NAME_FIELD;
        };
        return field(l) && (field(r) || (r.size == 1 && r.cls == FILTER_CLASS_CONSTANT &&
                                         FiltcIntegerLeaf(r)));
    }

    // Where only the truth of a chain of & (or |) counts, each operand but the last is tested
    // as it is worked out, and the first that decides ends the chain. Nothing in the chain acts,
    // so the operands may come in any order: the comparisons of fields first, as written (the
    // cheapest, and a run of them is one step of the code), then the others as written.
    void Truth(uint32_t i) {
        const FilterNode& n = p->nodes[i];
        if (!Logic(i)) {
            Value(i);
            return;
        }
        uint8_t kind = n.code == FILTER_OP_AND ? FILTER_STEP_JUMP_FALSE : FILTER_STEP_JUMP_TRUE;
        std::vector<uint32_t> operands;
        Chain(i, n.code, &operands);
        std::stable_partition(operands.begin(), operands.end(),
                              [this](uint32_t k) { return FieldComparison(k); });
        std::vector<uint32_t> tests;
        for (size_t k = 0; k + 1 < operands.size(); k++) {
            uint32_t o = operands[k];
            if (Logic(o)) {
                Truth(o);
                FilterStep jump;
                jump.kind = kind;
                tests.push_back(Emit(jump));
            } else {
                // No jump lands after a plain value: its step tests the value itself.
                Value(o);
                tests.push_back(static_cast<uint32_t>(p->steps.size() - 1));
                p->steps[tests.back()].exit = kind;
            }
            depth--;
        }
        Truth(operands.back());
        for (uint32_t at : tests)
            p->steps[at].jump = static_cast<uint32_t>(p->steps.size());
    }

    // The code of one node, ended; 0 when it would hold too many values at once.
    uint32_t Code(uint32_t i, bool truth) {
        size_t start = p->steps.size();
        depth = deepest = 0;
        if (truth)
            Truth(i);
        else
            Value(i);
        FilterStep end;
        end.code = truth; // the truth, 1 or 0
        Emit(end);
        if (deepest > FILTER_CODE_STACK) {
            p->steps.resize(start);
            return 0;
        }
        return static_cast<uint32_t>(start + 1);
    }
};

inline bool FiltcInteger(uint8_t from, int32_t x, const FilterBinding* b, const int32_t* values,
                         const bool* sets, int* top, int32_t* value, bool* set) {
    switch (from) {
    case FILTER_FROM_STACK:
        --*top;
        *value = values[*top];
        *set = sets[*top];
        return true;
    case FILTER_FROM_CONSTANT:
        *value = x;
        *set = true;
        return true;
    case FILTER_FROM_FIELD:
        *value = b[x].cell.number;
        *set = b[x].cell.set;
        return true;
    default: {
        const FilterUserVariable* v = b[x].variable;
        if (!v) return false;
        *value = v->number;
        *set = v->set;
        return true;
    }
    }
}

inline void FiltcText(const FilterProgram* p, const FilterBinding* b, uint8_t from, int32_t x,
                      uint16_t length, const char** text, int* textLength, bool* set) {
    if (from == FILTER_FROM_TEXT) {
        *text = p->pool.data() + x;
        *textLength = length;
        *set = true;
        return;
    }
    const FilterCell& cell = b[x].cell;
    *text = cell.text ? cell.text : "";
    *textLength = cell.length;
    *set = cell.set;
}

// A field against a constant or a field: no operand is handed on, so unset gives unset.
inline void FiltcCompareField(const FilterBinding* b, const FilterStep& s, int32_t* value,
                              bool* set) {
    const FilterCell& cell = b[s.left].cell;
    bool fromField = s.rightFrom == FILTER_FROM_FIELD;
    const FilterCell& other = b[fromField ? s.right : s.left].cell;
    *set = cell.set && other.set;
    *value = *set ? FiltcCompare(cell.number, s.code, fromField ? other.number : s.right) : 0;
}

} // namespace

void FilterCompileCode(FilterProgram* p) {
    p->entryNames.clear();
    p->boundFields.clear();
    p->boundFieldAt.clear();
    for (size_t i = 0; i < p->names.size(); i++) {
        const FilterName& name = p->names[i];
        if (name.kind == FILTER_NAME_FIELD) {
            p->boundFields.push_back(&name.field);
            p->boundFieldAt.push_back(static_cast<uint32_t>(p->entryNames.size()));
        }
        if (name.kind == FILTER_NAME_FIELD || (name.kind == FILTER_NAME_VARIABLE && name.perObject))
            p->entryNames.push_back(static_cast<uint32_t>(i));
    }
    p->steps.clear();
    p->valueCode.assign(p->nodes.size(), 0);
    p->truthCode.assign(p->nodes.size(), 0);
    FiltcCompiler compiler{p, {}};
    compiler.Mark();
    const std::vector<FilterNode>& nodes = p->nodes;
    auto operation = [&](uint32_t i) {
        return compiler.compiled[i] &&
               (nodes[i].cls & (FILTER_CLASS_OPERATOR | FILTER_CLASS_UNARY));
    };
    // The whole filter: where it is an & its value is its truth.
    if (!nodes.empty() && operation(0) && nodes[0].op != 0 && nodes[0].code == FILTER_OP_AND)
        p->truthCode[0] = compiler.Code(0, true);
    // Each outermost subtree that compiles; an if's condition.
    uint32_t covered = 0;
    for (uint32_t i = 0; i < nodes.size(); i++) {
        if (nodes[i].op == FilterOp(' ', '?') && nodes[i].cls == FILTER_CLASS_UNARY &&
            operation(i + 1))
            p->truthCode[i + 1] = compiler.Code(i + 1, true);
        if (i < covered || !operation(i)) continue;
        p->valueCode[i] = compiler.Code(i, false);
        covered = i + nodes[i].size;
    }
    // The runs of comparisons of fields each tested with the same jump.
    std::vector<FilterStep>& steps = p->steps;
    for (size_t k = steps.size(); k-- > 0;) {
        FilterStep& s = steps[k];
        if (s.kind != FILTER_STEP_COMPARE_FIELD || !s.exit) continue;
        const FilterStep* next = k + 1 < steps.size() ? &steps[k + 1] : nullptr;
        bool alike = next && next->kind == FILTER_STEP_COMPARE_FIELD && next->exit == s.exit &&
                     next->jump == s.jump && next->run < 0xFFFF;
        s.run = static_cast<uint16_t>(alike ? next->run + 1 : 1);
    }
    p->compares.clear();
    for (size_t k = 0; k < steps.size(); k++) {
        FilterStep& s = steps[k];
        if (s.kind != FILTER_STEP_COMPARE_FIELD || s.run < 2) continue;
        s.compare = static_cast<uint32_t>(p->compares.size() + 1);
        for (int fields = 0; fields < 2; fields++)
            for (size_t j = k; j < k + s.run; j++)
                if ((steps[j].rightFrom == FILTER_FROM_FIELD) == (fields == 1))
                    p->compares.push_back(FiltcRunCompare(steps[j]));
        s.ranges = 0;
        for (size_t j = k; j < k + s.run; j++)
            s.ranges = static_cast<uint16_t>(s.ranges + (steps[j].rightFrom != FILTER_FROM_FIELD));
        k += s.run - 1; // a step inside a run has none: code entering there goes step by step
    }
    // A whole filter whose code begins with such a run, which ends the code where it decides.
    p->leadRun = 0;
    if (!p->truthCode.empty() && p->truthCode[0]) {
        const FilterStep& s = steps[p->truthCode[0] - 1];
        if (s.kind == FILTER_STEP_COMPARE_FIELD && s.compare &&
            steps[s.jump].kind == FILTER_STEP_END)
            p->leadRun = p->truthCode[0];
    }
}

namespace {

// Kept out of line: its value stack would otherwise be set up for every run that decides.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool FiltcRunSteps(const FilterContext* c, const FilterProgram* p, uint32_t at, int32_t* value,
                   bool* set);

// Whether a run of comparisons of fields tested alike decides: it then sends the code on at its
// jump with the truth it jumps with (none acts, so all are worked out, without a branch on each
// outcome).
inline bool FiltcRunDecides(const FilterProgram* p, const FilterBinding* b, const FilterStep* s) {
    const bool jumpTrue = s->exit == FILTER_STEP_JUMP_TRUE;
    if (s->compare) return FilterRunDecides(p, b, *s);
    // Code that goes on inside a run: its comparisons step by step.
    bool decides = false;
    int32_t v = 0;
    bool vs = false;
    for (const FilterStep *t = s, *end = s + s->run; t < end; t++) {
        FiltcCompareField(b, *t, &v, &vs);
        decides |= (vs && v != 0) == jumpTrue;
    }
    return decides;
}

} // namespace

bool FilterRunCode(const FilterContext* c, const FilterProgram* p, uint32_t at, int32_t* value,
                   bool* set) {
    const FilterBinding* b = c->bindings.data();
    const FilterStep* steps = p->steps.data();
    // Code that begins with a run of comparisons, as a filter of them joined by & does: where
    // the run decides and its jump ends the code, that is all there is to work out; where it
    // does not, the code goes on after it (the run leaves no value behind).
    if (steps[at].kind == FILTER_STEP_COMPARE_FIELD && steps[at].run > 1 &&
        steps[steps[at].jump].kind == FILTER_STEP_END) {
        if (FiltcRunDecides(p, b, steps + at)) {
            bool truth = steps[at].exit == FILTER_STEP_JUMP_TRUE;
            *value = truth;
            *set = true;
            return true;
        }
        at += steps[at].run;
    }
    return FiltcRunSteps(c, p, at, value, set);
}

namespace {

// The code step by step.
bool FiltcRunSteps(const FilterContext* c, const FilterProgram* p, uint32_t at, int32_t* value,
                   bool* set) {
    int32_t values[FILTER_CODE_STACK];
    bool sets[FILTER_CODE_STACK];
    int top = 0;
    const FilterBinding* b = c->bindings.data();
    const FilterStep* steps = p->steps.data();
    for (const FilterStep* s = steps + at;; s++) {
        int32_t l = 0, r = 0, v = 0;
        bool ls = false, rs = false, vs = false;
        switch (s->kind) {
        case FILTER_STEP_END:
            *value = values[top - 1];
            *set = sets[top - 1];
            if (s->code) {
                *value = *set && *value != 0;
                *set = true;
            }
            return true;
        case FILTER_STEP_PUSH:
            if (!FiltcInteger(s->rightFrom, s->right, b, values, sets, &top, &v, &vs)) return false;
            break;
        case FILTER_STEP_UNARY:
            if (!FiltcInteger(s->rightFrom, s->right, b, values, sets, &top, &r, &rs)) return false;
            vs = true;
            v = !rs                              ? 0
                : s->code == FILTER_UNARY_NEGATE ? FilterWrap(-int64_t(r))
                : s->code == FILTER_UNARY_PLUS   ? r
                                                 : r == 0;
            break;
        case FILTER_STEP_TEXT: {
            const char *lt = nullptr, *rt = nullptr;
            int ln = 0, rn = 0;
            FiltcText(p, b, s->leftFrom, s->left, s->leftLength, &lt, &ln, &ls);
            FiltcText(p, b, s->rightFrom, s->right, s->rightLength, &rt, &rn, &rs);
            // No operand is handed on here: unset gives unset.
            if (s->code == FILTER_OP_MATCH) {
                vs = ls && rs;
                v = vs && (s->wild ? FilterMatchForm(static_cast<FilterWildForm>(s->wild), lt, ln,
                                                     rt, rn)
                                   : FilterMatchWild(lt, ln, rt, rn));
                break;
            }
            vs = ls && rs && FilterTextInteger(lt, ln, s->code, rt, rn, &v);
            if (!vs) v = 0;
            break;
        }
        case FILTER_STEP_COMPARE_FIELD: {
            // A field against a constant or a field. A run of them joined alike by & or |
            // (each tested with the same jump) is worked out whole, without a branch on each
            // outcome: none acts, and the run goes where any of them that decides would send it.
            if (s->run > 1) {
                const bool jumpTrue = s->exit == FILTER_STEP_JUMP_TRUE;
                if (FiltcRunDecides(p, b, s)) {
                    values[top] = jumpTrue;
                    sets[top] = true;
                    top++;
                    s = steps + s->jump - 1;
                    continue;
                }
                s += s->run - 1; // every value of the run is dropped
                continue;
            }
            FiltcCompareField(b, *s, &v, &vs);
            break;
        }
        case FILTER_STEP_JUMP_FALSE:
        case FILTER_STEP_JUMP_TRUE: {
            bool truth = sets[top - 1] && values[top - 1] != 0;
            if (truth == (s->kind == FILTER_STEP_JUMP_TRUE)) {
                values[top - 1] = truth;
                sets[top - 1] = true;
                s = steps + s->jump - 1;
            } else {
                top--;
            }
            continue;
        }
        default: { // binary operators, comparisons, max and min
            bool ok =
                s->rightOnTop
                    ? FiltcInteger(s->rightFrom, s->right, b, values, sets, &top, &r, &rs) &&
                          FiltcInteger(s->leftFrom, s->left, b, values, sets, &top, &l, &ls)
                    : FiltcInteger(s->leftFrom, s->left, b, values, sets, &top, &l, &ls) &&
                          FiltcInteger(s->rightFrom, s->right, b, values, sets, &top, &r, &rs);
            if (!ok) return false;
            if (s->kind == FILTER_STEP_COMPARE) {
                vs = ls && rs;
                v = vs ? FiltcCompare(l, s->code, r) : 0;
            } else if (s->kind != FILTER_STEP_BINARY) {
                // An unset argument skips the call: the result is unset.
                vs = ls && rs;
                v = !vs ? 0 : s->kind == FILTER_STEP_MAX ? (l > r ? l : r) : (l < r ? l : r);
            } else if (!ls || !rs) {
                // +, - and | hand on the one operand that is set.
                bool passes =
                    s->code == FILTER_OP_ADD || s->code == FILTER_OP_SUB || s->code == FILTER_OP_OR;
                vs = ls != rs && passes;
                v = vs ? (ls ? l : r) : 0;
            } else {
                vs = FilterIntegerCode(l, s->code, r, &v);
                if (!vs) v = 0;
            }
            break;
        }
        }
        if (s->exit) {
            bool truth = vs && v != 0;
            if (truth == (s->exit == FILTER_STEP_JUMP_TRUE)) {
                values[top] = truth;
                sets[top] = true;
                top++;
                s = steps + s->jump - 1;
            }
            continue;
        }
        values[top] = v;
        sets[top] = vs;
        top++;
    }
}

} // namespace
