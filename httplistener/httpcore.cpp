// Requests read from bytes, paths confined to the root, heads, escaping and template expansion.
#include "httpcore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A code of 0 marks the end of the table, so a real row needs a nonzero code.
struct HttpStatusRow {
    int code;
    const char* reason;
};

// HttpReason scans from the top and stops at the zero row, which has to stay last. With 200 first,
// a successful answer is found on the first comparison.
const HttpStatusRow HttpStatusRows[] = {
    {200, "OK"},
    {100, "Continue"},
    {101, "Switching Protocols"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time-out"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request-URI Too Large"},
    {415, "Unsupported Media Type"},
    {416, "Requested range not satisfiable"},
    {417, "Expectation Failed"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time-out"},
    {505, "HTTP Version not supported"},
    {0, nullptr},
};

// Zero makes the method test in HttpxStoreHeader pass whatever the request's method is.
constexpr uint32_t ANY = 0;
constexpr uint32_t GDP = HTTP_GET | HTTP_DELETE;
constexpr uint32_t GPD = HTTP_GET | HTTP_POST | HTTP_DELETE;

// A row holds the name with its colon, the kind of value, the bit that stands for the header in
// headerBits and in the echo, the methods that may send it, and the longest value (0 for no
// limit). HttpxStoreHeader applies the last two to the x-msg- rows alone. Content-Length has no
// bit, so it is neither recorded in headerBits nor echoed.
const HttpHeaderRow HttpHeaderRows[] = {
    {"Content-Length:", HH_INTEGER, 0, ANY, 20},
    {"If-Modified-Since:", HH_DATE, 0x1, ANY, 40},
    {"Accept:", HH_ACCEPT, 0x4, ANY, 0},
    {"Content-Location:", HH_TEXT, 0x200000, ANY, 0},
    {"Server:", HH_TEXT, 0x400000, ANY, 0},
    {"x-msg-clientId:", HH_INTEGER, 0x800000, ANY, 20},
    {"x-msg-require-headers:", HH_LIST, 0x8, ANY, 0},
    {"x-msg-wait:", HH_INTEGER, 0x10, GDP, 20},
    {"x-msg-expiry:", HH_INTEGER, 0x20, HTTP_POST, 20},
    {"x-msg-timestamp:", HH_DATE, 0x40, HTTP_POST, 40},
    {"x-msg-priority:", HH_INTEGER, 0x80, HTTP_POST, 20},
    {"x-msg-persistence:", HH_INTEGER, 0x100, HTTP_POST, 20},
    {"x-msg-msgId:", HH_IDENT, 0x200, GPD, 48},
    {"x-msg-correlId:", HH_IDENT, 0x400, GPD, 48},
    {"x-msg-replyTo:", HH_QUEUE, 0x800, HTTP_POST, 110},
    {"x-msg-encoding:", HH_FLAGS, 0x1000, GPD, 0},
    {"x-msg-format:", HH_TEXT, 0x2000, HTTP_POST, 8},
    {"x-msg-msgType:", HH_INTEGER, 0x4000, HTTP_POST, 20},
    {"x-msg-codedCharSetId:", HH_INTEGER, 0x8000, GPD, 20},
    {"x-msg-userIdentifier:", HH_TEXT, 0x10000, HTTP_POST, 12},
    {"x-msg-putApplType:", HH_INTEGER, 0x20000, HTTP_POST, 20},
    {"x-msg-putApplName:", HH_TEXT, 0x40000, HTTP_POST, 28},
    {"x-msg-report:", HH_FLAGS, 0x80000, HTTP_POST, 0},
    {"x-msg-putOptions:", HH_FLAGS, 0x100000, HTTP_POST, 0},
    {nullptr, HH_TEXT, 0, 0, 0},
};
// The closing empty row is left out, so loops up to this count never meet its null name.
constexpr size_t HTTP_HEADER_ROWS = sizeof(HttpHeaderRows) / sizeof(HttpHeaderRows[0]) - 1;
static_assert(HTTP_HEADER_ROWS == 24, "the header table has 24 rows and an empty one");

// The escapes that are decoded: the characters a path or query may carry encoded. The single
// quote is among them because browsers send it so in a query (a filter's text constants).
const char HttpxEscapable[] = " \"#%&'/:;<=>?@[\\]^`{|}~";

// The value of an upper-case hex digit, the form HttpAppendUrlEncoded writes; for any other
// character -1, on which HttpUnescape leaves the '%' as it stands.
int HttpxHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Compares without regard to case and stops at the first difference. Both texts must be readable
// up to that point, so callers compare the lengths or know where a difference must come.
bool HttpxSameText(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool HttpxStartsNoCase(const std::string& text, const char* prefix) {
    size_t n = strlen(prefix);
    // The size is tested first, since the comparison would otherwise read beyond a text shorter
    // than the prefix.
    return text.size() >= n && HttpxSameText(text.data(), prefix, n);
}

// Takes blanks and tabs off both ends, and at the back also the CR a header line may carry. "
// text/html " has its first kept character at 1 and its last at 9, so 9 characters are returned.
std::string HttpxTrim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(" \t\r");
    return text.substr(b, e - b + 1);
}

// Whether the text is decimal digits throughout, after one '-' when a sign is allowed. An empty
// text and a lone "-" are refused, as no digit follows.
bool HttpxDigits(const std::string& text, bool sign) {
    size_t i = sign && !text.empty() && text[0] == '-' ? 1 : 0;
    if (i >= text.size()) return false;
    for (; i < text.size(); i++)
        if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// Whether the text is made of upper-case letters, digits and '_'. "12" passes too, which is why
// HttpxHeaderValueValid also asks whether the value is a plain number.
bool HttpxNameWord(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!isupper(static_cast<unsigned char>(c)) && c != '_' && !isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Whether a message header's value is valid for its kind.
bool HttpxHeaderValueValid(const HttpHeaderRow& row, const std::string& value) {
    if (row.maxLength && value.size() > static_cast<size_t>(row.maxLength)) return false;
    switch (row.kind) {
    case HH_INTEGER: {
        // A number may be given by a symbolic word, which is accepted here without being looked
        // up. "AB_1" returns at this point, while "12" goes on to the checks of its value.
        if (HttpxNameWord(value) && !HttpxDigits(value, false)) return true;
        // A minus sign is let through for the integer rows in general; the tests below then narrow
        // it. "-1" is refused for x-msg-wait and x-msg-expiry but accepted for x-msg-priority, and
        // "0" is a valid wait but not a valid expiry.
        if (!HttpxDigits(value, true)) return false;
        long long n = atoll(value.c_str());
        if (!strcmp(row.name, "x-msg-wait:")) return n >= 0;
        if (!strcmp(row.name, "x-msg-expiry:")) return n > 0;
        return true;
    }
    case HH_QUEUE:
        // The prefix is 11 characters long. A shorter value compares unequal and is refused rather
        // than read past its end.
        return value.compare(0, 11, "/msg/queue/") == 0;
    default:
        return true;
    }
}

// Files one header by its row. A bad Content-Length sets *status, which ends the request at once,
// while a bad message header just marks the request and reading goes on. The request's method must
// be set before this is called, because the rows' method masks are tested against it.
void HttpxStoreHeader(const HttpHeaderRow& row, const std::string& value, HttpRequest* r,
                      int* status) {
    // Set before the value is examined, so the bit says that the header came, not that its value
    // was accepted.
    r->headerBits |= row.bit;
    if (!strcmp(row.name, "Content-Length:")) {
        // No sign is allowed, and at most 12 digits, which a long long holds without overflow.
        if (!HttpxDigits(value, false) || value.size() > 12) {
            *status = 400;
            return;
        }
        r->contentLength = atoll(value.c_str());
        // Refused from the announced length, before the listener waits for or copies any of the
        // body.
        if (r->contentLength > static_cast<long long>(HTTP_BODY_LIMIT)) *status = 413;
        return;
    }
    if (!strcmp(row.name, "If-Modified-Since:")) {
        // Kept as text, cut to 40 characters; it is not parsed as a date here.
        r->ifModifiedSince = value.substr(0, 40);
        return;
    }
    if (row.kind == HH_ACCEPT) {
        int kinds = 0;
        if (value.find("*/*") != std::string::npos) kinds = HTTP_KIND_HTML | HTTP_KIND_XML;
        if (value.find("text/html") != std::string::npos) kinds |= HTTP_KIND_HTML;
        if (value.find("text/xml") != std::string::npos) kinds |= HTTP_KIND_XML;
        r->accept = kinds;
        return;
    }
    bool message = row.name[0] == 'x';
    // Of the rows still possible here, those without the x-msg- prefix (Content-Location and
    // Server) leave nothing but their bit.
    if (!message) return;
    // The mask is tested before the value: x-msg-priority is for POST, so on a GET it marks the
    // request bad even with a valid number.
    if ((row.methods && !(row.methods & r->method)) || !HttpxHeaderValueValid(row, value)) {
        // Added to the method rather than put in its place, so the method's own bits remain for
        // the headers that follow.
        r->method |= HTTP_BAD_HEADER;
        return;
    }
    // Kept apart because it is a list of names for HttpEchoHeaders. The other values are appended
    // in order of arrival under their row's bit.
    if (!strcmp(row.name, "x-msg-require-headers:"))
        r->requireHeaders = value;
    else
        r->messageHeaders.emplace_back(row.bit, value);
}

// The bits of the rows a require-headers list names.
uint32_t HttpxEchoBits(const std::string& list) {
    uint32_t bits = 0;
    size_t at = 0;
    // The last item has no comma, so the list's size stands in for one. Setting the position to
    // comma + 1 then takes it beyond the size and ends the loop.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        std::string name = HttpxTrim(list.substr(at, comma - at));
        at = comma + 1;
        // Empty items, as in "priority,,format", are passed over.
        if (name.empty()) continue;
        bool all = name.size() == 3 && HttpxSameText(name.c_str(), "ALL", 3);
        for (size_t i = 0; i < HTTP_HEADER_ROWS; i++) {
            const HttpHeaderRow& row = HttpHeaderRows[i];
            // The table's names end in a colon, which a name in the list does not have.
            std::string rowName(row.name, strlen(row.name) - 1);
            bool message = rowName.compare(0, 6, "x-msg-") == 0;
            if (!message && strcmp(row.name, "Content-Location:") && strcmp(row.name, "Server:"))
                continue;
            // These two tell the listener how to handle the request and are not echoed, not even
            // for "ALL".
            if (!strcmp(row.name, "x-msg-require-headers:") || !strcmp(row.name, "x-msg-wait:"))
                continue;
            // A message header may be asked for with or without its prefix: "x-msg-priority" and
            // "priority" both select the same row.
            std::string bare = message ? rowName.substr(6) : rowName;
            // With equal sizes the prefix test becomes a test of the whole name in any case, so
            // "msgid" finds x-msg-msgId but "msg" finds nothing. A name matching no row adds no
            // bit.
            if (all || (name.size() == rowName.size() && HttpxStartsNoCase(rowName, name.c_str())) ||
                (name.size() == bare.size() && HttpxStartsNoCase(bare, name.c_str())))
                bits |= row.bit;
        }
    }
    return bits;
}

// The comparison is exact, so "get" counts as HTTP_OTHER just as HEAD does, and HttpReadRequest
// presets status 501 for it.
uint32_t HttpxParseMethod(const std::string& text) {
    if (text == "GET") return HTTP_GET;
    if (text == "POST") return HTTP_POST;
    if (text == "DELETE") return HTTP_DELETE;
    return HTTP_OTHER;
}

// Splits at runs of blanks, tabs and CRs, so repeated blanks give no empty tokens and the last
// token of a request line does not keep the CR of its line end.
std::vector<std::string> HttpxSplitBlanks(const std::string& line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') i++;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

void HttpxSetUri(std::string raw, HttpRequest* r) {
    // The text is cut and 414 preset instead of returning an error, so the headers and body are
    // still read and the request's full length becomes known.
    if (raw.size() > HTTP_URI_LIMIT) {
        raw.resize(HTTP_URI_LIMIT);
        r->presetStatus = 414;
    }
    // The query is split off before decoding: an escaped "%3F" in the path becomes a '?' that
    // belongs to the path and does not start a query.
    size_t q = raw.find('?');
    if (q != std::string::npos) {
        r->query = raw.substr(q + 1);
        r->hasQuery = true;
        raw.resize(q);
    }
    // Decoded first, checked after: an escaped ':' or '.' is the character it stands for.
    if (HttpUnescape(&raw)) r->uriFlags |= HTTP_URI_ESCAPES;
    if (HttpUnescape(&r->query)) r->uriFlags |= HTTP_URI_ESCAPES;
    r->uri = raw;
    // The flag is raised here and nothing is refused; whoever uses the request decides what it
    // means.
    for (const std::string* part : {&r->uri, &r->query})
        if (part->find("..") != std::string::npos || part->find(':') != std::string::npos)
            r->uriFlags |= HTTP_URI_DOTS;
}

} // namespace

// A value as a header line may carry it: control characters (a lone CR would end the line
// for some readers) left out.
namespace {
std::string HttpxHeaderSafe(const std::string& value) {
    // The cast to unsigned below matters: bytes from 0x80 up are kept, where a signed char would
    // make them negative and drop them. A tab counts as a control character and is dropped.
    std::string out;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}
} // namespace

// Builds the lines the request asked to get back. They come in the order of the table, not of the
// list, and each ends in CR LF, so the result can be handed to HttpWriteHead as its extra lines.
std::string HttpEchoHeaders(const HttpRequest& request, uint32_t clientId) {
    if (request.requireHeaders.empty()) return "";
    uint32_t bits = HttpxEchoBits(request.requireHeaders);
    std::string out;
    for (size_t i = 0; i < HTTP_HEADER_ROWS; i++) {
        const HttpHeaderRow& row = HttpHeaderRows[i];
        // A row without a bit (Content-Length) can never be asked for.
        if (!row.bit || !(bits & row.bit)) continue;
        std::string name = row.name; // with its colon
        if (name == "Content-Location:") {
            out += name + " " + HttpxHeaderSafe(request.uri) + "\r\n";
        } else if (name == "Server:") {
            out += "Server: BJX-HTTP/1.0 Native-Listener/1.0\r\n";
        } else if (name == "x-msg-clientId:") {
            out += name + " " + std::to_string(clientId) + "\r\n";
        } else {
            // The first stored value with this bit is echoed when a header came more than once. A
            // header that was asked for but did not come, or was refused, gets no line.
            for (const auto& [bit, value] : request.messageHeaders)
                if (bit == row.bit) {
                    out += name + " " + HttpxHeaderSafe(value) + "\r\n";
                    break;
                }
        }
    }
    return out;
}

bool HttpDialogIdle(uint64_t now, uint64_t lastUse) {
    // The first test guards the unsigned subtraction: a last use later than now would otherwise
    // wrap to a huge age and count as idle. An age of exactly the limit is not idle yet.
    return now > lastUse && now - lastUse > HTTP_DIALOG_IDLE_SECONDS;
}

bool HttpDialogShares(const HttpDialogSeen& dialog, const HttpDialogSeen& asked) {
    // All four must be equal; a dialog differing in any one of them cannot answer the request.
    return dialog.kind == asked.kind && dialog.location == asked.location &&
           dialog.key == asked.key && dialog.state == asked.state;
}

// Decides in a fixed order: share an open dialog, open one because the same is already being
// opened, open one within the limits, replace an unused one, refuse. *shared is set for
// HTTP_DIALOG_SHARE and HTTP_DIALOG_REPLACE and left untouched for the other answers.
HttpDialogChoice HttpChooseDialog(const std::vector<HttpDialogSeen>& seen,
                                  const HttpDialogSeen& asked, size_t* shared) {
    for (size_t i = 0; i < seen.size(); i++)
        if (!seen[i].opening && HttpDialogShares(seen[i], asked)) {
            *shared = i;
            return HTTP_DIALOG_SHARE;
        }
    // A match still being opened cannot be shared yet. The request may open as well without a look
    // at the limits, since it would add nothing to the counts below.
    for (const HttpDialogSeen& d : seen)
        if (d.opening && HttpDialogShares(d, asked)) return HTTP_DIALOG_OPEN;
    // Those being opened count: requests that come at once cannot pass the limits together.
    // Several being opened for one ask become one dialog, and count once.
    int ofKind = 0, inAll = 0;
    // An entry being opened is skipped when an earlier entry has the same four values; open
    // dialogs are counted one by one. Three entries being opened for one ask therefore add 1 to
    // the counts, not 3.
    for (size_t i = 0; i < seen.size(); i++) {
        bool again = false;
        for (size_t j = 0; j < i && seen[i].opening && !again; j++)
            again = HttpDialogShares(seen[j], seen[i]);
        if (again) continue;
        inAll++;
        // The limit per kind covers kind and location together; key and state play no part in it.
        if (seen[i].kind == asked.kind && seen[i].location == asked.location) ofKind++;
    }
    bool kindFull = ofKind >= HTTP_DIALOGS_PER_KIND;
    if (!kindFull && inAll < HTTP_DIALOGS_IN_ALL) return HTTP_DIALOG_OPEN;
    // Full: a dialog no one waits on makes room, rather than the request being refused while
    // dialogs stand unused until their idle close.
    for (size_t i = 0; i < seen.size(); i++) {
        const HttpDialogSeen& d = seen[i];
        if (d.opening || d.busy) continue;
        // When the kind is full, closing a dialog of another kind or location would not lower that
        // count, so just its own are candidates. When the total alone is full, any unused dialog
        // will do. The first in the vector's order is taken.
        if (kindFull && (d.kind != asked.kind || d.location != asked.location)) continue;
        *shared = i;
        return HTTP_DIALOG_REPLACE;
    }
    return HTTP_DIALOG_TOO_MANY;
}

const char* HttpReason(int status) {
    for (const HttpStatusRow* row = HttpStatusRows; row->code; row++)
        if (row->code == status) return row->reason;
    // An empty text and not null, so HttpWriteHead can print the reason of an unlisted status.
    return "";
}

// The length includes the colon, as the table's names do; null means the header is not one the
// listener knows.
const HttpHeaderRow* HttpFindHeader(const char* name, size_t length) {
    // Rows by name length: a name is compared only with those of its own length.
    static const std::vector<std::vector<const HttpHeaderRow*>> byLength = [] {
        // Indexed by the length of the name, so a name added to the table has to be shorter than
        // 64 characters, colon included.
        std::vector<std::vector<const HttpHeaderRow*>> index(64);
        for (size_t i = 0; i < HTTP_HEADER_ROWS; i++)
            index[strlen(HttpHeaderRows[i].name)].push_back(&HttpHeaderRows[i]);
        return index;
    }();
    // A longer name from the request would index beyond the vector.
    if (length >= byLength.size()) return nullptr;
    for (const HttpHeaderRow* row : byLength[length])
        if (HttpxSameText(row->name, name, length)) return row;
    return nullptr;
}

// Decodes in place and in one pass, and tells whether anything changed. Just the characters of
// HttpxEscapable are decoded: "a%20b" becomes "a b" while "%41" stays three characters. What an
// escape yields is not decoded again, so "%2541" ends as "%41".
bool HttpUnescape(std::string* text) {
    std::string& t = *text;
    bool any = false;
    size_t out = 0;
    for (size_t i = 0; i < t.size(); i++) {
        // Both digits must lie within the text; a '%' with fewer than two characters after it is
        // copied as it is.
        if (t[i] == '%' && i + 2 < t.size()) {
            int hi = HttpxHex(t[i + 1]), lo = HttpxHex(t[i + 2]);
            if (hi >= 0 && lo >= 0) {
                char c = static_cast<char>(hi * 16 + lo);
                // The NUL needs its own test because strchr also finds the terminator of the list;
                // "%00" thus stays as text.
                if (c && strchr(HttpxEscapable, c)) {
                    t[out++] = c;
                    // Together with the loop's own step this passes the three characters of the
                    // escape.
                    i += 2;
                    any = true;
                    continue;
                }
            }
        }
        // The write position never gets ahead of i, so no character is overwritten before it has
        // been read.
        t[out++] = t[i];
    }
    t.resize(out);
    return any;
}

// Reads one request from the start of the bytes gathered so far. It returns 0 with *used set to
// the bytes taken, HTTP_MORE when the request is not complete, or a status that refuses it.
// Nothing is remembered between calls: after HTTP_MORE the next call has to bring the same bytes
// again with more behind them.
int HttpReadRequest(const char* data, size_t size, HttpRequest* request, size_t* used) {
    *request = HttpRequest();
    size_t start = 0;
    // Line ends left over between requests are not a request.
    while (start < size && (data[start] == '\r' || data[start] == '\n')) start++;
    std::string head;
    size_t headEnd = 0;
    // Looks for the empty line that ends the head, written as LF LF or LF CR LF, so lines ended by
    // a bare LF are understood too. headEnd becomes the position just after it, where the body
    // starts.
    for (size_t i = start; i < size; i++) {
        if (data[i] != '\n') continue;
        size_t next = i + 1;
        if (next < size && data[next] == '\n') {
            headEnd = next + 1;
            break;
        }
        if (next + 1 < size && data[next] == '\r' && data[next + 1] == '\n') {
            headEnd = next + 2;
            break;
        }
    }
    if (!headEnd) {
        *used = 0;
        // Without this limit a peer that never sends the empty line would keep the buffer growing.
        return size - start > HTTP_HEAD_LIMIT ? 400 : HTTP_MORE;
    }
    if (headEnd - start > HTTP_HEAD_LIMIT) return 400;
    head.assign(data + start, headEnd - start);

    size_t lineEnd = head.find('\n');
    std::vector<std::string> tokens = HttpxSplitBlanks(head.substr(0, lineEnd));
    // A method and a URI are required; the version may be missing.
    if (tokens.size() < 2) return 400;
    // The stored text is cut to 9 characters, but the method is recognised from the whole token.
    request->methodText = tokens[0].substr(0, 9);
    request->method = HttpxParseMethod(tokens[0]);
    // The request is still read to its end. A URI that is too long replaces this status by 414,
    // since HttpxSetUri runs afterwards.
    if (request->method == HTTP_OTHER) request->presetStatus = 501;
    HttpxSetUri(tokens[1], request);
    for (size_t t = 2; t < tokens.size(); t++)
        if (tokens[t].compare(0, 4, "HTTP") == 0) {
            // Eight characters, the length of "HTTP/1.1"; what follows them in the token is
            // dropped.
            request->version = tokens[t].substr(0, 8);
            break;
        }

    int status = 0;
    size_t pos = lineEnd + 1;
    while (pos < head.size()) {
        size_t end = head.find('\n', pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) break;
        size_t colon = line.find(':');
        // A line without a colon, or with nothing before it, names no header and is skipped
        // without an error.
        if (colon == std::string::npos || colon == 0) continue;
        std::string value = HttpxTrim(line.substr(colon + 1));
        // The comparison may come before the length test because colon is the line's first ':'. A
        // shorter or longer name differs from the literal no later than at a colon, so neither
        // text is read beyond its end.
        if (HttpxSameText(line.c_str(), "Authorization:", colon + 1) && colon + 1 == 14) {
            request->authorization = value;
            continue;
        }
        if (HttpxSameText(line.c_str(), "Host:", colon + 1) && colon + 1 == 5) {
            // A second Host is a request two servers may read two ways: it names none.
            if (request->hasHost) request->host.clear();
            else request->host = value;
            request->hasHost = true;
            continue;
        }
        const HttpHeaderRow* row = HttpFindHeader(line.c_str(), colon + 1);
        if (row) HttpxStoreHeader(*row, value, request, &status);
        // Just Content-Length sets a status; the remaining headers are not read then.
        if (status) return status;
    }

    // A length from the header is digits only and within HTTP_BODY_LIMIT here, as anything else
    // has returned above, so the conversion loses nothing.
    size_t bodyLength = static_cast<size_t>(request->contentLength);
    // headEnd is never beyond size, so the subtraction cannot wrap. The head is parsed again on
    // each call until the whole body is there.
    if (size - headEnd < bodyLength) return HTTP_MORE;
    // Bytes after the body are the start of the next request; *used leaves them to the caller.
    request->body.assign(data + headEnd, bodyLength);
    *used = headEnd + bodyLength;
    return 0;
}

// Windows opens a device for these names whatever extension follows, so the part before the first
// dot is what counts. "nul.tar.gz" is reduced to "NUL", and "con .txt" to "CON" once the trailing
// blank is gone.
bool HttpIsDeviceName(const std::string& segment) {
    std::string base = segment.substr(0, segment.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    static const char* const plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* name : plain)
        if (base == name) return true;
    // COM and LPT are devices with one digit after them: "COM1" is refused as a file, "COM10" and
    // "COMA" are ordinary names.
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

// Turns a decoded URI into a path relative to the root, joined with backslashes: "/a/b" becomes
// "a\b.html". It returns 0, or 404 for any name it will not open, in which case *path is not
// changed.
int HttpStaticPath(const std::string& uri, std::string* path) {
    if (uri.empty() || uri[0] != '/') return 404;
    if (uri == "/") {
        *path = "index.html";
        return 0;
    }
    std::string out;
    size_t i = 1;
    std::string last;
    while (true) {
        size_t slash = uri.find('/', i);
        std::string segment = uri.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        // The empty segment covers a doubled slash and a slash at the end; "." and ".." are
        // refused rather than resolved.
        if (segment.empty() || segment == "." || segment == "..") return 404;
        // Besides characters no file name may hold, this stops the backslash, which would act as a
        // further separator, and the colon, which would name a drive or a stream. The URI is
        // decoded already, so "%5C" arrives here as a backslash.
        if (segment.find_first_of(":\\*?\"<>|") != std::string::npos) return 404;
        for (char c : segment)
            if (static_cast<unsigned char>(c) < 0x20) return 404;
        // The system drops trailing dots and blanks, which would open another name.
        if (segment.back() == '.' || segment.back() == ' ') return 404;
        if (HttpIsDeviceName(segment)) return 404;
        if (!out.empty()) out += '\\';
        out += segment;
        last = segment;
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    // The last segment alone decides: "/v1.2/readme" has a dot in its folder, yet still becomes
    // "v1.2\readme.html".
    if (last.find('.') == std::string::npos) out += ".html";
    *path = out;
    return 0;
}

// The extension with its dot, or "". A dot before the last separator belongs to a folder, so
// "v1.2\readme" has no extension.
std::string HttpExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t sep = path.find_last_of("\\/");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    return path.substr(dot);
}

namespace {
// Whether a list of types ("gif, .jpg .css") holds the extension as a whole item.
bool HttpxListHolds(const std::string& list, const std::string& extension) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == ',' || list[i] == ';')) i++;
        size_t start = i;
        while (i < list.size() && list[i] != ' ' && list[i] != ',' && list[i] != ';') i++;
        std::string item = list.substr(start, i - start);
        if (item.empty()) continue;
        // Items may be written with or without the dot; "gif" is compared as ".gif". Since an item
        // is never empty, a path without an extension is not held by any list.
        if (item[0] != '.') item = "." + item;
        if (item.size() == extension.size() &&
            HttpxSameText(item.c_str(), extension.c_str(), item.size()))
            return true;
    }
    return false;
}
} // namespace

