// TARVO.exe with its web listener for the tests and the benchmark of the listener: the program
// on QM1 and QM2 marked for the web, the shipped page set as its root, the listener's buttons on
// the HTTP page of the preferences, and raw requests over loopback sockets.
#pragma once

#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "loopback.h"
#include "programtest.h"
#include "shelltest.h"
#include "winharness.h"

inline constexpr int CMD_PREFERENCES = 546;
inline constexpr DWORD WINDOW_BUDGET_MS = 20000;
inline const char* PrefTitle = "Brevane JX Administrator Preferences";


struct Answer {
    int status = 0;
    std::string head, body;
};

// Reads answers from a connection until n came, or the server closed it (*closed).
inline std::vector<Answer> ReadAnswers(SOCKET s, size_t n, bool* closed = nullptr) {
    std::vector<Answer> answers;
    std::string in;
    char buffer[16384];
    bool ended = false;
    while (answers.size() < n) {
        size_t headEnd = in.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            Answer a;
            a.head = in.substr(0, headEnd + 2);
            a.status = atoi(a.head.c_str() + 9);
            size_t at = a.head.find("Content-Length:");
            size_t length = at == std::string::npos ? 0 : strtoul(a.head.c_str() + at + 15, nullptr, 10);
            if (in.size() >= headEnd + 4 + length) {
                a.body = in.substr(headEnd + 4, length);
                in.erase(0, headEnd + 4 + length);
                answers.push_back(a);
                continue;
            }
        }
        if (ended) break;
        int r = recv(s, buffer, sizeof(buffer), 0);
        if (r <= 0) ended = true;
        else in.append(buffer, static_cast<size_t>(r));
    }
    if (closed) {
        // Asked only where the server should end the connection: it does so at once.
        if (!ended && answers.size() == n) ended = recv(s, buffer, sizeof(buffer), 0) == 0;
        *closed = ended;
    }
    return answers;
}

// Sends the parts one by one on a new connection and reads n answers.
inline std::vector<Answer> Exchange(uint16_t port, const std::vector<std::string>& parts, size_t n = 1,
                             bool* closed = nullptr) {
    SOCKET s = LoopbackConnect(port);
    if (s == INVALID_SOCKET) return {};
    for (const std::string& part : parts) send(s, part.data(), static_cast<int>(part.size()), 0);
    std::vector<Answer> answers = ReadAnswers(s, n, closed);
    closesocket(s);
    return answers;
}

// A request as a client on this machine sends it: with the Host it names the listener by.
inline std::string Ask(uint16_t port, const std::string& uri, const std::string& headers = "",
                       const char* method = "GET") {
    return std::string(method) + " " + uri + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\n" + headers + "\r\n";
}

inline Answer Get(uint16_t port, const std::string& uri, const std::string& headers = "") {
    std::vector<Answer> a = Exchange(port, {Ask(port, uri, headers)});
    return a.empty() ? Answer() : a[0];
}

inline bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The program's web dialogs: object dialog windows whose title begins "HTTP:", hidden unless
// the preferences show them.
struct WebDialogSearch {
    DWORD pid;
    std::vector<HWND> found;
};

inline BOOL CALLBACK WebDialogFound(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<WebDialogSearch*>(lp);
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof(cls));
    if (owner == s->pid && std::string(cls) == "TARVO_COMMAND" && Text(w).compare(0, 5, "HTTP:") == 0)
        s->found.push_back(w);
    return TRUE;
}

