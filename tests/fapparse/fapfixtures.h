// Message fixtures for the formatter tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A message descriptor of the version, its integers in the byte order of encoding (2: least
// significant byte first), with the given encoding field, CCSID and format.
std::vector<uint8_t> FapDescriptor(int version, int encoding, int32_t encodingField = 546,
                                   int32_t ccsid = 437, const char* format = "        ");
