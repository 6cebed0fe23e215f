// The scanner's steps as templates over a kernel (how 64-byte blocks are classified and their
// values converted) and a cell type (how a value is read and written): the byte-by-byte state
// machine, the block-wise fast path, and the end of the input. Each kernel's file instantiates
// them with its own instruction set, so everything here has internal linkage: no function
// compiled for one instruction set can stand in for another file's copy.
//
// A kernel is a struct with
//   template <bool decimals> static BlockMasks classify(const unsigned char* p);
//     the 64 bytes at p by kind (see BlockMasks);
//   template <class Cells> static bool convert_values(const BlockMasks& block,
//       const unsigned char* p, std::uint64_t value_starts, unsigned char* out);
//     writes the cells of every value starting at a bit of value_starts in the block at p, in
//     order, Cells::bytes each in the byte order Cells::order, and returns true; or returns
//     false, having written anything within those cells' room, for a block whose values it
//     leaves to Cells::parse_fast, one at a time (which hands a value out of range to the
//     state machine). The block passed its checks: it holds only values, separators and line
//     ends; for the integer cells (Cells::fast_digits), each value is an optional sign and 1
//     to fast_digits digits, ended by a separator or line end, in this block or the next; the
//     bytes from p to p + 128 may be read. A value that ran on from the previous block is not
//     in value_starts.
//
// A kernel's file defines TAVRIX_KERNEL_ISA (a target such as "avx2,bmi,bmi2") before it
// includes this one, after every other include: what follows, here and in that file, is
// compiled for that instruction set, and the headers included before it for any processor.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/cell_types.h"
#include "scan/block_classes.h"
#include "scan/float_text.h"
#include "scan/kernels/kernel_entries.h"
#include "scan/scanner.h"

#if defined(TAVRIX_KERNEL_ISA)
TAVRIX_KERNEL_TARGET(TAVRIX_KERNEL_ISA)
#endif

