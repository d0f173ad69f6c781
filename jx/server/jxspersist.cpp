// Persistence of objects and persistent messages: the records of the two journals, recovery
// from snapshot and journal, and checkpoints.
#include <cstdio>
#include <unordered_map>

#include "jxsstate.h"
#include "jxwire.h"

namespace {

// Field tags inside the records (a bare field list, as on the wire).
enum JXSPTag : uint16_t {
    // These numbers are stored in the journals and snapshots. Giving one a new meaning would make
    // existing files replay wrongly, so new fields need unused numbers.
    JXSPT_KIND = 1,
    JXSPT_NAME = 2,
    // The five attribute tags must stay contiguous: JXSGetAttrs recognises them by the range from
    // JXSPT_ATTR_INT to JXSPT_ATTR_BYTES.
    JXSPT_ATTR_INT = 10,
    JXSPT_ATTR_STR = 11,
    JXSPT_ATTR_INTLIST = 12,
    JXSPT_ATTR_STRLIST = 13,
    JXSPT_ATTR_BYTES = 14,
    JXSPT_QUEUE = 20, // begins a message (put) entry
    // This tag and the four after it follow JXSPT_QUEUE in exactly this order; JXSReplayPut checks
    // them by position.
    JXSPT_SEQ = 21,
    JXSPT_ORDER = 22,
    JXSPT_MD = 23,
    JXSPT_DATA = 24,
    JXSPT_EXPIRES = 25,
    JXSPT_GET_QUEUE = 30, // begins a removal entry
    JXSPT_GET_SEQ = 31,
    // Begins a backout entry of three fields: queue, sequence number, count.
    JXSPT_BACKOUT_QUEUE = 40,
    JXSPT_BACKOUT_SEQ = 41,
    JXSPT_BACKOUT_COUNT = 42,
    // Counters kept in the JXSR_MSG_META record, as 8-byte values.
    JXSPT_NEXT_SEQ = 50,
    JXSPT_NEXT_ID = 51,
    JXSPT_NEXT_DYNAMIC = 52,
    // Subscription records reuse JXSPT_NAME for the name. Id, name, topic and options are required
    // on reading; the fields after them may be absent.
    JXSPT_SUB_ID = 60,
    JXSPT_SUB_TOPIC = 61,
    JXSPT_SUB_OPTIONS = 62,
    JXSPT_SUB_DEST = 63,
    JXSPT_SUB_DESTQM = 64,
    JXSPT_SUB_CORREL = 65,
    JXSPT_SUB_USERDATA = 66,
    JXSPT_SUB_SELECTION = 67,
    JXSPT_SUB_MANAGED = 68,
    JXSPT_SUB_PRIORITY = 69,
    JXSPT_SUB_LEVEL = 70,
};

// Writes the kind and name, then one field per attribute whose first 4 bytes are the attribute id.
// The field's tag tells JXSGetAttrs how to read the rest, so the two functions must change
// together.
void JXSPutAttrs(JXWBuilder& b, const JXSObject& obj) {
    b.AddI32(JXSPT_KIND, obj.kind);
    b.AddString(JXSPT_NAME, obj.name);
    for (const auto& [id, a] : obj.attrs) {
        switch (a.kind) {
        case JXS_ATTR_INT: {
            uint8_t* p = b.AddSpace(JXSPT_ATTR_INT, 8);
            JXWPutU32(p, uint32_t(id));
            JXWPutU32(p + 4, uint32_t(a.i));
            break;
        }
        case JXS_ATTR_STR:
        case JXS_ATTR_BYTES: {
            uint8_t* p = b.AddSpace(a.kind == JXS_ATTR_STR ? JXSPT_ATTR_STR : JXSPT_ATTR_BYTES,
                                    4 + a.s.size());
            JXWPutU32(p, uint32_t(id));
            std::memcpy(p + 4, a.s.data(), a.s.size());
            break;
        }
        case JXS_ATTR_INTLIST: {
            // The number of elements is not stored; it follows from the field length. Three
            // integers take 4 + 12 = 16 bytes.
            uint8_t* p = b.AddSpace(JXSPT_ATTR_INTLIST, 4 + 4 * a.il.size());
            JXWPutU32(p, uint32_t(id));
            for (size_t i = 0; i < a.il.size(); ++i)
                JXWPutU32(p + 4 + 4 * i, uint32_t(a.il[i]));
            break;
        }
        case JXS_ATTR_STRLIST: {
            // The space is reserved in one piece, so the size is added up first: 4 for the id,
            // then 4 plus the length for each string. The list "ab", "c" needs 4 + 6 + 5 = 15
            // bytes.
            size_t n = 4;
            for (const std::string& e : a.sl)
                n += 4 + e.size();
            uint8_t* p = b.AddSpace(JXSPT_ATTR_STRLIST, n);
            JXWPutU32(p, uint32_t(id));
            size_t at = 4;
            for (const std::string& e : a.sl) {
                JXWPutU32(p + at, uint32_t(e.size()));
                std::memcpy(p + at + 4, e.data(), e.size());
                at += 4 + e.size();
            }
            break;
        }
        }
    }
}

// The longest object name a record may hold: longer than any key the command server takes (a
// subscription's name, or the key of a channel authentication record built of its parts).
constexpr size_t JXS_MAX_RECORD_NAME = 65536;

// A name for a log line: at most 64 characters, control characters as \xNN.
std::string JXSShownName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size() && i < 64; ++i) {
        // Unsigned, so that bytes from 0x80 up compare as large values and print as two hex digits
        // instead of a sign-extended number.
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    // The length given is that of the full name, in bytes: a name of 100 bytes shows its first 64
    // and then "... (100 characters)".
    if (name.size() > 64) out += "... (" + std::to_string(name.size()) + " characters)";
    return out;
}

