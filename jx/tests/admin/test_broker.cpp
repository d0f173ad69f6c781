// The queued broker: the conversation TARVO holds with it to list the subscribers of a stream
// (register on the identity metatopic, request an update, read the publication, deregister),
// the stream list, ordinary publications in both forms, and the refusals.
#include "jxtqm.h"
#include "jxwtopic.h"

namespace {

// Both ids are exactly 24 characters, the size of the descriptor's field, because they are copied
// and compared as 24 bytes without regard to a terminator.
const char* const kTarvoCorrel = "TARVO-STREAM-CORREL-ID!!";
const char* const kSubCorrel = "SUBSCRIBER-ONE-CORREL-ID";

// Metatopics carry the queue manager's name at its full width of 48: "QM1" is followed by 45
// blanks, and a longer name is cut. The buffer has one more byte for the terminator.
std::string Padded(const std::string& qm) {
    char out[49];
    std::snprintf(out, sizeof out, "%-48.48s", qm.c_str());
    return out;
}

// Puts a broker command with the given correlation id and collects what arrives on the
// reply queue up to and including the command's reply.
std::vector<JxtQm::Msg> Broker(JxtQm& qm, JXLONG command, const char* correl,
                               const std::function<void(JXWPcfWriter&)>& parms,
                               const std::string& replyQ = "TARVO.REPLY") {
    // The reply queue must exist before the command is put, since the broker answers to it.
    qm.EnsureQueue(replyQ);
    JXMD md = JXMD_DEFAULT_V2;
    md.MsgType = JXMT_REQUEST;
    // These options ask for a reply with the request's own message and correlation ids, which the
    // conversation test checks.
    md.Report = JXRO_PASS_MSG_ID | JXRO_PASS_CORREL_ID;
    std::memcpy(md.Format, JXFMT_PCF, 8);
    JXWPad(md.ReplyToQ, 48, replyQ);
    JXWPad(md.ReplyToQMgr, 48, qm.engine->Config().qmName);
    std::memcpy(md.CorrelId, correl, 24);
    JXCFH h = JXCFH_DEFAULT;
    h.Command = command;
    JXWPcfWriter w(h);
    parms(w);
    // A failed put is recorded but doesn't stop the helper. The get then times out and the list
    // comes back empty, which the callers' size checks catch.
    EXPECT_EQ(qm.Put(JXSN_BROKER_CONTROL_QUEUE, "", md, w.Bytes()).reason, 0);
    std::vector<JxtQm::Msg> out;
    // Publications are datagrams, so they are kept and the loop reads on until a message of type
    // reply. Five seconds without a message also end it, so the last entry need not be a reply.
    for (;;) {
        JxtQm::Msg m = qm.Get(replyQ, 5000);
        if (m.r.Failed()) break;
        out.push_back(m);
        if (m.md.MsgType == JXMT_REPLY) break;
    }
    return out;
}

std::string Str(const JXWPcfParm* p) {
    // A missing parameter becomes a visible text, so that a comparison fails with a message
    // instead of following a null pointer.
    return p ? JXWText(p->text) : "<none>";
}

// The groups of an identity publication: each begins with 3042.
std::vector<std::vector<JXWPcfParm>> Groups(const JXWPcfMessage& pub) {
    std::vector<std::vector<JXWPcfParm>> groups;
    for (const JXWPcfParm& p : pub.parms) {
        // The parameter opens a new group and is itself the first in it. What comes before the
        // first one, such as the topic and stream, belongs to no group and is read from the
        // message.
        if (p.parameter == JXCACF_REG_Q_MGR_NAME) groups.emplace_back();
        if (!groups.empty()) groups.back().push_back(p);
    }
    return groups;
}

const JXWPcfParm* In(const std::vector<JXWPcfParm>& group, JXLONG id) {
    // The result points into the group, so the group must outlive it.
    for (const JXWPcfParm& p : group)
        if (p.parameter == id) return &p;
    return nullptr;
}

TEST(JxBroker, TheSubscriberListConversation) {
    JxtQm qm("QM1");
    qm.EnsureQueue("SUB.Q");
    // An application's subscriber, with its correlation id as identity.
    auto sub = Broker(qm, JXCMD_REGISTER_SUBSCRIBER, kSubCorrel, [](JXWPcfWriter& w) {
        w.AddString(JXCACF_TOPIC, "app/news");
        w.AddInt(JXIACF_REGISTRATION_OPTIONS, JXREGO_CORREL_ID_AS_IDENTITY);
        // This subscriber's publications go to SUB.Q while the reply goes to TARVO.REPLY, so the
        // two don't mix in what Broker collects.
        w.AddString(JXCA_Q_NAME, "SUB.Q");
        w.AddString(JXCACF_SUBSCRIPTION_NAME, "S1");
        w.AddString(JXCACF_SUBSCRIPTION_USER_DATA, "data of S1");
    });
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].pcf.header.Reason, 0);

    // The closing wildcard stands for the registered topics, so one registration covers the
    // subscribers of the whole stream.
    std::string meta = "JX/S/" + Padded("QM1") + "/Subscribers/Identities/*";
    // Topic and stream must be the same in the three commands of the conversation for the broker
    // to find the registration again; the options differ and are passed in.
    auto common = [&](JXWPcfWriter& w, JXLONG options) {
        w.AddString(JXCACF_TOPIC, meta);
        w.AddInt(JXIACF_REGISTRATION_OPTIONS, options);
        w.AddString(JXCACF_STREAM_NAME, JXSN_BROKER_DEFAULT_STREAM);
    };
    auto reg = Broker(qm, JXCMD_REGISTER_SUBSCRIBER, kTarvoCorrel, [&](JXWPcfWriter& w) {
        common(w, 0x4A1);
        w.AddString(JXCACF_SUBSCRIPTION_NAME, "RT58");
        w.AddString(JXCA_Q_MGR_NAME, "QM1");
        w.AddString(JXCA_Q_NAME, "TARVO.REPLY");
    });
    ASSERT_EQ(reg.size(), 1u); // PubOnReqOnly: no publication yet
    const JxtQm::Msg& r = reg[0];
    // lastMsgId holds the id given to the latest put, so this must be compared before the next
    // command overwrites it.
    EXPECT_EQ(std::memcmp(r.md.MsgId, qm.lastMsgId.data(), 24), 0);
    EXPECT_EQ(std::memcmp(r.md.CorrelId, kTarvoCorrel, 24), 0);
    EXPECT_EQ(std::memcmp(r.md.Format, JXFMT_PCF, 8), 0);
    EXPECT_EQ(r.pcf.header.Type, JXCFT_RESPONSE);
    EXPECT_EQ(r.pcf.header.Command, JXCMD_REGISTER_SUBSCRIBER);
    EXPECT_EQ(r.pcf.header.Control, JXCFC_LAST);
    EXPECT_EQ(r.pcf.header.Reason, 0);

    // The update: first the publication, then the reply, on the same queue.
    auto update = Broker(qm, JXCMD_REQUEST_UPDATE, kTarvoCorrel, [&](JXWPcfWriter& w) {
        common(w, JXREGO_CORREL_ID_AS_IDENTITY);
        w.AddString(JXCA_Q_MGR_NAME, "QM1");
        w.AddString(JXCA_Q_NAME, "TARVO.REPLY");
    });
    // One publication for each topic with registrations (the application's topic, and the
    // metatopic that TARVO's own registration stands on), then the reply.
    ASSERT_EQ(update.size(), 3u);
    // Without the wildcard this is the stem that a publication's topic starts with; the registered
    // topic follows it, "app/news" for S1.
    std::string prefix = meta.substr(0, meta.size() - 1);
    // The test doesn't count on the order of the two publications. It tells them apart by
    // subscription name and notes which it saw.
    bool sawS1 = false, sawRt58 = false;
    for (size_t i = 0; i < 2; ++i) {
        const JxtQm::Msg& pub = update[i];
        EXPECT_EQ(pub.md.MsgType, JXMT_DATAGRAM);
        EXPECT_EQ(std::memcmp(pub.md.Format, JXFMT_PCF, 8), 0);
        // The publication carries the correlation id of the client that asked, while the id of the
        // listed subscriber is inside its group.
        EXPECT_EQ(std::memcmp(pub.md.CorrelId, kTarvoCorrel, 24), 0);
        EXPECT_EQ(pub.pcf.header.Type, JXCFT_COMMAND);
        EXPECT_EQ(pub.pcf.header.Command, JXCMD_PUBLISH);
        EXPECT_EQ(Str(pub.pcf.Find(JXCACF_STREAM_NAME)), JXSN_BROKER_DEFAULT_STREAM);
        EXPECT_EQ(Str(pub.pcf.Find(JXCACF_PUBLISH_TIMESTAMP)).size(), 16u);
        // The count must agree with the groups that follow: one application, none anonymous, one
        // group.
        EXPECT_EQ(pub.pcf.Find(JXIACF_APPL_COUNT)->value, 1);
        EXPECT_EQ(pub.pcf.Find(JXIACF_ANONYMOUS_COUNT)->value, 0);
        auto groups = Groups(pub.pcf);
        ASSERT_EQ(groups.size(), 1u);
        const auto& g = groups[0];
        std::string name = Str(In(g, JXCACF_REG_SUB_NAME));
        std::string correl = Str(In(g, JXCACF_REG_CORREL_ID));
        // The id is sent as hexadecimal text, two digits a byte, so 24 bytes make 48 characters.
        EXPECT_EQ(correl.size(), 48u);
        if (name == "S1") {
            sawS1 = true;
            EXPECT_EQ(Str(pub.pcf.Find(JXCACF_TOPIC)), prefix + "app/news");
            EXPECT_EQ(correl, JXWHex(kSubCorrel, 24));
            EXPECT_EQ(Str(In(g, JXCACF_REG_Q_NAME)), "SUB.Q");
            EXPECT_EQ(Str(In(g, JXCACF_REG_SUB_USER_DATA)), "data of S1");
            EXPECT_EQ(In(g, JXIACF_REG_REG_OPTIONS)->value, JXREGO_CORREL_ID_AS_IDENTITY);
        }
        if (name == "RT58") {
            sawRt58 = true;
            // The client's own registration is listed too. Its topic is the whole metatopic,
            // wildcard included, set behind the stem.
            EXPECT_EQ(Str(pub.pcf.Find(JXCACF_TOPIC)), prefix + meta);
            EXPECT_EQ(correl, JXWHex(kTarvoCorrel, 24));
            EXPECT_EQ(In(g, JXIACF_REG_REG_OPTIONS)->value, 0x4A1);
        }
    }
    // Without this, two publications of the same subscriber or with an unknown name would pass the
    // loop.
    EXPECT_TRUE(sawS1 && sawRt58);
    EXPECT_EQ(update[2].pcf.header.Command, JXCMD_REQUEST_UPDATE);
    EXPECT_EQ(update[2].pcf.header.Reason, 0);

    // Deregistering ends it; a second time there is nothing to deregister.
    auto dereg = [&] {
        return Broker(qm, JXCMD_DEREGISTER_SUBSCRIBER, kTarvoCorrel, [&](JXWPcfWriter& w) {
            // The mask reduces the registration's options to 0x1 for the deregistration.
            common(w, 0x4A1 & 0x190041);
            w.AddString(JXCACF_SUBSCRIPTION_NAME, "RT58");
            w.AddString(JXCA_Q_MGR_NAME, "QM1");
            w.AddString(JXCA_Q_NAME, "TARVO.REPLY");
        });
    };
    auto first = dereg();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].pcf.header.Reason, 0);
    auto again = dereg();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].pcf.header.Reason, JXRCCF_NOT_REGISTERED);
    EXPECT_EQ(again[0].pcf.header.CompCode, JXCC_FAILED);
}

