// A recording fake of the middleware for the tests of the road of a request: one queue manager
// in the test process behind a JXApiTable, with queues, model queues, handles, waiting gets,
// get-inhibit, exclusive input, a dead-letter queue, scripted failures and an optional
// command server that answers puts to the command queue. Every call is logged.
#pragma once

#include "jxapi.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct FakeMessage {
    JXMD md;
    std::string data;
    bool failConversion = false; // the get answers 2110 with the data unconverted
};

struct FakeQueue {
    std::string name;
    bool model = false;
    bool dynamic = false; // created from a model; deleted with its creator's handle
    JXHCONN creator = -1;
    JXLONG inhibitGet = 0; // JXQA_GET_ALLOWED / JXQA_GET_INHIBITED
    JXHOBJ exclusive = -1; // the handle holding it for exclusive input
    int inputCount = 0;
    bool deleted = false;
    std::deque<FakeMessage> messages;
};

struct FakeHandle {
    JXHCONN hconn;
    std::string queue; // "" for the queue manager object
    JXLONG options;
};

class FakeQmgr {
  public:
    // The table whose entries reach this fake (one fake per process).
    static JXApiTable Table;
    static FakeQmgr& Get();

    // Clears every queue, handle, switch and the log; defines the predefined queues.
    void Reset();
    void DefineQueue(const std::string& name, bool model = false);

    // Every call as "OPEN(name,0xoptions)" (",sel=text" after the options for an open with a
    // selection string), "CLOSE(name)", "PUT(name)", "GET(name)",
    // "INQ(name,selector)", "SET(name,9=value)", "CONN(qm)", "CONNX(qm,v5)", "DISC", ...
    std::vector<std::string> Log();
    int Count(const std::string& prefix);
    void ClearLog();

    // What the tests read and arrange, under Lock().
    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex_); }
    FakeQueue* Find(const std::string& name); // caller holds Lock()
    size_t Depth(const std::string& name);
    // Takes the oldest message of a queue; false when it is empty.
    bool Take(const std::string& name, FakeMessage* out);
    // Puts a message as another program would.
    void PutRaw(const std::string& name, const JXMD& md, const std::string& data,
                bool failConversion = false);
    int OpenHandles();
    // Sets a queue's get-inhibit as an administrator would; waiting gets notice.
    void SetInhibit(const std::string& name, JXLONG value);
    // The times of the gets on a queue (by clock), in order, and the wait intervals they
    // asked for.
    std::vector<DWORD> GetTimes(const std::string& name);
    std::vector<JXLONG> GetWaits(const std::string& name);
    // The descriptor and data of the last message put to a queue by the program.
    bool LastPut(const std::string& name, FakeMessage* out);
    // Breaks every connection, as a queue manager that went away: waiting gets and later
    // calls answer 2019 (handles) or 2018 (connections).
    void BreakConnections();

    // Switches and scripted failures (set before the calls they affect).
    std::string qmName = "QM1";
    std::string dlqName = "SYSTEM.DEAD.LETTER.QUEUE";
    JXLONG maxUncommitted = 5000;
    bool rejectReadAhead = false;               // opens with a read-ahead option answer 2046
    bool rejectSet = false;                     // opens with JXOO_SET answer 2046
    bool inhibitReleasesHolder = false;         // inhibiting gets makes an exclusive holder let go
    std::map<std::string, JXLONG> openFailures; // by queue name, every open
    std::map<std::string, JXLONG> putFailures;  // by queue name, every put
    int putsBeforeFailure = -1;                 // that many puts succeed, then every put
    JXLONG putFailureReason = JXRC_Q_FULL;      // fails with this reason (-1: never)
    std::string lastOpenQm;                     // the object queue manager of the last open
    std::deque<JXLONG> connectReasons;          // the next connects' reasons (0 connects)
    JXLONG connectReason = 0;                   // once connectReasons is empty
    JXLONG getReason = 0;                       // every get answers it (0 as usual)
    std::string userId = "tester";
    // Called for every put to "SYSTEM.ADMIN.COMMAND.QUEUE" with the message put; the fake's
    // lock is not held, so it may put replies (PutRaw).
    std::function<void(const FakeMessage&)> commandServer;
    // Connect options of the last JXCONNX, and the user id and password its security
    // parameters carried.
    JXLONG lastConnectVersion = 0;
    std::string lastConnectUser, lastConnectPassword;
    int connects = 0;
    // The clock the gets are timed by (GetTickCount unless a test gives one of its own).
    std::function<DWORD()> clock = [] { return GetTickCount(); };

    // The entry points (called through Table).
    void Conn(const char* qm, JXCNO* cno, JXHCONN* hconn, JXLONG* cc, JXLONG* rc);
    void Disc(JXHCONN* hconn, JXLONG* cc, JXLONG* rc);
    void Open(JXHCONN hconn, JXOD* od, JXLONG options, JXHOBJ* hobj, JXLONG* cc, JXLONG* rc);
    void Close(JXHCONN hconn, JXHOBJ* hobj, JXLONG* cc, JXLONG* rc);
    void Put(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXPMO* pmo, JXLONG length, const void* data,
             JXLONG* cc, JXLONG* rc);
    void Get(JXHCONN hconn, JXHOBJ hobj, JXMD* md, JXGMO* gmo, JXLONG length, void* buffer,
             JXLONG* dataLength, JXLONG* cc, JXLONG* rc);
    void Inq(JXHCONN hconn, JXHOBJ hobj, JXLONG count, const JXLONG* selectors, JXLONG intCount,
             JXLONG* ints, JXLONG charLength, char* chars, JXLONG* cc, JXLONG* rc);
    void Set(JXHCONN hconn, JXHOBJ hobj, JXLONG count, const JXLONG* selectors, JXLONG intCount,
             const JXLONG* ints, JXLONG* cc, JXLONG* rc);
    void Commit(const char* name, JXLONG* cc, JXLONG* rc);

  private:
    void Record(const std::string& call);               // caller holds mutex_
    void Append(FakeQueue* queue, FakeMessage message); // caller holds mutex_
    void CloseHandle(JXHOBJ hobj);                      // caller holds mutex_
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::map<std::string, FakeQueue> queues_;
    std::map<JXHOBJ, FakeHandle> handles_;
    std::set<JXHCONN> connections_;
    std::vector<std::string> log_;
    struct FakeGet {
        std::string queue;
        DWORD time;  // by clock
        JXLONG wait; // the wait interval asked for
    };
    std::vector<FakeGet> gets_;
    template <class T> std::vector<T> GetsOf(const std::string& name, T FakeGet::*field);
    std::map<std::string, FakeMessage> lastPut_;
    JXHOBJ nextHobj_ = 100;
    JXHCONN nextHconn_ = 1;
    int dynamicCount_ = 0;
    uint32_t messageCount_ = 0;
};

// A name of a 48-character field without its trailing blanks.
std::string FakeName(const char* field, size_t width = 48);
// A descriptor for a test message with the given format.
JXMD FakeMd(const char* format = "        ");
