// The AVX-512 kernel: each 64-byte block is classified in one register, straight into bit
// masks, and its values are converted together (see convert_values).
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "float_text.h"
#include "kernel_entries.h"

#if TAVRIX_X86_KERNELS
// GCC 12's AVX-512 intrinsics fill the lanes they leave undefined from a variable initialized
// from itself, which its uninitialized-variable warning then reports wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

TAVRIX_KERNEL_TARGET("avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")

#include "scan_steps.h"

namespace tavrix {
namespace {

// Byte i of the table is f(i).
template <class F>
__m512i byte_table(F f) {
  alignas(64) std::array<unsigned char, 64> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(f(static_cast<int>(i)));
  }
  return _mm512_load_si512(bytes.data());
}

// The lanes below hold a value's characters less '0' (a digit is a byte of at most 9), its
// first character in the lane's top byte, the next below it, and so on.

// A lane's leading digits moved down to its low bytes, the last digit lowest, with zeros
// above them (read as a number, lanes then compare as the values their digits spell), and
// eight times their count.
struct LaneDigits {
  __m512i aligned;
  __m512i bits;
};

inline LaneDigits lane_digits(__m512i lanes) {
  const __m512i non_digits = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(lanes, _mm512_set1_epi8(9)));
  // Up to the first non-digit, or all 64.
  const __m512i bits = _mm512_lzcnt_epi64(non_digits);
  return {_mm512_srlv_epi64(lanes, _mm512_sub_epi64(_mm512_set1_epi64(64), bits)), bits};
}

// The value that the digits of each lane of LaneDigits::aligned spell: pairs, fours and the
// eight summed, each sum within its own 16-, 32- or 64-bit part.
inline __m512i digits_value(__m512i aligned) {
  const __m512i pairs = _mm512_maddubs_epi16(aligned, _mm512_set1_epi16(10 << 8 | 1));
  const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(100 << 16 | 1));
  // The low four plus 10000 times the high four: the high four moves down from bit 32.
  const __m512i high_four = _mm512_srli_epi64(fours, 32);
  return _mm512_sub_epi64(fours,
                          _mm512_mul_epu32(high_four, _mm512_set1_epi64((1LL << 32) - 10000)));
}

// A number of up to eight digits as LaneDigits::aligned holds it.
constexpr std::uint64_t digits_lane(std::uint64_t number) {
  std::uint64_t lane = 0;
  for (int shift = 0; number != 0; shift += 8, number /= 10) lane |= (number % 10) << shift;
  return lane;
}

