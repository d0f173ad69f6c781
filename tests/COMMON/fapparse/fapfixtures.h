// Message fixtures for the formatter tests, built with the middleware's published structures.
#pragma once

#include "jxpcf.h"

#include <cstdint>
#include <string>
#include <vector>

// A message descriptor of the version with the given encoding field, CCSID and format; its
// integers in the byte order of byteOrder (2: least significant byte first).
std::vector<uint8_t> FapDescriptor(int version, int byteOrder, JXLONG encoding = JXENC_NATIVE,
                                   JXLONG ccsid = 437, const char* format = JXFMT_NONE);

// The bytes of a structure.
template <class S> std::vector<uint8_t> FapBytesOf(const S& s) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
    return std::vector<uint8_t>(p, p + sizeof s);
}

// Appends bytes to a message.
void FapAppend(std::vector<uint8_t>& message, const std::vector<uint8_t>& more);
void FapAppend(std::vector<uint8_t>& message, const std::string& text);

// Copies text into a fixed field, blank-padded.
void FapSetChars(char* field, size_t size, const char* text);

// The fixture messages: a descriptor's format names what its body holds.
std::vector<uint8_t> FapCommandMessage();      // every parameter type (format "JXADMIN ")
std::vector<uint8_t> FapReplyMessage();        // a reply to an inquiry
std::vector<uint8_t> FapEventMessage();        // a queue manager event (format "JXEVENT ")
std::vector<uint8_t> FapDeadLetterMessage();   // a dead-letter header, then text
std::vector<uint8_t> FapTransmissionMessage(); // a transmission header, its descriptor, a command
std::vector<uint8_t> FapPropertiesMessage();   // a properties header with two folders, then text

// A command-format message: its header and parameters in the byte order of the machine.
class FapPcf {
  public:
    FapPcf(JXLONG type, JXLONG command);
    FapPcf& Result(JXLONG compCode, JXLONG reason, JXLONG control = JXCFC_LAST);
    FapPcf& Int(JXLONG id, JXLONG value);
    FapPcf& String(JXLONG id, const std::string& text, JXLONG ccsid = 0);
    FapPcf& IntList(JXLONG id, const std::vector<JXLONG>& values);
    FapPcf& StringList(JXLONG id, const std::vector<std::string>& texts, int length);
    FapPcf& ByteString(JXLONG id, const std::vector<uint8_t>& bytes);
    FapPcf& IntFilter(JXLONG id, JXLONG op, JXLONG value);
    FapPcf& StringFilter(JXLONG id, JXLONG op, const std::string& text);
    FapPcf& Group(JXLONG id, JXLONG count);
    FapPcf& Int64(JXLONG id, int64_t value);
    FapPcf& Int64List(JXLONG id, const std::vector<int64_t>& values);
    // The header (with the number of parameters added) and the parameters.
    std::vector<uint8_t> Message() const;

  private:
    // Appends a parameter (its StrucLength set, padded to a multiple of 4).
    void Add(void* fixed, size_t size, const void* more, size_t moreSize);
    template <class S, class V> FapPcf& List(S p, JXLONG id, const std::vector<V>& values) {
        p.Parameter = id;
        p.Count = (JXLONG)values.size();
        Add(&p, sizeof p, values.data(), sizeof(V) * values.size());
        return *this;
    }
    JXCFH header_;
    std::vector<uint8_t> parameters_;
};
