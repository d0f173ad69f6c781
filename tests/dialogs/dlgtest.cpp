// Helpers of the dialog tables' tests.
#include "dlgtest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cs.h"
#include "pcfmsg.h"
#include "putreq.h"
#include "jxwpcf.h"

// Masks as the location code derives them from platform and command level (with 0x8000 for a
// location reached directly).
const DlgPlatform DlgPlatforms[] = {
    {"Windows NT 710", 11, 710, 0xFCDDCEFF, 0x1}, {"Unix 600", 3, 600, 0x049DCEFF, 0},
    {"NSK 710", 13, 710, 0xFC9DCEFF, 0x1},        {"VR/3 201", 2, 201, 0x0401CE06, 0},
    {"VR/500 510", 4, 510, 0x05018EFF, 0},        {"script 710", 1, 710, 0x7CBEDEEF, 0x1},
    {"script 600", 1, 600, 0x64BEDEEF, 0},
};
// The header declares the array without a bound, so other sources cannot work out its size
// themselves.
const size_t DlgPlatformCount = std::size(DlgPlatforms);
// Bound to the first row, so that row has to stay in front.
const DlgPlatform& DlgStandIn = DlgPlatforms[0];

DlgLocation::DlgLocation(const DlgPlatform& p, uint32_t options) {
    // Clears everything first, so that only the words set below differ from zero.
    std::memset(&location, 0, sizeof(location));
    location.levelMask[0] = p.low;
    location.levelMask[1] = p.high;
    location.platform = p.platform;
    location.cmdLevel = p.level;
    // Rows of platform 1 get LO_XRS on top of whatever options the caller asks for.
    location.options = options | (p.platform == 1 ? static_cast<uint32_t>(LO_XRS) : 0u);
    location.authority = {0xFFFFFFFF, 0xFFFFFFFF};
}

// Occurrences count from 1, and only entries with the right id lower the count: with 2, the first
// match takes it to 1 and the second to 0, which is returned. A null table gives null.
FieldEntry* DlgField(FieldEntry* table, int32_t id, int occurrence) {
    for (FieldEntry* e = table; e && e->attribute; ++e)
        if (e->attribute->parameterId == id && --occurrence == 0) return e;
    return nullptr;
}

FieldEntry* DlgField(DialogTemplate* templ, int32_t id, int occurrence) {
    return DlgField(templ->fields, id, occurrence);
}

DialogAction* DlgAction(DialogTemplate* templ, uint16_t actionId) {
    // The table ends at a row where both command and id are 0; a row with just one of them 0 does
    // not stop the search.
    for (DialogAction* a = templ->actions; a->command || a->actionId; ++a)
        if (a->actionId == actionId) return a;
    return nullptr;
}

// Table A is searched before table B, each up to its null end, and the number must match exactly.
DialogTemplate* DlgTemplate(const char* number) {
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays)
        for (DialogTemplate** t = array; *t; ++t)
            if (std::strcmp(PCFTemplateNumber(*t), number) == 0) return *t;
    return nullptr;
}

DlgRecord::DlgRecord(DialogTemplate* t, int generic) : templ(t) {
    // Has to come before the allocation, which reads the record size from the template.
    PCFInitAllDataSizes();
    record = static_cast<ObjectRecord*>(CSGetMem(static_cast<size_t>(t->recordSize) + 1));
    PCFInitData(t, record, nullptr, generic, 0, 0);
}

DlgRecord::~DlgRecord() {
    PCFFreeData(templ, record, 1);
}

// A missing field ends only this call, because ASSERT returns from the function it is in; the
// calling test runs on with the failure recorded.
void DlgRecord::Set(int32_t id, const char* text, int occurrence) {
    FieldEntry* field = DlgField(templ, id, occurrence);
    ASSERT_NE(field, nullptr) << templ->title << " has no field " << id;
    char error[256];
    EXPECT_EQ(PCFStoreFieldText(field, record, text, 0, 0, error), 0)
        << templ->title << " " << id << " '" << text << "': " << error;
}

