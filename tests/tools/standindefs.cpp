// An inquiry of a stand-in queue manager's queues by the test itself: the command put to its
// command queue, the replies read from a dynamic queue of the test's own and parsed with the
// stand-in's command-format reader.
#include "standindefs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "jxconst.h"
#include "jxpcf.h"
#include "jxwpcf.h"
#include "programtest.h"
#include "toolprogram.h"

namespace {

constexpr JXLONG SID_WAIT_MS = 20000;

std::string SidTrimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

std::string SidText(const JXWPcfParm& p) {
    switch (p.type) {
    case JXCFT_INTEGER:
        return std::to_string(p.value);
    case JXCFT_INTEGER_LIST: {
        std::string all;
        for (JXLONG v : p.values)
            all += (all.empty() ? "" : ",") + std::to_string(v);
        return all;
    }
    case JXCFT_STRING_LIST: {
        // Blank elements say nothing: a list of one blank name is an empty list (it is how a
        // command empties one).
        std::string all;
        for (const std::string& s : p.strings) {
            std::string element = SidTrimmed(s);
            if (!element.empty()) all += (all.empty() ? "" : ",") + element;
        }
        return all;
    }
    default:
        return p.text;
    }
}


// The test's connection to the queue manager, through a library loaded once for the process
// (one unloaded while a thread of its own still ends would fault).
struct SidConnection {
    JxtLibrary& lib;
    JXHCONN hconn = -1;
    explicit SidConnection(const char* qm) : lib(Library()) {
        JXLONG cc, rc;
        char name[48] = {};
        strncpy(name, qm, sizeof(name) - 1);
        if (lib.module) lib.api.JXCONN(name, &hconn, &cc, &rc);
    }
    ~SidConnection() {
        JXLONG cc, rc;
        if (hconn != -1) lib.api.JXDISC(&hconn, &cc, &rc);
    }
    static JxtLibrary& Library() {
        static JxtLibrary* lib = [] {
            auto* l = new JxtLibrary();
            l->Load("jxm.dll");
            return l;
        }();
        return *lib;
    }
};

} // namespace

StandInDefinitions QueueDefinitions(const char* qm, const std::string& name) {
    StandInDefinitions all;
    SidConnection c(qm);
    if (c.hconn == -1) {
        ADD_FAILURE() << "no connection to " << qm;
        return all;
    }
    JXLONG cc, rc;
    JXHOBJ out = OpenStandInQueue(c.lib, c.hconn, "SYSTEM.ADMIN.COMMAND.QUEUE", JXOO_OUTPUT);
    JXOD od = JXOD_DEFAULT;
    memset(od.ObjectName, ' ', sizeof(od.ObjectName));
    memcpy(od.ObjectName, "SYSTEM.DEFAULT.MODEL.QUEUE", 26);
    memset(od.DynamicQName, ' ', sizeof(od.DynamicQName));
    memcpy(od.DynamicQName, "DEFS.*", 6);
    JXHOBJ in = -1;
    c.lib.api.JXOPEN(c.hconn, &od, JXOO_INPUT_EXCLUSIVE, &in, &cc, &rc);
    if (out == -1 || in == -1) {
        ADD_FAILURE() << "the command queue or a reply queue did not open on " << qm;
        return all;
    }
    JXCFH header = JXCFH_DEFAULT;
    header.Command = JXCMD_INQUIRE_Q;
    JXWPcfWriter w(header);
    w.AddString(JXCA_Q_NAME, name);
    std::vector<uint8_t> command = w.Bytes();
    JXMD md = JXMD_DEFAULT;
    md.MsgType = JXMT_REQUEST;
    memcpy(md.Format, "JXADMIN ", 8);
    memcpy(md.ReplyToQ, od.ObjectName, sizeof(md.ReplyToQ));
    JXPMO pmo = JXPMO_DEFAULT;
    pmo.Options = JXPMO_NO_SYNCPOINT;
    c.lib.api.JXPUT(c.hconn, out, &md, &pmo, static_cast<JXLONG>(command.size()), command.data(),
                    &cc, &rc);
    EXPECT_NE(cc, JXCC_FAILED) << "the inquiry was not put: " << rc;
    for (bool last = cc == JXCC_FAILED; !last;) {
        std::vector<uint8_t> buffer(1024 * 1024);
        JXMD reply = JXMD_DEFAULT;
        JXGMO gmo = JXGMO_DEFAULT;
        gmo.Options = JXGMO_WAIT | JXGMO_NO_SYNCPOINT;
        gmo.WaitInterval = SID_WAIT_MS;
        JXLONG length = 0;
        c.lib.api.JXGET(c.hconn, in, &reply, &gmo, static_cast<JXLONG>(buffer.size()),
                        buffer.data(), &length, &cc, &rc);
        if (cc == JXCC_FAILED) {
            ADD_FAILURE() << qm << " did not answer the inquiry of " << name << ": " << rc;
            break;
        }
        JXWPcfMessage m;
        size_t fault = 0;
        if (JXWPcfParse(buffer.data(), static_cast<size_t>(length), &m, &fault) != 0) {
            ADD_FAILURE() << "a reply that cannot be read, at " << fault;
            break;
        }
        last = m.header.Control == JXCFC_LAST;
        if (m.header.CompCode != JXCC_OK) continue; // none found, or the error of a generic name
        const JXWPcfParm* key = m.Find(JXCA_Q_NAME);
        if (!key) continue;
        StandInDefinition& d = all[SidTrimmed(key->text)];
        for (const JXWPcfParm& p : m.parms)
            d[p.parameter] = p.type == JXCFT_STRING ? SidTrimmed(p.text) : SidText(p);
    }
    c.lib.api.JXCLOSE(c.hconn, &in, 0, &cc, &rc);
    c.lib.api.JXCLOSE(c.hconn, &out, 0, &cc, &rc);
    return all;
}

std::vector<std::string> DefinitionDifferences(const StandInDefinition& a,
                                               const StandInDefinition& b) {
    // Made and changed (date, time), current depth, open input and output handles.
    static const int32_t own[] = {2004, 2005, 2027, 2028, 3, 17, 18};
    std::vector<std::string> differ;
    auto kept = [](int32_t id) {
        for (int32_t o : own)
            if (o == id) return true;
        return false;
    };
    for (const auto& [id, value] : a) {
        if (kept(id)) continue;
        auto other = b.find(id);
        std::string there = other == b.end() ? "<none>" : "'" + other->second + "'";
        if (other == b.end() || other->second != value)
            differ.push_back(std::to_string(id) + " '" + value + "' / " + there);
    }
    for (const auto& [id, value] : b)
        if (!kept(id) && !a.count(id)) differ.push_back(std::to_string(id) + " <none> / '" + value + "'");
    return differ;
}
