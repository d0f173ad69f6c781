// Script commands in and out: the reader turns VERB OBJECT(name) KEY(value) ... into a command
// message with the keywords of jx/tables, and the writer turns the command server's replies
// into the VKR pieces a mainframe queue manager answers with.
#include "jxadmscript.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

std::string JXAdmUpper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

const char* const JXADM_VERB_ABBREVIATIONS[][2] = {
    {"DIS", "DISPLAY"}, {"DEF", "DEFINE"}, {"ALT", "ALTER"}, {"DEL", "DELETE"}, {nullptr, nullptr}};
const char* const JXADM_OBJECT_ABBREVIATIONS[][2] = {
    {"QL", "QLOCAL"},   {"QA", "QALIAS"},     {"QR", "QREMOTE"},   {"QM", "QMODEL"},
    {"Q", "QUEUE"},     {"CHL", "CHANNEL"},   {"CHS", "CHSTATUS"}, {"PRO", "PROCESS"},
    {"NL", "NAMELIST"}, {"LSTR", "LISTENER"}, {nullptr, nullptr}};

std::string JXAdmExpand(const std::string& word, const char* const table[][2]) {
    std::string up = JXAdmUpper(word);
    // Only a whole abbreviation is replaced: "dis" becomes "DISPLAY", while "DISP" comes back
    // unchanged and then fails the command lookup unless the tables know it. The null row ends the
    // walk.
    for (int i = 0; table[i][0]; ++i)
        if (up == table[i][0]) return table[i][1];
    return up;
}

// One item of the text: a keyword with its value text, or a word alone.
struct JXAdmItem {
    std::string keyword;
    // When the parentheses hold several elements, this is the raw text between them with its
    // quotes; the separate elements are in list.
    std::string value;             // as read: quotes removed, doubled quotes made single
    bool hasValue = false;         // the keyword had parentheses
    bool quoted = false;           // the value was one quoted string
    // An item with parentheses has at least one element here, since KEY() gives one empty element.
    // listQuoted has the same length and order.
    std::vector<std::string> list; // the items of a 'a','b' list or a,b list
    std::vector<bool> listQuoted;  // which of them were quoted
};

// Splits the text into items. Parentheses may nest; quotes protect parentheses and commas.
int JXAdmTokenize(const std::string& text, std::vector<JXAdmItem>* items, std::string* error) {
    size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
        if (i >= n) break;
        JXAdmItem item;
        // The '(' must follow the keyword directly. After a blank the item ends, and the
        // parenthesis would start a new item with an empty keyword.
        while (i < n && text[i] != '(' && text[i] != ' ' && text[i] != '\t')
            item.keyword += text[i++];
        if (i < n && text[i] == '(') {
            ++i;
            item.hasValue = true;
            int depth = 1;
            std::string current;
            bool inQuote = false, wasQuoted = false, anyQuoted = false;
            // Closes the current element. Blanks around an unquoted element are trimmed, while a
            // quoted one is kept as read, because blanks inside quotes belong to the value.
            auto endElement = [&] {
                std::string e = current;
                if (!wasQuoted) {
                    size_t a = e.find_first_not_of(' ');
                    size_t b = e.find_last_not_of(' ');
                    e = a == std::string::npos ? std::string() : e.substr(a, b - a + 1);
                }
                item.list.push_back(e);
                item.listQuoted.push_back(wasQuoted);
                current.clear();
                wasQuoted = false;
            };
            // The raw text is gathered alongside the elements. For (a, 'b,c') the elements are "a"
            // and "b,c", of which the second is quoted, and the raw text is "a, 'b,c'".
            std::string raw;
            while (i < n && depth > 0) {
                char c = text[i];
                if (inQuote) {
                    if (c == '\'') {
                        // Two quotes in a row inside a string stand for one: 'it''s' gives the
                        // element "it's". Both characters are consumed together, or the first
                        // would close the string.
                        if (i + 1 < n && text[i + 1] == '\'') {
                            current += '\'';
                            raw += "''";
                            i += 2;
                            continue;
                        }
                        inQuote = false;
                    } else {
                        current += c;
                    }
                    raw += c;
                    ++i;
                    continue;
                }
                if (c == '\'') {
                    // Blanks between a comma and an opening quote are dropped here, because
                    // endElement does not trim a quoted element.
                    if (current.find_first_not_of(' ') == std::string::npos) current.clear();
                    inQuote = wasQuoted = anyQuoted = true;
                    raw += c;
                    ++i;
                    continue;
                }
                if (c == '(') ++depth;
                // An inner ')' lowers the depth and then falls through to be kept as text. For
                // KEY(host(1)) the depth goes 1, 2, 1, 0 and the value is "host(1)".
                if (c == ')' && --depth == 0) {
                    ++i;
                    break;
                }
                // A comma inside nested parentheses is part of the element, so (a(1,2),b) has the
                // two elements "a(1,2)" and "b".
                if (c == ',' && depth == 1) {
                    endElement();
                    raw += c;
                    ++i;
                    continue;
                }
                current += c;
                raw += c;
                ++i;
            }
            // An open quote also leaves the depth above 0, so it must be tested first to report
            // the right error.
            if (inQuote) {
                *error = "A quoted string is not closed";
                return 1;
            }
            if (depth > 0) {
                *error = "A ')' is missing after " + item.keyword;
                return 1;
            }
            // The last element has no comma after it, so it is closed here. This is also what
            // gives KEY() its one empty element.
            endElement();
            item.quoted = anyQuoted && item.list.size() == 1;
            item.value = item.list.size() == 1 ? item.list[0] : raw;
        }
        items->push_back(item);
    }
    return 0;
}

