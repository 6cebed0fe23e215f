// Decimal values read with one 16-byte vector each: the point taken out by a blend, the
// digits moved to the end of the vector by one shuffle, and summed in pairs, fours and eights
// by three multiply-adds. A value's digits and point become one 64-bit significand and a power
// of ten with no loop and no branch on their count; the float32 then comes from that as the
// word-at-a-time reader (scan/decimal_words.h) has it, exactly.
// Needs SSE4.1 (a kernel of AVX2 or wider includes it after scan_steps.h, so that it is
// compiled for the kernel's instruction set).
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "scan/block_classes.h"
#include "scan/decimal_words.h"

namespace tavrix {
namespace {

// A bit per byte of the 16 at v, set for the digits. Bits 16 and up are clear: counting the
// trailing zeros of its complement stops at 16.
inline unsigned digit_bits16(__m128i v) {
  // Adding 0x50 takes '0' to '9', and nothing else, to -128 to -119.
  const __m128i digits = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_add_epi8(v, _mm_set1_epi8(0x50)));
  return static_cast<unsigned>(_mm_movemask_epi8(digits));
}

// The number that the first `count` (1 to 16) bytes of v, all digits, spell.
inline std::uint64_t vector_digits_value(__m128i v, int count) {
  const __m128i ramp = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  // Byte j of the shuffled vector is byte j - (16 - count) of the digits: they end at byte
  // 15, led by zeros (a shuffle index below zero gives zero).
  const __m128i digits =
      _mm_shuffle_epi8(_mm_subs_epu8(v, _mm_set1_epi8('0')),
                       _mm_add_epi8(ramp, _mm_set1_epi8(static_cast<char>(count - 16))));
  const __m128i pairs = _mm_maddubs_epi16(digits, _mm_set1_epi16(10 + (1 << 8)));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(100 + (1 << 16)));
  // Each four is at most 9999: the eights fit 32 bits.
  const __m128i eights =
      _mm_madd_epi16(_mm_packus_epi32(fours, fours), _mm_set1_epi32(10000 + (1 << 16)));
  return std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights))} * 100000000 +
         static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
}

// Reads the unsigned decimal number at q when it has the shape grids print: digits with an
// optional point among or around them, at least one and at most eighteen digits in all, then
// an optional exponent: 'e' or 'E', an optional sign and one to three digits. Returns the
// byte after it with its float32 in `value`, or nullptr for any other text and for the rare
// value that scaled_significand_to_float leaves; the caller then reads it the slower way.
// Takes the same texts as read_grid_decimal, and more digits before the point. Reads at most
// the 40 bytes from q on.
inline const unsigned char* read_decimal_by_vector(const unsigned char* q, float& value) {
  const __m128i ramp = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const int whole_digits = std::countr_zero(~digit_bits16(head));
  // Without a point the two loads are the same bytes; with one, the bytes after it move
  // down over it.
  const int point = q[whole_digits] == '.';
  const __m128i after_point = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + point));
  const __m128i joined = _mm_blendv_epi8(
      after_point, head, _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(whole_digits)), ramp));
  const int digits = std::countr_zero(~digit_bits16(joined));
  if (digits == 0) return nullptr;
  std::uint64_t significand = vector_digits_value(joined, digits);
  const unsigned char* at = q + point + digits;
  int fraction_digits = point != 0 ? digits - whole_digits : 0;
  if (digits == 16) {
    // Doubles printed in full have 17 digits: the rest, up to eighteen in all, from a word.
    const std::uint64_t rest = load_word(at) - 0x3030303030303030ULL;
    const int rest_digits = leading_digits(rest);
    if (rest_digits > 2) return nullptr;
    significand = significand * word_digit_scales[rest_digits] + digits_value(rest, rest_digits);
    at += rest_digits;
    // Past the point, if it came among the first 16 digits or right after them; else whole
    // digits, and a point after them is left to the slower reader.
    if (point != 0) {
      fraction_digits += rest_digits;
    } else if (*at == '.') {
      return nullptr;
    }
  }
  return read_exponent_and_scale(at, significand, -fraction_digits, value);
}

// Converts every value starting at a bit of `value_starts` in the block at p into float32
// cells (see the kernel interface in scan_steps.h), each read by read_decimal_by_vector, and a
// value that it leaves by Cells::parse_fast; false as soon as that one leaves a value too.
template <class Cells>
bool convert_decimals(const BlockMasks& block, const unsigned char* p, std::uint64_t value_starts,
                      unsigned char* out) {
  for (std::uint64_t starts = value_starts; starts != 0; starts &= starts - 1) {
    const int i = std::countr_zero(starts);
    const unsigned char* q = p + i;
    const bool negative = *q == '-';
    q += *q == '-' || *q == '+';
    float value;
    const unsigned char* const after = read_decimal_by_vector(q, value);
    if (after != nullptr && ends_value_fast(*after)) {
      write_float_cell<Cells::order>(out, negative ? -value : value);
    } else if (!Cells::parse_fast(block, p, i, out)) {
      return false;
    }
  }
  return true;
}

// The values of a block that the wider kernels convert together: all that start in it but
// the last when that one goes on into the next block (it is read on its own, after them).
struct BlockSpan {
  std::uint64_t starts = 0;      // the values' starts
  std::uint64_t span = 0;        // the bytes from the first value's start to the last's end
  std::uint64_t last_start = 0;  // the start of the value that goes on, or 0
};

// The span of the values that start at the bits of `value_starts` in the block at p; false
// where a value ends at the block's end and the next byte is neither a separator nor a line
// end, which the block's checks do not see: the values are then read one at a time.
inline bool block_span(const BlockMasks& block, const unsigned char* p, std::uint64_t value_starts,
                       BlockSpan& span) {
  const unsigned char next = p[64];
  const bool runs_to_end = (block.value_bytes >> 63) != 0;
  const bool goes_on = runs_to_end && (static_cast<unsigned>(next - '0') <= 9 || next == '.' ||
                                       (next | 0x20) == 'e' || next == '-' || next == '+');
  if (runs_to_end && !goes_on && !ends_value_fast(next)) return false;
  // From the first value's start on: a value carried over from the previous block ends
  // before it.
  span.span = 0 - (value_starts & (0 - value_starts));
  span.starts = value_starts;
  span.last_start = 0;
  if (goes_on) {
    span.last_start = std::uint64_t{1} << (63 - std::countl_zero(value_starts));
    span.starts &= ~span.last_start;
    span.span &= span.last_start - 1;
  }
  return true;
}

// Converts the value that goes on into the next block, if any, after the `count` before it.
template <class Cells>
bool convert_last_value(const BlockMasks& block, const unsigned char* p, const BlockSpan& span,
                        int count, unsigned char* out) {
  return span.last_start == 0 ||
         convert_decimals<Cells>(block, p, span.last_start, out + Cells::bytes * count);
}

}  // namespace
}  // namespace tavrix
