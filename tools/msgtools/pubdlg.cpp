// The publish dialog of a location: a number of copies of a typed message published on a topic
// of a broker stream, as a rules-and-formatting header with its publish command before the
// text, put to the stream queue by the location's put thread. GUI thread.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "accesshooks.h"
#include "cs.h"
#include "dyndlg.h"
#include "location.h"
#include "msgcore.h"
#include "msgtools.h"
#include "msgwin.h"
#include "pcfdlg.h"
#include "putreq.h"

namespace {

// Turns the window's fields into one publication and hands it to the put queue. ShowPublishDialog
// sends a creation block through MsgwOpen to PubxInit, which copies it into the PublishState that
// every later command receives. On Publish, PubxPublish checks the location and the fields, lets
// PubxPublication build the buffer and queues it with this window as the one to answer. The buffer
// belongs to the dialog until QueuePutRequest returns 0. PublishWindowSize is shared by all
// publish windows, so each opens with the size the last one had.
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
// The put window uses list 7 as well, so a queue manager entered in one window is offered in the
// other.
constexpr int RECENT_QMGRS = 7, RECENT_TOPICS = 12, RECENT_STREAMS = 13;
constexpr int PUB_TOPIC_ROOM = 500; // topics of at most 499 characters
constexpr const char* PUB_DEFAULT_STREAM = "SYSTEM.BROKER.DEFAULT.STREAM";

// A label opens a row group and DDF_ENDGROUP closes it. The count field does not carry that flag,
// so the four check boxes continue its row until Anonymous ends it.
DDFieldDef PublishTable[] = {
    MSGW_ROW(MsgwLabel, 0, "Target Queue Manager"),
    MSGW_ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUB_TARGET_QM, "", 40),
    MSGW_ROW(MsgwLabel, 0, "Stream"),
    MSGW_ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUB_STREAM, "", 40),
    MSGW_ROW(MsgwLabel, 0, "Topic"),
    MSGW_ROWW(COMBOBOX | DDF_ENDGROUP | DDF_FILL, PUB_TOPIC, "", 40),
    // As in the put window: the numbers one under the other, the options after the second.
    MSGW_ROW(MsgwLabel, 0, "Message Length"),
    MSGW_ROWW(EDIT | DDF_NOGROW | DDF_ENDGROUP, PUB_LENGTH, "", 10),
    MSGW_ROW(MsgwLabel, 0, "Message Count"),
    MSGW_ROWW(EDIT | DDF_NOGROW, PUB_COUNT, "", 10),
    MSGW_ROW(MsgwCheck, PUB_PERSISTENT, "Persistent"),
    MSGW_ROW(MsgwCheck, PUB_SYNCPOINT, "Syncpoint"),
    MSGW_ROW(MsgwCheck, PUB_LOCAL, "Local"),
    MSGW_ROW(MsgwCheck | DDF_ENDGROUP, PUB_ANONYMOUS, "Anonymous"),
    MSGW_MESSAGE_ROWS(PUB_MESSAGE),
    MSGW_STATUS_ROW,
    MSGW_BOTTOM_ROW,
    {MsgwButton, IDOK, "Publish", 0, nullptr, BS_DEFPUSHBUTTON, 10, 0, 0, 0},
    MSGW_GAP,
    {MsgwButton, IDCANCEL, "Cancel", 0, nullptr, 0, 10, 0, 0, 0},
    MSGW_END,
};

SIZE PublishWindowSize = {0, 0}; // of the last publish window, for the next; GUI thread

// Borrowed pointers that need to last only while the window is being made; PubxInit copies the
// texts.
struct PublishCreation {
    Location* location;
    const char* stream;
    const char* topic;
};

// One block per window. The location can disappear while the window is open, so PubxPublish looks
// it up again before using it. Stream and topic are only the presets; publishing reads the fields
// anew.
struct PublishState {
    DDInstance* instance;
    Location* location;
    char stream[LOC_NAME];
    char topic[PUB_TOPIC_ROOM];
};

