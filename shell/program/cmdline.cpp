// The command line, scanned twice with one scanner: pass 0 in WinMain before any file is read,
// pass 1 once the configuration and the profile are loaded, when it adds the location that
// the options describe.
#include "cmdline.h"

#include <cstdio>
#include <cstdlib>
#include "csmem.h"
#include <cstring>

#include "cfgfile.h"
#include "cstrace.h"
#include "pcfdlg.h"
#include "pcfrec.h"
#include "pcftables.h"
#include "shell.h"
#include "shellres.h"

// Turns the argument vector into program switches and, on request, one extra location.
// CmdLineSetArguments stores the vector, GetOption hands out one letter at a time from the shared
// Scan state, and ParseCommandLine loops over the letters, setting switches directly and gathering
// location options in a template. Both passes read the same words, so each rewinds the scanner
// first, and only pass 1 gives the template to AddLocation. An invalid line ends in the usage box
// and a queued quit. SplitConfigPath stands apart: it uses no scanner state and derives a
// directory and a file path from one text.
int32_t SwitchDebugMenus = 0;
int32_t SwitchMonitorMenus = 0;
int32_t SwitchExtensions = 0;
int32_t SwitchTrace = 0;
int32_t SwitchNoAutoStart = 0;
int32_t SwitchExport = 0;
char SwitchExportFile[MAX_PATH];
const char* SwitchScriptCommand = nullptr;
char SwitchDialogName[100];
Location* CmdLineLocation = nullptr;

namespace {

// A colon after a letter means that the option takes an argument: in "ac:d" the c does, a and d do
// not. A new option needs its entry here as well as a case in ParseCommandLine.
constexpr const char* OptionLetters = "ac:dDe:f:g:h:klL:m:M:np:q:rsStTv:x:X:";

// The scanner. GUI thread.
struct CmdxScanner {
    int argc;
    char** argv;
    int index;         // the next argument
    const char* group; // the letters still to scan in the current argument, or null
} Scan;

INT_PTR CALLBACK UsageDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    return IconBoxMessage(window, message, wParam);
}

} // namespace

void ShowUsageDialog() {
    // UsageDlgProc ends the box with 0, so -1 can only mean that it could not be shown.
    if (DialogBoxParamA(GetModuleHandleA(nullptr), "DLG_USAGE", nullptr, UsageDlgProc, 0) == -1)
        ShowLastError("DialogBox failed");
}

namespace {

void CmdxRealMessage(const char* text) {
    MessageBoxA(nullptr, text, "Parameter error", MB_OK | MB_ICONWARNING);
}

void CmdxCopy(char* target, size_t room, const char* text) {
    snprintf(target, room, "%s", text ? text : "");
}

// The -c channel as a client connection definition of the new location.
void CmdxClientChannel(Location* location, const char* channel, const char* host) {
    location->clientChannel = NewClientChannel(channel, host);
}

} // namespace

void (*CmdLineUsage)() = ShowUsageDialog;
void (*CmdLineMessage)(const char* text) = CmdxRealMessage;

// Keeps the pointer, not a copy: the vector must outlive both passes and the use of
// SwitchScriptCommand, which points into it. Scanning starts at 1 because argv[0] is the program
// name.
void CmdLineSetArguments(int argc, char** argv) {
    Scan.argc = argc;
    Scan.argv = argv;
    Scan.index = 1;
    Scan.group = nullptr;
}

// Letters can share a word and a value can be glued on: -dn gives d, then n, while -mQM1, -m:QM1
// and -m QM1 all give m with QM1. The index moves on only when a word is used up.
int GetOption(const char** argument) {
    *argument = nullptr;
    if (!Scan.group || !*Scan.group) {
        Scan.group = nullptr;
        if (Scan.index >= Scan.argc) return -1;
        const char* word = Scan.argv[Scan.index];
        // A word without a leading - or /, or one of these alone, ends the scan with the index
        // still on it, which is how ParseCommandLine notices it.
        if ((word[0] != '-' && word[0] != '/') || word[1] == 0) return -1;
        Scan.group = word + 1;
    }
    char letter = *Scan.group++;
    // The colon is only a marker in OptionLetters; without this test strchr would find it and
    // accept it as an option.
    const char* at = letter == ':' ? nullptr : strchr(OptionLetters, letter);
    bool lastOfWord = *Scan.group == 0;
    if (!at) {
        if (lastOfWord) {
            Scan.index++;
            Scan.group = nullptr;
        }
        return '?';
    }
    if (at[1] != ':') {
        if (lastOfWord) {
            Scan.index++;
            Scan.group = nullptr;
        }
        return letter;
    }
    const char* value;
    if (!lastOfWord) {
        value = Scan.group;
        Scan.index++;
    } else {
        if (Scan.index + 1 >= Scan.argc) {
            Scan.index++;
            Scan.group = nullptr;
            return '?';
        }
        // The next word is the value even if it starts with a dash: -m -n names a queue manager
        // "-n".
        value = Scan.argv[Scan.index + 1];
        Scan.index += 2;
    }
    Scan.group = nullptr;
    if (*value == ':') value++;
    *argument = value;
    return letter;
}

