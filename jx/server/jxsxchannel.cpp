// Channels: the sender's thread (connect, handshake, batches under syncpoint, retries, the
// disconnect interval, stop), the receiving end's delivery of each batch under one unit of
// work with the dead-letter queue for what cannot be delivered, status records and events.
#include "jxsxchannel.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "jxsos.h"
#include "jxsxcluster.h"
#include "jxwdir.h"
#include "jxwproto.h"

// Moves message batches between queue managers and keeps both ends agreeing on which batches were
// committed. A sender thread connects, handshakes, gets messages under syncpoint and records the
// batch as in doubt; it commits once the partner confirms and backs out if the partner refuses. On
// the other side JXSXServeChannel answers the same frames, keyed by network session, and reports
// its last committed sequence number at handshake, which is how a broken batch is settled. Both
// sides share the JXSXChannels maps, guarded by the engine's state lock, and calls into the engine
// and the network are made with that lock released. At a restart the sequence file has to be
// loaded before senders start, so that they see their batches in doubt.
JXSXState::JXSXState() = default;
JXSXState::~JXSXState() = default;

namespace {

// A partner that has not answered a batch within this time is treated like a broken link, which
// leaves the batch in doubt until the next handshake.
constexpr int JXSX_BATCH_REPLY_MS = 30000;

// The channel state is created on first use, so the caller must hold the state lock or two threads
// could each create one. Code that only tears down checks s.x->channels first instead, to avoid
// creating it.
JXSXChannels& JXSXCh(JXSEngineState& s) {
    if (!s.x->channels) s.x->channels = std::make_unique<JXSXChannels>();
    return *s.x->channels;
}

// These types dial out and get a thread of their own. A requester counts as a receiving end here,
// although it may still be pinged.
bool JXSXIsSender(JXLONG type) {
    return type == JXCHT_SENDER || type == JXCHT_SERVER || type == JXCHT_CLUSSDR;
}

bool JXSXIsReceiver(JXLONG type) {
    return type == JXCHT_RECEIVER || type == JXCHT_REQUESTER || type == JXCHT_CLUSRCVR;
}

// "host(port)", the first of a comma-separated list; the port defaults to 17400.
bool JXSXParseConname(const std::string& conname, std::string* host, int* port) {
    // With no comma find returns npos and substr keeps the whole text. "a(1500),b(1600)" becomes
    // "a(1500)", and the second address is not tried.
    std::string first = conname.substr(0, conname.find(','));
    size_t open = first.find('(');
    *port = JXQMDEF_PORT;
    // A bare host name is complete as it stands and keeps the default port set above.
    if (open == std::string::npos) {
        *host = JXWText(first);
        return !host->empty();
    }
    size_t close = first.find(')', open);
    if (close == std::string::npos) return false;
    *host = JXWText(first.substr(0, open));
    // strtol stops at the closing parenthesis. "h()" yields 0 and "h(70000)" is above 65535, so
    // both are refused below.
    long p = std::strtol(first.c_str() + open + 1, nullptr, 10);
    if (p <= 0 || p > 65535 || host->empty()) return false;
    *port = int(p);
    return true;
}

// A channel event about a run (lock held).
void JXSXChannelEvent(JXSEngineState& s, JXLONG reason, const JXSXChannelRun& run,
                      JXLONG qualifier = 0, JXLONG errorId = 0) {
    JXAdmEvent e;
    e.reason = reason;
    e.qmName = s.config.qmName;
    e.Str(3501, run.name);
    // Two event reasons carry no channel type; the others do.
    if (reason != 2295 && reason != 2296) e.Int(1511, run.type);
    e.Str(3505, run.xmitq);
    e.Str(3506, run.conname);
    // Only the ended event carries a qualifier, an error id and the partner's name. The senders in
    // this code pass 7 for the disconnect interval, 8 for an error and 9 for exhausted retries.
    if (reason == 2283) {
        e.Int(JXIACF_REASON_QUALIFIER, qualifier);
        e.Int(JXIACF_ERROR_ID, errorId);
        e.Int(1070, 0);
        e.Int(1071, 0);
        e.Str(3026, run.partnerQm);
        e.Str(3028, "");
    }
    JXSXRaise(s, e, nullptr);
}

// Builds the status record as a snapshot by value, so it stays valid after the run is gone. The
// short form stops after name, status and connection name. The caller holds the state lock, since
// the run's fields change under it.
JXAdmObject JXSXRunRecord(JXSEngineState& s, const JXSXChannelRun& run, bool shortForm) {
    JXAdmObject r;
    r.name = run.name;
    r.attrs[3501] = JXAdmValue::Str(run.name);
    r.attrs[1527] = JXAdmValue::Int(run.status);
    r.attrs[3506] = JXAdmValue::Str(run.conname);
    if (shortForm) return r;
    r.attrs[1511] = JXAdmValue::Int(run.type);
    r.attrs[1523] = JXAdmValue::Int(1011);
    r.attrs[3505] = JXAdmValue::Str(run.xmitq);
    r.attrs[2017] = JXAdmValue::Str(run.partnerQm);
    r.attrs[1609] = JXAdmValue::Int(run.substate);
    r.attrs[1534] = JXAdmValue::Int(run.msgs);
    r.attrs[1535] = JXAdmValue::Int(run.bytesSent);
    r.attrs[1536] = JXAdmValue::Int(run.bytesReceived);
    r.attrs[1537] = JXAdmValue::Int(run.batches);
    r.attrs[3525] = JXAdmValue::Str(run.lastMsgDate);
    r.attrs[3524] = JXAdmValue::Str(run.lastMsgTime);
    r.attrs[3529] = JXAdmValue::Str(run.startDate);
    r.attrs[3528] = JXAdmValue::Str(run.startTime);
    r.attrs[1531] = JXAdmValue::Int(run.currentMsgs);
    r.attrs[1529] = JXAdmValue::Int(run.lastSeq);
    r.attrs[1532] = JXAdmValue::Int(run.currentSeq);
    r.attrs[1528] = JXAdmValue::Int(run.inDoubt ? 1 : 0);
    r.attrs[1540] = JXAdmValue::Int(run.longRetries);
    r.attrs[1541] = JXAdmValue::Int(run.shortRetries);
    r.attrs[1542] = JXAdmValue::Int(run.status == JXCHS_RUNNING ? 3 : 0);
    r.attrs[1543] = JXAdmValue::Int(run.stopRequested ? 1 : 0);
    // Some values come from the definition as it is now, not as it was when the run began. If the
    // channel has been deleted, or an attribute is not set, the record just lacks them.
    if (JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, run.name)) {
        for (JXLONG id : {1502, 1563, 1562, 1510, 1566})
            if (def->Has(id)) r.attrs[id] = JXSXValueOf(def->attrs[id]);
    }
    return r;
}

// The saved record of a channel is the last one it had.
void JXSXSave(JXSEngineState& s, const JXSXChannelRun& run) {
    JXAdmObject r = JXSXRunRecord(s, run, false);
    // Overwrites the 1011 marker that JXSXRunRecord sets for current records, so that a reader can
    // tell a saved one apart.
    r.attrs[1523] = JXAdmValue::Int(1012);
    JXSXCh(s).saved[run.name] = r;
}

