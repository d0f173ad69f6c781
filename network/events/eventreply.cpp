// The replies of the event and console request commands: built in buffers that grow with
// what they carry, and sent through one hook, so that tests can read them.
#include "eventint.h"

#include <cstring>

#include "cs.h"
#include "ownids.h"
#include "ownreq.h"
#include "textutil.h"

// Builds the replies of the event commands and passes each one to EventSendReply. An EventReply
// creates its message, takes parameters one by one and remembers the first failure in ok_, after
// which adding does nothing, so callers can add without checks and learn the result from Send.
// EventAnswer does without the class and formats a one-text reply in a stack buffer.
int (*EventSendReply)(ReplyRouting* routing, PCFMsgCursor* reply, int last) = SendReply;

namespace {
constexpr int32_t EVR_ANSWER_SIZE = 600; // an answer: the header and one text
} // namespace

EventReply::EventReply(int32_t command) {
    int32_t cc, rc;
    PCFMsgCreate(&cursor_, &buffer_, 0, 1, command, &cc, &rc);
    ok_ = cc != JXCC_FAILED;
    if (ok_) reinterpret_cast<PCFHeader*>(cursor_.message)->MsgSeqNumber = 1;
}

EventReply::~EventReply() {
    // The object owns the buffer, so Send has to come before it goes out of scope.
    if (buffer_) CSFreeMem(buffer_);
}

void EventReply::Int(int32_t id, int32_t value) {
    int32_t cc, rc;
    if (ok_ && !PCFMsgAdd(&cursor_, PCF_INTEGER, id, &value, 4, 0, &cc, &rc)) ok_ = false;
}

void EventReply::Text(int32_t id, const char* text) {
    int32_t cc, rc;
    if (ok_ && !PCFMsgAdd(&cursor_, PCF_STRING, id, text ? text : "", PCF_LEN_WITH_NUL, 0, &cc,
                          &rc))
        ok_ = false;
}

void EventReply::Bytes(int32_t id, const void* bytes, int32_t length) {
    int32_t cc, rc;
    // With a length of 0 the pointer is not used, so it may be null.
    if (ok_ && !PCFMsgAdd(&cursor_, PCF_STRING, id, length ? bytes : "", length, 0, &cc, &rc))
        ok_ = false;
}

void EventReply::Outcome(int32_t compCode, int32_t reason) {
    if (!ok_) return;
    // The header is found through the cursor each time, because a buffer that grows may move.
    auto* header = reinterpret_cast<PCFHeader*>(cursor_.message);
    header->CompCode = compCode;
    header->Reason = reason;
}

int EventReply::Send(ReplyRouting* routing, bool last) {
    // After a failed create or add nothing is sent, so a partial reply does not go out.
    if (!ok_) return JXRC_STORAGE_NOT_AVAILABLE;
    EventSendReply(routing, &cursor_, last ? 1 : 0);
    return 0;
}

int EventAnswer(ReplyRouting* routing, int32_t command, int32_t reason, int32_t textId,
                const char* text, int32_t value) {
    char buffer[EVR_ANSWER_SIZE];
    PCFMsgCursor reply;
    // For these three ids the value is sent and text is ignored; for others it is the reverse.
    bool integer = textId == JXIACF_PARAMETER_ID || textId == JXIACF_ERROR_ID ||
                   textId == JXIACF_SELECTOR;
    if (FormatErrorReply(&reply, buffer, sizeof(buffer), command, reason, 0, 0, textId,
                         integer ? value : 0, integer ? nullptr : text) != 0)
        return JXRC_STORAGE_NOT_AVAILABLE;
    EventSendReply(routing, &reply, 1);
    return 0;
}

const char* EventPlural(int32_t count) {
    return count == 1 ? "" : "s";
}

void EventCopyText(char* target, size_t size, const void* value, int32_t length) {
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    const char* text = static_cast<const char*>(value);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0'))
        n--;
    // One byte is kept for the NUL, so size must be at least 1: "ABC  " of length 5 trims to 3,
    // and a size of 3 then stores "AB".
    if (n >= size) n = size - 1;
    memcpy(target, text, n);
    target[n] = '\0';
}

bool EventPatternMatches(const char* pattern, const char* text) {
    // These patterns accept everything before text is read; with another pattern text must not be
    // null.
    if (!pattern || !pattern[0] || strcmp(pattern, "*") == 0) return true;
    return UtilMatchWild(text, static_cast<int>(strlen(text)), pattern,
                         static_cast<int>(strlen(pattern))) != 0;
}
