// The synchronise dialog's run on a clock of the test's own: one command at a time, a
// completion taken only for the outstanding row of the current run, a command without a
// completion counted as failed after the time-out and the run going on, late completions
// ignored, counts, and the close after a run of OK without failures.
#include <gtest/gtest.h>

#include <vector>

#include "synccore.h"

namespace {

// What the window would issue: the rows and runs in order; rows in refused cannot be issued.
struct Issued {
    std::vector<std::pair<int, uint32_t>> calls;
    std::vector<int> refused;
    static int Issue(void* context, int row, uint32_t run) {
        auto* self = static_cast<Issued*>(context);
        self->calls.emplace_back(row, run);
        for (int r : self->refused)
            if (r == row) return 1;
        return 0;
    }
};

SyncRun MakeRun(Issued* issued, std::initializer_list<uint16_t> flags) {
    SyncRun run;
    for (uint16_t f : flags) {
        SyncRow r{};
        r.flags = f;
        run.rows.push_back(r);
    }
    run.issue = Issued::Issue;
    run.context = issued;
    return run;
}

TEST(SyncRunSteps, OneCommandAtATimeInRowOrder) {
    Issued issued;
    SyncRun run = MakeRun(&issued, {SYNC_ONLY_A, SYNC_ONLY_B, SYNC_DIFFERS, SYNC_ONLY_A});
    run.rows[0].selected = run.rows[2].selected = run.rows[3].selected = true;
    SyncCounts c = SyncCountRows(run);
    EXPECT_EQ(c.defineA, 0);
    EXPECT_EQ(c.defineB, 2);
    EXPECT_EQ(c.alter, 1);
    ASSERT_TRUE(SyncCanApply(run));

    int64_t now = 1000;
    EXPECT_EQ(SyncStart(run, true, now), SYNC_STEP_WAIT);
    uint32_t number = run.number;
    EXPECT_TRUE(run.busy);
    EXPECT_FALSE(SyncCanApply(run)) << "OK and Apply wait while busy";
    EXPECT_EQ(run.toApply, 3);
    EXPECT_EQ(issued.calls, (std::vector<std::pair<int, uint32_t>>{{0, number}}));
    // A second OK while the first runs issues nothing.
    EXPECT_EQ(SyncStart(run, true, now), SYNC_STEP_WAIT);
    EXPECT_EQ(issued.calls.size(), 1u);

    EXPECT_EQ(SyncComplete(run, 0, number, false, "Queue A.ONE created", now), SYNC_STEP_WAIT);
    EXPECT_EQ(SyncComplete(run, 2, number, false, "", now), SYNC_STEP_WAIT);
    EXPECT_EQ(SyncComplete(run, 3, number, false, nullptr, now), SYNC_STEP_CLOSE);
    EXPECT_EQ(issued.calls,
              (std::vector<std::pair<int, uint32_t>>{{0, number}, {2, number}, {3, number}}));
    EXPECT_FALSE(run.busy);
    EXPECT_EQ(run.doneCount, 3);
    EXPECT_EQ(run.failedCount, 0);
    EXPECT_STREQ(SyncRowStatus(run.rows[0]), "Queue A.ONE created");
    EXPECT_STREQ(SyncRowStatus(run.rows[2]), "Done");
    EXPECT_STREQ(SyncRowStatus(run.rows[1]), "") << "not applied";
}

TEST(SyncRunSteps, ACommandWithoutAnswerTimesOutAndTheRunGoesOn) {
    Issued issued;
    SyncRun run = MakeRun(&issued, {SYNC_ONLY_A, SYNC_ONLY_A});
    run.rows[0].selected = run.rows[1].selected = true;
    int64_t now = 5000;
    ASSERT_EQ(SyncStart(run, true, now), SYNC_STEP_WAIT);
    uint32_t number = run.number;
    EXPECT_EQ(SyncTick(run, now + SYNC_TIMEOUT_SECONDS - 1), SYNC_STEP_WAIT);
    EXPECT_EQ(run.failedCount, 0);
    EXPECT_EQ(SyncTick(run, now + SYNC_TIMEOUT_SECONDS), SYNC_STEP_WAIT);
    EXPECT_EQ(run.failedCount, 1);
    EXPECT_STREQ(SyncRowStatus(run.rows[0]), SYNC_NO_RESPONSE);
    ASSERT_EQ(issued.calls.size(), 2u) << "the next row followed";
    EXPECT_EQ(run.outstanding, 1);

    // The first command's late completion names a row that is no longer outstanding.
    EXPECT_EQ(SyncComplete(run, 0, number, false, "Queue created", now + 61), SYNC_STEP_IGNORED);
    EXPECT_EQ(run.doneCount, 0);
    EXPECT_STREQ(SyncRowStatus(run.rows[0]), SYNC_NO_RESPONSE);
    // The second row's own completion ends the run; with a failure OK leaves the window open.
    EXPECT_EQ(SyncComplete(run, 1, number, false, "Queue created", now + 62), SYNC_STEP_IDLE);
    EXPECT_EQ(run.doneCount, 1);
    EXPECT_EQ(run.failedCount, 1);
}

TEST(SyncRunSteps, CompletionsOfAnotherRunAreIgnored) {
    Issued issued;
    SyncRun run = MakeRun(&issued, {SYNC_DIFFERS});
    run.rows[0].selected = true;
    ASSERT_EQ(SyncStart(run, false, 0), SYNC_STEP_WAIT);
    uint32_t first = run.number;
    ASSERT_EQ(SyncTick(run, SYNC_TIMEOUT_SECONDS), SYNC_STEP_IDLE);
    ASSERT_EQ(SyncStart(run, false, 100), SYNC_STEP_WAIT);
    EXPECT_NE(run.number, first);
    // The first run's answer for the same row comes now: not this run's.
    EXPECT_EQ(SyncComplete(run, 0, first, false, "late", 101), SYNC_STEP_IGNORED);
    EXPECT_TRUE(run.busy);
    EXPECT_EQ(SyncComplete(run, 0, run.number, true, "refused", 102), SYNC_STEP_IDLE);
    EXPECT_EQ(run.failedCount, 1);
    EXPECT_STREQ(SyncRowStatus(run.rows[0]), "refused");
    // A row index beyond the rows names nothing.
    EXPECT_EQ(SyncComplete(run, 7, run.number, false, "", 103), SYNC_STEP_IGNORED);
}

TEST(SyncRunSteps, RowsThatCannotBeIssuedFailAtOnce) {
    Issued issued;
    issued.refused = {0, 2};
    SyncRun run = MakeRun(&issued, {SYNC_ONLY_A, SYNC_ONLY_B, SYNC_ONLY_A});
    for (SyncRow& r : run.rows)
        r.selected = true;
    ASSERT_EQ(SyncStart(run, true, 0), SYNC_STEP_WAIT);
    EXPECT_EQ(run.failedCount, 1);
    EXPECT_EQ(run.outstanding, 1);
    EXPECT_EQ(SyncComplete(run, 1, run.number, false, "", 1), SYNC_STEP_IDLE)
        << "the failures keep the window open";
    EXPECT_EQ(run.failedCount, 2);
    EXPECT_EQ(run.doneCount, 1);
}

TEST(SyncRunSteps, ClearingForgetsTheOutcomes) {
    Issued issued;
    SyncRun run = MakeRun(&issued, {SYNC_ONLY_A, SYNC_ONLY_B});
    run.rows[0].selected = run.rows[1].selected = true;
    ASSERT_EQ(SyncStart(run, false, 0), SYNC_STEP_WAIT);
    SyncComplete(run, 0, run.number, false, "made", 0);
    SyncComplete(run, 1, run.number, true, "refused", 0);
    ASSERT_EQ(run.doneCount + run.failedCount, 2);
    SyncClearOutcomes(run);
    EXPECT_EQ(run.doneCount, 0);
    EXPECT_EQ(run.failedCount, 0);
    EXPECT_EQ(run.toApply, 0);
    for (const SyncRow& r : run.rows) {
        EXPECT_FALSE(r.done);
        EXPECT_STREQ(SyncRowStatus(r), "");
    }
    // Nothing selected: nothing to apply.
    for (SyncRow& r : run.rows)
        r.selected = false;
    EXPECT_FALSE(SyncCanApply(run));
}

TEST(SyncRunSteps, TheCompletionContextCarriesRowAndRun) {
    for (auto [row, number] : {std::pair<int, uint32_t>{0, 1}, {7, 65535}, {65535, 2}}) {
        int r = -1;
        uint32_t n = 0;
        SyncUnpackContext(SyncPackContext(row, number), &r, &n);
        EXPECT_EQ(r, row);
        EXPECT_EQ(n, number);
    }
}

} // namespace

