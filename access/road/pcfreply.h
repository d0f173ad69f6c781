// Reply processing: every reply to a command finds its PendingRequest by the message id and
// time stamp and goes to the dialog (list area or object record) or to the request's
// callback; beside it the refresh-time stamps of a dialog, command templates and the
// script-command history.
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

#include "jxapi.h"

struct Location;
struct DialogWords;

// The status of a list whose answer came back short: the replies read, and the number of the
// last one (or, where the last never came, the highest number read: PCF_CUT_SHORT_TEXT).
constexpr const char* PCF_INCOMPLETE_TEXT = "incomplete: %ld of %ld";
constexpr const char* PCF_CUT_SHORT_TEXT = "incomplete: %ld of more than %ld";

// One reply read on the location's reply queue (or handed over directly by the request
// processor). Runs under lock 5 on the thread that read it. Returns 0.
int ProcessResponse(Location* location, const JXMD* md, const void* reply, int32_t length);

// Ends every converted script command whose answer has brought nothing for
// SCRIPT_REPLY_TIMEOUT seconds before now (LocationClock's time): it is reported as failed
// with SCRIPT_TIMEOUT_TEXT, as if its end message had come. Takes lock 5; called by the
// one-second timer.
void ExpireScriptReplies(int32_t now);

// Fills the dialog's three refresh-time texts from the current time and the profile's
// templates "tf1" to "tf3" (and clears the export word's unconfirmed-change bit). Called off the
// GUI thread for a dialog with a window, the texts are posted to it (UM_PCF_SET_TIMES).
void PCFStampRefreshTimes(DialogWords* dialog);
// The window side of UM_PCF_SET_TIMES: the posted texts become the dialog's and the block is
// freed (a null dialog only frees it).
void PCFPostedRefreshTimes(DialogWords* dialog, LPARAM block);
constexpr size_t REFRESH_TIME_TEXT = 54;

// Expands a time-format template with the 24-character time text ("Www Mmm dd hh:mm:ss yyyy")
// into out (size bytes, always terminated; the expansion is cut to fit).
void FormatTimeText(char* out, size_t size, const char* timeTemplate, const char* timeText);

// Expands an operator's command template (%l location name, %m queue manager, %o object name,
// each substituted value quoted) and starts it. Returns the result of CSRunCommand: 1 when it
// started, else 0 with *result a CSGetMem text giving the reason (the caller frees it).
int FormatObjectTemplate(char** result, DialogWords* dialog, Location* location, int objectFlag,
                         const char* commandTemplate);
constexpr size_t OBJECT_TEMPLATE_TEXT = 500;

// Appends a value a command template substitutes as one argument of the command being built
// (size bytes, *used of them taken): in double quotes, unless the template quotes it already.
// COMMAND_VALUE_REFUSED for a value holding a quote or a control character (it would end the
// quotes or the line), COMMAND_TOO_LONG when it does not fit; nothing is appended then.
enum CommandValueResult : int { COMMAND_VALUE_OK, COMMAND_VALUE_REFUSED, COMMAND_TOO_LONG };
int AppendCommandValue(char* command, size_t size, size_t* used, const char* value,
                       bool quotedByTemplate);

// Fills a script-command combo box with the program-wide or the location's history.
void FillCommandHistory(HWND comboBox, Location* location);
