// The publish dialog of a location: a number of copies of a typed message published on a topic
// of a broker stream, as a rules-and-formatting header with its publish command before the
// text, put to the stream queue by the location's put thread. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "cs.h"
#include "dyndlg.h"
#include "location.h"
#include "lookup.h"
#include "msgcore.h"
#include "msgtools.h"
#include "msgwin.h"
#include "pcfdlg.h"
#include "putreq.h"
#include "roaddeps.h"
#include "shell.h"

namespace {

// Opens a window in which the operator types a message and publishes it to a topic.
// ShowPublishDialog hands a short-lived creation block to the window procedure, whose
// WM_INITDIALOG turns it into a PublishState kept in the window's user data until WM_DESTROY. The
// Publish button checks the fields, builds the bytes and queues them with this window as the reply
// window. The bytes belong to the dialog until the request is accepted. The location can vanish
// while the window is open, so it is looked up again at each publish.
enum : int {
    PUB_TARGET_QM = 105,
    PUB_STREAM = 330,
    PUB_TOPIC = 331,
    PUB_LENGTH = 168,
    PUB_COUNT = 169,
    PUB_PERSISTENT = 172,
    PUB_SYNCPOINT = 173,
    PUB_LOCAL = 332,
    PUB_ANONYMOUS = 333,
    PUB_MESSAGE = 170,
};
// Numbers of the recent-value lists, counted from 1. List 7 is also the put dialog's, so queue
// manager names entered in one are offered in the other.
constexpr int RECENT_QMGRS = 7, RECENT_TOPICS = 12, RECENT_STREAMS = 13;
constexpr int PUB_TOPIC_ROOM = 500; // topics of at most 499 characters
constexpr const char* PUB_DEFAULT_STREAM = "SYSTEM.BROKER.DEFAULT.STREAM";

#define ROW(type, id, text)                                                                        \
    { type, id, text, 0, nullptr, 0, 0, 0, 0, 0 }
#define ROWW(type, id, text, width)                                                                \
    { type, id, text, width, nullptr, 0, 0, 0, 0, 0 }
constexpr uint32_t Label = STATIC | DDF_ROWGROUP | DDF_NEWLINE | DDF_SIZEGROUP1 | DDF_NOGROW;
constexpr uint32_t Check = CHECKBOX | DDF_NOGROW;
constexpr uint32_t Button = BUTTON | DDF_NOGROW | DDF_SIZEGROUP2 | DDF_SIZEGROUP_DIALOG;

// A labelled row opens with a Label, which carries DDF_ROWGROUP, and its last field carries
// DDF_ENDGROUP; a field added at the end of a row must take that flag over. No count is passed
// along with the table, so the all-zero entry must stay last.
DDFieldDef PublishTable[] = {
    ROW(Label, 0, "Target Queue Manager"),
    ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUB_TARGET_QM, "", 40),
    ROW(Label, 0, "Stream"),
    ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUB_STREAM, "", 40),
    ROW(Label, 0, "Topic"),
    ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUB_TOPIC, "", 40),
    ROW(Label, 0, "Message Length"),
    ROWW(EDIT | DDF_NOGROW, PUB_LENGTH, "", 10),
    ROW(Check, PUB_PERSISTENT, "Persistent"),
    ROW(Check | DDF_ENDGROUP, PUB_LOCAL, "Local"),
    ROW(Label, 0, "Message Count"),
    ROWW(EDIT | DDF_NOGROW, PUB_COUNT, "", 10),
    ROW(Check, PUB_SYNCPOINT, "Syncpoint"),
    ROW(Check | DDF_ENDGROUP, PUB_ANONYMOUS, "Anonymous"),
    ROW(STATIC | DDF_NEWLINE | DDF_NOGROW, 0, "Message"),
    {MULTIEDIT | DDF_NEWLINE | DDF_FILL, PUB_MESSAGE, "", 40, nullptr,
     WS_VSCROLL | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 4, 0, 0},
    {EDIT | DDF_NEWLINE | DDF_FILL, MSGW_STATUS, "", 40, nullptr, ES_READONLY | ES_AUTOHSCROLL, 0,
     0, 0, 0},
    {SPACER | DDF_NEWLINE, 0, nullptr, 0, nullptr, 0, 0, 0, 0, -1},
    {Button, IDOK, "Publish", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    {SPACER | DDF_NOGROW, 0, nullptr, 0, nullptr, 0, -6, 0, -6, -1},
    {Button, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    {0, 0, nullptr, 0, nullptr, 0, 0, 0, 0, 0},
};
#undef ROW
#undef ROWW

SIZE PublishWindowSize = {0, 0}; // of the last publish window, for the next; GUI thread

// Borrowed pointers, living on ShowPublishDialog's stack while the window is made.
struct PublishCreation {
    Location* location;
    const char* stream;
    const char* topic;
};

// One block per window, allocated in PubxInit and freed on WM_DESTROY. The location is a plain
// pointer that the window does not own.
struct PublishState {
    DDInstance* instance;
    Location* location;
    char stream[LOC_NAME];
    char topic[PUB_TOPIC_ROOM];
};

// Null before PubxInit has stored the state, when its allocation failed, and after WM_DESTROY; the
// window procedure tests for it.
PublishState* PubxState(HWND window) {
    return reinterpret_cast<PublishState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void PubxInit(HWND window, DDInstance* instance, const PublishCreation* creation) {
    // Without memory the window stays without state: its fields are not filled and Publish does
    // nothing, but Cancel still closes it.
    auto* s = static_cast<PublishState*>(CSGetMem(sizeof(PublishState)));
    if (!s) return;
    memset(s, 0, sizeof(*s));
    s->instance = instance;
    s->location = creation->location;
    if (creation->stream) snprintf(s->stream, sizeof(s->stream), "%s", creation->stream);
    if (creation->topic) snprintf(s->topic, sizeof(s->topic), "%s", creation->topic);
    // Stored before the fields are filled, because setting their texts can send notifications back
    // to the window procedure.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    if (DialogFont) DDSetFont(instance, DialogFont);
    Location* l = s->location;
    MsgwFillRecent(DDGetFieldWindow(instance, PUB_TARGET_QM), RECENT_QMGRS);
    MsgwFillRecent(DDGetFieldWindow(instance, PUB_STREAM), RECENT_STREAMS);
    MsgwFillRecent(DDGetFieldWindow(instance, PUB_TOPIC), RECENT_TOPICS);
    // The limit is one below LOC_NAME, leaving room for the zero byte in the buffers PubxPublish
    // reads into. The location's target queue manager is offered first, else its own name.
    DDSetTextLimit(instance, PUB_TARGET_QM, LOC_NAME - 1,
                   l->targetQmName[0] ? l->targetQmName : l->qmName);
    DDSetTextLimit(instance, PUB_STREAM, LOC_NAME - 1, s->stream[0] ? s->stream : PUB_DEFAULT_STREAM);
    DDSetTextLimit(instance, PUB_TOPIC, PUB_TOPIC_ROOM - 1, s->topic);
    // A negative length stands for the typed text's own length, so a 5 character text goes out as
    // 5 bytes.
    DDSetText(instance, PUB_LENGTH, "-1");
    DDSetText(instance, PUB_COUNT, "1");
    char text[100];
    snprintf(text, sizeof(text), "Test message from '%s'", l->qmName);
    DDSetTextLimit(instance, PUB_MESSAGE, 0, text);
    SetFocus(DDGetFieldWindow(instance, PUB_TARGET_QM));
}

// The publication's bytes: header, publish command and topic, the text at its length and a
// zero byte. Null, with the reason shown, when there is none.
char* PubxPublication(PublishState* s, const char* topic, int32_t length, int32_t limit,
                      size_t* size) {
    DDInstance* in = s->instance;
    HWND field = DDGetFieldWindow(in, PUB_MESSAGE);
    size_t textLength = field ? static_cast<size_t>(GetWindowTextLengthA(field)) : 0;
    // A length the operator gave was already checked in PubxPublish. With a negative one the text
    // decides, so its size has to be held against the limit here.
    if (length < 0 && textLength > static_cast<size_t>(limit)) {
        char text[120];
        snprintf(text, sizeof(text), "The value of 'Message Length' should be between 1 and %ld.",
                 static_cast<long>(limit));
        MsgwSetStatus(in, text);
        return nullptr;
    }
    bool anonymous = DDGetCheck(in, PUB_ANONYMOUS) != 0, local = DDGetCheck(in, PUB_LOCAL) != 0;
    size_t body = MsgBodyLength(textLength, length);
    // MsgPublishNameValue is called without a buffer first, to measure the publish command. A body
    // of 20 bytes adds 21 to the header and that command, the last one for the closing zero.
    size_t room = MSG_RFH_LENGTH + MsgPublishNameValue(nullptr, 0, topic, anonymous, local) + body + 1;
    auto* text = static_cast<char*>(CSGetMem(body + 1));
    // Allocated only when the text buffer was, so the one test of data below covers both failures.
    auto* data = text ? static_cast<char*>(CSGetMem(room)) : nullptr;
    if (!data) {
        if (text) CSFreeMem(text);
        ShowLastError("Storage allocation failed");
        return nullptr;
    }
    // At most the length's characters of the text, zero bytes after it up to the length.
    bool typed = RequireField(in, text, "Message", 1, 0, PUB_MESSAGE, static_cast<int>(body + 1));
    *size = typed ? MsgBuildPublication(data, room, topic, anonymous, local, text, body) : 0;
    // The publication holds its own copy of the text by now, so the work buffer can go on success
    // and failure alike.
    CSFreeMem(text);
    // A size of 0 means that the message field was empty or the build failed; the unused buffer is
    // then freed and the caller gets null.
    if (*size) return data;
    CSFreeMem(data);
    return nullptr;
}

void PubxPublish(HWND window, PublishState* s) {
    DDInstance* in = s->instance;
    // Checked before anything in the location is read, as the window may have outlived it.
    Location* l = MsgwListedLocation(s->location);
    if (!l) {
        MsgwSetStatus(in, "The location of this window no longer exists");
        return;
    }
    char qm[LOC_NAME], stream[LOC_NAME], number[40], topic[PUB_TOPIC_ROOM];
    // The queue manager may stay empty; the stream may not. RequireField has already shown the
    // reason and set the focus when it returns 0, so returning is enough.
    if (!RequireField(in, qm, "Target Queue Manager", 0, 1, PUB_TARGET_QM, sizeof(qm)) ||
        !RequireField(in, stream, "Stream Name", 1, 1, PUB_STREAM, sizeof(stream)))
        return;
    if (!RequireField(in, number, "Message Count", 1, 1, PUB_COUNT, sizeof(number))) return;
    // Converted at once, because number is reused for the length below.
    int32_t count = MsgCountRule(MsgFieldNumber(number));
    int32_t limit = MsgMaxLength(l->qmMaxMsgLength), length = -1;
    if (!RequireField(in, number, "Message Length", 1, 1, PUB_LENGTH, sizeof(number))) return;
    // A result other than 0 means the length was refused; otherwise length now holds the value to
    // use.
    if (MsgLengthRule(MsgFieldNumber(number), limit, &length)) {
        char text[120];
        snprintf(text, sizeof(text), "The value of 'Message Length' should be between 1 and %ld.",
                 static_cast<long>(limit));
        MsgwSetStatus(in, text);
        SetFocus(DDGetFieldWindow(in, PUB_LENGTH));
        return;
    }
    if (!RequireField(in, topic, "Topic Name", 1, 1, PUB_TOPIC, sizeof(topic))) return;
    // Values are remembered once all single-line fields have passed, but before the message is
    // built, so an empty message text still leaves them in the lists.
    if (qm[0]) AddRecentValue(qm, RECENT_QMGRS);
    AddRecentValue(stream, RECENT_STREAMS);
    AddRecentValue(topic, RECENT_TOPICS);
    size_t size = 0;
    char* data = PubxPublication(s, topic, length, limit, &size);
    if (!data) return;
    PutRequestParms parms;
    // Zeroing covers the members not set below; asyncPut, which the put dialog offers, stays 0
    // here.
    memset(&parms, 0, sizeof(parms));
    snprintf(parms.qmName, sizeof(parms.qmName), "%s", qm);
    // The stream's name serves as the queue name: a publication is an ordinary put to the stream's
    // queue.
    snprintf(parms.queueName, sizeof(parms.queueName), "%s", stream);
    parms.replyWindow = window;
    parms.count = count;
    parms.persistent = static_cast<uint8_t>(DDGetCheck(in, PUB_PERSISTENT));
    parms.syncpoint = static_cast<uint8_t>(DDGetCheck(in, PUB_SYNCPOINT));
    MsgwSetStatus(in, "Publishing....");
    // On 0 the request takes over data, and it must not be touched here again. On any other result
    // it is still ours and is freed below. PRQ_RF_HEADER marks that the bytes begin with the
    // header.
    int rc = QueuePutRequest(nullptr, &parms, l, PRQ_USER_MESSAGES | PRQ_RF_HEADER, nullptr, data,
                             static_cast<int32_t>(size));
    if (rc) {
        char text[300];
        // With the queue manager left empty the location's own name is shown, for example 'QM1/S1'
        // for a stream S1 at QM1.
        snprintf(text, sizeof(text), "Error putting to '%s/%s' RC(%ld) %s", qm[0] ? qm : l->qmName,
                 stream, static_cast<long>(rc), GetReasonText(rc));
        MsgwSetStatus(in, text);
        CSFreeMem(data);
    }
}

LRESULT CALLBACK PublishDlgProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    // Handled before the state is fetched, since this message creates it: wp carries the dialog
    // instance and lp the creation block.
    if (message == WM_INITDIALOG) {
        PubxInit(window, reinterpret_cast<DDInstance*>(wp),
                 reinterpret_cast<const PublishCreation*>(lp));
        return 0;
    }
    PublishState* s = PubxState(window);
    switch (message) {
    case WM_COMMAND:
        if (s && LOWORD(wp) == IDOK) PubxPublish(window, s);
        // Posted, so the window is destroyed after this command has returned. It needs no state.
        if (LOWORD(wp) == IDCANCEL) PostMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_DESTROY:
        // The shared part runs first and takes the dialog down; the user data is then cleared
        // before the state is freed, so that messages still to come find null and not freed
        // memory.
        MsgwToolMessage(window, nullptr, message, wp, lp, nullptr);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        if (s) CSFreeMem(s);
        return 0;
    default:
        break;
    }
    // A window without state passes a null instance, and posted status texts are still freed.
    if (MsgwToolMessage(window, s ? s->instance : nullptr, message, wp, lp, &PublishWindowSize))
        return 0;
    return DefWindowProcA(window, message, wp, lp);
}

} // namespace

HWND ShowPublishDialog(Location* location, const char* stream, const char* topic) {
    // The check comes before qmName is read for the title. An unlisted location gives null without
    // a message box.
    if (!MsgwListedLocation(location)) return nullptr;
    // An empty stream name is turned into null, so PubxInit leaves the state's stream empty and
    // the default stream is offered.
    PublishCreation creation = {location, stream && stream[0] ? stream : nullptr, topic};
    char title[100];
    snprintf(title, sizeof(title), "Publish from '%s'", location->qmName);
    return MsgwOpen(PublishDlgProc, reinterpret_cast<LPARAM>(&creation), title, PublishTable,
                    "PUBDLG", location, &PublishWindowSize);
}
