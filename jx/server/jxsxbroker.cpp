// The queued publish/subscribe broker: commands on its control queue register and deregister
// subscribers and publishers by stream and topic; publications on the stream queues go to the
// matching subscribers; and the metatopics of this queue manager describe the streams and the
// registrations. Registrations live as long as the queue manager runs.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "jxsxstate.h"

namespace {

// One subscriber or publisher as the broker keeps it in regs_. Identity fills it from a command,
// and Register stores it only when that succeeds, so each stored entry has a pattern. Copies share
// the pattern instead of building it again.
struct JXSXRegistration {
    bool subscriber = true;
    std::string stream, topic, qm, q;
    std::shared_ptr<const JXWTopicPattern> pattern; // the topic, '*' any run and '?' one character
    std::string correlId; // 24 bytes when registered with the correlation id as identity
    JXLONG options = 0;
    std::string subName, subIdentity, subUserData, userId, time;

    // Options, subscription name and user data are not compared, so registering again with other
    // options replaces the entry instead of adding a second. An entry with a correlation id and
    // one without are different, even for the same queue and topic.
    bool SameIdentity(const JXSXRegistration& o) const {
        return subscriber == o.subscriber && stream == o.stream && topic == o.topic && qm == o.qm &&
               q == o.q && correlId == o.correlId;
    }
};

// '*' stands for any run of characters, '?' for one.
bool JXSXTopicMatches(const std::string& pattern, const std::string& topic) {
    return JXWTopicPattern(pattern, JXWTS_CHARS).Matches(topic);
}

// A topic the broker takes: not empty, and not longer than any topic of the queue manager.
bool JXSXTopicUsable(const std::string& topic) {
    return !topic.empty() && topic.size() <= JXW_MAX_TOPIC;
}

// The two Identities forms and the two AllIdentities forms share the kinds for subscribers and
// publishers, so callers do not see which form was used.
enum JXSXMetaKind { JXSXM_NONE, JXSXM_STREAMS, JXSXM_SUBSCRIBERS, JXSXM_PUBLISHERS };

// What a topic names when it is a metatopic of queue manager qm (its name padded to 48), and
// the topic whose registrations it lists.
JXSXMetaKind JXSXMetaTopic(const std::string& qm, const std::string& topic, std::string* target) {
    // The name is cut or filled with blanks to exactly 48 characters: a queue manager called QM1
    // gets 45 blanks before the next slash. A metatopic with the bare name is not recognised.
    char padded[49];
    std::snprintf(padded, sizeof padded, "%-48.48s", qm.c_str());
    if (topic == std::string("JX/") + padded + "/StreamSupport") return JXSXM_STREAMS;
    struct Form {
        const char* prefix;
        const char* middle;
        JXSXMetaKind kind;
    } forms[] = {
        {"JX/S/", "/Subscribers/Identities/", JXSXM_SUBSCRIBERS},
        {"JX/S/", "/Publishers/Identities/", JXSXM_PUBLISHERS},
        {"JX/SA/", "/Subscribers/AllIdentities/", JXSXM_SUBSCRIBERS},
        {"JX/SA/", "/Publishers/AllIdentities/", JXSXM_PUBLISHERS},
    };
    for (const Form& f : forms) {
        std::string head = std::string(f.prefix) + padded + f.middle;
        // Something must follow the head, so target is not empty when one of these kinds is
        // returned. For the other kinds target is left as it was.
        if (topic.size() > head.size() && topic.compare(0, head.size(), head) == 0) {
            *target = topic.substr(head.size());
            return f.kind;
        }
    }
    return JXSXM_NONE;
}

// Runs on the one thread of JXSXBrokerMain, so regs_ and streams_ need no lock. What other threads
// read is the copy of text lines that Publish() hands over under the engine state's lock.
class JXSXBroker {
  public:
    // Reads the stream names once, under the lock. A change of the namelist after that is not seen
    // by this broker, neither for the queues it opens nor for the streams that Identity accepts.
    JXSXBroker(JXSEngine& engine, JXSEngineState& s, JXSConn* conn)
        : engine_(engine), s_(s), conn_(conn) {
        JXSLock lock(s.mu);
        qm_ = s.config.qmName;
        streams_ = {JXSN_BROKER_DEFAULT_STREAM, JXSN_BROKER_ADMIN_STREAM};
        JXSObjectPtr nl = JXSFindObject(s, JXSK_NAMELIST, JXSN_BROKER_STREAMS_NAMELIST);
        auto names = nl ? nl->attrs.find(JXCA_NAMES) : JXSAttrs::iterator();
        if (nl && names != nl->attrs.end())
            for (const std::string& n : names->second.sl)
                if (!JXWText(n).empty()) streams_.push_back(JXWText(n));
    }