bool HttpFileTypeAllowed(const std::string& path, const std::string& include,
                         const std::string& exclude) {
    std::string ext = HttpExtension(path);
    // With both lists blank there is no restriction, not even for files without an extension.
    if (HttpxTrim(include).empty() && HttpxTrim(exclude).empty()) return true;
    // Pages pass before the lists are consulted, so neither list can shut out ".htm" or ".html".
    if (HttpxStartsNoCase(ext, ".htm") && (ext.size() == 4 || (ext.size() == 5 && tolower(ext[4]) == 'l')))
        return true;
    // An include list admits just what it names. The exclude list is tested after it, so a type
    // standing in both is refused.
    if (!HttpxTrim(include).empty() && !HttpxListHolds(include, ext)) return false;
    if (!HttpxTrim(exclude).empty() && HttpxListHolds(exclude, ext)) return false;
    return true;
}

const char* HttpContentType(const std::string& path) {
    // The whole extension is compared, in any case: ".JPG" is a JPEG, ".jpgx" is not. Anything
    // unlisted is sent as plain text.
    std::string ext = HttpExtension(path);
    struct TypeRow {
        const char* ext;
        const char* type;
    };
    static const TypeRow rows[] = {
        {".htm", "text/html; charset=UTF-8"}, {".html", "text/html; charset=UTF-8"},
        {".gif", "image/gif"},                {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},              {".css", "text/css"},
        {".js", "text/javascript"},           {".xsl", "text/xsl"},
        {".xml", "text/xml"},                 {".png", "image/png"},
    };
    for (const TypeRow& row : rows)
        if (ext.size() == strlen(row.ext) && HttpxSameText(ext.c_str(), row.ext, ext.size()))
            return row.type;
    return "text/plain";
}

