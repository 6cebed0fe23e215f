// The AVX2 kernel: each 64-byte block is classified 32 bytes at a time, and its values are
// parsed one at a time with BMI's bit instructions.
#include "kernel_entries.h"

#if TAVRIX_X86_KERNELS
#include <immintrin.h>

#define TAVRIX_KERNEL_ISA "avx2,bmi,bmi2,popcnt"
#include "scan_steps.h"

namespace tavrix {
namespace {

struct Avx2Kernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    // line feeds, CRs, digits, signs, commas, known bytes, decimal bytes
    std::uint64_t masks[7] = {};
    for (int part = 0; part < 2; ++part) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * part));
      const auto equal = [&](char c) { return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c)); };
      const __m256i line_feeds = equal('\n');
      const __m256i carriage_returns = equal('\r');
      // A digit is a byte whose distance above '0', taken unsigned, is at most 9.
      const __m256i nine = _mm256_set1_epi8(9);
      const __m256i digits = _mm256_cmpeq_epi8(
          _mm256_max_epu8(_mm256_sub_epi8(bytes, _mm256_set1_epi8('0')), nine), nine);
      const __m256i signs = _mm256_or_si256(equal('-'), equal('+'));
      const __m256i commas = equal(',');
      const __m256i separators = _mm256_or_si256(_mm256_or_si256(commas, equal(' ')), equal('\t'));
      __m256i known = _mm256_or_si256(_mm256_or_si256(separators, _mm256_or_si256(digits, signs)),
                                      _mm256_or_si256(line_feeds, carriage_returns));
      __m256i decimal_bytes = _mm256_setzero_si256();
      if constexpr (decimals) {
        // 'e' and 'E' differ in one bit only.
        decimal_bytes = _mm256_or_si256(
            equal('.'), _mm256_cmpeq_epi8(_mm256_or_si256(bytes, _mm256_set1_epi8(0x20)),
                                          _mm256_set1_epi8('e')));
        known = _mm256_or_si256(known, decimal_bytes);
      }
      const __m256i kinds[7] = {line_feeds, carriage_returns, digits, signs, commas,
                                known,      decimal_bytes};
      for (int kind = 0; kind < (decimals ? 7 : 6); ++kind) {
        masks[kind] |= static_cast<std::uint64_t>(
                           static_cast<std::uint32_t>(_mm256_movemask_epi8(kinds[kind])))
                       << (32 * part);
      }
    }
    return {masks[0], masks[1], masks[2], masks[2] | masks[3] | masks[6],
            masks[3], masks[4], ~masks[5]};
  }

  template <class Cells>
  static bool convert_values(const BlockMasks&, const unsigned char*, std::uint64_t,
                             unsigned char*) {
    return false;
  }
};

}  // namespace

std::size_t scan_cells_avx2(ScanState& state, const unsigned char* data, std::size_t size,
                            unsigned char* cells) {
  return scan_with<Avx2Kernel>(state, data, size, cells);
}

BlockMasks classify_block_avx2(const unsigned char* p, bool decimals) {
  return decimals ? Avx2Kernel::classify<true>(p) : Avx2Kernel::classify<false>(p);
}

}  // namespace tavrix

TAVRIX_KERNEL_TARGET_END
#endif
