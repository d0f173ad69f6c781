// The exerciser's worker thread: takes the window's requests one after another, makes each
// middleware call through the entry points of the connection it names, and hands the finished
// request back. It keeps the connections it made, and on the end request backs out and
// disconnects them, so that a closed window leaves nothing behind on the queue managers.
#include "apiexint.h"

#include "cs.h"

#include <cstring>

namespace {

// A step on the window, posted to the GUI thread while the window is there; it comes before
// the result of the same call.
void AxkStep(ApiExState* state, WPARAM step) {
    EnterCriticalSection(&state->postGuard);
    if (state->windowOpen) PostMessageA(state->window, UM_APIEX_WORKER, step, 0);
    LeaveCriticalSection(&state->postGuard);
}

// Notes the call begun in the record, for the window to look at (no message: most calls are
// answered before the window would show them running).
void AxkBegin(ApiExState* state, ApiExRequest* r) {
    EnterCriticalSection(&state->postGuard);
    r->call = ++state->begun.number;
    state->begun.verb = r->verb;
    state->begun.tick = GetTickCount();
    LeaveCriticalSection(&state->postGuard);
}

JXHCONN AxkHconn(const ApiExRequest* r) {
    switch (r->verb) {
    case APIEX_BACK:
    case APIEX_CMIT:
        return r->back.hconn;
    case APIEX_CLOSE:
        return r->close.hconn;
    case APIEX_DISC:
        return r->disc.hconn;
    case APIEX_GET:
        return r->get.hconn;
    case APIEX_INQ:
        return r->inq.hconn;
    case APIEX_OPEN:
        return r->open.hconn;
    case APIEX_PUT:
        return r->put.hconn;
    case APIEX_PUT1:
        return r->put1.hconn;
    case APIEX_SUB:
        return r->sub.hconn;
    case APIEX_SUBRQ:
        return r->subrq.hconn;
    default:
        return -1;
    }
}

// The entry points a verb goes through: those its connection was made through, or, for a
// handle the worker did not make, those of its most recent connect (so that the middleware
// answers it).
JXApiTable* AxkTableFor(ApiExState* state, JXHCONN hconn) {
    for (int i = 0; i < state->madeCount; i++)
        if (state->made[i].hconn == hconn) return state->made[i].api;
    return state->api;
}

void AxkMade(ApiExState* state, JXHCONN hconn, JXApiTable* api) {
    for (int i = 0; i < state->madeCount; i++)
        if (state->made[i].hconn == hconn) {
            state->made[i].api = api;
            return;
        }
    if (state->madeCount < APIEX_WORKER_CONNECTIONS) state->made[state->madeCount++] = {hconn, api};
}

void AxkGone(ApiExState* state, JXHCONN hconn) {
    for (int i = 0; i < state->madeCount; i++)
        if (state->made[i].hconn == hconn) {
            state->made[i] = state->made[--state->madeCount];
            return;
        }
}

void AxkConnect(ApiExState* state, ApiExConnBlock* b) {
    b->hconn = -1;
    JXApiTable* api = state ? state->api : nullptr;
    ApiExConnect(b->qmName, &api, &b->cc, &b->hconn, &b->reason);
    if (!state) return;
    state->api = api;
    if (b->cc == JXCC_FAILED || !api) return;
    AxkMade(state, b->hconn, api);
    if (b->cc == JXCC_OK) ApiExInquireQmgrName(b->hconn, b->qmName, &b->platform, api);
}

// A block of the typed size, for a size from 1 byte to the largest the worker allocates; null
// (and the call made with the typed size) otherwise. False when storage ran out.
bool AxkBlock(int64_t bytes, void** block) {
    *block = nullptr;
    if (!ApiExAllocates(bytes)) return true;
    *block = CSGetMem(static_cast<size_t>(bytes));
    if (!*block) return false;
    memset(*block, 0, static_cast<size_t>(bytes));
    return true;
}

void AxkGet(ApiExState* state, JXApiTable* api, ApiExGetBlock* b, uint32_t* flags) {
    if (!AxkBlock(b->bufferLength, &b->buffer)) {
        *flags |= AXR_NO_STORAGE;
        return;
    }
    bool wait = (static_cast<uint32_t>(b->gmo.Options) & JXGMO_WAIT) != 0;
    if (wait && state) {
        InterlockedOr(&state->stateBits, APIEX_WAITING);
        AxkStep(state, AXW_SHOW_WAITING);
    }
    api->JXGET(b->hconn, b->hobj, &b->md, &b->gmo, b->bufferLength, b->buffer, &b->dataLength,
               &b->cc, &b->reason);
    if (wait && state) {
        InterlockedAnd(&state->stateBits, ~APIEX_WAITING);
        AxkStep(state, AXW_SHOW_WAITING);
    }
}

void AxkInq(JXApiTable* api, ApiExInqBlock* b, uint32_t* flags) {
    void* ints = nullptr;
    void* chars = nullptr;
    if (!AxkBlock(int64_t(b->intCount) * 4, &ints) || !AxkBlock(b->charLength, &chars)) {
        if (ints) CSFreeMem(ints);
        *flags |= AXR_NO_STORAGE;
        return;
    }
    b->ints = static_cast<JXLONG*>(ints);
    b->chars = static_cast<char*>(chars);
    api->JXINQ(b->hconn, b->hobj, b->selectorCount, b->selectors, b->intCount, b->ints,
               b->charLength, b->chars, &b->cc, &b->reason);
}

// Posts the finished request to the window, or frees it when the window has gone.
void AxkHandBack(ApiExState* state, const ApiExRequest* done) {
    auto* result = static_cast<ApiExRequest*>(CSGetMem(sizeof(ApiExRequest)));
    if (!result) {
        ApiExRequest copy = *done;
        ApiExFreeRequestBlocks(&copy, false);
        return;
    }
    *result = *done;
    EnterCriticalSection(&state->postGuard);
    bool posted = state->windowOpen &&
                  PostMessageA(state->window, UM_APIEX_RESULT, reinterpret_cast<WPARAM>(result), 0);
    LeaveCriticalSection(&state->postGuard);
    if (!posted) {
        ApiExFreeRequestBlocks(result, false);
        CSFreeMem(result);
    }
}

// The end: every connection the worker made is backed out and disconnected.
void AxkEndConnections(ApiExState* state) {
    for (int i = state->madeCount - 1; i >= 0; i--) {
        JXHCONN hconn = state->made[i].hconn;
        JXApiTable* api = state->made[i].api;
        JXLONG cc = 0, reason = 0;
        api->JXBACK(hconn, &cc, &reason);
        api->JXDISC(&hconn, &cc, &reason);
    }
    state->madeCount = 0;
}

} // namespace