// Writes the status line and headers up to the empty line that ends them; the body is sent after
// it. The extra text has to be whole lines, each with its CR LF, or it would run into that empty
// line.
std::string HttpWriteHead(int status, const char* contentType, bool noCache, size_t length,
                          const std::string& extra) {
    char line[160];
    snprintf(line, sizeof(line), "HTTP/1.1 %d %s\r\nContent-Length:%u\r\n", status,
             HttpReason(status), static_cast<unsigned>(length));
    std::string head = line;
    // A null type leaves the header out.
    if (contentType) {
        head += "Content-Type: ";
        head += contentType;
        head += "\r\n";
    }
    head += noCache ? "Cache-Control:no-cache\r\n" : "Cache-Control:private\r\n";
    head += extra;
    head += "\r\n";
    return head;
}

// Copies unchanged stretches in one piece and puts an entity for each special character between
// them. For "a<b" it appends "a", then "&lt;", then "b" at the end. An '&' is escaped even if it
// already begins an entity, so a text must go through here once.
void HttpAppendHtmlEscaped(std::string* out, const char* text, size_t length) {
    size_t run = 0; // the characters before i that stand as they are
    for (size_t i = 0; i < length; i++) {
        const char* entity;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&#39;"; break;
        // Goes on with the for loop, not just out of the switch, so the character stays part of
        // the current run.
        default: continue;
        }
        out->append(text + run, i - run);
        out->append(entity);
        run = i + 1;
    }
    // The rest after the last special character, or the whole text when there was none.
    out->append(text + run, length - run);
}

