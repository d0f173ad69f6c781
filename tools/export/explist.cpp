// A list dialog's rows exported: as text or CSV lines of the shown columns, or (script, XML)
// each row's columns stored into a record of the kind's detail template and written as an
// object; and what any dialog shows. GUI thread: the rows are read from the dialog's list.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cs.h"
#include "defobj.h"
#include "export.h"
#include "expint.h"
#include "listarea.h"
#include "listctl.h"
#include "listcols.h"
#include "listupd.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "csprofile.h"
#include "winutil.h"

namespace {

constexpr const char* EXPL_NONE_SELECTED = "No object selected and 'All Objects' not checked";

} // namespace

// How a column's cell goes into its field of the detail record, resolved once per list area.
enum ExplStoreKind : uint8_t {
    EXPL_SKIP,     // not stored: no field, a field without storage, or bytes shown as text
    EXPL_INT,      // one integer
    EXPL_BITS,     // an integer into a bit set
    EXPL_INT_LIST, // an integer list
    EXPL_TEXT,     // a text: into a field that holds nothing yet directly, else as typed
    EXPL_OTHER,    // the field is counted as filled, nothing is stored
};
struct ExplStore {
    ExplStoreKind kind = EXPL_SKIP;
    bool fresh = false;      // a text that can go directly into its field (string or name)
    bool name = false;       // of type 5
    bool keepBlanks = false; // leading blanks stay
    bool block = false;      // the field keeps its value in a block of its own
    size_t room = 0;         // of a text, without the terminator
    int32_t offset = 0;      // the field's bytes in the record: its state word and value
    int32_t size = 0;
};

// What an export of a list resolves once per list area: the columns' fields in the kind's
// detail template, the columns a text or CSV line shows, and the work areas of its rows.
struct ExplRows {
    ListArea* area = nullptr;
    DialogTemplate* detail = nullptr;
    uint32_t mask[2] = {0, 0};
    std::vector<FieldEntry*> targets; // the detail field each column is stored into, or null
    std::vector<int> shown;           // the columns of a text or CSV line
    int nameColumn = -1;              // the first name column, or -1
    std::vector<ListFieldView> views; // the row's fields by column
    int read = 0;                     // how many of them could be read
    std::vector<ExplStore> stores;    // by column
    std::vector<FieldEntry*> filled;  // the record's fields the row was stored into
    std::vector<int> filledColumns;   // and the columns they came from
    std::vector<int32_t> filledBytes; // and how many of their bytes were written
    std::string text;   // a cell's text
    ExportBuffer lines; // rows' lines not written yet (each row built straight into them)
};

// The cell text of a column as the list shows it into *text; a string list as its first
// element and '+' (or every element, joined by ',', with "Show multi-fields in list dialogs").
void ExportCellText(DialogWords* dialog, const AttributeDef* a, const ListFieldView& v,
                  std::string* text) {
    bool measured = false;
    if (!PCFCellText(dialog, a, v, text, &measured)) {
        text->clear();
        return;
    }
    if (a->fieldType == PCF_FT_STRING_LIST) {
        bool more = !text->empty() && text->back() == LIST_ITEM_SEPARATOR;
        if (more) text->back() = '+';
        for (char& c : *text)
            if (c == LIST_ITEM_SEPARATOR) c = ',';
    }
}

