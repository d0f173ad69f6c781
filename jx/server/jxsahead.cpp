// Read ahead in the engine: the streams of messages sent ahead of a network client's gets, what
// may go ahead and when, what the client took, and giving back what it did not take.
#include <algorithm>
#include <chrono>

#include "jxsstate.h"
#include "jxsxstate.h"
#include "jxwoptions.h"

namespace {

constexpr auto JXS_AHEAD_SLICE = std::chrono::milliseconds(200);

// Whether messages may go ahead of the gets that follow this one: a destructive get outside
// syncpoint of a local queue, not for one message by its token, on a handle that holds no
// browse lock and does not refuse read ahead, of a queue manager that knows read ahead.
bool JXSAheadAllowed(JXSEngineState& s, const JXSHandle& h, const JXSGetArgs& a) {
    if (s.config.rejectReadAhead) return false;
    if (h.objectType != JXOT_Q || !h.queue || h.remote || h.locked) return false;
    if (!(h.options & JXW_OO_INPUT) || (h.options & JXOO_NO_READ_AHEAD)) return false;
    if (!JXWGetMayReadAhead(a.options)) return false;
    if (JXSUnderSyncpoint(s, a.options, JXGMO_SYNCPOINT, JXGMO_NO_SYNCPOINT)) return false;
    JXLONG mo = a.gmoVersion >= 2 ? a.matchOptions : (JXMO_MSG_ID | JXMO_CORREL_ID);
    return !(a.gmoVersion >= 3 && (mo & JXMO_MSG_TOKEN) && !JXSIdIsZero(a.msgToken, 16));
}

// The stream of h, or null when none runs.
JXSAhead* JXSStreamOf(JXSHandle* h, uint32_t epoch = 0) {
    if (!h || !h->ahead || !h->ahead->epoch) return nullptr;
    return epoch && h->ahead->epoch != epoch ? nullptr : h->ahead.get();
}

JXWAheadKey JXSAheadKeyOf(const JXSGetArgs& a) {
    return JXWAheadKeyOf(a.gmoVersion, a.options, a.matchOptions, a.msgToken, a.md, a.mdVersion);
}

// Whether a get asking key wants the messages of one id: most often a single reply.
bool JXSAheadById(const JXWAheadKey& key) {
    return !JXSIdIsZero(key.msgId, sizeof key.msgId) ||
           !JXSIdIsZero(key.correlId, sizeof key.correlId) ||
           !JXSIdIsZero(key.groupId, sizeof key.groupId);
}

// Whether nothing may go ahead now: the stream's get would be refused.
bool JXSAheadHeld(JXSEngineState& s, const JXSConn& c, const JXSHandle& h) {
    return s.stopping || c.broken || h.queue->deleted ||
           (s.quiescing && (h.ahead->args.options & JXGMO_FAIL_IF_QUIESCING)) ||
           JXSGetInhibited(h);
}

// Lets go of the messages the client has handed out (see JXSAhead::takenUpTo).
void JXSAheadSettle(JXSEngineState& s, JXSHandle& h) {
    JXSAhead& ah = *h.ahead;
    uint64_t upTo = ah.takenUpTo.load();
    if (ah.taken >= upTo || ah.sent.empty()) return;
    JXSQueue& q = *h.queue;
    while (ah.taken < upTo && !ah.sent.empty()) {
        JXSMessage* m = ah.sent.front();
        ah.sent.pop_front();
        ah.sentBytes -= m->length;
        --q.sentAhead;
        ++ah.taken;
        // The get that handed it out was destructive: its context is the handle's now.
        if (h.options & JXOO_SAVE_ALL_CONTEXT) JXSSaveContext(h, m->md);
        JXSFreeMessage(m);
        JXSXOnTaken(s, q);
    }
    q.waitingChanged.notify_all();
}

// Sends ahead, into out, what the stream may take now within its window. A get of another
// handle that waits on the queue is served first, unless `first`: the stream's own get waits
// and takes the message it waits for, as any get would.
void JXSAheadLend(JXSEngineState& s, const JXSConn& c, JXSHandle& h, bool first,
                  std::vector<JXSAheadMsg>* out, bool* needSync) {
    JXSAhead& ah = *h.ahead;
    JXSQueue& q = *h.queue;
    size_t before = out->size();
    ah.wantsRoom = false;
    JXSAheadSettle(s, h);
    while (!JXSAheadHeld(s, c, h)) {
        if (JXLONG(ah.sent.size()) >= ah.window) {
            // Looked at again once the mark is up: a take noted meanwhile is not missed.
            ah.wantsRoom = true;
            JXSAheadSettle(s, h);
            if (JXLONG(ah.sent.size()) >= ah.window) break;
            ah.wantsRoom = false;
            continue;
        }
        bool othersWait = q.waitingGets > q.aheadWaiting;
        if (othersWait && !(first && ah.sent.empty())) break;
        JXSMessage* m = JXSFindMessage(s, h, ah.args, needSync);
        // A persistent message never goes ahead: the get that reaches it takes it.
        if (!m || m->Persistent()) break;
        if (!ah.sent.empty() && ah.sentBytes + int64_t(m->length) > ah.bytes) {
            ah.wantsRoom = true;
            JXSAheadSettle(s, h);
            if (!ah.sent.empty() && ah.sentBytes + int64_t(m->length) > ah.bytes) break;
            ah.wantsRoom = false;
            continue;
        }
        JXSAheadMsg x;
        x.seq = ah.taken + ah.sent.size() + 1;
        JXSFillGetOut(s, h, *m, ah.args, &x.out);
        x.result = JXSCopyData(s, *m, ah.args, &x.out);
        x.out.returnedLength = JXLONG(x.out.data.size());
        if (x.out.md.Encoding != m->md.Encoding ||
            x.out.md.CodedCharSetId != m->md.CodedCharSetId) {
            x.recoded = true;
            x.encoding = m->md.Encoding;
            x.ccsid = m->md.CodedCharSetId;
        }
        JXSQueueRemove(q, m);
        ah.sent.push_back(m);
        ah.sentBytes += m->length;
        ++q.sentAhead;
        ah.lastSent = x.seq;
        out->push_back(std::move(x));
    }
    if (out->size() > before) q.waitingChanged.notify_all();
}

} // namespace

