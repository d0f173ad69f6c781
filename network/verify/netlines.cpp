// The result lines: built in the run's template field by field and added at the end of their
// parent's children, so that a listing in key order costs one step a line; and read back as
// text by the window (the lines a test sees).
#include <cstdio>
#include <cstring>

#include "colourtab.h"
#include "netrun.h"

namespace {

// Fields go one after another onto the line at run->t: NetLineStart begins it, the field builders
// extend it in the order of their calls, and NetLineAdd links the result into the tree below its
// parent. The builders and NetLineAdd do nothing once run->Failed() is true, so a caller can make
// the whole series of calls and look at the run at the end. NetLineReadText goes the other way and
// walks the fields of a finished line.
constexpr int NETL_KEY_COLOUR = 41; // "Container Link Foreground"

const COLORREF* NetlKeyColour() {
    return &ColourTable[NETL_KEY_COLOUR].colour;
}

// Takes the line an append gave back: a failed one leaves the template as it was.
void NetlTake(NetRun* run, int rc, CntLine* out, const char* what) {
    // An append hands back the line to go on with, so run->t must follow it before the next field
    // is added.
    if (rc == CNT_OK && out) {
        run->t = out;
        return;
    }
    // The first failure is kept; a later one does not overwrite it.
    if (!run->failure) run->failure = what;
}

size_t NetlNameLength(const char* name, size_t room) {
    return strnlen(name, room);
}

} // namespace

void NetLineStart(NetRun* run, uint32_t level, uint16_t flags) {
    if (run->Failed()) return;
    CntInitRecord(run->t, flags, level);
}

void NetLineExpand(NetRun* run) {
    if (run->Failed()) return;
    CntLine* out = nullptr;
    int rc = CntAddExpandField(run->t, &out);
    // A line that already has its expand field is left as it is, and this does not count as a
    // failure.
    if (rc == CNT_HAS_EXPAND) return;
    NetlTake(run, rc, out, "CSGetMem(cntLINE)");
}

void NetLineIcon(NetRun* run, CntCellCallback proc, int32_t image, uint32_t info) {
    if (run->Failed()) return;
    CntLine* out = nullptr;
    int rc = CntAddButtonField(run->t, &out, CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE | CNT_FIELD_FLAT,
                               static_cast<uint32_t>(image), info, proc);
    NetlTake(run, rc, out, "CSGetMem(cntLINE)");
}

void NetLineKeyText(NetRun* run, const char* text, int length) {
    if (run->Failed()) return;
    CntLine* out = nullptr;
    int rc = CntAddKeyField(run->t, &out, CNT_FIELD_FOCUSABLE, 0, nullptr, text, length,
                            NetlKeyColour());
    // A line takes one key field. When it has one, the same text goes in as a plain text field
    // instead, still in the key colour but without the focusable flag.
    if (rc == CNT_HAS_KEY) rc = CntAddTextField(run->t, &out, 0, 0, nullptr, text, length,
                                                NetlKeyColour());
    NetlTake(run, rc, out, "CSGetMem(cntLINE)");
}

void NetLineKey(NetRun* run, const char* qmName, const char* name, int nameLength) {
    char key[2 * LOC_NAME + 2];
    // A negative length means the name is measured here, up to NET_NAME characters, so it need not
    // be terminated within its field.
    size_t n = nameLength < 0 ? NetlNameLength(name, NET_NAME) : static_cast<size_t>(nameLength);
    snprintf(key, sizeof(key), "%.*s%c%.*s", static_cast<int>(NetlNameLength(qmName, LOC_NAME - 1)),
             qmName, '/', static_cast<int>(n), name);
    NetLineKeyText(run, key);
}

