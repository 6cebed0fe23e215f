// bzip2 streams through libbz2, which checks each block's CRC and the stream's combined CRC.
// `cat a.bz2 b.bz2` makes several streams, each started afresh.
#include <algorithm>
#include <limits>
#include <new>

#include "input/compressed/codecs.h"

#if defined(TAVRIX_HAVE_BZIP2)
#include <bzlib.h>
#endif

namespace tavrix::codecs {

#if defined(TAVRIX_HAVE_BZIP2)
namespace {

// Zeroes the struct first, so libbz2 gets null allocator fields and uses its default ones.
// Verbosity and the small-memory flag are both 0, and any failed init is reported as
// std::bad_alloc.
void start(bz_stream& stream) {
  stream = bz_stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) throw std::bad_alloc();
}

// If start throws, the struct is freed before the exception goes on, so a failed create leaks
// nothing.
void* create() {
  auto* stream = new bz_stream{};
  try {
    start(*stream);
  } catch (...) {
    delete stream;
    throw;
  }
  return stream;
}

void destroy(void* state) {
  auto* stream = static_cast<bz_stream*>(state);
  BZ2_bzDecompressEnd(stream);
  delete stream;
}

void restart(void* state) {
  auto& stream = *static_cast<bz_stream*>(state);
  // Ends the old decoder before start zeroes the struct; zeroing first would drop the library's
  // pointers to its buffers.
  BZ2_bzDecompressEnd(&stream);
  start(stream);
}

Step step(void* state, const unsigned char* in, std::size_t in_size, unsigned char* out,
          std::size_t out_size, bool /*input_ended*/) {
  auto& stream = *static_cast<bz_stream*>(state);
  // libbz2 counts in unsigned int, so larger buffers are offered only in part. A 5 GiB input is
  // fed 4294967295 bytes, and `consumed` tells the caller where to resume.
  constexpr std::size_t most = std::numeric_limits<unsigned int>::max();
  in_size = std::min(in_size, most);
  out_size = std::min(out_size, most);
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
  stream.avail_in = static_cast<unsigned int>(in_size);
  stream.next_out = reinterpret_cast<char*>(out);
  stream.avail_out = static_cast<unsigned int>(out_size);
  const int code = BZ2_bzDecompress(&stream);
  Step result;
  result.consumed = in_size - stream.avail_in;
  result.produced = out_size - stream.avail_out;
  // BZ_OK leaves the result going. BZ_STREAM_END ends one stream, which restart follows for a
  // concatenated file, and any other code is a fault.
  if (code == BZ_MEM_ERROR) throw std::bad_alloc();
  if (code == BZ_STREAM_END) {
    result.result = StepResult::member_end;
  } else if (code != BZ_OK) {
    result.result = StepResult::fault;
    result.problem = code == BZ_DATA_ERROR_MAGIC ? "its header is not one of a bzip2 stream"
                                                 : "its CRC or its data is corrupt";
  }
  return result;
}

constexpr Codec bzip2{"bzip2", create, destroy, restart, step};

}  // namespace

const Codec* bzip2_codec() {
  return &bzip2;
}
#else
// Without libbz2 the codec is null, and the run refuses bzip2 input.
const Codec* bzip2_codec() {
  return nullptr;
}
#endif

}  // namespace tavrix::codecs
