// An exerciser window in the test's own process, against a stand-in queue manager: what a
// window closed in the middle of a call leaves behind once its worker is done, counted in the
// process's tracked memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "apiex.h"
#include "csmem.h"
#include "exerciser.h"
#include "jxstruct.h"
#include "jxtwin.h"
#include "winharness.h"

namespace {

class ApiExWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(qm_.Start("QMW")) << qm_.Error();
        SetEnvironmentVariableA("JX_DATA_DIR", qm_.WinDir().c_str());
        std::string dlls = JxtWinPath(JXT_DLL_DIR);
        SetEnvironmentVariableA("JXM_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dlls.c_str());
        SetEnvironmentVariableA("JX_SERVER", nullptr);
        ASSERT_TRUE(qm_.Admin("script", {"DEFINE QLOCAL(APX.WAIT)"}));
        JXLONG cc, rc;
        ASSERT_TRUE(lib_.Load("jxm.dll"));
        lib_.api.JXCONN("QMW", &hconn_, &cc, &rc);
        ASSERT_EQ(cc, 0);
    }
    void TearDown() override {
        JXLONG cc, rc;
        if (hconn_ != -1) lib_.api.JXDISC(&hconn_, &cc, &rc);
        qm_.Stop();
    }
    // The connections the queue manager has.
    int Connections() {
        std::string dump;
        if (!qm_.Admin("dump", {}, &dump)) return -1;
        int n = 0;
        for (size_t at = 0; (at = dump.find("\nconnection ", at)) != std::string::npos; ++at)
            n++;
        return n;
    }
    bool Put(const std::string& data) {
        JXOD od = JXOD_DEFAULT;
        memset(od.ObjectName, 0, 48);
        memcpy(od.ObjectName, "APX.WAIT", 8);
        JXMD md = JXMD_DEFAULT;
        JXPMO pmo = JXPMO_DEFAULT;
        pmo.Options = 0x4;
        JXLONG cc, rc;
        lib_.api.JXPUT1(hconn_, &od, &md, &pmo, static_cast<JXLONG>(data.size()), data.data(), &cc,
                        &rc);
        return cc == 0;
    }
    // Opens a window, gets with a wait, closes the window while the get waits, and ends the
    // wait: returns once the worker has disconnected.
    void CloseDuringAGet() {
        int before = Connections();
        RECT r = {0, 0, 700, 700};
        HWND window = ApiExCreateWindow(GetModuleHandleA(nullptr), &r);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(winharness::PumpUntil([&] { return IsWindowVisible(window) != FALSE; }, 10000));
        Exerciser ex(GetCurrentProcessId(), window);
        ex.SetText(1116, "QMW");
        ASSERT_TRUE(ex.Issue(1005));
        ASSERT_EQ(ex.CompletionCode(1005), "0") << ex.Reason(1005);
        ex.SetText(5154, "APX.WAIT");
        ASSERT_TRUE(ex.SelectOnly(1129, {"JXOO_INPUT_SHARED"}));
        ASSERT_TRUE(ex.Issue(1009));
        ASSERT_EQ(ex.CompletionCode(1009), "0") << ex.Reason(1009);
        ASSERT_TRUE(ex.SelectOnly(3895, {"JXGMO_WAIT"}));
        ex.SetText(1220 + 2676, "30000");
        ex.SetText(1124, "100");
        ex.ShowPage("JXGET");
        ex.Click(1007);
        ASSERT_TRUE(winharness::PumpUntil([&] { return ex.Text(150) == "JXGET: Waiting..."; },
                                          10000));
        SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window));
        ASSERT_TRUE(Put("after the window"));
        ASSERT_TRUE(winharness::PumpUntil([&] { return Connections() == before; }, 30000))
            << Connections() << " against " << before;
    }
    JxtWinQmgr qm_;
    JxtLibrary lib_;
    JXHCONN hconn_ = -1;
};

TEST_F(ApiExWindow, AResultForAWindowThatHasGoneIsFreedWithItsBuffer) {
    // The first window makes what stays for the program's life (the dialog's section copies,
    // the bound library).
    ASSERT_NO_FATAL_FAILURE(CloseDuringAGet());
    CSMemStatsRec before = CSGetMemStats();
    ASSERT_NO_FATAL_FAILURE(CloseDuringAGet());
    EXPECT_TRUE(winharness::PumpUntil(
        [&] { return CSGetMemStats().liveBlocks == before.liveBlocks; }, 10000))
        << CSGetMemStats().liveBlocks << " blocks against " << before.liveBlocks;
}

} // namespace