// Sends one frame and reads its reply; 0 or a socket status.
int JXSXExchange(JXWSock sock, JXWBuilder& request, std::vector<uint8_t>* reply, int waitMs) {
    const std::vector<uint8_t>& frame = request.Finish();
    if (int rc = JXWSendAll(sock, frame.data(), frame.size())) return rc;
    JXWAssembler assembler;
    return JXWReadFrame(sock, &assembler, reply, waitMs, waitMs);
}

} // namespace

// Reduces a reply to one number, 0 for success or a reason. A reply without a completion code
// counts as failed, and a failure with reason 0 becomes a protocol error, so callers can test the
// result alone. A completion code other than failed gives 0 even if a reason came with it.
JXLONG JXSXAsk(JXWSock sock, JXWBuilder& request, std::vector<uint8_t>* reply, int waitMs) {
    if (JXSXExchange(sock, request, reply, waitMs) != JXWS_OK) return JXRC_CONNECTION_BROKEN;
    JXWReader r(reply->data(), reply->size());
    int32_t cc = JXCC_FAILED, reason = JXRC_PROTOCOL_ERROR;
    r.GetI32Or(JXWT_CC, JXCC_FAILED, &cc);
    r.GetI32Or(JXWT_REASON, JXRC_PROTOCOL_ERROR, &reason);
    return cc == JXCC_FAILED ? (reason ? reason : JXRC_PROTOCOL_ERROR) : 0;
}

// On success the caller owns the open socket and must close it. On failure the socket is already
// closed and set to JXW_NO_SOCK. A bad connection name gives the same reason as an unreachable
// host, so a sender retries both.
JXLONG JXSXConnectPeer(const std::string& conname, const std::string& applName,
                       const std::string& qm, int connectMs, JXWSock* sock) {
    std::string host;
    int port = 0;
    *sock = JXW_NO_SOCK;
    if (!JXSXParseConname(conname, &host, &port)) return JXRC_HOST_NOT_AVAILABLE;
    if (JXWConnect(host, port, connectMs, sock) != JXWS_OK) return JXRC_HOST_NOT_AVAILABLE;
    JXWBuilder hello(JXWOP_HELLO, 1);
    hello.AddI32(JXWT_VERSION, int32_t(JXW_VERSION));
    hello.AddI32(JXWT_BINDING, JXWB_TOOL);
    hello.AddString(JXWT_APPL_NAME, applName);
    hello.AddI32(JXWT_APPL_TYPE, JXAT_QMGR);
    hello.AddI32(JXWT_PID, JXSCurrentPid());
    hello.AddString(JXWT_QM_NAME, qm);
    std::vector<uint8_t> reply;
    // Connecting has only reached the network address; the queue manager behind it accepts or
    // refuses in its answer to the hello.
    JXLONG rc = JXSXAsk(*sock, hello, &reply, 10000);
    if (rc) {
        JXWClose(*sock);
        *sock = JXW_NO_SOCK;
    }
    return rc;
}

namespace {

// How a sender introduces itself to its partner: the user and password of its definition,
// which a partner that asks for credentials checks as it checks a connect.
struct JXSXCredentials {
    std::string user, password;
};

// Connects to the partner, introduces this queue manager and names the channel. Returns 0
// with the partner's last committed batch, or a reason (HOST_NOT_AVAILABLE, 4106 no partner,
// NOT_AUTHORIZED ...).
JXLONG JXSXHandshake(const std::string& conname, const std::string& channel, JXLONG type,
                     const std::string& qm, const JXSXCredentials& credentials, int op,
                     JXWSock* sock, JXLONG* committed) {
    std::vector<uint8_t> reply;
    // Two round trips are needed: the hello introduces the queue manager, then the channel frame
    // names the channel. Each reply may take 10 seconds on top of the 5 seconds for the connect.
    JXLONG rc = JXSXConnectPeer(conname, "jxqmd channel " + channel, qm, 5000, sock);
    if (!rc) {
        JXWBuilder b(JXWOP_CHANNEL, 2);
        b.AddI32(JXWT_ACTION, op);
        b.AddString(JXWT_CHANNEL, channel);
        b.AddString(JXWT_QM_NAME, qm);
        b.AddI32(JXWT_CHL_TYPE, type);
        // A definition without a user sends no credentials at all. A partner that asks for them
        // then refuses the channel.
        if (!credentials.user.empty()) {
            b.AddString(JXWT_USER_ID, credentials.user);
            b.AddString(JXWT_PASSWORD, credentials.password);
        }
        rc = JXSXAsk(*sock, b, &reply, 10000);
    }
    if (rc) {
        JXWClose(*sock);
        *sock = JXW_NO_SOCK;
        return rc;
    }
    JXWReader r(reply.data(), reply.size());
    int32_t seq = 0;
    // A missing number reads as 0, the same as a partner that has committed nothing yet.
    r.GetI32Or(JXWT_CHL_SEQ, 0, &seq);
    *committed = seq;
    return 0;
}

std::string JXSXRunningFile(JXSEngineState& s) {
    return s.qmDir + "/channels.run";
}

std::string JXSXSequenceFile(JXSEngineState& s) {
    return s.qmDir + "/channels.seq";
}

// Writes the sequence numbers and the batches in doubt (lock held).
void JXSXSaveSequences(JXSEngineState& s) {
    // Without a directory or with persistence off the numbers live in memory only. The caller
    // holds the lock because the text is built from the shared maps, and a failed write is logged
    // while the channel carries on.
    if (s.qmDir.empty() || !s.config.persistent) return;
    std::string text = JXSXFormatSequences(JXSXCh(s));
    if (JXSWriteFileSafely(JXSXSequenceFile(s), text.data(), text.size()))
        JXSLog(s, "channel sequence numbers not written");
}

void JXSXLoadSequences(JXSEngineState& s) {
    std::vector<uint8_t> data;
    // No file yet is the normal state of a new queue manager; the maps then stay as they are.
    if (s.qmDir.empty() || JXSReadFile(JXSXSequenceFile(s), &data)) return;
    JXSXParseSequences(std::string(data.begin(), data.end()), &JXSXCh(s));
}

// Takes the messages of a batch the partner committed before this queue manager ended (they
// came back to the transmission queue when it started again).
void JXSXDropDelivered(JXSEngine* engine, JXSConn* conn, JXLONG hobj,
                       const std::vector<std::string>& msgIds) {
    for (const std::string& id : msgIds) {
        JXSGetArgs get;
        get.md = JXMD_DEFAULT_V2;
        get.mdVersion = 2;
        // The copy takes exactly 24 bytes, so each id must have that length. The sender builds
        // them so, and JXSXParseSequences drops others.
        std::memcpy(get.md.MsgId, id.data(), 24);
        // The get removes the message at once, outside a unit of work. Accepting truncation with a
        // zero-length buffer discards the body instead of failing on its size.
        get.options = JXGMO_NO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG;
        get.bufferLength = 0;
        JXSGetOut got;
        engine->Get(conn, hobj, get, &got);
    }
}

// The attributes of a channel definition the sender needs.
struct JXSXSenderDef {
    std::string xmitq, conname;
    JXSXCredentials credentials;
    JXLONG type = 0, batchSize = 50, discInt = 0;
    JXLONG shortRetry = 10, shortTimer = 60, longRetry = 999999999, longTimer = 1200;
};

// Copies the definition so that the sender can work without the lock. The sender thread reads it
// once, so a changed definition takes effect at the channel's next start.
bool JXSXReadDef(JXSEngineState& s, const std::string& name, JXSXSenderDef* d) {
    JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, name);
    if (!def) return false;
    d->type = def->Int(1511);
    d->xmitq = def->Str(3505);
    d->conname = def->Str(3506);
    // At least 1, because a batch size of 0 would let the get loop take nothing and the channel
    // would never move a message.
    d->batchSize = std::max<JXLONG>(1, def->Int(1502, 50));
    d->discInt = def->Int(1503, 0);
    d->shortRetry = def->Int(1505, 10);
    d->shortTimer = def->Int(1504, 60);
    d->longRetry = def->Int(1507, 999999999);
    d->longTimer = def->Int(1506, 1200);
    d->credentials.user = def->Str(3517);
    d->credentials.password = def->Str(3518);
    return true;
}

