// The recording fake of the middleware: one queue manager in the test process.
#include "fakejx.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// Upper case digits without leading zeros, the form in which open options stand in the log: 8208
// gives 0x2010.
std::string Hex(JXLONG v) {
    char text[16];
    snprintf(text, sizeof(text), "0x%lX", static_cast<unsigned long>(v));
    return text;
}

// Fills a fixed-width field as the middleware does: no terminating null, blanks to the end, a
// longer name cut. "QM1" in 48 characters becomes three letters and 45 blanks. FakeName undoes it.
void Pad(char* field, const std::string& name, size_t width = 48) {
    size_t n = name.size() < width ? name.size() : width;
    memcpy(field, name.data(), n);
    memset(field + n, ' ', width - n);
}

// A message id of 24 zero bytes means that the putter chose none; Append then makes one.
bool AllZero(const JXBYTE* id) {
    for (int i = 0; i < 24; i++)
        if (id[i]) return false;
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
void JXENTRY FakeBack(JXHCONN, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Commit("BACK", cc, rc);
}
void JXENTRY FakeCmit(JXHCONN, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Commit("CMIT", cc, rc);
}
// The close options are dropped: whether a dynamic queue goes is decided in CloseHandle from the
// handles left.
void JXENTRY FakeClose(JXHCONN hconn, JXHOBJ* hobj, JXLONG options, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Close(hconn, hobj, cc, rc);
}
void JXENTRY FakeConn(const char* qm, JXHCONN* hconn, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Conn(qm, nullptr, hconn, cc, rc);
}
void JXENTRY FakeConnx(const char* qm, JXCNO* cno, JXHCONN* hconn, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Conn(qm, cno, hconn, cc, rc);
}
void JXENTRY FakeDisc(JXHCONN* hconn, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Disc(hconn, cc, rc);
}
void JXENTRY FakeGet(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXGMO* gmo, JXLONG length, void* buffer,
                     JXLONG* dataLength, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Get(hconn, hobj, md, gmo, length, buffer, dataLength, cc, rc);
}
void JXENTRY FakeInq(JXHCONN hconn, JXHOBJ hobj, JXLONG count, const JXLONG* selectors,
                     JXLONG intCount, JXLONG* ints, JXLONG charLength, char* chars, JXLONG* cc,
                     JXLONG* rc) {
    FakeQmgr::Get().Inq(hconn, hobj, count, selectors, intCount, ints, charLength, chars, cc, rc);
}
void JXENTRY FakeOpen(JXHCONN hconn, JXOD* od, JXLONG options, JXHOBJ* hobj, JXLONG* cc,
                      JXLONG* rc) {
    FakeQmgr::Get().Open(hconn, od, options, hobj, cc, rc);
}
void JXENTRY FakePut(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXPMO* pmo, JXLONG length,
                     const void* data, JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Put(hconn, hobj, md, pmo, length, data, cc, rc);
}
// Fails without reaching FakeQmgr, so a call leaves no entry in the log.
void JXENTRY FakePut1(JXHCONN hconn, JXOD* od, JXMD* md, JXPMO* pmo, JXLONG length,
                      const void* data, JXLONG* cc, JXLONG* rc) {
    *cc = JXCC_FAILED;
    *rc = JXRC_FUNCTION_NOT_SUPPORTED;
}
// Character attributes are not passed on; the fake sets integer attributes only.
void JXENTRY FakeSet(JXHCONN hconn, JXHOBJ hobj, JXLONG count, const JXLONG* selectors,
                     JXLONG intCount, const JXLONG* ints, JXLONG charLength, const char* chars,
                     JXLONG* cc, JXLONG* rc) {
    FakeQmgr::Get().Set(hconn, hobj, count, selectors, intCount, ints, cc, rc);
}
#pragma GCC diagnostic pop

// Starting from an empty table leaves every entry not assigned here null.
JXApiTable MakeTable() {
    JXApiTable t = {};
    t.JXBACK = FakeBack;
    t.JXCLOSE = FakeClose;
    t.JXCMIT = FakeCmit;
    t.JXCONN = FakeConn;
    t.JXCONNX = FakeConnx;
    t.JXDISC = FakeDisc;
    t.JXGET = FakeGet;
    t.JXINQ = FakeInq;
    t.JXOPEN = FakeOpen;
    t.JXPUT = FakePut;
    t.JXPUT1 = FakePut1;
    t.JXSET = FakeSet;
    return t;
}

} // namespace

