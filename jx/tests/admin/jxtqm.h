// A queue manager in the test process with its command server, network port and the calls a
// test of the administrative side makes: commands in and replies out, events read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "jxsengine.h"
#include "jxsnet.h"
#include "jxwpcf.h"
#include "jxwtext.h"

class JxtQm {
  public:
    JxtQm(const std::string& name, JXLONG platform = JXPL_WINDOWS_NT,
          const std::string& cmdServer = "normal", int listenPort = 0,
          const std::function<void(JXSConfig&)>& configure = {}) {
        JXSConfig config;
        config.qmName = name;
        config.persistent = false;
        config.cmdServerMode = cmdServer;
        config.platform = platform;
        if (configure) configure(config);
        engine = std::make_unique<JXSEngine>(config);
        std::string error;
        EXPECT_EQ(engine->Start(&error), 0) << error;
        server = std::make_unique<JXSServer>(*engine, std::vector<uint8_t>(32, 7));
        EXPECT_EQ(server->Listen("127.0.0.1", listenPort, &port), 0);
        server->Start();
        engine->SetAcceptor(
            [this](intptr_t sock, const std::string& peer) { server->Adopt(sock, peer); });
        JXSConnectArgs a;
        a.applName = "admintest";
        a.applType = JXAT_UNIX;
        a.osUser = "tester";
        EXPECT_EQ(engine->Connect(a, &conn, nullptr).reason, 0);
    }
    ~JxtQm() {
        if (conn) engine->Disconnect(conn);
        engine->Stop();
        server->Stop();
    }

    JXSResult Put(const std::string& queue, const std::string& qmgr, JXMD md,
                  const std::vector<uint8_t>& data, JXLONG options = JXPMO_NO_SYNCPOINT) {
        JXSOpenArgs od;
        od.objectName = queue;
        od.objectQMgrName = qmgr;
        JXSPutArgs put = JXSPutOf(md, data, options);
        JXSPutOut out;
        JXSResult r = engine->Put1(conn, od, put, &out, nullptr);
        lastMsgId.assign(out.md.MsgId, out.md.MsgId + 24);
        return r;
    }
    JXSResult PutText(const std::string& queue, const std::string& text,
                      const std::string& qmgr = "") {
        return Put(queue, qmgr, JXMD_DEFAULT_V2, std::vector<uint8_t>(text.begin(), text.end()));
    }

    struct Msg {
        JXSResult r;
        JXMD md;
        std::vector<uint8_t> data;
        JXWPcfMessage pcf; // when the data is a command-format message
        std::string Text() const { return std::string(data.begin(), data.end()); }
    };
    // Gets the next message of a queue, waiting up to waitMs.
    Msg Get(const std::string& queue, int waitMs = 3000) {
        JXSOpenArgs od;
        od.objectName = queue;
        od.options = JXOO_INPUT_SHARED;
        JXSOpenOut o;
        Msg m;
        m.r = engine->Open(conn, od, &o);
        if (m.r.Failed()) return m;
        JXSGetArgs get;
        get.md = JXMD_DEFAULT_V2;
        get.mdVersion = 2;
        get.options = JXGMO_NO_SYNCPOINT | (waitMs ? JXGMO_WAIT : 0);
        get.waitInterval = waitMs;
        get.bufferLength = 64 * 1024 * 1024;
        JXSGetOut out;
        m.r = engine->Get(conn, o.hobj, get, &out);
        JXLONG h = o.hobj;
        engine->Close(conn, &h, JXCO_NONE);
        m.md = out.md;
        m.data = out.data;
        size_t at = 0;
        if (!m.r.Failed()) JXWPcfParse(m.data.data(), m.data.size(), &m.pcf, &at);
        return m;
    }
    long Depth(const std::string& queue) { return engine->Depth(queue); }

