// The exerciser's pure cores, which touch no window: the handle tables and what each result
// does to them, the option lists and their advisory checks, and the field-by-field transfer of
// the middleware's structures through an interface to the fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jxapi.h"
#include "jxapivals.h"

constexpr int APIEX_NAME_ROOM = 49; // a 48-character name and its terminator

// The blocks a typed length or count asks for (a get buffer, the inquiry's arrays, a put's
// data) are allocated only from 1 byte to 100 MB; outside that the call passes no block with
// the typed value, for the middleware to answer.
constexpr int64_t APIEX_LARGEST_BLOCK = 100LL * 1024 * 1024;
inline bool ApiExAllocates(int64_t bytes) {
    return bytes >= 1 && bytes <= APIEX_LARGEST_BLOCK;
}

// ---------------------------------------------------------------------------------------------
// Handle tables (apiexhandles.cpp)

// Access bits of an open object or subscription.
enum ApiExAccess : uint32_t {
    AXA_QUEUE = 0x1,
    AXA_TOPIC = 0x2,
    AXA_OTHER = 0x4,
    AXA_SUBSCRIPTION = 0x8,
    AXA_OUTPUT = 0x10,
    AXA_INPUT = 0x20, // input or browse
    AXA_INQUIRE = 0x40,
    AXA_SET = 0x80,
    AXA_DYNAMIC = 0x100, // the open replaced the queue name: created from a model
    AXA_SAVED_CONTEXT = 0x400,
    AXA_SET_IDENTITY = 0x1000,
    AXA_SET_ALL = 0x2000,
};

constexpr int APIEX_CONNECTIONS = 10;
constexpr int APIEX_OBJECTS = 10;

struct ApiExObject {
    JXHOBJ handle; // -1 when free
    uint32_t access;
    int32_t objectType;
    char name[APIEX_NAME_ROOM];
};

struct ApiExConnection {
    JXHCONN handle; // -1 when free
    char qmName[APIEX_NAME_ROOM];
    int32_t platform;
    int32_t unitOfWork; // 1 while a get or put under syncpoint may be outstanding
    int32_t newest;     // 1 for the most recently recorded connection
    ApiExObject objects[APIEX_OBJECTS];
};

// Every slot free.
void ApiExInitConnections(ApiExConnection* connections);
ApiExConnection* ApiExFindConnection(ApiExConnection* connections, JXHCONN hconn);
ApiExObject* ApiExFindObjectIn(ApiExConnection* connection, JXHOBJ hobj);
// Records a connection in the lowest free slot as the newest: its slot, or -1 when none is free.
int ApiExRecordConnection(ApiExConnection* connections, JXHCONN hconn, const char* qmName,
                          int32_t platform);
// Whether a disconnect's result frees its slot: the handle is gone on success, and is no longer
// valid with 2018; any other failure leaves the connection and its objects as they were.
bool ApiExDiscFreesSlot(JXLONG cc, JXLONG reason);
void ApiExFreeConnection(ApiExConnection* connections, JXHCONN hconn);
// The access bits an open with these options gives (nameChanged: the name after the call
// differs from the name as issued).
uint32_t ApiExOpenAccess(int32_t objectType, JXLONG options, bool nameChanged);
// Records an open object in its connection's lowest free object slot: the slot, or -1.
int ApiExRecordObject(ApiExConnection* connections, JXHCONN hconn, JXHOBJ hobj, int32_t objectType,
                      const char* name, JXLONG options, const char* nameIssued);
// Records a subscription (and its managed queue first): the subscription's slot, or -1.
int ApiExRecordSubscription(ApiExConnection* connections, JXHCONN hconn, JXHOBJ hobj,
                            JXHOBJ hsub, JXLONG options);
// Frees every object slot of the connection that holds the handle.
void ApiExForgetObject(ApiExConnection* connections, JXHCONN hconn, JXHOBJ hobj);
// Whether a successful put or get leaves work outstanding under syncpoint.
bool ApiExPutInSyncpoint(JXLONG pmoOptions, int32_t platform);
bool ApiExGetInSyncpoint(JXLONG gmoOptions, JXLONG persistence, int32_t platform);
// After a successful put or get: outstanding work sets the unit-of-work flag; work outside
// syncpoint leaves it as it was (only a commit, a back out or a disconnect clears it).
void ApiExNoteWork(ApiExConnection* connection, bool inSyncpoint);
// "0x%8.8X (" and the object's kind, name and access words ")".
std::string ApiExDescribeObject(const ApiExObject& object);
std::string ApiExDescribeConnection(const ApiExConnection& connection);

// What the pages depend on.
bool ApiExAnyConnection(const ApiExConnection* connections);
bool ApiExAnyUnitOfWork(const ApiExConnection* connections);
bool ApiExAnyObject(const ApiExConnection* connections, uint32_t access); // 0: any object

// The entries of a connection handle list: one per slot in use, the unusable handle in
// Advanced Mode, and the remembered handle at the top when it has no entry; *select the entry
// to select (-1: none).
struct ApiExHandleEntries {
    std::vector<std::string> texts;
    std::vector<uint32_t> handles;
    int select = -1;
};
ApiExHandleEntries ApiExConnectionEntries(const ApiExConnection* connections, bool advanced,
                                          bool afterConnect, bool afterDisconnect,
                                          uint32_t remembered);
// The entries of an object handle list of one connection: the slots in use whose access shares
// a bit with the filter (every one in Advanced Mode), then the unusable handle; the entry of
// the given handle is selected, else that of the remembered one.
ApiExHandleEntries ApiExObjectEntries(const ApiExConnection& connection, uint32_t filter,
                                      bool advanced, uint32_t select, uint32_t remembered);
