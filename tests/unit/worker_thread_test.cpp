// The second thread's jobs: each handed job runs once, on the worker or, when the worker has not
// started it by the time it is awaited, on the caller; its effects are seen once it is awaited.
#include "pipeline/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tavrix {
namespace {

// Spins for about `rounds` steps, so that the caller and the worker each run ahead of the
// other now and then.
void busy(int rounds) {
  volatile int sink = 0;
  for (int i = 0; i < rounds; ++i) sink = sink + i;
}

// As the read loop uses it: two jobs handed for each piece, awaited in order while the caller
// does its own share, for many pieces of uneven length.
TEST(WorkerThread, EachJobRunsOnceAndIsSeenWhenAwaited) {
  WorkerThread worker;
  start_worker_thread(worker);
  constexpr int pieces = 20000;
  std::vector<int> first(pieces, 0);
  std::vector<int> second(pieces, 0);
  for (int piece = 0; piece < pieces; ++piece) {
    begin_job(worker, [&, piece] {
      busy(piece % 7 * 50);
      ++first[piece];
    });
    begin_job(worker, [&, piece] {
      busy(piece % 5 * 80);
      ++second[piece];
    });
    busy(piece % 3 * 120);
    finish_job(worker);
    ASSERT_EQ(first[piece], 1) << "piece " << piece;
    finish_job(worker);
    ASSERT_EQ(second[piece], 1) << "piece " << piece;
  }
}

// Leaving early: the jobs handed and not awaited are done before their locals go, and none
// runs after.
TEST(WorkerThread, SettlingLeavesNoJobRunning) {
  for (int round = 0; round < 2000; ++round) {
    WorkerThread worker;
    start_worker_thread(worker);
    std::atomic<int> runs = 0;
    {
      const SettleJobsOnExit settle{worker};
      begin_job(worker, [&] {
        busy(round % 4 * 100);
        ++runs;
      });
      if (round % 2 == 0) {
        begin_job(worker, [&] { ++runs; });
        if (round % 4 == 0) finish_job(worker);
      }
    }
    const int settled = runs;
    busy(200);
    EXPECT_EQ(runs, settled) << "a job ran after settling, round " << round;
    EXPECT_EQ(settled, round % 2 == 0 ? 2 : 1) << "round " << round;
  }
}

// Two halves of one job: whichever thread runs the second, both are done on return.
TEST(WorkerThread, RunBesideDoesBothHalves) {
  for (int round = 0; round < 2000; ++round) {
    int here = 0;
    int beside = 0;
    run_beside(
        [&] {
          busy(round % 3 * 100);
          ++here;
        },
        [&] {
          busy(round % 5 * 60);
          ++beside;
        });
    ASSERT_EQ(here, 1);
    ASSERT_EQ(beside, 1);
  }
}

}  // namespace
}  // namespace tavrix
