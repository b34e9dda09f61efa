// The render-worker pool: how many workers, how rows are split, and the hand-off.
#include "present/render_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "runtime/diag.h"
#include "support/quiet_headless.h"

namespace corvane::present {
namespace {

// Workers follow the processor count up to four; zero processors still get one, and asking for a
// single worker gives one.
TEST(RenderWorkersTest, OneWorkerPerProcessorUpToFourAndOneWhenAsked) {
  struct Case {
    int processors;
    bool single;
    int workers;
  };
  for (const Case& c : {Case{1, false, 1}, Case{2, false, 2}, Case{3, false, 3}, Case{8, false, 4},
                        Case{0, false, 1}, Case{8, true, 1}, Case{1, true, 1}}) {
    SCOPED_TRACE(c.processors);
    EXPECT_EQ(RenderWorkerCount(c.processors, c.single), c.workers);
  }
}

// A kind for the tests: each worker records its rows and counts every row it is given.
constexpr int32_t kRecordKind = 9001;

// One slot per worker, holding -1 for a worker that was given no rows; the row counts are atomic
// because workers add to them at the same time.
struct Record {
  int32_t first[4] = {-1, -1, -1, -1};
  int32_t end[4] = {-1, -1, -1, -1};
  std::vector<std::atomic<int>>* row_hits = nullptr;
};

// Each worker writes only its own slots, so first and end need no locking; every row in the range
// adds one hit.
void RecordRows(const RenderJob& job, int worker) {
  auto* record = static_cast<Record*>(job.params);
  record->first[worker] = job.first_row;
  record->end[worker] = job.end_row;
  for (int32_t y = job.first_row; y < job.end_row; ++y) ++(*record->row_hits)[y];
}

class RenderWorkersRunTest : public ::testing::Test {
 protected:
  // The handler is installed for each test and removed afterwards, so the kind has no handler
  // outside these tests.
  void SetUp() override { SetJobHandler(kRecordKind, RecordRows); }
  void TearDown() override { SetJobHandler(kRecordKind, nullptr); }
};

TEST_F(RenderWorkersRunTest, RowsSplitAtFirstPlusIRowsOverN) {
  struct Case {
    int workers;
    int32_t first, rows;
    std::vector<std::pair<int32_t, int32_t>> ranges;
  };
  // Boundaries are first + i * rows / n: 3 rows over 2 workers give 0, 1, 3; 10 rows from 10 over
  // 3 give 10, 13, 16, 20; 2 rows over 4 give 0, 0, 1, 1, 2, so a worker may get an empty range.
  std::vector<Case> cases = {
      {2, 0, 3, {{0, 1}, {1, 3}}},
      {1, 5, 4, {{5, 9}}},
      {3, 10, 10, {{10, 13}, {13, 16}, {16, 20}}},
      {4, 0, 2, {{0, 0}, {0, 1}, {1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workers);
    RenderWorkers pool;
    ASSERT_EQ(pool.Start(c.workers), RenderWorkers::StartResult::kOk);
    ASSERT_EQ(pool.count(), c.workers);
    // Sized to first + rows so that every row index up to the end fits.
    std::vector<std::atomic<int>> hits(c.first + c.rows);
    Record record;
    record.row_hits = &hits;
    pool.RunRows(kRecordKind, c.first, c.rows, &record);
    for (int i = 0; i < c.workers; ++i) {
      EXPECT_EQ(record.first[i], c.ranges[i].first);
      EXPECT_EQ(record.end[i], c.ranges[i].second);
    }
  }
}

TEST_F(RenderWorkersRunTest, EveryRowIsDoneOnceInEveryRunBeforeRunReturns) {
  for (int workers = 1; workers <= 4; ++workers) {
    RenderWorkers pool;
    ASSERT_EQ(pool.Start(workers), RenderWorkers::StartResult::kOk);
    // Runs every count from zero up on the same pool, checking that reuse neither skips nor
    // repeats a row.
    for (int32_t rows = 0; rows <= 37; ++rows) {
      std::vector<std::atomic<int>> hits(rows);
      Record record;
      record.row_hits = &hits;
      pool.RunRows(kRecordKind, 0, rows, &record);
      for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(hits[y].load(), 1) << workers << " " << y;
    }
  }
}

TEST_F(RenderWorkersRunTest, AKindWithoutHandlerCompletesWithoutWork) {
  RenderWorkers pool;
  ASSERT_EQ(pool.Start(2), RenderWorkers::StartResult::kOk);
  // The kind has no handler here, and params is null.
  pool.RunRows(kJobDrawAlpha, 0, 10, nullptr);  // no handler yet: returns, touches nothing
  std::vector<std::atomic<int>> hits(4);
  Record record;
  record.row_hits = &hits;
  pool.RunRows(kRecordKind, 0, 4, &record);  // the pool still works afterwards
  // With two workers, the second one's range ends at the last row.
  EXPECT_EQ(record.end[1], 4);
}

TEST_F(RenderWorkersRunTest, RunGivesEachJobToItsOwnWorker) {
  RenderWorkers pool;
  ASSERT_EQ(pool.Start(3), RenderWorkers::StartResult::kOk);
  std::vector<std::atomic<int>> hits(8);
  Record record;
  record.row_hits = &hits;
  // Job i goes to worker i, so with two jobs and three workers the third worker stays idle.
  RenderJob jobs[2] = {{kRecordKind, 0, 2, &record}, {kRecordKind, 5, 8, &record}};
  pool.Run(jobs);
  EXPECT_EQ(record.first[0], 0);
  EXPECT_EQ(record.first[1], 5);
  EXPECT_EQ(record.first[2], -1);  // worker 2 had no job
  EXPECT_EQ(hits[6].load(), 1);
}

TEST_F(RenderWorkersRunTest, APoolStopsAndStartsAgain) {
  RenderWorkers pool;
  ASSERT_EQ(pool.Start(4), RenderWorkers::StartResult::kOk);
  pool.Stop();
  EXPECT_EQ(pool.count(), 0);
  pool.Stop();  // twice is harmless
  ASSERT_EQ(pool.Start(2), RenderWorkers::StartResult::kOk);
  std::vector<std::atomic<int>> hits(2);
  Record record;
  record.row_hits = &hits;
  pool.RunRows(kRecordKind, 0, 2, &record);
  EXPECT_EQ(hits[1].load(), 1);
}

TEST(RenderWorkersEngineTest, TheEnginePoolLivesFromStartToStop) {
  // No engine pool exists until StartRenderWorkers, and none remains after StopRenderWorkers.
  EXPECT_EQ(ActiveRenderWorkers(), nullptr);
  ASSERT_TRUE(StartRenderWorkers(2));
  ASSERT_NE(ActiveRenderWorkers(), nullptr);
  EXPECT_EQ(ActiveRenderWorkers()->count(), 2);
  StopRenderWorkers();
  EXPECT_EQ(ActiveRenderWorkers(), nullptr);
}

TEST(RenderWorkersEngineTest, StartFailuresShowWhatCouldNotBeCreated) {
  corvane::testing::QuietHeadless platform;
  struct Case {
    RenderWorkers::StartResult result;
    const char* text;
  };
  for (const Case& c :
       {Case{RenderWorkers::StartResult::kEventFailed, "イベントが作成できませんでした。"},
        Case{RenderWorkers::StartResult::kThreadFailed, "スレッドが起動できませんでした。"}}) {
    platform.ClearDialogs();
    // The dialog starts with a newline, its empty caption, followed by the text in code page 932
    // with the error heading and a blank line.
    ShowStartFailure(c.result);
    ASSERT_EQ(platform.dialogs().size(), 1u);
    EXPECT_EQ(platform.dialogs()[0], "\n" + Sjis(std::string("[エラー]\n\n") + c.text));
  }
}

}  // namespace
}  // namespace corvane::present
