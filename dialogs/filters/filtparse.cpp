// The filter compiler: statements, if/else and blocks, expressions by operator precedence
// into a tree; the second pass binds names and folds constants; the tree is then laid out as
// the program's nodes in reversed postfix order.
#include <cstdlib>
#include <cstring>

#include "filtint.h"

namespace {

// A statement, an expression, an open parenthesis and a call take one level apiece through
// Deeper(). A chain such as 1+1+1 takes none, so the depth of the tree it builds, which Resolve
// and FiltpEmit recurse into, is bounded by kFiltpMaxNodes instead.
constexpr int kFiltpMaxDepth = 200;  // nesting of operators, calls, blocks and ifs
constexpr int kFiltpMaxNodes = 4166; // the terms of one program

enum FiltpKind {
    FILTP_CONSTANT,
    FILTP_NAME,
    FILTP_UNARY,
    FILTP_BINARY,
    FILTP_CALL,
    FILTP_IF,
    FILTP_SEQUENCE
};

// One term of the tree. What op holds depends on kind: the operator code for unary, binary and if
// nodes, and the FilterNameKind for a name once BindName has run. For a bound system field, number
// is its index.
struct FiltpNode {
    FiltpKind kind = FILTP_CONSTANT;
    uint8_t type = FILTER_INTEGER; // constants: the value's type
    uint16_t op = 0;
    int32_t number = 0;
    double real = 0;
    std::string text; // string constant, name, written operator
    int function = -1;
    bool display = false;
    // Copied into any node that later replaces this one, so an error found after folding still
    // points into the filter text.
    FilterToken at;                     // where it was read, for errors
    FilterField field;                  // a name bound to a field
    std::unique_ptr<FiltpNode> kids[3]; // binary: left, right; unary: operand; if: cond, then, else
    std::vector<std::unique_ptr<FiltpNode>> list; // call arguments, statements
};
using FiltpPtr = std::unique_ptr<FiltpNode>;

// The second character goes in front and a lone character gets a blank there: "<=" becomes
// FilterOp('=', '<') and "<" becomes FilterOp(' ', '<'). The case labels and constants below are
// written in the same swapped order.
uint16_t FiltpCode(const FilterToken& t) {
    if (t.length == 2) return FilterOp(t.text[1], t.text[0]);
    return FilterOp(' ', t.text[0]);
}
constexpr uint16_t kOpMod = FilterOp(' ', '%');
constexpr uint16_t kOpAssign = FilterOp('=', ':');

// Incoming and stacked precedence of a binary operator; 0 when the token is none.
int FiltpPrecedence(uint16_t op) {
    switch (op) {
    case FilterOp(' ', '*'):
    case FilterOp(' ', '/'):
    case kOpMod:
        return 15;
    case FilterOp(' ', '+'):
    case FilterOp(' ', '-'):
        return 14;
    // "<" and ">" bind tighter than the other comparisons, so a = b < c groups as a = (b < c),
    // while a <= b < c groups as a <= (b < c).
    case FilterOp(' ', '<'):
    case FilterOp(' ', '>'):
        return 13;
    case FilterOp('=', '<'):
    case FilterOp('=', '>'):
    case FilterOp(' ', '='):
    case FilterOp('=', '='):
    case FilterOp('=', '!'):
    case FilterOp('>', '<'):
        return 12;
    case FilterOp(' ', '&'):
    case FilterOp('&', '&'):
        return 11;
    case FilterOp(' ', '|'):
    case FilterOp('|', '|'):
        return 10;
    case kOpAssign:
        return 2;
    default:
        return 0;
    }
}

// The operator as "Unexpected operator" shows it: two characters, a single one after a blank.
std::string FiltpShown(const std::string& written) {
    if (written == "mod") return "mod";
    return written.size() == 1 ? " " + written : written;
}

// Recursive descent for statements, ifs and calls, with an operator stack inside ParseExpression.
// The methods share one current token: they start on the first token of their construct and leave
// cur on the one after it. The first error is kept in the tokenizer, and a null result means
// either failure or "nothing here", which Failed() tells apart.
struct FiltpParser {
    FilterTokenizer* t = nullptr;
    const FilterFields* fields = nullptr;
    bool allowVariables = false;
    FilterToken cur;
    bool atEnd = false;
    int depth = 0;
    // ParseIf and ParseCall raise it just around the part they want closed. At zero, a ")" without
    // a "(" in the same expression is reported as unmatched.
    int closers = 0; // open calls and if-conditions a ")" may close
    int nodes = 0;
    uint32_t flags = 0;

    void Next() { atEnd = FilterNextToken(&cur, t) != 0; }
    // The current token as the operator wrote it: a string with its quotes (and escapes).
    std::string Shown() const {
        // A quoted token is cut from its source by position, because cur.text no longer has the
        // quotes around it.
        if (!cur.quoted) return cur.text;
        const std::string& text = t->sources[cur.source].text;
        return text.substr(cur.start, cur.end - cur.start);
    }
    bool Failed() const { return !t->error.empty(); }
    void Error(const std::string& text) { FilterSetError(t, cur, text); }
    void ErrorAt(const FilterToken& at, const std::string& text) { FilterSetError(t, at, text); }
    // Tests atEnd first, so whatever cur still holds after the last token matches nothing.
    bool IsOp(const char* s) const { return !atEnd && cur.op && strcmp(cur.text, s) == 0; }
    bool IsWord(const char* s) const {
        // Quoted tokens are excluded, so the string "if" or "mod" stays an ordinary value.
        return !atEnd && !cur.op && !cur.quoted && strcmp(cur.text, s) == 0;
    }
    bool Terminator() const {
        // Tokens that may end an expression without being read by it. The caller decides whether
        // the one found is acceptable there.
        return IsOp(",") || IsOp(";") || IsOp("{") || IsOp("}") || IsOp(")");
    }
    FiltpPtr Make(FiltpKind kind, const FilterToken& at) {
        // Counts a term even if folding removes it later, so the limit applies to the filter as
        // written. On failure the error is already set and callers just return null.
        if (++nodes > kFiltpMaxNodes) {
            ErrorAt(at, "Too many terms in expression");
            return nullptr;
        }
        auto n = std::make_unique<FiltpNode>();
        n->kind = kind;
        n->at = at;
        return n;
    }
    bool Deeper() {
        // Successful paths give the level back with depth--. Failing paths leave it raised, which
        // does no harm because the whole parse is abandoned.
        if (++depth > kFiltpMaxDepth) {
            Error("Expression nested too deeply");
            return false;
        }
        return true;
    }