// What an object record is, as far as it can be read: its kind and name.
std::string JXSDescribeObjectRecord(uint32_t type, const JXWReader& r) {
    int32_t kind = -1;
    std::string name;
    // The results of these reads are deliberately not checked: the text is also wanted for a
    // record that replay is about to reject, and kind -1 or an empty name is simply left out of
    // it.
    r.GetI32(JXSPT_KIND, &kind);
    r.GetString(JXSPT_NAME, &name, JXS_MAX_RECORD_NAME);
    std::string what = "object record of type " + std::to_string(type);
    if (type == JXSR_OBJ_SUB || type == JXSR_OBJ_SUB_DELETE) {
        int32_t id = 0;
        r.GetI32(JXSPT_SUB_ID, &id);
        return "subscription " + std::to_string(id) + " '" + JXSShownName(name) + "'";
    }
    if (kind >= 0) what += ", kind " + std::to_string(kind);
    if (!name.empty()) what += ", '" + JXSShownName(name) + "'";
    return what;
}

// Reads an object record; false when it is malformed.
bool JXSGetAttrs(const JXWReader& r, JXSObject* obj) {
    int32_t kind = 0;
    // The getters return nonzero on failure. The range is checked before the cast to JXSKind
    // below, so a damaged number does not become a kind.
    if (r.GetI32(JXSPT_KIND, &kind) || kind < 0 || kind >= JXSK_COUNT) return false;
    if (r.GetString(JXSPT_NAME, &obj->name, JXS_MAX_RECORD_NAME)) return false;
    obj->kind = JXSKind(kind);
    for (const JXWField& f : r.Fields()) {
        // Other tags are skipped, not rejected; the kind and name fields pass through here as
        // well.
        if (f.tag < JXSPT_ATTR_INT || f.tag > JXSPT_ATTR_BYTES) continue;
        // Must come before the subtraction below, which would wrap around for a field shorter than
        // the id.
        if (f.length < 4) return false;
        JXLONG id = JXLONG(JXWGetU32(f.data));
        JXSAttr a;
        const uint8_t* p = f.data + 4;
        size_t n = f.length - 4;
        switch (f.tag) {
        case JXSPT_ATTR_INT:
            if (n != 4) return false;
            a.kind = JXS_ATTR_INT;
            a.i = JXLONG(JXWGetU32(p));
            break;
        case JXSPT_ATTR_STR:
        case JXSPT_ATTR_BYTES:
            a.kind = f.tag == JXSPT_ATTR_STR ? JXS_ATTR_STR : JXS_ATTR_BYTES;
            a.s.assign(reinterpret_cast<const char*>(p), n);
            break;
        case JXSPT_ATTR_INTLIST:
            if (n % 4) return false;
            a.kind = JXS_ATTR_INTLIST;
            for (size_t i = 0; i < n; i += 4)
                a.il.push_back(JXLONG(JXWGetU32(p + i)));
            break;
        case JXSPT_ATTR_STRLIST: {
            a.kind = JXS_ATTR_STRLIST;
            size_t at = 0;
            while (at < n) {
                // At least the 4 length bytes must remain, which also keeps the subtraction in the
                // next check from wrapping.
                if (n - at < 4) return false;
                uint32_t len = JXWGetU32(p + at);
                // Compared by subtraction so that a huge stored length cannot overflow the test.
                // With the list "ab", "c", n is 11: the first entry moves at from 0 to 6, the
                // second to 11, and the loop ends exactly at the end.
                if (len > n - at - 4) return false;
                a.sl.emplace_back(reinterpret_cast<const char*>(p + at + 4), len);
                at += 4 + len;
            }
            break;
        }
        }
        // If an id occurs twice, the later field wins.
        obj->attrs[id] = a;
    }
    return true;
}

