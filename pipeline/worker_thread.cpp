#include "pipeline/worker_thread.h"

#include <chrono>
#include <system_error>

#include "output/cleanup_on_signal.h"

namespace tavrix {
namespace {

bool has_thread([[maybe_unused]] const SecondLane& lane) {
#if TAVRIX_LANE_THREADS
  return lane.thread.joinable();
#else
  return false;
#endif
}

#if TAVRIX_LANE_THREADS
// Returns true as soon as `ready()` is, false if it is not within about 50 microseconds, after
// which the caller sleeps on the lane's condition variable instead.
template <class Ready>
bool watch_briefly(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}
#endif

}  // namespace

#if TAVRIX_LANE_THREADS
SecondLane::~SecondLane() {
  if (!thread.joinable()) return;
  {
    const std::lock_guard lock(mutex);
    stopping = true;
  }
  changed.notify_all();
  thread.join();
}
#endif

void start_second_lane([[maybe_unused]] SecondLane& lane) {
#if TAVRIX_LANE_THREADS
  try {
    // The thread keeps the signals that end the run blocked: their handler must run on the
    // run's own thread, beside the temporaries it removes.
    const cleanup_on_signal::Deferral deferral;
    lane.thread = std::thread([&lane] {
      std::unique_lock lock(lane.mutex);
      for (;;) {
        if (lane.handed == lane.done && !lane.stopping) {
          lock.unlock();
          watch_briefly([&lane] { return lane.handed.load() > lane.done.load(); });
          lock.lock();
        }
        lane.changed.wait(lock, [&lane] { return lane.handed > lane.done || lane.stopping; });
        if (lane.handed == lane.done) return;  // stopping, and nothing left to do
        std::function<void()>& job = lane.jobs[lane.done % 2];
        lock.unlock();
        job();
        lock.lock();
        ++lane.done;
        lane.changed.notify_all();
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: finish_job() runs each job itself.
  }
#endif
}

void begin_job(SecondLane& lane, std::function<void()> job) {
  if (!has_thread(lane)) {
    lane.jobs[lane.handed % 2] = std::move(job);
    ++lane.handed;
    return;
  }
#if TAVRIX_LANE_THREADS
  {
    const std::lock_guard lock(lane.mutex);
    lane.jobs[lane.handed % 2] = std::move(job);
    ++lane.handed;
  }
  lane.changed.notify_all();
#endif
}

void settle_jobs(SecondLane& lane) {
  if (lane.awaited == lane.handed) return;  // both counts are the caller's own
  if (has_thread(lane)) {
#if TAVRIX_LANE_THREADS
    std::unique_lock lock(lane.mutex);
    lane.changed.wait(lock, [&lane] { return lane.done == lane.handed; });
#endif
  }
  lane.awaited = lane.handed;
}

bool finish_job(SecondLane& lane) {
  if (!has_thread(lane)) {
    lane.jobs[lane.awaited++ % 2]();
    return true;
  }
#if TAVRIX_LANE_THREADS
  const bool waited = lane.done.load() == lane.awaited;
  if (!waited || watch_briefly([&lane] { return lane.done.load() > lane.awaited; })) {
    ++lane.awaited;
    return waited;
  }
  std::unique_lock lock(lane.mutex);
  lane.changed.wait(lock, [&lane] { return lane.done > lane.awaited; });
  ++lane.awaited;
  return true;
#else
  return true;
#endif
}

}  // namespace tavrix
