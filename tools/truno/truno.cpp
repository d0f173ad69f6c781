// The TRUNO load/unload engine: one run copies or moves messages from a queue, a TRUNO file
// or a browse listing to a queue or a TRUNO file, keeping those of an index range, an age
// range or with (or without) given bytes, in units of work of a chosen size.
//
// A message only leaves its queue when its copy is safe: a destructive move always runs
// under syncpoint, the output file is flushed to the disk before every commit (and closed
// before the last), and a failure backs the unit of work out and cuts the file back to what
// the last commit covered, so that the queue and the file together hold every message once.
#include "trunofmt.h"

#include "csdate.h"
#include "lookup.h"
#include "textutil.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// The put option of each context choice.
struct TrunoxContextRow {
    JXLONG context;
    JXLONG putOption;
};
const TrunoxContextRow TrunoxContexts[] = {
    {TRUNO_CONTEXT_DEFAULT, JXPMO_NONE},
    {TRUNO_CONTEXT_PASS_ALL, JXPMO_PASS_ALL_CONTEXT},
    {TRUNO_CONTEXT_PASS_IDENTITY, JXPMO_PASS_IDENTITY_CONTEXT},
    {TRUNO_CONTEXT_SET_ALL, JXPMO_SET_ALL_CONTEXT},
    {TRUNO_CONTEXT_SET_IDENTITY, JXPMO_SET_IDENTITY_CONTEXT},
    {TRUNO_CONTEXT_NONE, JXPMO_NO_CONTEXT},
    {0, 0},
};

JXLONG TrunoxContext(const TrunoParms* p) {
    return p->options & TRUNO_CONTEXT_MASK;
}

JXLONG TrunoxPutContextOption(const TrunoParms* p) {
    for (const TrunoxContextRow* row = TrunoxContexts; row->context; ++row)
        if (row->context == TrunoxContext(p)) return row->putOption;
    return JXPMO_NONE;
}

// Messages are taken off the source queue for good.
bool TrunoxMoving(const TrunoParms* p) {
    return p->inputHobj != JXHO_UNUSABLE_HOBJ && (p->options & TRUNO_MOVE);
}

// Each message is browsed, and only those written are taken, under the browse cursor.
bool TrunoxBrowseFirst(const TrunoParms* p) {
    return TrunoxMoving(p) && (p->options & TRUNO_BROWSE_FIRST);
}

bool TrunoxHasSink(const TrunoParms* p) {
    return p->outputHobj != JXHO_UNUSABLE_HOBJ || p->output != nullptr;
}

JXLONG TrunoxSearchLength(const TrunoSearch& entry) {
    return entry.length < static_cast<JXLONG>(sizeof(entry.bytes))
               ? entry.length
               : static_cast<JXLONG>(sizeof(entry.bytes));
}

bool TrunoxHasSearch(const TrunoParms* p) {
    for (const auto& group : p->search)
        if (TrunoxSearchLength(group[0]) > 0) return true;
    return false;
}

// A filter leaves messages out: with a move that does not browse first, those would be
// taken off their queue without being written anywhere.
bool TrunoxFilters(const TrunoParms* p) {
    return p->rangeFirst > 1 || TrunoxHasSearch(p) || p->olderThan || p->youngerThan;
}

JXLONG TrunoxApiError(TrunoParms* p, const char* call, const char* object, JXLONG reason) {
    if (object)
        snprintf(p->errorText, sizeof(p->errorText), "%s(%s) failed RC(%ld) %s", call, object,
                 static_cast<long>(reason), GetReasonText(reason));
    else
        snprintf(p->errorText, sizeof(p->errorText), "%s failed RC(%ld) %s", call,
                 static_cast<long>(reason), GetReasonText(reason));
    return reason;
}

} // namespace