// The catalogue definition a keyword names among the parameters of a command and the
// attributes of its kind, or null.
const JXTabAttr* JXAdmKeywordAttr(const JXTabCommand& cmd, const std::string& word) {
    size_t n = 0;
    const JXTabParm* rows = JXTabCommandParms(cmd.code, &n);
    // The command's parameters are searched before the fields of its kind, so a keyword found in
    // both means the parameter. An id can have several definitions, and the one whose keyword
    // matches is returned.
    for (size_t i = 0; i < n; ++i) {
        size_t defs = 0;
        const JXTabAttr* a = JXTabFindAttr(rows[i].id, &defs);
        for (size_t d = 0; d < defs; ++d)
            if (JXTabKeywordMatches(a[d].keyword, word.c_str())) return &a[d];
    }
    const JXTabField* f = JXTabKindFields(cmd.kind, &n);
    for (size_t i = 0; i < n; ++i)
        if (f[i].attr && f[i].attr->type != JXTAB_FT_NAME_LIST &&
            JXTabKeywordMatches(f[i].attr->keyword, word.c_str()) &&
            !(JXTabAttrFlags(f[i].id) & JXTAB_AF_IGNORED))
            return f[i].attr;
    return nullptr;
}

// The value of an integer text: a value keyword or label of the attribute, or a number.
bool JXAdmIntValue(JXLONG id, const std::string& text, JXLONG* value) {
    int tables[8];
    // The value tables come first, so a text listed there gets its table value even if it would
    // also read as a number. The count is checked against the array size as well, which keeps the
    // loop inside tables.
    int nt = JXTabValueTables(id, tables, 8);
    for (int t = 0; t < nt && t < 8; ++t)
        if (const JXTabValue* v = JXTabFindValueByText(tables[t], text.c_str())) {
            *value = v->value;
            return true;
        }
    // Without this test an empty text would pass as 0, since strtol stops at once and leaves end
    // at the terminator.
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "12" passes and "12x" is refused.
    if (*end != '\0') return false;
    *value = JXLONG(v);
    return true;
}

// True when word is a value keyword of one of the value tables of attribute id.
bool JXAdmValueKeyword(JXLONG id, const std::string& word, JXLONG* value) {
    // ALL and NONE are not taken as values when they stand alone, even if a value table lists
    // them. The word must be upper-cased already, as the comparison below only upper-cases the
    // table's side.
    if (word == "ALL" || word == "NONE") return false;
    int tables[4];
    int nt = JXTabValueTables(id, tables, 4);
    for (int t = 0; t < nt && t < 4; ++t) {
        size_t rows = 0;
        const JXTabValue* v = JXTabValueRows(tables[t], &rows);
        for (size_t r = 0; r < rows; ++r)
            if (JXAdmUpper(v[r].keyword) == word) {
                *value = v[r].value;
                return true;
            }
    }
    return false;
}

// A bare word that is a value keyword of an attribute of the kind (NOTRIGGER, SHARE ...).
const JXTabAttr* JXAdmBareValue(const JXTabCommand& cmd, const std::string& word, JXLONG* value) {
    size_t n = 0;
    const JXTabField* f = JXTabKindFields(cmd.kind, &n);
    // The first integer attribute in field table order whose values include the word wins, so the
    // table order decides when two attributes share a value keyword.
    for (size_t i = 0; i < n; ++i)
        if (f[i].attr && JXTabPcfType(f[i].attr->type) == JXCFT_INTEGER &&
            JXAdmValueKeyword(f[i].id, word, value))
            return f[i].attr;
    return nullptr;
}

