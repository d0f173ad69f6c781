// Connection tables, transport and the two ways of finding a queue manager.
#include "jxlconn.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "jxlapi.h"
#include "jxwdir.h"
#include "jxwproto.h"
#include "jxwtext.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

constexpr int JXL_CALL_TIMEOUT_MS = 30000;

struct JXLTable {
    std::mutex lock;
    std::map<JXHCONN, JXLConnPtr> conns;
    JXHCONN next = 1;
};

JXLTable& JXLTableOf(int binding) {
    static JXLTable tables[2];
    return tables[binding == JXL_CLIENT ? 1 : 0];
}

JXHCONN JXLTagOf(int binding) {
    return binding == JXL_CLIENT ? JXL_CLIENT_TAG : JXL_SERVER_TAG;
}

// The process environment as the system keeps it, so that a variable set by the program
// (SetEnvironmentVariable) counts as well as one it inherited.
std::string JXLEnv(const char* name) {
#ifdef _WIN32
    char value[1024];
    DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
#else
    const char* v = std::getenv(name);
    return v ? v : "";
#endif
}

int JXLConnectTimeout() {
    std::string v = JXLEnv("JX_CONNECT_TIMEOUT_MS");
    int ms = v.empty() ? 5000 : std::atoi(v.c_str());
    return ms > 0 ? ms : 5000;
}

std::string JXLProgramName() {
    char path[1024] = {0};
#ifdef _WIN32
    GetModuleFileNameA(nullptr, path, sizeof path - 1);
#else
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) path[n] = '\0';
#endif
    std::string p = path;
    size_t slash = p.find_last_of("/\\");
    if (slash != std::string::npos) p = p.substr(slash + 1);
    if (p.size() > 28) p = p.substr(p.size() - 28);
    return p.empty() ? "jxapp" : p;
}

std::string JXLOsUser() {
#ifdef _WIN32
    char name[256];
    DWORD n = sizeof name;
    if (GetUserNameA(name, &n) && n > 1) return std::string(name, n - 1);
#else
    if (passwd* pw = getpwuid(getuid())) return pw->pw_name;
#endif
    return "unknown";
}

int32_t JXLPid() {
#ifdef _WIN32
    return int32_t(GetCurrentProcessId());
#else
    return int32_t(getpid());
#endif
}

int32_t JXLTid() {
#ifdef _WIN32
    return int32_t(GetCurrentThreadId());
#else
    return int32_t(gettid());
#endif
}

std::vector<JXWDirEntry> JXLReadDirectory() {
    std::string path = JXLDataDirectory();
#ifdef _WIN32
    path += "\\";
#else
    path += "/";
#endif
    path += JXW_DIR_FILE;
    return JXWReadDirectory(path);
}

bool JXLIsLoopback(const std::string& host) {
    return host == "localhost" || host.rfind("127.", 0) == 0;
}

// Finds a directory entry by the name a connect gave: blank for the default queue manager,
// '*' first for a logical name that falls back on the default.
const JXWDirEntry* JXLPickEntry(const std::vector<JXWDirEntry>& entries, const std::string& name) {
    bool logical = !name.empty() && name[0] == '*';
    std::string wanted = logical ? name.substr(1) : name;
    if (!wanted.empty())
        for (const JXWDirEntry& e : entries)
            if (e.qmName == wanted) return &e;
    if (wanted.empty() || logical)
        for (const JXWDirEntry& e : entries)
            if (e.IsDefault()) return &e;
    return nullptr;
}

