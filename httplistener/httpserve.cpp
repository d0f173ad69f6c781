// The web listener: requests read on the TCP server's client threads and answered with
// static files from the root directory or admin pages built from its templates; and its
// control from the preferences window.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ccx.h"
#include "csmem.h"
#include "httpserve.h"
#include "csmessages.h"
#include "dlgcore.h"
#include "dlgtitle.h"
#include "datapane.h"
#include "export.h"
#include "filter.h"
#include "filtlang.h"
#include "pcfdlg.h"
#include "cssettings.h"
#include "cstree.h"
#include "httpauth.h"
#include "httpcontent.h"
#include "httpcore.h"
#include "httpsend.h"
#include "location.h"
#include "pcftab.h"
#include "csprofile.h"

struct DialogWords;

namespace {

// What the client threads read of the settings: a copy made when the listener starts, so
// that the preferences window may change the profile meanwhile.
struct HttpSettings {
    std::string root, include, exclude, user, passwordHash;
    bool authRequired = false;
    bool xmlFirst = false;
    uint16_t port = 80;
    // The names a request's Host may give this listener by (with the port): the loopback's,
    // the address listened on, the computer's own; and the address a connection came in on.
    std::vector<std::string> hostNames;
    // A login checked once is known again by its keyed digest, without the hash's iterations
    // (a random key of this start; the digest of the last login let in, under loginMutex).
    std::string loginKey;
    mutable std::mutex loginMutex;
    mutable std::string knownLogin;
};

// Owners: HttpServer's control is the GUI thread's (the background worker's at auto start);
// its counts and flags are its own (ccx.h). HttpSettingsNow is replaced under
// HttpSettingsMutex; HttpMessageText under HttpTextMutex; HttpStatusWindow is atomic;
// HttpGuesses under HttpGuessMutex.
CcxServer HttpServer;
std::mutex HttpSettingsMutex;
std::shared_ptr<const HttpSettings> HttpSettingsNow;
std::mutex HttpTextMutex;
char HttpMessageText[200] = "";
std::atomic<HWND> HttpStatusWindow{nullptr};
std::mutex HttpGuessMutex;
HttpGuessGate HttpGuesses;
// The admin requests' dispatch is serialised; the web clients and dialogs below nest inside it
// (never the other way). No answer is sent under it, nor under HttpClientMutex from a client
// thread: a client's bytes go out on its own thread, holding no lock the others need.
std::mutex HttpDispatchMutex;

// A web dialog: an object dialog opened for browsers, shared by the requests for its kind and
// queue manager.
struct HttpWebDialog {
    DialogWords* dialog;
    DialogTemplate* templ;
    Location* location;
    std::string key;   // the object part of the URI, in the dialog's key field
    std::string state; // what the query that opened it asked (HttpQueryState)
    uint64_t lastUse;  // seconds of the idle clock
    uint32_t completed = 0; // the refreshes it has ended
    std::string error;      // an error it showed, until its waiting browsers are answered with it
};
// The listener's record of one client: its connection while it lives, and the admin request
// it waits with (the requests it sent after that one stay unread until it is answered).
struct HttpWebClient {
    CcxClient* client;
    // Set by its own thread under HttpClientMutex, cleared by whoever answers it under the same;
    // its own thread reads it without: while it is clear only that thread sets it.
    std::atomic<bool> waiting{false};
    HttpRequest request;
    HttpAdminPath path;
    std::vector<HttpQueryItem> query; // the request's query in items
    std::string state;                // and what it asks of a dialog
    DialogTemplate* templ = nullptr;
    Location* location = nullptr;
    DialogWords* dialog = nullptr; // the web dialog it waits on
    uint32_t waitsFor = 0;         // the dialog's refresh that answers it (its completed count)
};
// Owner: HttpClientMutex guards both; a client is in HttpWebClients from its accept to its
// close (the close waits for the mutex, so a client found under it is alive).
std::recursive_mutex HttpClientMutex; // recursive: a dialog freed while it is held calls back
std::map<uint32_t, HttpWebClient> HttpWebClients;
std::vector<HttpWebDialog> HttpWebDialogs;
constexpr int32_t HTTP_PARM_POSITION = 10033; // a message's position, a console entry's id
uint64_t (*HttpIdleClock)() = [] { return static_cast<uint64_t>(GetTickCount64() / 1000); };

std::shared_ptr<const HttpSettings> HttpxSettings() {
    std::lock_guard<std::mutex> hold(HttpSettingsMutex);
    return HttpSettingsNow;
}

void HttpxSetMessage(const char* text) {
    std::lock_guard<std::mutex> hold(HttpTextMutex);
    snprintf(HttpMessageText, sizeof(HttpMessageText), "%s", text);
}

// The debug window's HTTP trace: lines of clients, requests and answers while the window is
// open and its HTTP switch is on. Requests are numbered across clients (atomic).
std::atomic<uint32_t> HttpRequestNumber{0};

bool HttpxTracing() {
    return DebugWindow && DebugHttp;
}

void HttpxTraceClient(uint32_t id, const char* what) {
    if (!HttpxTracing()) return;
    char line[64];
    snprintf(line, sizeof(line), "HTTP Client  : %8X %s", id, what);
    HttpDebugLine(line);
}

void HttpxTraceRequest(uint32_t id, const std::string& uri) {
    uint32_t number = ++HttpRequestNumber;
    if (!HttpxTracing()) return;
    char head[64];
    snprintf(head, sizeof(head), "HTTP Request : Client %8X Req %8X ", id, number);
    HttpDebugLine((head + uri).c_str());
}

// An answer page for a client, with the parts of the admin URI its request names.
void HttpxTraceRespond(uint32_t id, const HttpAdminPath& path) {
    if (!HttpxTracing()) return;
    char head[32];
    snprintf(head, sizeof(head), "HTTP Respond : %8X ", id);
    std::string line = head;
    if (path.hasQm && !path.qm.empty()) line += "Qm(" + path.qm + ") ";
    if (!path.type.empty()) line += "Type(" + path.type + ") ";
    if (path.hasObject) line += "Obj(" + path.object + ") ";
    HttpDebugLine(line.c_str());
}

void HttpxPostStatus() {
    HWND window = HttpStatusWindow;
    if (window) PostMessageA(window, UM_HTTP_STATUS, 0, 0);
}

// One answer: status, content type (null: none), body and head choices.
struct HttpAnswer {
    int status = 200;
    const char* type = nullptr;
    std::string body;
    bool noCache = false;
    std::string extra;
};

// The bytes of an answer: its head and body in one buffer; with extra, those head lines in place
// of the answer's own.
std::string HttpxBytes(const HttpAnswer& answer, const std::string* extra = nullptr) {
    std::string out = HttpWriteHead(answer.status, answer.type, answer.noCache, answer.body.size(),
                                    extra ? *extra : answer.extra);
    out.reserve(out.size() + answer.body.size());
    out += answer.body;
    return out;
}

// Sends the answer build makes (one of status -1 waits and sends nothing); one whose storage
// runs out is answered by the fixed head of a 500 (HttpSendAnswer).
void HttpxSendBuilt(CcxClient* client, const std::function<HttpAnswer()>& build) {
    HttpSendAnswer(client, [&] {
        HttpAnswer answer = build();
        return answer.status < 0 ? std::string() : HttpxBytes(answer);
    });
}

// The canonical form of a path, or "" when the system cannot make one.
std::string HttpxFullPath(const std::string& path) {
    char full[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
    if (!n || n >= sizeof(full)) return "";
    return full;
}

// Reads a file of the root whole: the root-relative path must stay under the canonical root
// and name a disk file. False when it does not or cannot be read.
bool HttpxReadRootFile(const std::string& root, const std::string& relative, std::string* text) {
    std::string base = HttpxFullPath(root);
    if (base.empty()) return false;
    if (base.back() != '\\') base += '\\';
    std::string full = HttpxFullPath(base + relative);
    if (full.size() <= base.size() || _strnicmp(full.c_str(), base.c_str(), base.size()) != 0)
        return false;
    HANDLE file = CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !info.nFileSizeHigh &&
        info.nFileSizeLow < 64u * 1024 * 1024) {
        text->resize(info.nFileSizeLow);
        DWORD done = 0;
        ok = ReadFile(file, text->empty() ? nullptr : &(*text)[0], info.nFileSizeLow, &done,
                      nullptr) &&
             done == info.nFileSizeLow;
    }
    CloseHandle(file);
    return ok;
}

// An error answer: the root's page of that status when it has one, sent with the status.
HttpAnswer HttpxErrorAnswer(const HttpSettings& settings, int status, bool noCache) {
    HttpAnswer answer;
    answer.status = status;
    answer.noCache = noCache;
    char name[32];
    snprintf(name, sizeof(name), "error%d.html", status);
    if (HttpxReadRootFile(settings.root, name, &answer.body))
        answer.type = HttpContentType(name);
    return answer;
}

HttpAnswer HttpxStaticFile(const HttpSettings& settings, const HttpRequest& request) {
    std::string path;
    if (HttpStaticPath(request.uri, &path) ||
        !HttpFileTypeAllowed(path, settings.include, settings.exclude))
        return HttpxErrorAnswer(settings, 404, false);
    HttpAnswer answer;
    if (!HttpxReadRootFile(settings.root, path, &answer.body))
        return HttpxErrorAnswer(settings, 404, false);
    answer.type = HttpContentType(path);
    return answer;
}

// ------------------------------------------------------------------------------------------
// Admin pages

// The context of one page being built.
struct HttpPage {
    const HttpSettings* settings = nullptr;
    const HttpRequest* request = nullptr;
    HttpAdminPath path;
    Location* location = nullptr;
    std::string errorText;
    std::string qmName;
    DialogWords* dialog = nullptr;
    int kind = HTTP_KIND_HTML; // of the template being expanded
};

bool HttpxTemplateApplies(Location* location, const char* webName) {
    return PCFFindDefByName(location, TemplateTableA, webName) ||
           PCFFindDefByName(location, TemplateTableB, webName);
}

// The lists a queue manager's section links to: those of every queue manager, and those its
// platform and level have a list of.
struct HttpQmLink {
    const char* text;
    const char* type;
    bool always;
};
const HttpQmLink HttpQmLinks[] = {
    {"Queues", "queues", true},
    {"Channels", "channels", true},
    {"Processes", "processes", true},
    {"Namelists", "namelists", true},
    {"Cluster Queue Managers", "clusqmgrs", false},
    {"Queue Usage", "qusage", false},
    {"Connections", "conns", false},
    {"Subscribers", "subs", false},
    {"Subscriptions", "subs", false},
    {"Publishers", "pubs", false},
    {"Topics", "topics", false},
    {"Storage Classes", "stgclasses", false},
    {"Channel Status", "chstatuses", true},
};

std::string HttpxListHref(const char* type, const std::string& qm) {
    return "/jx/admin/" + HttpUrlEncode(type) + "/" + HttpUrlEncode(qm);
}

// One section of the queue manager list: a heading that expands to the links of its lists; in
// an XML page, an element of the queue manager holding one of each list.
void HttpxQmSection(std::string* out, Location* location, int number, int kind) {
    std::string qm = location->qmName;
    while (!qm.empty() && qm.back() == ' ') qm.pop_back();
    std::string shown = HttpHtmlEscape(qm);
    if (kind == HTTP_KIND_XML) {
        *out += "<QueueManager name=\"" + shown + "\">\n";
        for (const HttpQmLink& link : HttpQmLinks)
            if (link.always || HttpxTemplateApplies(location, link.type))
                *out += std::string("<List name=\"") + link.text + "\" href=\"" +
                        HttpxListHref(link.type, qm) + "\"/>\n";
        *out += "</QueueManager>\n";
        return;
    }
    char n[16];
    snprintf(n, sizeof(n), "%d", number);
    *out += "\n<br><span id=\"cSec" + std::string(n) +
            "\" style=\"position:relative;  \">\n<a onclick=\"return _dSectionExpand('" + n +
            "');\">\n<img src=\"/icons/expand.gif\" border=\"0\"\nalt=\"Show " + shown +
            "\"><b><font color=\"#808080\">" + shown + "</font></b></a></span>";
    *out += "<span id=\"xSec" + std::string(n) + "\" style=\"position:relative; display:none;\">";
    *out += "<a onclick=\"return _dSectionCollapse('" + std::string(n) +
            "');\">\n<img src=\"/icons/collapse.gif\" border=\"0\"\nalt=\"Hide " + shown +
            "\"><b><font color=\"#808080\">" + shown + "</font></b></a><br>\n";
    for (const HttpQmLink& link : HttpQmLinks)
        if (link.always || HttpxTemplateApplies(location, link.type))
            *out += "<a href=\"" + HttpxListHref(link.type, qm) + "\">" + HttpHtmlEscape(link.text) +
                    "</a><br>\n";
    *out += "</span>";
}

void HttpxQmList(std::string* out, const std::string& pattern, int kind) {
    int number = 10;
    LocationTreeLock();
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node; node = node->next) {
        auto* location = reinterpret_cast<Location*>(node);
        if (!(location->options & LO_HTTP)) continue;
        std::string qm = location->qmName;
        while (!qm.empty() && qm.back() == ' ') qm.pop_back();
        if (!HttpMatchPattern(pattern, qm)) continue;
        HttpxQmSection(out, location, number++, kind);
    }
    LocationTreeUnlock();
}

