// Read ahead in the client core: streams of messages sent ahead of the gets on a handle, the
// window each get grants, and the messages handed out from what arrived.
#include "jxlahead.h"

#include <cstring>

#include "jxwoptions.h"
#include "jxwproto.h"

namespace {

JXLHandle* JXLHandleOf(JXLConnection& c, JXHOBJ hobj) {
    auto it = c.handles.find(hobj);
    return it == c.handles.end() ? nullptr : &it->second;
}

const JXLHandle* JXLHandleOf(const JXLConnection& c, JXHOBJ hobj) {
    auto it = c.handles.find(hobj);
    return it == c.handles.end() ? nullptr : &it->second;
}

// The stream is over: what arrived of it goes (the queue manager puts it back), and so does
// what is still to come.
void JXLAheadOver(JXLHandle& h) {
    if (h.epoch > h.givenBack) h.givenBack = h.epoch;
    h.epoch = 0;
    h.arrived.clear();
    h.untold = 0;
    h.untoldBytes = 0;
}

} // namespace

bool JXLAheadServes(const JXLConnection& c, JXHOBJ hobj, const JXWAheadKey& key) {
    const JXLHandle* h = JXLHandleOf(c, hobj);
    return h && h->epoch && h->key == key;
}

bool JXLAheadReady(const JXLConnection& c, JXHOBJ hobj, const JXWAheadKey& key) {
    const JXLHandle* h = JXLHandleOf(c, hobj);
    return h && h->epoch && h->key == key && h->arrived.count(h->taken + 1);
}

JXWAheadGrant JXLAheadGrant(JXLConnection& c, JXHOBJ hobj, JXLONG options,
                            const JXWAheadKey& key) {
    JXLHandle* h = JXLHandleOf(c, hobj);
    if (!h) return JXWAheadGrant{};
    bool grants = !(h->openOptions & JXOO_NO_READ_AHEAD) && JXWGetMayReadAhead(options);
    if (h->epoch && (!grants || !(h->key == key))) JXLAheadOver(*h);
    if (!grants) return JXWAheadGrant{};
    h->asked = key;
    return JXL_AHEAD_GRANT;
}

bool JXLAheadAfterReply(JXLConnection& c, JXHOBJ hobj, const JXWReader& reply) {
    JXLHandle* h = JXLHandleOf(c, hobj);
    if (!h) return false;
    JXWAheadMark mark;
    if (JXWReadAheadMark(reply, &mark) != JXW_OK) {
        // Served without a stream: one the client thought ran is over.
        if (h->epoch) JXLAheadOver(*h);
        return false;
    }
    if (mark.epoch <= h->givenBack) return false;
    if (mark.epoch != h->epoch) {
        h->epoch = mark.epoch;
        h->taken = 0;
        h->untold = 0;
        h->untoldBytes = 0;
        h->arrived.clear();
        h->key = h->asked;
    }
    int32_t cc = JXCC_FAILED;
    reply.GetI32(JXWT_CC, &cc);
    return cc != JXCC_FAILED && !reply.Find(JXWT_DATA) && mark.seq > h->taken;
}

void JXLAheadHandOut(JXLConnection& c, JXHOBJ hobj, JXLONG options, JXLONG bufferLength,
                     JXLAheadMsg* kept, JXLGetOut* out) {
    JXLHandle& h = c.handles.at(hobj);
    auto it = h.arrived.find(h.taken + 1);
    JXLAheadMsg& m = it->second;
    bool truncated = m.data.size() > size_t(bufferLength);
    out->hasLength = true;
    out->dataLength = JXLONG(m.data.size());
    if (truncated && !(options & JXGMO_ACCEPT_TRUNCATED_MSG)) {
        // It stays for the next get, as on the queue; the descriptor is the unconverted one.
        *kept = m;
        if (kept->recoded) {
            kept->md.Encoding = kept->encoding;
            kept->md.CodedCharSetId = kept->ccsid;
        }
        out->cc = JXCC_FAILED;
        out->reason = JXRC_TRUNCATED_MSG_FAILED;
        out->md = &kept->md;
        return;
    }
    ++h.untold;
    h.untoldBytes += int64_t(m.data.size());
    // Told at once when the window would soon be used up, else a moment later.
    bool urgent = h.untold >= JXL_AHEAD_TELL_COUNT || h.untoldBytes >= JXL_AHEAD_TELL_BYTES;
    if (urgent) {
        h.untold = 0;
        h.untoldBytes = 0;
    }
    *kept = std::move(m);
    h.arrived.erase(it);
    ++h.taken;
    if (JXLONG broken = JXLQueueTaken(c, hobj, JXWAheadMark{h.epoch, h.taken}, urgent)) {
        // The connection is gone, and with it what was sent ahead and not handed out (the
        // queue manager drops it): the get reports the broken connection.
        out->cc = JXCC_FAILED;
        out->reason = broken;
        return;
    }
    out->cc = kept->cc;
    out->reason = kept->reason;
    if (truncated && out->cc == JXCC_OK) {
        out->cc = JXCC_WARNING;
        out->reason = JXRC_TRUNCATED_MSG_ACCEPTED;
    }
    out->md = &kept->md;
    out->data = kept->data.data();
    out->size = truncated ? size_t(bufferLength) : kept->data.size();
    out->resolvedQName = kept->resolvedQName;
    std::memcpy(out->groupStatus, kept->groupStatus, sizeof out->groupStatus);
    out->hasToken = true;
    std::memcpy(out->msgToken, kept->msgToken, sizeof out->msgToken);
    out->returnedLength = JXLONG(out->size);
}
