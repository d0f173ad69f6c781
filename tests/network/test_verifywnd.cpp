// The network window made in the test's process.
#include <gtest/gtest.h>
#include <windows.h>

#include "cs.h"
#include "netint.h"
#include "nettest.h"
#include "networker.h"
#include "shelltest.h"
#include "winharness.h"

namespace {

class VerifyWindowTest : public ::testing::Test {
  protected:
    void SetUp() override { net.Reset({"QMA", "QMB"}); }
    // GoogleTest runs this after a failed ASSERT too, so a window left open halfway through the
    // test is still closed.
    void TearDown() override {
        if (VerifyCurrent()) SendMessageA(VerifyCurrent()->mainWindow, WM_CLOSE, 0, 0);
        // The window must be gone before the reset below replaces the queue managers it was opened
        // on.
        winharness::PumpUntil([] { return VerifyCurrent() == nullptr; }, 10000);
        net.Reset({"QM1"});
    }
    NetFixture net;
};

TEST_F(VerifyWindowTest, OpensWithItsPanes) {
    ShellBoxCloser storage("CSGetMem(cntLINE)");
    ASSERT_NE(VerifyWindow(), nullptr);
    VerifyRecord* w = VerifyCurrent();
    // VerifyWindow returns before bagReady need be set, so messages are pumped until it is.
    ASSERT_TRUE(winharness::PumpUntil([&] { return w->bagReady != 0; }, 10000));
    EXPECT_EQ(storage.Count(), 0);
}

} // namespace
