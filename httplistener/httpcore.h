// The pure core of the web listener: requests read from bytes, static paths confined to the
// root, heads, escaping and the page templates' expansion. No sockets and no windows here, so
// every rule is tested on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

// Answers of the reader besides an HTTP status.
constexpr int HTTP_MORE = 1000;      // the request is not complete yet
constexpr int HTTP_CLOSE_AFTER = -1; // (flag) answer, then close the connection

// Methods (a failed message header adds HTTP_BAD_HEADER).
constexpr uint32_t HTTP_GET = 0x1;
constexpr uint32_t HTTP_POST = 0x2;
constexpr uint32_t HTTP_DELETE = 0x4;
constexpr uint32_t HTTP_BAD_HEADER = 0x1000000;
constexpr uint32_t HTTP_OTHER = 0x10000000;

// Page kinds a client accepts.
constexpr int HTTP_KIND_HTML = 1;
constexpr int HTTP_KIND_XML = 2;

// Limits on what one client may send.
constexpr size_t HTTP_HEAD_LIMIT = 16 * 1024;
constexpr size_t HTTP_BODY_LIMIT = 64 * 1024;
constexpr size_t HTTP_URI_LIMIT = 999;
// A client's requests are not read while more of its answers than this wait unsent.
constexpr size_t HTTP_OUTPUT_WAITING_LIMIT = 64 * 1024;

// One request as read from the wire.
struct HttpRequest {
    uint32_t method = 0;
    std::string methodText; // up to 9 characters
    std::string uri;        // decoded, without the query; up to 999 characters
    std::string version;    // up to 8 characters
    std::string query;      // the text after the first '?'
    bool hasQuery = false;
    uint32_t uriFlags = 0; // HTTP_URI_ESCAPES, HTTP_URI_DOTS
    int presetStatus = 0;  // answered at once: 414, 501
    long long contentLength = 0;
    std::string body;
    int accept = HTTP_KIND_HTML | HTTP_KIND_XML; // no Accept header: anything
    std::string ifModifiedSince;
    std::string authorization; // the value of the Authorization header
    std::string host;          // the value of the Host header ("" when it came twice)
    bool hasHost = false;
    uint32_t headerBits = 0;   // the table's bits of the headers present
    // The values of the message headers given (the table's bit of each, as sent), and the
    // names of x-msg-require-headers: the headers an admin answer echoes.
    std::vector<std::pair<uint32_t, std::string>> messageHeaders;
    std::string requireHeaders;
};
constexpr uint32_t HTTP_URI_ESCAPES = 0x4;
constexpr uint32_t HTTP_URI_DOTS = 0x10;

// Reads one request from the start of data. Returns 0 with *used the bytes it took,
// HTTP_MORE when more must arrive, or a status that ends the connection after its answer
// (400 head too long or malformed, 413 body too large).
int HttpReadRequest(const char* data, size_t size, HttpRequest* request, size_t* used);

// Decodes the listed %XX escapes in place; others stay as they are. Returns true when any
// escape was decoded.
bool HttpUnescape(std::string* text);

// The status table's reason for a code, or "" when the code is not in it.
const char* HttpReason(int status);

// The header table.
enum HttpHeaderKind { HH_INTEGER, HH_DATE, HH_ACCEPT, HH_TEXT, HH_LIST, HH_IDENT, HH_QUEUE, HH_FLAGS };
struct HttpHeaderRow {
    const char* name; // with its colon
    HttpHeaderKind kind;
    uint32_t bit;
    uint32_t methods; // methods the header is allowed on (0: any)
    int maxLength;    // of the value (0: unchecked)
};
// The row of a header name (with its colon), found without case; null when it is unknown.
const HttpHeaderRow* HttpFindHeader(const char* name, size_t length);