// A handle as a field shows it, read with its base prefix ("0x..." hexadecimal, "0..." octal)
// up to the first character that cannot belong to it.
uint32_t ApiExParseHandle(const char* text);

// ---------------------------------------------------------------------------------------------
// Option lists and checks (apiexchecks.cpp)

struct ApiExOptionField {
    int listId;
    int hexId;
    int table;
};
// The option words: list, hexadecimal field, value table; ended by a row of zeros.
extern const ApiExOptionField ApiExOptionFields[];
int ApiExOptionListId(int listId);     // the hexadecimal field of a list, or 0
int ApiExOptionValueTable(int listId); // its value table, or 0
const ApiExOptionField* ApiExOptionOfHex(int hexId);

bool ApiExAtMostOneOption(uint32_t word, uint32_t mask);
// The first fitting check's message for an option word of a table (listId tells the pages of
// the put-message options apart), or null: a word of 0 fits none, and tables without checks
// have none.
const char* ApiExCheckMessage(int table, uint32_t word, int listId);
// Whether a table has checks at all (the others leave the message line as it is).
bool ApiExTableChecked(int table);

// What an option word does to other fields once it is checked, whatever the check's outcome.
enum ApiExEffectKind : uint8_t {
    AXE_EDITABLE, // the field is editable
    AXE_SHOWN,    // the field (and its label) is shown
    AXE_CONTEXT,  // the page's context handle list offers the objects with context saved
};
struct ApiExEffect {
    int table;
    int listId; // 0: whichever list of the table
    int fieldId;
    ApiExEffectKind kind;
    uint32_t bits;
    bool whenSet; // the effect holds when any of the bits is set (false: when none is)
    int connectionField; // AXE_CONTEXT: the page's connection
};
// The effects, ended by a row whose table is 0.
extern const ApiExEffect ApiExEffects[];
inline bool ApiExEffectHolds(const ApiExEffect& e, uint32_t word) {
    return ((word & e.bits) != 0) == e.whenSet;
}

// The filter word of an object type: queue 1, topic 2, namelist, process or queue manager 4,
// any other 0.
uint32_t ApiExTypeFilter(int32_t objectType);

// ---------------------------------------------------------------------------------------------
// Structure field transfer (apiexstruct.cpp)

// The fields of a page, as the transfer sees them. The window's implementation works on its
// dynamic dialog; tests put one over plain texts.
class ApiExFieldIo {
  public:
    virtual ~ApiExFieldIo() = default;
    // The field's text (at most size - 1 characters); false when there is no such field.
    virtual bool GetText(int id, char* buffer, int size) = 0;
    virtual void SetText(int id, const char* text) = 0;
    // A combo box of a value table's names (those offered under the filter) with the row of
    // the value selected, or the first one when none has it.
    virtual void ShowName(int id, int table, uint32_t filter, bool offerAll, int32_t value) = 0;
    // An option word: its field shows "0x%8.8X" and its list the entries it holds selected.
    virtual void ShowOptions(int listId, int hexId, int table, uint32_t word) = 0;
    // The OR of the values of an option list's selected entries.
    virtual uint32_t GetOptions(int listId, int table) = 0;
    // Shows the first count of the version groups expanded and hides the others.
    virtual void ShowVersionGroups(const int* ids, int groups, int count) = 0;
    virtual void SetMessage(const char* text) = 0;
    virtual bool Advanced() = 0;
};

// The middleware structures the pages show.
enum ApiExStruct : int { AXS_MD, AXS_OD, AXS_GMO, AXS_PMO, AXS_SD, AXS_SRO, AXS_COUNT };
// The control-id offsets of the pages.
constexpr int APIEX_OFFSET_PUT = 1338, APIEX_OFFSET_GET = 2676, APIEX_OFFSET_OPEN = 4014;

// Shows a structure in its fields at the page's offset: the version groups the structure's
// version reaches, or every one with allVersions. The version field is set only when its text
// differs.
void ApiExShowStruct(ApiExFieldIo& io, ApiExStruct kind, const void* structure, int offset,
                     bool allVersions);
// Builds a fresh structure from the fields (the groups the version in the dialog reaches); the
// string descriptors get buffers of their own. 0, or -1 when storage ran out (nothing kept).
int ApiExReadStruct(ApiExFieldIo& io, ApiExStruct kind, void* structure, int offset);
// Frees the string descriptor buffers a read-back allocated.
void ApiExFreeStructBuffers(ApiExStruct kind, void* structure);
// Shows the structure's published initial value, every version group filled.
void ApiExShowDefault(ApiExFieldIo& io, ApiExStruct kind, int offset);
// The structure and offset of a Reset button; false when the id is none.
bool ApiExResetButton(int id, ApiExStruct* kind, int* offset);
// The version check of a version field's new text: false when the id is no version field.
bool ApiExCheckVersion(ApiExFieldIo& io, int id);
// A string descriptor's text was typed: its buffer size and length become the text's length.
// False when the id is no such text field.
bool ApiExCharvEdited(ApiExFieldIo& io, int id);

// Text conversions of the representations.
// The first n bytes of a character field, cut at the first NUL, non-printable bytes as '.'.
std::string ApiExCharsText(const char* field, int n);
// The first n characters of a text, zero bytes after a shorter one.
void ApiExTextChars(const char* text, char* field, int n);
// n bytes as 2n upper-case hexadecimal digits, and pairs of digits back (missing pairs zero).
std::string ApiExHexText(const uint8_t* bytes, int n);
void ApiExHexBytes(const char* text, uint8_t* bytes, int n);
// A decimal text; a text that is no number gives 0.
int32_t ApiExDecimal(const char* text);
