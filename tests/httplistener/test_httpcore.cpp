// The web listener's pure core: requests read from bytes however they are split, escapes,
// header lookup, paths confined to the root, file types, heads, escaping, page links, queue
// manager patterns, Basic credentials and the templates' one-pass expansion.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "httpcore.h"

namespace {

// One row of the table. rc is compared for each row, the other expectations only when rc is 0,
// since a refused request has no fields to rely on. A null uri leaves the path unchecked.
struct ReadCase {
    const char* name;
    std::string bytes;
    int rc;
    uint32_t method;
    const char* uri;
    const char* query;
    int preset;
    uint32_t flags; // uri flags expected set (HTTP_URI_DOTS)
};

// One slash and 999 letters make 1,000 characters. This must stay above the table: objects of one
// source file are initialised in order, and a row of the table copies this string.
const std::string Long1000 = "/" + std::string(999, 'a');

// Two kinds of refusal are told apart. An rc of 400 or 413 means the bytes give no usable request,
// while an unknown method or an overlong uri is read with rc 0 and carries its answer in
// presetStatus. A bad x-msg header is a bit added to the method, so such a request no longer
// equals plain HTTP_GET. Of the colon escapes only %3A is decoded and sets HTTP_URI_DOTS; %3a
// stays text and sets nothing. A colon in the query sets the flag too.
const ReadCase ReadCases[] = {
    {"plain get", "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n", 0, HTTP_GET, "/index.html", "", 0, 0},
    {"bare line ends", "GET /a HTTP/1.0\n\n", 0, HTTP_GET, "/a", "", 0, 0},
    {"query cut at the first ?", "GET /a.html?x=1?y HTTP/1.1\r\n\r\n", 0, HTTP_GET, "/a.html", "x=1?y", 0, 0},
    {"colon in the query", "GET /a.html?x=1:2 HTTP/1.1\r\n\r\n", 0, HTTP_GET, "/a.html", "x=1:2", 0, HTTP_URI_DOTS},
    {"escaped slash decoded", "GET /a%2Fb HTTP/1.1\r\n\r\n", 0, HTTP_GET, "/a/b", "", 0, 0},
    {"escaped dots seen after decoding", "GET /%2e%2e/x HTTP/1.1\r\n\r\n", 0, HTTP_GET, "/%2e%2e/x", "", 0, 0},
    {"escaped colons seen after decoding", "GET /a.html%3a%3a$DATA HTTP/1.1\r\n\r\n", 0, HTTP_GET, "/a.html%3a%3a$DATA", "", 0, 0},
    {"upper-case colon escape", "GET /a.html%3A%3A$DATA HTTP/1.1\r\n\r\n", 0, HTTP_GET, "/a.html::$DATA", "", 0, HTTP_URI_DOTS},
    {"post", "POST /a.html HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 0, HTTP_POST, "/a.html", "", 0, 0},
    {"unknown method", "PUT /a HTTP/1.1\r\n\r\n", 0, HTTP_OTHER, "/a", "", 501, 0},
    {"uri of 1,000 characters", "GET " + Long1000 + " HTTP/1.1\r\n\r\n", 0, HTTP_GET, nullptr, "", 414, 0},
    {"expiry on a get", "GET /a.html HTTP/1.1\r\nx-msg-expiry: 100\r\n\r\n", 0, HTTP_GET | HTTP_BAD_HEADER, "/a.html", "", 0, 0},
    {"negative wait", "GET /a.html HTTP/1.1\r\nx-msg-wait: -1\r\n\r\n", 0, HTTP_GET | HTTP_BAD_HEADER, "/a.html", "", 0, 0},
    {"header name in another case", "GET /a HTTP/1.1\r\nCONTENT-length: 2\r\n\r\nxy", 0, HTTP_GET, "/a", "", 0, 0},
    {"body of 10^9", "POST /a HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n", 413, 0, nullptr, "", 0, 0},
    {"length not a number", "POST /a HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400, 0, nullptr, "", 0, 0},
    {"no uri", "GET\r\n\r\n", 400, 0, nullptr, "", 0, 0},
    {"head beyond 16 KB", "GET /a HTTP/1.1\r\nX-Big: " + std::string(20000, 'b') + "\r\n\r\n", 400, 0, nullptr, "", 0, 0},
};

// Carries the row to TEST_P and holds no state. The plain TESTs that share its name do not derive
// from it; the rows run under Table/ReadRequest, so the two groups do not clash.
class ReadRequest : public ::testing::TestWithParam<ReadCase> {};

// Reads the whole request once for the expected result, then reads shorter beginnings of the same
// bytes, which may only ask for more or give the result code of the whole.
TEST_P(ReadRequest, ReadsTheSameHoweverTheBytesArrive) {
    const ReadCase& c = GetParam();
    HttpRequest whole;
    size_t used = 0;
    ASSERT_EQ(HttpReadRequest(c.bytes.data(), c.bytes.size(), &whole, &used), c.rc);
    if (c.rc == 0) {
        // The count covers the body as well as the head: for the post with Content-Length 3 it
        // must reach past "abc", or the body would be taken for the start of the next request.
        EXPECT_EQ(used, c.bytes.size());
        EXPECT_EQ(whole.method, c.method);
        if (c.uri) {
            EXPECT_EQ(whole.uri, c.uri);
        }
        EXPECT_EQ(whole.query, c.query);
        EXPECT_EQ(whole.presetStatus, c.preset);
        // Masked to the one bit the rows describe, so that other uri flags may be set without
        // failing a row.
        EXPECT_EQ(whole.uriFlags & HTTP_URI_DOTS, c.flags);
    }
    // Every shorter part is incomplete (or already refused); nothing is taken from it.
    for (size_t cut = 1; cut < c.bytes.size(); cut += (c.bytes.size() > 2000 ? 997 : 1)) {
        // A fresh request for each cut, so nothing read from a shorter part can help a longer one.
        // Requests up to 2,000 bytes are cut at every byte; only the row with the 20,000-byte
        // header is longer and is cut at 1, 998, 1995 and so on, to keep the test quick.
        HttpRequest part;
        size_t partUsed = 0;
        int rc = HttpReadRequest(c.bytes.data(), cut, &part, &partUsed);
        if (rc == HTTP_MORE) {
            // With nothing taken, the caller can keep its buffer, append what arrives next and
            // read again from the same start.
            EXPECT_EQ(partUsed, 0u);
            continue;
        }
        // Any answer but HTTP_MORE must already be that of the whole. A head too large may get its
        // 400 before its blank line arrives, and a body too large its 413 from the length alone,
        // but no cut may give another code.
        ASSERT_EQ(rc, c.rc) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadRequest, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must be unique. "no uri" becomes "no_uri"; two rows
                             // whose names differ only in punctuation would collide. The cast
                             // matters because isalnum is undefined for negative values.
                             std::string n;
                             for (const char* p = info.param.name; *p; p++)
                                 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(ReadRequest, TwoRequestsInOneBufferAreReadInTurn) {
    // Two complete requests and the start of a third, as a connection that is kept open can
    // deliver them in one read.
    std::string bytes = "GET /one HTTP/1.1\r\n\r\nGET /two?q HTTP/1.1\r\nAccept: text/xml\r\n\r\nGET /th";
    HttpRequest r;
    size_t used = 0;
    ASSERT_EQ(HttpReadRequest(bytes.data(), bytes.size(), &r, &used), 0);
    EXPECT_EQ(r.uri, "/one");
    // Dropping exactly the bytes used puts the second request at the front of the buffer. One byte
    // too many or too few here would spoil its method.
    bytes.erase(0, used);
    ASSERT_EQ(HttpReadRequest(bytes.data(), bytes.size(), &r, &used), 0);
    // The same HttpRequest is read into again, so the reader must replace the old path; text added
    // to it would give "/one/two".
    EXPECT_EQ(r.uri, "/two");
    EXPECT_EQ(r.query, "q");
    EXPECT_EQ(r.accept, HTTP_KIND_XML);
    bytes.erase(0, used);
    EXPECT_EQ(HttpReadRequest(bytes.data(), bytes.size(), &r, &used), HTTP_MORE);
}

TEST(ReadRequest, AcceptChoosesThePageKinds) {
    const std::map<std::string, int> cases = {
        {"*/*", HTTP_KIND_HTML | HTTP_KIND_XML},
        {"text/html,application/xhtml+xml,*/*;q=0.8", HTTP_KIND_HTML | HTTP_KIND_XML},
        {"text/html", HTTP_KIND_HTML},
        {"text/xml", HTTP_KIND_XML},
        {"image/png", 0},
    };
    for (const auto& [accept, kinds] : cases) {
        std::string bytes = "GET / HTTP/1.1\r\nAccept: " + accept + "\r\n\r\n";
        HttpRequest r;
        size_t used = 0;
        ASSERT_EQ(HttpReadRequest(bytes.data(), bytes.size(), &r, &used), 0);
        EXPECT_EQ(r.accept, kinds) << accept;
    }
}

// The headers an admin answer echoes: the names asked, with or without their prefix, in any
// case, or all of them; never the list itself or the wait.
TEST(EchoHeaders, TheAskedHeadersComeBack) {
    struct Case {
        const char* headers;
        const char* holds;   // "" : the echo is empty
        const char* lacks;   // "" : nothing looked for
    };
    // Rows to note: asking for "clientid, content-location" expects Content-Location first, so the
    // echo does not follow the order of the asking. Naming wait or require-headers outright still
    // gives nothing. In the last row a bare carriage return inside the value is dropped, AB\rCD
    // becoming ABCD, so that a value cannot break the line of the answer it is written into.
    const Case cases[] = {
        {"", "", "Server"},
        {"x-msg-require-headers: Server\r\n", "Server: BJX-HTTP/1.0 Native-Listener/1.0\r\n", "x-msg"},
        {"x-msg-require-headers: clientid, content-location\r\n",
         "Content-Location: /jx/admin/queues/QM1\r\nx-msg-clientId: 77\r\n", "Server"},
        {"x-msg-require-headers: x-msg-CODEDCHARSETID\r\nx-msg-codedCharSetId: 1208\r\n",
         "x-msg-codedCharSetId: 1208\r\n", "clientId"},
        {"x-msg-wait: 5\r\nx-msg-require-headers: ALL\r\nx-msg-msgId: NEW_MSG_ID\r\n",
         "x-msg-msgId: NEW_MSG_ID\r\n", "x-msg-wait"},
        {"x-msg-require-headers: ALL\r\n", "Server:", "require-headers"},
        {"x-msg-require-headers: nosuch\r\n", "", "Server"},
        {"x-msg-require-headers: wait, require-headers\r\nx-msg-wait: 5\r\n", "", "x-msg"},
        {"x-msg-require-headers: msgId\r\nx-msg-msgId: AB\rCD\r\n", "x-msg-msgId: ABCD\r\n", "\rCD"},
    };
    for (const Case& c : cases) {
        // Each row's headers carry their own line ends, so the one added here is the blank line
        // that closes the head. Without it the read would ask for more.
        std::string bytes = std::string("GET /jx/admin/queues/QM1 HTTP/1.1\r\n") + c.headers + "\r\n";
        HttpRequest r;
        size_t used = 0;
        ASSERT_EQ(HttpReadRequest(bytes.data(), bytes.size(), &r, &used), 0) << c.headers;
        // Compared for equality, so HTTP_BAD_HEADER must not be set: a wait of 5 is accepted here,
        // where the table above has -1 marked as bad.
        EXPECT_EQ(r.method, HTTP_GET) << c.headers;
        // 77 is the client id the caller passes in; it returns as x-msg-clientId, while
        // Content-Location is taken from the request's own path.
        std::string echo = HttpEchoHeaders(r, 77);
        if (!c.holds[0]) {
            EXPECT_EQ(echo, "") << c.headers;
        } else {
            EXPECT_NE(echo.find(c.holds), std::string::npos) << c.headers << "\n" << echo;
        }
        if (c.lacks[0]) {
            EXPECT_EQ(echo.find(c.lacks), std::string::npos) << c.headers << "\n" << echo;
        }
    }
}

TEST(Unescape, DecodesTheListedPairsOnly) {
    // An escape outside the list is left as text, not refused: %41 stays although it would be an
    // "A", %2f stays because the digits must be upper case, and %00 stays so that no zero byte
    // enters the text. An escape cut off at the end, "%" or "%2", must not be read past.
    const std::map<std::string, std::string> cases = {
        {"%2F", "/"},        {"%20a%3C%3E", " a<>"}, {"%41", "%41"},  {"%2f", "%2f"},
        {"%", "%"},          {"%2", "%2"},           {"a%25b", "a%b"}, {"%3A%5C", ":\\"},
        {"%00", "%00"},      {"%7E%7B%7D", "~{}"},
        {"%27WEB.*%27", "'WEB.*'"}, // a browser's query: its quotes escaped
        {"%28%29%2C", "%28%29%2C"},
    };
    for (const auto& [in, out] : cases) {
        // The text is changed in place and the map's keys are const, so each case works on a copy.
        std::string text = in;
        HttpUnescape(&text);
        EXPECT_EQ(text, out) << in;
    }
}

TEST(HeaderLookup, FindsKnownNamesInAnyCase) {
    // The name is looked up with its colon. "Content-Lengthx" is as long as "Content-Length:" and
    // differs only in the last character, which shows that the colon is compared as well.
    const std::map<std::string, const char*> cases = {
        {"Content-Length:", "Content-Length:"},  {"content-length:", "Content-Length:"},
        {"ACCEPT:", "Accept:"},                  {"X-MSG-EXPIRY:", "x-msg-expiry:"},
        {"x-msg-putOptions:", "x-msg-putOptions:"}, {"Accept-Language:", nullptr},
        {"Host:", nullptr},                      {"Content-Lengthx", nullptr},
    };
    for (const auto& [name, found] : cases) {
        const HttpHeaderRow* row = HttpFindHeader(name.c_str(), name.size());
        if (found) {
            // An ASSERT, since the next line reads through the pointer; a null row would otherwise
            // crash the test program.
            ASSERT_NE(row, nullptr) << name;
            EXPECT_STREQ(row->name, found);
        } else {
            EXPECT_EQ(row, nullptr) << name;
        }
    }
}

TEST(StaticPath, StaysUnderTheRoot) {
    // An empty path stands for a 404. A last part without a dot gets ".html", and the dot of a
    // directory does not count: "/a.b/page" becomes a.b\page.html. Windows takes CON, NUL, AUX,
    // COM1 or LPT9 for devices even with an extension or a blank before it, so those are refused,
    // while "console" and "com10" are ordinary names. A dot or blank at the end is refused because
    // Windows drops it and would open another name.
    const std::map<std::string, std::string> cases = {
        {"/", "index.html"},
        {"/page", "page.html"},
        {"/icons/browse.gif", "icons\\browse.gif"},
        {"/a.b/page", "a.b\\page.html"},
        {"/../x", ""},
        {"/a/../x", ""},
        {"/./x", ""},
        {"//x", ""},
        {"/a/", ""},
        {"/c:/x", ""},
        {"/a.html::$DATA", ""},
        {"/a\\b", ""},
        {"/CON", ""},
        {"/nul.html", ""},
        {"/Com1.txt", ""},
        {"/lpt9", ""},
        {"/aux .gif", ""},
        {"/console.html", "console.html"},
        {"/com10", "com10.html"},
        {"/x.", ""},
        {"/x ", ""},
        {"relative", ""},
    };
    for (const auto& [uri, path] : cases) {
        std::string out;
        int rc = HttpStaticPath(uri, &out);
        if (path.empty()) {
            EXPECT_EQ(rc, 404) << uri;
        } else {
            EXPECT_EQ(rc, 0) << uri;
            EXPECT_EQ(out, path) << uri;
        }
    }
}

TEST(FileTypes, WholeItemsOfTheLastExtensionInAnyCase) {
    struct Case {
        const char* path;
        const char* include;
        const char* exclude;
        bool allowed;
    };
    // The include list does not hold back pages: "a.htm" passes though only ".gif" is listed,
    // while "a.jpg" does not. Items may stand with or without their dot and with blanks around
    // them. An item must match the whole extension, so "a.gi" is not ".gif" and "a.cfgx" is not
    // ".cfg". The exclude list refuses "a.htm.cfg" by its last extension.
    const Case cases[] = {
        {"a.jpg", ".gif", "", false},
        {"a.htm", ".gif", "", true},
        {"a.gif", ".gif", "", true},
        {"a.GIF", ".gif", "", true},
        {"a.gif", "gif, .jpg", "", true},
        {"a.gi", ".gif", "", false},
        {"a.cfg", "", ".cfg", false},
        {"a.CFG", "", ".cfg", false},
        {"a.htm.cfg", "", ".cfg", false},
        {"a.cfgx", "", ".cfg", true},
        {"dir.d\\x.cfg", "", ".cfg", false},
        {"a.txt", "", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpFileTypeAllowed(c.path, c.include, c.exclude), c.allowed)
            << c.path << " incl " << c.include << " excl " << c.exclude;
}

TEST(ContentTypes, ByTheExtension) {
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
    // addresses.
    EXPECT_STREQ(HttpContentType("a.html"), "text/html; charset=UTF-8");
    EXPECT_STREQ(HttpContentType("a.HTM"), "text/html; charset=UTF-8");
    EXPECT_STREQ(HttpContentType("icons\\x.gif"), "image/gif");
    EXPECT_STREQ(HttpContentType("a.js"), "text/javascript");
    EXPECT_STREQ(HttpContentType("a.css"), "text/css");
    EXPECT_STREQ(HttpContentType("a.inc"), "text/plain");
}

TEST(Head, CarriesTheStatusLengthTypeAndCache) {
    // The third argument chooses the cache line: false gives private, true gives no-cache.
    EXPECT_EQ(HttpWriteHead(404, "text/html", false, 12),
              "HTTP/1.1 404 Not Found\r\nContent-Length:12\r\nContent-Type: text/html\r\n"
              "Cache-Control:private\r\n\r\n");
    // A null type leaves out the Content-Type line. Extra headers bring their own line end and go
    // in just before the blank line; without that line end the head would not be closed.
    EXPECT_EQ(HttpWriteHead(401, nullptr, true, 0, "WWW-Authenticate: Basic\r\n"),
              "HTTP/1.1 401 Unauthorized\r\nContent-Length:0\r\nCache-Control:no-cache\r\n"
              "WWW-Authenticate: Basic\r\n\r\n");
    // A status without a known phrase keeps the blank after its number. The 14 characters are 8
    // for HTTP/1.1, a blank, 3 digits, a blank and the carriage return.
    EXPECT_EQ(HttpWriteHead(299, nullptr, true, 0).substr(0, 14), "HTTP/1.1 299 \r");
}

TEST(Escaping, HtmlAndUrlParts) {
    EXPECT_EQ(HttpHtmlEscape("<script>x</script> & \"'"),
              "&lt;script&gt;x&lt;/script&gt; &amp; &quot;&#39;");
    EXPECT_EQ(HttpUrlEncode("Q.A B/%\"<"), "Q.A%20B%2F%25%22%3C");
    // Only ASCII letters and digits stand as they are, whatever the locale calls a letter.
    EXPECT_EQ(HttpUrlEncode("\xE9t\xE9-_.~09AZaz"), "%E9t%E9-_.~09AZaz");
    // The length is given because a string made from the bare literal would end at the zero byte
    // and never test it.
    EXPECT_EQ(HttpUrlEncode(std::string("a\0b", 3)), "a%00b");
    EXPECT_EQ(HttpHtmlEscape("plain"), "plain");
    // Each ampersand is escaped once; the ones that the escapes themselves bring in are not
    // escaped again.
    EXPECT_EQ(HttpHtmlEscape("&&"), "&amp;&amp;");
    std::string appended = "x";
    // The appending forms take a pointer and a length and must keep what the string already holds,
    // here the "x".
    HttpAppendHtmlEscaped(&appended, "<a>", 3);
    HttpAppendUrlEncoded(&appended, "b c", 3);
    EXPECT_EQ(appended, "x&lt;a&gt;b%20c");
}

TEST(AdminPath, TypeQueueManagerAndObject) {
    struct Case {
        const char* uri;
        const char* type;
        const char* qm;
        const char* object;
    };
    // Parts that are absent come back empty. The object is all that follows the queue manager, so
    // a slash inside it, as in A/B, stays part of the name and is not a further level.
    const Case cases[] = {
        {"/jx/admin", "", "", ""},
        {"/jx/admin/queues", "queues", "", ""},
        {"/jx/admin/queues/QM1", "queues", "QM1", ""},
        {"/jx/admin/queue/QM1/Q.A", "queue", "QM1", "Q.A"},
        {"/jx/admin/queue/QM1/A/B", "queue", "QM1", "A/B"},
    };
    for (const Case& c : cases) {
        HttpAdminPath p = HttpParseAdminPath(c.uri);
        EXPECT_EQ(p.type, c.type) << c.uri;
        EXPECT_EQ(p.qm, c.qm) << c.uri;
        EXPECT_EQ(p.object, c.object) << c.uri;
    }
}

// Only the query's own "pos" item moves (its name in any case, as the query reads it); a
// "pos=" in a value or in the path is text like any other. Positions stay within 0 and 2^31-1.
TEST(PageLinks, MoveThePositionOrAddIt) {
    struct LinkCase {
        const char* uri;
        const char* query;
        int step;
        const char* link;
    };
    // The value is first brought into range and then moved: the 23-digit number counts as
    // 2147483647, so a step of -1 gives 2147483646 and a step of 1 stays at the top without
    // overflow. "abc" counts as 0. In "hex; pos = 7 " only the value is replaced: the blanks
    // around the name stay, as %20, and those around the 7 go. A "pos" inside quotes is text, so
    // ";pos=1" is added behind it.
    const LinkCase cases[] = {
        {"/jx/admin/msgs/QM1/Q", "pos=20", 1, "/jx/admin/msgs/QM1/Q?pos=21"},
        {"/jx/admin/msgs/QM1/Q", "a=1;pos=0", -1, "/jx/admin/msgs/QM1/Q?a=1;pos=0"},
        {"/x", "", 1, "/x?pos=1"},
        {"/x", "", -1, "/x?pos=0"},
        {"/x", "f=2", 1, "/x?f=2;pos=1"},
        {"/x", "POS=4", 1, "/x?POS=5"},
        {"/x", "hex; pos = 7 ", -1, "/x?hex;%20pos%20=6"},
        {"/x", "pos=abc", 1, "/x?pos=1"},
        {"/x", "filter='xpos=3';pos=5", 1, "/x?filter='xpos=3';pos=6"},
        {"/x", "filter=\"a pos=1\"", 1, "/x?filter=%22a%20pos=1%22;pos=1"},
        {"/x", "filter=\"a;pos=1\"", -1, "/x?filter=%22a;pos=1%22;pos=0"},
        {"/jx/admin/queue/QM1/pos=1", "", 1, "/jx/admin/queue/QM1/pos=1?pos=1"},
        {"/x", "pos=99999999999999999999999", 1, "/x?pos=2147483647"},
        {"/x", "pos=99999999999999999999999", -1, "/x?pos=2147483646"},
        {"/x", "pos=2147483647", 1, "/x?pos=2147483647"},
        {"/x", "pos=-5", -1, "/x?pos=0"},
        // What the request decoded is escaped again where the next request would read it
        // otherwise (a '%' would begin an escape, a '#' end the query, a '?' end the path), and
        // where a link cannot hold a character as it is (blanks and double quotes above).
        {"/x", "filter=DESCR=='a#b'", 1, "/x?filter=DESCR=='a%23b';pos=1"},
        {"/x", "filter=DESCR=='100%';pos=3", -1, "/x?filter=DESCR=='100%25';pos=2"},
        {"/x", "filter=DESCR=='%23'", 1, "/x?filter=DESCR=='%2523';pos=1"},
        {"/jx/admin/queue/QM1/A?B#C%", "", 1, "/jx/admin/queue/QM1/A%3FB%23C%25?pos=1"},
    };
    for (const LinkCase& c : cases) {
        std::string link = HttpPageLink(c.uri, c.query, c.step);
        EXPECT_EQ(link, c.link) << c.uri << "?" << c.query;
        // The browser asks for the link as it stands: the request reads back the same path,
        // and the same query with its position moved.
        std::string ask = "GET " + link + " HTTP/1.1\r\nHost: h\r\n\r\n";
        HttpRequest next;
        size_t used = 0;
        ASSERT_EQ(HttpReadRequest(ask.data(), ask.size(), &next, &used), 0) << link;
        EXPECT_EQ(next.uri, c.uri) << link;
        // A step of 0 must give the link back unchanged. That covers query and position together,
        // whereas comparing the query texts would fail, since the position has moved.
        EXPECT_EQ(HttpPageLink(next.uri, next.query, 0), link) << link;
    }
}

TEST(Query, ItemsSplitOutsideQuotes) {
    struct QueryCase {
        const char* query;
        const char* items; // name=value|word|..., or "error"
    };
    // Blanks are trimmed around names and values but kept inside quotes. Empty items between
    // semicolons vanish. "k=" has an empty value where "hex" has none, and "=v" is accepted with
    // an empty name. Only the quote that opened a value closes it: "it's" holds a single quote
    // within double ones, and a value opened by a double quote and ended by a single one is an
    // error.
    const QueryCase cases[] = {
        {"", ""},
        {"filter=CURDEPTH > 2", "filter=CURDEPTH > 2"},
        {" key = Q1 ;hex;; ", "key=Q1|hex"},
        {"filter='a;b' ; x=\"c ; d\"", "filter=a;b|x=c ; d"},
        {"filter = ' keep blanks '", "filter= keep blanks "},
        {"filter=\"it's\"", "filter=it's"},
        {"filter='DESCR = \"a=b\"'", "filter=DESCR = \"a=b\""},
        {"k=", "k="},
        {"=v", "=v"},
        {"filter='open", "error"},
        {"a=\"x'", "error"},
        {"pos=20;filter=x", "pos=20|filter=x"},
    };
    for (const QueryCase& c : cases) {
        std::vector<HttpQueryItem> items;
        std::string error;
        bool ok = HttpSplitQuery(c.query, &items, &error);
        std::string got;
        for (const HttpQueryItem& item : items) {
            if (!got.empty()) got += "|";
            // hasValue keeps "k=" apart from "k"; testing the value for emptiness would show both
            // alike.
            got += item.hasValue ? item.name + "=" + item.value : item.name;
        }
        // After a failure the items are not compared, since some may have been split off before
        // the error was met.
        EXPECT_EQ(ok ? got : "error", c.items) << c.query;
        // The error text must be set when, and only when, the split fails, so a caller may test
        // either.
        EXPECT_EQ(error.empty(), ok) << c.query;
    }
}

TEST(Query, TheSameAskGivesTheSameState) {
    // The split's result is not looked at, because the queries used here are all well formed.
    auto state = [](const char* query) {
        std::vector<HttpQueryItem> items;
        std::string error;
        HttpSplitQuery(query, &items, &error);
        return HttpQueryState(items);
    };
    // Order, blanks, the case of names and the quotes around a value make no difference to the
    // state.
    EXPECT_EQ(state("filter=A;hex"), state(" hex ; FILTER = 'A' "));
    EXPECT_EQ(state("filter=A;pos=10"), state("filter=A;pos=30"));
    // Like the position, an id is left out, so a query with nothing else equals an empty one.
    EXPECT_EQ(state(""), state("id=4"));
    EXPECT_NE(state("filter=A"), state("filter=B"));
    EXPECT_NE(state("filter=A"), state("filter=a")); // values keep their case
    // On a message's page the position picks the message: another position asks another.
    auto picked = [](const char* query) {
        // The second argument, true, brings the position into the state; the rest is compared as
        // before, so order and the case of names still do not matter.
        std::vector<HttpQueryItem> items;
        std::string error;
        HttpSplitQuery(query, &items, &error);
        return HttpQueryState(items, true);
    };
    EXPECT_NE(picked("pos=0"), picked("pos=1"));
    EXPECT_EQ(picked("pos=1;hex"), picked("HEX;POS=1"));
    EXPECT_NE(state("filter=A"), state(""));
    EXPECT_NE(state("hex"), state("hex=1"));
}

// The idle check runs every 180 seconds on the clock it is given: a dialog used 200 seconds
// before it goes, one used 100 seconds before survives (and goes at the next check, 280
// seconds after its use); one used after the clock was read is not idle.
TEST(IdleDialogs, UnusedForMoreThan180SecondsOnTheGivenClock) {
    struct Case {
        uint64_t now, lastUse;
        bool idle;
    };
    const uint64_t t = 100000;
    // The limit is exclusive: 180 seconds is not idle, 181 is. In the row with t + 5 the last use
    // lies after the clock, and a plain unsigned subtraction would wrap to a huge age and close a
    // dialog just used.
    const Case cases[] = {
        {t, t - 200, true}, {t, t - 100, false}, {t + 180, t - 100, true}, {t, t - 180, false},
        {t, t - 181, true}, {t, t + 5, false},   {t, t, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpDialogIdle(c.now, c.lastUse), c.idle) << c.now << " " << c.lastUse;
}

// The choice of a web dialog for a request: an open one that shares; else one being opened that
// shares; else none beyond 8 of a kind and queue manager or 64 in all (those being opened
// count, once per ask); else a new one.
TEST(DialogSharing, FourStepsAndTheLimits) {
    // Only the addresses count, as identities to compare; the numbers are never read by the test.
    static const int queues = 1, channels = 2, qm1 = 3, qm2 = 4; // stand for templates and locations
    // The request each case is judged against: queues on qm1, no object, filter=A. A row shares
    // only through an entry that agrees in all four.
    const HttpDialogSeen asked{&queues, &qm1, "", "filter=A", true};
    auto open = [](const void* kind, const void* location, const std::string& key,
                   const std::string& state) { return HttpDialogSeen{kind, location, key, state, false}; };
    auto opening = [](const void* kind, const void* location, const std::string& state) {
        return HttpDialogSeen{kind, location, "", state, true};
    };
    // n open dialogs of a kind and location, each with a query of its own and a browser
    // waiting on it (busy), or with none (waited on by no one).
    auto many = [&](int n, const void* kind, const void* location, bool busy = true) {
        std::vector<HttpDialogSeen> seen;
        for (int i = 0; i < n; i++) {
            seen.push_back(open(kind, location, "", "filter=" + std::to_string(i)));
            seen.back().busy = busy;
        }
        return seen;
    };
    auto idle = [&](const void* kind, const void* location, const std::string& state) {
        HttpDialogSeen d = open(kind, location, "", state);
        d.busy = false;
        return d;
    };
    // Takes the list by value and returns it, so calls can be nested in the table. The added entry
    // is last: after many(8, ...) its index is 8, which is the index a row then expects.
    auto plus = [](std::vector<HttpDialogSeen> seen, const HttpDialogSeen& more) {
        seen.push_back(more);
        return seen;
    };
    struct Case {
        const char* name;
        std::vector<HttpDialogSeen> seen;
        HttpDialogChoice choice;
        size_t shared; // when shared
    };
    // Sharing is tried before the limits, so a full kind with a matching open dialog still shares.
    // An entry that is only being opened is not handed out as shared: the same ask being opened
    // expects HTTP_DIALOG_OPEN. Entries of one ask count once: 7 open and filter=X twice make 8
    // and are refused, 6 make 7 and pass. With the kind full, an idle dialog of another kind does
    // not help; with 64 in all, it gives way.
    const Case cases[] = {
        {"none open", {}, HTTP_DIALOG_OPEN, 0},
        {"the same ask shares", {open(&channels, &qm1, "", "filter=A"), open(&queues, &qm1, "", "filter=A")},
         HTTP_DIALOG_SHARE, 1},
        {"another query", {open(&queues, &qm1, "", "filter=B")}, HTTP_DIALOG_OPEN, 0},
        {"no query", {open(&queues, &qm1, "", "")}, HTTP_DIALOG_OPEN, 0},
        {"another object", {open(&queues, &qm1, "Q.A", "filter=A")}, HTTP_DIALOG_OPEN, 0},
        {"another queue manager", {open(&queues, &qm2, "", "filter=A")}, HTTP_DIALOG_OPEN, 0},
        {"another kind", {open(&channels, &qm1, "", "filter=A")}, HTTP_DIALOG_OPEN, 0},
        {"the same ask being opened", {opening(&queues, &qm1, "filter=A")}, HTTP_DIALOG_OPEN, 0},
        {"open before being opened", {opening(&queues, &qm1, "filter=A"), open(&queues, &qm1, "", "filter=A")},
         HTTP_DIALOG_SHARE, 1},
        {"7 of the kind", many(7, &queues, &qm1), HTTP_DIALOG_OPEN, 0},
        {"8 of the kind", many(8, &queues, &qm1), HTTP_DIALOG_TOO_MANY, 0},
        {"8 of the kind, one shares", plus(many(8, &queues, &qm1), open(&queues, &qm1, "", "filter=A")),
         HTTP_DIALOG_SHARE, 8},
        {"7 open and one being opened", plus(many(7, &queues, &qm1), opening(&queues, &qm1, "filter=X")),
         HTTP_DIALOG_TOO_MANY, 0},
        {"7 open and one ask being opened twice",
         plus(plus(many(7, &queues, &qm1), opening(&queues, &qm1, "filter=X")), opening(&queues, &qm1, "filter=X")),
         HTTP_DIALOG_TOO_MANY, 0},
        {"6 open and one ask being opened twice",
         plus(plus(many(6, &queues, &qm1), opening(&queues, &qm1, "filter=X")), opening(&queues, &qm1, "filter=X")),
         HTTP_DIALOG_OPEN, 0},
        {"an open one's ask being opened counts once", plus(many(7, &queues, &qm1), opening(&queues, &qm1, "filter=0")),
         HTTP_DIALOG_OPEN, 0},
        {"8 of the kind on another queue manager", many(8, &queues, &qm2), HTTP_DIALOG_OPEN, 0},
        {"63 in all", many(63, &channels, &qm2), HTTP_DIALOG_OPEN, 0},
        {"64 in all", many(64, &channels, &qm2), HTTP_DIALOG_TOO_MANY, 0},
        {"63 in all and one being opened", plus(many(63, &channels, &qm2), opening(&channels, &qm1, "")),
         HTTP_DIALOG_TOO_MANY, 0},
        // Full, a dialog no one waits on gives way: of the kind when the kind is full.
        {"8 of the kind, none waited on", many(8, &queues, &qm1, false), HTTP_DIALOG_REPLACE, 0},
        {"8 of the kind, the last waited on by no one",
         plus(many(7, &queues, &qm1), idle(&queues, &qm1, "filter=Z")), HTTP_DIALOG_REPLACE, 7},
        {"8 of the kind waited on, another kind not", plus(many(8, &queues, &qm1), idle(&channels, &qm1, "")),
         HTTP_DIALOG_TOO_MANY, 0},
        {"7 waited on and one being opened, none to give way",
         plus(many(7, &queues, &qm1, true), opening(&queues, &qm1, "filter=X")), HTTP_DIALOG_TOO_MANY, 0},
        {"64 in all, one of another kind waited on by no one",
         plus(many(63, &channels, &qm2), idle(&channels, &qm1, "")), HTTP_DIALOG_REPLACE, 63},
    };
    for (const Case& c : cases) {
        // 999 is beyond the end of every list above, so a choice that shares or replaces without
        // setting the index is caught.
        size_t shared = 999;
        EXPECT_EQ(HttpChooseDialog(c.seen, asked, &shared), c.choice) << c.name;
        // The index is compared only for these two choices; for the others the rows hold a
        // placeholder 0 that says nothing.
        if (c.choice == HTTP_DIALOG_SHARE || c.choice == HTTP_DIALOG_REPLACE) {
            EXPECT_EQ(shared, c.shared) << c.name;
        }
    }
}

TEST(Patterns, StarsAndQuestionMarks) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // An empty pattern matches every name, as a lone star does, and letters must agree in case. A
    // question mark takes exactly one character, so "QM?" is not QM12. In "Q*1*" the first star
    // takes "MA" and the last one "B"; a star may also take nothing.
    const Case cases[] = {
        {"", "QM1", true},     {"QM*", "QM1", true},  {"QM?", "QM12", false},
        {"*2", "QM2", true},   {"qm*", "QM1", false}, {"Q*1*", "QMA1B", true},
        {"QM1", "QM1", true},  {"QM1", "QM", false},  {"*", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpMatchPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(BasicCredentials, DecodedOrRefused) {
    std::string user, password;
    // Decodes to "web:s3cret:x". The split is at the first colon, so a password may hold colons
    // but a user name may not.
    ASSERT_TRUE(HttpParseBasic("Basic d2ViOnMzY3JldDp4", &user, &password));
    EXPECT_EQ(user, "web");
    EXPECT_EQ(password, "s3cret:x");
    EXPECT_FALSE(HttpParseBasic("Bearer abc", &user, &password));
    EXPECT_FALSE(HttpParseBasic("Basic !!!", &user, &password));
    // Well-formed Base64 for "nocolon", so it must be refused for its content and not for its
    // encoding.
    EXPECT_FALSE(HttpParseBasic("Basic bm9jb2xvbg==", &user, &password)) << "no colon";
    // A long value decodes whole: "web:" and 60 times "pass".
    const char* longValue = "Basic "
        "d2ViOnBhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNz"
        "cGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNz"
        "cGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNz"
        "cGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNzcGFzc3Bhc3NwYXNz"
        "cGFzcw==";
    // The 244 bytes, 4 for "web:" and 240 for the password, take 328 Base64 characters, so a short
    // fixed buffer would cut the password. Comparing the whole of it below shows that nothing is
    // lost.
    ASSERT_TRUE(HttpParseBasic(longValue, &user, &password));
    EXPECT_EQ(user, "web");
    std::string sixty;
    for (int i = 0; i < 60; i++) sixty += "pass";
    EXPECT_EQ(password, sixty);
}

// Templates: directives of the template and its includes only, each replaced once.
struct ExpandCase {
    const char* name;
    const char* text;
    const char* expanded;
};

// A directive that cannot be resolved has its "%[" turned into "![", which shows in the page and
// no longer reads as a directive. In "%[a %[qm]]" the first closing bracket pairs with the nearest
// opening, so only qm is replaced and the outer text stays. Included text is expanded in turn, but
// the replacement of a directive is not.
const ExpandCase ExpandCases[] = {
    {"known directive", "<h1>%[qm]</h1>", "<h1>QM1</h1>"},
    {"unknown directive marked", "a %[foo] b", "a ![foo] b"},
    {"percent alone stays", "100% [x]", "100% [x]"},
    {"unclosed stays", "a %[qm", "a %[qm"},
    {"last opening before the close", "%[a %[qm]]", "%[a QM1]"},
    {"replacement not scanned again", "%[evil]", "%[include secret]"},
    {"include expanded", "<%[include part]>", "<part of QM1>"},
    {"missing include marked", "%[include none]", "![include none]"},
    {"self include stops", "%[include self]", "![include self]"},
};

class Expand : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expand, OnePass) {
    // "secret" is there so that a second scan of what "evil" yields would succeed and show SECRET
    // in the result.
    std::map<std::string, std::string> files = {{"part", "part of %[qm]"}, {"secret", "SECRET"}};
    HttpExpander e;
    // Returning false tells the expander that the name is unknown; the includes are answered
    // separately below by readInclude.
    e.directive = [](const std::string& d, std::string* out) {
        if (d == "qm") *out = "QM1";
        else if (d == "evil") *out = "%[include secret]";
        else return false;
        return true;
    };
    int depth = 0;
    e.readInclude = [&](const std::string& name, std::string* text) {
        // This text includes itself, so only the expander's own limit ends the nesting. Each read
        // is counted, and the count is checked after the expansion.
        if (name == "self") {
            ++depth;
            *text = "%[include self]";
            return true;
        }
        auto f = files.find(name);
        if (f == files.end()) return false;
        *text = f->second;
        return true;
    };
    std::string out;
    HttpExpandTemplate(GetParam().text, e, &out);
    // This row is judged by the number of reads, which must be exactly HTTP_INCLUDE_DEPTH; the
    // other rows are judged by their text.
    if (std::string(GetParam().name) == "self include stops")
        EXPECT_EQ(depth, HTTP_INCLUDE_DEPTH) << "includes nest at most this deep";
    else
        EXPECT_EQ(out, GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(Table, Expand, ::testing::ValuesIn(ExpandCases),
                         [](const auto& info) {
                             // Same naming rule as for ReadRequest. The prefix "Table" may be used
                             // for both, because the suite names after it differ.
                             std::string n;
                             for (const char* p = info.param.name; *p; p++)
                                 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

} // namespace

// The Host names a listener on port 8080 answers: its loopback names, its address and the
// computer's name, each with the port; every other name, port or form is another site's.
TEST(HostHeader, OnlyThisListenersNamesWithItsPort) {
    // The names carry no port, which is passed on its own. The IPv6 address keeps its brackets, as
    // they set its colons apart from the one before the port.
    const std::vector<std::string> names = {"localhost", "127.0.0.1", "[::1]", "192.0.2.7", "WEBHOST"};
    struct HostCase {
        const char* host;
        uint16_t port;
        bool allowed;
    };
    // A missing port stands for 80, so "localhost" alone passes on 80 and fails on 8080. The port
    // is compared as a number made of digits only: 08080 passes, while +8080, 8080x and an empty
    // port do not. Names are compared whole, without regard to case, so one that merely begins
    // with localhost or ends in a dot is refused. An empty host is refused on port 80 as well.
    const HostCase cases[] = {
        {"127.0.0.1:8080", 8080, true},
        {"localhost:8080", 8080, true},
        {"LocalHost:8080", 8080, true},
        {"[::1]:8080", 8080, true},
        {"192.0.2.7:8080", 8080, true},
        {"webhost:8080", 8080, true},
        {"attacker.example", 8080, false},
        {"attacker.example:8080", 8080, false},
        {"localhost.attacker.example:8080", 8080, false},
        {"localhost:8081", 8080, false},
        {"localhost", 8080, false},
        {"localhost", 80, true},
        {"localhost:80", 80, true},
        {"localhost:", 8080, false},
        {"localhost:8080x", 8080, false},
        {"localhost:+8080", 8080, false},
        {"localhost:08080", 8080, true},
        {"localhost:808080", 8080, false},
        {"127.0.0.1:8080:8080", 8080, false},
        {"[::1]8080", 8080, false},
        {"[::1", 8080, false},
        {"::1:8080", 8080, false},
        {":8080", 8080, false},
        {"", 8080, false},
        {"", 80, false},
        {"localhost.:8080", 8080, false},
    };
    for (const HostCase& c : cases)
        EXPECT_EQ(HttpHostAllowed(c.host, names, c.port), c.allowed) << "'" << c.host << "' " << c.port;
}

TEST(HostHeader, IsReadOnceAndASecondNamesNone) {
    HttpRequest r;
    size_t used = 0;
    std::string one = "GET / HTTP/1.1\r\nhost: localhost:80\r\n\r\n";
    ASSERT_EQ(HttpReadRequest(one.data(), one.size(), &r, &used), 0);
    EXPECT_TRUE(r.hasHost);
    EXPECT_EQ(r.host, "localhost:80");
    // A second Host leaves hasHost true but empties the name. The table above has an empty host
    // refused on either port, so neither of the two names gets through.
    std::string two = "GET / HTTP/1.1\r\nHost: localhost:80\r\nHost: attacker.example\r\n\r\n";
    ASSERT_EQ(HttpReadRequest(two.data(), two.size(), &r, &used), 0);
    EXPECT_TRUE(r.hasHost);
    EXPECT_EQ(r.host, "");
    std::string none = "GET / HTTP/1.0\r\n\r\n";
    ASSERT_EQ(HttpReadRequest(none.data(), none.size(), &r, &used), 0);
    // The request object was last filled with hasHost true, so the reader must reset it. A request
    // without the header is thereby told apart from one whose name was emptied.
    EXPECT_FALSE(r.hasHost);
}

// One address's guesses, on the gate's own clock: three failures are free, then each check
// waits longer after the last failure (up to 16 s); one check at a time per address; another
// address is not held; a success or 15 quiet minutes forget the address.
TEST(GuessGate, SlowsTheGuessesOfOneAddress) {
    HttpGuessGate gate;
    // Times are milliseconds handed in by the caller, so the test moves the clock itself and never
    // sleeps. until receives the moment to try again when Begin refuses.
    uint64_t now = 1000000, until = 0;
    // One complete wrong guess: Begin must be paired with Done, or the address stays busy. False
    // means that the gate refused to start the check.
    auto fail = [&](const char* address) {
        if (!gate.Begin(address, now, &until)) return false;
        gate.Done(address, false, now);
        return true;
    };
    for (int i = 0; i < HTTP_FREE_GUESSES; i++) ASSERT_TRUE(fail("10.0.0.1")) << i;
    const uint64_t waits[] = {1000, 2000, 4000, 8000, 16000, 16000};
    // Each round starts at the first moment allowed. The failure after the free ones holds the
    // address for 1000 ms: at 999 it is refused with until at now + 1000, and the next round fails
    // again at exactly that time, which doubles the wait up to 16000.
    for (uint64_t wait : waits) {
        ASSERT_TRUE(fail("10.0.0.1"));
        EXPECT_FALSE(gate.Begin("10.0.0.1", now + wait - 1, &until)) << wait;
        EXPECT_EQ(until, now + wait);
        EXPECT_TRUE(gate.Begin("10.0.0.2", now, &until)) << "another address is not held";
        // Ended as a success so that this address gathers no failures and is free again in the
        // next round.
        gate.Done("10.0.0.2", true, now);
        now += wait;
    }
    // One check at a time: a second begun while the first runs waits behind it.
    ASSERT_TRUE(gate.Begin("10.0.0.1", now, &until));
    EXPECT_FALSE(gate.Begin("10.0.0.1", now, &until));
    // While a check runs its end is not known, so until is a short retry time and not the end of a
    // wait.
    EXPECT_EQ(until, now + HTTP_GUESS_RETRY_MS);
    gate.Done("10.0.0.1", true, now);
    EXPECT_TRUE(gate.Begin("10.0.0.1", now, &until)) << "a success forgets the failures";
    // This failure is the first after the success; the loop adds HTTP_FREE_GUESSES more at the
    // same moment. The last of them goes one past the free ones, so a millisecond later the
    // address is held.
    gate.Done("10.0.0.1", false, now);
    for (int i = 1; i < HTTP_FREE_GUESSES + 1; i++) ASSERT_TRUE(fail("10.0.0.1"));
    EXPECT_FALSE(gate.Begin("10.0.0.1", now + 1, &until));
    now += HTTP_GUESS_MEMORY_MS + 1;
    EXPECT_TRUE(gate.Begin("10.0.0.1", now, &until)) << "fifteen quiet minutes forget them";
    gate.Done("10.0.0.1", true, now);
    // A check that never said its end holds the others back no longer than a minute.
    ASSERT_TRUE(gate.Begin("10.0.0.3", now, &until));
    EXPECT_FALSE(gate.Begin("10.0.0.3", now + HTTP_GUESS_BUSY_MOST_MS, &until));
    EXPECT_TRUE(gate.Begin("10.0.0.3", now + HTTP_GUESS_BUSY_MOST_MS + 1, &until));
}

TEST(GuessGate, KeepsABoundedNumberOfAddresses) {
    HttpGuessGate gate;
    uint64_t until = 0;
    for (size_t i = 0; i < HTTP_GUESS_PEERS_MOST + 100; i++) {
        std::string address = "a" + std::to_string(i);
        // Even with the table full, a new address must be let in, so an older one has to give up
        // its place; refusing newcomers would shut out other users.
        ASSERT_TRUE(gate.Begin(address, 1000 + i, &until));
        gate.Done(address, false, 1000 + i);
    }
    // Each address failed once, well within the time failures are remembered, so the size is kept
    // down by the bound and not by forgetting.
    EXPECT_EQ(gate.Peers(), HTTP_GUESS_PEERS_MOST);
}