// Keeps a message sent ahead for the get of its handle that will hand it out. The first frame of
// a stream the client has not heard of is of the one its last get granting a window started.
void JXLKeepAhead(JXLConnection& c, const std::vector<uint8_t>& frame) {
    JXWReader r(frame.data(), frame.size());
    JXWAheadMessage m;
    if (JXWReadAhead(r, &m) != JXW_OK) return;
    auto it = c.handles.find(m.hobj);
    if (it == c.handles.end()) return;
    JXLHandle& h = it->second;
    if (m.mark.epoch <= h.givenBack) return;
    if (m.mark.epoch != h.epoch) {
        h.epoch = m.mark.epoch;
        h.taken = 0;
        h.untold = 0;
        h.untoldBytes = 0;
        h.arrived.clear();
        h.key = h.asked;
    }
    if (m.mark.seq <= h.taken) return;
    JXLAheadMsg& kept = h.arrived[m.mark.seq];
    kept.cc = m.cc;
    kept.reason = m.reason;
    kept.md = m.md;
    kept.recoded = m.recoded;
    kept.encoding = m.encoding;
    kept.ccsid = m.ccsid;
    kept.data.assign(m.data, m.data + m.length);
    kept.resolvedQName = m.resolvedQName;
    std::memcpy(kept.msgToken, m.msgToken, sizeof kept.msgToken);
    std::memcpy(kept.groupStatus, m.groupStatus, sizeof kept.groupStatus);
}

// What to do with a frame that is not the reply awaited: keep it, pass it over, or (an error
// frame, sent when the queue manager could not read a request) give the connection up.
bool JXLUnasked(JXLConnection& c, const std::vector<uint8_t>& frame) {
    JXWHeader got;
    JXWParseHeader(frame.data(), &got);
    if (got.op == JXWOP_AHEAD) JXLKeepAhead(c, frame);
    return got.op != (JXWOP_ERROR | JXW_REPLY);
}

// Appends the TAKEN frames waiting to out, and no longer has them wait. c.writing held.
void JXLTakeWaitingTaken(JXLConnection& c, std::vector<uint8_t>* out) {
    std::vector<std::pair<JXHOBJ, JXWAheadMark>> waiting;
    {
        std::lock_guard<std::mutex> hold(c.takenLock);
        waiting.swap(c.takenWaiting);
    }
    for (const auto& [hobj, mark] : waiting) {
        JXWBuilder taken;
        JXWBuildTaken(taken, hobj, mark);
        const std::vector<uint8_t>& bytes = taken.Finish();
        out->insert(out->end(), bytes.begin(), bytes.end());
    }
}

// Writes a frame, after the TAKEN frames still waiting; false when the socket fails (the
// connection is then broken).
bool JXLWriteFrame(JXLConnection& c, const std::vector<uint8_t>& frame) {
    std::lock_guard<std::mutex> hold(c.writing);
    std::vector<uint8_t> bytes;
    JXLTakeWaitingTaken(c, &bytes);
    const std::vector<uint8_t>* out = &frame;
    if (!bytes.empty()) {
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        out = &bytes;
    }
    if (JXWSendAll(c.sock, out->data(), out->size()) == JXWS_OK) return true;
    c.broken = true;
    return false;
}

// The taken writer: writes what is waiting as it comes, until the connection is removed, and
// rests a moment after each frame (unless a take is urgent), so that the takes of a run of
// gets go in one frame. It holds the connection meanwhile (the socket closes when the last
// holder lets go).
void JXLTakenWriter(JXLConnPtr c) {
    std::unique_lock<std::mutex> hold(c->takenLock);
    for (;;) {
        while (c->takenWaiting.empty() && !c->writerEnds) {
            c->writerWaits = true;
            c->takenQueued.wait(hold);
            c->writerWaits = false;
        }
        if (c->takenWaiting.empty()) {
            c->writerRuns = false;
            return;
        }
        c->takenUrgent = false;
        hold.unlock();
        {
            std::lock_guard<std::mutex> writing(c->writing);
            std::vector<uint8_t> bytes;
            JXLTakeWaitingTaken(*c, &bytes);
            if (!bytes.empty() && !c->broken &&
                JXWSendAll(c->sock, bytes.data(), bytes.size()) != JXWS_OK)
                c->broken = true;
        }
        hold.lock();
        c->writerRests = true;
        c->takenQueued.wait_for(hold, std::chrono::milliseconds(JXL_TAKEN_REST_MS),
                                [&] { return c->takenUrgent || c->writerEnds; });
        c->writerRests = false;
    }
}

