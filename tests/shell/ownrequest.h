// The system's own requests as the tests build them and their replies as the tests read them:
// a request from a list of parameters, and each reply as one line of text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One parameter of a request: an integer, a text or an integer list.
struct RequestParm {
    int32_t id;
    int type; // 3 integer, 4 text, 5 integer list
    int32_t value = 0;
    std::string text;
    std::vector<int32_t> list;
    static RequestParm Int(int32_t id, int32_t v) { return {id, 3, v, {}, {}}; }
    static RequestParm Text(int32_t id, const std::string& t) { return {id, 4, 0, t, {}}; }
    static RequestParm List(int32_t id, const std::vector<int32_t>& l) { return {id, 5, 0, {}, l}; }
};

// A command-format request of the command with the parameters in order.
std::string BuildOwnRequest(int32_t command, const std::vector<RequestParm>& parms);

// One reply as "cc rc" and its parameters, each " id=value": integers as numbers, texts quoted
// without their trailing blanks and NULs (a text longer than 80 characters as its length,
// "id=<N bytes>"), integer lists as [a,b]. A reply too short for a header is "<short>".
std::string OwnReplyText(const void* reply, int32_t length);
// Whether the reply's header says it is the last.
bool OwnReplyLast(const void* reply, int32_t length);
