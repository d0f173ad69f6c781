// The administrative side's threads and commands: the sweeper, the mainframe script server
// on SYSTEM.COMMAND.INPUT, the start and stop of listeners and channels with the queue
// manager, and the administration commands of jxqmctl (events, channel status, scripts).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "jxadmscript.h"
#include "jxsxchannel.h"
#include "jxsxcluster.h"
#include "jxsxstate.h"

namespace {

// Holds the engine lock except while it waits and while it joins threads.
void JXSXSweeperMain(JXSEngineState* s) {
    JXSLock lock(s->mu);
    while (!s->x->stopping) {
        s->x->wake.wait_for(lock, std::chrono::seconds(1));
        // A wake-up may come from JXSXStop, so the flag is tested again before any work is done.
        if (s->x->stopping) break;
        JXSXServiceIntervals(*s);
        // Sender threads that ended by themselves are collected here.
        if (s->x->channels && !s->x->channels->finished.empty()) {
            // The finished threads are swapped out under the lock and joined without it, so that
            // one which still needs the lock on its way out cannot block this thread, nor this
            // thread hold up the engine.
            std::vector<std::thread> done;
            done.swap(s->x->channels->finished);
            lock.unlock();
            for (std::thread& t : done)
                if (t.joinable()) t.join();
            lock.lock();
        }
    }
}

// One connection of the queue manager's own that reads a queue and hands each message over.
template <typename Serve>
void JXSXReadQueue(JXSEngine& engine, JXSEngineState& s, const char* queue, const char* who,
                   Serve serve) {
    // An ordinary connection through the engine, marked internal, which among other things keeps a
    // failed open for an unknown queue from raising an event.
    JXSConnectArgs args;
    args.internal = true;
    args.applName = who;
    args.applType = JXAT_QMGR;
    JXSConn* conn = nullptr;
    // If the connection or the open fails, the reader simply ends; nothing here tries again.
    if (engine.Connect(args, &conn, nullptr).Failed()) return;
    JXSOpenArgs od;
    od.objectName = queue;
    od.options = JXOO_INPUT_SHARED | JXOO_INQUIRE;
    JXSOpenOut opened;
    if (engine.Open(conn, od, &opened).Failed()) {
        engine.Disconnect(conn);
        return;
    }
    for (;;) {
        {
            // The lock covers only this test. It has to be free again before the get and before
            // serve, which takes it itself in the script server.
            JXSLock lock(s.mu);
            if (s.x->stopping || s.stopping) break;
        }
        const JXSGetArgs get = JXSServerRequestGet();
        JXSGetOut got;
        JXSResult r = engine.Get(conn, opened.hobj, get, &got);
        // Neither an empty queue nor an inhibited get ends the reader: it goes back to the stop
        // test above and tries again.
        if (r.reason == JXRC_NO_MSG_AVAILABLE || JXSWaitOutInhibitedGet(r, get)) continue;
        // Any other failure ends the reader for good, after the close and disconnect below.
        if (r.Failed()) break;
        serve(conn, got);
    }
    JXLONG hobj = opened.hobj;
    engine.Close(conn, &hobj, JXCO_NONE);
    engine.Disconnect(conn);
}

// The mainframe script server: one script command per message, answered piece by piece (or
// all pieces in one message when packed). It keeps the command server's mode as that server
// does: silent takes commands and never answers, slow answers each after its delay.
void JXSXScriptServerMain(JXSEngine* engine, JXSEngineState* s) {
    JXSXReadQueue(
        *engine, *s, JXSN_COMMAND_INPUT, "jxqmd script server",
        [engine, s](JXSConn* conn, const JXSGetOut& got) {
            std::string mode;
            int slowMs = 0;
            {
                // The mode is copied under the lock once for each message, so a change applies
                // from the next message on and the delay below is slept without the lock.
                JXSLock lock(s->mu);
                ++s->scriptTaken;
                mode = s->cmdMode;
                slowMs = s->cmdModeNumber;
            }
            // The message has already been taken and counted, so a silent server still drains its
            // queue.
            if (mode == "silent") return;
            // The delay is slept on the only reader thread, so messages behind this one wait as
            // well.
            if (mode == "slow" && slowMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(slowMs));
            std::vector<std::string> pieces;
            std::string qm = s->config.qmName;
            // Text is required. Any other format is not run but gets a fixed three-piece refusal.
            if (std::memcmp(got.md.Format, JXFMT_STRING, 8) != 0) {
                // For a queue manager named QM01TEST the prefix is " +QM01 ", which makes the
                // first piece "VKRN121I +QM01 Command responses from QM01".
                std::string prefix = " +" + qm.substr(0, 4) + " ";
                pieces = {"VKRN121I" + prefix + "Command responses from " + qm.substr(0, 4),
                          "VKRM290E" + prefix + "MESSAGE FORMAT NOT JXSTR",
                          "VKR9023E" + prefix + "' ' COMMAND FAILED"};
            } else {
                JXAdmOrigin origin;
                // The origin comes from the descriptor of the message, so the command runs in the
                // name of the application that put it and not of this server.
                origin.user = JXWText(got.md.UserIdentifier, sizeof got.md.UserIdentifier);
                origin.applName = JXWText(got.md.PutApplName, sizeof got.md.PutApplName);
                origin.applType = got.md.PutApplType;
                JXAdmScriptStyle style;
                style.qmName = qm;
                style.scopeCount = s->config.scriptScope;
                std::string text(got.data.begin(), got.data.end());
                JXAdmRunScript(*s->x->admServer, text, origin, style, &pieces);
            }
            // Tested only after the command has run: a datagram, or a request without a reply
            // queue, still takes effect but gets no answer.
            if (got.md.MsgType != JXMT_REQUEST || JXWText(got.md.ReplyToQ, 48).empty()) return;
            if (s->config.scriptPack) {
                std::vector<uint8_t> packed;
                for (size_t i = 0; i < pieces.size(); ++i) {
                    std::string p = pieces[i];
                    // In a packed reply the ninth character of the first piece becomes an
                    // asterisk, so "VKRN121I +QM01" is sent as "VKRN121I*+QM01". A piece of 8
                    // characters or fewer has no such place and is left alone.
                    if (i == 0 && p.size() > 8) p[8] = '*';
                    packed.insert(packed.end(), p.begin(), p.end());
                    // Each piece, the last included, ends in a zero byte, which is how a reader
                    // finds the borders between them.
                    packed.push_back('\0');
                }
                JXSXPutReply(*engine, conn, got.md, JXFMT_COMMAND_2, packed);
                return;
            }
            for (const std::string& p : pieces)
                JXSXPutReply(*engine, conn, got.md, JXFMT_COMMAND_1,
                             std::vector<uint8_t>(p.begin(), p.end()));
        });
}

// The parameters an event carries by default: those the queue manager gives it when it
// raises it itself, about a queue, a channel or itself.
void JXSXDefaultParms(JXSEngineState& s, JXLONG reason, const std::string& object, JXAdmEvent* e) {
    // The switch below handles the reasons with parameters of their own; the kind decides only for
    // those that reach its default.
    const JXTabEventType* type = JXTabFindEventType(reason);
    int kind = type ? type->kind : 0;
    JXAdmOrigin origin;
    origin.applName = "jxqmctl";
    origin.applType = JXAT_UNIX;
    switch (reason) {
    case 2053:
    case 2224:
    case 2225:
    case 2226:
    case 2227:
        // Statistics are sent as zeros and not read from the queue, so an injected event does not
        // reset the real figures as JXSXStatParms would.
        e->Str(2002, object);
        for (JXLONG id : {35, 36, 37, 38})
            e->Int(id, 0);
        // Of the reasons in this group, only 2226 and 2227 pass the test and carry the service
        // interval.
        if (reason >= 2226) e->Int(54, 999999999);
        return;
    case 2087:
    case 2091:
    case 2092:
    case 2184:
    case 2196:
    case 2197:
    case 2198:
    case 2199:
        e->Str(2016, object);
        e->Str(3023, "");
        e->Str(2024, "");
        e->Appl(origin);
        return;
    case 2035:
        e->Int(JXIACF_REASON_QUALIFIER, 1);
        e->Str(3025, object);
        e->Appl(origin);
        return;
    case 2125:
    case 2126:
        e->Str(3029, object);
        e->Int(1073, 1);
        // The two reasons share one layout and differ in the qualifier: 11 for 2125 and 12 for
        // 2126.
        e->Int(JXIACF_REASON_QUALIFIER, reason == 2125 ? 11 : 12);
        return;
    case 2222:
        return;
    case 2223:
        e->Int(JXIACF_REASON_QUALIFIER, 5);
        return;
    case 2284:
        e->Str(3501, object);
        e->Int(1072, JXRC_NOT_CONVERTED);
        e->Str(10016, "JXSTR   ");
        return;
    case 2371:
        e->Str(3501, object);
        e->Int(JXIACF_REASON_QUALIFIER, 13);
        e->Str(3546, "");
        e->Int(1533, 0);
        return;
    case 2367:
    case 2368:
    case 2369:
    case 2370: {
        JXAdmObject obj;
        // Without an object name the event is about the queue manager. A name that is no queue is
        // also sent as kind JXTAB_K_QMGR, with nothing but the name filled in.
        obj.name = object.empty() ? s.config.qmName : object;
        JXSObjectPtr q = JXSFindObject(s, JXSK_QUEUE, object);
        int adminKind = q ? JXTAB_K_QUEUE : JXTAB_K_QMGR;
        if (q) JXSXObjectOf(*q, JXTAB_K_QUEUE, &obj);
        JXAdmEvent c = JXAdmConfigEvent(reason, s.config.qmName, adminKind, obj, origin);
        // Only the parameters are taken over; the reason and queue manager name set by the caller
        // stay.
        e->parms = c.parms;
        return;
    }
    default:
        break;
    }
    // Channel events use the attributes of the channel if it is defined. If not, they still carry
    // the fields, with empty names and a type of 1, so the layout does not depend on the
    // definition.
    if (kind == 3) {
        JXSObjectPtr ch = JXSFindObject(s, JXSK_CHANNEL, object);
        e->Str(3501, object);
        // 2295 and 2296 are sent without the channel type.
        if (reason != 2295 && reason != 2296) e->Int(1511, ch ? ch->Int(1511) : 1);
        e->Str(3505, ch ? ch->Str(3505) : std::string());
        e->Str(3506, ch ? ch->Str(3506) : std::string());
        if (reason == 2283) {
            e->Int(JXIACF_REASON_QUALIFIER, 7);
            e->Int(JXIACF_ERROR_ID, 0);
        }
        return;
    }
    // Any reason left over is treated as one about a named queue, with the application that raised
    // it.
    e->Str(2016, object);
    if (reason == JXRC_UNKNOWN_ALIAS_BASE_Q || reason == JXRC_ALIAS_BASE_Q_TYPE_ERROR)
        e->Str(2002, "");
    e->Appl(origin);
}

// inject-event REASON [--queue Q] [--to QUEUE] [--param ID=i:N|s:TEXT|b:HEX ...] [--no-defaults]
bool JXSXInjectEvent(JXSEngineState& s, const std::vector<std::string>& args, std::string* text,
                     JXLONG* reason) {
    // Returns true on each path, because the command was recognised; success or failure is told by
    // the text and the reason. The caller holds the engine lock.
    char* end = nullptr;
    long r = args.empty() ? 0 : std::strtol(args[0].c_str(), &end, 10);
    // The whole argument must be a positive number: "2053x" stops at the x and is refused, and an
    // empty one gives 0.
    if (args.empty() || *end || r <= 0) {
        *text = "inject-event REASON [--queue Q] [--to QUEUE] [--param ID=i:N|s:TEXT|b:HEX] "
                "[--no-defaults]";
        *reason = JXRC_OPTIONS_ERROR;
        return true;
    }
    std::string object, to;
    bool defaults = true;
    std::vector<JXWPcfParm> extra;
    // An option that needs a value but comes last fails its length test and ends in the unknown
    // option branch.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--no-defaults") {
            defaults = false;
        } else if ((a == "--queue" || a == "--object") && i + 1 < args.size()) {
            object = args[++i];
        } else if (a == "--to" && i + 1 < args.size()) {
            to = args[++i];
        } else if (a == "--param" && i + 1 < args.size()) {
            const std::string& p = args[++i];
            size_t eq = p.find('=');
            long id = eq == std::string::npos ? 0 : std::strtol(p.c_str(), &end, 10);
            // In "2002=s:Q1" the equals sign is at 4, so the number must end there, the kind is at
            // 5, the colon at 6 and the value starts at 7. The length test comes before p[eq + 2]
            // is read.
            if (eq == std::string::npos || end != p.c_str() + eq || id <= 0 || p.size() < eq + 3 ||
                p[eq + 2] != ':') {
                *text = "a parameter is ID=i:NUMBER, ID=s:TEXT or ID=b:HEX";
                *reason = JXRC_OPTIONS_ERROR;
                return true;
            }
            JXWPcfParm parm;
            parm.parameter = JXLONG(id);
            std::string value = p.substr(eq + 3);
            char kind = p[eq + 1];
            if (kind == 'i') {
                parm.type = JXCFT_INTEGER;
                parm.value = JXLONG(std::strtol(value.c_str(), &end, 10));
                // A value that does not parse turns the kind into '?', so that bad values and
                // unknown kinds share the one error below.
                if (*end) kind = '?';
            } else if (kind == 's') {
                parm.type = JXCFT_STRING;
                parm.text = value;
            } else if (kind == 'b') {
                parm.type = JXCFT_BYTE_STRING;
                if (!JXWUnhex(value, &parm.text)) kind = '?';
            }
            if (kind != 'i' && kind != 's' && kind != 'b') {
                *text = "bad parameter value " + p;
                *reason = JXRC_OPTIONS_ERROR;
                return true;
            }
            extra.push_back(parm);
        } else {
            *text = "inject-event: unknown option " + a;
            *reason = JXRC_OPTIONS_ERROR;
            return true;
        }
    }
    JXAdmEvent e;
    e.reason = JXLONG(r);
    e.qmName = s.config.qmName;
    if (defaults) JXSXDefaultParms(s, e.reason, object, &e);
    // Given parameters override the defaults in place, which keeps their position in the message;
    // new ones go to the end. When the same identifier is given twice, the later one wins.
    for (const JXWPcfParm& p : extra) {
        bool replaced = false;
        for (JXWPcfParm& have : e.parms)
            if (have.parameter == p.parameter) {
                have = p;
                replaced = true;
            }
        if (!replaced) e.parms.push_back(p);
    }
    int which =
        JXAdmFindEventType(e.reason) ? JXAdmFindEventType(e.reason)->queue : int(JXADM_EQ_QMGR);
    // JXSXRaise reports nothing, so success is read from its counter. That works because the lock
    // is held across both readings and because the counter follows the event's type even when --to
    // names another queue.
    int before = s.x->eventsPut[which];
    JXSXRaise(s, e, nullptr, true, to);
    if (s.x->eventsPut[which] == before) {
        *text = "event " + std::to_string(r) + " not put: no event queue";
        *reason = JXRC_UNKNOWN_OBJECT_NAME;
        return true;
    }
    *text = "event " + std::to_string(r) + " put to " +
            (to.empty() ? std::string(JXAdmEventQueueName(which)) : to);
    return true;
}

} // namespace

