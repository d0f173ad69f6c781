// The fixture of the event reader's tests against a stand-in queue manager: its event, dead-
// letter and requeue queues, a location of the program's own for it, the test's own connection
// that puts events and reads queues, and the readers stopped again at the end.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eventtest.h"
#include "jxtwin.h"
#include "qaccess.h"

constexpr DWORD READER_BUDGET_MS = 30000;

// One message read off a queue: its descriptor and data.
struct QueueMessage {
    JXMD md;
    std::string data;
};

class ReaderFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the queue manager QMEV with the switches, its queues defined.
    void StartQueueManager(const std::string& switches = "");
    void Script(const std::vector<std::string>& lines);
    // Puts a message to a queue of QMEV on the test's own connection (in the character set
    // given, 0 the queue manager's, and at the priority given, -1 the queue's).
    void Put(const std::vector<uint8_t>& data, const char* format = "JXEVENT ",
             const char* queue = "EVQ", JXLONG ccsid = 0, JXLONG priority = -1);
    // Every message of a queue, taken off it.
    std::vector<QueueMessage> Drain(const char* queue);
    long Depth(const char* queue);
    JXLONG Inhibited(const char* queue);
    void SetInhibited(const char* queue, JXLONG value);
    // The units of work left open on the queue manager (every connection's).
    int Uncommitted();
    EventQueue* Queue(const char* name = "EVQ") { return FindEventQueue(location_, name); }
    // Starts a reader on a queue QMEV does not have (its default definition made first): it
    // fails to open it, and retries.
    EventQueue* StartOnMissingQueue();
    // Starts the queue's reader and waits until it runs.
    void StartReader(const char* name = "EVQ");
    bool WaitState(EventQueue* queue, LONG state, DWORD ms = READER_BUDGET_MS);
    // The dead-letter reasons of the messages on the dead-letter queue, taken off it.
    std::vector<JXLONG> DeadLetterReasons();
    EventDef* DefinitionAt(EventQueue* queue, int index);

    JxtWinQmgr qm_;
    JxtLibrary lib_;
    JXHCONN hconn_ = -1;
    OpenHandleCache* cache_ = nullptr;
    Location* location_ = nullptr;
    int32_t savedRetry_ = 0;
};
