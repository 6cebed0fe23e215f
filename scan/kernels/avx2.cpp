// The AVX2 kernel: each 64-byte block is classified 32 bytes at a time (an integer grid's by
// table lookups, see integer_classes), and its integer values are converted eight at a time
// (see convert_integers), its float32 values four at a time (see convert_decimal_groups), or
// where they have other shapes, one at a time by the block path.
#include "scan/kernel_entries.h"

#if TAVRIX_X86_KERNELS
#include <immintrin.h>

#define TAVRIX_KERNEL avx2
#include "scan/steps/begin.h"

// The kernel's own headers, compiled for its instruction set.
#include "scan/kernels/avx2_decimals.h"
#include "scan/kernels/avx2_lanes.h"
#include "scan/kernels/compare_classifier.h"
#include "scan/kernels/decimal_blocks.h"

namespace tavrix::kernels::avx2 {
namespace {

// What the first eight bytes of four values (a sign or a digit, then digits, then anything)
// say, per 64-bit lane.
struct ValueHeads {
  // The value's digits within those bytes, moved to the top of the lane as if led by zeros
  // (a sign reads as a leading zero), as two numbers of four digits: the first four in the
  // low 32 bits, the last four in the high 32 bits.
  __m256i quads;
  __m256i negative;  // all ones where the value starts with '-'
  __m256i run;       // 0xFF in the bytes of the value, up to the first byte that is not
  __m256i shift;     // 8 for each byte after the run: 0 where the value may run on
};

// Each byte less '0', or 0 for a byte below '0' (a sign, a separator or a line end).
inline __m256i digit_values(__m256i bytes) {
  return _mm256_subs_epu8(bytes, _mm256_set1_epi8('0'));
}

// All ones in the bytes that are digits: adding 0x50 takes '0' to '9', and nothing else, to
// -128 to -119.
inline __m256i digit_bytes(__m256i bytes) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-118), _mm256_add_epi8(bytes, _mm256_set1_epi8(0x50)));
}

// Per 64-bit lane of `marks` (bytes of 0xFF or 0), its run of 0xFF bytes from the lane's
// first byte on, and in `shift` the bits that follow the run: 8 for each byte after it, as
// many as move the run's bytes up to the top of the lane.
inline __m256i first_run(__m256i marks, __m256i& shift) {
  // Adding 1 turns the run's bytes to 0 and the byte after it from 0 to 1, and leaves the
  // bytes past that as they were: only the run's bytes go from 0xFF to 0.
  const __m256i run = _mm256_andnot_si256(_mm256_sub_epi64(marks, _mm256_set1_epi64x(-1)), marks);
  const __m256i eights = _mm256_set1_epi8(8);
  // The absolute differences from 8 are 0 in the run and 8 after it.
  shift = _mm256_sad_epu8(_mm256_and_si256(run, eights), eights);
  return run;
}

// Per 32-bit lane of `marks` (bytes of 0xFF or 0), its run of 0xFF bytes from the lane's first
// byte on, as first_run() finds it.
inline __m256i first_run32(__m256i marks) {
  return _mm256_andnot_si256(_mm256_sub_epi32(marks, _mm256_set1_epi32(-1)), marks);
}

inline ValueHeads read_heads(__m256i bytes) {
  // The first byte is the value's, a sign or a digit. Bytes after the run are moved out of
  // the lane.
  const __m256i first_byte = _mm256_set1_epi64x(0xFF);
  ValueHeads heads;
  heads.run = first_run(_mm256_or_si256(digit_bytes(bytes), first_byte), heads.shift);
  heads.quads = digit_quads(_mm256_sllv_epi64(digit_values(bytes), heads.shift));
  heads.negative = _mm256_cmpeq_epi64(_mm256_and_si256(bytes, first_byte), _mm256_set1_epi64x('-'));
  return heads;
}

inline __m256i signed_quads(const ValueHeads& heads) {
  return _mm256_sub_epi32(_mm256_xor_si256(heads.quads, heads.negative), heads.negative);
}

