// The event monitoring tests' shared helpers.
#include "eventtest.h"

#include <cstring>
#include <mutex>

#include "cs.h"
#include "ownreq.h"
#include "pcfmsg.h"

namespace {

// Guards the two lists and the pointer below, which the sending code and the test both use.
std::mutex CaptureMutex;
std::vector<std::vector<char>> Captured;
// Runs parallel to Captured: entry i tells whether reply i was sent as the last one. Whatever
// fills or empties one list must do the same to the other.
std::vector<bool> CapturedLast;
ReplyCapture* ActiveCapture = nullptr;

// Takes the place of SendReply while a ReplyCapture lives. It completes the header, keeps a copy
// of the message and reports success with 0, without sending anything.
int CaptureReply(ReplyRouting*, PCFMsgCursor* reply, int last) {
    auto* header = reinterpret_cast<PCFHeader*>(reply->message);
    header->Type = 2;
    header->Control = last ? 1 : 0;
    std::lock_guard<std::mutex> hold(CaptureMutex);
    // Counts replies sent while the definitions lock or the console lock is held, so a test can
    // check the count afterwards.
    if (ActiveCapture &&
        (CSLockDepth(CS_LOCK_EVENT_DEFS) > 0 || CSLockDepth(CS_LOCK_CONSOLE) > 0))
        ActiveCapture->lockedSends++;
    // Only the bytes up to position are the message, and they are copied so that they outlast the
    // sender's buffer.
    Captured.emplace_back(reply->message, reply->message + reply->position);
    CapturedLast.push_back(last != 0);
    return 0;
}

std::vector<Location*> TestLocations;

} // namespace

bool WaitUntil(const std::function<bool()>& condition, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        // The condition is tested before the time, so it is tried once even with a budget of 0.
        if (condition()) return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - start >= ms) return false;
        Sleep(10);
    }
}

// Appends the words in the machine's own byte order. The builders pad their data to a multiple of
// 4, so the next structure starts on a word boundary.
void EventMessage::Words(const std::vector<int32_t>& words) {
    size_t at = parms_.size();
    parms_.resize(at + 4 * words.size());
    memcpy(parms_.data() + at, words.data(), 4 * words.size());
}

EventMessage& EventMessage::Int(int32_t id, int32_t value) {
    Words({3, 16, id, value});
    ++count_;
    return *this;
}

EventMessage& EventMessage::Text(int32_t id, const std::string& text) {
    // Rounds up to whole words: a text of 5 characters takes 8 bytes, so the structure's length is
    // 28, while the string length written in it stays 5. The padding is zeros.
    int32_t room = static_cast<int32_t>((text.size() + 3) & ~size_t(3));
    Words({4, 20 + room, id, 0, static_cast<int32_t>(text.size())});
    size_t at = parms_.size();
    parms_.resize(at + static_cast<size_t>(room), 0);
    memcpy(parms_.data() + at, text.data(), text.size());
    ++count_;
    return *this;
}

EventMessage& EventMessage::IntList(int32_t id, const std::vector<int32_t>& values) {
    // The length covers four leading words and the values: three values make 28.
    std::vector<int32_t> w = {5, 16 + 4 * static_cast<int32_t>(values.size()), id,
                              static_cast<int32_t>(values.size())};
    w.insert(w.end(), values.begin(), values.end());
    Words(w);
    ++count_;
    return *this;
}

EventMessage& EventMessage::TextList(int32_t id, int32_t each,
                                     const std::vector<std::string>& items) {
    int32_t bytes = each * static_cast<int32_t>(items.size());
    // Only the whole list is padded, not each item: 3 items of 10 bytes take 30, rounded up to 32,
    // and the structure's length is 56.
    int32_t room = (bytes + 3) & ~3;
    Words({6, 24 + room, id, 0, static_cast<int32_t>(items.size()), each});
    size_t at = parms_.size();
    // Blanks fill both the short items and the padding; an item longer than its slot is cut by the
    // copy below.
    parms_.resize(at + static_cast<size_t>(room), ' ');
    for (size_t i = 0; i < items.size(); i++)
        memcpy(parms_.data() + at + i * static_cast<size_t>(each), items[i].data(),
               std::min(items[i].size(), static_cast<size_t>(each)));
    ++count_;
    return *this;
}