// A bare word that is a value of a command parameter without a keyword of its own: the
// instance type of a channel status inquiry (CURRENT, SAVED, SHORT).
JXLONG JXAdmBareParm(const JXTabCommand& cmd, const std::string& word, JXLONG* value) {
    size_t n = 0;
    const JXTabParm* p = JXTabCommandParms(cmd.code, &n);
    for (size_t i = 0; i < n; ++i) {
        const JXTabAttr* attr = JXTabFindAttr(p[i].id);
        // A keyword of "-" in the catalogue marks a parameter that has none, so its value can only
        // be given as a word alone. A result of 0 means that no parameter fits.
        if (attr && std::strcmp(attr->keyword, "-") == 0 &&
            JXTabPcfType(attr->type) == JXCFT_INTEGER && JXAdmValueKeyword(p[i].id, word, value))
            return p[i].id;
    }
    return 0;
}

bool JXAdmHexBytes(const std::string& text, std::string* out) {
    // An asterisk stands for a byte string of no bytes; JXAdmHex writes an empty one the same way.
    if (text == "*") {
        out->clear();
        return true;
    }
    return JXWUnhex(text, out);
}

// Adds the parameter of an item to the message being built. Text follows the script rules:
// unquoted it is upper-cased (so that a name written in any case names the same object),
// quoted it stays as it is.
int JXAdmAddParm(JXWPcfMessage* msg, JXLONG id, JXLONG pcfType, const JXAdmItem& item,
                 std::string* error) {
    JXWPcfParm p;
    p.parameter = id;
    p.type = pcfType;
    switch (pcfType) {
    case JXCFT_INTEGER:
        // The upper-cased text is tried first so that value keywords may be typed in any case. The
        // text as typed follows, for labels that are not all in upper case.
        if (!JXAdmIntValue(id, JXAdmUpper(item.value), &p.value) &&
            !JXAdmIntValue(id, item.value, &p.value)) {
            *error = "The value of " + JXAdmUpper(item.keyword) + " is not valid: " + item.value;
            return 1;
        }
        break;
    case JXCFT_STRING:
        p.text = item.quoted ? item.value : JXAdmUpper(item.value);
        break;
    case JXCFT_STRING_LIST:
        // Empty elements are dropped, so KEY() adds the parameter with an empty list instead of a
        // list with one empty name.
        for (size_t i = 0; i < item.list.size(); ++i)
            if (!item.list[i].empty())
                p.strings.push_back(item.listQuoted[i] ? item.list[i] : JXAdmUpper(item.list[i]));
        break;
    case JXCFT_INTEGER_LIST:
        for (const std::string& e : item.list) {
            if (e.empty()) continue;
            JXLONG v = 0;
            // The table lookup applies to each element by itself, so a list may mix value keywords
            // and numbers. One bad element refuses the whole item.
            if (!JXAdmIntValue(id, JXAdmUpper(e), &v)) {
                *error = "The value of " + JXAdmUpper(item.keyword) + " is not valid: " + e;
                return 1;
            }
            p.values.push_back(v);
        }
        break;
    case JXCFT_BYTE_STRING:
        if (!JXAdmHexBytes(item.value, &p.text)) {
            *error = "The value of " + JXAdmUpper(item.keyword) + " is not hexadecimal";
            return 1;
        }
        break;
    default:
        return 1;
    }
    msg->parms.push_back(p);
    return 0;
}

} // namespace

