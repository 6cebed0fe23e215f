// The AVX-512 kernel: each 64-byte block is classified in one register, straight into bit
// masks, and its values are converted together, each in a vector lane of its own (see
// convert_integers and convert_decimal_values).
#include "scan/kernel_entries.h"

#if TAVRIX_X86_KERNELS
// GCC 12's AVX-512 intrinsics fill the lanes they leave undefined from a variable initialized
// from itself, which its uninitialized-variable warnings then report wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#define TAVRIX_KERNEL avx512
#include "scan/steps/begin.h"

// The kernel's own headers, compiled for its instruction set.
#include "scan/kernels/decimal_blocks.h"

namespace tavrix::kernels::avx512 {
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

// The lanes below, of 32 or 64 bits, each hold digits of one value (less '0'): its last digit
// in the lowest byte, the one before it above, and so on, with zeros above its first.

// The magnitude that each 64-bit lane's digits spell: pairs, fours and the eight summed, each sum
// within its own 16-, 32- or 64-bit part.
inline __m512i lane_magnitudes(__m512i digits) {
  const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(10 << 8 | 1));
  const __m512i fours = _mm512_madd_epi16(pairs, _mm512_set1_epi32(100 << 16 | 1));
  // The low four plus 10000 times the high four, which moves down from bit 32.
  const __m512i high_four = _mm512_srli_epi64(fours, 32);
  return _mm512_sub_epi64(fours,
                          _mm512_mul_epu32(high_four, _mm512_set1_epi64((1LL << 32) - 10000)));
}

// Where the values that start in a block lie, in the order they start.
struct BlockValues {
  __m512i first_digits;     // the block's bytes, less '0'
  __m512i second_digits;    // the next block's bytes, less '0'
  __m512i first_digit;      // byte k: where value k's digits start (64 at most, after a sign)
  __m512i last_digit;       // byte k: where its last digit is (74 at most)
  std::uint64_t negatives;  // bit k: value k has a minus sign
  int count;
};

// Value k's digits in lane k of `lane_bytes` (4 or 8) bytes: the lane's bytes gathered back
// from the value's last digit, less `skip` digits, last first, and those before its first
// digit masked to zero. `value_of_lane` holds k in each byte of lane k.
template <int lane_bytes>
__m512i gather_digits(const BlockValues& values, __m512i value_of_lane, int skip = 0) {
  const __m512i back = byte_table([](int i) { return i % lane_bytes; });
  const __m512i indexes =
      _mm512_sub_epi8(_mm512_permutexvar_epi8(value_of_lane, values.last_digit),
                      _mm512_add_epi8(back, _mm512_set1_epi8(static_cast<char>(skip))));
  // Byte positions run from -7 - skip to 74 here: signed bytes.
  const __mmask64 in_value =
      _mm512_cmple_epi8_mask(_mm512_permutexvar_epi8(value_of_lane, values.first_digit), indexes);
  return _mm512_maskz_permutex2var_epi8(in_value, values.first_digits, indexes,
                                        values.second_digits);
}

// The digit pairs' weights, 10 and 1, for each 16-bit part of a lane; negated for a
// negative value.
inline __m512i positive_weights() {
  return _mm512_set1_epi16(10 << 8 | 1);
}
inline __m512i negative_weights() {
  return byte_table([](int i) { return i % 2 ? -10 : -1; });
}