// The checks look at what the job names as well as what is open, so that a caller can run them
// before it opens anything (an output file opened with overwrite is emptied at its open).
JXLONG TrunoCheckParms(TrunoParms* p) {
    bool input = p->inputHobj != JXHO_UNUSABLE_HOBJ || p->inputQueue[0];
    bool sink = p->outputHobj != JXHO_UNUSABLE_HOBJ || p->output != nullptr || p->outputQueue[0] ||
                p->outputFile[0];
    bool moving = input && (p->options & TRUNO_MOVE);
    JXLONG context = TrunoxContext(p);
    if ((context == TRUNO_CONTEXT_PASS_ALL || context == TRUNO_CONTEXT_PASS_IDENTITY) && !input) {
        snprintf(p->errorText, sizeof(p->errorText),
                 "An input queue must be supplied to pass context");
        return TRUNO_CONTEXT_NEEDS_QUEUE;
    }
    if ((p->options & (TRUNO_ASCII | TRUNO_ASCII_COLUMN | TRUNO_INDEX_OUTPUT)) &&
        !p->outputFile[0]) {
        snprintf(p->errorText, sizeof(p->errorText), "Display options require an output file");
        return TRUNO_OPTIONS_ERROR;
    }
    if (moving && !(p->options & TRUNO_BROWSE_FIRST)) {
        if (!sink) {
            snprintf(p->errorText, sizeof(p->errorText),
                     "Move needs an output queue or file, or the messages would be removed "
                     "unwritten");
            return TRUNO_OPTIONS_ERROR;
        }
        if (TrunoxFilters(p) && !(p->options & TRUNO_PURGE)) {
            snprintf(p->errorText, sizeof(p->errorText),
                     "A message range, search or age with Move needs Browse first, or the "
                     "messages left out would be removed");
            return TRUNO_OPTIONS_ERROR;
        }
    }
    return 0;
}

namespace {

// Seconds since 1970 of a put date "YYYYMMDD" and time "HHMMSS..", which are universal time;
// -1 when either is missing or names no real moment.
int64_t TrunoxPutTime(const char* date, const char* time) {
    if (!CSAllDigits(date, 8) || !CSAllDigits(time, 6)) return -1;
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(CSDigitsValue(date, 4));
    st.wMonth = static_cast<WORD>(CSDigitsValue(date + 4, 2));
    st.wDay = static_cast<WORD>(CSDigitsValue(date + 6, 2));
    st.wHour = static_cast<WORD>(CSDigitsValue(time, 2));
    st.wMinute = static_cast<WORD>(CSDigitsValue(time + 2, 2));
    st.wSecond = static_cast<WORD>(CSDigitsValue(time + 4, 2));
    if (st.wYear < 1601 || st.wDay < 1 || st.wDay > CSDaysInMonth(st.wYear, st.wMonth) ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
        return -1;
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft)) return -1;
    int64_t ticks = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - 116444736000000000LL) / 10000000;
}

int64_t TrunoxNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    int64_t ticks = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return (ticks - 116444736000000000LL) / 10000000;
}

bool TrunoxAgePasses(const TrunoParms* p) {
    int64_t put = TrunoxPutTime(p->md.PutDate, p->md.PutTime);
    if (put < 0) return false;
    int64_t age = p->now - put;
    return (!p->olderThan || age >= p->olderThan) && (!p->youngerThan || age <= p->youngerThan);
}

bool TrunoxSearchPasses(const TrunoParms* p) {
    for (int g = 0; g < TRUNO_SEARCH_GROUPS; ++g) {
        bool wanted = g % 2 == 0; // search, not-search, in turn
        for (const TrunoSearch& entry : p->search[g]) {
            JXLONG n = TrunoxSearchLength(entry);
            if (n <= 0) break;
            bool found = UtilMemFind(n, p->dataStart, p->dataLength, entry.bytes) != nullptr;
            if (found != wanted) return false;
        }
    }
    return true;
}

bool TrunoxPasses(const TrunoParms* p) {
    if (p->rangeFirst) {
        if (p->currentIndex < p->rangeFirst) return false;
        if (p->rangeLast && p->currentIndex > p->rangeLast) return false;
    }
    if (!TrunoxSearchPasses(p)) return false;
    if ((p->olderThan || p->youngerThan) && !TrunoxAgePasses(p)) return false;
    return true;
}

