// The debug window: a read-only text of every command message sent and received, formatted
// field by field, the debug switches and the lines of the network code, optionally copied into
// the file RT58_DEBUGFILE names. And the about box.
#include "shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cscodepage.h"
#include "cmdline.h"
#include "csmem.h"
#include "fapparse.h"
#include "prf.h"
#include "shellres.h"
#include "winutil.h"

// DebugWindow and its switches are cssettings.h's.

namespace {

FILE* DebugFile = nullptr; // GUI thread
WNDPROC DebugEditDefault = nullptr;
HFONT DebugFont = nullptr;
constexpr int DEBUG_TEXT_LIMIT = 100000; // characters the control holds
constexpr int DEBUG_TEXT_SLACK = 1000;   // kept free below the limit
constexpr int DEBUG_LINE_LIMIT = 2000;   // lines the control holds
constexpr int DEBUG_TRIM_BLOCK = 15000;  // the least the oldest text goes by
constexpr size_t DEBUG_BATCH_ROOM = 200000; // blocks waiting are joined up to this size

// The lines one message gave, collected off the GUI thread and handed over in one block.
struct DbgxLines {
    std::string text;
};

int DbgxCollect(void* user, FAPLineInfo*, const char* text, int length) {
    auto* lines = static_cast<DbgxLines*>(user);
    lines->text.append(text, static_cast<size_t>(length));
    lines->text.push_back('\n');
    return 0;
}

// Hands a block of lines (separated by '\n') to the GUI thread, which adds them and frees it.
void DbgxPost(const std::string& text) {
    if (!DebugWindow) return;
    auto* block = static_cast<char*>(CSGetMem(text.size() + 1));
    if (!block) return;
    memcpy(block, text.c_str(), text.size() + 1);
    if (!PostMessageA(MainWindow, UM_DEBUG_LINES, 0, reinterpret_cast<LPARAM>(block)))
        CSFreeMem(block);
}

LRESULT CALLBACK DebugEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR && (wParam == 'h' || wParam == 'm' || wParam == 10))
        DebugStatusLine(static_cast<int>(wParam));
    return CallWindowProcA(DebugEditDefault, window, message, wParam, lParam);
}

INT_PTR CALLBACK DebugDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        HWND edit = GetDlgItem(window, RES_DEBUG_EDIT);
        DebugEditDefault = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DebugEditProc)));
        if (!DebugFont) CreateDataFont(&DebugFont, &Profile.npfont, DialogFont);
        if (DebugFont) SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(DebugFont), FALSE);
        SendMessageA(edit, EM_LIMITTEXT, DEBUG_TEXT_LIMIT, 0);
        SetWindowTextA(window, "Debug");
        const char* name = getenv("RT58_DEBUGFILE");
        if (name && *name && (DebugFile = fopen(name, "w")) != nullptr) NetTraceMask = 0x92;
        return TRUE;
    }
    case WM_SIZE:
        SetWindowPos(GetDlgItem(window, RES_DEBUG_EDIT), nullptr, 0, 0, LOWORD(lParam),
                     HIWORD(lParam), SWP_NOACTIVATE | SWP_NOZORDER);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) PostMessageA(window, WM_CLOSE, 0, 0);
        return TRUE;
    case WM_CLOSE:
        DebugWindow = nullptr;
        if (DebugFile) fclose(DebugFile);
        DebugFile = nullptr;
        NetTraceMask = 0;
        DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        ModelessRemove(window);
        return TRUE;
    default:
        (void)lParam;
        return FALSE;
    }
}

LRESULT DbgxSend(HWND edit, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    return SendMessageA(edit, message, wParam, lParam);
}

// The character where the line holding the character at starts, or the end of the line: the
// oldest text goes in whole lines.
int DbgxLineStartAtOrAfter(HWND edit, int at, int length) {
    if (at >= length) return length;
    int line = static_cast<int>(DbgxSend(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(at)));
    int start = static_cast<int>(DbgxSend(edit, EM_LINEINDEX, static_cast<WPARAM>(line)));
    if (start >= at) return start;
    int next = static_cast<int>(DbgxSend(edit, EM_LINEINDEX, static_cast<WPARAM>(line + 1)));
    return next < 0 ? length : next;
}

