// The engine's life: creating or recovering the queue manager, the expiry sweeper, quiesce and
// stop.
#include <chrono>
#include <ctime>
#include <sstream>

#include "jxsstate.h"
#include "jxsxstate.h"
#include "jxwdir.h"

namespace {

// The caller holds the engine lock. Messages are collected first and removed afterwards, so the
// queue does not change under ForEach. A locked message is passed over even when its time is up,
// and goes in a later sweep once it is unlocked.
void JXSSweepExpired(JXSEngineState& s) {
    int64_t now = JXSExpiryClockMs(s);
    bool needSync = false;
    for (auto& [name, obj] : s.objects[JXSK_QUEUE]) {
        if (!obj->queue) continue;
        JXSQueue& q = *obj->queue;
        std::vector<JXSMessage*> expired;
        q.msgs.ForEach([&](JXSMessage* m) {
            if (m->expiresAt && m->expiresAt <= now && !m->Locked()) expired.push_back(m);
        });
        for (JXSMessage* m : expired) {
            JXSQueueRemove(q, m);
            // Journaled while the message still exists: the call is handed the message, so the
            // free has to come last.
            if (m->Persistent() && JXSJournalMessageGet(s, q, *m)) needSync = true;
            JXSFreeMessage(m);
        }
    }
    (void)needSync; // an expiry that is lost in a crash only happens again at the next sweep
}

// Thread body. The loop gives up the lock only inside wait_for, so each sweep and checkpoint runs
// under it. Stop sets stopping under the same lock and notifies sweepCv, which ends the wait
// before its second is over.
void JXSSweeper(JXSEngineState* s) {
    JXSLock lock(s->mu);
    while (!s->stopping) {
        s->sweepCv.wait_for(lock, std::chrono::seconds(1));
        if (s->stopping) break;
        JXSSweepExpired(*s);
        JXSCheckpointIfDue(*s);
    }
}

// A get woken here runs its checks again and finds stopping, quiescing or broken set. Callers must
// therefore set the flag before they call this.
void JXSNotifyAll(JXSEngineState& s) {
    for (auto& [name, obj] : s.objects[JXSK_QUEUE])
        if (obj->queue) obj->queue->cv.notify_all();
}

int JXSWriteQmIni(JXSEngineState& s) {
    std::ostringstream ini;
    ini << "name=" << s.config.qmName << "\n"
        << "platform=" << s.config.platform << "\n"
        << "cmdlevel=" << s.config.cmdLevel << "\n"
        << "ccsid=" << JXQMDEF_CCSID << "\n"
        << "created=" << std::time(nullptr) << "\n";
    std::string text = ini.str();
    return JXSWriteFileSafely(s.qmDir + "/qm.ini", text.data(), text.size());
}

// A key file of exactly 32 bytes is kept; a missing, unreadable or differently sized one is
// replaced with 32 new random bytes.
int JXSEnsureAdminKey(JXSEngineState& s) {
    std::string path = s.qmDir + "/admin.key";
    std::vector<uint8_t> key;
    if (JXSReadFile(path, &key) == 0 && key.size() == 32) return 0;
    key.resize(32);
    int rc = JXSRandomBytes(key.data(), key.size());
    if (rc) return rc;
    return JXSWriteFileSafely(path, key.data(), key.size(), true);
}

} // namespace

JXSEngineState::JXSEngineState(const JXSConfig& c) : config(c) {}
JXSEngineState::~JXSEngineState() = default;

JXSEngine::JXSEngine(const JXSConfig& config) : s_(std::make_unique<JXSEngineState>(config)) {
    s_->cmdMode = config.cmdServerMode;
    s_->x = std::make_unique<JXSXState>();
}

void JXSEngine::WithState(const std::function<void(JXSEngineState&)>& fn) {
    JXSLock lock(s_->mu);
    fn(*s_);
}

JXSEngine::~JXSEngine() {
    // Stop comes first: it joins the threads and backs out the connections' units of work, for
    // which it needs the JXSConn objects deleted next.
    Stop();
    for (JXSConn* c : s_->conns)
        delete c;
    s_->conns.clear();
}

const JXSConfig& JXSEngine::Config() const {
    return s_->config;
}
bool JXSEngine::Stopping() const {
    return s_->stopping;
}
bool JXSEngine::Quiescing() const {
    return s_->quiescing;
}

