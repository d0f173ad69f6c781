// The script engine: one line of script command text turned into a command of the command set,
// run by the command server, and its replies written back as the text pieces of a mainframe
// queue manager's answer. Both the mainframe server and the escape command use it.
#pragma once

#include <string>
#include <vector>

#include "jxadm.h"

// A script command read into a command message.
struct JXAdmScript {
    std::string verb;          // DISPLAY, DEFINE ... (abbreviations expanded)
    std::string objectKeyword; // QLOCAL, CHANNEL ... (abbreviations expanded)
    std::string objectText;    // the object as typed: KEYWORD(value)
    JXWPcfMessage msg;         // the command with its parameters
    int scope = 0;             // CMDSCOPE(*) was given
};

// Reads one script command. 0, or a non-zero code with a text for the operator.
int JXAdmParseScript(const std::string& text, JXAdmScript* out, std::string* error);

// How the answer is written.
struct JXAdmScriptStyle {
    std::string qmName; // the "from" queue manager, at most 4 characters are shown
    int scopeCount = 0; // >0: answer as if sent to that many queue managers (CMDSCOPE(*))
};

// The longest script command a mainframe queue manager takes, in characters.
constexpr size_t JXADM_SCRIPT_LIMIT = 32762;

// Runs one script command and writes its answer as pieces (without separators). Returns the
// reason of the first failure, or 0.
JXLONG JXAdmRunScript(JXAdmServer& server, const std::string& text, const JXAdmOrigin& origin,
                      const JXAdmScriptStyle& style, std::vector<std::string>* pieces);

// The detail piece of one object of a kind (VKRM4nnI ...).
std::string JXAdmScriptDetail(int kind, const JXWPcfMessage& reply, const std::string& qm);
