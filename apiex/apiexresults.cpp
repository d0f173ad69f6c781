// What the exerciser window does with a finished request: every output of the call shown on the
// verb's page, the handle tables kept up to date, the handle lists refilled from them, and the
// pages refreshed.
#include "apiexint.h"

#include "cs.h"
#include "dyndlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shows nothing when the verb has no page, so callers need not test for one. The completion code
// is cast to 32 unsigned bits, so a negative one would not show its sign.
void AxrShowCodes(ApiExState* state, int32_t verb, JXLONG cc, JXLONG reason) {
    const ApiExPage* page = ApiExPageOf(verb);
    if (!page) return;
    ApiExSetUnsigned(state, page->ccField, static_cast<uint32_t>(cc));
    ApiExShowReason(state, reason, page->reasonField);
}

// The pointers in texts lead into the strings of e, so e has to live until the box is filled. A
// temporary passed straight in, as ApiExFillObjects does, lasts that long.
void AxrFill(ApiExState* state, int id, const ApiExHandleEntries& e) {
    std::vector<const char*> texts;
    for (const std::string& t : e.texts)
        texts.push_back(t.c_str());
    ApiExFillBox(state, id, texts.data(), static_cast<int>(texts.size()), e.select);
}

// An open object or subscription took the ninth slot: there is room for no further open.
void AxrObjectRecorded(ApiExState* state, int slot, JXHOBJ select) {
    ApiExFillAllObjects(state, select);
    // The test is for equality, so the block goes on just as this slot is taken. A close that
    // gives no reason lifts both blocks again in ApiExShowResult.
    if (slot == APIEX_OBJECTS - 2) {
        ApiExBlockIssue(state, APIEX_OPEN, true);
        ApiExBlockIssue(state, APIEX_SUB, true);
    }
}

// Walks the selectors once with two separate places: intAt moves one per integer shown, charAt
// moves by the length of the attribute. Both rely on the values lying in the order of the
// selectors.
void AxrInquiry(ApiExState* state, const ApiExInqBlock& b) {
    std::vector<std::string> ints, chars;
    // The count is held to the room of the selector array: a count of 20 with room for 16 reads 16
    // and does not run past the end.
    JXLONG selectors = b.selectorCount < b.selectorRoom ? b.selectorCount : b.selectorRoom;
    int intAt = 0;
    int64_t charAt = 0;
    for (JXLONG i = 0; b.selectors && i < selectors; i++) {
        JXLONG selector = b.selectors[i];
        const ApiValSelectorRow* row = ApiValSelector(selector);
        const char* label = row && row->label[0] ? row->label : "Unknown";
        char line[512];
        if (selector <= JXIA_LAST) {
            // Only the attributes the integer count covers were returned.
            if (!b.ints || intAt >= b.intCount) continue;
            JXLONG v = b.ints[intAt++];
            const char* name = row && row->valueTable ? ApiValName(row->valueTable, v) : "";
            if (name[0])
                snprintf(line, sizeof(line), "%s = %s", label, name);
            else
                snprintf(line, sizeof(line), "%s = %ld", label, static_cast<long>(v));
            ints.push_back(line);
        } else {
            // A selector missing from the table is taken to be as long as an object name. The
            // place of every character attribute after it is worked out from that length.
            int32_t length = row ? row->length : JX_OBJECT_NAME_LENGTH;
            // Only the attributes the character length covers were returned.
            if (!b.chars || charAt + length > b.charLength) {
                // The place moves on even past an attribute that was not returned, so a later,
                // shorter one is not shown with the wrong characters. With a length of 60 and
                // attributes of 48, 48 and 12, the first shows; the second would end at 96 and is
                // skipped; the third would start at 96 and is skipped too.
                charAt += length;
                continue;
            }
            // The attribute has no terminator, so the precision bounds the read. In a line of 512,
            // the 399 characters, the " = " and the final null leave 109 for the label.
            int shown = length < 399 ? length : 399;
            snprintf(line, sizeof(line), "%s = %.*s", label, shown, b.chars + charAt);
            chars.push_back(line);
            charAt += length;
        }
    }
    // The pointers are gathered only now that both vectors have stopped growing; a push_back could
    // move the strings and leave earlier pointers dangling.
    std::vector<const char*> texts;
    for (const std::string& t : ints)
        texts.push_back(t.c_str());
    ApiExFillBox(state, AXC_INQ_INTS, texts.data(), static_cast<int>(texts.size()), -1);
    texts.clear();
    for (const std::string& t : chars)
        texts.push_back(t.c_str());
    ApiExFillBox(state, AXC_INQ_CHARS, texts.data(), static_cast<int>(texts.size()), -1);
}

