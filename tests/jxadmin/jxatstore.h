// An object store for the command server's tests: the queue manager object and its default
// objects made from the tables, status records and operation results the test sets, and a
// record of the events and operations the command server asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "jxadm.h"

class JXATStore : public JXAdmStore {
  public:
    explicit JXATStore(const std::string& qm = "QM1", JXLONG platform = JXPL_WINDOWS_NT);

    std::string QmName() override { return qm_; }
    JXLONG Platform() override { return platform_; }
    void List(int kind, const std::string& prefix, std::vector<JXAdmObject>* out) override;
    bool Find(int kind, const std::string& name, JXAdmObject* out) override;
    JXLONG Put(int kind, const JXAdmObject& obj, bool created) override;
    JXLONG Delete(int kind, const JXAdmObject& obj, const JXAdmCall& call) override;
    JXLONG Status(int kind, const JXAdmCall& call, std::vector<JXAdmObject>* out) override;
    JXLONG Act(const JXAdmCall& call, const JXAdmObject* obj,
               std::vector<JXAdmObject>* out) override;
    void ConfigEvent(JXLONG reason, int kind, const JXAdmObject& obj,
                     const JXAdmOrigin& origin) override;
    JXLONG Escape(const std::string& text, std::vector<std::string>* out) override;
    void Now(std::string* date, std::string* time) override;

    struct Event {
        JXLONG reason;
        int kind;
        std::string name;
    };
    struct Operation {
        JXLONG code;
        std::string name;
        std::map<JXLONG, JXWPcfParm> parms;
    };
    // Adds an object of a kind from a template, with a name.
    void Add(int kind, const char* templ, const std::string& name);

    std::map<int, std::vector<JXAdmObject>> status; // records answered per status kind
    std::vector<JXAdmObject> actRows;               // rows an operation answers
    JXLONG actReason = 0;                           // the reason an operation answers
    std::map<std::string, JXLONG> deleteReasons;    // names whose delete is refused
    std::vector<std::string> escapeLines{"ESCAPE OUTPUT"};
    std::vector<Event> events;
    std::vector<Operation> operations;
    std::map<int, std::map<std::string, JXAdmObject>> objects; // by record key

  private:
    std::string qm_;
    JXLONG platform_;
};