// Takes the text in three steps: split it into items, find the command from the first two, then
// turn the rest into parameters in the order written. For "dis ql(abc) maxdepth", if the tables
// know the command, the verb is DISPLAY, the name goes in as ABC and the last word becomes a
// selector. A nonzero result means out may be only partly filled.
int JXAdmParseScript(const std::string& text, JXAdmScript* out, std::string* error) {
    std::vector<JXAdmItem> items;
    if (int rc = JXAdmTokenize(text, &items, error)) return rc;
    // The first item must be a bare word; the second is the object and may carry a name.
    if (items.size() < 2 || items[0].hasValue) {
        *error = "A command is a verb and an object";
        return 1;
    }
    out->verb = JXAdmExpand(items[0].keyword, JXADM_VERB_ABBREVIATIONS);
    out->objectKeyword = JXAdmExpand(items[1].keyword, JXADM_OBJECT_ABBREVIATIONS);
    const JXTabScript* script = JXTabFindScript(out->verb.c_str(), out->objectKeyword.c_str());
    if (!script) {
        *error = out->verb + " " + out->objectKeyword + " is not a command";
        return 1;
    }
    const JXTabCommand* cmd = JXTabFindCommand(script->code);
    const JXTabKindDef* kind = JXTabFindKind(cmd->kind);
    // The object keyword is the expanded one, but the name stays in the case it was typed in. This
    // text is meant for messages, while the parameter added below has the upper-cased name.
    out->objectText =
        out->objectKeyword + (items[1].hasValue ? "(" + items[1].value + ")" : std::string());
    out->msg = JXWPcfMessage();
    out->msg.header = JXCFH_DEFAULT;
    out->msg.header.Command = cmd->code;
    JXWPcfMessage& msg = out->msg;
    // Some object keywords carry a parameter of their own in the script table. It goes in ahead of
    // the name.
    if (script->impliedId) {
        JXWPcfParm p;
        p.type = JXCFT_INTEGER;
        p.parameter = script->impliedId;
        p.value = script->impliedValue;
        msg.parms.push_back(p);
    }
    // The object's name: the kind's key, or the cluster a cluster command names.
    if (items[1].hasValue) {
        // A name is accepted only if the command takes the kind's key as a parameter, or if the
        // object is CLUSTER. Otherwise it is refused, not silently dropped.
        JXLONG keyId = JXTabFindParm(cmd->code, kind->keyParm) ? kind->keyParm
                       : out->objectKeyword == "CLUSTER"       ? JXLONG(2029)
                                                               : JXLONG(0);
        if (!keyId) {
            *error = out->objectKeyword + " takes no name";
            return 1;
        }
        JXLONG type = JXTabAttrPcfType(keyId);
        // An id for which the catalogue gives no PCF type is sent as a string.
        if (int rc = JXAdmAddParm(&msg, keyId, type ? type : JXLONG(JXCFT_STRING), items[1], error))
            return rc;
    }
    std::vector<JXLONG> selectors;
    bool all = false;
    bool display = cmd->action == JXTAB_A_INQUIRE;
    for (size_t i = 2; i < items.size(); ++i) {
        const JXAdmItem& item = items[i];
        std::string word = JXAdmUpper(item.keyword);
        // QSGDISP is accepted with any value and has no effect on the message.
        if (word == "QSGDISP") continue;
        if (word == "CMDSCOPE") {
            // Only an asterisk asks for more than one set of responses. JXAdmRunScript reads this
            // flag; the message itself does not carry it.
            out->scope = item.value == "*" ? 1 : 0;
            continue;
        }
        // ALL with parentheses is not caught here and goes on to the keyword lookup like other
        // words.
        if (word == "ALL" && !item.hasValue) {
            all = true;
            continue;
        }
        if (word == "CHLTABLE") {
            // The item is copied and its value replaced by digits, so that JXAdmAddParm can
            // convert it and still name the keyword in an error. The steps below do the same.
            JXAdmItem t = item;
            t.value = JXAdmUpper(item.value) == "CLNTTBL" ? "2" : "1";
            if (int rc = JXAdmAddParm(&msg, 1526, JXCFT_INTEGER, t, error)) return rc;
            continue;
        }
        if (!item.hasValue && (word == "REPLACE" || word == "NOREPLACE")) {
            JXAdmItem t = item;
            t.value = word == "REPLACE" ? "1" : "0";
            if (int rc = JXAdmAddParm(&msg, JXIACF_REPLACE, JXCFT_INTEGER, t, error)) return rc;
            continue;
        }
        // Both words set the same parameter to 1, so the message does not show which of them was
        // typed.
        if (!item.hasValue && (word == "FORCE" || word == "PURGE")) {
            JXAdmItem t = item;
            t.value = "1";
            if (int rc = JXAdmAddParm(&msg, JXIACF_FORCE, JXCFT_INTEGER, t, error)) return rc;
            continue;
        }
        // The order of the next checks matters. A word alone is first tried as an attribute value,
        // except in a display, then as a parameter without a keyword, and only then as an
        // attribute keyword. In a display the first check is left out, so that a word that is both
        // a value and a keyword can still select the attribute.
        JXLONG bare = 0;
        const JXTabAttr* attr = nullptr;
        // A word alone outside a display may be a value (TRIGGER, NOSHARE, NOHARDENBO).
        if (!item.hasValue && !display && (attr = JXAdmBareValue(*cmd, word, &bare)) != nullptr) {
            JXAdmItem t = item;
            t.value = std::to_string(bare);
            if (int rc = JXAdmAddParm(&msg, attr->id, JXCFT_INTEGER, t, error)) return rc;
            continue;
        }
        if (JXLONG id = item.hasValue ? 0 : JXAdmBareParm(*cmd, word, &bare)) {
            JXAdmItem t = item;
            t.value = std::to_string(bare);
            if (int rc = JXAdmAddParm(&msg, id, JXCFT_INTEGER, t, error)) return rc;
            continue;
        }
        attr = JXAdmKeywordAttr(*cmd, word);
        if (attr && !item.hasValue) {
            // An attribute of constant type has no value to give, so the word alone is enough and
            // is sent as an integer 0.
            if (attr->type == JXTAB_FT_CONSTANT) {
                JXAdmItem t = item;
                t.value = "0";
                if (int rc = JXAdmAddParm(&msg, attr->id, JXCFT_INTEGER, t, error)) return rc;
            } else if (display) {
                // In a display a keyword alone asks for that attribute. The ids are collected and
                // sent together as one list after the loop.
                selectors.push_back(attr->id);
            } else {
                *error = word + " needs a value";
                return 1;
            }
            continue;
        }
        if (attr) {
            // A command parameter whose catalogue entry has no PCF type is sent as an integer.
            JXLONG type = JXTabFindParm(cmd->code, attr->id) && !JXTabAttrPcfType(attr->id)
                              ? JXLONG(JXCFT_INTEGER)
                              : JXTabAttrPcfType(attr->id);
            // For these two ids the value is sent as text whatever type was found above.
            if (attr->id == 3302 || attr->id == 3301) type = JXCFT_STRING;
            if (int rc = JXAdmAddParm(&msg, attr->id, type, item, error)) return rc;
            continue;
        }
        *error = "Keyword " + word + " is not valid for " + out->verb + " " + out->objectKeyword;
        return 1;
    }
    // With ALL, or with no attribute named, the list is left out altogether. ALL therefore
    // overrides attributes named beside it, wherever it stands in the command.
    if (display && kind->attrListParm && !all && !selectors.empty()) {
        JXWPcfParm p;
        p.type = JXCFT_INTEGER_LIST;
        p.parameter = kind->attrListParm;
        p.values = selectors;
        msg.parms.push_back(p);
    }
    // The count is set last so that it includes the implied parameter, the name and the selector
    // list.
    msg.header.ParameterCount = JXLONG(msg.parms.size());
    return 0;
}