    const std::vector<std::string>& Streams() const { return streams_; }

    // A message of the control queue: a command, answered when it is a request.
    void Control(const JXSGetOut& got) {
        JXWPcfMessage msg;
        size_t at = 0;
        // The format is compared before parsing, so a message that does not claim to be a command
        // is not parsed at all. Both cases go to the dead letter queue and get no reply.
        if (std::memcmp(got.md.Format, JXFMT_PCF, 8) != 0 ||
            JXWPcfParse(got.data.data(), got.data.size(), &msg, &at) != 0) {
            JXSXToDeadLetter(engine_, conn_, got.md, got.data, JXRC_FORMAT_ERROR,
                             JXSN_BROKER_CONTROL_QUEUE, qm_);
            return;
        }
        JXLONG command = msg.header.Command;
        JXLONG reason = 0;
        switch (command) {
        case JXCMD_REGISTER_SUBSCRIBER:
        case JXCMD_REGISTER_PUBLISHER:
        case JXCMD_DEREGISTER_SUBSCRIBER:
        case JXCMD_DEREGISTER_PUBLISHER:
            reason = Register(got.md, msg);
            break;
        case JXCMD_REQUEST_UPDATE:
            reason = RequestUpdate(got.md, msg);
            break;
        case JXCMD_PUBLISH: {
            // The publication names its stream itself here, while on a stream queue the queue
            // does. Registrations exist only for known streams, so an unknown name simply matches
            // nobody.
            const JXWPcfParm* stream = msg.Find(JXCACF_STREAM_NAME);
            reason = Publish(stream ? JXWText(stream->text) : JXSN_BROKER_DEFAULT_STREAM, got,
                             TopicsOf(msg));
            break;
        }
        default:
            reason = JXRCCF_COMMAND_FAILED;
        }
        // For other message types the reason is dropped; a refused command is not moved to the
        // dead letter queue.
        if (got.md.MsgType != JXMT_REQUEST) return;
        JXCFH h = JXAdmReplyHeader(command);
        h.Control = JXCFC_LAST;
        h.CompCode = reason ? JXCC_FAILED : JXCC_OK;
        h.Reason = reason;
        JXWPcfWriter w(h);
        JXSXPutReply(engine_, conn_, got.md, JXFMT_PCF, w.Bytes());
    }

    // A message of a stream queue: a publication in either form.
    void Stream(const std::string& stream, const JXSGetOut& got) {
        // Stays empty for an unknown format, a message that does not parse, a command other than
        // publish and a publication without topics, so one test below covers them all.
        std::vector<std::string> topics;
        if (std::memcmp(got.md.Format, JXFMT_PCF, 8) == 0) {
            JXWPcfMessage msg;
            size_t at = 0;
            if (JXWPcfParse(got.data.data(), got.data.size(), &msg, &at) == 0 &&
                msg.header.Command == JXCMD_PUBLISH)
                topics = TopicsOf(msg);
        } else if (std::memcmp(got.md.Format, JXFMT_RF_HEADER, 8) == 0) {
            topics = RfhTopics(got.data);
        }
        if (topics.empty()) {
            JXSXToDeadLetter(engine_, conn_, got.md, got.data, JXRC_FORMAT_ERROR, stream, qm_);
            return;
        }
        // topics is not empty at this point, so a refusal means that one of them is empty or too
        // long.
        if (Publish(stream, got, topics))
            JXSXToDeadLetter(engine_, conn_, got.md, got.data, JXRC_TOPIC_STRING_ERROR, stream,
                             qm_);
    }

  private:
    // Makes the registrations visible to the dump: kind, stream, topic, queue manager and
    // queue, subscription name and the correlation id in hexadecimal (or "-").
    void Publish() {
        // The lines are built before the lock is taken and then swapped in, so the lock is held
        // only briefly and a reader sees either the old list or the new one.
        std::vector<std::string> lines;
        for (const JXSXRegistration& r : regs_)
            lines.push_back(std::string(r.subscriber ? "subscriber" : "publisher") + " stream " +
                            r.stream + " topic " + r.topic + " queue " + r.qm + "/" + r.q +
                            " name '" + r.subName + "' correlid " +
                            (r.correlId.empty() ? "-" : JXWHex(r.correlId.data(), 24)));
        JXSLock lock(s_.mu);
        s_.x->brokerRegistrations.swap(lines);
    }