// The entries are plain functions that look up the fake at each call, so the table can be built
// before the fake exists.
JXApiTable FakeQmgr::Table = MakeTable();

// Built on the first call, by one thread even when several arrive together, and shared by the
// whole process.
FakeQmgr& FakeQmgr::Get() {
    static FakeQmgr fake;
    return fake;
}

// The field may fill its whole width without a null, so the length is bounded by width. The name
// ends at the first null, then trailing blanks go.
std::string FakeName(const char* field, size_t width) {
    std::string s(field, strnlen(field, width));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// Copies exactly eight bytes, so format must have that many, a short name being padded with
// blanks.
JXMD FakeMd(const char* format) {
    JXMD md = JXMD_DEFAULT;
    memcpy(md.Format, format, 8);
    return md;
}

// Brings back the settings, the standard queues and an empty log. The counters behind connection
// handles, object handles, message ids and dynamic names are not restarted, so a handle kept from
// an earlier test does not match a new one.
void FakeQmgr::Reset() {
    std::lock_guard<std::mutex> hold(mutex_);
    queues_.clear();
    handles_.clear();
    connections_.clear();
    log_.clear();
    gets_.clear();
    // GetTimes reports the readings of this clock; a test may put in its own after Reset.
    clock = [] { return GetTickCount(); };
    lastPut_.clear();
    qmName = "QM1";
    dlqName = "SYSTEM.DEAD.LETTER.QUEUE";
    maxUncommitted = 5000;
    rejectReadAhead = rejectSet = inhibitReleasesHolder = false;
    openFailures.clear();
    putFailures.clear();
    // -1 sets no limit, 0 fails every put, and a positive number counts down to 0 with each put
    // let through.
    putsBeforeFailure = -1;
    putFailureReason = JXRC_Q_FULL;
    lastOpenQm.clear();
    connectReasons.clear();
    connectReason = 0;
    getReason = 0;
    userId = "tester";
    commandServer = nullptr;
    lastConnectVersion = 0;
    lastConnectUser.clear();
    lastConnectPassword.clear();
    connects = 0;
    for (const char* q :
         {"SYSTEM.ADMIN.COMMAND.QUEUE", "SYSTEM.DEAD.LETTER.QUEUE", "TARVO", "REPLY.Q", "APP.IN"})
        queues_[q].name = q;
    queues_["SYSTEM.DEFAULT.MODEL.QUEUE"].name = "SYSTEM.DEFAULT.MODEL.QUEUE";
    queues_["SYSTEM.DEFAULT.MODEL.QUEUE"].model = true;
    // The count stands without a handle behind it, so an exclusive open of this queue is refused
    // as in use.
    queues_["SYSTEM.ADMIN.COMMAND.QUEUE"].inputCount = 1; // its command server reads it
}

// For a name already known only the model flag changes; its messages and open counts stay.
void FakeQmgr::DefineQueue(const std::string& name, bool model) {
    std::lock_guard<std::mutex> hold(mutex_);
    FakeQueue& q = queues_[name];
    q.name = name;
    q.model = model;
}

std::vector<std::string> FakeQmgr::Log() {
    std::lock_guard<std::mutex> hold(mutex_);
    return log_;
}

// The prefix chooses how narrow the count is: "PUT(" counts the puts to all queues, "PUT(REPLY.Q)"
// those to one.
int FakeQmgr::Count(const std::string& prefix) {
    std::lock_guard<std::mutex> hold(mutex_);
    int n = 0;
    for (const std::string& c : log_)
        if (c.compare(0, prefix.size(), prefix) == 0) n++;
    return n;
}

void FakeQmgr::ClearLog() {
    std::lock_guard<std::mutex> hold(mutex_);
    log_.clear();
}

// The caller must hold mutex_, which is not recursive, so this does not lock it. A deleted queue
// keeps its entry in the map but is reported as absent, which is how a later get or put comes to
// fail with JXRC_Q_DELETED.
FakeQueue* FakeQmgr::Find(const std::string& name) {
    auto it = queues_.find(name);
    return it == queues_.end() || it->second.deleted ? nullptr : &it->second;
}

size_t FakeQmgr::Depth(const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    FakeQueue* q = Find(name);
    return q ? q->messages.size() : 0;
}

// Takes the front message without a handle: nothing is logged, and an inhibited queue gives its
// messages all the same.
bool FakeQmgr::Take(const std::string& name, FakeMessage* out) {
    std::lock_guard<std::mutex> hold(mutex_);
    FakeQueue* q = Find(name);
    if (!q || q->messages.empty()) return false;
    *out = q->messages.front();
    q->messages.pop_front();
    return true;
}

// Puts past the checks of Put: no log entry, no forced failure, no command server, and LastPut
// does not see it. With failConversion the message is still delivered, but its get ends in a
// warning. For an unknown queue the message is dropped.
void FakeQmgr::PutRaw(const std::string& name, const JXMD& md, const std::string& data,
                      bool failConversion) {
    std::lock_guard<std::mutex> hold(mutex_);
    FakeQueue* q = Find(name);
    if (!q) return;
    FakeMessage m;
    m.md = md;
    m.data = data;
    m.failConversion = failConversion;
    Append(q, m);
}

int FakeQmgr::OpenHandles() {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(handles_.size());
}

void FakeQmgr::SetInhibit(const std::string& name, JXLONG value) {
    std::lock_guard<std::mutex> hold(mutex_);
    FakeQueue* q = Find(name);
    if (q) q->inhibitGet = value;
    // Wakes the waiting gets, which then see the new value at once and not at the end of their
    // wait.
    arrived_.notify_all();
}

// Picks one member from each recorded get of the queue, in call order. Gets that failed or found
// nothing are included, since Get records before it looks.
template <class T> std::vector<T> FakeQmgr::GetsOf(const std::string& name, T FakeGet::*field) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<T> values;
    for (const FakeGet& g : gets_)
        if (g.queue == name) values.push_back(g.*field);
    return values;
}

