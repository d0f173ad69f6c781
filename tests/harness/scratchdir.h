// The scratch directories of the Windows tests: one per name and test process under the
// temporary directory.
#pragma once

#include <string>

// The directory "tarvo_<name>_<process id>" under the temporary directory, ending with a
// backslash. No other running process has it; what an ended process of the same id left there
// (Wine gives the ids of ended processes to new ones soon) is removed the first time this
// process asks for the name, and from then on the directory keeps what the process writes.
// The test thread's own.
std::string TestScratchDir(const std::string& name);