JXSAhead::~JXSAhead() {
    for (JXSMessage* m : sent)
        JXSFreeMessage(m);
}

void JXSAheadGiveBack(JXSEngineState& s, JXSHandle& h) {
    JXSAhead* stream = JXSStreamOf(&h);
    if (!stream) return;
    JXSAhead& ah = *stream;
    // What the client handed out is gone; only the rest goes back.
    JXSAheadSettle(s, h);
    ah.epoch = 0;
    ah.serving = false;
    ah.served.notify_all();
    JXSQueue& q = *h.queue;
    // Each message goes back to its place in the delivery order, as if never taken.
    for (JXSMessage* m : ah.sent) {
        if (q.deleted)
            JXSFreeMessage(m);
        else
            JXSQueueInsert(q, m);
    }
    q.sentAhead -= long(ah.sent.size());
    ah.sent.clear();
    ah.sentBytes = 0;
    // The stream's sender learns that it has ended; waiting gets see the messages again.
    q.cv.notify_all();
    q.waitingChanged.notify_all();
}

JXSResult JXSEngine::GetAhead(JXSConn* c, JXLONG hobj, const JXSGetArgs& a,
                              const JXSAheadGrant& grant, JXSGetOut* out, JXSAheadOut* ao) {
    JXSEngineState& s = *s_;
    return JXSLockedThenSync(s, [&](JXSLock& lock, bool* needSync) {
        JXSHandle* hp = nullptr;
        JXSResult r = JXSCheckGet(s, *c, hobj, a, &hp);
        if (r.Failed()) return r;
        JXSHandle& h = *hp;
        if (!h.ahead) h.ahead = std::make_unique<JXSAhead>();
        JXSAhead& ah = *h.ahead;
        JXWAheadKey key = JXSAheadKeyOf(a);
        bool allowed = grant.window > 0 && grant.bytes > 0 && JXSAheadAllowed(s, h, a);
        if (ah.epoch && (!allowed || !(ah.key == key))) JXSAheadGiveBack(s, h);
        // A get starts a stream when its handle asked for read ahead, or when it waits on a
        // queue held for exclusive input, whose messages no other get could want. A get for
        // one id mostly waits for a single reply, which a stream would only slow down (a
        // sender, a message sent ahead and its take): it starts one when the handle's last
        // get asked the same, so that a second get shows more are wanted.
        bool wait = (a.options & JXGMO_WAIT) && a.waitInterval != 0;
        bool repeated = ah.asked && ah.lastAsked == key;
        ah.lastAsked = key;
        ah.asked = true;
        bool starts = !ah.epoch && allowed && (repeated || !JXSAheadById(key)) &&
                      ((h.options & JXOO_READ_AHEAD) || (wait && (h.options & JXOO_INPUT_EXCLUSIVE)));
        if (!ah.epoch && !starts) return JXSGetLocked(s, *c, lock, hobj, a, out, needSync);
        if (starts) {
            if (++ah.lastEpoch == 0) ++ah.lastEpoch;
            ah.epoch = ah.lastEpoch;
            ah.args = a;
            ah.key = key;
            ah.taken = 0;
            ah.takenUpTo = 0;
            ah.lastSent = 0;
            ao->started = true;
        }
        JXSAheadSettle(s, h);
        ah.window = std::min<JXLONG>(grant.window, JXW_AHEAD_MAX_WINDOW);
        ah.bytes = grant.bytes;
        ah.serving = true;
        ao->epoch = ah.epoch;
        JXSQueuePtr queue = h.queue;
        JXSGetWait turn(s, a);
       
        for (;;) {
            // Messages already on their way answer the get, else those it can send now.
            if (ah.sent.empty()) {
                r = JXSGetChecks(s, *c, h, a.options);
                if (r.Failed()) break;
                JXSAheadLend(s, *c, h, true, &ao->sent, needSync);
            }
            if (!ah.sent.empty()) break;
            // None could go: a persistent message at the head is taken as any get takes it.
            if (JXSMessage* m = JXSFindMessage(s, h, a, needSync)) {
                turn.End();
                ao->direct = true;
                r = JXSDeliver(s, *c, h, m, a, out, needSync);
                break;
            }
            if (!turn.Turn(s, *c, lock, queue, hobj, true, &r)) {
                if (r.reason == JXRC_HOBJ_ERROR) return r;
                break;
            }
        }
        ao->lastSent = ah.taken + ah.sent.size();
        return r;
    });
}