    static std::vector<std::string> TopicsOf(const JXWPcfMessage& msg) {
        std::vector<std::string> topics;
        for (const JXWPcfParm& p : msg.parms)
            if (p.parameter == JXCACF_TOPIC) topics.push_back(JXWText(p.text));
        return topics;
    }

    // The topics of a "JXPSCommand Publish JXPSTopic <t> ..." name/value string.
    static std::vector<std::string> RfhTopics(const std::vector<uint8_t>& data) {
        std::vector<std::string> topics;
        if (data.size() < sizeof(JXRFH)) return topics;
        JXRFH rfh;
        std::memcpy(&rfh, data.data(), sizeof rfh);
        // StrucLength comes from the message and bounds the string, so it has to lie between the
        // size of the header and that of the data before it is used as an end position.
        if (std::memcmp(rfh.StrucId, JXRFH_STRUC_ID, 4) != 0 ||
            rfh.StrucLength < JXLONG(sizeof rfh) || size_t(rfh.StrucLength) > data.size())
            return topics;
        std::string nv(data.begin() + sizeof rfh, data.begin() + rfh.StrucLength);
        std::vector<std::string> words;
        // Runs of blanks give empty words, which would upset the pairing of a keyword with the
        // word after it.
        for (const std::string& w : JXWSplit(JXWText(nv), ' '))
            if (!w.empty()) words.push_back(w);
        bool publish = false;
        // Stops one short of the end, so a keyword without a value is ignored. "JXPSCommand
        // Publish JXPSTopic a JXPSTopic b" gives a and b.
        for (size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[i] == "JXPSCommand") publish = words[i + 1] == "Publish";
            if (words[i] == "JXPSTopic") topics.push_back(words[i + 1]);
        }
        // Decided after the loop, so the topics may stand before the command in the string.
        if (!publish) topics.clear();
        return topics;
    }

    // Sixteen characters, the date followed by the time, with no separator.
    std::string Now() const {
        JXMD md;
        JXSPutDateTime(md.PutDate, md.PutTime);
        return std::string(md.PutDate, 8) + std::string(md.PutTime, 8);
    }

    // The registration a command names: its stream, topic, queue and identity.
    JXLONG Identity(const JXMD& md, const JXWPcfMessage& msg, bool subscriber,
                    JXSXRegistration* r) const {
        // The fallback serves only when the parameter is absent; one that is present but blank
        // gives an empty string, which the lines below handle for stream, queue and queue manager.
        auto str = [&](JXLONG id, const std::string& fallback) {
            const JXWPcfParm* p = msg.Find(id);
            return p ? JXWText(p->text) : fallback;
        };
        r->subscriber = subscriber;
        const JXWPcfParm* topic = msg.Find(JXCACF_TOPIC);
        // The checks run in the order topic, stream, queue, correlation id, and the first to fail
        // sets the reason. r may then be partly filled, so callers use it only after a 0.
        if (!topic || !JXSXTopicUsable(JXWText(topic->text))) return JXRCCF_TOPIC_ERROR;
        r->topic = JXWText(topic->text);
        r->pattern = std::make_shared<const JXWTopicPattern>(r->topic, JXWTS_CHARS);
        r->stream = str(JXCACF_STREAM_NAME, JXSN_BROKER_DEFAULT_STREAM);
        if (r->stream.empty()) r->stream = JXSN_BROKER_DEFAULT_STREAM;
        bool known = false;
        for (const std::string& s : streams_)
            known |= s == r->stream;
        // Keeps registrations to the streams read at the start.
        if (!known) return JXRCCF_UNKNOWN_STREAM;
        // A command that names no queue registers the reply queue of its own message.
        r->q = str(JXCA_Q_NAME, JXWText(md.ReplyToQ, 48));
        r->qm = str(JXCA_Q_MGR_NAME, JXWText(md.ReplyToQMgr, 48));
        if (r->qm.empty()) r->qm = qm_;
        if (r->q.empty()) return JXRCCF_Q_NAME_ERROR;
        const JXWPcfParm* options = msg.Find(JXIACF_REGISTRATION_OPTIONS);
        r->options = options ? options->value : 0;
        if (r->options & JXREGO_CORREL_ID_AS_IDENTITY) {
            r->correlId.assign(md.CorrelId, md.CorrelId + 24);
            // Describe writes 24 zero bytes for a registration without a correlation id, so a zero
            // one could not be told from none.
            if (r->correlId == std::string(24, '\0')) return JXRCCF_CORREL_ID_ERROR;
        }
        r->subName = str(JXCACF_SUBSCRIPTION_NAME, "");
        r->subIdentity = str(JXCACF_SUBSCRIPTION_IDENTITY, "");
        r->subUserData = str(JXCACF_SUBSCRIPTION_USER_DATA, "");
        r->userId = JXWText(md.UserIdentifier, 12);
        r->time = Now();
        return 0;
    }