// Writes the six fields of one put entry. JXSReplayPut expects this order and these lengths, so a
// field added, dropped or moved here needs the same change there. Single puts, units of work and
// snapshots share this layout.
void JXSPutMessageFields(JXWBuilder& b, const std::string& queue, const JXSMessage& m) {
    b.AddString(JXSPT_QUEUE, queue);
    b.AddI64(JXSPT_SEQ, int64_t(m.seq));
    b.AddI32(JXSPT_ORDER, m.inv);
    // The descriptor is stored as the raw bytes of the structure. Replay demands exactly
    // sizeof(JXMD), so a change in its size makes existing message records unreadable.
    b.AddBytes(JXSPT_MD, &m.md, sizeof m.md);
    b.AddBytes(JXSPT_DATA, m.Data(), m.length);
    b.AddI64(JXSPT_EXPIRES, m.expiresAt);
}

void JXSPutSubscription(JXWBuilder& b, const JXSSubscription& sub) {
    b.AddI32(JXSPT_SUB_ID, sub.id);
    b.AddString(JXSPT_NAME, sub.name);
    b.AddString(JXSPT_SUB_TOPIC, sub.topicString);
    b.AddI32(JXSPT_SUB_OPTIONS, sub.options);
    b.AddString(JXSPT_SUB_DEST, sub.destQueue);
    b.AddString(JXSPT_SUB_DESTQM, sub.destQMgr);
    // The presence of this field stands for hasCorrelId; no separate flag is stored.
    if (sub.hasCorrelId) b.AddBytes(JXSPT_SUB_CORREL, sub.correlId, 24);
    b.AddString(JXSPT_SUB_USERDATA, sub.userData);
    b.AddString(JXSPT_SUB_SELECTION, sub.selection);
    b.AddI32(JXSPT_SUB_MANAGED, sub.managed ? 1 : 0);
    b.AddI32(JXSPT_SUB_PRIORITY, sub.pubPriority);
    b.AddI32(JXSPT_SUB_LEVEL, sub.subLevel);
}

bool JXSGetSubscription(const JXWReader& r, JXSSubscription* sub) {
    int32_t managed = 0;
    // Strings longer than the given limit are refused. The Or variants supply the value for a
    // field that is absent, such as priority -1 and level 1.
    if (r.GetI32(JXSPT_SUB_ID, &sub->id) || r.GetString(JXSPT_NAME, &sub->name, 10240) ||
        r.GetString(JXSPT_SUB_TOPIC, &sub->topicString, 10240) ||
        r.GetI32(JXSPT_SUB_OPTIONS, &sub->options) ||
        r.GetStringOr(JXSPT_SUB_DEST, "", &sub->destQueue, 48) ||
        r.GetStringOr(JXSPT_SUB_DESTQM, "", &sub->destQMgr, 48) ||
        r.GetStringOr(JXSPT_SUB_USERDATA, "", &sub->userData, 10240) ||
        r.GetStringOr(JXSPT_SUB_SELECTION, "", &sub->selection, 10240) ||
        r.GetI32Or(JXSPT_SUB_MANAGED, 0, &managed) ||
        r.GetI32Or(JXSPT_SUB_PRIORITY, -1, &sub->pubPriority) ||
        r.GetI32Or(JXSPT_SUB_LEVEL, 1, &sub->subLevel))
        return false;
    sub->managed = managed != 0;
    // Not stored in the record: JXSJournalSubscription and JXSCheckpoint leave out subscriptions
    // that are not durable, so a recovered one must be.
    sub->durable = true;
    if (r.Find(JXSPT_SUB_CORREL)) {
        if (r.GetFixed(JXSPT_SUB_CORREL, sub->correlId, 24)) return false;
        sub->hasCorrelId = true;
    }
    return true;
}