namespace tavrix {
namespace {
using Phase = ScanState::Phase;

enum ByteClass : std::uint8_t {
  digit,
  sign,
  blank,
  comma,  // a separator
  tab,    // a separator that is one boundary with a comma beside it
  line_feed,
  carriage_return,
  end_mark,
  point,          // '.': part of a float32 value, else a fault
  exponent_mark,  // 'e' or 'E': part of a float32 value, else a fault
  other
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (auto& c : classes) c = other;
  for (int c = '0'; c <= '9'; ++c) classes[c] = digit;
  classes['-'] = sign;
  classes['+'] = sign;
  classes[' '] = blank;
  classes['\t'] = blank;
  classes[','] = comma;
  classes['\n'] = line_feed;
  classes['\r'] = carriage_return;
  // A 0x1A byte marks the end of a text file on the consoles this format comes from; nothing
  // after it is read.
  classes[0x1A] = end_mark;
  classes['.'] = point;
  classes['e'] = exponent_mark;
  classes['E'] = exponent_mark;
  return classes;
}
constexpr std::array<std::uint8_t, 256> byte_classes = make_byte_classes();

// The classes of a format's bytes: its separators, and with decimal commas a comma as a
// value's decimal mark and a point as no part of a value (it may be a thousands mark).
inline std::array<std::uint8_t, 256> byte_classes_for(const CellFormat& format) {
  std::array<std::uint8_t, 256> classes = byte_classes;
  switch (format.separators) {
    case Separators::comma_or_tab:
      classes['\t'] = format.decimal_comma ? comma : tab;
      break;
    case Separators::blanks:
      classes[','] = other;
      break;
    case Separators::blanks_or_comma:
      break;
    case Separators::one_byte:
      classes[','] = other;
      classes[format.separator_byte] = comma;
      break;
  }
  if (format.decimal_comma) {
    classes[','] = point;
    classes['.'] = other;
  }
  return classes;
}

constexpr bool is_ascii_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The words a field may be: bit 0 `nan`, bit 1 `null`.
constexpr std::uint8_t nan_word = 1;
constexpr std::uint8_t null_word = 2;
constexpr std::string_view word_texts[2] = {"nan", "null"};

// Bytes that end a value: a separator, a line end or the end mark.
constexpr bool ends_value(std::uint8_t byte_class) {
  return byte_class >= blank && byte_class <= end_mark;
}

// Below this a magnitude takes one more digit without leaving uint64; it holds the first 18
// significant digits, which is all an error message shows of an absurdly long value.
constexpr std::uint64_t magnitude_cap = 100'000'000'000'000'000ULL;

inline bool stop(ScanState& state, ErrorCode code, std::int64_t column) {
  state.error.code = code;
  state.error.line = state.line;
  state.error.column = column;
  state.phase = Phase::ended;
  return false;
}

inline bool stop_on_byte(ScanState& state, std::uint8_t byte, std::int64_t column) {
  state.error.byte = byte;
  return stop(state, ErrorCode::unexpected_byte, column);
}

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

// Reads eight bytes as a little-endian word, on any machine.
inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = ((word & 0x00000000FFFFFFFFULL) << 32) | (word >> 32);
    word = ((word & 0x0000FFFF0000FFFFULL) << 16) | ((word >> 16) & 0x0000FFFF0000FFFFULL);
    word = ((word & 0x00FF00FF00FF00FFULL) << 8) | ((word >> 8) & 0x00FF00FF00FF00FFULL);
  }
  return word;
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

// How many bytes of a word, each less '0', are digits before the first that is not (8 when
// all are). Borrows and carries only travel towards later bytes, so every byte up to the
// first non-digit is tested exactly.
inline int leading_digits(std::uint64_t word) {
  const std::uint64_t non_digits = (word | (word + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  return non_digits == 0 ? 8 : std::countr_zero(non_digits) / 8;
}

// The number that the first `count` (at most 8) bytes of a word of digits less '0' spell.
// Moved to the top of the word they are led by zeros; then pairs, fours and the eight are
// summed with one multiplication each: no sum carries into the next byte, pair or four.
inline std::uint32_t digits_value(std::uint64_t word, int count) {
  if (count == 0) return 0;
  std::uint64_t v = word << (8 * (8 - count));
  v = v * (10 * 256 + 1) >> 8;
  v = (v & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1) >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFULL) * ((10000ULL << 32) + 1) >> 32);
}

// The error for an integer outside the cell type's range.
inline bool integer_out_of_range(ScanState& state) {
  state.error.cell_type = state.format.type;
  state.error.negative = state.negative;
  state.error.magnitude = state.magnitude;
  state.error.more_digits = state.more_digits;
  return stop(state, ErrorCode::value_out_of_range, state.value_column);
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
    const std::uint64_t limit = largest_magnitude(state.negative ? 1 : 0);
    if (state.more_digits || state.magnitude > limit) return integer_out_of_range(state);
    write_integer_cell<bytes, order>(out, static_cast<std::uint32_t>(state.magnitude),
                                     state.negative ? 1 : 0);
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
    std::uint64_t digits = load_word(p + i + ((block.signs >> i) & 1)) - 0x3030303030303030ULL;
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
    const std::uint64_t head = load_word(first) - 0x3030303030303030ULL;
    const int head_digits = leading_digits(head);
    std::uint64_t magnitude = digits_value(head, head_digits);
    if (head_digits == 8) {
      const std::uint64_t tail = load_word(first + 8) - 0x3030303030303030ULL;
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

// float32 reads short fixed-point values in the fast path: at most seven digits, so that the
// digits read as one integer, and the power of ten it is to be divided by, are both exact
// in a float (below 2^24, and 10^7 = 2^7 5^7 with 5^7 below 2^24). One division, rounded to
// nearest with ties to even as every IEEE 754 operation is, then gives the float nearest the
// decimal value: the same float as rounding the text directly. Longer values and exponents go
// whole to read_decimal_prefix (fast_float), which rounds the text exactly too; only a value
// it cannot read (a fault, or one out of range) goes to the state machine.
template <ByteOrder byte_order>
struct Float32Cells {
  static constexpr ByteOrder order = byte_order;
  static constexpr int bytes = traits_of(CellType::float32).bytes;
  static constexpr bool decimals = true;
  static constexpr int fast_digits = 7;
  static constexpr float powers_of_ten[fast_digits + 1] = {1e0f, 1e1f, 1e2f, 1e3f,
                                                           1e4f, 1e5f, 1e6f, 1e7f};

  // Writes the value just ended as one cell, or stops if it rounds past the largest float32.
  static bool end_value(ScanState& state, unsigned char*& out) {
    const DecimalValue& decimal = state.decimal;
    float value = 0;
    if (decimal.count > 0) {
      const std::int64_t order =
          decimal.point + (decimal.exponent_negative ? -decimal.exponent : decimal.exponent);
      // The value lies in [10^(order - 1), 10^order): past the largest float32 (3.4e38) from
      // order 40 on, below half the smallest subnormal (1.4e-45) up to order -46.
      if (order >= 40) return float_out_of_range(state);
      if (order > -46) {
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
    write_float_cell<order>(out, state.negative ? -value : value);
    return true;
  }

  static bool float_out_of_range(ScanState& state) {
    state.error.cell_type = CellType::float32;
    state.error.negative = state.negative;
    return stop(state, ErrorCode::value_out_of_range, state.value_column);
  }

  static std::uint64_t block_faults(const BlockMasks&, const BlockMasks&, std::uint64_t) {
    return 0;
  }

  // The value starting at byte i of the block at p, if it is one the fast path reads: its
  // integer digits and its fraction digits are each read with one word load (at most a sign,
  // eight bytes, a point and eight more: within the next block) and turned into a number
  // with three multiplications.
  static bool parse_fast(const BlockMasks&, const unsigned char* p, int i, unsigned char*& out) {
    const unsigned char* q = p + i;
    const bool negative = *q == '-';
    q += *q == '-' || *q == '+';
    const std::uint64_t whole = load_word(q) - 0x3030303030303030ULL;
    const int whole_digits = leading_digits(whole);
    const unsigned char* after = q + whole_digits;
    std::uint64_t fraction = 0;
    int fraction_digits = 0;
    if (*after == '.') {
      fraction = load_word(after + 1) - 0x3030303030303030ULL;
      fraction_digits = leading_digits(fraction);
      after += 1 + fraction_digits;
    }
    const int digits = whole_digits + fraction_digits;
    if (digits == 0 || digits > fast_digits || !ends_value_fast(*after)) {
      return parse_long(p, q, negative, out);
    }
    const std::uint32_t magnitude =
        digits_value(whole, whole_digits) * integer_powers_of_ten[fraction_digits] +
        digits_value(fraction, fraction_digits);
    float value = static_cast<float>(magnitude);
    if (fraction_digits > 0) value /= powers_of_ten[fraction_digits];
    write_float_cell<order>(out, negative ? -value : value);
    return true;
  }

  // The value whose digits (or point) start at q, within the block at p, read whole: it ends
  // at the first byte that continues no number, which must be a separator or line end. The
  // bytes up to p + 128 may be read, which bounds a value the fast path takes.
  static bool parse_long(const unsigned char* p, const unsigned char* q, bool negative,
                         unsigned char*& out) {
    float value = 0;
    const char* const after = read_decimal_prefix(
        reinterpret_cast<const char*>(q), reinterpret_cast<const char*>(p + 2 * block_size), value);
    if (after == nullptr || after == reinterpret_cast<const char*>(p + 2 * block_size) ||
        !ends_value_fast(static_cast<unsigned char>(*after))) {
      return false;
    }
    write_float_cell<order>(out, negative ? -value : value);
    return true;
  }

  static constexpr std::uint32_t integer_powers_of_ten[fast_digits + 1] = {
      1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
};

// Writes one no-data cell for an empty field.
template <class Cells>
inline void write_nodata_cell(ScanState& state, unsigned char*& out) {
  std::memcpy(out, state.format.nodata_cell.data(), Cells::bytes);
  out += Cells::bytes;
  ++state.values_in_line;
}

// The empty field that a separator `byte` at `column` began: the byte is kept for the message
// (runs of tabs that only align columns ask for --separator space).
inline bool empty_field_fault(ScanState& state, std::uint8_t byte, std::int64_t column) {
  state.error.byte = byte;
  return stop(state, ErrorCode::empty_value, column);
}

// A separator `byte` at `column` that begins a boundary between fields. Before the line's
// first value it ends an empty field if the line turns out to hold a value; after a separator
// with no value since, it ends one now.
template <class Cells>
bool on_comma(ScanState& state, unsigned char*& out, std::int64_t column, std::uint8_t byte) {
  if (state.values_in_line == 0) {
    if (state.leading_comma_column == 0) {
      state.leading_comma_column = column;
      state.leading_separator_byte = byte;
    }
    ++state.leading_empty_fields;
    return true;
  }
  if (state.after_comma) {
    if (!state.format.empty_as_nodata) return empty_field_fault(state, byte, column);
    write_nodata_cell<Cells>(state, out);
  }
  state.after_comma = true;
  return true;
}

// A comma or (`is_tab`) a tab at `column`: a tab after a comma, or a comma after a tab that
// began a boundary, is part of that boundary; any other begins one.
template <class Cells>
bool on_separator(ScanState& state, unsigned char*& out, std::int64_t column, bool is_tab) {
  using Last = ScanState::LastSeparator;
  const Last last = state.last_separator;
  if (is_tab ? last == Last::comma : last == Last::open_tab) {
    state.last_separator = is_tab ? Last::absorbed_tab : Last::comma;
    return true;
  }
  state.last_separator = is_tab ? Last::open_tab : Last::comma;
  return on_comma<Cells>(state, out, column, is_tab ? '\t' : ',');
}

// A value starts: the line holds one, so commas before it ended empty fields.
template <class Cells>
bool on_value_start(ScanState& state, unsigned char*& out) {
  state.after_comma = false;
  state.last_separator = ScanState::LastSeparator::none;
  if (state.values_in_line > 0 || state.leading_empty_fields == 0) return true;
  if (!state.format.empty_as_nodata) {
    return empty_field_fault(state, state.leading_separator_byte, state.leading_comma_column);
  }
  // Those that earlier pieces ended come before this call's cells; the caller writes them.
  state.nodata_cells_before += state.leading_empty_fields_carried;
  for (std::int64_t i = state.leading_empty_fields_carried; i < state.leading_empty_fields; ++i) {
    write_nodata_cell<Cells>(state, out);
  }
  state.values_in_line = state.leading_empty_fields;
  state.leading_empty_fields = 0;
  state.leading_empty_fields_carried = 0;
  state.leading_comma_column = 0;
  return true;
}

// A line has ended (or the input did). Lines without a value are not rows.
template <class Cells>
bool end_line(ScanState& state, unsigned char*& out) {
  if (state.after_comma && state.format.empty_as_nodata) write_nodata_cell<Cells>(state, out);
  state.after_comma = false;
  state.last_separator = ScanState::LastSeparator::none;
  state.leading_comma_column = 0;
  state.leading_empty_fields = 0;
  state.leading_empty_fields_carried = 0;
  if (state.values_in_line == 0) return true;
  if (state.format.grid_cells > 0) {
    // The values fill rows whatever the line breaks; the first extra one is on this line.
    state.grid_values += state.values_in_line;
    state.values_in_line = 0;
    if (state.grid_values <= state.format.grid_cells) return true;
    state.error.values = state.grid_values;
    state.error.expected = state.format.grid_cells;
    return stop(state, ErrorCode::too_many_values, 0);
  }
  if (state.columns == 0) {
    state.columns = state.values_in_line;
  } else if (state.values_in_line != state.columns) {
    state.error.values = state.values_in_line;
    state.error.expected = state.columns;
    return stop(state, ErrorCode::row_length_mismatch, 0);
  }
  ++state.rows;
  state.values_in_line = 0;
  return true;
}

// For each bit of `starts` (the byte after a comma or a line end), the first byte from there
// on that is not a space or tab: adding a bit at the start of a run of blanks carries through
// the run to the byte after it. `carry_in` marks the block's first byte as a start;
// `carry_out` says that a start's run of blanks reaches past the block.
inline std::uint64_t first_after_blanks(std::uint64_t marks, std::uint64_t carry_in,
                                        std::uint64_t blanks, std::uint64_t& carry_out) {
  const std::uint64_t starts = marks << 1 | carry_in;
  const std::uint64_t in_run = starts & blanks;
  const std::uint64_t sum = in_run + blanks;
  carry_out = static_cast<std::uint64_t>(sum < blanks) | marks >> 63;
  return (starts & ~blanks) | (sum & ~blanks);
}

// Which separators the fast path knows in a format: commas, tabs, or both (a comma and a tab
// in one boundary are left to the state machine). None for the formats it does not read.
struct FastSeparators {
  bool commas = false;
  bool tabs = false;
};

inline FastSeparators fast_separators(const CellFormat& format) {
  if (format.decimal_comma) return {};
  switch (format.separators) {
    case Separators::comma_or_tab:
      return {true, true};
    case Separators::blanks_or_comma:
      return {true, false};
    case Separators::blanks:
      return {false, false};
    case Separators::one_byte:
      if (format.separator_byte == ',') return {true, false};
      if (format.separator_byte == '\t') return {false, true};
      return {};
  }
  return {};
}

// Whether the fast path reads a format at all.
inline bool fast_path_reads(const CellFormat& format) {
  if (format.decimal_comma) return false;
  const FastSeparators separators = fast_separators(format);
  return separators.commas || separators.tabs || format.separators == Separators::blanks;
}

// The separator before `p` (spaces between), found after the fast path stopped within a
// boundary: back no further than `first`, where the state's own one holds.
inline ScanState::LastSeparator separator_before(const unsigned char* p, const unsigned char* first,
                                                 bool tabs_separate,
                                                 ScanState::LastSeparator at_first) {
  while (p > first && (p[-1] == ' ' || (p[-1] == '\t' && !tabs_separate))) --p;
  if (p == first) return at_first;
  return p[-1] == '\t' ? ScanState::LastSeparator::open_tab : ScanState::LastSeparator::comma;
}

// The fast path for what real grids are made of: blocks of values, separators and line ends.
// Each block is classified in a few vector instructions and checked as a whole: no byte that
// has no place in a grid, no empty field, and the cell type's own checks. The values that
// start in it are then found from its bit masks and parsed. Called only between values, after
// no comma of a line without a value yet; returns where the byte-by-byte state machine is to
// take over (at a block that fails the checks, or a value the fast path does not read) and, in
// `slow_until`, how far the state machine should go before the fast path is tried again.
template <class Kernel, class Cells>
const unsigned char* scan_blocks(ScanState& state, const unsigned char* p, const unsigned char* end,
                                 unsigned char*& out, const unsigned char* origin,
                                 std::int64_t origin_offset, const unsigned char*& slow_until) {
  // Each block is checked with the next one's masks at hand; a value that starts in a
  // block's last byte is read with loads that stay within the next block.
  if (end - p < 2 * block_size) {
    slow_until = end;
    return p;
  }
  std::int64_t values_in_line = state.values_in_line;
  unsigned char* o = out;
  std::uint64_t value_carry = 0;  // the last byte of the previous block was a value's
  std::uint64_t cr_carry = 0;     // the last byte of the previous block was a CR
  // Blanks up to the block's start follow a comma (with no value since), or a line start
  // (with no value since).
  std::uint64_t comma_carry = state.after_comma ? 1 : 0;
  std::uint64_t line_start_carry = values_in_line == 0 ? 1 : 0;
  state.after_comma = false;
  const ScanState::LastSeparator separator_at_entry = state.last_separator;
  // Every way out but the last stands after a value or a line end.
  state.last_separator = ScanState::LastSeparator::none;
  const unsigned char* const entry = p;
  const bool empty_fields_are_cells = state.format.empty_as_nodata;
  // All ones or all zeros: which of commas and tabs separate.
  const FastSeparators fast = fast_separators(state.format);
  const std::uint64_t comma_separators = fast.commas ? ~std::uint64_t{0} : 0;
  const std::uint64_t tab_separators = fast.tabs ? ~std::uint64_t{0} : 0;
  // Commas that do not separate have no place in the grid, even where they end a value.
  const auto classify = [&](const unsigned char* q) {
    BlockMasks masks = Kernel::template classify<Cells::decimals>(q);
    masks.others |= masks.commas & ~comma_separators;
    masks.commas &= comma_separators;
    return masks;
  };
  const unsigned char* resume = p;  // just past the last line end, or the block start
  BlockMasks block = classify(p);

  for (; end - p >= 2 * block_size; p += block_size) {
    const BlockMasks next = classify(p + block_size);
    const std::uint64_t value_starts = block.value_bytes & ~(block.value_bytes << 1 | value_carry);
    const std::uint64_t separators = block.commas | (block.tabs & tab_separators);
    std::uint64_t faults = block.others | Cells::block_faults(block, next, value_starts);
    if (!fast.commas && (block.value_bytes >> 63) != 0) {
      // A value that runs on into the next block and ends at a comma there (which a value's
      // parser takes for a separator).
      const int tail = std::countr_zero(~next.value_bytes);
      if (tail < 64) faults |= (next.others >> tail) & 1;
    }
    if (faults != 0) {
      slow_until = p + block_size;
      break;
    }
    // A separator after a separator or a line start with only blanks between is an empty
    // field (or the first separator of a line that may hold no value), or a comma and a tab
    // that are one boundary; so is a last separator before a line end when empty fields are
    // cells. The state machine reads them.
    const std::uint64_t blanks = block.blanks() & ~separators;
    const std::uint64_t line_end_bytes = block.line_feeds | block.carriage_returns;
    std::uint64_t after_commas;
    std::uint64_t comma_carry_out;
    std::uint64_t line_start_carry_out;
    if ((blanks | comma_carry | line_start_carry) == 0) {
      // Values separated by commas alone: the byte after each comma and line end.
      const std::uint64_t marks = separators | line_end_bytes;
      after_commas = separators << 1;
      faults |= marks << 1 & separators;
      comma_carry_out = separators >> 63;
      line_start_carry_out = line_end_bytes >> 63;
    } else {
      after_commas = first_after_blanks(separators, comma_carry, blanks, comma_carry_out);
      faults |= (after_commas | first_after_blanks(line_end_bytes, line_start_carry, blanks,
                                                   line_start_carry_out)) &
                separators;
    }
    if (empty_fields_are_cells) faults |= after_commas & line_end_bytes;
    if (faults != 0) {
      slow_until = p + block_size;
      break;
    }

    // A LF right after a CR belongs to the CR's line end.
    const std::uint64_t joined_line_feeds =
        block.line_feeds & (block.carriage_returns << 1 | cr_carry);
    const std::uint64_t line_ends =
        (block.line_feeds & ~joined_line_feeds) | block.carriage_returns;
    const std::int64_t block_offset = origin_offset + (p - origin);

    // The kernel converts the block's values together where it can, else they are parsed one
    // at a time, in runs between line ends, which are rare: no test per value.
    const bool converted = Kernel::template convert_values<Cells>(block, p, value_starts, o);
    std::uint64_t starts_left = value_starts;
    std::uint64_t line_ends_left = line_ends;
    for (;;) {
      const std::uint64_t before_line_end =
          line_ends_left == 0 ? ~std::uint64_t{0} : (line_ends_left & (0 - line_ends_left)) - 1;
      if (converted) {
        const int count = std::popcount(starts_left & before_line_end);
        values_in_line += count;
        o += count * Cells::bytes;
      } else {
        for (std::uint64_t starts = starts_left & before_line_end; starts != 0;
             starts &= starts - 1) {
          const int i = std::countr_zero(starts);
          if (!Cells::parse_fast(block, p, i, o)) {
            slow_until = p + i + 1;
            state.values_in_line = values_in_line;
            out = o;
            return p + i;
          }
          ++values_in_line;
        }
      }
      if (line_ends_left == 0) break;
      starts_left &= ~before_line_end;

      const int i = std::countr_zero(line_ends_left);
      line_ends_left &= line_ends_left - 1;
      state.values_in_line = values_in_line;
      if (!end_line<Cells>(state, o)) {
        out = o;
        return p + i;
      }
      values_in_line = 0;
      const int length = p[i] == '\r' && p[i + 1] == '\n' ? 2 : 1;
      ++state.line;
      state.line_start = block_offset + i + length;
      resume = p + i + length;
    }
    value_carry = block.value_bytes >> 63;
    cr_carry = block.carriage_returns >> 63;
    comma_carry = comma_carry_out;
    line_start_carry = line_start_carry_out;
    block = next;
  }

  state.values_in_line = values_in_line;
  out = o;
  // What the state machine takes over lies past the last line end handled, and past the
  // tail of a value that ran on from the previous block and was written already.
  if (resume > p) return resume;
  if (value_carry) return p + std::countr_zero(~block.value_bytes);
  state.after_comma = comma_carry != 0;
  state.last_separator = state.after_comma
                             ? separator_before(p, entry, fast.tabs, separator_at_entry)
                             : ScanState::LastSeparator::none;
  return p;
}

// A float32 value's digit before its exponent.
inline void add_mantissa_digit(DecimalValue& decimal, unsigned digit_value, bool in_fraction) {
  decimal.any_digit = true;
  if (decimal.count == 0 && digit_value == 0) {
    if (in_fraction) --decimal.point;
    return;
  }
  if (!in_fraction) ++decimal.point;
  if (decimal.count < DecimalValue::kept_digits) {
    decimal.digits[decimal.count++] = static_cast<char>('0' + digit_value);
  } else if (digit_value != 0) {
    decimal.dropped_nonzero = true;
  }
}

// Starts a value at the byte at `column`, a digit, sign or (float32) point.
template <class Cells>
inline bool begin_value(ScanState& state, unsigned char*& out, std::int64_t column) {
  if (state.leading_empty_fields == 0) {
    state.after_comma = false;
    state.last_separator = ScanState::LastSeparator::none;
  } else if (!on_value_start<Cells>(state, out)) {
    return false;
  }
  state.negative = false;
  state.magnitude = 0;
  state.more_digits = false;
  state.value_column = column;
  if constexpr (Cells::decimals) state.decimal = DecimalValue{};
  return true;
}

// With a grid of grid_cells values, all of them have been read and the line holds nothing yet:
// a line that begins with a letter here is a keyword line after the grid, and is skipped.
inline bool after_whole_grid_at_line_start(const ScanState& state) {
  return state.format.grid_cells > 0 && state.grid_values == state.format.grid_cells &&
         state.values_in_line == 0 && state.leading_empty_fields == 0;
}

// A field begins with a letter (`signed_word`: after a sign) at `column`.
inline void begin_word(ScanState& state, unsigned char letter, std::int64_t column,
                       bool signed_word) {
  state.word_candidates =
      signed_word ? nan_word : nan_word | (state.format.null_is_nodata ? null_word : 0);
  state.word_signed = signed_word;
  state.word_column = signed_word ? state.value_column : column;
  state.word_length = 0;
  // Until a byte fits no word, a fault is the word's first letter's.
  state.word_byte = letter;
  state.word_fault_column = column;
  state.phase = Phase::in_word;
}

// The next byte of a word, at `column`.
inline void add_word_byte(ScanState& state, unsigned char c, std::int64_t column) {
  if (state.word_candidates != 0) {
    const char lower = is_ascii_letter(c) ? static_cast<char>(c | 0x20) : static_cast<char>(c);
    std::uint8_t left = 0;
    for (std::uint8_t k = 0; k < 2; ++k) {
      const std::string_view text = word_texts[k];
      const auto at = static_cast<std::size_t>(state.word_length);
      if ((state.word_candidates >> k & 1) != 0 && at < text.size() && text[at] == lower) {
        left |= static_cast<std::uint8_t>(1 << k);
      }
    }
    // A whole word run on ("nan2") is a fault at what follows it; any other at its start.
    bool whole_word = false;
    for (std::uint8_t k = 0; k < 2; ++k) {
      whole_word =
          whole_word || ((state.word_candidates >> k & 1) != 0 &&
                         static_cast<std::size_t>(state.word_length) == word_texts[k].size());
    }
    if (left == 0 && whole_word) {
      state.word_byte = c;
      state.word_fault_column = column;
    }
    state.word_candidates = left;
  }
  ++state.word_length;
}

// A word has ended: a NaN cell, a no-data cell, or a fault.
template <class Cells>
bool end_word(ScanState& state, unsigned char*& out) {
  std::uint8_t word = 0;
  for (std::uint8_t k = 0; k < 2; ++k) {
    if ((state.word_candidates >> k & 1) != 0 &&
        static_cast<std::size_t>(state.word_length) == word_texts[k].size()) {
      word = static_cast<std::uint8_t>(1 << k);
    }
  }
  if (word == 0) return stop_on_byte(state, state.word_byte, state.word_fault_column);
  // A sign began the value already; otherwise it begins now, after any empty fields.
  if (!state.word_signed && !begin_value<Cells>(state, out, state.word_column)) return false;
  if (word == null_word) {
    write_nodata_cell<Cells>(state, out);
  } else if constexpr (Cells::decimals) {
    store_cell_bits<4, Cells::order>(0x7FC00000, out);  // the quiet NaN
    out += 4;
    ++state.values_in_line;
  } else {
    return stop(state, ErrorCode::nan_not_an_integer, state.word_column);
  }
  state.phase = Phase::between_values;
  return true;
}

template <class Kernel, class Cells>
std::size_t scan(ScanState& state, const unsigned char* data, std::size_t size,
                 unsigned char* cells) {
  const std::array<std::uint8_t, 256> classes = byte_classes_for(state.format);
  const unsigned char* p = data;
  const unsigned char* const end = data + size;
  unsigned char* out = cells;
  state.nodata_cells_before = 0;
  state.leading_empty_fields_carried = state.leading_empty_fields;

  if (state.phase == Phase::start_of_input) {
    static constexpr unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    while (p < end && state.phase == Phase::start_of_input) {
      if (*p == bom[state.bom_bytes]) {
        ++p;
        if (++state.bom_bytes == 3) state.phase = Phase::between_values;
      } else if (state.bom_bytes > 0) {
        // A broken mark: its first byte is the first one that belongs to no value.
        stop_on_byte(state, bom[0], 1);
      } else {
        state.phase = Phase::between_values;
      }
    }
  }

  // Offsets count from the first byte after the byte-order mark.
  const unsigned char* const origin = p;
  const std::int64_t origin_offset = state.offset;
  auto offset_of = [&](const unsigned char* q) { return origin_offset + (q - origin); };
  auto column_of = [&](const unsigned char* q) { return offset_of(q) - state.line_start + 1; };
  auto start_line_at = [&](const unsigned char* q) {
    ++state.line;
    state.line_start = offset_of(q);
  };
  // A byte that cannot follow what came before in a value.
  auto refuse = [&](std::uint8_t c) {
    if constexpr (!Cells::decimals) {
      const std::uint8_t byte_class = classes[c];
      // A decimal point anywhere, or an exponent after digits, says the grid holds decimals.
      if (byte_class == point || (byte_class == exponent_mark && state.phase == Phase::in_digits)) {
        state.error.byte = c;
        stop(state, ErrorCode::not_an_integer, column_of(p));
        return;
      }
    }
    stop_on_byte(state, c, column_of(p));
  };
  // The value under way ends at a separator, line end or end mark, which is then handled
  // between values.
  auto end_value_here = [&] {
    if (Cells::end_value(state, out)) {
      ++state.values_in_line;
      state.phase = Phase::between_values;
    }
  };
  // A decimal point or an exponent mark: remembered for a message should no digit follow.
  auto take_mark = [&](Phase next) {
    state.mark_column = column_of(p);
    ++p;
    state.phase = next;
  };

  const unsigned char* slow_until = p;
  const bool fast_reads = fast_path_reads(state.format);
  while (p < end && state.phase != Phase::ended) {
    // Decimal commas and separators other than commas and tabs are left to the state
    // machine: the blocks are classified with commas as separators.
    if (state.phase == Phase::between_values && p >= slow_until &&
        state.leading_empty_fields == 0 && fast_reads &&
        (state.line > state.format.skip_rows || state.columns != 0)) {
      p = scan_blocks<Kernel, Cells>(state, p, end, out, origin, origin_offset, slow_until);
      if (state.phase == Phase::ended || p == end) break;
    }
    switch (state.phase) {
      case Phase::after_cr:
        if (*p == '\n') {
          ++p;
          state.line_start = offset_of(p);
        }
        state.phase = Phase::between_values;
        break;

      case Phase::between_values: {
        const std::uint8_t c = *p;
        // A skipped line runs up to its line end, which is then handled here. A state that
        // starts with the row length known starts past them.
        if (state.line <= state.format.skip_rows && state.columns == 0 && c != '\n' && c != '\r' &&
            c != 0x1A) {
          state.phase = Phase::in_skipped_line;
          break;
        }
        switch (classes[c]) {
          case blank:
            ++p;
            break;
          case comma:
            // Most separators follow a value.
            if (state.values_in_line > 0 && !state.after_comma) {
              state.after_comma = true;
              state.last_separator = ScanState::LastSeparator::comma;
              ++p;
            } else if (state.last_separator == ScanState::LastSeparator::open_tab && c == ',') {
              state.last_separator = ScanState::LastSeparator::comma;
              ++p;
            } else if (on_comma<Cells>(state, out, column_of(p), c)) {
              state.last_separator = ScanState::LastSeparator::comma;
              ++p;
            }
            break;
          case tab:
            if (on_separator<Cells>(state, out, column_of(p), true)) ++p;
            break;
          case digit:
            if (begin_value<Cells>(state, out, column_of(p))) state.phase = Phase::in_digits;
            break;
          case sign:
            if (begin_value<Cells>(state, out, column_of(p))) {
              state.negative = c == '-';
              ++p;
              state.phase = Phase::after_sign;
            }
            break;
          case line_feed:
          case carriage_return:
            if (!end_line<Cells>(state, out)) break;
            ++p;
            start_line_at(p);
            if (c == '\r') state.phase = Phase::after_cr;
            break;
          case end_mark:
            state.phase = Phase::ended;
            break;
          case point:
            // A value starts here, so that a leading comma's empty field is found first; in
            // an integer grid the point is then refused.
            if (begin_value<Cells>(state, out, column_of(p))) {
              if constexpr (Cells::decimals) {
                take_mark(Phase::in_fraction);
              } else {
                refuse(c);
              }
            }
            break;
          default:
            if (!is_ascii_letter(c)) {
              refuse(c);
            } else if (after_whole_grid_at_line_start(state)) {
              state.phase = Phase::in_skipped_line;
            } else {
              begin_word(state, c, column_of(p), false);
            }
            break;
        }
        break;
      }

      case Phase::in_word: {
        const std::uint8_t c = *p;
        if (ends_value(classes[c])) {
          end_word<Cells>(state, out);
        } else {
          add_word_byte(state, c, column_of(p));
          ++p;
        }
        break;
      }

      case Phase::in_skipped_line: {
        // Up to the line end, which is then handled between values.
        while (p < end && *p != '\n' && *p != '\r' && *p != 0x1A) ++p;
        if (p < end) state.phase = Phase::between_values;
        break;
      }

      case Phase::after_sign: {
        const std::uint8_t c = *p;
        const std::uint8_t byte_class = classes[c];
        if (byte_class == digit) {
          state.phase = Phase::in_digits;
        } else if (Cells::decimals && byte_class == point) {
          take_mark(Phase::in_fraction);
        } else if (ends_value(byte_class)) {
          stop(state, ErrorCode::sign_without_digits, state.value_column);
        } else if (is_ascii_letter(c)) {
          begin_word(state, c, column_of(p), true);
        } else {
          refuse(c);
        }
        break;
      }

      case Phase::in_digits: {
        if constexpr (Cells::decimals) {
          while (p < end && static_cast<unsigned>(*p - '0') <= 9) {
            add_mantissa_digit(state.decimal, static_cast<unsigned>(*p - '0'), false);
            ++p;
          }
        } else {
          std::uint64_t magnitude = state.magnitude;
          while (p < end) {
            const unsigned digit_value = static_cast<unsigned>(*p) - '0';
            if (digit_value > 9) break;
            if (magnitude < magnitude_cap) {
              magnitude = magnitude * 10 + digit_value;
            } else {
              state.more_digits = true;
            }
            ++p;
          }
          state.magnitude = magnitude;
        }
        if (p == end) break;
        const std::uint8_t next_class = classes[*p];
        if (ends_value(next_class)) {
          end_value_here();
        } else if (Cells::decimals && next_class == point) {
          take_mark(Phase::in_fraction);
        } else if (Cells::decimals && next_class == exponent_mark) {
          take_mark(Phase::after_exponent_mark);
        } else {
          refuse(*p);
        }
        break;
      }

      case Phase::in_fraction: {
        const std::uint8_t c = *p;
        const std::uint8_t byte_class = classes[c];
        if (byte_class == digit) {
          add_mantissa_digit(state.decimal, c - '0', true);
          ++p;
        } else if (!state.decimal.any_digit &&
                   (ends_value(byte_class) || byte_class == exponent_mark)) {
          stop(state, ErrorCode::point_without_digits, state.mark_column);
        } else if (ends_value(byte_class)) {
          end_value_here();
        } else if (byte_class == exponent_mark) {
          take_mark(Phase::after_exponent_mark);
        } else {
          refuse(c);
        }
        break;
      }

      case Phase::after_exponent_mark:
      case Phase::after_exponent_sign: {
        const std::uint8_t c = *p;
        const std::uint8_t byte_class = classes[c];
        if (byte_class == digit) {
          state.phase = Phase::in_exponent;
        } else if (byte_class == sign && state.phase == Phase::after_exponent_mark) {
          state.decimal.exponent_negative = c == '-';
          ++p;
          state.phase = Phase::after_exponent_sign;
        } else if (ends_value(byte_class)) {
          stop(state, ErrorCode::exponent_without_digits, state.mark_column);
        } else {
          refuse(c);
        }
        break;
      }

      case Phase::in_exponent: {
        const std::uint8_t c = *p;
        const std::uint8_t byte_class = classes[c];
        if (byte_class == digit) {
          // Past a billion the value is far beyond float32 either way.
          std::int64_t& exponent = state.decimal.exponent;
          if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
          ++p;
        } else if (ends_value(byte_class)) {
          end_value_here();
        } else {
          refuse(c);
        }
        break;
      }

      case Phase::start_of_input:
      case Phase::ended:
        break;
    }
  }

  state.offset = offset_of(p);
  return static_cast<std::size_t>(out - cells) / Cells::bytes;
}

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
      return visit(Float32Cells<order>{});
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

// One piece through the scanner with `Kernel`, for the format's cell type.
template <class Kernel>
std::size_t scan_with(ScanState& state, const unsigned char* data, std::size_t size,
                      unsigned char* cells) {
  return visit_cells(state.format, [&](auto cells_of_type) {
    return scan<Kernel, decltype(cells_of_type)>(state, data, size, cells);
  });
}

template <class Cells>
std::size_t finish(ScanState& state, unsigned char* cells) {
  if (state.error.code != ErrorCode::success) return 0;
  unsigned char* out = cells;
  auto cell_count = [&] { return static_cast<std::size_t>(out - cells) / Cells::bytes; };
  switch (state.phase) {
    case Phase::start_of_input:
      if (state.bom_bytes > 0) {
        state.error.byte = 0xEF;
        stop(state, ErrorCode::unexpected_byte, 1);
        return 0;
      }
      break;
    case Phase::after_sign:
      stop(state, ErrorCode::sign_without_digits, state.value_column);
      return 0;
    case Phase::in_fraction:
      if (!state.decimal.any_digit) {
        stop(state, ErrorCode::point_without_digits, state.mark_column);
        return 0;
      }
      [[fallthrough]];
    case Phase::in_digits:
    case Phase::in_exponent:
      if (!Cells::end_value(state, out)) return 0;
      ++state.values_in_line;
      break;
    case Phase::after_exponent_mark:
    case Phase::after_exponent_sign:
      stop(state, ErrorCode::exponent_without_digits, state.mark_column);
      return 0;
    case Phase::in_word:
      if (!end_word<Cells>(state, out)) return cell_count();
      break;
    case Phase::between_values:
    case Phase::after_cr:
    case Phase::in_skipped_line:
    case Phase::ended:
      break;
  }
  // The last line counts as a row whether or not a line end follows it.
  if (!end_line<Cells>(state, out)) return cell_count();
  if (state.format.grid_cells > 0) {
    if (state.grid_values < state.format.grid_cells) {
      state.error.values = state.grid_values;
      state.error.expected = state.format.grid_cells;
      stop(state, ErrorCode::too_few_values, 0);
      state.error.line = 0;
    } else if (state.columns > 0) {
      state.rows = state.grid_values / state.columns;
    }
  } else if (state.rows == 0) {
    stop(state, ErrorCode::no_values, 0);
    state.error.line = 0;  // the fault is the whole input's, not a line's
  }
  if (state.error.code == ErrorCode::success) state.phase = Phase::ended;
  return cell_count();
}

}  // namespace
}  // namespace tavrix
