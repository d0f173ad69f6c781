// Small helpers shared by the common-services tests.
#pragma once

#include <string>

// The content of a file ("" when it cannot be read).
std::string ReadWholeFile(const char* path);
// A fresh directory under the temporary directory, ending in a backslash.
std::string MakeTempDir(const char* tag);
