// The TRUNO tests against the stand-in queue manager under Wine: a jxqmd started for the
// test suite, its server library bound into an entry-point table, queues defined, filled and
// read back, and load/unload jobs run as the put thread runs them.
#pragma once

#include "jxtwin.h"
#include "qload.h"
#include "trunotest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Collects the texts a job reports, as the load/unload dialog receives them.
class TrunoReplyWindow {
  public:
    TrunoReplyWindow();
    ~TrunoReplyWindow();
    HWND window = nullptr;
    std::vector<std::string> texts;
};

class TrunoStandIn : public ::testing::Test {
  public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

  protected:
    void SetUp() override;

  public:
    // Defines a local queue (the depth limit raised to hold the tests' messages).
    static void Define(const std::string& queue, int maxDepth = 20000);
    // Puts the messages with their descriptors as given (set all context), no syncpoint.
    static void Put(const std::string& queue, const std::vector<TestMessage>& messages);
    // Every message of the queue in delivery order, browsed.
    static std::vector<TestMessage> Browse(const std::string& queue);
    static long Depth(const std::string& queue);
    // A job with the connection and the defaults of the block; queue and file names as given.
    static TrunoParms Job(const std::string& inputQueue, const std::string& outputQueue,
                          const std::string& inputFile, const std::string& outputFile,
                          JXLONG extraOptions = 0);
    // Runs a job as the put thread does; returns its result, the reported text in *text.
    static int Run(TrunoParms job, std::string* text);

    static JxtWinQmgr* qm;
    static JxtLibrary* lib;
    static JXHCONN hconn;
    static JXApiTable api; // the library's table, with the tests' wrappers where set
};

// A descriptor of message i of a large test: its own message and correlation ids, a
// context of its own, a priority from 0 to 9 and mixed persistence.
JXMD NumberedMd(int i);
// Test data of a length: text, binary or both, made from i.
std::string NumberedData(int i, size_t length);
// Tells where two lists of messages first differ ("" when they are the same).
std::string FirstDifference(const std::vector<TestMessage>& got,
                            const std::vector<TestMessage>& want);
