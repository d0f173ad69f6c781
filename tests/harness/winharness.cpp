// Window test helpers.
#include "winharness.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace winharness {

// Gives window tests a message pump, throwaway windows, a log of messages and tables to compare it
// with. A MessageSpy subclasses an existing window and a HostWindow is a top-level window of its
// own; both write to a MessageLog as messages arrive, before anything handles them. The log
// filters out noise, and SameSequence or SameSequenceOf then walks it against an Expect table that
// ends with a row whose message is 0. Sent messages are logged at once, but posted ones need
// PumpMessages or PumpUntil to run first.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Returns true as soon as done holds, and asks it once more when the time is up. An empty done
// means pumping for the whole of ms and then returning true. The unsigned subtraction stays right
// when the tick count wraps.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        if (done && done()) return true;
        if (GetTickCount() - start >= ms) return done ? done() : true;
        // Sleeps until input comes, but for 10 ms at most, so a condition that changes without a
        // message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

namespace {

HWND WindowOfClass(const char* className, WNDPROC proc, const char* title, DWORD style, int cx,
                   int cy, HWND parent) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    // The result is not looked at because registering fails when a test asks for the same class
    // again. The window is then made from the class as first registered, with the procedure given
    // at that time.
    RegisterClassA(&wc);
    return CreateWindowA(className, title, style, 0, 0, cx, cy, parent, nullptr, wc.hInstance,
                         nullptr);
}

} // namespace

HWND MessageWindow(const char* className, WNDPROC proc) {
    // A child of HWND_MESSAGE is never shown and gets no broadcasts; it just takes messages sent
    // or posted to it.
    return WindowOfClass(className, proc, "", 0, 0, 0, HWND_MESSAGE);
}

HWND ClassWindow(const char* className, WNDPROC proc, DWORD style, int cx, int cy,
                 const char* title) {
    return WindowOfClass(className, proc, title, style, cx, cy, nullptr);
}

// ----- message sequences

namespace {

// Messages that come at any time, or only report where the pointer is.
bool Noise(UINT message) {
    switch (message) {
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_TIMER:
    case WM_GETICON:
    case WM_ENTERIDLE:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_SYNCPAINT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETOBJECT:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_DEVICECHANGE:
    case WM_DISPLAYCHANGE:
        return true;
    default:
        // The WM_CTLCOLOR messages have consecutive numbers from the message box to the static
        // control, so one range covers them.
        return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    }
}

// The message must always agree and the tag does unless AnyTag is set. The parameters count only
// when their flags ask for them, so a 0 in a row without WParam or LParam accepts any value.
bool Matches(const Expect& e, const Message& m) {
    if (e.message != m.message) return false;
    if (!(e.flags & AnyTag) && e.tag != m.tag) return false;
    if ((e.flags & WParam) && e.wParam != m.wParam) return false;
    if ((e.flags & LParam) && e.lParam != m.lParam) return false;
    return true;
}

std::string Describe(const Message& m) {
    char text[160];
    snprintf(text, sizeof(text), "[%d] %s wParam %#lx lParam %#lx", m.tag,
             MessageName(m.message).c_str(), static_cast<unsigned long>(m.wParam),
             static_cast<unsigned long>(m.lParam));
    return text;
}

std::string Describe(const Expect& e) {
    std::string s = "[" + (e.flags & AnyTag ? std::string("*") : std::to_string(e.tag)) + "] " +
                    MessageName(e.message);
    char part[64];
    if (e.flags & WParam) {
        snprintf(part, sizeof(part), " wParam %#lx", static_cast<unsigned long>(e.wParam));
        s += part;
    }
    if (e.flags & LParam) {
        snprintf(part, sizeof(part), " lParam %#lx", static_cast<unsigned long>(e.lParam));
        s += part;
    }
    if (e.flags & Optional) s += " (optional)";
    return s;
}

// Walks the table once, with i at the next message not yet matched. A row that matches uses up
// that message, an optional row that doesn't is skipped, and any other stops the walk. There is no
// going back: an optional row takes a matching message even if a later required row needs it.
testing::AssertionResult Compare(const std::vector<Message>& seen, const Expect* expected) {
    size_t i = 0;
    const Expect* e = expected;
    for (; e->message; ++e) {
        if (i < seen.size() && Matches(*e, seen[i])) {
            i++;
            continue;
        }
        if (e->flags & Optional) continue;
        break;
    }
    // Both sides must be used up. Messages left over after the last row fail too, and the report
    // then marks the first of them while no table row is marked.
    if (!e->message && i == seen.size()) return testing::AssertionSuccess();
    std::ostringstream out;
    out << "the sequence differs at row " << (e - expected) << " (message " << i << ")\n"
        << "expected:\n";
    for (const Expect* x = expected; x->message; ++x)
        out << (x == e ? " >" : "  ") << Describe(*x) << "\n";
    out << "seen:\n";
    for (size_t k = 0; k < seen.size(); k++)
        out << (k == i ? " >" : "  ") << Describe(seen[k]) << "\n";
    return testing::AssertionFailure() << out.str();
}

} // namespace