int ParseCommandLine(int pass, char* configDir, size_t configDirSize) {
    if (CSTraceOn) CSTraceEntry("ParseCommandLine");
    Scan.index = 1;
    Scan.group = nullptr;
    static Location tmpl;
    // The template is static, so pass 1 would otherwise start with what pass 0 left in it.
    memset(&tmpl, 0, sizeof(tmpl));
    tmpl.monitorInterval = 60;
    tmpl.options = LO_TEMPORARY;
    CmdxCopy(tmpl.monitorQueue, sizeof(tmpl.monitorQueue), "TARVO");
    CmdxCopy(tmpl.replyQueue, sizeof(tmpl.replyQueue), "SYSTEM.DEFAULT.MODEL.QUEUE");
    CmdxCopy(tmpl.commandQueue, sizeof(tmpl.commandQueue), "SYSTEM.ADMIN.COMMAND.QUEUE");
    CmdxCopy(tmpl.brokerQueue, sizeof(tmpl.brokerQueue), "SYSTEM.BROKER.CONTROL.QUEUE");
    char channel[21] = "";
    char host[100] = "";
    // An option that describes a location sets wanted. A bad one sets invalid and the scan goes
    // on, so the usage box appears once however many errors there are.
    bool wanted = false, invalid = false;
    SwitchDialogName[0] = 0;
    SwitchScriptCommand = nullptr;
    CmdLineLocation = nullptr;
    const char* arg;
    for (int letter; (letter = GetOption(&arg)) != -1;) {
        switch (letter) {
        case 'a':
            tmpl.options |= LO_AUTO_CONNECT;
            wanted = true;
            break;
        case 'c':
            snprintf(channel, sizeof(channel), "%.20s", arg);
            wanted = true;
            break;
        case 'd':
            SwitchDebug = 1;
            SwitchDebugMenus = 1;
            break;
        case 'D':
            SwitchDebugMenus = 1;
            break;
        case 'e':
            // -extensions arrives as the letter e with the value "xtensions"; another value, as in
            // -export, makes the line invalid.
            if (strcmp(arg, "xtensions") == 0)
                SwitchExtensions = 1;
            else
                invalid = true;
            break;
        case 'f':
            if (pass == 0 && configDir) {
                // An equal length is refused too, because the ending null needs a byte: a buffer
                // of 260 takes at most 259 characters.
                if (strlen(arg) >= configDirSize)
                    invalid = true; // a directory that does not fit is refused, never cut
                else
                    CmdxCopy(configDir, configDirSize, arg);
            }
            break;
        case 'g':
            snprintf(tmpl.groupName, sizeof(tmpl.groupName), "%.48s", arg);
            wanted = true;
            break;
        case 'h':
            snprintf(host, sizeof(host), "%.99s", arg);
            wanted = true;
            break;
        case 'k':
            tmpl.options &= ~LO_TEMPORARY;
            wanted = true;
            break;
        case 'l':
            tmpl.options |= LO_CLIENT;
            wanted = true;
            break;
        case 'L': {
            char* end = nullptr;
            long n = strtol(arg, &end, 10);
            // The whole value must be a number that is not negative: 12x, -5 and an empty value
            // are refused, 0 is accepted.
            if (!*arg || *end || n < 0)
                invalid = true;
            else
                MaxCmdLevel = static_cast<int32_t>(n);
            break;
        }
        case 'm':
            // One value fills both names, each cut to its own length, 48 and 49 characters.
            snprintf(tmpl.qmName, sizeof(tmpl.qmName), "%.48s", arg);
            snprintf(tmpl.locationName, sizeof(tmpl.locationName), "%.49s", arg);
            wanted = true;
            break;
        case 'M':
            SwitchScriptCommand = arg;
            break;
        case 'n':
            SwitchNoAutoStart = 1;
            break;
        case 'p':
            snprintf(SwitchDialogName, sizeof(SwitchDialogName), "%.99s", arg);
            break;
        case 'q':
            snprintf(tmpl.monitorQueue, sizeof(tmpl.monitorQueue), "%.48s", arg);
            snprintf(tmpl.replyQueue, sizeof(tmpl.replyQueue), "%.48s", arg);
            wanted = true;
            break;
        case 'r':
            SwitchReadOnly = 1;
            break;
        case 's':
            tmpl.options |= LO_XRS;
            CmdxCopy(tmpl.commandQueue, sizeof(tmpl.commandQueue), "SYSTEM.COMMAND.INPUT");
            wanted = true;
            break;
        case 'S':
            SwitchMonitorMenus = 1;
            break;
        case 't':
            tmpl.options |= LO_SINGLE_THREAD;
            wanted = true;
            break;
        case 'T':
            SwitchTrace = 1;
            break;
        case 'v':
            snprintf(tmpl.viaName, sizeof(tmpl.viaName), "%.48s", arg);
            wanted = true;
            break;
        case 'x':
            if (strchr(arg, 'f')) SwitchFastPath |= 0x1;
            break;
        case 'X':
            SwitchExport = 1;
            CmdxCopy(SwitchExportFile, sizeof(SwitchExportFile), arg);
            break;
        default:
            invalid = true;
            break;
        }
    }
    // The scan also stops at a word that is no option. With "-n foo" argc is 3 and the index stays
    // at 2, so the line is invalid.
    if (Scan.index != Scan.argc) invalid = true;
    if (invalid) {
        CmdLineUsage();
        // Queued after the modal box has closed; a quit message already waiting would end the
        // box's own message loop.
        PostQuitMessage(0);
        if (CSTraceOn) CSTraceExit("ParseCommandLine", 0);
        return 0;
    }
    // A location that lacks a part only brings up a message, the first that applies, and the
    // result is still 1.
    if (pass == 1 && wanted) {
        if (!tmpl.qmName[0])
            CmdLineMessage("To add a location you must enter a Queue Manager name");
        else if (!tmpl.monitorQueue[0])
            CmdLineMessage("To add a location you must enter a Queue name");
        else if (channel[0] && !host[0])
            CmdLineMessage("If you provide a channel name then you must prove a host name");
        else {
            Location* added = AddLocation(&tmpl);
            // AddLocation can give null; then no channel is attached and CmdLineLocation stays
            // null.
            if (added && channel[0]) CmdxClientChannel(added, channel, host);
            CmdLineLocation = added;
        }
    }
    if (CSTraceOn) CSTraceExit("ParseCommandLine", 1);
    return 1;
}