void JXSXStartServers(JXSEngine& engine, JXSEngineState& s) {
    // Held to the end of the function. Threads started here that need the lock, the sweeper first
    // of all, wait until the start is complete.
    JXSLock lock(s.mu);
    s.x->sweeper = std::thread(JXSXSweeperMain, &s);
    // Listeners under the queue manager's control start with it.
    for (const auto& [name, obj] : s.objects[JXSK_LISTENER]) {
        // Only control values 0 and 1 start a listener; one without the attribute counts as 2 and
        // stays down. Names beginning with SYSTEM. are passed over. The result of the start is not
        // looked at, so a port that cannot be opened does not keep the others from starting.
        JXLONG control = obj->Int(1601, 2);
        if ((control == 0 || control == 1) && name.rfind("SYSTEM.", 0) != 0)
            JXSXStartListener(s, *obj);
    }
    JXSXRestartChannels(s);
    JXSXStartCluster(s);
    if (JXSQmInt(s, JXIA_PLATFORM, s.config.platform) == JXPL_XRS)
        s.x->scriptServer = std::thread(JXSXScriptServerMain, &engine, &s);
    // The broker runs unless attribute 187 is 0; without the attribute it counts as 2 and the
    // broker starts.
    if (JXSQmInt(s, 187, 2) != 0) s.x->broker = std::thread(JXSXBrokerMain, &engine, &s);
}

