// The put dialog of a location: a number of copies of a typed message, or of a file, put to a
// queue of any queue manager the location reaches, by the location's put thread, which answers
// with the result text. One window per request of the operator; GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "accesshooks.h"
#include "cs.h"
#include "csprofile.h"
#include "dyndlg.h"
#include "fields.h"
#include "location.h"
#include "msgcore.h"
#include "msgtools.h"
#include "msgwin.h"
#include "pcfdlg.h"
#include "putreq.h"

namespace {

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
constexpr int PUT_FILE_NAME_ROOM = 128; // file names of at most 127 characters

DDFieldDef PutTable[] = {
    MSGW_ROW(MsgwLabel, 0, "Target Queue Manager"),
    MSGW_ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUT_TARGET_QM, "", 40),
    MSGW_ROW(MsgwLabel, 0, "Target Queue"),
    MSGW_ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUT_QUEUE, "", 40),
    // The two numbers one under the other and the options after the second, so that Tab
    // goes from the length to the count and on, as they stand on the screen.
    MSGW_ROW(MsgwLabel, 0, "Message Length"),
    MSGW_ROWW(EDIT | DDF_NOGROW | DDF_ENDGROUP, PUT_LENGTH, "", 10),
    MSGW_ROW(MsgwLabel, 0, "Message Count"),
    MSGW_ROWW(EDIT | DDF_NOGROW, PUT_COUNT, "", 10),
    MSGW_ROW(MsgwCheck, PUT_PERSISTENT, "Persistent"),
    MSGW_ROW(MsgwCheck, PUT_SYNCPOINT, "Syncpoint"),
    MSGW_ROW(MsgwCheck | DDF_ENDGROUP, PUT_ASYNC, "Async"),
    MSGW_ROW(MsgwLabel, 0, "File Name"),
    MSGW_ROWW(EDIT | DDF_FILL, PUT_FILE, "", 30),
    MSGW_FILE_BUTTON(PUT_CHOOSE_FILE),
    MSGW_MESSAGE_ROWS(PUT_MESSAGE),
    MSGW_STATUS_ROW,
    MSGW_BOTTOM_ROW,
    {MsgwButton, IDOK, "Put", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    MSGW_GAP,
    {MsgwButton, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    MSGW_END,
};

SIZE PutWindowSize = {0, 0}; // of the last put window, for the next; GUI thread

struct PutCreation {
    Location* location;
    const char* queue;
};

struct PutState {
    DDInstance* instance;
    Location* location;
    char queue[LOC_NAME];
    bool fileHadText; // the file name field held text at its last change
};

void* PutxInit(HWND window, DDInstance* instance, LPARAM lp) {
    const auto* creation = reinterpret_cast<const PutCreation*>(lp);
    auto* s = static_cast<PutState*>(CSGetMem(sizeof(PutState)));
    if (!s) return nullptr;
    memset(s, 0, sizeof(*s));
    s->instance = instance;
    s->location = creation->location;
    if (creation->queue) snprintf(s->queue, sizeof(s->queue), "%s", creation->queue);
    if (DialogFont) DDSetFont(instance, DialogFont);
    Location* l = s->location;
    MsgwFillRecent(DDGetFieldWindow(instance, PUT_TARGET_QM), RECENT_QMGRS);
    MsgwFillRecent(DDGetFieldWindow(instance, PUT_QUEUE), RECENT_QUEUES);
    MsgwMessageDefaults(instance, l, PUT_TARGET_QM, PUT_LENGTH, PUT_COUNT, PUT_MESSAGE);
    DDSetTextLimit(instance, PUT_QUEUE, LOC_NAME - 1, s->queue[0] ? s->queue : l->lastQueueName);
    DDSetTextLimit(instance, PUT_FILE, PUT_FILE_NAME_ROOM - 1, "");
    MsgwGiveFilePicture(window, instance, PUT_CHOOSE_FILE);
    SetFocus(DDGetFieldWindow(instance, PUT_TARGET_QM));
    return s;
}

// The message the dialog puts: the file's bytes, or the typed text at its length. Null, with
// the reason in the status line, when there is none.
char* PutxMessage(PutState* s, int32_t length, int32_t limit, size_t* size) {
    DDInstance* in = s->instance;
    char file[PUT_FILE_NAME_ROOM];
    DDGetText(in, PUT_FILE, file, sizeof(file));
    char text[PUT_FILE_NAME_ROOM + 40];
    if (file[0]) {
        FILE* f = fopen(file, "rb");
        if (!f) {
            snprintf(text, sizeof(text), "Can not open file '%s'", file);
            MsgwSetStatus(in, text);
            return nullptr;
        }
        long fileSize = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
        char* data = fileSize >= 0 && fileSize <= limit ? CSReadFile(f, size) : nullptr;
        fclose(f);
        if (!data) {
            snprintf(text, sizeof(text), "Can not read file '%s'", file);
            MsgwSetStatus(in, text);
        }
        return data;
    }
    size_t textLength = 0;
    if (!MsgwTextLength(in, PUT_MESSAGE, length, limit, &textLength)) return nullptr;
    size_t body = MsgBodyLength(textLength, length);
    auto* data = static_cast<char*>(CSGetMem(body + 1));
    if (!data) {
        ShowLastError("Storage allocation failed");
        return nullptr;
    }
    // At most the length's characters of the text, zero bytes after it up to the length.
    if (!RequireField(in, data, "Message", 1, 0, PUT_MESSAGE, static_cast<int>(body + 1))) {
        CSFreeMem(data);
        return nullptr;
    }
    *size = body;
    return data;
}

void PutxPut(HWND window, PutState* s) {
    DDInstance* in = s->instance;
    Location* l = MsgwWindowLocation(in, s->location);
    if (!l) return;
    char qm[LOC_NAME], queue[LOC_NAME];
    if (!RequireField(in, qm, "Target Queue Manager", 0, 1, PUT_TARGET_QM, sizeof(qm)) ||
        !RequireField(in, queue, "Queue Name", 1, 1, PUT_QUEUE, sizeof(queue)))
        return;
    snprintf(l->lastQueueName, sizeof(l->lastQueueName), "%s", queue);
    AddRecentValue(queue, RECENT_QUEUES);
    if (qm[0]) AddRecentValue(qm, RECENT_QMGRS);
    int32_t limit = MsgMaxLength(l->qmMaxMsgLength), length = -1, count = 1;
    if (!MsgwLengthAndCount(in, PUT_LENGTH, PUT_COUNT, limit, &length, &count)) return;
    size_t size = 0;
    char* data = PutxMessage(s, length, limit, &size);
    if (!data) return;
    PutRequestParms parms;
    memset(&parms, 0, sizeof(parms));
    snprintf(parms.qmName, sizeof(parms.qmName), "%s", qm);
    snprintf(parms.queueName, sizeof(parms.queueName), "%s", queue);
    parms.replyWindow = window;
    parms.count = count;
    parms.persistent = static_cast<uint8_t>(DDGetCheck(in, PUT_PERSISTENT));
    parms.syncpoint = static_cast<uint8_t>(DDGetCheck(in, PUT_SYNCPOINT));
    parms.asyncPut = static_cast<uint8_t>(DDGetCheck(in, PUT_ASYNC));
    MsgwSetStatus(in, "Putting....");
    int rc = QueuePutRequest(nullptr, &parms, l, PRQ_USER_MESSAGES, nullptr, data,
                             static_cast<int32_t>(size));
    if (rc) {
        MsgwQueueFailed(in, qm[0] ? qm : l->qmName, queue, rc);
        CSFreeMem(data);
    }
}

// After a put: the open lists of the target queue follow, when the preferences ask for it.
void PutRefreshQueue(void* state) {
    auto* s = static_cast<PutState*>(state);
    char qm[LOC_NAME] = "", queue[LOC_NAME] = "";
    DDGetText(s->instance, PUT_TARGET_QM, qm, sizeof(qm));
    DDGetText(s->instance, PUT_QUEUE, queue, sizeof(queue));
    if (!qm[0] || !queue[0]) return;
    Location* target = FindQueueManager(qm);
    if (!target) return;
    if (AppOptions.po3 & PO3_AUTO_UPDATE_LISTS) PCFRefreshObjectDialogs(target, 0, 13, 2016, queue);
    if (AppOptions.po3 & PO3_AUTO_UPDATE_BROWSE)
        PCFRefreshObjectDialogs(target, 0, 1002, 2016, queue);
}

// A file name given, the message field and the length no longer apply.
void PutxFileChanged(PutState* s) {
    bool hasText = GetWindowTextLengthA(DDGetFieldWindow(s->instance, PUT_FILE)) > 0;
    if (hasText == s->fileHadText) return;
    s->fileHadText = hasText;
    EnableWindow(DDGetFieldWindow(s->instance, PUT_MESSAGE), !hasText);
    EnableWindow(DDGetFieldWindow(s->instance, PUT_LENGTH), !hasText);
}

void PutxCommand(HWND window, void* state, int id, int code) {
    auto* s = static_cast<PutState*>(state);
    switch (id) {
    case IDOK:
        PutxPut(window, s);
        break;
    case IDCANCEL:
        PostMessageA(window, WM_CLOSE, 0, 0);
        break;
    case PUT_CHOOSE_FILE:
        ChooseMessageFile(window, DDGetFieldWindow(s->instance, PUT_FILE), true);
        break;
    case PUT_FILE:
        if (code == EN_CHANGE) PutxFileChanged(s);
        break;
    default:
        break;
    }
}

const MsgwToolKind PutKind = {PutxInit, PutxCommand, PutRefreshQueue, nullptr, &PutWindowSize};

} // namespace

LRESULT CALLBACK PutDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MsgwToolProc(PutKind, window, message, wParam, lParam);
}

HWND ShowPutDialog(Location* location, const char* queueName) {
    if (!MsgwListedLocation(location)) return nullptr;
    PutCreation creation = {location, queueName};
    char title[100];
    snprintf(title, sizeof(title), "JXPUT from '%s'", location->qmName);
    return MsgwOpen(PutDlgProc, reinterpret_cast<LPARAM>(&creation), title, PutTable, "PUTDLG",
                    location, &PutWindowSize);
}