void* PubxInit(HWND, DDInstance* instance, LPARAM lp) {
    const auto* creation = reinterpret_cast<const PublishCreation*>(lp);
    auto* s = static_cast<PublishState*>(CSGetMem(sizeof(PublishState)));
    if (!s) return nullptr;
    // The zeros leave stream and topic as empty texts when the creation block has none, which the
    // presets below rely on.
    memset(s, 0, sizeof(*s));
    s->instance = instance;
    s->location = creation->location;
    if (creation->stream) snprintf(s->stream, sizeof(s->stream), "%s", creation->stream);
    if (creation->topic) snprintf(s->topic, sizeof(s->topic), "%s", creation->topic);
    if (DialogFont) DDSetFont(instance, DialogFont);
    MsgwFillRecent(DDGetFieldWindow(instance, PUB_TARGET_QM), RECENT_QMGRS);
    MsgwFillRecent(DDGetFieldWindow(instance, PUB_STREAM), RECENT_STREAMS);
    MsgwFillRecent(DDGetFieldWindow(instance, PUB_TOPIC), RECENT_TOPICS);
    MsgwMessageDefaults(instance, s->location, PUB_TARGET_QM, PUB_LENGTH, PUB_COUNT, PUB_MESSAGE);
    // The limit is one below LOC_NAME, so that the name and its zero byte fit the buffer
    // PubxPublish reads it into.
    DDSetTextLimit(instance, PUB_STREAM, LOC_NAME - 1, s->stream[0] ? s->stream : PUB_DEFAULT_STREAM);
    DDSetTextLimit(instance, PUB_TOPIC, PUB_TOPIC_ROOM - 1, s->topic);
    SetFocus(DDGetFieldWindow(instance, PUB_TARGET_QM));
    return s;
}

// The publication's bytes: header, publish command and topic, the text at its length and a
// zero byte. Null, with the reason shown, when there is none.
char* PubxPublication(PublishState* s, const char* topic, int32_t length, int32_t limit,
                      size_t* size) {
    DDInstance* in = s->instance;
    size_t textLength = 0;
    if (!MsgwTextLength(in, PUB_MESSAGE, length, limit, &textLength)) return nullptr;
    bool anonymous = DDGetCheck(in, PUB_ANONYMOUS) != 0, local = DDGetCheck(in, PUB_LOCAL) != 0;
    size_t body = MsgBodyLength(textLength, length);
    // Called without a buffer, MsgPublishNameValue only measures. The topic and both options must
    // be the same as in the build below, or the room would not fit what is written.
    size_t room = MSG_RFH_LENGTH + MsgPublishNameValue(nullptr, 0, topic, anonymous, local) + body + 1;
    // One byte more than the body, for the zero byte RequireField needs: with a body of 3, "Hello"
    // is read as "Hel" into 4 bytes.
    auto* text = static_cast<char*>(CSGetMem(body + 1));
    // Tried only when the first block was obtained, so a null data covers both failures and text
    // may still need freeing.
    auto* data = text ? static_cast<char*>(CSGetMem(room)) : nullptr;
    if (!data) {
        if (text) CSFreeMem(text);
        ShowLastError("Storage allocation failed");
        return nullptr;
    }
    // At most the length's characters of the text, zero bytes after it up to the length.
    bool typed = RequireField(in, text, "Message", 1, 0, PUB_MESSAGE, static_cast<int>(body + 1));
    *size = typed ? MsgBuildPublication(data, room, topic, anonymous, local, text, body) : 0;
    CSFreeMem(text);
    // A size of 0 stands for both an empty message and a failed build; the caller gets the buffer
    // only with a size above 0.
    if (*size) return data;
    CSFreeMem(data);
    return nullptr;
}