std::vector<JXLONG> FakeQmgr::GetWaits(const std::string& name) {
    return GetsOf(name, &FakeGet::wait);
}

std::vector<DWORD> FakeQmgr::GetTimes(const std::string& name) {
    return GetsOf(name, &FakeGet::time);
}

// The copy is kept apart from the queue, so it is still there after the message was got, and also
// for a command handed to the command server.
bool FakeQmgr::LastPut(const std::string& name, FakeMessage* out) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = lastPut_.find(name);
    if (it == lastPut_.end()) return false;
    *out = it->second;
    return true;
}

// Only the connections go; the handles stay and OpenHandles still counts them. A waiting get
// wakes, misses its connection and fails with JXRC_HOBJ_ERROR, and a new open fails with
// JXRC_HCONN_ERROR.
void FakeQmgr::BreakConnections() {
    std::lock_guard<std::mutex> hold(mutex_);
    connections_.clear();
    arrived_.notify_all();
}

// The caller must hold mutex_, as with Append and CloseHandle.
void FakeQmgr::Record(const std::string& call) {
    log_.push_back(call);
}

// The message is a copy, so a made id does not reach the caller's descriptor by itself; Put copies
// it back. The id is the text FAKEMSGID, zeros, and the running number in its last four bytes. An
// id the putter gave is kept.
void FakeQmgr::Append(FakeQueue* queue, FakeMessage message) {
    if (AllZero(message.md.MsgId)) {
        uint32_t n = ++messageCount_;
        memcpy(message.md.MsgId, "FAKEMSGID", 9);
        memcpy(message.md.MsgId + 20, &n, 4);
    }
    queue->messages.push_back(message);
    arrived_.notify_all();
}

