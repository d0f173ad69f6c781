// Reading network descriptions.
#include "jxtnet.h"

#include <cstdlib>

#include "jxwdir.h"
#include "jxwtext.h"

namespace {

// Turns the text of a network description into a JXTNet and fills in the ${...} parts of its
// script lines. JXTParseNet goes through the text once: it joins continued lines, follows the
// current section, and passes each finished line to JXTNetSetting, to the commands of the last
// queue manager, or to one of the start, status and broker lists. Those three sections must follow
// the queue managers, because each of their lines is checked against the names already read.
// JXTNetSubstitute is a separate, later step, since the parser leaves ${...} as it stands and
// ports come from the caller's portOf.
std::string JXTNetStrip(const std::string& text) {
    size_t a = text.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = text.find_last_not_of(" \t\r");
    return text.substr(a, b - a + 1);
}

bool JXTNetNumber(const std::string& text, int* out) {
    // Without this test an empty value would pass as 0, because strtol stops at once on the
    // terminator.
    if (text.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // Trailing text such as "17401x" leaves end short of the terminator. A number too big for long
    // comes back as the largest long, so the range test refuses it too.
    if (*end || v < 0 || v > 65535) return false;
    *out = int(v);
    return true;
}

// Applies one key=value line of a queue manager section.
bool JXTNetSetting(JXTNetQm& qm, const std::string& key, const std::string& value,
                   std::string* why) {
    // why must be empty on entry, since the result is read from it at the end.
    if (key == "port") {
        if (!JXTNetNumber(value, &qm.port)) *why = "bad port";
    } else if (key == "platform") {
        if (!JXTNetNumber(value, &qm.platform)) *why = "bad platform";
    } else if (key == "level") {
        if (!JXTNetNumber(value, &qm.level)) *why = "bad level";
    } else if (key == "default") {
        if (value != "yes" && value != "no") *why = "default is yes or no";
        qm.isDefault = value == "yes";
    } else if (key == "switches") {
        // Runs of blanks give empty words, which are dropped. A second switches line adds to the
        // first.
        for (const std::string& w : JXWSplit(value, ' '))
            if (!w.empty()) qm.switches.push_back(w);
    } else if (key == "comment") {
        qm.comment = value;
    } else if (key == "user") {
        if (value.empty() || value.find(' ') != std::string::npos) *why = "user=NAME[:GROUPS]";
        qm.users.push_back(value);
    } else {
        *why = "unknown setting " + key;
    }
    return why->empty();
}

} // namespace

// The pointer goes into qms, so adding a queue manager may invalidate it. The comparison is exact,
// case included.
const JXTNetQm* JXTNet::Find(const std::string& name) const {
    for (const JXTNetQm& qm : qms)
        if (qm.name == name) return &qm;
    return nullptr;
}

// net is emptied first and filled while reading, so after a failure it holds whatever was read up
// to then. Errors found in the loop carry a line number; the checks after it concern the whole
// description and carry none.
bool JXTParseNet(const std::string& text, JXTNet* net, std::string* error) {
    *net = JXTNet();
    enum { NONE, QM, START, STATUS, BROKER } section = NONE;
    std::string pending; // a script command continued on the next line
    bool keepBlanks = false;
    // Counts raw lines, so an error in a joined command is reported at its last line.
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    std::vector<std::string> lines = JXWSplit(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back(); // the end of the last line
    for (const std::string& raw : lines) {
        ++lineNo;
        std::string line = JXTNetStrip(raw);
        // Tested before comments and blank lines are skipped: inside a continued command a line
        // starting with '#' or '*' is part of the command, and an empty one ends it.
        if (!pending.empty()) {
            // The continuation of a script command.
            std::string more = keepBlanks ? raw : line;
            if (!more.empty() && more.back() == '\r') more.pop_back();
            line = pending + more;
            pending.clear();
        } else if (line.empty() || line[0] == '#' || line[0] == '*') {
            continue;
        }
        if (!line.empty() && (line.back() == '+' || line.back() == '-')) {
            // After '+' the next line loses its leading blanks, after '-' it keeps them: "A -"
            // followed by "  B" gives "A   B", with '+' it gives "A B".
            keepBlanks = line.back() == '-';
            line.pop_back();
            // A line holding just the sign leaves one blank, because an empty pending would mean
            // that nothing is continued.
            pending = line.empty() ? std::string(" ") : line;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') return fail("a section is [NAME]");
            std::string name = line.substr(1, line.size() - 2);
            // These three words are taken before the name check, so no queue manager can be called
            // by them.
            if (name == "start" || name == "status" || name == "broker") {
                section = name == "start" ? START : name == "status" ? STATUS : BROKER;
                continue;
            }
            if (!JXWValidQmName(name)) return fail("bad queue manager name " + name);
            if (net->Find(name)) return fail(name + " is described twice");
            if (section == START || section == STATUS || section == BROKER)
                return fail("[start], [status] and [broker] come after the queue managers");
            net->qms.push_back(JXTNetQm());
            net->qms.back().name = name;
            section = QM;
            continue;
        }
        // From here on, section QM implies that qms has an entry, which qms.back() below relies
        // on.
        if (section == NONE) return fail("text before the first section");
        if (section == START || section == STATUS || section == BROKER) {
            size_t colon = line.find(':');
            JXTNetStart s;
            if (colon != std::string::npos) {
                s.qm = JXTNetStrip(line.substr(0, colon));
                s.command = JXTNetStrip(line.substr(colon + 1));
            }
            // A line without a colon leaves s.qm empty, which Find cannot match because section
            // names are never empty.
            if (!net->Find(s.qm) || s.command.empty())
                return fail("a line here is QM: TEXT, for a queue manager described above");
            (section == START    ? net->starts
             : section == STATUS ? net->statuses
                                 : net->brokers)
                .push_back(s);
            continue;
        }
        JXTNetQm& qm = net->qms.back();
        size_t eq = line.find('=');
        size_t paren = line.find('(');
        // A setting has its '=' before any '(' and any blank. "switches=--auth on" is one, its
        // blank coming later; "DEFINE QLOCAL(A) DESCR('a=b')" is a command.
        bool setting = eq != std::string::npos && (paren == std::string::npos || eq < paren) &&
                       line.find(' ') > eq;
        if (setting) {
            std::string why;
            if (!JXTNetSetting(qm, line.substr(0, eq), JXTNetStrip(line.substr(eq + 1)), &why))
                return fail(why);
        } else {
            qm.commands.push_back(line);
        }
    }
    if (!pending.empty()) return fail("the last command is continued");
    int defaults = 0;
    for (const JXTNetQm& qm : net->qms) {
        // 0 is the default of both fields, so writing platform=0 counts as leaving it out. A port
        // of 0 is allowed.
        if (!qm.platform || !qm.level) {
            *error = qm.name + " needs platform= and level=";
            return false;
        }
        defaults += qm.isDefault;
    }
    if (defaults > 1) {
        *error = "more than one default queue manager";
        return false;
    }
    return true;
}

bool JXTNetSubstitute(const std::string& line, const std::string& host,
                      const std::function<int(const std::string&)>& portOf, std::string* out,
                      std::string* error) {
    out->clear();
    size_t at = 0;
    for (;;) {
        // Each round copies the text before "${" and then the value. Inserted values are not
        // searched again, and a '$' without '{' is copied as it is. With host h and port 17402,
        // "${HOST}(${PORT:QM2})" becomes "h(17402)".
        size_t open = line.find("${", at);
        if (open == std::string::npos) break;
        size_t close = line.find('}', open);
        if (close == std::string::npos) {
            *error = "unclosed ${ in " + line;
            return false;
        }
        out->append(line, at, open - at);
        std::string name = line.substr(open + 2, close - open - 2);
        if (name == "HOST") {
            *out += host;
        } else if (name.rfind("PORT:", 0) == 0) {
            int port = portOf(name.substr(5));
            if (port < 0) {
                *error = "no port for " + name.substr(5);
                return false;
            }
            *out += std::to_string(port);
        } else {
            *error = "unknown ${" + name + "}";
            return false;
        }
        at = close + 1;
    }
    out->append(line, at, std::string::npos);
    return true;
}
