// The SSE2 kernel, for every x86-64 processor: each 64-byte block is classified 16 bytes at a
// time, and its values are parsed one at a time.
#include "scan/kernels/kernel_entries.h"

#if TAVRIX_X86_KERNELS
#include <emmintrin.h>

#include "scan/scan_steps.h"

namespace tavrix::kernels::sse2 {
namespace {

struct Sse2Kernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    // line feeds, CRs, digits, signs, commas, known bytes, decimal bytes
    std::uint64_t masks[7] = {};
    for (int part = 0; part < 4; ++part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
      const auto equal = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
      const __m128i line_feeds = equal('\n');
      const __m128i carriage_returns = equal('\r');
      // A digit is a byte whose distance above '0', taken unsigned, is at most 9.
      const __m128i digits = _mm_cmpeq_epi8(_mm_max_epu8(_mm_sub_epi8(bytes, zero), nine), nine);
      const __m128i signs = _mm_or_si128(equal('-'), equal('+'));
      const __m128i commas = equal(',');
      const __m128i separators = _mm_or_si128(_mm_or_si128(commas, equal(' ')), equal('\t'));
      __m128i known = _mm_or_si128(_mm_or_si128(separators, _mm_or_si128(digits, signs)),
                                   _mm_or_si128(line_feeds, carriage_returns));
      __m128i decimal_bytes = _mm_setzero_si128();
      if constexpr (decimals) {
        // 'e' and 'E' differ in one bit only.
        decimal_bytes = _mm_or_si128(
            equal('.'),
            _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), _mm_set1_epi8('e')));
        known = _mm_or_si128(known, decimal_bytes);
      }
      const __m128i kinds[7] = {line_feeds, carriage_returns, digits, signs, commas,
                                known,      decimal_bytes};
      for (int kind = 0; kind < (decimals ? 7 : 6); ++kind) {
        masks[kind] |= static_cast<std::uint64_t>(_mm_movemask_epi8(kinds[kind]) & 0xFFFF)
                       << (16 * part);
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

std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size,
                       unsigned char* cells) {
  return scan_with<Sse2Kernel>(state, data, size, cells);
}

BlockMasks classify_block(const unsigned char* p, bool decimals) {
  return decimals ? Sse2Kernel::classify<true>(p) : Sse2Kernel::classify<false>(p);
}

}  // namespace tavrix::kernels::sse2
#endif
