// A list dialog's rows exported: as text or CSV lines of the shown columns, or (script, XML)
// each row's columns stored into a record of the kind's detail template and written as an
// object; and what any dialog shows. GUI thread: the rows are read from the dialog's list.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cs.h"
#include "defobj.h"
#include "export.h"
#include "expint.h"
#include "listarea.h"
#include "listcols.h"
#include "listupd.h"
#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"
#include "prf.h"
#include "winutil.h"

namespace {

// Exports what a dialog shows: the rows of a list as text or CSV lines or as script or XML
// objects, and any other dialog as a single object. ExportDialogObjects chooses between the two
// and sends lists through ExportSelected, which takes each row's entry from the list box. Text and
// CSV rows go to ExportListRowText. For script and XML, ExplFillRecord copies the row into a
// record of the detail template, which ExportObject then writes; that one record serves all rows
// and is emptied after each. Results are counts of what was written, or a negative code from
// ExportObject.
constexpr const char* EXPL_NONE_SELECTED = "No object selected and 'All Objects' not checked";

// Integer lists and bit sets stored straight into a record's block.
void ExplSetInts(ObjectRecord* record, FieldEntry* f, const int32_t* values, int count) {
    if (auto* old = PCFFieldBlock(record, f)) CSFreeMem(old);
    // The pointer is cleared before the allocation, so that a failure leaves the field without a
    // block and not with a freed one.
    PCFSetFieldBlock(record, f, nullptr);
    // An empty list still gets room for one element, with a count of 0. Three values take the head
    // and 12 bytes. Both numbers are kept in 16 bits, so count must fit there.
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

// Stores the row's columns (visible or not) into the record's fields of the same attributes.
void ExplFillRecord(DialogTemplate* detail, ObjectRecord* record, ListArea* area, ListEntry* entry,
                    const uint32_t mask[2]) {
    const ListColumnCopy* columns = PCFAreaColumns(area);
    char error[256];
    // The columns end at the area's count or at the first one without an attribute, whichever
    // comes first; the other loops over columns here do the same.
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        const AttributeDef* a = columns[c].attribute;
        ListFieldView v;
        if (!PCFEntryField(area, entry, c, &v) || !(v.state & LF_PRESENT)) continue;
        if (a->fieldType == PCF_FT_TEXT_BYTES) continue;
        // The field is found by parameter id alone, so its type in the detail template can differ
        // from the column's. The branches below therefore test both, and a pair that fits none
        // leaves the field as it was.
        FieldEntry* f = PCFFindFieldDef(mask[0], mask[1], detail->fields, a->parameterId);
        if (!f || !PCFFieldHasStorage(f)) continue;
        int type = f->attribute->fieldType;
        if (PCFIsIntegerType(type) && PCFListFieldClass(a->fieldType) == LFC_INTEGER) {
            PCFSetFieldInt(record, f, v.value);
            PCFSetFieldState(record, f, PCF_ST_RECEIVED | PCF_ST_VALUE);
        } else if (type == PCF_FT_BIT_SET && PCFListFieldClass(a->fieldType) == LFC_INTEGER) {
            // The list holds a bit set as one integer, while the record keeps it as an integer
            // list, so it becomes a list of one element.
            ExplSetInts(record, f, &v.value, 1);
        } else if ((type == PCF_FT_ENUM_LIST || type == PCF_FT_INTEGER_LIST) &&
                   PCFListFieldClass(a->fieldType) == LFC_INT_LIST) {
            // A negative count is taken as an empty list, and nothing is then read from v.list.
            std::vector<int32_t> values(static_cast<size_t>(v.listCount > 0 ? v.listCount : 0));
            if (!values.empty()) memcpy(values.data(), v.list, 4 * values.size());
            ExplSetInts(record, f, values.data(), static_cast<int>(values.size()));
        } else if (PCFListFieldClass(a->fieldType) == LFC_TEXT) {
            std::string text(v.text ? v.text : "", static_cast<size_t>(v.textLength));
            if (type == PCF_FT_STRING_LIST || type == PCF_FT_NAME_LIST) {
                int element = 0;
                // Each part between separators becomes the next element: two names with one
                // separator fill elements 0 and 1. An empty text still stores one empty element,
                // and so does the end of a text after a final separator.
                for (size_t at = 0;; ++element) {
                    size_t next = text.find(LIST_ITEM_SEPARATOR, at);
                    std::string item = text.substr(at, next == std::string::npos ? next : next - at);
                    PCFStoreFieldText(f, record, item.c_str(), element, 0, error);
                    if (next == std::string::npos) break;
                    at = next + 1;
                }
            } else {
                PCFStoreFieldText(f, record, text.c_str(), 0, 0, error);
            }
            uint16_t s = PCFFieldState(record, f);
            // A value taken from the row is not an edit, so a field the store has marked as
            // changed is turned into a received one.
            if (s & PCF_ST_CHANGED)
                PCFSetFieldState(record, f,
                                 static_cast<uint16_t>((s & ~PCF_ST_CHANGED) | PCF_ST_RECEIVED));
        }
    }
}

// The cell text of a column as the list shows it; a string list as its first element and '+'
// (or every element, joined by ',', with "Show multi-fields in list dialogs").
std::string ExplCellText(DialogWords* dialog, const AttributeDef* a, const ListFieldView& v) {
    std::string text;
    bool measured = false;
    if (!PCFCellText(dialog, a, v, &text, &measured)) return "";
    if (a->fieldType == PCF_FT_STRING_LIST) {
        // A separator at the very end stands for further elements not shown and becomes '+'. This
        // is done before the loop, which would make it a comma: "A" and a separator gives "A+",
        // while "A", a separator and "B" gives "A,B".
        bool more = !text.empty() && text.back() == LIST_ITEM_SEPARATOR;
        if (more) text.back() = '+';
        for (char& c : text)
            if (c == LIST_ITEM_SEPARATOR) c = ',';
    }
    return text;
}

// Decides two things in a row: the cell is aligned right in text output, and ExportCsvCell is told
// that it holds a number.
bool ExplNumber(int type) {
    return type == PCF_FT_INTEGER || type == PCF_FT_LARGE_INTEGER || type == PCF_FT_BIT_SET;
}

// The columns that take part: shown, with a width.
bool ExplColumnShown(ListArea* area, int c) {
    const ListColumnCopy* columns = PCFAreaColumns(area);
    return (columns[c].columnWord & (COL_DISPLAYED | COL_SHOWN)) && PCFAreaSizes(area)[c].chars;
}

std::string ExplPadded(const std::string& text, int width, bool right) {
    // A text that is too long is returned whole, so the cells after it move right instead of
    // losing characters. The test also covers a width of zero or less, which must not reach the
    // unsigned subtraction.
    if (static_cast<int>(text.size()) >= width) return text;
    std::string pad(static_cast<size_t>(width) - text.size(), ' ');
    return right ? pad + text : text + pad;
}

void ExplTitles(const ExportTarget& out, DialogWords* dialog, int32_t type, ListArea* area) {
    const ListColumnCopy* columns = PCFAreaColumns(area);
    char sep = ExportCsvSeparator();
    std::string line, rule;
    bool first = true;
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        if (!ExplColumnShown(area, c)) continue;
        char buffer[200];
        const char* t = PCFGetEntryName(0, dialog, columns[c].attribute, columns[c].columnWord,
                                        buffer, sizeof(buffer));
        std::string title = t ? t : "";
        int w = PCFAreaSizes(area)[c].chars;
        if (type == EXPORT_CSV) {
            if (!first) line += sep;
            line += ExportCsvCell(title, sep, false);
        } else {
            line += ExplPadded(title, w, false);
            // The rule is one shorter than the column, so that a blank parts it from the next:
            // width 10 gives nine '=' and a blank.
            rule += std::string(static_cast<size_t>(w > 1 ? w - 1 : 0), '=') + " ";
        }
        first = false;
    }
    out.Line(line);
    if (type != EXPORT_CSV) out.Line(rule);
}

