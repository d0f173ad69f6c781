// Event messages of the queue manager.
#include "jxadmevent.h"

// The event types: the queue manager events (switches 47 to 52, 74), the performance events
// (53, with the queue's 42, 43, 44 and 46), the channel events (73, 56, 75) and the
// configuration events (51).
const JXAdmEventType JXAdmEventTypes[] = {
    {2001, JXADM_EQ_QMGR, 49, 0, true},     {2016, JXADM_EQ_QMGR, 48, 0, true},
    {2051, JXADM_EQ_QMGR, 48, 0, true},     {2035, JXADM_EQ_QMGR, 47, 0, true},
    {2057, JXADM_EQ_QMGR, 49, 0, true},     {2082, JXADM_EQ_QMGR, 49, 0, true},
    {2085, JXADM_EQ_QMGR, 49, 0, true},     {2087, JXADM_EQ_QMGR, 50, 0, true},
    {2091, JXADM_EQ_QMGR, 50, 0, true},     {2092, JXADM_EQ_QMGR, 50, 0, true},
    {2184, JXADM_EQ_QMGR, 50, 0, true},     {2196, JXADM_EQ_QMGR, 50, 0, true},
    {2197, JXADM_EQ_QMGR, 50, 0, true},     {2198, JXADM_EQ_QMGR, 50, 0, true},
    {2199, JXADM_EQ_QMGR, 50, 0, true},     {2222, JXADM_EQ_QMGR, 52, 0, true},
    {2223, JXADM_EQ_QMGR, 52, 0, true},     {2125, JXADM_EQ_QMGR, 74, 0, false},
    {2126, JXADM_EQ_QMGR, 74, 0, false},    {2053, JXADM_EQ_PERFM, 53, 42, true},
    {2224, JXADM_EQ_PERFM, 53, 43, true},   {2225, JXADM_EQ_PERFM, 53, 44, true},
    {2226, JXADM_EQ_PERFM, 53, 46, true},   {2227, JXADM_EQ_PERFM, 53, 46, true},
    {2282, JXADM_EQ_CHANNEL, 73, 0, true},  {2283, JXADM_EQ_CHANNEL, 73, 0, true},
    {2279, JXADM_EQ_CHANNEL, 73, 0, true},  {2295, JXADM_EQ_CHANNEL, 73, 0, true},
    {2296, JXADM_EQ_CHANNEL, 73, 0, true},  {2233, JXADM_EQ_CHANNEL, 56, 0, true},
    {2234, JXADM_EQ_CHANNEL, 56, 0, true},  {2284, JXADM_EQ_CHANNEL, 73, 0, false},
    {2371, JXADM_EQ_CHANNEL, 75, 0, false}, {2367, JXADM_EQ_CONFIG, 51, 0, true},
    {2368, JXADM_EQ_CONFIG, 51, 0, true},   {2369, JXADM_EQ_CONFIG, 51, 0, true},
    {2370, JXADM_EQ_CONFIG, 51, 0, true},   {0, 0, 0, 0, false},
};

const JXAdmEventType* JXAdmFindEventType(JXLONG reason) {
    // The walk stops at the closing row of reason 0 before comparing it. A search for reason 0
    // therefore gives null, and a row added after the closing one would not be found.
    for (const JXAdmEventType* t = JXAdmEventTypes; t->reason; ++t)
        if (t->reason == reason) return t;
    return nullptr;
}

const char* JXAdmEventQueueName(int queue) {
    switch (queue) {
    case JXADM_EQ_QMGR:
        return JXSN_QMGR_EVENT_QUEUE;
    case JXADM_EQ_PERFM:
        return JXSN_PERFM_EVENT_QUEUE;
    case JXADM_EQ_CHANNEL:
        return JXSN_CHANNEL_EVENT_QUEUE;
    // A number outside the enum also ends here, so a wrong queue number shows up as the
    // configuration queue and not as an error.
    default:
        return JXSN_CONFIG_EVENT_QUEUE;
    }
}

JXLONG JXAdmEventCommand(int queue) {
    // Keep this in step with JXAdmEventQueueName: both take the same enum and both give unlisted
    // numbers the configuration answer, so a new queue needs a case in each.
    switch (queue) {
    case JXADM_EQ_QMGR:
        return JXCMD_Q_MGR_EVENT;
    case JXADM_EQ_PERFM:
        return JXCMD_PERFM_EVENT;
    case JXADM_EQ_CHANNEL:
        return JXCMD_CHANNEL_EVENT;
    default:
        return JXCMD_CONFIG_EVENT;
    }
}

namespace {

JXWPcfParm JXAdmParmOf(JXLONG type, JXLONG id, JXLONG value, const std::string& text) {
    JXWPcfParm p;
    p.type = type;
    p.parameter = id;
    p.value = value;
    p.text = text;
    return p;
}

} // namespace

