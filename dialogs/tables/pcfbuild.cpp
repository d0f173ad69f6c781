// Command building: one action of a dialog made into one command message in the programmable
// command format from the dialog's object record, by the command usage of each field's
// attribute; or only the record validated. A name-list field is walked one element per call.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cs.h"
#include "location.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "pcftabx.h"
#include "csprofile.h"
#include "putreq.h"
#include "textutil.h"
#include "pcfwriter.h"

namespace {

// The numbers below are put into commands or compared with the action and attribute tables, so a
// change here must agree with those tables.
constexpr int32_t PCFX_CHANNEL_TYPE = 1511;
constexpr int32_t PCFX_CHANNEL_TABLE = 1526;
constexpr int32_t PCFX_CLIENT_CHANNEL = 6;
constexpr int32_t PCFX_DELETE_CHANNEL = 24;
constexpr int32_t PCFX_SET_CHLAUTH = 203;
constexpr int32_t PCFX_ALL_ATTRIBUTES = 1009;

using PCFxMsg = PCFMsgWriter;

// A row without a bit in either mask is not tied to a location, which lets PCFBuildCommand skip
// PCFRowApplies for it.
bool PCFxNoMasks(const PCFMask valid, const PCFMask excluded) {
    return !(valid[0] | valid[1] | excluded[0] | excluded[1]);
}

// A leading blank counts as no value, just as an empty text does: " ABC" is taken as not entered.
bool PCFxBlankStart(const char* text) {
    return text[0] == '\0' || text[0] == ' ';
}

// The first usage row of the attribute for the action's command that applies to this template
// and whose conditions hold for the record; null when the command does not take the field.
const AttributeUsage* PCFxUsageOf(const AttributeDef* a, int32_t command, bool list, uint32_t state,
                                  const uint32_t* mask, DialogTemplate* templ,
                                  ObjectRecord* record) {
    // The rows end at a null pointer or at command 0. The first fitting row wins, so a row with
    // conditions must stand before a general row for the same command.
    for (const AttributeUsage* u = a->usage; u && u->command; ++u) {
        if (u->command != command) continue;
        // The template's kind picks between rows of the same command, so a field can be required
        // in a detail dialog and optional in a list.
        if ((u->usage & PCF_US_DETAIL_ONLY) && list) continue;
        if ((u->usage & PCF_US_LIST_ONLY) && !list) continue;
        // Only the usage row's own conditions are tested here, without a field entry.
        // PCFBuildCommand tests the entry's conditions later.
        if (u->conditions && !PCFFieldApplies(state, mask[0], mask[1], templ, nullptr, nullptr,
                                              record, nullptr, u->conditions, nullptr))
            continue;
        return u;
    }
    return nullptr;
}

// The value of a required field is there. A list template's object name is there also when
// empty: it is sent as the generic name.
bool PCFxPresent(const FieldEntry* e, uint32_t flags, ObjectRecord* record, const char* defaultText,
                 int32_t* defaultValue, bool list) {
    const AttributeDef* a = e->attribute;
    switch (a->fieldType) {
    case PCF_FT_CONSTANT:
    case PCF_FT_CONSTANT_LIST:
    case PCF_FT_NAME_LIST: // the walk over its names decides; an empty list sends nothing
        return true;
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME: {
        const char* text = record ? reinterpret_cast<const char*>(PCFFieldBytes(record, e))
                                  : (defaultText ? defaultText : "");
        if (list && a->fieldType == PCF_FT_NAME) return true;
        // Without PCF_FE_KEEP_BLANKS the first character decides. With it leading blanks belong to
        // the value, so "  A" is present while a text of blanks alone is not.
        if (!(flags & PCF_FE_KEEP_BLANKS)) return !PCFxBlankStart(text);
        size_t n = strnlen(text, static_cast<size_t>(a->maximum > 0 ? a->maximum : 0));
        for (size_t i = 0; i < n; ++i)
            if (text[i] != ' ') return true;
        return false;
    }
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
    case PCF_FT_BYTES:
        // A byte string is there when it has bytes, whatever its first byte is.
        return record && PCFFieldByteLength(record, e) > 0;
    default:
        // Without a record the default is a text to look up among the attribute's values. The
        // number found goes back through defaultValue, because PCFxWriteField sends that number. A
        // text that is not found and a value of 0 both count as missing.
        if (record) return PCFFieldIsSet(record, e);
        if (const ValueEntry* v = PCFFindValueByText(a->values, PCF_MASK_UNKNOWN_LOW,
                                                     PCF_MASK_UNKNOWN_HIGH, defaultText)) {
            *defaultValue = v->value;
            return v->value != 0;
        }
        return false;
    }
}

// Whether an optional field is sent (without a record only constants are).
bool PCFxOptionalSent(const FieldEntry* e, uint32_t flags, ObjectRecord* record,
                      const Location* location, const DialogAction* action, bool nameChanged) {
    int type = e->attribute->fieldType;
    bool constant = type == PCF_FT_CONSTANT || type == PCF_FT_CONSTANT_LIST;
    if (!record) return constant;
    uint16_t st = PCFFieldState(record, e);
    // A password goes only when the operator gave it: one received is never the real one.
    if (PCFFieldIsSecret(e) && !(st & PCF_ST_CHANGED)) return false;
    // The password test comes first, so even a field flagged for scripts is held back when it is
    // secret and unchanged.
    if ((flags & PCF_FE_ALWAYS_TO_SCRIPT) && location && (location->options & LO_XRS)) return true;
    // Outside a create action only names, constants, changed fields and fields flagged as always
    // sent go out. A field that was received and left alone joins them once the name has changed,
    // so that the newly named object gets the values read from the old one.
    if (!(flags & PCF_FE_SEND_IF_SET) && !(action->flags & PCF_AF_CREATE))
        return type == PCF_FT_NAME || (st & PCF_ST_CHANGED) || (flags & PCF_FE_ALWAYS_SENT) ||
               ((st & PCF_ST_RECEIVED) && nameChanged) || constant;
    // For a create action or PCF_FE_SEND_IF_SET the value bit alone decides: a set field goes even
    // when nobody changed it.
    return (st & PCF_ST_VALUE) != 0;
}

// A request option: the registration user id and correlation id travel with the put.
int PCFxRequestOption(const FieldEntry* e, ObjectRecord* record, const Location* location,
                      PutRequestOptions* options, char* errorText) {
    // Without a record or a place for the options there is nothing to do, and that is no error.
    if (!record || !options) return 0;
    const char* text = reinterpret_cast<const char*>(PCFFieldBytes(record, e));
    size_t n =
        strnlen(text, static_cast<size_t>(e->attribute->maximum > 0 ? e->attribute->maximum : 0));
    while (n && text[n - 1] == ' ')
        --n;
    if (!n || text[0] == ' ') return 0;
    if (e->attribute->parameterId == 3039) {
        // Both ids are padded with blanks to 12 bytes, "ABC" to ABC and nine blanks, so that
        // memcmp over the full width compares them fairly.
        char id[12];
        std::memset(id, ' ', sizeof(id));
        std::memcpy(id, text, n > sizeof(id) ? sizeof(id) : n);
        std::memcpy(options->userId, id, sizeof(id));
        char own[12];
        std::memset(own, ' ', sizeof(own));
        if (location && location->userId)
            std::memcpy(own, location->userId, strnlen(location->userId, sizeof(own)));
        // The flag is raised only for an id other than the location's own. Without a location user
        // id, own stays blank and an entered id raises it.
        if (std::memcmp(own, id, sizeof(id)) != 0) options->flags |= PRQ_SET_IDENTITY;
    } else if (e->attribute->parameterId == 3044) {
        char digits[49];
        // At most 48 digits are used, which make 24 bytes; further digits are cut off.
        size_t d = n > 48 ? 48 : n;
        std::memcpy(digits, text, d);
        digits[d] = '\0';
        // Cleared before decoding, so that a short id is not followed by bytes of an earlier one.
        std::memset(options->correlId, 0, sizeof(options->correlId));
        if (UtilHexDecode(options->correlId, digits, static_cast<int>(d)) != 0) {
            snprintf(errorText, 200, "The value of '%s' should be hexidecimal.",
                     e->attribute->label);
            return 1;
        }
        options->flags |= PRQ_CORREL_ID;
    }
    return 0;
}

// Writes one field's parameter. Returns 1 when a name-list walk ended (the call ends).
int PCFxWriteField(PCFxMsg* msg, const FieldEntry* e, ObjectRecord* record,
                   const DialogAction* action, const char* defaultText, int32_t defaultValue,
                   int32_t* cursor, char* objectName) {
    const AttributeDef* a = e->attribute;
    int32_t id = a->parameterId;
    // The integer-like types are folded into one case label, so a new one needs no case here as
    // long as PCFIsIntegerType knows it.
    switch (PCFIsIntegerType(a->fieldType) ? int{PCF_FT_INTEGER} : int{a->fieldType}) {
    case PCF_FT_INTEGER: {
        int32_t v = record ? PCFFieldInt(record, e) : defaultValue;
        // Deleting a channel names the channel table instead of the channel type: type 6 is sent
        // as table 2, every other type as table 1.
        if (action->command == PCFX_DELETE_CHANNEL && id == PCFX_CHANNEL_TYPE)
            msg->Int(PCFX_CHANNEL_TABLE, v == PCFX_CLIENT_CHANNEL ? 2 : 1);
        else
            msg->Int(id, v);
        return 0;
    }
    case PCF_FT_STRING:
    case PCF_FT_NAME:
    case PCF_FT_DATE_TIME: {
        const char* text = record ? reinterpret_cast<const char*>(PCFFieldBytes(record, e))
                                  : (defaultText ? defaultText : "");
        int32_t n = static_cast<int32_t>(
            strnlen(text, static_cast<size_t>(a->maximum > 0 ? a->maximum : 0)));
        // A blank name becomes the generic name "*". This is why PCFxPresent may accept an empty
        // name in a list template.
        if (a->fieldType == PCF_FT_NAME && PCFxBlankStart(text)) {
            text = "*";
            n = 1;
        }
        msg->String(id, text, n);
        // The buffer is filled only while it is empty, so the first name sent is the one kept. The
        // caller passes it in empty, with room for the longest name and a terminating zero.
        if (a->fieldType == PCF_FT_NAME && objectName && !objectName[0]) {
            std::memcpy(objectName, text, static_cast<size_t>(n));
            objectName[n] = '\0';
        }
        return 0;
    }
    case PCF_FT_NAME_LIST: {
        const auto* list = static_cast<const PCFNameList*>(PCFFieldBlock(record, e));
        // The cursor holds the index of the element sent last, so -1 leads to element 0. With
        // three names the fourth call finds next = 3, sets the cursor to -2 and ends the build
        // with length 0.
        int32_t next = *cursor + 1;
        if (!list || next >= list->count) {
            *cursor = -2;
            return 1;
        }
        int32_t l = a->maximum > 0 ? a->maximum : 1;
        // Elements lie end to end at a fixed width: with a width of 48, element 2 starts at byte
        // 96. The padding is cut off below, before the name is sent.
        const char* element = list->elements + static_cast<size_t>(next) * static_cast<size_t>(l);
        int32_t n = l;
        while (n > 0 && (element[n - 1] == ' ' || element[n - 1] == '\0'))
            --n;
        msg->String(id, element, n);
        // Unlike a PCF_FT_NAME field, each element replaces the name, so the caller learns which
        // object this call is for.
        if (objectName) {
            std::memcpy(objectName, element, static_cast<size_t>(n));
            objectName[n] = '\0';
        }
        *cursor = next;
        return 0;
    }
    case PCF_FT_STRING_LIST:
        msg->StringList(a, static_cast<const PCFNameList*>(PCFFieldBlock(record, e)), id);
        return 0;
    case PCF_FT_HEX_BYTES:
    case PCF_FT_TEXT_BYTES:
        if (record)
            msg->String(id, reinterpret_cast<const char*>(PCFFieldByteData(record, e)),
                        PCFFieldByteLength(record, e));
        else
            msg->String(id, "", 0);
        return 0;
    case PCF_FT_CONSTANT:
        // For this id the value comes from the profile, and nothing is sent when the profile has
        // 0. Other constants keep their number in the attribute's minimum.
        if (id == 10061) {
            if (Profile.ccsid) msg->Int(id, Profile.ccsid);
        } else {
            msg->Int(id, a->minimum);
        }
        return 0;
    case PCF_FT_CONSTANT_LIST:
        msg->IntList(id, &a->minimum, 1);
        return 0;
    case PCF_FT_ENUM_LIST:
    case PCF_FT_INTEGER_LIST: {
        const auto* list = static_cast<const PCFIntList*>(PCFFieldBlock(record, e));
        int32_t values[512];
        int32_t n = 0;
        const ValueEntry* none = nullptr;
        for (const ValueEntry* v = a->values; v && v->label[0] && !none; ++v)
            if (v->keyword[0] == '!') none = v;
        for (int i = 0; list && i < list->count; ++i) {
            // The value whose keyword starts with '!' stands for "none" and is not sent. If it is
            // the only one chosen, the parameter goes out with a count of 0.
            if (none && list->elements[i] == none->value) continue;
            // One value more than the array holds raises overflow, so PCFBuildCommand reports an
            // error instead of sending a shortened list.
            if (n == static_cast<int32_t>(std::size(values))) {
                msg->overflow = true;
                return 0;
            }
            values[n++] = list->elements[i];
        }
        msg->IntList(id, values, n);
        return 0;
    }
    case PCF_FT_BYTES: {
        int32_t n = record ? PCFFieldByteLength(record, e) : 0;
        const uint8_t* bytes = record ? PCFFieldByteData(record, e) : nullptr;
        // Id 7007 is used only for an empty value; as soon as there are bytes they go under 7006.
        msg->Bytes(id == 7007 && n ? 7006 : id, bytes, n);
        return 0;
    }
    case PCF_FT_BIT_SET: {
        const auto* list = static_cast<const PCFIntList*>(PCFFieldBlock(record, e));
        uint32_t bits = 0;
        // Every element counts, the one that holds bit 31 (a negative number) too.
        for (int i = 0; list && i < list->count; ++i)
            bits |= static_cast<uint32_t>(list->elements[i]);
        // These commands accept only some of the bits. Command 62 keeps 0x1, 0x40, 0x10000,
        // 0x80000 and 0x100000, command 61 only 0x1 and 0x40, so 0x43 goes out as 0x41 under
        // either.
        if (id == 1081 && action->command == 62) bits &= 0x190041;
        if (id == 1081 && action->command == 61) bits &= 0x41;
        msg->Int(id, static_cast<int32_t>(bits));
        return 0;
    }
    default:
        return 0; // messages and kinds without a command form are never sent
    }
}

// Adds the parameters that depend on the action and the template instead of a field. They go
// through the same writer as the fields, and so count towards the same capacity and parameter
// count.
void PCFxTrailing(PCFxMsg* msg, uint32_t options, DialogTemplate* templ, const ListColumn* columns,
                  const DialogAction* action, const uint32_t* mask) {
    if (action->flags & PCF_AF_QUALIFIER) msg->Int(10051, static_cast<int32_t>(options));
    if ((action->flags & PCF_AF_ALL_ATTRIBUTES) && templ->attributeListParameter) {
        int32_t all = PCFX_ALL_ATTRIBUTES;
        msg->IntList(templ->attributeListParameter, &all, 1);
    }
    if (action->command == PCFX_SET_CHLAUTH) {
        // Action 520 gives 7, action 551 gives 6 and any other action 5.
        int32_t operation = action->actionId == 520 ? 7 : action->actionId == 551 ? 6 : 5;
        msg->Int(1086, operation);
    }
    if (!columns || (templ->flags & PCF_TF_NO_ATTRIBUTE_LIST) ||
        (action->flags & PCF_AF_NO_ATTRIBUTE_LIST) || !templ->attributeListParameter)
        return;
    int32_t ids[512];
    int32_t n = 0;
    for (const ListColumn* c = columns; c->attribute; ++c) {
        const AttributeDef* a = c->attribute;
        int type = a->fieldType;
        int32_t id = a->parameterId;
        if (type == PCF_FT_STRUCT_16 || type == PCF_FT_STRUCT_17 || type == PCF_FT_STRUCT_18)
            continue;
        // A column that does not apply at this location is not asked for.
        if (!PCFRowApplies(a->validMask, a->excludedMask, mask[0], mask[1])) continue;
        if (id == 3067 || id == 3069 || id == 10044) continue;
        // Only the id just before is compared, so columns that share an id must be neighbours to
        // be merged: 20, 20, 30 becomes 20, 30, but 20, 30, 20 stays as it is.
        if (n && ids[n - 1] == id) continue;
        if (n == static_cast<int32_t>(std::size(ids))) {
            msg->overflow = true;
            return;
        }
        ids[n++] = id;
    }
    msg->IntList(templ->attributeListParameter, ids, n);
}

} // namespace