    // Serves all four commands. Any entry with the same identity is removed first and the new one
    // added at the end, so regs_ holds an identity once at most: registering an entry again among
    // five goes from 5 to 4 and back to 5.
    JXLONG Register(const JXMD& md, const JXWPcfMessage& msg) {
        JXLONG command = msg.header.Command;
        bool subscriber =
            command == JXCMD_REGISTER_SUBSCRIBER || command == JXCMD_DEREGISTER_SUBSCRIBER;
        bool add = command == JXCMD_REGISTER_SUBSCRIBER || command == JXCMD_REGISTER_PUBLISHER;
        JXSXRegistration r;
        if (JXLONG reason = Identity(md, msg, subscriber, &r)) return reason;
        size_t before = regs_.size();
        JXSXRegistration changed = r;
        for (auto it = regs_.begin(); it != regs_.end();)
            if (it->SameIdentity(r))
                it = regs_.erase(it);
            else
                ++it;
        // Nothing was erased, so there was nothing to deregister; regs_ is unchanged and nobody is
        // told.
        if (!add && regs_.size() == before) return JXRCCF_NOT_REGISTERED;
        if (add) regs_.push_back(r);
        Publish();
        // Called after regs_ is up to date, because the descriptions it sends are built from
        // regs_. A deregistration is announced in the same way.
        Changed(changed);
        return 0;
    }

    // The command has to repeat the stream, topic, queue and correlation id of the registration.
    // The first match is enough, as Register keeps identities unique. For a subscriber of an
    // ordinary topic Describe sends nothing, and the answer is still 0.
    JXLONG RequestUpdate(const JXMD& md, const JXWPcfMessage& msg) {
        JXSXRegistration want;
        if (JXLONG reason = Identity(md, msg, true, &want)) return reason;
        for (const JXSXRegistration& r : regs_)
            if (r.SameIdentity(want)) {
                Describe(r);
                return 0;
            }
        return JXRCCF_NOT_REGISTERED;
    }

    // After a registration changed: the subscribers of the metatopics that list it, unless
    // they publish on request only, get the new description.
    void Changed(const JXSXRegistration& changed) {
        for (const JXSXRegistration& r : std::vector<JXSXRegistration>(regs_)) {
            if (r.options & JXREGO_PUBLISH_ON_REQUEST_ONLY) continue;
            std::string target;
            JXSXMetaKind kind = JXSXMetaTopic(qm_, r.topic, &target);
            // The stream list metatopic has no branch here, since streams_ does not change while
            // the broker runs.
            if ((kind == JXSXM_SUBSCRIBERS && changed.subscriber) ||
                (kind == JXSXM_PUBLISHERS && !changed.subscriber))
                if (r.stream == changed.stream && JXSXTopicMatches(target, changed.topic))
                    Describe(r);
        }
    }