// Waits up to ms for a stop, or until a start asks the retrying sender to try now; true when
// the channel is to stop. It takes the engine's state lock itself.
bool JXSXWaitForStop(JXSEngineState& s, JXSXChannelRun& run, int64_t ms) {
    JXSLock lock(s.mu);
    // A fixed deadline on the steady clock: wake-ups meant for other channels do not lengthen the
    // wait, and changes of the system time do not affect it.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!run.stopRequested && !s.x->stopping && !run.retryNow) {
        if (s.x->wake.wait_until(lock, until) == std::cv_status::timeout) break;
    }
    // The request is used up here, so one start command shortens one wait and the later retries
    // keep their interval.
    run.retryNow = false;
    return run.stopRequested || s.x->stopping;
}

// The thread of a sender or server channel.
void JXSXSenderMain(JXSEngine* engine, JXSEngineState* sp, std::shared_ptr<JXSXChannelRun> run) {
    JXSEngineState& s = *sp;
    JXSXSenderDef def;
    {
        JXSLock lock(s.mu);
        // This first lock also makes the new thread wait until the caller of JXSXStartSender
        // releases it, by which time run->thread has been assigned.
        JXSXReadDef(s, run->name, &def);
    }
    JXSConnectArgs args;
    args.internal = true;
    args.applName = "jxqmd channel " + run->name;
    args.applType = JXAT_QMGR;
    JXSConn* conn = nullptr;
    JXLONG hobj = JXHO_UNUSABLE_HOBJ;
    JXLONG endReason = 0;
    JXLONG qualifier = 7;
    if (engine->Connect(args, &conn, nullptr).Failed()) endReason = JXRC_Q_MGR_STOPPING;
    if (!endReason) {
        JXSOpenArgs od;
        od.objectName = def.xmitq;
        // Exclusive input keeps a second reader from taking messages out of the middle of a batch
        // or out of order.
        od.options = JXOO_INPUT_EXCLUSIVE | JXOO_INQUIRE;
        JXSOpenOut out;
        JXSResult r = engine->Open(conn, od, &out);
        if (r.Failed()) {
            endReason = r.reason;
            qualifier = 8;
        }
        hobj = out.hobj;
    }
    // The counts are kept in local variables and copied to the run for status display after each
    // failed attempt.
    JXLONG shortLeft = def.shortRetry, longLeft = def.longRetry;
    JXWSock sock = JXW_NO_SOCK;
    bool connected = false;
    int64_t lastActivity = JXSWallMs();
    // A batch the partner may have committed while the link broke: settled at reconnection.
    // One left from before the queue manager ended is back on the transmission queue.
    bool inDoubt = false, restored = false;
    JXLONG doubtSeq = 0;
    std::vector<std::string> doubtIds;
    {
        // A leftover entry means an earlier run ended without learning the fate of its batch. That
        // run's unit of work is gone, so restored marks that there is nothing here to commit or
        // back out.
        JXSLock lock(s.mu);
        auto d = JXSXCh(s).doubts.find(run->name);
        if (d != JXSXCh(s).doubts.end()) {
            inDoubt = restored = true;
            doubtSeq = d->second.seq;
            doubtIds = d->second.msgIds;
            run->inDoubt = true;
        }
    }
    while (!endReason) {
        if (!connected) {
            {
                JXSLock lock(s.mu);
                if (run->stopRequested || s.x->stopping) break;
                // A retrying channel stays retrying during the attempt itself. JXSXStartSender
                // accepts a start only in that state, so the operator's request still gets through
                // while a connect is under way.
                run->status = run->status == JXCHS_RETRYING ? JXCHS_RETRYING : JXCHS_STARTING;
            }
            JXLONG committed = 0;
            JXLONG rc = JXSXHandshake(def.conname, run->name, def.type, s.config.qmName,
                                      def.credentials, JXSXCH_HANDSHAKE, &sock, &committed);
            // The partner answered but has no usable receiving end of this name, so the sender
            // ends at once instead of working through its retries.
            if (rc == JXRCCF_CHANNEL_NO_PARTNER) {
                endReason = rc;
                qualifier = 8;
                break;
            }
            if (rc) {
                // Retry: first the short count and interval, then the long ones.
                JXLONG waitSeconds = 0;
                {
                    JXSLock lock(s.mu);
                    run->status = JXCHS_RETRYING;
                    // With 10 short retries of 60 seconds, failures 1 to 10 each wait 60 seconds
                    // and take the count from 10 to 0. Failure 11 starts on the long count with
                    // its own interval.
                    if (shortLeft > 0) {
                        --shortLeft;
                        waitSeconds = def.shortTimer;
                    } else if (longLeft > 0) {
                        --longLeft;
                        waitSeconds = def.longTimer;
                    }
                    run->shortRetries = shortLeft;
                    run->longRetries = longLeft;
                }
                // Both counts were already 0 at this failure, so no wait was chosen and the
                // channel gives up with the last reason.
                if (waitSeconds == 0 && shortLeft == 0 && longLeft == 0) {
                    endReason = rc;
                    qualifier = 9;
                    break;
                }
                // The floor of 200 ms keeps a definition with a zero interval from reconnecting in
                // a tight loop.
                if (JXSXWaitForStop(s, *run, std::max<int64_t>(waitSeconds * 1000, 200))) break;
                continue;
            }
            connected = true;
            // A successful handshake restores the full counts, so each later break of the link
            // starts again with the short retries.
            shortLeft = def.shortRetry;
            longLeft = def.longRetry;
            if (inDoubt) {
                // The partner committed the batch if its last batch is ours.
                bool delivered = committed == doubtSeq;
                // After a restart the messages are back on the queue, so delivered ones are
                // removed by id and undelivered ones are simply sent again. Within the same run
                // the gets are still in the open unit of work, and commit or backout settles them.
                if (restored) {
                    if (delivered) JXSXDropDelivered(engine, conn, hobj, doubtIds);
                } else if (delivered) {
                    engine->Commit(conn);
                } else {
                    engine->Backout(conn);
                }
                inDoubt = restored = false;
                JXSLock lock(s.mu);
                // The number advances only for a delivered batch. After a backout the old one
                // stays, so the same messages go out again under the numbers they had.
                if (delivered) JXSXCh(s).sequence[run->name] = doubtSeq;
                JXSXCh(s).doubts.erase(run->name);
                JXSXSaveSequences(s);
            }
            JXSLock lock(s.mu);
            run->status = JXCHS_RUNNING;
            run->inDoubt = false;
            JXAdmFormatNow(&run->startDate, &run->startTime);
            JXSXChannelEvent(s, 2282, *run);
            // The time spent disconnected does not count towards the disconnect interval.
            lastActivity = JXSWallMs();
        }
        // The next batch: wait for its first message, then take what else is there.
        std::vector<JXSGetOut> batch;
        for (JXLONG i = 0; i < def.batchSize; ++i) {
            JXSGetArgs get;
            get.md = JXMD_DEFAULT_V2;
            get.mdVersion = 2;
            // Under syncpoint the messages stay recoverable until the partner's answer decides
            // between commit and backout.
            get.options = JXGMO_SYNCPOINT | (i == 0 ? JXGMO_WAIT : 0);
            // Only the first get waits, half a second at most, so an idle sender returns regularly
            // to look for a stop or an expired interval. The later gets do not wait, so a partial
            // batch goes out without delay.
            get.waitInterval = i == 0 ? 500 : 0;
            // 128 MiB, that is 134217728 bytes, as the upper limit for one message.
            get.bufferLength = 128 * 1024 * 1024;
            JXSGetOut got;
            JXSResult r = engine->Get(conn, hobj, get, &got);
            if (r.Failed()) {
                // The batch's first get waits; an inhibited queue refuses it at once, so the
                // sender waits out the interval there as it would on an empty queue.
                if (i == 0 && JXSWaitOutInhibitedGet(r, get)) break;
                // An empty or inhibited queue merely closes the batch. Another error ends the
                // channel, but messages already taken in this pass are still sent and settled
                // first, since endReason is tested only for an empty batch and at the top of the
                // loop.
                if (r.reason != JXRC_NO_MSG_AVAILABLE && r.reason != JXRC_GET_INHIBITED) {
                    endReason = r.reason;
                    qualifier = 8;
                }
                break;
            }
            batch.push_back(std::move(got));
        }
        bool stopNow = false;
        {
            JXSLock lock(s.mu);
            stopNow = run->stopRequested || s.x->stopping;
        }
        if (batch.empty()) {
            if (stopNow || endReason) break;
            // An interval of 0 keeps the channel connected for good. Otherwise the time runs from
            // the last committed batch or the last handshake.
            if (def.discInt > 0 && JXSWallMs() - lastActivity > int64_t(def.discInt) * 1000) {
                qualifier = 7;
                // Negative but not zero, so it ends the outer loop, while the tests for a value
                // above 0 further down leave the channel inactive with error id 0.
                endReason = -1; // ended by the disconnect interval: no error
                break;
            }
            continue;
        }
        JXLONG seq = 0;
        std::vector<std::string> batchIds;
        for (const JXSGetOut& m : batch)
            batchIds.emplace_back(reinterpret_cast<const char*>(m.md.MsgId), 24);
        {
            // Recorded before it is sent: the batch is in doubt until it is confirmed.
            JXSLock lock(s.mu);
            // Messages are counted, not batches, and a batch carries the number of its last
            // message: after 40, a batch of 10 is sent as 50.
            seq = JXSXCh(s).sequence[run->name] + JXLONG(batch.size());
            run->currentMsgs = JXLONG(batch.size());
            JXSXChannels::Doubt& d = JXSXCh(s).doubts[run->name];
            d.seq = seq;
            // The ids are stored beside the number because after a restart they are the only way
            // to find these messages on the transmission queue again.
            d.msgIds = batchIds;
            JXSXSaveSequences(s);
        }
        JXWBuilder b(JXWOP_CHANNEL, 2);
        b.AddI32(JXWT_ACTION, JXSXCH_BATCH);
        b.AddString(JXWT_CHANNEL, run->name);
        b.AddString(JXWT_QM_NAME, s.config.qmName);
        b.AddI32(JXWT_CHL_SEQ, seq);
        size_t bytes = 0;
        for (const JXSGetOut& m : batch) {
            // Each descriptor must be followed directly by its data. The receiving end pairs the
            // fields by position and refuses the batch otherwise.
            b.AddBytes(JXWT_MD, &m.md, sizeof m.md);
            b.AddBytes(JXWT_DATA, m.data.data(), m.data.size());
            bytes += m.data.size();
        }
        std::vector<uint8_t> reply;
        int rc = JXSXExchange(sock, b, &reply, JXSX_BATCH_REPLY_MS);
        // These values stand when no reply came. A reply that lacks a completion code also counts
        // as failed.
        int32_t cc = JXCC_FAILED, reason = JXRC_CONNECTION_BROKEN;
        if (rc == JXWS_OK) {
            JXWReader r(reply.data(), reply.size());
            r.GetI32Or(JXWT_CC, JXCC_FAILED, &cc);
            r.GetI32Or(JXWT_REASON, JXRC_PROTOCOL_ERROR, &reason);
        }
        if (rc != JXWS_OK) {
            // The link broke with the batch sent: it is in doubt until the partner says.
            JXWClose(sock);
            sock = JXW_NO_SOCK;
            connected = false;
            // The unit of work is deliberately left open here. Backing out now would send the
            // batch twice if the partner had already committed it, and committing could lose it.
            inDoubt = true;
            doubtSeq = seq;
            doubtIds = std::move(batchIds);
            JXSLock lock(s.mu);
            run->inDoubt = true;
            run->status = JXCHS_RETRYING;
            continue;
        }
        // The partner has answered, so nothing is in doubt: the messages go back to the
        // transmission queue, the entry is dropped, and the channel ends with the partner's reason
        // rather than retrying.
        if (cc == JXCC_FAILED) {
            engine->Backout(conn);
            endReason = reason;
            qualifier = 8;
            JXSLock lock(s.mu);
            JXSXCh(s).doubts.erase(run->name);
            JXSXSaveSequences(s);
            break;
        }
        if (s.config.killAtConfirm) std::_Exit(9); // a test: ended between confirm and commit
        // The commit comes only after the partner's confirmation. If the queue manager ends in
        // between, the saved doubt entry lets the next handshake find that the batch was
        // delivered.
        engine->Commit(conn);
        lastActivity = JXSWallMs();
        JXSLock lock(s.mu);
        JXSXCh(s).sequence[run->name] = seq;
        // The entry goes only after the commit, and both the new number and its removal reach the
        // file in one write.
        JXSXCh(s).doubts.erase(run->name);
        JXSXSaveSequences(s);
        run->msgs += JXLONG(batch.size());
        run->batches += 1;
        run->bytesSent += JXLONG(bytes);
        run->lastSeq = seq;
        run->currentSeq = seq;
        run->currentMsgs = 0;
        JXAdmFormatNow(&run->lastMsgDate, &run->lastMsgTime);
    }
    // The channel ends with its batch unsettled, so the messages return to the transmission queue.
    // The doubts entry is kept, and the next start treats it like one left from before a restart.
    if (inDoubt) engine->Backout(conn);
    if (sock != JXW_NO_SOCK) {
        if (connected) {
            // Tells the partner to end its run now instead of when the connection closes. The
            // answer is not used, and the short wait keeps a silent partner from holding up the
            // end.
            JXWBuilder end(JXWOP_CHANNEL, 3);
            end.AddI32(JXWT_ACTION, JXSXCH_END);
            end.AddString(JXWT_CHANNEL, run->name);
            std::vector<uint8_t> ignored;
            JXSXExchange(sock, end, &ignored, 2000);
        }
        JXWClose(sock);
    }
    if (hobj != JXHO_UNUSABLE_HOBJ) engine->Close(conn, &hobj, JXCO_NONE);
    if (conn) engine->Disconnect(conn);
    JXSLock lock(s.mu);
    bool byUser = run->stopRequested;
    // A stop command decides the final status itself. Otherwise a refused channel (8) or exhausted
    // retries (9) leave it stopped, while the disconnect interval or a failed engine connect (7)
    // leave it inactive.
    run->status = byUser                            ? run->stopStatus
                  : endReason > 0 && qualifier != 7 ? JXCHS_STOPPED
                                                    : JXCHS_INACTIVE;
    JXSXSave(s, *run);
    // The error id is built from the reason: 4106 % 4096 is 10, which gives 0x900A. When the whole
    // queue manager is stopping, no ended event is raised for the channel.
    if (byUser)
        JXSXChannelEvent(s, 2279, *run);
    else if (!s.x->stopping)
        JXSXChannelEvent(s, 2283, *run, qualifier,
                         endReason > 0 ? JXLONG(0x9000 + (endReason % 0x1000)) : 0);
    // Ended: the thread is collected by whoever starts the channel next, or at stop.
    JXSXChannels& ch = JXSXCh(s);
    auto it = ch.senders.find(run->name);
    // The entry is removed only if it still belongs to this run. A thread cannot join itself, so
    // its handle is handed to the finished list for another thread to join.
    if (it != ch.senders.end() && it->second == run) {
        ch.finished.push_back(std::move(run->thread));
        ch.senders.erase(it);
    }
}