std::string HttpxDialogContent(HttpPage* page);
std::string HttpxDialogXml(DialogWords* dialog);
HttpAnswer HttpxDialogAnswer(const HttpSettings& settings, HttpWebClient* web, DialogWords* dialog,
                             const char* errorText);

// Fills the directives of a page; every text is escaped for HTML.
bool HttpxPageDirective(HttpPage* page, const std::string& directive, std::string* out) {
    if (directive.compare(0, 6, "qmlist") == 0) {
        std::string pattern = directive.substr(6);
        size_t b = pattern.find_first_not_of(' ');
        pattern = b == std::string::npos ? "" : pattern.substr(b);
        while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
        HttpxQmList(out, pattern, page->kind);
        return true;
    }
    if (directive == "qm" || directive == "loc") {
        *out = HttpHtmlEscape(page->qmName);
        return true;
    }
    if (directive == "prev" || directive == "next") {
        std::string uri = page->request->uri;
        *out = HttpHtmlEscape(HttpPageLink(uri, page->request->query, directive == "prev" ? -1 : 1));
        return true;
    }
    if (directive == "objname") {
        if (!page->path.hasObject) return false;
        *out = HttpHtmlEscape(page->path.object);
        return true;
    }
    if (directive == "errormsg") {
        *out = HttpHtmlEscape(page->errorText);
        return true;
    }
    if (directive == "contentxml") {
        if (page->dialog) *out = HttpxDialogXml(page->dialog);
        return true;
    }
    if (directive == "content") {
        if (page->dialog) *out = HttpxDialogContent(page);
        return true;
    }
    if (directive == "objtype") {
        if (!page->dialog || !page->dialog->templ) return false;
        *out = HttpHtmlEscape(page->dialog->templ->title);
        return true;
    }
    return false;
}

