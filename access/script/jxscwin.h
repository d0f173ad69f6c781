// The script-command window: the operator types script commands for one location, reads the
// queue manager's answers in a text pane, saves them to output files and runs command files.
// The text handling (splitting, redirection, file commands, blank compression, line breaking,
// searching, histories, the escape command) is pure and declared here beside the window.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cslist.h"

struct Location;
struct DialogWords;
struct DialogAction;
struct PendingRequest;

// The script-command window's Submit action.
void IssueJXSC(DialogWords* dialog, DialogAction* action);

// ---------------------------------------------------------------------------------------------
// Limits and texts

constexpr size_t SCRIPT_COMMAND_TEXT = 400; // read from the command box
constexpr size_t SCRIPT_SEARCH_TEXT = 49;   // characters of a search text
constexpr size_t SCRIPT_FILE_NAME = 127;    // an input or output file name of a file command
constexpr size_t SCRIPT_ASSEMBLY = 50000;   // a command assembled from continued lines
constexpr int SCRIPT_HISTORY_ENTRIES = 20;
constexpr const char* SCRIPT_FILE_FORM =
    "File command should be 'file(infile)' or 'file(infile,outfile)'";

// Flags of a command entry.
enum ScriptEntryFlags : uint32_t {
    SCE_REPLIED = 0x1,
    SCE_ECHOED = 0x2,
    SCE_COMPLETE = 0x4,
    SCE_ECHO_ONLY = 0x8,    // the line of a file command itself, never sent
    SCE_FREE_AT_END = 0x10, // the entry goes once its command completes
    SCE_APPEND = 0x20,      // the output file is opened for appending
};

// ---------------------------------------------------------------------------------------------
// Text handling

// The commands of one submitted text: split at every ';' outside quotes (a quoted ';' belongs
// to a value), each piece as written (an empty piece is kept, so a ';' between two commands
// makes two and a last ';' adds none).
std::vector<std::string> ScriptSplitCommands(const std::string& text);

// One line with its output redirection taken off: the first '>' outside parentheses and quotes
// ends the command (trailing blanks dropped); a second '>' asks for appending; the rest, less
// its leading blanks, names the output file.
struct ScriptRedirection {
    std::string command;
    std::string outputFile; // empty without redirection
    bool redirected = false;
    bool append = false;
};
ScriptRedirection ScriptParseRedirection(const std::string& line);

// A file command "file(in[,out])" with an optional redirection behind the ')'. Returns "" and
// fills the names, or the message that refuses it.
struct ScriptFileCommand {
    std::string inputFile;
    std::string outputFile;
    bool append = false;
};
std::string ScriptParseFileCommand(const std::string& line, ScriptFileCommand* parsed);

// Assembles the commands of a command file from its lines: '*' comments and blank lines are
// skipped, a trailing '+' joins the next line less its leading blanks with one blank between,
// a trailing '-' joins it as it stands.
class ScriptFileAssembler {
  public:
    // Takes one line (without its line end). Returns 1 with *command set when a command is
    // complete, 0 when none is, -1 when the assembled command would be longer than
    // SCRIPT_ASSEMBLY (it is dropped and the assembly starts anew).
    int Take(const std::string& line, std::string* command);
    // Whether text is still assembled at the end of the file.
    bool Unfinished() const { return !assembled_.empty() || continuation_ != 0; }

  private:
    std::string assembled_;
    char continuation_ = 0; // '+', '-' or 0
};

// Where the open-file dialog for a file name holding '?' starts: the text before the '?', less
// its trailing blanks and backslashes, is the proposed file name when it holds a '.' (cut to
// the dialog's SCRIPT_CHOOSER_NAME - 1 characters), else the folder the dialog opens in.
constexpr size_t SCRIPT_CHOOSER_NAME = 128;
struct ScriptChooserStart {
    std::string directory;
    std::string file;
};
ScriptChooserStart ScriptChooseStart(const std::string& name);

// Blank compression of an answer: blanks after '(' and before ')' go; a pair that held only
// blanks keeps one.
void ScriptCompressBlanks(std::string* text);

// Breaks an answer into pane lines of about width characters: NUL, newline and carriage return
// end a line; a blank outside parentheses is a break point; a line that has reached the width
// ends at its last break point.
std::vector<std::string> ScriptBreakLines(const std::string& text, int width);

// A search of the pane's lines for text (case counts), from the line after the last found one
// when that one is in view (from the top line otherwise), wrapping to the top. Returns the hit
// or -1; *wrapped tells that it came from the wrap.
int ScriptSearchLines(const std::vector<std::string>& lines, const std::string& text, int found,
                      int top, int visible, bool* wrapped);

// Adds a text to a history: an equal entry moves to the end, the oldest beyond 20 goes.
void ScriptHistoryAdd(CSList* history, const char* text);

// The escape command of a location without the script option (a CSGetMem block the caller
// owns; *length its size), and the answer text of an escape reply ("" when it carries none).
void* ScriptBuildEscape(const std::string& text, int32_t* length);
std::string ScriptEscapeText(const void* reply, int32_t length);

// ---------------------------------------------------------------------------------------------
// The window (GUI thread)

// Opens the script-command window of the location, or brings its open one forward: an object
// dialog of the "JXSC" template without an object record and with a command line. Returns its
// dialog record (commandWindow is the command box, dataWindow the text pane), or null.
DialogWords* ScriptWindowOpen(Location* location);

// The callback of every reply to a window command; runs on the reply reader under lock 5 and
// only posts the answer to the window, which does the rest on the GUI thread.
void ScriptWindowReply(PendingRequest* request, int32_t command, const void* reply, int32_t length,
                       int error, const char* text);

// The window's messages and child windows (the object dialog's command line, data pane and
// status line; Submit is the template's action 1).
constexpr UINT UM_SCRIPT_REPLY = WM_APP + 0x51; // lParam a CSGetMem ScriptReplyPost
constexpr int SCRIPT_ID_COMBO = 26;
constexpr int SCRIPT_ID_PANE = 31;
constexpr int SCRIPT_ID_STATUS = 17;
constexpr int SCRIPT_ID_SUBMIT = 1;