// Starts a sender (lock held). 0 or a reason.
JXLONG JXSXStartSender(JXSEngineState& s, const std::string& name) {
    JXSXChannels& ch = JXSXCh(s);
    JXSXSenderDef def;
    if (!JXSXReadDef(s, name, &def)) return JXRC_UNKNOWN_OBJECT_NAME;
    if (!JXSXIsSender(def.type)) return 0; // a receiving end waits for its partner
    auto running = ch.senders.find(name);
    if (running != ch.senders.end()) {
        // A sender waiting to retry tries again at once; one that runs is active.
        JXSXChannelRun& r = *running->second;
        // A sender that has been told to stop but has not ended yet still counts as active, so a
        // new start is refused until its thread has removed the entry.
        if (r.status != JXCHS_RETRYING || r.stopRequested) return JXRCCF_CHANNEL_ACTIVE;
        r.retryNow = true;
        s.x->wake.notify_all();
        return 0;
    }
    // Without a transmission queue or an address the thread would have nothing to read or nowhere
    // to send, so the start is refused here.
    if (def.xmitq.empty() || def.conname.empty()) return JXRCCF_CHANNEL_NO_PARTNER;
    auto run = std::make_shared<JXSXChannelRun>();
    run->name = name;
    run->type = def.type;
    run->conname = def.conname;
    run->xmitq = def.xmitq;
    run->status = JXCHS_STARTING;
    run->shortRetries = def.shortRetry;
    run->longRetries = def.longRetry;
    // The run is registered before its thread exists. The shared pointer is held by both the map
    // and the thread, so neither side can leave the other with a dangling run.
    ch.senders[name] = run;
    run->thread = std::thread(JXSXSenderMain, s.x->engine, &s, run);
    return 0;
}

} // namespace