// Appends lines (each ending in '\n') to the window at once: one replacement at the end of the
// text, after the oldest lines went in one block when the text would pass 2000 lines or come
// near the control's limit. A replacement makes the control lay out its text again, so it is
// done once for a batch, never once per line.
void DbgxAppendBatch(const std::string& lines) {
    if (lines.empty()) return;
    if (DebugFile) fputs(lines.c_str(), DebugFile);
    std::string text;
    text.reserve(lines.size() + lines.size() / 16);
    int added = 0;
    for (char c : lines) {
        if (c == '\n') {
            text += "\r\n";
            ++added;
        } else {
            text.push_back(c);
        }
    }
    // A batch longer than the control holds keeps its newest lines.
    constexpr size_t room = DEBUG_TEXT_LIMIT - DEBUG_TEXT_SLACK;
    if (text.size() > room) {
        size_t from = text.find("\r\n", text.size() - room);
        text.erase(0, from == std::string::npos ? text.size() : from + 2);
    }
    HWND edit = GetDlgItem(DebugWindow, RES_DEBUG_EDIT);
    int length = GetWindowTextLengthA(edit);
    int held = length ? static_cast<int>(DbgxSend(edit, EM_GETLINECOUNT, 0)) - 1 : 0;
    int over = length + static_cast<int>(text.size()) - static_cast<int>(room);
    if (held + added > DEBUG_LINE_LIMIT || over > 0) {
        int cut = over > DEBUG_TRIM_BLOCK ? over : DEBUG_TRIM_BLOCK;
        int lines = held + added - DEBUG_LINE_LIMIT;
        if (lines > 0) {
            int start = static_cast<int>(DbgxSend(edit, EM_LINEINDEX, static_cast<WPARAM>(lines)));
            if (start < 0) start = length;
            if (start > cut) cut = start;
        }
        cut = DbgxLineStartAtOrAfter(edit, cut, length);
        DbgxSend(edit, EM_SETSEL, 0, cut);
        DbgxSend(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        length = GetWindowTextLengthA(edit);
    }
    DbgxSend(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
    DbgxSend(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

} // namespace

void ShowDebugWindow() {
    if (DebugWindow) {
        SetFocus(DebugWindow);
        return;
    }
    HWND window =
        CreateDialogParamA(GetModuleHandleA(nullptr), "DLG_DEBUG", nullptr, DebugDlgProc, 0);
    if (!window) {
        ShowLastError("WinLoadDlg failed");
        return;
    }
    DebugWindow = window;
    ModelessAdd(window, 1, nullptr, nullptr);
    int cx = GetSystemMetrics(SM_CXSCREEN) / 2, cy = GetSystemMetrics(SM_CYSCREEN) / 2;
    SetWindowPos(window, nullptr, 0, 0, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    DebugAddLine("Debugging Started");
    DebugStatusLine(0);
}

void DebugAddLine(const char* text) {
    if (!DebugWindow) return;
    if (GetCurrentThreadId() != GuiThreadId) {
        DbgxPost(std::string(text) + "\n");
        return;
    }
    DbgxAppendBatch(std::string(text) + "\n");
}

// The GUI side of UM_DEBUG_LINES: the block and the blocks posted behind it are added in one
// batch, then freed.
void DebugTakeLines(char* block) {
    std::string batch = block;
    CSFreeMem(block);
    MSG m;
    // Posted messages only: nothing sent to this thread runs in between.
    while (batch.size() < DEBUG_BATCH_ROOM && MainWindow &&
           PeekMessageA(&m, MainWindow, UM_DEBUG_LINES, UM_DEBUG_LINES,
                        PM_REMOVE | PM_QS_POSTMESSAGE)) {
        auto* more = reinterpret_cast<char*>(m.lParam);
        if (!more) continue;
        batch += more;
        CSFreeMem(more);
    }
    if (DebugWindow) DbgxAppendBatch(batch);
}

void DebugStatusLine(int c) {
    if (c == 'h') DebugHttp = !DebugHttp;
    if (c == 'm') DebugMessages = !DebugMessages;
    char text[MAX_PATH + 60];
    const char* file = getenv("RT58_DEBUGFILE");
    snprintf(text, sizeof(text), "Debug Msgs(%s] HTTP[%s] File[%s]", DebugMessages ? "yes" : "no",
             DebugHttp ? "yes" : "no", DebugFile && file ? file : "");
    DebugAddLine(text);
}

void DebugShowMessage(Location* location, int sent, const JXMD* md, const void* data,
                      int32_t length) {
    if (!DebugWindow) return;
    // The lines are formatted under lock 5 (one message's lines stay together) and handed to
    // the GUI thread by a posted message: nothing here waits for the GUI thread under the lock.
    DbgxLines lines;
    char header[160];
    if (location)
        snprintf(header, sizeof(header), "********** %c %s %s **********", sent ? '>' : '<',
                 location->locationName, location->qmName);
    else
        snprintf(header, sizeof(header), "********** %c <Unknown> **********", sent ? '>' : '<');
    CSLock(CS_LOCK_REPLIES);
    lines.text = header;
    lines.text.push_back('\n');
    FAPLineInfo info = {};
    info.options = 0xA0201;
    if (md) {
        memcpy(info.state.formatName, md->Format, sizeof(info.state.formatName));
        info.state.encoding = md->Encoding & 3;
        info.state.ebcdic = CSIsEbcdicCcsid(md->CodedCharSetId) ? 1 : 0;
    }
    int32_t remaining = length;
    auto* cursor = static_cast<const uint8_t*>(data);
    if (cursor && remaining > 0)
        FAPFormatData(&FAPMessageStart, nullptr, DbgxCollect, &lines, &info, &remaining, &cursor);
    CSUnlock(CS_LOCK_REPLIES);
    if (GetCurrentThreadId() == GuiThreadId)
        DbgxAppendBatch(lines.text);
    else
        DbgxPost(lines.text);
}

namespace {

INT_PTR CALLBACK AboutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        IconBoxMessage(window, message, wParam);
        char text[80];
        snprintf(text, sizeof(text), "%s (%s)", TARVO_VERSION, __DATE__);
        SetDlgItemTextA(window, RES_ABOUT_VERSION, text);
        SetFocus(GetDlgItem(window, RES_ICON_BUTTON));
        return FALSE;
    }
    return IconBoxMessage(window, message, wParam);
}

} // namespace

INT_PTR IconBoxMessage(HWND window, UINT message, WPARAM wParam) {
    static HICON icon = nullptr; // loaded once, kept for later boxes
    switch (message) {
    case WM_INITDIALOG:
        if (!icon) icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(RES_ICON_MAIN));
        SendDlgItemMessageA(window, RES_ICON_BUTTON, BM_SETIMAGE, IMAGE_ICON,
                            reinterpret_cast<LPARAM>(icon));
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == RES_ICON_BUTTON || LOWORD(wParam) == IDCANCEL ||
            LOWORD(wParam) == IDOK)
            EndDialog(window, 0);
        return TRUE;
    case WM_CLOSE:
        EndDialog(window, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

void ShowAboutDialog(HWND owner) {
    if (DialogBoxParamA(GetModuleHandleA(nullptr), "DLG_ABOUT", owner, AboutDlgProc, 0) != 0)
        ShowLastError("DialogBox failed");
}
