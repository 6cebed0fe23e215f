// The cells of each type as the scanner writes them: width, whether values have decimals,
// how the value just read becomes a cell, and the fast path's checks and parsing of a value.
// visit_cells is the one place that maps a cell type to its writer.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/cell_types.h"
#include "core/digit_words.h"
#include "core/float_text.h"
#include "scan/block_classes.h"
#include "scan/steps/decimal_words.h"
#include "scan/steps/stop_at_fault.h"

namespace tavrix {
namespace {
// Appends one integer cell: two's complement of the value's magnitude (computed without a
// branch, in unsigned arithmetic, so the most negative value needs no care).
template <int bytes, ByteOrder order>
inline void write_integer_cell(unsigned char*& out, std::uint32_t magnitude, unsigned negative) {
  store_cell_bits<bytes, order>((magnitude ^ (0U - negative)) + negative, out);
  out += bytes;
}

template <ByteOrder order>
inline void write_float_cell(unsigned char*& out, float value) {
  store_cell_bits<4, order>(std::bit_cast<std::uint32_t>(value), out);
  out += 4;
}

template <ByteOrder order>
inline void write_float_cell(unsigned char*& out, double value) {
  store_wide_cell_bits<order>(std::bit_cast<std::uint64_t>(value), out);
  out += 8;
}

// The error for an integer outside the cell type's range.
inline bool integer_out_of_range(ScanState& state) {
  state.error.cell_type = state.format.type;
  state.error.negative = state.value.negative;
  state.error.magnitude = state.value.magnitude;
  state.error.more_digits = state.value.more_digits;
  return stop(state, ErrorCode::value_out_of_range, state.value.column);
}

// The bits of `digits` (a block's digits) at which a run of at least `length` digits starts
// (length 2 to 16), `next_digits` continuing the runs past the block. Runs are doubled up, then
// the rest added: only the next block's first `length` bytes matter, and for them its own runs
// are exact.
template <int length>
inline std::uint64_t digit_runs(std::uint64_t digits, std::uint64_t next_digits) {
  std::uint64_t runs = digits;
  std::uint64_t next_runs = next_digits;
  int have = 1;
  for (; have * 2 <= length; have *= 2) {
    runs &= runs >> have | next_runs << (64 - have);
    next_runs &= next_runs >> have;
  }
  if (have < length) {
    const int rest = length - have;
    runs &= runs >> rest | next_runs << (64 - rest);
  }
  return runs;
}

// The grammar checks of a block of integers for their fast path, which reads values of up to
// `fast_digits` digits: a sign only at a value's start and followed by a digit, no run of more
// digits, a value running on into the next block ending there within that many digits, in a
// separator or line end.
template <int fast_digits>
inline std::uint64_t integer_block_faults(const BlockMasks& block, const BlockMasks& next,
                                          std::uint64_t value_starts) {
  const std::uint64_t digit_follows = block.digits >> 1 | next.digits << 63;
  std::uint64_t faults = block.signs & ~(value_starts & digit_follows);
  faults |= digit_runs<fast_digits + 1>(block.digits, next.digits);
  if (block.value_bytes >> 63) {
    const int tail = std::countr_zero(~next.digits);
    faults |= tail > fast_digits ? 1 : ((next.signs | next.others) >> tail) & 1;
  }
  return faults;
}

// The first step of turning up to five digits, read as one little-endian word less '0' in each
// byte, into a number, indexed by where the first non-digit's marker bit stands (bit 7 of its
// byte). Multiplying by 2^(8 * (8 - length)) moves the digits up to the top of the word, as if
// led by zeros, and drops the bytes after them; multiplying by 10 * 2^8 + 1 adds each digit,
// times ten, to the byte above it. Both are one multiplication modulo 2^64. Each byte is below
// ten and each sum below 100, so nothing carries from byte to byte. Shifted down by eight,
// bytes 2, 4 and 6 hold the digit pairs in order (the first pair a single digit at most).
constexpr std::array<std::uint64_t, 48> make_digit_alignment() {
  std::array<std::uint64_t, 48> factors{};
  for (unsigned length = 1; length <= 5; ++length) {
    factors[8 * length + 7] = (std::uint64_t{1} << (8 * (8 - length))) * (10 * 256 + 1);
  }
  return factors;
}
constexpr std::array<std::uint64_t, 48> digit_alignment = make_digit_alignment();

// The cells of each type, as the scanner needs them: their width, whether values may have a
// fraction and an exponent, how the value just read is written, and the fast path's checks
// and parsing of one value that starts in a 64-byte block and ends within the next.
template <CellType cell_type, ByteOrder byte_order, int fast_digits_read>
struct IntegerCells {
  static constexpr CellTypeTraits traits = traits_of(cell_type);
  static constexpr ByteOrder order = byte_order;
  static_assert(!traits.is_float);
  static constexpr int bytes = traits.bytes;
  static constexpr bool decimals = false;
  static constexpr int fast_digits = fast_digits_read;  // at most this many in the fast path
  // The largest magnitude of a value of either sign.
  static constexpr std::uint32_t largest_positive = static_cast<std::uint32_t>(traits.highest);
  static constexpr std::uint32_t largest_negative = static_cast<std::uint32_t>(-traits.lowest);

