// The command format on the bytes of a message: a bounds-checked reader that turns a command
// or reply into its header and parameters, and a writer that builds one. Every length and
// count of the input is checked before it is used; integers are in native (546) order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jxpcf.h"

struct JXWPcfParm {
    JXLONG type = 0; // JXCFT_INTEGER, _STRING, _INTEGER_LIST, _STRING_LIST, _BYTE_STRING
    JXLONG parameter = 0;
    JXLONG ccsid = 0;
    JXLONG value = 0;                 // integers
    std::string text;                 // strings and byte strings
    std::vector<JXLONG> values;       // integer lists
    std::vector<std::string> strings; // string lists
};

struct JXWPcfMessage {
    JXCFH header{};
    std::vector<JXWPcfParm> parms;

    const JXWPcfParm* Find(JXLONG parameter) const;
};

// Parses a whole message. 0, or the reason of the first fault: JXRCCF_CFH_LENGTH_ERROR,
// _CFH_VERSION_ERROR, _CFH_TYPE_ERROR, _CFH_PARM_COUNT_ERROR, _STRUC_TYPE_ERROR,
// _STRUC_LENGTH_ERROR, _STRING_LENGTH_ERROR or _LIST_COUNT_ERROR; faultOffset says where.
JXLONG JXWPcfParse(const void* data, size_t size, JXWPcfMessage* out, size_t* faultOffset);

// Reverses the byte order of every integer of a command-format message in place: the header,
// each structure's fixed part and integer lists. sourceNative says whether the integers are in
// this machine's order now. 0, or the parse reason (the message is then left as it was).
JXLONG JXWPcfSwap(void* data, size_t size, bool sourceNative);

// Builds a message from a header (its ParameterCount is set from the parameters).
class JXWPcfWriter {
  public:
    explicit JXWPcfWriter(const JXCFH& header);
    void AddInt(JXLONG parameter, JXLONG value);
    void AddString(JXLONG parameter, const std::string& text, JXLONG ccsid = 0);
    void AddIntList(JXLONG parameter, const std::vector<JXLONG>& values);
    // Every string padded to the longest (or to width when that is larger).
    void AddStringList(JXLONG parameter, const std::vector<std::string>& strings, size_t width = 0,
                       JXLONG ccsid = 0);
    void AddBytes(JXLONG parameter, const void* data, size_t length);
    const std::vector<uint8_t>& Bytes();

  private:
    uint8_t* Append(size_t length);
    void PutLong(size_t at, JXLONG value);
    std::vector<uint8_t> out_;
    JXLONG count_ = 0;
};
