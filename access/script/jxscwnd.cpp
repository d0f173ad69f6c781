// The script-command window of one location: an object dialog of the "JXSC" template with a
// command box holding the history, the dialog's data pane as the text pane of the commands and
// the queue manager's answers, the Submit action and the dialog's status line, menu, toolbar
// and timer. Every change of the pane and of the command entries is made on the GUI thread: the
// reply reader only posts each answer to the window.
#include "jxscwin.h"

#include <commdlg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>

#include "accesshooks.h"
#include "csmessages.h"
#include "cs.h"
#include "jxsc.h"
#include "location.h"
#include "lookup.h"
#include "pcfcmd.h"
#include "dlgdata.h"
#include "pcfreply.h"
#include "pcftables.h"
#include "csprofile.h"
#include "putreq.h"

static_assert(SCRIPT_ID_COMBO == PCF_ID_COMMAND && SCRIPT_ID_PANE == PCF_ID_DATA &&
                  SCRIPT_ID_STATUS == PCF_ID_STATUS,
              "the script window's children are its dialog's");

namespace {

constexpr UINT_PTR SCW_TIMER = 1; // looks for commands whose answer has stopped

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

// The window's own state beside its dialog record (the record's scriptWindow).
struct ScwWindow {
    DialogWords* dialog;
    Location* location;
    DialogAction* action;        // the Submit action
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

ScwWindow* ScwOf(DialogWords* dialog) {
    return dialog ? static_cast<ScwWindow*>(dialog->scriptWindow) : nullptr;
}

ScwWindow* ScwFrom(HWND window) {
    return ScwOf(AccessDialogWindows.dialogOf(window));
}

void ScwStatus(ScwWindow* w, const char* text, uint32_t level) {
    AccessDialogReplies.setStatus(w->dialog, text, nullptr, level);
}

bool ScwXrs(const ScwWindow* w) {
    return w->location && (w->location->options & LO_XRS);
}

// ---------------------------------------------------------------------------------------------
// The pane: the dialog's data pane, whose output lines are the commands (marked 1, shown as
// titles) and their answers (0).

PCFDataBlock* ScwPane(ScwWindow* w) {
    return AccessDialogWindows.dataBlockOf(w->dialog);
}

void ScwPaneAppend(ScwWindow* w, const std::string& line, uint16_t mark) {
    if (PCFDataBlock* b = ScwPane(w)) b->output.push_back({line, mark});
}

void ScwPaneClear(ScwWindow* w) {
    if (PCFDataBlock* b = ScwPane(w)) {
        b->output.clear();
        b->found = -1;
        b->scroll.position = 0;
    }
    AccessDialogWindows.dataRefresh(w->dialog);
}

int ScwPaneVisible(ScwWindow* w) {
    PCFDataBlock* b = ScwPane(w);
    return b && b->scroll.page > 0 ? b->scroll.page : 1;
}

int ScwPaneWidth(ScwWindow* w) {
    PCFDataBlock* b = ScwPane(w);
    int width = b ? b->width / (b->charWidth > 0 ? b->charWidth : 1) : 0;
    return width > 10 ? width : 10;
}

void ScwSearch(ScwWindow* w, const std::string& text) {
    PCFDataBlock* b = ScwPane(w);
    if (!b) return;
    std::string search = text.substr(0, SCRIPT_SEARCH_TEXT);
    snprintf(b->search, sizeof(b->search), "%s", search.c_str());
    InvalidateRect(w->dialog->dataWindow, nullptr, FALSE); // the search text is highlighted
    if (search.empty()) ScwStatus(w, "Search text removed", SCW_DONE);
    std::vector<std::string> lines;
    lines.reserve(b->output.size());
    for (const PCFOutputLine& l : b->output)
        lines.push_back(l.text);
    int visible = ScwPaneVisible(w);
    bool wrapped = false;
    int hit = ScriptSearchLines(lines, search, b->found, b->scroll.position, visible, &wrapped);
    if (hit < 0) {
        ScwStatus(w, "String not found", SCW_WARNING);
        return;
    }
    if (wrapped) ScwStatus(w, "Wrapped", SCW_WARNING);
    b->found = hit;
    int top = hit - visible / 2;
    AccessDialogWindows.dataScrollTo(w->dialog, top > 0 ? top : 0);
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
    AccessDialogWindows.dataRefresh(w->dialog);
    if (PCFDataBlock* b = ScwPane(w))
        AccessDialogWindows.dataScrollTo(w->dialog, static_cast<int>(b->output.size()));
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
    if (post->last)
        ScwComplete(w, command);
    else
        AccessDialogWindows.dataRefresh(w->dialog);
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
    fields.timeStamp = w->dialog->openTime;
    fields.side = &w->dialog->sideA;
    fields.location = w->location;
    fields.templ = w->dialog->templ;
    fields.dialog = w->dialog;
    fields.action = w->action;
    fields.callback = ScriptWindowReply;
    w->request = AddPendingRequest(fields);
    return w->request;
}

void ScwHistoryAddBoth(ScwWindow* w, const std::string& text) {
    if (w->location) ScriptHistoryAdd(&w->location->scriptHistory, text.c_str());
    ScriptHistoryAdd(&Profile.scriptHistory, text.c_str());
    FillCommandHistory(w->dialog->commandWindow, w->location);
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
        // The action's success text, which the dialog shows again when the answer has ended.
        const char* done = w->action && w->action->successText && w->action->successText[0]
                               ? w->action->successText
                               : "Command Submitted";
        ScwStatus(w, done, SCW_DONE);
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
    ofn.hwndOwner = w->dialog->window;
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
    GetWindowTextA(w->dialog->commandWindow, buffer, sizeof(buffer));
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
// The window: the object dialog's own procedure beneath, with the answers, the clock and the
// status texts of the location's tool windows taken here first.

// Takes what is still queued for the window before it goes: the blocks posted to it would
// otherwise be lost.
void ScwDrainPosted(HWND window) {
    MSG m;
    while (PeekMessageA(&m, window, UM_SCRIPT_REPLY, UM_SCRIPT_REPLY, PM_REMOVE))
        CSFreeMem(reinterpret_cast<void*>(m.lParam));
    while (PeekMessageA(&m, window, UM_STATUS_TEXT, UM_STATUS_TEXT, PM_REMOVE))
        if (m.lParam) CSFreeMem(reinterpret_cast<void*>(m.lParam));
}

LRESULT CALLBACK ScwProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        // The dialog has ended its requests before its window goes: nothing more is posted.
        KillTimer(window, SCW_TIMER);
        ScwDrainPosted(window);
    }
    ScwWindow* w = ScwFrom(window);
    switch (message) {
    case UM_SCRIPT_REPLY:
        if (w) ScwOnReply(w, reinterpret_cast<ScwReplyPost*>(lParam));
        CSFreeMem(reinterpret_cast<void*>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam != SCW_TIMER) break;
        if (w) ScwExpire(w, LocationClock());
        return 0;
    case UM_ERROR_TEXT: // an operational error of the location, sent; the sender keeps the text
        if (w) ScwStatus(w, reinterpret_cast<const char*>(lParam), SCW_ERROR);
        return 0;
    case UM_STATUS_TEXT: // a CSGetMem text posted to the window; null clears the line
        if (w) ScwStatus(w, lParam ? reinterpret_cast<const char*>(lParam) : "", SCW_INFO);
        if (lParam) CSFreeMem(reinterpret_cast<void*>(lParam));
        return 0;
    default:
        break;
    }
    return CallWindowProcA(AccessDialogWindows.dialogWndProc, window, message, wParam, lParam);
}

// The dialog's close handler: its requests have gone with it (the dialog purges them), so
// what is left are the command entries and their open output files.
void ScwClosed(DialogWords* dialog) {
    ScwWindow* w = ScwOf(dialog);
    if (!w) return;
    for (ScwEntry& e : w->entries)
        ScwClose(&e);
    dialog->scriptWindow = nullptr;
    delete w;
}

DialogAction* ScwSubmitAction(DialogTemplate* templ) {
    if (!templ || !templ->actions) return nullptr;
    for (DialogAction* a = templ->actions; a->command || a->actionId; ++a)
        if (a->flags & PCF_AF_SCRIPT_WINDOW) return a;
    return nullptr;
}

} // namespace