EventMessage& EventMessage::Bytes(int32_t id, const std::vector<uint8_t>& bytes) {
    int32_t room = static_cast<int32_t>((bytes.size() + 3) & ~size_t(3));
    // The length includes the padding, the count after the id doesn't: 5 bytes give a length of 24
    // and a count of 5.
    Words({9, 16 + room, id, static_cast<int32_t>(bytes.size())});
    size_t at = parms_.size();
    parms_.resize(at + static_cast<size_t>(room), 0);
    memcpy(parms_.data() + at, bytes.data(), bytes.size());
    ++count_;
    return *this;
}

EventMessage& EventMessage::Marker() {
    // A lone word with neither length nor id after it, yet it counts as a parameter.
    Words({1000});
    ++count_;
    return *this;
}

// Takes the words unchecked, so a test can build a structure with a wrong length or type. The
// count goes up by one however many structures the words hold.
EventMessage& EventMessage::Raw(const std::vector<int32_t>& words) {
    Words(words);
    ++count_;
    return *this;
}

std::vector<uint8_t> EventMessage::Data() const {
    // The header is nine words, 36 bytes, and ends with the reason and the parameter count. It is
    // built at each call, so more parameters may be added after a call and will show in the next
    // one.
    const int32_t header[9] = {7, 36, 1, 45, 1, 1, 1, reason_, count_};
    std::vector<uint8_t> m(sizeof header + parms_.size());
    memcpy(m.data(), header, sizeof header);
    if (!parms_.empty()) memcpy(m.data() + sizeof header, parms_.data(), parms_.size());
    return m;
}

std::string EventMessage::String() const {
    std::vector<uint8_t> d = Data();
    return std::string(d.begin(), d.end());
}