// The text of the row's name column, or "" when it has none.
std::string ExplRowName(ListArea* area, ListEntry* entry) {
    const ListColumnCopy* columns = PCFAreaColumns(area);
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        // The first column of this type decides. When it has no value for the row the result is
        // "", and later columns are not tried.
        if (columns[c].attribute->fieldType != PCF_FT_NAME) continue;
        ListFieldView v;
        if (!PCFEntryField(area, entry, c, &v) || !(v.state & LF_PRESENT) || !v.text) return "";
        std::string name(v.text, static_cast<size_t>(v.textLength));
        // Names can come padded to a fixed length; without the cut the filter would get the blanks
        // as part of the name.
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        return name;
    }
    return "";
}

ListArea* ExplAreaOf(DialogWords* dialog, ListEntry* entry) {
    // An entry without a side of its own belongs to side A. The area returned can be null, which
    // ExportSelected checks.
    DialogSide* side = entry && entry->side ? entry->side : &dialog->sideA;
    return side->currentArea;
}

} // namespace

void ExportListRowText(const ExportTarget& out, DialogWords* dialog, int withTitles, int32_t type,
                       uint32_t options, ListArea* area, ListEntry* row) {
    if (!area || !row) return;
    if (withTitles) ExplTitles(out, dialog, type, area);
    const ListColumnCopy* columns = PCFAreaColumns(area);
    char sep = ExportCsvSeparator();
    bool first = true;
    for (int c = 0; c < area->columns && columns[c].attribute; ++c) {
        if (!ExplColumnShown(area, c)) continue;
        const AttributeDef* a = columns[c].attribute;
        ListFieldView v;
        std::string text;
        // A value that is absent, or equal to the default when only differences are wanted, leaves
        // the text empty. The cell is still written, so that later cells stay under their titles.
        if (PCFEntryField(area, row, c, &v) && (v.state & LF_PRESENT) &&
            (!(options & EXPORT_DIFFERENCES_ONLY) || (v.state & LF_DIFFERS_DEFAULT)))
            text = ExplCellText(dialog, a, v);
        int w = PCFAreaSizes(area)[c].chars;
        std::string cell;
        if (type == EXPORT_CSV) {
            // Leading blanks serve only the alignment in the list and are dropped for CSV; a text
            // of blanks alone becomes empty.
            size_t at = text.find_first_not_of(' ');
            text = at == std::string::npos ? "" : text.substr(at);
            cell = (first ? "" : std::string(1, sep)) +
                   ExportCsvCell(text, sep, ExplNumber(a->fieldType));
        } else if (ExplNumber(a->fieldType)) {
            // With width 6, "42" becomes three blanks, the number and a blank, so its last digit
            // stands above the end of the rule's '=' signs.
            cell = ExplPadded(text, w - 1, true) + " ";
        } else {
            cell = ExplPadded(text, w, false);
        }
        first = false;
        out.Put(cell.data(), static_cast<int32_t>(cell.size()), 0, 0);
    }
    out.Put("", 0, 1, 0);
}