// Logs the attempt before its outcome is known, so failed connects count too. A typical entry is
// CONNX(QM1,v5,fastpath).
void FakeQmgr::Conn(const char* qm, JXCNO* cno, JXHCONN* hconn, JXLONG* cc, JXLONG* rc) {
    std::unique_lock<std::mutex> hold(mutex_);
    connects++;
    std::string call = cno ? "CONNX(" : "CONN(";
    call += qm ? qm : "";
    if (cno) {
        lastConnectVersion = cno->Version;
        call += ",v" + std::to_string(cno->Version);
        // The pointer to the user and password is part of the structure only from version 5 on, so
        // the version is tested before it is read.
        if (cno->Version >= JXCNO_VERSION_5 && cno->SecurityParmsPtr) {
            const JXCSP* csp = cno->SecurityParmsPtr;
            lastConnectUser.assign(static_cast<const char*>(csp->UserIdPtr), csp->UserIdLength);
            lastConnectPassword.assign(static_cast<const char*>(csp->PasswordPtr),
                                       csp->PasswordLength);
        }
        if (cno->Options & JXCNO_FASTPATH_BINDING) call += ",fastpath";
    }
    Record(call + ")");
    // Reasons queued in connectReasons serve one connect each and go before connectReason, which
    // applies to every connect after them. A queued 0 lets its connect through even when
    // connectReason is set.
    JXLONG reason = connectReason;
    if (!connectReasons.empty()) {
        reason = connectReasons.front();
        connectReasons.pop_front();
    }
    if (reason) {
        *cc = JXCC_FAILED;
        *rc = reason;
        return;
    }
    *hconn = nextHconn_++;
    connections_.insert(*hconn);
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}

// Undoes what Open noted on the queue and drops the handle. A queue that is already deleted has
// nothing left to undo.
void FakeQmgr::CloseHandle(JXHOBJ hobj) {
    auto it = handles_.find(hobj);
    if (it == handles_.end()) return;
    FakeQueue* q = Find(it->second.queue);
    if (q) {
        if (q->exclusive == hobj) q->exclusive = -1;
        if (it->second.options & (JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE)) q->inputCount--;
        if (q->dynamic) {
            // A temporary dynamic queue goes with the handle that made it.
            bool creatorHandle = true;
            // Looks for another handle of the creating connection to the same queue. With two such
            // handles the first close keeps the queue and the second deletes it; handles of other
            // connections do not keep it alive.
            for (auto& h : handles_)
                if (h.first != hobj && h.second.queue == q->name && h.second.hconn == q->creator)
                    creatorHandle = false;
            if (creatorHandle && it->second.hconn == q->creator) {
                q->deleted = true;
                arrived_.notify_all();
            }
        }
    }
    // Erased last, because the steps above still read the entry through it.
    handles_.erase(it);
}

void FakeQmgr::Disc(JXHCONN* hconn, JXLONG* cc, JXLONG* rc) {
    std::lock_guard<std::mutex> hold(mutex_);
    Record("DISC");
    // The handles are gathered first because CloseHandle erases from handles_, which would break a
    // loop running over it.
    std::vector<JXHOBJ> mine;
    for (auto& h : handles_)
        if (h.second.hconn == *hconn) mine.push_back(h.first);
    for (JXHOBJ h : mine)
        CloseHandle(h);
    connections_.erase(*hconn);
    *hconn = -1;
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
    arrived_.notify_all();
}