// Type 1012 returns the saved records and the synthetic runs that are not running. Other types
// return the current runs, in the short form for 1015. The caller holds the lock, and records are
// appended to out.
void JXSXChannelStatus(JXSEngineState& s, const JXAdmCall& call, std::vector<JXAdmObject>* out) {
    JXSXChannels& ch = JXSXCh(s);
    JXLONG type = call.IntOr(1523, 1011);
    if (type == 1012) {
        for (const auto& [name, rec] : ch.saved)
            out->push_back(rec);
        for (const auto& run : ch.synthetic)
            if (run->status != JXCHS_RUNNING) out->push_back(JXSXRunRecord(s, *run, false));
        return;
    }
    bool shortForm = type == 1015;
    for (const auto& [name, run] : ch.senders)
        out->push_back(JXSXRunRecord(s, *run, shortForm));
    // A receiving end told to stop stays in the map until its partner's next frame, so it is
    // hidden here although its entry still exists.
    for (const auto& [session, run] : ch.inbound)
        if (!run->stopRequested) out->push_back(JXSXRunRecord(s, *run, shortForm));
    for (const auto& run : ch.synthetic)
        out->push_back(JXSXRunRecord(s, *run, shortForm));
    // Every client connection through a server-connection channel is an instance of it.
    for (JXSConn* c : s.conns) {
        // Local applications and the engine's own connections are not channel instances.
        if (!c->args.clientBinding || c->args.internal) continue;
        JXSXChannelRun run;
        run.name = JXWText(c->args.channelName);
        if (run.name.empty()) run.name = JXSN_DEF_SVRCONN;
        run.type = JXCHT_SVRCONN;
        run.conname = c->args.peerAddress;
        run.status = JXCHS_RUNNING;
        run.substate = 300;
        out->push_back(JXSXRunRecord(s, run, shortForm));
    }
    // Several instances may share a name. The stable sort keeps them in the order in which they
    // were gathered.
    std::stable_sort(out->begin(), out->end(),
                     [](const JXAdmObject& a, const JXAdmObject& b) { return a.name < b.name; });
}

// A sender counts as active from its start until its thread has ended, also while it is retrying.
// Synthetic runs do not count.
bool JXSXChannelActive(JXSEngineState& s, const std::string& name) {
    JXSXChannels& ch = JXSXCh(s);
    if (ch.senders.count(name)) return true;
    for (const auto& [session, run] : ch.inbound)
        if (run->name == name && !run->stopRequested) return true;
    return false;
}

void JXSXChannelTriggered(JXSEngineState& s, const std::string& name) {
    if (name.empty() || !s.x || s.x->stopping) return;
    JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, name);
    if (!def || JXSXCh(s).stopped.count(name)) return; // stopped by command: stays so
    // The result is dropped on purpose: a trigger for a running sender changes nothing, and for a
    // retrying one it causes an immediate attempt.
    JXSXStartSender(s, name);
}

