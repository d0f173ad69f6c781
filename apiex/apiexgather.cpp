// Reading a page's fields into a request: the handles named, the option words from their
// lists, the structures built afresh from their fields, and the blocks of data a call takes.
#include "apiexint.h"

#include "cs.h"
#include "dyndlg.h"
#include "pcfdlg.h"

#include <cstring>

namespace {

// The field's text goes through ApiExParseHandle, so an empty or non-numeric field gives 0. The
// unsigned result is turned into the signed handle type bit for bit: 0xFFFFFFFF in the field
// becomes -1.
JXHCONN AxgHandle(ApiExState* state, int id) {
    return static_cast<JXHCONN>(ApiExGetHandle(state, id));
}

JXLONG AxgNumber(ApiExState* state, int id) {
    char text[64];
    ApiExGetText(state, id, text, sizeof(text));
    return ApiExDecimal(text);
}

// The data of a put: a block of the buffer length holding the buffer field's characters (none
// for a length that is 0 or beyond what is allocated). False when storage ran out.
bool AxgPutData(ApiExState* state, int lengthId, int bufferId, JXLONG* length, void** buffer) {
    *length = AxgNumber(state, lengthId);
    *buffer = nullptr;
    // Having nothing to allocate still counts as success: the typed length stays in the request,
    // paired with a null buffer.
    if (!ApiExAllocates(*length)) return true;
    auto* data = static_cast<char*>(CSGetMem(static_cast<size_t>(*length)));
    if (!data) return false;
    HWND w = ApiExField(state, bufferId);
    // A missing field counts as 0 characters typed, so the text block is then one byte holding
    // only the terminator.
    int typed = w ? GetWindowTextLengthA(w) : 0;
    auto* text = static_cast<char*>(CSGetMem(static_cast<size_t>(typed) + 1));
    if (!text) {
        // The caller's pointer is still null at this point, so this block has to be released here
        // or it would be lost.
        CSFreeMem(data);
        return false;
    }
    text[0] = '\0';
    if (w) GetWindowTextA(w, text, typed + 1);
    ApiExTextChars(text, data, *length);
    CSFreeMem(text);
    *buffer = data;
    return true;
}

// The selectors: the chosen rows in list order, in an array of at least the typed count (zeros
// after the chosen rows), when that is a size the exerciser allocates.
bool AxgSelectors(ApiExState* state, ApiExInqBlock* b) {
    b->selectorCount = AxgNumber(state, AXC_INQ_COUNT);
    int chosen = 0;
    ApiValSelectorRow* rows = ApiValGetSelectors(state, &chosen);
    // The larger of the two counts sets the room, while selectorCount stays as typed. With 3 rows
    // chosen, a typed 5 gives room for 5 with two zeros at the end; a typed 2 gives room for 3.
    // The 64-bit type keeps the multiplication by 4 below from wrapping for a large typed count.
    int64_t room = chosen > b->selectorCount ? chosen : b->selectorCount;
    b->selectors = nullptr;
    b->selectorRoom = 0;
    bool ok = true;
    if (ApiExAllocates(room * 4)) {
        b->selectors = static_cast<JXLONG*>(CSGetMem(static_cast<size_t>(room) * 4));
        if (b->selectors) {
            memset(b->selectors, 0, static_cast<size_t>(room) * 4);
            for (int i = 0; i < chosen; i++)
                b->selectors[i] = rows[i].selector;
            b->selectorRoom = static_cast<JXLONG>(room);
        } else {
            // The failure is only noted, so that the rows are still freed and the two remaining
            // numbers still read before returning.
            ok = false;
        }
    }
    // The rows belong to this function once ApiValGetSelectors returns them; with nothing chosen
    // it returns null and a count of 0.
    if (rows) CSFreeMem(rows);
    b->intCount = AxgNumber(state, AXC_INQ_INT_COUNT);
    b->charLength = AxgNumber(state, AXC_INQ_CHAR_LENGTH);
    return ok;
}

} // namespace

