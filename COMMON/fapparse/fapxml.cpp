// The XML pretty printer of the formatter: one line per tag, nested by two columns, with the
// property folders of the message properties header. The open elements are kept on a stack
// of their own, so nesting costs neither call stack nor line width.
#include "fapint.h"
#include "csmem.h"
#include "cstrace.h"

#include <cstring>

namespace {

// Reached at depth 32, at two columns a level.
constexpr int FAPI_XML_MAX_INDENT = 64; // deeper nesting is shown at this indent
constexpr int FAPI_XML_ONE_LINE = 80;   // longer tags are split into name and attributes
constexpr int FAPI_XML_STACK_START = 64;

const char FAPiXmlBadlyFormed[] = "** XML Badly formed **";
const char FAPiXmlIncomplete[] = "** XML Incomplete **";
const char FAPiXmlUnrecognised[] = "** Unrecognised XML Format **";

struct FAPiPropertyName {
    const char* tag;
    const char* shown;
};

const FAPiPropertyName FAPiPropertyNames[] = {
    {"jms", "JMSProperties"},  {"usr", "User Properties"}, {"mcd", "Message Properties"},
    {"Dst", "JMSDestination"}, {"Msd", "Message Type"},    {"Exp", "JMSExpiration"},
    {"Pri", "JMSPriority"},    {"Dlv", "JMSDeliveryMode"}, {"Cid", "JMSCorrelationID"},
    {"Rto", "JMSReplyTo"},     {"Tms", "JMSTimestamp"},    {"Type", "JMSType"},
    {"Set", "JMSType (Set)"},  {"Fmt", "JMSType (Fmt)"},   {nullptr, nullptr},
};
// Leaves out the closing null row, so the loops over the table never touch a null tag.
constexpr int FAPI_PROPERTY_NAMES = sizeof FAPiPropertyNames / sizeof FAPiPropertyNames[0] - 1;

// The lengths of both columns of the property name table, computed at the first XML output.
struct FAPiPropertyLengths {
    int tag[FAPI_PROPERTY_NAMES];
    int shown[FAPI_PROPERTY_NAMES];
};

// The static is initialised once, on the first call, even when several threads arrive together;
// later calls only read it.
const FAPiPropertyLengths& PropertyLengths() {
    static const FAPiPropertyLengths lengths = [] {
        FAPiPropertyLengths l{};
        for (int i = 0; i < FAPI_PROPERTY_NAMES; i++) {
            l.tag[i] = (int)strlen(FAPiPropertyNames[i].tag);
            l.shown[i] = (int)strlen(FAPiPropertyNames[i].shown);
            if (l.shown[i] < 2) CSTRAP(i);
        }
        return l;
    }();
    return lengths;
}

// Points into the caller's data and is not null-terminated, so the length must always go with it.
struct FAPiXmlName {
    const uint8_t* text;
    int length;
};

struct FAPiXml {
    FAPLineInfo* li;
    FAPLineCallback callback;
    void* user;
    const uint8_t* base;
    bool property;
    // Set when the callback answers FAP_STOP; the loops test it so that no further line is sent.
    bool ended;
    int last;
    // Allocated by Push and released at the end of FAPXmlDocument. Folders share it: Document
    // resets the depth but keeps the memory.
    FAPiXmlName* open; // the open elements, innermost last
    int depth;
    int room;
};

bool IsBlank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Records where the line's bytes lie and how many they are before the callback sees them. Returns
// false once output has been stopped.
bool Emit(FAPiXml& x, const FAPiLine& line, uint32_t flags, const uint8_t* at, int length) {
    x.li->lineOffset = (int32_t)(at - x.base);
    x.li->dataLength = length;
    x.last = FAPiEmit(x.li, x.callback, x.user, line, flags);
    if (x.last == FAP_STOP) x.ended = true;
    return !x.ended;
}

// The offset prefix takes 10 columns: a plus sign, eight hex digits and a blank. ContentLines
// counts on that width.
FAPiLine Begin(FAPiXml& x, const uint8_t* at, int indent) {
    FAPiLine line = FAPiLineOf(x.li);
    if (x.li->options & FAPO_OFFSETS) line.AddFormat("+%8.8X ", (unsigned)(at - x.base));
    line.AddBlanks(indent);
    x.li->valueColumn = (uint16_t)line.length;
    return line;
}

int IndentOf(int depth) {
    return depth * 2 > FAPI_XML_MAX_INDENT ? FAPI_XML_MAX_INDENT : depth * 2;
}

// A diagnostic line, then the rest of the data as text lines.
void Abandon(FAPiXml& x, const char* note, const uint8_t* rest, int length) {
    x.last = FAPiEmitNote(x.li, x.callback, x.user, note);
    if (x.last == FAP_STOP) {
        x.ended = true;
        return;
    }
    if (length > 0) x.last = FAPTextLines(20, x.li, x.callback, x.user, x.base, 0, length, rest);
    if (x.last == FAP_STOP) x.ended = true;
}

// Content text as lines at indent: a line ends at a tab or line end outside quotes, or is cut
// after its last blank outside quotes when the text goes on.
void ContentLines(FAPiXml& x, const uint8_t* text, int length, int indent) {
    int width = FAPiLineWidth(x.li);
    int prefix = (x.li->options & FAPO_OFFSETS) ? 10 : 0;
    // Keeps at least 30 columns beyond the indent, even if that exceeds the line width. With width
    // 80, indent 64 and offsets shown, the limit is 94 and 94 - 10 - 64 leaves room for 20
    // characters.
    int maxLength = width > indent + 30 ? width : indent + 30;
    int room = maxLength - prefix - indent;
    if (room < 1) room = 1;
    bool quoted = false;
    int pos = 0;
    while (pos < length && !x.ended) {
        // Blanks at the start of a line are dropped only outside quotes; within a quoted value
        // they belong to the text.
        if (!quoted) {
            while (pos < length && IsBlank(text[pos]))
                pos++;
            if (pos >= length) break;
        }
        int start = pos;
        FAPiLine line = Begin(x, text + start, indent);
        int first = line.length;
        int lastBlank = -1;
        int n = 0;
        while (pos < length && n < room) {
            uint8_t c = text[pos];
            if (c == '"') quoted = !quoted;
            // A tab or line end is consumed here without being shown. An ordinary blank does not
            // end the line; it is remembered as a place to cut.
            if (!quoted && c != '"' && c != ' ' && IsBlank(c)) {
                pos++;
                break;
            }
            if (!quoted && c == ' ') lastBlank = n;
            // Gives exactly one character for each byte, so that a count of shown characters is
            // also a distance in the data. The cut below relies on this.
            char shown = (quoted && IsBlank(c)) ? ' ' : (c >= 0x20 && c < 0x7F ? (char)c : '.');
            line.Add(&shown, 1);
            n++;
            pos++;
        }
        // Only a full line that would split a word is cut. With room for 20 and the last blank at
        // index 15, 16 characters stay and the next line starts 16 bytes after this one did.
        // Without such a blank the word is split.
        if (n == room && pos < length && lastBlank >= 0 && !IsBlank(text[pos])) {
            line.Cut(first + lastBlank + 1);
            pos = start + lastBlank + 1;
            quoted = false;
            for (int i = start; i < pos; i++) {
                if (text[i] == '"') quoted = !quoted;
            }
        }
        Emit(x, line, 0, text + start, pos - start);
    }
}

// The index of the '>' that ends the tag starting at d[i] ('<'), or -1.
int TagEnd(const uint8_t* d, int length, int i) {
    // The first '>' ends an ordinary tag, and is also the fallback when a comment, CDATA section
    // or DOCTYPE has no proper end.
    int plain = -1;
    for (int j = i + 1; j < length; j++) {
        if (d[j] == '>') {
            plain = j;
            break;
        }
    }
    if (plain < 0) return -1;
    const char* closing = nullptr;
    // These three forms may contain a '>' of their own. In <!--a>b--> the first '>' follows an
    // 'a', so the search goes on to the one after the dashes. A DOCTYPE needs this only if a '['
    // comes before its first '>'.
    if (i + 2 < length && d[i + 1] == '!' && d[i + 2] == '-') {
        closing = "-";
    } else if (i + 2 < length && d[i + 1] == '!' && d[i + 2] == '[') {
        closing = "]]";
    } else if (i + 8 < length && d[i + 1] == '!' && memcmp(d + i + 2, "DOCTYPE", 7) == 0 &&
               memchr(d + i, '[', plain - i) != nullptr) {
        closing = "]";
    }
    if (!closing) return plain;
    int need = (int)strlen(closing);
    for (int j = i + 2; j < length; j++) {
        if (d[j] != '>') continue;
        // Blanks between the closing characters and the '>' are allowed, as in "] >".
        int k = j - 1;
        while (k > i && d[k] == ' ')
            k--;
        if (k - need + 1 > i + 1 && memcmp(d + k - need + 1, closing, need) == 0) return j;
    }
    return plain;
}

// The name of the tag at d[i] ('<'); the name ends where its text does.
FAPiXmlName TagName(const uint8_t* d, int end, int i) {
    // Skips the marks before the name, so </a> and <a x="1"> both give "a" and can be compared.
    // The length is 0 for a tag without a name.
    int j = i + 1;
    while (j < end && (d[j] == '/' || d[j] == '?' || d[j] == '!' || d[j] == ' '))
        j++;
    int k = j;
    while (k < end && !IsBlank(d[k]) && d[k] != '!' && d[k] != '/' && d[k] != '>' && d[k] != '?')
        k++;
    return {d + j, k - j};
}

// Needs an exact match, including case. On null the caller shows the tag's own name.
const char* PropertyName(const FAPiXmlName& name) {
    const FAPiPropertyLengths& lengths = PropertyLengths();
    for (int i = 0; i < FAPI_PROPERTY_NAMES; i++) {
        if (lengths.tag[i] == name.length &&
            memcmp(FAPiPropertyNames[i].tag, name.text, name.length) == 0) {
            return FAPiPropertyNames[i].shown;
        }
    }
    return nullptr;
}

void ShowTag(FAPiXml& x, const uint8_t* d, int i, int end, const FAPiXmlName& name, int indent) {
    int length = end - i + 1;
    // A tag of up to 80 bytes goes on one line. Property mode never takes this path, as it
    // replaces the tag by a name and a colon.
    if (!x.property && length <= FAPI_XML_ONE_LINE) {
        FAPiLine line = Begin(x, d + i, indent);
        for (int j = i; j <= end; j++) {
            char c = IsBlank(d[j]) ? ' ' : (d[j] >= 0x20 && d[j] < 0x7F ? (char)d[j] : '.');
            line.Add(&c, 1);
        }
        Emit(x, line, 0, d + i, length);
        return;
    }
    FAPiLine line = Begin(x, d + i, indent);
    int clip = FAPiLineWidth(x.li);
    if (x.property) {
        const char* shown = PropertyName(name);
        if (shown) {
            line.AddText(shown);
        } else {
            line.AddChars(name.text, name.length < clip ? name.length : clip, false);
        }
        line.Add(":", 1);
    } else {
        // Everything from '<' through the name. For a long tag <a ...> the output is "<a", the
        // attributes two columns further in, and a ">" alone at the tag's indent.
        int head = (int)(name.text - (d + i)) + name.length;
        line.AddChars(d + i, head < clip ? head : clip, false);
    }
    if (!Emit(x, line, FAPL_HEADING, d + i, length)) return;
    const uint8_t* attributes = name.text + name.length;
    int attributeLength = (int)(d + end - attributes);
    if (attributeLength > 0) ContentLines(x, attributes, attributeLength, indent + 2);
    if (!x.property && !x.ended) {
        FAPiLine close = Begin(x, d + end, indent);
        close.Add(">", 1);
        Emit(x, close, 0, d + end, 1);
    }
}

// Doubles the stack when it is full, from 64 to 128 entries and so on. If memory runs out it
// returns false and leaves the old stack in place, to be freed as usual.
bool Push(FAPiXml& x, const FAPiXmlName& name) {
    if (x.depth == x.room) {
        int room = x.room ? x.room * 2 : FAPI_XML_STACK_START;
        FAPiXmlName* grown = (FAPiXmlName*)CSGetMem(room * sizeof(FAPiXmlName));
        if (!grown) return false;
        if (x.open) {
            memcpy(grown, x.open, x.depth * sizeof(FAPiXmlName));
            CSFreeMem(x.open);
        }
        x.open = grown;
        x.room = room;
    }
    x.open[x.depth++] = name;
    return true;
}

// One XML document (or one folder) of length bytes.
void Document(FAPiXml& x, const uint8_t* d, int length) {
    x.depth = 0;
    int pos = 0;
    while (pos < length && !x.ended) {
        while (pos < length && IsBlank(d[pos]))
            pos++;
        if (pos >= length) break;
        if (d[pos] != '<') {
            int next = pos;
            while (next < length && d[next] != '<')
                next++;
            // Text is content only inside an open element; before the first tag or after the last
            // end tag it means that this is not XML.
            if (x.depth == 0) {
                Abandon(x, FAPiXmlUnrecognised, d + pos, length - pos);
                return;
            }
            ContentLines(x, d + pos, next - pos, IndentOf(x.depth));
            pos = next;
            continue;
        }
        int end = TagEnd(d, length, pos);
        if (end < 0) {
            Abandon(x, FAPiXmlIncomplete, d + pos, length - pos);
            return;
        }
        FAPiXmlName name = TagName(d, end, pos);
        bool endTag = d[pos + 1] == '/';
        // Declarations, comments and tags like <br/> have no end tag, so they must not be pushed.
        bool empty = d[pos + 1] == '?' || d[pos + 1] == '!' || d[end - 1] == '/';
        if (endTag) {
            // An end tag must match the innermost open element. For <a><b></a> the top is "b", so
            // the document is given up at </a>.
            const FAPiXmlName* top = x.depth > 0 ? &x.open[x.depth - 1] : nullptr;
            if (!top || top->length != name.length ||
                memcmp(top->text, name.text, name.length) != 0) {
                Abandon(x, FAPiXmlBadlyFormed, d + pos, length - pos);
                return;
            }
            // Lowered before the tag is shown, so that the end tag gets the indent of its start
            // tag.
            x.depth--;
            if (!x.property) ShowTag(x, d, pos, end, name, IndentOf(x.depth));
        } else {
            ShowTag(x, d, pos, end, name, IndentOf(x.depth));
            if (!empty && !Push(x, name)) {
                // The tag itself has already been shown, so the text lines begin after it.
                Abandon(x, FAPiXmlIncomplete, d + end + 1, length - end - 1);
                return;
            }
        }
        pos = end + 1;
    }
    // The data ended with elements still open. Nothing is left to show, hence the length of 0.
    if (x.depth > 0 && !x.ended) Abandon(x, FAPiXmlIncomplete, d + length, 0);
}

void Folders(FAPiXml& x, const FAPContext* context, const uint8_t* d, int length) {
    static const FAPField lengthField = {"XML Length   :", FAPT_INT, 4, nullptr, {}};
    // Static because the line info keeps a pointer to it when the length line goes to the
    // callback.
    int32_t encoding = context ? context->encoding : x.li->state.encoding;
    int pos = 0;
    while (pos < length && !x.ended) {
        bool whole = length - pos >= 4;
        int32_t folder = whole ? FAPGetValue(d + pos, encoding, &lengthField) : 0;
        // Compares with the bytes that are left instead of adding to the position, so a huge
        // length cannot overflow. With 20 bytes left a folder may hold at most 16.
        bool valid = whole && folder >= 0 && folder <= length - pos - 4;
        // The length normally needs detail level 3, but a length that does not fit is shown at any
        // level, so that the reader sees the number behind the note.
        if (whole && (FAPiDetail(x.li) >= 3 || !valid)) {
            FAPiLine line = FAPiLineOf(x.li);
            line.AddText(lengthField.label);
            x.li->valueColumn = (uint16_t)line.length;
            line.AddFormat("%d", (int)folder);
            x.li->field = &lengthField;
            if (!Emit(x, line, 0, d + pos, 4)) return;
        }
        if (!valid) {
            x.last = FAPiEmitNote(x.li, x.callback, x.user, FAPiFieldIncomplete);
            return;
        }
        // A folder that is given up as badly formed does not end the loop: its length still tells
        // where the next one starts.
        Document(x, d + pos + 4, folder);
        pos += 4 + folder;
    }
}

} // namespace

int FAPXmlDocument(const FAPContext* context, FAPLineCallback callback, void* user,
                   const uint8_t* base, FAPLineInfo* lineInfo, int folderMode, int32_t length,
                   const uint8_t* data) {
    // Missing or empty data gives no line and counts as a normal result.
    if (!lineInfo || !data || length <= 0) return FAP_GO_ON;
    FAPiBufferScope scope(lineInfo);
    if (!scope.Ok()) return FAP_GO_ON;
    FAPiXml x = {};
    x.li = lineInfo;
    x.callback = callback;
    x.user = user;
    // Without a base the offsets count from the start of the XML itself.
    x.base = base ? base : data;
    x.property = folderMode && (lineInfo->options & FAPO_PROPERTY_NAMES);
    if (folderMode) {
        Folders(x, context, data, length);
    } else {
        Document(x, data, length);
    }
    // The stack exists only if some element was pushed. The paths above return to this point after
    // a stop or an error too, so this one release is enough.
    if (x.open) CSFreeMem(x.open);
    return x.last;
}
