// A second thread for the conversion run. It takes up to two jobs at a time and does them in
// order, so that half of a piece's scan, then the read of the next piece, go on beside the
// run's own work, and the run can wait for the first without waiting for the second.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

// A standard library without threads (MinGW's win32 thread model, before GCC 13) gets a worker
// that runs each job on the caller's thread.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define TAVRIX_WORKER_THREADS 0
#else
#define TAVRIX_WORKER_THREADS 1
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace tavrix {

// The caller waits for a job by watching whether it is done for a moment before it sleeps,
// and the worker watches for its next job likewise: a piece's jobs take a few hundred
// microseconds, and waking a sleeping thread costs a good share of that. A job the worker has
// not started by the time the caller awaits it is run by the caller instead: on a shared
// machine the worker's core may be taken from it for hundreds of microseconds at a time.
struct WorkerThread {
  std::function<void()> jobs[2];
  std::atomic<std::uint64_t> handed = 0;  // jobs handed over; changed under the mutex
  std::atomic<std::uint64_t> taken = 0;   // jobs started, by either thread; under the mutex
  // Slot k % 2 holds k + 1 once job k is done.
  std::atomic<std::uint64_t> finished[2] = {0, 0};
  std::uint64_t awaited = 0;  // jobs finish_job() has returned for
#if TAVRIX_WORKER_THREADS
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<bool> stopping = false;  // changed under the mutex
  std::thread thread;                  // not joinable when no thread could be started
  ~WorkerThread();                     // lets the jobs handed over finish first
#endif
};

// Starts the worker's thread. Where the system has none to give, jobs run on the caller's
// thread, in finish_job(), and the conversion is the same, only slower.
void start_worker_thread(WorkerThread& worker);

// Hands the worker a job; at most two may be handed over and not yet awaited.
void begin_job(WorkerThread& worker, std::function<void()> job);

// Returns once no job handed over is running or left to run, whatever finish_job() has awaited:
// the worker's thread is waited for, and jobs kept for the caller's thread are dropped. For
// whatever leaves the caller's scope early, so that no job outlives the locals it uses.
void settle_jobs(WorkerThread& worker);

// Settles the worker's jobs (see settle_jobs) when the scope that handed them over is left.
struct SettleJobsOnExit {
  WorkerThread& worker;
  ~SettleJobsOnExit() { settle_jobs(worker); }
};

// Returns once the oldest job not yet awaited is done: true if the caller had to wait for it or
// ran it itself (the worker had not started it), false if it was done already.
bool finish_job(WorkerThread& worker);

// Runs `beside` on a worker thread of its own while `here` runs on the caller's, and returns
// once both are done: for two halves of one job.
template <class Here, class Beside>
void run_beside(Here here, Beside beside) {
  WorkerThread worker;
  start_worker_thread(worker);
  const SettleJobsOnExit settle{worker};
  begin_job(worker, std::function<void()>(std::move(beside)));
  here();
  finish_job(worker);
}

}  // namespace tavrix