std::string HttpHtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    HttpAppendHtmlEscaped(&out, text.data(), text.size());
    return out;
}

namespace {

// The characters a URI part takes as they are: ASCII letters and digits and "-_.~", whatever
// the locale's letters.
bool HttpxUnreserved(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

} // namespace

// Encodes one part of a link at a time: '/' and '?' are encoded too, so a name such as "A/B"
// becomes "A%2FB" and cannot add a level to the path. The separators have to be written by the
// caller.
void HttpAppendUrlEncoded(std::string* out, const char* text, size_t length) {
    static const char hex[] = "0123456789ABCDEF";
    size_t run = 0;
    for (size_t i = 0; i < length; i++) {
        // Unsigned, because the two shifts below index the hex table; a byte from 0x80 up would
        // give a negative index as a signed char.
        auto c = static_cast<unsigned char>(text[i]);
        if (HttpxUnreserved(c)) continue;
        out->append(text + run, i - run);
        const char escaped[3] = {'%', hex[c >> 4], hex[c & 15]};
        // The length is given because the array has no terminating NUL.
        out->append(escaped, 3);
        run = i + 1;
    }
    out->append(text + run, length - run);
}

std::string HttpUrlEncode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    HttpAppendUrlEncoded(&out, text.data(), text.size());
    return out;
}

