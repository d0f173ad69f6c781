// What the event monitoring's tests share: event messages built field by field (malformed ones
// too), locations in the location tree, the request commands run with their replies read back,
// and messages placed against an unreadable page.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "event.h"
#include "eventint.h"
#include "location.h"
#include "ownrequest.h"

// Waits up to ms for the condition, looking every 10 ms; whether it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD ms);

// A command-format event message: the header (the reason in its reason field) and parameters.
class EventMessage {
  public:
    explicit EventMessage(int32_t reason) : reason_(reason) {}
    EventMessage& Int(int32_t id, int32_t value);
    EventMessage& Text(int32_t id, const std::string& text);
    EventMessage& IntList(int32_t id, const std::vector<int32_t>& values);
    EventMessage& TextList(int32_t id, int32_t each, const std::vector<std::string>& items);
    EventMessage& Bytes(int32_t id, const std::vector<uint8_t>& bytes);
    EventMessage& Marker();
    // Words put as they are: a structure of any shape, counted as one parameter.
    EventMessage& Raw(const std::vector<int32_t>& words);
    std::vector<uint8_t> Data() const;
    std::string String() const;

  private:
    void Words(const std::vector<int32_t>& words);
    int32_t reason_;
    std::vector<uint8_t> parms_;
    int32_t count_ = 0;
};

// A copy of bytes whose end touches a page that cannot be read: a read past them faults.
class GuardedBytes {
  public:
    explicit GuardedBytes(const std::vector<uint8_t>& bytes);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    const void* data() const { return data_; }
    int32_t size() const { return size_; }

  private:
    char* base_ = nullptr;
    const void* data_ = nullptr;
    int32_t size_ = 0;
};

// Locations put into the location tree by the test (and freed with their event queues).
Location* TestLocation(const char* qmName, const char* locationName, const char* via = "");
void FreeTestLocations();
EventQueue* FindEventQueue(Location* location, const char* name);
// The definitions of a queue as "type@priority[filter]" in list order, joined by blanks.
std::string Definitions(EventQueue* queue);

// A definition's values as a request gives them.
EventDefRequest Definition(int32_t type, int32_t priority, const char* filter = "");
// Adds the definition to the location's queue as the create command does (an equal one is an
// error; a new queue gets its default), or with fromFile as the configuration reader does.
int CreateDefinition(Location* location, const char* queue, const EventDefRequest& definition,
                     bool fromFile = false, char* error = nullptr);

// The replies of the request commands, read through the reply hook; every reply must go out
// with EventDefLock and the console's lock let go.
class ReplyCapture {
  public:
    ReplyCapture();
    ~ReplyCapture();
    // The replies since the last call, "text" each with " [last]" on the last, joined by " / ".
    std::string Take();
    // The whole of each reply since the last call.
    std::vector<std::vector<char>> TakeRaw();
    int lockedSends = 0; // replies sent while one of the two locks was held
};

// Runs one request command (1011 to 1019) with the parameters; the replies as Take gives them.
std::string RunRequest(ReplyCapture& capture, int32_t command,
                       const std::vector<RequestParm>& parms, Location* from = nullptr);
// The same with the replies whole.
std::vector<std::vector<char>> RunRequestRaw(ReplyCapture& capture, int32_t command,
                                             const std::vector<RequestParm>& parms,
                                             Location* from = nullptr);