// Returns 0 when the request is complete and nonzero when a structure could not be read or storage
// ran out; the request may then be partly filled. A put buffer or selector array left in the
// request was allocated with CSGetMem and is not freed here, so it passes to the caller.
int ApiExGatherRequest(ApiExState* state, int32_t verb, ApiExRequest* r) {
    ApiExFieldIo& io = ApiExIo(state);
    r->verb = verb;
    switch (verb) {
    case APIEX_BACK:
        r->back.hconn = AxgHandle(state, 1032);
        return 0;
    case APIEX_CMIT:
        r->back.hconn = AxgHandle(state, 1034);
        return 0;
    case APIEX_DISC:
        r->disc.hconn = AxgHandle(state, 1035);
        return 0;
    case APIEX_CONN: {
        char name[APIEX_NAME_ROOM];
        ApiExGetText(state, AXC_CONN_QMNAME, name, 48);
        // Clearing the whole field first leaves zeros after a short name, since the copy below
        // brings no terminator along.
        memset(r->conn.qmName, 0, sizeof(r->conn.qmName));
        memcpy(r->conn.qmName, name, strlen(name));
        // Starts as -1, the value the handle tables use for no connection, until the call supplies
        // a handle.
        r->conn.hconn = -1;
        return 0;
    }
    case APIEX_CLOSE:
        r->close.hconn = AxgHandle(state, 1033);
        r->close.hobj = AxgHandle(state, AXC_CLOSE_OBJECT);
        r->close.options =
            static_cast<JXLONG>(ApiValGetMask(state, AXC_CLOSE_OPTIONS_LIST, APIVAL_CLOSE_OPTIONS));
        return 0;
    case APIEX_OPEN: {
        r->open.hconn = AxgHandle(state, 1038);
        r->open.options =
            static_cast<JXLONG>(ApiValGetMask(state, AXC_OPEN_OPTIONS_LIST, APIVAL_OPEN_OPTIONS));
        r->open.hobj = -1;
        if (ApiExReadStruct(io, AXS_OD, &r->open.od, APIEX_OFFSET_OPEN)) return -1;
        char name[APIEX_NAME_ROOM];
        // ObjectName fills its 48 characters without needing a terminator, so it is copied out and
        // ended before being used as a string.
        memcpy(name, r->open.od.ObjectName, 48);
        name[48] = '\0';
        if (name[0] && r->open.od.ObjectType > 0) AddRecentValue(name, r->open.od.ObjectType);
        return 0;
    }
    case APIEX_PUT:
        r->put.hconn = AxgHandle(state, 1039);
        r->put.hobj = AxgHandle(state, AXC_PUT_OBJECT);
        // The offset says which page's fields the structure is read from, as the same structures
        // appear on several pages. The || stops at the first structure that fails, before any data
        // block is allocated.
        if (ApiExReadStruct(io, AXS_MD, &r->put.md, APIEX_OFFSET_PUT) ||
            ApiExReadStruct(io, AXS_PMO, &r->put.pmo, APIEX_OFFSET_PUT))
            return -1;
        return AxgPutData(state, AXC_PUT_LENGTH, AXC_PUT_BUFFER, &r->put.bufferLength,
                          &r->put.buffer)
                   ? 0
                   : -1;
    case APIEX_PUT1:
        r->put1.hconn = AxgHandle(state, 1040);
        if (ApiExReadStruct(io, AXS_OD, &r->put1.od, 0) ||
            ApiExReadStruct(io, AXS_MD, &r->put1.md, 0) ||
            ApiExReadStruct(io, AXS_PMO, &r->put1.pmo, 0))
            return -1;
        return AxgPutData(state, AXC_PUT1_LENGTH, AXC_PUT1_BUFFER, &r->put1.bufferLength,
                          &r->put1.buffer)
                   ? 0
                   : -1;
    case APIEX_GET:
        r->get.hconn = AxgHandle(state, 1036);
        r->get.hobj = AxgHandle(state, AXC_GET_OBJECT);
        if (ApiExReadStruct(io, AXS_MD, &r->get.md, APIEX_OFFSET_GET) ||
            ApiExReadStruct(io, AXS_GMO, &r->get.gmo, APIEX_OFFSET_GET))
            return -1;
        // Only the length is taken from the page; no buffer is allocated here for the message.
        r->get.bufferLength = AxgNumber(state, AXC_GET_LENGTH);
        return 0;
    case APIEX_INQ:
        r->inq.hconn = AxgHandle(state, 1037);
        r->inq.hobj = AxgHandle(state, AXC_INQ_OBJECT);
        return AxgSelectors(state, &r->inq) ? 0 : -1;
    case APIEX_SUB:
        r->sub.hconn = AxgHandle(state, 1041);
        if (ApiExReadStruct(io, AXS_SD, &r->sub.sd, 0)) return -1;
        r->sub.hobj = AxgHandle(state, AXC_SUB_OBJECT);
        return 0;
    case APIEX_SUBRQ: {
        r->subrq.hconn = AxgHandle(state, 1042);
        r->subrq.hsub = AxgHandle(state, AXC_SUBRQ_HANDLE);
        char action[64];
        ApiExGetText(state, AXC_SUBRQ_ACTION, action, sizeof(action));
        // Preset so that a name the table does not know has a defined starting value.
        int32_t value = 0;
        ApiValFromName(APIVAL_SUBRQ_ACTION, action, &value);
        r->subrq.action = value;
        return ApiExReadStruct(io, AXS_SRO, &r->subrq.sro, 0);
    }
    default:
        return 0;
    }
}