namespace {

// The number of an object's detail message: VKRM4nnI.
int JXAdmDetailNumber(int kind) {
    static const int numbers[][2] = {
        {JXTAB_K_QUEUE, 1},     {JXTAB_K_CHANNEL, 2},   {JXTAB_K_CHSTATUS, 3},
        {JXTAB_K_PROCESS, 4},   {JXTAB_K_NAMELIST, 5},  {JXTAB_K_QMGR, 6},
        {JXTAB_K_STGCLASS, 7},  {JXTAB_K_CFSTRUCT, 8},  {JXTAB_K_AUTHINFO, 9},
        {JXTAB_K_TOPIC, 10},    {JXTAB_K_SUB, 11},      {JXTAB_K_QSTATUS, 12},
        {JXTAB_K_CONN, 13},     {JXTAB_K_LISTENER, 14}, {JXTAB_K_SERVICE, 15},
        {JXTAB_K_CLUSQMGR, 16}, {JXTAB_K_CHLAUTH, 17},  {JXTAB_K_AUTHREC, 18},
        {JXTAB_K_LSSTATUS, 19}, {JXTAB_K_SVSTATUS, 20}, {JXTAB_K_TPSTATUS, 21},
        {JXTAB_K_SBSTATUS, 22}, {JXTAB_K_QSTATS, 23},   {-1, 99}};
    // A kind that is not in the table gets 99, so its detail message is VKRM499I. The row of -1
    // ends the walk and must stay last.
    for (int i = 0; numbers[i][0] >= 0; ++i)
        if (numbers[i][0] == kind) return numbers[i][1];
    return 99;
}

// Attributes whose value keywords are written alone.
bool JXAdmWrittenBare(JXLONG id) {
    return id == 24 || id == 23 || id == 8;
}

std::string JXAdmPrefix(const char* id, const std::string& qm) {
    // Only the first four characters of the queue manager name are used: "PROD01" gives "VKRN205I
    // +PROD ". A shorter name is taken whole.
    return std::string(id) + " +" + qm.substr(0, 4) + " ";
}

// A text value as a detail message writes it: as it is, unless its parentheses do not pair up
// or it begins with a quote; then quoted, every quote inside doubled, so that a reader counting
// parentheses finds its end.
std::string JXAdmDetailText(const std::string& text) {
    int depth = 0;
    bool paired = true;
    for (char c : text) {
        if (c == '(') ++depth;
        // The depth must not fall below 0 at any point; looking only at the end would miss "a)b(",
        // which comes back to 0. That text is written as 'a)b('.
        if (c == ')' && --depth < 0) paired = false;
    }
    // A text that begins with a quote must be quoted too, or a reader would take its first
    // character for the start of a quoted string. An empty text is returned as it is.
    if (paired && depth == 0 && (text.empty() || text[0] != '\'')) return text;
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += '\'';
        quoted += c;
    }
    return quoted + "'";
}