int ExportSelected(DialogWords* dialog, const ExportTarget& out, int32_t type, uint32_t options,
                   int allObjects, char* errorText) {
    if (!dialog || !dialog->templ || !dialog->templ->listLayout || !dialog->listWindow) return 0;
    HWND list = dialog->listWindow;
    std::vector<int> rows;
    if (allObjects) {
        // On an error the count is LB_ERR, which is negative, and the loop adds no rows.
        LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < n; ++i)
            rows.push_back(i);
    } else {
        for (int i = NextSelectedItem(list, -1); i >= 0; i = NextSelectedItem(list, i))
            rows.push_back(i);
    }
    // Only a missing selection is reported. An empty list with all objects asked for goes on and
    // gives 0.
    if (rows.empty() && !allObjects) {
        // The caller's errorText must have room for 100 bytes.
        if (errorText) snprintf(errorText, 100, "%s", EXPL_NONE_SELECTED);
        PlayAlertSound(Profile.wsnd, false, false);
        return 0;
    }
    // Has to run before the rows are written, as ExportListRowText tests the LF_DIFFERS_DEFAULT
    // marks.
    if (options & EXPORT_DIFFERENCES_ONLY) PCFMarkDefaultDiffs(&dialog->sideA, dialog);
    bool objects = type == EXPORT_SCRIPT || type == EXPORT_XML;
    DialogTemplate* detail = nullptr;
    ObjectRecord* record = nullptr;
    if (objects) {
        // The template for a single object is found through the command of the list's first
        // action. Without one, or when it is a list itself, there is no record to fill and nothing
        // is exported.
        detail = dialog->templ->actions ? PCFFindDefByCommand(dialog->templ->actions[0].command, 0)
                                        : nullptr;
        if (!detail || detail->listLayout) return 0;
        record = PCFNewRecord(detail, nullptr, 0);
        if (!record) return 0; // no storage: nothing exported
    }
    int written = 0;
    for (int item : rows) {
        LRESULT data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(item), 0);
        if (data == LB_ERR || !data) continue;
        auto* entry = reinterpret_cast<ListEntry*>(data);
        ListArea* area = ExplAreaOf(dialog, entry);
        if (!area) continue;
        std::string name = ExplRowName(area, entry);
        // A row without a name cannot be tested by the filter and is exported.
        if (!name.empty() && !ExportObjectFilter(name.c_str(), dialog->templ, options)) continue;
        if (!objects) {
            // The titles go with the first row really written, so rows the filter drops before it
            // do not lose them.
            ExportListRowText(out, dialog, written == 0, type, options, area, entry);
            written++;
            continue;
        }
        DialogSide* side = entry->side ? entry->side : &dialog->sideA;
        ExplFillRecord(detail, record, area, entry, side->mask);
        int rc = ExportObject(side->location, out, detail, side->mask, dialog, record, 0, type,
                              options, errorText);
        // Emptied and set up again before the result is looked at, so that the next row does not
        // inherit a value for a column it lacks, and the record is in order for the final release
        // even after an error.
        PCFFreeData(detail, record, 0);
        PCFInitData(detail, record, nullptr, 0, 0, 0);
        if (rc < 0) {
            // The error code takes the place of the count, although objects written before it
            // remain in the output.
            written = rc;
            break;
        }
        if (rc > 0) written++;
    }
    if (record) {
        // The record's blocks are freed through the template first, as they can be reached only
        // while the record itself exists.
        PCFFreeData(detail, record, 0);
        CSFreeMem(record);
    }
    return written;
}

