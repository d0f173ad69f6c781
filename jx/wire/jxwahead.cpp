// Read ahead on the wire: the grant of a get, the marks of a stream, and the AHEAD and TAKEN
// frames, each field checked for its size and bounds before it is used.
#include "jxwahead.h"

#include <cstring>

#include "jxwproto.h"

// Writes and reads the parts of frames that serve read ahead, on top of JXWBuilder and JXWReader,
// and builds the key that tells whether two gets ask for the same thing. The reading functions
// work on local copies and fill the caller's result only once every check has passed. The JXWBuild
// functions reset the builder and leave Finish to the caller, while the JXWAdd functions append to
// a frame already begun. The descriptor is sent as the raw bytes of JXMD, so its size is part of
// the format and is fixed here.
static_assert(sizeof(JXMD) == 364, "the descriptor travels as its version 2 image");

void JXWAddAheadGrant(JXWBuilder& b, const JXWAheadGrant& grant) {
    b.AddI32(JXWT_AHEAD_WINDOW, grant.window);
    b.AddI32(JXWT_AHEAD_BYTES, grant.bytes);
}

int JXWReadAheadGrant(const JXWReader& r, JXWAheadGrant* grant) {
    JXWAheadGrant g;
    bool hasWindow = r.Find(JXWT_AHEAD_WINDOW) != nullptr;
    // Both fields or neither: one alone is an error, not a grant with a default.
    if (hasWindow != (r.Find(JXWT_AHEAD_BYTES) != nullptr)) return JXW_BAD_SIZE;
    if (!hasWindow) {
        *grant = g;
        return JXW_OK;
    }
    int rc = r.GetI32(JXWT_AHEAD_WINDOW, &g.window);
    if (!rc) rc = r.GetI32(JXWT_AHEAD_BYTES, &g.bytes);
    if (rc) return rc;
    // bytes must be at least 1 even when window is 0, so a get that wants nothing ahead leaves
    // both fields out instead of writing zeros.
    if (g.window < 0 || g.window > JXW_AHEAD_MAX_WINDOW || g.bytes < 1 ||
        g.bytes > JXW_AHEAD_MAX_BYTES)
        return JXW_BAD_SIZE;
    *grant = g;
    return JXW_OK;
}

void JXWAddAheadMark(JXWBuilder& b, const JXWAheadMark& mark) {
    // The cast keeps the bits and JXWReadAheadMark casts back, so an epoch of 0x80000001 travels
    // as a negative number and returns unchanged. A seq with its top bit set would be refused
    // there.
    b.AddI32(JXWT_AHEAD_EPOCH, int32_t(mark.epoch));
    b.AddI64(JXWT_AHEAD_SEQ, int64_t(mark.seq));
}

int JXWReadAheadMark(const JXWReader& r, JXWAheadMark* mark) {
    int32_t epoch = 0;
    int64_t seq = 0;
    int rc = r.GetI32(JXWT_AHEAD_EPOCH, &epoch);
    if (!rc) rc = r.GetI64(JXWT_AHEAD_SEQ, &seq);
    if (rc) return rc;
    // A seq of 0 passes here. The readers of AHEAD and TAKEN frames, which must name a message,
    // refuse it themselves.
    if (uint32_t(epoch) == 0 || seq < 0) return JXW_BAD_SIZE;
    mark->epoch = uint32_t(epoch);
    mark->seq = uint64_t(seq);
    return JXW_OK;
}

void JXWBuildAhead(JXWBuilder& b, const JXWAheadMessage& m) {
    // Request id 0: the frame is not tied to a request by its header.
    b.Reset(JXWOP_AHEAD, 0);
    b.AddI32(JXWT_HOBJ, m.hobj);
    JXWAddAheadMark(b, m.mark);
    b.AddI32(JXWT_CC, m.cc);
    b.AddI32(JXWT_REASON, m.reason);
    b.AddBytes(JXWT_MD, &m.md, sizeof m.md);
    if (m.recoded) {
        // p points into the builder's buffer and must be filled before the next Add call, which
        // may move it.
        uint8_t* p = b.AddSpace(JXWT_AHEAD_CODING, 8);
        JXWPutU32(p, uint32_t(m.encoding));
        JXWPutU32(p + 4, uint32_t(m.ccsid));
    }
    // The length is sent twice, here and as the size of the data field; JXWReadAhead demands that
    // they agree.
    b.AddI32(JXWT_DATALEN, int32_t(m.length));
    b.AddBytes(JXWT_DATA, m.data, m.length);
    b.AddString(JXWT_RES_Q, m.resolvedQName);
    b.AddBytes(JXWT_MSG_TOKEN, m.msgToken, sizeof m.msgToken);
    b.AddBytes(JXWT_GROUP_STATUS, m.groupStatus, sizeof m.groupStatus);
}