namespace {

// The columns of the area that take part in a line: shown, with a width; they stop at the
// first column without an attribute.
void ExplResolve(ExplRows& r, ListArea* area, DialogTemplate* detail, const uint32_t mask[2]) {
    r.area = area;
    r.detail = detail;
    r.mask[0] = mask ? mask[0] : 0;
    r.mask[1] = mask ? mask[1] : 0;
    const ListColumnCopy* columns = PCFAreaColumns(area);
    r.targets.clear();
    r.shown.clear();
    r.nameColumn = -1;
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        const AttributeDef* a = columns[c].attribute;
        r.targets.push_back(detail ? PCFFindFieldDef(r.mask[0], r.mask[1], detail->fields,
                                                     a->parameterId)
                                   : nullptr);
        if ((columns[c].columnWord & (COL_DISPLAYED | COL_SHOWN)) && PCFAreaSizes(area)[c].chars)
            r.shown.push_back(c);
        if (r.nameColumn < 0 && a->fieldType == PCF_FT_NAME) r.nameColumn = c;
    }
    r.views.resize(r.targets.size());
    r.stores.assign(r.targets.size(), ExplStore{});
    for (size_t c = 0; c < r.targets.size(); ++c) {
        const AttributeDef* a = columns[c].attribute;
        FieldEntry* f = r.targets[c];
        ExplStore& st = r.stores[c];
        if (a->fieldType == PCF_FT_TEXT_BYTES || !f || !PCFFieldHasStorage(f)) continue;
        int type = f->attribute->fieldType;
        PCFListClass from = PCFListFieldClass(a->fieldType);
        if (PCFIsIntegerType(type) && from == LFC_INTEGER)
            st.kind = EXPL_INT;
        else if (type == PCF_FT_BIT_SET && from == LFC_INTEGER)
            st.kind = EXPL_BITS;
        else if ((type == PCF_FT_ENUM_LIST || type == PCF_FT_INTEGER_LIST) && from == LFC_INT_LIST)
            st.kind = EXPL_INT_LIST;
        else if (from == LFC_TEXT)
            st.kind = EXPL_TEXT;
        else
            st.kind = EXPL_OTHER;
        st.fresh = type == PCF_FT_STRING || type == PCF_FT_NAME;
        st.name = type == PCF_FT_NAME;
        st.keepBlanks = (f->flags & PCF_FE_KEEP_BLANKS) != 0;
        st.block = !PCFIsIntegerType(type) && !st.fresh;
        st.room = f->attribute->maximum > 0 ? static_cast<size_t>(f->attribute->maximum) : 0;
        // A field's bytes run to the next field's (the record holds them in table order).
        st.offset = f->recordOffset;
        st.size =
            ((f + 1)->attribute ? (f + 1)->recordOffset : detail->recordSize) - f->recordOffset;
    }
}

// The row's fields, column after column in one pass.
void ExplRead(ExplRows& r, ListEntry* entry) {
    const ListColumnCopy* columns = PCFAreaColumns(r.area);
    uint8_t* p = PCFEntryFields(entry);
    const uint8_t* end = reinterpret_cast<uint8_t*>(entry) + entry->length;
    r.read = 0;
    for (size_t c = 0; c < r.targets.size(); ++c) {
        if (!PCFReadListField(columns[c].attribute, p, end, &r.views[c])) break;
        p += r.views[c].size;
        r.read++;
    }
}

bool ExplPresent(const ExplRows& r, int c) {
    return c >= 0 && c < r.read && (r.views[static_cast<size_t>(c)].state & LF_PRESENT);
}

// Integer lists and bit sets stored straight into a record's block.
void ExplSetInts(ObjectRecord* record, FieldEntry* f, const int32_t* values, int count) {
    if (auto* old = PCFFieldBlock(record, f)) CSFreeMem(old);
    PCFSetFieldBlock(record, f, nullptr);
    int capacity = count > 0 ? count : 1;
    auto* list = static_cast<PCFIntList*>(
        CSGetMem(static_cast<size_t>(PCF_INT_LIST_HEAD + 4 * capacity)));
    if (!list) return;
    list->capacity = static_cast<int16_t>(capacity);
    list->count = static_cast<int16_t>(count);
    if (count) memcpy(list->elements, values, 4 * static_cast<size_t>(count));
    PCFSetFieldBlock(record, f, list);
    PCFSetFieldState(record, f, PCF_ST_RECEIVED | PCF_ST_VALUE);
}

// A single text stored into a field that holds nothing yet, as the operator's input would
// store it (blanks trimmed, the state as received); false when it takes the full path (the
// field holds something, or the text is too long for it). A field that holds nothing is all
// zero bytes (the record starts so, and each row's fields are cleared after it), so only the
// text is copied; *written is how many of the field's bytes (its state word included) now
// hold anything.
bool ExplStoreFreshText(const ExplStore& st, FieldEntry* f, ObjectRecord* record,
                        const char* text, size_t length, int32_t* written) {
    char* stored = reinterpret_cast<char*>(PCFFieldBytes(record, f));
    if (PCFFieldState(record, f) != 0 || stored[0]) return false;
    // The cell is blank-padded: its trailing blanks go before it is looked at for a NUL (four
    // blanks at a time while there are).
    auto trim = [&] {
        for (uint32_t w; length >= 4 && (memcpy(&w, text + length - 4, 4), w == 0x20202020u);)
            length -= 4;
        while (length && (text[length - 1] == ' ' || text[length - 1] == '\t' ||
                          text[length - 1] == '\n' || text[length - 1] == '\r'))
            --length;
    };
    trim();
    length = exportmem::Length(text, length);
    trim();
    if (!st.keepBlanks)
        while (length && *text == ' ') {
            ++text;
            --length;
        }
    if (length > st.room) return false;
    uint16_t state = PCF_ST_RECEIVED;
    if (length) {
        exportmem::Copy(stored, text, length);
        state |= PCF_ST_VALUE;
        if (st.name) state |= PCF_ST_NAME_CHANGED;
    } else if (st.room) {
        stored[0] = ' ';
    }
    PCFSetFieldState(record, f, state);
    int32_t used = 2 + static_cast<int32_t>(length ? length : st.room ? 1 : 0);
    *written = used < st.size ? used : st.size;
    return true;
}

