// Private helpers shared by the modules of the road of a request.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct Location;
struct LocationRequest;

// The thread state words (putState, getState) are changed by the GUI thread and by the
// location's threads at once, so every change is one atomic step, as for the status word: a
// plain read-modify-write would lose the bit another thread set meanwhile.
inline void RoadxStateSet(volatile uint16_t* state, uint16_t bits) {
    __atomic_fetch_or(state, bits, __ATOMIC_SEQ_CST);
}
inline void RoadxStateClear(volatile uint16_t* state, uint16_t bits) {
    __atomic_fetch_and(state, static_cast<uint16_t>(~bits), __ATOMIC_SEQ_CST);
}
inline void RoadxStateStore(volatile uint16_t* state, uint16_t value) {
    __atomic_store_n(state, value, __ATOMIC_SEQ_CST);
}
// Replaces the word by value, keeping the bits of keep that it holds.
inline void RoadxStateReplace(volatile uint16_t* state, uint16_t value, uint16_t keep) {
    uint16_t old = __atomic_load_n(state, __ATOMIC_SEQ_CST);
    while (!__atomic_compare_exchange_n(state, &old, static_cast<uint16_t>(value | (old & keep)),
                                        false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
    }
}

// Changes a location's status bits. A thread that holds lock 5 (a reply's callback that issues
// a command) must not wait for the GUI thread, which the view update does: it changes the
// bits alone and lets the GUI thread update the view.
void RoadxSetStatus(Location* location, uint32_t set, uint32_t clear);

// Whether a call's reason says the connection to the queue manager is gone (a bad handle, a
// broken connection, a queue manager that stops), so that the location must connect again.
bool RoadxConnectionLost(int32_t reason);

// Queues a copy of the request with its block on the target's put thread, starting the
// thread when it is not running; the test of the thread's state, the start and the put are
// one step against the thread's end. 0, or the reason it was not queued (the block stays the
// caller's).
int RoadxQueueToThread(Location* target, const LocationRequest* request, void* data);
// Posts a location thread message to MainWindow (nothing while there is none). False when it
// was not posted.
bool RoadxPostMain(UINT message, Location* location);
// Posts a copy of the text to a tool window as UM_STATUS_TEXT (the window frees it).
void RoadxReplyText(HWND window, const char* text);
// "<what> '%s/%s' RC(%ld) %s" with the queue manager, queue, reason and the reason's text.
void RoadxQueueError(char* text, size_t size, const char* what, const char* qmName,
                     const char* queue, int32_t reason);