// Splits a decoded path at its first two slashes after the prefix. "/jx/admin/queue/QM1/A/B" gives
// the type "queue", the queue manager "QM1" and the object "A/B", whose own slash is kept. A path
// that is not an admin path returns the structure as constructed.
HttpAdminPath HttpParseAdminPath(const std::string& uri) {
    HttpAdminPath p;
    const std::string prefix = "/jx/admin";
    if (uri.compare(0, prefix.size(), prefix) != 0) return p;
    std::string rest = uri.substr(prefix.size());
    // Refuses both the bare prefix and a longer word such as "/jx/adminx".
    if (rest.empty() || rest[0] != '/') return p;
    rest.erase(0, 1);
    size_t a = rest.find('/');
    p.type = rest.substr(0, a);
    if (a == std::string::npos) return p;
    size_t b = rest.find('/', a + 1);
    p.qm = rest.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    // Tells a part that is there but empty, as after "/jx/admin/queue/", from one that is missing.
    p.hasQm = true;
    if (b == std::string::npos) return p;
    p.object = rest.substr(b + 1);
    p.hasObject = true;
    return p;
}

namespace {

// One item of a query as it stands in the text: from begin to end (its ';' or the end), and the
// position of its '=' outside quotes (npos without one).
struct HttpxItemSpan {
    size_t begin, end, equals;
};

// The items of a query, split at ';' outside quotes ('...' or "..."); false when a quote is not
// closed (*open the quote).
bool HttpxItemSpans(const std::string& query, std::vector<HttpxItemSpan>* spans, char* open) {
    spans->clear();
    HttpxItemSpan span{0, 0, std::string::npos};
    char quote = 0;
    // Runs one step beyond the text with a ';' supplied there, so the last item is closed by the
    // same branch as the others.
    for (size_t i = 0; i <= query.size(); i++) {
        char c = i < query.size() ? query[i] : ';';
        if (quote) {
            if (c == quote) quote = 0;
            // Within quotes ';' and '=' have no meaning. At the end of the text this does not
            // skip, so an item with an open quote still gets its span, which HttpxPageQuery relies
            // on.
            if (i < query.size()) continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=' && span.equals == std::string::npos) {
            // The first '=' splits the item; later ones belong to the value, so "a=b=c" is "a"
            // with "b=c".
            span.equals = i;
        } else if (c == ';' || i == query.size()) {
            span.end = i;
            spans->push_back(span);
            span = {i + 1, i + 1, std::string::npos};
        }
    }
    *open = quote;
    return !quote;
}

} // namespace

