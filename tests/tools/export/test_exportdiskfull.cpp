// A scheduled export onto a disk that fills part-way. The test runs with a file size limit (its
// ctest entry sets one and ignores the limit's signal), so that the file system refuses the
// export's writes beyond it as a full disk would: the job ends failed, never done, and the
// target is the previous export, byte for byte, with no temporary file left beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "autoexport.h"
#include "cs.h"
#include "defobj.h"
#include "export.h"
#include "expjob.h"
#include "expjobfake.h"
#include "listtest.h"
#include "location.h"
#include "pcfcmd.h"
#include "scratchdir.h"

namespace {

constexpr int kQueues = 3000;            // far more script than the limit lets through
constexpr size_t kFileLimit = 64 * 1024; // the limit of the ctest entry

int32_t FakeClock() {
    return 1709560800; // a Monday morning
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ExportDiskFull, AScheduledExportOntoAFullDiskFailsAndKeepsTheTarget) {
    FakeCommandPath(FakeClock);
    std::string dir = TestScratchDir("expfull");
    std::string target = dir + "full.jxs";
    const std::string previous = "* the previous export\r\n";
    {
        std::ofstream old(target, std::ios::binary);
        old << previous;
    }
    Location l{};
    snprintf(l.qmName, sizeof(l.qmName), "QMF");
    l.levelMask[0] = PCF_MASK_UNKNOWN_LOW;
    l.options = LO_AUTO_EXPORT;
    l.exportKinds = 0x2; // queues
    l.exportType = EXPORT_SCRIPT;
    snprintf(l.exportFile, sizeof(l.exportFile), "%s", target.c_str());
    Location* location = AddLocation(&l);
    ASSERT_NE(location, nullptr);
    location->levelMask[0] = PCF_MASK_UNKNOWN_LOW;
    location->levelMask[1] = PCF_MASK_UNKNOWN_HIGH;
    AutoExportWakeTime();

    AutoExportStart(location);
    AutoExportRun(FakeClock());
    ASSERT_EQ(SentInquiries.size(), 1u);
    std::string descr(60, 'd');
    for (int i = 0; i < kQueues; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "FULL.QUEUE.%05d", i);
        std::vector<uint8_t> q = ReplyBuilder(13).String(2016, name, 48).Int(20, 1)
                                     .String(2013, descr.c_str(), 64).Message(i + 1 == kQueues);
        FakeReply(SentInquiries[0].sequence, &q, i + 1 == kQueues);
    }
    EXPECT_EQ(location->exportState, static_cast<uint32_t>(EXPORT_FAILED))
        << "the file system took every write (run under a file size limit of " << kFileLimit
        << " bytes, as the test's ctest entry does)";
    std::string kept = Read(target);
    EXPECT_TRUE(kept == previous) << "the target holds " << kept.size() << " bytes: "
                                  << kept.substr(0, 80);
    EXPECT_EQ(GetFileAttributesA((target + "_tmp").c_str()), INVALID_FILE_ATTRIBUTES);

    AutoExportReset();
    CSLock(CS_LOCK_REPLIES);
    FreeLocationRequests(location);
    CSUnlock(CS_LOCK_REPLIES);
    DeleteLocation(location, nullptr);
    DeleteFileA(target.c_str());
}

} // namespace
