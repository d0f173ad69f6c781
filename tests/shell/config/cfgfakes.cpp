// Stand-ins for the neighbours of the configuration code.
#include "cfgfakes.h"
#include "cfgtest.h"
#include "httpserve.h"

#include "cs.h"
#include "eventint.h"
#include "filter.h"
#include "netanal.h"
#include "autoexport.h"
#include "accesshooks.h"
#include "netcache.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// Start-up, menus, saved dialogs, authorities

FakeUsageRow FakeUsage[3];
// The section texts in the order read. ReadPredefinedDialog appends and WritePredefinedDialogs
// prints them back, so a test can follow a saved dialog through a read and a write.
std::vector<std::string> FakeSavedDialogs;
int FakeAuthorityReads = 0;

// Writes one group in brackets for each row with nothing between them: straight after FakeReset
// that is (534 0 0)(536 0 0)(541 0 0).
void UsageWrite(FILE* out) {
    for (const FakeUsageRow& r : FakeUsage)
        fprintf(out, "(%d %d %d)", static_cast<int>(r.id), static_cast<int>(r.lastUse),
                static_cast<int>(r.average));
}

// Returns 1 and changes nothing for an id that has no row. After FakeReset only 534, 536 and 541
// are known.
int UsageRestore(int32_t id, int32_t lastUse, int32_t average) {
    for (FakeUsageRow& r : FakeUsage) {
        if (r.id != id) continue;
        r.lastUse = lastUse;
        r.average = average;
        return 0;
    }
    return 1;
}

int ReadPredefinedDialog(FILE* in, ConfigToken* token) {
    std::string text;
    // Reading on through the token leaves the caller's parser behind this section, as the real
    // reader must.
    CfgReadSectionText(in, token, &text);
    FakeSavedDialogs.push_back(text);
    return 0;
}

void WritePredefinedDialogs(FILE* out) {
    for (const std::string& text : FakeSavedDialogs)
        fprintf(out, "\nPDG:\n  %s\n", text.c_str());
}

int ReadAuthorities() {
    FakeAuthorityReads++;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Colours (the table itself is the controls' own, colourtab.cpp)

#define GREY_SCHEME                                                                                \
    RGB(192, 192, 192), RGB(0, 0, 0), RGB(128, 128, 128), RGB(0, 0, 255), RGB(192, 192, 192),      \
        RGB(192, 192, 192), RGB(0, 0, 255), RGB(192, 192, 192), RGB(0, 0, 0), RGB(255, 255, 255),  \
        RGB(0, 0, 255), RGB(192, 192, 192), RGB(0, 0, 255), RGB(128, 128, 128), RGB(0, 0, 0),      \
        RGB(192, 192, 192), RGB(0, 0, 255), RGB(192, 192, 192), RGB(0, 0, 255),                    \
        RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255),    \
        RGB(0, 0, 255), RGB(0, 0, 0), RGB(0, 0, 255), RGB(192, 192, 192), RGB(0, 0, 0),            \
        RGB(192, 192, 192), RGB(128, 128, 128), RGB(221, 221, 221), RGB(0, 0, 0),                  \
        RGB(200, 200, 200), RGB(200, 200, 200), RGB(128, 128, 128), RGB(200, 200, 200),            \
        RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 255), RGB(128, 128, 128), RGB(0, 0, 255)

// Only the Grey scheme is written out at length. The other two give four colours, and FakeReset
// fills theirs from index 4 on. Grey must stay at index 1, which FakeReset uses by number.
ColourScheme ColourSchemes[] = {
    {"Blue and Green", {RGB(183, 183, 255), RGB(0, 64, 0), RGB(150, 150, 230), RGB(0, 96, 0)}},
    {"Grey", {GREY_SCHEME}},
    {"Emerald Sea", {RGB(184, 254, 227), RGB(0, 0, 0), RGB(120, 200, 180), RGB(0, 0, 128)}},
};
// Must equal the number of schemes above, since FakeReset walks the table by it.
const int ColourSchemeCount = 3;

// ---------------------------------------------------------------------------------------------
// Filter Manager

