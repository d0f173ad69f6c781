// Small helpers shared by the text and lookup tests.
#pragma once

#include <string>

#include "scratchdir.h"

// A path for a test file of the given name in the text tests' scratch directory, which no other
// running process shares and which is empty when the process first asks for it.
inline std::string TempFilePath(const char* name) {
    return TestScratchDir("text") + name;
}