    FiltpPtr ParseStatements(bool inBlock);
    FiltpPtr ParseStatement(bool* separatorRead);
    FiltpPtr ParseIf(bool* separatorRead);
    FiltpPtr ParseExpression();
    FiltpPtr ParseOperand();
    FiltpPtr ParseCall(int function);
    bool NextIsParenthesis() const;
};

// A lone statement is passed through without a wrapper. The sequence node bypasses Make() and so
// is not counted in nodes, which matters where PCFEvalParse reserves space. ParseStatements rules
// out an empty list beforehand.
FiltpPtr FiltpSequence(std::vector<FiltpPtr>* statements, const FilterToken& at) {
    if (statements->size() == 1) return std::move(statements->front());
    auto n = std::make_unique<FiltpNode>();
    n->kind = FILTP_SEQUENCE;
    n->at = at;
    n->list = std::move(*statements);
    return n;
}

// Reads statements up to the end of the text, or up to the "}" of a block, which it leaves for
// ParseStatement to consume. Null without an error means there was no statement, as in an empty
// text or one made of semicolons.
FiltpPtr FiltpParser::ParseStatements(bool inBlock) {
    std::vector<FiltpPtr> statements;
    FilterToken first = cur;
    for (;;) {
        if (Failed()) return nullptr;
        while (IsOp(";"))
            Next();
        if (Failed()) return nullptr;
        if (atEnd) {
            if (inBlock) {
                Error("'}' expected");
                return nullptr;
            }
            break;
        }
        // A "}" ends a block but is an error at the outermost level, where nothing opened it.
        if (IsOp("}")) {
            if (inBlock) break;
            Error("'}' found where expression expected");
            return nullptr;
        }
        // Set when the statement has already consumed the ";" behind it. ParseIf has to read past
        // that ";" to look for an else: in "if (a) b; c" it stops on c, and c must then be
        // accepted without another separator.
        bool separatorRead = false;
        FiltpPtr s = ParseStatement(&separatorRead);
        if (!s || Failed()) return nullptr;
        statements.push_back(std::move(s));
        // The end of the text and "}" are left to the checks at the top of the loop. Anything else
        // needs a ";" here, even after a block: "if (a) { b } c" is refused at c.
        if (separatorRead || atEnd || IsOp("}")) continue;
        if (IsOp(";")) {
            Next();
            continue;
        }
        Error("Unexpected token '" + Shown() + "'");
        return nullptr;
    }
    if (statements.empty()) return nullptr;
    return FiltpSequence(&statements, first);
}

// Parses a block, an if or an expression and returns null only with an error set, so unlike
// ParseExpression its callers need no test for an empty result.
FiltpPtr FiltpParser::ParseStatement(bool* separatorRead) {
    if (!Deeper()) return nullptr;
    FiltpPtr result;
    if (IsOp("{")) {
        Next();
        // Inside a block a ")" closes nothing outside it.
        int outer = closers;
        closers = 0;
        result = ParseStatements(true);
        closers = outer;
        // An empty block arrives here with cur on its "}", so "{}" is reported as an unexpected
        // '}'.
        if (!Failed() && !result) Error("Unexpected token '" + Shown() + "'");
        if (Failed()) return nullptr;
        Next(); // the "}"
    } else if (IsWord("if")) {
        result = ParseIf(separatorRead);
    } else {
        result = ParseExpression();
        // ParseExpression returns null without an error when it meets a terminator straight away,
        // for example a stray ",". As a statement that is an error.
        if (!result && !Failed()) Error("Unexpected token '" + Shown() + "'");
    }
    depth--;
    return Failed() ? nullptr : std::move(result);
}

// Builds a node with the condition, the then-part and the else-part in kids. The then-part is null
// for "if (a);" and the else-part is null when there is no else. An else goes to the nearest if:
// in "if (a) if (b) c; else d" the inner call sees the else first and takes it.
FiltpPtr FiltpParser::ParseIf(bool* separatorRead) {
    FiltpPtr node = Make(FILTP_IF, cur);
    if (!node) return nullptr;
    node->op = FilterOp(' ', '?');
    Next();
    if (atEnd) {
        Error("Unexpected end of expression after 'if' statenent");
        return nullptr;
    }
    if (!IsOp("(")) {
        Error("'" + Shown() + "' found after 'if' statement where '(' expected");
        return nullptr;
    }
    Next();
    bool ignored = false;
    if (atEnd) {
        Error("Unexpected end of expression in 'if' statement where ')' expected");
        return nullptr;
    }
    // Lets the ")" of the condition end the expression inside it instead of being reported as
    // unmatched.
    closers++;
    // The condition is a full statement, so it may be a block or another if. Whether it consumed
    // its ";" is irrelevant, since a ")" has to follow in either case.
    node->kids[0] = ParseStatement(&ignored);
    closers--;
    if (Failed()) return nullptr;
    if (IsOp(";")) Next();
    if (!IsOp(")")) {
        if (atEnd && !Failed())
            Error("Unexpected end of expression in 'if' statement where ')' expected");
        else
            Error("'" + Shown() + "' found after 'if' statement where ')' expected");
        return nullptr;
    }
    Next();
    if (atEnd) {
        Error("Unexpected end of expression after 'if' statenent");
        return nullptr;
    }
    // Records whether the ";" after the then-part is gone, either read here or by an if nested in
    // the then-part. Without an else the fact is passed up through separatorRead.
    bool thenSeparator = false;
    if (IsOp(";")) {
        Next();
        thenSeparator = true;
    } else {
        node->kids[1] = ParseStatement(&thenSeparator);
        if (Failed()) return nullptr;
        if (!thenSeparator && IsOp(";")) {
            Next();
            thenSeparator = true;
        }
    }
    // The else may follow the then-part directly or after its ";".
    if (IsWord("else")) {
        Next();
        if (atEnd) {
            Error("Unexpected end of expression after 'if' statenent");
            return nullptr;
        }
        // The else-part reports its own separator straight to the caller, so in "if (a) b; else if
        // (c) d; e" the ";" consumed by the second if is still known one level up.
        node->kids[2] = ParseStatement(separatorRead);
        if (Failed()) return nullptr;
    } else {
        *separatorRead = thenSeparator;
    }
    return node;
}

// Looks past the current token in the raw source text without advancing the tokenizer.
// ParseOperand uses it to take a function's name as a call only before "(", so the same word can
// otherwise name a field.
bool FiltpParser::NextIsParenthesis() const {
    if (cur.source < 0) return false;
    const std::string& text = t->sources[cur.source].text;
    size_t p = cur.end;
    while (p < text.size() &&
           (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n'))
        p++;
    return p < text.size() && text[p] == '(';
}

struct FiltpOperator {
    uint16_t op;
    // Compared with the precedence of the next binary operator. Unary operators get 17, above the
    // binary ones. The 20 of a parenthesis decides nothing, because the loops stop at the
    // parenthesis flag first.
    int stacked;
    bool unary;
    bool parenthesis;
    FilterToken at;
    std::string written;
};

// Keeps operands and pending operators on two stacks and alternates between expecting an operand
// and an operator. For 1+2*3, "*" (15) is stacked above "+" (14), so the end reduces 2*3 first and
// then 1+(2*3). An expression that starts on a terminator or at the end yields null without an
// error, and the caller judges that.
FiltpPtr FiltpParser::ParseExpression() {
    if (!Deeper()) return nullptr;
    std::vector<FiltpPtr> operands;
    std::vector<FiltpOperator> ops;
    bool expectOperand = true;
    bool any = false;
    // Pops the top operator and replaces its operands by the node built from them. It must run
    // only when an operand was read last; then the operands needed are on the stack.
    auto reduce = [&]() -> bool {
        FiltpOperator o = ops.back();
        ops.pop_back();
        FiltpPtr n = Make(o.unary ? FILTP_UNARY : FILTP_BINARY, o.at);
        if (!n) return false;
        n->op = o.op;
        n->text = o.written;
        if (o.unary) {
            n->kids[0] = std::move(operands.back());
            operands.pop_back();
        } else {
            // The right operand was pushed last, so it comes off first. Swapping the two would
            // turn 5-2 into 2-5.
            n->kids[1] = std::move(operands.back());
            operands.pop_back();
            n->kids[0] = std::move(operands.back());
            operands.pop_back();
        }
        operands.push_back(std::move(n));
        return true;
    };
    // Reports input that stops where an operand is due. ops is not empty here, because something
    // was read and the last thing read was an operator or "(". After an operator the error points
    // at that operator, not at the current token.
    auto endedAfterOperator = [&]() {
        const FiltpOperator& o = ops.back();
        if (o.parenthesis)
            Error(atEnd ? "Unmatched parenthesis" : "Syntax error at operator '" + Shown() + "'");
        else
            ErrorAt(o.at, "Unexpected operator '" + FiltpShown(o.written) + "'");
    };
    for (;;) {
        if (Failed()) return nullptr;
        if (expectOperand) {
            if (atEnd) {
                if (!any) break;
                endedAfterOperator();
                return nullptr;
            }
            if (cur.op) {
                // The length test keeps two-character operators that begin with one of these
                // characters, such as "!=", from being taken as a prefix.
                if (cur.length == 1 && strchr("!+-(", cur.text[0])) {
                    FiltpOperator o{};
                    o.at = cur;
                    o.written = cur.text;
                    if (cur.text[0] == '(') {
                        o.parenthesis = true;
                        o.stacked = 20;
                        if (!Deeper()) return nullptr;
                    } else {
                        o.unary = true;
                        o.stacked = 17;
                        // Prefix "+" and "-" get doubled codes to tell them from the binary
                        // FilterOp(' ', '+') and FilterOp(' ', '-').
                        o.op = cur.text[0] == '!'   ? FilterOp(' ', '!')
                               : cur.text[0] == '+' ? FilterOp('+', '+')
                                                    : FilterOp('-', '-');
                    }
                    ops.push_back(o);
                    any = true;
                    Next();
                    continue;
                }
                // With closers above zero the ")" falls through to the next test instead, and the
                // call or if that is waiting for it gets to judge the missing expression.
                if (IsOp(")") && !any && !closers) {
                    Error("Unmatched parenthesis");
                    return nullptr;
                }
                if (Terminator() && !any) break;
                if (Terminator()) {
                    endedAfterOperator();
                    return nullptr;
                }
                Error("Syntax error at operator '" + Shown() + "'");
                return nullptr;
            }
            FiltpPtr operand = ParseOperand();
            if (!operand) return nullptr;
            operands.push_back(std::move(operand));
            any = true;
            expectOperand = false;
            continue;
        }
        if (atEnd) break;
        uint16_t code = 0;
        if (cur.op) {
            code = FiltpCode(cur);
        } else if (IsWord("mod")) {
            code = kOpMod;
        } else if (IsWord("else")) {
            break;
        } else {
            Error("Syntax error at value '" + Shown() + "'");
            return nullptr;
        }
        int precedence = FiltpPrecedence(code);
        if (precedence) {
            // The ">=" makes equal operators group from the left: in 8-3-2 the second "-" first
            // reduces 8-3, giving 3 rather than 7. A prefix operator at 17 is reduced before any
            // binary one, so -2*3 is (-2)*3.
            while (!ops.empty() && !ops.back().parenthesis && ops.back().stacked >= precedence)
                if (!reduce()) return nullptr;
            FiltpOperator o{};
            o.op = code;
            o.stacked = precedence;
            o.at = cur;
            o.written = cur.text;
            ops.push_back(o);
            expectOperand = true;
            Next();
            continue;
        }
        if (IsOp(")")) {
            // A "(" opened in this expression takes the ")" first. Without one, the ")" belongs to
            // a surrounding call or condition and is left unread for it.
            bool open = false;
            for (const FiltpOperator& o : ops)
                open = open || o.parenthesis;
            if (!open && !closers) {
                Error("Unmatched parenthesis");
                return nullptr;
            }
            if (!open) break; // closes a call or an if's condition
            // Finishes the operators inside the parentheses, then drops the "(" itself, which
            // leaves no node: the result simply stays as one operand. The depth-- below gives back
            // the level taken when it was opened.
            while (!ops.back().parenthesis)
                if (!reduce()) return nullptr;
            ops.pop_back();
            depth--;
            Next();
            continue;
        }
        if (Terminator()) break;
        if (IsOp("#")) {
            Error("Sorry but the '#' character must be after the variable name");
        } else if (IsOp("?") || IsOp(":")) {
            Error(std::string("Unrecognised operator ") + cur.text[0] + ' ');
        } else {
            Error("Syntax error at operator '" + Shown() + "'");
        }
        return nullptr;
    }
    // What is still stacked is reduced from the top, tightest first. A "(" found here never met
    // its ")", as in "(1+2".
    while (!ops.empty()) {
        if (ops.back().parenthesis) {
            Error("Unmatched parenthesis");
            return nullptr;
        }
        if (!reduce()) return nullptr;
    }
    depth--;
    if (operands.empty()) return nullptr;
    return std::move(operands.back());
}

// Numbers: a real when the word holds ".", hexadecimal after "0x", else decimal; characters
// after the digits are ignored. Values beyond 32 bits are held at the largest one.
void FiltpNumber(const char* word, FiltpNode* n) {
    if (strchr(word, '.')) {
        n->type = FILTER_REAL;
        n->real = strtod(word, nullptr);
        return;
    }
    uint64_t v = 0;
    if (word[0] == '0' && word[1] == 'x') {
        for (const char* p = word + 2; isxdigit(static_cast<unsigned char>(*p)); p++) {
            int d = isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (*p | 0x20) - 'a' + 10;
            v = v * 16 + d;
            // Capping after every digit keeps v small enough for the next multiplication, and once
            // capped it stays capped. Hexadecimal keeps the bit pattern, so 0xFFFFFFFF is stored
            // as -1, whereas the decimal branch stops at 2147483647.
            if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
        }
        n->number = static_cast<int32_t>(static_cast<uint32_t>(v));
    } else {
        for (const char* p = word; isdigit(static_cast<unsigned char>(*p)); p++) {
            v = v * 10 + (*p - '0');
            if (v > 0x7FFFFFFFull) v = 0x7FFFFFFFull;
        }
        n->number = static_cast<int32_t>(v);
    }
    n->type = FILTER_INTEGER;
}

// The order of the tests decides what a word means: quoted string, reserved word, number, named
// constant, function before "(", and last a name for the second pass. A named constant therefore
// hides a field or function spelt the same.
FiltpPtr FiltpParser::ParseOperand() {
    FiltpPtr n;
    if (cur.quoted) {
        n = Make(FILTP_CONSTANT, cur);
        if (!n) return nullptr;
        n->type = FILTER_STRING;
        // Copied by length rather than up to a zero byte.
        n->text.assign(cur.text, cur.length);
        Next();
        return n;
    }
    if (IsWord("mod")) {
        Error("Syntax error at operator 'mod'");
        return nullptr;
    }
    if (IsWord("if") || IsWord("else")) {
        Error("Syntax error at value '" + Shown() + "'");
        return nullptr;
    }
    int32_t constant = 0;
    if (isdigit(static_cast<unsigned char>(cur.text[0]))) {
        n = Make(FILTP_CONSTANT, cur);
        if (!n) return nullptr;
        FiltpNumber(cur.text, n.get());
        Next();
        return n;
    }
    if (FilterFindConstant(cur.text, &constant)) {
        n = Make(FILTP_CONSTANT, cur);
        if (!n) return nullptr;
        // The type stays FILTER_INTEGER, the default of a new node.
        n->number = constant;
        Next();
        return n;
    }
    int function = FilterFindFunction(cur.text);
    if (function >= 0 && NextIsParenthesis()) return ParseCall(function);
    n = Make(FILTP_NAME, cur);
    if (!n) return nullptr;
    n->text = cur.text;
    Next();
    // A "#" right after a name marks it for display. In front of a name, ParseExpression refuses
    // it with its own message.
    if (IsOp("#")) {
        n->display = true;
        Next();
    }
    return n;
}

// Entered with cur on the function's name and left on the token after its ")". Arguments are
// collected first and counted afterwards, so a wrong count is reported at the name, not at the
// last argument.
FiltpPtr FiltpParser::ParseCall(int function) {
    const FilterFunction& f = FilterFunctionTable[function];
    FiltpPtr n = Make(FILTP_CALL, cur);
    if (!n) return nullptr;
    n->function = function;
    n->text = f.name;
    // Checked while parsing, so a refused function fails the compile even inside a branch that
    // would never run.
    if (t->refuseActing && FilterFunctionActs(function)) {
        Error("Function '" + std::string(f.name) + "' is not allowed here");
        return nullptr;
    }
    if (f.selection) flags |= FILTER_PROGRAM_SELECTION;
    if (!Deeper()) return nullptr;
    Next();
    if (!IsOp("(")) {
        Error("'(' expected after function '" + std::string(f.name) + "'");
        return nullptr;
    }
    Next();
    if (IsOp(")")) {
        Next();
    } else {
        for (;;) {
            if (Failed()) return nullptr;
            if (atEnd) {
                Error("Unexpected end of expression");
                return nullptr;
            }
            if (IsOp(",")) {
                Error("',' found where expression expected");
                return nullptr;
            }
            // Raised for one argument at a time, so the call's ")" ends the argument instead of
            // being reported as unmatched.
            closers++;
            FiltpPtr argument = ParseExpression();
            closers--;
            if (Failed()) return nullptr;
            bool read = argument != nullptr;
            if (read) n->list.push_back(std::move(argument));
            if (read && IsOp(",")) {
                Next();
                continue;
            }
            if (read && IsOp(")")) {
                Next();
                break;
            }
            // Reached by a ")" right after a comma, as in "f(1,)". An empty list "f()" has been
            // handled above.
            if (!read && IsOp(")")) {
                Error("Syntax error at operator ')'");
                return nullptr;
            }
            // Picks the token the message asks for. With two parameters and one argument read,
            // "f(1;" expects ','; after the second argument it expects ')'. A negative
            // argumentCount means a variable number, where ')' is named.
            int given = static_cast<int>(n->list.size());
            bool closing = f.argumentCount < 0 || given >= f.argumentCount;
            Error("'" + Shown() + "' found where " + (closing ? "')'" : "','") + " expected");
            return nullptr;
        }
    }
    int count = static_cast<int>(n->list.size());
    if (f.argumentCount >= 0 && count != f.argumentCount) {
        ErrorAt(n->at, "Function '" + std::string(f.name) + "' takes " +
                           std::to_string(f.argumentCount) + " parameter" +
                           (f.argumentCount == 1 ? "" : "s"));
        return nullptr;
    }
    // Also covers functions with a variable number of arguments, which the test above lets
    // through.
    if (count > FILTER_CALL_ARGS) {
        ErrorAt(n->at, "Function '" + std::string(f.name) + "' takes at most " +
                           std::to_string(FILTER_CALL_ARGS) + " parameters");
        return nullptr;
    }
    depth--;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Second pass: names bound, value names turned into constants, constants folded.

bool FiltpTextField(int16_t type) {
    return type == 4 || type == 5 || type == 7 || type == 8 || type == 9 || type == 25;
}

// Walks the tree once, children before their operator. Nodes are passed as FiltpPtr& because a
// name or a folded operator is replaced in place by a constant. False means the error is already
// stored in the tokenizer.
struct FiltpResolver {
    FilterTokenizer* t;
    const FilterFields* fields;
    bool allowVariables;

    bool Fail(const FilterToken& at, const std::string& text) {
        FilterSetError(t, at, text);
        return false;
    }
    bool BindName(FiltpNode* n);
    bool Resolve(FiltpPtr& n);
    bool FieldArgument(FiltpPtr& n, const char* function, bool first, FilterField* field);
};

// The prefix chooses the kind: "@x" is an integer variable, "@@x" a real one, "@$x" a string one,
// "_x" a system field, and anything else is looked up among the fields. The text keeps its prefix,
// so "@x" and "@@x" remain separate names in FiltpEmit.
bool FiltpResolver::BindName(FiltpNode* n) {
    const std::string& s = n->text;
    if (s.size() > static_cast<size_t>(FILTER_NAME_MAX))
        return Fail(n->at, "Sorry, the name '" + s.substr(0, 40) + "...' is too long");
    if (s[0] == '@') {
        if (!allowVariables) return Fail(n->at, "User variables are not available");
        size_t prefix = 1;
        if (s.compare(0, 2, "@@") == 0) {
            prefix = 2;
            n->type = FILTER_REAL;
        } else if (s.compare(0, 2, "@$") == 0) {
            prefix = 2;
            n->type = FILTER_STRING;
        } else {
            n->type = FILTER_INTEGER;
        }
        if (s.size() == prefix) return Fail(n->at, "Expected variable name after '@'");
        // The limit applies to the name without its prefix, unlike FILTER_NAME_MAX above, which
        // covers the whole text.
        if (s.size() - prefix > static_cast<size_t>(FILTER_VARIABLE_MAX))
            return Fail(n->at, "Sorry, the variable name '" + s.substr(0, 40) + "...' is too long");
        n->op = FILTER_NAME_VARIABLE;
        return true;
    }
    if (s[0] == '_') {
        // The position is stored in number and later cast to FilterSystemField, so the order must
        // follow that enumeration. The assertion catches a change at its end, not two entries
        // swapped.
        static const char* const names[FILTER_SYS_COUNT] = {"_first",  "_last",   "_time",
                                                            "_index",  "_items",  "_scan",
                                                            "_rescan", "_qmname", "_locname"};
        static_assert(FILTER_SYS_LOCNAME + 1 == FILTER_SYS_COUNT);
        for (int i = 0; i < FILTER_SYS_COUNT; i++) {
            if (s == names[i]) {
                n->op = FILTER_NAME_SYSTEM;
                n->number = i;
                n->type = i >= FILTER_SYS_QMNAME ? FILTER_STRING : FILTER_INTEGER;
                return true;
            }
        }
        return Fail(n->at, "Unknown system field '" + s + "'");
    }
    FilterField field;
    int rc = fields->Match(s.c_str(), &field);
    if (rc == 2) return Fail(n->at, "Ambiguous keyword '" + s + "'");
    if (rc != 0) return Fail(n->at, "Unrecognised keyword '" + s + "'");
    n->op = FILTER_NAME_FIELD;
    n->type = FiltpTextField(field.fieldType) ? FILTER_STRING : FILTER_INTEGER;
    n->field = field;
    return true;
}

// Meaningful after BindName has run on the node, since op is 0 until then. FiltpPlainName, by
// contrast, looks at the text and works on names not yet bound.
bool FiltpIsFieldName(const FiltpNode* n) {
    return n->kind == FILTP_NAME && n->op == FILTER_NAME_FIELD;
}
bool FiltpPlainName(const FiltpNode* n) {
    return n->kind == FILTP_NAME && n->text[0] != '@' && n->text[0] != '_';
}

void FiltpMakeInteger(FiltpPtr& n, int32_t value) {
    // Copied first, because assigning to n destroys the node that holds it. FiltpFolded does the
    // same.
    FilterToken at = n->at;
    n = std::make_unique<FiltpNode>();
    n->kind = FILTP_CONSTANT;
    n->type = FILTER_INTEGER;
    n->number = value;
    n->at = at;
}

// Replaces a field name by the field's paramId as an integer constant, so the call receives which
// field is meant and not that field's value.
bool FiltpResolver::FieldArgument(FiltpPtr& n, const char* function, bool first,
                                  FilterField* field) {
    if (n->kind != FILTP_NAME)
        return Fail(n->at, std::string("Sorry, the ") + (first ? "first" : "last") +
                               " parameter of '" + function + "' should be a field " +
                               (first ? "value" : "name"));
    if (fields->Match(n->text.c_str(), field) != 0)
        return Fail(n->at, "Unrecognised field '" + n->text + "'");
    FiltpMakeInteger(n, field->paramId);
    return true;
}

FilterValue FiltpConstantValue(const FiltpNode* n) {
    FilterValue v;
    if (n->type == FILTER_REAL)
        FilterSetReal(&v, n->real);
    else
        FilterSetInteger(&v, n->number);
    return v;
}

// An operator on constants replaced by the constant it yields.
void FiltpFolded(FiltpPtr& n, const FilterValue& result) {
    FilterToken at = n->at;
    n = std::make_unique<FiltpNode>();
    n->kind = FILTP_CONSTANT;
    n->at = at;
    n->type = result.type;
    n->number = result.number;
    n->real = result.real;
}

bool FiltpResolver::Resolve(FiltpPtr& n) {
    switch (n->kind) {
    case FILTP_CONSTANT:
        return true;
    case FILTP_NAME:
        return BindName(n.get());
    case FILTP_SEQUENCE:
        for (FiltpPtr& s : n->list)
            if (!Resolve(s)) return false;
        return true;
    case FILTP_IF:
        for (FiltpPtr& k : n->kids)
            if (k && !Resolve(k)) return false;
        return true;
    case FILTP_CALL: {
        FilterFieldArgument special = FilterFunctionFieldArgument(n->function);
        const char* name = FilterFunctionTable[n->function].name;
        size_t count = n->list.size();
        for (size_t i = 0; i < count; i++) {
            FilterField field;
            if (special == FILTER_ARG_SET && i == 0) {
                // Here the first argument names a field and a bare name in second place must be
                // one of that field's values. Both become integers at once; when the loop reaches
                // the second one, Resolve finds a constant and leaves it alone.
                if (!FieldArgument(n->list[0], name, true, &field)) return false;
                if (count > 1 && n->list[1]->kind == FILTP_NAME) {
                    int32_t value = 0;
                    if (!fields->ValueOf(field, n->list[1]->text.c_str(), &value))
                        return Fail(n->list[1]->at,
                                    "Unrecognised keyword '" + n->list[1]->text + "'");
                    FiltpMakeInteger(n->list[1], value);
                }
                continue;
            }
            if (special == FILTER_ARG_CELL && i + 1 == count) {
                if (!FieldArgument(n->list[i], name, false, &field)) return false;
                continue;
            }
            if (!Resolve(n->list[i])) return false;
        }
        return true;
    }
    case FILTP_UNARY: {
        if (!Resolve(n->kids[0])) return false;
        FiltpNode* operand = n->kids[0].get();
        n->type = operand->type;
        // String constants are not folded and stay for evaluation. Since the operand was resolved
        // first, nested prefixes such as !!5 collapse from the inside out.
        if (operand->kind == FILTP_CONSTANT && operand->type != FILTER_STRING) {
            FilterValue result;
            FilterEvalUnary(FiltpConstantValue(operand), n->op, &result);
            FiltpFolded(n, result);
        }
        return true;
    }
    case FILTP_BINARY: {
        // Must come before the right side: the left field has to be bound before its value names
        // can be looked up. If the word is no value of that field, the Resolve below binds it as a
        // name of its own.
        if (!Resolve(n->kids[0])) return false;
        // A name on the right of a field is first tried as one of the field's value names.
        if (FiltpIsFieldName(n->kids[0].get()) && FiltpPlainName(n->kids[1].get())) {
            int32_t value = 0;
            if (fields->ValueOf(n->kids[0]->field, n->kids[1]->text.c_str(), &value))
                FiltpMakeInteger(n->kids[1], value);
        }
        if (!Resolve(n->kids[1])) return false;
        FiltpNode* left = n->kids[0].get();
        FiltpNode* right = n->kids[1].get();
        n->type = left->type | right->type;
        // Folding needs two constants that are not strings. In 2*3+x the left side has already
        // become 6, but the sum stays because x is a name.
        if (left->kind != FILTP_CONSTANT || right->kind != FILTP_CONSTANT ||
            left->type == FILTER_STRING || right->type == FILTER_STRING)
            return true;
        FilterValue l = FiltpConstantValue(left), r = FiltpConstantValue(right), result;
        // When one side is real both are made real before evaluating, so 1+2.5 is worked out on
        // 1.0 and 2.5.
        if (l.type != r.type) {
            FilterSetReal(&l, l.type == FILTER_REAL ? l.real : l.number);
            FilterSetReal(&r, r.type == FILTER_REAL ? r.real : r.number);
        }
        // Assigning to a constant is an error even though both sides are known. The right value is
        // passed before the left one, matching the order in which FiltpEmit lays operands out.
        if (n->op == kOpAssign || !FilterEvalBinary(r, n->op, l, &result, nullptr, nullptr) ||
            !result.set)
            return Fail(n->at, "Error evaluating '" + FiltpShown(n->text) + "'");
        FiltpFolded(n, result);
        return true;
    }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Layout: each node is written before its operands, the right operand before the left, a
// call's last argument first.

uint8_t FiltpResultOfType(uint8_t type) {
    // The mask drops the 0x08 that FiltpEmit adds to displayed names, so they yield the same
    // result type as others.
    switch (type & 7) {
    case FILTER_INTEGER:
        return FILTER_RESULT_INTEGER;
    case FILTER_STRING:
        return FILTER_RESULT_STRING;
    case FILTER_REAL:
        return FILTER_RESULT_REAL;
    default:
        return FILTER_RESULT_MIXED;
    }
}

// What a node always yields, from its operands (already laid out after it): the evaluator
// works the subtrees that always yield integers out without evaluation slots.
uint8_t FiltpResult(const FilterNode& node, const FilterProgram* p, size_t at) {
    if (node.cls == FILTER_CLASS_CONSTANT) return FiltpResultOfType(node.type);
    if (node.cls == FILTER_CLASS_NAME)
        return node.b == FILTER_NAME_UNBOUND ? FILTER_RESULT_MIXED : FiltpResultOfType(node.type);
    if (node.cls == FILTER_CLASS_UNARY) {
        if (node.op == FilterOp(' ', '?')) return FILTER_RESULT_MIXED;
        uint8_t operand = p->nodes[at + 1].result;
        bool counts = operand == FILTER_RESULT_INTEGER || operand == FILTER_RESULT_STRING;
        return counts ? FILTER_RESULT_INTEGER : FILTER_RESULT_MIXED;
    }
    if (node.op == 0) { // a call
        bool integer = node.code == FILTER_OP_MAX || node.code == FILTER_OP_MIN;
        return integer ? FILTER_RESULT_INTEGER : FILTER_RESULT_MIXED;
    }
    if (node.op == FilterOp(' ', ';')) return FILTER_RESULT_MIXED;
    const FilterNode& right = p->nodes[at + 1];
    const FilterNode& left = p->nodes[at + 1 + right.size];
    auto counts = [](uint8_t r) { return r == FILTER_RESULT_INTEGER || r == FILTER_RESULT_STRING; };
    bool integers = right.result == FILTER_RESULT_INTEGER && left.result == FILTER_RESULT_INTEGER;
    // Comparisons and "and" yield an integer for strings as well as integers. The operators in the
    // second group promise one only when both sides are integers.
    switch (node.code) {
    case FILTER_OP_LT:
    case FILTER_OP_GT:
    case FILTER_OP_LE:
    case FILTER_OP_GE:
    case FILTER_OP_EQ:
    case FILTER_OP_MATCH:
    case FILTER_OP_NE:
    case FILTER_OP_AND:
    case FILTER_OP_BITAND:
        return counts(right.result) && counts(left.result) ? FILTER_RESULT_INTEGER
                                                           : FILTER_RESULT_MIXED;
    case FILTER_OP_OR:
    case FILTER_OP_BITOR:
    case FILTER_OP_ADD:
    case FILTER_OP_SUB:
    case FILTER_OP_MUL:
    case FILTER_OP_MOD:
        return integers ? FILTER_RESULT_INTEGER : FILTER_RESULT_MIXED;
    default:
        return FILTER_RESULT_MIXED;
    }
}

// Appends the subtree of n to p->nodes. For a-b the order is "-", b, a, and the root gets size 3.
void FiltpEmit(const FiltpNode* n, FilterProgram* p) {
    size_t at = p->nodes.size();
    // Reserves the node's place before its operands are written. It is filled in a local copy and
    // stored at the end, since the recursive calls may grow the vector and move its elements.
    p->nodes.emplace_back();
    FilterNode node;
    node.type = n->type;
    switch (n->kind) {
    case FILTP_CONSTANT:
        node.cls = FILTER_CLASS_CONSTANT;
        node.number = n->number;
        node.real = n->real;
        if (n->type == FILTER_STRING) {
            // Strings lie end to end in the pool; a is the offset and b the length.
            node.a = static_cast<uint32_t>(p->pool.size());
            node.b = static_cast<uint32_t>(n->text.size());
            p->pool += n->text;
        }
        break;
    case FILTP_NAME: {
        node.cls = FILTER_CLASS_NAME;
        FilterName name;
        name.display = n->display;
        name.type = n->type;
        name.kind = static_cast<FilterNameKind>(n->op);
        name.text = n->text;
        if (name.kind == FILTER_NAME_FIELD) name.field = n->field;
        if (name.kind == FILTER_NAME_SYSTEM)
            name.system = static_cast<FilterSystemField>(n->number);
        if (name.kind == FILTER_NAME_VARIABLE)
            name.perObject = name.text.find("%o") != std::string::npos;
        // Set on this node before the search below, which also marks the shared name as displayed
        // if any of its uses is.
        if (name.display) node.type |= 0x08;
        // Each field, variable or system field is bound once however often the text names it.
        node.a = static_cast<uint32_t>(p->names.size());
        for (size_t k = 0; k < p->names.size(); k++) {
            FilterName& known = p->names[k];
            // Fields are compared by paramId, so different spellings that matched the same field
            // share an entry. Unbound names are never merged.
            bool same = known.kind == name.kind && known.type == name.type &&
                        (name.kind == FILTER_NAME_FIELD ? known.field.paramId == name.field.paramId
                                                        : known.text == name.text);
            if (same && name.kind != FILTER_NAME_UNBOUND) {
                known.display = known.display || name.display;
                node.a = static_cast<uint32_t>(k);
                break;
            }
        }
        node.b = static_cast<uint32_t>(name.kind);
        if (node.a == p->names.size()) p->names.push_back(std::move(name));
        break;
    }
    case FILTP_UNARY:
        node.cls = FILTER_CLASS_UNARY;
        node.op = n->op;
        FiltpEmit(n->kids[0].get(), p);
        break;
    case FILTP_BINARY:
        node.cls = FILTER_CLASS_OPERATOR;
        node.op = n->op;
        node.code = FilterOpCodeOf(n->op);
        FiltpEmit(n->kids[1].get(), p);
        FiltpEmit(n->kids[0].get(), p);
        break;
    case FILTP_CALL:
        node.cls = FILTER_CLASS_OPERATOR;
        node.a = static_cast<uint32_t>(n->list.size());
        node.b = static_cast<uint32_t>(n->function);
        if (strcmp(FilterFunctionTable[n->function].name, "max") == 0) node.code = FILTER_OP_MAX;
        if (strcmp(FilterFunctionTable[n->function].name, "min") == 0) node.code = FILTER_OP_MIN;
        // Counts down from the last argument; the test comes before the decrement, so an empty
        // list does not wrap around.
        for (size_t i = n->list.size(); i-- > 0;)
            FiltpEmit(n->list[i].get(), p);
        break;
    case FILTP_IF:
        node.cls = FILTER_CLASS_UNARY;
        node.op = n->op;
        FiltpEmit(n->kids[0].get(), p);
        if (n->kids[1]) {
            // The offset from the if node to its then-part, and b likewise to the else-part. For
            // "if (x) y else z" with plain names, x is at 1, y at 2 and z at 3, so a is 2 and b is
            // 3.
            node.a = static_cast<uint32_t>(p->nodes.size() - at);
            FiltpEmit(n->kids[1].get(), p);
        }
        if (n->kids[2]) {
            node.b = static_cast<uint32_t>(p->nodes.size() - at);
            FiltpEmit(n->kids[2].get(), p);
        }
        break;
    case FILTP_SEQUENCE:
        node.cls = FILTER_CLASS_OPERATOR;
        node.op = FilterOp(' ', ';');
        node.a = static_cast<uint32_t>(n->list.size());
        // Unlike call arguments, statements are laid out in the order they were written.
        for (const FiltpPtr& s : n->list)
            FiltpEmit(s.get(), p);
        break;
    }
    // Needs the whole subtree in place. FiltpResult reads the sizes and results of the operands,
    // so it cannot run earlier either.
    node.size = static_cast<uint32_t>(p->nodes.size() - at);
    node.result = FiltpResult(node, p, at);
    p->nodes[at] = node;
}

} // namespace

// Returns 0 on success and 1 with the message in the tokenizer. An empty filter also returns 0 but
// leaves *program null, so callers must check the pointer as well as the code. The tokenizer needs
// its source pushed beforehand.
int PCFEvalParse(const FilterFields* fields, std::unique_ptr<FilterProgram>* program,
                 bool allowVariables, FilterTokenizer* tokenizer) {
    FiltpParser parser;
    parser.t = tokenizer;
    parser.fields = fields;
    parser.allowVariables = allowVariables;
    program->reset();
    parser.Next();
    FiltpPtr tree = parser.ParseStatements(false);
    if (parser.Failed()) return 1;
    if (!tree) return 0;
    // Without fields the second pass is skipped: names stay unbound and constants are not folded.
    if (fields) {
        FiltpResolver resolver{tokenizer, fields, allowVariables};
        if (!resolver.Resolve(tree)) return 1;
    }
    auto p = std::make_unique<FilterProgram>();
    p->flags = parser.flags;
    p->fields = fields;
    // Just a first estimate. The extra place covers an outermost sequence, which Make() does not
    // count; nested blocks may need more, and the vector then grows.
    p->nodes.reserve(static_cast<size_t>(parser.nodes) + 1);
    FiltpEmit(tree.get(), p.get());
    FilterCompileCode(p.get());
    FilterTraceProgram(p.get(), "PCFEvalParse");
    *program = std::move(p);
    return 0;
}

int FilterCompile(const std::string& text, const FilterLibrary* library, const FilterFields* fields,
                  bool allowVariables, std::unique_ptr<FilterProgram>* program,
                  FilterTokenizer* tokenizer) {
    // The tokenizer is replaced by a fresh one to drop the error and sources of an earlier
    // compile. This flag is the caller's setting and has to survive that.
    bool refuseActing = tokenizer->refuseActing;
    *tokenizer = FilterTokenizer();
    tokenizer->library = library;
    tokenizer->refuseActing = refuseActing;
    program->reset();
    // Returns 4 when the text cannot be pushed, distinct from the 1 of a parse error. *program is
    // already null by then.
    if (FilterPushSource(tokenizer, "", text)) return 4;
    return PCFEvalParse(fields, program, allowVariables, tokenizer);
}