// The named filters are kept in their store (dialogs/filters/filtstore.cpp).

std::string FakeFilterText(const char* name) {
    // The name is compared without regard to case, and the text lies inside the node,
    // FILTER_NODE_TEXT bytes from its start. An unknown name gives the same empty string as a
    // filter without text.
    CSTreeNode* node = CSTreeFind(NamedFilterTree, name, CS_KEY_TEXTPTR_NOCASE);
    return node ? std::string(reinterpret_cast<char*>(node) + FILTER_NODE_TEXT) : "";
}

// ---------------------------------------------------------------------------------------------
// Dialog tables

namespace {

// The members not given here stay zero. A length of 0 is used for the types whose size in
// FieldSize does not depend on it.
AttributeDef Attr(const char* label, int32_t id, int16_t type, int32_t length) {
    AttributeDef a = {};
    a.label = label;
    a.parameterId = id;
    a.fieldType = type;
    a.maximum = length;
    return a;
}

AttributeDef AQName = Attr("Queue Name", ID_QNAME, 5, 48);
AttributeDef AQType = Attr("Queue Type", ID_QTYPE, 2, 0);
AttributeDef ADepth = Attr("Current Depth", ID_DEPTH, 1, 0);
// Shares its parameter id with the short description after it. A search by id returns the first
// match in the table, so in QueueFields the 64-character one is found.
AttributeDef ADescrA = Attr("Description", ID_DESCR, 4, 64);
AttributeDef ADescrB = Attr("Description (short)", ID_DESCR, 4, 20);
AttributeDef ANames = Attr("Names", ID_NAMES, 6, 48);
AttributeDef AChannel = Attr("Channel Name", ID_CHANNEL, 4, 20);
AttributeDef AChlType = Attr("Channel Type", ID_CHLTYPE, 2, 0);
AttributeDef ATrpType = Attr("Transport Type", ID_TRPTYPE, 2, 0);
AttributeDef AConname = Attr("Connection Name", ID_CONNAME, 4, 264);
AttributeDef AUserid = Attr("User Identifier", ID_USERID, 4, 12);
AttributeDef APassword = Attr("Password", ID_PASSWORD, 4, 12);
AttributeDef ASendExits = Attr("Send Exits", ID_SENDEXITS, 7, 128);
AttributeDef ACompHdr = Attr("Header Compression", ID_COMPHDR, 19, 0);
AttributeDef AHexData = Attr("Security Data", ID_HEXDATA, 8, 16);

// Called with a null attribute it makes the end mark of a table, on which the loops over fields
// stop.
FieldEntry Field(AttributeDef* a, uint32_t flags = 0) {
    FieldEntry f = {};
    f.attribute = a;
    f.flags = flags;
    return f;
}

FieldEntry QueueKeyFields[] = {Field(&AQName), Field(&AQType), Field(nullptr)};
FieldEntry QueueFields[] = {Field(&AQName),  Field(&AQType), Field(&ADepth), Field(&ADescrA),
                            Field(&ADescrB), Field(&ANames), Field(nullptr)};
FieldEntry ChannelFields[] = {
    Field(&AChannel),   Field(&AChlType), Field(&ATrpType),
    Field(&AConname),   Field(&AUserid),  Field(&APassword, FE_PASSWORD),
    Field(&ASendExits), Field(&ACompHdr), Field(&AHexData),
    Field(nullptr),
};

ListLayout QueueLayout = {0, 0, FakeQueueColumns, FakeQueueColumns};

// Gives the bytes a field takes in a record, beginning with its 2-byte state. Text of 20
// characters takes 23: the state, the characters and one byte more, which keeps a text of full
// length ended by a zero.
int FieldSize(const FieldEntry& f) {
    int length = f.attribute->maximum;
    switch (f.attribute->fieldType) {
    case 1:
    case 2:
    case 3:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
        // The state and a 4-byte number.
        return 6;
    case 4:
    case 5:
    case 25:
        return length + 3;
    case 6:
    case 7:
    case 19:
    case 22:
    case 24:
        return static_cast<int>(3 + sizeof(void*)); // the state, a block pointer, a spare byte
    case 8:
    case 9:
        return length + 10;
    case 23:
        return 2 * length + 10;
    default:
        // A type not listed takes no room, so the next field would get the same offset. A new type
        // used in the tables needs its size above.
        return 0;
    }
}

// Places the fields one after another without alignment and returns the total. The queue fields
// begin at 0, 51, 57, 63, 130 and 153, and with 8-byte pointers end at 164. Values are therefore
// read and written with memcpy. A null table gives 0.
int LayOut(FieldEntry* fields) {
    int offset = 0;
    for (FieldEntry* f = fields; f && f->attribute; f++) {
        f->recordOffset = offset;
        offset += FieldSize(*f);
    }
    return offset;
}

// Knows the channel fields only, so the helpers built on it work on channel records alone. They
// use the result unchecked: the id must be one of that table's.
FieldEntry* FieldOf(int32_t id) {
    for (FieldEntry* f = ChannelFields; f->attribute; f++)
        if (f->attribute->parameterId == id) return f;
    return nullptr;
}

// The value begins after the 2-byte state. The offset is right only once PCFInitDataSizes has laid
// the table out.
char* ValueOf(ObjectRecord* record, int32_t id) {
    return reinterpret_cast<char*>(record) + FieldOf(id)->recordOffset + 2;
}

void SetState(ObjectRecord* record, int32_t id, uint16_t state) {
    memcpy(reinterpret_cast<char*>(record) + FieldOf(id)->recordOffset, &state, 2);
}

// Null as long as no list has been set, because a new record is all zero.
char* PointerOf(ObjectRecord* record, int32_t id) {
    char* p;
    memcpy(&p, ValueOf(record, id), sizeof(p));
    return p;
}

} // namespace

