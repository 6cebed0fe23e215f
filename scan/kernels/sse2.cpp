// The SSE2 kernel, for every x86-64 processor: each 64-byte block is classified 16 bytes at a
// time, and its values are parsed one at a time.
#include "scan/kernel_entries.h"

#if TAVRIX_X86_KERNELS
#include <emmintrin.h>

#define TAVRIX_KERNEL sse2
#include "scan/steps/begin.h"

// The kernel's own headers, compiled for its instruction set.
#include "scan/kernels/compare_classifier.h"

namespace tavrix::kernels::sse2 {
namespace {

struct Sse2Vectors {
  using Vector = __m128i;
  static constexpr int width = 16;
  static Vector load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vector splat(char byte) { return _mm_set1_epi8(byte); }
  static Vector zero() { return _mm_setzero_si128(); }
  static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector minus(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
  static Vector most(Vector a, Vector b) { return _mm_max_epu8(a, b); }
  static std::uint64_t bits(Vector v) {
    return static_cast<std::uint64_t>(_mm_movemask_epi8(v) & 0xFFFF);
  }
};

struct Kernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    return classify_by_compares<Sse2Vectors, decimals>(p);
  }

  template <class Cells>
  static bool convert_values(const BlockMasks&, const unsigned char*, std::uint64_t,
                             unsigned char*) {
    return false;
  }
};

}  // namespace
}  // namespace tavrix::kernels::sse2

#include "scan/steps/end.h"
#endif