// One get from the input queue. *end when the queue has no further message; *gone when the
// message under the cursor was taken by another application.
JXLONG TrunoxGetMessage(TrunoParms* p, int* end, bool underCursor, bool* gone) {
    JXLONG sync = p->commitInterval ? JXGMO_SYNCPOINT : JXGMO_NO_SYNCPOINT;
    for (;;) {
        p->md = TrunoDefaultMd;
        JXGMO gmo = JXGMO_DEFAULT;
        if (underCursor)
            gmo.Options = JXGMO_MSG_UNDER_CURSOR | sync;
        else if (!TrunoxMoving(p) || TrunoxBrowseFirst(p))
            gmo.Options = JXGMO_BROWSE_NEXT | JXGMO_NO_SYNCPOINT;
        else
            gmo.Options = sync;
        if (p->options & TRUNO_CONVERT) {
            gmo.Options |= JXGMO_CONVERT;
            p->md.CodedCharSetId = p->convertCcsid;
            p->md.Encoding = p->convertEncoding;
        }
        JXLONG length = 0, cc = 0, reason = 0;
        p->api->JXGET(p->hconn, p->inputHobj, &p->md, &gmo, p->bufferSize, p->buffer, &length, &cc,
                      &reason);
        if (reason == JXRC_NONE || reason == JXRC_NOT_CONVERTED) {
            p->dataStart = p->buffer;
            p->dataLength = length < p->bufferSize ? length : p->bufferSize;
            return 0;
        }
        if (reason == JXRC_NO_MSG_AVAILABLE) {
            if (underCursor)
                *gone = true;
            else
                *end = 1;
            return 0;
        }
        if (reason == JXRC_TRUNCATED_MSG_FAILED && length > p->bufferSize) {
            JXLONG rc = TrunoGrowMessageBuffer(p, length);
            if (rc) return rc;
            continue;
        }
        return TrunoxApiError(p, "JXGET", p->inputQueue, reason);
    }
}

JXLONG TrunoxNextMessage(TrunoParms* p, int* end) {
    *end = 0;
    JXLONG rc;
    if (p->inputHobj != JXHO_UNUSABLE_HOBJ) {
        bool gone = false;
        rc = TrunoxGetMessage(p, end, false, &gone);
    } else if (p->input) {
        rc = (p->options & TRUNO_LISTING_INPUT) ? TrunoReadListingMessage(p, end)
                                                : TrunoReadMessage(p, end);
    } else {
        *end = 1;
        rc = 0;
    }
    p->dataStart = p->buffer;
    return rc;
}

JXLONG TrunoxPutMessage(TrunoParms* p) {
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options =
        (p->commitInterval ? JXPMO_SYNCPOINT : JXPMO_NO_SYNCPOINT) | TrunoxPutContextOption(p);
    pmo.Context = p->inputHobj;
    JXLONG cc = 0, reason = 0;
    p->api->JXPUT(p->hconn, p->outputHobj, &p->md, &pmo, p->dataLength, p->dataStart, &cc, &reason);
    if (cc == JXCC_FAILED) return TrunoxApiError(p, "JXPUT", p->outputQueue, reason);
    return 0;
}