// Reads a page file (or an included one) of the root; names are confined to the root.
bool HttpxReadTemplate(const HttpSettings& settings, const std::string& name, std::string* text) {
    std::string relative;
    std::string uri = "/" + name;
    for (char& c : uri)
        if (c == '\\') return false;
    if (HttpStaticPath(uri, &relative)) return false;
    if (name.find('.') == std::string::npos) relative = name; // page names carry their kind
    return HttpxReadRootFile(settings.root, relative, text);
}

const char* HttpxKindExtension(int kind) {
    return kind == HTTP_KIND_XML ? ".xml" : ".html";
}

// The answer for page templates missing from the root: 500 with a page that names them, and
// the debug window told where they were looked for.
HttpAnswer HttpxMissingTemplates(const HttpSettings& settings, const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f;
    std::string line = "HTTP: no page template " + names + " in the web root " + settings.root;
    HttpDebugLine(line.c_str());
    HttpAnswer answer;
    answer.status = 500;
    answer.noCache = true;
    answer.type = "text/html; charset=UTF-8";
    answer.body = "<!DOCTYPE html>\n<html><head><meta charset=\"UTF-8\"><title>500 Internal Server "
                  "Error</title></head>\n<body><h1>500 Internal Server Error</h1>\n<p>The page "
                  "template " + HttpHtmlEscape(names) + " is missing from the web root.</p>\n"
                  "</body></html>\n";
    return answer;
}

// The page of the first of the names there is a template of, in the kinds the client accepts,
// the preferred kind first; true with it in *answer. Otherwise *answer is the error: 406 for a
// client that takes no kind of page there is, 500 when no page of any of the names is there.
bool HttpxChoosePage(HttpPage* page, const std::vector<std::string>& names, HttpAnswer* answer) {
    const HttpSettings& settings = *page->settings;
    int accept = page->request->accept;
    int kinds[2] = {HTTP_KIND_HTML, HTTP_KIND_XML};
    if (settings.xmlFirst) std::swap(kinds[0], kinds[1]);
    std::vector<std::string> missing;
    for (const std::string& name : names)
        for (int kind : kinds) {
            if (!(accept & kind)) continue;
            std::string file = name + HttpxKindExtension(kind), text;
            if (!HttpxReadTemplate(settings, file, &text)) {
                missing.push_back(file);
                continue;
            }
            page->kind = kind;
            HttpExpander expander;
            expander.directive = [page](const std::string& d, std::string* out) {
                return HttpxPageDirective(page, d, out);
            };
            expander.readInclude = [&settings](const std::string& f, std::string* out) {
                return HttpxReadTemplate(settings, f, out);
            };
            answer->body.clear();
            HttpExpandTemplate(text, expander, &answer->body);
            answer->type = kind == HTTP_KIND_XML ? "text/xml" : "text/html; charset=UTF-8";
            return true;
        }
    // None of a kind the client takes: 406 when it takes no kind, or when there is a template of
    // a kind it does not take (a request that cannot be met); else the templates are missing.
    auto unmet = [&] {
        if (missing.empty()) return true;
        std::string text;
        for (const std::string& name : names)
            for (int kind : kinds)
                if (!(accept & kind) &&
                    HttpxReadTemplate(settings, name + HttpxKindExtension(kind), &text))
                    return true;
        return false;
    };
    *answer = unmet() ? HttpxErrorAnswer(settings, 406, true) : HttpxMissingTemplates(settings, missing);
    return false;
}

// A kind the web pages do not offer, named by its kind name (its script keyword in lower
// case): it is there, but not for browsers.
bool HttpxKindNotOffered(Location* location, const std::string& type) {
    uint32_t mask[2];
    PCFLocationMask(location, mask);
    for (DialogTemplate** table : {TemplateTableA, TemplateTableB})
        for (DialogTemplate** t = table; *t; ++t)
            if ((*t)->keyword && _stricmp((*t)->keyword, type.c_str()) == 0 &&
                PCFRowApplies((*t)->validMask, (*t)->excludedMask, mask[0], mask[1]))
                return true;
    return false;
}

// Whether a template may be served to the web: its default action only asks.
bool HttpxInquiryOnly(const DialogTemplate* templ) {
    const DialogAction* action = templ->actions;
    if (!action || !action->label) return false;
    std::string label;
    for (const char* c = action->label; *c; c++)
        if (*c != '&') label += *c;
    return action->actionId == 1 && label == "Refresh";
}

