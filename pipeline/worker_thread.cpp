#include "pipeline/worker_thread.h"

#include <chrono>
#include <system_error>

#include "output/cleanup_on_signal.h"

namespace tavrix {
namespace {

bool job_done(const WorkerThread& worker, std::uint64_t job) {
  return worker.finished[job % 2].load() == job + 1;
}

bool has_thread([[maybe_unused]] const WorkerThread& worker) {
#if TAVRIX_WORKER_THREADS
  return worker.thread.joinable();
#else
  return false;
#endif
}

#if TAVRIX_WORKER_THREADS
// Returns true as soon as `ready()` is, false if it is not within `span`, after which the
// caller sleeps on the worker's condition variable instead. Between looks the thread yields,
// so that whatever else is ready to run on this core (the writer of a piped input, another
// process) is not held up by the watch.
template <class Ready>
bool watch_briefly(const Ready& ready, std::chrono::microseconds span) {
  const auto until = std::chrono::steady_clock::now() + span;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
}

// How long the run watches for the worker's job to be done: the run's share of a piece is
// tuned to end with the worker's, so the wait is mostly short.
constexpr std::chrono::microseconds run_watch{20};

// How long the worker watches for its next job before it sleeps. Its jobs for the next piece
// come once the run has written this piece's cells, about when the worker's read ends: the gap
// was measured at 20 to 60 microseconds, waking a sleeping thread on a virtual machine whose
// other core has gone idle at tens to hundreds a piece, a tenth of the run and more. A longer
// watch only wastes the core on a busy machine, where the run itself waits for a turn.
constexpr std::chrono::microseconds worker_watch{100};
#endif

}  // namespace

#if TAVRIX_WORKER_THREADS
WorkerThread::~WorkerThread() {
  if (!thread.joinable()) return;
  {
    const std::lock_guard lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  thread.join();
}
#endif

void start_worker_thread([[maybe_unused]] WorkerThread& worker) {
#if TAVRIX_WORKER_THREADS
  try {
    // The thread keeps the signals that end the run blocked: their handler must run on the
    // run's own thread, beside the temporaries it removes.
    const cleanup_on_signal::Deferral deferral;
    worker.thread = std::thread([&worker] {
      const auto job_waiting = [&worker] {
        return worker.handed > worker.taken || worker.stopping;
      };
      std::unique_lock lock(worker.mutex);
      for (;;) {
        if (!job_waiting()) {
          lock.unlock();
          watch_briefly(job_waiting, worker_watch);
          lock.lock();
        }
        worker.changed.wait(lock, job_waiting);
        if (worker.handed == worker.taken) return;  // stopping, and nothing left to do
        const std::uint64_t job = worker.taken++;
        lock.unlock();
        worker.jobs[job % 2]();
        lock.lock();
        worker.finished[job % 2] = job + 1;
        worker.changed.notify_all();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: finish_job() runs each job itself.
  }
#endif
}

void begin_job(WorkerThread& worker, std::function<void()> job) {
  if (!has_thread(worker)) {
    worker.jobs[worker.handed % 2] = std::move(job);
    ++worker.handed;
    return;
  }
#if TAVRIX_WORKER_THREADS
  {
    const std::lock_guard lock(worker.mutex);
    worker.jobs[worker.handed % 2] = std::move(job);
    ++worker.handed;
  }
  worker.changed.notify_all();
#endif
}

void settle_jobs(WorkerThread& worker) {
  if (worker.awaited == worker.handed) return;  // both counts are the caller's own
  if (has_thread(worker)) {
#if TAVRIX_WORKER_THREADS
    std::unique_lock lock(worker.mutex);
    worker.changed.wait(lock, [&worker] {
      for (std::uint64_t job = worker.awaited; job < worker.handed; ++job) {
        if (!job_done(worker, job)) return false;
      }
      return true;
    });
#endif
  }
  worker.awaited = worker.handed;
}

bool finish_job(WorkerThread& worker) {
  const std::uint64_t job = worker.awaited;
  if (!has_thread(worker)) {
    worker.jobs[job % 2]();
    ++worker.awaited;
    return true;
  }
#if TAVRIX_WORKER_THREADS
  if (job_done(worker, job)) {
    ++worker.awaited;
    return false;
  }
  {
    std::unique_lock lock(worker.mutex);
    if (worker.taken == job) {
      // Not started: run here, while the worker goes on to the next job, if there is one.
      ++worker.taken;
      lock.unlock();
      worker.jobs[job % 2]();
      worker.finished[job % 2] = job + 1;
      ++worker.awaited;
      return true;
    }
  }
  if (!watch_briefly([&worker, job] { return job_done(worker, job); }, run_watch)) {
    std::unique_lock lock(worker.mutex);
    worker.changed.wait(lock, [&worker, job] { return job_done(worker, job); });
  }
  ++worker.awaited;
  return true;
#else
  return true;
#endif
}

}  // namespace tavrix
