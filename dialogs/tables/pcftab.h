// The dialog tables' lookups: templates by title, web name, list key and command; field
// entries by parameter, attribute, script keyword and name; value rows by value and text; the
// applicability of rows to a location's platform/level mask and of fields to an object now;
// and the command authorities of a location. The tables come from the middleware's tables
// (jx/tables) and the dialogs' own (dialogs/tables); pcfdlg.h declares the lookups the command
// engine and the shell already call.
#pragma once

#include <cstdint>

#include "pcfdlg.h"
#include "pcftables.h"

// True when a row with these masks applies to a location mask (low, high): the mask is not
// known yet, the row has no masks, or the mask holds every valid bit and no excluded one.
bool PCFRowApplies(const PCFMask valid, const PCFMask excluded, uint32_t maskLow,
                   uint32_t maskHigh);
// The same for the field lookups by parameter and attribute, which also take every row for a
// zero mask.
bool PCFFieldRowApplies(const PCFMask valid, const PCFMask excluded, uint32_t maskLow,
                        uint32_t maskHigh);
// The mask a lookup uses for a location: its own, or without one the union of all locations'.
void PCFLocationMask(const Location* location, uint32_t mask[2]);

// The first template of the array whose web name equals name ignoring case and that applies to
// the location's mask; null when none.
DialogTemplate* PCFFindDefByName(Location* location, DialogTemplate** templates, const char* name);
// In TemplateTableA only, the first detail template whose main command is the code.
DialogTemplate* PCFFindDefByType(int32_t command);
FieldEntry* PCFFindFieldDefByAttr(AttributeDef* attribute, uint32_t maskLow, uint32_t maskHigh,
                                  FieldEntry* fieldTable);
// The first entry of type 5 or with the entry flag that it names the object; null when none.
FieldEntry* PCFFindNameField(FieldEntry* fieldTable);
// PCFMatchFieldName with a zero mask, entries that do not apply included and abbreviations
// allowed; failing that the first entry whose label or column title equals the name ignoring
// case. 0 when an entry was found, else 1 (not found) or 2 (ambiguous).
int PCFFindFieldByName(DialogTemplate* templ, const char* name, FieldEntry** fieldOut);
// A text beginning '<' gives the first row; otherwise the first row that applies to the mask
// and whose label or keyword equals the text ignoring case. The row standing for no value is
// never given. Null when none.
ValueEntry* PCFFindValueByText(ValueEntry* valueTable, uint32_t maskLow, uint32_t maskHigh,
                               const char* text);

// Whether a field (or an action, whose conditions are passed with a null row) applies now, for
// the dialog's state word and mask, evaluated against the record, or against a list entry when
// a list area is given. *flags (when given) enters with the entry's flags and leaves with the
// flags of the condition rows that held added. Non-zero when it applies.
int PCFFieldApplies(uint32_t state, uint32_t maskLow, uint32_t maskHigh, DialogTemplate* templ,
                    ListArea* area, ListEntry* entry, ObjectRecord* record, FieldEntry* row,
                    ConditionRow* conditions, uint32_t* flags);

// Non-zero when the location's authorities (the default ones without a location) permit the
// action's command.
int PCFCommandAuthorised(Location* location, DialogAction* action);
// The authority a command needs as two words, false when no authority grants it.
bool PCFCommandAuthority(int32_t command, uint32_t* first, uint32_t* second);

// The number of value tables and the rows of table n (1 .. PCFValueTables()), for the tables'
// own checks and the export of value names.
int PCFValueTables();
ValueEntry* PCFValueTableRows(int table);
// The action table of a template, its number (1 ..) and the number of action tables.
int PCFActionTableOf(const DialogTemplate* templ);
int PCFActionTables();
// The number of field tables, and field table n.
int PCFFieldTables();
FieldEntry* PCFFieldTableRows(int table);
// The catalogue number of a template ("A0" .. "B14").
const char* PCFTemplateNumber(const DialogTemplate* templ);
// The attribute definitions of the tables: the catalogue's combinations first.
AttributeDef* PCFAttributes(size_t* count, size_t* combinations);