// Writes the integer cells (`bytes` wide, big-endian two's complement) of the values that
// start at the bits of `value_starts` in the block at p, eight values at a time, one in each
// 64-bit lane: each lane gathers, out of the 128 bytes from p, the eight bytes from its
// value's first digit on. False, after writing only within those cells' room, when a value is
// out of range. For int16 each value has at most eight digits (the block's checks), and only
// one of five or more can be out of range; for int32 at most ten, the ninth and tenth
// gathered again where a lane has eight. Blocks without such long runs of digits, most of
// them, need no range check: their cells are then written with nothing waiting on their
// values.
template <int bytes>
bool convert_integers(const BlockMasks& block, const unsigned char* p, std::uint64_t value_starts,
                      unsigned char* out) {
  const __m512i zero_char = _mm512_set1_epi8('0');
  const __m512i first = _mm512_loadu_si512(p);
  const __m512i first_digits = _mm512_sub_epi8(first, zero_char);
  const __m512i second_digits = _mm512_sub_epi8(_mm512_loadu_si512(p + 64), zero_char);
  const std::uint64_t next_digits = _mm512_cmple_epu8_mask(second_digits, _mm512_set1_epi8(9));
  // A sign in the last byte has its digits in the next block, outside the runs found here.
  constexpr int long_digits = bytes == 2 ? 5 : 9;
  const bool long_values =
      (digit_runs<long_digits>(block.digits, next_digits) | block.signs >> 63) != 0;

  const __m512i ramp = byte_table([](int i) { return i; });
  // Where each value's digits start, in order: one byte on from a sign (byte 64 at most).
  const __m512i digit_starts = _mm512_maskz_compress_epi8(
      value_starts, _mm512_mask_add_epi8(ramp, block.signs, ramp, _mm512_set1_epi8(1)));
  const std::uint64_t negatives =
      _pext_u64(_mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8('-')), value_starts);
  const int count = std::popcount(value_starts);

  // Which value each lane of a group takes, and the byte of it in each byte of the lane.
  __m512i value_of_lane = byte_table([](int i) { return i / 8; });
  const __m512i byte_of_value = byte_table([](int i) { return 7 - i % 8; });
  // Cells in the low bytes of each lane to big-endian cells one after the other.
  const __m512i cell_bytes = byte_table(
      [](int i) { return i < 8 * bytes ? (i / bytes) * 8 + (bytes - 1 - i % bytes) : 0; });
  constexpr std::uint64_t largest = bytes == 2 ? 32767 : 2147483647;
  bool in_range = true;
  for (int group = 0; group * 8 < count; ++group) {
    const auto lanes =
        static_cast<__mmask8>(_bzhi_u32(0xFF, static_cast<unsigned>(count - group * 8)));
    const auto negative = static_cast<__mmask8>(negatives >> (group * 8));
    const __m512i indexes =
        _mm512_add_epi8(_mm512_permutexvar_epi8(value_of_lane, digit_starts), byte_of_value);
    value_of_lane = _mm512_add_epi8(value_of_lane, _mm512_set1_epi8(8));
    const LaneDigits head =
        lane_digits(_mm512_permutex2var_epi8(first_digits, indexes, second_digits));
    __m512i magnitude = digits_value(head.aligned);
    if constexpr (bytes == 2) {
      if (long_values) {
        // Compared digit by digit, before they are summed.
        const __m512i digits_limit =
            _mm512_mask_blend_epi64(negative, _mm512_set1_epi64(digits_lane(largest)),
                                    _mm512_set1_epi64(digits_lane(largest + 1)));
        in_range &= _mm512_mask_cmpgt_epu64_mask(lanes, head.aligned, digits_limit) == 0;
      }
    } else {
      // Values of up to eight digits are in range; a lane of eight digits may have two more.
      const __mmask8 long_lanes =
          long_values ? _mm512_mask_cmpeq_epi64_mask(lanes, head.bits, _mm512_set1_epi64(64)) : 0;
      if (long_lanes != 0) {
        const LaneDigits tail = lane_digits(_mm512_permutex2var_epi8(
            first_digits, _mm512_add_epi8(indexes, _mm512_set1_epi8(8)), second_digits));
        // The head times 10 to the power of the tail's length (0, 1 or 2 digits), plus it.
        const __m512i scale = _mm512_permutexvar_epi64(
            _mm512_srli_epi64(tail.bits, 3),
            _mm512_set_epi64(10000000, 1000000, 100000, 10000, 1000, 100, 10, 1));
        magnitude = _mm512_mask_add_epi64(magnitude, long_lanes, _mm512_mul_epu32(magnitude, scale),
                                          digits_value(tail.aligned));
        const __m512i limit = _mm512_mask_blend_epi64(negative, _mm512_set1_epi64(largest),
                                                      _mm512_set1_epi64(largest + 1));
        in_range &= _mm512_mask_cmpgt_epu64_mask(long_lanes, magnitude, limit) == 0;
      }
    }
    const __m512i cells =
        _mm512_mask_sub_epi64(magnitude, negative, _mm512_setzero_si512(), magnitude);
    const __m512i big_endian = _mm512_permutexvar_epi8(cell_bytes, cells);
    if constexpr (bytes == 2) {
      _mm_mask_storeu_epi16(out + 16 * group, lanes, _mm512_castsi512_si128(big_endian));
    } else {
      _mm256_mask_storeu_epi32(out + 32 * group, lanes, _mm512_castsi512_si256(big_endian));
    }
  }
  return in_range;
}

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
  static bool convert_values(const BlockMasks& block, const unsigned char* p,
                             std::uint64_t value_starts, unsigned char* out) {
    if constexpr (Cells::decimals) {
      return false;
    } else {
      return convert_integers<Cells::bytes>(block, p, value_starts, out);
    }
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