std::string JXAdmHex(const std::string& bytes) {
    return bytes.empty() ? "*" : JXWHex(bytes.data(), bytes.size());
}

std::string JXAdmIntText(JXLONG id, JXLONG value, bool* bare) {
    *bare = false;
    int tables[4];
    int nt = JXTabValueTables(id, tables, 4);
    for (int t = 0; t < nt && t < 4; ++t) {
        const JXTabValue* v = JXTabFindValue(tables[t], value);
        // Keywords of "-" or "!" and empty ones are no words to show, so the next table is tried.
        // If none has a usable keyword, the number itself is written.
        if (v && std::strcmp(v->keyword, "-") != 0 && std::strcmp(v->keyword, "!") != 0 &&
            v->keyword[0]) {
            *bare = JXAdmWrittenBare(id);
            // The bare flag is set only along with a found keyword. A plain number thus keeps its
            // parentheses, since alone it would not tell which attribute it belongs to.
            return v->keyword;
        }
    }
    return std::to_string(value);
}

} // namespace

std::string JXAdmScriptDetail(int kind, const JXWPcfMessage& reply, const std::string& qm) {
    char id[16];
    // The kind's number fills the two digits of the message id, so a queue gives VKRM401I.
    std::snprintf(id, sizeof id, "VKRM4%02dI", JXAdmDetailNumber(kind));
    std::string line = JXAdmPrefix(id, qm);
    for (const JXWPcfParm& p : reply.parms) {
        // The definition belonging to the kind is preferred, because one id can have several
        // definitions with different keywords. The general catalogue serves parameters outside the
        // kind's own fields.
        const JXTabAttr* attr = JXTabKindAttr(kind, p.parameter);
        if (!attr) attr = JXTabFindAttr(p.parameter);
        // Parameters unknown to the catalogue, or without a keyword, cannot be written as
        // KEY(value) and are left out of the line.
        if (!attr || std::strcmp(attr->keyword, "-") == 0) continue;
        char keyword[32];
        JXTabWrittenKeyword(attr->keyword, keyword, sizeof keyword);
        std::string value;
        bool bare = false;
        switch (p.type) {
        case JXCFT_INTEGER:
            value = JXAdmIntText(p.parameter, p.value, &bare);
            break;
        case JXCFT_STRING:
            value = JXAdmDetailText(JXWText(p.text));
            break;
        case JXCFT_BYTE_STRING:
            value = JXAdmHex(p.text);
            break;
        case JXCFT_INTEGER_LIST:
            for (size_t i = 0; i < p.values.size(); ++i) {
                // The bare flag is thrown away here, as the elements of a list always stay inside
                // the parentheses of their keyword.
                bool b = false;
                value += (i ? "," : "") + JXAdmIntText(p.parameter, p.values[i], &b);
            }
            break;
        case JXCFT_STRING_LIST:
            for (size_t i = 0; i < p.strings.size(); ++i)
                value += (i ? "," : "") + JXWText(p.strings[i]);
            break;
        default:
            continue;
        }
        // A bare value is written without its keyword. In the other branch an empty value becomes
        // one blank, giving KEY( ), which JXAdmTokenize trims back to an empty element.
        if (bare)
            line += value + " ";
        else
            line += std::string(keyword) + "(" + (value.empty() ? " " : value) + ") ";
    }
    // Each entry ends with a blank, so the last one is removed here. With no entries this takes
    // away the blank of the prefix.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

namespace {

// The error piece for a failed command.
std::string JXAdmScriptError(const JXAdmScript& s, const JXWPcfMessage& reply,
                             const std::string& qm) {
    JXLONG reason = reply.header.Reason;
    // The reply parameter holds the id of the attribute in error. It is turned into the keyword a
    // script writer knows, or into the number when there is no keyword; a reply without it gives
    // an empty text.
    auto named = [&reply](JXLONG which) -> std::string {
        const JXWPcfParm* p = reply.Find(which);
        if (!p) return std::string();
        const JXTabAttr* a = JXTabFindAttr(p->value);
        char keyword[32] = "";
        if (a) JXTabWrittenKeyword(a->keyword, keyword, sizeof keyword);
        return keyword[0] && std::strcmp(keyword, "-") ? keyword : std::to_string(p->value);
    };
    switch (reason) {
    case JXRC_UNKNOWN_OBJECT_NAME:
        return JXAdmPrefix("VKRM201E", qm) + s.objectText + " NOT FOUND";
    case JXRCCF_OBJECT_EXISTS:
        return JXAdmPrefix("VKRM202E", qm) + s.objectText + " ALREADY EXISTS";
    case JXRCCF_COMMAND_FAILED: {
        const JXWPcfParm* e = reply.Find(JXIACF_ERROR_ID);
        // The server may leave out the error id; the message then says REASON 0.
        std::string why = e ? std::to_string(e->value) : std::string("0");
        return JXAdmPrefix("VKRM203E", qm) + "PARAMETER " + named(JXIACF_PARAMETER_ID) +
               " IN ERROR, REASON " + why;
    }
    case JXRCCF_CFH_COMMAND_ERROR:
        return JXAdmPrefix("VKRM204E", qm) + "COMMAND NOT VALID HERE";
    case JXRCCF_OBJECT_WRONG_TYPE:
        return JXAdmPrefix("VKRM205E", qm) + s.objectText + " IS OF ANOTHER TYPE";
    case JXRCCF_OBJECT_OPEN:
        return JXAdmPrefix("VKRM206E", qm) + s.objectText + " IS IN USE";
    case JXRCCF_Q_NOT_EMPTY:
        return JXAdmPrefix("VKRM207E", qm) + s.objectText + " IS NOT EMPTY";
    default:
        // Reasons without a text of their own are shown by number, together with the verb and
        // object, so no failure goes unreported.
        return JXAdmPrefix("VKRM299E", qm) + s.verb + " " + s.objectText + " FAILED WITH REASON " +
               std::to_string(reason);
    }
}

std::string JXAdmHex8(JXLONG value) {
    char text[16];
    // The return and reason codes of the VKRN205I piece are written in hexadecimal: 12 becomes
    // 0000000C. The cast keeps negative values at eight digits where int has 32 bits.
    std::snprintf(text, sizeof text, "%08X", unsigned(value));
    return text;
}

// The pieces of one queue manager's answer.
JXLONG JXAdmScriptSet(JXAdmServer& server, const JXAdmScript& s, const std::string& text,
                      const JXAdmOrigin& origin, const std::string& qm,
                      std::vector<std::string>* pieces) {
    std::string q4 = qm.substr(0, 4);
    // This piece opens the set before the command is run, so it is there whatever the outcome. The
    // details follow, then the count, and the completion piece closes the set.
    pieces->push_back(JXAdmPrefix("VKRN121I", qm) + "Command responses from " + q4);
    JXAdmReplies out;
    server.HandleParsed(s.msg, origin, &out, true);
    const JXTabCommand* cmd = JXTabFindCommand(s.msg.header.Command);
    bool display = cmd && (cmd->action == JXTAB_A_INQUIRE || cmd->action == JXTAB_A_NAMES);
    JXLONG failed = 0;
    int count = 0;
    std::string verbText = "'" + text + "'";
    for (const std::vector<uint8_t>& bytes : out.messages) {
        JXWPcfMessage reply;
        size_t at = 0;
        // A reply that cannot be parsed is passed over and the remaining ones are still read.
        if (JXWPcfParse(bytes.data(), bytes.size(), &reply, &at)) continue;
        if (reply.header.CompCode != JXCC_OK) {
            // A generic display that finds nothing is an empty answer.
            if (display && reply.header.Reason == JXRCCF_NONE_FOUND) break;
            // The first failing reply ends the set. Its reason is also the return value, so it has
            // to be kept beyond the loop.
            failed = reply.header.Reason;
            pieces->push_back(JXAdmScriptError(s, reply, qm));
            break;
        }
        // A successful reply without parameters carries no object, so it gives no detail piece and
        // is not counted.
        if (display && !reply.parms.empty()) {
            pieces->push_back(JXAdmScriptDetail(cmd->kind, reply, qm));
            ++count;
        }
    }
    if (failed) {
        // The failed set still has its count piece, always with COUNT=0 and RETURN=0000000C, so
        // both outcomes of a display can be read the same way.
        pieces->push_back(JXAdmPrefix("VKRN205I", qm) + "COUNT=0, RETURN=" + JXAdmHex8(12) +
                          ", REASON=" + JXAdmHex8(failed));
        pieces->push_back(JXAdmPrefix("VKR9023E", qm) + "'" + s.verb + "' COMMAND FAILED");
        return failed;
    }
    // Only displays report a count on success; other commands go straight to the completion piece.
    if (display)
        pieces->push_back(JXAdmPrefix("VKRN205I", qm) + "COUNT=" + std::to_string(count) +
                          ", RETURN=" + JXAdmHex8(0) + ", REASON=" + JXAdmHex8(0));
    pieces->push_back(JXAdmPrefix("VKR9022I", qm) + verbText + " COMMAND COMPLETED");
    return 0;
}

} // namespace

// Cleans and parses the text, then hands it to JXAdmScriptSet once, or several times when the
// command asks for all queue managers. Pieces are appended and never cleared, so the caller should
// pass an empty vector unless it wants to collect several answers. The result is 0 or the reason
// of the first failure.
JXLONG JXAdmRunScript(JXAdmServer& server, const std::string& text, const JXAdmOrigin& origin,
                      const JXAdmScriptStyle& style, std::vector<std::string>* pieces) {
    JXAdmScript s;
    std::string error;
    std::string line = JXWText(text);
    // Line ends and tabs at the end are removed before the length test, so they do not count
    // towards the limit.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '\t'))
        line.pop_back();
    const std::string& qm = style.qmName;
    // The start value means failure, so a text over the limit takes the error path below without
    // being parsed.
    int parsed = 1;
    if (line.size() > JXADM_SCRIPT_LIMIT)
        error = "COMMAND LONGER THAN " + std::to_string(JXADM_SCRIPT_LIMIT) + " CHARACTERS";
    else
        parsed = JXAdmParseScript(line, &s, &error);
    // The command never reaches the server here. The answer has the same frame as a failed set,
    // with one VKRM290E piece for the error, and it comes once even if the text asked for all
    // queue managers.
    if (parsed) {
        pieces->push_back(JXAdmPrefix("VKRN121I", qm) + "Command responses from " +
                          qm.substr(0, 4));
        pieces->push_back(JXAdmPrefix("VKRM290E", qm) + error);
        pieces->push_back(JXAdmPrefix("VKRN205I", qm) + "COUNT=0, RETURN=" + JXAdmHex8(12) +
                          ", REASON=" + JXAdmHex8(JXRCCF_CFH_COMMAND_ERROR));
        // The verb is read from the line itself, since the parser may have stopped before filling
        // it in. It is therefore upper-cased but not expanded: "dis" is reported as 'DIS'.
        std::string verb = line.substr(0, line.find(' '));
        pieces->push_back(JXAdmPrefix("VKR9023E", qm) + "'" + JXAdmUpper(verb) +
                          "' COMMAND FAILED");
        return JXRCCF_CFH_COMMAND_ERROR;
    }
    // Several sets need both CMDSCOPE(*) in the command and a positive count in the style;
    // otherwise there is one set and no VKRN137I piece.
    int sets = s.scope && style.scopeCount > 0 ? style.scopeCount : 0;
    if (sets == 0) return JXAdmScriptSet(server, s, line, origin, qm, pieces);
    pieces->push_back(JXAdmPrefix("VKRN137I", qm) + "Command sent to " + std::to_string(sets));
    JXLONG first = 0;
    for (int i = 0; i < sets; ++i) {
        // Each turn runs the whole command again on the same server, so a command that changes
        // something is carried out once per set and not only reported again.
        JXLONG rc = JXAdmScriptSet(server, s, line, origin, qm, pieces);
        // A failure does not stop the later sets. The first nonzero reason is kept, and a later
        // success does not replace it.
        if (rc && !first) first = rc;
    }
    return first;
}
