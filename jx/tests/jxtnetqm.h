// A queue manager served over TCP in the test process, listed in a scratch directory file so
// that the client core finds it, with the client calls the tests make most.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "jxlapi.h"
#include "jxlcheck.h"
#include "jxsnet.h"

class JxtNetQm : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/jxnetXXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("JX_DATA_DIR", dir_.c_str(), 1);
        JXSConfig config;
        config.qmName = "QMN";
        config.persistent = false;
        config.cmdServerMode = "off";
        Configure(&config);
        config.waitClock = [this] {
            if (waitClockHeld_) return waitClockAt_.load();
            return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
        };
        engine_ = std::make_unique<JXSEngine>(config);
        std::string error;
        ASSERT_EQ(engine_->Start(&error), 0) << error;
        for (const char* q : {"Q.A", "Q.B", "Q.STRESS"})
            ASSERT_EQ(
                engine_->DefineQueue(q, JXQT_LOCAL, {{JXIA_MAX_Q_DEPTH, true, 1000000, ""}}).reason,
                0);
        server_ = std::make_unique<JXSServer>(*engine_, std::vector<uint8_t>(32, 7));
        ASSERT_EQ(server_->Listen("127.0.0.1", 0, &port_), 0);
        server_->Start();
        std::ofstream(dir_ + "/jxqm.dir")
            << "QMN\t127.0.0.1\t" << port_ << "\t" << getpid() << "\t11\t710\tDX\n";
    }

    void TearDown() override {
        waitClockHeld_ = false; // the queue manager's own waiting gets end by the real clock
        for (JXHCONN h : open_) {
            JXLONG cc, rc;
            JXLDisc(JXL_SERVER, &h, &cc, &rc);
        }
        engine_->Stop();
        server_->Stop();
        server_.reset();
        engine_.reset();
        std::system(("rm -rf " + dir_).c_str());
    }

    JXHCONN Connect() {
        JXHCONN h = JXHC_UNUSABLE_HCONN;
        JXLONG cc = -1, rc = -1;
        char name[48] = "QMN";
        JXLConn(JXL_SERVER, name, &h, &cc, &rc);
        EXPECT_EQ(rc, 0);
        open_.push_back(h);
        return h;
    }

    JXHOBJ Open(JXHCONN h, const char* queue, JXLONG options) {
        JXOD od = JXOD_DEFAULT;
        JXWPad(od.ObjectName, 48, queue);
        JXHOBJ o = JXHO_UNUSABLE_HOBJ;
        JXLONG cc, rc;
        JXLOpen(JXL_SERVER, h, &od, options, &o, &cc, &rc);
        EXPECT_EQ(rc, 0) << queue;
        return o;
    }

    JXLONG Put(JXHCONN h, JXHOBJ o, const std::string& text, JXLONG options = JXPMO_NO_SYNCPOINT) {
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = options;
        JXLONG cc, rc;
        JXLPut(JXL_SERVER, h, o, &md, &pmo, JXLONG(text.size()), text.data(), &cc, &rc);
        return rc;
    }

    // What a fixture changes of the queue manager's configuration before it starts.
    virtual void Configure(JXSConfig* config) { (void)config; }

    // Holds the clock the gets' wait intervals run by where it stands now: a waiting get then
    // ends only when it is woken, or when MoveWaitClock moves the clock past its interval.
    void HoldWaitClock() {
        waitClockAt_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
        waitClockHeld_ = true;
    }
    void MoveWaitClock(int64_t ms) { waitClockAt_ += ms; }
    // The port the queue manager listens on.
    int Port() const { return port_; }

    std::atomic<bool> waitClockHeld_{false};
    std::atomic<int64_t> waitClockAt_{0};
    std::string dir_;
    int port_ = 0;
    std::unique_ptr<JXSEngine> engine_;
    std::unique_ptr<JXSServer> server_;
    std::vector<JXHCONN> open_;
};