    // Sends one command to a command queue (of this or another queue manager) and collects
    // its replies from a reply queue of this one, up to the last.
    std::vector<Msg> Command(const std::vector<uint8_t>& pcf, const std::string& qmgr = "",
                             const std::string& replyQ = "REPLY.Q",
                             JXLONG report = JXRO_PASS_MSG_ID, int waitMs = 5000) {
        EnsureQueue(replyQ);
        JXMD md = JXMD_DEFAULT_V2;
        md.MsgType = JXMT_REQUEST;
        md.Report = report;
        std::memcpy(md.Format, JXFMT_ADMIN, 8);
        std::memset(md.ReplyToQ, ' ', 48);
        std::memcpy(md.ReplyToQ, replyQ.data(), replyQ.size());
        std::memset(md.ReplyToQMgr, ' ', 48);
        std::string me = engine->Config().qmName;
        std::memcpy(md.ReplyToQMgr, me.data(), me.size());
        std::memcpy(md.CorrelId, "CORRELATION-ID-OF-TEST!!", 24);
        EXPECT_EQ(Put(JXSN_ADMIN_COMMAND_QUEUE, qmgr, md, pcf).reason, 0);
        std::vector<Msg> replies;
        for (;;) {
            Msg m = Get(replyQ, waitMs);
            if (m.r.Failed()) break;
            replies.push_back(m);
            if (m.pcf.header.Control == JXCFC_LAST) break;
        }
        return replies;
    }
    void EnsureQueue(const std::string& name) {
        if (engine->Depth(name) < 0) engine->DefineQueue(name, JXQT_LOCAL, {});
    }
    // Inhibits (1) or allows (0) gets from a queue through JXSET, as an application would.
    JXSResult InhibitGet(const std::string& queue, JXLONG inhibited) {
        JXSOpenArgs od;
        od.objectName = queue;
        od.options = JXOO_SET;
        JXSOpenOut o;
        JXSResult r = engine->Open(conn, od, &o);
        if (r.Failed()) return r;
        r = engine->Set(conn, o.hobj, {JXIA_INHIBIT_GET}, {inhibited}, "");
        JXLONG h = o.hobj;
        engine->Close(conn, &h, JXCO_NONE);
        return r;
    }
    // The descriptor of a script command for SYSTEM.COMMAND.INPUT, answered on SCRIPT.REPLY
    // (defined here when it is missing).
    JXMD ScriptMd(JXLONG type = JXMT_REQUEST, const char* format = JXFMT_STRING) {
        EnsureQueue("SCRIPT.REPLY");
        JXMD md = JXMD_DEFAULT_V2;
        md.MsgType = type;
        std::memcpy(md.Format, format, 8);
        JXWPad(md.ReplyToQ, 48, "SCRIPT.REPLY");
        JXWPad(md.ReplyToQMgr, 48, engine->Config().qmName);
        return md;
    }

    std::unique_ptr<JXSEngine> engine;
    std::unique_ptr<JXSServer> server;
    int port = 0;
    JXSConn* conn = nullptr;
    std::vector<uint8_t> lastMsgId;
};

// A command message in the command format.
inline std::vector<uint8_t> JxtPcf(JXLONG command,
                                   const std::function<void(JXWPcfWriter&)>& parms = {}) {
    JXCFH h = JXCFH_DEFAULT;
    h.Command = command;
    JXWPcfWriter w(h);
    if (parms) parms(w);
    return w.Bytes();
}

// Waits until cond holds or timeoutMs passes.
template <typename Cond> bool JxtEventually(Cond cond, int timeoutMs = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return cond();
}

// Runs a command and expects it to succeed.
inline void JxtCmd(JxtQm& qm, JXLONG command, const std::function<void(JXWPcfWriter&)>& parms) {
    auto r = qm.Command(JxtPcf(command, parms));
    ASSERT_FALSE(r.empty());
    ASSERT_EQ(r.back().pcf.header.CompCode, JXCC_OK)
        << "command " << command << " reason " << r.back().pcf.header.Reason;
}

// A local queue of usage transmission.
inline void JxtXmitQueue(JxtQm& qm, const std::string& name) {
    JxtCmd(qm, 11, [&](JXWPcfWriter& w) {
        w.AddString(2016, name);
        w.AddInt(20, JXQT_LOCAL);
        w.AddInt(12, 1);
    });
}
