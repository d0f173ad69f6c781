// Private helpers shared by the modules of the road of a request.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

struct Location;
struct LocationRequest;

// Sets and clears bits of a thread state word (putState, getState), which other threads read.
inline void RoadxStateSet(volatile uint16_t* state, uint16_t bits) {
    *state = static_cast<uint16_t>(*state | bits);
}
inline void RoadxStateClear(volatile uint16_t* state, uint16_t bits) {
    *state = static_cast<uint16_t>(*state & ~bits);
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
// Posts a location thread message to MainWindow (nothing while there is none).
void RoadxPostMain(UINT message, Location* location);
// Posts a copy of the text to a tool window as UM_STATUS_TEXT (the window frees it).
void RoadxReplyText(HWND window, const char* text);
// "<what> '%s/%s' RC(%ld) %s" with the queue manager, queue, reason and the reason's text.
void RoadxQueueError(char* text, size_t size, const char* what, const char* qmName,
                     const char* queue, int32_t reason);