// The checks run in a fixed order, and the first that fails gives the reason: connection, options,
// forced failure, object name, sharing. The completion code is set to failed beforehand, so each
// early return needs only its reason.
void FakeQmgr::Open(JXHCONN hconn, JXOD* od, JXLONG options, JXHOBJ* hobj, JXLONG* cc, JXLONG* rc) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string name = FakeName(od->ObjectName);
    // A selection string shows in the record; an open without one records as it always has.
    std::string selection;
    // The selection string exists from version 4 of the descriptor. A length of zero or below
    // counts as none.
    if (od->Version >= JXOD_VERSION_4 && od->SelectionString.VSPtr &&
        od->SelectionString.VSLength > 0)
        selection = ",sel=" + std::string(static_cast<const char*>(od->SelectionString.VSPtr),
                                          static_cast<size_t>(od->SelectionString.VSLength));
    Record("OPEN(" + name + "," + Hex(options) + selection + ")");
    *cc = JXCC_FAILED;
    if (!connections_.count(hconn)) {
        *rc = JXRC_HCONN_ERROR;
        return;
    }
    if ((rejectReadAhead && (options & (JXOO_READ_AHEAD | JXOO_NO_READ_AHEAD))) ||
        (rejectSet && (options & JXOO_SET))) {
        *rc = JXRC_OPTIONS_ERROR;
        return;
    }
    auto failure = openFailures.find(name);
    if (failure != openFailures.end()) {
        *rc = failure->second;
        return;
    }
    if (od->ObjectType == JXOT_Q_MGR) {
        *hobj = nextHobj_++;
        // A queue manager handle has an empty queue name, by which Inq knows there is no queue to
        // ask.
        handles_[*hobj] = {hconn, "", options};
        *cc = JXCC_OK;
        *rc = JXRC_NONE;
        return;
    }
    std::string qm = FakeName(od->ObjectQMgrName);
    // Noted before the lookup, so a test can read it even when the open then fails.
    lastOpenQm = qm;
    // A name at another queue manager leads to the cluster transmission queue. Reset does not
    // create that queue, so such an open fails as unknown unless the test defines it.
    FakeQueue* q = qm.empty() || qm == qmName ? Find(name) : Find("SYSTEM.CLUSTER.XMIT");
    if (!q) {
        *rc = JXRC_UNKNOWN_OBJECT_NAME;
        return;
    }
    if (q->model) {
        std::string pattern = FakeName(od->DynamicQName);
        // A trailing asterisk is replaced by a made ending: TARVO.ME.* gives TARVO.ME.DYN1 when
        // the counter stood at 0. A pattern without one is the full name.
        if (!pattern.empty() && pattern.back() == '*') {
            pattern.pop_back();
            pattern += "DYN" + std::to_string(++dynamicCount_);
        }
        FakeQueue& made = queues_[pattern];
        // Starts from an empty queue, so a name used before brings back neither old messages nor
        // the deleted mark.
        made = FakeQueue();
        made.name = pattern;
        made.dynamic = true;
        made.creator = hconn;
        q = &made;
        // The caller learns the name of the made queue from its own descriptor, as with the real
        // call.
        Pad(od->ObjectName, pattern);
    }
    if (options & (JXOO_INPUT_SHARED | JXOO_INPUT_EXCLUSIVE)) {
        // Any number of shared readers may coexist. An exclusive open needs a queue with no
        // reader, and while it lasts (exclusive is not -1) every other open for input is refused.
        if (q->exclusive != -1 || ((options & JXOO_INPUT_EXCLUSIVE) && q->inputCount > 0)) {
            *rc = JXRC_OBJECT_IN_USE;
            return;
        }
        q->inputCount++;
    }
    *hobj = nextHobj_++;
    if (options & JXOO_INPUT_EXCLUSIVE) q->exclusive = *hobj;
    // Holds the name of the queue found or made, not the one asked for: after a model queue was
    // opened, later calls must reach the dynamic queue.
    handles_[*hobj] = {hconn, q->name, options};
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}

void FakeQmgr::Close(JXHCONN hconn, JXHOBJ* hobj, JXLONG* cc, JXLONG* rc) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = handles_.find(*hobj);
    // A handle can be closed only through the connection that opened it.
    if (it == handles_.end() || it->second.hconn != hconn) {
        Record("CLOSE(?)");
        *cc = JXCC_FAILED;
        *rc = JXRC_HOBJ_ERROR;
        return;
    }
    // Logged before the close, since CloseHandle erases the entry the name is read from.
    Record("CLOSE(" + it->second.queue + ")");
    CloseHandle(*hobj);
    *hobj = -1;
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}

