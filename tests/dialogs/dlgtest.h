// Helpers of the dialog tables' tests: locations of a given platform, records filled from text,
// commands built from them and their parameters read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "location.h"
#include "pcfrec.h"
#include "pcftab.h"

// The platform/level masks a location of these platforms and command levels has (as the
// location code derives them), reached directly.
struct DlgPlatform {
    const char* name;
    int32_t platform;
    int32_t level;
    uint32_t low, high;
};
extern const DlgPlatform DlgPlatforms[];
extern const size_t DlgPlatformCount;
// The stand-in's own queue managers: platform 11 at command level 710.
extern const DlgPlatform& DlgStandIn;

// A location with that mask (and options), every other word zero.
struct DlgLocation {
    Location location;
    explicit DlgLocation(const DlgPlatform& p, uint32_t options = 0);
};

// The entry of a template's fields (or detail fields) with the parameter, the n-th of them.
FieldEntry* DlgField(FieldEntry* table, int32_t id, int occurrence = 1);
FieldEntry* DlgField(DialogTemplate* templ, int32_t id, int occurrence = 1);
DialogAction* DlgAction(DialogTemplate* templ, uint16_t actionId);
// A template by its catalogue number ("A0").
DialogTemplate* DlgTemplate(const char* number);

// A record of the template that frees itself.
struct DlgRecord {
    DialogTemplate* templ;
    ObjectRecord* record;
    explicit DlgRecord(DialogTemplate* t, int generic = 0);
    ~DlgRecord();
    DlgRecord(const DlgRecord&) = delete;
    DlgRecord& operator=(const DlgRecord&) = delete;
    // Stores a text as typed into the field of the parameter; fails the test when refused.
    void Set(int32_t id, const char* text, int occurrence = 1);
    // As received from the queue manager: the text stored, the state "received".
    void Receive(int32_t id, const char* text);
    uint16_t State(int32_t id) const;
};

// One parameter of a built message.
struct DlgParm {
    int32_t type;
    int32_t id;
    int32_t value;               // integers
    std::string text;            // strings and byte strings
    std::vector<int32_t> values; // integer lists
    std::vector<std::string> strings;
};
struct DlgMessage {
    int rc = -1;
    std::string error;
    std::string objectName;
    std::vector<uint8_t> bytes;
    std::vector<DlgParm> parms;
    int32_t command = 0;
    const DlgParm* Find(int32_t id) const;
};
// Builds the action's command from the record (null record: none) for the location.
DlgMessage DlgBuild(DialogTemplate* templ, DialogAction* action, ObjectRecord* record,
                    const Location* location, const ListColumn* columns = nullptr,
                    uint32_t state = 0, int32_t* cursor = nullptr, uint32_t options = 0);
// The parameters of a command message, read with the command engine's reader.
std::vector<DlgParm> DlgParms(const std::vector<uint8_t>& message);
