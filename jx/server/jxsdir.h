// Registration of a running queue manager in the directory file, under its lock file.
#pragma once

#include <string>

#include "jxwdir.h"

// Adds (or replaces) the entry; entries of processes that have gone are dropped on the way.
// Refuses a second live default queue manager.
int JXSRegisterDirectory(const std::string& dataDir, const JXWDirEntry& entry, std::string* error);
// Removes the entry of this queue manager written by process pid.
void JXSUnregisterDirectory(const std::string& dataDir, const std::string& qmName, int pid);