// The cells of a block whose values have at most eight digits, sixteen at a time in 32-bit
// lanes. Each lane gathers its value's last four digits, and with `more_digits` the four
// before them in another lane: a maddubs and a madd give each four with its sign's weight,
// then one more madd joins the two. False when a value is out of the type's range.
template <class Cells, bool more_digits>
bool convert_values_by_sixteen(const BlockValues& values, unsigned char* out) {
  constexpr int bytes = Cells::bytes;
  constexpr CellTypeTraits traits = Cells::traits;
  // The values lie within -limit..limit; the type's range is checked where it holds less.
  constexpr std::int64_t limit = more_digits ? 99999999 : 9999;
  constexpr bool check_highest = traits.highest < limit;
  constexpr bool check_lowest = traits.lowest > -limit;
  __m512i value_of_lane = byte_table([](int i) { return i / 4; });
  // The low bytes of each lane, in the cell's byte order.
  constexpr bool msb = Cells::order == ByteOrder::msb;
  const __m512i cell_bytes = byte_table([](int i) {
    if (bytes == 1) return i < 16 ? i * 4 : 0;
    const int byte = msb ? bytes - 1 - i % bytes : i % bytes;
    return i < 16 * bytes ? (i / bytes) * 4 + byte : 0;
  });
  bool in_range = true;
  for (int group = 0; group * 16 < values.count; ++group) {
    const auto lanes =
        static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<unsigned>(values.count - group * 16)));
    const __m512i weights =
        _mm512_mask_blend_epi32(static_cast<__mmask16>(values.negatives >> (group * 16)),
                                positive_weights(), negative_weights());
    const auto four_digits = [&](int skip) {
      return _mm512_madd_epi16(
          _mm512_maddubs_epi16(gather_digits<4>(values, value_of_lane, skip), weights),
          _mm512_set1_epi32(100 << 16 | 1));
    };
    __m512i value = four_digits(0);
    if constexpr (more_digits) {
      // Each four is within +-9999: the first in the high half of the lane, 10000 times it
      // added to the last.
      value = _mm512_madd_epi16(
          _mm512_mask_blend_epi16(0xAAAAAAAA, value, _mm512_slli_epi32(four_digits(4), 16)),
          _mm512_set1_epi32(10000 << 16 | 1));
    }
    if constexpr (check_highest || check_lowest) {
      __mmask16 outside = 0;
      if constexpr (check_highest) {
        outside = _mm512_mask_cmpgt_epi32_mask(lanes, value,
                                               _mm512_set1_epi32(static_cast<int>(traits.highest)));
      }
      if constexpr (check_lowest) {
        outside |= _mm512_mask_cmplt_epi32_mask(lanes, value,
                                                _mm512_set1_epi32(static_cast<int>(traits.lowest)));
      }
      in_range &= outside == 0;
    }
    value_of_lane = _mm512_add_epi8(value_of_lane, _mm512_set1_epi8(16));
    const __m512i cells = _mm512_permutexvar_epi8(cell_bytes, value);
    if constexpr (bytes == 1) {
      _mm_mask_storeu_epi8(out + 16 * group, lanes, _mm512_castsi512_si128(cells));
    } else if constexpr (bytes == 2) {
      _mm256_mask_storeu_epi16(out + 32 * group, lanes, _mm512_castsi512_si256(cells));
    } else {
      _mm512_mask_storeu_epi32(out + 64 * group, lanes, cells);
    }
  }
  return in_range;
}

// The 32-bit cells of a block with values of nine or ten digits, eight at a time in 64-bit
// lanes, where a magnitude of ten digits fits: each lane gathers its value's last eight
// digits, and the two before them in another. False when a value is out of range.
template <class Cells>
bool convert_ten_digit_values(const BlockValues& values, unsigned char* out) {
  static_assert(Cells::bytes == 4);
  __m512i value_of_lane = byte_table([](int i) { return i / 8; });
  // The low four bytes of each lane, in the cell's byte order.
  constexpr bool msb = Cells::order == ByteOrder::msb;
  const __m512i cell_bytes =
      byte_table([](int i) { return i < 32 ? (i / 4) * 8 + (msb ? 3 - i % 4 : i % 4) : 0; });
  bool in_range = true;
  for (int group = 0; group * 8 < values.count; ++group) {
    const auto lanes =
        static_cast<__mmask8>(_bzhi_u32(0xFF, static_cast<unsigned>(values.count - group * 8)));
    const auto negative = static_cast<__mmask8>(values.negatives >> (group * 8));
    const __m512i magnitude = _mm512_add_epi64(
        lane_magnitudes(gather_digits<8>(values, value_of_lane)),
        _mm512_mul_epu32(lane_magnitudes(gather_digits<8>(values, value_of_lane, 8)),
                         _mm512_set1_epi64(100000000)));
    const __m512i limit =
        _mm512_mask_blend_epi64(negative, _mm512_set1_epi64(Cells::largest_positive),
                                _mm512_set1_epi64(Cells::largest_negative));
    in_range &= _mm512_mask_cmpgt_epu64_mask(lanes, magnitude, limit) == 0;
    value_of_lane = _mm512_add_epi8(value_of_lane, _mm512_set1_epi8(8));
    const __m512i cells = _mm512_permutexvar_epi8(
        cell_bytes, _mm512_mask_sub_epi64(magnitude, negative, _mm512_setzero_si512(), magnitude));
    _mm256_mask_storeu_epi32(out + 32 * group, lanes, _mm512_castsi512_si256(cells));
  }
  return in_range;
}