void ShowUsage() {
    CmdLineUsage();
    PostQuitMessage(0);
}

// "C:\cfg" gives "C:\cfg\" and "C:\cfg\TARVO.CFG"; "C:\cfg\my.cfg" gives the same directory and
// keeps the text as the path. Both sizes are checked before anything is written, so a result of 1
// leaves dir and path untouched.
int SplitConfigPath(const char* text, char* dir, size_t dirSize, char* path, size_t pathSize) {
    size_t n = strlen(text);
    const char* last = text;
    for (const char* p = text; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
    size_t lastLength = n - static_cast<size_t>(last - text);
    // The length test keeps text + n - 4 inside the last component, and so inside the text when it
    // is shorter than four characters.
    bool isFile = lastLength >= 4 && _stricmp(text + n - 4, ".CFG") == 0;
    char directory[MAX_PATH + 2];
    if (isFile) {
        size_t dirLength = static_cast<size_t>(last - text);
        if (dirLength + 1 >= sizeof(directory) || n >= pathSize) return 1;
        memcpy(directory, text, dirLength);
        directory[dirLength] = 0;
        // A bare file name such as "my.cfg" has no directory part, so the current directory stands
        // in.
        if (dirLength == 0) snprintf(directory, sizeof(directory), ".\\");
    } else {
        // Leaves room for the backslash that may be added below as well as for the ending null.
        if (n + 1 >= sizeof(directory)) return 1;
        memcpy(directory, text, n + 1);
    }
    size_t dl = strlen(directory);
    if (dl == 0 || (directory[dl - 1] != '\\' && directory[dl - 1] != '/')) {
        directory[dl++] = '\\';
        directory[dl] = 0;
    }
    if (dl >= dirSize) return 1;
    if (isFile) {
        snprintf(path, pathSize, "%s", text);
    } else {
        // For "C:\cfg\" this is 7 + 9 = 16 characters, so path needs at least 17 bytes.
        if (dl + strlen("TARVO.CFG") >= pathSize) return 1;
        snprintf(path, pathSize, "%sTARVO.CFG", directory);
    }
    // Written last, once text is no longer read, so text and dir may be the same buffer.
    snprintf(dir, dirSize, "%s", directory);
    return 0;
}