// Values of up to eight bytes: each lane's quads, signed, in 32-bit lanes; `low` holds values
// 0, 1, 4 and 5 of eight, `high` 2, 3, 6 and 7, and the result all eight in order.
inline __m256i short_values(const ValueHeads& low, const ValueHeads& high) {
  // Each quad, at most 9999, fits 16 bits; a pair of them weighs 10000 and 1.
  const __m256i quads = _mm256_packs_epi32(signed_quads(low), signed_quads(high));
  return _mm256_madd_epi16(quads, _mm256_set1_epi32(10000 + (1 << 16)));
}

// All ones in the lanes whose first eight bytes are all the value's.
inline __m256i full_lanes(const ValueHeads& heads) {
  return _mm256_cmpeq_epi64(heads.shift, _mm256_setzero_si256());
}

// A value that may run past its first eight bytes: the rest of its digits, at most four,
// read from the eight bytes after them (`tails`); its magnitude is checked against the
// largest that the cell type takes for its sign. Returns the values, signed, in 64-bit
// lanes, and sets `out_of_range` to all ones in the lanes out of range.
template <class Cells>
inline __m256i long_values(const ValueHeads& heads, __m256i tails, __m256i& out_of_range) {
  const __m256i head = _mm256_add_epi64(_mm256_mul_epu32(heads.quads, _mm256_set1_epi64x(10000)),
                                        _mm256_srli_epi64(heads.quads, 32));
  __m256i shift;
  first_run(_mm256_and_si256(digit_bytes(tails), full_lanes(heads)), shift);
  const __m256i tail =
      _mm256_srli_epi64(digit_quads(_mm256_sllv_epi64(digit_values(tails), shift)), 32);
  // 10 to the number of tail digits, by shift / 8 = 8 - digits (taken modulo 8).
  const __m256i scale = _mm256_permutevar8x32_epi32(
      _mm256_setr_epi32(1, 1, 1, 1, 10000, 1000, 100, 10), _mm256_srli_epi64(shift, 3));
  const __m256i magnitude = _mm256_add_epi64(_mm256_mul_epu32(head, scale), tail);
  const __m256i limit =
      _mm256_blendv_epi8(_mm256_set1_epi64x(Cells::largest_positive),
                         _mm256_set1_epi64x(Cells::largest_negative), heads.negative);
  out_of_range = _mm256_cmpgt_epi64(magnitude, limit);
  return _mm256_sub_epi64(_mm256_xor_si256(magnitude, heads.negative), heads.negative);
}

// The low 32 bits of the 64-bit lanes of `low` (values 0, 1, 4 and 5 of eight) and `high`
// (values 2, 3, 6 and 7), in order.
inline __m256i low_halves(__m256i low, __m256i high) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                               _MM_SHUFFLE(2, 0, 2, 0)));
}

// The high 32 bits of the 64-bit lanes of `low` and `high`, in the order of low_halves().
inline __m256i high_halves(__m256i low, __m256i high) {
  return _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(low), _mm256_castsi256_ps(high),
                                               _MM_SHUFFLE(3, 1, 3, 1)));
}

// Values of at most four bytes (a sign or a digit, then digits), from `heads`, each value's
// first four bytes in a 32-bit lane, and `run`, 0xFF in the bytes of the value: the values,
// signed, in those lanes.
inline __m256i four_byte_values(__m256i heads, __m256i run) {
  // Moving the run up to the top of the lane multiplies by 2^(8 * bytes after it), which is
  // the lane of ~run with its bytes reversed, plus one: 0 - (the run reversed).
  const __m256i reverse = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                           2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
  const __m256i scale = _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_shuffle_epi8(run, reverse));
  const __m256i magnitudes = digit_quads(_mm256_mullo_epi32(digit_values(heads), scale));
  const __m256i negative =
      _mm256_cmpeq_epi32(_mm256_and_si256(heads, _mm256_set1_epi32(0xFF)), _mm256_set1_epi32('-'));
  return _mm256_sub_epi32(_mm256_xor_si256(magnitudes, negative), negative);
}

// The first eight bytes of each of the next eight values of `starts` (the block's bytes from p
// on), which it then leaves out: in `low` values 0, 1, 4 and 5, in `high` 2, 3, 6 and 7. Past
// the last start tzcnt gives 64: lanes of bytes read and dropped. (countr_zero would have the
// compiler branch on whether any start is left, which no predictor knows.)
inline void load_group(const unsigned char* p, std::uint64_t& starts, __m256i& low, __m256i& high) {
  const unsigned char* q[8];
  for (auto& at : q) {
    at = p + _tzcnt_u64(starts);
    starts = _blsr_u64(starts);
  }
  low = load_lanes(q[0], q[1], q[4], q[5]);
  high = load_lanes(q[2], q[3], q[6], q[7]);
}