// Makes names and values of the spans, trimmed. On an unclosed quote it returns false with a
// message in *error and no items.
bool HttpSplitQuery(const std::string& query, std::vector<HttpQueryItem>* items,
                    std::string* error) {
    items->clear();
    std::vector<HttpxItemSpan> spans;
    char open = 0;
    if (!HttpxItemSpans(query, &spans, &open)) {
        *error = std::string("The query has a ") + open + " that is not closed";
        return false;
    }
    for (const HttpxItemSpan& span : spans) {
        HttpQueryItem item;
        // Without an '=' the whole item is the name, and hasValue stays false.
        size_t nameEnd = span.equals == std::string::npos ? span.end : span.equals;
        item.name = HttpxTrim(query.substr(span.begin, nameEnd - span.begin));
        if (span.equals != std::string::npos) {
            item.hasValue = true;
            item.value = HttpxTrim(query.substr(span.equals + 1, span.end - span.equals - 1));
            size_t n = item.value.size();
            // One pair of equal quotes around the value is removed after the trim: for "name =
            // 'a;b'" the value is a;b, its ';' having survived the split.
            if (n >= 2 && (item.value[0] == '"' || item.value[0] == '\'') &&
                item.value[n - 1] == item.value[0])
                item.value = item.value.substr(1, n - 2);
        }
        // Drops what an empty query or a doubled ';' leaves behind; "=x" is kept, with an empty
        // name.
        if (item.name.empty() && !item.hasValue) continue;
        items->push_back(item);
    }
    return true;
}

