// What the tools share: the administration request to a running queue manager (with the
// admin token of its data directory) and the names of reason codes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jxconst.h"
#include "jxwdir.h"

// Reads a file whole, or its first chunks once limit bytes are in; false when it cannot be
// opened.
bool JXTReadFile(const std::string& path, std::string* out, size_t limit = SIZE_MAX);
// Finds a queue manager's directory entry; false when it is not listed.
bool JXTFindQm(const std::string& dataDir, const std::string& qm, JXWDirEntry* entry);
// Sends ADMIN cmd with args. Returns the completion code (JXCC_FAILED with reason
// JXRC_Q_MGR_NOT_AVAILABLE when the queue manager does not run or cannot be reached).
JXLONG JXTAdmin(const std::string& dataDir, const std::string& qm, const std::string& cmd,
                const std::vector<std::string>& args, std::string* text, JXLONG* reason);
// "JXRC_..." for a reason code, or its number.
std::string JXTReasonName(JXLONG reason);
// A path inside the data directory, with the separator of this platform.
std::string JXTJoin(const std::string& dir, const std::string& name);