JXLONG* ApiExRequestCc(ApiExRequest* r) {
    switch (r->verb) {
    case APIEX_BACK:
    case APIEX_CMIT:
        return &r->back.cc;
    case APIEX_CLOSE:
        return &r->close.cc;
    case APIEX_CONN:
        return &r->conn.cc;
    case APIEX_DISC:
        return &r->disc.cc;
    case APIEX_GET:
        return &r->get.cc;
    case APIEX_INQ:
        return &r->inq.cc;
    case APIEX_OPEN:
        return &r->open.cc;
    case APIEX_PUT:
        return &r->put.cc;
    case APIEX_PUT1:
        return &r->put1.cc;
    case APIEX_SUB:
        return &r->sub.cc;
    case APIEX_SUBRQ:
        return &r->subrq.cc;
    default:
        return nullptr;
    }
}

JXLONG* ApiExRequestReason(ApiExRequest* r) {
    JXLONG* cc = ApiExRequestCc(r);
    return cc ? cc + 1 : nullptr; // every block holds the reason right after the code
}

void ApiExFreeRequestBlocks(ApiExRequest* r, bool keepBuffer) {
    auto release = [](void*& block) {
        if (block) CSFreeMem(block);
        block = nullptr;
    };
    switch (r->verb) {
    case APIEX_GET:
        if (!keepBuffer) release(r->get.buffer);
        break;
    case APIEX_INQ:
        release(reinterpret_cast<void*&>(r->inq.selectors));
        release(reinterpret_cast<void*&>(r->inq.ints));
        release(reinterpret_cast<void*&>(r->inq.chars));
        break;
    case APIEX_OPEN:
        ApiExFreeStructBuffers(AXS_OD, &r->open.od);
        break;
    case APIEX_PUT:
        release(r->put.buffer);
        break;
    case APIEX_PUT1:
        release(r->put1.buffer);
        ApiExFreeStructBuffers(AXS_OD, &r->put1.od);
        break;
    case APIEX_SUB:
        ApiExFreeStructBuffers(AXS_SD, &r->sub.sd);
        break;
    default:
        break;
    }
}