// A 32-bit integer of a header in the byte order its encoding names.
JXLONG TrunoxHeaderInt(const char* at, bool normalOrder) {
    uint32_t v;
    memcpy(&v, at, 4);
    if (normalOrder) v = (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
    return static_cast<JXLONG>(v);
}

bool TrunoxNormalOrder(JXLONG encoding) {
    return (encoding & JXENC_INTEGER_MASK) == JXENC_INTEGER_NORMAL;
}

// Removes a dead-letter header, then a transmission header, when the format names one and
// the data holds one whole (its structure id checked); the header's integers are read in the
// byte order of its own encoding.
void TrunoxStripHeaders(TrunoParms* p) {
    if (memcmp(p->md.Format, JXFMT_DEAD_LETTER_HEADER, 8) == 0 &&
        p->dataLength >= static_cast<JXLONG>(sizeof(JXDLH)) &&
        memcmp(p->dataStart, JXDLH_STRUC_ID, 4) == 0) {
        const char* h = p->dataStart;
        bool normal = TrunoxNormalOrder(p->md.Encoding);
        p->md.Encoding = TrunoxHeaderInt(h + offsetof(JXDLH, Encoding), normal);
        p->md.CodedCharSetId = TrunoxHeaderInt(h + offsetof(JXDLH, CodedCharSetId), normal);
        memcpy(p->md.Format, h + offsetof(JXDLH, Format), sizeof(p->md.Format));
        p->md.PutApplType = TrunoxHeaderInt(h + offsetof(JXDLH, PutApplType), normal);
        memcpy(p->md.PutApplName, h + offsetof(JXDLH, PutApplName), sizeof(p->md.PutApplName));
        memcpy(p->md.PutDate, h + offsetof(JXDLH, PutDate), sizeof(p->md.PutDate));
        memcpy(p->md.PutTime, h + offsetof(JXDLH, PutTime), sizeof(p->md.PutTime));
        p->dataStart += sizeof(JXDLH);
        p->dataLength -= static_cast<JXLONG>(sizeof(JXDLH));
    }
    if (memcmp(p->md.Format, JXFMT_XMIT_Q_HEADER, 8) == 0 &&
        p->dataLength >= static_cast<JXLONG>(sizeof(JXXQH)) &&
        memcmp(p->dataStart, JXXQH_STRUC_ID, 4) == 0 &&
        memcmp(p->dataStart + offsetof(JXXQH, MsgDesc), JXMD_STRUC_ID, 4) == 0) {
        bool normal = TrunoxNormalOrder(p->md.Encoding);
        memcpy(&p->md, p->dataStart + offsetof(JXXQH, MsgDesc), sizeof(JXMD1));
        if (normal) {
            char* md = reinterpret_cast<char*>(&p->md);
            for (const TrunoAttrRow* row = TrunoAttrTable; row->kind; ++row)
                if (row->kind == TRUNO_INTEGER && row->offset < sizeof(JXMD1)) {
                    JXLONG v = TrunoxHeaderInt(md + row->offset, true);
                    memcpy(md + row->offset, &v, 4);
                }
        }
        p->dataStart += sizeof(JXXQH);
        p->dataLength -= static_cast<JXLONG>(sizeof(JXXQH));
    }
}

JXLONG TrunoxProcessMessage(TrunoParms* p) {
    if (p->options & TRUNO_STRIP_HEADERS) TrunoxStripHeaders(p);
    if (p->outputHobj != JXHO_UNUSABLE_HOBJ) return TrunoxPutMessage(p);
    return TrunoWriteMessage(p);
}

JXLONG TrunoxFlushError(TrunoParms* p, int error) {
    snprintf(p->errorText, sizeof(p->errorText), "Error flushing data to file '%s'RC(%d)",
             p->outputFile, error);
    return TRUNO_WRITE_ERROR;
}

// Flushes, checks and closes the output file at the end of a run.
JXLONG TrunoxFinishOutput(TrunoParms* p) {
    int error = TrunoFlushOutput(p, TrunoxMoving(p));
    FILE* file = p->output;
    p->output = nullptr;
    if (error) {
        fclose(file);
        return TrunoxFlushError(p, error);
    }
    if (fclose(file) != 0) {
        snprintf(p->errorText, sizeof(p->errorText), "Can not close file '%s'", p->outputFile);
        return TRUNO_WRITE_ERROR;
    }
    return 0;
}

// The commit after a unit of work: the file's part of it made safe first.
JXLONG TrunoxCommit(TrunoParms* p) {
    int64_t offset = p->committedOffset;
    if (p->output) {
        int error = TrunoFlushOutput(p, TrunoxMoving(p));
        if (error) return TrunoxFlushError(p, error);
        offset = TrunoOutputOffset(p);
    }
    p->uncommitted = 0;
    JXLONG cc = 0, reason = 0;
    p->api->JXCMIT(p->hconn, &cc, &reason);
    if (cc == JXCC_FAILED) return TrunoxApiError(p, "JXCMIT", nullptr, reason);
    p->committedOffset = offset;
    p->committedMessages = p->messagesWritten;
    p->committedBytes = p->bytesWritten;
    return 0;
}

// Ends a unit of work after a failure: the messages go back and the file loses what it
// held of them.
JXLONG TrunoxBackout(TrunoParms* p, JXLONG rc) {
    JXLONG cc = 0, reason = 0;
    p->api->JXBACK(p->hconn, &cc, &reason);
    if (cc == JXCC_FAILED) return TrunoxApiError(p, "JXBACK", nullptr, reason);
    if (TrunoxMoving(p) && p->output) TrunoTruncateOutput(p, p->committedOffset);
    p->messagesWritten = p->committedMessages;
    p->bytesWritten = p->committedBytes;
    return rc;
}

JXLONG TrunoxLoop(TrunoParms* p) {
    bool sink = TrunoxHasSink(p);
    p->writtenIndex = 0;
    p->currentIndex = 1;
    for (;;) {
        int end = 0;
        JXLONG rc = TrunoxNextMessage(p, &end);
        if (rc) return rc;
        if (end) {
            if (p->cutLine) p->cutMessage = p->currentIndex; // the file ends inside it
            return 0;
        }
        bool pass = sink && TrunoxPasses(p);
        if (pass && TrunoxBrowseFirst(p)) {
            bool gone = false;
            rc = TrunoxGetMessage(p, &end, true, &gone);
            if (rc) return rc;
            pass = !gone; // taken by another application meanwhile: nothing to write
        }
        if (pass) {
            ++p->writtenIndex;
            rc = TrunoxProcessMessage(p);
            if (rc) return rc;
            ++p->messagesWritten;
            p->bytesWritten += p->dataLength;
        }
        if (p->inTransaction) {
            ++p->uncommitted;
            if (p->commitInterval != -1 && p->uncommitted >= p->commitInterval) {
                rc = TrunoxCommit(p);
                if (rc) return rc;
            }
        }
        if (p->rangeFirst && p->rangeLast && p->currentIndex >= p->rangeLast) return 0;
        ++p->currentIndex;
    }
}

} // namespace

