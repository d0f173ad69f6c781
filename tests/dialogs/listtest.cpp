// Helpers of the list and reply tests (listtest.h).
#include "listtest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cs.h"
#include "listctl.h"
#include "pcfmsg.h"

namespace {

// Appends the value in the byte order of the machine, so a message can only be read back on the
// same kind of machine.
void Put32(std::vector<uint8_t>& out, int32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Pads from the start of the structure, not of the buffer, so a Raw structure of odd length before
// it does not change the padding.
void Pad4(std::vector<uint8_t>& out, size_t start) {
    while ((out.size() - start) % 4)
        out.push_back(0);
}

// Handles nothing itself. Areas posted to the window have to be taken from the queue by
// TakePostedArea; one dispatched to this procedure would be lost.
LRESULT CALLBACK KeepProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// The value table is kept by pointer and must outlive the attribute. The label also serves as
// keyword until a test sets another.
AttributeDef Attribute(int32_t id, int16_t type, const char* label, const char* title,
                       int32_t maximum, ValueEntry* values = nullptr) {
    AttributeDef a{};
    a.label = label;
    a.columnTitle = title;
    a.keyword = label;
    a.parameterId = id;
    a.fieldType = type;
    a.maximum = maximum;
    a.values = values;
    return a;
}

} // namespace

ReplyBuilder::ReplyBuilder(int32_t command) : command_(command) {}

// Four words: type 3, the fixed length 16, the id and the value. It needs no padding.
ReplyBuilder& ReplyBuilder::Int(int32_t id, int32_t value) {
    for (int32_t v : {3, 16, id, value})
        Put32(parms_, v);
    ++count_;
    return *this;
}

ReplyBuilder& ReplyBuilder::String(int32_t id, const std::string& text, int32_t padTo) {
    std::string s = text;
    // padTo only lengthens: a text that is already longer is kept whole, not cut.
    if (padTo > static_cast<int32_t>(s.size())) s.resize(static_cast<size_t>(padTo), ' ');
    // The length is rounded up to a word, while the last head word keeps the true size. "ABC"
    // gives (20 + 3 + 3) & ~3 = 24 with a size of 3, and Pad4 adds the one missing byte.
    int32_t length = (20 + static_cast<int32_t>(s.size()) + 3) & ~3;
    size_t start = parms_.size();
    for (int32_t v : {4, length, id, 0, static_cast<int32_t>(s.size())})
        Put32(parms_, v);
    parms_.insert(parms_.end(), s.begin(), s.end());
    Pad4(parms_, start);
    ++count_;
    return *this;
}

// An empty list is still a valid structure of 16 bytes with a count of 0.
ReplyBuilder& ReplyBuilder::IntList(int32_t id, const std::vector<int32_t>& values) {
    int32_t n = static_cast<int32_t>(values.size());
    for (int32_t v : {5, 16 + 4 * n, id, n})
        Put32(parms_, v);
    for (int32_t v : values)
        Put32(parms_, v);
    ++count_;
    return *this;
}

ReplyBuilder& ReplyBuilder::StringList(int32_t id, const std::vector<std::string>& items,
                                       int32_t width) {
    int32_t n = static_cast<int32_t>(items.size());
    size_t start = parms_.size();
    // The items lie end to end and only the whole is rounded up: three items of width 5 need 24 +
    // 15 = 39 bytes, so the length is 40.
    for (int32_t v : {6, (24 + n * width + 3) & ~3, id, 0, n, width})
        Put32(parms_, v);
    // Taken by value because resize changes it. Short items are filled with blanks, and items
    // longer than width are cut.
    for (std::string s : items) {
        s.resize(static_cast<size_t>(width), ' ');
        parms_.insert(parms_.end(), s.begin(), s.end());
    }
    Pad4(parms_, start);
    ++count_;
    return *this;
}

// The head has 16 bytes, so 24 bytes of data make a structure of 40.
ReplyBuilder& ReplyBuilder::Bytes(int32_t id, const std::vector<uint8_t>& bytes) {
    int32_t n = static_cast<int32_t>(bytes.size());
    size_t start = parms_.size();
    for (int32_t v : {9, (16 + n + 3) & ~3, id, n})
        Put32(parms_, v);
    parms_.insert(parms_.end(), bytes.begin(), bytes.end());
    Pad4(parms_, start);
    ++count_;
    return *this;
}

// Unlike Bytes, this head has a zero word before the size and so takes 20 bytes.
ReplyBuilder& ReplyBuilder::OwnBytes(int32_t id, const std::string& bytes) {
    int32_t n = static_cast<int32_t>(bytes.size());
    size_t start = parms_.size();
    for (int32_t v : {1001, (20 + n + 3) & ~3, id, 0, n})
        Put32(parms_, v);
    parms_.insert(parms_.end(), bytes.begin(), bytes.end());
    Pad4(parms_, start);
    ++count_;
    return *this;
}

// Adds the bytes unchecked and unpadded and counts them as one parameter, so a test can supply a
// structure with wrong lengths.
ReplyBuilder& ReplyBuilder::Raw(const std::vector<uint8_t>& structure) {
    parms_.insert(parms_.end(), structure.begin(), structure.end());
    ++count_;
    return *this;
}

// The mark is an ordinary integer structure and so raises the parameter count too.
ReplyBuilder& ReplyBuilder::EndObject() {
    return Int(301162, 0);
}

std::vector<uint8_t> ReplyBuilder::Message(bool last, int32_t reason, int32_t countOverride) const {
    std::vector<uint8_t> m;
    // Nine words make the 36 bytes given as the second word. Any non-zero reason also sets the
    // word before it to 2. A countOverride of 0 or more, 0 included, replaces the real count, so
    // the head can disagree with the structures that follow.
    int32_t head[9] = {2,
                       36,
                       1,
                       command_,
                       1,
                       last ? 1 : 0,
                       reason ? 2 : 0,
                       reason,
                       countOverride >= 0 ? countOverride : count_};
    for (int32_t v : head)
        Put32(m, v);
    m.insert(m.end(), parms_.begin(), parms_.end());
    return m;
}

TestColumns::TestColumns() {
    typeValues[0] = {{0, 0}, {0, 0}, 1, "Local", "QLOCAL", 0};
    typeValues[1] = {{0, 0}, {0, 0}, 2, "Model", "QMODEL", 0};
    typeValues[2] = {{0, 0}, {0, 0}, 3, "Alias", "QALIAS", 0};
    typeValues[3] = {{0, 0}, {0, 0}, 0, "", "", 0};
    // This entry has the value 0 just like the closing one, so only the empty names can mark the
    // end of the table.
    listValues[0] = {{0, 0}, {0, 0}, 0, "None", "!", 0};
    listValues[1] = {{0, 0}, {0, 0}, 7, "Seven", "SEVEN", 0};
    listValues[2] = {{0, 0}, {0, 0}, 0, "", "", 0};
    name = Attribute(NAME, 5, "Queue Name", "Name", 48);
    depth = Attribute(DEPTH, 1, "Current Depth", "Depth", 999999999);
    type = Attribute(TYPE, 2, "Queue Type", "Type", 0, typeValues);
    desc = Attribute(DESC, 4, "Description", "Desc", 64);
    names = Attribute(NAMES, 7, "Cluster Names", "Clusters", 20);
    id = Attribute(ID, 8, "Message Id", "MsgId", 24);
    text = Attribute(TEXT, 9, "Message Text", "Text", 0);
    list = Attribute(LIST, 22, "Values", "Vals", 0, listValues);
    missing = Attribute(MISSING, 1, "Missing", "Miss", 0);
    // This bit lies outside the 0x3FFFFFFF that TestListDialog gives its location and side A, so
    // no level of the test dialog covers this column.
    missing.validMask[0] = 0x40000000;
    // The columns point at members of this object, so a copied TestColumns would still refer to
    // the first one.
    for (AttributeDef* a : {&name, &depth, &type, &desc, &names, &id, &text, &list, &missing})
        columns.push_back({a, COL_CHOSEN});
    // The null attribute ends the list; Index stops at it.
    columns.push_back({nullptr, 0});
}

int TestColumns::Index(int32_t id) const {
    for (size_t i = 0; columns[i].attribute; ++i)
        if (columns[i].attribute->parameterId == id) return static_cast<int>(i);
    return -1;
}

TestListDialog::TestListDialog(std::vector<ListColumn>& columns) {
    static bool registered = false;
    // A window class can be registered only once per process, while many tests create a dialog.
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = KeepProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestListDialogKeep";
        RegisterClassA(&wc);
        registered = true;
    }
    // A message-only window is never shown but has a queue, which is all that the posted areas
    // need.
    window = CreateWindowA("TestListDialogKeep", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    strcpy(location.qmName, "QM1");
    location.levelMask[0] = 0x3FFFFFFF;
    // The layout and side A all borrow the caller's vector, so it must neither grow nor go away
    // while the dialog lives.
    layout.defaultColumns = columns.data();
    layout.referenceColumns = columns.data();
    templ.title = "Queue List";
    templ.listLayout = &layout;
    dialog.templ = &templ;
    dialog.window = window;
    dialog.sideA.location = &location;
    dialog.sideA.mask[0] = 0x3FFFFFFF;
    dialog.sideA.sideFlags = 0x1;
    dialog.sideA.columns = columns.data();
    // The list of sides points back into this object, so the dialog must stay where it was built.
    dialog.sides = &dialog.sideA;
}

TestListDialog::~TestListDialog() {
    PCFFreeListAreas(&dialog);
    // An area no test collected is still owned by its message. It must be fetched before
    // DestroyWindow, which discards the queue and the pointer with it.
    if (ListArea* a = TakePostedArea()) CSFreeMem(a);
    DestroyWindow(window);
}

ListArea* TestListDialog::TakePostedArea() {
    MSG m;
    ListArea* area = nullptr;
    while (PeekMessageA(&m, window, UM_PCF_UPDATE_LIST, UM_PCF_UPDATE_LIST, PM_REMOVE)) {
        if (!m.lParam) continue; // an end of a request with nothing to show
        // Only the newest area is returned; older ones are freed here. The caller takes over the
        // result, which is null when nothing was posted.
        if (area) CSFreeMem(area);
        area = reinterpret_cast<ListArea*>(m.lParam);
    }
    return area;
}

ListArea* TestListDialog::Refresh(const std::vector<std::vector<uint8_t>>& messages) {
    // A new sequence number makes these messages a request of their own, apart from those of an
    // earlier Refresh.
    dialog.sideA.requestSequence++;
    for (const auto& m : messages)
        EXPECT_EQ(PCFAddToListArea(&dialog, &dialog.sideA, nullptr, m.data(),
                                   static_cast<int32_t>(m.size())),
                  0);
    return TakePostedArea();
}

std::string FieldText(ListArea* area, ListEntry* entry, int column) {
    ListFieldView v;
    // An unreadable field and a field without a value give different texts, so a failed check
    // shows which one it met.
    if (!PCFEntryField(area, entry, column, &v)) return "<unreadable>";
    if (!(v.state & LF_PRESENT)) return "<none>";
    // The length decides, not a terminator. A null text must come with length 0, or the read would
    // run past the empty string.
    return std::string(v.text ? v.text : "", static_cast<size_t>(v.textLength));
}

int32_t FieldInt(ListArea* area, ListEntry* entry, int column) {
    ListFieldView v;
    // -12345 reports a field that could not be read. Absence is not reported here; FieldState
    // shows it.
    return PCFEntryField(area, entry, column, &v) ? v.value : -12345;
}

uint16_t FieldState(ListArea* area, ListEntry* entry, int column) {
    ListFieldView v;
    // 0xFFFF has the LF_PRESENT bit set as well, so a test of that bit alone would take a failed
    // read for a present value.
    return PCFEntryField(area, entry, column, &v) ? v.state : 0xFFFF;
}

std::vector<ListEntry*> Entries(ListArea* area) {
    std::vector<ListEntry*> out;
    for (ListEntry* e = PCFAreaFirstEntry(area); e; e = PCFAreaNextEntry(area, e)) {
        // Each entry must end within the used part of the area, which catches a wrong length
        // before the next step relies on it.
        EXPECT_LE(reinterpret_cast<uint8_t*>(e) + e->length, PCFAreaBase(area) + area->used);
        out.push_back(e);
    }
    // The walk must find as many entries as the area claims; a null area must give none.
    EXPECT_EQ(out.size(), area ? area->count : 0u);
    return out;
}

HWND CreateTestSplitList(HWND host, int height) {
    // The class must be registered before a window of it can be created. Either failure gives
    // null, which the caller has to check.
    if (!RegisterListControls(GetModuleHandleA(nullptr))) return nullptr;
    // host must be a real window because the list is a child. LBS_EXTENDEDSEL lets tests select
    // ranges of entries with LB_SELITEMRANGE.
    return CreateWindowA(MYSPLITLIST_CLASS, "",
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_SORT | LBS_EXTENDEDSEL |
                             LBS_OWNERDRAWFIXED,
                         0, 0, 380, height, host, nullptr, GetModuleHandleA(nullptr), nullptr);
}