inline std::vector<HWND> WebDialogs(DWORD pid) {
    WebDialogSearch search{pid, {}};
    EnumWindows(WebDialogFound, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Copies a directory tree (the shipped page set) into another.
inline void CopyTree(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE) << from;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + "\\" + name, to + "\\" + name);
        else
            CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

class WebProgram : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        port_ = LoopbackFreePort();
        root_ = dir_ + "html";
        CopyTree(JxtWinPath(WEB_PAGE_DIR), root_);
        ShellWriteFile(root_ + "\\page.html", "<p>the page</p>");
        ShellWriteFile(root_ + "\\a.html", "<p>a</p>");
        ShellWriteFile(root_ + "\\secret.cfg", "secret");
    }
    void TearDown() override {
        if (main_) {
            PostMessageA(main_, WM_CLOSE, 0, 0);
            tarvo_.Ended(CONNECT_BUDGET_MS);
        }
        ProgramFixture::TearDown();
    }
    // TARVO on QM1 and QM2, both marked for the web, with these further profile lines and
    // command line switches; the preferences window is opened unless the test works without it.
    void StartTarvo(const std::string& profile = "", bool preferences = true,
                    const std::string& switches = "") {
        ShellWriteFile(dir_ + "TARVO.CFG",
                       "AP:\nver=702\nhttpport=" + std::to_string(port_) +
                           "\nhttpexcl=\".cfg,.inc\"\n" + profile +
                           "QM:QM1 \"The web one\" 11 710\nrq=SYSTEM.DEFAULT.MODEL.QUEUE\nauto\nhttp\n"
                           "QM:QM2 \"The web two\" 11 710\nhttp\n");
        ASSERT_NO_FATAL_FAILURE(StartOnDir(tarvo_, &main_, switches));
        if (!preferences) return;
        ASSERT_NO_FATAL_FAILURE(OpenPreferences());
    }
    // Opens the preferences window from the main window's menu: prefs_.
    void OpenPreferences() {
        PostMessageA(main_, WM_COMMAND, CMD_PREFERENCES, 0);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (prefs_ = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, PrefTitle)) != nullptr; },
            WINDOW_BUDGET_MS));
    }
    // TARVO listening, QM1 holding the queues WEB.ONE and WEB.TWO.
    void StartOnTwoQueues() {
        std::string answer;
        ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(WEB.ONE)", "DEFINE QLOCAL(WEB.TWO)"}, &answer))
            << answer;
        ASSERT_NO_FATAL_FAILURE(StartTarvo());
        ASSERT_TRUE(Press(356, "Listener started"));
    }
    // TARVO started with the debug switch and listening, its debug window open: *debug.
    void StartWithDebugWindow(HWND* debug) {
        ASSERT_NO_FATAL_FAILURE(StartTarvo("", true, " -d"));
        ASSERT_TRUE(Press(356, "Listener started"));
        PostMessageA(main_, WM_COMMAND, 723, 0);
        ASSERT_TRUE(winharness::PumpUntil(
            [&] { return (*debug = FindProcessWindow(tarvo_.pi.dwProcessId, nullptr, "Debug")) != nullptr; },
            WINDOW_BUDGET_MS));
    }
    // Closes the preferences with OK and then the program, and waits for its end; *cfg (when
    // given) the TARVO.CFG it left.
    void EndTarvo(std::string* cfg = nullptr) {
        PostMessageA(prefs_, WM_COMMAND, 1, 0);
        PostMessageA(main_, WM_CLOSE, 0, 0);
        ASSERT_TRUE(tarvo_.Ended(CONNECT_BUDGET_MS));
        main_ = nullptr;
        if (cfg) *cfg = ShellReadFile(dir_ + "TARVO.CFG");
    }
    std::string Status() { return Text(FindControl(prefs_, 355)); }
    // Brings the HTTP page to the front as the keyboard does on the page tabs (the last but one).
    bool ShowHttpPage() {
        HWND tabs = FindControl(prefs_, 100);
        HWND root = FindControl(prefs_, 351);
        if (!tabs || !root) return false;
        for (int i = 0; i < 10; i++) {
            PostMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
            PostMessageA(tabs, WM_KEYUP, VK_RIGHT, 0xC0000000);
        }
        return winharness::PumpUntil([&] { return IsWindowVisible(root) != 0; }, WINDOW_BUDGET_MS);
    }
    // Presses one of the page's buttons and waits for the status field to say so.
    ::testing::AssertionResult Press(int button, const std::string& status) {
        PostMessageA(prefs_, WM_COMMAND, button, 0);
        if (winharness::PumpUntil([&] { return Status() == status; }, WINDOW_BUDGET_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "status reads '" << Status() << "'";
    }
    // Whether a field of the page shows its whole text: its first and last characters lie
    // inside it (room for the last one's width left).
    ::testing::AssertionResult ShowsWhole(int id) {
        HWND field = FindControl(prefs_, id);
        if (!field) return ::testing::AssertionFailure() << "no field " << id;
        int length = static_cast<int>(Text(field).size());
        if (!length) return ::testing::AssertionFailure() << "field " << id << " is empty";
        RECT client;
        GetClientRect(field, &client);
        auto x = [&](int at) {
            return static_cast<short>(LOWORD(SendMessageA(field, EM_POSFROMCHAR, at, 0)));
        };
        if (x(0) >= 0 && x(length - 1) + 12 <= client.right) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "'" << Text(field) << "' is cut: it ends at "
                                             << x(length - 1) << " of " << client.right;
    }
    void SetField(int id, const std::string& text) {
        HWND field = FindControl(prefs_, id);
        ASSERT_NE(field, nullptr) << id;
        SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
    }
    uint16_t port_ = 0;
    std::string root_;
    Program tarvo_;
    HWND main_ = nullptr;
    HWND prefs_ = nullptr;
};

// A headless browser's look at a page of the listener: its screenshot (name.png) and its DOM
// (name.dom) kept in the pages directory; false with the reason when the browser failed.
inline bool BrowserLook(uint16_t port, const std::string& uri, const std::string& name,
                        std::string* dom, std::string* error) {
    std::string out = WEB_SHOT_DIR;
    std::string url = "http://127.0.0.1:" + std::to_string(port) + uri;
    // A profile of its own: browsers of other tests run at the same time keep theirs.
    std::string flags = "--headless --no-sandbox --disable-gpu --window-size=900,600 "
                        "--user-data-dir='" + out + "/profile_" + name + "' ";
    if (!JxtRunUnixCommandToEnd("cd '" + out + "' && chromium " + flags + "--screenshot=" + name +
                                    ".png '" + url + "' >/dev/null 2>&1",
                                error) ||
        !JxtRunUnixCommandToEnd("chromium " + flags + "--dump-dom '" + url + "' > '" + out + "/" +
                                    name + ".dom' 2>/dev/null",
                                error))
        return false;
    *dom = ShellReadFile(JxtWinPath(out) + "\\" + name + ".dom");
    return true;
}
