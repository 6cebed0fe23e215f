// The AVX2 kernel's float32 values of the fixed-point shape (an optional sign, up to eight
// digits, a point, up to sixteen digits, eighteen at most in all), four at a time in 64-bit
// lanes. Where each value's sign, point and end lie comes from the block's bit masks; each
// lane then gathers its value's digits before the point and those after it as integers, eight
// bytes at a time, and joins them into a significand below 10^18, which converts to the double
// nearest it; one multiplication by a power of ten and the halfway check of
// scaled_significand_to_float follow, and the four are rounded to float32 together. A block of
// values of any other shape, or with a value too near a rounding boundary, is left to the block
// path's reading of one value at a time.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "scan/block_classes.h"
#include "scan/kernels/avx2_lanes.h"
#include "scan/kernels/decimal_blocks.h"
#include "scan/steps/decimal_words.h"

namespace tavrix {
namespace {

// 10^0 to 10^16.
constexpr long long integer_powers_of_ten[17] = {1,
                                                 10,
                                                 100,
                                                 1000,
                                                 10000,
                                                 100000,
                                                 1000000,
                                                 10000000,
                                                 100000000,
                                                 1000000000,
                                                 10000000000,
                                                 100000000000,
                                                 1000000000000,
                                                 10000000000000,
                                                 100000000000000,
                                                 1000000000000000,
                                                 10000000000000000};

// Where each value's first digit, point and last byte lie, value k's at index k, as offsets
// from the block's start; room for a block's values, rounded up to whole groups of four.
struct FixedPointValues {
  alignas(32) std::int64_t first_digit[36];
  alignas(32) std::int64_t point[36];
  alignas(32) std::int64_t end[36];
  int count = 0;
};

// The places of the values that start at the bits of `starts` and lie within `span`; false
// for a block of values without one point each, or with an exponent or a sign within them.
inline bool find_fixed_point_values(const BlockMasks& block, const unsigned char* p,
                                    std::uint64_t starts, std::uint64_t span,
                                    FixedPointValues& values) {
  const auto points_in = [](const unsigned char* q) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), _mm256_set1_epi8('.'))));
  };
  const std::uint64_t points = span & (points_in(p) | std::uint64_t{points_in(p + 32)} << 32);
  const int count = std::popcount(starts);
  if (std::popcount(points) != count ||
      (block.value_bytes & ~block.digits & ~block.signs & span) != points ||
      (block.signs & span & ~starts) != 0) {
    return false;
  }
  std::uint64_t ends = block.value_bytes & ~(block.value_bytes >> 1) & span;
  std::uint64_t points_left = points;
  std::uint64_t starts_left = starts;
  for (int k = 0; k < count; ++k) {
    const int start = std::countr_zero(starts_left);
    values.first_digit[k] = start + static_cast<int>((block.signs >> start) & 1);
    values.point[k] = std::countr_zero(points_left);
    values.end[k] = std::countr_zero(ends);
    starts_left &= starts_left - 1;
    points_left &= points_left - 1;
    ends &= ends - 1;
  }
  // Lanes past the last value: a value of one digit, read and dropped.
  for (int k = count; k % 4 != 0; ++k) {
    values.first_digit[k] = 0;
    values.point[k] = 1;
    values.end[k] = 1;
  }
  values.count = count;
  return true;
}

// Each 64-bit lane below 2^52 as a double, exactly: the double whose last 52 bits it fills,
// less 2^52.
inline __m256d exact_double(__m256i below_2_52) {
  return _mm256_sub_pd(
      _mm256_castsi256_pd(_mm256_or_si256(below_2_52, _mm256_set1_epi64x(0x4330000000000000))),
      _mm256_set1_pd(0x1p52));
}

// The number that the `digits` (up to eight) digits from byte `at` of p spell, per 64-bit
// lane: the eight bytes from there gathered, and moved up so that those after the digits
// leave the lane.
inline __m256i lane_number(const unsigned char* p, __m256i at, __m256i digits) {
  const __m256i bytes = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(p), at, 1);
  const __m256i shift = _mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(8), digits), 3);
  const __m256i quads =
      digit_quads(_mm256_sllv_epi64(_mm256_subs_epu8(bytes, _mm256_set1_epi8('0')), shift));
  // The first four times 10000 plus the last four.
  return _mm256_add_epi64(_mm256_mul_epu32(quads, _mm256_set1_epi64x(10000)),
                          _mm256_srli_epi64(quads, 32));
}

// All ones in the 64-bit lanes of `a` above `limit`, and below it.
inline __m256i above(__m256i a, std::int64_t limit) {
  return _mm256_cmpgt_epi64(a, _mm256_set1_epi64x(limit));
}
inline __m256i below(__m256i a, std::int64_t limit) {
  return _mm256_cmpgt_epi64(_mm256_set1_epi64x(limit), a);
}

