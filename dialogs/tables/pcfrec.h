// Object records: the values of one object of a template, per field a 16-bit state word and its
// value laid out by field type at the field's record offset, with the blocks list and message
// fields point to; and their initialisation, copy, release, reading, display and command text.
// pcfdlg.h declares the operations the command engine and the shell already call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dlgdata.h"
#include "pcfdlg.h"
#include "pcftables.h"

// The record layout (state bits, list and message blocks, the inline field access) is
// dlgdata.h's.
void PCFSetFieldInt(ObjectRecord* record, const FieldEntry* field, int32_t value);
void* PCFFieldBlock(const ObjectRecord* record, const FieldEntry* field); // types 6, 7, 10, 19..24
void PCFSetFieldBlock(ObjectRecord* record, const FieldEntry* field, void* block);
// The stored length and bytes of a byte-string field (types 8, 9, 23).
int32_t PCFFieldByteLength(const ObjectRecord* record, const FieldEntry* field);
uint8_t* PCFFieldByteData(ObjectRecord* record, const FieldEntry* field);
// The room of a byte-string field in bytes: its length, twice that for type 23.
int32_t PCFFieldByteRoom(const FieldEntry* field);

// A new record of the template (CSGetMem), initialised as PCFInitData with a dialog leaves it;
// null when storage runs out.
ObjectRecord* PCFNewRecord(DialogTemplate* templ, DialogWords* dialog, int generic);
void PCFCopyData(DialogTemplate* templ, ObjectRecord* target, ObjectRecord* source);
int32_t PCFGetFieldInt(int32_t parameterId, DialogTemplate* templ, uint32_t maskLow,
                       uint32_t maskHigh, ObjectRecord* record);
void* PCFFieldValuePtr(int32_t parameterId, DialogTemplate* templ, uint32_t maskLow,
                       uint32_t maskHigh, ObjectRecord* record);
const char* PCFObjectName(DialogWords* dialog);

// The display text of a field (as PCFFieldText) into a buffer of size bytes.
const char* PCFFieldTextEx(FieldEntry* field, ObjectRecord* record, int element, char* buffer,
                           size_t size);

// The text of a field for a script command, into a buffer of PCFFieldTextRoom bytes. quote: 1 puts
// texts between single quotes, any quote inside doubled; PCF_TEXT_REVEAL (or'ed in) writes a
// password as it is, which only the translation of a command to be sent may ask for: otherwise a
// password is written masked.
constexpr int PCF_TEXT_REVEAL = 0x100;
const char* PCFFieldCmdText(char* buffer, FieldEntry* field, int element, ObjectRecord* record,
                            int quote, int allElements);
// The room the display and command texts of a field need, its terminator included.
size_t PCFFieldTextRoom(const FieldEntry* field);

// An integer list's values as labels (display) or keywords (commands), joined by ','. values
// holds count elements; the rows standing for no value contribute nothing.
char* PCFValueListText(const int32_t* values, int count, const AttributeDef* attribute,
                       char* buffer, size_t size);

// Stores the strings of a reply's string-list parameter (or a single string) into a name-list
// field's block. The parameter structure must lie within its message (the reader of the
// message checks that); its counts and lengths are checked against its own length here.
// 0, or non-zero when it is malformed or storage ran out (the field is then left without a
// block).
int PCFGrowList(const AttributeDef* attribute, PCFNameList** block, const void* parameter);
int PCFStoreSingleString(PCFNameList** block, const void* parameter, const AttributeDef* attribute);
// Fills a string-list parameter (type 6) at target from a name-list block; returns the bytes
// written (its structure length). room bounds what may be written; 0 when it does not fit.
int32_t PCFStringListParm(const AttributeDef* attribute, const PCFNameList* block, void* target,
                          int32_t parameterId, int32_t room);
// Removes the attribute's no-value entries from an integer-list parameter (type 5) in place.
void PCFDropNoneValue(const AttributeDef* attribute, void* parameter);

// Stores a text into a field as the operator's input does: parsed by field type, checked
// against the limits and value table, the state bits set. element is the list element for list
// fields, add appends to a list. 0, or 1 with the message in errorText (at least 200 bytes).
int PCFStoreFieldText(FieldEntry* field, ObjectRecord* record, const char* text, int element,
                      int add, char* errorText);

// List-entry items (the packed form of a list reply): the size of one item of the attribute's
// type, and the walk of an entry's items in column order to the column with the parameter id.
// items and length give the entry's items; null when there is no such column or an item does
// not fit.
int32_t PCFFieldSize(const AttributeDef* attribute, const void* item);
const uint8_t* PCFFindFieldItem(const ListColumn* columns, const void* items, int32_t length,
                                int32_t parameterId, int* columnIndex,
                                const AttributeDef** attribute);