    // Sends the description a metatopic subscriber asks for, to its queue, as publications:
    // the stream list, or the identities of each topic the metatopic's pattern matches (one
    // publication a topic, its metatopic naming that topic; one without registrations when
    // no topic has any).
    void Describe(const JXSXRegistration& to) {
        std::string target;
        JXSXMetaKind kind = JXSXMetaTopic(qm_, to.topic, &target);
        if (kind == JXSXM_NONE) return; // no retained publications are kept
        if (kind == JXSXM_STREAMS) {
            JXWPcfWriter w(PublicationHeader());
            w.AddString(JXCACF_TOPIC, to.topic);
            w.AddStringList(JXCACF_SUPPORTED_STREAM_NAME, streams_, 48);
            DeliverOwn(to, w.Bytes());
            return;
        }
        bool subscribers = kind == JXSXM_SUBSCRIBERS;
        JXWTopicPattern wanted(target, JXWTS_CHARS);
        std::vector<std::string> topics;
        // Collects each topic once, in the order of registration. A topic spelt exactly like the
        // target counts as well, whatever the pattern says about it.
        for (const JXSXRegistration& r : regs_)
            if (r.subscriber == subscribers && r.stream == to.stream &&
                (wanted.Matches(r.topic) || r.topic == target) &&
                std::find(topics.begin(), topics.end(), r.topic) == topics.end())
                topics.push_back(r.topic);
        // Gives one publication with both counts 0, which is how subscribers learn that the last
        // registration has gone.
        if (topics.empty()) topics.push_back(target);
        std::string prefix = to.topic.substr(0, to.topic.size() - target.size());
        for (const std::string& topic : topics) {
            // Points into regs_, which stays valid because nothing called from here adds or
            // removes registrations.
            std::vector<const JXSXRegistration*> listed;
            for (const JXSXRegistration& r : regs_)
                if (r.subscriber == subscribers && r.stream == to.stream && r.topic == topic)
                    listed.push_back(&r);
            JXLONG anonymous = 0;
            for (const JXSXRegistration* r : listed)
                anonymous += (r->options & JXREGO_ANONYMOUS) != 0;
            JXWPcfWriter w(PublicationHeader());
            w.AddString(JXCACF_TOPIC, prefix + topic);
            if (to.options & JXREGO_INCLUDE_STREAM_NAME) w.AddString(JXCACF_STREAM_NAME, to.stream);
            w.AddString(JXCACF_PUBLISH_TIMESTAMP, Now());
            w.AddInt(JXIACF_PUBLICATION_OPTIONS, 0);
            w.AddInt(JXIACF_BROKER_COUNT, 0);
            // The two counts add up to the registrations listed: of three with one anonymous, this
            // says 2 and the next 1.
            w.AddInt(JXIACF_APPL_COUNT, JXLONG(listed.size()) - anonymous);
            w.AddInt(JXIACF_ANONYMOUS_COUNT, anonymous);
            // Each registration is a run of parameters in a fixed order, six for a publisher and
            // nine for a subscriber. A reader tells the entries apart by the repetition, so the
            // order matters.
            for (const JXSXRegistration* r : listed) {
                std::string correl = r->correlId.empty() ? std::string(24, '\0') : r->correlId;
                w.AddString(JXCACF_REG_Q_MGR_NAME, r->qm);
                w.AddString(JXCACF_REG_Q_NAME, r->q);
                w.AddInt(JXIACF_REG_REG_OPTIONS, r->options);
                // Written as hexadecimal text because the id is binary and may hold zero bytes.
                w.AddString(JXCACF_REG_CORREL_ID, JXWHex(correl.data(), correl.size()));
                w.AddString(JXCACF_REG_USER_ID, r->userId);
                w.AddString(JXCACF_REG_TIME, r->time);
                if (subscribers) {
                    w.AddString(JXCACF_REG_SUB_NAME, r->subName);
                    w.AddString(JXCACF_SUBSCRIPTION_IDENTITY, r->subIdentity);
                    w.AddString(JXCACF_REG_SUB_USER_DATA, r->subUserData);
                }
            }
            DeliverOwn(to, w.Bytes());
        }
    }

    static JXCFH PublicationHeader() {
        JXCFH h = JXCFH_DEFAULT;
        h.Type = JXCFT_COMMAND;
        h.Command = JXCMD_PUBLISH;
        h.Control = JXCFC_LAST;
        return h;
    }

    // A publication the broker makes itself.
    void DeliverOwn(const JXSXRegistration& to, const std::vector<uint8_t>& data) {
        JXMD md;
        {
            // The lock covers only the making of the descriptor and is released before Deliver
            // puts the message.
            JXSLock lock(s_.mu);
            md = JXSXOwnMd(s_, JXFMT_PCF);
        }
        Deliver(to, md, data);
    }

    // Puts a publication to a subscriber's queue with the subscriber's identity.
    void Deliver(const JXSXRegistration& to, JXMD md, const std::vector<uint8_t>& data) {
        // md is a copy, so what is set for one subscriber does not reach the next. Without a
        // registered correlation id the publisher's own is passed on.
        if (!to.correlId.empty()) std::memcpy(md.CorrelId, to.correlId.data(), 24);
        md.MsgType = JXMT_DATAGRAM;
        // With neither option the persistence of the publication stays; with both, the second line
        // wins and the message is persistent.
        if (to.options & JXREGO_NON_PERSISTENT) md.Persistence = JXPER_NOT_PERSISTENT;
        if (to.options & JXREGO_PERSISTENT) md.Persistence = JXPER_PERSISTENT;
        std::memset(md.MsgId, 0, sizeof md.MsgId);
        JXSOpenArgs od;
        od.objectName = to.q;
        od.objectQMgrName = to.qm;
        JXSPutArgs put = JXSPutOf(md, data, JXPMO_NO_SYNCPOINT);
        JXSPutOut out;
        JXSResult r = engine_.Put1(conn_, od, put, &out, nullptr);
        // A queue that cannot take the message does not stop the delivery to other subscribers;
        // this copy goes to the dead letter queue under the name of the queue it was meant for.
        if (r.Failed()) JXSXToDeadLetter(engine_, conn_, md, data, r.reason, to.q, to.qm);
    }