// Whether the cell type holds every integer in -limit..limit.
template <class Cells, std::int64_t limit>
constexpr bool holds_all() {
  return Cells::traits.lowest <= -limit && Cells::traits.highest >= limit;
}

// All ones in the 32-bit lanes of `values` that the cell type does not hold, where values
// may lie anywhere within -limit..limit.
template <class Cells, std::int64_t limit>
inline __m256i outside_type(__m256i values) {
  constexpr CellTypeTraits traits = Cells::traits;
  __m256i outside = _mm256_setzero_si256();
  if constexpr (traits.highest < limit) {
    outside = _mm256_cmpgt_epi32(values, _mm256_set1_epi32(static_cast<int>(traits.highest)));
  }
  if constexpr (traits.lowest > -limit) {
    outside = _mm256_or_si256(
        outside, _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(traits.lowest)), values));
  }
  return outside;
}

// The values of a group of eight (see load_group()) of which some have more than four bytes,
// each read as the eight bytes from its start, and where a value fills them, the eight after
// them too; `out_of_range` nonzero in the lanes of values out of range.
template <class Cells>
inline __m256i long_group_values(const unsigned char* p, std::uint64_t group_starts, int remaining,
                                 __m256i low_bytes, __m256i high_bytes, __m256i& out_of_range) {
  const ValueHeads low = read_heads(low_bytes);
  const ValueHeads high = read_heads(high_bytes);
  // A value that fills its eight bytes may go on: the next eight of its group are read.
  // Where none does, the group's values are those eight bytes.
  __m256i low_tails;
  __m256i high_tails;
  bool long_group = false;
  const __m256i last_byte = _mm256_set1_epi64x(std::int64_t{-1} << 56);
  if (!_mm256_testz_si256(_mm256_or_si256(low.run, high.run), last_byte)) {
    // Finding the starts again costs less than keeping eight pointers at hand throughout.
    std::uint64_t again = group_starts;
    load_group(p + 8, again, low_tails, high_tails);
    // Lanes past the group's last value are left out.
    const __m256i left = _mm256_set1_epi64x(remaining);
    const __m256i low_going_on =
        _mm256_and_si256(_mm256_and_si256(digit_bytes(low_tails), full_lanes(low)),
                         _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(0, 1, 4, 5)));
    const __m256i high_going_on =
        _mm256_and_si256(_mm256_and_si256(digit_bytes(high_tails), full_lanes(high)),
                         _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(2, 3, 6, 7)));
    const __m256i going_on = _mm256_or_si256(low_going_on, high_going_on);
    long_group = !_mm256_testz_si256(going_on, _mm256_set1_epi64x(0xFF));
  }
  __m256i values;
  if (!long_group) {
    values = short_values(low, high);
    out_of_range = outside_type<Cells, 99999999>(values);
  } else {
    __m256i low_faults;
    __m256i high_faults;
    values = low_halves(long_values<Cells>(low, low_tails, low_faults),
                        long_values<Cells>(high, high_tails, high_faults));
    out_of_range = low_halves(low_faults, high_faults);
  }
  return values;
}

