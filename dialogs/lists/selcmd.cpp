// Commands built from the selected entries of a list dialog: one command per selected entry
// (PCFBuildSelectionCommand, called by the command engine until its cursor reads -2), or one
// command naming every selected entry at once in list parameters
// (PCFBuildSelectionListCommand). Values come from the entries' columns; the message layouts are
// the command format's, every structure length the true length of what it holds.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compare.h"
#include "cs.h"
#include "cstrace.h"
#include "jxconst.h"
#include "listarea.h"
#include "location.h"
#include "pcfmsg.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "pcfwriter.h"
#include "putreq.h"
#include "selcmd.h"

namespace {

constexpr int32_t SELx_NAME_ROOM = 500;          // the callers' name buffers
constexpr int32_t SELx_DIALOG_QUALIFIER = 10051; // the dialog's options word
constexpr int32_t SELx_CONNECTION_ID = 7006;
constexpr int32_t SELx_GENERIC_CONNECTION_ID = 7007;

// The selection a per-entry build walks: the item indexes taken when the walk starts, so that
// a list update while a confirmation box is up neither repeats nor skips an entry (GUI thread).
std::vector<int> SELxItems;
// The index in SELxItems of the next item to build. There is one such pair for the whole program,
// so a walk started for another dialog replaces the one under way.
size_t SELxNext = 0;

bool SELxIsTextType(int type) {
    return type == PCF_FT_STRING || type == PCF_FT_NAME || type == PCF_FT_DATE_TIME;
}

// The value of a hexadecimal digit, or -1.
int SELxHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The area that holds a selected entry: side A's list in a compare dialog (whose entries are
// merged ones), else its own side's.
ListArea* SELxEntryArea(DialogWords* dialog, ListEntry* entry) {
    if (dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE)) return dialog->sideA.currentArea;
    // An entry without a side has no area. The per-entry build then fails with 1, while the list
    // build passes the null on to PCFSelectionEntryField, which finds no field.
    return entry->side ? entry->side->currentArea : nullptr;
}

} // namespace

// Decodes pairs of digits until the text ends, out is full or a pair holds something else, and
// returns the bytes written. "4A6F7" gives 4A 6F and 2, the odd digit being dropped. The rest of
// out is left as it was, so a caller who needs padding fills it beforehand.
int32_t PCFDecodeHex(const char* text, int32_t length, uint8_t* out, int32_t room) {
    int32_t n = 0;
    for (int32_t i = 0; i + 1 < length && n < room; i += 2) {
        int hi = SELxHexDigit(text[i]), lo = SELxHexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) break;
        out[n++] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return n;
}

// The fields lie packed in column order without offsets, so each column before the wanted one is
// read just to learn its size. On false, view may hold some other column's field, so it must not
// be used unless the result is true.
bool PCFSelectionEntryField(DialogWords* dialog, ListArea* area, ListEntry* entry,
                            int32_t parameterId, bool sideB, ListFieldView* view) {
    if (!area || !entry) return false;
    // Without a dialog the entry is taken as a plain one, and sideB has no effect.
    bool compare = dialog && dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE);
    ListColumnCopy* columns = PCFAreaColumns(area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    // In a merged entry side B's half begins after the side column.
    bool inB = false;
    for (int i = 0; i < area->columns && columns[i].attribute; ++i) {
        // A field that cannot be read gives no size to step over, so the columns after it cannot
        // be found and the search ends.
        if (!PCFReadListField(columns[i].attribute, p, end, view)) return false;
        if (compare && columns[i].attribute->fieldType == PCF_FT_COMPARE_SIDE) {
            // With the columns name, status, side, name, status, a search for the name on side B
            // passes over the first one because inB is still false, and returns the one after the
            // side column.
            inB = true;
        } else if (columns[i].attribute->parameterId == parameterId && (!compare || inB == sideB)) {
            return true;
        }
        p += view->size;
    }
    return false;
}

// Starting at -1 makes the first search include item 0. A missing list window gives an empty
// selection, not a failure, and the result is true in either case.
bool PCFSelectionItems(HWND list, std::vector<int>* items) {
    items->clear();
    if (!list) return true;
    for (int i = NextSelectedItem(list, -1); i >= 0; i = NextSelectedItem(list, i))
        items->push_back(i);
    return true;
}

