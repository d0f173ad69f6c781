// The text handling of the script-command window: what the operator types is split into
// commands and redirections, command files are assembled into commands, and the answers are
// compressed and broken into pane lines. Nothing here touches a window.
#include "jxscwin.h"

#include <cstring>

#include "cs.h"
#include "jxapi.h"

namespace {

// NUL counts as blank here, so SclxTrimEnd also drops trailing NULs and ScriptBreakLines steps
// over them between lines.
bool SclxBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

std::string SclxTrimEnd(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && SclxBlank(text[end - 1]))
        end--;
    return text.substr(0, end);
}

// Strips spaces only, whereas SclxTrimEnd also takes tabs, line ends and NULs.
std::string SclxTrimStart(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        at++;
    return text.substr(at);
}

// Walks text keeping count of parentheses and of the quoted state (toggled by either quote);
// calls stop(index) for every character outside both until it answers true. Returns that index
// or npos.
template <typename Stop> size_t SclxScanOutside(const std::string& text, Stop stop) {
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c == '(') {
            depth++;
            continue;
        }
        if (c == ')') {
            // A stray ')' leaves the depth at 0; a negative depth would hide every later character
            // from stop.
            if (depth > 0) depth--;
            continue;
        }
        if (depth == 0 && stop(i)) return i;
    }
    return std::string::npos;
}

// memcpy lets the word stand at any byte offset of a message buffer; it is written in the
// machine's own byte order.
void SclxPutInt(uint8_t* at, int32_t value) {
    memcpy(at, &value, sizeof(value));
}

int32_t SclxGetInt(const uint8_t* at) {
    int32_t value;
    memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

// Only quotes protect a ';', parentheses do not. "A;B;" gives "A" and "B" with no empty piece at
// the end, "A;;B" keeps the empty piece in the middle, and an empty text gives one empty piece, so
// the result has at least one element.
std::vector<std::string> ScriptSplitCommands(const std::string& text) {
    std::vector<std::string> pieces;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\'' || c == '"') quoted = !quoted;
        if (c != ';' || quoted) continue;
        pieces.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    if (start < text.size() || pieces.empty()) pieces.push_back(text.substr(start));
    return pieces;
}

// "DIS Q(A>B) >> out.txt" gives the command "DIS Q(A>B)", append set and the file "out.txt": the
// first '>' lies in parentheses and stays part of the command. A line without redirection is
// handed on untrimmed.
ScriptRedirection ScriptParseRedirection(const std::string& line) {
    ScriptRedirection r;
    size_t at = SclxScanOutside(line, [&](size_t i) { return line[i] == '>'; });
    if (at == std::string::npos) {
        r.command = line;
        return r;
    }
    r.redirected = true;
    r.command = SclxTrimEnd(line.substr(0, at));
    size_t rest = at + 1;
    if (rest < line.size() && line[rest] == '>') {
        r.append = true;
        rest++;
    }
    r.outputFile = SclxTrimEnd(SclxTrimStart(line.substr(rest)));
    return r;
}

// Returns an empty string on success, else the message to show. The result is collected in a local
// and copied out at the end, so *parsed is unchanged after an error. What stands before the '(' is
// not looked at.
std::string ScriptParseFileCommand(const std::string& line, ScriptFileCommand* parsed) {
    // The first ')' closes the command, so neither name inside the parentheses can contain one.
    size_t close = line.find(')');
    if (close == std::string::npos) return "No closing ')' found after file command";
    size_t open = line.find('(');
    if (open == std::string::npos || open > close) return SCRIPT_FILE_FORM;
    ScriptFileCommand f;
    size_t at = close + 1;
    while (at < line.size() && line[at] == ' ')
        at++;
    if (at < line.size()) {
        if (line[at] != '>') return SCRIPT_FILE_FORM;
        at++;
        if (at < line.size() && line[at] == '>') {
            f.append = true;
            at++;
        }
        while (at < line.size() && line[at] == ' ')
            at++;
        f.outputFile = SclxTrimEnd(line.substr(at));
        if (f.outputFile.size() > SCRIPT_FILE_NAME) return "Output file name too long";
    }
    std::string inside = line.substr(open + 1, close - open - 1);
    size_t comma = inside.find(',');
    f.inputFile = inside.substr(0, comma);
    if (f.inputFile.size() > SCRIPT_FILE_NAME) return "Input file name too long";
    // A name after the comma replaces one given behind '>'; the append flag comes from ">>" alone.
    if (comma != std::string::npos) {
        f.outputFile = inside.substr(comma + 1);
        if (f.outputFile.size() > SCRIPT_FILE_NAME) return "Output file name too long";
    }
    *parsed = f;
    return "";
}