// Recovery state: every recovered message by its sequence number.
struct JXSRecovery {
    // Both pointers are borrowed: the message sits on the queue. Whoever removes a message must
    // also erase its entry here, or a later record would reach freed memory.
    std::unordered_map<uint64_t, std::pair<JXSQueue*, JXSMessage*>> bySeq;
};

// Null when the queue no longer exists, is not one that holds messages, or is temporary;
// JXSReplayPut then drops the message without calling the record bad.
JXSQueue* JXSRecoveryQueue(JXSEngineState& s, const std::string& name) {
    JXSObjectPtr obj = JXSFindObject(s, JXSK_QUEUE, name);
    return obj && obj->queue && !obj->temporary ? obj->queue.get() : nullptr;
}

// Joins two 32-bit words, low word first: the words 5 and 1 give 4294967301. The caller must have
// checked that the field is 8 bytes long.
uint64_t JXSFieldU64(const JXWField& f) {
    return uint64_t(JXWGetU32(f.data)) | uint64_t(JXWGetU32(f.data + 4)) << 32;
}

// Applies one message-record entry beginning at fields[i]; returns the index after it.
size_t JXSReplayPut(JXSEngineState& s, JXSRecovery& rec, const std::vector<JXWField>& f, size_t i,
                    bool* ok) {
    std::string queue(reinterpret_cast<const char*>(f[i].data), f[i].length);
    // The bounds test comes first, as the other tests read up to f[i + 5]. The queue name and the
    // message data may have any length; the other four fields have fixed sizes.
    if (i + 5 >= f.size() || f[i + 1].tag != JXSPT_SEQ || f[i + 2].tag != JXSPT_ORDER ||
        f[i + 3].tag != JXSPT_MD || f[i + 4].tag != JXSPT_DATA || f[i + 5].tag != JXSPT_EXPIRES ||
        f[i + 1].length != 8 || f[i + 2].length != 4 || f[i + 3].length != sizeof(JXMD) ||
        f[i + 5].length != 8) {
        *ok = false;
        // The end index stops the caller's loop, and ok turns the result into EINVAL.
        return f.size();
    }
    uint64_t seq = JXSFieldU64(f[i + 1]);
    // Done even if the message is dropped below, so that a new message does not get a number that
    // records already use. With nextSeq 10, a record numbered 41 raises it to 42.
    if (seq >= s.nextSeq) s.nextSeq = seq + 1;
    JXSQueue* q = JXSRecoveryQueue(s, queue);
    // A sequence number already present is not inserted again, so meeting the same put twice still
    // yields one message.
    if (q && !rec.bySeq.count(seq)) {
        JXSMessage* m = JXSNewMessage(f[i + 4].length);
        m->seq = seq;
        m->inv = uint8_t(JXWGetU32(f[i + 2].data));
        std::memcpy(&m->md, f[i + 3].data, sizeof(JXMD));
        if (m->length) std::memcpy(m->Data(), f[i + 4].data, m->length);
        m->expiresAt = int64_t(JXSFieldU64(f[i + 5]));
        // The flag is not part of the record. Without it the next checkpoint would pass over the
        // recovered message.
        m->flags |= JXSMessage::JXSMF_PERSISTENT;
        JXSQueueInsert(*q, m);
        rec.bySeq[seq] = {q, m};
    }
    return i + 6;
}