void JXSXStop(JXSEngineState& s) {
    if (!s.x) return;
    {
        JXSLock lock(s.mu);
        // Makes a second call harmless. Such a call returns at once, possibly before the first has
        // finished joining.
        if (s.x->stopping) return;
        s.x->stopping = true;
        // Wakes the sweeper now, so it need not sleep out its second.
        s.x->wake.notify_all();
    }
    JXSXStopChannels(s);
    JXSXStopCluster(s);
    {
        JXSLock lock(s.mu);
        // The names are copied first because JXSXStopListener erases from the map, which would
        // invalidate the iterator of a loop over it.
        std::vector<std::string> names;
        for (const auto& [name, l] : s.x->listeners)
            names.push_back(name);
        for (const std::string& name : names)
            JXSXStopListener(s, name);
    }
    // Joined last and without the lock, since these threads must take it to see that they are to
    // stop. Those that were never started are not joinable and are skipped.
    for (std::thread* t : {&s.x->sweeper, &s.x->scriptServer, &s.x->broker})
        if (t->joinable()) t->join();
}

std::string JXSXDump(JXSEngineState& s) {
    // The caller must hold the engine lock: nothing here takes it, and the cluster part requires
    // it.
    std::ostringstream out;
    // The order must match the indexes of eventsPut and eventsDropped.
    static const char* names[] = {"qmgr", "performance", "channel", "configuration"};
    for (int i = 0; i < 4; ++i)
        out << "events " << names[i] << " put " << s.x->eventsPut[i] << " dropped "
            << s.x->eventsDropped[i] << "\n";
    out << "replies dead-lettered " << s.x->repliesDeadLettered << " lost " << s.x->repliesLost
        << "\n";
    if (s.x->channels) {
        auto status = [](JXLONG value) { return JXWConstName(JXFAM_CHS, value); };
        for (const auto& [name, run] : s.x->channels->senders)
            out << "channel " << name << " sender status " << status(run->status) << " messages "
                << run->msgs << "\n";
        for (const auto& [session, run] : s.x->channels->inbound)
            if (!run->stopRequested)
                out << "channel " << run->name << " receiver status " << run->status << " messages "
                    << run->msgs << "\n";
        for (const auto& run : s.x->channels->synthetic)
            out << "channel " << run->name << " record status " << status(run->status) << "\n";
        for (const auto& [name, record] : s.x->channels->saved)
            out << "channel " << name << " saved status "
                << status(record.Int(JXIACH_CHANNEL_STATUS, 0)) << "\n";
    }
    for (const auto& [name, l] : s.x->listeners)
        out << "listener " << name << " port " << l->port << " accepted " << l->accepted << "\n";
    for (const auto& [name, svc] : s.x->services)
        out << "service " << name << " running\n";
    for (const std::string& line : s.x->brokerRegistrations)
        out << "broker " << line << "\n";
    if (s.x->cluster) out << JXSXClusterDump(s);
    return out.str();
}

