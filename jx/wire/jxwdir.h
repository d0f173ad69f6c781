// The directory file "<datadir>/jxqm.dir", in which every running queue manager lists where it
// listens: one line each, tab-separated "QMNAME host port pid platform cmdlevel flags".
#pragma once

#include <string>
#include <vector>

constexpr const char* JXW_DIR_FILE = "jxqm.dir";
constexpr int JXW_DEFAULT_PORT = 17400;

struct JXWDirEntry {
    std::string qmName;
    std::string host;
    int port = 0;
    int pid = 0;
    int platform = 0;
    int cmdLevel = 0;
    std::string flags; // 'D' default queue manager, 'X' accepts server-binding connects

    bool IsDefault() const { return flags.find('D') != std::string::npos; }
    bool AcceptsServerBinding() const { return flags.find('X') != std::string::npos; }
};

// Parses the file's text; malformed lines are skipped.
std::vector<JXWDirEntry> JXWParseDirectory(const std::string& text);
// Reads and parses the file at path (at most about 1 MB of it); none when it cannot be read.
std::vector<JXWDirEntry> JXWReadDirectory(const std::string& path);
std::string JXWFormatDirectory(const std::vector<JXWDirEntry>& entries);

// The characters of the middleware's names: A-Z a-z 0-9 . _ / %.
bool JXWNameChar(char c);
// True when name is 1 to maxLength name characters.
bool JXWValidName(const std::string& name, size_t maxLength);
// Queue manager names: 1 to 48 name characters.
constexpr size_t JXW_QM_NAME_MAX = 48;
bool JXWValidQmName(const std::string& name);
// A name as one word of a text file: every byte that is not a name character, and '%', as %XX
// (a name of name characters alone is written as it is).
std::string JXWEscapeName(const std::string& name);
// The name again; a '%' not followed by two hex digits is itself.
std::string JXWUnescapeName(const std::string& word);
// A name as a directory or file name: '/' becomes "%2F" and '%' "%25".
std::string JXWDiskName(const std::string& name);
// "host(port)" or "host" (default port); false when malformed.
bool JXWParseConnName(const std::string& text, std::string* host, int* port);