// The lock is held on entry and on return. Ping releases it in between, so the caller must not
// rely on engine state it read before the call.
JXLONG JXSXChannelAct(JXSEngineState& s, JXSLock& lock, const JXAdmCall& call,
                      const std::string& name, std::vector<JXAdmObject>* out) {
    (void)out;
    JXSXChannels& ch = JXSXCh(s);
    JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, name);
    switch (call.cmd->code) {
    case JXCMD_START_CHANNEL: {
        if (!def) return JXRC_UNKNOWN_OBJECT_NAME;
        // A channel stopped by command can be triggered again once it is started.
        ch.stopped.erase(name);
        for (auto& run : ch.synthetic)
            if (run->name == name) run->status = JXCHS_RUNNING;
        return JXSXStartSender(s, name);
    }
    case JXCMD_STOP_CHANNEL: {
        JXLONG status = call.IntOr(1527, JXCHS_STOPPED);
        if (status != JXCHS_STOPPED && status != JXCHS_INACTIVE) return JXRCCF_COMMAND_FAILED;
        auto it = ch.senders.find(name);
        bool found = false;
        if (it != ch.senders.end()) {
            // This only asks the thread to end. The command returns at once, and the thread sets
            // the final status from stopStatus and raises the stopped event.
            it->second->stopRequested = true;
            it->second->stopStatus = status;
            it->second->stopMode = call.IntOr(1008, 1);
            s.x->wake.notify_all();
            found = true;
        }
        // A receiving end ends at its partner's next frame, on the thread that serves it.
        for (auto& [session, in] : ch.inbound) {
            if (in->name != name || in->stopRequested) continue;
            // The record and the event are produced here, because JXSXEndInbound skips both for a
            // run that is already marked as stopped.
            in->stopRequested = true;
            in->status = status;
            JXSXSave(s, *in);
            JXSXChannelEvent(s, 2279, *in);
            found = true;
        }
        for (auto& run : ch.synthetic)
            if (run->name == name) {
                run->status = status;
                found = true;
            }
        // Remembered even if nothing was running, so a later trigger or handshake is still
        // refused. A stop to inactive is not remembered, and such a channel can be triggered
        // again.
        if (def && status == JXCHS_STOPPED) ch.stopped.insert(name);
        return found ? 0 : JXRCCF_CHANNEL_NOT_ACTIVE;
    }
    case JXCMD_PING_CHANNEL: {
        if (!def) return JXRC_UNKNOWN_OBJECT_NAME;
        JXSXSenderDef d;
        JXSXReadDef(s, name, &d);
        if (!JXSXIsSender(d.type) && d.type != JXCHT_REQUESTER) return JXRCCF_OBJECT_WRONG_TYPE;
        std::string qm = s.config.qmName;
        // The handshake can take many seconds, so the engine must not stay locked meanwhile. What
        // it needs has been copied to d and qm beforehand, and def is not used afterwards.
        lock.unlock();
        JXWSock sock = JXW_NO_SOCK;
        JXLONG committed = 0;
        JXLONG rc = JXSXHandshake(d.conname, name, d.type, qm, d.credentials, JXSXCH_PING, &sock,
                                  &committed);
        if (sock != JXW_NO_SOCK) JXWClose(sock);
        lock.lock();
        return rc;
    }
    case JXCMD_RESET_CHANNEL:
        if (!def) return JXRC_UNKNOWN_OBJECT_NAME;
        ch.sequence[name] = call.IntOr(1514, 1);
        return 0;
    case JXCMD_RESOLVE_CHANNEL:
        // An in-doubt batch is settled by the sender itself at its next handshake.
        return def ? 0 : JXRC_UNKNOWN_OBJECT_NAME;
    case JXCMD_SUSPEND_Q_MGR_CLUSTER:
    case JXCMD_RESUME_Q_MGR_CLUSTER: {
        JXSObjectPtr qm = JXSQmgrObject(s);
        qm->SetInt(1087, call.cmd->code == JXCMD_SUSPEND_Q_MGR_CLUSTER ? 1 : 0);
        return 0;
    }
    case JXCMD_REFRESH_CLUSTER:
    case JXCMD_RESET_CLUSTER:
        return JXSXClusterAct(s, call);
    default:
        return JXRCCF_CFH_COMMAND_ERROR;
    }
}

// Sets up runs that have a status but no thread or connection. Earlier synthetic runs of the name
// are replaced, and real senders and receiving ends are left alone. The caller holds the lock.
JXLONG JXSXSetChannelStatus(JXSEngineState& s, const std::string& name, JXLONG status,
                            const std::string& conname, int instances, bool saved) {
    JXSXChannels& ch = JXSXCh(s);
    JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, name);
    // Compacts the list in place: runs of other channels move forward in order, and the tail that
    // remains is erased.
    auto keep = ch.synthetic.begin();
    for (auto it = ch.synthetic.begin(); it != ch.synthetic.end(); ++it)
        if ((*it)->name != name) *keep++ = *it;
    ch.synthetic.erase(keep, ch.synthetic.end());
    for (int i = 0; i < std::max(1, instances); ++i) {
        auto run = std::make_shared<JXSXChannelRun>();
        run->name = name;
        run->synthetic = true;
        // The channel need not be defined; it then appears as a sender with no transmission queue.
        run->type = def ? def->Int(1511) : JXCHT_SENDER;
        run->xmitq = def ? def->Str(3505) : std::string();
        run->conname = !conname.empty() ? conname : def ? def->Str(3506) : std::string();
        // Several instances get distinct connection names: "h(1)" with two instances becomes
        // "h(1)#1" and "h(1)#2".
        if (instances > 1) run->conname += "#" + std::to_string(i + 1);
        run->status = status;
        JXAdmFormatNow(&run->startDate, &run->startTime);
        if (saved)
            JXSXSave(s, *run);
        else
            ch.synthetic.push_back(run);
        // One event stands for the whole change, however many instances there are.
        if (i == 0) {
            if (status == JXCHS_RUNNING)
                JXSXChannelEvent(s, 2282, *run);
            else if (status == JXCHS_STOPPED)
                JXSXChannelEvent(s, 2279, *run);
            else if (status == JXCHS_INACTIVE)
                JXSXChannelEvent(s, 2283, *run, 7);
            else if (status == JXCHS_RETRYING)
                JXSXChannelEvent(s, 2283, *run, 9);
        }
    }
    return 0;
}

// Senders leave their loops on the engine's stopping flag, which is not set here. It must be set
// before this call, or the joins below would wait for channels that keep running.
void JXSXStopChannels(JXSEngineState& s) {
    std::vector<std::thread> threads;
    {
        JXSLock lock(s.mu);
        if (!s.x->channels) return;
        JXSXChannels& ch = JXSXCh(s);
        // Remember what ran, so that a restart starts it again.
        if (!s.qmDir.empty()) {
            std::ofstream file(JXSXRunningFile(s), std::ios::trunc);
            // A sender that was stopped by command is left out and so stays down after a restart.
            // Names are escaped because the file holds one per line.
            for (const auto& [name, run] : ch.senders)
                if (!run->stopRequested) file << JXWEscapeName(name) << "\n";
        }
        // The handles are taken out under the lock but joined after it is released: each sender
        // needs the lock to finish, so joining while holding it would deadlock.
        for (auto& [name, run] : ch.senders)
            threads.push_back(std::move(run->thread));
        for (std::thread& t : ch.finished)
            threads.push_back(std::move(t));
        ch.finished.clear();
        s.x->wake.notify_all();
    }
    // A handle can be empty when it was already moved elsewhere, and joining an empty one would
    // throw.
    for (std::thread& t : threads)
        if (t.joinable()) t.join();
    // The receiving ends take no more batches; each is disconnected by the thread that serves
    // it when its network connection closes.
    JXSLock lock(s.mu);
    for (auto& [session, run] : JXSXCh(s).inbound)
        run->stopRequested = true;
}

// The caller holds the lock, as JXSXStartSender requires. The sequence numbers are loaded first
// because a sender looks up its batch in doubt as soon as its thread runs.
void JXSXRestartChannels(JXSEngineState& s) {
    if (s.qmDir.empty()) return;
    JXSXLoadSequences(s);
    std::ifstream file(JXSXRunningFile(s));
    std::string name;
    while (std::getline(file, name))
        if (!name.empty()) JXSXStartSender(s, JXWUnescapeName(name));
}