void JXSEngine::AheadServed(JXSConn* c, JXLONG hobj) {
    JXSLock lock(s_->mu);
    JXSAhead* ah = JXSStreamOf(c->Handle(hobj));
    if (!ah || !ah->serving) return;
    ah->serving = false;
    if (ah->senderWaits) ah->served.notify_all();
}

bool JXSEngine::AheadNext(JXSConn* c, JXLONG hobj, uint32_t epoch, std::vector<JXSAheadMsg>* out) {
    JXSEngineState& s = *s_;
    bool needSync = false, alive = true;
    {
        JXSLock lock(s.mu);
        for (;;) {
            JXSHandle* h = c->aheadStopped ? nullptr : c->Handle(hobj);
            JXSAhead* ah = JXSStreamOf(h, epoch);
            if (s.stopping || c->broken || !ah) {
                alive = false;
                break;
            }
            if (ah->serving) {
                // The get being answered sends what goes now; the sender waits for its reply.
                ah->senderWaits = true;
                ah->served.wait_for(lock, JXS_AHEAD_SLICE);
                ah->senderWaits = false;
                continue;
            }
            JXSAheadLend(s, *c, *h, false, out, &needSync);
            if (!out->empty()) break;
            // Woken by what makes a message visible, a take that makes room, or the stream's
            // end; the slices catch what wakes nobody (a get inhibit lifted).
            JXSQueuePtr queue = h->queue;
            queue->cv.wait_for(lock, JXS_AHEAD_SLICE);
        }
    }
    if (needSync) s.msgStore.Sync();
    return alive;
}