// Feeds one file line into the command being assembled: 0 when more lines are needed, 1 when
// *command holds a complete command, -1 when it grew too long. "AB+" then "  CD" gives "AB CD"
// with one blank put in, while "AB-" then " CD" gives "AB CD" with the blank of the second line
// itself.
int ScriptFileAssembler::Take(const std::string& raw, std::string* command) {
    std::string line = raw;
    // After a '-' the leading blanks belong to the text, so they must survive; otherwise they go,
    // and a line of blanks and tabs is skipped.
    if (continuation_ != '-') {
        line = SclxTrimStart(line);
        if (line.find_first_not_of(" \t") == std::string::npos) return 0;
    }
    // Returns before continuation_ is touched, so an empty or '*' line may stand between two
    // continued lines without ending the command.
    if (line.empty() || line[0] == '*') return 0;
    line = SclxTrimEnd(line);
    char mark = 0;
    if (!line.empty() && (line.back() == '+' || line.back() == '-')) {
        mark = line.back();
        line.pop_back();
        if (mark == '+') line = SclxTrimEnd(line); // joined with exactly one blank
        if (line.empty()) return 0;                // keeps the continuation as it was
    }
    if (continuation_ == '+') {
        line = SclxTrimStart(line);
        if (!assembled_.empty()) assembled_ += ' ';
    }
    // The joining blank is already counted. Text and mark are both reset, so the next call starts
    // a new command.
    if (assembled_.size() + line.size() >= SCRIPT_ASSEMBLY) {
        assembled_.clear();
        continuation_ = 0;
        return -1;
    }
    assembled_ += line;
    continuation_ = mark;
    if (mark) return 0;
    *command = assembled_;
    assembled_.clear();
    return 1;
}

// Tidies blanks next to parentheses only: "QUEUE( A  )" becomes "QUEUE(A)", while blanks between
// words stay.
void ScriptCompressBlanks(std::string* text) {
    std::string out;
    out.reserve(text->size());
    int depth = 0;
    for (size_t i = 0; i < text->size(); ++i) {
        char c = (*text)[i];
        if (c == '(') {
            depth++;
            out += c;
            size_t j = i + 1;
            while (j < text->size() && (*text)[j] == ' ')
                j++;
            // A value of blanks alone keeps one, so "DESCR(   )" becomes "DESCR( )" and stays
            // distinct from "DESCR()".
            if (j < text->size() && (*text)[j] == ')' && j > i + 1) out += ' ';
            i = j - 1;
            continue;
        }
        if (c == ' ' && depth > 0) {
            size_t j = i;
            while (j < text->size() && (*text)[j] == ' ')
                j++;
            if (j < text->size() && (*text)[j] == ')') {
                i = j - 1; // blanks before ')' go
                continue;
            }
        }
        if (c == ')' && depth > 0) depth--;
        out += c;
    }
    *text = out;
}

// Breaks at blanks outside parentheses, so a keyword stays with its value even if that makes the
// line longer than width. With width 10, "AAAA BBBB CCCC" gives "AAAA BBBB" and "CCCC".
std::vector<std::string> ScriptBreakLines(const std::string& text, int width) {
    std::vector<std::string> lines;
    if (width < 1) width = 1;
    size_t at = 0;
    const size_t n = text.size();
    for (;;) {
        // Also guarantees progress: next stands on a blank or line end, or at the end of the text,
        // and this loop moves past it.
        while (at < n && SclxBlank(text[at]))
            at++;
        if (at >= n) break;
        size_t start = at;
        size_t breakAt = std::string::npos;
        int depth = 0;
        size_t end = n;
        size_t next = n;
        for (size_t i = at; i < n; ++i) {
            char c = text[i];
            // A line end counts even inside parentheses; depth starts again at 0 for the next
            // line.
            if (c == '\0' || c == '\n' || c == '\r') {
                end = i;
                next = i;
                break;
            }
            if (c == '(') depth++;
            if (c == ')' && depth > 0) depth--;
            if (c == ' ' && depth == 0) {
                if (static_cast<int>(i - start) <= width) {
                    breakAt = i;
                    continue;
                }
                // Past the width: the last break point ends the line, or this one when the
                // line had none.
                end = breakAt != std::string::npos ? breakAt : i;
                next = end;
                break;
            }
        }
        // No blank follows the last word, so the loop above never measured it; here the rest is
        // measured and broken at the last blank that fitted.
        if (end == n && breakAt != std::string::npos && static_cast<int>(n - start) > width) {
            end = breakAt;
            next = breakAt;
        }
        lines.push_back(SclxTrimEnd(text.substr(start, end - start)));
        at = next;
    }
    return lines;
}

