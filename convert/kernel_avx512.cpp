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
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<unsigned char>(f(static_cast<int>(i)));
  return _mm512_load_si512(bytes.data());
}

// For each 64-bit lane of bytes that each hold a character less '0' (a digit is a byte of at
// most 9), eight times the number of bytes past its leading digits: 64 for none, 0 for eight.
inline __m512i bits_past_digits(__m512i lanes) {
  const __m512i non_digits = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(lanes, _mm512_set1_epi8(9)));
  // The bits below the first non-digit's byte: all 64 when there is none.
  const __m512i digit_bits =
      _mm512_andnot_si512(non_digits, _mm512_sub_epi64(non_digits, _mm512_set1_epi64(1)));
  return _mm512_lzcnt_epi64(digit_bits);
}

// The number that the leading digits of each lane spell, given bits_past_digits() of it.
// Shifted up by that, the digits stand at the lane's top, led by zeros, and what followed them
// is gone; the first digit is the most significant and sits in the lowest byte. Pairs, fours
// and the eight are then summed, each sum within its own 16-, 32- or 64-bit part.
inline __m512i leading_digits_value(__m512i lanes, __m512i bits_past) {
  const __m512i aligned = _mm512_sllv_epi64(lanes, bits_past);
  const __m512i pairs = _mm512_maddubs_epi16(aligned, _mm512_set1_epi16(1 << 8 | 10));
  const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(1 << 16 | 100));
  return _mm512_add_epi64(_mm512_mul_epu32(fours, _mm512_set1_epi64(10000)),
                          _mm512_srli_epi64(fours, 32));
}

// Writes the integer cells (`bytes` wide, big-endian two's complement) of the values that
// start at the bits of `value_starts` in the block at p, eight values at a time, one in each
// 64-bit lane: each lane gathers the eight bytes from its value's first digit on, out of the
// 128 bytes from p. False, after writing only within those cells' room, when a value is out of
// range; for int16 every value has at most eight digits (the block's checks), for int32 at most
// ten, the ninth and tenth gathered in a second pass where a lane has eight.
template <int bytes>
bool convert_integers(const BlockMasks& block, const unsigned char* p, std::uint64_t value_starts,
                      unsigned char* out) {
  const __m512i zero_char = _mm512_set1_epi8('0');
  const __m512i first = _mm512_loadu_si512(p);
  const __m512i second = _mm512_loadu_si512(p + 64);
  const __m512i first_digits = _mm512_sub_epi8(first, zero_char);
  const __m512i second_digits = _mm512_sub_epi8(second, zero_char);
  const __m512i ramp = byte_table([](int i) { return i; });
  // Where each value's digits start, in order: one byte on from a sign (byte 64 at most).
  const __m512i digit_starts = _mm512_maskz_compress_epi8(
      value_starts, _mm512_mask_add_epi8(ramp, block.signs, ramp, _mm512_set1_epi8(1)));
  const std::uint64_t negatives =
      _pext_u64(_mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8('-')), value_starts);
  const int count = std::popcount(value_starts);

  // Lane j of a group's indexes: value j's digit start in each byte, plus 0 to 7.
  __m512i value_of_lane = byte_table([](int i) { return i / 8; });
  const __m512i byte_in_lane = byte_table([](int i) { return i % 8; });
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
        _mm512_add_epi8(_mm512_permutexvar_epi8(value_of_lane, digit_starts), byte_in_lane);
    value_of_lane = _mm512_add_epi8(value_of_lane, _mm512_set1_epi8(8));
    const __m512i head = _mm512_permutex2var_epi8(first_digits, indexes, second_digits);
    const __m512i head_bits_past = bits_past_digits(head);
    __m512i magnitude = leading_digits_value(head, head_bits_past);
    const __m512i limit = _mm512_mask_blend_epi64(negative, _mm512_set1_epi64(largest),
                                                  _mm512_set1_epi64(largest + 1));
    if constexpr (bytes == 2) {
      in_range &= _mm512_mask_cmpgt_epu64_mask(lanes, magnitude, limit) == 0;
    } else {
      // Below 10^8, an eight-digit head is in range; a longer value needs its tail.
      const __mmask8 long_lanes =
          _mm512_mask_testn_epi64_mask(lanes, head_bits_past, head_bits_past);
      if (long_lanes != 0) {
        const __m512i tail = _mm512_permutex2var_epi8(
            first_digits, _mm512_add_epi8(indexes, _mm512_set1_epi8(8)), second_digits);
        const __m512i tail_bits_past = bits_past_digits(tail);
        // Scaled by 10 to the tail's length (0, 1 or 2 digits: 64, 56 or 48 bits past, whose
        // eighths pick lanes 0, 7 and 6 of the powers).
        const __m512i scale = _mm512_permutexvar_epi64(_mm512_srli_epi64(tail_bits_past, 3),
                                                       _mm512_set_epi64(10, 100, 1, 1, 1, 1, 1, 1));
        magnitude = _mm512_mask_add_epi64(magnitude, long_lanes, _mm512_mul_epu32(magnitude, scale),
                                          leading_digits_value(tail, tail_bits_past));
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