// The writer of a connection that goes ends (after writing what waits).
void JXLEndTakenWriter(JXLConnection& c) {
    std::lock_guard<std::mutex> hold(c.takenLock);
    c.writerEnds = true;
    c.takenQueued.notify_one();
}

JXLONG JXLReplyResult(const std::vector<uint8_t>& frame, JXLONG* cc) {
    JXWReader r(frame.data(), frame.size());
    int32_t code = JXCC_FAILED, reason = JXRC_PROTOCOL_ERROR;
    if (r.Status() != JXW_OK || r.GetI32(JXWT_CC, &code) || r.GetI32(JXWT_REASON, &reason)) {
        *cc = JXCC_FAILED;
        return JXRC_PROTOCOL_ERROR;
    }
    *cc = code;
    return reason;
}

} // namespace

JXLConnection::~JXLConnection() {
    JXWClose(sock);
}

std::string JXLDataDirectory() {
    std::string dir = JXLEnv("JX_DATA_DIR");
#ifdef _WIN32
    if (dir.empty()) return "C:\\JXDATA";
    if (dir[0] == '/') {
        std::string mapped = "Z:" + dir;
        for (char& ch : mapped)
            if (ch == '/') ch = '\\';
        return mapped;
    }
    return dir;
#else
    if (!dir.empty()) return dir;
    std::string home = JXLEnv("HOME");
    return (home.empty() ? std::string("/tmp") : home) + "/.jxdata";
#endif
}

JXLConnPtr JXLFindConnection(int binding, JXHCONN handle) {
    JXLTable& t = JXLTableOf(binding);
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.conns.find(handle);
    return it == t.conns.end() ? nullptr : it->second;
}

void JXLRemoveConnection(int binding, JXHCONN handle) {
    JXLConnPtr gone;
    {
        JXLTable& t = JXLTableOf(binding);
        std::lock_guard<std::mutex> hold(t.lock);
        auto it = t.conns.find(handle);
        if (it == t.conns.end()) return;
        gone = it->second;
        t.conns.erase(it);
    }
    JXLEndTakenWriter(*gone);
}

bool JXLParseConnectionNames(const std::string& text, JXLTarget* target) {
    bool any = false;
    for (const std::string& one : JXWSplit(text, ',')) {
        if (one.find_first_not_of(" \t") == std::string::npos) continue;
        std::string host;
        int port = 0;
        if (!JXWParseConnName(one, &host, &port)) return false;
        target->addresses.emplace_back(host, port);
        any = true;
    }
    return any;
}

