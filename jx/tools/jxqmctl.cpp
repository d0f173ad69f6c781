// jxqmctl: starts, stops and administers stand-in queue managers, and puts and gets test
// messages. Exit 0 on success, 1 on failure (with the reason), 2 on bad usage.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "jxlapi.h"
#include "jxlcheck.h"
#include "jxlconn.h"
#include "jxsos.h"
#include "jxtadmin.h"
#include "jxtnet.h"
#include "jxwpcf.h"

namespace {

// JXQCUsage prints this through a %s and the help command through fputs, so a percent sign in the
// text comes out as it stands. Nothing ties the list to the commands JXQCRun accepts: a command or
// option added there needs its line here too.
const char* const JXQC_USAGE =
    "usage: jxqmctl [--datadir D] <command> ...   (--datadir may stand anywhere; without it the\n"
    "       data directory is JX_DATA_DIR, else ~/.jxdata)\n"
    "  help                                  this list\n"
    "  start QM PORT PLATFORM LEVEL [jxqmd switches]   (jxqmd alone lists them, among them\n"
    "        --max-connections N --max-per-address N --admin-slots N --admit-within S\n"
    "        --unadmitted-per-address N --unadmitted N --frame-memory MB)\n"
    "  stop QM [--quiesce|--immediate]     kill QM     quiesce QM\n"
    "  put QM Q [--qmgr R] [--text T|--file F] [--count N] [--persistent] [--priority P]\n"
    "           [--msgid HEX] [--correlid HEX] [--format F] [--expiry T] [--type N]\n"
    "           [--replyto Q@QM] [--syncpoint]\n"
    "  get|browse QM Q [--count N] [--wait MS] [--hex]\n"
    "  depth QM Q     wait-depth QM Q N [--timeout S]     waiting QM Q\n"
    "  cmdserver QM normal|silent|slow MS|refuse REASON|off|start\n"
    "  auth QM on|off [--reason 2035|2217]   adduser QM USER [--groups G]   deluser QM USER\n"
    "  participant QM NAME available|unavailable|remove   (a resource manager of the units of\n"
    "        work; while one is unavailable every connect is answered with a warning)\n"
    "  drop-connections QM [--user U]     dump QM\n"
    "  net up|down|status FILE.jxnet\n"
    "  run QM FILE.jxs     define QM 'SCRIPT COMMAND'\n"
    "  inject-event QM REASON [--queue Q|--object NAME] [--to Q] [--param ID=i:N|s:TEXT|b:HEX]\n"
    "               [--no-defaults]\n"
    "  put-raw QM Q [--qmgr R] [--md FILE] --data FILE\n"
    "  chstatus QM CHANNEL STATUS [--conname C] [--instances N] [--saved]\n"
    "  peer-responder QM [--queue Q] [--count N|--forever] [--timeout S]\n"
    "  broker QM register-subscriber|register-publisher|deregister-subscriber|\n"
    "            deregister-publisher TOPIC --queue Q [--stream S] [--name N] [--identity I]\n"
    "            [--userdata D] [--correlid HEX] [--options N]\n";

// A cursor over the words left once main has taken out --datadir. A command first takes its fixed
// words with Next, then loops over its options while More holds. Next past the end gives an empty
// string and does not move, so a missing word and an empty one look alike. JXQCNet fills objects
// of this type itself to call other commands as if they had been typed.
struct JXQCArgs {
    std::vector<std::string> words;
    size_t at = 0;
    bool More() const { return at < words.size(); }
    std::string Next() { return at < words.size() ? words[at++] : std::string(); }
};

// Callers return the result directly, so a bad word ends the command with exit status 2. The
// reason often quotes what the user typed, which is why it is passed as an argument of the format
// and not as the format.
int JXQCUsage(const std::string& why) {
    std::fprintf(stderr, "jxqmctl: %s\n%s", why.c_str(), JXQC_USAGE);
    return 2;
}

// Gives exit status 1 with the reason as a number and a name. Local failures such as pipe or fork
// have no reason code of their own and are reported under JXRC_RESOURCE_PROBLEM.
int JXQCFail(const std::string& what, JXLONG reason) {
    std::fprintf(stderr, "jxqmctl: %s: reason %d %s\n", what.c_str(), int(reason),
                 JXTReasonName(reason).c_str());
    return 1;
}

// Where a queue manager was looked for, for a message that it was not found or not reached.
std::string JXQCWhere(const std::string& dataDir, const std::string& qm) {
    std::string file = JXTJoin(dataDir, JXW_DIR_FILE);
    JXWDirEntry e;
    // Three cases are told apart in this order: not listed, listed with an ended process, and
    // listed with a live one. The entry counts as filled only after a successful find, so its pid,
    // host and port are used below this block and not in it.
    if (!JXTFindQm(dataDir, qm, &e)) {
        // A directory file can exist without entries, so an empty list alone does not show that
        // the data directory is unused. The extra hint appears only when there are no entries and
        // no file either.
        bool listed = !JXWReadDirectory(file).empty() || JXSFileExists(file);
        return "queue manager " + qm + " is not listed in " + file +
               (listed ? "" : " (no queue manager runs with this data directory)") +
               "; give the data directory with --datadir or JX_DATA_DIR";
    }
    if (!JXSProcessAlive(e.pid))
        return "queue manager " + qm + " is listed in " + file + " but its process " +
               std::to_string(e.pid) + " has ended";
    // Reached by elimination: nothing is tried here, the caller has already had a call fail.
    return "queue manager " + qm + " is listed in " + file + " at " + e.host + " port " +
           std::to_string(e.port) + " but does not answer";
}

// A failure of a call on a queue manager: where it was looked for when it was not reached.
int JXQCFailOn(const std::string& dataDir, const std::string& qm, const std::string& what,
               JXLONG reason) {
    // Only for these two reasons does the place that was searched explain anything. Another reason
    // is passed on without it, as the queue manager's address has no bearing on it.
    if (reason != JXRC_Q_MGR_NOT_AVAILABLE && reason != JXRC_Q_MGR_NAME_ERROR)
        return JXQCFail(what, reason);
    return JXQCFail(what + " (" + JXQCWhere(dataDir, qm) + ")", reason);
}

// Text as the terminal should get it: control characters other than line ends as \xNN.
std::string JXQCPrintable(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would compare as negative and so count as below
        // 0x20. The cast prevents that, and UTF-8 text passes unchanged. A tab becomes \x09 and an
        // escape character \x1B, so an answer cannot steer the terminal.
        unsigned char b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n') || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// Accepts a decimal number that fills the whole text: "12x" leaves end at the x and is refused.
// Leading blanks and a sign are taken, as strtol does. On failure the target keeps its old value,
// so a caller's default survives.
bool JXQCInt(const std::string& text, long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol tells of overflow through errno and does not clear it on success, so an old ERANGE
    // would make a good number fail.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE) return false;
    *value = v;
    return true;
}

// The value that must follow an option; false (with why) when there is none.
bool JXQCValue(JXQCArgs& a, const std::string& option, const char* what, std::string* value,
               std::string* why) {
    // The next word is taken whatever it looks like: "--text --count" makes "--count" the text. An
    // empty word counts as a value too, since the test is whether a word is left and not what it
    // holds.
    if (!a.More()) {
        *why = option + " needs " + what;
        return false;
    }
    *value = a.Next();
    return true;
}

// A whole number from low to high after an option; false with why it is not one.
bool JXQCNumber(JXQCArgs& a, const std::string& option, long low, long high, long* value,
                std::string* why) {
    // Built before anything is read because both failures use it: the missing value and the value
    // out of range. For instance "--count 0" on put gives "--count takes a whole number from 1 to
    // 999999999, not '0'". Both bounds are allowed values, and the target is written only on
    // success.
    std::string range =
        "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    std::string text;
    if (!JXQCValue(a, option, range.c_str(), &text, why)) return false;
    long v = 0;
    if (!JXQCInt(text, &v) || v < low || v > high) {
        *why = option + " takes " + range + ", not '" + text + "'";
        return false;
    }
    *value = v;
    return true;
}

// Also serves for surplus words after a complete command, so the quoted word need not begin with
// dashes.
int JXQCUnknownOption(const std::string& cmd, const std::string& option) {
    return JXQCUsage(cmd + ": unknown option '" + option + "'");
}

// Fills a field of n bytes from at most 2n hex digits, from the left, with zero bytes after them:
// for n = 24, "414D51" gives 41 4D 51 and then 21 zero bytes. The length is checked before the
// copy so that the bytes fit the field, and a refused text leaves the field as it was.
bool JXQCHex(const std::string& text, uint8_t* out, size_t n) {
    std::string bytes;
    if (text.size() > 2 * n || !JXWUnhex(text, &bytes)) return false;
    std::memset(out, 0, n);
    std::memcpy(out, bytes.data(), bytes.size());
    return true;
}

// Closes every descriptor from first up (in the child of a fork, before exec).
void JXQCCloseFrom(int first) {
#ifdef SYS_close_range
    // One call closes the whole range. If the kernel refuses it, the loop below does the same work
    // one descriptor at a time.
    if (syscall(SYS_close_range, first, ~0U, 0) == 0) return;
#endif
    // The limit can be unknown (-1) or very large, and then 65536 bounds the loop. Closing a
    // number that is not open merely fails, and the result is ignored.
    long max = sysconf(_SC_OPEN_MAX);
    for (long fd = first; fd < (max > 0 && max < 65536 ? max : 65536); ++fd)
        close(int(fd));
}

// The link names the running program itself, whatever the current directory or argv[0] says.
// readlink does not end its result with a zero byte, so one byte of the buffer is kept back for
// it. If the link cannot be read, the current directory stands in.
std::string JXQCSelfDir() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    std::string p = path;
    return p.substr(0, p.find_last_of('/'));
}

// JXQMD from the environment wins and is not checked here, so a wrong path shows up only when
// execv fails in the child. After that comes a jxqmd beside this program, then one in the
// neighbouring server directory, and the bare name as the last resort.
std::string JXQCFindJxqmd() {
    if (const char* env = std::getenv("JXQMD")) return env;
    std::string dir = JXQCSelfDir();
    for (const std::string& candidate : {dir + "/jxqmd", dir + "/../server/jxqmd"})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return "jxqmd";
}

bool JXQCAlive(int pid) {
    return JXSProcessAlive(pid);
}

// Polls twenty times a second, so 30 seconds are at most 600 rounds of 50 ms, with one more look
// after the last sleep. Polling is needed because the queue manager is as a rule a child of an
// earlier jxqmctl, and waitpid works only on one's own children.
bool JXQCWaitGone(int pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        if (!JXQCAlive(pid)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !JXQCAlive(pid);
}

// The queue manager being started and not ready yet: interrupted meanwhile, jxqmctl takes it
// down with it rather than leave one behind that nobody knows of.
volatile pid_t gJXQCStarting = 0;

// A signal handler may make few calls; kill and _exit are among them, while exit or printf are
// not. The test for a positive pid matters, since kill with 0 would signal the whole process
// group. The status follows the shell's habit: SIGINT, number 2, gives 130.
void JXQCInterrupted(int sig) {
    if (gJXQCStarting > 0) kill(gJXQCStarting, SIGTERM);
    _exit(128 + sig);
}

// Forks, turns the child into jxqmd, and reads its output through a pipe until the line that says
// it is ready. The server then runs on while this function returns 0. If the output ends without
// that line, the server's words are shown and the result is 1.
int JXQCStart(const std::string& dataDir, JXQCArgs& a) {
    std::vector<std::string> argv = {JXQCFindJxqmd()};
    std::string qm = a.Next(), port = a.Next(), platform = a.Next(), level = a.Next();
    // Testing the last word is enough: when an earlier one is missing, the later ones are empty as
    // well.
    if (level.empty()) return JXQCUsage("start needs QM PORT PLATFORM LEVEL");
    // jxqmd wants the data directory third, between port and platform: "start QM1 5000 1 900" runs
    // jxqmd with QM1, 5000, the directory, 1 and 900. Further words follow as they are, and jxqmd
    // judges them.
    argv.insert(argv.end(), {qm, port, dataDir, platform, level});
    while (a.More())
        argv.push_back(a.Next());
    int out[2];
    if (pipe(out) != 0) return JXQCFail("pipe", JXRC_RESOURCE_PROBLEM);
    pid_t child = fork();
    if (child < 0) return JXQCFail("fork", JXRC_RESOURCE_PROBLEM);
    if (child == 0) {
        // The server keeps no descriptor of its caller: its input is /dev/null, its output and
        // errors go to this pipe until it is ready, and nothing else is inherited.
        setsid();
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // Must come after the dup2 calls. It drops the numbered copies of both pipe ends and of
        // /dev/null, while the pipe's write end lives on as descriptors 1 and 2. The parent's read
        // therefore ends when the server does.
        JXQCCloseFrom(3);
        // execv wants writable char pointers with a null one at the end. They point into the
        // strings of argv, which must not be changed from here on.
        std::vector<char*> cargv;
        for (std::string& s : argv)
            cargv.push_back(s.data());
        cargv.push_back(nullptr);
        execv(cargv[0], cargv.data());
        // Reached only when execv failed. Standard error is the pipe by now, so this message
        // arrives in the parent's text and is printed there. _exit is used because exit would
        // flush the stdio buffers copied from the parent, and their contents could appear twice.
        std::fprintf(stderr, "jxqmctl: cannot run %s: %s\n", cargv[0], std::strerror(errno));
        _exit(127);
    }
    // Stored before the handlers are installed, so a handler that runs finds the pid to signal.
    gJXQCStarting = child;
    struct sigaction interrupted {};
    interrupted.sa_handler = JXQCInterrupted;
    struct sigaction previous[3];
    const int signals[3] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i)
        sigaction(signals[i], &interrupted, &previous[i]);
    // Run on both ways out. The pid is cleared before the old handlers return, so a signal in
    // between no longer takes down a server that is ready, nor hits a pid that has been waited
    // for. Putting the handlers back also matters to "net up", which comes through here once per
    // queue manager.
    auto ready = [&] {
        gJXQCStarting = 0;
        for (int i = 0; i < 3; ++i)
            sigaction(signals[i], &previous[i], nullptr);
    };
    // As long as this process held the write end too, read would not report the end of the output
    // after the child had gone.
    close(out[1]);
    std::string seen;
    char buffer[256];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, size_t(n));
        // A read can return any piece of the output, so the search covers everything gathered so
        // far: "JXQMD REA" may come first and "DY" with the next read. The line end is required as
        // well, so that the ready line is printed whole. Whatever the server said before the
        // marker is dropped on success.
        size_t at = seen.find("JXQMD READY");
        if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
            ready();
            std::fputs(seen.substr(at).c_str(), stdout);
            close(out[0]);
            return 0;
        }
    }
    ready();
    close(out[0]);
    int status = 0;
    // Collects the ended child so that it does not stay behind as a zombie. The handlers are
    // already back to what they were by this point.
    waitpid(child, &status, 0);
    std::fprintf(stderr, "%s", seen.c_str());
    std::fprintf(stderr, "jxqmctl: queue manager %s did not start\n", qm.c_str());
    return 1;
}