int JXSReplayMessageRecord(JXSEngineState& s, JXSRecovery& rec, uint32_t type, const uint8_t* data,
                           size_t size, std::string* what) {
    *what =
        "message record of type " + std::to_string(type) + ", " + std::to_string(size) + " bytes";
    JXWReader r = JXWReader::Body(data, size);
    if (r.Status() != JXW_OK) return EINVAL;
    const std::vector<JXWField>& f = r.Fields();
    bool ok = true;
    switch (type) {
    case JXSR_MSG_META:
        for (const JXWField& x : f) {
            if (x.length != 8) continue;
            uint64_t v = JXSFieldU64(x);
            // The counters only move up here: a put replayed earlier may already have raised
            // nextSeq beyond the stored value.
            if (x.tag == JXSPT_NEXT_SEQ && v > s.nextSeq) s.nextSeq = v;
            if (x.tag == JXSPT_NEXT_ID && v > s.nextId) s.nextId = v;
            if (x.tag == JXSPT_NEXT_DYNAMIC && v > s.nextDynamic) s.nextDynamic = v;
        }
        return 0;
    case JXSR_MSG_CLEAR: {
        std::string queue;
        if (r.GetString(JXSPT_QUEUE, &queue, 48)) return EINVAL;
        // The map is keyed by sequence number, so the whole of it is searched for messages of this
        // queue. erase returns the next position, which is why the iterator advances in the other
        // branch alone.
        for (auto it = rec.bySeq.begin(); it != rec.bySeq.end();) {
            if (it->second.first->name == queue) {
                JXSQueueRemove(*it->second.first, it->second.second);
                JXSFreeMessage(it->second.second);
                it = rec.bySeq.erase(it);
            } else {
                ++it;
            }
        }
        return 0;
    }
    default:
        break;
    }
    // A record is a flat run of entries, each begun by its own tag. A JXSR_MSG_UOW record with one
    // put and one get has 8 fields: i goes from 0 to 6, then to 8. A field that begins no entry
    // valid for this record type is stepped over.
    for (size_t i = 0; i < f.size() && ok;) {
        const JXWField& x = f[i];
        if (x.tag == JXSPT_QUEUE && (type == JXSR_MSG_PUT || type == JXSR_MSG_UOW)) {
            i = JXSReplayPut(s, rec, f, i, &ok);
        } else if (x.tag == JXSPT_GET_QUEUE && (type == JXSR_MSG_GET || type == JXSR_MSG_UOW)) {
            if (i + 1 >= f.size() || f[i + 1].tag != JXSPT_GET_SEQ || f[i + 1].length != 8)
                return EINVAL;
            auto it = rec.bySeq.find(JXSFieldU64(f[i + 1]));
            // An unknown number is not an error: the put may have been dropped because its queue
            // is gone.
            if (it != rec.bySeq.end()) {
                JXSQueueRemove(*it->second.first, it->second.second);
                JXSFreeMessage(it->second.second);
                rec.bySeq.erase(it);
            }
            i += 2;
        } else if (x.tag == JXSPT_BACKOUT_QUEUE && type == JXSR_MSG_BACKOUT) {
            if (i + 2 >= f.size() || f[i + 1].tag != JXSPT_BACKOUT_SEQ || f[i + 1].length != 8 ||
                f[i + 2].tag != JXSPT_BACKOUT_COUNT || f[i + 2].length != 4)
                return EINVAL;
            auto it = rec.bySeq.find(JXSFieldU64(f[i + 1]));
            // The record holds the resulting count, not an increment, so replaying it twice gives
            // the same value.
            if (it != rec.bySeq.end())
                it->second.second->md.BackoutCount = JXLONG(JXWGetU32(f[i + 2].data));
            i += 3;
        } else {
            ++i;
        }
    }
    return ok ? 0 : EINVAL;
}