// The dump lists what the broker holds, one line a registration, so that a test or an operator
// sees which registrations a client left behind.
std::vector<std::string> BrokerLines(JxtQm& qm) {
    std::vector<std::string> lines;
    // Searching backwards from position 0 can only match at the start of the line, so this tests
    // for a prefix.
    for (const std::string& line : JXWSplit(qm.engine->Dump(), '\n'))
        if (line.rfind("broker ", 0) == 0) lines.push_back(line);
    return lines;
}

TEST(JxBroker, TheDumpListsTheRegistrationsHeld) {
    JxtQm qm("QM1");
    qm.EnsureQueue("SUB.Q");
    // Starting from none makes the counts below the work of this test's commands alone.
    EXPECT_TRUE(BrokerLines(qm).empty());
    // Subscriber and publisher share topic, name and queue and differ in command and correlation
    // id, so the dump has to keep the two kinds of registration apart.
    auto command = [&](JXLONG code, const char* correl, const char* topic) {
        return Broker(qm, code, correl, [&](JXWPcfWriter& w) {
            w.AddString(JXCACF_TOPIC, topic);
            w.AddInt(JXIACF_REGISTRATION_OPTIONS, JXREGO_CORREL_ID_AS_IDENTITY);
            w.AddString(JXCACF_SUBSCRIPTION_NAME, "S1");
            w.AddString(JXCA_Q_NAME, "SUB.Q");
        });
    };
    ASSERT_EQ(command(JXCMD_REGISTER_SUBSCRIBER, kSubCorrel, "app/news").size(), 1u);
    ASSERT_EQ(command(JXCMD_REGISTER_PUBLISHER, kTarvoCorrel, "app/news").size(), 1u);
    std::vector<std::string> held = BrokerLines(qm);
    ASSERT_EQ(held.size(), 2u);
    // The subscriber's line is compared whole, so a change to the dump's wording or to the order
    // of its fields fails here. The publisher's line below is compared by its beginning.
    EXPECT_EQ(held[0], "broker subscriber stream SYSTEM.BROKER.DEFAULT.STREAM topic app/news "
                       "queue QM1/SUB.Q name 'S1' correlid " +
                           JXWHex(kSubCorrel, 24));
    EXPECT_EQ(
        held[1].rfind("broker publisher stream SYSTEM.BROKER.DEFAULT.STREAM topic app/news", 0),
        0u);
    // Deregistering the subscriber must leave the publisher on the same topic in place.
    ASSERT_EQ(command(JXCMD_DEREGISTER_SUBSCRIBER, kSubCorrel, "app/news").size(), 1u);
    held = BrokerLines(qm);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].rfind("broker publisher", 0), 0u);
}