int JXSEngine::Start(std::string* error) {
    JXSEngineState& s = *s_;
    const JXSConfig& c = s.config;
    if (!JXWValidQmName(c.qmName)) {
        *error = "invalid queue manager name '" + c.qmName +
                 "' (1 to 48 characters of A-Z a-z 0-9 . _ / %)";
        return EINVAL;
    }
    if (c.platform == JXPL_XRS && c.qmName.size() > 4) {
        *error = "a queue manager of platform 1 has a name of at most 4 characters";
        return EINVAL;
    }
    int mode = 0;
    if (!JXSParseCommandServerMode(c.cmdServerMode, &mode, &s.cmdModeNumber)) {
        *error = "unknown command server mode '" + c.cmdServerMode + "'";
        return EINVAL;
    }
    s.startSeconds = uint32_t(std::time(nullptr));
    // The shift multiplies by 4096, so a start one millisecond later begins 4096 numbers higher.
    s.nextDynamic = uint64_t(JXSWallMs()) << 12;
    {
        JXSLock lock(s.mu);
        if (c.persistent) {
            s.qmDir = c.dataDir + "/" + JXWDiskName(c.qmName);
            int rc = JXSMakeDirs(s.qmDir);
            if (rc) {
                *error = "cannot create " + s.qmDir;
                return rc;
            }
            // An existing qm.ini is left alone, so the created time in it stays that of the first
            // start.
            bool fresh = !JXSFileExists(s.qmDir + "/qm.ini");
            if (fresh && (rc = JXSWriteQmIni(s)) != 0) {
                *error = "cannot write " + s.qmDir + "/qm.ini";
                return rc;
            }
            if ((rc = JXSEnsureAdminKey(s)) != 0) {
                *error = "cannot write " + s.qmDir + "/admin.key";
                return rc;
            }
            rc = JXSRecover(s, error);
            if (rc) return rc;
            rc = JXSLoadUsers(s, error);
            if (rc) return rc;
            // Off until recovery and the loading of users are done, so that code testing the flag
            // does not log again what is only being restored.
            s.journaling = true;
        }
        // Syncs are held back while the system objects are made; the one Sync after them covers
        // them all.
        s.deferObjectSync = true;
        JXSCreateSystemObjects(s);
        s.deferObjectSync = false;
        if (s.journaling) s.objStore.Sync();
        s.started = true;
        JXSXOnStarted(s);
    }
    // Started once the block above has released the lock, which the sweeper needs before it can do
    // anything.
    s.sweeper = std::thread(JXSSweeper, &s);
    JXSXStart(*this, s);
    std::string ignored;
    if (c.cmdServerMode != "off") SetCommandServerMode(c.cmdServerMode, &ignored);
    return 0;
}

void JXSEngine::Quiesce() {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    s.quiescing = true;
    JXSNotifyAll(s);
}

void JXSEngine::Stop() {
    JXSEngineState& s = *s_;
    {
        JXSLock lock(s.mu);
        if (s.stopping) return;
        if (s.started) JXSXOnStopping(s, s.quiescing);
    }
    // Called without the lock, so another Stop may get through meanwhile; hence the second test of
    // stopping below.
    JXSXStop(s);
    {
        JXSLock lock(s.mu);
        if (s.stopping) return;
        s.stopping = true;
        s.cmdStopRequested = true;
        JXSNotifyAll(s);
        s.sweepCv.notify_all();
    }
    // Joined without the lock: the sweeper must take it again to leave its wait, so a join that
    // held it would not return.
    if (s.cmdThread.joinable()) s.cmdThread.join();
    if (s.sweeper.joinable()) s.sweeper.join();
    JXSLock lock(s.mu);
    // Backout comes before the checkpoint, so that messages taken but not committed are back on
    // their queues when the snapshot is made.
    for (JXSConn* c : s.conns)
        JXSBackoutLocked(s, *c);
    if (s.started && s.journaling) {
        JXSCheckpoint(s);
        s.msgStore.Sync();
        s.objStore.Close();
        s.msgStore.Close();
        s.journaling = false;
    }
}

long JXSEngine::Depth(const std::string& queue) const {
    JXSLock lock(s_->mu);
    JXSObjectPtr obj = JXSFindObject(*s_, JXSK_QUEUE, queue);
    return obj && obj->queue ? obj->queue->Depth() : -1;
}

long JXSEngine::WaitingGets(const std::string& queue) const {
    JXSLock lock(s_->mu);
    JXSObjectPtr obj = JXSFindObject(*s_, JXSK_QUEUE, queue);
    return obj && obj->queue ? obj->queue->waitingGets : -1;
}

bool JXSEngine::AwaitWaitingGets(const std::string& queue, long than, long withinMs) const {
    JXSLock lock(s_->mu);
    JXSObjectPtr obj = JXSFindObject(*s_, JXSK_QUEUE, queue); // held while waiting
    if (!obj || !obj->queue) return false;
    JXSQueue& q = *obj->queue;
    // The wait gives up the lock, so gets can register meanwhile. The count must exceed than: with
    // than = 0, one waiting get is enough.
    return q.waitingChanged.wait_for(lock, std::chrono::milliseconds(withinMs),
                                     [&] { return q.waitingGets > than; });
}

int JXSEngine::UserConnections() const {
    JXSLock lock(s_->mu);
    int n = 0;
    for (JXSConn* c : s_->conns)
        if (!c->args.internal) ++n;
    return n;
}

void JXSEngine::DropConnection(JXSConn* c) {
    JXSLock lock(s_->mu);
    // The pointer is not followed until it is found in conns, so a connection that has already
    // gone is ignored.
    if (!s_->conns.count(c)) return;
    c->broken = true;
    if (c->dropper) c->dropper();
    JXSNotifyAll(*s_);
}

int JXSEngine::DropConnections(const std::string& user) {
    JXSEngineState& s = *s_;
    JXSLock lock(s.mu);
    int n = 0;
    for (JXSConn* c : s.conns) {
        // Internal connections are left alone, and one already broken is not counted again. An
        // empty user matches everyone.
        if (c->args.internal || c->broken) continue;
        std::string who = JXWText(c->userIdentifier, sizeof c->userIdentifier);
        if (!user.empty() && who != user) continue;
        c->broken = true;
        if (c->dropper) c->dropper();
        ++n;
    }
    JXSNotifyAll(s);
    return n;
}

void JXSEngine::SetLogSink(std::function<void(const std::string&)> sink) {
    JXSLock lock(s_->mu);
    s_->logSink = std::move(sink);
}

void JXSEngine::Log(const std::string& line) {
    JXSLock lock(s_->mu);
    JXSLog(*s_, line);
}