int JXSReplayObjectRecord(JXSEngineState& s, uint32_t type, const uint8_t* data, size_t size,
                          std::string* what) {
    JXWReader r = JXWReader::Body(data, size);
    if (r.Status() != JXW_OK) {
        *what = "object record of type " + std::to_string(type) + ", its fields run past its end";
        return EINVAL;
    }
    *what = JXSDescribeObjectRecord(type, r);
    if (type == JXSR_OBJ_PUT) {
        auto obj = std::make_shared<JXSObject>();
        if (!JXSGetAttrs(r, obj.get())) return EINVAL;
        JXSObjectPtr old = JXSFindObject(s, obj->kind, obj->name);
        // Replacing the object would lose the queue attached to it, so for a queue that stays
        // local just the attributes are taken over.
        if (old && old->queue && JXSIsLocalQueue(*obj)) {
            // A change keeps the queue and its messages.
            old->attrs = obj->attrs;
            // Derived from an attribute, so it has to be worked out again after the attributes
            // change. A missing definition type counts as 1, which gives false.
            old->queue->permanentDynamic = old->Int(JXIA_DEFINITION_TYPE, 1) == 2;
            return 0;
        }
        // Reached when the object has no queue attached or is no longer a local queue; the old one
        // leaves before the new one takes its name.
        if (old) JXSRemoveObject(s, old);
        JXSInsertObject(s, obj);
        return 0;
    }
    if (type == JXSR_OBJ_DELETE) {
        int32_t kind = 0;
        std::string name;
        if (r.GetI32(JXSPT_KIND, &kind) || kind < 0 || kind >= JXSK_COUNT ||
            r.GetString(JXSPT_NAME, &name, JXS_MAX_RECORD_NAME))
            return EINVAL;
        JXSObjectPtr old = JXSFindObject(s, JXSKind(kind), name);
        // Deleting something that is not there is accepted and changes nothing.
        if (old) JXSRemoveObject(s, old);
        return 0;
    }
    if (type == JXSR_OBJ_SUB) {
        auto sub = std::make_unique<JXSSubscription>();
        if (!JXSGetSubscription(r, sub.get())) return EINVAL;
        // Keeps new ids above the recovered ones: a subscription with id 7 makes nextSub at least
        // 8.
        if (sub->id >= s.nextSub) s.nextSub = sub->id + 1;
        // std::move is only a cast, so sub->id can still be read for the key; the pointer itself
        // moves in the assignment. A record with a known id replaces that subscription.
        s.subs[sub->id] = std::move(sub);
        return 0;
    }
    if (type == JXSR_OBJ_SUB_DELETE) {
        int32_t id = 0;
        if (r.GetI32(JXSPT_SUB_ID, &id)) return EINVAL;
        s.subs.erase(id);
        return 0;
    }
    return 0; // records of later versions are skipped
}

bool JXSSyncMode(const JXSEngineState& s) {
    return s.config.fsyncMode != JXS_FSYNC_NEVER;
}

// Does nothing while journaling is off. The last argument of Append asks for a flush with this
// record; deferObjectSync holds it back so that several records can share a later one.
void JXSAppendObjectRecord(JXSEngineState& s, uint32_t type, const JXWBuilder& b) {
    if (!s.journaling) return;
    std::vector<uint8_t> body = b.Body();
    int rc =
        s.objStore.Append(type, body.data(), body.size(), JXSSyncMode(s) && !s.deferObjectSync);
    if (rc) JXSLog(s, "objects journal write failed (" + std::to_string(rc) + ")");
}

// Appends without asking for a flush. True tells the caller that the fsync mode wants one, so that
// it can be done later for several records together; false comes back when journaling is off or
// the mode is JXS_FSYNC_NEVER.
bool JXSAppendMessageRecord(JXSEngineState& s, uint32_t type, const JXWBuilder& b) {
    if (!s.journaling) return false;
    std::vector<uint8_t> body = b.Body();
    int rc = s.msgStore.Append(type, body.data(), body.size(), false);
    if (rc) JXSLog(s, "message journal write failed (" + std::to_string(rc) + ")");
    return JXSSyncMode(s);
}

} // namespace

bool JXSQueueIsDurable(const JXSQueue& q) {
    return !q.temporary;
}

// Writes the complete object, not the change, since replay exchanges the whole attribute set.
void JXSJournalObject(JXSEngineState& s, const JXSObject& obj) {
    if (obj.temporary) return;
    JXWBuilder b;
    JXSPutAttrs(b, obj);
    JXSAppendObjectRecord(s, JXSR_OBJ_PUT, b);
}

// Kind and name are enough, as replay finds the object by these two.
void JXSJournalObjectDelete(JXSEngineState& s, const JXSObject& obj) {
    if (obj.temporary) return;
    JXWBuilder b;
    b.AddI32(JXSPT_KIND, obj.kind);
    b.AddString(JXSPT_NAME, obj.name);
    JXSAppendObjectRecord(s, JXSR_OBJ_DELETE, b);
}