void MessageLog::add(int tag, UINT message, WPARAM wParam, LPARAM lParam) {
    // An accept function replaces the noise filter altogether, so it can let WM_PAINT in, and all_
    // has no effect while it is set.
    if (accept ? !accept(message) : (!all_ && Noise(message))) return;
    messages_.push_back({tag, message, wParam, lParam});
}

std::vector<Message> MessageLog::only(UINT message) const {
    std::vector<Message> out;
    for (const Message& m : messages_)
        if (m.message == message) out.push_back(m);
    return out;
}

testing::AssertionResult SameSequence(const MessageLog& log, const Expect* expected) {
    return Compare(log.messages(), expected);
}

// Keeps the messages whose number occurs somewhere in the table and compares those, so others in
// between don't matter. With a table of WM_COMMAND alone, a log of WM_SETTEXT and WM_COMMAND
// shrinks to one message and matches.
testing::AssertionResult SameSequenceOf(const MessageLog& log, const Expect* expected) {
    std::vector<Message> part;
    for (const Message& m : log.messages())
        for (const Expect* e = expected; e->message; ++e)
            if (e->message == m.message) {
                part.push_back(m);
                // A number may stand in several rows; without the break its message would be added
                // once for each.
                break;
            }
    return Compare(part, expected);
}

