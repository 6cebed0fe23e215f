// The cell of a z value in its plainest text, written without the cell scanner: most z values
// of a grid are such. Any other text is left to the scanner, which writes the same cell for
// the texts read here.
#pragma once

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/cell_types.h"
#include "input/xyz/plain_line.h"
#include "scan/cell_format.h"

namespace tavrix {

// Whether quick_z_cell() may stand for the scanner on lines of one value in `format`: the
// format reads such a line as a value, with nothing skipped and no other decimal mark.
inline bool quick_z_cells_read(const CellFormat& format) {
  const auto part_of_number = [](unsigned char byte) {
    return (byte >= '0' && byte <= '9') || byte == '-' || byte == '.';
  };
  return cell_bytes(format.type) <= 4 && !format.decimal_comma && format.skip_rows == 0 &&
         format.grid_cells == 0 &&
         !(format.separators == Separators::one_byte && part_of_number(format.separator_byte));
}

// Writes the cell of `text`, of the type of `traits`, where it is an optional "-" and 1 to 18
// digits within an integer type's range (no "-" for an unsigned type), or for float32 also with a
// point and digits after it, of no more than 2^24 as an integer and 10 digits after the point: a
// value that one float32 division rounds correctly. False, writing nothing, for any other text.
inline bool quick_z_cell(std::string_view text, const CellTypeTraits& traits, ByteOrder order,
                         unsigned char* cell) {
  static constexpr float powers_of_ten[] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F,
                                            1e6F, 1e7F, 1e8F, 1e9F, 1e10F};
  const char* position = text.data();
  const char* const end = position + text.size();
  const bool negative = position < end && *position == '-';
  if (negative) {
    if (!traits.is_signed) return false;
    ++position;
  }
  constexpr int most_digits = 18;
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = -1;  // digits after the point; -1 before it
  for (; position < end; ++position) {
    const char byte = *position;
    if (byte >= '0' && byte <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(byte - '0');
      if (++count > most_digits) return false;
      if (fraction >= 0) ++fraction;
    } else if (byte == '.' && fraction < 0 && traits.is_float && count > 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (count == 0 || fraction == 0) return false;
  std::uint32_t bits;
  if (traits.is_float) {
    // The division must round once, to float32: not so where floats are computed wider.
    if constexpr (FLT_EVAL_METHOD != 0) return false;
    constexpr std::uint64_t exact_in_float = std::uint64_t{1} << 24;
    if (digits > exact_in_float || fraction > 10) return false;
    const float magnitude = fraction > 0 ? static_cast<float>(digits) / powers_of_ten[fraction]
                                         : static_cast<float>(digits);
    bits = std::bit_cast<std::uint32_t>(negative ? -magnitude : magnitude);
  } else {
    if (!holds_integer(traits, negative, digits)) return false;
    const auto value = static_cast<std::int64_t>(digits);
    bits = static_cast<std::uint32_t>(negative ? -value : value);
  }
  if (order == ByteOrder::msb) {
    encode_cell_bits<ByteOrder::msb>(bits, traits.bytes, cell);
  } else {
    encode_cell_bits<ByteOrder::lsb>(bits, traits.bytes, cell);
  }
  return true;
}

// quick_z_cell(), out of the way of the quick reading that leaves a text to it.
[[gnu::noinline]] inline bool quick_z_cell_apart(std::string_view text,
                                                 const CellTypeTraits& traits, ByteOrder order,
                                                 unsigned char* cell) {
  return quick_z_cell(text, traits, order, cell);
}

// quick_z_cell() for a text from which 8 bytes past its end may be read, as from the lines of
// read_lines(): the same cells, where its digits before and after an optional point are no more
// than 8 and 7 read a word at a time, and else as quick_z_cell() reads them.
[[gnu::always_inline]] inline bool quick_padded_z_cell(std::string_view text,
                                                       const CellTypeTraits& traits,
                                                       ByteOrder order, unsigned char* cell) {
  static constexpr float powers_of_ten[] = {1e0F, 1e1F, 1e2F, 1e3F, 1e4F, 1e5F, 1e6F, 1e7F};
  static constexpr std::uint64_t scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  if constexpr (std::endian::native != std::endian::little) {
    return quick_z_cell_apart(text, traits, order, cell);
  }
  const char* digits = text.data();
  int size = static_cast<int>(text.size());
  const bool negative = size > 0 && *digits == '-';
  if (negative) {
    if (!traits.is_signed) return false;
    ++digits;
    --size;
  }
  std::uint64_t word;
  std::memcpy(&word, digits, sizeof word);
  int whole = size;
  if (traits.is_float) {
    // The first '.' among the first 8 bytes: the lowest byte that the word's XOR with points
    // leaves zero (the bytes after a zero byte may show as zero too, never those before).
    const std::uint64_t points = word ^ 0x2E2E2E2E2E2E2E2E;
    const std::uint64_t zeros = (points - 0x0101010101010101) & ~points & 0x8080808080808080;
    if (zeros != 0) whole = std::min(size, std::countr_zero(zeros) / 8);
  }
  const int fraction = whole < size ? size - whole - 1 : 0;
  if (whole < 1 || whole > 8 || (whole < size && (fraction < 1 || fraction > 7))) {
    return quick_z_cell_apart(text, traits, order, cell);
  }
  // All the digits as one integer, as quick_z_cell() reads them: where they are 8 at most, one
  // word of the whole digits followed by those after the point.
  std::uint64_t value;
  if (fraction == 0) {
    value = digits_word_value(word, whole);
  } else {
    std::uint64_t after;
    std::memcpy(&after, digits + whole + 1, sizeof after);
    if (whole + fraction <= 8) {
      const std::uint64_t whole_bytes = (std::uint64_t{1} << (8 * whole)) - 1;
      value = digits_word_value((word & whole_bytes) | (after << (8 * whole)), whole + fraction);
    } else {
      const std::uint64_t whole_value = digits_word_value(word, whole);
      const std::uint64_t fraction_value = digits_word_value(after, fraction);
      value = whole_value == not_digits || fraction_value == not_digits
                  ? not_digits
                  : whole_value * scales[fraction] + fraction_value;
    }
  }
  if (value == not_digits) return quick_z_cell_apart(text, traits, order, cell);
  std::uint32_t bits;
  if (traits.is_float) {
    if constexpr (FLT_EVAL_METHOD != 0) return false;
    if (value > std::uint64_t{1} << 24) return false;
    const float magnitude = fraction > 0 ? static_cast<float>(value) / powers_of_ten[fraction]
                                         : static_cast<float>(value);
    bits = std::bit_cast<std::uint32_t>(negative ? -magnitude : magnitude);
  } else {
    if (!holds_integer(traits, negative, value)) return false;
    const auto signed_value = static_cast<std::int64_t>(value);
    bits = static_cast<std::uint32_t>(negative ? -signed_value : signed_value);
  }
  if (order == ByteOrder::msb) {
    encode_cell_bits<ByteOrder::msb>(bits, traits.bytes, cell);
  } else {
    encode_cell_bits<ByteOrder::lsb>(bits, traits.bytes, cell);
  }
  return true;
}

}  // namespace tavrix
