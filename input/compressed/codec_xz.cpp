// xz streams through liblzma, which checks each block's integrity check (CRC-32, CRC-64 or
// SHA-256). Concatenated streams and the zero padding between them are read by the library
// itself: one file is one member here.
#include <new>

#include "input/compressed/codecs.h"

#if defined(TAVRIX_HAVE_LZMA)
#include <lzma.h>
#endif

namespace tavrix::codecs {

#if defined(TAVRIX_HAVE_LZMA)
namespace {

void start(lzma_stream& stream) {
  // No memory limit of its own: a stream needs what its writer's dictionary asks for (64 MiB
  // at xz -9), and a failed allocation ends the run as any other.
  const lzma_ret code = lzma_stream_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED);
  if (code != LZMA_OK) throw std::bad_alloc();
}

void* create() {
  auto* stream = new lzma_stream;
  *stream = LZMA_STREAM_INIT;
  try {
    start(*stream);
  } catch (...) {
    delete stream;
    throw;
  }
  return stream;
}

void destroy(void* state) {
  auto* stream = static_cast<lzma_stream*>(state);
  lzma_end(stream);
  delete stream;
}

void restart(void* state) {
  start(*static_cast<lzma_stream*>(state));
}

Step step(void* state, const unsigned char* in, std::size_t in_size, unsigned char* out,
          std::size_t out_size, bool input_ended) {
  auto& stream = *static_cast<lzma_stream*>(state);
  stream.next_in = in;
  stream.avail_in = in_size;
  stream.next_out = out;
  stream.avail_out = out_size;
  // With concatenated streams the library knows the last one ended only when told so.
  const lzma_ret code = lzma_code(&stream, input_ended ? LZMA_FINISH : LZMA_RUN);
  Step result;
  result.consumed = in_size - stream.avail_in;
  result.produced = out_size - stream.avail_out;
  switch (code) {
    case LZMA_OK:
    case LZMA_BUF_ERROR:  // no progress: more input or room is needed, or the input is cut
      break;
    case LZMA_STREAM_END:
      result.result = StepResult::member_end;
      break;
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
      throw std::bad_alloc();
    case LZMA_DATA_ERROR:
      result.result = StepResult::fault;
      result.problem = "its integrity check or its data is corrupt";
      break;
    case LZMA_OPTIONS_ERROR:
      result.result = StepResult::fault;
      result.problem = "it uses options this program does not read";
      break;
    default:
      result.result = StepResult::fault;
      result.problem = "its xz data is corrupt";
      break;
  }
  return result;
}

constexpr Codec xz{"xz", create, destroy, restart, step};

}  // namespace

const Codec* xz_codec() {
  return &xz;
}
#else
const Codec* xz_codec() {
  return nullptr;
}
#endif

}  // namespace tavrix::codecs
