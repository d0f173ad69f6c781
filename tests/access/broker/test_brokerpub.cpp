// The broker's publications as an inquiry reads them: a table of identity publications (with
// groups of registrations, this copy's own ones, filters, and malformed ones) and what reply
// each becomes; the stream lists; the attributes and metatopics.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "brokerpub.h"
#include "jxconst.h"
#include "jxwpcf.h"
#include "jxwtext.h"

namespace {

// Forty-eight characters, the same width as the zero string Publication writes for a registration
// that gives no id.
const std::string kOwnHex(48, 'A');
// Another inquiry of this copy's (the same reader, another refresh) and another copy's.
const std::string kOtherOwnHex(48, 'B');
// This id is left out of the filter's list of own ids, so a registration carrying it has to be
// treated like an application's.
const std::string kPeerHex(48, 'C');
const std::string kQm = "QM1";

// The format both pads with blanks and cuts, so the result is 48 characters whatever the input;
// the buffer has one more for the terminator. "QM1" comes back followed by 45 blanks.
std::string Padded(const std::string& qm) {
    char out[49];
    snprintf(out, sizeof out, "%-48.48s", qm.c_str());
    return out;
}

// The part before the topic is 5 + 48 + 24 = 77 characters long, because the queue manager name is
// padded to a fixed width. The adapted reply must drop exactly these 77 to be left with
// "app/news".
std::string SubscriberTopic(const std::string& topic) {
    return "JX/S/" + Padded(kQm) + "/Subscribers/Identities/" + topic;
}

// One registration as a test case describes it. An empty correlHex is sent as 48 zeros, whereas
// withSubName = false leaves the name parameter out altogether, which is different from sending an
// empty name.
struct Reg {
    std::string qm, queue, correlHex, subName, identity;
    bool withSubName = true;
};

// An identity publication as the broker sends it: the common part, then a group per
// registration that begins with 3042.
std::vector<uint8_t> Publication(const std::vector<Reg>& regs,
                                 const std::string& topic = SubscriberTopic("app/news")) {
    JXCFH h = JXCFH_DEFAULT;
    h.Command = JXCMD_PUBLISH;
    JXWPcfWriter w(h);
    w.AddString(JXCACF_TOPIC, topic);
    // The count is written even when there are no registrations, so the common part is the same
    // two parameters in every publication and the groups begin right after it.
    w.AddInt(JXIACF_APPL_COUNT, JXLONG(regs.size()));
    for (const Reg& r : regs) {
        w.AddString(JXCACF_REG_Q_MGR_NAME, r.qm);
        w.AddString(JXCACF_REG_Q_NAME, r.queue);
        w.AddInt(JXIACF_REG_REG_OPTIONS, 1);
        // An application's registration in the table gives no id; the zeros stand in for it and
        // match neither of the own ids.
        w.AddString(JXCACF_REG_CORREL_ID, r.correlHex.empty() ? std::string(48, '0') : r.correlHex);
        if (r.withSubName) w.AddString(JXCACF_REG_SUB_NAME, r.subName);
        w.AddString(JXCACF_SUBSCRIPTION_IDENTITY, r.identity);
        w.AddString(JXCACF_REG_SUB_USER_DATA, "ud");
    }
    return w.Bytes();
}

// The reply in short: its command and its parameters, "id=value" for the ones that tell the
// groups apart, the bare id for the rest.
std::string Summary(const std::vector<char>& reply) {
    // A reply that cannot be parsed turns into a text no case expects, so it fails the comparison
    // instead of being read further.
    JXWPcfMessage msg;
    size_t at = 0;
    if (JXWPcfParse(reply.data(), reply.size(), &msg, &at)) return "unreadable";
    std::string out = std::to_string(msg.header.Command) + ":";
    for (const JXWPcfParm& p : msg.parms) {
        out += " " + std::to_string(p.parameter);
        if (p.parameter == JXCACF_TOPIC || p.parameter == JXCA_Q_NAME ||
            p.parameter == JXCA_Q_MGR_NAME || p.parameter == JXCACF_SUBSCRIPTION_NAME)
            out += "=" + JXWText(p.text);
        // The separator shows its value too, so that a case with several groups pins down both
        // where it stands and what it carries.
        if (p.parameter == BROKER_GROUP_SEPARATOR) out += "=" + std::to_string(p.value);
    }
    return out;
}

// The parts of a reply that the table spells out: the common part and one group.
const char* const kCommon = "3031=app/news 1089";
// The text starts with a blank so that it can be appended directly to kCommon. The ids follow the
// order in which Publication writes a registration: queue manager, queue, options, correlation id,
// name, identity, user data.
std::string Group(const std::string& qm, const std::string& q, const std::string& sub = "S1") {
    return " 2015=" + qm + " 2016=" + q + " 1081 3044 3052=" + sub + " 3054 3056";
}

// One row of the table: the publication, the three filter values, and what must come of it. An
// empty queue or qmgr sets no filter. The reply is compared only for BROKER_FORWARD, so rows with
// another result leave it empty.
struct AdaptCase {
    const char* name;
    // A function rather than ready bytes, so that a row can build a sound publication and then
    // damage it at a chosen offset.
    std::function<std::vector<uint8_t>()> publication;
    const char* queue;
    const char* qmgr;
    const char* subName; // null: no pattern
    BrokerAdaptResult result;
    std::string reply; // the summary when forwarded
};

// Runs each row through BrokerAdaptPublication with a fresh filter and compares the result code,
// then the summary of the reply. The rows go from renaming and filtering to publications without
// groups and finally to damaged ones.
TEST(BrokerPublications, AdaptedToTheInquiry) {
    const std::string own = kOwnHex;
    const AdaptCase cases[] = {
        {"one registration, every id renamed, the topic without its prefix",
         [] {
             return Publication({{"QM1", "APP.Q", "", "S1", "id1"}});
         },
         "", "", nullptr, BROKER_FORWARD, std::string("1026: ") + kCommon + Group("QM1", "APP.Q")},
        {"three registrations, two of the queue filter's: two groups, the common part again",
         [] {
             // The first and third registrations pass. Their groups are parted by one separator of
             // value 0, after which the topic and the count are repeated; no separator follows the
             // last group.
             return Publication({{"QM1", "A.Q", "", "S1", ""},
                                 {"QM1", "B.Q", "", "S2", ""},
                                 {"QM2", "A.Q", "", "S3", ""}});
         },
         "A.Q", "", nullptr, BROKER_FORWARD,
         std::string("1026: ") + kCommon + Group("QM1", "A.Q") + " 301162=0 " + kCommon +
             Group("QM2", "A.Q", "S3")},
        {"the queue manager filter as well",
         [] {
             // Both filters must hold for the same registration: the first one has the right queue
             // but the wrong queue manager and is dropped.
             return Publication({{"QM1", "A.Q", "", "S1", ""}, {"QM2", "A.Q", "", "S3", ""}});
         },
         "A.Q", "QM2", nullptr, BROKER_FORWARD,
         std::string("1026: ") + kCommon + Group("QM2", "A.Q", "S3")},
        {"the inquiry's own registration is never forwarded, the others are",
         [own] {
             // The dropped registration comes first, so this also shows that no separator is left
             // in front of the first group that is forwarded.
             return Publication(
                 {{"QM1", "TARVO.R", own, "RT58", ""}, {"QM1", "A.Q", "", "S1", ""}});
         },
         "", "", nullptr, BROKER_FORWARD, std::string("1026: ") + kCommon + Group("QM1", "A.Q")},
        {"nothing but the inquiry's own registration",
         [own] {
             return Publication({{"QM1", "TARVO.R", own, "RT58", ""}});
         },
         "", "", nullptr, BROKER_NOTHING, ""},
        {"nor those of this copy's other inquiries on the broker at the same time",
         [own] {
             // The application's registration stands between two own ones, so skipping has to work
             // on either side of it and the reply still holds a single group.
             return Publication({{"QM1", "TARVO.R", kOtherOwnHex, "RT58", ""},
                                 {"QM1", "A.Q", "", "S1", ""},
                                 {"QM1", "TARVO.R", own, "RT58", ""}});
         },
         "", "", nullptr, BROKER_FORWARD, std::string("1026: ") + kCommon + Group("QM1", "A.Q")},
        {"nothing but registrations of this copy's inquiries",
         [own] {
             return Publication({{"QM1", "TARVO.R", own, "RT58", ""},
                                 {"QM1", "TARVO.S", kOtherOwnHex, "RT58", ""}});
         },
         "", "", nullptr, BROKER_NOTHING, ""},
        {"another copy's registration is listed like an application's",
         [] {
             // The name RT58 is the one the own registrations use as well. Only the correlation id
             // tells them apart, so neither the queue name nor the subscription name may decide.
             return Publication({{"QM1", "TARVO.P", kPeerHex, "RT58", ""}});
         },
         "", "", nullptr, BROKER_FORWARD,
         std::string("1026: ") + kCommon + Group("QM1", "TARVO.P", "RT58")},
        {"no group passes the queue filter",
         [] {
             return Publication({{"QM1", "A.Q", "", "S1", ""}});
         },
         "OTHER.Q", "", nullptr, BROKER_NOTHING, ""},
        {"a subscription name pattern",
         [] {
             return Publication({{"QM1", "A.Q", "", "SALES", ""}, {"QM1", "B.Q", "", "HR", ""}});
         },
         "", "", "S*", BROKER_FORWARD,
         std::string("1026: ") + kCommon + Group("QM1", "A.Q", "SALES")},
        {"a registration without a name passes a pattern that matches an empty name",
         [] {
             Reg r{"QM1", "A.Q", "", "", ""};
             // The parameter is missing from the publication, and it stays missing from the reply:
             // the expected summary goes from 3044 straight to 3054, with no 3052 between them.
             r.withSubName = false;
             return Publication({r});
         },
         "", "", "*", BROKER_FORWARD,
         std::string("1026: ") + kCommon + " 2015=QM1 2016=A.Q 1081 3044 3054 3056"},
        {"... and not one that needs a character",
         [] {
             Reg r{"QM1", "A.Q", "", "", ""};
             r.withSubName = false;
             return Publication({r});
         },
         "", "", "?*", BROKER_NOTHING, ""},
        {"the queue filter compares up to the first blank",
         [] {
             // The blanks after the name must not keep it from matching the filter "A.Q", and the
             // summary shows the name without them.
             return Publication({{"QM1", "A.Q   ", "", "S1", ""}});
         },
         "A.Q", "", nullptr, BROKER_FORWARD, std::string("1026: ") + kCommon + Group("QM1", "A.Q")},
        {"a publication without groups is forwarded as it is", [] { return Publication({}); }, "",
         "", nullptr, BROKER_FORWARD, std::string("1026: ") + kCommon},
        {"... and with a pattern that matches an empty name", [] { return Publication({}); }, "",
         "", "*", BROKER_FORWARD, std::string("1026: ") + kCommon},
        {"without groups no registration matches a queue filter", [] { return Publication({}); },
         "A.Q", "", nullptr, BROKER_NOTHING, ""},
        {"... nor a queue manager filter", [] { return Publication({}); }, "", "QM1", nullptr,
         BROKER_NOTHING, ""},
        {"... nor a name pattern that needs a character", [] { return Publication({}); }, "", "",
         "S*", BROKER_NOTHING, ""},
        {"a topic that is no identity metatopic keeps its text",
         [] { return Publication({}, "other/topic"); }, "", "", nullptr, BROKER_FORWARD,
         "1026: 3031=other/topic 1089"},
        {"shorter than a header", [] { return std::vector<uint8_t>(20, 0); }, "", "", nullptr,
         BROKER_MALFORMED, ""},
        {"the count names more parameters than the message holds",
         [] {
             auto bytes = Publication({{"QM1", "A.Q", "", "S1", ""}});
             JXLONG count = 99;
             // The parameter count is the last field of the 36-byte header. The publication really
             // holds nine parameters, two common and seven of the group, so a reader that trusts
             // 99 would run past the end.
             memcpy(bytes.data() + 32, &count, 4);
             return bytes;
         },
         "", "", nullptr, BROKER_MALFORMED, ""},
        {"cut in the middle of a group",
         [] {
             auto bytes = Publication({{"QM1", "A.Q", "", "S1", ""}});
             // The ten bytes come off the last structure, the user data string, so everything
             // before it is still well formed and the damage shows only at the end.
             bytes.resize(bytes.size() - 10);
             return bytes;
         },
         "", "", nullptr, BROKER_MALFORMED, ""},
        {"a string longer than its structure",
         [] {
             auto bytes = Publication({{"QM1", "A.Q", "", "S1", ""}});
             JXLONG length = 5000; // the topic's string length
             // The topic is the first structure, right behind the 36-byte header, and its string
             // length lies 16 bytes into it.
             memcpy(bytes.data() + 36 + 16, &length, 4);
             return bytes;
         },
         "", "", nullptr, BROKER_MALFORMED, ""},
        {"a structure length below its minimum",
         [] {
             auto bytes = Publication({{"QM1", "A.Q", "", "S1", ""}});
             JXLONG length = 4;
             // The structure length is the second field of the topic's structure. A value of 4
             // would not even cover the type and the length itself.
             memcpy(bytes.data() + 36 + 4, &length, 4);
             return bytes;
         },
         "", "", nullptr, BROKER_MALFORMED, ""},
    };
    for (const AdaptCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrokerFilter filter = {};
        filter.kind = 1026;
        // The prefix length must belong to the same kind and form as the topic that
        // SubscriberTopic builds, or the cut would fall in the wrong place.
        filter.prefixLength = BrokerTopicPrefixLength(1026, false);
        filter.queue = c.queue;
        filter.qmgr = c.qmgr;
        filter.subName = c.subName;
        // The filter holds only a pointer to this list, so the list has to live until the call
        // below is done.
        const std::vector<std::string> ownIds = {own, kOtherOwnHex};
        filter.own = &ownIds;
        std::vector<uint8_t> pub = c.publication();
        std::vector<char> reply;
        // A mismatch ends the whole test, so the rows after it are not run; the trace names the
        // row that failed.
        ASSERT_EQ(BrokerAdaptPublication(&filter, pub.data(), int32_t(pub.size()), &reply),
                  c.result);
        if (c.result == BROKER_FORWARD) {
            EXPECT_EQ(Summary(reply), c.reply);
        }
    }
}

// Checks that BrokerMetatopic and BrokerTopicPrefixLength agree for both kinds, with and without
// the "all" form: cutting the prefix off a built metatopic must leave the bare topic, and adapting
// a publication on it must do the same.
TEST(BrokerPublications, PrefixesOfEveryMetatopicForm) {
    const struct {
        int32_t kind;
        bool all;
    } forms[] = {{1026, false}, {1027, false}, {1026, true}, {1027, true}};
    for (const auto& f : forms) {
        char topic[256];
        ASSERT_TRUE(BrokerMetatopic(topic, sizeof topic, f.kind, "QM1", f.all, "app/news"));
        std::string text = topic;
        EXPECT_EQ(text.substr(size_t(BrokerTopicPrefixLength(f.kind, f.all))), "app/news") << text;
        BrokerFilter filter = {};
        filter.kind = f.kind;
        filter.prefixLength = BrokerTopicPrefixLength(f.kind, f.all);
        // The name pattern and the list of own ids stay null from the initialisation, so nothing
        // is filtered out.
        filter.queue = filter.qmgr = "";
        std::vector<uint8_t> pub = Publication({}, text);
        std::vector<char> reply;
        ASSERT_EQ(BrokerAdaptPublication(&filter, pub.data(), int32_t(pub.size()), &reply),
                  BROKER_FORWARD);
        // The kind becomes the command of the reply, so 1027 must come back as 1027 and not as the
        // 1026 of the table above.
        EXPECT_EQ(Summary(reply), std::to_string(f.kind) + ": 3031=app/news 1089");
    }
    char topic[256];
    // Kind 0 gives the stream support topic, the one the next test publishes its stream names on.
    ASSERT_TRUE(BrokerMetatopic(topic, sizeof topic, 0, "QM1", false, ""));
    EXPECT_EQ(std::string(topic), "JX/" + Padded("QM1") + "/StreamSupport");
    EXPECT_FALSE(BrokerMetatopic(topic, sizeof topic, 63, "QM1", false, "x"));
    // The padded queue manager name alone takes 48 characters, so 40 bytes can hold no metatopic,
    // and the call must report that instead of cutting the text.
    EXPECT_FALSE(BrokerMetatopic(topic, 40, 1026, "QM1", false, "x")) << "does not fit";
}

// The names come in two list parameters with the same id. All lists must be read, and the matches
// of both returned in the order of the message.
TEST(BrokerPublications, SupportedStreamsMatchThePattern) {
    JXCFH h = JXCFH_DEFAULT;
    h.Command = JXCMD_PUBLISH;
    JXWPcfWriter w(h);
    w.AddString(JXCACF_TOPIC, "JX/" + Padded("QM1") + "/StreamSupport");
    w.AddStringList(JXCACF_SUPPORTED_STREAM_NAME,
                    {"SYSTEM.BROKER.DEFAULT.STREAM", "SYSTEM.BROKER.ADMIN.STREAM", "APP.PRICES"},
                    48);
    w.AddStringList(JXCACF_SUPPORTED_STREAM_NAME, {"APP.NEWS"}, 48);
    std::vector<uint8_t> pub = w.Bytes();
    const struct {
        const char* pattern;
        std::vector<std::string> streams;
    } cases[] = {
        {"*",
         {"SYSTEM.BROKER.DEFAULT.STREAM", "SYSTEM.BROKER.ADMIN.STREAM", "APP.PRICES", "APP.NEWS"}},
        {"APP.*", {"APP.PRICES", "APP.NEWS"}},
        {"APP.NEW?", {"APP.NEWS"}},
        {"app.*", {}}, // case counts
    };
    // The vectors are compared as a whole, so order counts as well. A pattern that matches nothing
    // still returns 0: an empty result is no error.
    for (const auto& c : cases) {
        std::vector<std::string> streams;
        EXPECT_EQ(BrokerSupportedStreams(pub.data(), int32_t(pub.size()), c.pattern, &streams), 0);
        EXPECT_EQ(streams, c.streams) << c.pattern;
    }
    std::vector<std::string> streams;
    // The cut falls in the second list while the first one is intact. Names already found in the
    // first must not be handed out either.
    pub.resize(pub.size() - 8);
    EXPECT_NE(BrokerSupportedStreams(pub.data(), int32_t(pub.size()), "*", &streams), 0);
    EXPECT_TRUE(streams.empty()) << "a malformed list adds nothing";
}

// An attribute id maps to a single bit, or to 0 when it has none. The word comparison looks at
// each side up to its first blank and minds the case.
TEST(BrokerPublications, AttributesAndWordsCompared) {
    EXPECT_EQ(BrokerAttributeBit(JXCACF_STREAM_NAME), 0x1u);
    EXPECT_EQ(BrokerAttributeBit(JXCACF_PUBLISH_TIMESTAMP), 0x8000u);
    EXPECT_EQ(BrokerAttributeBit(JXCA_Q_MGR_NAME), 0x100u);
    EXPECT_EQ(BrokerAttributeBit(JXIA_Q_TYPE), 0u);
    // An empty first argument equals everything, which is how an unset filter lets every name
    // pass.
    EXPECT_TRUE(BrokerWordEqual("", "anything"));
    EXPECT_TRUE(BrokerWordEqual("A.Q", "A.Q  "));
    EXPECT_TRUE(BrokerWordEqual("A.Q rest", "A.Q"));
    // A common beginning is not enough: the words must also end at the same place.
    EXPECT_FALSE(BrokerWordEqual("A.Q", "A.Q2"));
    EXPECT_FALSE(BrokerWordEqual("A.Q", "a.q"));
}

} // namespace