// Writes the integer cells (Cells::bytes wide, two's complement in Cells::order) of the values that
// start at the bits of `value_starts` in the block at p, each value's digits gathered into a
// lane of its own and summed there. Where each value's digits start and end comes from the
// block's bit masks, so that nothing waits on the digits but their sums. False, after writing
// only within those cells' room, when a value is out of range.
template <class Cells>
bool convert_integers(const BlockMasks& block, const unsigned char* p, std::uint64_t value_starts,
                      unsigned char* out) {
  const __m512i zero_char = _mm512_set1_epi8('0');
  const __m512i first = _mm512_loadu_si512(p);
  BlockValues values;
  values.first_digits = _mm512_sub_epi8(first, zero_char);
  values.second_digits = _mm512_sub_epi8(_mm512_loadu_si512(p + 64), zero_char);
  const std::uint64_t next_digits =
      _mm512_cmple_epu8_mask(values.second_digits, _mm512_set1_epi8(9));
  values.count = std::popcount(value_starts);
  const __m512i ramp = byte_table([](int i) { return i; });
  values.first_digit = _mm512_maskz_compress_epi8(
      value_starts, _mm512_mask_add_epi8(ramp, block.signs, ramp, _mm512_set1_epi8(1)));
  // The last digits of runs from the first value on (a value carried over from the previous
  // block ends before it); the last value's may lie in the next block.
  const std::uint64_t run_ends = block.digits & ~(block.digits >> 1 | next_digits << 63) &
                                 (0 - (value_starts & (0 - value_starts)));
  values.last_digit = _mm512_mask_set1_epi8(_mm512_maskz_compress_epi8(run_ends, ramp),
                                            std::uint64_t{1} << std::popcount(run_ends),
                                            static_cast<char>(63 + std::countr_zero(~next_digits)));
  values.negatives = _pext_u64(_mm512_cmpeq_epi8_mask(first, _mm512_set1_epi8('-')), value_starts);

  // A sign in the last byte has its digits in the next block, outside the runs found here.
  const std::uint64_t last_sign = block.signs >> 63;
  if ((digit_runs<5>(block.digits, next_digits) | last_sign) == 0) {
    return convert_values_by_sixteen<Cells, false>(values, out);
  }
  if constexpr (Cells::bytes == 4) {
    if ((digit_runs<9>(block.digits, next_digits) | last_sign) != 0) {
      return convert_ten_digit_values<Cells>(values, out);
    }
  }
  return convert_values_by_sixteen<Cells, true>(values, out);
}

// Decimal values of the shapes grids print: an optional sign, up to eight digits, a point and
// up to sixteen digits after it (eighteen at most in all), then an optional exponent: 'e' or
// 'E', an optional sign and one to three digits. In a block where every value has a point, or
// none has, and every value an exponent, or none has, the values are read eight at a time in
// 64-bit lanes: each lane gathers its value's digits before the point, those after it and
// those of its exponent as integers, as integer values are gathered; the significand is then
// scaled by a power of ten and rounded to float32 as scaled_significand_to_float does it, one
// value to a lane. Where a block holds values of any other shape, or a value lies too near a
// rounding boundary, is left to the block path's reading of one value at a time.

