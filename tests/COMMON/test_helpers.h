// Small helpers shared by the common-services tests.
#pragma once

#include <string>

// The content of a file ("" when it cannot be read).
std::string ReadWholeFile(const char* path);
// A directory of this process under the temporary directory, ending in a backslash: empty
// when the process first asks for the tag (TestScratchDir).
std::string MakeTempDir(const char* tag);