ListColumn FakeQueueColumns[] = {{&AQName, 0x11}, {&AQType, 0x5}, {&ADepth, 0x1}, {nullptr, 0}};

DialogTemplate FakeQueueList = {
    {0, 0}, {0, 0}, "Queue List", nullptr, QueueKeyFields, 1002,    588, &QueueLayout, QueueFields,
    0,      0,      0x8080,       0,       "QUEUE",        "queues"};
DialogTemplate FakeChannelDef = {{0, 0},
                                 {0, 0},
                                 "Client Channel Definition",
                                 nullptr,
                                 ChannelFields,
                                 0,
                                 0,
                                 nullptr,
                                 nullptr,
                                 0,
                                 0,
                                 0x828,
                                 0,
                                 "CHANNEL",
                                 nullptr};
DialogTemplate* TemplateTableA[] = {&FakeQueueList, nullptr};
DialogTemplate* TemplateTableB[] = {&FakeChannelDef, nullptr};

// Compares the whole title, case included, and looks through table A before table B. Both tables
// must end with a null pointer.
DialogTemplate* PCFFindDefByTitle(const char* title) {
    DialogTemplate** arrays[] = {TemplateTableA, TemplateTableB};
    for (DialogTemplate** array : arrays)
        for (int i = 0; array[i]; i++)
            if (strcmp(array[i]->title, title) == 0) return array[i];
    return nullptr;
}

// The first two arguments are ignored. A null table or an id it does not contain gives null.
FieldEntry* PCFFindFieldDef(uint32_t, uint32_t, FieldEntry* table, int32_t id) {
    for (FieldEntry* f = table; f && f->attribute; f++)
        if (f->attribute->parameterId == id) return f;
    return nullptr;
}

void PCFInitDataSizes(DialogTemplate** templates) {
    for (int i = 0; templates[i]; i++) {
        // The record's size comes from this table alone; the detail fields get offsets of their
        // own. For the queue list the key fields make 51 + 6 = 57 bytes.
        templates[i]->recordSize = LayOut(templates[i]->fields);
        LayOut(templates[i]->detailFields);
    }
}

void PCFInitData(DialogTemplate* templ, ObjectRecord* record, DialogWords*, int, int, int) {
    // Uses the computed size, so PCFInitDataSizes must have run; before that the size is zero and
    // nothing would be cleared.
    memset(record, 0, templ->recordSize);
}

