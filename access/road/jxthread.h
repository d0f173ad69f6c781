// The threads of a connected location: the put thread, which connects, opens the reply queue
// and runs the requests queued for it, and the reply reader, which reads the reply queue on a
// connection of its own (a single-thread location's put thread polls instead); the connect of
// one side, its end, and the start-up load of the locations file.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "jxapi.h"

struct Location;
struct SemQueue;

// Window messages the location threads post to MainWindow (lParam the location). Threads are
// started, ended and restarted only in answer to them.
constexpr UINT UM_LOCATION_CONNECTED = 11237;
constexpr UINT UM_PUT_THREAD_ENDED = 11238;
constexpr UINT UM_START_PUT_THREAD = 11239;
constexpr UINT UM_GET_THREAD_ENDED = 11240;
constexpr UINT UM_LOCATION_CHANGED = 11241;
constexpr UINT UM_USERID_PROMPT = 11354;

// The receiver of UM_PUT_THREAD_ENDED and UM_GET_THREAD_ENDED calls this once it has handled
// the message: a deleted location stays until its threads' end messages have been taken, so
// that none of them names a freed location.
void LocationEndMessageTaken(Location* location);

// Sides of InitialiseJX and StopLocationConnection.
enum ConnectMode : int {
    CONNECT_PUT = 1,     // the put thread's side
    CONNECT_READER = 2,  // the reply reader's side
    CONNECT_PRIVATE = 4, // a connection of another component (an event-queue reader)
};

// Starts the put thread unless it runs, the location waits for a restart or the program
// ends. Returns 0, or the error of preparing its request queue or of creating the thread.
int StartPutThread(Location* location);
// Starts the reply reader unless it runs or the location waits for a restart. Returns 0.
int StartGetThread(Location* location);
// Ends the reply reader first when it runs (its end then ends the put thread), else asks the
// put thread to end. Returns 0, or the error of queueing.
int EndPutThread(Location* location);
// Asks the reply reader to stop: a stop command travels through the put thread to the
// location's own reply queue. Returns 0, or the error of queueing.
int EndGetThread(Location* location);

// The GUI thread's step when it takes a thread's end message (putThread: the put thread's):
// the other thread is asked to end too, or, once both have gone, a location asked to start
// again starts its put thread; requests kept for a put thread that will not come (the location
// was deleted, or the program ends) are answered as failed.
void TakeThreadEnd(Location* location, bool putThread);

DWORD WINAPI PutThread(LPVOID location);
DWORD WINAPI GetThread(LPVOID location);

// Wipes and frees the location's stored password, so that its next connect asks again. Any
// thread: a connect uses a copy of its own, taken under the same lock.
void ForgetLocationPassword(Location* location);
// Stores the operator's user id and password for the location's connects, each replacing the
// stored text only when it differs (the old one wiped), under the same lock. False when
// storage ran out (what could not be replaced stays as it was).
bool SetLocationCredentials(Location* location, const char* userId, const char* password);

// Binds the location's library and connects: completion code and reason, with a text
// (errorSize bytes) when the binding failed. *api receives the table used.
void ConnectJX(char* errorText, size_t errorSize, JXApiTable** api, Location* location,
               JXHCONN* hconn, JXLONG* compCode, JXLONG* reason);
// The full connection of one side: connect, the queue manager's name and limits, the reply
// queue. Connect attempts are at most one per 10 seconds. Returns 0 or the reason; the text
// of a failure (empty on success) goes to the location as an operational error (sides 1, 2).
int InitialiseJX(JXApiTable** api, char* qmNameOut, Location* location, JXHCONN* hconn, int mode);
// Disconnects one side (the handle becomes -1) and forgets its cached handles.
void StopLocationConnection(JXHCONN* hconn, Location* location, int client, int mode);
// Reads the location's reply queue and hands every message to the request processor: wait 1
// until the reader must end, wait 0 for one poll. Returns 0.
int ReadReplyQueue(Location* location, int wait);
// Reads the configuration file's locations (GUI thread, at start-up) and posts
// UM_CONFIG_LOADED. True when loading the configuration failed.
bool LoadLocationsFile(char* textBuffer);

// How the put thread waits up to timeoutMs for its next request (CSSemQueueTake by default).
// Tests put in its place a wait that runs on a clock of their own.
extern int (*LocationRequestWait)(SemQueue* queue, DWORD timeoutMs, void* record, size_t recordSize,
                                  void** userBlock, size_t* length);

// How a connect pauses for up to 100 ms between its looks at whether it must give up (Sleep by
// default). Tests put in its place one that counts the pauses, or one that takes no time: the
// wait for the operator's user id counts its time by the pauses it has taken.
extern void (*ConnectPause)(DWORD ms);

// The table of a side's binding: the client library with bit 0x10 of its state word.
JXApiTable* LocationApi(uint16_t state);