TEST(JxBroker, TheStreamListAndPublicationsInBothForms) {
    JxtQm qm("QM1");
    qm.EnsureQueue("SUB.Q");
    std::string meta = "JX/" + Padded("QM1") + "/StreamSupport";
    // The same parameters serve to register and to ask for the update, so the second command names
    // the registration made by the first.
    auto reg = [&](JXLONG command) {
        return Broker(qm, command, kTarvoCorrel, [&](JXWPcfWriter& w) {
            w.AddString(JXCACF_TOPIC, meta);
            w.AddInt(JXIACF_REGISTRATION_OPTIONS, 0x4A1);
            w.AddString(JXCACF_STREAM_NAME, JXSN_BROKER_ADMIN_STREAM);
            w.AddString(JXCA_Q_NAME, "TARVO.REPLY");
        });
    };
    ASSERT_EQ(reg(JXCMD_REGISTER_SUBSCRIBER).size(), 1u);
    auto update = reg(JXCMD_REQUEST_UPDATE);
    // One publication with the stream list, then the reply.
    ASSERT_EQ(update.size(), 2u);
    const JXWPcfParm* streams = update[0].pcf.Find(JXCACF_SUPPORTED_STREAM_NAME);
    ASSERT_NE(streams, nullptr);
    ASSERT_EQ(streams->type, JXCFT_STRING_LIST);
    ASSERT_EQ(streams->strings.size(), 2u);
    // Names in the list keep their padding to 48 characters, so they are compared through JXWText.
    EXPECT_EQ(streams->strings[0].size(), 48u);
    EXPECT_EQ(JXWText(streams->strings[0]), JXSN_BROKER_DEFAULT_STREAM);
    EXPECT_EQ(JXWText(streams->strings[1]), JXSN_BROKER_ADMIN_STREAM);

    // A subscriber of a wildcard topic, without a correlation id of its own.
    auto sub = Broker(qm, JXCMD_REGISTER_SUBSCRIBER, kSubCorrel, [](JXWPcfWriter& w) {
        w.AddString(JXCACF_TOPIC, "app/*");
        w.AddString(JXCA_Q_NAME, "SUB.Q");
    });
    ASSERT_EQ(sub.size(), 1u);
    // These messages go straight to the stream's queue and not to the control queue, and no reply
    // is collected for them.
    auto publish = [&](const char* format, const std::vector<uint8_t>& data) {
        JXMD md = JXMD_DEFAULT_V2;
        std::memcpy(md.Format, format, 8);
        EXPECT_EQ(qm.Put(JXSN_BROKER_DEFAULT_STREAM, "", md, data).reason, 0);
    };
    JXCFH h = JXCFH_DEFAULT;
    h.Command = JXCMD_PUBLISH;
    JXWPcfWriter pcf(h);
    pcf.AddString(JXCACF_TOPIC, "app/news");
    publish(JXFMT_PCF, pcf.Bytes());
    JXRFH rfh = JXRFH_DEFAULT;
    std::string nv = "JXPSCommand Publish JXPSTopic app/sport JXPSRegOpts Anon";
    // The length covers the fixed header and the 56 characters of name and value text, and so
    // marks where the body begins. It must be set before the header is copied into the message.
    rfh.StrucLength = JXLONG(sizeof rfh + nv.size());
    std::vector<uint8_t> rfhData(sizeof rfh);
    std::memcpy(rfhData.data(), &rfh, sizeof rfh);
    rfhData.insert(rfhData.end(), nv.begin(), nv.end());
    std::string body = "the scores";
    rfhData.insert(rfhData.end(), body.begin(), body.end());
    publish(JXFMT_RF_HEADER, rfhData);
    JXCFH other = JXCFH_DEFAULT;
    other.Command = JXCMD_PUBLISH;
    JXWPcfWriter elsewhere(other);
    elsewhere.AddString(JXCACF_TOPIC, "weather/today");
    publish(JXFMT_PCF, elsewhere.Bytes());

    // The messages are expected in the order they were published: the command format first, then
    // the header form.
    JxtQm::Msg a = qm.Get("SUB.Q");
    JxtQm::Msg b = qm.Get("SUB.Q");
    ASSERT_FALSE(a.r.Failed());
    ASSERT_FALSE(b.r.Failed());
    EXPECT_EQ(Str(a.pcf.Find(JXCACF_TOPIC)), "app/news");
    // The message arrives byte for byte as it was put, with header, text and body.
    EXPECT_EQ(b.data, rfhData);
    EXPECT_EQ(std::memcmp(b.md.Format, JXFMT_RF_HEADER, 8), 0);
    EXPECT_TRUE(qm.Get("SUB.Q", 500).r.Failed()); // weather/today matched nobody
}