// Stores the row's columns (visible or not) into the record's fields of the same attributes.
void ExplFillRecord(ExplRows& r, ObjectRecord* record) {
    char error[256];
    r.filled.clear();
    r.filledColumns.clear();
    r.filledBytes.clear();
    for (int c = 0; c < r.read; ++c) {
        const ExplStore& st = r.stores[static_cast<size_t>(c)];
        if (st.kind == EXPL_SKIP) continue;
        const ListFieldView& v = r.views[static_cast<size_t>(c)];
        if (!(v.state & LF_PRESENT)) continue;
        FieldEntry* f = r.targets[static_cast<size_t>(c)];
        r.filled.push_back(f);
        r.filledColumns.push_back(c);
        r.filledBytes.push_back(st.size);
        switch (st.kind) {
        case EXPL_INT:
            PCFSetFieldInt(record, f, v.value);
            PCFSetFieldState(record, f, PCF_ST_RECEIVED | PCF_ST_VALUE);
            break;
        case EXPL_BITS:
            ExplSetInts(record, f, &v.value, 1);
            break;
        case EXPL_INT_LIST: {
            std::vector<int32_t> values(static_cast<size_t>(v.listCount > 0 ? v.listCount : 0));
            if (!values.empty()) memcpy(values.data(), v.list, 4 * values.size());
            ExplSetInts(record, f, values.data(), static_cast<int>(values.size()));
            break;
        }
        case EXPL_TEXT: {
            if (st.fresh && v.text &&
                ExplStoreFreshText(st, f, record, v.text, static_cast<size_t>(v.textLength),
                                   &r.filledBytes.back()))
                break;
            int type = f->attribute->fieldType;
            r.text.assign(v.text ? v.text : "", static_cast<size_t>(v.textLength));
            if (type == PCF_FT_STRING_LIST || type == PCF_FT_NAME_LIST) {
                int element = 0;
                for (size_t at = 0;; ++element) {
                    size_t next = r.text.find(LIST_ITEM_SEPARATOR, at);
                    std::string item =
                        r.text.substr(at, next == std::string::npos ? next : next - at);
                    PCFStoreFieldText(f, record, item.c_str(), element, 0, error);
                    if (next == std::string::npos) break;
                    at = next + 1;
                }
            } else {
                PCFStoreFieldText(f, record, r.text.c_str(), 0, 0, error);
            }
            uint16_t s = PCFFieldState(record, f);
            if (s & PCF_ST_CHANGED)
                PCFSetFieldState(record, f,
                                 static_cast<uint16_t>((s & ~PCF_ST_CHANGED) | PCF_ST_RECEIVED));
            break;
        }
        default:
            break;
        }
    }
}

// The record as it was before the row was stored into it: only the fields the row filled,
// unless the comparison with a default object marked every field.
void ExplClearRecord(ExplRows& r, ObjectRecord* record, bool all) {
    if (all) {
        PCFFreeData(r.detail, record, 0);
        PCFInitData(r.detail, record, nullptr, 0, 0, 0);
        return;
    }
    for (size_t i = 0; i < r.filled.size(); ++i) {
        const ExplStore& st = r.stores[static_cast<size_t>(r.filledColumns[i])];
        if (st.block)
            if (void* block = PCFFieldBlock(record, r.filled[i])) CSFreeMem(block);
        exportmem::Zero(reinterpret_cast<char*>(record) + st.offset,
                        static_cast<size_t>(r.filledBytes[i]));
    }
}

bool ExplNumber(int type) {
    return type == PCF_FT_INTEGER || type == PCF_FT_LARGE_INTEGER || type == PCF_FT_BIT_SET;
}