// The result's data points into the frame that r was made from, so that frame must stay unchanged
// for as long as the message is used.
int JXWReadAhead(const JXWReader& r, JXWAheadMessage* out) {
    if (r.Status() != JXW_OK) return r.Status();
    if (r.Header().op != JXWOP_AHEAD) return JXW_BAD_FIELD;
    JXWAheadMessage m;
    int rc = r.GetI32(JXWT_HOBJ, &m.hobj);
    // Once rc is set the remaining reads are skipped, so the first error is the one returned.
    if (!rc) rc = JXWReadAheadMark(r, &m.mark);
    if (!rc) rc = r.GetI32(JXWT_CC, &m.cc);
    if (!rc) rc = r.GetI32(JXWT_REASON, &m.reason);
    if (!rc) rc = r.GetFixed(JXWT_MD, &m.md, sizeof m.md);
    int32_t length = 0;
    if (!rc) rc = r.GetI32(JXWT_DATALEN, &length);
    if (!rc) rc = r.GetStringOr(JXWT_RES_Q, "", &m.resolvedQName, 48);
    // The token and the group status may be absent, which leaves their defaults; when present they
    // must have the exact size.
    if (!rc && r.Find(JXWT_MSG_TOKEN)) rc = r.GetFixed(JXWT_MSG_TOKEN, m.msgToken, 16);
    if (!rc && r.Find(JXWT_GROUP_STATUS)) rc = r.GetFixed(JXWT_GROUP_STATUS, m.groupStatus, 3);
    if (rc) return rc;
    // The presence of this field is what sets recoded. It holds the encoding in its first four
    // bytes and the CCSID in the next four.
    if (const JXWField* coding = r.Find(JXWT_AHEAD_CODING)) {
        if (coding->length != 8) return JXW_BAD_SIZE;
        m.recoded = true;
        m.encoding = int32_t(JXWGetU32(coding->data));
        m.ccsid = int32_t(JXWGetU32(coding->data + 4));
    }
    // An empty message still needs its data field, with length 0.
    const JXWField* data = r.Find(JXWT_DATA);
    if (!data) return JXW_MISSING;
    // A message sent ahead is one a get takes: never a failure, and whole.
    if (m.mark.seq == 0 || (m.cc != 0 && m.cc != 1) || m.reason < 0 || length < 0 ||
        uint32_t(length) != data->length)
        return JXW_BAD_SIZE;
    m.data = data->data;
    m.length = data->length;
    *out = m;
    return JXW_OK;
}

void JXWBuildTaken(JXWBuilder& b, int32_t hobj, const JXWAheadMark& mark) {
    b.Reset(JXWOP_TAKEN, 0);
    b.AddI32(JXWT_HOBJ, hobj);
    JXWAddAheadMark(b, mark);
}

int JXWReadTaken(const JXWReader& r, int32_t* hobj, JXWAheadMark* mark) {
    if (r.Status() != JXW_OK) return r.Status();
    if (r.Header().op != JXWOP_TAKEN) return JXW_BAD_FIELD;
    int32_t h = 0;
    JXWAheadMark m;
    int rc = r.GetI32(JXWT_HOBJ, &h);
    if (!rc) rc = JXWReadAheadMark(r, &m);
    if (rc) return rc;
    // A TAKEN frame counts messages up to seq, so it has to name at least the first.
    if (m.seq == 0) return JXW_BAD_SIZE;
    *hobj = h;
    *mark = m;
    return JXW_OK;
}

// The identifiers are compared over their full length as bytes, zeros included, since they are not
// strings.
bool JXWAheadKey::operator==(const JXWAheadKey& o) const {
    return gmoVersion == o.gmoVersion && mdVersion == o.mdVersion && options == o.options &&
           matchOptions == o.matchOptions && std::memcmp(msgId, o.msgId, 24) == 0 &&
           std::memcmp(correlId, o.correlId, 24) == 0 && std::memcmp(groupId, o.groupId, 24) == 0 &&
           msgSeqNumber == o.msgSeqNumber && offset == o.offset && encoding == o.encoding &&
           ccsid == o.ccsid && std::memcmp(msgToken, o.msgToken, 16) == 0;
}

// Fields the get does not match on stay at their defaults. Two gets with different MsgId values
// therefore have equal keys when neither sets JXMO_MSG_ID and the rest agrees.
JXWAheadKey JXWAheadKeyOf(int32_t gmoVersion, int32_t options, int32_t matchOptions,
                          const uint8_t* msgToken, const JXMD& md, int32_t mdVersion) {
    JXWAheadKey k;
    k.gmoVersion = gmoVersion;
    k.mdVersion = mdVersion;
    // Whether a get waits or accepts a truncated message does not change which message it selects,
    // so these bits must not make keys differ.
    k.options = options & ~(JXGMO_WAIT | JXGMO_ACCEPT_TRUNCATED_MSG);
    // The fields a get matches on, as the queue manager reads them.
    int32_t mo = gmoVersion >= 2 ? matchOptions : (JXMO_MSG_ID | JXMO_CORREL_ID);
    // Below version 2 the caller's matchOptions are ignored and both identifiers count.
    k.matchOptions = mo;
    if (mo & JXMO_MSG_ID) std::memcpy(k.msgId, md.MsgId, 24);
    if (mo & JXMO_CORREL_ID) std::memcpy(k.correlId, md.CorrelId, 24);
    // The group fields are used only when both structures are at least version 2.
    if (gmoVersion >= 2 && mdVersion >= 2) {
        if (mo & JXMO_GROUP_ID) std::memcpy(k.groupId, md.GroupId, 24);
        if (mo & JXMO_MSG_SEQ_NUMBER) k.msgSeqNumber = md.MsgSeqNumber;
        if (mo & JXMO_OFFSET) k.offset = md.Offset;
    }
    if (gmoVersion >= 3 && (mo & JXMO_MSG_TOKEN) && msgToken) std::memcpy(k.msgToken, msgToken, 16);
    // Without conversion the requested encoding and CCSID have no effect, so they are left out of
    // the key.
    if (options & JXGMO_CONVERT) {
        k.encoding = md.Encoding;
        k.ccsid = md.CodedCharSetId;
    }
    return k;
}