// Reduces a query to a text that is equal for queries asking for the same thing. Names are put in
// lower case and values left as they are: "Pos=5;Filter=x" and "filter=x;pos=100" both give
// "filter=x" and a line feed, unless positionPicks is set.
std::string HttpQueryState(const std::vector<HttpQueryItem>& items, bool positionPicks) {
    std::vector<std::string> asked;
    for (const HttpQueryItem& item : items) {
        std::string name;
        for (char c : item.name) name += static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (item.hasValue && (name == "pos" || name == "id") && !positionPicks) continue;
        asked.push_back(item.hasValue ? name + "=" + item.value : name);
    }
    // Sorting makes the order in which the items were written irrelevant.
    std::sort(asked.begin(), asked.end());
    std::string state;
    // The line feed keeps neighbouring items apart, so "a" and "b" do not read like "ab".
    for (const std::string& a : asked) state += a + '\n';
    return state;
}

namespace {
// A decoded part of a link written back so that the next request decodes it to the same text:
// the characters given escaped (a '%' would begin an escape, a '#' end the query, a '?' end
// the path, and a blank, a double quote and '<' '>' do not stand in a link as they are).
std::string HttpxLinkPart(const std::string& text, const char* special) {
    std::string out;
    for (char c : text) {
        if (strchr(special, c)) {
            char esc[4];
            // Three characters and the NUL fill the buffer exactly; the cast keeps a byte from
            // 0x80 up from printing as a long negative number.
            snprintf(esc, sizeof(esc), "%%%02X", static_cast<unsigned char>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out;
}

// The query of HttpPageLink, decoded.
std::string HttpxPageQuery(const std::string& query, int step) {
    constexpr int64_t most = 0x7FFFFFFF; // a position is a 32-bit number
    std::vector<HttpxItemSpan> spans;
    char open = 0;
    // The result is not needed: the spans are complete even when a quote is left open.
    HttpxItemSpans(query, &spans, &open);
    for (const HttpxItemSpan& span : spans) {
        if (span.equals == std::string::npos) continue;
        std::string name = HttpxTrim(query.substr(span.begin, span.equals - span.begin));
        if (name.size() != 3 || !HttpxSameText(name.c_str(), "pos", 3)) continue;
        // Its value, read as far as it is digits, no further than the largest position.
        std::string value = HttpxTrim(query.substr(span.equals + 1, span.end - span.equals - 1));
        // The limit is applied at every digit, so n times ten stays far within 64 bits however
        // long the value is. A value with no leading digit counts as 0.
        int64_t n = 0;
        for (size_t i = 0; i < value.size() && isdigit(static_cast<unsigned char>(value[i])); i++)
            n = std::min(most, n * 10 + (value[i] - '0'));
        // Keeps the position within its range: "pos=40" with a step of 50 gives 90, with a step of
        // -50 it gives 0.
        n = std::clamp<int64_t>(n + step, 0, most);
        // Only the characters of the value are replaced; the other items, with their quotes and
        // blanks, remain as they were written. The first "pos" is the one changed.
        return query.substr(0, span.equals + 1) + std::to_string(n) + query.substr(span.end);
    }
    // A query without a position stands at 0, so a step forward leads to the step itself and a
    // step back stays at 0.
    int64_t n = step < 0 ? 0 : step;
    return (query.empty() ? "pos=" : query + ";pos=") + std::to_string(n);
}
} // namespace

// Takes the decoded path and query of a request and gives the link to the page step positions
// further on. The '?' is escaped in the path alone, since within a query it has no special
// meaning.
std::string HttpPageLink(const std::string& uri, const std::string& query, int step) {
    return HttpxLinkPart(uri, "%#? \"<>") + "?" +
           HttpxLinkPart(HttpxPageQuery(query, step), "%# \"<>");
}

bool HttpMatchPattern(const std::string& pattern, const std::string& name) {
    if (pattern.empty()) return true;
    // star is the place of the last '*' met and mark the position in the name up to which it has
    // taken characters. On a mismatch that '*' takes one more character and matching resumes
    // behind it. "A*C" against "ABCC": the star first takes "B", fails at the final "C", then
    // takes "BC" and the match succeeds.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            p++;
            n++;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') p++;
    // The name is used up; stars left in the pattern stand for nothing, any other character left
    // means no match.
    return p == pattern.size();
}

// Decodes the base64 text of a Basic Authorization header into user and password. It returns
// false, with both left unchanged, for another scheme, a character outside the alphabet or a text
// without a colon.
bool HttpParseBasic(const std::string& value, std::string* user, std::string* password) {
    if (!HttpxStartsNoCase(value, "Basic ")) return false;
    std::string code = HttpxTrim(value.substr(6));
    std::string plain;
    // The bits not yet taken, never more than 13 of them: 6 come in at a time, 8 go out.
    int bits = 0;
    uint32_t acc = 0;
    for (char c : code) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else return false;
        // "QTpi" shows the steps: after 'Q' there are 6 bits, after 'T' 12, of which the upper 8
        // give 'A' and 4 remain; 'p' and 'i' then complete ':' and 'b'. The mask discards bits
        // already taken.
        acc = ((acc << 6) | static_cast<uint32_t>(v)) & 0x3FFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            plain += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // The first colon divides the two, so a password may contain colons and a user name may not.
    size_t colon = plain.find(':');
    if (colon == std::string::npos) return false;
    *user = plain.substr(0, colon);
    *password = plain.substr(colon + 1);
    return true;
}

// Copies the text to *out with its "%[...]" directives replaced. An include brings in a file that
// is expanded in its turn; other directives are answered by the expander.
void HttpExpandTemplate(const std::string& text, const HttpExpander& expander, std::string* out,
                        int depth) {
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find("%[", i);
        size_t close = open == std::string::npos ? open : text.find(']', open + 2);
        if (close == std::string::npos) {
            // No complete directive is left, so the rest goes out unchanged, an unclosed "%["
            // included.
            out->append(text, i, std::string::npos);
            return;
        }
        // The directive runs from the last "%[" before its ']'.
        size_t last = text.rfind("%[", close);
        // Also copies an earlier "%[" that has no ']' of its own: in "%[a %[b]" the text "%[a " is
        // output and "b" is the directive.
        out->append(text, i, last - i);
        std::string directive = text.substr(last + 2, close - last - 2);
        bool done = false;
        if (directive.compare(0, 7, "include") == 0) {
            std::string name = HttpxTrim(directive.substr(7)), file;
            // The depth limit ends a file that includes itself. At the limit, or when the file
            // cannot be read, the directive is treated as unanswered.
            if (depth < HTTP_INCLUDE_DEPTH && !name.empty() && expander.readInclude &&
                expander.readInclude(name, &file)) {
                HttpExpandTemplate(file, expander, out, depth + 1);
                done = true;
            }
        } else {
            std::string replacement;
            if (expander.directive && expander.directive(directive, &replacement)) {
                // Appended without being scanned, so a "%[" inside a replacement value is not
                // expanded.
                out->append(replacement);
                done = true;
            }
        }
        // An unanswered directive remains visible in the page as "![name]".
        if (!done) out->append("![").append(directive).append("]");
        i = close + 1;
    }
}

// Whether a Host header names this listener: the port has to be its own and the name one of those
// given, in any case.
bool HttpHostAllowed(const std::string& host, const std::vector<std::string>& names,
                     uint16_t port) {
    std::string name = host, portText;
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        // An IPv6 address keeps its brackets: "[::1]:8080" is split into "[::1]" and ":8080", so
        // the list has to hold it in brackets too. Its inner colons are why the first-colon split
        // below cannot serve for it.
        name = host.substr(0, close + 1);
        portText = host.substr(close + 1);
        if (!portText.empty() && portText[0] != ':') return false;
    } else if (size_t colon = host.find(':'); colon != std::string::npos) {
        name = host.substr(0, colon);
        portText = host.substr(colon);
    }
    if (portText.empty()) {
        if (port != 80) return false; // a browser leaves out only the default port
    } else {
        std::string digits = portText.substr(1);
        // Five digits are enough for any port and keep atol in range. "host:" with nothing after
        // the colon is refused.
        if (digits.empty() || digits.size() > 5 || !HttpxDigits(digits, false) ||
            atol(digits.c_str()) != port)
            return false;
    }
    // HttpReadRequest clears the host when the header came twice, and that empty name is refused
    // here.
    if (name.empty()) return false;
    for (const std::string& n : names)
        if (n.size() == name.size() && HttpxSameText(n.c_str(), name.c_str(), n.size())) return true;
    return false;
}

// The wait in milliseconds after so many failures: none for the free guesses, then 1000, 2000,
// 4000, 8000 and 16000, subject to HTTP_GUESS_DELAY_MOST_MS. The doublings stop at 4, so the shift
// does not grow with the number of failures.
uint64_t HttpGuessGate::Delay(int failures) {
    if (failures <= HTTP_FREE_GUESSES) return 0;
    int doublings = std::min(failures - HTTP_FREE_GUESSES - 1, 4);
    return std::min<uint64_t>(1000ull << doublings, HTTP_GUESS_DELAY_MOST_MS);
}

void HttpGuessGate::Forget(uint64_t now) {
    for (auto it = peers_.begin(); it != peers_.end();) {
        const Peer& p = it->second;
        // An address with a check under way is judged by when the check began, any other by its
        // last failure. Dropping it earlier would lose failures that still count.
        bool stale = p.busySince ? now - p.busySince > HTTP_GUESS_BUSY_MOST_MS
                                 : now - p.lastFailure > HTTP_GUESS_MEMORY_MS;
        // Erasing invalidates the iterator, so the one erase returns is used to go on.
        it = stale ? peers_.erase(it) : std::next(it);
    }
}

// Call this before checking a password, and Done with the outcome after it. True reserves the
// address for one check; false means no check may be made now, and *until says when to try again.
bool HttpGuessGate::Begin(const std::string& address, uint64_t now, uint64_t* until) {
    auto it = peers_.find(address);
    if (it == peers_.end()) {
        // Old entries are cleared when a new address finds the table full, which bounds its size
        // however many addresses try.
        if (peers_.size() >= HTTP_GUESS_PEERS_MOST) Forget(now);
        if (peers_.size() >= HTTP_GUESS_PEERS_MOST) {
            // Still full: the address whose last failure is the oldest is forgotten.
            auto oldest = peers_.begin();
            for (auto p = peers_.begin(); p != peers_.end(); ++p)
                if (p->second.lastFailure < oldest->second.lastFailure) oldest = p;
            peers_.erase(oldest);
        }
        it = peers_.emplace(address, Peer{}).first;
    }
    Peer& p = it->second;
    // A check still running holds the others back (one that never ended, not for ever).
    if (p.busySince && now - p.busySince <= HTTP_GUESS_BUSY_MOST_MS) {
        *until = now + HTTP_GUESS_RETRY_MS;
        return false;
    }
    // Failures older than the memory time no longer count, and the address starts again with its
    // free guesses.
    if (p.failures && now - p.lastFailure > HTTP_GUESS_MEMORY_MS) p.failures = 0;
    uint64_t allowed = p.lastFailure + Delay(p.failures);
    // The failures test matters for a fresh entry, which has no last failure to wait from.
    if (p.failures && now < allowed) {
        *until = allowed;
        return false;
    }
    // Zero stands for no check running, so a clock reading of 0 is stored as 1.
    p.busySince = now ? now : 1;
    return true;
}

void HttpGuessGate::Done(const std::string& address, bool accepted, uint64_t now) {
    auto it = peers_.find(address);
    // The entry can have been removed to make room while the check ran; there is then nothing to
    // update.
    if (it == peers_.end()) return;
    if (accepted) {
        // A correct password wipes the address's record, earlier failures included.
        peers_.erase(it);
        return;
    }
    // Frees the address for its next check. The delay is measured from this moment, the end of the
    // failed check, not from its beginning.
    it->second.busySince = 0;
    it->second.failures++;
    it->second.lastFailure = now;
}