template <typename Out>
void ExplPad(Out* out, const std::string& text, int width, bool right) {
    size_t pad = static_cast<int>(text.size()) >= width ? 0 : static_cast<size_t>(width) - text.size();
    if (right) out->append(pad, ' ');
    *out += text;
    if (!right) out->append(pad, ' ');
}

constexpr size_t EXPL_BATCH = 65536; // the lines collected before they are written

// The lines collected to the writer, in one piece: always, or once there are enough.
void ExplFlush(ExplRows& r, const ExportTarget& out, bool always) {
    if (!always && r.lines.size() < EXPL_BATCH) return;
    if (!r.lines.empty()) out.Put(r.lines.data(), static_cast<int32_t>(r.lines.size()), 0, 0);
    r.lines.clear();
}

void ExplTitles(ExplRows& r, DialogWords* dialog, int32_t type) {
    const ListColumnCopy* columns = PCFAreaColumns(r.area);
    char sep = ExportCsvSeparator();
    std::string line, rule;
    bool first = true;
    for (int c : r.shown) {
        char buffer[200];
        const char* t = PCFGetEntryName(0, dialog, columns[c].attribute, columns[c].columnWord,
                                        buffer, sizeof(buffer));
        std::string title = t ? t : "";
        int w = PCFAreaSizes(r.area)[c].chars;
        if (type == EXPORT_CSV) {
            if (!first) line += sep;
            ExportCsvAppend(&line, title.data(), title.size(), sep, false);
        } else {
            ExplPad(&line, title, w, false);
            rule.append(static_cast<size_t>(w > 1 ? w - 1 : 0), '=');
            rule += ' ';
        }
        first = false;
    }
    ExportAppendLineTo(&r.lines, line.data(), line.size(), false);
    if (type != EXPORT_CSV) ExportAppendLineTo(&r.lines, rule.data(), rule.size(), false);
}

// One row (read already) as a text or CSV line, collected to be written (after the column
// titles with withTitles).
void ExplRowText(ExplRows& r, DialogWords* dialog, int withTitles, int32_t type,
                 uint32_t options) {
    if (withTitles) ExplTitles(r, dialog, type);
    const ListColumnCopy* columns = PCFAreaColumns(r.area);
    char sep = ExportCsvSeparator();
    bool first = true;
    ExportBuffer& line = r.lines;
    for (int c : r.shown) {
        const AttributeDef* a = columns[c].attribute;
        r.text.clear();
        if (ExplPresent(r, c)) {
            const ListFieldView& v = r.views[static_cast<size_t>(c)];
            if (!(options & EXPORT_DIFFERENCES_ONLY) || (v.state & LF_DIFFERS_DEFAULT))
                ExportCellText(dialog, a, v, &r.text);
        }
        int w = PCFAreaSizes(r.area)[c].chars;
        if (type == EXPORT_CSV) {
            if (!first) line += sep;
            size_t at = r.text.find_first_not_of(' ');
            size_t skip = at == std::string::npos ? r.text.size() : at;
            ExportCsvAppendTo(&line, r.text.data() + skip, r.text.size() - skip, sep,
                              ExplNumber(a->fieldType));
        } else if (ExplNumber(a->fieldType)) {
            ExplPad(&line, r.text, w - 1, true);
            line += ' ';
        } else {
            ExplPad(&line, r.text, w, false);
        }
        first = false;
    }
    line.append("\r\n", 2);
}

// The text of the row's name column, or "" when it has none (the row read already).
std::string ExplRowName(const ExplRows& r) {
    if (!ExplPresent(r, r.nameColumn)) return "";
    const ListFieldView& v = r.views[static_cast<size_t>(r.nameColumn)];
    if (!v.text) return "";
    // Trimmed before it is copied: the cell is padded to the name's full width.
    size_t n = static_cast<size_t>(v.textLength);
    while (n && (v.text[n - 1] == ' ' || v.text[n - 1] == '\0'))
        --n;
    return std::string(v.text, n);
}

ListArea* ExplAreaOf(DialogWords* dialog, ListEntry* entry) {
    DialogSide* side = entry && entry->side ? entry->side : &dialog->sideA;
    return side->currentArea;
}

} // namespace

