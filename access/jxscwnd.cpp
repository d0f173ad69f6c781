// The script-command window of one location: a command box with its history, a text pane with
// the commands and the queue manager's answers, a Submit button and a status line. Every
// change of the pane and of the command entries is made on the GUI thread: the reply reader
// only posts each answer to the window.
#include "jxscwin.h"

#include <commdlg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>

#include "cfgdeps.h"
#include "cfgfile.h"
#include "cs.h"
#include "cssettings.h"
#include "jxsc.h"
#include "location.h"
#include "lookup.h"
#include "pcfcmd.h"
#include "pcfdlg.h"
#include "pcfreply.h"
#include "pcftables.h"
#include "prf.h"
#include "putreq.h"
#include "roaddeps.h"
#include "shell.h"
#include "tbctl.h"
#include "winutil.h"

namespace {

constexpr int SCW_ID_SUBMIT = IDOK;
constexpr UINT_PTR SCW_TIMER = 1; // looks for commands whose answer has stopped
// The options of the window's menu and toolbar, as the object dialogs number them.
constexpr int SCW_SHOW_BUTTONS = 501;
constexpr int SCW_SHOW_TOOLBAR = 754;
constexpr int SCW_DEFAULT_WIDTH = 720, SCW_DEFAULT_HEIGHT = 460;
constexpr int SCW_BUTTONS_PICTURE = 501; // the program's bitmaps
constexpr int SCW_TOOLBAR_PICTURE = 538;

// Levels of the status line.
enum ScwStatusFlags : uint32_t {
    SCW_INFO = 1,
    SCW_DONE = 2,
    SCW_ERROR = 5,
    SCW_WARNING = 6,
    SCW_FILE_ERROR = 0x21,
};

struct ScwEntry {
    uint16_t sequence;
    uint32_t flags;
    std::string outputFile; // empty: the answers go to the pane only
    FILE* file;
    std::string text;
    int32_t lastAnswer; // LocationClock time it was sent or its last answer came
};

struct ScwWindow {
    DialogWords dialog; // the window's record among the open dialogs
    Location* location;
    DialogAction* action; // the Submit action
    HWND combo, submit, pane, status;
    HWND toolbar = nullptr;
    HMENU options = nullptr;            // the "Options" menu
    DialogSettings* settings = nullptr; // the kind's settings of the location: placement, panes
    bool showButtons = true, showToolbar = true;
    HFONT font;
    int charWidth, lineHeight;
    std::vector<std::string> lines;
    std::vector<uint16_t> marks; // 1 an echoed command, 0 answer text
    int found = -1;
    std::string search;
    std::list<ScwEntry> entries; // oldest first
    uint16_t sequence = 0;
    uint16_t highestSeen = 0;
    PendingRequest* request = nullptr; // created with the first command
    // Commands ended because their answer stopped: what still comes for them is dropped.
    std::vector<uint16_t> expired;
};

// What the reply reader hands to the window for one reply.
struct ScwReplyPost {
    uint16_t sequence;
    int32_t last;
    int32_t error;
    char status[PENDING_TEXT];
    int32_t textLength;
    char text[1];
};

ScwWindow* ScwFrom(HWND window) {
    return reinterpret_cast<ScwWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void ScwStatus(ScwWindow* w, const char* text, uint32_t) {
    SetWindowTextA(w->status, text);
}

bool ScwXrs(const ScwWindow* w) {
    return w->location && (w->location->options & LO_XRS);
}

// ---------------------------------------------------------------------------------------------
// The pane

void ScwPaneAppend(ScwWindow* w, const std::string& line, uint16_t mark) {
    std::string text = (w->lines.empty() ? "" : "\r\n") + line;
    w->lines.push_back(line);
    w->marks.push_back(mark);
    auto end = static_cast<WPARAM>(GetWindowTextLengthA(w->pane));
    SendMessageA(w->pane, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageA(w->pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

void ScwPaneClear(ScwWindow* w) {
    w->lines.clear();
    w->marks.clear();
    w->found = -1;
    SetWindowTextA(w->pane, "");
}

int ScwPaneVisible(ScwWindow* w) {
    RECT r;
    GetClientRect(w->pane, &r);
    int visible = (r.bottom - r.top) / (w->lineHeight > 0 ? w->lineHeight : 1);
    return visible > 0 ? visible : 1;
}

void ScwPaneShowLine(ScwWindow* w, int top) {
    auto first = static_cast<int>(SendMessageA(w->pane, EM_GETFIRSTVISIBLELINE, 0, 0));
    SendMessageA(w->pane, EM_LINESCROLL, 0, top - first);
}

int ScwPaneWidth(ScwWindow* w) {
    // The edit's formatting rectangle, inside its margins: a line as wide as the whole client
    // area scrolls the pane sideways, which hides the first characters of every line.
    RECT r;
    SendMessageA(w->pane, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    int width = (r.right - r.left) / (w->charWidth > 0 ? w->charWidth : 1);
    return width > 10 ? width : 10;
}

void ScwSearch(ScwWindow* w, const std::string& text) {
    w->search = text.substr(0, SCRIPT_SEARCH_TEXT);
    if (w->search.empty()) ScwStatus(w, "Search text removed", SCW_DONE);
    int top = static_cast<int>(SendMessageA(w->pane, EM_GETFIRSTVISIBLELINE, 0, 0));
    int visible = ScwPaneVisible(w);
    bool wrapped = false;
    int hit = ScriptSearchLines(w->lines, w->search, w->found, top, visible, &wrapped);
    if (hit < 0) {
        ScwStatus(w, "String not found", SCW_WARNING);
        return;
    }
    if (wrapped) ScwStatus(w, "Wrapped", SCW_WARNING);
    w->found = hit;
    int newTop = hit - visible / 2;
    ScwPaneShowLine(w, newTop > 0 ? newTop : 0);
    auto start = SendMessageA(w->pane, EM_LINEINDEX, static_cast<WPARAM>(hit), 0);
    auto length = SendMessageA(w->pane, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    SendMessageA(w->pane, EM_SETSEL, static_cast<WPARAM>(start), start + length);
}

// ---------------------------------------------------------------------------------------------
// Output files

void ScwClose(ScwEntry* e) {
    if (e->file) fclose(e->file);
    e->file = nullptr;
}

// Gives the entry its open output file: a file another entry of the same name holds open is
// taken over (that entry goes when it is finished with), so a file command truncates its output
// file once.
void ScwOpenOutput(ScwWindow* w, ScwEntry* entry) {
    for (auto it = w->entries.begin(); it != w->entries.end(); ++it) {
        if (&*it == entry || !it->file || it->outputFile != entry->outputFile) continue;
        entry->file = it->file;
        it->file = nullptr;
        if (it->flags & (SCE_COMPLETE | SCE_ECHO_ONLY)) w->entries.erase(it);
        return;
    }
    entry->file = fopen(entry->outputFile.c_str(), (entry->flags & SCE_APPEND) ? "a" : "w");
    if (!entry->file) {
        char text[400];
        int error = errno;
        snprintf(text, sizeof(text), "Can not open output file '%s' RC(%d) %s",
                 entry->outputFile.c_str(), error, strerror(error));
        ScwStatus(w, text, SCW_FILE_ERROR);
        entry->outputFile.clear(); // the answers stay in the pane
    }
}

// ---------------------------------------------------------------------------------------------
// Replies (GUI thread)

// Echoes every entry up to the sequence number that is not yet in the pane (and into its output
// file); returns the entry of that sequence number, or null.
ScwEntry* ScwEcho(ScwWindow* w, uint16_t sequence) {
    for (ScwEntry& e : w->entries) {
        if (static_cast<int16_t>(e.sequence - sequence) > 0) break;
        e.flags |= SCE_REPLIED;
        if (!(e.flags & SCE_ECHOED)) {
            e.flags |= SCE_ECHOED;
            ScwPaneAppend(w, e.text, 1);
            if (!e.outputFile.empty()) {
                if (!e.file) ScwOpenOutput(w, &e);
                if (e.file) fprintf(e.file, "\n%s\n", e.text.c_str());
            }
        }
        if (e.sequence == sequence) return &e;
    }
    return nullptr;
}

// Appends answer text to the pane, and to the command's output file when it has one open.
void ScwAnswer(ScwWindow* w, ScwEntry* command, std::string answer) {
    ScriptCompressBlanks(&answer);
    for (const std::string& line : ScriptBreakLines(answer, ScwPaneWidth(w))) {
        ScwPaneAppend(w, line, 0);
        if (command && command->file) fprintf(command->file, "%s\n", line.c_str());
    }
}

// Hands the window's request back, so that nothing more reaches the window through it.
void ScwDropRequest(ScwWindow* w) {
    CSLock(CS_LOCK_REPLIES);
    if (w->request) FreePendingRequest(w->request);
    w->request = nullptr;
    CSUnlock(CS_LOCK_REPLIES);
}

// The end of a command: the pane shows its last line, the entry goes unless its output file
// stays open for the commands after it, and once only echo lines are left they go too.
void ScwComplete(ScwWindow* w, ScwEntry* command) {
    ScwPaneShowLine(w, static_cast<int>(w->lines.size()));
    if (!command) return;
    command->flags |= SCE_COMPLETE;
    if (command->outputFile.empty() || (command->flags & SCE_FREE_AT_END)) {
        ScwClose(command);
        for (auto it = w->entries.begin(); it != w->entries.end(); ++it)
            if (&*it == command) {
                w->entries.erase(it);
                break;
            }
    }
    bool echoOnly = true;
    for (const ScwEntry& e : w->entries)
        echoOnly = echoOnly && (e.flags & SCE_ECHO_ONLY);
    if (!echoOnly) return;
    for (ScwEntry& e : w->entries)
        ScwClose(&e);
    w->entries.clear();
}

bool ScwExpired(const ScwWindow* w, uint16_t sequence) {
    for (uint16_t s : w->expired)
        if (s == sequence) return true;
    return false;
}

void ScwOnReply(ScwWindow* w, const ScwReplyPost* post) {
    if (ScwExpired(w, post->sequence)) return; // the command has been ended already
    ScwEntry* command = ScwEcho(w, post->sequence);
    // The queue manager answers in turn: while it answers this command, the ones sent after it
    // wait for it, and their time runs anew; one sent before it gets nothing more.
    int32_t now = LocationClock();
    for (ScwEntry& e : w->entries)
        if (static_cast<int16_t>(e.sequence - post->sequence) >= 0) e.lastAnswer = now;
    if (static_cast<int16_t>(post->sequence - w->highestSeen) > 0) w->highestSeen = post->sequence;
    ScwAnswer(w, command, std::string(post->text, static_cast<size_t>(post->textLength)));
    // A command that ends without an answer (its put failed) gets the reason as its answer.
    if (post->error && post->textLength == 0 && post->status[0])
        ScwAnswer(w, command, post->status);
    if (post->status[0]) ScwStatus(w, post->status, post->error ? SCW_ERROR : SCW_DONE);
    if (post->last) ScwComplete(w, command);
}

// Ends every sent command whose answer has brought nothing for SCRIPT_REPLY_TIMEOUT seconds
// before now, as if its end had come, with a text that says so in the pane, its output file
// and the status line. Once no command waits any more the window's request goes, so a late
// answer finds nothing.
void ScwExpire(ScwWindow* w, int32_t now) {
    char text[120];
    snprintf(text, sizeof(text), SCRIPT_TIMEOUT_TEXT, static_cast<long>(SCRIPT_REPLY_TIMEOUT));
    bool ended = false;
    for (bool again = true; again;) {
        again = false;
        for (ScwEntry& e : w->entries) {
            if ((e.flags & (SCE_ECHO_ONLY | SCE_COMPLETE)) ||
                now - e.lastAnswer < SCRIPT_REPLY_TIMEOUT)
                continue;
            uint16_t sequence = e.sequence;
            ScwEntry* command = ScwEcho(w, sequence);
            ScwAnswer(w, command, text);
            ScwStatus(w, text, SCW_ERROR);
            ScwComplete(w, command);
            w->expired.push_back(sequence);
            ended = again = true;
            break; // the entry list has changed
        }
    }
    if (!ended) return;
    for (const ScwEntry& e : w->entries)
        if (!(e.flags & (SCE_ECHO_ONLY | SCE_COMPLETE))) return;
    ScwDropRequest(w);
}

// ---------------------------------------------------------------------------------------------
// Issuing

std::string ScwTrim(const std::string& text) {
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end + 1 - start);
}

PendingRequest* ScwRequest(ScwWindow* w) {
    if (w->request) return w->request;
    PendingRequest fields{};
    fields.keep = 1;
    fields.timeStamp = w->dialog.openTime;
    fields.side = &w->dialog.sideA;
    fields.location = w->location;
    fields.templ = w->dialog.templ;
    fields.dialog = &w->dialog;
    fields.action = w->action;
    fields.callback = ScriptWindowReply;
    w->request = AddPendingRequest(fields);
    return w->request;
}

void ScwHistoryAddBoth(ScwWindow* w, const std::string& text) {
    if (w->location) ScriptHistoryAdd(&w->location->scriptHistory, text.c_str());
    ScriptHistoryAdd(&Profile.scriptHistory, text.c_str());
    FillCommandHistory(w->combo, w->location);
}

void ScwFileCommand(ScwWindow* w, const std::string& line);

// Issues or echoes one line; returns its entry, or null when nothing waits for a reply.
ScwEntry* ScwIssueLine(ScwWindow* w, const std::string& raw, std::string outputFile,
                       uint32_t flags) {
    std::string line = ScwTrim(raw);
    std::string command = line;
    if (!(flags & SCE_ECHO_ONLY) && line.find('>') != std::string::npos) {
        ScriptRedirection r = ScriptParseRedirection(line);
        if (r.redirected) {
            command = r.command;
            outputFile = r.outputFile;
            flags |= SCE_FREE_AT_END | (r.append ? SCE_APPEND : 0u);
        }
    }
    void* message = nullptr;
    int32_t length = 0;
    if (!(flags & SCE_ECHO_ONLY)) {
        if (line.empty() || line[0] == '*') return nullptr;
        if (line == "cls") {
            ScwPaneClear(w);
            return nullptr;
        }
        if (line.compare(0, 4, "file") == 0) {
            ScwFileCommand(w, line);
            return nullptr;
        }
        if (line[0] == '/') {
            ScwSearch(w, line.substr(1));
            return nullptr;
        }
        if (command.empty()) return nullptr;
        if (ScwXrs(w)) {
            length = static_cast<int32_t>(command.size());
            message = CSGetMem(command.size() + 1);
            if (message) memcpy(message, command.c_str(), command.size() + 1);
        } else {
            message = ScriptBuildEscape(command, &length);
        }
        if (!message) {
            ScwStatus(w, "Out of memory", SCW_WARNING);
            return nullptr;
        }
    }
    PendingRequest* request = ScwRequest(w);
    if (!request) {
        if (message) CSFreeMem(message);
        ScwStatus(w, "Out of memory", SCW_WARNING);
        return nullptr;
    }
    CommandMessageId id = PendingMessageId(request);
    id.kind = 1;
    id.sequence = ++w->sequence;
    std::erase(w->expired, id.sequence); // the number comes round again
    w->entries.push_back({id.sequence, flags, outputFile, nullptr, command, LocationClock()});
    ScwEntry* entry = &w->entries.back();
    if (!message) return entry;
    uint8_t idBytes[MSGID_LENGTH];
    WriteMessageId(idBytes, id);
    int rc = QueuePutRequest(nullptr, nullptr, w->location, ScwXrs(w) ? PRQ_SCRIPT : 0u, idBytes,
                             message, length);
    if (rc == 0) {
        ScwStatus(w, "Command Submitted", SCW_DONE);
        return entry;
    }
    char text[300];
    snprintf(text, sizeof(text), "Error putting to %.48s/%.48s RC(%ld) %s", w->location->qmName,
             w->location->commandQueue, static_cast<long>(rc), GetReasonText(rc));
    ScwStatus(w, text, SCW_ERROR);
    SetLocationStatus(w->location, LS_CMD_FAILED, 0, 0);
    w->entries.pop_back();
    CSFreeMem(message);
    return nullptr;
}

// Asks for a file name where the name holds '?'; 0 when one was chosen.
int ScwChooseFile(ScwWindow* w, std::string* name, bool input) {
    ScriptChooserStart start = ScriptChooseStart(*name);
    char file[SCRIPT_CHOOSER_NAME] = "";
    snprintf(file, sizeof(file), "%s", start.file.c_str());
    const std::string& directory = start.directory;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = w->dialog.window;
    ofn.lpstrFilter = "All\0*.*\0Text\0*.TXT\0JXSC\0*.JXS\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
    ofn.lpstrTitle = input ? "Input JXSC file name" : "Output JXSC file name";
    ofn.Flags = input ? OFN_FILEMUSTEXIST : (OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN);
    BOOL ok = input ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    if (!ok) {
        DWORD error = CommDlgExtendedError();
        if (error) {
            char text[60];
            snprintf(text, sizeof(text), "Dialog failed RC(%lX)",
                     static_cast<unsigned long>(error));
            ScwStatus(w, text, SCW_WARNING);
        }
        return 1;
    }
    *name = file;
    return 0;
}

// Reads one whole line of any length; false at the end of the file.
bool ScwReadLine(FILE* in, std::string* line) {
    line->clear();
    char buffer[300];
    bool any = false;
    while (fgets(buffer, sizeof(buffer), in)) {
        any = true;
        *line += buffer;
        if (!line->empty() && line->back() == '\n') break;
    }
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
    return any;
}

void ScwFileCommand(ScwWindow* w, const std::string& line) {
    ScriptFileCommand f;
    std::string refusal = ScriptParseFileCommand(line, &f);
    if (!refusal.empty()) {
        ScwStatus(w, refusal.c_str(), SCW_WARNING);
        return;
    }
    if (f.inputFile.find('?') != std::string::npos && ScwChooseFile(w, &f.inputFile, true)) return;
    if (f.outputFile.find('?') != std::string::npos && ScwChooseFile(w, &f.outputFile, false))
        return;
    ScwHistoryAddBoth(w, line);
    char text[400];
    FILE* in = fopen(f.inputFile.c_str(), "r");
    if (!in) {
        snprintf(text, sizeof(text), "Can't open input file '%s'", f.inputFile.c_str());
        ScwStatus(w, text, SCW_WARNING);
        return;
    }
    if (!f.outputFile.empty()) {
        FILE* out = fopen(f.outputFile.c_str(), f.append ? "a" : "w");
        if (!out) {
            fclose(in);
            snprintf(text, sizeof(text), "Can't open output file '%s'", f.outputFile.c_str());
            ScwStatus(w, text, SCW_WARNING);
            return;
        }
        fclose(out);
    }
    // Later commands append to the output file that the echo line opened.
    uint32_t append = f.outputFile.empty() ? 0u : SCE_APPEND;
    ScwIssueLine(w, "file(" + f.inputFile + ")", f.outputFile,
                 SCE_ECHO_ONLY | (f.append ? SCE_APPEND : 0u));
    snprintf(text, sizeof(text), "Processing file '%s'", f.inputFile.c_str());
    ScwStatus(w, text, SCW_INFO);
    ScriptFileAssembler assembler;
    ScwEntry* last = nullptr;
    std::string read, command;
    while (ScwReadLine(in, &read)) {
        int rc = assembler.Take(read, &command);
        if (rc < 0) {
            snprintf(text, sizeof(text), "Command longer than %ld characters not sent",
                     static_cast<long>(SCRIPT_ASSEMBLY));
            ScwStatus(w, text, SCW_WARNING);
        }
        if (rc != 1) continue;
        ScwEntry* e = ScwIssueLine(w, command, f.outputFile, append);
        if (e) last = e;
    }
    if (last) last->flags |= SCE_FREE_AT_END;
    if (assembler.Unfinished()) ScwStatus(w, "Command continuation not completed", SCW_WARNING);
    fclose(in);
}

void ScwSubmit(ScwWindow* w) {
    char buffer[SCRIPT_COMMAND_TEXT + 1] = "";
    GetWindowTextA(w->combo, buffer, sizeof(buffer));
    std::string text = buffer;
    while (!text.empty() && strchr(" \t\r\n", text.back()))
        text.pop_back();
    if (text.empty()) {
        ScwStatus(w, "You must enter a command", SCW_WARNING);
        return;
    }
    ScwHistoryAddBoth(w, text);
    for (const std::string& piece : ScriptSplitCommands(text))
        ScwIssueLine(w, piece, "", SCE_FREE_AT_END);
}

// ---------------------------------------------------------------------------------------------
// The window

// The toolbar's band: its buttons and the edges its style draws below and above them.
int ScwToolbarHeight(ScwWindow* w) {
    if (!w->toolbar || !w->showToolbar) return 0;
    auto* r = reinterpret_cast<TBCtlRecord*>(GetWindowLongPtrA(w->toolbar, GWLP_USERDATA));
    if (!r) return 0;
    int height = r->buttonHeight + 4;
    if (r->style & TB_BELOW_EDGE) height += r->borderHeight;
    if (r->style & TB_ABOVE_EDGE) height += r->borderHeight;
    return height;
}

// From the top: the toolbar, the command box, the pane, the status line and the button row.
void ScwLayout(ScwWindow* w, int cx, int cy) {
    int h = w->lineHeight + 8;
    int t = ScwToolbarHeight(w);
    int b = w->showButtons ? h + 8 : 0;
    if (w->toolbar) {
        MoveWindow(w->toolbar, 0, 0, cx, t, TRUE);
        ShowWindow(w->toolbar, t ? SW_SHOW : SW_HIDE);
    }
    MoveWindow(w->combo, 4, t + 4, cx - 8, h * 10, TRUE);
    int paneTop = t + h + 8;
    int statusTop = cy - b - h - 4;
    MoveWindow(w->pane, 4, paneTop, cx - 8, statusTop - paneTop - 4, TRUE);
    MoveWindow(w->status, 4, statusTop, cx - 8, h, TRUE);
    MoveWindow(w->submit, 4, cy - b, 80, h, TRUE);
    ShowWindow(w->submit, w->showButtons ? SW_SHOW : SW_HIDE);
}

void ScwRelayout(ScwWindow* w) {
    RECT r;
    GetClientRect(w->dialog.window, &r);
    ScwLayout(w, r.right, r.bottom);
}

void ScwSettingsChanged() {
    __atomic_fetch_or(&ProgramState, PROGRAM_CONFIG_CHANGED, __ATOMIC_SEQ_CST);
}

// The menu's texts follow what is shown.
void ScwMenuTexts(ScwWindow* w) {
    ModifyMenuA(w->options, SCW_SHOW_BUTTONS, MF_BYCOMMAND | MF_STRING, SCW_SHOW_BUTTONS,
                w->showButtons ? "Hide Buttons" : "Show Buttons");
    ModifyMenuA(w->options, SCW_SHOW_TOOLBAR, MF_BYCOMMAND | MF_STRING, SCW_SHOW_TOOLBAR,
                w->showToolbar ? "Hide Toolbar" : "Show Toolbar");
    if (w->toolbar) TBCtlSetCheck(SCW_SHOW_BUTTONS, w->toolbar, w->showButtons);
}

// Shows or hides the button row or the toolbar, and keeps the choice with the kind's settings.
void ScwToggle(ScwWindow* w, int option) {
    if (option == SCW_SHOW_BUTTONS) w->showButtons = !w->showButtons;
    if (option == SCW_SHOW_TOOLBAR) w->showToolbar = !w->showToolbar;
    if (w->settings) {
        DialogSettings* s = w->settings;
        s->displayFlags =
            w->showButtons ? (s->displayFlags | DLGS_BUTTONS) : (s->displayFlags & ~DLGS_BUTTONS);
        s->exportFlags =
            w->showToolbar ? (s->exportFlags | DLGS_TOOLBAR) : (s->exportFlags & ~DLGS_TOOLBAR);
        ScwSettingsChanged();
    }
    ScwMenuTexts(w);
    ScwRelayout(w);
}

// The window's place goes into the kind's settings when the operator moves or sizes it (not
// while it is hidden, minimised or maximised); the rectangle of one monitor or of several, as
// the screen has them.
void ScwStorePlacement(ScwWindow* w) {
    HWND window = w->dialog.window;
    DialogSettings* s = w->settings;
    if (!s || !IsWindowVisible(window) || IsIconic(window) || IsZoomed(window)) return;
    RECT r;
    GetWindowRect(window, &r);
    bool several = ScreenMetrics.monitorCount > 1;
    int32_t* box[4] = {several ? &s->x2 : &s->x, several ? &s->y2 : &s->y,
                       several ? &s->cx2 : &s->cx, several ? &s->cy2 : &s->cy};
    int32_t now[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    bool changed = !(s->displayFlags & DLGS_POSITION_SAVED) || !(s->displayFlags & DLGS_SIZE_SAVED);
    for (int i = 0; i < 4; ++i) {
        changed = changed || *box[i] != now[i];
        *box[i] = now[i];
    }
    s->displayFlags |= DLGS_POSITION_SAVED | DLGS_SIZE_SAVED;
    if (changed) ScwSettingsChanged();
}

// Places the new window where the kind's settings keep it (by the preferences that save
// positions and sizes), else at the mouse pointer.
void ScwPlace(ScwWindow* w) {
    const DialogSettings* s = w->settings;
    bool several = ScreenMetrics.monitorCount > 1;
    bool position =
        s && (AppOptions.settings & SET_SAVE_POSITIONS) && (s->displayFlags & DLGS_POSITION_SAVED);
    bool size = s && (AppOptions.settings & SET_SAVE_SIZES) && (s->displayFlags & DLGS_SIZE_SAVED);
    WindowBox box = {0, 0, SCW_DEFAULT_WIDTH, SCW_DEFAULT_HEIGHT};
    if (size) {
        box.cx = several ? s->cx2 : s->cx;
        box.cy = several ? s->cy2 : s->cy;
    }
    if (!position) {
        PositionAtCursor(box.cy, box.cx, w->dialog.window);
        return;
    }
    box.x = several ? s->x2 : s->x;
    box.y = several ? s->y2 : s->y;
    ClampToMonitor(&box, true, true);
    SetWindowPos(w->dialog.window, nullptr, box.x, box.y, box.cx, box.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// The menu bar: the options of the panes, then the Submit action.
HMENU ScwMenu(ScwWindow* w) {
    HMENU bar = CreateMenu();
    w->options = CreatePopupMenu();
    if (!bar || !w->options) return bar;
    AppendMenuA(w->options, MF_STRING, SCW_SHOW_BUTTONS, "Hide Buttons");
    AppendMenuA(w->options, MF_STRING, SCW_SHOW_TOOLBAR, "Hide Toolbar");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(w->options), "&Options");
    AppendMenuA(bar, MF_STRING, SCW_ID_SUBMIT, "&Submit");
    return bar;
}

HWND ScwCreateToolbar(ScwWindow* w) {
    TBButton buttons[2] = {};
    buttons[0].tooltip = "Show Buttons";
    buttons[0].commandId = SCW_SHOW_BUTTONS;
    buttons[0].flags = TBB_CHECK | (w->showButtons ? TBB_INITIAL_CHECK : 0u);
    buttons[0].bitmap = ResourceBitmap(SCW_BUTTONS_PICTURE);
    buttons[0].sortKey = 1;
    buttons[1].tooltip = "Hide Toolbar";
    buttons[1].commandId = SCW_SHOW_TOOLBAR;
    buttons[1].bitmap = ResourceBitmap(SCW_TOOLBAR_PICTURE);
    buttons[1].sortKey = 2;
    return TBCtlCreate(w->dialog.window, AppOptions.toolbar, 2, buttons);
}

LRESULT ScwOnCreate(HWND window, const CREATESTRUCTA* cs) {
    auto* w = static_cast<ScwWindow*>(cs->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    w->dialog.window = window;
    auto* instance = cs->hInstance;
    w->font = static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, w->font);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    w->charWidth = tm.tmAveCharWidth;
    w->lineHeight = tm.tmHeight;
    auto child = [&](const char* cls, const char* text, DWORD style, int id) {
        HWND c =
            CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(w->font), FALSE);
        return c;
    };
    w->combo = child("COMBOBOX", "", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                     SCRIPT_ID_COMBO);
    w->submit = child("BUTTON", "&Submit", WS_TABSTOP | BS_DEFPUSHBUTTON, SCW_ID_SUBMIT);
    w->pane = child("EDIT", "",
                    WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                        ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_NOHIDESEL,
                    SCRIPT_ID_PANE);
    w->status = child("STATIC", "", SS_LEFTNOWORDWRAP, SCRIPT_ID_STATUS);
    if (!w->combo || !w->submit || !w->pane || !w->status) return -1;
    SendMessageA(w->pane, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SendMessageA(w->combo, CB_LIMITTEXT, SCRIPT_COMMAND_TEXT, 0);
    w->dialog.commandWindow = w->combo;
    w->dialog.dataWindow = w->pane;
    FillCommandHistory(w->combo, w->location);
    SetMenu(window, ScwMenu(w));
    w->toolbar = ScwCreateToolbar(w);
    ScwMenuTexts(w);
    ScwRelayout(w);
    SetTimer(window, SCW_TIMER, 1000, nullptr);
    return 0;
}

// Leaves the open dialogs and ends the window's request, so that no reply reaches it after,
// and frees the answers already posted.
void ScwOnDestroy(HWND window, ScwWindow* w) {
    ModelessRemove(window);
    KillTimer(window, SCW_TIMER);
    CSLock(CS_LOCK_REPLIES);
    for (DialogWords** p = &OpenDialogList; *p; p = &(*p)->next)
        if (*p == &w->dialog) {
            *p = w->dialog.next;
            break;
        }
    w->dialog.window = nullptr;
    CSUnlock(CS_LOCK_REPLIES);
    ScwDropRequest(w);
    MSG m;
    while (PeekMessageA(&m, window, UM_SCRIPT_REPLY, UM_SCRIPT_REPLY, PM_REMOVE))
        CSFreeMem(reinterpret_cast<void*>(m.lParam));
    while (PeekMessageA(&m, window, UM_STATUS_TEXT, UM_STATUS_TEXT, PM_REMOVE))
        if (m.lParam) CSFreeMem(reinterpret_cast<void*>(m.lParam));
    for (ScwEntry& e : w->entries)
        ScwClose(&e);
    w->entries.clear();
}

LRESULT CALLBACK ScwProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) return ScwOnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lParam));
    ScwWindow* w = ScwFrom(window);
    if (!w) return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_SIZE:
        ScwLayout(w, LOWORD(lParam), HIWORD(lParam));
        ScwStorePlacement(w);
        return 0;
    case WM_MOVE:
        ScwStorePlacement(w);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == SCW_ID_SUBMIT) IssueJXSC(&w->dialog, w->action);
        if (LOWORD(wParam) == SCW_SHOW_BUTTONS || LOWORD(wParam) == SCW_SHOW_TOOLBAR)
            ScwToggle(w, LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == SCW_TIMER) ScwExpire(w, LocationClock());
        return 0;
    case UM_ERROR_TEXT: // an operational error of the location, sent; the sender keeps the text
        ScwStatus(w, reinterpret_cast<const char*>(lParam), SCW_ERROR);
        return 0;
    case UM_STATUS_TEXT: // a CSGetMem text posted to the window; null clears the line
        ScwStatus(w, lParam ? reinterpret_cast<const char*>(lParam) : "", SCW_INFO);
        if (lParam) CSFreeMem(reinterpret_cast<void*>(lParam));
        return 0;
    case WM_SETFOCUS:
        SetFocus(w->combo);
        return 0;
    case UM_SCRIPT_REPLY:
        ScwOnReply(w, reinterpret_cast<ScwReplyPost*>(lParam));
        CSFreeMem(reinterpret_cast<void*>(lParam));
        return 0;
    case UM_PCF_UPDATE_DIALOG:
        return 0; // the pane is brought up to date with every answer
    case WM_DESTROY:
        ScwOnDestroy(window, w);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete w;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

DialogAction* ScwSubmitAction(DialogTemplate* templ) {
    if (!templ || !templ->actions) return nullptr;
    for (DialogAction* a = templ->actions; a->command || a->actionId; ++a)
        if (a->flags & PCF_AF_SCRIPT_WINDOW) return a;
    return nullptr;
}

} // namespace

void IssueJXSC(DialogWords* dialog, DialogAction*) {
    if (!dialog || !dialog->window) return;
    ScwWindow* w = ScwFrom(dialog->window);
    if (w) ScwSubmit(w);
}

void ScriptWindowReply(PendingRequest* request, int32_t, const void* reply, int32_t length,
                       int error, const char* text) {
    DialogWords* dialog = request->dialog;
    if (!request->location || !dialog || !dialog->window) return;
    std::string answer;
    bool last = true;
    if (request->location->options & LO_XRS) {
        // An error reply is the program's own failure reply in the command format, not text.
        if (reply && length > 0 && !error)
            answer.assign(static_cast<const char*>(reply), static_cast<size_t>(length));
        last = request->done != 0;
    } else if (reply && length >= PCF_HEADER_LENGTH) {
        answer = ScriptEscapeText(reply, length);
        int32_t control;
        memcpy(&control, static_cast<const char*>(reply) + 20, sizeof(control));
        last = control == JXCFC_LAST;
    }
    auto* post = static_cast<ScwReplyPost*>(CSGetMem(sizeof(ScwReplyPost) + answer.size()));
    if (!post) return;
    post->sequence = request->replySequence;
    post->last = last;
    post->error = error != 0;
    snprintf(post->status, sizeof(post->status), "%s", text && (error || last) ? text : "");
    post->textLength = static_cast<int32_t>(answer.size());
    memcpy(post->text, answer.data(), answer.size());
    post->text[answer.size()] = '\0';
    if (!PostMessageA(dialog->window, UM_SCRIPT_REPLY, 0, reinterpret_cast<LPARAM>(post)))
        CSFreeMem(post);
}

DialogWords* ScriptWindowOpen(Location* location) {
    if (!location) return nullptr;
    for (DialogWords* d = OpenDialogList; d; d = d->next)
        if (d->window && d->sideA.location == location &&
            GetWindowLongPtrA(d->window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ScwProc)) {
            ShowWindow(d->window, SW_RESTORE);
            SetActiveWindow(d->window);
            return d;
        }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ScwProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = SCRIPT_WINDOW_CLASS;
        if (!RegisterClassA(&wc)) return nullptr;
        registered = true;
    }
    auto* w = new ScwWindow();
    memset(&w->dialog, 0, sizeof(w->dialog));
    w->location = location;
    w->dialog.sideA.location = location;
    w->dialog.flags = DIALOG_NO_OWN_WINDOW; // status texts for it come to the window's own line
    w->dialog.templ = PCFFindDefByTitle("JXSC");
    w->dialog.openTime = static_cast<int32_t>(time(nullptr));
    w->action = ScwSubmitAction(w->dialog.templ);
    w->settings = GetDlgSettings(&location->dialogSettings, "JXSC", false);
    w->dialog.settings = w->settings;
    if (w->settings) {
        w->showButtons = (w->settings->displayFlags & DLGS_BUTTONS) != 0;
        w->showToolbar = (w->settings->exportFlags & DLGS_TOOLBAR) != 0;
    }
    char title[120];
    snprintf(title, sizeof(title), "JXSC - %s", location->qmName);
    HWND window = CreateWindowExA(0, SCRIPT_WINDOW_CLASS, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, SCW_DEFAULT_WIDTH, SCW_DEFAULT_HEIGHT, nullptr,
                                  nullptr, instance, w);
    if (!window) {
        delete w;
        return nullptr;
    }
    CSLock(CS_LOCK_REPLIES);
    w->dialog.next = OpenDialogList;
    OpenDialogList = &w->dialog;
    CSUnlock(CS_LOCK_REPLIES);
    ModelessAdd(window, 1, location, nullptr);
    ScwPlace(w);
    ShowWindow(window, SW_SHOW);
    SetFocus(w->combo);
    return &w->dialog;
}
