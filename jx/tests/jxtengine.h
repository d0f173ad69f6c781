// A queue manager engine in the test process, and short forms of its calls.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "jxsengine.h"

// Runs an engine without persistence or command server inside the test process and wraps its calls
// so that a test passes only what it cares about. SetUp starts it for one platform, and a test
// needing another platform or configuration calls StartEngine again. The helpers that take a
// connection use conn_ when given null. Connections made through Connect are kept in conns_, so
// that TearDown can end them while the engine still exists.
class JxtEngine : public ::testing::Test {
  protected:
    void SetUp() override { StartEngine(JXPL_WINDOWS_NT); }
    void TearDown() override {
        // Connections go before the engine because Disconnect is called on it. With conns_ empty
        // the loop never touches engine_, so this also works before the first start and when run
        // twice.
        for (JXSConn* c : conns_)
            engine_->Disconnect(c);
        conns_.clear();
        engine_.reset();
    }

    void StartEngine(JXLONG platform, JXLONG maxUncommitted = 0,
                     const std::function<void(JXSConfig&)>& tweak = nullptr) {
        // Ends an engine already running, so connections and object handles taken before a restart
        // must not be used after it.
        TearDown();
        JXSConfig config;
        config.qmName = "QMT";
        config.persistent = false;
        config.cmdServerMode = "off";
        config.platform = platform;
        config.maxUncommitted = maxUncommitted;
        // Runs after the defaults are set, so a test can override any of them.
        if (tweak) tweak(config);
        engine_ = std::make_unique<JXSEngine>(config);
        std::string error;
        // A failed assertion returns from StartEngine before conn_ is set.
        ASSERT_EQ(engine_->Start(&error), 0) << error;
        conn_ = Connect();
    }

    JXSConn* Connect(const std::string& user = "tester") {
        JXSConnectArgs a;
        a.applName = "enginetest";
        a.osUser = user;
        JXSConn* c = nullptr;
        JXSResult r = engine_->Connect(a, &c, nullptr);
        EXPECT_EQ(r.reason, 0);
        conns_.push_back(c);
        return c;
    }

    void Disconnect(JXSConn* c) {
        engine_->Disconnect(c);
        // Forgetting the connection keeps TearDown from disconnecting it a second time. conn_
        // itself is not changed, so after disconnecting it a test must name a connection in each
        // call.
        conns_.erase(std::remove(conns_.begin(), conns_.end(), c), conns_.end());
    }

    void Define(const std::string& name, JXLONG qtype = JXQT_LOCAL,
                const std::vector<JXSAttrValue>& attrs = {}) {
        ASSERT_EQ(engine_->DefineQueue(name, qtype, attrs).reason, 0) << name;
    }

    static JXSAttrValue Int(JXLONG id, JXLONG v) { return JXSAttrValue{id, true, v, ""}; }
    static JXSAttrValue Str(JXLONG id, const std::string& v) {
        return JXSAttrValue{id, false, 0, v};
    }

    // The handle is stored whatever the result, so check the returned reason before using it.
    JXSResult Open(const std::string& name, JXLONG options, JXLONG* hobj, JXSConn* c = nullptr,
                   JXSOpenOut* out = nullptr, const std::string& dyn = "",
                   const std::string& qmgr = "") {
        JXSOpenArgs a;
        a.objectName = name;
        a.objectQMgrName = qmgr;
        a.dynamicQName = dyn;
        a.options = options;
        JXSOpenOut o;
        JXSResult r = engine_->Open(c ? c : conn_, a, out ? out : &o);
        *hobj = (out ? out : &o)->hobj;
        return r;
    }

    JXLONG OpenOk(const std::string& name, JXLONG options, JXSConn* c = nullptr) {
        JXLONG h = 0;
        JXSResult r = Open(name, options, &h, c);
        EXPECT_EQ(r.reason, 0) << "open " << name;
        return h;
    }

    JXLONG OpenQm(JXSConn* c = nullptr) {
        JXSOpenArgs a;
        a.objectType = JXOT_Q_MGR;
        a.options = JXOO_INQUIRE;
        JXSOpenOut o;
        EXPECT_EQ(engine_->Open(c ? c : conn_, a, &o).reason, 0);
        return o.hobj;
    }

    // A given md is both input and output: it is overwritten with the engine's descriptor unless
    // the put failed. Putting twice with the same md therefore starts the second put from what the
    // first returned.
    JXSResult Put(JXLONG hobj, const std::string& text, JXLONG options = JXPMO_NO_SYNCPOINT,
                  JXMD* md = nullptr, JXSConn* c = nullptr, JXLONG context = 0,
                  JXSPutOut* out = nullptr) {
        JXSPutArgs a;
        a.md = md ? *md : JXMD_DEFAULT_V2;
        a.mdVersion = a.md.Version;
        a.options = options;
        a.context = context;
        a.data = reinterpret_cast<const uint8_t*>(text.data());
        a.length = text.size();
        JXSPutOut o;
        JXSResult r = engine_->Put(c ? c : conn_, hobj, a, out ? out : &o);
        if (md && !r.Failed()) *md = (out ? out : &o)->md;
        return r;
    }

    // text holds the bytes handed back, while length is the data length the engine reported, kept
    // apart so a test can compare them.
    struct Got {
        JXSResult r;
        std::string text;
        JXMD md;
        JXLONG length = 0;
    };

    Got Get(JXLONG hobj, JXLONG options = JXGMO_NO_SYNCPOINT, JXLONG buffer = 1000,
            const JXMD* match = nullptr, JXSConn* c = nullptr, JXLONG wait = 0) {
        JXSGetArgs a;
        a.md = match ? *match : JXMD_DEFAULT_V2;
        a.mdVersion = 2;
        a.gmoVersion = 2;
        // A nonzero wait adds the wait option by itself: a wait of 500 sets JXGMO_WAIT and an
        // interval of 500, and 0 leaves the options as given.
        a.options = options | (wait ? JXGMO_WAIT : 0);
        a.waitInterval = wait;
        a.bufferLength = buffer;
        JXSGetOut o;
        Got g;
        g.r = engine_->Get(c ? c : conn_, hobj, a, &o);
        g.text.assign(o.data.begin(), o.data.end());
        g.md = o.md;
        g.length = o.dataLength;
        return g;
    }

    // The texts a destructive get returns until the queue is empty.
    std::vector<std::string> Drain(JXLONG hobj, JXSConn* c = nullptr) {
        std::vector<std::string> out;
        for (;;) {
            Got g = Get(hobj, JXGMO_NO_SYNCPOINT, 1000, nullptr, c);
            // Any failed get ends the loop, not only one on an empty queue.
            if (g.r.Failed()) break;
            out.push_back(g.text);
        }
        return out;
    }

    JXLONG Inq1(JXLONG hobj, JXLONG selector, JXSConn* c = nullptr) {
        std::vector<JXLONG> ints;
        std::string chars;
        JXSResult r = engine_->Inq(c ? c : conn_, hobj, {selector}, 1, 0, &ints, &chars);
        EXPECT_EQ(r.reason, 0);
        // Without this check an inquiry that returned no integer would read past an empty vector;
        // -999 marks that case.
        return ints.empty() ? -999 : ints[0];
    }

    std::unique_ptr<JXSEngine> engine_;
    JXSConn* conn_ = nullptr;
    std::vector<JXSConn*> conns_;
};
