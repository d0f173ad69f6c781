// The broker's identity and stream publications read for an inquiry: checked structure by
// structure, adapted to the inquiry's names and filters, and cut into registration groups.
#include "brokerpub.h"

#include <cstdio>
#include <cstring>

#include "jxconst.h"
#include "ownids.h"
#include "pcfmsg.h"
#include "textutil.h"

namespace {

// Turns received broker publications into replies for an inquiry, and builds the metatopic strings
// that go with them. Both functions that read a publication first run BrokerxRead, which checks
// the whole message and leaves a list of pointers into it, so the caller's buffer must stay in
// place until they return. The adaptation then splits that list into common structures and
// registration groups, tests each group against the filter and copies the accepted ones under the
// inquiry's ids. Nothing is kept between calls; the tables are constant.
struct BrokerxAttributeRow {
    int32_t attribute;
    uint32_t bit;
};
// BrokerAttributeBit stops at the row whose bit is 0, so the end row must stay last and no real
// row may have bit 0.
const BrokerxAttributeRow BrokerxAttributes[] = {
    {JXCACF_STREAM_NAME, 0x1},
    {JXCACF_TOPIC, 0x2},
    {JXCACF_SUBSCRIPTION_NAME, 0x4},
    {JXCACF_SUBSCRIPTION_IDENTITY, 0x8},
    {JXIACF_BROKER_COUNT, 0x10},
    {JXIACF_APPL_COUNT, 0x20},
    {JXIACF_ANONYMOUS_COUNT, 0x40},
    {JXCA_Q_NAME, 0x80},
    {JXCA_Q_MGR_NAME, 0x100},
    {JXCACF_REG_CORREL_ID, 0x200},
    {JXCACF_REG_USER_ID, 0x400},
    {JXIACF_REGISTRATION_OPTIONS, 0x800},
    {JXCACF_REG_TIME, 0x1000},
    {JXCACF_SUBSCRIPTION_USER_DATA, 0x2000},
    {JXIACF_PUBLICATION_OPTIONS, 0x4000},
    {JXCACF_PUBLISH_TIMESTAMP, 0x8000},
    {0, 0},
};
static_assert(sizeof(BrokerxAttributes) / sizeof(BrokerxAttributes[0]) == 17,
              "sixteen attributes and the end row");

// One checked parameter structure of a publication.
struct BrokerxParm {
    const char* at;
    PCFParmInfo info;
};

// Every structure the header counts, each checked within the message. 0 or a reason.
int32_t BrokerxRead(const void* message, int32_t length, PCFHeader* header,
                    std::vector<BrokerxParm>* parms) {
    if (!message || length < PCF_HEADER_LENGTH) return JXRCCF_CFH_LENGTH_ERROR;
    memcpy(header, message, sizeof(*header));
    if (header->StrucLength != PCF_HEADER_LENGTH || header->ParameterCount < 0)
        return JXRCCF_CFH_LENGTH_ERROR;
    const char* bytes = static_cast<const char*>(message);
    int32_t position = PCF_HEADER_LENGTH;
    for (int32_t i = 0; i < header->ParameterCount; i++) {
        BrokerxParm parm;
        parm.at = bytes + position;
        // The check gets the bytes that are left, not the whole length, because the structure
        // starts at position. Position moves only by a strucLength that passed. On failure parms
        // keeps what was read so far, and both callers drop it.
        int32_t rc = PCFMsgCheckParm(parm.at, length - position, &parm.info);
        if (rc) return rc;
        parms->push_back(parm);
        position += parm.info.strucLength;
    }
    return 0;
}

// A string value as a text, trailing blanks and NULs cut.
std::string BrokerxText(const BrokerxParm& parm) {
    if (parm.info.type != JXCFT_STRING) return std::string();
    std::string text(parm.at + parm.info.valueOffset, static_cast<size_t>(parm.info.valueLength));
    // The explicit length 2 puts the NUL into the set; the bare literal would end before it and
    // only blanks would be cut.
    size_t end = text.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool BrokerxMatches(const char* pattern, const std::string& text) {
    return UtilMatchWild(text.data(), static_cast<int>(text.size()), pattern,
                         static_cast<int>(strlen(pattern))) != 0;
}

void BrokerxAppend(std::vector<char>* out, const void* bytes, size_t length) {
    const char* p = static_cast<const char*>(bytes);
    out->insert(out->end(), p, p + length);
}

// A structure as it goes into the reply: with the inquiry's parameter id, and a topic without
// its metatopic prefix.
std::vector<char> BrokerxAdapted(const BrokerxParm& parm, int32_t prefixLength) {
    std::vector<char> out(parm.at, parm.at + parm.info.strucLength);
    static const struct {
        int32_t from, to;
    } renames[] = {{JXCACF_REG_Q_MGR_NAME, JXCA_Q_MGR_NAME},
                   {JXCACF_REG_Q_NAME, JXCA_Q_NAME},
                   {JXIACF_REG_REG_OPTIONS, JXIACF_REGISTRATION_OPTIONS},
                   {JXCACF_REG_SUB_NAME, JXCACF_SUBSCRIPTION_NAME},
                   {JXCACF_REG_SUB_USER_DATA, JXCACF_SUBSCRIPTION_USER_DATA}};
    // The parameter id lies at offset 8, after type and structure length. Only the id changes, so
    // the copy keeps its size.
    for (const auto& r : renames)
        if (parm.info.parameterId == r.from) memcpy(out.data() + 8, &r.to, 4);
    // "JX/S" fits both the "JX/S/" and the "JX/SA/" form. The strict length comparison leaves at
    // least one character of topic; any other topic is copied whole.
    if (parm.info.parameterId == JXCACF_TOPIC && parm.info.type == JXCFT_STRING &&
        parm.info.valueLength > prefixLength && prefixLength > 0 &&
        memcmp(parm.at + parm.info.valueOffset, "JX/S", 4) == 0) {
        int32_t n = parm.info.valueLength - prefixLength;
        // The structure is padded to a multiple of four while the string length keeps the true
        // count: prefix 77 and a value of 86 bytes give n = 9 and struc = 20 + 12 = 32. The
        // vector's NUL fill supplies the three padding bytes.
        int32_t struc = 20 + ((n + 3) & ~3);
        std::vector<char> topic(static_cast<size_t>(struc), '\0');
        memcpy(topic.data(), parm.at, 16); // type, length, id, coded character set
        memcpy(topic.data() + 4, &struc, 4);
        memcpy(topic.data() + 16, &n, 4);
        memcpy(topic.data() + 20, parm.at + parm.info.valueOffset + prefixLength,
               static_cast<size_t>(n));
        return topic;
    }
    return out;
}

// One registration group of a publication and whether the inquiry takes it.
struct BrokerxGroup {
    // Half-open range: end is the index after the group's last structure.
    size_t first, end; // parameter indexes
    std::string qmName, queue, subName, subIdentity, correlHex;
    bool hasSubName = false, hasSubIdentity = false;
};

// A group has to pass every test. The queue and qmgr filters must not be null, since their first
// character is read; the two patterns and own may be.
bool BrokerxTaken(const BrokerFilter* filter, const BrokerxGroup& group) {
    // Only the first 48 digits count. An id shorter than that on either side matches nothing,
    // which keeps memcmp within both strings.
    if (filter->own && group.correlHex.size() >= 48)
        for (const std::string& own : *filter->own)
            if (own.size() >= 48 && memcmp(group.correlHex.data(), own.data(), 48) == 0)
                return false; // a registration of this copy's
    if (filter->queue[0] && !BrokerWordEqual(filter->queue, group.queue.c_str())) return false;
    if (filter->qmgr[0] && !BrokerWordEqual(filter->qmgr, group.qmName.c_str())) return false;
    // A group without the value passes a pattern only when the pattern matches an empty text.
    if (filter->subName && !BrokerxMatches(filter->subName, group.subName)) return false;
    if (filter->subIdentity && !BrokerxMatches(filter->subIdentity, group.subIdentity))
        return false;
    return true;
}

} // namespace

uint32_t BrokerAttributeBit(int32_t attribute) {
    for (const BrokerxAttributeRow* row = BrokerxAttributes; row->bit; row++)
        if (row->attribute == attribute) return row->bit;
    return 0;
}

// The format %-48.48s both pads and cuts the queue manager name, so the text before the topic has
// a fixed length, and BrokerTopicPrefixLength relies on that.
bool BrokerMetatopic(char* out, size_t size, int32_t kind, const char* qmName, bool all,
                     const char* topic) {
    int n;
    if (kind == 0)
        n = snprintf(out, size, "JX/%-48.48s/StreamSupport", qmName);
    else if (kind == MYCMD_INQUIRE_SUBSCRIBERS)
        n = snprintf(out, size,
                     all ? "JX/SA/%-48.48s/Subscribers/AllIdentities/%s"
                         : "JX/S/%-48.48s/Subscribers/Identities/%s",
                     qmName, topic);
    else if (kind == MYCMD_INQUIRE_PUBLISHERS)
        n = snprintf(out, size,
                     all ? "JX/SA/%-48.48s/Publishers/AllIdentities/%s"
                         : "JX/S/%-48.48s/Publishers/Identities/%s",
                     qmName, topic);
    else
        return false;
    // snprintf returns the length the whole text needs, so a result of size or more means that out
    // holds a cut text.
    return n > 0 && static_cast<size_t>(n) < size;
}

int32_t BrokerTopicPrefixLength(int32_t kind, bool all) {
    // Counted from the formats in BrokerMetatopic: 5 for "JX/S/", 48 for the name and 24 for
    // "/Subscribers/Identities/" make 77; "Publishers" is one letter shorter. The all form adds
    // "A" and "All", 4 more. Formats and numbers must change together.
    int32_t length = kind == MYCMD_INQUIRE_SUBSCRIBERS ? 77 : 76;
    return all ? length + 4 : length;
}

bool BrokerWordEqual(const char* filter, const char* value) {
    if (!filter[0]) return true;
    size_t a = strcspn(filter, " "), b = strcspn(value, " ");
    // Comparing the lengths first keeps memcmp within both words: "Q1  " equals "Q1", but not
    // "Q10".
    return a == b && memcmp(filter, value, a) == 0;
}

int32_t BrokerSupportedStreams(const void* publication, int32_t length, const char* pattern,
                               std::vector<std::string>* streams) {
    PCFHeader header;
    std::vector<BrokerxParm> parms;
    if (int32_t rc = BrokerxRead(publication, length, &header, &parms)) return rc;
    for (const BrokerxParm& parm : parms) {
        if (parm.info.parameterId != JXCACF_SUPPORTED_STREAM_NAME ||
            parm.info.type != JXCFT_STRING_LIST || parm.info.count <= 0)
            continue;
        // The entries have equal width: 144 bytes with a count of 3 give 48 each. The step stays
        // the full width even when only the first 48 bytes of a wider entry are taken.
        int32_t each = parm.info.valueLength / parm.info.count;
        for (int32_t i = 0; i < parm.info.count; i++) {
            std::string item(parm.at + parm.info.valueOffset + i * each,
                             static_cast<size_t>(each < 48 ? each : 48));
            size_t end = item.find_last_not_of(std::string(" \0", 2));
            item = end == std::string::npos ? std::string() : item.substr(0, end + 1);
            if (!item.empty() && BrokerxMatches(pattern, item)) streams->push_back(item);
        }
    }
    return 0;
}

BrokerAdaptResult BrokerAdaptPublication(const BrokerFilter* filter, const void* publication,
                                         int32_t length, std::vector<char>* reply) {
    PCFHeader header;
    std::vector<BrokerxParm> parms;
    if (BrokerxRead(publication, length, &header, &parms)) return BROKER_MALFORMED;

    // Without any group all structures are common; the first group found lowers this to its own
    // index.
    size_t common = parms.size();
    std::vector<BrokerxGroup> groups;
    for (size_t i = 0; i < parms.size(); i++) {
        const BrokerxParm& parm = parms[i];
        int32_t id = parm.info.parameterId;
        // This id opens a group. Found at indexes 2 and 6 of 10 structures, it makes common 2 and
        // the groups 2 to 5 and 6 to 9. A group's end is first the end of the list and is pulled
        // back when the next one opens.
        if (id == JXCACF_REG_Q_MGR_NAME) {
            if (groups.empty()) common = i;
            if (!groups.empty()) groups.back().end = i;
            BrokerxGroup group;
            group.first = i;
            group.end = parms.size();
            group.qmName = BrokerxText(parm);
            groups.push_back(group);
            continue;
        }
        if (groups.empty()) continue;
        BrokerxGroup& group = groups.back();
        if (id == JXCACF_REG_Q_NAME) group.queue = BrokerxText(parm);
        if (id == JXCACF_REG_CORREL_ID) group.correlHex = BrokerxText(parm);
        if (id == JXCACF_REG_SUB_NAME) {
            group.subName = BrokerxText(parm);
            group.hasSubName = true;
        }
        if (id == JXCACF_SUBSCRIPTION_IDENTITY) {
            group.subIdentity = BrokerxText(parm);
            group.hasSubIdentity = true;
        }
    }

    // Without registrations nothing matches a queue or queue manager filter, and a name or
    // identity pattern is matched against an empty text.
    if (groups.empty() && !BrokerxTaken(filter, BrokerxGroup())) return BROKER_NOTHING;

    // Adapted once, because the same bytes are repeated before each group taken.
    std::vector<char> commonPart;
    for (size_t i = 0; i < common; i++) {
        std::vector<char> adapted = BrokerxAdapted(parms[i], filter->prefixLength);
        BrokerxAppend(&commonPart, adapted.data(), adapted.size());
    }
    header.Command = filter->kind;
    reply->clear();
    // Holds the place; ParameterCount is still the publication's and is replaced at the end.
    BrokerxAppend(reply, &header, sizeof(header));
    int32_t count = 0;
    if (groups.empty()) {
        BrokerxAppend(reply, commonPart.data(), commonPart.size());
        count = static_cast<int32_t>(common);
    }
    for (const BrokerxGroup& group : groups) {
        if (!BrokerxTaken(filter, group)) continue;
        // A group taken adds at least its opening structure, so a count above 0 means that one is
        // already written. With 2 common structures and two groups of 4, the count is 2 + 4, then
        // 1 + 2 + 4 more, 13 in all.
        if (count > 0) {
            const int32_t separator[4] = {JXCFT_INTEGER, 16, BROKER_GROUP_SEPARATOR, 0};
            BrokerxAppend(reply, separator, sizeof(separator));
            count++;
        }
        BrokerxAppend(reply, commonPart.data(), commonPart.size());
        count += static_cast<int32_t>(common);
        for (size_t i = group.first; i < group.end; i++) {
            std::vector<char> adapted = BrokerxAdapted(parms[i], filter->prefixLength);
            BrokerxAppend(reply, adapted.data(), adapted.size());
            count++;
        }
    }
    // Every group was refused. The reply then holds only the provisional header, so callers may
    // use it only with BROKER_FORWARD.
    if (!groups.empty() && count == 0) return BROKER_NOTHING;
    header.ParameterCount = count;
    // Overwrites the first header now that the count is known. The appends may have moved the
    // vector's storage, so its address is taken here and not earlier.
    memcpy(reply->data(), &header, sizeof(header));
    return BROKER_FORWARD;
}