// Places the bytes so that they end right where a no-access page begins: reading even one byte
// past the end faults at once.
GuardedBytes::GuardedBytes(const std::vector<uint8_t>& bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_t page = info.dwPageSize;
    // With 4096-byte pages, 100 bytes need 1 page and get 2, plus the guard page; the data then
    // starts at offset 8092. Empty input still gets one page, and data_ points at the guard page
    // itself.
    size_t pages = (bytes.size() + page - 1) / page + 1;
    base_ = static_cast<char*>(
        VirtualAlloc(nullptr, (pages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + pages * page, page, PAGE_NOACCESS, &old);
    char* at = base_ + pages * page - bytes.size();
    memcpy(at, bytes.data(), bytes.size());
    data_ = at;
    size_ = static_cast<int32_t>(bytes.size());
}

GuardedBytes::~GuardedBytes() {
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
}

Location* TestLocation(const char* qmName, const char* locationName, const char* via) {
    Location image;
    memset(&image, 0, sizeof(image));
    snprintf(image.qmName, sizeof(image.qmName), "%s", qmName);
    snprintf(image.locationName, sizeof(image.locationName), "%s", locationName);
    snprintf(image.viaName, sizeof(image.viaName), "%s", via);
    // No connection is open for either handle; 0 from the memset wouldn't say so.
    image.putHconn = image.getHconn = -1;
    LocationTreeLock();
    auto* location = reinterpret_cast<Location*>(
        CSTreeInsert(&LocationTree, static_cast<int>(LOC_KEY), 0, &image, sizeof(image)));
    LocationTreeUnlock();
    // Remembered so that FreeTestLocations can remove it; a failed insert is returned as null and
    // not listed.
    if (location) TestLocations.push_back(location);
    return location;
}

void FreeTestLocations() {
    for (Location* l : TestLocations) {
        // The queues hang on the location, so they go before it leaves the tree. Pointers from
        // TestLocation or FindEventQueue are invalid afterwards.
        EventFreeQueues(l);
        LocationTreeLock();
        CSTreeDelete(l, &LocationTree, nullptr, static_cast<int>(LOC_KEY));
        LocationTreeUnlock();
    }
    TestLocations.clear();
}

EventQueue* FindEventQueue(Location* location, const char* name) {
    // The search is given 49 bytes of key, so the buffer is zeroed to make the bytes after the
    // name defined.
    char key[49] = {};
    snprintf(key, sizeof(key), "%s", name);
    return reinterpret_cast<EventQueue*>(CSTreeFind(location->eventQueues, key, 49));
}

std::string Definitions(EventQueue* queue) {
    std::string all;
    if (!queue) return "<none>";
    for (CSListNode* n = queue->definitions.first; n; n = n->next) {
        auto* d = static_cast<EventDef*>(CSListData(n));
        if (!all.empty()) all += " ";
        all += std::to_string(d->eventType) + "@" + std::to_string(d->priority);
        if (d->filter) all += std::string("[") + d->filter + "]";
    }
    return all;
}

EventDefRequest Definition(int32_t type, int32_t priority, const char* filter) {
    EventDefRequest r;
    memset(&r, 0, sizeof(r));
    r.eventType = type;
    r.priority = priority;
    snprintf(r.filter, sizeof(r.filter), "%s", filter);
    return r;
}

int CreateDefinition(Location* location, const char* queue, const EventDefRequest& definition,
                     bool fromFile, char* error) {
    EventQueue tmpl;
    memset(&tmpl, 0, sizeof(tmpl));
    snprintf(tmpl.name, sizeof(tmpl.name), "%s", queue);
    EventDefRequest r = definition;
    char text[300] = "";
    // A definition from the file passes every mask bit; one from a request leaves out
    // EVM_KEEP_REFUSED. The two flags in the call below are opposites, so fromFile switches all
    // three together.
    uint32_t mask = fromFile ? 0xFFFFFFFF : 0xFFFFFFFF & ~static_cast<uint32_t>(EVM_KEEP_REFUSED);
    return EventAdd(error ? error : text, &tmpl, location, &r, fromFile ? 0 : 1, fromFile ? 1 : 0,
                    mask, static_cast<int32_t>(time(nullptr)));
}

// Only one capture may live at a time: a second would empty the first one's replies, and its end
// would put SendReply back for both.
ReplyCapture::ReplyCapture() {
    std::lock_guard<std::mutex> hold(CaptureMutex);
    Captured.clear();
    CapturedLast.clear();
    ActiveCapture = this;
    EventSendReply = CaptureReply;
}

ReplyCapture::~ReplyCapture() {
    std::lock_guard<std::mutex> hold(CaptureMutex);
    ActiveCapture = nullptr;
    EventSendReply = SendReply;
}

// Joins the replies as "first / second [last]" and empties the store, so the next call returns
// only what was sent since.
std::string ReplyCapture::Take() {
    std::lock_guard<std::mutex> hold(CaptureMutex);
    std::string all;
    for (size_t i = 0; i < Captured.size(); i++) {
        if (!all.empty()) all += " / ";
        all += OwnReplyText(Captured[i].data(), static_cast<int32_t>(Captured[i].size()));
        if (CapturedLast[i]) all += " [last]";
    }
    Captured.clear();
    CapturedLast.clear();
    return all;
}

std::vector<std::vector<char>> ReplyCapture::TakeRaw() {
    std::lock_guard<std::mutex> hold(CaptureMutex);
    std::vector<std::vector<char>> all;
    all.swap(Captured);
    // The last marks are dropped here, not returned, to keep the two lists in step.
    CapturedLast.clear();
    return all;
}

namespace {

void EvtRun(int32_t command, const std::vector<RequestParm>& parms, Location* from) {
    std::string request = BuildOwnRequest(command, parms);
    PCFMsgCursor cursor;
    int32_t cc, rc;
    // The cursor is opened on the string's own bytes, so request has to stay alive and unchanged
    // until the command has run.
    PCFMsgOpen(&cursor, request.data(), static_cast<int32_t>(request.size()), &cc, &rc);
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REQUEST;
    ReplyRouting routing = {from, -1, nullptr, nullptr, &md};
    // These two commands belong to the console; the others go to the event code, with the current
    // time.
    if (command == 1018 || command == 1019)
        ConsoleCommand(&routing, &cursor, command);
    else
        EventCommand(&routing, &cursor, command, static_cast<int32_t>(time(nullptr)));
}

} // namespace

// The capture must exist before the command runs, or its replies would go to SendReply. Replies
// captured earlier and not yet taken come back in front of this command's own.
std::string RunRequest(ReplyCapture& capture, int32_t command,
                       const std::vector<RequestParm>& parms, Location* from) {
    EvtRun(command, parms, from);
    return capture.Take();
}

std::vector<std::vector<char>> RunRequestRaw(ReplyCapture& capture, int32_t command,
                                             const std::vector<RequestParm>& parms,
                                             Location* from) {
    EvtRun(command, parms, from);
    return capture.TakeRaw();
}