namespace {

// A row that takes several commands: each answer but the last goes on to the next command of
// the same row, with the time-out counted again from it.
TEST(SyncRunSteps, ARowTakesItsCommandsOneAfterTheOther) {
    Issued issued;
    SyncRun run = MakeRun(&issued, {SYNC_ONLY_A, SYNC_ONLY_B});
    run.rows[0].selected = run.rows[1].selected = true;
    int64_t now = 100;
    ASSERT_EQ(SyncStart(run, false, now), SYNC_STEP_WAIT);
    uint32_t number = run.number;
    EXPECT_EQ(SyncProceed(run, 1, number, "x", now), SYNC_STEP_IGNORED) << "not the outstanding row";
    EXPECT_EQ(SyncProceed(run, 0, number + 1, "x", now), SYNC_STEP_IGNORED) << "another run";
    now += SYNC_TIMEOUT_SECONDS - 1;
    EXPECT_EQ(SyncProceed(run, 0, number, "x", now), SYNC_STEP_WAIT);
    EXPECT_EQ(SyncTick(run, now + SYNC_TIMEOUT_SECONDS - 1), SYNC_STEP_WAIT)
        << "the second command's time-out counts from it";
    EXPECT_EQ(run.doneCount + run.failedCount, 0);
    EXPECT_EQ(SyncComplete(run, 0, number, false, "done", now), SYNC_STEP_WAIT);
    EXPECT_EQ(issued.calls,
              (std::vector<std::pair<int, uint32_t>>{{0, number}, {0, number}, {1, number}}));
    // A next command that cannot be issued fails its row, with the text, and the run goes on.
    issued.refused = {1};
    EXPECT_EQ(SyncProceed(run, 1, number, "The command could not be sent", now), SYNC_STEP_IDLE);
    EXPECT_EQ(run.doneCount, 1);
    EXPECT_EQ(run.failedCount, 1);
    EXPECT_STREQ(SyncRowStatus(run.rows[1]), "The command could not be sent");
}

} // namespace