// Sends one administrative command to a running queue manager and turns the outcome into an exit
// status. An answer to a failed command goes into the error message. Callers that print a line of
// their own, such as JXQCStop, pass false for print and the answer to a successful command is
// dropped.
int JXQCAdminCommand(const std::string& dataDir, const std::string& qm, const std::string& cmd,
                     const std::vector<std::string>& args, bool print) {
    std::string text;
    JXLONG reason = 0;
    if (JXTAdmin(dataDir, qm, cmd, args, &text, &reason) == JXCC_FAILED)
        return JXQCFailOn(dataDir, qm, cmd + " " + qm + (text.empty() ? "" : ": " + text), reason);
    text = JXQCPrintable(text);
    // A line end is added only where the answer lacks one, so that the shell prompt starts on a
    // fresh line.
    if (print && !text.empty()) std::printf("%s%s", text.c_str(), text.back() == '\n' ? "" : "\n");
    return 0;
}

// The hard way sends SIGKILL to the listed process without speaking to the queue manager. The
// other way asks it to stop through JXQCAdminCommand. Both then wait for the process to end, so
// success means that it is gone and not merely that it was asked.
int JXQCStop(const std::string& dataDir, JXQCArgs& a, bool hard) {
    const char* cmd = hard ? "kill" : "stop";
    std::string qm = a.Next();
    if (qm.empty()) return JXQCUsage(std::string(cmd) + " needs a queue manager");
    std::string mode = a.Next();
    // "kill" has no modes, so with it any further word is refused.
    if (!mode.empty() && (hard || (mode != "--quiesce" && mode != "--immediate")))
        return JXQCUnknownOption(cmd, mode);
    if (a.More()) return JXQCUnknownOption(cmd, a.Next());
    // The pid is taken before the stop is asked for, so the wait at the end does not depend on
    // what the directory lists by then.
    JXWDirEntry entry;
    if (!JXTFindQm(dataDir, qm, &entry) || !JXQCAlive(entry.pid))
        return JXQCFail(qm + " is not running (" + JXQCWhere(dataDir, qm) + ")",
                        JXRC_Q_MGR_NOT_AVAILABLE);
    if (hard) {
        kill(entry.pid, SIGKILL);
    } else {
        // No mode and --immediate both send an empty argument; only --quiesce sends a word.
        int rc =
            JXQCAdminCommand(dataDir, qm, "stop", {mode == "--quiesce" ? "quiesce" : ""}, false);
        if (rc) return rc;
    }
    if (!JXQCWaitGone(entry.pid, 30)) return JXQCFail(qm + " did not end", JXRC_RESOURCE_PROBLEM);
    std::printf("%s %s\n", qm.c_str(), hard ? "killed" : "stopped");
    return 0;
}

