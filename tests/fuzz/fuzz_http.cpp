// What a web client may send, as bytes: every request read from them (as the listener reads a
// connection's input, one after another) goes through the listener's pure core: its query split
// and its state, its page links, its Basic credentials, its Host, its static path and file
// type, its admin path, the echoed headers and the escaping, and its body expanded as a
// template. Besides the sanitizers, what the core promises is checked: a static path stays
// under the root, a page link reads back as its URI, escaped text holds no markup.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "httpcore.h"

namespace {

void Check(bool holds) {
    if (!holds) abort();
}

void OneRequest(const HttpRequest& r, HttpGuessGate* gate, uint64_t now) {
    std::vector<HttpQueryItem> items;
    std::string error;
    if (HttpSplitQuery(r.query, &items, &error)) {
        HttpQueryState(items, false);
        HttpQueryState(items, true);
    }
    // A list page's URI is a path of visible characters; a browser asks for its link as it
    // stands, and the request reads back the same URI.
    bool listPath = !r.uri.empty() && r.uri[0] == '/';
    for (char c : r.uri + r.query)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) listPath = false;
    for (int step : {-1, 1}) {
        std::string link = HttpPageLink(r.uri, r.query, step);
        if (!listPath || link.size() > HTTP_URI_LIMIT) continue; // a request would be cut
        std::string ask = "GET " + link + " HTTP/1.1\r\nHost: h\r\n\r\n";
        HttpRequest back;
        size_t used = 0;
        Check(HttpReadRequest(ask.data(), ask.size(), &back, &used) == 0 && back.uri == r.uri);
    }
    std::string user, password;
    HttpParseBasic(r.authorization, &user, &password);
    HttpHostAllowed(r.host, {"localhost", "127.0.0.1", "[::1]"}, 8080);
    HttpHostAllowed(r.host, {"localhost"}, 80);
    uint64_t until = 0;
    if (gate->Begin(r.host, now, &until)) gate->Done(r.host, user == "web", now);
    std::string path;
    if (HttpStaticPath(r.uri, &path) == 0) {
        // No segment leads up or names a drive or a stream.
        Check(!path.empty() && path[0] != '\\' && path.find(':') == std::string::npos);
        Check(("\\" + path + "\\").find("\\..\\") == std::string::npos);
        HttpFileTypeAllowed(path, r.query, r.body);
        HttpContentType(path);
    }
    HttpAdminPath admin = HttpParseAdminPath(r.uri);
    HttpMatchPattern(admin.qm, admin.object);
    HttpEchoHeaders(r, 7);
    std::string escaped = HttpHtmlEscape(r.uri + r.query);
    Check(escaped.find_first_of("<>\"'") == std::string::npos);
    for (char c : HttpUrlEncode(r.query)) Check(c == '%' || c == '-' || c == '_' || c == '.' ||
                                                c == '~' || isalnum(static_cast<unsigned char>(c)));
    HttpExpander expander;
    expander.directive = [](const std::string& d, std::string* out) {
        *out = d;
        return d.size() % 2 == 0;
    };
    expander.readInclude = [&r](const std::string& name, std::string* text) {
        *text = name == "q" ? r.query : r.body;
        return !name.empty();
    };
    std::string page;
    HttpExpandTemplate(r.body, expander, &page);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    HttpGuessGate gate;
    size_t at = 0;
    for (uint64_t now = 1000; at < size; now += 700) {
        HttpRequest r;
        size_t used = 0;
        int rc = HttpReadRequest(bytes + at, size - at, &r, &used);
        if (rc) break; // more must come, or the connection ends after its answer
        Check(used > 0 && used <= size - at);
        at += used;
        OneRequest(r, &gate, now);
    }
    return 0;
}
