// The distributed command server as a library: it reads one command message in the
// programmable command format, checks it against the command set of jx/tables, acts on an
// object store, and answers with the reply messages the requester expects. The queue manager
// server supplies the store; the tests supply one of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "jxconst.h"
#include "jxtabcmd.h"
#include "jxwpcf.h"
#include "jxwtext.h"

// One typed attribute value, held as it is answered.
struct JXAdmValue {
    JXLONG type =
        JXCFT_INTEGER; // JXCFT_INTEGER, _STRING, _INTEGER_LIST, _STRING_LIST, _BYTE_STRING
    JXLONG i = 0;
    std::string s;               // strings and byte strings
    std::vector<JXLONG> il;      // integer lists
    std::vector<std::string> sl; // string lists

    static JXAdmValue Int(JXLONG v);
    static JXAdmValue Str(const std::string& v);
    static JXAdmValue Bytes(const std::string& v);
    static JXAdmValue IntList(const std::vector<JXLONG>& v);
    static JXAdmValue StrList(const std::vector<std::string>& v);
    bool operator==(const JXAdmValue& o) const;
};
using JXAdmAttrs = std::map<JXLONG, JXAdmValue>;

// An object, a status record or an answer row: its name (the kind's key) and its attributes.
struct JXAdmObject {
    std::string name;
    JXAdmAttrs attrs;

    JXLONG Int(JXLONG id, JXLONG fallback = 0) const;
    // The string without trailing blanks, or "".
    std::string Str(JXLONG id) const;
    bool Has(JXLONG id) const { return attrs.count(id) != 0; }
};

// Who asked, for the events a command raises.
struct JXAdmOrigin {
    std::string user;     // the request's user identifier
    std::string applName; // its put application name
    JXLONG applType = 0;  // its put application type
    JXLONG origin = 3;    // 1011 EVENTORIGIN: 3 a message, 4 JXSET
};

// A command as the store sees it: the command row, the object named, and every parameter
// given (by id, the last one of an id winning).
struct JXAdmCall {
    const JXTabCommand* cmd = nullptr;
    std::string name;     // the key (after '*' handling), "" when not given
    bool generic = false; // the key is "*" or ends in '*'
    JXLONG altId = 0;     // the object is named by this id instead (a subscription id, a
    std::string altValue; // connection id or its generic form) with this value
    std::map<JXLONG, JXWPcfParm> parms;

    const JXWPcfParm* Parm(JXLONG id) const;
    JXLONG IntOr(JXLONG id, JXLONG fallback) const;
    std::string StrOr(JXLONG id, const std::string& fallback) const;
    // True when name (trailing blanks ignored) fits the key: equal, or beginning with the key
    // without its '*' when generic.
    bool Matches(const std::string& name) const;
};

// What the command server needs of a queue manager.
class JXAdmStore {
  public:
    virtual ~JXAdmStore() = default;
    virtual std::string QmName() = 0;
    virtual JXLONG Platform() = 0;
    virtual JXLONG Ccsid() { return JXQMDEF_CCSID; }

