// Small stand-ins for the parts around the configuration code: the start-up globals, the
// command usage table, saved dialog definitions, authorities, colours, the Filter Manager, the
// object dialog tables (a few templates of their own), event queues and the location view.
#pragma once

#include "authority.h"
#include "cssettings.h"
#include "filter.h"
#include "savedefs.h"
#include "shell.h"
#include "colours.h"
#include "cfgfile.h"
#include "event.h"
#include "location.h"
#include "pcfdlg.h"
#include "pcftables.h"
#include "prf.h"

#include <string>
#include <vector>

// The fake usage table: three rows.
struct FakeUsageRow {
    int32_t id;
    int32_t lastUse;
    int32_t average;
};
extern FakeUsageRow FakeUsage[3];

// What the fake "PDG:" reader kept, one text per section (its tokens joined by blanks).
extern std::vector<std::string> FakeSavedDialogs;
extern int FakeAuthorityReads;

// The fake templates.
extern DialogTemplate FakeQueueList;  // "Queue List": a list with a mandatory column
extern DialogTemplate FakeChannelDef; // "Client Channel Definition", never refreshed
extern ListColumn FakeQueueColumns[]; // its built-in default columns

// Parameter ids of the fake templates' fields.
enum FakeIds : int32_t {
    ID_QNAME = 2016,
    ID_QTYPE = 20,
    ID_DEPTH = 3,
    ID_DESCR = 2013,
    ID_NAMES = 2027, // a name list (type 6): never a column
    ID_CHANNEL = 3501,
    ID_CHLTYPE = 1511,
    ID_TRPTYPE = 1501,
    ID_CONNAME = 3506,
    ID_USERID = 3517,
    ID_PASSWORD = 3518,
    ID_SENDEXITS = 3510,
    ID_COMPHDR = 1568,
    ID_HEXDATA = 3999, // a byte string: not kept
};

// Sets the configuration directory and path to a fresh scratch directory and frees and
// resets every collection the configuration code fills. Returns the directory.
std::string FakeReset(const char* tag);
// Frees every location (with its event queues) and the other collections.
void FakeFreeAll();

// A client channel definition record of the fake template, with fields set by the helpers.
ObjectRecord* FakeChannelRecord();
void FakeSetText(ObjectRecord* record, int32_t id, const char* text);
void FakeSetInt(ObjectRecord* record, int32_t id, int32_t value);
void FakeSetTextList(ObjectRecord* record, int32_t id, const std::vector<std::string>& items);
void FakeSetIntList(ObjectRecord* record, int32_t id, const std::vector<int32_t>& items);
std::string FakeText(ObjectRecord* record, int32_t id);
int32_t FakeInt(ObjectRecord* record, int32_t id);
uint16_t FakeState(ObjectRecord* record, int32_t id);
std::vector<std::string> FakeTextList(ObjectRecord* record, int32_t id);
std::vector<int32_t> FakeIntList(ObjectRecord* record, int32_t id);

// A named filter's text, or "" when there is none.
std::string FakeFilterText(const char* name);