void FakeQmgr::Put(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXPMO* pmo, JXLONG length,
                   const void* data, JXLONG* cc, JXLONG* rc) {
    // The command is copied out of the locked block so that the command server can be called after
    // mutex_ is released.
    FakeMessage command;
    bool toCommandServer = false;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = handles_.find(hobj);
        std::string name = it == handles_.end() ? "?" : it->second.queue;
        Record("PUT(" + name + ")");
        *cc = JXCC_FAILED;
        if (it == handles_.end() || it->second.hconn != hconn) {
            *rc = JXRC_HOBJ_ERROR;
            return;
        }
        if (!(it->second.options & JXOO_OUTPUT)) {
            *rc = JXRC_NOT_OPEN_FOR_OUTPUT;
            return;
        }
        auto failure = putFailures.find(name);
        if (failure != putFailures.end()) {
            *rc = failure->second;
            return;
        }
        // With putsBeforeFailure at 2, two puts pass and the third and all later ones fail with
        // putFailureReason. Puts refused by the checks above do not use up the count.
        if (putsBeforeFailure == 0) {
            *rc = putFailureReason;
            return;
        }
        if (putsBeforeFailure > 0) putsBeforeFailure--;
        FakeQueue* q = Find(name);
        if (!q) {
            *rc = JXRC_Q_DELETED;
            return;
        }
        // The user is filled into the caller's descriptor too, unless the caller sets the identity
        // context itself.
        if (!(pmo->Options & JXPMO_SET_IDENTITY_CONTEXT)) Pad(md->UserIdentifier, userId, 12);
        FakeMessage m;
        m.md = *md;
        m.data.assign(static_cast<const char*>(data), static_cast<size_t>(length));
        lastPut_[name] = m;
        // With a command server set, the command never lies on its queue, so Depth does not show
        // it and no message id is made for it.
        if (name == "SYSTEM.ADMIN.COMMAND.QUEUE" && commandServer) {
            command = m;
            toCommandServer = true;
        } else {
            Append(q, m);
            memcpy(md->MsgId, q->messages.back().md.MsgId, 24);
        }
        *cc = JXCC_OK;
        *rc = JXRC_NONE;
    }
    // Runs on the putter's thread before the put returns, so a reply may already be waiting by
    // then. A server that answers through PutRaw locks mutex_ again, which would deadlock inside
    // the block above.
    if (toCommandServer) commandServer(command);
}

// Gives the front message whatever ids the caller's descriptor holds; the descriptor is only
// written. Waiting releases mutex_, so other threads can put, close or disconnect meanwhile.
void FakeQmgr::Get(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXGMO* gmo, JXLONG length, void* buffer,
                   JXLONG* dataLength, JXLONG* cc, JXLONG* rc) {
    std::unique_lock<std::mutex> hold(mutex_);
    auto it = handles_.find(hobj);
    // A copy, because the handle's entry may be erased while this get waits.
    std::string name = it == handles_.end() ? "?" : it->second.queue;
    Record("GET(" + name + ")");
    // One entry for each call, made before the handle is checked. A get without JXGMO_WAIT is
    // recorded with a wait of 0, whatever its WaitInterval says.
    gets_.push_back({name, clock(), (gmo->Options & JXGMO_WAIT) ? gmo->WaitInterval : 0});
    *cc = JXCC_FAILED;
    if (it == handles_.end() || it->second.hconn != hconn) {
        *rc = JXRC_HOBJ_ERROR;
        return;
    }
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds((gmo->Options & JXGMO_WAIT) ? gmo->WaitInterval : 0);
    // Every wake starts the checks again, since it may mean a message, an inhibit, a deleted queue
    // or a lost connection, and another get may have taken the message first.
    for (;;) {
        if (getReason) {
            *rc = getReason;
            return;
        }
        if (!connections_.count(hconn) || !handles_.count(hobj)) {
            *rc = JXRC_HOBJ_ERROR;
            return;
        }
        FakeQueue* q = Find(name);
        if (!q) {
            *rc = JXRC_Q_DELETED;
            return;
        }
        if (q->inhibitGet) {
            *rc = JXRC_GET_INHIBITED;
            return;
        }
        if (!q->messages.empty()) {
            FakeMessage& m = q->messages.front();
            *dataLength = static_cast<JXLONG>(m.data.size());
            // The message stays on the queue and dataLength tells its size, so the caller can come
            // back with a larger buffer.
            if (static_cast<JXLONG>(m.data.size()) > length) {
                *rc = JXRC_TRUNCATED_MSG_FAILED;
                return;
            }
            memcpy(buffer, m.data.data(), m.data.size());
            *md = m.md;
            // Read before the pop, which destroys the message m refers to.
            bool unconverted = m.failConversion;
            q->messages.pop_front();
            *cc = unconverted ? JXCC_WARNING : JXCC_OK;
            *rc = unconverted ? JXRC_FORMAT_ERROR : JXRC_NONE;
            return;
        }
        if (arrived_.wait_until(hold, deadline) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= deadline) {
            // One more look after the deadline, so that a message which came just as the wait ran
            // out is still delivered.
            FakeQueue* again = Find(name);
            if (again && !again->messages.empty()) continue;
            *rc = JXRC_NO_MSG_AVAILABLE;
            return;
        }
    }
}