// The header lines an admin answer echoes for the request's x-msg-require-headers (a comma
// list of names, with or without "x-msg-", any case, or "ALL"): Content-Location the request
// URI, Server this listener, x-msg-clientId the connection's id, the other message headers
// the value the request gave (one not given has none to echo). x-msg-require-headers and
// x-msg-wait are never echoed. Each line ends in CR LF.
std::string HttpEchoHeaders(const HttpRequest& request, uint32_t clientId);

// Whether a decoded URI path may be served from the root, and the root-relative path with
// backslashes ("index.html" for "/", ".html" added to a last segment without '.'). 0 or 404.
int HttpStaticPath(const std::string& uri, std::string* path);
// Whether a name is one of the system's device names (CON, NUL, COM1 ...), any extension.
bool HttpIsDeviceName(const std::string& segment);
// The extension of a path from its last '.', or "".
std::string HttpExtension(const std::string& path);
// Whether the file type lists let a path through (whole items, any case).
bool HttpFileTypeAllowed(const std::string& path, const std::string& include,
                         const std::string& exclude);
// The content type of a path by its extension.
const char* HttpContentType(const std::string& path);

// "HTTP/1.1 ..." with the length, type (or none), cache control and extra header lines.
std::string HttpWriteHead(int status, const char* contentType, bool noCache, size_t length,
                          const std::string& extra = "");

// Text made safe for HTML element text and attribute values.
std::string HttpHtmlEscape(const std::string& text);
// A URL component with everything but unreserved characters percent-encoded.
std::string HttpUrlEncode(const std::string& text);
// The same appended to *out, without a string of their own: a list page writes thousands.
void HttpAppendHtmlEscaped(std::string* out, const char* text, size_t length);
void HttpAppendUrlEncoded(std::string* out, const char* text, size_t length);

// The parts of an admin URI after "/jx/admin": type, queue manager and object, cut at '/'.
struct HttpAdminPath {
    std::string type, qm, object;
    bool hasQm = false, hasObject = false;
};
HttpAdminPath HttpParseAdminPath(const std::string& uri);

// One item of an admin query: name=value, or a word alone (a display option).
struct HttpQueryItem {
    std::string name, value;
    bool hasValue = false;
};
// The items of a query, split at ';' outside quotes; names and values without the blanks
// around them, a value without the quotes that enclose it, empty items left out. False with
// the reason when a quote is not closed.
bool HttpSplitQuery(const std::string& query, std::vector<HttpQueryItem>* items,
                    std::string* error);
// What a query asks of a dialog, in one form: two queries asking the same give the same text.
// The position ("pos", "id") only places a list's page and is left out, unless it picks the
// object (positionPicks: a message's or console entry's detail page); names are compared
// without case.
std::string HttpQueryState(const std::vector<HttpQueryItem>& items, bool positionPicks = false);

// The link to the previous or next page of a list: the URI and its query with "pos=" moved by
// step (never below 0), or appended; both as decoded, escaped again where a browser's next
// request would read them otherwise.
std::string HttpPageLink(const std::string& uri, const std::string& query, int step);

// A queue manager name against a pattern ('*' any run, '?' one character, case-sensitive;
// an empty pattern matches all).
bool HttpMatchPattern(const std::string& pattern, const std::string& name);

// Whether a web dialog last used at lastUse (seconds) is idle at now: unused for more than
// 180 seconds. One used after the clock was read is not.
constexpr uint64_t HTTP_DIALOG_IDLE_SECONDS = 180;
bool HttpDialogIdle(uint64_t now, uint64_t lastUse);