// All ones in the 32-bit lanes of a group's values, the first `count`.
inline __m256i group_lanes(int count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Stores the cells of a group's values (in order, in the 32-bit lanes of `values`), the first
// `count` of them if that is less than eight, each in the byte order `order`.
template <int bytes, ByteOrder order>
inline void store_cells(unsigned char* out, __m256i values, int count) {
  constexpr bool msb = order == ByteOrder::msb;
  if constexpr (bytes == 1) {
    // Each value's low byte, in the low four bytes of each half.
    const __m256i low_bytes = _mm256_shuffle_epi8(
        values, _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4,
                                 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    const std::uint64_t cells =
        static_cast<std::uint32_t>(_mm256_cvtsi256_si32(low_bytes)) |
        std::uint64_t{static_cast<std::uint32_t>(_mm256_extract_epi32(low_bytes, 4))} << 32;
    std::memcpy(out, &cells, count >= 8 ? 8 : static_cast<std::size_t>(count));
  } else if constexpr (bytes == 2) {
    // Each value's low 16 bits, in the cell's byte order, in the low 8 bytes of each half.
    const __m256i swapped =
        msb ? _mm256_shuffle_epi8(values, _mm256_setr_epi8(1, 0, 5, 4, 9, 8, 13, 12, -1, -1, -1, -1,
                                                           -1, -1, -1, -1, 1, 0, 5, 4, 9, 8, 13, 12,
                                                           -1, -1, -1, -1, -1, -1, -1, -1))
            : _mm256_shuffle_epi8(values, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1,
                                                           -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13,
                                                           -1, -1, -1, -1, -1, -1, -1, -1));
    const __m128i cells = _mm256_castsi256_si128(_mm256_permute4x64_epi64(swapped, 0b1000));
    if (count >= 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), cells);
      return;
    }
    // Pairs of cells, then the last cell alone (again, when it was in a pair).
    const __m128i whole_pairs = _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(1, 3, 5, 7));
    _mm_maskstore_epi32(reinterpret_cast<int*>(out), whole_pairs, cells);
    const int last = count - 1;
    const auto last_cell = static_cast<std::uint16_t>(_mm_cvtsi128_si32(
        _mm_shuffle_epi8(cells, _mm_set1_epi16(static_cast<short>(0x0100 + 0x0202 * last)))));
    std::memcpy(out + 2 * last, &last_cell, 2);
  } else {
    const __m256i cells =
        msb ? _mm256_shuffle_epi8(
                  values, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3,
                                           2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12))
            : values;
    if (count >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), cells);
      return;
    }
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), group_lanes(count), cells);
  }
}

// Converts every value starting at a bit of `value_starts` in the block at p, eight at a time,
// each an optional sign and digits (see the kernel interface in scan/steps/begin.h), into cells of
// Cells::bytes bytes; false if one is out of range. Each value is read as the eight bytes from its
// start, and where a value fills them, the eight after them too; neither reaches past p + 80.
// Eight values of at most four bytes each are converted in one vector of 32-bit lanes; from
// the first group with a longer value on, the block's groups take two vectors of 64-bit lanes
// (long_group_values).
template <class Cells>
bool convert_integers(const unsigned char* p, std::uint64_t value_starts, unsigned char* out) {
  constexpr int bytes = Cells::bytes;
  int remaining = std::popcount(value_starts);
  if (remaining == 0) return true;
  std::uint64_t starts = value_starts;
  std::uint64_t group_starts;
  __m256i low_bytes;
  __m256i high_bytes;
  for (;;) {
    group_starts = starts;
    load_group(p, starts, low_bytes, high_bytes);
    // Most values of most grids have at most four bytes: eight of them fit one vector, and
    // fit any cell. A value has more when its first four bytes are all its own and its fifth
    // is a digit. Lanes past the group's last value are left out.
    const __m256i low_digits = digit_bytes(low_bytes);
    const __m256i high_digits = digit_bytes(high_bytes);
    const __m256i first_bytes = _mm256_set1_epi32(0xFF);
    const __m256i four_byte_run =
        first_run32(_mm256_or_si256(low_halves(low_digits, high_digits), first_bytes));
    const __m256i four_bytes_own =
        _mm256_and_si256(_mm256_srli_epi32(four_byte_run, 24), group_lanes(remaining));
    if (!_mm256_testz_si256(four_bytes_own, high_halves(low_digits, high_digits))) break;
    const __m256i values = four_byte_values(low_halves(low_bytes, high_bytes), four_byte_run);
    if constexpr (!holds_all<Cells, 9999>()) {
      if (!_mm256_testz_si256(outside_type<Cells, 9999>(values), group_lanes(remaining))) {
        return false;
      }
    }
    store_cells<bytes, Cells::order>(out, values, remaining);
    if (remaining <= 8) return true;
    remaining -= 8;
    out += 8 * bytes;
  }
  for (;;) {
    __m256i out_of_range;
    const __m256i values =
        long_group_values<Cells>(p, group_starts, remaining, low_bytes, high_bytes, out_of_range);
    if (!_mm256_testz_si256(out_of_range, group_lanes(remaining))) return false;
    store_cells<bytes, Cells::order>(out, values, remaining);
    if (remaining <= 8) return true;
    remaining -= 8;
    out += 8 * bytes;
    group_starts = starts;
    load_group(p, starts, low_bytes, high_bytes);
  }
}

