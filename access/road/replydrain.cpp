// The reply worker of a location: replies read by the reply reader, held in copies in the
// order read, processed on a thread of their own (ReplyDrainWorker), so that no processing
// of a reply stands between two gets of the reader.
#include "replydrain.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "cs.h"
#include "cssettings.h"
#include "location.h"
#include "ownreq.h"

namespace {

// One message read, with its descriptor; its data follow the record in the same block.
struct RdxItem {
    RdxItem* next;
    JXMD md;
    int32_t length;
    char* Data() { return reinterpret_cast<char*>(this + 1); }
};

size_t RdxSize(int32_t length) {
    return sizeof(RdxItem) + static_cast<size_t>(length);
}

} // namespace

// The reader puts and the worker takes under guard; ready wakes the worker, room the reader.
struct ReplyDrain {
    Location* location;
    CRITICAL_SECTION guard;
    CONDITION_VARIABLE ready;
    CONDITION_VARIABLE room;
    RdxItem* first;
    RdxItem** last;
    size_t held;  // bytes handed over and not yet processed
    bool working; // the worker processes a run it took
    bool ending;  // the reader reads no more
    HANDLE thread;
};

namespace {

void RdxFree(RdxItem* item) {
    while (item) {
        RdxItem* next = item->next;
        CSFreeMem(item);
        item = next;
    }
}

// Processes the replies in the order they were handed over, a whole run of them taken at a
// time; ends when the reader has ended and nothing is left.
DWORD WINAPI RdxWorker(LPVOID parameter) {
    auto* drain = static_cast<ReplyDrain*>(parameter);
    EnterCriticalSection(&drain->guard);
    for (;;) {
        while (!drain->first && !drain->ending)
            SleepConditionVariableCS(&drain->ready, &drain->guard, INFINITE);
        if (!drain->first) break;
        RdxItem* run = drain->first;
        drain->first = nullptr;
        drain->last = &drain->first;
        drain->working = true;
        LeaveCriticalSection(&drain->guard);
        size_t done = 0;
        for (RdxItem* item = run; item; item = item->next) {
            done += RdxSize(item->length);
            if (ProgramState & PROGRAM_ENDING) continue; // nobody waits for it any more
            int stop = 0;
            AnalyseCommand(drain->location, &stop, drain->location->getHconn, &item->md,
                           item->Data(), item->length);
        }
        RdxFree(run);
        EnterCriticalSection(&drain->guard);
        drain->held -= done;
        drain->working = false;
        WakeAllConditionVariable(&drain->room);
    }
    LeaveCriticalSection(&drain->guard);
    return 0;
}

} // namespace

ReplyDrain* ReplyDrainStart(Location* location) {
    auto* drain = static_cast<ReplyDrain*>(CSGetMem(sizeof(ReplyDrain)));
    if (!drain) return nullptr;
    memset(drain, 0, sizeof(*drain));
    drain->location = location;
    drain->last = &drain->first;
    InitializeCriticalSection(&drain->guard);
    InitializeConditionVariable(&drain->ready);
    InitializeConditionVariable(&drain->room);
    DWORD id = 0;
    drain->thread = CreateThread(nullptr, 20000, RdxWorker, drain, 0, &id);
    if (!drain->thread) {
        DeleteCriticalSection(&drain->guard);
        CSFreeMem(drain);
        return nullptr;
    }
    return drain;
}

bool ReplyDrainTakes(const JXMD& md) {
    if (md.MsgType != JXMT_REPLY) return false;
    // The broker's answers ("JXPCF") stay with the reader: its conversation with the broker
    // goes on on the reader's connection.
    for (const char* format : {JXFMT_ADMIN, JXFMT_COMMAND_1, JXFMT_COMMAND_2})
        if (memcmp(md.Format, format, 8) == 0) return true;
    return false;
}

bool ReplyDrainHand(ReplyDrain* drain, const JXMD& md, const void* data, int32_t length) {
    if (length < 0) return false;
    auto* item = static_cast<RdxItem*>(CSGetMem(RdxSize(length)));
    if (!item) return false;
    item->next = nullptr;
    item->md = md;
    item->length = length;
    if (length) memcpy(item->Data(), data, static_cast<size_t>(length));
    EnterCriticalSection(&drain->guard);
    while (drain->held > REPLY_DRAIN_HELD_LIMIT && !(ProgramState & PROGRAM_ENDING))
        SleepConditionVariableCS(&drain->room, &drain->guard, INFINITE);
    bool idle = !drain->first;
    *drain->last = item;
    drain->last = &item->next;
    drain->held += RdxSize(length);
    LeaveCriticalSection(&drain->guard);
    // A worker with replies still in hand finds this one when it comes back for more.
    if (idle) WakeConditionVariable(&drain->ready);
    return true;
}

void ReplyDrainSettle(ReplyDrain* drain) {
    EnterCriticalSection(&drain->guard);
    while ((drain->first || drain->working) && !(ProgramState & PROGRAM_ENDING))
        SleepConditionVariableCS(&drain->room, &drain->guard, INFINITE);
    LeaveCriticalSection(&drain->guard);
}

void ReplyDrainEnd(ReplyDrain* drain) {
    if (!drain) return;
    EnterCriticalSection(&drain->guard);
    drain->ending = true;
    LeaveCriticalSection(&drain->guard);
    WakeConditionVariable(&drain->ready);
    WaitForSingleObject(drain->thread, INFINITE);
    CloseHandle(drain->thread);
    DeleteCriticalSection(&drain->guard);
    CSFreeMem(drain);
}
