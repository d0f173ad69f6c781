// The message store of a queue: the ordered map (priority, sequence) with indexes on message
// and correlation id, and the identifiers the queue manager generates.
#include <chrono>

#include "jxsstate.h"

int64_t JXSWallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t JXSExpiryClockMs(const JXSEngineState& s) {
    return s.config.expiryClock ? s.config.expiryClock() : JXSWallMs();
}

int64_t JXSWaitClockMs(const JXSEngineState& s) {
    if (s.config.waitClock) return s.config.waitClock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void JXSLog(JXSEngineState& s, const std::string& line) {
    if (s.logSink) s.logSink(line);
}

uint64_t JXSIdHash(const uint8_t* id) {
    // FNV-1a over the 24 bytes.
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 24; ++i) {
        h ^= id[i];
        h *= 1099511628211ull;
    }
    return h;
}

bool JXSIdIsZero(const void* id, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(id);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

namespace {

void JXSIndexErase(JXSIdIndex& index, const uint8_t* id, const JXSMessage* m) {
    index.erase(JXSIdKey{JXSIdHash(id), m->key});
}

} // namespace

JXSQueue::~JXSQueue() {
    for (auto& entry : msgs)
        delete entry.second;
}

void JXSQueueInsert(JXSQueue& q, JXSMessage* m) {
    q.msgs[m->key] = m;
    const uint8_t* msgId = reinterpret_cast<const uint8_t*>(m->md.MsgId);
    const uint8_t* correlId = reinterpret_cast<const uint8_t*>(m->md.CorrelId);
    q.byMsgId[JXSIdKey{JXSIdHash(msgId), m->key}] = m;
    if (!JXSIdIsZero(correlId, 24)) q.byCorrelId[JXSIdKey{JXSIdHash(correlId), m->key}] = m;
}

void JXSQueueRemove(JXSQueue& q, JXSMessage* m) {
    q.msgs.erase(m->key);
    JXSIndexErase(q.byMsgId, reinterpret_cast<const uint8_t*>(m->md.MsgId), m);
    const uint8_t* correlId = reinterpret_cast<const uint8_t*>(m->md.CorrelId);
    if (!JXSIdIsZero(correlId, 24)) JXSIndexErase(q.byCorrelId, correlId, m);
    if (m->lockedBy) {
        m->lockedBy->locked = nullptr;
        m->lockedBy = nullptr;
    }
}

void JXSQueueClear(JXSEngineState&, JXSQueue& q) {
    for (auto& entry : q.msgs) {
        JXSMessage* m = entry.second;
        if (m->lockedBy) m->lockedBy->locked = nullptr;
        delete m;
    }
    q.msgs.clear();
    q.byMsgId.clear();
    q.byCorrelId.clear();
}

uint64_t JXSNextSeq(JXSEngineState& s) {
    return s.nextSeq++;
}

void JXSMakeId(JXSEngineState& s, uint8_t* id) {
    // "JXID", the first 8 characters of the queue manager's name, a 64-bit big-endian counter
    // and the start time in seconds.
    std::memcpy(id, "JXID", 4);
    JXWPad(reinterpret_cast<char*>(id + 4), 8, s.config.qmName.substr(0, 8));
    uint64_t n = s.nextId++;
    for (int i = 0; i < 8; ++i)
        id[12 + i] = uint8_t(n >> (56 - 8 * i));
    uint32_t t = s.startSeconds;
    for (int i = 0; i < 4; ++i)
        id[20 + i] = uint8_t(t >> (24 - 8 * i));
}