TEST(JxBroker, RefusalsNameWhatIsWrong) {
    JxtQm qm("QM1");
    struct Row {
        const char* what;
        const char* correl;
        std::function<void(JXWPcfWriter&)> parms;
        JXLONG reason;
    } rows[] = {
        {"no topic", kSubCorrel, [](JXWPcfWriter& w) { w.AddString(JXCA_Q_NAME, "SUB.Q"); },
         JXRCCF_TOPIC_ERROR},
        {"unknown stream", kSubCorrel,
         [](JXWPcfWriter& w) {
             // A topic is given so that the stream is what gets refused, and not a missing topic
             // as in the row above.
             w.AddString(JXCACF_TOPIC, "t");
             w.AddString(JXCACF_STREAM_NAME, "NO.SUCH.STREAM");
         },
         JXRCCF_UNKNOWN_STREAM},
        {"a topic longer than the queue manager takes", kSubCorrel,
         [](JXWPcfWriter& w) {
             w.AddString(JXCACF_TOPIC, std::string(300000, '*'));
             w.AddString(JXCA_Q_NAME, "SUB.Q");
         },
         JXRCCF_TOPIC_ERROR},
        {"zero correlation id as identity", "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
         [](JXWPcfWriter& w) {
             w.AddString(JXCACF_TOPIC, "t");
             // This option makes the correlation id the subscriber's identity, and 24 zero bytes
             // are refused as one. The zeros reach the message because Broker copies by length and
             // doesn't stop at a terminator.
             w.AddInt(JXIACF_REGISTRATION_OPTIONS, JXREGO_CORREL_ID_AS_IDENTITY);
         },
         JXRCCF_CORREL_ID_ERROR},
    };
    for (const Row& row : rows) {
        // A refusal is still an ordinary reply, so one message is expected for each row and its
        // reason tells what was wrong.
        auto r = Broker(qm, JXCMD_REGISTER_SUBSCRIBER, row.correl, row.parms);
        ASSERT_EQ(r.size(), 1u) << row.what;
        EXPECT_EQ(r[0].pcf.header.Reason, row.reason) << row.what;
    }
    // An update for a registration that does not exist.
    auto none = Broker(qm, JXCMD_REQUEST_UPDATE, kSubCorrel,
                       [](JXWPcfWriter& w) { w.AddString(JXCACF_TOPIC, "t"); });
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].pcf.header.Reason, JXRCCF_NOT_REGISTERED);
}

