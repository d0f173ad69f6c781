// Helpers for window tests: a visible host window to put controls in, and message pumping.
#pragma once

#include <windows.h>
#include <functional>
#include <vector>

namespace winharness {

// Processes every message waiting for this thread's windows.
void PumpMessages();
// Pumps messages for about ms milliseconds, or until done() answers true.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 2000);

// A top-level window that hosts the controls under test and records the notifications
// (WM_COMMAND and WM_NOTIFY) its children send.
class HostWindow {
public:
    HostWindow(int width = 640, int height = 480);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }

    struct Notification {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        UINT code; // WM_NOTIFY code, or HIWORD(wParam) for WM_COMMAND
    };
    const std::vector<Notification>& notifications() const { return notifications_; }
    void clearNotifications() { notifications_.clear(); }

    // Messages the host does not handle itself go to this hook first when set.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    HWND hwnd_ = nullptr;
    std::vector<Notification> notifications_;
};

} // namespace winharness