// Integer and character values go to separate arrays, each filled in the order of its own
// selectors. Selectors from 2000 up are character attributes of 48 characters each, so two of them
// need a charLength of 96. Attributes the fake does not know come back as 0 or blanks. When an
// array is too small the call fails, but values already written stay.
void FakeQmgr::Inq(JXHCONN hconn, JXHOBJ hobj, JXLONG count, const JXLONG* selectors,
                   JXLONG intCount, JXLONG* ints, JXLONG charLength, char* chars, JXLONG* cc,
                   JXLONG* rc) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = handles_.find(hobj);
    std::string name = it == handles_.end() ? "?" : it->second.queue;
    *cc = JXCC_FAILED;
    if (it == handles_.end() || it->second.hconn != hconn) {
        Record("INQ(?)");
        *rc = JXRC_HOBJ_ERROR;
        return;
    }
    int nextInt = 0, charOffset = 0;
    for (int i = 0; i < count; i++) {
        Record("INQ(" + name + "," + std::to_string(selectors[i]) + ")");
        JXLONG s = selectors[i];
        if (s >= 2000) {
            std::string value = s == JXCA_DEAD_LETTER_Q_NAME ? dlqName
                                : s == JXCA_Q_MGR_NAME       ? qmName
                                                             : "";
            if (charOffset + 48 > charLength) {
                *rc = JXRC_CHAR_ATTR_LENGTH_ERROR;
                return;
            }
            Pad(chars + charOffset, value);
            charOffset += 48;
        } else {
            if (nextInt >= intCount) {
                *rc = JXRC_INT_ATTR_COUNT_ERROR;
                return;
            }
            // For the queue manager's handle there is no queue, and queue attributes read as 0.
            FakeQueue* q = name.empty() ? nullptr : Find(name);
            JXLONG value = s == JXIA_MAX_UNCOMMITTED_MSGS ? maxUncommitted
                           : s == JXIA_OPEN_INPUT_COUNT   ? (q ? q->inputCount : 0)
                           : s == JXIA_INHIBIT_GET        ? (q ? q->inhibitGet : 0)
                                                          : 0;
            ints[nextInt++] = value;
        }
    }
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}

void FakeQmgr::Set(JXHCONN hconn, JXHOBJ hobj, JXLONG count, const JXLONG* selectors,
                   JXLONG intCount, const JXLONG* ints, JXLONG* cc, JXLONG* rc) {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = handles_.find(hobj);
    std::string name = it == handles_.end() ? "?" : it->second.queue;
    *cc = JXCC_FAILED;
    if (it == handles_.end() || it->second.hconn != hconn) {
        Record("SET(?)");
        *rc = JXRC_HOBJ_ERROR;
        return;
    }
    if (!(it->second.options & JXOO_SET)) {
        Record("SET(" + name + ",refused)");
        *rc = JXRC_NOT_OPEN_FOR_SET;
        return;
    }
    FakeQueue* q = Find(name);
    // Stops at the shorter of the two counts, so a selector without a value is not read.
    for (int i = 0; i < count && i < intCount; i++) {
        Record("SET(" + name + "," + std::to_string(selectors[i]) + "=" + std::to_string(ints[i]) +
               ")");
        // Other attributes are logged and then ignored, and the call still succeeds.
        if (!q || selectors[i] != JXIA_INHIBIT_GET) continue;
        q->inhibitGet = ints[i];
        // With inhibitReleasesHolder set, inhibiting gets makes an exclusive reader on another
        // connection let go of the queue, so that the caller can open it for input next. The
        // caller's own exclusive handle is left alone.
        if (ints[i] == JXQA_GET_INHIBITED && inhibitReleasesHolder && q->exclusive != -1 &&
            handles_[q->exclusive].hconn != hconn) {
            q->exclusive = -1;
            q->inputCount--;
        }
    }
    // Waiting gets must see the inhibit now; without the wake they would sleep until their
    // deadline.
    arrived_.notify_all();
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}

// Commit and backout are only logged. No unit of work is kept: a put is visible at once, and a
// backout neither removes it nor brings back a message already got.
void FakeQmgr::Commit(const char* name, JXLONG* cc, JXLONG* rc) {
    std::lock_guard<std::mutex> hold(mutex_);
    Record(name);
    *cc = JXCC_OK;
    *rc = JXRC_NONE;
}