// Passes the message buffer on from the request to the view window, or frees it. The block's
// pointer is null on both ways out, so the buffer has a single owner afterwards.
void AxrGetBuffer(ApiExState* state, ApiExGetBlock& b) {
    if (b.cc == JXCC_FAILED) {
        // The view keeps the message it shows.
        if (b.buffer) CSFreeMem(b.buffer);
        b.buffer = nullptr;
        return;
    }
    // SendMessageA runs the window's handler before it returns, so the descriptor that belongs to
    // the buffer has to be in place first.
    state->view.md = b.md;
    // A truncated message has more data than was received, so the smaller figure counts: a buffer
    // of 4096 with data of 5000 gives 4096. With no buffer the length is 0.
    JXLONG length = b.buffer ? (b.bufferLength < b.dataLength ? b.bufferLength : b.dataLength) : 0;
    if (length < 0) length = 0;
    void* buffer = b.buffer;
    b.buffer = nullptr; // the view owns it now
    // The message hands over the buffer along with its length. Without a window nobody would take
    // it, so it is freed here.
    if (state->bufferWindow)
        SendMessageA(state->bufferWindow, UM_APIEX_SETBUFFER, reinterpret_cast<WPARAM>(buffer),
                     length);
    else if (buffer)
        CSFreeMem(buffer);
}

void AxrRefresh(ApiExState* state, int32_t verb) {
    ApiExRefreshFields(state, false, verb);
}

// Whether the call began a unit of work on the connection.
bool AxrNoteWork(ApiExConnection* c, bool inSyncpoint) {
    // Both states are compared as truth values, so a call inside a unit of work that is already
    // open, and stays open, gives false and needs only the light refresh.
    bool before = c->unitOfWork != 0;
    ApiExNoteWork(c, inSyncpoint);
    return (c->unitOfWork != 0) != before;
}

// A put or get that began a unit of work offers JXCMIT and JXBACK: the whole refresh. Any other
// changed no handle table, and the pages need only show what the call handed back.
void AxrRefreshAfterTransfer(ApiExState* state, int32_t verb, bool began) {
    if (began)
        AxrRefresh(state, verb);
    else
        ApiExRefreshAfterTransfer(state, verb);
}

} // namespace

ApiExConnection* ApiExFindConnectionOf(ApiExState* state, int connectionField) {
    return ApiExFindConnection(state->connections,
                               static_cast<JXHCONN>(ApiExGetHandle(state, connectionField)));
}

// The object is looked up within its connection, so an unknown connection gives null whatever the
// object field holds.
ApiExObject* ApiExFindObject(ApiExState* state, int connectionField, int objectField) {
    ApiExConnection* c = ApiExFindConnectionOf(state, connectionField);
    return c ? ApiExFindObjectIn(c, static_cast<JXHOBJ>(ApiExGetHandle(state, objectField)))
             : nullptr;
}

void ApiExFillConnections(ApiExState* state, bool afterConnect, bool afterDisconnect) {
    bool advanced = ApiExAdvanced(state);
    for (int id = AXC_CONN_FIELD_FIRST; id <= AXC_CONN_FIELD_LAST; id++) {
        // The handle is read before the box is refilled, so that the user's choice can be found
        // again in the new list. After a disconnect 0 is passed instead, and the old choice is
        // dropped.
        uint32_t remembered = afterDisconnect ? 0 : ApiExGetHandle(state, id);
        AxrFill(state, id,
                ApiExConnectionEntries(state->connections, advanced, afterConnect,
                                       afterDisconnect, remembered));
    }
}

void ApiExFillObjects(ApiExState* state, int connectionField, int objectField, JXHOBJ select,
                      uint32_t accessFilter) {
    ApiExConnection* c = ApiExFindConnectionOf(state, connectionField);
    // With no known connection in the field the object box keeps its present contents; it is not
    // emptied.
    if (!c) return;
    uint32_t remembered = ApiExGetHandle(state, objectField);
    AxrFill(state, objectField,
            ApiExObjectEntries(*c, accessFilter, ApiExAdvanced(state),
                               static_cast<uint32_t>(select), remembered));
}