  // Without a branch: a sign is as likely as not in some grids.
  static constexpr std::uint32_t largest_magnitude(unsigned negative) {
    return largest_positive + negative * (largest_negative - largest_positive);
  }

  // Writes the value just ended as one cell, or stops if it is out of range.
  static bool end_value(ScanState& state, unsigned char*& out) {
    const std::uint64_t limit = largest_magnitude(state.value.negative ? 1 : 0);
    if (state.value.more_digits || state.value.magnitude > limit)
      return integer_out_of_range(state);
    write_integer_cell<bytes, order>(out, static_cast<std::uint32_t>(state.value.magnitude),
                                     state.value.negative ? 1 : 0);
    return true;
  }

  static std::uint64_t block_faults(const BlockMasks& block, const BlockMasks& next,
                                    std::uint64_t value_starts) {
    return integer_block_faults<fast_digits>(block, next, value_starts);
  }
};

// The 8- and 16-bit types keep to values of up to eight digits in their fast path (a value in
// range has at most five, after any leading zeros), each read with one word load and two
// multiplications; the block as a whole is checked against the grammar first, so that parsing
// one value never waits for the one before.
template <CellType cell_type, ByteOrder order>
struct ShortIntegerCells : IntegerCells<cell_type, order, 8> {
  using IntegerCells<cell_type, order, 8>::bytes;
  using IntegerCells<cell_type, order, 8>::largest_magnitude;
  static_assert(bytes <= 2);

