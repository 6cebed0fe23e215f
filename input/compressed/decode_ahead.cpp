#include "input/compressed/decode_ahead.h"

#include <algorithm>
#include <cstring>
#include <exception>

// A standard library without threads (MinGW's win32 thread model, before GCC 13) decodes on
// the reader's thread, as without this ring.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define TAVRIX_DECODE_THREAD 0
#else
#define TAVRIX_DECODE_THREAD 1
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#endif

namespace tavrix {

#if TAVRIX_DECODE_THREAD

namespace {

// The ring: text is handed over a buffer at a time, so that each handover (a lock, perhaps a
// wake-up) is paid once per 512 KiB. Four of them let the inflater run ahead while the
// reader's scan of a piece is slow (its cells written out, its core taken by another process),
// in 2 MiB: zstd's window of 2 MiB or more beside them keeps a run under 12 MB.
constexpr std::size_t ring_buffer_size = 512 * 1024;
constexpr std::size_t ring_buffers = 4;

}  // namespace

struct DecodeAhead {
  explicit DecodeAhead(Decoder& decoder) : decoder(decoder) {}

  Decoder& decoder;  // the thread's alone while it runs
  std::unique_ptr<unsigned char[]> ring =
      std::make_unique_for_overwrite<unsigned char[]>(ring_buffers * ring_buffer_size);
  std::size_t sizes[ring_buffers] = {};  // the text in each buffer
  // compressed_bytes_used() once each buffer was filled.
  std::int64_t compressed_used[ring_buffers] = {};

  std::mutex mutex;
  std::condition_variable changed;
  // Under the mutex: buffers filled and buffers handed back, each counted from the start.
  std::uint64_t filled = 0;
  std::uint64_t emptied = 0;
  bool stopping = false;
  bool ended = false;           // the thread is done: the text's end, a fault, or no memory
  std::int64_t end_result = 0;  // decode()'s last result: 0 or -1
  std::exception_ptr thrown;
  std::string read_error;
  std::thread thread;

  // The reader's: bytes already taken from the oldest filled buffer, and where the compressed
  // bytes stood once the last buffer taken from was filled.
  std::size_t taken = 0;
  std::int64_t compressed_taken = 0;
};

namespace {

unsigned char* buffer_at(DecodeAhead& ahead, std::uint64_t count) {
  return ahead.ring.get() + (count % ring_buffers) * ring_buffer_size;
}

void decode_into_ring(DecodeAhead& ahead) {
  std::unique_lock lock(ahead.mutex);
  for (;;) {
    ahead.changed.wait(
        lock, [&ahead] { return ahead.stopping || ahead.filled - ahead.emptied < ring_buffers; });
    if (ahead.stopping) return;
    const std::uint64_t slot = ahead.filled;
    lock.unlock();
    std::int64_t count = -1;
    std::exception_ptr thrown;
    std::string read_error;
    try {
      count = decode(ahead.decoder, buffer_at(ahead, slot), ring_buffer_size);
      if (count < 0 && decoder_problem(ahead.decoder).empty()) {
        read_error = file_io::last_error_text();
      }
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    if (count <= 0) {
      ahead.ended = true;
      ahead.end_result = count;
      ahead.thrown = thrown;
      ahead.read_error = std::move(read_error);
      ahead.changed.notify_all();
      return;
    }
    ahead.sizes[slot % ring_buffers] = static_cast<std::size_t>(count);
    ahead.compressed_used[slot % ring_buffers] = compressed_bytes_used(ahead.decoder);
    ++ahead.filled;
    ahead.changed.notify_all();
  }
}

}  // namespace

void DecodeAheadDelete::operator()(DecodeAhead* ahead) const {
  {
    const std::lock_guard lock(ahead->mutex);
    ahead->stopping = true;
  }
  ahead->changed.notify_all();
  ahead->thread.join();
  delete ahead;
}

DecodeAheadPointer start_decode_ahead(Decoder& decoder) {
  DecodeAheadPointer ahead;
  auto* made = new DecodeAhead(decoder);
  try {
    made->thread = std::thread(decode_into_ring, std::ref(*made));
  } catch (const std::system_error&) {
    delete made;
    return ahead;
  }
  ahead.reset(made);
  return ahead;
}

std::int64_t take_decoded(DecodeAhead& ahead, unsigned char* out, std::size_t size) {
  std::size_t copied = 0;
  while (copied < size) {
    std::unique_lock lock(ahead.mutex);
    ahead.changed.wait(lock, [&ahead] { return ahead.filled > ahead.emptied || ahead.ended; });
    if (ahead.filled == ahead.emptied) {
      if (ahead.thrown) std::rethrow_exception(ahead.thrown);
      // The text before a fault is handed over first, as decode() hands it: the fault comes
      // with the next call.
      if (copied > 0 || ahead.end_result == 0) return static_cast<std::int64_t>(copied);
      return -1;
    }
    const std::uint64_t slot = ahead.emptied;
    const std::size_t in_slot = ahead.sizes[slot % ring_buffers];
    ahead.compressed_taken = ahead.compressed_used[slot % ring_buffers];
    lock.unlock();
    // The buffer is the reader's until it is handed back.
    const std::size_t part = std::min(size - copied, in_slot - ahead.taken);
    std::memcpy(out + copied, buffer_at(ahead, slot) + ahead.taken, part);
    copied += part;
    ahead.taken += part;
    if (ahead.taken == in_slot) {
      ahead.taken = 0;
      lock.lock();
      ++ahead.emptied;
      lock.unlock();
      ahead.changed.notify_all();
    }
  }
  return static_cast<std::int64_t>(copied);
}

std::int64_t compressed_bytes_taken(const DecodeAhead& ahead) {
  return ahead.compressed_taken;
}

const std::string& decode_ahead_read_error(const DecodeAhead& ahead) {
  return ahead.read_error;
}

#else

struct DecodeAhead {
  std::string read_error;
};

void DecodeAheadDelete::operator()(DecodeAhead* ahead) const {
  delete ahead;
}

DecodeAheadPointer start_decode_ahead(Decoder&) {
  return nullptr;
}

std::int64_t take_decoded(DecodeAhead&, unsigned char*, std::size_t) {
  return -1;
}

std::int64_t compressed_bytes_taken(const DecodeAhead&) {
  return 0;
}

const std::string& decode_ahead_read_error(const DecodeAhead& ahead) {
  return ahead.read_error;
}

#endif

}  // namespace tavrix
