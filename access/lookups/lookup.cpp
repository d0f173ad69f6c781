// The four lookups over the code-to-name tables: plain first-match searches.
#include "lookup.h"

#include "jxconst.h"

namespace {

// The first row with the value up to the table's end row; with needText, rows without a text
// are passed over.
const LookupRow* LkxFind(const LookupRow* table, int32_t value, bool needText) {
    for (const LookupRow* row = table; row->name; row++)
        if (row->value == value && (!needText || (row->text && row->text[0]))) return row;
    return nullptr;
}

// An error id names a channel error when bits 12 to 15 hold 9; only the low 24 bits count.
constexpr int32_t LKX_ERROR_ID_MASK = 0xFFFFFF;
constexpr int32_t LKX_CHANNEL_ERROR_BITS = 0xF000;
constexpr int32_t LKX_CHANNEL_ERROR_MARK = 0x9000;

} // namespace

const char* GetReasonText(int32_t code) {
    const LookupRow* row = LkxFind(LookupReasons, code, false);
    if (!row) row = LkxFind(LookupFeedback, code, false);
    return row && row->text ? row->text : "";
}

const char* GetParameterText(int32_t parameterId) {
    const LookupRow* row = LkxFind(LookupParameters, parameterId, true);
    return row ? row->text : "";
}

const char* FindValueName(const LookupRow* table, int32_t value) {
    if (!table) return nullptr;
    const LookupRow* row = LkxFind(table, value, false);
    return row ? row->name : nullptr;
}

const char* GetValueName(int32_t parameterId, int32_t value) {
    switch (parameterId) {
    case JXIA_APPL_TYPE:
    case JXIACF_EVENT_APPL_TYPE:
        return FindValueName(LookupApplTypes, value);
    case JXIA_Q_TYPE:
        return FindValueName(LookupQueueTypes, value);
    case JXIACF_ERROR_ID: {
        int32_t low = value & LKX_ERROR_ID_MASK;
        if ((value & LKX_CHANNEL_ERROR_BITS) == LKX_CHANNEL_ERROR_MARK)
            return FindValueName(LookupChannelErrors, low);
        return FindValueName(LookupReasons, low);
    }
    case JXIACF_REASON_QUALIFIER:
        return FindValueName(LookupReasonQualifiers, value);
    case JXIACF_COMMAND:
        return FindValueName(LookupCommands, value);
    case JXIACF_CONV_REASON_CODE:
    case JXIACF_REASON_CODE:
        return FindValueName(LookupReasons, value);
    case JXIACH_CHANNEL_TYPE:
        return FindValueName(LookupChannelTypes, value);
    default:
        return nullptr;
    }
}

const char* GetCommandName(int32_t command, int ownProtocol) {
    if (ownProtocol) {
        if (const char* own = FindValueName(LookupOwnCommands, command)) return own;
    }
    return FindValueName(LookupCommands, command);
}
