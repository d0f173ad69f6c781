// The road's tests against the stand-in queue manager server bind the stand-in's own libraries
// as the location code does: from their own directory.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "jxtwin.h"

namespace {

class StandInEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string dir = JxtWinPath(JXT_DLL_DIR);
        SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dir.c_str());
        SetEnvironmentVariableA("RT58_JXLIBNAME", nullptr);
    }
};
const ::testing::Environment* const StandIn =
    ::testing::AddGlobalTestEnvironment(new StandInEnvironment);

} // namespace