// Frees the list blocks a record owns and, if asked, the record itself. With freeRecord 0 the old
// pointers remain in it, so it has to be initialised again before further use.
void PCFFreeData(DialogTemplate* templ, ObjectRecord* record, int freeRecord) {
    if (!record) return;
    for (FieldEntry* f = templ->fields; f->attribute; f++) {
        int type = f->attribute->fieldType;
        // The types whose value is a block pointer. The list must agree with the pointer case of
        // FieldSize, or a block is left over or other bytes are freed as a pointer.
        if (type != 6 && type != 7 && type != 19 && type != 22 && type != 24) continue;
        char* p;
        memcpy(&p, reinterpret_cast<char*>(record) + f->recordOffset + 2, sizeof(p));
        if (p) CSFreeMem(p);
    }
    if (freeRecord) CSFreeMem(record);
}

ObjectRecord* FakeChannelRecord() {
    // Comes first because both the allocation and the clearing below use the size it works out.
    // The caller owns the record and can free it with PCFFreeData.
    PCFInitDataSizes(TemplateTableB);
    ObjectRecord* record = static_cast<ObjectRecord*>(CSGetMem(FakeChannelDef.recordSize));
    PCFInitData(&FakeChannelDef, record, nullptr, 0, 0, 0);
    return record;
}

void FakeSetText(ObjectRecord* record, int32_t id, const char* text) {
    // Copies no more than the field's length. A channel name of 20 characters gets no zero from
    // strncpy, but the byte behind it is still zero from PCFInitData.
    strncpy(ValueOf(record, id), text, FieldOf(id)->attribute->maximum);
    // An empty text is marked 0x1 rather than 0x5, so a test can tell an emptied field from one
    // with a value and from the 0 of an untouched one.
    SetState(record, id, text[0] ? 0x5 : 0x1);
}

void FakeSetInt(ObjectRecord* record, int32_t id, int32_t value) {
    memcpy(ValueOf(record, id), &value, 4);
    SetState(record, id, 0x5);
}

// Builds the block of a text list: a 4-byte total size, two 2-byte counts (entries there is room
// for, entries used), then entries of fixed length from offset 8. Two exits of 128 characters give
// 8 + 3 * 128 = 392 bytes and the counts 3 and 2. No item may be longer than the field's length.
void FakeSetTextList(ObjectRecord* record, int32_t id, const std::vector<std::string>& items) {
    int length = FieldOf(id)->attribute->maximum;
    size_t size = 8 + (items.size() + 1) * length;
    char* block = static_cast<char*>(CSGetMem(size));
    // Entries are padded with blanks and have no zero at the end; FakeTextList strips the blanks
    // again.
    memset(block, ' ', size);
    int32_t total = static_cast<int32_t>(size);
    int16_t head[2] = {static_cast<int16_t>(items.size() + 1), static_cast<int16_t>(items.size())};
    memcpy(block, &total, 4);
    memcpy(block + 4, head, 4);
    for (size_t i = 0; i < items.size(); i++)
        memcpy(block + 8 + i * length, items[i].data(), items[i].size());
    // The record holds only the pointer and owns the block from here on; PCFFreeData frees it.
    memcpy(ValueOf(record, id), &block, sizeof(block));
    SetState(record, id, 0x5);
}

// Unlike a text list this block has no total size in front: the two counts come first and the
// numbers follow from offset 4. Two numbers take 4 + 4 * 3 = 16 bytes, with one entry spare.
void FakeSetIntList(ObjectRecord* record, int32_t id, const std::vector<int32_t>& items) {
    char* block = static_cast<char*>(CSGetMem(4 + 4 * (items.size() + 1)));
    int16_t head[2] = {static_cast<int16_t>(items.size() + 1), static_cast<int16_t>(items.size())};
    memcpy(block, head, 4);
    for (size_t i = 0; i < items.size(); i++)
        memcpy(block + 4 + 4 * i, &items[i], 4);
    memcpy(ValueOf(record, id), &block, sizeof(block));
    SetState(record, id, 0x5);
}