int ExportDialogObjects(uint32_t options, DialogWords* dialog, int32_t type, int allObjects,
                        const ExportTarget& out, char* errorText) {
    if (!dialog || !dialog->templ) return 0;
    if (dialog->templ->listLayout) {
        int defaults = 0;
        if ((type == EXPORT_SCRIPT || type == EXPORT_XML) && (options & EXPORT_DEFAULT_OBJECTS)) {
            DialogTemplate* detail =
                dialog->templ->actions ? PCFFindDefByCommand(dialog->templ->actions[0].command, 0)
                                       : nullptr;
            defaults = ExportDefaultObjects(detail, dialog->sideA.location, dialog->sideA.mask,
                                            dialog, type, options, 0, out, errorText);
            // Once the default objects are written the option is removed, so that ExportSelected
            // does not get it again for the rows.
            if (defaults > 0) options &= ~EXPORT_DEFAULT_OBJECTS;
        }
        int rows = ExportSelected(dialog, out, type, options, allObjects, errorText);
        // An error from the rows is returned as it is and not mixed with the count of default
        // objects: 3 rows and 2 defaults give 5, but -1 stays -1.
        return rows < 0 ? rows : rows + defaults;
    }
    int rc = ExportObject(dialog->sideA.location, out, dialog->templ, dialog->sideA.mask, dialog,
                          dialog->record, dialog->labelChars, type, options, errorText);
    // The dialog shows one object, so any positive result counts as 1; zero and errors pass
    // through.
    return rc > 0 ? 1 : rc;
}