// Ends a receiving end's run (lock held): its record is saved and, unless it ended quietly, its
// event raised. The caller disconnects the connection the run returns (lock not held).
JXSConn* JXSXEndInbound(JXSEngineState& s, uint64_t session, JXLONG status, JXLONG reason,
                        JXLONG qualifier) {
    JXSXChannels& ch = JXSXCh(s);
    auto it = ch.inbound.find(session);
    // The session may have had no channel, or its run may have ended already; a null result tells
    // the caller that there is nothing to disconnect.
    if (it == ch.inbound.end()) return nullptr;
    std::shared_ptr<JXSXChannelRun> run = it->second;
    ch.inbound.erase(it);
    // A stop command has already saved the record and raised the event, so doing it again would
    // report the end twice.
    if (!run->stopRequested) {
        run->status = status;
        JXSXSave(s, *run);
        if (reason) JXSXChannelEvent(s, reason, *run, qualifier);
    }
    return run->conn;
}

// True when a partner's credentials would let it connect (lock held): always while the queue
// manager does not ask for credentials.
bool JXSXPartnerAllowed(JXSEngineState& s, const JXWReader& request, const std::string& channel,
                        const std::string& peer) {
    if (!s.config.authRequired) return true;
    std::string user, password;
    request.GetStringOr(JXWT_USER_ID, "", &user, 1024);
    request.GetStringOr(JXWT_PASSWORD, "", &password, 1024);
    auto it = s.users.find(user);
    // An empty user is refused without a look at the password, so a partner that sends no
    // credentials fails here.
    bool ok = !user.empty() && it != s.users.end() && JXSCheckPassword(it->second, password);
    password.assign(password.size(), '\0');
    if (ok) return true;
    JXSLog(s, "channel " + channel + " refused for user '" + user + "' from " + peer);
    JXSConnectArgs refused;
    refused.userId = user;
    refused.hasCredentials = !user.empty();
    refused.peerAddress = peer;
    refused.channelName = channel;
    refused.applName = "channel " + channel;
    // A refused partner is reported in the same way as a refused application connect, with the
    // channel standing in for the application name.
    JXSXOnConnectRefused(s, refused, s.config.authReason);
    return false;
}

// The receiving end of a channel frame from the network connection session.
static bool JXSXServeChannel(JXSEngine& engine, JXSEngineState& s, const JXWReader& request,
                             JXWBuilder* reply, const std::string& peer, uint64_t session) {
    int32_t op = 0, seq = 0;
    std::string name, fromQm;
    request.GetI32Or(JXWT_ACTION, 0, &op);
    request.GetStringOr(JXWT_CHANNEL, "", &name, 20);
    request.GetStringOr(JXWT_QM_NAME, "", &fromQm, JXW_MAX_NAME);
    request.GetI32Or(JXWT_CHL_SEQ, 0, &seq);
    // True when a handshake (or ping) was accepted: the partner is then admitted.
    auto answer = [reply, op](JXLONG cc, JXLONG reason) {
        reply->AddI32(JXWT_CC, cc);
        reply->AddI32(JXWT_REASON, reason);
        return cc == JXCC_OK && (op == JXSXCH_HANDSHAKE || op == JXSXCH_PING);
    };
    std::shared_ptr<JXSXChannelRun> run;
    if (op == JXSXCH_HANDSHAKE || op == JXSXCH_PING) {
        JXSConn* conn = nullptr;
        JXLONG type = 0;
        {
            JXSLock lock(s.mu);
            JXSXChannels& ch = JXSXCh(s);
            JXSObjectPtr def = JXSFindObject(s, JXSK_CHANNEL, name);
            if (s.x->stopping) return answer(JXCC_FAILED, JXRC_Q_MGR_STOPPING);
            // An unknown channel, one of the wrong type and one stopped by command all give the
            // same answer, and that answer makes the sender end instead of retrying.
            if (!def || !JXSXIsReceiver(def->Int(1511)) || ch.stopped.count(name))
                return answer(JXCC_FAILED, JXRCCF_CHANNEL_NO_PARTNER);
            if (!JXSXPartnerAllowed(s, request, name, peer))
                return answer(JXCC_FAILED, s.config.authReason);
            // Sent before the run exists so that a ping gets it as well. A channel that has
            // committed nothing gets an entry of 0 here. The sender compares this number with its
            // batch in doubt.
            reply->AddI32(JXWT_CHL_SEQ, ch.committed[name]);
            if (op == JXSXCH_PING) return answer(JXCC_OK, 0);
            type = def->Int(1511);
            // A second handshake on the same connection starts a new run.
            conn = JXSXEndInbound(s, session, JXCHS_INACTIVE, 0, 0);
        }
        if (conn) engine.Disconnect(conn);
        JXSConnectArgs args;
        args.internal = true;
        args.applName = "jxqmd channel " + name;
        args.applType = JXAT_QMGR;
        auto in = std::make_shared<JXSXChannelRun>();
        if (engine.Connect(args, &in->conn, nullptr).Failed())
            return answer(JXCC_FAILED, JXRC_Q_MGR_STOPPING);
        in->name = name;
        in->inbound = true;
        in->session = session;
        in->type = type;
        in->conname = peer;
        in->partnerQm = fromQm;
        in->status = JXCHS_RUNNING;
        JXAdmFormatNow(&in->startDate, &in->startTime);
        JXSLock lock(s.mu);
        // The run is published only once it has its engine connection, so later frames of this
        // session find it complete.
        JXSXCh(s).inbound[session] = in;
        JXSXChannelEvent(s, 2282, *in);
        return answer(JXCC_OK, 0);
    }
    {
        JXSLock lock(s.mu);
        JXSXChannels& ch = JXSXCh(s);
        auto it = ch.inbound.find(session);
        // The batch or end frame must belong to a handshake on this same connection and name the
        // same channel. A frame naming another channel is refused but leaves a healthy run in
        // place.
        if (it == ch.inbound.end() || it->second->name != name || it->second->stopRequested) {
            // Ended by command or by the queue manager's stop: this frame is its last.
            JXSConn* conn = it != ch.inbound.end() && it->second->stopRequested
                                ? JXSXEndInbound(s, session, 0, 0, 0)
                                : nullptr;
            lock.unlock();
            if (conn) engine.Disconnect(conn);
            return answer(JXCC_FAILED, JXRCCF_CHANNEL_NOT_ACTIVE);
        }
        run = it->second;
        // A regular end: the run leaves the map, and its connection is disconnected after the lock
        // is released.
        if (op == JXSXCH_END) {
            JXSConn* conn = JXSXEndInbound(s, session, JXCHS_INACTIVE, 2283, 7);
            lock.unlock();
            engine.Disconnect(conn);
            return answer(JXCC_OK, 0);
        }
        if (op != JXSXCH_BATCH) return answer(JXCC_FAILED, JXRC_FUNCTION_NOT_SUPPORTED);
    }
    // Each message under this connection's unit of work: to its queue, onward, or to the
    // dead-letter queue; a message that has nowhere to go backs the batch out.
    const std::vector<JXWField>& fields = request.Fields();
    JXLONG count = 0, bytes = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Data fields are passed over here because each is handled together with the descriptor
        // before it.
        if (fields[i].tag != JXWT_MD) continue;
        // The size check protects the copy below, and the index check protects the look at the
        // next field. A malformed pair undoes the whole batch, including messages already put, and
        // the run stays usable.
        if (fields[i].length != sizeof(JXMD) || i + 1 >= fields.size() ||
            fields[i + 1].tag != JXWT_DATA) {
            engine.Backout(run->conn);
            return answer(JXCC_FAILED, JXRC_PROTOCOL_ERROR);
        }
        JXMD outer;
        std::memcpy(&outer, fields[i].data, sizeof outer);
        const JXWField& d = fields[i + 1];
        std::vector<uint8_t> data(d.data, d.data + d.length);
        JXSOpenArgs od;
        JXSPutArgs put;
        std::vector<uint8_t> body;
        JXLONG failure = 0;
        // A message from a transmission queue starts with a header naming the target queue.
        // Without one there is no destination, and it can only go to the dead-letter queue.
        if (d.length >= sizeof(JXXQH) && std::memcmp(d.data, JXXQH_STRUC_ID, 4) == 0) {
            JXXQH xqh;
            std::memcpy(&xqh, d.data, sizeof xqh);
            od.objectName = JXWText(xqh.RemoteQName, sizeof xqh.RemoteQName);
            od.objectQMgrName = JXWText(xqh.RemoteQMgrName, sizeof xqh.RemoteQMgrName);
            // The header embeds a descriptor of the first version, so only that part is copied
            // over the version 2 defaults. The copy also overwrites the version field, which is
            // why it is set again.
            put.md = JXMD_DEFAULT_V2;
            std::memcpy(&put.md, &xqh.MsgDesc, JXMD_LENGTH_1);
            put.md.Version = JXMD_VERSION_2;
            body.assign(d.data + sizeof xqh, d.data + d.length);
        } else {
            failure = JXRC_FORMAT_ERROR;
        }
        if (!failure) {
            put.mdVersion = 2;
            // Syncpoint ties the put to the batch. Setting all context keeps the sender's identity
            // and origin fields from the descriptor instead of replacing them with this
            // connection's.
            put.options = JXPMO_SYNCPOINT | JXPMO_SET_ALL_CONTEXT;
            put.data = body.data();
            put.length = body.size();
            JXSPutOut po;
            JXSResult r = engine.Put1(run->conn, od, put, &po, nullptr);
            if (r.Failed()) failure = r.reason;
        }
        if (failure) {
            // A message without a usable header is kept whole, with the descriptor it travelled
            // under. For the others the header is already stripped, so the inner descriptor and
            // body are stored.
            JXMD dead = failure == JXRC_FORMAT_ERROR ? outer : put.md;
            const std::vector<uint8_t>& what = failure == JXRC_FORMAT_ERROR ? data : body;
            JXLONG rc = JXSXToDeadLetter(engine, run->conn, dead, what, failure, od.objectName,
                                         od.objectQMgrName, true);
            // Neither the target nor the dead-letter queue took the message. The batch is undone
            // and the run ended as stopped, and the refusal makes the sender back out too, so no
            // message is lost.
            if (rc) {
                engine.Backout(run->conn);
                JXSConn* conn = nullptr;
                {
                    JXSLock lock(s.mu);
                    conn = JXSXEndInbound(s, session, JXCHS_STOPPED, 2283, 8);
                }
                engine.Disconnect(conn);
                return answer(JXCC_FAILED, rc);
            }
        }
        ++count;
        // The length includes the transmission header, as in the sender's own count, so both ends
        // report the same number of bytes for a batch.
        bytes += JXLONG(d.length);
    }
    JXSResult committed = engine.Commit(run->conn);
    if (committed.Failed()) return answer(JXCC_FAILED, committed.reason);
    JXSLock lock(s.mu);
    // Updated only after the commit. A handshake reports this number as proof of delivery, and one
    // set too early would make the sender discard messages that were never stored here.
    JXSXCh(s).committed[name] = seq;
    JXSXSaveSequences(s);
    run->msgs += count;
    run->batches += 1;
    run->bytesReceived += bytes;
    run->lastSeq = seq;
    run->currentSeq = seq;
    JXAdmFormatNow(&run->lastMsgDate, &run->lastMsgTime);
    return answer(JXCC_OK, 0);
}