// Each list box item carries the address of its ListEntry as item data. An index the list no
// longer has gives LB_ERR, which must not be taken for an address.
ListEntry* PCFSelectionEntry(HWND list, int item) {
    if (!list || item < 0) return nullptr;
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    if (data == LB_ERR) return nullptr;
    return reinterpret_cast<ListEntry*>(data);
}

// A caller starts with *cursor at -1 and calls again until it reads -2; in between it holds the
// index of the item just taken. One call builds one message: the template's fields are matched
// against the action's command, and their values are read from the entry's columns. A result of 1
// means no usable message, and *length is set only on success.
int PCFBuildSelectionCommand(DialogAction* action, DialogWords* dialog, void* message,
                             int32_t* cursor, Location** location, DialogTemplate* templ,
                             int32_t* length, char* name, void* request) {
    if (!dialog || !templ) return 1;
    HWND list = dialog->listWindow;
    // Only the start of a walk reads the selection; later calls go by the saved indexes, whatever
    // is selected by then.
    if (*cursor == -1) {
        PCFSelectionItems(list, &SELxItems);
        SELxNext = 0;
    }
    // An empty selection ends here on the very first call, with 0 and no message written.
    if (SELxNext >= SELxItems.size()) {
        *cursor = -2;
        return 0;
    }
    // The position moves on before anything can fail, so a further call after a failure goes to
    // the next entry and does not try the same one again.
    int item = SELxItems[SELxNext++];
    *cursor = item;
    ListEntry* entry = PCFSelectionEntry(list, item);
    if (!entry) return 1;
    ListArea* area = SELxEntryArea(dialog, entry);
    if (!area) return 1;
    bool compare = dialog->templ && (dialog->templ->flags & PCF_TF_COMPARE);
    bool sideB = (action->flags & PCF_AF_SIDE_B) != 0;
    if (compare)
        *location = sideB ? dialog->sideB.location : dialog->sideA.location;
    else if (entry->side)
        *location = entry->side->location;

    PCFMsgWriter msg{static_cast<uint8_t*>(message), PCFCommandCapacity(templ)};
    auto* options = static_cast<PutRequestOptions*>(request);
    // The masks are side A's even when the values are taken from side B.
    const uint32_t* mask = dialog->sideA.mask;
    int32_t command = action->command;
    bool entitySent = false;
    for (FieldEntry* e = templ->fields; e && e->attribute; ++e) {
        const AttributeDef* a = e->attribute;
        // An attribute without a usage table belongs to no command, and the loop below needs the
        // table.
        if (!a->usage) continue;
        // Both the template's field and the attribute itself can rule a row out, so both pairs of
        // masks must let it through.
        if (!PCFRowApplies(e->validMask, e->excludedMask, mask[0], mask[1]) ||
            !PCFRowApplies(a->validMask, a->excludedMask, mask[0], mask[1]))
            continue;
        bool used = false;
        // The usage table ends at a row whose command is 0.
        for (const AttributeUsage* u = a->usage; u->command; ++u)
            if (u->command == command) used = true;
        if (!used) continue;
        ListFieldView view;
        // An authority record's entity goes, once, in the principal or the group list by its
        // entity type; only a principal (1) or a group (2) says which.
        if (command == JXCMD_DELETE_AUTH_REC && (a->parameterId == JXCACF_ENTITY_NAME ||
                                                 a->parameterId == JXCACF_PRINCIPAL_ENTITY_NAMES ||
                                                 a->parameterId == JXCACF_GROUP_ENTITY_NAMES)) {
            if (entitySent) continue;
            // Set before the lookup, so whichever of the three attributes comes first settles the
            // matter. If the entry has no entity name, the later ones do not try again.
            entitySent = true;
            ListFieldView entityType;
            if (!PCFSelectionEntryField(dialog, area, entry, JXCACF_ENTITY_NAME, sideB, &view) ||
                !(view.state & LF_PRESENT))
                continue;
            // An entry without the entity type column counts as type 0 and is refused below, so
            // the command is not built with its entity left out.
            int32_t kind =
                PCFSelectionEntryField(dialog, area, entry, JXIACF_ENTITY_TYPE, sideB, &entityType)
                    ? entityType.value
                    : 0;
            if (kind != 1 && kind != 2) {
                PCFSetStatus(dialog, "The entity type of the authority record is not known.",
                             *location, 4);
                return 1;
            }
            msg.OneItemList(kind == 1 ? JXCACF_PRINCIPAL_ENTITY_NAMES : JXCACF_GROUP_ENTITY_NAMES,
                            view.text, view.textLength);
            continue;
        }
        // A connection the list shows by its generic connection id is named by it.
        bool found = PCFSelectionEntryField(dialog, area, entry, a->parameterId, sideB, &view) &&
                     (view.state & LF_PRESENT);
        // The value found this way is still sent under the connection id's own parameter, because
        // id below comes from the attribute.
        if (!found && a->parameterId == SELx_CONNECTION_ID)
            found = PCFSelectionEntryField(dialog, area, entry, SELx_GENERIC_CONNECTION_ID, sideB,
                                           &view) &&
                    (view.state & LF_PRESENT);
        if (!found) continue; // no column, or nothing was received for it
        int type = a->fieldType;
        int32_t id = a->parameterId;
        if (PCFIsIntegerType(type) || type == PCF_FT_BIT_SET) {
            int32_t value = view.value;
            // A channel's type is not sent as such when it is deleted; it picks the channel table.
            // A JXCHT_CLNTCONN entry sends 2, one of any other type 1.
            if (command == JXCMD_DELETE_CHANNEL && id == JXIACH_CHANNEL_TYPE) {
                id = JXIACH_CHANNEL_TABLE;
                value = view.value == JXCHT_CLNTCONN ? 2 : 1;
            } else if (id == JXIACF_REGISTRATION_OPTIONS) {
                // Only the option bits in the mask go out with the command. A listed value of 0x43
                // is sent as 0x41 by either command.
                if (command == JXCMD_DEREGISTER_SUBSCRIBER) value &= 0x190041;
                if (command == JXCMD_DEREGISTER_PUBLISHER) value &= 0x41;
            }
            msg.Int(id, value);
        } else if (SELxIsTextType(type)) {
            int32_t n = view.textLength;
            // Without this flag an empty text is still sent, as a string of length 0.
            if (n == 0 && (e->flags & PCF_FE_SEND_IF_SET)) continue;
            if (id == JXCACF_REG_CORREL_ID) {
                // The registration is named by the command's correlation id, not a parameter.
                if (n > 0 && options) {
                    // Cleared first because the decoding writes only as many bytes as the text has
                    // pairs; a shorter id is thus filled up with zeros.
                    std::memset(options->correlId, 0, sizeof(options->correlId));
                    PCFDecodeHex(view.text, n, options->correlId,
                                 static_cast<int32_t>(sizeof(options->correlId)));
                    options->flags |= PRQ_CORREL_ID;
                }
                continue;
            }
            msg.String(id, view.text, n);
            // The first name sent becomes the caller's name, later ones find it filled. The caller
            // must hand in a buffer starting with a NUL to receive it.
            if (type == PCF_FT_NAME && name && !name[0]) {
                // At most 499 characters are copied, which leaves room for the NUL in a buffer of
                // 500.
                int32_t k = n < SELx_NAME_ROOM - 1 ? n : SELx_NAME_ROOM - 1;
                std::memcpy(name, view.text, static_cast<size_t>(k));
                name[k] = '\0';
            }
        } else if (type == PCF_FT_HEX_BYTES || type == PCF_FT_BYTES) {
            // The list holds the bytes as hexadecimal text; the command carries the bytes.
            std::vector<uint8_t> bytes(static_cast<size_t>(view.textLength / 2 + 1));
            // The buffer has one byte more than the text has pairs, so it is never empty: 6 digits
            // give room for 4 bytes, of which 3 are filled and sent.
            int32_t n = PCFDecodeHex(view.text, view.textLength, bytes.data(),
                                     static_cast<int32_t>(bytes.size()));
            if (type == PCF_FT_HEX_BYTES)
                msg.Text(PCF_BYTE_FIELD, id, bytes.data(), n);
            else
                msg.Bytes(id, bytes.data(), n);
        }
    }
    // The writer's overflow is looked at once, after all fields. A command that did not fit is
    // refused before its header and length are set.
    if (msg.overflow) return 1;
    PCFHeader header = {};
    header.Type = JXCFT_COMMAND;
    header.StrucLength = PCF_HEADER_LENGTH;
    header.Version = JXCFH_VERSION_1;
    header.Command = command;
    header.MsgSeqNumber = 1;
    header.Control = JXCFC_LAST;
    // The count is known only when all fields are through, so the header is filled and copied to
    // the front of the message last.
    header.ParameterCount = msg.count;
    std::memcpy(message, &header, sizeof(header));
    *length = msg.position;
    return 0;
}