void IssueJXSC(DialogWords* dialog, DialogAction*) {
    if (ScwWindow* w = ScwOf(dialog)) ScwSubmit(w);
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
    for (DialogWords* d = AccessDialogWindows.firstDialog(); d; d = d->next)
        if (d->scriptWindow && d->window && d->sideA.location == location) {
            ShowWindow(d->window, SW_RESTORE);
            SetActiveWindow(d->window);
            return d;
        }
    DialogTemplate* templ = AccessDialogTables.findDefByTitle("JXSC");
    if (!templ) return nullptr;
    // The dialog of the template without an object record, with a command line.
    DialogWords image;
    memset(&image, 0, sizeof(image));
    image.templ = templ;
    image.sideA.location = location;
    image.state = DS_NO_RECORD | DS_COMMAND_LINE;
    image.closeHandler = ScwClosed;
    DialogWords* dialog = AccessDialogWindows.commandDialog(nullptr, nullptr, &image, nullptr);
    if (!dialog) return nullptr;
    auto* w = new ScwWindow();
    w->dialog = dialog;
    w->location = location;
    w->action = ScwSubmitAction(templ);
    dialog->scriptWindow = w;
    SendMessageA(dialog->commandWindow, CB_LIMITTEXT, SCRIPT_COMMAND_TEXT, 0);
    SetWindowLongPtrA(dialog->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ScwProc));
    SetTimer(dialog->window, SCW_TIMER, 1000, nullptr);
    return dialog;
}