    // The objects of a kind whose names begin with prefix (all with ""), in name order. Kinds
    // with several records per name (channel authentication, authority records) give each.
    virtual void List(int kind, const std::string& prefix, std::vector<JXAdmObject>* out) = 0;
    // The same objects in the same order, handed to part a few at a time as they are copied,
    // so that the first can be answered before the last is copied. keep (sorted; null: all)
    // names the only attributes the caller reads of them: the others may be left out. By
    // default one part: List.
    virtual void ListInParts(int kind, const std::string& prefix, const std::vector<JXLONG>* keep,
                             const std::function<void(std::vector<JXAdmObject>&)>& part);
    // The object of a kind with that name; false when there is none.
    virtual bool Find(int kind, const std::string& name, JXAdmObject* out) = 0;
    // Stores a new object, or replaces one (with every attribute as given). 0 or a reason.
    virtual JXLONG Put(int kind, const JXAdmObject& obj, bool created) = 0;
    // Deletes an object found before; call holds the command's options. 0 or a reason (4102
    // object open, 4103 queue not empty ...).
    virtual JXLONG Delete(int kind, const JXAdmObject& obj, const JXAdmCall& call) = 0;
    // The status records of a status kind the call asks for (name matching is done by the
    // caller); 0 or a reason.
    virtual JXLONG Status(int kind, const JXAdmCall& call, std::vector<JXAdmObject>* out) = 0;
    // Carries out an operation (clear, start, stop, ping, reset, resolve, refresh, suspend,
    // resume, reset statistics, stop connection). The named object of a definable kind was
    // found before. Rows to answer go to out. 0 or a reason.
    virtual JXLONG Act(const JXAdmCall& call, const JXAdmObject* obj,
                       std::vector<JXAdmObject>* out) = 0;
    // A configuration event after a create, change or delete (reason 2367, 2368, 2369, or 2370
    // for a refresh).
    virtual void ConfigEvent(JXLONG reason, int kind, const JXAdmObject& obj,
                             const JXAdmOrigin& origin) {
        (void)reason, (void)kind, (void)obj, (void)origin;
    }
    // Runs one script command for the escape command; the lines of its answer go to out.
    // Returns the completion reason (0 when the command succeeded).
    virtual JXLONG Escape(const std::string& text, std::vector<std::string>* out);
    // Local time as "YYYY-MM-DD" and "HH.MM.SS".
    virtual void Now(std::string* date, std::string* time);
};

// How the command server treats parameters it has no use for.
struct JXAdmOptions {
    bool strictParams = false; // refuse ignored ids and unused attributes instead of ignoring
};

// The replies to one request, in the order they are to be put.
struct JXAdmReplies {
    std::vector<std::vector<uint8_t>> messages;
    bool answer = true; // false: the request is executed but not answered (a datagram)
    // When set, the replies of an answer with one reply per object are handed to it one by
    // one as each is built (after any reply built before them), so that the first can be on
    // their way while the rest are built; every other reply stays in messages.
    std::function<void(const std::vector<uint8_t>&)> deliver;
};

class JXAdmServer {
  public:
    explicit JXAdmServer(JXAdmStore& store, JXAdmOptions options = {});
    // Executes one request and builds its replies.
    void Handle(const void* data, size_t length, const JXAdmOrigin& origin, JXAdmReplies* out);
    // Executes an already parsed request. The script engine passes viaScript, which reaches
    // the commands only script text may name.
    void HandleParsed(const JXWPcfMessage& msg, const JXAdmOrigin& origin, JXAdmReplies* out,
                      bool viaScript = false);

  private:
    JXAdmStore& store_;
    JXAdmOptions options_;
};

// The date and time texts of now, in local time.
void JXAdmFormatNow(std::string* date, std::string* time);
// The attributes of a template of defaults.def as an object (its name empty).
void JXAdmTemplateObject(const JXTabDefTemplate* templ, JXAdmObject* out);
// The object a new one of kind and type starts from: the queue manager's default object of
// that kind and type when it has one, else the template. False when there is neither.
bool JXAdmBaseObject(JXAdmStore& store, int kind, JXLONG type, JXAdmObject* out);
// True for kinds whose objects are defined (rather than status records).
bool JXAdmDefinable(int kind);
// The object type (parameter 1016) of a kind's objects, 0 for none.
JXLONG JXAdmObjectType(int kind);
// What tells one object of a kind from another: the name, and for channel authentication and
// authority records the other fields of their key.
std::string JXAdmRecordKey(int kind, const JXAdmObject& obj);
// Writes an object's attributes as parameters: key, type, then the others; strings padded
// to their length, secrets as blanks. wanted (null: all) limits them, key and type aside.
void JXAdmWriteObject(JXWPcfWriter* w, int kind, const JXAdmObject& obj,
                      const std::vector<JXLONG>* wanted);
// A reply header for a command: type 2, the command, sequence 1, control 1.
JXCFH JXAdmReplyHeader(JXLONG command);
