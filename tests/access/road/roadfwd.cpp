// Binds the recording fake as both middleware libraries: the forwarding library is loaded by
// the program's own binding and pointed at the fake, once per test program.
#include "fakejx.h"
#include "locfakes.h"

#include "jxbind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using InstallFn = void (*)(const JXApiTable*);

// Binds the forwarding library as the server and the client library, once per process, and
// points both at the fake.
class ForwarderEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        char path[MAX_PATH];
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        std::string dir(path, n);
        dir = dir.substr(0, dir.find_last_of('\\') + 1) + "fwd";
        SetEnvironmentVariableA("JXM_DLL_PATH", dir.c_str());
        SetEnvironmentVariableA("JXIC_DLL_PATH", dir.c_str());
        SetEnvironmentVariableA("RT58_JXLIBNAME", nullptr);
        for (uint32_t options : {0u, static_cast<uint32_t>(LO_CLIENT)}) {
            Location probe = MakeLocation("PROBE");
            probe.options = options;
            JXApiTable* table = nullptr;
            JXLONG cc, reason;
            char text[300];
            LoadLocationApi(&probe, &table, &cc, &reason, text, sizeof(text));
            ASSERT_EQ(cc, JXCC_OK) << text;
        }
        for (const char* file : {"jxm.dll", "jxic32.dll"}) {
            HMODULE module = GetModuleHandleA((dir + "\\" + file).c_str());
            ASSERT_NE(module, nullptr) << file;
            auto install = reinterpret_cast<InstallFn>(
                reinterpret_cast<void (*)()>(GetProcAddress(module, "JXFakeInstall")));
            ASSERT_NE(install, nullptr);
            install(&FakeQmgr::Table);
        }
    }
};

const ::testing::Environment* const Forwarder =
    ::testing::AddGlobalTestEnvironment(new ForwarderEnvironment);

} // namespace