// Continues behind the last hit while that is in view, else from the top line. With found 7, top 5
// and visible 10 it searches from 8, then wraps to 0 through 7, so a sole match is found again
// with *wrapped set. Returns -1 without a match.
int ScriptSearchLines(const std::vector<std::string>& lines, const std::string& text, int found,
                      int top, int visible, bool* wrapped) {
    *wrapped = false;
    int count = static_cast<int>(lines.size());
    int start = (found < top || found > top + visible) ? top : found + 1;
    if (start < 0) start = 0;
    for (int i = start; i < count; ++i)
        if (lines[static_cast<size_t>(i)].find(text) != std::string::npos) return i;
    int stop = found < count ? found : count - 1;
    if (stop >= start) stop = start - 1; // the forward part was already searched
    for (int i = 0; i <= stop; ++i)
        if (lines[static_cast<size_t>(i)].find(text) != std::string::npos) {
            *wrapped = true;
            return i;
        }
    return -1;
}

// Keeps the newest text last and each text once: an equal entry is removed before the append, so
// repeating a command moves it to the end. Beyond the limit the oldest entries go first.
void ScriptHistoryAdd(CSList* history, const char* text) {
    size_t length = strlen(text) + 1;
    for (CSListNode* n = history->first; n; n = n->next)
        if (strcmp(static_cast<const char*>(CSListData(n)), text) == 0) {
            CSListRemove(n);
            break;
        }
    if (!CSListAppend(history, length, CS_LIST_COPY_DATA, const_cast<char*>(text))) return;
    while (history->count > SCRIPT_HISTORY_ENTRIES)
        CSListRemove(history->first);
}

// Layout: header of 36 bytes, escape type of 16, fixed part of the text structure of 20, then the
// text at 72, padded with zeros to a multiple of 4. Five characters take 8 bytes, so the size is
// 80. Returns nullptr without storage, *length then unchanged.
void* ScriptBuildEscape(const std::string& text, int32_t* length) {
    auto textLength = static_cast<int32_t>(text.size());
    int32_t rounded = (textLength + 3) & ~3;
    int32_t size = 72 + rounded;
    auto* m = static_cast<uint8_t*>(CSGetMem(static_cast<size_t>(size)));
    if (!m) return nullptr;
    memset(m, 0, static_cast<size_t>(size));
    // The closing 2 is the parameter count and must match the two structures that follow.
    const int32_t header[] = {JXCFT_COMMAND, 36, 1, JXCMD_ESCAPE, 1, JXCFC_LAST, 0, 0, 2};
    for (size_t i = 0; i < 9; ++i)
        SclxPutInt(m + 4 * i, header[i]);
    const int32_t type[] = {JXCFT_INTEGER, 16, JXIACF_ESCAPE_TYPE, 1};
    for (size_t i = 0; i < 4; ++i)
        SclxPutInt(m + 36 + 4 * i, type[i]);
    // The structure length includes the padding, the last word is the true text length.
    const int32_t string[] = {JXCFT_STRING, 20 + rounded, JXCACF_ESCAPE_TEXT, 0, textLength};
    for (size_t i = 0; i < 5; ++i)
        SclxPutInt(m + 52 + 4 * i, string[i]);
    if (textLength) memcpy(m + 72, text.data(), text.size());
    *length = size;
    return m;
}

// Expects the layout ScriptBuildEscape writes, with the type structure before the text: the text
// length is at 52 + 16 = 68, the text at 72.
std::string ScriptEscapeText(const void* reply, int32_t length) {
    if (!reply || length < 74) return "";
    auto* r = static_cast<const uint8_t*>(reply);
    int32_t stringLength = SclxGetInt(r + 68);
    // A length beyond the message is read only as far as the message goes.
    if (stringLength < 0) return "";
    if (stringLength > length - 72) stringLength = length - 72;
    return std::string(reinterpret_cast<const char*>(r + 72), static_cast<size_t>(stringLength));
}

// "C:\data\?" starts in the directory "C:\data"; a dot anywhere in what remains makes it a file
// name instead. Without a '?' the whole name is used.
ScriptChooserStart ScriptChooseStart(const std::string& name) {
    std::string before = name.substr(0, name.find('?'));
    while (!before.empty() && (before.back() == ' ' || before.back() == '\\'))
        before.pop_back();
    ScriptChooserStart start;
    if (before.find('.') == std::string::npos)
        start.directory = before;
    else
        start.file = before.substr(0, SCRIPT_CHOOSER_NAME - 1);
    return start;
}