// Integer grids' bytes by class, one bit each, found from each byte's low and high four bits:
// each half looks up the classes it allows, and a byte is in the classes both allow.
enum IntegerClassBit : std::uint8_t {
  digit_bit = 0x80,
  line_feed_bit = 0x40,
  carriage_return_bit = 0x20,
  sign_bit = 0x10,
  comma_bit = 0x08,
  space_bit = 0x04,
  tab_bit = 0x02,
};

// The classes of the 32 bytes at p, as the bits above (0 for a byte of no class).
inline __m256i integer_classes(const unsigned char* p) {
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  constexpr char digit = static_cast<char>(digit_bit);
  // By the low four bits (a byte from 0x80 up looks up 0).
  const __m128i by_low = _mm_setr_epi8(digit | space_bit, digit, digit, digit, digit, digit, digit,
                                       digit, digit, digit | tab_bit, line_feed_bit, sign_bit,
                                       comma_bit, carriage_return_bit | sign_bit, 0, 0);
  // By the high four bits: 0x0_ (tab, LF, CR), 0x2_ (space, '+', ',', '-'), 0x3_ (digits);
  // none from 0x4_ on.
  const __m128i by_high =
      _mm_setr_epi8(line_feed_bit | carriage_return_bit | tab_bit, 0,
                    sign_bit | comma_bit | space_bit, digit, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i high_nibbles =
      _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
  return _mm256_and_si256(_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(by_low), bytes),
                          _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(by_high), high_nibbles));
}

// One bit per byte of a block, the 32 bytes of `low_classes` then those of `high_classes`:
// set for the bytes whose classes include `bit`.
template <int bit>
inline std::uint64_t class_mask(__m256i low_classes, __m256i high_classes) {
  constexpr int shift = 7 - std::countr_zero(static_cast<unsigned>(bit));
  const auto mask = [](__m256i classes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(classes, shift)));
  };
  return mask(low_classes) | std::uint64_t{mask(high_classes)} << 32;
}

// The masks of an integer grid's block.
inline BlockMasks classify_integer_block(const unsigned char* p) {
  const __m256i low = integer_classes(p);
  const __m256i high = integer_classes(p + 32);
  const __m256i zero = _mm256_setzero_si256();
  const std::uint64_t digits = class_mask<digit_bit>(low, high);
  const std::uint64_t signs = class_mask<sign_bit>(low, high);
  const std::uint64_t others =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero))) |
      std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)))}
          << 32;
  return {class_mask<line_feed_bit>(low, high),
          class_mask<carriage_return_bit>(low, high),
          digits,
          digits | signs,
          signs,
          class_mask<comma_bit>(low, high),
          others,
          class_mask<tab_bit>(low, high)};
}

// The masks of a float32 grid's block, 32 bytes at a time, a compare for each byte value.
struct Avx2Vectors {
  using Vector = __m256i;
  static constexpr int width = 32;
  static Vector load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector splat(char byte) { return _mm256_set1_epi8(byte); }
  static Vector zero() { return _mm256_setzero_si256(); }
  static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector minus(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
  static Vector most(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
  static std::uint64_t bits(Vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};

struct Kernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    if constexpr (decimals) {
      return classify_by_compares<Avx2Vectors, true>(p);
    } else {
      return classify_integer_block(p);
    }
  }

  template <class Cells>
  static bool convert_values(const BlockMasks& block, const unsigned char* p,
                             std::uint64_t value_starts, unsigned char* out) {
    if constexpr (Cells::decimals) {
      // float64 values are read one at a time.
      if constexpr (Cells::type != CellType::float32) {
        return false;
      } else {
        return convert_decimal_groups<Cells>(block, p, value_starts, out);
      }
    } else {
      // A value is read from its first twelve bytes at most: a sign and eleven digits.
      static_assert(Cells::fast_digits <= 11);
      return convert_integers<Cells>(p, value_starts, out);
    }
  }
};

}  // namespace
}  // namespace tavrix::kernels::avx2

#include "scan/steps/end.h"
#endif
