// Starting a native jxqmd from a Windows test under Wine, and loading the libraries.
#include "jxtwin.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "jxtadmin.h"
#include "jxwdir.h"
#include "jxwproto.h"

namespace {

std::string JxtReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool JxtExists(const std::string& winPath) {
    return GetFileAttributesA(winPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether a Linux process has ended: it is gone from /proc, or only its exit status is left.
bool JxtUnixProcessEnded(unsigned long pid) {
    std::string stat = JxtReadWholeFile(JxtWinPath("/proc/" + std::to_string(pid) + "/stat"));
    if (stat.empty()) return true;
    // "pid (name) S ...": the state follows the name, which may itself hold ')'.
    size_t close = stat.rfind(')');
    char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    return state == 'Z' || state == 'X';
}

} // namespace

bool JxtRunUnixCommand(const std::string& shellCommand, std::string* error) {
    std::string cmd = "/bin/sh -c \"" + shellCommand + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        if (error) *error = "CreateProcess failed: " + std::to_string(GetLastError());
        return false;
    }
    // Wine starts a Unix program outside its own processes and reports success without
    // setting the two handles: they hold whatever its stack held, often a live handle of this
    // process (its standard output, say). Closing them would close that handle, so they are
    // left alone; there is no real handle to leak.
    return true;
}

bool JxtRunUnixCommandToEnd(const std::string& shellCommand, std::string* error, DWORD ms) {
    // No handle tells when the program ends, so it says so itself: its exit status goes to a
    // file of this call's own, renamed into place whole once the command is done.
    static LONG serial = 0;
    char name[128];
    std::snprintf(name, sizeof name, "/tmp/jxtend-%lu-%lu-%ld", GetCurrentProcessId(),
                  GetTickCount(), InterlockedIncrement(&serial));
    const std::string marker = name;
    const std::string winMarker = JxtWinPath(marker);
    if (!JxtRunUnixCommand("(" + shellCommand + "); echo $? >'" + marker + ".part' && mv '" +
                               marker + ".part' '" + marker + "'",
                           error))
        return false;
    DWORD start = GetTickCount();
    while (!JxtExists(winMarker)) {
        if (GetTickCount() - start >= ms) {
            if (error) *error = "not ended within " + std::to_string(ms) + " ms: " + shellCommand;
            return false;
        }
        Sleep(20);
    }
    std::string status = JxtReadWholeFile(winMarker);
    DeleteFileA(winMarker.c_str());
    status.erase(status.find_last_not_of("\r\n") + 1);
    if (status != "0") {
        if (error) *error = "ended with status " + status + ": " + shellCommand;
        return false;
    }
    return true;
}

std::string JxtWinPath(const std::string& unixPath) {
    std::string p = "Z:" + unixPath;
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

JxtWinQmgr::JxtWinQmgr() {
    static int serial = 0;
    char name[128];
    std::snprintf(name, sizeof name, "/tmp/jxwin-%lu-%lu-%d", GetCurrentProcessId(), GetTickCount(),
                  ++serial);
    unixDir_ = name;
    winDir_ = JxtWinPath(unixDir_);
    CreateDirectoryA(winDir_.c_str(), nullptr);
}

void JxtWinQmgr::ShareDir(const JxtWinQmgr& other) {
    if (!sharedDir_) RemoveDirectoryA(winDir_.c_str());
    unixDir_ = other.unixDir_;
    winDir_ = other.winDir_;
    sharedDir_ = true;
}

JxtWinQmgr::~JxtWinQmgr() {
    Stop();
    if (sharedDir_) return;
    // Leave nothing behind in /tmp.
    JxtRunUnixCommand("rm -rf '" + unixDir_ + "'");
    for (int i = 0; i < 100 && JxtExists(winDir_); ++i)
        Sleep(20);
}

bool JxtWinQmgr::Start(const std::string& qm, const std::string& switches, int platform,
                       int level) {
    qm_ = qm;
    std::string jxqmd = JXT_JXQMD;
    if (const char* env = std::getenv("JXQMD")) jxqmd = env;
    if (!JxtExists(JxtWinPath(jxqmd))) {
        error_ = "the native jxqmd is not built at " + jxqmd + " (run scripts/build.sh)";
        return false;
    }
    std::string ready = unixDir_ + "/ready." + qm + ".out";
    std::string errors = unixDir_ + "/err." + qm + ".out";
    DeleteFileA(JxtWinPath(ready).c_str());
    if (!JxtRunUnixCommand("exec '" + jxqmd + "' " + qm + " 0 '" + unixDir_ + "' " +
                               std::to_string(platform) + " " + std::to_string(level) +
                               " --lifeline 60 --fsync never " + switches + " >'" + ready +
                               "' 2>'" + errors + "'",
                           &error_))
        return false;
    std::string line;
    for (int i = 0; i < 300; ++i) {
        line = JxtReadWholeFile(JxtWinPath(ready));
        if (line.find('\n') != std::string::npos) break;
        Sleep(50);
    }
    std::string prefix = "JXQMD READY " + qm + " ";
    if (line.rfind(prefix, 0) != 0) {
        error_ = "jxqmd did not start: " + JxtReadWholeFile(JxtWinPath(errors));
        return false;
    }
    port_ = std::atoi(line.c_str() + prefix.size());
    JXWDirEntry entry;
    if (!JXTFindQm(winDir_, qm, &entry) || entry.port != port_) {
        error_ = "jxqmd is not listed in its directory file";
        return false;
    }
    pid_ = (unsigned long)entry.pid;
    // The lifeline: jxqmd ends when this connection closes.
    std::string token =
        JxtReadWholeFile(JxtWinPath(unixDir_ + "/" + JXWDiskName(qm) + "/admin.key"));
    if (JXWConnect("127.0.0.1", port_, 5000, &lifeline_) != JXWS_OK) {
        error_ = "cannot reach jxqmd on port " + std::to_string(port_);
        return false;
    }
    JXWAssembler assembler;
    std::vector<uint8_t> frame;
    JXWBuilder hello(JXWOP_HELLO, 1);
    hello.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
    hello.AddI32(JXWT_BINDING, JXWB_TOOL);
    hello.AddBytes(JXWT_ADMIN_TOKEN, token.data(), token.size());
    JXWBuilder claim(JXWOP_ADMIN, 2);
    claim.AddString(JXWT_ADMIN_CMD, "lifeline");
    for (JXWBuilder* b : {&hello, &claim}) {
        const std::vector<uint8_t>& out = b->Finish();
        if (JXWSendAll(lifeline_, out.data(), out.size()) != JXWS_OK ||
            JXWReadFrame(lifeline_, &assembler, &frame, 5000, 5000) != JXWS_OK) {
            error_ = "the lifeline was refused";
            return false;
        }
    }
    return true;
}

void JxtWinQmgr::Stop() {
    if (lifeline_ == JXW_NO_SOCK) return;
    JXWClose(lifeline_);
    lifeline_ = JXW_NO_SOCK;
    JXWDirEntry entry;
    for (int i = 0; i < 200 && JXTFindQm(winDir_, qm_, &entry); ++i)
        Sleep(25);
    // It removes its entry just before it ends; the data directory is free once it has.
    for (int i = 0; i < 400 && ProcessRunning(); ++i)
        Sleep(25);
}

bool JxtWinQmgr::ProcessRunning() const {
    return pid_ && !JxtUnixProcessEnded(pid_);
}

long JxtWinQmgr::WaitingGets(const std::string& queue) {
    std::string text;
    if (!Admin("waiting", {queue}, &text)) return -1;
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    return end != text.c_str() ? n : -1;
}

bool JxtWinQmgr::Admin(const std::string& cmd, const std::vector<std::string>& args,
                       std::string* text) {
    std::string out;
    JXLONG reason = 0;
    JXLONG cc = JXTAdmin(winDir_, qm_, cmd, args, &out, &reason);
    if (text) *text = out;
    return cc != JXCC_FAILED;
}

bool JxtLibrary::Load(const std::string& name) {
    std::string path = JxtWinPath(std::string(JXT_DLL_DIR) + "/" + name);
    module = LoadLibraryA(path.c_str());
    if (!module) return false;
#define JXT_SLOT(entry, required, words)                                                           \
    api.entry =                                                                                    \
        reinterpret_cast<entry##_FN>(reinterpret_cast<void*>(GetProcAddress(module, #entry)));     \
    if (api.entry) ++exported;
    JX_API_ENTRIES(JXT_SLOT)
#undef JXT_SLOT
    return true;
}

JxtLibrary::~JxtLibrary() {
    if (module) FreeLibrary(module);
}