// Where the parts of a block's values lie, value k's in byte k: the block's values but the
// last when that one goes on into the next block.
struct DecimalParts {
  BlockValues whole;     // the digits before the point
  BlockValues fraction;  // the digits after it
  BlockValues exponent;  // the exponent's digits
  __m512i fraction_digits;
  std::uint64_t negative_exponents;
  bool with_points;
  bool with_exponents;
  bool long_fractions;  // some value has more than eight digits after its point
};

// The parts of the values that start at the bits of `starts` and lie within `span`; false
// for a block of values of any other shape.
inline bool find_decimal_parts(const BlockMasks& block, const unsigned char* p,
                               std::uint64_t starts, std::uint64_t span, DecimalParts& parts) {
  const __m512i bytes = _mm512_loadu_si512(p);
  // 'e' and 'E' differ in one bit only.
  const std::uint64_t exponents =
      span &
      _mm512_cmpeq_epi8_mask(_mm512_or_si512(bytes, _mm512_set1_epi8(0x20)), _mm512_set1_epi8('e'));
  const std::uint64_t points = span & _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('.'));
  const int count = std::popcount(starts);
  parts.with_points = points != 0;
  parts.with_exponents = exponents != 0;
  // One point to each value or none at all, and so for exponents; signs only at a value's
  // start or right after its exponent's mark.
  if ((parts.with_points && std::popcount(points) != count) ||
      (parts.with_exponents && std::popcount(exponents) != count) ||
      (block.signs & span & ~starts & ~(exponents << 1)) != 0) {
    return false;
  }
  const __m512i ramp = byte_table([](int i) { return i; });
  const __m512i one = _mm512_set1_epi8(1);
  const std::uint64_t ends = block.value_bytes & ~(block.value_bytes >> 1) & span;
  const __m512i first_digit =
      _mm512_maskz_compress_epi8(starts, _mm512_mask_add_epi8(ramp, block.signs, ramp, one));
  const __m512i last_digit = _mm512_maskz_compress_epi8(ends, ramp);
  __m512i significand_end = last_digit;
  __m512i exponent_digit = _mm512_add_epi8(last_digit, one);
  if (parts.with_exponents) {
    const __m512i after_mark = _mm512_add_epi8(ramp, one);
    significand_end = _mm512_sub_epi8(_mm512_maskz_compress_epi8(exponents, ramp), one);
    exponent_digit = _mm512_maskz_compress_epi8(
        exponents, _mm512_mask_add_epi8(after_mark, block.signs >> 1, after_mark, one));
  }
  const __m512i point_at = parts.with_points ? _mm512_maskz_compress_epi8(points, ramp)
                                             : _mm512_add_epi8(significand_end, one);
  const auto lanes =
      static_cast<__mmask64>(_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(count)));
  const __m512i whole_digits = _mm512_sub_epi8(point_at, first_digit);
  parts.fraction_digits =
      parts.with_points ? _mm512_sub_epi8(significand_end, point_at) : _mm512_setzero_si512();
  const __m512i exponent_digits = _mm512_sub_epi8(_mm512_add_epi8(last_digit, one), exponent_digit);
  const __m512i all_digits = _mm512_add_epi8(whole_digits, parts.fraction_digits);
  // Each point and exponent within its value and in that order, so that they pair off with
  // the values one to one; at most eight digits before the point, sixteen after it, eighteen
  // and at least one in all; one to three in an exponent.
  const __mmask64 in_shape =
      _mm512_mask_cmple_epi8_mask(lanes, first_digit, point_at) &
      _mm512_cmple_epi8_mask(point_at, _mm512_add_epi8(significand_end, one)) &
      _mm512_cmple_epu8_mask(whole_digits, _mm512_set1_epi8(8)) &
      _mm512_cmple_epu8_mask(parts.fraction_digits, _mm512_set1_epi8(16)) &
      _mm512_cmple_epu8_mask(all_digits, _mm512_set1_epi8(18)) &
      _mm512_test_epi8_mask(all_digits, all_digits) &
      (parts.with_exponents
           ? _mm512_cmple_epu8_mask(_mm512_sub_epi8(exponent_digits, one), _mm512_set1_epi8(2))
           : ~__mmask64{0});
  if (in_shape != lanes) return false;
  parts.long_fractions =
      _mm512_mask_cmpgt_epu8_mask(lanes, parts.fraction_digits, _mm512_set1_epi8(8)) != 0;
  const __m512i zero_char = _mm512_set1_epi8('0');
  parts.whole.first_digits = _mm512_sub_epi8(bytes, zero_char);
  parts.whole.second_digits = _mm512_sub_epi8(_mm512_loadu_si512(p + 64), zero_char);
  parts.whole.first_digit = first_digit;
  parts.whole.last_digit = _mm512_sub_epi8(point_at, one);
  parts.whole.negatives = _pext_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')), starts);
  parts.whole.count = count;
  parts.fraction = parts.whole;
  parts.fraction.first_digit = _mm512_add_epi8(point_at, one);
  parts.fraction.last_digit = significand_end;
  parts.exponent = parts.whole;
  parts.exponent.first_digit = exponent_digit;
  parts.exponent.last_digit = last_digit;
  parts.negative_exponents =
      _pext_u64(_mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-')), exponents << 1);
  return true;
}