void JXSJournalSubscription(JXSEngineState& s, const JXSSubscription& sub, bool remove) {
    if (!sub.durable) return;
    JXWBuilder b;
    // A removal needs the id alone; any other change writes the full subscription again under the
    // same id.
    if (remove) {
        b.AddI32(JXSPT_SUB_ID, sub.id);
        JXSAppendObjectRecord(s, JXSR_OBJ_SUB_DELETE, b);
    } else {
        JXSPutSubscription(b, sub);
        JXSAppendObjectRecord(s, JXSR_OBJ_SUB, b);
    }
}

// The caller decides whether the message is persistent; this tests the queue alone. The result is
// that of JXSAppendMessageRecord, and false for a temporary queue, where nothing is written.
bool JXSJournalMessagePut(JXSEngineState& s, const JXSQueue& q, const JXSMessage& m) {
    if (!JXSQueueIsDurable(q)) return false;
    JXWBuilder b;
    JXSPutMessageFields(b, q.name, m);
    return JXSAppendMessageRecord(s, JXSR_MSG_PUT, b);
}

bool JXSJournalMessageGet(JXSEngineState& s, const JXSQueue& q, const JXSMessage& m) {
    if (!JXSQueueIsDurable(q)) return false;
    JXWBuilder b;
    b.AddString(JXSPT_GET_QUEUE, q.name);
    // Replay finds the message by this number alone; the queue name begins the entry.
    b.AddI64(JXSPT_GET_SEQ, int64_t(m.seq));
    return JXSAppendMessageRecord(s, JXSR_MSG_GET, b);
}

// Puts the whole unit of work into a single record, so its puts and gets do not depend on separate
// appends. The puts come first because replay runs in order, and a get finds just those messages
// that have been put by then.
bool JXSJournalUow(JXSEngineState& s, const std::vector<JXSUowEntry>& puts,
                   const std::vector<JXSUowEntry>& gets) {
    JXWBuilder b;
    bool any = false;
    for (const JXSUowEntry& e : puts) {
        if (!e.msg->Persistent() || !JXSQueueIsDurable(*e.queue)) continue;
        JXSPutMessageFields(b, e.queue->name, *e.msg);
        any = true;
    }
    for (const JXSUowEntry& e : gets) {
        // Non-persistent messages and temporary queues have no records to cancel, and gets from a
        // deleted queue are left out as well.
        if (!e.msg->Persistent() || !JXSQueueIsDurable(*e.queue) || e.queue->deleted) continue;
        b.AddString(JXSPT_GET_QUEUE, e.queue->name);
        b.AddI64(JXSPT_GET_SEQ, int64_t(e.msg->seq));
        any = true;
    }
    // If nothing qualified, no record is written and false says that there is nothing to flush.
    return any && JXSAppendMessageRecord(s, JXSR_MSG_UOW, b);
}

void JXSJournalBackout(JXSEngineState& s, const std::vector<JXSUowEntry>& gets) {
    JXWBuilder b;
    bool any = false;
    for (const JXSUowEntry& e : gets) {
        if (!e.msg->Persistent() || !JXSQueueIsDurable(*e.queue)) continue;
        b.AddString(JXSPT_BACKOUT_QUEUE, e.queue->name);
        b.AddI64(JXSPT_BACKOUT_SEQ, int64_t(e.msg->seq));
        // The count is taken from the message as it stands now, so the caller must have raised it
        // before this call.
        b.AddI32(JXSPT_BACKOUT_COUNT, e.msg->md.BackoutCount);
        any = true;
    }
    if (any) JXSAppendMessageRecord(s, JXSR_MSG_BACKOUT, b);
}

// One record stands for the removal of all messages recovered so far for this queue; puts that
// follow it in the journal are kept.
void JXSJournalClear(JXSEngineState& s, const std::string& queue) {
    JXWBuilder b;
    b.AddString(JXSPT_QUEUE, queue);
    JXSAppendMessageRecord(s, JXSR_MSG_CLEAR, b);
}