void NetLineText(NetRun* run, const char* text, int length, uint32_t value, CntCellCallback proc,
                 bool keyColour) {
    // A null text adds no field and is no failure. With a callback the field can be focused and
    // pressed, without one it has no flags.
    if (run->Failed() || !text) return;
    CntLine* out = nullptr;
    int rc = CntAddTextField(run->t, &out, proc ? CNT_FIELD_FOCUSABLE | CNT_FIELD_PRESSABLE : 0,
                             value, proc, text, length, keyColour ? NetlKeyColour() : nullptr);
    NetlTake(run, rc, out, "CSGetMem(cntLINE)");
}

void NetLineData(NetRun* run, uint32_t value) {
    if (run->Failed()) return;
    CntLine* out = nullptr;
    int rc = CntAddDataField(run->t, &out, value);
    NetlTake(run, rc, out, "CSGetMem(cntLINE)");
}

CntLine* NetLineAdd(NetRun* run, CntLine* parent, CntLine* last) {
    if (run->Failed()) return nullptr;
    // Without last the children are walked to their end. A caller that passes the line returned by
    // the previous call saves that walk.
    if (!last) {
        for (CntLine* at = parent ? parent->child : run->header->first; at; at = at->next)
            last = at;
    }
    CntLine* added = nullptr;
    if (CntAppendRecord(run->t, run->header, parent, last, &added) != CNT_OK || !added) {
        run->failure = "CSGetMem(cntLINE)";
        return nullptr;
    }
    return added;
}

void NetLineQueueIcon(NetRun* run, const NetQueue* queue) {
    uint32_t flags = (queue->flags & NETQ_CLUSTER_QUEUE) ? NOF_CLUSTER_QUEUE : 0;
    NetLineIcon(run, VerifyKindIconProc, NetQueueImage(queue),
                NetIconInfo(NOK_QUEUE, flags, strnlen(queue->location->qmName, LOC_NAME - 1)));
}

void NetLineChannelIcon(NetRun* run, const NetChannel* channel) {
    uint32_t flags = (channel->flags & NETC_FROM_CLUSQMGR) ? NOF_CLUSTER_CHANNEL : 0;
    NetObjectKind kind =
        channel->data.channelType == NET_CHANNEL_CLNTCONN ? NOK_CLIENT_CHANNEL : NOK_CHANNEL;
    NetLineIcon(run, VerifyTypeIconProc, NetChannelImage(channel),
                NetIconInfo(kind, flags, strnlen(channel->location->qmName, LOC_NAME - 1)));
}

void NetLineLocationIcon(NetRun* run, const Location* location) {
    NetLineIcon(run, NetObjectIconProc, 0,
                NetIconInfo(NOK_LOCATION, 0, strnlen(location->qmName, LOC_NAME - 1)));
}

// Returns the number of characters written, without the terminator, or -1 when there is no buffer.
// Text that does not fit is cut. Depth 1 has no indent, depth 3 has four blanks.
int NetLineReadText(const CntLine* line, int depth, char* out, size_t size) {
    if (!out || size == 0) return -1;
    size_t at = 0;
    auto put = [&](const char* text, size_t n) {
        if (at + 1 >= size) return;
        // One byte stays free for the terminator: with size 8 and 5 characters written, a text of
        // 4 is cut to 2.
        if (n > size - 1 - at) n = size - 1 - at;
        memcpy(out + at, text, n);
        at += n;
    };
    for (int d = 1; d < depth; ++d)
        put("  ", 2);
    auto* l = const_cast<CntLine*>(line);
    for (CntField* f = CntFirstField(l); f->type != CNT_FIELD_END; f = CntNextField(f)) {
        // Of the buttons just the problem icon is shown, by its number: value 12 reads "[12] ".
        // The longest int gives 14 characters, which fits id.
        if (f->callback == ProblemIconProc && f->type == CNT_FIELD_BUTTON) {
            char id[16];
            int n = snprintf(id, sizeof(id), "[%d] ", static_cast<int>(f->value));
            put(id, static_cast<size_t>(n));
        } else if (f->type == CNT_FIELD_TEXT) {
            put(CntFieldText(f), static_cast<size_t>(CntTextLength(f)));
        }
    }
    out[at] = 0;
    return static_cast<int>(at);
}
