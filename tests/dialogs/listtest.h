// Helpers of the list and reply tests: replies built parameter by parameter (well formed or
// broken on purpose), a small set of columns of every field class, and a dialog record with
// one side and a message-only window that receives what the lists post.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listarea.h"
#include "location.h"
#include "pcfdlg.h"
#include "pcftables.h"

// A reply message: a command-format response header and its parameters.
class ReplyBuilder {
  public:
    explicit ReplyBuilder(int32_t command = 13);
    ReplyBuilder& Int(int32_t id, int32_t value);
    ReplyBuilder& String(int32_t id, const std::string& text, int32_t padTo = 0);
    ReplyBuilder& IntList(int32_t id, const std::vector<int32_t>& values);
    ReplyBuilder& StringList(int32_t id, const std::vector<std::string>& items, int32_t width);
    ReplyBuilder& Bytes(int32_t id, const std::vector<uint8_t>& bytes); // type 9
    ReplyBuilder& OwnBytes(int32_t id, const std::string& bytes);       // type 1001
    ReplyBuilder& Raw(const std::vector<uint8_t>& structure);           // any structure
    ReplyBuilder& EndObject();                                          // the separator
    // The message: control 1 when last; the header's count as built unless given.
    std::vector<uint8_t> Message(bool last = true, int32_t reason = 0,
                                 int32_t countOverride = -1) const;
    int32_t count() const { return count_; }

  private:
    int32_t command_;
    int32_t count_ = 0;
    std::vector<uint8_t> parms_;
};

// Columns of every field class: a name (5), an integer (1), an enumeration (2), a text (4), a
// string list (7), a byte string shown in hexadecimal (8), a byte string shown as text (9),
// an integer list (22), and one column the platform does not have (valid mask bit 0x40000000).
struct TestColumns {
    enum : int32_t {
        NAME = 2016,
        DEPTH = 3,
        TYPE = 20,
        DESC = 2013,
        NAMES = 2020,
        ID = 7001,
        TEXT = 7002,
        LIST = 7003,
        MISSING = 7004
    };
    AttributeDef name, depth, type, desc, names, id, text, list, missing;
    ValueEntry typeValues[4];
    ValueEntry listValues[3];
    std::vector<ListColumn> columns;
    TestColumns();
    int Index(int32_t id) const;
};

// A dialog record of a list template whose side A has the columns, and a message-only window
// that keeps what is posted to it until the test takes it.
struct TestListDialog {
    DialogTemplate templ{};
    ListLayout layout{};
    DialogWords dialog{};
    Location location{};
    HWND window = nullptr;
    explicit TestListDialog(std::vector<ListColumn>& columns);
    ~TestListDialog();
    TestListDialog(const TestListDialog&) = delete;
    TestListDialog& operator=(const TestListDialog&) = delete;
    // The area the last UM_PCF_UPDATE_LIST posted (the test owns it), or null.
    ListArea* TakePostedArea();
    // Stores the messages as one list request (its last one completes it) and takes the area.
    ListArea* Refresh(const std::vector<std::vector<uint8_t>>& messages);
};

// The text of a text-class field of an entry, or "<none>" when it holds no value.
// A sorted, owner-drawn split list of the list pane, 380 wide, in the host window; null when
// it cannot be made.
HWND CreateTestSplitList(HWND host, int height);

std::string FieldText(ListArea* area, ListEntry* entry, int column);
int32_t FieldInt(ListArea* area, ListEntry* entry, int column);
uint16_t FieldState(ListArea* area, ListEntry* entry, int column);
// Every entry of an area, checked to lie inside its used part.
std::vector<ListEntry*> Entries(ListArea* area);