void TrunoInitParms(TrunoParms* parms) {
    memset(parms, 0, sizeof(*parms));
    parms->hconn = JXHC_UNUSABLE_HCONN;
    parms->inputHobj = JXHO_UNUSABLE_HOBJ;
    parms->outputHobj = JXHO_UNUSABLE_HOBJ;
    parms->bytesPerLine = 25;
    parms->options = TRUNO_CONTEXT_SET_ALL;
    parms->commitInterval = 200;
    parms->initialBufferRequest = 1;
}

JXLONG TrunoRun(TrunoParms* p) {
    p->bytesPerLine = TrunoLineWidth(p->bytesPerLine);
    p->errorText[0] = '\0';
    p->messagesWritten = 0;
    p->bytesWritten = 0;
    p->uncommitted = 0;
    p->cutLine = 0;
    p->cutMessage = 0;
    JXLONG rc = TrunoCheckParms(p);
    if (rc) return rc;
    // A move is never left without syncpoint: a failed put or write must lose nothing.
    if (TrunoxMoving(p) && p->commitInterval == 0) p->commitInterval = 1;
    if (!p->now) p->now = TrunoxNow();
    rc = TrunoGrowMessageBuffer(p, p->initialBufferRequest);
    if (!rc) rc = TrunoGrowLineBuffer(p, 1);
    if (!rc && p->input) {
        int empty = 0;
        rc = TrunoStartInput(p, &empty);
        if (!rc && empty) {
            if (p->output) rc = TrunoxFinishOutput(p);
            TrunoFreeBuffers(p);
            return rc;
        }
    }
    if (!rc && p->output) {
        setvbuf(p->output, nullptr, _IONBF, 0);
        rc = TrunoWriteHeader(p);
        int error = rc ? 0 : TrunoFlushOutput(p, false);
        if (error) rc = TrunoxFlushError(p, error);
        p->committedOffset = TrunoOutputOffset(p);
    }
    if (rc) {
        TrunoFreeBuffers(p);
        return rc;
    }
    p->inTransaction =
        (TrunoxMoving(p) || p->outputHobj != JXHO_UNUSABLE_HOBJ) && p->commitInterval != 0;
    p->committedMessages = 0;
    p->committedBytes = 0;
    rc = TrunoxLoop(p);
    if (!rc && p->output) rc = TrunoxFinishOutput(p);
    // After a failure the messages written whole stay in the file, unless they go back to
    // their queue with the back-out (which cuts the file back instead).
    if (rc && p->output && !(p->inTransaction && TrunoxMoving(p))) TrunoFlushOutput(p, false);
    if (p->inTransaction) {
        if (rc) {
            rc = TrunoxBackout(p, rc);
        } else if (p->uncommitted > 0) {
            JXLONG cc = 0, reason = 0;
            p->api->JXCMIT(p->hconn, &cc, &reason);
            if (cc == JXCC_FAILED) rc = TrunoxApiError(p, "JXCMIT", nullptr, reason);
        }
    }
    TrunoFreeBuffers(p);
    return rc;
}