void ApiExIssue(ApiExState* state, ApiExRequest* r) {
    if (r->verb == APIEX_CONN) {
        AxkConnect(state, &r->conn);
        return;
    }
    JXLONG* cc = ApiExRequestCc(r);
    JXLONG* reason = ApiExRequestReason(r);
    if (!cc) return; // a verb without a page makes no call
    if (r->verb == APIEX_OPEN) r->open.hobj = -1;
    JXApiTable* api = state ? AxkTableFor(state, AxkHconn(r)) : nullptr;
    if (!api) {
        *cc = JXCC_FAILED;
        *reason = JXRC_HCONN_ERROR;
        return;
    }
    switch (r->verb) {
    case APIEX_BACK:
        api->JXBACK(r->back.hconn, cc, reason);
        break;
    case APIEX_CMIT:
        api->JXCMIT(r->back.hconn, cc, reason);
        break;
    case APIEX_CLOSE:
        r->close.hobjIssued = r->close.hobj;
        api->JXCLOSE(r->close.hconn, &r->close.hobj, r->close.options, cc, reason);
        break;
    case APIEX_DISC:
        r->disc.hconnIssued = r->disc.hconn;
        api->JXDISC(&r->disc.hconn, cc, reason);
        if (ApiExDiscFreesSlot(*cc, *reason)) AxkGone(state, r->disc.hconnIssued);
        break;
    case APIEX_GET:
        AxkGet(state, api, &r->get, &r->flags);
        break;
    case APIEX_INQ:
        AxkInq(api, &r->inq, &r->flags);
        break;
    case APIEX_OPEN:
        if (r->open.od.ObjectType == JXOT_Q)
            memcpy(r->open.nameIssued, r->open.od.ObjectName, sizeof(r->open.od.ObjectName));
        api->JXOPEN(r->open.hconn, &r->open.od, r->open.options, &r->open.hobj, cc, reason);
        break;
    case APIEX_PUT:
        api->JXPUT(r->put.hconn, r->put.hobj, &r->put.md, &r->put.pmo, r->put.bufferLength,
                   r->put.buffer, cc, reason);
        break;
    case APIEX_PUT1:
        api->JXPUT1(r->put1.hconn, &r->put1.od, &r->put1.md, &r->put1.pmo, r->put1.bufferLength,
                    r->put1.buffer, cc, reason);
        break;
    case APIEX_SUB:
        api->JXSUB(r->sub.hconn, &r->sub.sd, &r->sub.hobj, &r->sub.hsub, cc, reason);
        break;
    case APIEX_SUBRQ:
        api->JXSUBRQ(r->subrq.hconn, r->subrq.hsub, r->subrq.action, &r->subrq.sro, cc, reason);
        break;
    default:
        break;
    }
}

void ApiExQueueInit(ApiExQueue* queue) {
    InitializeCriticalSection(&queue->guard);
    InitializeConditionVariable(&queue->ready);
    queue->oldest = queue->newest = nullptr;
    queue->count = 0;
}

int ApiExQueuePut(ApiExQueue* queue, const ApiExRequest* request) {
    auto* entry = static_cast<ApiExQueued*>(CSGetMem(sizeof(ApiExQueued)));
    if (!entry) return -1;
    entry->newer = nullptr;
    entry->request = *request;
    EnterCriticalSection(&queue->guard);
    // The newest entry's link, or the head of an empty queue, takes the new one.
    ApiExQueued** tail = queue->newest ? &queue->newest->newer : &queue->oldest;
    bool room = queue->count < APIEX_QUEUE_MAX;
    if (room) {
        *tail = queue->newest = entry;
        queue->count++;
    }
    LeaveCriticalSection(&queue->guard);
    if (room) {
        WakeConditionVariable(&queue->ready);
        return 0;
    }
    CSFreeMem(entry);
    return -1;
}

int ApiExQueueTake(ApiExQueue* queue, DWORD timeoutMs, ApiExRequest* request) {
    DWORD start = GetTickCount();
    EnterCriticalSection(&queue->guard);
    // A wake may come without a request (or for one another take had): wait out the rest.
    while (!queue->oldest) {
        DWORD waited = GetTickCount() - start;
        if (waited >= timeoutMs ||
            (!SleepConditionVariableCS(&queue->ready, &queue->guard, timeoutMs - waited) &&
             !queue->oldest && GetLastError() == ERROR_TIMEOUT)) {
            LeaveCriticalSection(&queue->guard);
            return CS_SEMQUEUE_TIMEOUT;
        }
    }
    ApiExQueued* entry = queue->oldest;
    queue->oldest = entry->newer;
    if (!queue->oldest) queue->newest = nullptr;
    queue->count--;
    LeaveCriticalSection(&queue->guard);
    *request = entry->request;
    CSFreeMem(entry);
    return CS_SEMQUEUE_TAKEN;
}

void ApiExQueueTerm(ApiExQueue* queue) {
    EnterCriticalSection(&queue->guard);
    ApiExQueued* entry = queue->oldest;
    queue->oldest = queue->newest = nullptr;
    queue->count = 0;
    LeaveCriticalSection(&queue->guard);
    while (entry) {
        ApiExQueued* newer = entry->newer;
        ApiExFreeRequestBlocks(&entry->request, false);
        CSFreeMem(entry);
        entry = newer;
    }
    DeleteCriticalSection(&queue->guard);
}

DWORD WINAPI ApiExWorkerThread(LPVOID parameter) {
    auto* state = static_cast<ApiExState*>(parameter);
    for (;;) {
        ApiExRequest request;
        memset(&request, 0, sizeof(request));
        if (ApiExQueueTake(state->queue, 60000, &request) != CS_SEMQUEUE_TAKEN) continue;
        if (request.verb == APIEX_END) break;
        AxkBegin(state, &request);
        ApiExIssue(state, &request);
        AxkHandBack(state, &request);
    }
    AxkEndConnections(state);
    ApiExRelease(state);
    return 0;
}
