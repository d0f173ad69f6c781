// The inquiry after a connect, against entry points that record what they are asked: the
// platform and, for a blank name, the queue manager's name; nothing inquired or closed when the
// queue manager object could not be opened. And the worker's request queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apiexint.h"
#include "csmem.h"

namespace {

std::vector<std::string> Calls;
JXLONG OpenAnswer = JXCC_OK;
JXLONG AskedSelectors[2];
JXLONG AskedCount = 0;

void JXENTRY FakeOpen(JXHCONN, JXOD* od, JXLONG options, JXHOBJ* hobj, JXLONG* cc, JXLONG* rc) {
    Calls.push_back("OPEN " + std::to_string(od->ObjectType) + " " + std::to_string(options));
    *cc = OpenAnswer;
    *rc = OpenAnswer ? JXRC_NOT_AUTHORIZED : 0;
    if (!OpenAnswer) *hobj = 44;
}

void JXENTRY FakeInq(JXHCONN, JXHOBJ hobj, JXLONG count, const JXLONG* selectors, JXLONG intCount,
                     JXLONG* ints, JXLONG charLength, char* chars, JXLONG* cc, JXLONG* rc) {
    Calls.push_back("INQ " + std::to_string(hobj) + " " + std::to_string(count));
    AskedCount = count;
    memcpy(AskedSelectors, selectors, static_cast<size_t>(count) * sizeof(JXLONG));
    if (intCount >= 1) ints[0] = 11;
    if (count == 2 && charLength >= 48) {
        memset(chars, ' ', 48);
        memcpy(chars, "QMREPORTED", 10);
    }
    *cc = 0;
    *rc = 0;
}

void JXENTRY FakeClose(JXHCONN, JXHOBJ* hobj, JXLONG, JXLONG* cc, JXLONG* rc) {
    Calls.push_back("CLOSE " + std::to_string(*hobj));
    *hobj = -1;
    *cc = 0;
    *rc = 0;
}

class ApiExInquiry : public ::testing::Test {
  protected:
    void SetUp() override {
        Calls.clear();
        OpenAnswer = JXCC_OK;
        AskedCount = 0;
        api.JXOPEN = FakeOpen;
        api.JXINQ = FakeInq;
        api.JXCLOSE = FakeClose;
    }
    JXApiTable api{};
};

TEST_F(ApiExInquiry, ATypedNameAsksThePlatformOnly) {
    char name[APIEX_NAME_ROOM] = "QM1";
    JXLONG platform = 0;
    ApiExInquireQmgrName(7, name, &platform, &api);
    EXPECT_EQ(Calls, (std::vector<std::string>{"OPEN 5 32", "INQ 44 1", "CLOSE 44"}));
    EXPECT_EQ(AskedSelectors[0], JXIA_PLATFORM);
    EXPECT_EQ(platform, 11);
    EXPECT_STREQ(name, "QM1");
}

TEST_F(ApiExInquiry, ABlankNameAsksTheNameTooCutAtItsFirstBlank) {
    for (const char* typed : {"", " "}) {
        Calls.clear();
        char name[APIEX_NAME_ROOM];
        snprintf(name, sizeof(name), "%s", typed);
        JXLONG platform = 0;
        ApiExInquireQmgrName(7, name, &platform, &api);
        EXPECT_EQ(AskedCount, 2);
        EXPECT_EQ(AskedSelectors[1], JXCA_Q_MGR_NAME);
        EXPECT_STREQ(name, "QMREPORTED");
    }
}

TEST_F(ApiExInquiry, AnObjectThatDidNotOpenIsNeitherInquiredNorClosed) {
    OpenAnswer = JXCC_FAILED;
    char name[APIEX_NAME_ROOM] = "";
    JXLONG platform = 99;
    ApiExInquireQmgrName(7, name, &platform, &api);
    EXPECT_EQ(Calls, (std::vector<std::string>{"OPEN 5 32"}));
    EXPECT_STREQ(name, "");
}

// The worker's queue hands requests over in order, from another thread too, waits out its
// time when empty, refuses past its limit, and frees what was never taken with its blocks.
TEST(ApiExQueue, RequestsComeInOrderAndWhatIsLeftIsFreedWithItsBlocks) {
    ApiExQueue q;
    ApiExQueueInit(&q);
    ApiExRequest r = {};
    EXPECT_EQ(ApiExQueueTake(&q, 0, &r), CS_SEMQUEUE_TIMEOUT);
    EXPECT_EQ(ApiExQueueTake(&q, 20, &r), CS_SEMQUEUE_TIMEOUT);
    for (int i = 0; i < APIEX_QUEUE_MAX; i++) {
        r.verb = APIEX_PUT;
        r.call = static_cast<uint32_t>(i + 1);
        r.put.buffer = nullptr;
        ASSERT_EQ(ApiExQueuePut(&q, &r), 0) << i;
    }
    EXPECT_EQ(ApiExQueuePut(&q, &r), -1) << "a full queue refuses";
    for (int i = 0; i < APIEX_QUEUE_MAX; i++) {
        ApiExRequest got = {};
        ASSERT_EQ(ApiExQueueTake(&q, 0, &got), CS_SEMQUEUE_TAKEN);
        EXPECT_EQ(got.call, static_cast<uint32_t>(i + 1));
    }
    // A request put by another thread wakes a take that waits.
    struct Feed {
        ApiExQueue* q;
        static DWORD WINAPI Run(LPVOID p) {
            auto* f = static_cast<Feed*>(p);
            ApiExRequest late = {};
            late.verb = APIEX_END;
            late.call = 77;
            return static_cast<DWORD>(ApiExQueuePut(f->q, &late));
        }
    } feed{&q};
    HANDLE thread = CreateThread(nullptr, 0, Feed::Run, &feed, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ApiExRequest got = {};
    EXPECT_EQ(ApiExQueueTake(&q, 60000, &got), CS_SEMQUEUE_TAKEN);
    EXPECT_EQ(got.call, 77u);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // What is still queued goes with its blocks.
    ApiExRequest left = {};
    left.verb = APIEX_PUT;
    left.put.buffer = CSGetMem(64);
    ASSERT_NE(left.put.buffer, nullptr);
    ASSERT_EQ(ApiExQueuePut(&q, &left), 0);
    ApiExQueueTerm(&q);
}

} // namespace