// Returns 0 for a built command, a valid record or an ended name-list walk, otherwise 1. A field
// must pass its flags and masks, the usage row and the conditions, then the required or optional
// test, before it reaches the request options or the message. With a null message only the checks
// run, though request options are still filled. A buffer must hold PCFCommandCapacity bytes. For a
// name list, start the cursor at -1 and call until it is -2.
int PCFBuildCommand(void* message, Location* location, void* requestOptions, uint32_t dialogState,
                    uint32_t dialogOptions, DialogTemplate* templ, ListColumn* columns,
                    DialogAction* action, ObjectRecord* record, int32_t* elementCursor,
                    int32_t* length, char* errorText, char* objectName) {
    PCFInitAllDataSizes();
    // Emptied first, so a result of 1 with no text means a silent stop and not an error to show.
    if (errorText) errorText[0] = '\0';
    if (length) *length = 0;
    if (!templ || !action) {
        if (errorText) snprintf(errorText, 200, "No command for this action.");
        return 1;
    }
    // The steps below write their errors without asking, so a null pointer is replaced by a local
    // buffer. A caller's buffer needs 200 bytes.
    char ignored[256];
    if (!errorText) errorText = ignored;
    // Without a caller's cursor each call starts afresh and can send only the first name of a
    // list.
    int32_t walk = -1;
    int32_t* cursor = elementCursor ? elementCursor : &walk;
    auto* options = static_cast<PutRequestOptions*>(requestOptions);
    uint32_t mask[2];
    PCFLocationMask(location, mask);
    bool list = templ->listLayout != nullptr;
    bool nameChanged = false;
    PCFxMsg msg{static_cast<uint8_t*>(message), PCFCommandCapacity(templ)};

    for (FieldEntry* e = templ->fields; e && e->attribute; ++e) {
        const AttributeDef* a = e->attribute;
        int type = a->fieldType;
        if ((e->flags & PCF_FE_NEVER_SENT) || type == PCF_FT_STRUCT_16 ||
            type == PCF_FT_STRUCT_17 || type == PCF_FT_STRUCT_18)
            continue;
        if (!PCFxNoMasks(e->validMask, e->excludedMask) &&
            !PCFRowApplies(e->validMask, e->excludedMask, mask[0], mask[1]))
            continue;
        const AttributeUsage* usage =
            PCFxUsageOf(a, action->command, list, dialogState, mask, templ, record);
        if (!usage) continue;
        // A working copy: PCFFieldApplies gets its address, and the shared field table must not
        // change with one record.
        uint32_t flags = e->flags;
        // Most fields have no conditions, modes or masks: they apply without asking.
        bool plain = !e->conditions && !(flags & (PCF_FE_EXTENDED_ONLY | PCF_FE_SINGLE_ONLY)) &&
                     PCFxNoMasks(a->validMask, a->excludedMask) && a->parameterId != 1508 &&
                     a->parameterId != 1503;
        if (!plain && !PCFFieldApplies(dialogState, mask[0], mask[1], templ, nullptr, nullptr,
                                       record, e, nullptr, &flags))
            continue;
        // This takes effect from this field on, so the name must stand in the table before the
        // fields that are to follow its change.
        if (record && (PCFFieldState(record, e) & PCF_ST_NAME_CHANGED)) nameChanged = true;
        const char* defaultText = record ? nullptr : e->defaultValue;
        // An empty field with this usage stops the build without a message, leaving errorText
        // empty.
        if (usage->usage & PCF_US_EMPTY_ENDS) {
            const char* text = record ? reinterpret_cast<const char*>(PCFFieldBytes(record, e))
                                      : (defaultText ? defaultText : "");
            if (PCFxBlankStart(text)) return 1;
        }
        int32_t defaultValue = 0;
        if (usage->usage & PCF_US_REQUIRED) {
            if (!PCFxPresent(e, flags, record, defaultText, &defaultValue, list)) {
                snprintf(errorText, 200, "Please enter a valid value for '%s'.", a->label);
                return 1;
            }
        } else if (!PCFxOptionalSent(e, flags, record, location, action, nameChanged)) {
            continue;
        }
        // This comes before the message test, so a bad correlation id is also found when the
        // record is only validated.
        if (flags & PCF_FE_REQUEST_OPTION) {
            if (PCFxRequestOption(e, record, location, options, errorText)) return 1;
            continue;
        }
        if (!message) continue;
        if (PCFxWriteField(&msg, e, record, action, defaultText, defaultValue, cursor, objectName))
            return 0; // the name-list walk has ended
        if (msg.overflow) break;
    }
    if (message && !msg.overflow) PCFxTrailing(&msg, dialogOptions, templ, columns, action, mask);
    if (msg.overflow) {
        snprintf(errorText, 200, "The command for this %s is too long to be sent.", templ->title);
        return 1;
    }
    if (message) {
        // The header goes in last because the parameter count is known only now. It marks a
        // command that consists of this one message.
        PCFHeader header = {1, PCF_HEADER_LENGTH, 1, action->command, 1, 1, 0, 0, msg.count};
        std::memcpy(message, &header, sizeof(header));
        if (length) *length = msg.position;
    }
    return 0;
}

// A template's size counts only when it exceeds the bare header; otherwise the initial size
// applies. Buffer and writer must both use this result.
int32_t PCFCommandCapacity(const DialogTemplate* templ) {
    return templ && templ->commandSize > PCF_HEADER_LENGTH ? templ->commandSize : PCF_INITIAL_SIZE;
}

// Steps over one parameter by its own length word. An unknown type gives back the same pointer,
// which tells the caller to stop. The end of the message is not known here, so the caller must
// bound the walk.
void* PCFNextParm(void* parameter) {
    if (!parameter) return nullptr;
    int32_t w[2];
    std::memcpy(w, parameter, sizeof(w));
    switch (w[0]) {
    case PCF_INTEGER:
    case PCF_STRING:
    case PCF_INTEGER_LIST:
    case PCF_STRING_LIST:
    case PCF_BYTE_STRING:
    case PCF_BYTE_FIELD:
        if (w[1] < 8) return parameter; // a length that would not move on
        return static_cast<uint8_t*>(parameter) + w[1];
    default:
        return parameter;
    }
}