std::string FakeText(ObjectRecord* record, int32_t id) {
    // Reads up to the zero byte, which FakeSetText always leaves within the field's room.
    return ValueOf(record, id);
}

int32_t FakeInt(ObjectRecord* record, int32_t id) {
    int32_t v;
    memcpy(&v, ValueOf(record, id), 4);
    return v;
}

uint16_t FakeState(ObjectRecord* record, int32_t id) {
    uint16_t s;
    // Reads the two bytes in front of the value, where SetState put them.
    memcpy(&s, reinterpret_cast<char*>(record) + FieldOf(id)->recordOffset, 2);
    return s;
}

std::vector<std::string> FakeTextList(ObjectRecord* record, int32_t id) {
    std::vector<std::string> items;
    char* block = PointerOf(record, id);
    // A list that was never set reads as empty, the same as one set with no items; FakeState tells
    // the two apart.
    if (!block) return items;
    int16_t count;
    // The used count is at offset 6, behind the total size and the count of entries with room.
    memcpy(&count, block + 6, 2);
    int length = FieldOf(id)->attribute->maximum;
    for (int i = 0; i < count; i++) {
        std::string item(block + 8 + i * length, length);
        // For an entry of blanks alone the search returns npos, and adding 1 wraps it to 0, so the
        // entry becomes an empty string.
        item.erase(item.find_last_not_of(' ') + 1);
        items.push_back(item);
    }
    return items;
}

std::vector<int32_t> FakeIntList(ObjectRecord* record, int32_t id) {
    std::vector<int32_t> items;
    char* block = PointerOf(record, id);
    if (!block) return items;
    int16_t count;
    // Offset 2 and not 6, since this block has no total size in front of its counts.
    memcpy(&count, block + 2, 2);
    for (int i = 0; i < count; i++) {
        int32_t v;
        memcpy(&v, block + 4 + 4 * i, 4);
        items.push_back(v);
    }
    return items;
}

// ---------------------------------------------------------------------------------------------
// Event queues are kept by the event monitoring's own definitions (network/events/eventdefs.cpp);
// what they would ask of the rest of the event monitoring does nothing here. No filter
// compiles, so a definition keeps the text it was read with.

int EventCompileFilter(const char*, FilterProgram** program, char* errorText, size_t size) {
    *program = nullptr;
    // The message is filled in as well as the failure returned, so a caller that shows or keeps
    // the error text has a proper string.
    snprintf(errorText, size, "no filters in the configuration tests");
    return 1;
}
void PCFMarkDialogsStale(int32_t, Location*) {}
void ConsoleForgetGroup(Location*) {}
int StopEventThread(Location*, EventQueue*) {
    return 1;
}
int ConsoleAdd(int, const char*, int, Location*, int32_t, int32_t, const char*, int,
               const char*) {
    return 0;
}