void JXSEngine::SetAcceptor(std::function<void(intptr_t sock, const std::string& peer)> accept) {
    JXSLock lock(s_->mu);
    // The wrapper converts the platform's socket type to the intptr_t of the public signature, so
    // callers need not know that type.
    s_->x->accept = [accept](JXWSock sock, const std::string& peer) { accept(sock, peer); };
}

bool JXSEngine::AdminCommand(const std::string& cmd, const std::vector<std::string>& args,
                             const JXWReader& request, std::string* text, JXLONG* reason) {
    (void)request;
    // True means the command was recognised, even if its arguments were bad; false leaves an
    // unknown command to the caller.
    JXSEngineState& s = *s_;
    if (cmd == "inject-event") {
        JXSLock lock(s.mu);
        return JXSXInjectEvent(s, args, text, reason);
    }
    if (cmd == "chstatus") {
        // chstatus CHANNEL STATUS [--conname C] [--instances N] [--saved]
        char* end = nullptr;
        // With too few arguments end stays null, so the size has to be tested before *end in the
        // next line.
        long status = args.size() >= 2 ? std::strtol(args[1].c_str(), &end, 10) : -1;
        if (args.size() < 2 || *end || !((status >= 0 && status <= 8) || status == 13)) {
            *text = "chstatus CHANNEL STATUS(0-8, 13) [--conname C] [--instances N] [--saved]";
            *reason = JXRC_OPTIONS_ERROR;
            return true;
        }
        std::string conname;
        int instances = 1;
        bool saved = false;
        for (size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--conname" && i + 1 < args.size()) {
                conname = args[++i];
            } else if (args[i] == "--instances" && i + 1 < args.size()) {
                instances = std::atoi(args[++i].c_str());
                // 0 is not a valid count and so serves as the mark for a bad option. It also
                // catches text that is no number, which atoi turns into 0.
                if (instances < 1 || instances > 1000) instances = 0;
            } else if (args[i] == "--saved") {
                saved = true;
            } else {
                instances = 0;
            }
            if (instances == 0) {
                *text = "chstatus: bad option " + args[i];
                *reason = JXRC_OPTIONS_ERROR;
                return true;
            }
        }
        // Taken only after the arguments have been checked, so a usage error never waits for the
        // engine.
        JXSLock lock(s.mu);
        *reason = JXSXSetChannelStatus(s, args[0], JXLONG(status), conname, instances, saved);
        *text = "channel " + args[0] + " status " + JXWConstName(JXFAM_CHS, status);
        return true;
    }
    if (cmd == "cluster-state") {
        // cluster-state [round]: the digest of what the queue manager knows of its clusters,
        // after one push round when asked (jxqmctl net up waits with it for convergence).
        bool round = !args.empty() && args[0] == "round";
        if (args.size() > 1 || (!args.empty() && !round)) {
            *text = "cluster-state [round]";
            *reason = JXRC_OPTIONS_ERROR;
            return true;
        }
        // A round takes the engine lock itself and must be called without it, while the plain
        // digest needs it held; hence the two branches.
        if (round) {
            *text = "digest " + JXSXClusterRound(s);
        } else {
            JXSLock lock(s.mu);
            *text = "digest " + JXSXClusterDigest(s);
        }
        return true;
    }
    if (cmd == "script") {
        // One script command (or several, one per argument) through the script engine.
        std::shared_ptr<JXAdmServer> server;
        {
            JXSLock lock(s.mu);
            // The shared pointer is copied under the lock and keeps the server alive while the
            // commands run without it.
            server = s.x->admServer;
        }
        if (!server) {
            *reason = JXRC_Q_MGR_NOT_AVAILABLE;
            return true;
        }
        JXAdmOrigin origin;
        origin.applName = "jxqmctl";
        origin.applType = JXAT_UNIX;
        origin.user = "jxqmctl";
        JXAdmScriptStyle style;
        style.qmName = s.config.qmName;
        for (const std::string& line : args) {
            std::vector<std::string> pieces;
            JXLONG rc = JXAdmRunScript(*server, line, origin, style, &pieces);
            for (const std::string& p : pieces)
                *text += p + "\n";
            // A failing line does not stop those after it. The first reason is the one kept, which
            // relies on the caller passing in a reason of 0.
            if (rc && !*reason) *reason = rc;
        }
        return true;
    }
    return false;
}