// Goes over the template's fields that the command uses. A field shown as a column gives a list
// with one value per selected entry; any other gives the dialog's own value once. *length stays 0
// on every failure.
int PCFBuildSelectionListCommand(DialogWords* dialog, DialogTemplate* templ, DialogAction* action,
                                 void** message, int32_t* length) {
    *length = 0;
    if (!dialog || !templ) return 1;
    std::vector<int> items;
    std::vector<ListEntry*> entries;
    try {
        PCFSelectionItems(dialog->listWindow, &items);
        // Items without an entry are dropped here, so every list below is built over the same
        // entries in the same order.
        for (int item : items)
            if (ListEntry* e = PCFSelectionEntry(dialog->listWindow, item)) entries.push_back(e);
    } catch (const std::bad_alloc&) {
        PCFSetStatus(dialog, "No Storage", dialog->sideA.location, 1);
        return 1;
    }
    PCFMsgCursor cursor;
    int32_t cc = 0, reason = 0;
    PCFMsgCreate(&cursor, message, 0, 1, action->command, &cc, &reason);
    if (reason) return reason;
    const uint32_t* mask = dialog->sideA.mask;
    bool sideB = (action->flags & PCF_AF_SIDE_B) != 0;
    ListArea* layout = dialog->sideA.currentArea;
    // The columns of side A's current area decide when there is one, else the template's default
    // columns. Only the parameter id is compared.
    auto hasColumn = [&](int32_t id) {
        if (layout) {
            ListColumnCopy* c = PCFAreaColumns(layout);
            for (int i = 0; i < layout->columns && c[i].attribute; ++i)
                if (c[i].attribute->parameterId == id) return true;
            return false;
        }
        ListColumn* c = templ->listLayout ? templ->listLayout->defaultColumns : nullptr;
        for (; c && c->attribute; ++c)
            if (c->attribute->parameterId == id) return true;
        return false;
    };
    int rc = 0;
    for (FieldEntry* e = templ->fields; e && e->attribute && !rc; ++e) {
        const AttributeDef* a = e->attribute;
        bool used = false;
        for (const AttributeUsage* u = a->usage; u && u->command; ++u)
            if (u->command == action->command) used = true;
        // An attribute without a usage table is unused here too, as the loop above does not run
        // for it.
        if (!used || !PCFRowApplies(e->validMask, e->excludedMask, mask[0], mask[1]) ||
            !PCFRowApplies(a->validMask, a->excludedMask, mask[0], mask[1]))
            continue;
        int type = a->fieldType;
        int32_t id = a->parameterId;
        // With nothing selected, even a field that has a column falls through to the dialog's own
        // value.
        if (hasColumn(id) && !entries.empty()) {
            // One list parameter carries every selected entry's value.
            if (PCFIsIntegerType(type)) {
                std::vector<int32_t> values;
                for (ListEntry* entry : entries) {
                    ListFieldView view;
                    bool got = PCFSelectionEntryField(dialog, SELxEntryArea(dialog, entry), entry,
                                                      id, sideB, &view);
                    // An entry without the field still adds a value, 0, so that the same position
                    // in every list belongs to the same entry.
                    values.push_back(got ? view.value : 0);
                }
                PCFMsgAdd(&cursor, JXCFT_INTEGER_LIST, id, values.data(),
                          static_cast<int32_t>(4 * values.size()), 0, &cc, &reason);
            } else if (SELxIsTextType(type) || type == PCF_FT_HEX_BYTES) {
                // Items padded to the attribute's length (blanks, or zeros for bytes); a longer
                // value is cut so that every item has that length.
                int32_t width = a->maximum > 0 ? a->maximum : 1;
                bool bytes = type == PCF_FT_HEX_BYTES;
                std::string all;
                for (ListEntry* entry : entries) {
                    ListFieldView view;
                    // The item starts as pure padding, and an entry without the field leaves it
                    // so. At width 8 "ABC" becomes "ABC" and five blanks, and three entries make
                    // 24 bytes.
                    std::string item(static_cast<size_t>(width), bytes ? '\0' : ' ');
                    if (PCFSelectionEntryField(dialog, SELxEntryArea(dialog, entry), entry, id,
                                               sideB, &view)) {
                        if (bytes)
                            PCFDecodeHex(view.text, view.textLength,
                                         reinterpret_cast<uint8_t*>(&item[0]), width);
                        else
                            item.replace(0,
                                         static_cast<size_t>(
                                             view.textLength < width ? view.textLength : width),
                                         view.text,
                                         static_cast<size_t>(
                                             view.textLength < width ? view.textLength : width));
                    }
                    all += item;
                }
                void* value =
                    PCFMsgAdd(&cursor, bytes ? PCF_STRING_LIST_ALT : JXCFT_STRING_LIST, id,
                              all.data(), static_cast<int32_t>(all.size()), width, &cc, &reason);
                // The program's own byte list carries its own type word (the cursor writes a
                // string list).
                if (bytes && value) {
                    // The returned address is that of the strings, which follow the 24 fixed
                    // bytes, so stepping back 24 reaches the type word at the structure's start.
                    int32_t own = PCF_STRING_LIST_ALT;
                    std::memcpy(static_cast<char*>(value) - 24, &own, 4);
                }
            } else {
                // Other column types have no list form here, and the whole command is given up
                // with 1.
                rc = 1;
            }
        } else if (!(e->flags & PCF_FE_NO_STORAGE_HIDDEN)) {
            // The dialog's own value, once.
            ObjectRecord* record = dialog->record;
            char buffer[PCF_FIELD_TEXT_ROOM];
            if (PCFIsIntegerType(type)) {
                // An integer the operator has not set is left out, not sent as 0.
                if (!PCFFieldIsSet(record, e)) continue;
                int32_t v = PCFFieldInt(record, e);
                PCFMsgAdd(&cursor, JXCFT_INTEGER, id, &v, 4, 0, &cc, &reason);
            } else if (type == PCF_FT_NAME || type == PCF_FT_STRING || type == PCF_FT_DATE_TIME) {
                const char* text = PCFFieldText(e, record, 0, buffer);
                if (!text) text = "";
                // A name that is empty or starts with a blank goes out as "*"; strings and times
                // in that state are sent as they are.
                if (type == PCF_FT_NAME && (!text[0] || text[0] == ' ')) text = "*";
                PCFMsgAdd(&cursor, JXCFT_STRING, id, text, PCF_LEN_TO_NUL, 0, &cc, &reason);
            } else if (type == PCF_FT_HEX_BYTES || type == PCF_FT_TEXT_BYTES) {
                int32_t n = PCFFieldByteLength(record, e);
                PCFMsgAdd(&cursor, PCF_BYTE_FIELD, id, PCFFieldByteData(record, e), n, 0, &cc,
                          &reason);
            } else if (type == PCF_FT_CONSTANT) {
                // A constant's value is kept in the attribute's minimum, so the record is not
                // asked. The list form below sends the same four bytes as a list of one.
                PCFMsgAdd(&cursor, JXCFT_INTEGER, id, &a->minimum, 4, 0, &cc, &reason);
            } else if (type == PCF_FT_CONSTANT_LIST) {
                PCFMsgAdd(&cursor, JXCFT_INTEGER_LIST, id, &a->minimum, 4, 0, &cc, &reason);
            } else {
                rc = 2110;
            }
        }
        // One test serves every PCFMsgAdd above; the loop condition then ends the walk at the
        // first failure.
        if (reason) rc = reason;
    }
    if (!rc) {
        // The dialog's options word closes the command, after all fields, and is added only when
        // they all succeeded.
        PCFMsgAdd(&cursor, JXCFT_INTEGER, SELx_DIALOG_QUALIFIER, &dialog->options, 4, 0, &cc,
                  &reason);
        if (reason) rc = reason;
    }
    if (rc) return rc;
    *length = cursor.position;
    return 0;
}