    // An ordinary publication goes as it is to every subscriber of a matching topic.
    JXLONG Publish(const std::string& stream, const JXSGetOut& got,
                   const std::vector<std::string>& topics) {
        if (topics.empty()) return JXRCCF_TOPIC_ERROR;
        // All topics are checked before the first delivery, so one unusable topic refuses the
        // publication with nobody served.
        for (const std::string& t : topics)
            if (!JXSXTopicUsable(t)) return JXRCCF_TOPIC_ERROR;
        for (const JXSXRegistration& r : regs_) {
            if (!r.subscriber || r.stream != stream) continue;
            for (const std::string& t : topics)
                if (r.pattern->Matches(t)) {
                    Deliver(r, got.md, got.data);
                    break;
                }
        }
        return 0;
    }

    JXSEngine& engine_;
    JXSEngineState& s_;
    JXSConn* conn_;
    std::string qm_;
    std::vector<std::string> streams_;
    std::vector<JXSXRegistration> regs_;
};

} // namespace

void JXSXBrokerMain(JXSEngine* engine, JXSEngineState* s) {
    JXSConnectArgs args;
    args.internal = true;
    args.applName = "jxqmd broker";
    args.applType = JXAT_QMGR;
    JXSConn* conn = nullptr;
    // Without a connection the thread ends here and no broker runs.
    if (engine->Connect(args, &conn, nullptr).Failed()) return;
    JXSXBroker broker(*engine, *s, conn);
    // The control queue first, then each stream queue that exists.
    std::vector<std::pair<std::string, JXLONG>> queues;
    // The control queue has to stay first: the loop below recognises it by index 0.
    std::vector<std::string> names = {JXSN_BROKER_CONTROL_QUEUE};
    names.insert(names.end(), broker.Streams().begin(), broker.Streams().end());
    for (const std::string& name : names) {
        JXSOpenArgs od;
        od.objectName = name;
        od.options = JXOO_INPUT_SHARED;
        JXSOpenOut opened;
        // A stream queue that cannot be opened is left out for this run, although its name remains
        // a known stream for registrations.
        if (!engine->Open(conn, od, &opened).Failed()) queues.emplace_back(name, opened.hobj);
    }
    // Without the control queue the loop is not entered at all, and the stream queues opened above
    // are closed again.
    while (!queues.empty() && queues[0].first == JXSN_BROKER_CONTROL_QUEUE) {
        {
            JXSLock lock(s->mu);
            // Looked at once a round, so a stop takes effect after the current round, including
            // its wait on the control queue.
            if (s->x->stopping || s->stopping) break;
        }
        bool any = false;
        // Each round takes at most one message from each queue, so a busy stream cannot hold up
        // commands or the other streams.
        for (size_t i = 0; i < queues.size(); ++i) {
            JXSGetArgs get;
            get.md = JXMD_DEFAULT_V2;
            get.mdVersion = 2;
            // The control queue is waited on; the stream queues are looked at on the way.
            get.options = JXGMO_NO_SYNCPOINT | (i == 0 && !any ? JXGMO_WAIT : 0);
            get.waitInterval = 200;
            get.bufferLength = JXQMDEF_MAX_MSG_LENGTH;
            JXSGetOut got;
            JXSResult r = engine->Get(conn, queues[i].second, get, &got);
            if (r.Failed()) {
                // Only the control queue is waited on, so only its refusal is waited out.
                if (i == 0 && !any) JXSWaitOutInhibitedGet(r, get);
                continue;
            }
            any = true;
            if (i == 0)
                broker.Control(got);
            else
                broker.Stream(queues[i].first, got);
        }
    }
    // Reached on a stop as well as when the control queue was missing, so the handles are closed
    // before the connection goes.
    for (auto& [name, hobj] : queues)
        engine->Close(conn, &hobj, JXCO_NONE);
    engine->Disconnect(conn);
}
