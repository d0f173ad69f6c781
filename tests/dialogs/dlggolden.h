// The golden commands: records of the kinds and actions a dialog issues, each with the exact
// message it must build. The build tests compare the bytes; the stand-in tests send the same
// commands, in this order, to a queue manager that must carry every one of them out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dlgtest.h"

// The expected bytes of a command message, written parameter by parameter.
class DlgGolden {
  public:
    explicit DlgGolden(int32_t command);
    DlgGolden& Int(int32_t id, int32_t value);
    DlgGolden& Str(int32_t id, const std::string& text);
    DlgGolden& IntList(int32_t id, const std::vector<int32_t>& values);
    DlgGolden& Bytes(int32_t id, const std::string& bytes);
    // A string list: every item padded with blanks to the longest.
    DlgGolden& StrList(int32_t id, const std::vector<std::string>& items);
    std::vector<uint8_t> Done() const;

  private:
    void Words(const std::vector<int32_t>& words);
    void Pad(const std::string& text, int32_t room);
    std::vector<uint8_t> bytes_;
    int32_t count_ = 0;
};

// The bytes of a message as hexadecimal words, for comparing in test output.
std::string DlgHex(const std::vector<uint8_t>& bytes);

struct DlgGoldenCase {
    const char* name;
    const char* templ;
    uint16_t actionId;
    std::function<void(DlgRecord*)> fill; // fills the record (made generic for lists)
    std::vector<ListColumn> columns;      // the list's columns; empty for none
    DlgGolden golden;
};

// The cases, in the order a queue manager can carry them out.
std::vector<DlgGoldenCase> DlgGoldenCases();
// Builds a case's command for the stand-in's own queue managers.
DlgMessage DlgBuildGolden(const DlgGoldenCase& c);