void JXSEngine::ChannelSessionEnded(uint64_t session) {
    JXSEngineState& s = *s_;
    JXSConn* conn = nullptr;
    {
        JXSLock lock(s.mu);
        // Checked directly so that a session which closes does not create channel state in an
        // engine that never used channels.
        if (!s.x->channels) return;
        // A partner gone without ending the channel: what it had not committed is backed out.
        conn = JXSXEndInbound(s, session, JXCHS_INACTIVE, s.x->stopping ? 0 : 2283, 7);
    }
    if (conn) Disconnect(conn);
}

bool JXSEngine::ServeChannel(const JXWReader& request, JXWBuilder* reply, const std::string& peer,
                             uint64_t session) {
    return JXSXServeChannel(*this, *s_, request, reply, peer, session);
}

// One line per entry: S for a sender's last confirmed number, R for a receiving end's last
// committed number, D for a batch in doubt followed by its message ids in hex. A batch of two in
// doubt at 50 gives "D NAME 50" and two ids of 48 digits each. The format relies on escaped names
// containing no spaces.
std::string JXSXFormatSequences(const JXSXChannels& ch) {
    std::string text;
    for (const auto& [name, seq] : ch.sequence)
        text += "S " + JXWEscapeName(name) + " " + std::to_string(seq) + "\n";
    for (const auto& [name, seq] : ch.committed)
        text += "R " + JXWEscapeName(name) + " " + std::to_string(seq) + "\n";
    for (const auto& [name, d] : ch.doubts) {
        text += "D " + JXWEscapeName(name) + " " + std::to_string(d.seq);
        for (const std::string& id : d.msgIds)
            text += " " + JXWHex(id.data(), id.size());
        text += "\n";
    }
    return text;
}

// Reads back what JXSXFormatSequences writes and skips lines it cannot use, so one damaged line
// does not cost the rest. Entries are merged into the maps, and a later line for the same name
// wins.
void JXSXParseSequences(const std::string& text, JXSXChannels* ch) {
    for (const std::string& line : JXWSplit(text, '\n')) {
        std::vector<std::string> w = JXWSplit(line, ' ');
        if (w.size() < 3 || w[0].size() != 1) continue;
        char* end = nullptr;
        long long value = std::strtoll(w[2].c_str(), &end, 10);
        // strtoll accepts an empty string and stops quietly at a letter, so both cases are tested:
        // "12x" is refused because the end pointer stops at x. The upper bound keeps the value
        // within 32 bits.
        if (w[2].empty() || *end != '\0' || value < 0 || value > INT32_MAX) continue;
        JXLONG seq = JXLONG(value);
        std::string name = JXWUnescapeName(w[1]);
        if (name.empty()) continue;
        if (w[0] == "S") ch->sequence[name] = seq;
        if (w[0] == "R") ch->committed[name] = seq;
        if (w[0] != "D") continue;
        JXSXChannels::Doubt& d = ch->doubts[name];
        d.seq = seq;
        // A second D line for the same channel replaces the ids of the first instead of adding to
        // them.
        d.msgIds.clear();
        for (size_t i = 3; i < w.size(); ++i) {
            std::string id;
            // An id that is not valid hex or not 24 bytes long is dropped, because
            // JXSXDropDelivered copies exactly that many bytes from it.
            if (JXWUnhex(w[i], &id) && id.size() == 24) d.msgIds.push_back(id);
        }
    }
}