// The values of group `group` (values 8 * group on) as doubles, each its significand times
// its power of ten, in lanes `lanes`; false where one may round otherwise than its text.
inline bool scaled_group(const DecimalParts& parts, int group, __mmask8 lanes, __m512d& scaled) {
  const __m512i value_of_lane = _mm512_add_epi8(byte_table([](int i) { return i / 8; }),
                                                _mm512_set1_epi8(static_cast<char>(8 * group)));
  // Values 8 * group to 8 * group + 7's counts of digits after the point, one to a lane.
  const __m512i places = _mm512_cvtepu8_epi64(_mm512_castsi512_si128(
      _mm512_permutexvar_epi8(_mm512_add_epi8(byte_table([](int i) { return i; }),
                                              _mm512_set1_epi8(static_cast<char>(8 * group))),
                              parts.fraction_digits)));
  __m512i significand = lane_magnitudes(gather_digits<8>(parts.whole, value_of_lane));
  __m512i power = _mm512_sub_epi64(_mm512_setzero_si512(), places);
  if (parts.with_points) {
    // 10^places: up to 10^8 within 32 bits.
    const __m512i scale = _mm512_mask_blend_epi64(
        _mm512_cmpeq_epi64_mask(places, _mm512_set1_epi64(16)),
        _mm512_permutex2var_epi64(
            _mm512_setr_epi64(1, 10, 100, 1000, 10000, 100000, 1000000, 10000000), places,
            _mm512_setr_epi64(100000000, 1000000000, 10000000000, 100000000000, 1000000000000,
                              10000000000000, 100000000000000, 1000000000000000)),
        _mm512_set1_epi64(10000000000000000));
    __m512i fraction = lane_magnitudes(gather_digits<8>(parts.fraction, value_of_lane));
    if (parts.long_fractions) {
      fraction = _mm512_add_epi64(
          fraction,
          _mm512_mullo_epi64(lane_magnitudes(gather_digits<8>(parts.fraction, value_of_lane, 8)),
                             _mm512_set1_epi64(100000000)));
      significand = _mm512_add_epi64(_mm512_mullo_epi64(significand, scale), fraction);
    } else {
      significand = _mm512_add_epi64(_mm512_mul_epu32(significand, scale), fraction);
    }
  }
  __m512d multiplier;
  if (parts.with_exponents) {
    const __m512i exponent = lane_magnitudes(gather_digits<8>(parts.exponent, value_of_lane));
    const auto negative = static_cast<__mmask8>(parts.negative_exponents >> (8 * group));
    power = _mm512_mask_sub_epi64(_mm512_add_epi64(power, exponent), negative, power, exponent);
    // Past 10^22 and 10^-22 the slower reader says.
    const __m512i index = _mm512_add_epi64(power, _mm512_set1_epi64(22));
    if (_mm512_mask_cmpgt_epu64_mask(lanes, index, _mm512_set1_epi64(44)) != 0) return false;
    multiplier = _mm512_mask_i64gather_pd(_mm512_set1_pd(1), lanes, index, double_powers_of_ten, 8);
  } else {
    multiplier = _mm512_mask_blend_pd(
        _mm512_cmpeq_epi64_mask(places, _mm512_set1_epi64(16)),
        _mm512_permutex2var_pd(
            _mm512_setr_pd(1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7), places,
            _mm512_setr_pd(1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15)),
        _mm512_set1_pd(1e-16));
  }
  scaled = _mm512_mul_pd(_mm512_cvtepu64_pd(significand), multiplier);
  // As in scaled_significand_to_float: the float may be out of range past 2^127, and no
  // halfway point between two floats may lie within 3 units of the double's last place of it.
  const __m512i from_halfway =
      _mm512_sub_epi64(_mm512_and_si512(_mm512_castpd_si512(scaled), _mm512_set1_epi64(0x1FFFFFFF)),
                       _mm512_set1_epi64(0x10000000 - 3));
  return (_mm512_mask_cmple_epu64_mask(lanes, from_halfway, _mm512_set1_epi64(6)) |
          _mm512_mask_cmp_pd_mask(lanes, scaled, _mm512_set1_pd(0x1p127), _CMP_NLT_UQ)) == 0;
}

