// Channels between queue managers: senders and servers that take the messages of their
// transmission queue in batches to the partner queue manager, the receiving end that unwraps
// and delivers them, the status records of every channel instance, and the channel events.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jxsxstate.h"
#include "jxwire.h"

// Sub-operations of a channel frame (JXWOP_CHANNEL, field JXWT_ACTION).
enum JXSXChannelOp : int32_t {
    JXSXCH_HANDSHAKE = 1, // the sender names the channel; the partner holds its other end
    JXSXCH_BATCH = 2,     // a batch of transmission-queue messages, delivered and confirmed
    JXSXCH_END = 3,       // the sender ends the channel normally
    JXSXCH_PING = 4,      // the handshake alone
};

// The running state of one channel instance.
struct JXSXChannelRun {
    std::string name;
    JXLONG type = 0;
    std::string conname;
    std::string xmitq;
    std::string partnerQm;
    JXLONG status = JXCHS_INACTIVE;
    JXLONG substate = 0;
    JXLONG msgs = 0, batches = 0, bytesSent = 0, bytesReceived = 0;
    JXLONG currentMsgs = 0, lastSeq = 0, currentSeq = 0;
    JXLONG longRetries = 0, shortRetries = 0;
    bool inDoubt = false;
    std::string startDate, startTime, lastMsgDate, lastMsgTime;
    bool inbound = false;   // the receiving end of a partner's sender
    uint64_t session = 0;   // the receiving end: the network connection it serves
    bool synthetic = false; // set by an administrator, moves no messages
    // The sender's thread and how to end it.
    std::thread thread;
    bool stopRequested = false;
    bool retryNow = false; // started again while retrying: the next attempt is now
    JXLONG stopStatus = JXCHS_STOPPED;
    JXLONG stopMode = 1;
    // The receiving end's unit of work: a connection of its own, made at the handshake and
    // used and disconnected only by the thread of the network connection it serves.
    JXSConn* conn = nullptr;
};

struct JXSXChannels {
    std::map<std::string, std::shared_ptr<JXSXChannelRun>> senders; // by channel name
    // The receiving ends, by the network connection each serves: two partners on one receiver
    // channel are two instances, each with its own unit of work.
    std::map<uint64_t, std::shared_ptr<JXSXChannelRun>> inbound;
    std::vector<std::shared_ptr<JXSXChannelRun>> synthetic; // set by chstatus
    std::map<std::string, JXAdmObject> saved;               // last record of each
    std::map<std::string, JXLONG> sequence;                 // sequence numbers
    std::map<std::string, JXLONG> committed; // receiving end: the last batch it committed
    // Senders' batches sent and not known to be committed when the sender ended: their last
    // sequence number and message ids, settled with the partner when the channel starts.
    struct Doubt {
        JXLONG seq = 0;
        std::vector<std::string> msgIds;
    };
    std::map<std::string, Doubt> doubts;
    std::set<std::string> stopped;     // stopped by command: not triggered again
    std::vector<std::thread> finished; // sender threads that ended, to be joined
};

// Status records for an inquiry (lock held).
void JXSXChannelStatus(JXSEngineState& s, const JXAdmCall& call, std::vector<JXAdmObject>* out);
// Start, stop, ping, reset and resolve of channels, and the cluster commands (lock held; the
// lock may be released while waiting for a partner).
JXLONG JXSXChannelAct(JXSEngineState& s, JXSLock& lock, const JXAdmCall& call,
                      const std::string& name, std::vector<JXAdmObject>* out);
// True while a channel runs (lock held).
bool JXSXChannelActive(JXSEngineState& s, const std::string& name);
// A transmission queue was triggered for a channel (lock held).
void JXSXChannelTriggered(JXSEngineState& s, const std::string& name);
// Sets status records without moving messages, and raises the matching channel events
// (lock held): jxqmctl chstatus.
JXLONG JXSXSetChannelStatus(JXSEngineState& s, const std::string& name, JXLONG status,
                            const std::string& conname, int instances, bool saved);
// Ends every channel of the queue manager (lock not held).
void JXSXStopChannels(JXSEngineState& s);
// Reads the channels' sequence numbers and batches in doubt, and starts the channels that were
// running when the queue manager stopped (lock held).
void JXSXRestartChannels(JXSEngineState& s);

// channels.seq: one line a channel, "S name seq" (a sender's last sequence number), "R name
// committed" (a receiving end's last committed batch) or "D name seq msgid..." (a batch in
// doubt). Names are written with every byte outside the name characters (and '%') as %XX.
std::string JXSXFormatSequences(const JXSXChannels& ch);
// Reads the lines of channels.seq into ch; lines that cannot be read are skipped.
void JXSXParseSequences(const std::string& text, JXSXChannels* ch);

// Connects to the queue manager at a connection name "host(port)" and introduces this one
// (lock not held). 0 with the socket, or a reason (HOST_NOT_AVAILABLE ...).
JXLONG JXSXConnectPeer(const std::string& conname, const std::string& applName,
                       const std::string& qm, int connectMs, JXWSock* sock);
// Sends one frame and reads its reply's completion code and reason; 0 with the reply, or a
// reason (CONNECTION_BROKEN when the link failed).
JXLONG JXSXAsk(JXWSock sock, JXWBuilder& request, std::vector<uint8_t>* reply, int waitMs);
// True when a partner's credentials would let it connect (lock held): always while the queue
// manager does not ask for credentials.
bool JXSXPartnerAllowed(JXSEngineState& s, const JXWReader& request, const std::string& channel,
                        const std::string& peer);