// A web dialog, open or asked for, as the choice of one for a request sees it.
struct HttpDialogSeen {
    const void* kind = nullptr;     // its template
    const void* location = nullptr; // its queue manager
    std::string key;                // the object part of the URI
    std::string state;              // what its query asked (HttpQueryState)
    bool opening = false;           // asked for, not open yet
    bool busy = false;              // open, and a browser waits on it
};
enum HttpDialogChoice {
    HTTP_DIALOG_SHARE,    // the open one at *shared serves the request
    HTTP_DIALOG_OPEN,     // a new one is opened (or the one being opened is shared then)
    HTTP_DIALOG_TOO_MANY, // none may be opened: 503
    HTTP_DIALOG_REPLACE,  // the open one at *shared, on which no one waits, gives way to a new one
};
constexpr int HTTP_DIALOGS_PER_KIND = 8; // of one template and queue manager
constexpr int HTTP_DIALOGS_IN_ALL = 64;
// Whether a dialog shows what a request asks: its kind, queue manager, object and query.
bool HttpDialogShares(const HttpDialogSeen& dialog, const HttpDialogSeen& asked);
// The dialog a request may use, in four steps: an open one that shares; else one being opened
// that shares (its opening serves both); else, when its kind and queue manager have 8 or all
// have 64, open or being opened, the oldest open one on which no browser waits gives way to a
// new one (of its kind when the kind is full), and none is possible when every one is waited
// on; else a new one.
HttpDialogChoice HttpChooseDialog(const std::vector<HttpDialogSeen>& seen,
                                  const HttpDialogSeen& asked, size_t* shared);

// Whether a request's Host header names this listener, so that a page of another site whose
// name was made to lead here (DNS rebinding) reads nothing: one of the names (compared without
// case: the loopback's, the listener's address, the computer's own; an IPv6 address in
// brackets) followed by the port the listener serves, or alone when that port is 80.
bool HttpHostAllowed(const std::string& host, const std::vector<std::string>& names,
                     uint16_t port);

// Password guesses slowed per peer address. After HTTP_FREE_GUESSES failures in a row, a check
// from that address waits until 1, 2, 4, 8 and then 16 seconds after its last failure; and an
// address has one check at a time, so that its connections together guess no faster. A success
// forgets the address, and so do 15 minutes without a failure. Times are milliseconds of the
// caller's clock; the caller holds its own guard around the gate.
constexpr int HTTP_FREE_GUESSES = 3;
constexpr uint64_t HTTP_GUESS_DELAY_MOST_MS = 16000;
constexpr uint64_t HTTP_GUESS_MEMORY_MS = 15 * 60 * 1000;
constexpr uint64_t HTTP_GUESS_BUSY_MOST_MS = 60000; // a check that never said its end
constexpr uint64_t HTTP_GUESS_RETRY_MS = 250;       // a wait behind another check
constexpr size_t HTTP_GUESS_PEERS_MOST = 4096;
class HttpGuessGate {
  public:
    // Whether a check from the address may run now (Done must then follow); else false with
    // *until the time from which it may be tried again.
    bool Begin(const std::string& address, uint64_t now, uint64_t* until);
    void Done(const std::string& address, bool accepted, uint64_t now);
    // The wait after the failures in a row.
    static uint64_t Delay(int failures);
    size_t Peers() const { return peers_.size(); }

  private:
    struct Peer {
        int failures = 0;
        uint64_t lastFailure = 0;
        uint64_t busySince = 0; // a check runs (0: none)
    };
    void Forget(uint64_t now);
    std::map<std::string, Peer> peers_;
};

// The user and password of a "Basic" authorization value; false when it is not one.
bool HttpParseBasic(const std::string& value, std::string* user, std::string* password);

// Template expansion. Directives are taken from the template and its included files only;
// what replaces one is inserted as it stands and never scanned again.
constexpr int HTTP_INCLUDE_DEPTH = 8;
struct HttpExpander {
    // Fills the replacement of a directive (its text between "%[" and "]"); false leaves it
    // marked ('!' in place of '%').
    std::function<bool(const std::string& directive, std::string* out)> directive;
    // Reads an included file (the name as written after "include"); false when it cannot.
    std::function<bool(const std::string& name, std::string* text)> readInclude;
};
void HttpExpandTemplate(const std::string& text, const HttpExpander& expander, std::string* out,
                        int depth = 0);