HttpAnswer HttpxAdminRequest(const HttpSettings& settings, const HttpRequest& request,
                              HttpWebClient* wait) {
    uint32_t clientId = wait->client->id;
    if (request.method != HTTP_GET) return HttpxErrorAnswer(settings, 501, true);
    HttpPage page;
    page.settings = &settings;
    page.request = &request;
    page.path = HttpParseAdminPath(request.uri);
    HttpAnswer answer;
    answer.noCache = true;
    if (request.uri != "/jx/admin" && request.uri != "/jx/admin/" && page.path.type.empty())
        return HttpxErrorAnswer(settings, 404, true);
    if (page.path.type.empty()) {
        HttpxTraceRespond(clientId, page.path);
        if (HttpxChoosePage(&page, {"jxadminindex"}, &answer))
            answer.extra = HttpEchoHeaders(request, clientId);
        return answer;
    }
    // A named queue manager must be one marked for the web; no other stands in for it.
    if (page.path.hasQm && !page.path.qm.empty()) {
        page.location = FindHttpLocation(page.path.qm.c_str());
        if (!page.location) return HttpxErrorAnswer(settings, 404, true);
    } else {
        page.location = HttpDefaultLocation;
    }
    DialogTemplate* templ = PCFFindDefByName(page.location, TemplateTableA, page.path.type.c_str());
    if (!templ) templ = PCFFindDefByName(page.location, TemplateTableB, page.path.type.c_str());
    // One that would act (stop or reset a channel ...) is refused, not merely unknown.
    if (!templ && HttpxKindNotOffered(page.location, page.path.type))
        return HttpxErrorAnswer(settings, 403, true);
    if (!templ || (!page.location && !(templ->flags & 0x200)))
        return HttpxErrorAnswer(settings, 400, true);
    if (!HttpxInquiryOnly(templ)) return HttpxErrorAnswer(settings, 403, true);
    wait->request = request;
    wait->path = page.path;
    wait->templ = templ;
    wait->location = page.location;
    std::string error;
    if (!HttpSplitQuery(request.query, &wait->query, &error))
        return HttpxDialogAnswer(settings, wait, nullptr, error.c_str());
    wait->state = HttpQueryState(wait->query, !templ->listLayout);
    return HttpAnswer{-1, nullptr, "", true, ""}; // waits for a web dialog
}

// Whether the request names this listener as its Host (a page of another site whose name was
// made to lead here names that site); one of HTTP/1.0, which knows no Host, may name none.
// 0, or the status that refuses it.
int HttpxHostRefused(const HttpSettings& settings, const HttpRequest& request,
                     const CcxClient* client) {
    if (!request.hasHost) return request.version.empty() || request.version == "HTTP/1.0" ? 0 : 400;
    if (HttpHostAllowed(request.host, settings.hostNames, settings.port)) return 0;
    return HttpHostAllowed(request.host, {client->localAddress}, settings.port) ? 0 : 403;
}

enum HttpLogin { HTTP_LOGIN_IN, HTTP_LOGIN_REFUSED, HTTP_LOGIN_LATER };

// The request's Basic credentials against the user and password. A login let in before is
// known by its digest; any other is checked in its turn of its address (HttpGuessGate), which
// after a few failures comes later and later: *until then the request waits.
HttpLogin HttpxLogin(const HttpSettings& settings, const HttpRequest& request,
                     const CcxClient* client, uint64_t* until) {
    if (!settings.authRequired) return HTTP_LOGIN_IN;
    std::string digest;
    if (!HttpKeyedDigest(settings.loginKey, request.authorization, &digest)) return HTTP_LOGIN_REFUSED;
    {
        std::lock_guard<std::mutex> hold(settings.loginMutex);
        if (!settings.knownLogin.empty() && HttpSameDigest(digest, settings.knownLogin))
            return HTTP_LOGIN_IN;
    }
    uint64_t now = ccxNow();
    {
        std::lock_guard<std::mutex> hold(HttpGuessMutex);
        if (!HttpGuesses.Begin(client->address, now, until)) return HTTP_LOGIN_LATER;
    }
    std::string user, password;
    bool in = HttpParseBasic(request.authorization, &user, &password) && user == settings.user &&
              HttpCheckPassword(password.c_str(), settings.passwordHash.c_str());
    if (!password.empty()) SecureZeroMemory(&password[0], password.size());
    {
        std::lock_guard<std::mutex> hold(HttpGuessMutex);
        HttpGuesses.Done(client->address, in, ccxNow());
    }
    if (in) {
        std::lock_guard<std::mutex> hold(settings.loginMutex);
        settings.knownLogin = digest;
    }
    return in ? HTTP_LOGIN_IN : HTTP_LOGIN_REFUSED;
}

HttpAnswer HttpxRefusedLogin(const HttpSettings& settings) {
    HttpAnswer answer = HttpxErrorAnswer(settings, 401, true);
    answer.extra = "WWW-Authenticate: Basic realm=\"TARVO\"\r\n";
    return answer;
}

HttpAnswer HttpxWaitForDialog(const HttpSettings& settings, HttpWebClient* web);

// The answer of a request let in, or none when it waits for a dialog (*waits). Only an admin
// page's takes the locks of the web dialogs, and those only while it finds or asks for one.
HttpAnswer HttpxDispatch(const HttpSettings& settings, const HttpRequest& request,
                         HttpWebClient* web, bool* waits) {
    if (request.presetStatus) return HttpxErrorAnswer(settings, request.presetStatus, false);
    if (request.uri.compare(0, 5, "/msg/") == 0) return HttpxErrorAnswer(settings, 501, false);
    if (request.uri.compare(0, 9, "/jx/admin") == 0 &&
        (request.uri.size() == 9 || request.uri[9] == '/')) {
        std::lock_guard<std::mutex> dispatch(HttpDispatchMutex);
        std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
        web->templ = nullptr;
        HttpAnswer answer = HttpxAdminRequest(settings, request, web);
        if (answer.status < 0) answer = HttpxWaitForDialog(settings, web);
        *waits = answer.status < 0;
        return answer;
    }
    if (request.method != HTTP_GET) return HttpxErrorAnswer(settings, 501, false);
    if (request.uriFlags & HTTP_URI_DOTS) return HttpxErrorAnswer(settings, 404, false);
    return HttpxStaticFile(settings, request);
}

// Lets a client's thread go on with what it sent after the request just answered.
// HttpClientMutex held.
void HttpxAnswered(HttpWebClient* web) {
    web->waiting = false;
    web->dialog = nullptr;
    ccxKick(web->client);
}

// Sends the answer build makes to a waiting client and lets it go on. HttpClientMutex held.
void HttpxAnswerWaiting(HttpWebClient* web, const std::function<HttpAnswer()>& build) {
    HttpxSendBuilt(web->client, build);
    HttpxAnswered(web);
}

// What a client asks of a dialog.
HttpDialogSeen HttpxAsked(const HttpWebClient& web) {
    return {web.templ, web.location, web.path.object, web.state, true};
}

// The web dialogs open (in their order), then those the other waiting clients asked for and
// the main window has yet to open. HttpClientMutex held.
std::vector<HttpDialogSeen> HttpxDialogsSeen(const HttpWebClient* except) {
    std::vector<HttpDialogSeen> seen;
    seen.reserve(HttpWebDialogs.size());
    for (const HttpWebDialog& d : HttpWebDialogs) {
        bool busy = false;
        for (const auto& [id, other] : HttpWebClients) busy |= other.waiting && other.dialog == d.dialog;
        seen.push_back({d.templ, d.location, d.key, d.state, false, busy});
    }
    for (const auto& [id, other] : HttpWebClients)
        if (&other != except && other.waiting && !other.dialog && other.templ)
            seen.push_back(HttpxAsked(other));
    return seen;
}

