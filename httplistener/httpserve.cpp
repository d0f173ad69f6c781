// The web listener: requests read on the TCP server's client threads and answered with
// static files from the root directory or admin pages built from its templates; and its
// control from the preferences window.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "ccx.h"
#include "cfgfile.h"
#include "cssettings.h"
#include "cstree.h"
#include "httpcore.h"
#include "location.h"
#include "pcftab.h"
#include "prf.h"
#include "shell.h"

bool HttpCheckPassword(const char* password, const char* stored);
struct DialogWords;

namespace {

// What the client threads read of the settings: a copy made when the listener starts, so
// that the preferences window may change the profile meanwhile.
struct HttpSettings {
    std::string root, include, exclude, user, passwordHash;
    bool authRequired = false;
    bool xmlFirst = false;
};

// Owners: HttpServer's control is the GUI thread's (the background worker's at auto start);
// its counts and flags are its own (ccx.h). HttpSettingsNow is replaced under
// HttpSettingsMutex; HttpMessageText under HttpTextMutex; HttpStatusWindow is atomic.
CcxServer HttpServer;
std::mutex HttpSettingsMutex;
std::shared_ptr<const HttpSettings> HttpSettingsNow;
std::mutex HttpTextMutex;
char HttpMessageText[200] = "";
std::atomic<HWND> HttpStatusWindow{nullptr};
// Dispatch is serialised; the client links of the web dialogs (when they come) nest inside.
std::mutex HttpDispatchMutex;

std::shared_ptr<const HttpSettings> HttpxSettings() {
    std::lock_guard<std::mutex> hold(HttpSettingsMutex);
    return HttpSettingsNow;
}

void HttpxSetMessage(const char* text) {
    std::lock_guard<std::mutex> hold(HttpTextMutex);
    snprintf(HttpMessageText, sizeof(HttpMessageText), "%s", text);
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

void HttpxSend(CcxClient* client, const HttpAnswer& answer) {
    std::string out = HttpWriteHead(answer.status, answer.type, answer.noCache, answer.body.size(),
                                    answer.extra);
    out += answer.body;
    ccxSend(client, out.data(), out.size());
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
};

bool HttpxTemplateApplies(Location* location, const char* webName) {
    return PCFFindDefByName(location, TemplateTableA, webName) ||
           PCFFindDefByName(location, TemplateTableB, webName);
}

void HttpxLink(std::string* out, const std::string& type, const std::string& qm,
               const std::string& text) {
    *out += "<a href=\"/jx/admin/" + HttpUrlEncode(type) + "/" + HttpUrlEncode(qm) + "\">" +
            HttpHtmlEscape(text) + "</a><br>\n";
}

// One section of the queue manager list: a heading that expands to the links of its lists.
void HttpxQmSection(std::string* out, Location* location, int number) {
    std::string qm = location->qmName;
    while (!qm.empty() && qm.back() == ' ') qm.pop_back();
    std::string shown = HttpHtmlEscape(qm);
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
    struct QmLink {
        const char* text;
        const char* type;
        bool always;
    };
    static const QmLink links[] = {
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
    for (const QmLink& link : links)
        if (link.always || HttpxTemplateApplies(location, link.type))
            HttpxLink(out, link.type, qm, link.text);
    *out += "</span>";
}

void HttpxQmList(std::string* out, const std::string& pattern) {
    int number = 10;
    LocationTreeLock();
    for (CSTreeNode* node = CSTreeFirst(LocationTree); node; node = node->next) {
        auto* location = reinterpret_cast<Location*>(node);
        if (!(location->options & LO_HTTP)) continue;
        std::string qm = location->qmName;
        while (!qm.empty() && qm.back() == ' ') qm.pop_back();
        if (!HttpMatchPattern(pattern, qm)) continue;
        HttpxQmSection(out, location, number++);
    }
    LocationTreeUnlock();
}

// Fills the directives a page without a dialog knows; every text is escaped for HTML.
bool HttpxPageDirective(HttpPage* page, const std::string& directive, std::string* out) {
    if (directive.compare(0, 6, "qmlist") == 0) {
        std::string pattern = directive.substr(6);
        size_t b = pattern.find_first_not_of(' ');
        pattern = b == std::string::npos ? "" : pattern.substr(b);
        while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
        HttpxQmList(out, pattern);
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
    if (directive == "content") return true; // no dialog: empty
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

// The page of a name in the kinds the client accepts; 0, or 406.
int HttpxChoosePage(HttpPage* page, const std::string& name, HttpAnswer* answer) {
    int accept = page->request->accept;
    if (!(accept & (HTTP_KIND_HTML | HTTP_KIND_XML))) return 406;
    int kinds[2] = {HTTP_KIND_HTML, HTTP_KIND_XML};
    if (page->settings->xmlFirst) std::swap(kinds[0], kinds[1]);
    for (int kind : kinds) {
        if (!(accept & kind)) continue;
        const char* ext = kind == HTTP_KIND_XML ? ".xml" : ".html";
        std::string text;
        if (!HttpxReadTemplate(*page->settings, name + ext, &text)) continue;
        HttpExpander expander;
        expander.directive = [page](const std::string& d, std::string* out) {
            return HttpxPageDirective(page, d, out);
        };
        const HttpSettings* settings = page->settings;
        expander.readInclude = [settings](const std::string& file, std::string* out) {
            return HttpxReadTemplate(*settings, file, out);
        };
        answer->body.clear();
        HttpExpandTemplate(text, expander, &answer->body);
        answer->type = kind == HTTP_KIND_XML ? "text/xml" : "text/html; charset=UTF-8";
        return 0;
    }
    return 406;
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

HttpAnswer HttpxAdminRequest(const HttpSettings& settings, const HttpRequest& request) {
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
        int status = HttpxChoosePage(&page, "jxadminindex", &answer);
        return status ? HttpxErrorAnswer(settings, status, true) : answer;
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
    if (!templ || (!page.location && !(templ->flags & 0x200)))
        return HttpxErrorAnswer(settings, 400, true);
    if (!HttpxInquiryOnly(templ)) return HttpxErrorAnswer(settings, 403, true);
    // The object dialogs are not served to browsers in this version: the errors page says so.
    if (page.location) {
        page.qmName = page.location->qmName;
        while (!page.qmName.empty() && page.qmName.back() == ' ') page.qmName.pop_back();
    }
    page.errorText = "The web view of object dialogs is not available in this version of TARVO (" +
                     page.path.type + (page.qmName.empty() ? "" : " of " + page.qmName) +
                     (page.path.hasObject ? ": " + page.path.object : "") + ").";
    int status = HttpxChoosePage(&page, "errors", &answer);
    if (status) return HttpxErrorAnswer(settings, 503, true);
    answer.status = 503;
    return answer;
}

bool HttpxAuthorised(const HttpSettings& settings, const HttpRequest& request) {
    if (!settings.authRequired) return true;
    std::string user, password;
    if (!HttpParseBasic(request.authorization, &user, &password)) return false;
    bool ok = user == settings.user && HttpCheckPassword(password.c_str(), settings.passwordHash.c_str());
    SecureZeroMemory(&password[0], password.size());
    return ok;
}

HttpAnswer HttpxDispatch(const HttpSettings& settings, const HttpRequest& request) {
    if (!HttpxAuthorised(settings, request)) {
        HttpAnswer answer = HttpxErrorAnswer(settings, 401, true);
        answer.extra = "WWW-Authenticate: Basic realm=\"TARVO\"\r\n";
        return answer;
    }
    if (request.presetStatus) return HttpxErrorAnswer(settings, request.presetStatus, false);
    if (request.uri.compare(0, 5, "/msg/") == 0) return HttpxErrorAnswer(settings, 501, false);
    if (request.uri.compare(0, 9, "/jx/admin") == 0 &&
        (request.uri.size() == 9 || request.uri[9] == '/'))
        return HttpxAdminRequest(settings, request);
    if (request.method != HTTP_GET) return HttpxErrorAnswer(settings, 501, false);
    if (request.uriFlags & HTTP_URI_DOTS) return HttpxErrorAnswer(settings, 404, false);
    return HttpxStaticFile(settings, request);
}

// Reads and answers every complete request the client has sent, in order.
void HttpxServeClient(CcxClient* client) {
    std::shared_ptr<const HttpSettings> settings = HttpxSettings();
    if (!settings) return;
    for (;;) {
        HttpRequest request;
        size_t used = 0;
        int rc = HttpReadRequest(client->received.data(), client->received.size(), &request, &used);
        if (rc == HTTP_MORE) return;
        std::lock_guard<std::mutex> hold(HttpDispatchMutex);
        if (rc) {
            // A head or body beyond the limits: answered, and the connection ends.
            HttpxSend(client, HttpxErrorAnswer(*settings, rc, false));
            client->received.clear();
            client->flags |= CCX_CLOSE_AFTER;
            return;
        }
        client->received.erase(0, used);
        HttpxSend(client, HttpxDispatch(*settings, request));
    }
}

int HttpClientCallback(void*, CcxServer*, CcxClient* client, int event) {
    switch (event) {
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

bool HttpxLoopback(const std::string& address) {
    return address.compare(0, 4, "127.") == 0 || address == "localhost";
}

} // namespace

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
    {
        std::lock_guard<std::mutex> hold(HttpSettingsMutex);
        HttpSettingsNow = settings;
    }
    int port = Profile.httpport ? Profile.httpport : 80;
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

// The web dialogs are not built in this version: nothing waits on a dialog.
void HttpCloseIdleDialogs() {}
void HttpDialogRefreshed(DialogWords*, int) {}
void HttpCreateDialog(void*) {}