namespace {

// Releases the counted string that is the node's key; passed to CSTreeFree when FakeFreeAll
// empties the filter tree. The filter's text needs nothing, as it lies in the node itself.
void FreeFilter(CSTreeNode* node, void*) {
    CSStrRelease(*static_cast<CSString*>(CSTreeKey(node)));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The location records' other neighbours: nothing to do here.

int ViewAddLocation(Location*) {
    return 0;
}
int ViewUpdateLocation(Location*) {
    return 0;
}
int ViewBeginUpdate() {
    return 0;
}
int ViewEndUpdate() {
    return 0;
}
int TreeRemoveLocation(Location*) {
    return 0;
}
int ListRemoveLocation(Location*) {
    return 0;
}
int StartPutThread(Location*) {
    return 0;
}
int EndPutThread(Location*) {
    return 0;
}
int EndGetThread(Location*) {
    return 0;
}
int FormatObjectTemplate(char** result, DialogWords*, Location*, int, const char*) {
    *result = nullptr;
    // Reports 0 together with a null result, so the caller has no text to use or free.
    return 0;
}
int RefreshLocationInfo(Location*, int, int) {
    return 0;
}
int PCFInquireDefaults(Location*, int) {
    return 0;
}
int SendLoopMessage(Location*) {
    return 0;
}
void FreeLocationRequests(Location*) {}
void ExpireScriptReplies(int32_t) {}
void NetQueueDelete(NetQueue*, int) {}
void NetChannelDelete(NetChannel*, int) {}
void NetNamelistDelete(NetNamelist*, int) {}
void NetProcessDelete(NetProcess*, int) {}
void NetTopicDelete(NetTopic*) {}
DialogWords* OpenDialogList = nullptr;
VerifyWindowRecord* CurrentVerifyWindow = nullptr;
void NetFreeClusterTree(CSTreeNode** tree) {
    CSTreeFree(tree, nullptr, nullptr);
}
// No analysis runs here: a location may always be freed.
bool NetTryHoldLocations() {
    return true;
}
void NetReleaseLocations() {}
void AutoExportSetNextTime(Location*) {}

// ---------------------------------------------------------------------------------------------

void FakeFreeAll() {
    // The loop reads a node's next pointer after DeleteLocation has returned, so the node must
    // still exist then. This flag goes with the call for that, and the nodes themselves are freed
    // with the tree after the loop.
    int keep = 1;
    for (CSTreeNode* n = CSTreeFirst(LocationTree); n; n = n->next) {
        Location* l = reinterpret_cast<Location*>(n);
        DeleteLocation(l, &keep); // its event queues go with it
    }
    CSTreeFree(&LocationTree, nullptr, nullptr);
    FreeDlgSettings(&GlobalDialogSettings);
    FreeProfile();
    FreeDefaultLists();
    CSTreeFree(&NamedFilterTree, FreeFilter, nullptr);
    // The location it pointed to has just been freed, so the pointer must not outlive this call.
    HttpDefaultLocation = nullptr;
    AllLevelMask[0] = AllLevelMask[1] = 0;
}

std::string FakeReset(const char* tag) {
    // Everything of the test before goes first, while the globals still describe it; only then are
    // the paths and flags set anew.
    FakeFreeAll();
    // Static because ConfigPath keeps a pointer to its characters beyond this call. Each reset
    // assigns the string again and then takes the pointer afresh.
    static std::string path;
    std::string dir = CfgTestDir(tag);
    CSSetConfigDir(dir.c_str());
    path = dir + "TARVO.CFG";
    ConfigPath = const_cast<char*>(path.c_str());
    ProgramState = 0;
    SwitchReadOnly = 0;
    ConfigLocationsRemoved = false;
    FakeSavedDialogs.clear();
    FakeAuthorityReads = 0;
    // These three ids decide what UsageRestore accepts; the counts start at zero so that a
    // restored value stands out.
    FakeUsage[0] = {534, 0, 0};
    FakeUsage[1] = {536, 0, 0};
    FakeUsage[2] = {541, 0, 0};
    // The other schemes' colours beyond the first few: distinct values.
    for (int s = 0; s < ColourSchemeCount; s++)
        if (s != 1)
            for (int i = 4; i < COLOUR_COUNT; i++)
                ColourSchemes[s].colours[i] = RGB(i, 10 * s, 50);
    // The table in use starts out as the Grey scheme, so a test that reads or picks another scheme
    // can see the colours change.
    const ColourScheme& grey = ColourSchemes[1];
    for (int i = 0; i < COLOUR_COUNT; i++)
        ColourTable[i].colour = grey.colours[i];
    return dir;
}

namespace {

// The location records free a location's dialog settings, event queues, cluster tree and
// client channel record as in the program (the tree and the record through the stand-ins
// above).
const bool ShellCallsInstalled = (AccessShell.freeDialogSettings = FreeDlgSettings,
                                  AccessNetwork.freeEventQueues = EventFreeQueues,
                                  AccessNetwork.freeClusterTree = NetFreeClusterTree,
                                  AccessDialogTables.findDefByTitle = PCFFindDefByTitle,
                                  AccessDialogTables.freeData = PCFFreeData, true);

} // namespace