void DlgRecord::Receive(int32_t id, const char* text) {
    FieldEntry* field = DlgField(templ, id);
    ASSERT_NE(field, nullptr) << templ->title << " has no field " << id;
    char error[256];
    ASSERT_EQ(PCFStoreFieldText(field, record, text, 0, 0, error), 0) << error;
    // Storing a text marks the field as typed input would, so the changed bits are taken off again
    // and the received bit put on; other bits stay. A Set must therefore follow the Receive of the
    // same field to count as a change.
    uint16_t state = PCFFieldState(record, field);
    state =
        static_cast<uint16_t>((state & ~(PCF_ST_CHANGED | PCF_ST_NAME_CHANGED)) | PCF_ST_RECEIVED);
    PCFSetFieldState(record, field, state);
}

// A parameter the template lacks gives 0, the same as a field with no bits set.
uint16_t DlgRecord::State(int32_t id) const {
    FieldEntry* field = DlgField(templ, id);
    return field ? PCFFieldState(record, field) : 0;
}

// Returns the first match; the pointer is into parms and lasts only as long as this message does.
const DlgParm* DlgMessage::Find(int32_t id) const {
    for (const DlgParm& p : parms)
        if (p.id == id) return &p;
    return nullptr;
}

DlgMessage DlgBuild(DialogTemplate* templ, DialogAction* action, ObjectRecord* record,
                    const Location* location, const ListColumn* columns, uint32_t state,
                    int32_t* cursor, uint32_t options) {
    DlgMessage m;
    int32_t capacity = PCFCommandCapacity(templ);
    // Filled with 0xEE rather than zeros, so a byte the builder leaves unwritten shows up in a
    // comparison instead of passing for padding.
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity), 0xEE);
    PutRequestOptions request;
    std::memset(&request, 0, sizeof(request));
    char error[512] = "";
    char name[600] = "";
    // The walk starts at -1 when the caller gives no cursor of its own; a given cursor is used in
    // place, so its owner sees where it ends.
    int32_t length = 0, walk = -1;
    m.rc = PCFBuildCommand(buffer.data(), const_cast<Location*>(location), &request, state, options,
                           templ, const_cast<ListColumn*>(columns), action, record,
                           cursor ? cursor : &walk, &length, error, name);
    m.error = error;
    m.objectName = name;
    // On failure the code and error text are still returned, while bytes and parms stay empty and
    // command stays 0.
    if (m.rc == 0 && length >= PCF_HEADER_LENGTH) {
        m.bytes.assign(buffer.begin(), buffer.begin() + length);
        m.parms = DlgParms(m.bytes);
        int32_t command;
        // The command is the fourth header word, at offset 12.
        std::memcpy(&command, m.bytes.data() + 12, sizeof(command));
        m.command = command;
    }
    return m;
}

std::vector<DlgParm> DlgParms(const std::vector<uint8_t>& message) {
    // Read with the stand-in's reader: the command server reads the message so.
    std::vector<DlgParm> out;
    JXWPcfMessage parsed;
    size_t at = 0;
    JXLONG rc = JXWPcfParse(message.data(), message.size(), &parsed, &at);
    // A malformed message fails the test but does not stop here; whatever parameters the reader
    // delivered are still converted.
    EXPECT_EQ(rc, 0) << "the message is malformed at offset " << at;
    for (const JXWPcfParm& p : parsed.parms) {
        DlgParm d{static_cast<int32_t>(p.type),
                  static_cast<int32_t>(p.parameter),
                  static_cast<int32_t>(p.value),
                  p.text,
                  {},
                  p.strings};
        // The reader's integers are narrowed to 32 bits to match the expected values.
        for (JXLONG v : p.values)
            d.values.push_back(static_cast<int32_t>(v));
        out.push_back(d);
    }
    return out;
}
