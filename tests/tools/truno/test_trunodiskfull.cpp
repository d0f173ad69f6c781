// A move to a file on a disk that fills half-way. The test runs with a file size limit (its
// ctest entry sets one), so that the file system refuses the unload's writes beyond it as a
// full disk would: the job reports the failure, backs the unit of work out and cuts the file
// back, and the queue and the file together still hold every message exactly once.
#include "trunojx.h"

#include <set>

namespace {

constexpr int kMessages = 3000;
constexpr size_t kFileLimit = 8 * 1024 * 1024; // the limit of the ctest entry

TEST_F(TrunoStandIn, AMoveToAFullDiskLosesNothingAndDuplicatesNothing) {
    Define("FULL.SRC");
    std::vector<TestMessage> input;
    for (int i = 0; i < kMessages; ++i) {
        JXMD md = NumberedMd(i);
        md.Priority = 5;
        md.Persistence = JXPER_NOT_PERSISTENT;
        input.push_back({md, NumberedData(i, 8 * 1024)});
    }
    Put("FULL.SRC", input);
    std::string file = TrunoTestPath("full.trn");
    TrunoParms job = Job("FULL.SRC", "", "", file, TRUNO_MOVE);
    job.commitInterval = 100;
    std::string text;
    int rc = Run(job, &text);
    ASSERT_EQ(rc, TRUNO_WRITE_ERROR)
        << "the file system took every write (run under a file size limit of " << kFileLimit
        << " bytes, as the test's ctest entry does): " << text;
    EXPECT_EQ(text, "Can not write to file '" + file + "'");

    // The file holds the units of work committed before the disk filled, whole.
    ReadResult written = ReadMessages(file);
    ASSERT_EQ(written.rc, 0) << written.error;
    std::vector<TestMessage> left = Browse("FULL.SRC");
    EXPECT_GT(written.messages.size(), 0u);
    EXPECT_EQ(written.messages.size() % 100, 0u) << "whole units of work only";
    EXPECT_EQ(written.messages.size() + left.size(), input.size());
    EXPECT_EQ(FirstDifference(
                  written.messages,
                  std::vector<TestMessage>(
                      input.begin(), input.begin() + static_cast<long>(written.messages.size()))),
              "");
    // Those of the unit of work that failed were got once more than they were committed.
    size_t backedOut = 0;
    for (TestMessage& m : left)
        if (m.md.BackoutCount == 1) {
            ++backedOut;
            m.md.BackoutCount = 0;
        }
    EXPECT_GT(backedOut, 0u);
    EXPECT_LE(backedOut, 100u);
    EXPECT_EQ(FirstDifference(left, std::vector<TestMessage>(
                                        input.begin() + static_cast<long>(written.messages.size()),
                                        input.end())),
              "")
        << "the messages backed out are back, in order";
    DeleteFileA(file.c_str());
}

} // namespace