void ApiExFillAllObjects(ApiExState* state, JXHOBJ select) {
    // One row per page: the connection field that says whose objects to list, the box to fill, and
    // the access an object must have to be listed there. The close page passes all bits.
    static const struct {
        int connection, object;
        uint32_t filter;
    } pairs[] = {
        {1033, AXC_CLOSE_OBJECT, 0xFFFFFFFFu}, {1036, AXC_GET_OBJECT, AXA_INPUT},
        {1039, AXC_PUT_OBJECT, AXA_OUTPUT},    {1041, AXC_SUB_OBJECT, AXA_QUEUE},
        {1042, AXC_SUBRQ_HANDLE, AXA_SUBSCRIPTION}, {1037, AXC_INQ_OBJECT, AXA_INQUIRE},
    };
    for (const auto& p : pairs)
        ApiExFillObjects(state, p.connection, p.object, select, p.filter);
}

// Where a verb touches the handle tables, the order is fixed: returned structures and codes first,
// then the table, then the lists and pages that are filled from it. An early break leaves the
// tables as they were, with the codes already on the page.
void ApiExShowResult(ApiExState* state, ApiExRequest* r) {
    ApiExFieldIo& io = ApiExIo(state);
    // The output fields of the blocks are not shown here, only the message. A get still has its
    // blocks to give back, and this return bypasses AxrGetBuffer, which would otherwise take the
    // buffer.
    if (r->flags & AXR_NO_STORAGE) {
        ApiExSetText(state, AXC_MESSAGE, "Error getting storage");
        if (r->verb == APIEX_GET) ApiExFreeRequestBlocks(r, false);
        return;
    }
    switch (r->verb) {
    case APIEX_BACK:
    case APIEX_CMIT: {
        ApiExBackBlock& b = r->back;
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        if (b.cc == JXCC_OK)
            if (ApiExConnection* c = ApiExFindConnection(state->connections, b.hconn))
                c->unitOfWork = 0;
        // The unit of work is closed only on a full success, yet a commit refreshes the pages
        // whatever its completion code, a backout only when it succeeded.
        if (b.cc == JXCC_OK || r->verb == APIEX_CMIT) AxrRefresh(state, APIEX_NONE);
        break;
    }
    case APIEX_CONN: {
        ApiExConnBlock& b = r->conn;
        ApiExSetHex32(state, AXC_CONN_HANDLE, static_cast<uint32_t>(b.hconn));
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        // The reason decides, not the completion code: a connect that gives any reason shows its
        // handle but is not entered in the table.
        if (b.reason != JXRC_NONE) break;
        int slot = ApiExRecordConnection(state->connections, b.hconn, b.qmName, b.platform);
        // The last free slot has just been taken, so further connects are blocked until a
        // disconnect.
        if (slot == APIEX_CONNECTIONS - 1) ApiExBlockIssue(state, APIEX_CONN, true);
        AxrRefresh(state, APIEX_CONN);
        break;
    }
    case APIEX_DISC: {
        ApiExDiscBlock& b = r->disc;
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        // Completion code and reason together decide whether the entry goes, unlike connect, open
        // and close, which look at the reason alone.
        if (ApiExDiscFreesSlot(b.cc, b.reason))
            ApiExFreeConnection(state->connections, b.hconnIssued);
        ApiExBlockIssue(state, APIEX_CONN, false);
        AxrRefresh(state, APIEX_DISC);
        break;
    }
    case APIEX_OPEN: {
        ApiExOpenBlock& b = r->open;
        ApiExShowStruct(io, AXS_OD, &b.od, APIEX_OFFSET_OPEN, false);
        ApiExSetHex32(state, AXC_OPEN_OBJECT, static_cast<uint32_t>(b.hobj));
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        if (b.reason != JXRC_NONE) break;
        // The object name may fill its field without a terminator, so it is copied and closed at
        // index 48. The local array therefore needs room for at least 49 characters.
        char name[APIEX_NAME_ROOM];
        memcpy(name, b.od.ObjectName, sizeof(b.od.ObjectName));
        name[48] = '\0';
        int slot = ApiExRecordObject(state->connections, b.hconn, b.hobj, b.od.ObjectType, name,
                                     b.options, b.nameIssued);
        // A negative slot means the object was not entered, so the lists are not refilled for it;
        // the pages are refreshed all the same.
        if (slot >= 0) AxrObjectRecorded(state, slot, b.hobj);
        AxrRefresh(state, APIEX_OPEN);
        break;
    }
    case APIEX_CLOSE: {
        ApiExCloseBlock& b = r->close;
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        if (b.reason != JXRC_NONE) break;
        ApiExForgetObject(state->connections, b.hconn, b.hobjIssued);
        ApiExBlockIssue(state, APIEX_OPEN, false);
        ApiExBlockIssue(state, APIEX_SUB, false);
        // No handle is to be selected: -1 goes on as 0xFFFFFFFF in the place where an open passes
        // its new handle.
        ApiExFillObjects(state, 1033, AXC_CLOSE_OBJECT, -1, 0xFFFFFFFFu);
        AxrRefresh(state, APIEX_CLOSE);
        break;
    }
    case APIEX_PUT:
    case APIEX_PUT1: {
        // The two verbs share this case but not their blocks or pages: JXPUT1 has its own object
        // descriptor and fields at offset 0, JXPUT uses the fields at APIEX_OFFSET_PUT.
        bool one = r->verb == APIEX_PUT1;
        JXHCONN hconn = one ? r->put1.hconn : r->put.hconn;
        JXLONG cc = one ? r->put1.cc : r->put.cc;
        if (one) ApiExShowStruct(io, AXS_OD, &r->put1.od, 0, false);
        ApiExShowStruct(io, AXS_MD, one ? &r->put1.md : &r->put.md, one ? 0 : APIEX_OFFSET_PUT,
                        false);
        // Both arms are members of the same type, so the reference binds to the block itself and
        // nothing is copied.
        const JXPMO& pmo = one ? r->put1.pmo : r->put.pmo;
        ApiExShowStruct(io, AXS_PMO, &pmo, one ? 0 : APIEX_OFFSET_PUT, false);
        AxrShowCodes(state, r->verb, cc, one ? r->put1.reason : r->put.reason);
        bool began = false;
        if (cc == JXCC_OK)
            if (ApiExConnection* c = ApiExFindConnection(state->connections, hconn))
                began = AxrNoteWork(c, ApiExPutInSyncpoint(pmo.Options, c->platform));
        AxrRefreshAfterTransfer(state, r->verb, began);
        break;
    }
    case APIEX_GET: {
        ApiExGetBlock& b = r->get;
        ApiExShowStruct(io, AXS_MD, &b.md, APIEX_OFFSET_GET, false);
        ApiExShowStruct(io, AXS_GMO, &b.gmo, APIEX_OFFSET_GET, false);
        AxrGetBuffer(state, b);
        ApiExSetUnsigned(state, AXC_GET_DATA_LENGTH, static_cast<uint32_t>(b.dataLength));
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        bool began = false;
        // Unlike a put, whether a get counts as part of a unit of work depends also on the
        // persistence of the message received, so the returned descriptor is consulted.
        if (b.cc == JXCC_OK)
            if (ApiExConnection* c = ApiExFindConnection(state->connections, b.hconn))
                began = AxrNoteWork(
                    c, ApiExGetInSyncpoint(b.gmo.Options, b.md.Persistence, c->platform));
        AxrRefreshAfterTransfer(state, APIEX_GET, began);
        break;
    }
    case APIEX_INQ: {
        ApiExInqBlock& b = r->inq;
        // Without a full success the two lists keep what an earlier inquiry put there; only the
        // codes change.
        if (b.cc == JXCC_OK) AxrInquiry(state, b);
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        break;
    }
    case APIEX_SUB: {
        ApiExSubBlock& b = r->sub;
        ApiExShowStruct(io, AXS_SD, &b.sd, 0, false);
        ApiExSetHex32(state, AXC_SUB_OBJECT_OUT, static_cast<uint32_t>(b.hobj));
        ApiExSetHex32(state, AXC_SUB_HANDLE, static_cast<uint32_t>(b.hsub));
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        if (b.reason != JXRC_NONE) break;
        int slot =
            ApiExRecordSubscription(state->connections, b.hconn, b.hobj, b.hsub, b.sd.Options);
        if (slot < 0) break;
        // A subscription hands back two handles. The lists are refilled with the subscription's
        // own handle, not the object's, as the one to select.
        AxrObjectRecorded(state, slot, b.hsub);
        AxrRefresh(state, APIEX_SUB);
        break;
    }
    case APIEX_SUBRQ: {
        ApiExSubrqBlock& b = r->subrq;
        ApiExShowStruct(io, AXS_SRO, &b.sro, 0, false);
        AxrShowCodes(state, r->verb, b.cc, b.reason);
        break;
    }
    default:
        break;
    }
}