// A connection and an open queue for the message commands.
struct JXQCQueue {
    // Both handles start as unusable, which marks them as not obtained, and the destructor gives
    // back only what was obtained. Use it as a local variable: a copy would hold the same handles
    // and close them a second time.
    JXHCONN hconn = JXHC_UNUSABLE_HCONN;
    JXHOBJ hobj = JXHO_UNUSABLE_HOBJ;
    ~JXQCQueue() {
        JXLONG cc, rc;
        // The close comes first because it needs the connection. The codes are ignored, as a
        // destructor has nobody to report them to.
        if (hobj != JXHO_UNUSABLE_HOBJ) JXLClose(JXL_SERVER, hconn, &hobj, JXCO_NONE, &cc, &rc);
        if (hconn != JXHC_UNUSABLE_HCONN) JXLDisc(JXL_SERVER, &hconn, &cc, &rc);
    }
    // Returns 0 or the reason of the step that failed. Only JXCC_FAILED counts as failure: a
    // connect answered with a warning, as the usage text describes for an unavailable participant,
    // goes on. If the open fails after the connect, the handle stays set and the destructor
    // disconnects. Call it once per object, since a second call would overwrite the handles.
    JXLONG Open(const std::string& qm, const std::string& queue, const std::string& qmgr,
                JXLONG options) {
        JXLONG cc, rc;
        // Room for 48 characters and the terminating zero; snprintf cuts a longer name.
        char name[49] = {0};
        std::snprintf(name, sizeof name, "%s", qm.c_str());
        JXLConn(JXL_SERVER, name, &hconn, &cc, &rc);
        if (cc == JXCC_FAILED) return rc;
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, sizeof od.ObjectName, queue);
        JXWPad(od.ObjectQMgrName, sizeof od.ObjectQMgrName, qmgr);
        JXLOpen(JXL_SERVER, hconn, &od, options, &hobj, &cc, &rc);
        return cc == JXCC_FAILED ? rc : 0;
    }
};

// The options build one template descriptor, and then a single connection puts all the messages
// from it. The parsing is finished before anything is opened, so a bad option leaves the queue
// untouched.
int JXQCPut(const std::string& dataDir, JXQCArgs& a) {
    std::string qm = a.Next(), queue = a.Next();
    if (queue.empty()) return JXQCUsage("put needs QM Q");
    std::string qmgr, text = "test message", format, replyTo, value, why;
    long count = 1, number = 0;
    bool syncpoint = false;
    JXMD md = JXMD_DEFAULT_V2;
    while (a.More()) {
        std::string o = a.Next();
        // Each branch reports through ok and why, and the test at the end of the loop turns a
        // failure into the usage message.
        bool ok = true;
        if (o == "--qmgr") {
            ok = JXQCValue(a, o, "a queue manager name", &qmgr, &why);
        } else if (o == "--text") {
            ok = JXQCValue(a, o, "a text", &text, &why);
        } else if (o == "--file") {
            // The file is read only if a name followed the option. Its whole content replaces the
            // text, so of several --text and --file options the last one counts.
            if ((ok = JXQCValue(a, o, "a file", &value, &why)) && !JXTReadFile(value, &text)) {
                ok = false;
                why = "--file: cannot read " + value + ": " + std::strerror(errno);
            }
        } else if (o == "--count") {
            ok = JXQCNumber(a, o, 1, 999999999, &count, &why);
        } else if (o == "--persistent") {
            md.Persistence = JXPER_PERSISTENT;
        } else if (o == "--priority") {
            if ((ok = JXQCNumber(a, o, -1, JXPRI_MAX, &number, &why))) md.Priority = JXLONG(number);
        } else if (o == "--msgid" || o == "--correlid") {
            if ((ok = JXQCValue(a, o, "up to 48 hex digits", &value, &why)) &&
                !JXQCHex(value, o == "--msgid" ? md.MsgId : md.CorrelId, 24)) {
                ok = false;
                why =
                    o + " takes up to 48 hex digits (an even number of them), not '" + value + "'";
            }
        } else if (o == "--format") {
            // The length is tested before the padding below, so a long name is refused rather than
            // cut to the eight bytes of the field.
            if ((ok = JXQCValue(a, o, "a format name", &format, &why)) && format.size() > 8) {
                ok = false;
                why = "--format takes a name of at most 8 characters, not '" + format + "'";
            }
            if (ok) JXWPad(md.Format, 8, format);
        } else if (o == "--expiry") {
            if ((ok = JXQCNumber(a, o, -1, 999999999, &number, &why))) md.Expiry = JXLONG(number);
        } else if (o == "--type") {
            if ((ok = JXQCNumber(a, o, 1, 999999999, &number, &why))) md.MsgType = JXLONG(number);
        } else if (o == "--replyto") {
            if ((ok = JXQCValue(a, o, "Q@QM", &replyTo, &why))) {
                // "Q1@QM2" gives queue Q1 and queue manager QM2. Without an @ the position is
                // npos, the first substr takes the whole text as the queue, and the queue manager
                // is left empty.
                size_t at = replyTo.find('@');
                JXWPad(md.ReplyToQ, 48, replyTo.substr(0, at));
                JXWPad(md.ReplyToQMgr, 48, at == std::string::npos ? "" : replyTo.substr(at + 1));
            }
        } else if (o == "--syncpoint") {
            syncpoint = true;
        } else {
            return JXQCUnknownOption("put", o);
        }
        if (!ok) return JXQCUsage("put: " + why);
    }
    JXQCQueue q;
    if (JXLONG rc = q.Open(qm, queue, qmgr, JXOO_OUTPUT))
        return JXQCFailOn(dataDir, qm, "open " + queue, rc);
    auto plural = [](long n) { return std::to_string(n) + (n == 1 ? " message" : " messages"); };
    for (long i = 0; i < count; ++i) {
        // The put writes into the descriptor it is given, such as the message id that JXQCPutRaw
        // prints afterwards. A fresh copy of the template keeps what one message received from
        // reaching the next.
        JXMD each = md;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = syncpoint ? JXPMO_SYNCPOINT : JXPMO_NO_SYNCPOINT;
        JXLONG cc, rc;
        JXLPut(JXL_SERVER, q.hconn, q.hobj, &each, &pmo, JXLONG(text.size()), text.data(), &cc,
               &rc);
        // With --count 5 and a failure at i = 2, the message says "2 of 5 messages went in before
        // this one". Under syncpoint it says that none of them did.
        if (cc == JXCC_FAILED) {
            // Under syncpoint the disconnect backs out what went in; else it stays.
            std::string done =
                syncpoint
                    ? "none of the " + plural(count) + " went in (the unit of work is backed out)"
                    : std::to_string(i) + " of " + plural(count) + " went in before this one";
            return JXQCFail("put to " + queue + ": " + done, rc);
        }
    }
    // The whole batch is one unit of work, committed once after the last put. Success may be
    // printed only after this, since a failed commit means that no message went in.
    if (syncpoint) {
        JXLONG cc, rc;
        JXLCmit(JXL_SERVER, q.hconn, &cc, &rc);
        if (cc == JXCC_FAILED)
            return JXQCFail("commit of " + plural(count) + " to " + queue + ": none went in", rc);
    }
    std::printf("%s put to %s\n", plural(count).c_str(), queue.c_str());
    return 0;
}

