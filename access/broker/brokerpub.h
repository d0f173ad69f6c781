// The broker's publications as the inquiries of its subscribers and publishers read them: the
// attributes an inquiry may ask for, the metatopics, the list of supported streams, and the
// adaptation of an identity publication into the reply the requester receives. Pure logic over
// received bytes: every structure is checked before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The attribute lists of the inquiries (publishers, subscribers) and the integer parameter that
// separates the registration groups of one reply.
constexpr int32_t BROKER_PUBLISHER_ATTRS = 10002;
constexpr int32_t BROKER_SUBSCRIBER_ATTRS = 10003;
constexpr int32_t BROKER_GROUP_SEPARATOR = 301162;

// The parameters an inquiry carried (BrokerInquiry::present).
enum BrokerPresentBits : uint32_t {
    BROKER_HAS_STREAM = 0x1,
    BROKER_HAS_TOPIC = 0x2,
    BROKER_HAS_SUB_NAME = 0x4,
    BROKER_HAS_SUB_IDENTITY = 0x8,
    BROKER_HAS_QUEUE = 0x80,
    BROKER_HAS_QMGR = 0x100,
};

// The bit of an attribute an inquiry's attribute list may name, or 0 for one it may not.
uint32_t BrokerAttributeBit(int32_t attribute);

// The metatopics, for a queue manager name padded to 48 characters: kind 0 the supported
// streams, 1026 the subscribers' and 1027 the publishers' identities of topic (in the All
// Identities form when all is set). Returns false for another kind or a text that does not fit.
bool BrokerMetatopic(char* out, size_t size, int32_t kind, const char* qmName, bool all,
                     const char* topic);
// The length of the identity metatopic's prefix that the reply's topic loses.
int32_t BrokerTopicPrefixLength(int32_t kind, bool all);

// The items of the supported-stream lists of a publication (length bytes) that match the
// pattern ('*' any run, '?' one character, case counts), each cut of its trailing blanks.
// Returns 0, or a reason when the publication is malformed (nothing is added then).
int32_t BrokerSupportedStreams(const void* publication, int32_t length, const char* pattern,
                               std::vector<std::string>* streams);

// What an inquiry wants of the identity publications.
struct BrokerFilter {
    int32_t kind;            // 1026 or 1027: the command of the reply
    int32_t prefixLength;    // of the metatopic, cut from the topic (BrokerTopicPrefixLength)
    const char* queue;       // queue name filter, "" for none
    const char* qmgr;        // queue manager name filter, "" for none
    const char* subName;     // subscription name pattern, or null
    const char* subIdentity; // subscription identity pattern, or null
    // The 48 digits of every registration of this copy's: the inquiry's own on this stream,
    // those of its other inquiries, and those whose deregistration is still on its way (null:
    // none). Another copy's registrations are listed like an application's.
    const std::vector<std::string>* own;
};

enum BrokerAdaptResult : int32_t {
    BROKER_FORWARD = 0,   // *reply holds the reply to send
    BROKER_NOTHING = 1,   // no registration of the publication is wanted
    BROKER_MALFORMED = 2, // the publication cannot be read
};

// Adapts one identity publication: the registration ids take the inquiry's names (3042 2015,
// 3043 2016, 1091 1081, 3053 3052, 3057 3056), the topic loses its metatopic prefix, and each
// registration group (from one 2015 to the next) is taken when it is no registration of this
// copy's and passes the filters. The reply holds the header (command = filter's kind),
// the common part and the first group taken, then for each further group the separator and the
// common part again. A publication without groups is forwarded as it is adapted, unless the
// inquiry filters on a queue or queue manager or holds a pattern an empty text does not match.
BrokerAdaptResult BrokerAdaptPublication(const BrokerFilter* filter, const void* publication,
                                         int32_t length, std::vector<char>* reply);

// Equal up to the first blank (or the end) of each; an empty filter equals everything.
bool BrokerWordEqual(const char* filter, const char* value);
