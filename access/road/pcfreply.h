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

// Builds the command line of a command template (size bytes, always terminated) so that the
// started program's runtime, splitting it as CommandLineToArgvW does, gives back each value a
// template substitutes whole: the template's own text stands as written; a value outside the
// template's quotes gets quotes of its own; in a value a quote is escaped, and backslashes
// that come before a quote (the value's, the template's own before a value, or the value's
// last before the quote that ends it) are doubled.
enum CommandValueResult : int { COMMAND_VALUE_OK, COMMAND_VALUE_REFUSED, COMMAND_TOO_LONG };
class CommandLineBuilder {
  public:
    CommandLineBuilder(char* out, size_t size);
    // One character of the template's own text.
    void Text(char c);
    // A value as one argument, or part of the template's argument it stands in. Refused: a
    // control character (it would end the line), or a quote when the program is the command
    // interpreter (which reads quotes by rules of its own).
    CommandValueResult Value(const char* value);
    // Ends the line: COMMAND_TOO_LONG when it did not fit (the line is then not to be run).
    CommandValueResult Finish();

  private:
    void Put(char c, size_t count = 1);
    void Backslashes(size_t literal, size_t own);
    bool RunsInterpreter() const;
    char* out_;
    size_t size_;
    size_t used_ = 0;
    size_t literal_ = 0;  // backslashes not yet written that stand for themselves
    size_t own_ = 0;      // the template's backslashes after them, not yet written
    bool quoted_ = false; // inside the template's quotes
    bool overflow_ = false;
};

// Fills a script-command combo box with the program-wide or the location's history.
void FillCommandHistory(HWND comboBox, Location* location);