void JXQCPrintMessage(const JXMD& md, const std::vector<char>& data, JXLONG length, bool hex) {
    // The date, time and format fields are fixed in width and need not end in a zero byte, so the
    // precision in %.8s is what stops printf. The other names go through JXWText with their field
    // width for the same reason.
    std::printf("msgid=%s correlid=%s format='%.8s' type=%s persistence=%s priority=%d "
                "expiry=%d backout=%d replyto=%s@%s user='%s' appl='%s' put=%.8s %.8s length=%d\n",
                JXWHex(md.MsgId, 24).c_str(), JXWHex(md.CorrelId, 24).c_str(), md.Format,
                JXWConstName(JXFAM_MT, md.MsgType).c_str(),
                JXWConstName(JXFAM_PER, md.Persistence).c_str(), int(md.Priority), int(md.Expiry),
                int(md.BackoutCount), JXWText(md.ReplyToQ, 48).c_str(),
                JXWText(md.ReplyToQMgr, 48).c_str(), JXWText(md.UserIdentifier, 12).c_str(),
                JXWText(md.PutApplName, 28).c_str(), md.PutDate, md.PutTime, int(length));
    // The length is that of the whole message and can exceed the buffer, because the get accepts
    // truncated messages. With the 4194304 byte buffer of JXQCGet, a message of 5000000 bytes
    // prints length=5000000 and at most the first 4194304 bytes.
    size_t n = size_t(length) < data.size() ? size_t(length) : data.size();
    if (hex)
        std::printf("%s\n", JXWHex(data.data(), n).c_str());
    else
        std::printf("%.*s\n", int(n), data.data());
}

// Serves both get and browse. They differ in the option the queue is opened with and in the browse
// options on each call; the rest is shared.
int JXQCGet(const std::string& dataDir, JXQCArgs& a, bool browse) {
    const char* cmd = browse ? "browse" : "get";
    std::string qm = a.Next(), queue = a.Next(), why;
    if (queue.empty()) return JXQCUsage(std::string(cmd) + " needs QM Q");
    long count = 1, wait = 0;
    bool hex = false;
    while (a.More()) {
        std::string o = a.Next();
        bool ok = true;
        if (o == "--count")
            ok = JXQCNumber(a, o, 1, 999999999, &count, &why);
        else if (o == "--wait")
            ok = JXQCNumber(a, o, 0, 999999999, &wait, &why);
        else if (o == "--hex")
            hex = true;
        else
            return JXQCUnknownOption(cmd, o);
        if (!ok) return JXQCUsage(std::string(cmd) + ": " + why);
    }
    JXQCQueue q;
    if (JXLONG rc = q.Open(qm, queue, "", browse ? JXOO_BROWSE : JXOO_INPUT_SHARED))
        return JXQCFailOn(dataDir, qm, "open " + queue, rc);
    long got = 0;
    // 4u << 20 is 4194304 bytes, allocated once and used again for each message.
    std::vector<char> data(4u << 20);
    for (; got < count; ++got) {
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        // The first browse starts at the head of the queue and the later ones move on from there;
        // got tells them apart. The wait holds for each message anew, so with --count 3 --wait
        // 1000 the command can wait up to three times a second.
        gmo.Options = JXGMO_NO_SYNCPOINT | JXGMO_ACCEPT_TRUNCATED_MSG |
                      (browse ? (got == 0 ? JXGMO_BROWSE_FIRST : JXGMO_BROWSE_NEXT) : 0) |
                      (wait ? JXGMO_WAIT : 0);
        gmo.WaitInterval = JXLONG(wait);
        JXLONG length = 0, cc, rc;
        JXLGet(JXL_SERVER, q.hconn, q.hobj, &md, &gmo, JXLONG(data.size()), data.data(), &length,
               &cc, &rc);
        if (cc == JXCC_FAILED) {
            // Running out after at least one message is a normal end: --count 10 on a queue of
            // three prints three and exits with 0. A queue that is empty from the start gives the
            // reason and exit status 1.
            if (rc == JXRC_NO_MSG_AVAILABLE && got > 0) break;
            return JXQCFail((browse ? "browse " : "get from ") + queue, rc);
        }
        JXQCPrintMessage(md, data, length, hex);
    }
    return 0;
}