void PubxPublish(HWND window, PublishState* s) {
    DDInstance* in = s->instance;
    Location* l = MsgwWindowLocation(in, s->location);
    if (!l) return;
    char qm[LOC_NAME], stream[LOC_NAME], topic[PUB_TOPIC_ROOM];
    // An empty queue manager is accepted, an empty stream is not. Each refusal puts its own text
    // in the status line, so the first failing field ends the attempt.
    if (!RequireField(in, qm, "Target Queue Manager", 0, 1, PUB_TARGET_QM, sizeof(qm)) ||
        !RequireField(in, stream, "Stream Name", 1, 1, PUB_STREAM, sizeof(stream)))
        return;
    int32_t limit = MsgMaxLength(l->qmMaxMsgLength), length = -1, count = 1;
    if (!MsgwLengthAndCount(in, PUB_LENGTH, PUB_COUNT, limit, &length, &count)) return;
    if (!RequireField(in, topic, "Topic Name", 1, 1, PUB_TOPIC, sizeof(topic))) return;
    // Remembered once all the fields have passed, but before the message is built, so the values
    // stay in the lists even if that fails. An empty queue manager is not recorded.
    if (qm[0]) AddRecentValue(qm, RECENT_QMGRS);
    AddRecentValue(stream, RECENT_STREAMS);
    AddRecentValue(topic, RECENT_TOPICS);
    size_t size = 0;
    char* data = PubxPublication(s, topic, length, limit, &size);
    if (!data) return;
    PutRequestParms parms;
    // Members not set below, such as asyncPut, stay 0.
    memset(&parms, 0, sizeof(parms));
    snprintf(parms.qmName, sizeof(parms.qmName), "%s", qm);
    snprintf(parms.queueName, sizeof(parms.queueName), "%s", stream);
    parms.replyWindow = window;
    parms.count = count;
    parms.persistent = static_cast<uint8_t>(DDGetCheck(in, PUB_PERSISTENT));
    parms.syncpoint = static_cast<uint8_t>(DDGetCheck(in, PUB_SYNCPOINT));
    MsgwSetStatus(in, "Publishing....");
    // PRQ_RF_HEADER is what sets this request apart from the put window's: the data starts with
    // the header built above.
    int rc = QueuePutRequest(nullptr, &parms, l, PRQ_USER_MESSAGES | PRQ_RF_HEADER, nullptr, data,
                             static_cast<int32_t>(size));
    // A refused request leaves the buffer here to be freed; after 0 it must not be touched again.
    // The failure text names the location's own queue manager when the field was empty.
    if (rc) {
        MsgwQueueFailed(in, qm[0] ? qm : l->qmName, stream, rc);
        CSFreeMem(data);
    }
}

void PubxCommand(HWND window, void* state, int id, int) {
    if (id == IDOK) PubxPublish(window, static_cast<PublishState*>(state));
    // Posted, not sent, so this command has returned before the window goes and its state is
    // freed.
    if (id == IDCANCEL) PostMessageA(window, WM_CLOSE, 0, 0);
}

// The first null means nothing follows a shown status text, unlike the put window, which refreshes
// lists then; the second means no extra step at destruction.
const MsgwToolKind PublishKind = {PubxInit, PubxCommand, nullptr, nullptr, &PublishWindowSize};

LRESULT CALLBACK PublishDlgProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    return MsgwToolProc(PublishKind, window, message, wp, lp);
}

} // namespace

HWND ShowPublishDialog(Location* location, const char* stream, const char* topic) {
    if (!MsgwListedLocation(location)) return nullptr;
    // An empty stream is passed as null, and PubxInit then presets the default stream. The block
    // may live on the stack because WM_INITDIALOG is handled before MsgwOpen returns.
    PublishCreation creation = {location, stream && stream[0] ? stream : nullptr, topic};
    char title[100];
    snprintf(title, sizeof(title), "Publish from '%s'", location->qmName);
    return MsgwOpen(PublishDlgProc, reinterpret_cast<LPARAM>(&creation), title, PublishTable,
                    "PUBDLG", location, &PublishWindowSize);
}
