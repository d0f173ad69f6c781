// Helpers for dynamic dialog window tests: a host window whose routed messages reach the
// engine, and lookups of the windows and rectangles a dialog made.
#pragma once

#include "dyndlg.h"
#include "winharness.h"

#include <string>

namespace ddtest {

// A dynamic dialog built on a test host window; the host hands the engine its messages.
class Dialog {
  public:
    explicit Dialog(DDFieldDef* table, int width = 640, int height = 480);
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    int code() const { return code_; }
    DDInstance* inst() const { return inst_; }
    HWND host() const { return host_.hwnd(); }
    winharness::HostWindow& hostWindow() { return host_; }
    HWND field(int id) const { return DDGetFieldWindow(inst_, id); }
    // Resizes the host so that its client area has the size, and pumps.
    void resizeClient(int width, int height);

  private:
    winharness::HostWindow host_;
    DDInstance* inst_ = nullptr;
    int code_ = 0;
};

// A window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hwnd);
// A window's rectangle in the host's client coordinates.
RECT RectIn(HWND hwnd, HWND ancestor);
std::string ClassOf(HWND hwnd);
std::string TextOf(HWND hwnd);
bool Shown(HWND hwnd); // visible, with every ancestor
// Follows the focus as this thread's windows receive it, whether or not another process holds
// the desktop's activation, which parallel window tests take from one another.
class FocusWatch {
  public:
    FocusWatch();
    ~FocusWatch();
    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;
    static HWND Focused(); // the window last given the focus, or GetFocus() without a watch
};

// Sends the key to the focused window, as the keyboard would (down, char, up); pumps nothing.
void PressKey(WPARAM key, bool shift = false);
// Counts the windows below the window.
int CountDescendants(HWND hwnd);
// The size of a text in the window's device context with the font (null: the system font).
SIZE TextSize(HWND hwnd, const char* text, HFONT font = nullptr);
// Clicks the window at a point of its client area.
void Click(HWND hwnd, int x, int y);

} // namespace ddtest