// Patterns that take a matcher trying every split exponential time are answered at once, and a
// publication of a topic longer than any topic is refused.
TEST(JxBroker, HostilePatternsAndLongTopicsDoNotHoldUpTheBroker) {
    JxtQm qm("QM1");
    qm.EnsureQueue("SUB.Q");
    // The pattern is "*a" 17 times and then "*b". Against 34 letters a there are about 2.3 billion
    // ways to place the 17, and the final b fails for each of them, so a matcher that tries them
    // in turn would not finish in time.
    std::string hostile;
    for (int i = 0; i < 17; ++i)
        hostile += "*a";
    hostile += "*b";
    // The second pattern does match the topic published below, which shows that the broker still
    // delivers after dealing with the first.
    for (const std::string& topic : {hostile, std::string("a*")}) {
        auto r = Broker(qm, JXCMD_REGISTER_SUBSCRIBER, kSubCorrel, [&](JXWPcfWriter& w) {
            w.AddString(JXCACF_TOPIC, topic);
            w.AddString(JXCA_Q_NAME, "SUB.Q");
        });
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].pcf.header.Reason, 0);
    }
    auto publish = [&](const std::string& topic) {
        auto r = Broker(qm, JXCMD_PUBLISH, kTarvoCorrel,
                        [&](JXWPcfWriter& w) { w.AddString(JXCACF_TOPIC, topic); });
        // No reply within Broker's five seconds gives -1, so a broker that is held up fails the
        // comparison with reason 0.
        return r.empty() ? -1 : r.back().pcf.header.Reason;
    };
    EXPECT_EQ(publish(std::string(34, 'a')), 0);
    EXPECT_EQ(Str(qm.Get("SUB.Q").pcf.Find(JXCACF_TOPIC)), std::string(34, 'a')); // from "a*"
    // The wait is short because it runs to its end when nothing comes.
    EXPECT_TRUE(qm.Get("SUB.Q", 200).r.Failed()); // the hostile pattern matched nothing
    // One character over the limit is the shortest topic that must be refused.
    EXPECT_EQ(publish(std::string(JXW_MAX_TOPIC + 1, 'a')), JXRCCF_TOPIC_ERROR);
}

} // namespace