int JXSRecover(JXSEngineState& s, std::string* error) {
    auto log = [&s](const std::string& line) { JXSLog(s, line); };
    // Both stores get their fsync mode before they are opened.
    s.objStore.SetFsyncMode(s.config.fsyncMode);
    s.msgStore.SetFsyncMode(s.config.fsyncMode);
    JXSRecoverMode mode;
    mode.truncate = s.config.recoverTruncate;
    mode.skip = s.config.recoverSkip;
    // Objects come first: replaying a message looks up its queue, and without the queue the
    // message would be dropped. If this fails, the message journal is not opened.
    int rc = s.objStore.Open(
        s.qmDir, "objects", mode,
        [&s](uint32_t type, const uint8_t* data, size_t size, std::string* what) {
            return JXSReplayObjectRecord(s, type, data, size, what);
        },
        log, error);
    if (rc) return rc;
    // Needed just for the replay below. The messages live on in their queues after the map is
    // gone.
    JXSRecovery rec;
    rc = s.msgStore.Open(
        s.qmDir, "messages", mode,
        [&s, &rec](uint32_t type, const uint8_t* data, size_t size, std::string* what) {
            return JXSReplayMessageRecord(s, rec, type, data, size, what);
        },
        log, error);
    return rc;
}

void JXSCheckpoint(JXSEngineState& s) {
    if (!s.journaling) return;
    // The snapshot uses the same record types as the journal, so recovery reads both through
    // JXSReplayObjectRecord.
    int rc = s.objStore.Checkpoint([&s](const JXSStore::EmitFn& emit) {
        for (int k = 0; k < JXSK_COUNT; ++k) {
            for (const auto& [name, obj] : s.objects[k]) {
                if (obj->temporary) continue;
                JXWBuilder b;
                JXSPutAttrs(b, *obj);
                std::vector<uint8_t> body = b.Body();
                emit(JXSR_OBJ_PUT, body.data(), body.size());
            }
        }
        for (const auto& [id, sub] : s.subs) {
            if (!sub->durable) continue;
            JXWBuilder b;
            JXSPutSubscription(b, *sub);
            std::vector<uint8_t> body = b.Body();
            emit(JXSR_OBJ_SUB, body.data(), body.size());
        }
    });
    if (rc) JXSLog(s, "objects snapshot failed (" + std::to_string(rc) + ")");
    rc = s.msgStore.Checkpoint([&s](const JXSStore::EmitFn& emit) {
        // The counters are stored by themselves because the messages cannot prove them: if nextSeq
        // is 500 and the queues are empty, no put record would bring it back.
        JXWBuilder meta;
        meta.AddI64(JXSPT_NEXT_SEQ, int64_t(s.nextSeq));
        meta.AddI64(JXSPT_NEXT_ID, int64_t(s.nextId));
        meta.AddI64(JXSPT_NEXT_DYNAMIC, int64_t(s.nextDynamic));
        std::vector<uint8_t> body = meta.Body();
        emit(JXSR_MSG_META, body.data(), body.size());
        auto emitMessage = [&emit](const JXSQueue& q, const JXSMessage& m) {
            JXWBuilder b;
            JXSPutMessageFields(b, q.name, m);
            std::vector<uint8_t> bytes = b.Body();
            emit(JXSR_MSG_PUT, bytes.data(), bytes.size());
        };
        for (const auto& [name, obj] : s.objects[JXSK_QUEUE]) {
            if (!obj->queue || obj->temporary) continue;
            const JXSQueue& q = *obj->queue;
            q.msgs.ForEach([&](const JXSMessage* m) {
                // Non-persistent messages are left out and so do not survive a restart.
                if (m->Persistent()) emitMessage(q, *m);
            });
        }
        // Messages taken under syncpoint are still on their queues until the commit.
        for (JXSConn* c : s.conns)
            for (const JXSUowEntry& e : c->uowGets)
                if (e.msg->Persistent() && JXSQueueIsDurable(*e.queue) && !e.queue->deleted)
                    emitMessage(*e.queue, *e.msg);
    });
    // The two snapshots are independent: a failed objects snapshot is logged above and this one is
    // still attempted.
    if (rc) JXSLog(s, "message snapshot failed (" + std::to_string(rc) + ")");
}

void JXSCheckpointIfDue(JXSEngineState& s) {
    if (!s.journaling) return;
    // If either store asks for it, both are written.
    if (s.objStore.WantsCheckpoint() || s.msgStore.WantsCheckpoint()) JXSCheckpoint(s);
}
