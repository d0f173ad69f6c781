// Code-to-name lookups: the short texts of reason codes and parameter ids and the symbolic names
// of attribute values, from read-only tables built into the program. Safe on every thread;
// nothing is allocated.
#pragma once

#include <cstdint>

#include "cslookup.h" // LookupRow

// The tables, each ended by a row with a null name; the counts leave that row out.
// Reason, command-format reason and feedback codes, then the system's own reasons.
extern const LookupRow* const LookupReasons;
// Feedback codes, after a first row 0 without name or text.
extern const LookupRow* const LookupFeedback;
// The middleware's parameter ids, then the system's own.
extern const LookupRow* const LookupParameters;
// The middleware's command codes.
extern const LookupRow* const LookupCommands;
// The system's own request commands 1001 to 1027.
extern const LookupRow* const LookupOwnCommands;
// Value names without short texts: put application types, queue types, reason qualifiers,
// channel types, and the channel error ids from 0x9001 (named in words).
extern const LookupRow* const LookupApplTypes;
extern const LookupRow* const LookupQueueTypes;
extern const LookupRow* const LookupReasonQualifiers;
extern const LookupRow* const LookupChannelTypes;
extern const LookupRow* const LookupChannelErrors;

extern const int LookupReasonCount;
extern const int LookupFeedbackCount;
extern const int LookupParameterCount;
extern const int LookupCommandCount;
extern const int LookupOwnCommandCount;
extern const int LookupApplTypeCount;
extern const int LookupQueueTypeCount;
extern const int LookupReasonQualifierCount;
extern const int LookupChannelTypeCount;
extern const int LookupChannelErrorCount;

// The short text of a reason or feedback code: the first row with the code in the reason
// table, else in the feedback table; "" when neither has it or the row has no text. Never null.
const char* GetReasonText(int32_t code);

// The short text of the first row with the parameter id and a text; "" when there is none.
// Never null.
const char* GetParameterText(int32_t parameterId);

// The symbolic name of the first row with the value, searching up to the first row without a
// name; null when the value comes before it in no row.
const char* FindValueName(const LookupRow* table, int32_t value);

// The symbolic name of a value of the parameter, from the parameter's value table (application
// types for 1 and 1010, queue types for 20, channel error ids or reason names for 1013, reason
// qualifiers for 1020, command codes for 1021, reason names for 1072 and 1254, channel types for
// 1511); null when the parameter has no value table or the value is not in it.
const char* GetValueName(int32_t parameterId, int32_t value);

// The symbolic name of a command code. A command of the system's own protocol (a request or
// reply passed between copies of the program) is named by the system's own name where it has
// one, since those codes collide with the middleware's internal ones; otherwise, and for the
// middleware's commands, by the middleware's name. Null when neither table has the code.
const char* GetCommandName(int32_t command, int ownProtocol);

// Gives the message formatter (fapparse.h) these tables and value names and the hex-text
// helpers. The shell calls it at start; a test or tool that formats messages calls it first.
void LookupInstallFapHooks();