// Values k to k + 3, each its significand's double times 10^-places, its digits after the
// point; false where one is out of shape.
inline bool scaled_group(const unsigned char* p, const FixedPointValues& values, int k,
                         __m256d& scaled) {
  scaled = _mm256_setzero_pd();
  const __m256i first_digit =
      _mm256_load_si256(reinterpret_cast<const __m256i*>(values.first_digit + k));
  const __m256i point = _mm256_load_si256(reinterpret_cast<const __m256i*>(values.point + k));
  const __m256i places =
      _mm256_sub_epi64(_mm256_load_si256(reinterpret_cast<const __m256i*>(values.end + k)), point);
  const __m256i whole_digits = _mm256_sub_epi64(point, first_digit);
  const __m256i all_digits = _mm256_add_epi64(whole_digits, places);
  // At most eight digits before the point (none below zero: a point outside its value),
  // sixteen after it, eighteen and at least one in all.
  const __m256i out_of_shape = _mm256_or_si256(
      _mm256_or_si256(_mm256_or_si256(above(whole_digits, 8), below(whole_digits, 0)),
                      _mm256_or_si256(above(places, 16), below(places, 0))),
      _mm256_or_si256(above(all_digits, 18), below(all_digits, 1)));
  if (!_mm256_testz_si256(out_of_shape, out_of_shape)) return false;
  const __m256i after_point = _mm256_add_epi64(point, _mm256_set1_epi64x(1));
  const __m256i whole = lane_number(p, first_digit, whole_digits);
  const __m256i scale = _mm256_i64gather_epi64(integer_powers_of_ten, places, 8);
  const __m256i long_values = _mm256_or_si256(above(places, 8), above(all_digits, 15));
  __m256d nearest;
  if (_mm256_testz_si256(long_values, long_values)) {
    // Below 10^15: the scale within 32 bits, the significand within 52.
    nearest = exact_double(
        _mm256_add_epi64(_mm256_mul_epu32(whole, scale), lane_number(p, after_point, places)));
  } else {
    // The fraction's last eight digits, and those before them; each part below 10^8, and 10^8
    // below 2^32: 32-bit multiplications.
    const __m256i high_digits =
        _mm256_and_si256(above(places, 8), _mm256_sub_epi64(places, _mm256_set1_epi64x(8)));
    const __m256i fraction = _mm256_add_epi64(
        _mm256_mul_epu32(lane_number(p, after_point, high_digits), _mm256_set1_epi64x(100000000)),
        lane_number(p, _mm256_add_epi64(after_point, high_digits),
                    _mm256_sub_epi64(places, high_digits)));
    // The whole part times 10^places, which may pass 2^32: times its two halves.
    const __m256i significand = _mm256_add_epi64(
        _mm256_add_epi64(
            _mm256_mul_epu32(whole, scale),
            _mm256_slli_epi64(_mm256_mul_epu32(whole, _mm256_srli_epi64(scale, 32)), 32)),
        fraction);
    // Its two 32-bit halves converted exactly, then added with one rounding.
    nearest = _mm256_add_pd(
        _mm256_mul_pd(exact_double(_mm256_srli_epi64(significand, 32)), _mm256_set1_pd(0x1p32)),
        exact_double(_mm256_and_si256(significand, _mm256_set1_epi64x(0xFFFFFFFF))));
  }
  scaled = _mm256_mul_pd(nearest,
                         _mm256_i64gather_pd(double_powers_of_ten,
                                             _mm256_sub_epi64(_mm256_set1_epi64x(22), places), 8));
  return true;
}

template <class Cells>
bool convert_decimal_groups(const BlockMasks& block, const unsigned char* p,
                            std::uint64_t value_starts, unsigned char* out) {
  if (value_starts == 0) return true;
  // One point to a value is the only mark this conversion takes: a block with more marks than
  // values (and the one carried over) holds exponents, and is left at once.
  const std::uint64_t marks = block.value_bytes & ~block.digits & ~block.signs;
  if (std::popcount(marks) > std::popcount(value_starts) + 1) return false;
  BlockSpan span;
  FixedPointValues values;
  if (!block_span(block, p, value_starts, span) ||
      !find_fixed_point_values(block, p, span.starts, span.span, values)) {
    return false;
  }
  const auto minus_signs_in = [](const unsigned char* q) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), _mm256_set1_epi8('-'))));
  };
  const std::uint64_t negatives =
      _pext_u64(minus_signs_in(p) | std::uint64_t{minus_signs_in(p + 32)} << 32, span.starts);
  // The float's bytes in the cell's byte order.
  const __m128i cell_order =
      Cells::order == ByteOrder::msb
          ? _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
          : _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i lane_bits = _mm_setr_epi32(1, 2, 4, 8);
  const int count = values.count;
  for (int k = 0; k < count; k += 4) {
    __m256d scaled;
    if (!scaled_group(p, values, k, scaled)) {
      return false;
    }
    // As in scaled_significand_to_float: no halfway point between two floats may lie within
    // 3 units of the double's last place of it.
    const __m256i from_halfway = _mm256_sub_epi64(
        _mm256_and_si256(_mm256_castpd_si256(scaled), _mm256_set1_epi64x(0x1FFFFFFF)),
        _mm256_set1_epi64x(0x10000000 - 3));
    const __m256i near_halfway =
        _mm256_and_si256(_mm256_cmpgt_epi64(from_halfway, _mm256_set1_epi64x(-1)),
                         _mm256_cmpgt_epi64(_mm256_set1_epi64x(7), from_halfway));
    const int left = count - k;
    const int lanes = left >= 4 ? 0xF : (1 << left) - 1;
    if ((_mm256_movemask_pd(_mm256_castsi256_pd(near_halfway)) & lanes) != 0) {
      return false;
    }
    const __m128i negative = _mm_cmpeq_epi32(
        _mm_and_si128(_mm_set1_epi32(static_cast<int>((negatives >> k) & 0xF)), lane_bits),
        lane_bits);
    const __m128i bits =
        _mm_xor_si128(_mm_castps_si128(_mm256_cvtpd_ps(scaled)),
                      _mm_and_si128(negative, _mm_set1_epi32(static_cast<int>(0x80000000U))));
    const __m128i cells = _mm_shuffle_epi8(bits, cell_order);
    if (left >= 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), cells);
    } else {
      _mm_maskstore_epi32(reinterpret_cast<int*>(out + 4 * k),
                          _mm_cmpgt_epi32(_mm_set1_epi32(left), _mm_setr_epi32(0, 1, 2, 3)), cells);
    }
  }
  return convert_last_value<Cells>(block, p, span, count, out);
}

}  // namespace
}  // namespace tavrix