void JXSEngine::AheadTaken(JXSConn* c, JXLONG hobj, uint32_t epoch, uint64_t seq) {
    // On the connection's own thread, which alone changes its handles and streams: the take
    // is noted without the lock (see JXSAhead::takenUpTo).
    JXSHandle* h = c->Handle(hobj);
    JXSAhead* ah = JXSStreamOf(h, epoch);
    if (!ah) return; // a stream already given back
    // Never past what was sent: a client cannot make the queue manager let go of more.
    seq = std::min<uint64_t>(seq, ah->lastSent.load());
    if (seq <= ah->takenUpTo.load()) return;
    ah->takenUpTo = seq;
    bool now = (h->options & JXOO_SAVE_ALL_CONTEXT) != 0; // the next put may pass it on
    if (!now && !ah->wantsRoom.load()) return;
    JXSLock lock(s_->mu);
    JXSAheadSettle(*s_, *h);
    h->queue->cv.notify_all(); // the sender may wait for room in the window
}

void JXSEngine::AheadStop(JXSConn* c) {
    JXSLock lock(s_->mu);
    c->aheadStopped = true;
    for (const auto& [hobj, h] : c->handles) {
        if (JXSAhead* ah = JXSStreamOf(h.get())) {
            ah->served.notify_all();
            h->queue->cv.notify_all();
        }
    }
}

void JXSEngine::AheadAbandon(JXSConn* c) {
    // The client says what it handed out, but on a connection that broke its last words may
    // be lost: a process killed with messages sent ahead unread resets its connection, and
    // the queue manager's side then loses what it had not read yet. Any message sent ahead may
    // therefore have been handed out, and giving it back could deliver it twice. Only
    // non-persistent messages outside a unit of work go ahead, which a broken connection may
    // lose in any case; a close or a disconnect gives back exactly what was not handed out.
    JXSLock lock(s_->mu);
    for (const auto& [hobj, h] : c->handles) {
        JXSAhead* ah = JXSStreamOf(h.get());
        if (!ah) continue;
        ah->takenUpTo = ah->lastSent.load();
        JXSAheadSettle(*s_, *h);
    }
}

void JXSAheadSettleAll(JXSEngineState& s) {
    for (JXSConn* c : s.conns)
        for (const auto& [hobj, h] : c->handles)
            if (JXSStreamOf(h.get())) JXSAheadSettle(s, *h);
}

long JXSEngine::SentAhead(const std::string& queue) const {
    JXSLock lock(s_->mu);
    JXSAheadSettleAll(*s_);
    JXSObjectPtr obj = JXSFindObject(*s_, JXSK_QUEUE, queue);
    return obj && obj->queue ? obj->queue->sentAhead : -1;
}

bool JXSEngine::AwaitNoStreams(const std::string& queue, long withinMs) const {
    JXSLock lock(s_->mu);
    JXSObjectPtr obj = JXSFindObject(*s_, JXSK_QUEUE, queue); // held while waiting
    if (!obj || !obj->queue) return false;
    JXSQueue& q = *obj->queue;
    // A stream ends only in JXSAheadGiveBack, under the lock, which tells waitingChanged.
    auto streaming = [&] {
        for (const JXSConn* c : s_->conns)
            for (const auto& [hobj, h] : c->handles)
                if (h->queue.get() == &q && JXSStreamOf(h.get())) return true;
        return false;
    };
    return q.waitingChanged.wait_for(lock, std::chrono::milliseconds(withinMs),
                                     [&] { return !streaming(); });
}

bool JXSEngine::AwaitSentAhead(const std::string& queue, long count, long withinMs) const {
    JXSLock lock(s_->mu);
    JXSObjectPtr obj = JXSFindObject(*s_, JXSK_QUEUE, queue); // held while waiting
    if (!obj || !obj->queue) return false;
    JXSQueue& q = *obj->queue;
    // A take is noted without the lock, and without a wake-up: the count is looked at again
    // every few milliseconds.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    for (;;) {
        JXSAheadSettleAll(*s_);
        if (q.sentAhead == count) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        q.waitingChanged.wait_for(lock, std::chrono::milliseconds(5));
    }
}