// The choice of a dialog for a client (HttpChooseDialog); *shared the open one it may use.
// HttpClientMutex held.
HttpDialogChoice HttpxChooseDialog(const HttpWebClient& web, HttpWebDialog** shared) {
    size_t at = 0;
    HttpDialogChoice choice = HttpChooseDialog(HttpxDialogsSeen(&web), HttpxAsked(web), &at);
    *shared = choice == HTTP_DIALOG_SHARE ? &HttpWebDialogs[at] : nullptr;
    if (choice == HTTP_DIALOG_REPLACE) {
        // It leaves the web dialogs now, so that nothing joins it; its window closes before
        // the main window opens the new one (both messages are the GUI thread's, in order).
        PostMessageA(HttpWebDialogs[at].dialog->window, WM_CLOSE, 1, 0);
        HttpWebDialogs.erase(HttpWebDialogs.begin() + static_cast<long>(at));
        choice = HTTP_DIALOG_OPEN;
    }
    return choice;
}

// A waiting client takes a web dialog: it refreshes for it, unless another client already waits
// on it, whose refresh is on its way and answers both (one inquiry for all who wait).
// HttpClientMutex held.
void HttpxJoinDialog(HttpWebClient* web, HttpWebDialog* d) {
    bool pending = false;
    for (const auto& [id, other] : HttpWebClients)
        pending |= &other != web && other.waiting && other.dialog == d->dialog;
    d->lastUse = HttpIdleClock();
    web->dialog = d->dialog;
    web->waitsFor = d->completed + 1;
    if (!pending) PostMessageA(d->dialog->window, WM_COMMAND, 1, 0);
}

// A request that waits for a dialog: a web dialog of its kind and queue manager refreshes for
// it, or the main window opens one. HttpClientMutex held.
HttpAnswer HttpxWaitForDialog(const HttpSettings& settings, HttpWebClient* web) {
    HttpWebDialog* shared = nullptr;
    HttpDialogChoice choice = HttpxChooseDialog(*web, &shared);
    if (shared) {
        web->waiting = true;
        HttpxJoinDialog(web, shared);
        return HttpAnswer{-1, nullptr, "", true, ""};
    }
    if (choice == HTTP_DIALOG_TOO_MANY || !MainWindow) return HttpxErrorAnswer(settings, 503, true);
    web->waiting = true;
    PostMessageA(MainWindow, UM_HTTP_NEW_DIALOG, 0, static_cast<LPARAM>(web->client->id));
    return HttpAnswer{-1, nullptr, "", true, ""};
}

// Requests a client may send behind the one it waits with; one that sends more is closed.
constexpr int HTTP_QUEUED_LIMIT = 32;

// Whether a waiting client has more complete requests queued than it may.
bool HttpxTooManyQueued(const CcxClient* client) {
    const std::string& in = client->received;
    size_t at = 0;
    int n = 0;
    while (at < in.size()) {
        HttpRequest request;
        size_t used = 0;
        int rc = HttpReadRequest(in.data() + at, in.size() - at, &request, &used);
        if (rc) break; // incomplete, or answered (and the connection ended) in its turn
        if (++n > HTTP_QUEUED_LIMIT) return true;
        at += used;
    }
    return false;
}

// A waiting client that sent more than it may queue is closed (its thread ends it after this
// event); nothing more of it is read.
void HttpxLimitQueue(CcxClient* client) {
    if (!HttpxTooManyQueued(client)) return;
    client->received.clear();
    client->flags |= CCX_CLOSE_AFTER;
}

// Reads and answers every complete request the client has sent, in order, on its own thread.
// It stops at one that waits for a dialog or for its login's turn, and while more of its
// answers wait unsent than HTTP_OUTPUT_WAITING_LIMIT (it is served on once they have gone):
// a client that does not read holds neither memory nor the others.
void HttpxServeClient(CcxClient* client) {
    std::shared_ptr<const HttpSettings> settings = HttpxSettings();
    if (!settings) return;
    HttpWebClient* web = nullptr;
    {
        std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
        auto found = HttpWebClients.find(client->id);
        if (found == HttpWebClients.end()) return;
        web = &found->second; // stays: a client leaves only on its own thread, this one
    }
    size_t taken = 0; // of the client's input, given back whole when the pass ends
    auto give = [&] {
        client->received.erase(0, taken);
        taken = 0;
    };
    for (;;) {
        if (ccxQueued(client) >= HTTP_OUTPUT_WAITING_LIMIT) {
            ccxWaitForRoom(client);
            break;
        }
        if (web->waiting) {
            give();
            HttpxLimitQueue(client);
            return;
        }
        HttpRequest request;
        size_t used = 0;
        int rc = HttpReadRequest(client->received.data() + taken, client->received.size() - taken,
                                 &request, &used);
        if (rc == HTTP_MORE) break;
        if (rc) {
            // A head or body beyond the limits: answered, and the connection ends.
            HttpxSendBuilt(client, [&] { return HttpxErrorAnswer(*settings, rc, false); });
            client->received.clear();
            client->flags |= CCX_CLOSE_AFTER;
            return;
        }
        int refused = HttpxHostRefused(*settings, request, client);
        HttpLogin login = HTTP_LOGIN_IN;
        uint64_t until = 0;
        if (!refused) login = HttpxLogin(*settings, request, client, &until);
        if (login == HTTP_LOGIN_LATER) {
            ccxResumeAt(client, until); // read again then: the request stays unread
            break;
        }
        taken += used;
        HttpxTraceRequest(client->id, request.uri);
        bool waits = false;
        HttpxSendBuilt(client, [&] {
            if (refused) return HttpxErrorAnswer(*settings, refused, true);
            if (login == HTTP_LOGIN_REFUSED) return HttpxRefusedLogin(*settings);
            return HttpxDispatch(*settings, request, web, &waits);
        });
        if (waits) {
            give();
            HttpxLimitQueue(client);
            return;
        }
        if (client->flags & CCX_CLOSE_AFTER) break; // an answer that could not go out
    }
    give();
}

