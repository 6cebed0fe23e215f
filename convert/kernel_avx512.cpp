// The AVX-512 kernel: each 64-byte block is classified in one register, straight into bit
// masks, and its values are converted together (see convert_values).
#include "kernel_entries.h"

#if TAVRIX_X86_KERNELS
#include <immintrin.h>

#define TAVRIX_KERNEL_ISA \
  "avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"
#include "scan_steps.h"

namespace tavrix {
namespace {

struct Avx512Kernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    const __m512i bytes = _mm512_loadu_si512(p);
    const auto equal = [&](char c) { return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(c)); };
    const std::uint64_t digits =
        _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(9));
    const std::uint64_t signs = equal('-') | equal('+');
    std::uint64_t value_bytes = digits | signs;
    if constexpr (decimals) {
      // 'e' and 'E' differ in one bit only.
      value_bytes |=
          equal('.') | _mm512_cmpeq_epi8_mask(_mm512_or_si512(bytes, _mm512_set1_epi8(0x20)),
                                              _mm512_set1_epi8('e'));
    }
    const std::uint64_t line_feeds = equal('\n');
    const std::uint64_t carriage_returns = equal('\r');
    const std::uint64_t commas = equal(',');
    const std::uint64_t known =
        value_bytes | line_feeds | carriage_returns | commas | equal(' ') | equal('\t');
    return {line_feeds, carriage_returns, digits, value_bytes, signs, commas, ~known};
  }

  template <class Cells>
  static bool convert_values(const BlockMasks&, const unsigned char*, std::uint64_t,
                             unsigned char*) {
    return false;
  }
};

}  // namespace

std::size_t scan_cells_avx512(ScanState& state, const unsigned char* data, std::size_t size,
                              unsigned char* cells) {
  return scan_with<Avx512Kernel>(state, data, size, cells);
}

BlockMasks classify_block_avx512(const unsigned char* p, bool decimals) {
  return decimals ? Avx512Kernel::classify<true>(p) : Avx512Kernel::classify<false>(p);
}

}  // namespace tavrix

TAVRIX_KERNEL_TARGET_END
#endif