template <class Cells>
bool convert_decimal_values(const BlockMasks& block, const unsigned char* p,
                            std::uint64_t value_starts, unsigned char* out) {
  if (value_starts == 0) return true;
  BlockSpan span;
  if (!block_span(block, p, value_starts, span)) {
    return false;
  }
  DecimalParts parts;
  if (!find_decimal_parts(block, p, span.starts, span.span, parts)) {
    return false;
  }
  // The float's bytes in the cell's byte order.
  const __m256i cell_order =
      Cells::order == ByteOrder::msb
          ? _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6,
                             5, 4, 11, 10, 9, 8, 15, 14, 13, 12)
          : _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5,
                             6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const int count = parts.whole.count;
  for (int group = 0; group * 8 < count; ++group) {
    const auto lanes =
        static_cast<__mmask8>(_bzhi_u32(0xFF, static_cast<unsigned>(count - group * 8)));
    __m512d scaled;
    if (!scaled_group(parts, group, lanes, scaled)) {
      return false;
    }
    const auto negative = static_cast<__mmask8>(parts.whole.negatives >> (8 * group));
    const __m256i bits = _mm256_castps_si256(_mm512_cvtpd_ps(scaled));
    const __m256i signed_bits = _mm256_mask_xor_epi32(
        bits, negative, bits, _mm256_set1_epi32(static_cast<int>(0x80000000U)));
    _mm256_mask_storeu_epi32(out + 32 * group, lanes, _mm256_shuffle_epi8(signed_bits, cell_order));
  }
  return convert_last_value<Cells>(block, p, span, count, out);
}

struct Kernel {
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
    const std::uint64_t tabs = equal('\t');
    const std::uint64_t known =
        value_bytes | line_feeds | carriage_returns | commas | equal(' ') | tabs;
    return {line_feeds, carriage_returns, digits, value_bytes, signs, commas, ~known, tabs};
  }

  template <class Cells>
  static bool convert_values(const BlockMasks& block, const unsigned char* p,
                             std::uint64_t value_starts, unsigned char* out) {
    if constexpr (Cells::decimals) {
      // float64 values are read one at a time.
      if constexpr (Cells::type != CellType::float32) {
        return false;
      } else {
        return convert_decimal_values<Cells>(block, p, value_starts, out);
      }
    } else {
      return convert_integers<Cells>(block, p, value_starts, out);
    }
  }
};

}  // namespace
}  // namespace tavrix::kernels::avx512

#include "scan/steps/end.h"
#endif