int HttpClientCallback(void*, CcxServer*, CcxClient* client, int event) {
    switch (event) {
    case CCX_ACCEPTED: {
        std::lock_guard<std::recursive_mutex> hold(HttpClientMutex);
        HttpWebClients[client->id].client = client;
        HttpxTraceClient(client->id, "started");
        break;
    }
    case CCX_CLOSING: {
        std::lock_guard<std::recursive_mutex> hold(HttpClientMutex);
        HttpWebClients.erase(client->id);
        HttpxTraceClient(client->id, "ended");
        break;
    }
    case CCX_DATA:
        HttpxServeClient(client);
        break;
    case CCX_ERROR: {
        char text[200];
        ccxErrorText(HttpServer.lastRc, &HttpServer, text, sizeof(text));
        HttpxSetMessage(text);
        break;
    }
    default:
        break;
    }
    if (event == CCX_ACCEPTED || event == CCX_CLOSING || event == CCX_LISTENING ||
        event == CCX_STOPPED || event == CCX_ENDED || event == CCX_ERROR)
        HttpxPostStatus();
    return 0;
}

// ------------------------------------------------------------------------------------------
// Pages of web dialogs (GUI thread)

// Collects what the export writers write: a piece may end a line, or hold several whole ones.
void HttpxCollect(void* context, int, int addLineEnd, int, const char* text, int32_t length, void*) {
    auto* written = static_cast<std::string*>(context);
    written->append(text, static_cast<size_t>(length > 0 ? length : 0));
    if (addLineEnd) written->push_back('\n');
}