void ExportListRowText(const ExportTarget& out, DialogWords* dialog, int withTitles, int32_t type,
                       uint32_t options, ListArea* area, ListEntry* row) {
    if (!area || !row) return;
    ExplRows r;
    ExplResolve(r, area, nullptr, nullptr);
    ExplRead(r, row);
    ExplRowText(r, dialog, withTitles, type, options);
    ExplFlush(r, out, true);
}

int ExportListRow(DialogWords* dialog, const ExportTarget& out, ListArea* area,
                  DialogTemplate* detail, ObjectRecord* record, int32_t type, uint32_t options,
                  char* errorText, ListEntry* row) {
    if (!dialog || !area || !detail || detail->listLayout || !record || !row) return 0;
    DialogSide* side = row->side ? row->side : &dialog->sideA;
    ExplRows r;
    ExplResolve(r, area, detail, side->mask);
    ExplRead(r, row);
    // The record is a work record: it starts empty, as the row's cells are stored into fields
    // that hold nothing, and is left empty again.
    PCFFreeData(detail, record, 0);
    PCFInitData(detail, record, nullptr, 0, 0, 0);
    ExplFillRecord(r, record);
    int rc = ExportObject(side->location, out, detail, side->mask, dialog, record, 0, type,
                          options, errorText);
    PCFFreeData(detail, record, 0);
    PCFInitData(detail, record, nullptr, 0, 0, 0);
    return rc;
}

namespace {

// The list's items to export: the selected ones, or every one with allObjects. False (with the
// error text, and the warning sound) when none is selected and allObjects is not set.
bool ExplRowItems(HWND list, int allObjects, std::vector<int>* rows, char* errorText) {
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (allObjects) {
        for (int i = 0; i < count; ++i)
            rows->push_back(i);
    } else {
        for (int i = NextSelectedItem(list, -1); i >= 0; i = NextSelectedItem(list, i))
            rows->push_back(i);
    }
    if (!rows->empty() || allObjects) return true;
    if (errorText) snprintf(errorText, 100, "%s", EXPL_NONE_SELECTED);
    PlayAlertSound(Profile.wsnd, false, false);
    return false;
}

// An item's list entry, or null.
ListEntry* ExplItemEntry(HWND list, int item) {
    LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<ListEntry*>(data);
}

} // namespace

bool ExportIsQueueKind(const DialogTemplate* templ) {
    return templ && templ->keyword && strcmp(templ->keyword, "QUEUE") == 0;
}

bool ExportRowNames(DialogWords* dialog, int allObjects, uint32_t options,
                    std::vector<std::pair<Location*, std::vector<std::string>>>* names,
                    char* errorText) {
    if (!dialog || !dialog->templ || !dialog->templ->listLayout || !dialog->listWindow) return true;
    std::vector<int> rows;
    if (!ExplRowItems(dialog->listWindow, allObjects, &rows, errorText)) return false;
    ExplRows r;
    for (int item : rows) {
        ListEntry* entry = ExplItemEntry(dialog->listWindow, item);
        ListArea* area = entry ? ExplAreaOf(dialog, entry) : nullptr;
        if (!area) continue;
        DialogSide* side = entry->side ? entry->side : &dialog->sideA;
        if (r.area != area) ExplResolve(r, area, nullptr, nullptr);
        ExplRead(r, entry);
        std::string name = ExplRowName(r);
        if (name.empty() || !side->location ||
            !ExportObjectFilter(name.c_str(), dialog->templ, options))
            continue;
        auto at = std::find_if(names->begin(), names->end(),
                               [&](const auto& n) { return n.first == side->location; });
        if (at == names->end()) at = names->insert(names->end(), {side->location, {}});
        at->second.push_back(name);
    }
    for (auto& n : *names) {
        std::sort(n.second.begin(), n.second.end());
        n.second.erase(std::unique(n.second.begin(), n.second.end()), n.second.end());
    }
    return true;
}

