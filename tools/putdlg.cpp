// The put dialog of a location: a number of copies of a typed message, or of a file, put to a
// queue of any queue manager the location reaches, by the location's put thread, which answers
// with the result text. One window per request of the operator; GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "cs.h"
#include "dyndlg.h"
#include "fields.h"
#include "location.h"
#include "lookup.h"
#include "msgcore.h"
#include "msgtools.h"
#include "msgwin.h"
#include "pcfdlg.h"
#include "prf.h"
#include "putreq.h"
#include "roaddeps.h"
#include "shell.h"

namespace {

// Opens a window that puts copies of a typed message or of a file's bytes to a queue. The window
// procedure builds a PutState from the creation block on WM_INITDIALOG and frees it on WM_DESTROY.
// The Put button checks the fields, fetches the bytes through PutxMessage and queues them, giving
// up their ownership once the request is accepted. The answer comes back as UM_STATUS_TEXT, which
// is shown and may then refresh open lists of the target queue. While a file name is present, the
// message and length fields are disabled.
enum : int {
    PUT_TARGET_QM = 105,
    PUT_QUEUE = 171,
    PUT_LENGTH = 168,
    PUT_PERSISTENT = 172,
    PUT_COUNT = 169,
    PUT_SYNCPOINT = 173,
    PUT_ASYNC = 372,
    PUT_FILE = 286,
    PUT_CHOOSE_FILE = 288,
    PUT_MESSAGE = 170,
};
constexpr int RECENT_QUEUES = 1, RECENT_QMGRS = 7;
// Must keep pace with ChooseMessageFile, which works with the same 128 bytes.
constexpr int PUT_FILE_NAME_ROOM = 128; // file names of at most 127 characters

#define ROW(type, id, text)                                                                        \
    { type, id, text, 0, nullptr, 0, 0, 0, 0, 0 }
#define ROWW(type, id, text, width)                                                                \
    { type, id, text, width, nullptr, 0, 0, 0, 0, 0 }
constexpr uint32_t Label = STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_NOGROW;
constexpr uint32_t Check = CHECKBOX | DDF_NOGROW;
constexpr uint32_t Button = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;

// The rows follow the flags: a Label opens one and the field with DDF_ENDGROUP closes it. The
// all-zero entry has to remain the last.
DDFieldDef PutTable[] = {
    ROW(Label, 0, "Target Queue Manager"),
    ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUT_TARGET_QM, "", 40),
    ROW(Label, 0, "Target Queue"),
    ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUT_QUEUE, "", 40),
    ROW(Label, 0, "Message Length"),
    ROWW(EDIT | DDF_NOGROW, PUT_LENGTH, "", 10),
    ROW(Check | DDF_ENDGROUP, PUT_PERSISTENT, "Persistent"),
    ROW(Label, 0, "Message Count"),
    ROWW(EDIT | DDF_NOGROW, PUT_COUNT, "", 10),
    ROW(Check, PUT_SYNCPOINT, "Syncpoint"),
    ROW(Check | DDF_ENDGROUP, PUT_ASYNC, "Async"),
    ROW(Label, 0, "File Name"),
    ROWW(EDIT, PUT_FILE, "", 30),
    ROW(BUTTON | DDF_NOGROW | DDF_ENDGROUP, PUT_CHOOSE_FILE, "Choose File"),
    ROW(STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Message"),
    {MULTIEDIT | DDF_NEWLINE | DDF_FILL, PUT_MESSAGE, "", 40, nullptr,
     WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 4, 0, 0},
    {EDIT | DDF_NEWLINE | DDF_FILL, MSGW_STATUS, "", 40, nullptr, ES_READONLY | ES_AUTOHSCROLL, 0,
     0, 0, 0},
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {Button, IDOK, "Put", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {Button, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
#undef ROW
#undef ROWW

SIZE PutWindowSize = {0, 0}; // of the last put window, for the next; GUI thread

// Lives on ShowPutDialog's stack while the window is made; PutxInit copies the queue name out of
// it.
struct PutCreation {
    Location* location;
    const char* queue;
};

// Allocated in PutxInit, reached through the window's user data and freed on WM_DESTROY. The
// location is not owned and may disappear first, so PutxPut looks it up again.
struct PutState {
    DDInstance* instance;
    Location* location;
    char queue[LOC_NAME];
    bool fileHadText; // the file name field held text at its last change
};

PutState* PutxState(HWND window) {
    return reinterpret_cast<PutState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void PutxInit(HWND window, DDInstance* instance, const PutCreation* creation) {
    auto* s = static_cast<PutState*>(CSGetMem(sizeof(PutState)));
    if (!s) return;
    // Zeroing also sets fileHadText to false, which matches the empty file field and the enabled
    // message and length fields the window starts with.
    memset(s, 0, sizeof(*s));
    s->instance = instance;
    s->location = creation->location;
    if (creation->queue) snprintf(s->queue, sizeof(s->queue), "%s", creation->queue);
    // Stored before the fields are set, as that can raise notifications such as EN_CHANGE, which
    // the window procedure answers through this state.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    if (DialogFont) DDSetFont(instance, DialogFont);
    Location* l = s->location;
    MsgwFillRecent(DDGetFieldWindow(instance, PUT_TARGET_QM), RECENT_QMGRS);
    MsgwFillRecent(DDGetFieldWindow(instance, PUT_QUEUE), RECENT_QUEUES);
    DDSetTextLimit(instance, PUT_TARGET_QM, LOC_NAME - 1,
                   l->targetQmName[0] ? l->targetQmName : l->qmName);
    // Without a queue from the caller the one last used at this location is offered; PutxPut keeps
    // lastQueueName up to date.
    DDSetTextLimit(instance, PUT_QUEUE, LOC_NAME - 1, s->queue[0] ? s->queue : l->lastQueueName);
    DDSetText(instance, PUT_LENGTH, "-1");
    DDSetText(instance, PUT_COUNT, "1");
    DDSetTextLimit(instance, PUT_FILE, PUT_FILE_NAME_ROOM - 1, "");
    char text[100];
    snprintf(text, sizeof(text), "Test message from '%s'", l->qmName);
    DDSetTextLimit(instance, PUT_MESSAGE, 0, text);
    SetFocus(DDGetFieldWindow(instance, PUT_TARGET_QM));
}

// The message the dialog puts: the file's bytes, or the typed text at its length. Null, with
// the reason in the status line, when there is none.
char* PutxMessage(PutState* s, int32_t length, int32_t limit, size_t* size) {
    DDInstance* in = s->instance;
    char file[PUT_FILE_NAME_ROOM];
    DDGetText(in, PUT_FILE, file, sizeof(file));
    // The 40 extra bytes hold the words around the name: "Can not open file ''" has 20 characters,
    // so the longest name of 127 needs 148 bytes of the 168.
    char text[PUT_FILE_NAME_ROOM + 40];
    // A file name takes precedence: the typed text and the length are not used, and the file goes
    // out at its own size.
    if (file[0]) {
        FILE* f = fopen(file, "rb");
        if (!f) {
            snprintf(text, sizeof(text), "Can not open file '%s'", file);
            MsgwSetStatus(in, text);
            return nullptr;
        }
        // Measured before reading, so a file above the limit is not loaded. A failed seek or ftell
        // gives -1, which the range test below also refuses. With a limit of 1000, a file of 1001
        // bytes is turned away.
        long fileSize = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
        char* data = fileSize >= 0 && fileSize <= limit ? CSReadFile(f, size) : nullptr;
        fclose(f);
        // Too large, not measurable and not readable all end here with the same text; data is null
        // and is returned as such.
        if (!data) {
            snprintf(text, sizeof(text), "Can not read file '%s'", file);
            MsgwSetStatus(in, text);
        }
        return data;
    }
    HWND field = DDGetFieldWindow(in, PUT_MESSAGE);
    size_t textLength = field ? static_cast<size_t>(GetWindowTextLengthA(field)) : 0;
    // With a negative length the text's own size counts, and this is the one place where it meets
    // the limit.
    if (length < 0 && textLength > static_cast<size_t>(limit)) {
        snprintf(text, sizeof(text), "The value of 'Message Length' should be between 1 and %ld.",
                 static_cast<long>(limit));
        MsgwSetStatus(in, text);
        return nullptr;
    }
    size_t body = MsgBodyLength(textLength, length);
    // One byte more than the body, for the zero RequireField writes at the end. With length 10 and
    // the text "hello", 11 bytes are allocated and the 5 characters are followed by zeros; with
    // length 3 only "hel" is taken.
    auto* data = static_cast<char*>(CSGetMem(body + 1));
    if (!data) {
        ShowLastError("Storage allocation failed");
        return nullptr;
    }
    // At most the length's characters of the text, zero bytes after it up to the length.
    if (!RequireField(in, data, "Message", 1, 0, PUT_MESSAGE, static_cast<int>(body + 1))) {
        // RequireField has already put its reason in the status line.
        CSFreeMem(data);
        return nullptr;
    }
    *size = body;
    // The size given back is the body without the closing zero. The buffer now belongs to the
    // caller.
    return data;
}

void PutxPut(HWND window, PutState* s) {
    DDInstance* in = s->instance;
    // A fresh lookup, because the stored pointer may have outlived its location.
    Location* l = MsgwListedLocation(s->location);
    if (!l) {
        MsgwSetStatus(in, "The location of this window no longer exists");
        return;
    }
    char qm[LOC_NAME], queue[LOC_NAME], number[40];
    // The queue manager may be left empty; the queue name is required. Trailing blanks are trimmed
    // first, so a queue name of blanks counts as missing.
    if (!RequireField(in, qm, "Target Queue Manager", 0, 1, PUT_TARGET_QM, sizeof(qm)) ||
        !RequireField(in, queue, "Queue Name", 1, 1, PUT_QUEUE, sizeof(queue)))
        return;
    // Remembered before the length, count and message are checked, so a refused put still leaves
    // the queue name for the next window.
    snprintf(l->lastQueueName, sizeof(l->lastQueueName), "%s", queue);
    AddRecentValue(queue, RECENT_QUEUES);
    if (qm[0]) AddRecentValue(qm, RECENT_QMGRS);
    int32_t limit = MsgMaxLength(l->qmMaxMsgLength), length = -1;
    if (!RequireField(in, number, "Message Length", 1, 1, PUT_LENGTH, sizeof(number))) return;
    // Nonzero means out of range, and the focus goes back to the length. Otherwise length is set,
    // and number is free for the count.
    if (MsgLengthRule(MsgFieldNumber(number), limit, &length)) {
        char text[120];
        snprintf(text, sizeof(text), "The value of 'Message Length' should be between 1 and %ld.",
                 static_cast<long>(limit));
        MsgwSetStatus(in, text);
        SetFocus(DDGetFieldWindow(in, PUT_LENGTH));
        return;
    }
    if (!RequireField(in, number, "Message Count", 1, 1, PUT_COUNT, sizeof(number))) return;
    int32_t count = MsgCountRule(MsgFieldNumber(number));
    size_t size = 0;
    char* data = PutxMessage(s, length, limit, &size);
    if (!data) return;
    PutRequestParms parms;
    // Members not assigned below go to the put thread as zero.
    memset(&parms, 0, sizeof(parms));
    snprintf(parms.qmName, sizeof(parms.qmName), "%s", qm);
    snprintf(parms.queueName, sizeof(parms.queueName), "%s", queue);
    parms.replyWindow = window;
    parms.count = count;
    parms.persistent = static_cast<uint8_t>(DDGetCheck(in, PUT_PERSISTENT));
    parms.syncpoint = static_cast<uint8_t>(DDGetCheck(in, PUT_SYNCPOINT));
    parms.asyncPut = static_cast<uint8_t>(DDGetCheck(in, PUT_ASYNC));
    MsgwSetStatus(in, "Putting....");
    // A result of 0 hands data over to the request; any other leaves it here, to be freed after
    // the error is shown.
    int rc = QueuePutRequest(nullptr, &parms, l, PRQ_USER_MESSAGES, nullptr, data,
                             static_cast<int32_t>(size));
    if (rc) {
        char text[300];
        snprintf(text, sizeof(text), "Error putting to '%s/%s' RC(%ld) %s", qm[0] ? qm : l->qmName,
                 queue, static_cast<long>(rc), GetReasonText(rc));
        MsgwSetStatus(in, text);
        CSFreeMem(data);
    }
}

// After a put: the open lists of the target queue follow, when the preferences ask for it.
void PutRefreshQueue(PutState* s) {
    // The fields are read as they stand when the answer arrives, not as they were when the request
    // was queued.
    char qm[LOC_NAME] = "", queue[LOC_NAME] = "";
    DDGetText(s->instance, PUT_TARGET_QM, qm, sizeof(qm));
    DDGetText(s->instance, PUT_QUEUE, queue, sizeof(queue));
    // An empty queue manager field ends it here, although the put itself allows one.
    if (!qm[0] || !queue[0]) return;
    Location* target = FindQueueManager(qm);
    if (!target) return;
    // Two independent preferences, so one refresh, both or neither may follow.
    if (AppOptions.po3 & PO3_AUTO_UPDATE_LISTS) PCFRefreshObjectDialogs(target, 0, 13, 2016, queue);
    if (AppOptions.po3 & PO3_AUTO_UPDATE_BROWSE)
        PCFRefreshObjectDialogs(target, 0, 1002, 2016, queue);
}

// A file name given, the message field and the length no longer apply.
void PutxFileChanged(PutState* s) {
    bool hasText = GetWindowTextLengthA(DDGetFieldWindow(s->instance, PUT_FILE)) > 0;
    // Acts when the field turns from empty to filled or back. Typing "a" disables the two fields;
    // going on to "ab" changes nothing.
    if (hasText == s->fileHadText) return;
    s->fileHadText = hasText;
    EnableWindow(DDGetFieldWindow(s->instance, PUT_MESSAGE), !hasText);
    EnableWindow(DDGetFieldWindow(s->instance, PUT_LENGTH), !hasText);
}

void PutxCommand(HWND window, PutState* s, int id, int code) {
    switch (id) {
    case IDOK:
        PutxPut(window, s);
        break;
    case IDCANCEL:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case PUT_CHOOSE_FILE:
        // The chooser writes the name into the file field, and the EN_CHANGE this raises runs
        // PutxFileChanged, so the other fields follow without a call here.
        ChooseMessageFile(window, DDGetFieldWindow(s->instance, PUT_FILE), true);
        break;
    case PUT_FILE:
        // Edit fields also notify about focus and other events; those are passed over.
        if (code == EN_CHANGE) PutxFileChanged(s);
        break;
    default:
        break;
    }
}

LRESULT CALLBACK PutDlgProcImpl(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    if (message == WM_INITDIALOG) {
        PutxInit(window, reinterpret_cast<DDInstance*>(wp),
                 reinterpret_cast<const PutCreation*>(lp));
        return 0;
    }
    PutState* s = PutxState(window);
    switch (message) {
    case WM_COMMAND:
        if (s) PutxCommand(window, s, LOWORD(wp), HIWORD(wp));
        return 0;
    // Taken out of the shared path because a refresh has to follow. The shared part shows and
    // frees the text first, and frees it even when there is no state.
    case UM_STATUS_TEXT:
        MsgwToolMessage(window, s ? s->instance : nullptr, message, wp, lp, nullptr);
        if (s) PutRefreshQueue(s);
        return 0;
    case WM_DESTROY:
        MsgwToolMessage(window, nullptr, message, wp, lp, nullptr);
        // Cleared before the state is freed, so later messages to this window find null.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (s) CSFreeMem(s);
        return 0;
    default:
        break;
    }
    if (MsgwToolMessage(window, s ? s->instance : nullptr, message, wp, lp, &PutWindowSize))
        return 0;
    return DefWindowProcA(window, message, wp, lp);
}

} // namespace

// The procedure proper sits in the unnamed namespace; this forwards to it under a name with
// external linkage.
LRESULT CALLBACK PutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return PutDlgProcImpl(window, message, wParam, lParam);
}

HWND ShowPutDialog(Location* location, const char* queueName) {
    // Checked before the location's name is read; an unlisted location yields null and no window.
    if (!MsgwListedLocation(location)) return nullptr;
    PutCreation creation = {location, queueName};
    char title[100];
    snprintf(title, sizeof(title), "JXPUT from '%s'", location->qmName);
    return MsgwOpen(PutDlgProc, reinterpret_cast<LPARAM>(&creation), title, PutTable, "PUTDLG",
                    location, &PutWindowSize);
}