// Whether a queue manager of that name was created in the data directory. One that has stopped
// is no longer listed in the directory file, yet it exists: it is not available, where a name
// no queue manager has is a name error.
bool JXLQueueManagerCreated(const std::string& name) {
    if (name.empty() || name[0] == '*' || name == "." || name == "..") return false;
#ifdef _WIN32
    std::string ini = JXLDataDirectory() + "\\" + JXWDiskName(name) + "\\qm.ini";
    return GetFileAttributesA(ini.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    std::string ini = JXLDataDirectory() + "/" + JXWDiskName(name) + "/qm.ini";
    return access(ini.c_str(), F_OK) == 0;
#endif
}

JXLONG JXLServerTarget(const std::string& name, JXLTarget* target) {
    const JXWDirEntry* e = nullptr;
    std::vector<JXWDirEntry> entries = JXLReadDirectory();
    e = JXLPickEntry(entries, name);
    if (!e) return JXLQueueManagerCreated(name) ? JXRC_Q_MGR_NOT_AVAILABLE : JXRC_Q_MGR_NAME_ERROR;
    if (!e->AcceptsServerBinding() || !JXLIsLoopback(e->host)) return JXRC_Q_MGR_NAME_ERROR;
    target->addresses.emplace_back(e->host, e->port);
    target->qmName = e->qmName;
    target->fromDirectory = true;
    return 0;
}

JXLONG JXLClientDefaultTarget(const std::string& name, JXLTarget* target) {
    std::string server = JXLEnv("JX_SERVER");
    target->qmName = !name.empty() && name[0] == '*' ? "" : name;
    if (!server.empty()) {
        if (!JXLParseConnectionNames(server, target)) return JXRC_HOST_NOT_AVAILABLE;
        return 0;
    }
    std::vector<JXWDirEntry> entries = JXLReadDirectory();
    const JXWDirEntry* e = JXLPickEntry(entries, name);
    if (!e) return JXLQueueManagerCreated(name) ? JXRC_Q_MGR_NOT_AVAILABLE : JXRC_HOST_NOT_AVAILABLE;
    target->addresses.emplace_back("127.0.0.1", e->port);
    target->qmName = e->qmName;
    target->fromDirectory = true;
    return 0;
}

JXLONG JXLConnectTo(int binding, const JXLTarget& target, const JXLCredentials& cred,
                    JXLONG cnoOptions, JXHCONN* handle, uint8_t connectionId[24],
                    JXLONG* warning) {
    if (warning) *warning = 0;
    JXWSockStartup();
    auto c = std::make_shared<JXLConnection>();
    c->binding = binding;
    bool reached = false;
    for (const auto& [host, port] : target.addresses) {
        if (JXWConnect(host, port, JXLConnectTimeout(), &c->sock) == JXWS_OK) {
            reached = true;
            break;
        }
    }
    if (!reached) return binding == JXL_SERVER ? JXRC_Q_MGR_NOT_AVAILABLE : JXRC_HOST_NOT_AVAILABLE;

    JXWBuilder hello(JXWOP_HELLO, 0);
    hello.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
    hello.AddI32(JXWT_BINDING, binding == JXL_CLIENT ? JXWB_CLIENT : JXWB_SERVER);
    hello.AddString(JXWT_APPL_NAME, JXLProgramName());
    hello.AddI32(JXWT_APPL_TYPE, JXAT_WINDOWS_NT);
    hello.AddI32(JXWT_PID, JXLPid());
    hello.AddI32(JXWT_TID, JXLTid());
    hello.AddString(JXWT_OS_USER, JXLOsUser());
    std::vector<uint8_t> reply;
    if (JXLExchange(*c, hello, &reply, JXLConnectTimeout()))
        return binding == JXL_SERVER ? JXRC_Q_MGR_NOT_AVAILABLE : JXRC_HOST_NOT_AVAILABLE;
    JXLONG cc = 0;
    JXLONG reason = JXLReplyResult(reply, &cc);
    if (cc == JXCC_FAILED) return reason;

    JXWBuilder conn(JXWOP_CONN, 0);
    conn.AddString(JXWT_QM_NAME, target.qmName);
    if (binding == JXL_CLIENT) conn.AddString(JXWT_CHANNEL, target.channelName);
    conn.AddI32(JXWT_CNO_OPTIONS, cnoOptions);
    if (cred.present) {
        conn.AddString(JXWT_USER_ID, cred.userId);
        conn.AddString(JXWT_PASSWORD, cred.password);
    }
    if (JXLExchange(*c, conn, &reply, JXL_CALL_TIMEOUT_MS)) return JXRC_CONNECTION_BROKEN;
    reason = JXLReplyResult(reply, &cc);
    if (cc == JXCC_FAILED) return reason;
    if (cc == JXCC_WARNING && warning) *warning = reason;
    JXWReader r(reply.data(), reply.size());
    r.GetStringOr(JXWT_QM_NAME, "", &c->qmName, 48);
    r.GetI32Or(JXWT_PLATFORM, 0, &c->platform);
    if (connectionId) r.GetFixed(JXWT_CONN_ID, connectionId, 24);

    JXLTable& t = JXLTableOf(binding);
    std::lock_guard<std::mutex> hold(t.lock);
    c->handle = JXLTagOf(binding) + t.next;
    t.next = t.next >= 0xFFFF ? 1 : t.next + 1;
    t.conns[c->handle] = c;
    *handle = c->handle;
    return 0;
}

JXLONG JXLExchange(JXLConnection& c, JXWBuilder& request, std::vector<uint8_t>* reply,
                   int timeoutMs, const std::function<bool()>& enough) {
    std::lock_guard<std::mutex> hold(c.io);
    if (c.broken) return JXRC_CONNECTION_BROKEN;
    uint32_t id = c.nextRequest++;
    std::vector<uint8_t> frame = request.Finish();
    JXWPutU32(frame.data() + 8, id);
    JXWHeader sent;
    JXWParseHeader(frame.data(), &sent);
    if (!JXLWriteFrame(c, frame)) return JXRC_CONNECTION_BROKEN;
    for (;;) {
        int rc = JXWReadFrame(c.sock, &c.assembler, reply, timeoutMs, JXL_CALL_TIMEOUT_MS);
        if (rc != JXWS_OK) {
            c.broken = true;
            return JXRC_CONNECTION_BROKEN;
        }
        JXWHeader got;
        JXWParseHeader(reply->data(), &got);
        if (got.requestId == id && got.op == uint16_t(sent.op | JXW_REPLY)) return 0;
        // A message sent ahead, or a late reply to an abandoned request.
        if (!JXLUnasked(c, *reply)) {
            c.broken = true;
            return JXRC_CONNECTION_BROKEN;
        }
        if (enough && enough()) return JXL_ENOUGH;
    }
}

JXLONG JXLSendOnly(JXLConnection& c, JXWBuilder& frame) {
    std::lock_guard<std::mutex> hold(c.io);
    if (c.broken) return JXRC_CONNECTION_BROKEN;
    if (!JXLWriteFrame(c, frame.Finish())) return JXRC_CONNECTION_BROKEN;
    return 0;
}

JXLONG JXLQueueTaken(JXLConnection& c, JXHOBJ hobj, const JXWAheadMark& mark, bool urgent) {
    if (c.broken) return JXRC_CONNECTION_BROKEN;
    {
        std::lock_guard<std::mutex> hold(c.takenLock);
        if (c.writerEnds) return JXRC_CONNECTION_BROKEN;
        bool merged = false;
        for (auto& [h, m] : c.takenWaiting)
            if (h == hobj && m.epoch == mark.epoch) {
                if (mark.seq > m.seq) m.seq = mark.seq;
                merged = true;
            }
        if (!merged) c.takenWaiting.emplace_back(hobj, mark);
        if (urgent) c.takenUrgent = true;
        if (c.writerRuns) {
            // An idle writer wakes for any take, a resting one only for an urgent one.
            if (c.writerWaits || (urgent && c.writerRests)) c.takenQueued.notify_one();
            return 0;
        }
        try {
            std::thread(JXLTakenWriter, c.shared_from_this()).detach();
            c.writerRuns = true;
            return 0;
        } catch (...) {
            // No thread to be had: written here and now, as the frame the call sends.
        }
    }
    return JXLWriteFrame(c, {}) ? 0 : JXRC_CONNECTION_BROKEN;
}

JXLONG JXLReadArrived(JXLConnection& c, const std::function<bool()>& enough, int waitMs) {
    std::lock_guard<std::mutex> hold(c.io);
    if (c.broken) return JXRC_CONNECTION_BROKEN;
    std::vector<uint8_t> frame;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (enough && enough()) return JXL_ENOUGH;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        int ms = waitMs == 0 || left.count() <= 0 ? 0 : int(left.count());
        int rc = JXWReadFrame(c.sock, &c.assembler, &frame, ms, JXL_CALL_TIMEOUT_MS);
        if (rc == JXWS_TIMEOUT && !c.assembler.Partial()) return 0;
        if (rc != JXWS_OK || !JXLUnasked(c, frame)) {
            c.broken = true;
            return JXRC_CONNECTION_BROKEN;
        }
    }
}