// The written text in lines, without their line ends.
std::vector<std::string> HttpxLines(const std::string& written) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < written.size()) {
        size_t end = written.find('\n', start);
        if (end == std::string::npos) end = written.size();
        std::string line = written.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

// The dialog's list, or its detail, as HTML.
std::string HttpxDialogContent(HttpPage* page) {
    HttpContentContext context{page->qmName, page->path.object};
    DialogWords* dialog = page->dialog;
    if (dialog->templ && dialog->templ->listLayout) return HttpWriteList(dialog, context);
    return HttpWriteDetail(dialog, context);
}

std::string HttpxDialogXml(DialogWords* dialog) {
    std::string written;
    ExportTarget out{HttpxCollect, &written, 0, nullptr};
    char error[256] = "";
    int n = ExportDialogObjects(EXPORT_SYSTEM_OBJECTS | EXPORT_DEFAULT_OBJECTS, dialog, EXPORT_XML,
                                1, out, error);
    if (n < 0) return "<Error>" + HttpHtmlEscape(error) + "</Error>";
    std::vector<std::string> lines = HttpxLines(written);
    std::string xml;
    for (const std::string& line : lines) xml += line + "\n";
    return xml;
}

// The page of a web dialog for its waiting client, or the errors page with the text; *echo
// whether the head takes the headers the request asks to be echoed (HttpEchoHeaders), which
// are not in the answer yet.
HttpAnswer HttpxDialogPage(const HttpSettings& settings, HttpWebClient* web, DialogWords* dialog,
                           const char* errorText, bool* echo) {
    *echo = false;
    HttpPage page;
    page.settings = &settings;
    page.request = &web->request;
    page.path = web->path;
    page.location = web->location;
    if (web->location) {
        page.qmName = web->location->qmName;
        while (!page.qmName.empty() && page.qmName.back() == ' ') page.qmName.pop_back();
    }
    HttpAnswer answer;
    answer.noCache = true;
    if (errorText) {
        page.errorText = errorText;
        HttpxChoosePage(&page, {"errors"}, &answer);
    } else {
        page.dialog = dialog;
        *echo = HttpxChoosePage(
            &page, {web->path.type, dialog->templ->listLayout ? "objects" : "object"}, &answer);
    }
    return answer;
}

HttpAnswer HttpxDialogAnswer(const HttpSettings& settings, HttpWebClient* web, DialogWords* dialog,
                             const char* errorText) {
    HttpxTraceRespond(web->client->id, web->path);
    bool echo;
    HttpAnswer answer = HttpxDialogPage(settings, web, dialog, errorText, &echo);
    if (echo) answer.extra = HttpEchoHeaders(web->request, web->client->id);
    return answer;
}

// A page built for one of the browsers a refresh answers (the request of a client that stays
// while the answers go out), for the others that asked the same.
struct HttpBuiltPage {
    const HttpRequest* request;
    HttpAnswer answer;
    bool echo;
};

// Whether two requests ask for the same page: what the page is made of comes from the dialog
// and from these alone (the page and its queue manager and object, the page links, the kind).
bool HttpxSamePage(const HttpRequest& a, const HttpRequest& b) {
    return a.uri == b.uri && a.query == b.query && a.hasQuery == b.hasQuery && a.accept == b.accept;
}

// Answers every client waiting on the dialog: with the errors page when it showed an error
// (HttpxWebStatus), else those its last refresh answers with their page.
void HttpxAnswerDialog(DialogWords* dialog) {
    std::shared_ptr<const HttpSettings> settings = HttpxSettings();
    if (!settings) return;
    std::unique_lock<std::mutex> dispatch(HttpDispatchMutex, std::try_to_lock);
    if (!dispatch.owns_lock()) {
        // A client thread dispatches: the work, an error kept on the dialog included, is
        // retried from the message loop.
        if (MainWindow)
            PostMessageA(MainWindow, UM_HTTP_DIALOG_REFRESHED, 0, reinterpret_cast<LPARAM>(dialog));
        return;
    }
    std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
    HttpWebDialog* known = nullptr;
    for (HttpWebDialog& d : HttpWebDialogs)
        if (d.dialog == dialog) known = &d;
    if (!known) return;
    std::string error;
    error.swap(known->error);
    const char* errorText = error.empty() ? nullptr : error.c_str();
    // An error answers every browser waiting; a refresh those whose refresh it has ended (one
    // that came after it waits for the next). Browsers that asked the same are answered with
    // one page, built once (a list of many rows takes a while); their heads are their own. A page
    // that cannot be built for lack of storage answers its browser with the fixed 500.
    std::vector<HttpBuiltPage> built;
    for (auto& [id, web] : HttpWebClients) {
        if (!web.waiting || web.dialog != dialog || (!errorText && web.waitsFor > known->completed))
            continue;
        HttpxTraceRespond(web.client->id, web.path);
        HttpSendAnswer(web.client, [&] {
            const HttpBuiltPage* same = nullptr;
            for (const HttpBuiltPage& b : built)
                if (HttpxSamePage(*b.request, web.request)) same = &b;
            if (!same) {
                HttpBuiltPage b{&web.request, {}, false};
                b.answer = HttpxDialogPage(*settings, &web, dialog, errorText, &b.echo);
                built.push_back(std::move(b));
                same = &built.back();
            }
            std::string echoed = same->echo ? HttpEchoHeaders(web.request, web.client->id) : "";
            return HttpxBytes(same->answer, same->echo ? &echoed : nullptr);
        });
        HttpxAnswered(&web);
    }
}

// Whether a filter from a browser may be used: it compiles for the dialog's kind without the
// functions that act; else the reason, as the dialog would show it.
bool HttpxFilterAllowed(DialogWords* dialog, const std::string& text, std::string* refused) {
    FilterTokenizer tokenizer;
    tokenizer.refuseActing = true;
    FilterTreeLibrary library;
    const uint32_t* mask = dialog->sideA.location ? dialog->sideA.mask : AllLevelMask;
    FilterTemplateFields fields(dialog->templ, mask[0], mask[1]);
    std::unique_ptr<FilterProgram> program;
    if (FilterCompile(text, &library, &fields, true, &program, &tokenizer) == 0) return true;
    std::string path = FilterSourcePath(&tokenizer);
    *refused = "Filter refused: " + (path.empty() ? tokenizer.error : path + ":" + tokenizer.error);
    return false;
}

// Sets what the query asks on a new web dialog (GUI thread): fields by their label or keyword
// ("key" the key field), the list's filter, and display option words. False with the reason
// when an item cannot be applied; the dialog is then not used.
bool HttpxApplyQuery(DialogWords* dialog, const std::vector<HttpQueryItem>& items,
                     std::string* refused) {
    uint32_t dialogOptions = 0;
    for (const HttpQueryItem& item : items) {
        std::string name;
        for (char c : item.name) name += static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (!item.hasValue) {
            if (!GetDisplayOption(item.name.c_str(), static_cast<int>(item.name.size()),
                                  &dialog->dataOptions[0], &dialog->dataOptions[1], &dialogOptions)) {
                *refused = "Unknown display option '" + item.name + "'";
                return false;
            }
            continue;
        }
        if (name == "pos" || name == "id") {
            // A list's page position; on a detail page (a message, a console entry) it picks
            // the entry by its position field.
            FieldEntry* position = dialog->templ->listLayout
                                       ? nullptr
                                       : PCFFindFieldDef(dialog->sideA.mask[0], dialog->sideA.mask[1],
                                                         dialog->templ->fields, HTTP_PARM_POSITION);
            if (position &&
                FieldHWNDData(position, static_cast<int>(item.value.size()), dialog, 0,
                              dialog->record, 0, item.value.c_str(), 0) != 0) {
                *refused = "Value '" + item.value + "' not accepted for '" + item.name + "'";
                return false;
            }
            continue;
        }
        if (name == "filter") {
            if (!dialog->templ->listLayout || !dialog->filterWindow) {
                *refused = "Only a list takes a filter";
                return false;
            }
            if (!item.value.empty() && !HttpxFilterAllowed(dialog, item.value, refused)) return false;
            SetWindowTextA(dialog->filterWindow, item.value.c_str());
            continue;
        }
        FieldEntry* field = nullptr;
        if (name == "key") {
            field = PCFFindNameField(dialog->templ->fields);
        } else if (PCFFindFieldByName(dialog->templ, item.name.c_str(), &field) != 0) {
            field = nullptr;
        }
        if (!field) {
            *refused = "Unknown field '" + item.name + "'";
            return false;
        }
        if (FieldHWNDData(field, static_cast<int>(item.value.size()), dialog, 0, dialog->record, 0,
                          item.value.c_str(), 0) != 0) {
            *refused = "Value '" + item.value + "' not accepted for '" + item.name + "'";
            return false;
        }
    }
    return true;
}

// An error a web dialog shows: kept on it under HttpClientMutex alone, so that it is not lost
// while a client thread holds the dispatch, then its waiting browsers are answered with it.
// The first error stands until they are.
void HttpxWebStatus(DialogWords* dialog, const char* text) {
    {
        std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
        for (HttpWebDialog& d : HttpWebDialogs)
            if (d.dialog == dialog && d.error.empty()) d.error = text;
    }
    HttpxAnswerDialog(dialog);
}

// A refresh that ends in an error is reported just after its end: the reply thread marks the
// request answered and posts the dialog its status under the replies' lock. Once that lock is
// free the status stands in the queue, and the answer, from the message loop, follows it: the
// waiting browsers get the errors page, not an empty list or detail.
void HttpxWebRefreshed(DialogWords* dialog) {
    {
        std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
        for (HttpWebDialog& d : HttpWebDialogs)
            if (d.dialog == dialog) d.completed++;
    }
    CSLock(CS_LOCK_REPLIES);
    CSUnlock(CS_LOCK_REPLIES);
    if (!MainWindow || !PostMessageA(MainWindow, UM_HTTP_DIALOG_REFRESHED, 0,
                                     reinterpret_cast<LPARAM>(dialog)))
        HttpxAnswerDialog(dialog);
}

bool HttpxLoopback(const std::string& address) {
    return address.compare(0, 4, "127.") == 0 || address == "localhost";
}

// The names a browser may give this listener by: the loopback's, the address it listens on
// (unless that is every address: then the address a connection came in on), and the
// computer's own names.
void HttpxHostNames(const std::string& address, std::vector<std::string>* names) {
    *names = {"localhost", "127.0.0.1", "[::1]"};
    if (address != "0.0.0.0") names->push_back(address);
    for (COMPUTER_NAME_FORMAT format :
         {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        char name[256] = "";
        DWORD size = sizeof(name);
        if (GetComputerNameExA(format, name, &size) && name[0]) names->push_back(name);
    }
}

} // namespace

// A web dialog that goes: its waiting clients are answered 503. Only HttpClientMutex is
// taken; their further requests are read by their own threads.
void HttpDialogClosed(DialogWords* dialog) {
    std::shared_ptr<const HttpSettings> settings = HttpxSettings();
    std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
    for (size_t i = 0; i < HttpWebDialogs.size(); i++)
        if (HttpWebDialogs[i].dialog == dialog) {
            HttpWebDialogs.erase(HttpWebDialogs.begin() + static_cast<long>(i));
            break;
        }
    for (auto& [id, web] : HttpWebClients)
        if (web.waiting && web.dialog == dialog && settings)
            HttpxAnswerWaiting(&web, [&] { return HttpxErrorAnswer(*settings, 503, true); });
}

void HttpSetStatusWindow(HWND window) {
    HttpStatusWindow = window;
}

void HttpListenerStatusTexts(char* status, size_t statusSize, char* clients, char* peak) {
    status[0] = clients[0] = peak[0] = 0;
    uint32_t flags = HttpServer.flags;
    if (!(flags & CCX_STARTED)) {
        // A refusal before the server started still says why.
        std::lock_guard<std::mutex> hold(HttpTextMutex);
        snprintf(status, statusSize, "%s", HttpMessageText);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(HttpTextMutex);
        if (HttpMessageText[0])
            snprintf(status, statusSize, "%s", HttpMessageText);
        else
            snprintf(status, statusSize, "%s",
                     (flags & CCX_LISTENS) ? "Listener started" : "Listener stopped");
    }
    snprintf(clients, 16, "%d", static_cast<int>(HttpServer.currentClients));
    snprintf(peak, 16, "%d", static_cast<int>(HttpServer.peakClients));
}

void HttpListenerStart(HWND preferences) {
    auto settings = std::make_shared<HttpSettings>();
    settings->root = Profile.httproot;
    if (settings->root.empty()) settings->root = std::string(CSConfigDir) + "html";
    settings->include = Profile.httpincl;
    settings->exclude = Profile.httpexcl;
    settings->user = Profile.httpuser;
    settings->passwordHash = Profile.httppwh;
    settings->xmlFirst = (AppOptions.po2 & PO2_SEND_XML) != 0;
    std::string address = Profile.httphost[0] ? Profile.httphost : "127.0.0.1";
    settings->authRequired = !HttpxLoopback(address);
    if (settings->authRequired && (settings->user.empty() || settings->passwordHash.empty())) {
        HttpxSetMessage("Listening beyond this machine needs a user and password");
        if (preferences) PostMessageA(preferences, UM_HTTP_STATUS, 0, 0);
        return;
    }
    int port = Profile.httpport ? Profile.httpport : 80;
    settings->port = static_cast<uint16_t>(port);
    HttpxHostNames(address, &settings->hostNames);
    if (settings->authRequired) {
        char key[32];
        if (!HttpRandomBytes(key, sizeof(key))) {
            HttpxSetMessage("No random numbers from the system for the logins");
            if (preferences) PostMessageA(preferences, UM_HTTP_STATUS, 0, 0);
            return;
        }
        settings->loginKey.assign(key, sizeof(key));
        SecureZeroMemory(key, sizeof(key));
    }
    {
        std::lock_guard<std::mutex> hold(HttpSettingsMutex);
        HttpSettingsNow = settings;
    }
    int rc;
    {
        std::lock_guard<std::recursive_mutex> hold(HttpServer.mutex);
        bool moved = HttpServer.address != address;
        HttpServer.port = static_cast<uint16_t>(port);
        HttpServer.address = address;
        if (moved && (HttpServer.flags & CCX_LISTENS)) HttpServer.portInUse = 0;
    }
    HttpxSetMessage("");
    // A server that was closed ends first; it is then started anew.
    if (HttpServer.flags & CCX_END_ASKED) ccxWaitEnded(&HttpServer, 10000);
    if (!(HttpServer.flags & CCX_STARTED)) {
        ccxWaitEnded(&HttpServer, 10000);
        HttpServer.callback = HttpClientCallback;
        HttpServer.perThread = 60;
        rc = ccxStart(&HttpServer);
        if (!rc) rc = ccxActivate(&HttpServer);
    } else {
        rc = ccxActivate(&HttpServer);
    }
    char text[200];
    ccxErrorText(rc, &HttpServer, text, sizeof(text));
    HttpxSetMessage(text);
    if (preferences) PostMessageA(preferences, UM_HTTP_STATUS, 0, 0);
}

void HttpListenerStop() {
    ccxStopListening(&HttpServer);
    HttpxSetMessage("");
    HttpxPostStatus();
}

void HttpListenerClose() {
    ccxEnd(&HttpServer);
    HttpxSetMessage("");
    HttpxPostStatus();
}

// A new web dialog for the client that waits for one (GUI thread, UM_HTTP_NEW_DIALOG with the
// client's id: a client that left meanwhile is not found).
void HttpCreateDialog(void* id) {
    std::shared_ptr<const HttpSettings> settings = HttpxSettings();
    if (!settings) return;
    std::unique_lock<std::mutex> dispatch(HttpDispatchMutex, std::try_to_lock);
    if (!dispatch.owns_lock()) {
        PostMessageA(MainWindow, UM_HTTP_NEW_DIALOG, 0, reinterpret_cast<LPARAM>(id));
        return;
    }
    std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
    auto found = HttpWebClients.find(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)));
    if (found == HttpWebClients.end() || !found->second.waiting || found->second.dialog) return;
    HttpWebClient* web = &found->second;
    // Another request may have opened one meanwhile.
    HttpWebDialog* shared = nullptr;
    HttpDialogChoice choice = HttpxChooseDialog(*web, &shared);
    if (shared) {
        HttpxJoinDialog(web, shared);
        return;
    }
    if (choice == HTTP_DIALOG_TOO_MANY) {
        HttpxAnswerWaiting(web, [&] { return HttpxErrorAnswer(*settings, 503, true); });
        return;
    }
    DialogWords image;
    memset(&image, 0, sizeof(image));
    image.templ = web->templ;
    image.sideA.location = web->location;
    image.flags = DF_WEB;
    image.state = DS_TITLE_AUTO; // column titles as the lists show them by default
    PCFWebStatusHandler = HttpxWebStatus;
    PCFWebRefreshedHandler = HttpxWebRefreshed;
    PCFWebClosedHandler = HttpDialogClosed;
    DialogWords* dialog = PCFCommandDialog(nullptr, MainWindow, &image, nullptr);
    if (!dialog || dialog == &image || !dialog->window) {
        HttpxAnswerWaiting(web, [&] { return HttpxErrorAnswer(*settings, 503, true); });
        return;
    }
    // The object part of the URI is the dialog's key, put in as if typed.
    FieldEntry* key = web->path.hasObject ? PCFFindNameField(web->templ->fields) : nullptr;
    if (key && !web->path.object.empty()) {
        const std::string& name = web->path.object;
        FieldHWNDData(key, static_cast<int>(name.size() < 48 ? name.size() : 48), dialog, 0,
                      dialog->record, 0, name.c_str(), 0);
    }
    std::string refused;
    if (!HttpxApplyQuery(dialog, web->query, &refused)) {
        HttpxAnswerWaiting(web, [&] { return HttpxDialogAnswer(*settings, web, nullptr, refused.c_str()); });
        PostMessageA(dialog->window, WM_CLOSE, 1, 0);
        return;
    }
    HttpWebDialogs.push_back(
        {dialog, web->templ, web->location, web->path.object, web->state, HttpIdleClock(), 0, {}});
    web->dialog = dialog;
    web->waitsFor = 1;
    if (!PCFRefreshesWhenOpened(dialog)) PostMessageA(dialog->window, WM_COMMAND, 1, 0);
}

void HttpDialogRefreshed(DialogWords* dialog, int) {
    // Still open: only then is it among the web dialogs.
    HttpxAnswerDialog(dialog);
}

// Web dialogs unused for more than 180 seconds are closed (GUI thread, every 180 seconds).
void HttpCloseIdleDialogs() {
    std::lock_guard<std::recursive_mutex> clients(HttpClientMutex);
    uint64_t now = HttpIdleClock();
    for (const HttpWebDialog& d : HttpWebDialogs)
        if (HttpDialogIdle(now, d.lastUse)) PostMessageA(d.dialog->window, WM_CLOSE, 1, 0);
}