// Without the wait it prints the depth once. With it, it polls until the depth is the wanted one
// and exits with 0, or exits with 1 once the time is up. The last depth is printed either way, so
// a script can show how far it got.
int JXQCDepth(const std::string& dataDir, JXQCArgs& a, bool waitFor) {
    const char* cmd = waitFor ? "wait-depth" : "depth";
    std::string qm = a.Next(), queue = a.Next(), why;
    if (queue.empty()) return JXQCUsage(std::string(cmd) + " needs QM Q");
    long wanted = -1, timeout = 30;
    if (waitFor) {
        std::string n = a.Next();
        // The depth is a fixed word and not the value of an option, so it is checked here and not
        // by JXQCNumber.
        if (!JXQCInt(n, &wanted) || wanted < 0)
            return JXQCUsage("wait-depth needs the depth to wait for (a whole number), not '" + n +
                             "'");
        while (a.More()) {
            std::string o = a.Next();
            if (o != "--timeout") return JXQCUnknownOption(cmd, o);
            if (!JXQCNumber(a, o, 0, 86400, &timeout, &why)) return JXQCUsage("wait-depth: " + why);
        }
    }
    if (!waitFor && a.More()) return JXQCUnknownOption(cmd, a.Next());
    JXQCQueue q;
    if (JXLONG rc = q.Open(qm, queue, "", JXOO_INQUIRE))
        return JXQCFailOn(dataDir, qm, "open " + queue, rc);
    // The time starts after the queue is open, so a slow connect does not shorten it. The depth is
    // tested before the deadline, so --timeout 0 still looks once.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    for (;;) {
        JXLONG selector = JXIA_CURRENT_Q_DEPTH, depth = 0, cc, rc;
        JXLInq(JXL_SERVER, q.hconn, q.hobj, 1, &selector, 1, &depth, 0, nullptr, &cc, &rc);
        if (cc == JXCC_FAILED) return JXQCFail("inquire " + queue, rc);
        // The wait ends on exactly the wanted depth and not on that or more, so it serves a queue
        // being drained as well as one being filled.
        if (!waitFor || depth == wanted) {
            std::printf("%d\n", int(depth));
            return 0;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            std::printf("%d\n", int(depth));
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Script commands through the queue manager's script engine; the answer pieces are printed.
int JXQCScript(const std::string& dataDir, const std::string& qm,
               const std::vector<std::string>& lines) {
    // A file of nothing but comments yields no lines, which is a success without any contact with
    // the queue manager.
    if (lines.empty()) return 0;
    std::string text;
    JXLONG reason = 0;
    JXLONG cc = JXTAdmin(dataDir, qm, "script", lines, &text, &reason);
    // Printed before the code is looked at, so the answers are shown even when the script fails.
    if (!text.empty()) std::printf("%s%s", text.c_str(), text.back() == '\n' ? "" : "\n");
    if (cc == JXCC_FAILED) return JXQCFail("script on " + qm, reason);
    return 0;
}

// The script commands of a file: one a line, '*' lines are comments, a line ending in '+' or
// '-' goes on (as in a network description).
int JXQCRunFile(const std::string& dataDir, const std::string& qm, const std::string& path) {
    std::string text, error;
    if (!JXTReadFile(path, &text)) return JXQCUsage("cannot read " + path);
    JXTNet net;
    // The file has no section header, so one is put in front of it and the network parser does the
    // work of joining lines and dropping comments. Platform and level are there to complete the
    // section and are not used afterwards. The commands are then those of the first section.
    if (!JXTParseNet("[" + qm + "]\nplatform=1\nlevel=1\n" + text, &net, &error))
        return JXQCUsage(path + ": " + error);
    return JXQCScript(dataDir, qm, net.qms[0].commands);
}

int JXQCPutRaw(const std::string& dataDir, JXQCArgs& a) {
    std::string qm = a.Next(), queue = a.Next(), qmgr, mdFile, dataFile, why;
    if (queue.empty()) return JXQCUsage("put-raw needs QM Q");
    while (a.More()) {
        std::string o = a.Next();
        bool ok = true;
        if (o == "--qmgr")
            ok = JXQCValue(a, o, "a queue manager name", &qmgr, &why);
        else if (o == "--md")
            ok = JXQCValue(a, o, "a file", &mdFile, &why);
        else if (o == "--data")
            ok = JXQCValue(a, o, "a file", &dataFile, &why);
        else
            return JXQCUnknownOption("put-raw", o);
        if (!ok) return JXQCUsage("put-raw: " + why);
    }
    std::string mdBytes, data;
    // --data is required. The read fills data as a side effect of the test, and is skipped when no
    // file was named.
    if (dataFile.empty() || !JXTReadFile(dataFile, &data))
        return JXQCUsage("put-raw needs --data FILE");
    JXMD md = JXMD_DEFAULT_V2;
    if (!mdFile.empty()) {
        // The descriptor exactly as given: its context is kept, its other fields are checked
        // as any application's are.
        if (!JXTReadFile(mdFile, &mdBytes) ||
            (mdBytes.size() != JXMD_LENGTH_1 && mdBytes.size() != sizeof md))
            return JXQCUsage("--md takes a file of " + std::to_string(JXMD_LENGTH_1) + " or " +
                             std::to_string(sizeof md) + " bytes");
        // A file of the shorter length overwrites only the front part, and the rest of md keeps
        // its defaults. The bytes are copied unconverted, so the file must hold the structure as
        // this machine lays it out.
        std::memcpy(&md, mdBytes.data(), mdBytes.size());
    }
    JXQCQueue q;
    if (JXLONG rc = q.Open(qm, queue, qmgr, JXOO_OUTPUT | JXOO_SET_ALL_CONTEXT))
        return JXQCFailOn(dataDir, qm, "open " + queue, rc);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT | JXPMO_SET_ALL_CONTEXT;
    JXLONG cc, rc;
    JXLPut(JXL_SERVER, q.hconn, q.hobj, &md, &pmo, JXLONG(data.size()), data.data(), &cc, &rc);
    if (cc == JXCC_FAILED) return JXQCFail("put to " + queue, rc);
    std::printf("%zu bytes put to %s msgid=%s\n", data.size(), queue.c_str(),
                JXWHex(md.MsgId, 24).c_str());
    return 0;
}

// Answers monitor messages as another copy of TARVO would: 'm' comes back as 'r' to the
// sender's reply-to queue; talk is printed; everything else is ignored.
int JXQCPeerResponder(const std::string& dataDir, JXQCArgs& a) {
    std::string qm = a.Next(), queue = "TARVO", why;
    if (qm.empty()) return JXQCUsage("peer-responder needs QM");
    // A count of -1 stands for --forever, and the deadline is then not looked at. A timeout of 0
    // switches it off as well. Without options the command answers one message and gives up after
    // 60 seconds.
    long count = 1, timeout = 60;
    while (a.More()) {
        std::string o = a.Next();
        bool ok = true;
        if (o == "--queue")
            ok = JXQCValue(a, o, "a queue name", &queue, &why);
        else if (o == "--count")
            ok = JXQCNumber(a, o, 1, 999999999, &count, &why);
        else if (o == "--forever")
            count = -1;
        else if (o == "--timeout")
            ok = JXQCNumber(a, o, 0, 86400, &timeout, &why);
        else
            return JXQCUnknownOption("peer-responder", o);
        if (!ok) return JXQCUsage("peer-responder: " + why);
    }
    JXQCQueue q;
    if (JXLONG rc = q.Open(qm, queue, "", JXOO_INPUT_SHARED))
        return JXQCFailOn(dataDir, qm, "open " + queue, rc);
    std::printf("answering on %s at %s\n", queue.c_str(), qm.c_str());
    // Output to a pipe or file is buffered, so without the flush a script waiting for this line
    // would not see it while the loop runs. The flushes further down have the same reason.
    std::fflush(stdout);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    std::vector<char> data(65536);
    long answered = 0;
    while (count < 0 || answered < count) {
        // The deadline covers all the answers together, not each one. It is tested before every
        // get, and a get waits at most 500 ms, so the command overruns by about half a second at
        // the most.
        if (timeout && count >= 0 && std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "jxqmctl: %ld of %ld monitor messages answered in time\n",
                         answered, count);
            return 1;
        }
        JXMD md = JXMD_DEFAULT_V2;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_NO_SYNCPOINT | JXGMO_WAIT | JXGMO_ACCEPT_TRUNCATED_MSG;
        gmo.WaitInterval = 500;
        JXLONG length = 0, cc, rc;
        JXLGet(JXL_SERVER, q.hconn, q.hobj, &md, &gmo, JXLONG(data.size()), data.data(), &length,
               &cc, &rc);
        if (cc == JXCC_FAILED) {
            // An empty queue is the normal case here, and going round again is what brings the
            // deadline test back.
            if (rc == JXRC_NO_MSG_AVAILABLE) continue;
            return JXQCFail("get from " + queue, rc);
        }
        std::string from = JXWText(md.ReplyToQ, 48) + "@" + JXWText(md.ReplyToQMgr, 48);
        // Only messages with a blank format are considered. The length test must come before
        // data[0] is looked at below, as an empty message would leave the previous one's bytes
        // there. Messages passed over have already been taken from the queue and do not count as
        // answered.
        if (JXWText(md.Format, 8) != "" || length < 1) continue;
        size_t n = size_t(length) < data.size() ? size_t(length) : data.size();
        if (data[0] == '"') {
            // The first byte is the quote that marks talk, so the text starts one byte later and
            // is n - 1 bytes long.
            std::printf("talk from %s: %.*s\n", from.c_str(), int(n - 1), data.data() + 1);
            std::fflush(stdout);
            continue;
        }
        // The answer copies 11 bytes, so a shorter message cannot be answered.
        if (data[0] != 'm' || length < 11) continue;
        JXOD od = JXOD_DEFAULT;
        // Both fields are 48 bytes wide and already padded, so they are copied whole. The trimmed
        // form in from is for display only.
        std::memcpy(od.ObjectName, md.ReplyToQ, 48);
        std::memcpy(od.ObjectQMgrName, md.ReplyToQMgr, 48);
        JXMD answer = JXMD_DEFAULT_V2;
        answer.Version = 1;
        answer.MsgType = JXMT_DATAGRAM;
        answer.Persistence = JXPER_NOT_PERSISTENT;
        answer.Expiry = JXEI_UNLIMITED;
        JXWPad(answer.ReplyToQ, 48, queue);
        JXWPad(answer.ReplyToQMgr, 48, qm);
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = JXPMO_NO_SYNCPOINT;
        char reply[11];
        // The answer is the request's first 11 bytes with only the first one changed: the letter m
        // and ten bytes come back as the letter r and the same ten.
        std::memcpy(reply, data.data(), 11);
        reply[0] = 'r';
        // JXLPut1 opens, puts and closes in one call, which suits a target that can differ with
        // each message.
        JXLPut1(JXL_SERVER, q.hconn, &od, &answer, &pmo, 11, reply, &cc, &rc);
        if (cc == JXCC_FAILED) return JXQCFail("answer to " + from, rc);
        ++answered;
        std::printf("answered %s\n", from.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// The channels of a queue manager's dump: "channel NAME sender|receiver|record|saved status S"
// (S a status name such as RUNNING).
struct JXQCChannelState {
    std::string name, kind, status;
};

std::vector<JXQCChannelState> JXQCChannelStates(const std::string& dump) {
    std::vector<JXQCChannelState> out;
    for (const std::string& line : JXWSplit(dump, '\n')) {
        std::vector<std::string> w = JXWSplit(line, ' ');
        // "channel TO.QM2 sender status RUNNING" gives the name TO.QM2, the kind sender and the
        // status RUNNING. The word count is tested first because w[4] is read, and lines of
        // another shape are skipped.
        if (w.size() >= 5 && w[0] == "channel" && w[3] == "status")
            out.push_back({w[1], w[2], w[4]});
    }
    return out;
}

// The channel a START CHANNEL(NAME) line names, or empty.
std::string JXQCStartedChannel(const std::string& command) {
    size_t open = command.find('('), close = command.find(')');
    // The order test protects the subtraction below, which is unsigned and would wrap to a huge
    // length. START CHANNEL('To.QM2') gives To.QM2, and an empty pair of brackets gives an empty
    // name, for which JXQCNet does not wait.
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string name = command.substr(open + 1, close - open - 1);
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'')
        name = name.substr(1, name.size() - 2);
    return name;
}

// Declared ahead because JXQCNet registers subscribers and publishers through it.
int JXQCBroker(const std::string& dataDir, JXQCArgs& a);

// Brings up, takes down or shows the queue managers of a network description. "up" works in an
// order where each step needs the earlier ones: servers, definitions and users, broker
// registrations, channel statuses, channel starts, clusters. A failure on the way returns at once
// and leaves running what was started so far.
int JXQCNet(const std::string& dataDir, JXQCArgs& a) {
    std::string action = a.Next(), path = a.Next(), text, error;
    if (action != "up" && action != "down" && action != "status")
        return JXQCUsage("net takes up, down or status, not '" + action + "'");
    if (path.empty()) return JXQCUsage("net " + action + " needs a network description");
    if (a.More()) return JXQCUnknownOption("net " + action, a.Next());
    if (!JXTReadFile(path, &text))
        return JXQCUsage("cannot read " + path + ": " + std::strerror(errno));
    JXTNet net;
    if (!JXTParseNet(text, &net, &error)) return JXQCUsage(path + ": " + error);
    // Being listed is not enough, since an entry can outlive its process.
    auto running = [&](const std::string& qm, JXWDirEntry* e) {
        return JXTFindQm(dataDir, qm, e) && JXQCAlive(e->pid);
    };
    if (action == "status") {
        int down = 0;
        for (const JXTNetQm& qm : net.qms) {
            JXWDirEntry e;
            if (!running(qm.name, &e)) {
                std::printf("%s not running\n", qm.name.c_str());
                ++down;
                continue;
            }
            std::printf("%s running port %d platform %d level %d\n", qm.name.c_str(), e.port,
                        e.platform, e.cmdLevel);
            std::string dump;
            JXLONG reason = 0;
            // The outcome is not looked at: if no dump comes back, the queue manager is shown
            // without channel lines.
            JXTAdmin(dataDir, qm.name, "dump", {}, &dump, &reason);
            for (const JXQCChannelState& c : JXQCChannelStates(dump))
                std::printf("  channel %s %s status %s\n", c.name.c_str(), c.kind.c_str(),
                            c.status.c_str());
        }
        return down ? 1 : 0;
    }
    if (action == "down") {
        int failed = 0;
        // Goes through the description backwards, so the queue managers stop in the reverse of the
        // order in which "up" starts them. A failed stop is remembered, and the others are still
        // stopped.
        for (auto it = net.qms.rbegin(); it != net.qms.rend(); ++it) {
            JXWDirEntry e;
            if (!running(it->name, &e)) {
                std::printf("%s not running\n", it->name.c_str());
                continue;
            }
            JXQCArgs stop;
            stop.words = {it->name, "--immediate"};
            failed |= JXQCStop(dataDir, stop, false);
        }
        return failed ? 1 : 0;
    }
    if (action != "up") return JXQCUsage("net up|down|status FILE");
    // Every queue manager first, so that the definitions can name each other's ports.
    std::vector<const JXTNetQm*> started;
    for (const JXTNetQm& qm : net.qms) {
        JXWDirEntry e;
        // One that runs already is left out of started, so its definitions, users and broker
        // registrations are not applied again. The statuses, the channel starts and the cluster
        // passes below still cover it.
        if (running(qm.name, &e)) {
            std::printf("%s already running\n", qm.name.c_str());
            continue;
        }
        JXQCArgs start;
        start.words = {qm.name, std::to_string(qm.port), std::to_string(qm.platform),
                       std::to_string(qm.level)};
        if (qm.isDefault) start.words.push_back("--default");
        start.words.insert(start.words.end(), qm.switches.begin(), qm.switches.end());
        if (int rc = JXQCStart(dataDir, start)) return rc;
        started.push_back(&qm);
    }
    std::string host = "localhost";
    // Looks the port up when a command is about to be sent, which is after the whole network has
    // been started. -1 stands for a queue manager that is not listed.
    auto portOf = [&](const std::string& qm) {
        JXWDirEntry e;
        return JXTFindQm(dataDir, qm, &e) ? e.port : -1;
    };
    // One command at a time, so that a failure shows the answer to that command alone.
    // A channel that runs already (a kept data directory restarts its channels) is started.
    auto apply = [&](const std::string& qm, const std::string& line, JXLONG accepted = 0) {
        std::string done, out;
        JXLONG reason = 0;
        if (!JXTNetSubstitute(line, host, portOf, &done, &error))
            return JXQCUsage(path + ": " + error);
        // With accepted at 0 every failure counts. The channel starts pass JXRCCF_CHANNEL_ACTIVE,
        // so a channel that is already active is no error. The message shows the command after
        // substitution, as it was really sent.
        if (JXTAdmin(dataDir, qm, "script", {done}, &out, &reason) == JXCC_FAILED &&
            (accepted == 0 || reason != accepted)) {
            std::fputs(out.c_str(), stdout);
            return JXQCFail(qm + ": " + done, reason);
        }
        return 0;
    };
    for (const JXTNetQm* qm : started) {
        for (const std::string& line : qm->commands)
            if (int rc = apply(qm->name, line)) return rc;
        for (const std::string& user : qm->users) {
            // A demonstration user: its password is JX_NEW_PASSWORD, or else its name.
            std::vector<std::string> words = JXWSplit(user, ':');
            const char* env = std::getenv("JX_NEW_PASSWORD");
            std::vector<std::string> args = {words[0], env ? env : words[0]};
            // The arguments are in the order the adduser branch of JXQCRun builds: user, password,
            // groups. "app1:G1,,G2" gives app1, the password, G1 and G2, with the empty piece
            // dropped.
            if (words.size() > 1)
                for (const std::string& g : JXWSplit(words[1], ','))
                    if (!g.empty()) args.push_back(g);
            if (int rc = JXQCAdminCommand(dataDir, qm->name, "adduser", args, false)) return rc;
        }
        std::printf("%s: %zu definitions\n", qm->name.c_str(), qm->commands.size());
    }
    // The broker's registrations of each queue manager started now (they live as long as it
    // runs), once its definitions have made their queues.
    for (const JXTNetStart& b : net.brokers) {
        bool now = false;
        for (const JXTNetQm* qm : started)
            now |= qm->name == b.qm;
        if (!now) continue;
        JXQCArgs registration;
        // The line of the description is split into words as if typed after "broker QM", so it
        // takes the same options. As the split is at every blank, a value in it cannot contain
        // one.
        registration.words = {b.qm};
        for (const std::string& w : JXWSplit(b.command, ' '))
            if (!w.empty()) registration.words.push_back(w);
        if (int rc = JXQCBroker(dataDir, registration)) return rc;
    }
    for (const JXTNetStart& st : net.statuses) {
        std::vector<std::string> args;
        for (const std::string& w : JXWSplit(st.command, ' '))
            if (!w.empty()) args.push_back(w);
        if (int rc = JXQCAdminCommand(dataDir, st.qm, "chstatus", args, false)) return rc;
    }
    // Then the channels, waiting until each runs.
    std::vector<std::pair<std::string, std::string>> waiting;
    for (const JXTNetStart& st : net.starts) {
        if (int rc = apply(st.qm, st.command, JXRCCF_CHANNEL_ACTIVE)) return rc;
        std::string channel = JXQCStartedChannel(st.command);
        if (!channel.empty()) waiting.emplace_back(st.qm, channel);
    }
    // All channels have been asked to start by now, and this one deadline of 30 seconds covers
    // them together.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const auto& [qm, channel] : waiting) {
        for (;;) {
            std::string dump;
            JXLONG reason = 0;
            JXTAdmin(dataDir, qm, "dump", {}, &dump, &reason);
            bool up = false;
            // A name can appear in the dump under several kinds. Only the sender entry counts, so
            // a receiver or a saved status of the same name does not end the wait.
            for (const JXQCChannelState& c : JXQCChannelStates(dump))
                up |= c.name == channel && c.kind == "sender" &&
                      c.status == JXWConstName(JXFAM_CHS, JXCHS_RUNNING);
            if (up) {
                std::printf("%s: channel %s running\n", qm.c_str(), channel.c_str());
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return JXQCFail(qm + ": channel " + channel + " did not start",
                                JXRC_RESOURCE_PROBLEM);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Then the clusters: a push round on every queue manager, pass after pass, until a whole
    // pass leaves what each of them knows as it was.
    auto clusterDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<std::string> digests;
    for (int passes = 1;; ++passes) {
        std::vector<std::string> now;
        // Each pass goes over the queue managers twice: first every one does its round, then every
        // one is asked for its state. Reading only after all the rounds makes the states show the
        // effect of the whole pass.
        for (const char* step : {"round", ""})
            for (const JXTNetQm& qm : net.qms) {
                std::string text;
                JXLONG reason = 0;
                std::vector<std::string> args;
                if (*step) args.push_back(step);
                if (JXTAdmin(dataDir, qm.name, "cluster-state", args, &text, &reason) ==
                    JXCC_FAILED)
                    return JXQCFail(qm.name + ": cluster state not known", reason);
                if (!*step) now.push_back(text);
            }
        // The first pass is compared with an empty list, so a network with queue managers needs at
        // least two passes: one to record the states and one to find them unchanged.
        if (now == digests) {
            std::printf("clusters converged after %d passes\n", passes);
            break;
        }
        digests = now;
        if (std::chrono::steady_clock::now() >= clusterDeadline)
            return JXQCFail("the clusters did not converge", JXRC_RESOURCE_PROBLEM);
    }
    std::printf("network %s up\n", path.c_str());
    return 0;
}

// A registration command of the queued broker, put to its control queue with the registered
// queue as the reply-to queue; the broker's reply (found by its message id) tells the outcome.
int JXQCBroker(const std::string& dataDir, JXQCArgs& a) {
    std::string qm = a.Next(), action = a.Next(), topic = a.Next(), why;
    static const std::pair<const char*, JXLONG> actions[] = {
        {"register-subscriber", JXCMD_REGISTER_SUBSCRIBER},
        {"register-publisher", JXCMD_REGISTER_PUBLISHER},
        {"deregister-subscriber", JXCMD_DEREGISTER_SUBSCRIBER},
        {"deregister-publisher", JXCMD_DEREGISTER_PUBLISHER}};
    JXLONG command = 0;
    for (const auto& [name, code] : actions)
        if (action == name) command = code;
    // An action that is not in the table leaves command at 0, so this one test covers unknown
    // actions as well as missing words.
    if (qm.empty() || !command || topic.empty())
        return JXQCUsage("broker needs QM, register-subscriber, register-publisher, "
                         "deregister-subscriber or deregister-publisher, and a topic");
    std::string queue, stream, name, identity, userData;
    // -1 marks the option as not given, because 0 is a value the user may ask for.
    long options = -1;
    JXMD md = JXMD_DEFAULT;
    while (a.More()) {
        std::string o = a.Next();
        bool ok = true;
        if (o == "--queue")
            ok = JXQCValue(a, o, "a queue name", &queue, &why);
        else if (o == "--stream")
            ok = JXQCValue(a, o, "a stream name", &stream, &why);
        else if (o == "--name")
            ok = JXQCValue(a, o, "a subscription name", &name, &why);
        else if (o == "--identity")
            ok = JXQCValue(a, o, "a subscription identity", &identity, &why);
        else if (o == "--userdata")
            ok = JXQCValue(a, o, "the subscription's user data", &userData, &why);
        else if (o == "--options")
            ok = JXQCNumber(a, o, 0, 0x7FFFFFFF, &options, &why);
        else if (o == "--correlid") {
            std::string value;
            ok = JXQCValue(a, o, "48 hexadecimal digits", &value, &why);
            if (ok && !JXQCHex(value, md.CorrelId, 24)) {
                ok = false;
                why = "--correlid takes up to 48 hexadecimal digits";
            }
        } else
            return JXQCUnknownOption("broker", o);
        if (!ok) return JXQCUsage("broker: " + why);
    }
    if (queue.empty()) return JXQCUsage("broker: --queue names the registered queue");
    bool correl = std::any_of(std::begin(md.CorrelId), std::end(md.CorrelId),
                              [](JXBYTE b) { return b != 0; });
    // Without --options, a correlation id with any byte other than zero makes it part of the
    // identity. An id of zeros counts as none. Options given by the user are taken as they are,
    // whatever the correlation id.
    if (options < 0) options = correl ? JXREGO_CORREL_ID_AS_IDENTITY : JXREGO_NONE;
    JXCFH h = JXCFH_DEFAULT;
    h.Command = command;
    JXWPcfWriter w(h);
    w.AddString(JXCACF_TOPIC, topic);
    w.AddInt(JXIACF_REGISTRATION_OPTIONS, JXLONG(options));
    // An empty value is left out of the command, so --name with an empty text is the same as no
    // --name.
    if (!stream.empty()) w.AddString(JXCACF_STREAM_NAME, stream);
    if (!name.empty()) w.AddString(JXCACF_SUBSCRIPTION_NAME, name);
    if (!identity.empty()) w.AddString(JXCACF_SUBSCRIPTION_IDENTITY, identity);
    if (!userData.empty()) w.AddString(JXCACF_SUBSCRIPTION_USER_DATA, userData);
    w.AddString(JXCA_Q_MGR_NAME, qm);
    w.AddString(JXCA_Q_NAME, queue);

    md.MsgType = JXMT_REQUEST;
    // Asks the broker to carry both ids over into its reply, which is what the get below matches
    // on.
    md.Report = JXRO_PASS_MSG_ID | JXRO_PASS_CORREL_ID;
    std::memcpy(md.Format, JXFMT_PCF, 8);
    JXWPad(md.ReplyToQ, 48, queue);
    JXWPad(md.ReplyToQMgr, 48, qm);
    // Each has a connection of its own. The reply queue is opened before the command is put, so a
    // queue that cannot be read is reported while the broker has not yet been asked for anything.
    JXQCQueue control, replies;
    if (JXLONG rc = control.Open(qm, JXSN_BROKER_CONTROL_QUEUE, "", JXOO_OUTPUT))
        return JXQCFailOn(dataDir, qm, std::string("open ") + JXSN_BROKER_CONTROL_QUEUE, rc);
    if (JXLONG rc = replies.Open(qm, queue, "", JXOO_INPUT_SHARED))
        return JXQCFailOn(dataDir, qm, "open " + queue, rc);
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT | JXPMO_NEW_MSG_ID;
    const std::vector<uint8_t>& bytes = w.Bytes();
    JXLONG cc, rc;
    JXLPut(JXL_SERVER, control.hconn, control.hobj, &md, &pmo, JXLONG(bytes.size()),
           const_cast<uint8_t*>(bytes.data()), &cc, &rc);
    if (cc == JXCC_FAILED) return JXQCFail(std::string("put to ") + JXSN_BROKER_CONTROL_QUEUE, rc);
    // The reply carries the command's message and correlation ids; publications that reach the
    // same queue meanwhile stay there for their reader.
    JXMD reply = JXMD_DEFAULT;
    // Must come after the put: JXPMO_NEW_MSG_ID has the put generate the id, and md holds it only
    // from then on.
    std::memcpy(reply.MsgId, md.MsgId, 24);
    std::memcpy(reply.CorrelId, md.CorrelId, 24);
    JXGMO gmo = JXGMO_DEFAULT;
    // Unlike the other gets of this program this one does not accept truncated messages: a reply
    // longer than the buffer is an error instead of half a reply to parse. The wait is 10000 ms,
    // ten seconds.
    gmo.Options = JXGMO_NO_SYNCPOINT | JXGMO_WAIT;
    gmo.WaitInterval = 10000;
    std::vector<char> data(65536);
    JXLONG length = 0;
    JXLGet(JXL_SERVER, replies.hconn, replies.hobj, &reply, &gmo, JXLONG(data.size()), data.data(),
           &length, &cc, &rc);
    if (cc == JXCC_FAILED) return JXQCFail("the broker's reply on " + queue, rc);
    JXWPcfMessage answer;
    size_t at = 0;
    if (JXWPcfParse(reinterpret_cast<const uint8_t*>(data.data()), size_t(length), &answer, &at))
        return JXQCFail("the broker's reply on " + queue, JXRC_FORMAT_ERROR);
    if (answer.header.Reason)
        return JXQCFail(action + " " + topic + " refused by the broker", answer.header.Reason);
    std::printf("%s %s: done\n", action.c_str(), topic.c_str());
    return 0;
}

// The commands in the first group read all their words themselves. Those in the table below start
// with a queue manager, which is taken once for all of them.
int JXQCRun(const std::string& dataDir, const std::string& cmd, JXQCArgs& a) {
    if (cmd == "start") return JXQCStart(dataDir, a);
    if (cmd == "stop") return JXQCStop(dataDir, a, false);
    if (cmd == "kill") return JXQCStop(dataDir, a, true);
    if (cmd == "put") return JXQCPut(dataDir, a);
    if (cmd == "get") return JXQCGet(dataDir, a, false);
    if (cmd == "browse") return JXQCGet(dataDir, a, true);
    if (cmd == "depth") return JXQCDepth(dataDir, a, false);
    if (cmd == "wait-depth") return JXQCDepth(dataDir, a, true);
    if (cmd == "put-raw") return JXQCPutRaw(dataDir, a);
    if (cmd == "peer-responder") return JXQCPeerResponder(dataDir, a);
    if (cmd == "net") return JXQCNet(dataDir, a);
    if (cmd == "broker") return JXQCBroker(dataDir, a);
    // Checked before the queue manager is read, so that a mistyped command is reported as unknown
    // and not as lacking a name. What has no branch of its own below falls through to
    // drop-connections at the end, so a name added here needs a branch too.
    static const char* const known[] = {
        "quiesce", "dump",         "cmdserver", "auth",    "adduser",          "define",
        "run",     "inject-event", "chstatus",  "deluser", "drop-connections", "waiting",
        "participant"};
    if (std::find(std::begin(known), std::end(known), cmd) == std::end(known))
        return JXQCUsage("unknown command '" + cmd + "'");
    std::string qm = a.Next();
    if (qm.empty()) return JXQCUsage(cmd + " needs a queue manager");
    // The commands that take nothing more say so of what they are given.
    auto noMore = [&]() { return a.More() ? JXQCUnknownOption(cmd, a.Next()) : 0; };
    if (cmd == "quiesce" || cmd == "dump") {
        if (int rc = noMore()) return rc;
        return JXQCAdminCommand(dataDir, qm, cmd, {}, true);
    }
    if (cmd == "cmdserver") {
        std::string mode = a.Next();
        if (mode == "slow") {
            long ms = 0;
            std::string why;
            // The mode's name is passed where an option's would stand, to get the same range check
            // and wording. "slow 250" is then sent as slow:250 and "refuse 2035" as refuse:2035.
            if (!JXQCNumber(a, "slow", 0, 3600000, &ms, &why))
                return JXQCUsage("cmdserver: " + why);
            mode += ":" + std::to_string(ms);
        } else if (mode == "refuse") {
            long reason = 0;
            std::string why;
            if (!JXQCNumber(a, "refuse", 1, 999999, &reason, &why))
                return JXQCUsage("cmdserver: " + why);
            mode += ":" + std::to_string(reason);
        } else if (mode != "normal" && mode != "silent" && mode != "off" && mode != "start") {
            return JXQCUsage("cmdserver takes normal, silent, slow MS, refuse REASON, off or "
                             "start, not '" +
                             mode + "'");
        }
        if (int rc = noMore()) return rc;
        return JXQCAdminCommand(dataDir, qm, "cmdserver", {mode}, true);
    }
    if (cmd == "auth") {
        std::string on = a.Next(), reason, why;
        if (on != "on" && on != "off") return JXQCUsage("auth takes on or off, not '" + on + "'");
        while (a.More()) {
            std::string o = a.Next();
            if (o != "--reason") return JXQCUnknownOption(cmd, o);
            if (!JXQCValue(a, o, "2035 or 2217", &reason, &why)) return JXQCUsage("auth: " + why);
            if (reason != "2035" && reason != "2217")
                return JXQCUsage("auth: --reason takes 2035 or 2217, not '" + reason + "'");
        }
        return JXQCAdminCommand(dataDir, qm, "auth", {on, reason}, true);
    }
    if (cmd == "adduser") {
        std::string user = a.Next(), groups, why;
        if (user.empty()) return JXQCUsage("adduser needs a user name");
        // The second place is kept for the password, which is filled in after the options; the
        // groups are appended behind it.
        std::vector<std::string> args = {user, ""};
        while (a.More()) {
            std::string o = a.Next();
            if (o != "--groups") return JXQCUnknownOption(cmd, o);
            if (!JXQCValue(a, o, "a list of groups (G1,G2,...)", &groups, &why))
                return JXQCUsage("adduser: " + why);
            for (const std::string& g : JXWSplit(groups, ','))
                if (!g.empty()) args.push_back(g);
        }
        // The password never comes from the command line, where others could read it.
        if (const char* env = std::getenv("JX_NEW_PASSWORD")) {
            args[1] = env;
        } else {
            // Takes one line from standard input and drops the carriage return that a line with a
            // CR LF ending leaves behind. Input that has already ended gives an empty password.
            std::getline(std::cin, args[1]);
            if (!args[1].empty() && args[1].back() == '\r') args[1].pop_back();
        }
        return JXQCAdminCommand(dataDir, qm, "adduser", args, true);
    }
    if (cmd == "define") {
        if (!a.More()) return JXQCUsage("define needs a script command");
        // The script command is a single word, so it has to be quoted in the shell; further words
        // are refused.
        std::string command = a.Next();
        if (int rc = noMore()) return rc;
        return JXQCScript(dataDir, qm, {command});
    }
    if (cmd == "run") {
        std::string file = a.Next();
        if (file.empty()) return JXQCUsage("run needs a file");
        if (int rc = noMore()) return rc;
        return JXQCRunFile(dataDir, qm, file);
    }
    if (cmd == "participant") {
        std::string name = a.Next(), state = a.Next();
        if (name.empty() || (state != "available" && state != "unavailable" && state != "remove"))
            return JXQCUsage("participant takes NAME available|unavailable|remove");
        if (int rc = noMore()) return rc;
        return JXQCAdminCommand(dataDir, qm, cmd, {name, state}, true);
    }
    if (cmd == "inject-event" || cmd == "chstatus") {
        // The words after the queue manager go on unexamined, so their options are judged by
        // whoever carries out the command. The position a.at skips the command and the queue
        // manager's name, both already taken.
        std::vector<std::string> args(a.words.begin() + long(a.at), a.words.end());
        return JXQCAdminCommand(dataDir, qm, cmd, args, true);
    }
    if (cmd == "waiting") {
        std::string queue = a.Next();
        if (queue.empty()) return JXQCUsage("waiting needs QM Q");
        if (int rc = noMore()) return rc;
        return JXQCAdminCommand(dataDir, qm, "waiting", {queue}, true);
    }
    if (cmd == "deluser") {
        std::string user = a.Next();
        if (user.empty()) return JXQCUsage("deluser needs a user name");
        if (int rc = noMore()) return rc;
        return JXQCAdminCommand(dataDir, qm, "deluser", {user}, true);
    }
    // drop-connections
    std::string user, why;
    while (a.More()) {
        std::string o = a.Next();
        if (o != "--user") return JXQCUnknownOption(cmd, o);
        if (!JXQCValue(a, o, "a user name", &user, &why)) return JXQCUsage(cmd + ": " + why);
    }
    // The command is sent under the name "drop". Without --user its one argument is an empty
    // string.
    return JXQCAdminCommand(dataDir, qm, "drop", {user}, true);
}

} // namespace

int main(int argc, char** argv) {
    JXQCArgs a;
    std::string dataDir;
    bool dataDirGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string w = argv[i];
        // Taken out wherever it stands, before the commands see their words, in both spellings. A
        // word that reads --datadir is therefore taken here even where it was meant as the value
        // of another option.
        if (w == "--datadir" || w.rfind("--datadir=", 0) == 0) {
            if (dataDirGiven) return JXQCUsage("--datadir is given twice");
            // 10 is the length of "--datadir=". A missing directory and an empty one both end up
            // as an empty string and are refused together.
            dataDir = w == "--datadir" ? (i + 1 < argc ? argv[++i] : "") : w.substr(10);
            if (dataDir.empty()) return JXQCUsage("--datadir needs a directory");
            dataDirGiven = true;
            continue;
        }
        a.words.push_back(w);
    }
    // Calls that get no directory as an argument, such as the connect in JXQCQueue, can find it
    // only through the environment. Setting the variable makes them agree with the calls that are
    // passed dataDir. It must happen before JXQCRun.
    if (dataDirGiven)
        setenv("JX_DATA_DIR", dataDir.c_str(), 1);
    else
        dataDir = JXLDataDirectory();
    std::string cmd = a.Next();
    // Help that was asked for goes to standard output with exit status 0, while the same text
    // after a mistake goes to standard error with 2.
    if (cmd == "help" || cmd == "--help" || cmd == "-h") {
        std::fputs(JXQC_USAGE, stdout);
        return 0;
    }
    if (cmd.empty()) return JXQCUsage("no command");
    return JXQCRun(dataDir, cmd, a);
}
