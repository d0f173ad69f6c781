// The talk window of a location: short text lines exchanged with the copy of the program that
// reads the location's server queue. What the operator sends goes as a talk line through the
// location's put thread; a line that arrives opens the sending location's window (or finds it),
// is appended to the transcript, which keeps its last 64 KB, and alerts the operator unless
// "Alert" is off. One window per location; GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "accesshooks.h"
#include "cs.h"
#include "csprofile.h"
#include "cstrace.h"
#include "dlghooks.h"
#include "location.h"
#include "lookup.h"
#include "msgcore.h"
#include "msgtools.h"
#include "msgwin.h"
#include "putreq.h"
#include "talkline.h"
#include "winutil.h"

namespace {

enum : int {
    TALK_ALERT = 154,
    TALK_TRANSCRIPT = 123,
    TALK_ENTRY = 124,
    TALK_SEND = IDOK,
    TALK_CLEAR = 153,
    TALK_CANCEL = IDCANCEL,
};

Location* TlkxLocation(HWND window) {
    return MsgwListedLocation(reinterpret_cast<void*>(GetWindowLongPtrA(window, GWLP_USERDATA)));
}

const char* TlkxName(const Location* l) {
    return l->locationName[0] ? l->locationName : l->qmName;
}

// Appends a line to the transcript; the oldest lines go when it would grow beyond its bound.
void TlkxAppend(HWND window, const char* prefix, const char* text) {
    HWND transcript = GetDlgItem(window, TALK_TRANSCRIPT);
    if (!transcript) return;
    std::string line = std::string(prefix) + text + "\r\n";
    int length = GetWindowTextLengthA(transcript);
    size_t cut = 0;
    if (static_cast<size_t>(length) + line.size() > TALK_TRANSCRIPT_LIMIT) {
        std::string all(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(transcript, &all[0], length + 1);
        cut = MsgTranscriptCut(all.data(), static_cast<size_t>(length), line.size(),
                               TALK_TRANSCRIPT_LIMIT);
    }
    if (cut) {
        SendMessageA(transcript, EM_SETSEL, 0, static_cast<LPARAM>(cut));
        SendMessageA(transcript, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
        length -= static_cast<int>(cut);
    }
    if (line.size() > TALK_TRANSCRIPT_LIMIT) line.erase(0, line.size() - TALK_TRANSCRIPT_LIMIT);
    SendMessageA(transcript, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
    SendMessageA(transcript, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
}

// The window's controls laid out in its client area: "Alert" across the top, the transcript,
// the two-line entry and a row of three buttons.
void TalkLayout(HWND window, int width, int height, bool fromWindow) {
    if (fromWindow) {
        RECT r;
        GetClientRect(window, &r);
        width = r.right;
        height = r.bottom;
    }
    int cw = 0, ch = 0;
    GetWindowCharSize(window, &cw, &ch);
    if (ch <= 0) ch = 16;
    int margin = cw > 0 ? cw : 6;
    static int buttonWidth = 0; // " Cancel " in the dialog font, measured once
    if (!buttonWidth) {
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)));
        buttonWidth = GetTextWidth(-1, " Cancel ", dc);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
    }
    int inner = width - 2 * margin;
    if (inner < 0) inner = 0;
    int buttonHeight = ch * 3 / 2 + 4;
    int entryHeight = 2 * ch + 8;
    int top = margin / 2, alertHeight = ch + 4;
    int buttonsTop = height - margin / 2 - buttonHeight;
    int entryTop = buttonsTop - margin / 2 - entryHeight;
    int transcriptTop = top + alertHeight + margin / 2;
    int transcriptHeight = entryTop - margin / 2 - transcriptTop;
    if (transcriptHeight < 0) transcriptHeight = 0;
    WindowBox buttons[3];
    for (WindowBox& b : buttons)
        b = {0, buttonsTop, buttonWidth, buttonHeight};
    if (3 * buttonWidth <= inner) {
        buttons[0].x = 0;
        buttons[2].x = inner - buttonWidth;
        buttons[1].x = (inner - buttonWidth) / 2;
    } else {
        DistributeButtons(inner, 3, buttons);
    }
    HDWP moves = BeginDeferWindowPos(6);
    auto place = [&](int id, int x, int y, int cx, int cy) {
        if (HWND w = GetDlgItem(window, id))
            moves = DeferWindowPos(moves, w, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    place(TALK_ALERT, margin, top, inner, alertHeight);
    place(TALK_TRANSCRIPT, margin, transcriptTop, inner, transcriptHeight);
    place(TALK_ENTRY, margin, entryTop, inner, entryHeight);
    const int ids[3] = {TALK_SEND, TALK_CLEAR, TALK_CANCEL};
    for (int i = 0; i < 3; ++i)
        place(ids[i], margin + buttons[i].x, buttons[i].y, buttons[i].cx, buttons[i].cy);
    if (moves) EndDeferWindowPos(moves);
}

void TlkxInit(HWND window, Location* l) {
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(l));
    char title[100];
    snprintf(title, sizeof(title), "Talk : %s", TlkxName(l));
    SetWindowTextA(window, title);
    CheckDlgButton(window, TALK_ALERT, (l->options & LO_TALK_ALERT) ? BST_UNCHECKED : BST_CHECKED);
    // Room for the kept transcript and one more line beyond it.
    SendDlgItemMessageA(window, TALK_TRANSCRIPT, EM_SETLIMITTEXT, TALK_TRANSCRIPT_LIMIT * 2, 0);
    SendDlgItemMessageA(window, TALK_ENTRY, EM_SETLIMITTEXT, TALK_TEXT_LIMIT, 0);
}

void TlkxSend(HWND window) {
    Location* l = TlkxLocation(window);
    char text[CHECK_FIELD_BUFFER];
    if (!l || !CheckMandatoryField(text, window)) return;
    text[TALK_TEXT_LIMIT] = '\0';
    TlkxAppend(window, ">> : ", text);
    auto* line = static_cast<char*>(CSGetMem(TALK_LINE_SIZE));
    if (!line) {
        ShowLastError("Storage allocation failed");
        return;
    }
    int32_t length = TalkLineBuild(text, line);
    uint8_t messageId[24] = {};
    int rc = QueuePutRequest(nullptr, nullptr, l, PRQ_OWN_QUEUES | PRQ_BLANK_FORMAT, messageId,
                             line, length);
    if (rc) {
        char box[300];
        snprintf(box, sizeof(box), "Error putting to '%s/%s' RC(%ld) %s", l->qmName,
                 l->monitorQueue, static_cast<long>(rc), GetReasonText(rc));
        MessageBoxA(window, box, "TARVO - Operational error", MB_OK | MB_ICONWARNING);
        CSFreeMem(line);
        return;
    }
    ResetEditField(TALK_ENTRY, window);
    SendDlgItemMessageA(window, TALK_ENTRY, EM_SETLIMITTEXT, TALK_TEXT_LIMIT, 0);
    SetFocus(GetDlgItem(window, TALK_ENTRY));
}

// A line arrived: appended, the operator alerted, the window shown without being activated and
// brought to the foreground for a moment, the foreground then handed back to the window that
// had it, so that the operator's typing goes on where it was.
void TlkxReceived(HWND window, const char* text) {
    TlkxAppend(window, "<< : ", text);
    Location* l = TlkxLocation(window);
    if (l && !(l->options & LO_TALK_ALERT)) {
        if (CSTraceOn) CSTrace(1, "Talk alert for %s\n", TlkxName(l));
        PlayAlertSound(Profile.wsnd, false, false);
    }
    HWND had = GetForegroundWindow();
    if (IsIconic(window) || !IsWindowVisible(window)) ShowWindow(window, SW_SHOWNOACTIVATE);
    if (had == window) return;
    SetForegroundWindow(window);
    if (had && IsWindow(had)) SetForegroundWindow(had);
}

void TlkxForget(HWND window) {
    auto* l = reinterpret_cast<Location*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (MsgwListedLocation(l) && l->talkWindow == window) l->talkWindow = nullptr;
}

void TlkxCommand(HWND window, int id, int code) {
    switch (id) {
    case TALK_SEND:
        TlkxSend(window);
        break;
    case TALK_CLEAR:
        SetDlgItemTextA(window, TALK_TRANSCRIPT, "");
        SetFocus(GetDlgItem(window, TALK_ENTRY));
        break;
    case TALK_ALERT:
        if (code == BN_CLICKED)
            if (Location* l = TlkxLocation(window)) {
                if (IsDlgButtonChecked(window, TALK_ALERT) == BST_CHECKED)
                    l->options &= ~static_cast<uint32_t>(LO_TALK_ALERT);
                else
                    l->options |= LO_TALK_ALERT;
            }
        break;
    case TALK_CANCEL:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

INT_PTR CALLBACK TalkDlgProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_INITDIALOG:
        TlkxInit(window, reinterpret_cast<Location*>(lp));
        return FALSE;
    case UM_INITDLG:
        PositionAtCursor(0, 0, window);
        TalkLayout(window, 0, 0, true);
        SetFocus(GetDlgItem(window, TALK_ENTRY));
        ShowWindow(window, SW_SHOW);
        return TRUE;
    case WM_SIZE:
        TalkLayout(window, LOWORD(lp), HIWORD(lp), false);
        return TRUE;
    case WM_COMMAND:
        TlkxCommand(window, LOWORD(wp), HIWORD(wp));
        return TRUE;
    case UM_TALK_TEXT:
        TlkxReceived(window, reinterpret_cast<const char*>(lp));
        return TRUE;
    case WM_CLOSE:
        TlkxForget(window);
        DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        TlkxForget(window);
        DialogShell.modelessRemove(window);
        return TRUE;
    default:
        return FALSE;
    }
}

HWND ShowTalkWindow(Location* location) {
    Location* l = MsgwListedLocation(location);
    if (!l) return nullptr;
    if (l->talkWindow && IsWindow(l->talkWindow)) {
        ShowWindow(l->talkWindow, SW_RESTORE);
        SetForegroundWindow(l->talkWindow);
        return l->talkWindow;
    }
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), "DLG_TALKDLG", nullptr,
                                     TalkDlgProc, reinterpret_cast<LPARAM>(l));
    if (!window) {
        ShowLastError("WinLoadDlg failed");
        return nullptr;
    }
    l->talkWindow = window;
    DialogShell.modelessAdd(window, 1, l, nullptr);
    SendMessageA(window, UM_INITDLG, 0, 0);
    return window;
}

void TalkLineReceived(void* posted) {
    auto* block = static_cast<TalkReceivedBlock*>(posted);
    if (!block) return;
    // The location is used only once it is found among the locations.
    Location* l = MsgwListedLocation(block->location);
    HWND window = l ? l->talkWindow : nullptr;
    if (l && (!window || !IsWindow(window))) window = ShowTalkWindow(l);
    block->text[TALK_TEXT_LIMIT] = '\0';
    if (window)
        SendMessageA(window, UM_TALK_TEXT, block->length, reinterpret_cast<LPARAM>(block->text));
    CSFreeMem(block);
}