  // Writes the value starting at byte i of the block at p; false for a value that is out of
  // range, which the state machine is to read instead.
  static bool parse_fast(const BlockMasks& block, const unsigned char* p, int i,
                         unsigned char*& out) {
    const unsigned negative = p[i] == '-';
    // Each byte less '0'; a byte is a digit when that is below 10. Borrows and carries only
    // travel towards later bytes, so every byte before the first non-digit is exact. The
    // checks above leave one to eight digits here, then a non-digit.
    std::uint64_t digits = load_digits(p + i + ((block.signs >> i) & 1));
    const std::uint64_t non_digits =
        (digits | (digits + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    // Eight digits leave no marker in the word: theirs would stand at bit 71.
    int marker = std::countr_zero(non_digits) | 7;
    if (marker >= 48) {
      // Six to eight digits: leading zeros (bytes of 0) are dropped, all but the last digit's,
      // and at most five digits are left of a value in range.
      const int zero_bits = std::min(std::countr_zero(digits), marker - 15) & ~7;
      marker -= zero_bits;
      digits >>= zero_bits;
      if (marker >= 48) return false;
    }
    const std::uint64_t pairs = digits * digit_alignment[static_cast<std::size_t>(marker)] >> 8;
    // One multiplication weighs the pairs in bytes 2, 4 and 6 by 10000, 100 and 1 and sums
    // them in bits 32 to 48, where nothing else lands: the other products fall below bit 32
    // or are even multiples of 2^48.
    const std::uint64_t value =
        (((pairs >> 16) & 0x000000FF00FF00FFULL) * ((10000ULL << 32) + (100ULL << 16) + 1) >> 32) &
        0x1FFFF;
    const auto magnitude = static_cast<std::uint32_t>(value);
    if (magnitude > largest_magnitude(negative)) return false;
    write_integer_cell<bytes, order>(out, magnitude, negative);
    return true;
  }
};

// True for the bytes that end a value in the fast path: a separator or a line end.
inline bool ends_value_fast(unsigned char c) {
  return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The 32-bit types keep to values of up to ten digits in their fast path (the most a value in
// range has, unless led by zeros), each read with one or two word loads; the block is checked
// as the shorter types' is.
template <CellType cell_type, ByteOrder order>
struct LongIntegerCells : IntegerCells<cell_type, order, 10> {
  using IntegerCells<cell_type, order, 10>::bytes;
  using IntegerCells<cell_type, order, 10>::largest_magnitude;
  static_assert(bytes == 4);

  // Writes the value starting at byte i of the block at p; false for a value that is out of
  // range, which the state machine is to read instead. At most a sign and sixteen bytes are
  // read: within the next block.
  static bool parse_fast(const BlockMasks& block, const unsigned char* p, int i,
                         unsigned char*& out) {
    const unsigned negative = p[i] == '-';
    const unsigned char* const first = p + i + ((block.signs >> i) & 1);
    const std::uint64_t head = load_digits(first);
    const int head_digits = leading_digits(head);
    std::uint64_t magnitude = digits_value(head, head_digits);
    if (head_digits == 8) {
      const std::uint64_t tail = load_digits(first + 8);
      const int tail_digits = leading_digits(tail);  // at most two, by the checks above
      magnitude = magnitude * (tail_digits == 0   ? 1
                               : tail_digits == 1 ? 10
                                                  : 100) +
                  digits_value(tail, tail_digits);
    }
    if (magnitude > largest_magnitude(negative)) return false;
    write_integer_cell<bytes, order>(out, static_cast<std::uint32_t>(magnitude), negative);
    return true;
  }
};

// The float types' cells: a value is rounded once, to the nearest value of the type, ties to
// even, straight from its text. float32 reads the values of the shapes grids print in the fast
// path with read_grid_decimal (scan/steps/decimal_words.h): digits a word at a time, one double
// operation, and the float nearest the decimal value itself, the one rounding the text directly
// gives. The rest (more digits, longer exponents, the rare value it cannot round for sure), and
// every float64 value, go whole to read_decimal_prefix (fast_float), which rounds the text
// exactly too; only a value neither reads (a fault, or one out of range) goes to the state
// machine.
template <CellType cell_type, ByteOrder byte_order>
struct FloatCells {
  static constexpr CellType type = cell_type;
  static constexpr ByteOrder order = byte_order;
  static constexpr int bytes = traits_of(cell_type).bytes;
  static constexpr bool decimals = true;
  using Float = std::conditional_t<bytes == 4, float, double>;
  static_assert(traits_of(cell_type).is_float && sizeof(Float) == bytes);
  // A value lies in [10^(order - 1), 10^order): past the largest (3.4e38, 1.8e308) from
  // `past_largest_order` on, below half the smallest subnormal (1.4e-45, 4.9e-324) up to
  // `rounds_to_zero_order`.
  static constexpr std::int64_t past_largest_order = bytes == 4 ? 40 : 310;
  static constexpr std::int64_t rounds_to_zero_order = bytes == 4 ? -46 : -324;

  // Writes the value just ended as one cell, or stops if it rounds past the largest.
  static bool end_value(ScanState& state, unsigned char*& out) {
    const DecimalValue& decimal = state.value.decimal;
    Float value = 0;
    if (decimal.count > 0) {
      const std::int64_t order =
          decimal.point + (decimal.exponent_negative ? -decimal.exponent : decimal.exponent);
      if (order >= past_largest_order) return float_out_of_range(state);
      if (order > rounds_to_zero_order) {
        char text[DecimalValue::kept_digits + 32] = "0.";
        std::size_t length = 2;
        std::memcpy(text + length, decimal.digits, static_cast<std::size_t>(decimal.count));
        length += static_cast<std::size_t>(decimal.count);
        // Any digit past those kept that is not zero moves the value off every rounding
        // boundary, as a last 1 does.
        if (decimal.dropped_nonzero) text[length++] = '1';
        text[length++] = 'e';
        const std::string order_text = std::to_string(order);
        std::memcpy(text + length, order_text.data(), order_text.size());
        length += order_text.size();
        if (!decimal_to_float(std::string_view(text, length), value)) {
          return float_out_of_range(state);
        }
      }
    }
    write_float_cell<order>(out, state.value.negative ? -value : value);
    return true;
  }

  static bool float_out_of_range(ScanState& state) {
    state.error.cell_type = cell_type;
    state.error.negative = state.value.negative;
    return stop(state, ErrorCode::value_out_of_range, state.value.column);
  }

  static std::uint64_t block_faults(const BlockMasks&, const BlockMasks&, std::uint64_t) {
    return 0;
  }

  // Writes a quiet NaN cell, as GDAL writes one.
  static void write_nan(unsigned char*& out) {
    if constexpr (bytes == 4) {
      store_cell_bits<4, order>(0x7FC00000, out);
    } else {
      store_wide_cell_bits<order>(0x7FF8000000000000, out);
    }
    out += bytes;
  }

  // Writes the value starting at byte i of the block at p; false for one that the state
  // machine is to read instead. The bytes up to p + 128 may be read.
  static bool parse_fast(const BlockMasks&, const unsigned char* p, int i, unsigned char*& out) {
    const unsigned char* q = p + i;
    const bool negative = *q == '-';
    q += *q == '-' || *q == '+';
    if constexpr (bytes == 4) {
      float value = 0;
      const unsigned char* const after = read_grid_decimal(q, value);
      if (after != nullptr && ends_value_fast(*after)) {
        write_float_cell<order>(out, negative ? -value : value);
        return true;
      }
    }
    return parse_long(p, q, negative, out);
  }

  // The value whose digits (or point) start at q, within the block at p, read whole: it ends
  // at the first byte that continues no number, which must be a separator or line end. The
  // bytes up to p + 128 may be read, which bounds a value the fast path takes.
  static bool parse_long(const unsigned char* p, const unsigned char* q, bool negative,
                         unsigned char*& out) {
    Float value = 0;
    const char* const after = read_decimal_prefix(
        reinterpret_cast<const char*>(q), reinterpret_cast<const char*>(p + 2 * block_size), value);
    if (after == nullptr || after == reinterpret_cast<const char*>(p + 2 * block_size) ||
        !ends_value_fast(static_cast<unsigned char>(*after))) {
      return false;
    }
    write_float_cell<order>(out, negative ? -value : value);
    return true;
  }
};

// Calls visit(cells) with the Cells of the format's cell type and byte order: the one place
// that maps a type to how the scanner reads and writes it.
template <ByteOrder order, class Visit>
auto visit_cells_in(CellType type, Visit visit) {
  switch (type) {
    case CellType::int16:
      break;
    case CellType::int32:
      return visit(LongIntegerCells<CellType::int32, order>{});
    case CellType::float32:
      return visit(FloatCells<CellType::float32, order>{});
    case CellType::float64:
      return visit(FloatCells<CellType::float64, order>{});
    case CellType::uint8:
      return visit(ShortIntegerCells<CellType::uint8, order>{});
    case CellType::uint16:
      return visit(ShortIntegerCells<CellType::uint16, order>{});
    case CellType::uint32:
      return visit(LongIntegerCells<CellType::uint32, order>{});
  }
  return visit(ShortIntegerCells<CellType::int16, order>{});
}

template <class Visit>
auto visit_cells(const CellFormat& format, Visit visit) {
  if (format.byte_order == ByteOrder::lsb)
    return visit_cells_in<ByteOrder::lsb>(format.type, visit);
  return visit_cells_in<ByteOrder::msb>(format.type, visit);
}
}  // namespace
}  // namespace tavrix