void JXAdmEvent::Int(JXLONG id, JXLONG value) {
    // Parameters are appended in call order and JXAdmEventMessage writes them in that order, so
    // the order of these calls is the order in the message.
    parms.push_back(JXAdmParmOf(JXCFT_INTEGER, id, value, ""));
}

void JXAdmEvent::Str(JXLONG id, const std::string& value) {
    parms.push_back(JXAdmParmOf(JXCFT_STRING, id, 0, value));
}

void JXAdmEvent::Bytes(JXLONG id, const std::string& value) {
    parms.push_back(JXAdmParmOf(JXCFT_BYTE_STRING, id, 0, value));
}

void JXAdmEvent::Appl(const JXAdmOrigin& origin) {
    Int(JXIACF_EVENT_APPL_TYPE, origin.applType);
    Str(JXCACF_EVENT_APPL_NAME, origin.applName);
}

std::vector<uint8_t> JXAdmEventMessage(const JXAdmEvent& event) {
    const JXAdmEventType* type = JXAdmFindEventType(event.reason);
    // A reason that is not in the table still gives a message, built as a queue manager event. For
    // 2053 the row says JXADM_EQ_PERFM, so the command becomes JXCMD_PERFM_EVENT.
    int queue = type ? type->queue : JXADM_EQ_QMGR;
    JXCFH h = JXCFH_DEFAULT;
    h.Type = JXCFT_EVENT;
    h.Command = JXAdmEventCommand(queue);
    h.CompCode = queue == JXADM_EQ_CONFIG ? JXCC_OK : JXCC_WARNING;
    h.Reason = event.reason;
    JXWPcfWriter w(h);
    w.AddString(JXCA_Q_MGR_NAME, event.qmName);
    // Int, Str and Bytes make the single-valued types; lists come in when JXAdmConfigEvent copies
    // parsed parameters into parms. A parameter of any other type is left out without an error.
    for (const JXWPcfParm& p : event.parms) {
        switch (p.type) {
        case JXCFT_INTEGER:
            w.AddInt(p.parameter, p.value);
            break;
        case JXCFT_STRING:
            w.AddString(p.parameter, p.text);
            break;
        case JXCFT_INTEGER_LIST:
            w.AddIntList(p.parameter, p.values);
            break;
        case JXCFT_STRING_LIST:
            w.AddStringList(p.parameter, p.strings);
            break;
        case JXCFT_BYTE_STRING:
            w.AddBytes(p.parameter, p.text.data(), p.text.size());
            break;
        default:
            break;
        }
    }
    return w.Bytes();
}

JXAdmEvent JXAdmConfigEvent(JXLONG reason, const std::string& qmName, int kind,
                            const JXAdmObject& obj, const JXAdmOrigin& origin) {
    JXAdmEvent e;
    e.reason = reason;
    e.qmName = qmName;
    const JXTabKindDef* def = JXTabFindKind(kind);
    // A kind that JXAdmObjectType does not list gets type 0 here, and the parameter is written all
    // the same.
    e.Int(JXIACF_OBJECT_TYPE, JXAdmObjectType(kind));
    e.Str(def->keyParm, JXWText(obj.name));
    e.Str(JXCACF_EVENT_USER_ID, origin.user);
    e.Int(JXIACF_EVENT_ORIGIN, origin.origin);
    e.Str(JXCACF_EVENT_Q_MGR, qmName);
    e.Str(JXCACF_EVENT_APPL_IDENTITY, "");
    e.Str(JXCACF_EVENT_APPL_NAME, origin.applName);
    e.Str(JXCACF_EVENT_APPL_ORIGIN, "");
    e.Int(JXIACF_EVENT_APPL_TYPE, origin.applType);
    e.Bytes(7001, std::string(32, '\0'));
    // Then the object's attributes, as an inquiry answers them.
    JXWPcfWriter w(JXAdmReplyHeader(0));
    // The object is written to a scratch message and parsed back, so the event carries its
    // attributes just as JXAdmWriteObject gives them: in answer order, text padded to its
    // catalogue length, secret text blanked and ignored attributes left out. The scratch header
    // with command 0 goes no further, since only the parameters are copied.
    JXAdmWriteObject(&w, kind, obj, nullptr);
    JXWPcfMessage attrs;
    size_t at = 0;
    const std::vector<uint8_t>& bytes = w.Bytes();
    // If the scratch message cannot be parsed, the event keeps its origin part but has no
    // attributes. The key parameter is skipped because it was added above, next to the object
    // type; copying it would put it in the message twice.
    if (JXWPcfParse(bytes.data(), bytes.size(), &attrs, &at) == 0)
        for (const JXWPcfParm& p : attrs.parms)
            if (p.parameter != def->keyParm) e.parms.push_back(p);
    return e;
}
