// zstd frames through libzstd, which checks each frame's content checksum where it has one.
// Skippable frames are passed over by the library itself.
#include <new>

#include "input/compressed/codecs.h"

#if defined(TAVRIX_HAVE_ZSTD)
#include <zstd.h>
#include <zstd_errors.h>
#endif

namespace tavrix::codecs {

#if defined(TAVRIX_HAVE_ZSTD)
namespace {

void* create() {
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) throw std::bad_alloc();
  return stream;
}

void destroy(void* state) {
  ZSTD_freeDStream(static_cast<ZSTD_DStream*>(state));
}

void restart(void* state) {
  ZSTD_DCtx_reset(static_cast<ZSTD_DStream*>(state), ZSTD_reset_session_only);
}

const char* problem_of(ZSTD_ErrorCode code) {
  switch (code) {
    case ZSTD_error_checksum_wrong:
      return "its checksum does not match its data";
    case ZSTD_error_frameParameter_windowTooLarge:
      return "its window is larger than this program reads (128 MiB)";
    case ZSTD_error_prefix_unknown:
      return "its frame header is not one of a zstd stream";
    default:
      return "its zstd data is corrupt";
  }
}

Step step(void* state, const unsigned char* in, std::size_t in_size, unsigned char* out,
          std::size_t out_size, bool /*input_ended*/) {
  ZSTD_inBuffer input{in, in_size, 0};
  ZSTD_outBuffer output{out, out_size, 0};
  const std::size_t code =
      ZSTD_decompressStream(static_cast<ZSTD_DStream*>(state), &output, &input);
  Step result;
  result.consumed = input.pos;
  result.produced = output.pos;
  if (ZSTD_isError(code)) {
    const ZSTD_ErrorCode error = ZSTD_getErrorCode(code);
    if (error == ZSTD_error_memory_allocation) throw std::bad_alloc();
    result.result = StepResult::fault;
    result.problem = problem_of(error);
  } else if (code == 0) {
    // A frame is whole and every byte of it is out.
    result.result = StepResult::member_end;
  }
  return result;
}

constexpr Codec zstd{"zstd", create, destroy, restart, step};

}  // namespace

const Codec* zstd_codec() {
  return &zstd;
}
#else
const Codec* zstd_codec() {
  return nullptr;
}
#endif

}  // namespace tavrix::codecs
