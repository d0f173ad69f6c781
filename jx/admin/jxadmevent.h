// Event messages: which queue each event goes to, under which switch, with which header, and
// the parameters of the events the queue manager raises by itself.
#pragma once

#include <string>
#include <vector>

#include "jxadm.h"

enum JXAdmEventQueue : int { JXADM_EQ_QMGR, JXADM_EQ_PERFM, JXADM_EQ_CHANNEL, JXADM_EQ_CONFIG };

// One event type: its reason, its queue, the queue manager switch it needs (a parameter id)
// and, for queue events, the queue's own switch (0: none).
struct JXAdmEventType {
    JXLONG reason;
    int queue;
    JXLONG qmSwitch;
    JXLONG queueSwitch;
    bool automatic; // raised by the queue manager itself (else only on demand)
};

// The row of an event reason, or null when no such event exists.
const JXAdmEventType* JXAdmFindEventType(JXLONG reason);
// The rows of every event type, ending in a row of reason 0.
extern const JXAdmEventType JXAdmEventTypes[];
// The name of an event queue (SYSTEM.ADMIN.QMGR.EVENT ...).
const char* JXAdmEventQueueName(int queue);
// The header command of an event queue's messages (44, 45, 46 or 43).
JXLONG JXAdmEventCommand(int queue);

// An event: its reason, the producing queue manager and the parameters after 2015.
struct JXAdmEvent {
    JXLONG reason = 0;
    std::string qmName;
    std::vector<JXWPcfParm> parms;

    void Int(JXLONG id, JXLONG value);
    void Str(JXLONG id, const std::string& value);
    void Bytes(JXLONG id, const std::string& value);
    // The application that caused the event: 1010 and 3050.
    void Appl(const JXAdmOrigin& origin);
};

// The message data of an event: the header (type 7, the queue's command, sequence 1, last,
// completion code 1, or 0 for configuration events, reason = the event type), 2015 first.
std::vector<uint8_t> JXAdmEventMessage(const JXAdmEvent& event);

// A configuration event about an object (2367 create, 2368 change, 2369 delete, 2370
// refresh): the object type and name, the origin, then all of the object's attributes.
JXAdmEvent JXAdmConfigEvent(JXLONG reason, const std::string& qmName, int kind,
                            const JXAdmObject& obj, const JXAdmOrigin& origin);