int ExportSelected(DialogWords* dialog, const ExportTarget& out, int32_t type, uint32_t options,
                   int allObjects, char* errorText, int* commented) {
    if (!dialog || !dialog->templ || !dialog->templ->listLayout || !dialog->listWindow) return 0;
    HWND list = dialog->listWindow;
    std::vector<int> rows;
    LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (!ExplRowItems(list, allObjects, &rows, errorText)) return 0;
    if (options & EXPORT_DIFFERENCES_ONLY) PCFMarkDefaultDiffs(&dialog->sideA, dialog);
    bool objects = type == EXPORT_SCRIPT || type == EXPORT_XML;
    DialogTemplate* detail = nullptr;
    ObjectRecord* record = nullptr;
    if (objects) {
        detail = dialog->templ->actions ? PCFFindDefByCommand(dialog->templ->actions[0].command, 0)
                                        : nullptr;
        if (!detail || detail->listLayout) return 0;
        record = PCFNewRecord(detail, nullptr, 0);
        if (!record) return 0; // no storage: nothing exported
    }
    std::unique_ptr<ExportPlan, void (*)(ExportPlan*)> plan(objects ? ExportPlanNew() : nullptr,
                                                            ExportPlanFree);
    if (plan) {
        ExportPlanFreshRecords(plan.get());
        ExportPlanBatch(plan.get());
    }
    // The rows' entries in one message where the list takes it, else row by row.
    std::vector<LPARAM> datas(count > 0 ? static_cast<size_t>(count) : 0);
    if (!datas.empty() && SendMessageA(list, UM_LB_GETDATAS, datas.size(),
                                       reinterpret_cast<LPARAM>(datas.data())) != count)
        datas.clear();
    ExplRows r;
    int written = 0;
    bool queues = ExportIsQueueKind(dialog->templ);
    for (int item : rows) {
        auto* entry = item < static_cast<int>(datas.size())
                          ? reinterpret_cast<ListEntry*>(datas[static_cast<size_t>(item)])
                          : ExplItemEntry(list, item);
        if (!entry) continue;
        ListArea* area = ExplAreaOf(dialog, entry);
        if (!area) continue;
        DialogSide* side = entry->side ? entry->side : &dialog->sideA;
        if (r.area != area || r.mask[0] != side->mask[0] || r.mask[1] != side->mask[1])
            ExplResolve(r, area, detail, side->mask);
        ExplRead(r, entry);
        std::string name = ExplRowName(r);
        if (!name.empty() && !ExportObjectFilter(name.c_str(), dialog->templ, options)) continue;
        if (queues && ExportIsOwnReplyQueue(side->location, name.c_str())) continue;
        if (!objects) {
            ExplRowText(r, dialog, written == 0, type, options);
            ExplFlush(r, out, false);
            written++;
            continue;
        }
        ExplFillRecord(r, record);
        ExportPlanSetFields(plan.get(), r.filled.data(), r.filled.size());
        int rc = ExportObjectPlanned(plan.get(), side->location, out, detail, side->mask, dialog,
                                     record, 0, type, options, errorText);
        ExplClearRecord(r, record, ExportPlanHadDefault(plan.get()));
        if (rc < 0) {
            written = rc;
            break;
        }
        if (rc == EXPORT_WRITTEN) written++;
        if (rc == EXPORT_COMMENTED && commented) ++*commented;
    }
    ExplFlush(r, out, true);
    if (plan) ExportPlanFlush(plan.get(), out);
    if (record) {
        PCFFreeData(detail, record, 0);
        CSFreeMem(record);
    }
    return written;
}

int ExportDialogObjects(uint32_t options, DialogWords* dialog, int32_t type, int allObjects,
                        const ExportTarget& out, char* errorText, int* commented) {
    if (!dialog || !dialog->templ) return 0;
    if (dialog->templ->listLayout) {
        int defaults = 0, defaultsCommented = 0;
        if ((type == EXPORT_SCRIPT || type == EXPORT_XML) && (options & EXPORT_DEFAULT_OBJECTS)) {
            DialogTemplate* detail =
                dialog->templ->actions ? PCFFindDefByCommand(dialog->templ->actions[0].command, 0)
                                       : nullptr;
            defaults = ExportDefaultObjects(detail, dialog->sideA.location, dialog->sideA.mask,
                                            dialog, type, options, 0, out, errorText,
                                            &defaultsCommented);
            if (defaults + defaultsCommented > 0) options &= ~EXPORT_DEFAULT_OBJECTS;
        }
        if (commented) *commented += defaultsCommented;
        int rows = ExportSelected(dialog, out, type, options, allObjects, errorText, commented);
        return rows < 0 ? rows : rows + defaults;
    }
    int rc = ExportObject(dialog->sideA.location, out, dialog->templ, dialog->sideA.mask, dialog,
                          dialog->record, dialog->labelChars, type, options, errorText);
    if (rc == EXPORT_COMMENTED && commented) ++*commented;
    return rc == EXPORT_WRITTEN ? 1 : rc == EXPORT_UNSUPPORTED ? rc : 0;
}
