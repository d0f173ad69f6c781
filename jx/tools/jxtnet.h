// Network descriptions (.jxnet): the queue managers of a test or demo network, their
// definitions as script commands, and the channels to start once all of them run.
//
//   # a comment               (lines starting with '#'; '*' lines are script comments)
//   [QM1]                     a queue manager section
//   port=17401                0: any free port
//   platform=11
//   level=710
//   default=yes
//   switches=--auth on        jxqmd switches
//   comment=the main one
//   user=demo:operators       a user (and its groups) of the queue manager's credentials
//   DEFINE QLOCAL(APP.IN) ... script commands; a line ending in '+' or '-' goes on
//   [start]                   START CHANNEL lines, each prefixed by the queue manager:
//   QM1: START CHANNEL(QM1.TO.QM2)
//   [status]                  channel status records set without running the channel:
//   QM1: QM1.TO.QM2 3 [--conname C] [--instances N] [--saved]
//   [broker]                  registrations with the queued broker, as jxqmctl broker takes them:
//   QM3: register-subscriber app/news --queue Q --name N
//
// In script lines ${PORT:QM} becomes the port of queue manager QM and ${HOST} the host the
// queue managers listen on.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct JXTNetQm {
    std::string name;
    int port = 0;
    int platform = 0;
    int level = 0;
    bool isDefault = false;
    std::vector<std::string> switches;
    std::string comment;
    std::vector<std::string> users;    // NAME or NAME:GROUP,GROUP
    std::vector<std::string> commands; // script commands, continuation lines joined
};

// A line of [start] (a script command), of [status] (the words of a status record) or of
// [broker] (the words of a registration).
struct JXTNetStart {
    std::string qm;
    std::string command;
};

struct JXTNet {
    std::vector<JXTNetQm> qms;
    std::vector<JXTNetStart> starts;
    std::vector<JXTNetStart> statuses;
    std::vector<JXTNetStart> brokers;
    const JXTNetQm* Find(const std::string& name) const;
};

// Reads a description. False with a message naming the line when it is malformed.
bool JXTParseNet(const std::string& text, JXTNet* net, std::string* error);

// Replaces ${PORT:QM} and ${HOST} in a script line. portOf answers -1 for a queue manager it
// does not know; then the result is false and error names it.
bool JXTNetSubstitute(const std::string& line, const std::string& host,
                      const std::function<int(const std::string&)>& portOf, std::string* out,
                      std::string* error);
