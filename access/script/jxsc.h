// Script commands of mainframe queue managers: a command message built from the dialog tables
// turned into one line of script text, and the text pieces of the queue manager's answer
// turned back into reply records with the conversion state of their request.
#pragma once

#include <cstdint>
#include <cstdio>

struct DialogTemplate;
struct ScriptReplyState;

// The longest script command a mainframe queue manager's command input takes, in bytes.
constexpr int32_t SCRIPT_COMMAND_LIMIT = 32762;

// Results of PCFBuildScriptCommand besides 0.
constexpr int SCRIPT_RC_FAILED = 1;      // no storage, no action row, an unhandled parameter
constexpr int SCRIPT_RC_TOO_LONG = 2627; // longer than SCRIPT_COMMAND_LIMIT

// A reply piece longer than this is refused as a reply record holds it (the record grows).
constexpr int32_t SCRIPT_RECORD_SIZE = 30000;

// Turns a command message into script text: 0 with *message and *length describing the text
// (a CSGetMem block without terminator; the command message freed), else SCRIPT_RC_FAILED or
// SCRIPT_RC_TOO_LONG with both left as they were. dialogTempl names the attribute-selector
// list of the dialog that built the command.
int PCFBuildScriptCommand(ScriptReplyState* state, const uint32_t mask[2],
                          DialogTemplate* dialogTempl, void** message, int32_t* length);

// The status text of a failed conversion.
inline const char* ScriptConversionText(int rc, char* buffer, int size) {
    if (rc == SCRIPT_RC_TOO_LONG)
        std::snprintf(buffer, static_cast<size_t>(size),
                      "PCF Conversion failed: the command is longer than the %ld characters a "
                      "script command may have",
                      static_cast<long>(SCRIPT_COMMAND_LIMIT));
    else
        std::snprintf(buffer, static_cast<size_t>(size), "PCF Conversion failed");
    return buffer;
}

// Converts one script reply piece with the state of its request (never a reference taken from
// the message). *replaced is 1 when *data and *length now describe a reply record (a CSGetMem
// block the caller frees). The piece's buffer has room for a NUL behind it. 0, or 1 when
// storage ran out.
int ParseScriptReply(ScriptReplyState* state, const uint32_t mask[2], char** data, int32_t* length,
                     int* replaced);

// Adds a message text to the state's held texts.
void ScriptReplyAddText(ScriptReplyState* state, const char* text, int32_t length);

// Builds a reply record (a CSGetMem block) from the keyword groups of a detail message's text;
// 0, or 1 when storage ran out.
int ScriptReplyToPCF(const uint32_t mask[2], ScriptReplyState* state, const char* text,
                     int32_t length, void** record, int32_t* recordLength);

// Takes the next keyword and value from a reply text: the keyword (at most keywordRoom - 1
// characters; a longer word is cut and matches no keyword) and the value (at most valueRoom - 1
// characters). Both empty at the end of the text. *listAhead is set when the value is a list
// to be read at the cursor (the cursor then stands on its '(').
void ScriptReplyNextPair(char* value, int32_t valueRoom, char* keyword, int32_t keywordRoom,
                         const uint32_t mask[2], const char** cursor, const char* end,
                         bool* listAhead);

// Seconds a converted command may wait for the next piece of its answer before it is ended.
constexpr int32_t SCRIPT_REPLY_TIMEOUT = 60;
// The text a command so ended reports.
constexpr const char* SCRIPT_TIMEOUT_TEXT =
    "No end of the reply from the queue manager within %ld seconds";
