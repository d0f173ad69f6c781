// The message store of a queue: its messages in delivery order, indexed by message and
// correlation id, browse locks, and the identifiers the queue manager generates.
#include <chrono>
#include <new>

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

// Different ids can share a hash, so a hit in byCorrelId still needs its id compared.
uint64_t JXSIdHash(const uint8_t* id) {
    // FNV-1a over the 24 bytes.
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < 24; ++i) {
        h ^= id[i];
        h *= 1099511628211ull;
    }
    return h;
}

// Gives true for a length of 0.
bool JXSIdIsZero(const void* id, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(id);
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

JXSMessage* JXSNewMessage(size_t length) {
    // The record and its payload share one block, with the payload starting where Data() points,
    // just past the record.
    void* block = ::operator new(sizeof(JXSMessage) + length);
    auto* m = new (block) JXSMessage();
    m->length = uint32_t(length);
    return m;
}

void JXSFreeMessage(JXSMessage* m) {
    if (!m) return;
    // The object was built by placement new in raw storage, so it is destroyed by hand and the
    // storage released separately; a plain delete would not match.
    m->~JXSMessage();
    ::operator delete(static_cast<void*>(m));
}

JXSQueue::~JXSQueue() {
    // Both trees are threaded through the same messages, so the id index is let go first and the
    // messages are freed once, through msgs.
    byMsgId.Forget();
    msgs.Clear(JXSFreeMessage);
}

// The order key and both ids must be final before this call and stay unchanged while the message
// is queued, because the indexes are sorted by them. An all-zero correlation id is not indexed.
void JXSQueueInsert(JXSQueue& q, JXSMessage* m) {
    q.msgs.Insert(m);
    q.byMsgId.Insert(m);
    const uint8_t* correlId = reinterpret_cast<const uint8_t*>(m->md.CorrelId);
    if (!JXSIdIsZero(correlId, 24)) q.byCorrelId[JXSIdKey{JXSIdHash(correlId), m->Key()}] = m;
}

// Unlinks m without freeing it; the message then belongs to the caller.
void JXSQueueRemove(JXSQueue& q, JXSMessage* m) {
    q.msgs.Erase(m);
    q.byMsgId.Erase(m);
    const uint8_t* correlId = reinterpret_cast<const uint8_t*>(m->md.CorrelId);
    if (!JXSIdIsZero(correlId, 24)) q.byCorrelId.erase(JXSIdKey{JXSIdHash(correlId), m->Key()});
    if (m->Locked()) {
        auto it = q.lockers.find(m);
        if (it != q.lockers.end()) {
            // The handle that browse-locked m must forget it, or it would go on pointing at a
            // message no longer in the queue.
            it->second->locked = nullptr;
            q.lockers.erase(it);
        }
        m->flags &= uint8_t(~JXSMessage::JXSMF_LOCKED);
    }
}

void JXSQueueClear(JXSEngineState&, JXSQueue& q) {
    // The handles let go of their locked messages before those messages are freed below.
    for (auto& [m, h] : q.lockers)
        h->locked = nullptr;
    q.lockers.clear();
    q.byCorrelId.clear();
    q.byMsgId.Forget();
    q.msgs.Clear(JXSFreeMessage);
}

namespace {

// The wakes deferred by the innermost JXSDeferredWakes of this thread, and the queues to wake.
thread_local JXSDeferredWakes* JXSWakesNow = nullptr;
thread_local std::vector<std::shared_ptr<JXSQueue>> JXSWakeQueues;

} // namespace

JXSDeferredWakes::JXSDeferredWakes() : outer_(JXSWakesNow) {
    JXSWakesNow = this;
}

JXSDeferredWakes::~JXSDeferredWakes() {
    // Does nothing more if WakeNow already ran, since that left the list empty.
    WakeNow();
    JXSWakesNow = outer_;
}

void JXSDeferredWakes::WakeNow() {
    if (outer_) return; // the outermost call wakes them
    std::vector<std::shared_ptr<JXSQueue>> queues;
    // The list is taken over whole, and its shared pointers keep the queues alive until they are
    // notified.
    queues.swap(JXSWakeQueues);
    for (const auto& q : queues)
        q->cv.notify_all();
}

void JXSWakeWaiters(JXSQueue& q) {
    JXSObjectPtr obj = q.object.lock();
    // Deferring needs a shared pointer to the queue, which comes from its object. Without a
    // deferring scope, or when the object is gone or holds another queue, the waiters are woken at
    // once.
    if (!JXSWakesNow || !obj || obj->queue.get() != &q) {
        q.cv.notify_all();
        return;
    }
    // Only a repeat of the last queue is dropped: wakes for A, A, B, A store A, B, A.
    if (JXSWakeQueues.empty() || JXSWakeQueues.back().get() != &q) JXSWakeQueues.push_back(obj->queue);
}

JXSMessage* JXSQueueFind(const JXSQueue& q, JXSKey key) {
    return q.msgs.Find([key](const JXSMessage& m) {
        JXSKey k = m.Key();
        return key < k ? -1 : k < key ? 1 : 0;
    });
}

void JXSLockMessage(JXSQueue& q, JXSHandle& h, JXSMessage* m) {
    // A handle holds at most one lock, so the earlier one goes first.
    JXSUnlockMessage(q, h);
    h.locked = m;
    m->flags |= JXSMessage::JXSMF_LOCKED;
    q.lockers[m] = &h;
}

bool JXSUnlockMessage(JXSQueue& q, JXSHandle& h) {
    JXSMessage* m = h.locked;
    if (!m) return false;
    q.lockers.erase(m);
    m->flags &= uint8_t(~JXSMessage::JXSMF_LOCKED);
    h.locked = nullptr;
    return true;
}

bool JXSVisibleTo(const JXSQueue& q, const JXSMessage& m, const JXSHandle& h) {
    if (!m.Locked()) return true;
    auto it = q.lockers.find(&m);
    // A locked message with no recorded holder counts as visible.
    return it == q.lockers.end() || it->second == &h;
}

uint64_t JXSNextSeq(JXSEngineState& s) {
    return s.nextSeq++;
}

void JXSMakeId(JXSEngineState& s, uint8_t* id) {
    // "JXID", the first 8 characters of the queue manager's name, a 64-bit big-endian counter
    // and the start time in seconds.
    std::memcpy(id, "JXID", 4);
    JXWPad(reinterpret_cast<char*>(id + 4), 8, s.config.qmName.substr(0, 8));
    // The counter fills bytes 12 to 19, highest byte first: 258 puts 1 in byte 18 and 2 in byte
    // 19. The start time follows in bytes 20 to 23.
    uint64_t n = s.nextId++;
    for (int i = 0; i < 8; ++i)
        id[12 + i] = uint8_t(n >> (56 - 8 * i));
    uint32_t t = s.startSeconds;
    for (int i = 0; i < 4; ++i)
        id[20 + i] = uint8_t(t >> (24 - 8 * i));
}