std::string MessageName(UINT message) {
#define WINHARNESS_NAME(m)                                                                         \
    { m, #m }
    static const std::map<UINT, const char*> names = {
        WINHARNESS_NAME(WM_CREATE),
        WINHARNESS_NAME(WM_DESTROY),
        WINHARNESS_NAME(WM_MOVE),
        WINHARNESS_NAME(WM_SIZE),
        WINHARNESS_NAME(WM_ACTIVATE),
        WINHARNESS_NAME(WM_SETFOCUS),
        WINHARNESS_NAME(WM_KILLFOCUS),
        WINHARNESS_NAME(WM_ENABLE),
        WINHARNESS_NAME(WM_SETTEXT),
        WINHARNESS_NAME(WM_PAINT),
        WINHARNESS_NAME(WM_CLOSE),
        WINHARNESS_NAME(WM_ERASEBKGND),
        WINHARNESS_NAME(WM_SHOWWINDOW),
        WINHARNESS_NAME(WM_SETCURSOR),
        WINHARNESS_NAME(WM_MOUSEACTIVATE),
        WINHARNESS_NAME(WM_WINDOWPOSCHANGING),
        WINHARNESS_NAME(WM_WINDOWPOSCHANGED),
        WINHARNESS_NAME(WM_NOTIFY),
        WINHARNESS_NAME(WM_NCCREATE),
        WINHARNESS_NAME(WM_NCDESTROY),
        WINHARNESS_NAME(WM_NCCALCSIZE),
        WINHARNESS_NAME(WM_KEYDOWN),
        WINHARNESS_NAME(WM_KEYUP),
        WINHARNESS_NAME(WM_CHAR),
        WINHARNESS_NAME(WM_INITDIALOG),
        WINHARNESS_NAME(WM_COMMAND),
        WINHARNESS_NAME(WM_TIMER),
        WINHARNESS_NAME(WM_HSCROLL),
        WINHARNESS_NAME(WM_VSCROLL),
        WINHARNESS_NAME(WM_DRAWITEM),
        WINHARNESS_NAME(WM_MEASUREITEM),
        WINHARNESS_NAME(WM_MOUSEMOVE),
        WINHARNESS_NAME(WM_LBUTTONDOWN),
        WINHARNESS_NAME(WM_LBUTTONUP),
        WINHARNESS_NAME(WM_LBUTTONDBLCLK),
        WINHARNESS_NAME(WM_RBUTTONDOWN),
        WINHARNESS_NAME(WM_RBUTTONUP),
        WINHARNESS_NAME(WM_CONTEXTMENU),
        WINHARNESS_NAME(WM_MOUSEWHEEL),
        WINHARNESS_NAME(WM_CAPTURECHANGED),
        WINHARNESS_NAME(WM_GETDLGCODE),
        WINHARNESS_NAME(WM_SETFONT),
        WINHARNESS_NAME(WM_PARENTNOTIFY),
        WINHARNESS_NAME(WM_CTLCOLORLISTBOX),
        WINHARNESS_NAME(WM_CTLCOLORSTATIC),
        WINHARNESS_NAME(WM_CTLCOLOREDIT),
        WINHARNESS_NAME(WM_CTLCOLORBTN),
        WINHARNESS_NAME(WM_STYLECHANGED),
    };
#undef WINHARNESS_NAME
    auto it = names.find(message);
    if (it != names.end()) return it->second;
    char text[32];
    // Private messages are shown by their distance from WM_USER, which is 1024: WM_USER + 9 reads
    // "WM_USER+9 (1033)".
    if (message >= WM_USER)
        snprintf(text, sizeof(text), "WM_USER+%u (%u)", message - WM_USER, message);
    else
        snprintf(text, sizeof(text), "message %#x", message);
    return text;
}

// ----- spies

namespace {
const char* const SpyProperty = "winharness.spy";
}

MessageSpy::MessageSpy(HWND window, MessageLog& log, int tag)
    : window_(window), log_(log), tag_(tag), previous_(nullptr) {
    if (!window_) return;
    // The property comes before the procedure, since Proc finds its spy through it and would
    // otherwise hand messages to DefWindowProcA. A window has one such property and so takes one
    // spy at a time.
    SetPropA(window_, SpyProperty, this);
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
}

MessageSpy::~MessageSpy() {
    if (!window_ || !IsWindow(window_)) return;
    // If something else has subclassed the window since, putting previous_ back would cut that
    // procedure out.
    if (GetWindowLongPtrA(window_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(Proc))
        SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    RemovePropA(window_, SpyProperty);
}

LRESULT CALLBACK MessageSpy::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* spy = static_cast<MessageSpy*>(GetPropA(hwnd, SpyProperty));
    if (!spy) return DefWindowProcA(hwnd, message, wParam, lParam);
    spy->log_.add(spy->tag_, message, wParam, lParam);
    // Copied out first, so that the spy is not touched again once the window's own procedure runs.
    WNDPROC previous = spy->previous_;
    if (message == WM_NCDESTROY) {
        // The window goes: give it its own procedure back before it sees its last message.
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropA(hwnd, SpyProperty);
        // Tells the destructor that there is nothing left to undo.
        spy->window_ = nullptr;
    }
    return CallWindowProcA(previous, hwnd, message, wParam, lParam);
}

// ----- the host window

namespace {
const char* const HostClass = "TARVO_TEST_HOST";
}

HostWindow::HostWindow(int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = HostClass;
        // Room for the HostWindow pointer, which Proc keeps at offset 0.
        wc.cbWndExtra = sizeof(LONG_PTR);
        // A failed registration leaves this false, and the next host tries again.
        registered = RegisterClassA(&wc) != 0;
    }
    hwnd_ = CreateWindowA(HostClass, "test host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 20, 20,
                          width, height, nullptr, nullptr, GetModuleHandleA(nullptr), this);
    if (hwnd_) {
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
        PumpMessages();
    }
    // Drops what creating and showing the window logged, so a test starts with an empty log.
    log_.clear();
}

HostWindow::~HostWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
    // Clears the thread's queue of leftovers that the next test would otherwise receive.
    PumpMessages();
}

LRESULT CALLBACK HostWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object arrives through the last argument of CreateWindowA. Messages sent before this one
    // find a null pointer and get the default handling, unlogged.
    if (message == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrA(hwnd, 0));
    if (self) {
        self->log_.add(0, message, wParam, lParam);
        LRESULT result = 0;
        // A hook that returns true ends the message here with its result: it is in the log, but
        // not in notifications_, and DefWindowProcA doesn't see it.
        if (self->hook && self->hook(message, wParam, lParam, &result)) return result;
        // The code of a WM_COMMAND is the high word of wParam, so MAKEWPARAM(7, 3) is recorded
        // with code 3; WM_NOTIFY carries its code in the header that lParam points to.
        if (message == WM_COMMAND)
            self->notifications_.push_back({message, wParam, lParam, HIWORD(wParam)});
        else if (message == WM_NOTIFY)
            self->notifications_.push_back(
                {message, wParam, lParam, reinterpret_cast<NMHDR*>(lParam)->code});
        // Clearing both links keeps later messages away from the object and its destructor from
        // destroying the window twice.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(hwnd, 0, 0);
            self->hwnd_ = nullptr;
        }
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace winharness
