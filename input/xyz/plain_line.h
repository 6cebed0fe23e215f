// The quick reading of an XYZ line in its usual, plain form: short, its columns apart by blanks
// with at most one comma or semicolon between two of them, and coordinates of few digits. It
// finds what split_xyz_line() and parse_coordinate() find for such a line, reading it a vector
// at a time; any other line is left to them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64)
#define TAVRIX_XYZ_SSE2 1
#include <emmintrin.h>
#else
#define TAVRIX_XYZ_SSE2 0
#endif

#include "input/xyz/text.h"

namespace tavrix {

// A plain line is shorter than this, and this many bytes must be readable from its start.
constexpr std::size_t xyz_line_window = 32;

// Digits with an optional fraction and at most 15 significant digits, as coordinates mostly
// are: their integer and the power of ten below it are exact doubles, and one division, which
// rounds correctly, gives the double nearest the decimal value. False for any other text.
inline bool parse_short_decimal(std::string_view text, double& value) {
  static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* position = text.data();
  const char* const end = position + text.size();
  const bool negative = position < end && *position == '-';
  if (negative) ++position;
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = -1;  // digits after the point; -1 before it
  for (; position < end; ++position) {
    const char byte = *position;
    if (byte >= '0' && byte <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(byte - '0');
      ++count;
      if (fraction >= 0) ++fraction;
    } else if (byte == '.' && fraction < 0) {
      fraction = 0;
    } else {
      return false;
    }
  }
  if (count == 0 || count > 15) return false;
  const double magnitude = fraction > 0 ? static_cast<double>(digits) / powers_of_ten[fraction]
                                        : static_cast<double>(digits);
  value = negative ? -magnitude : magnitude;
  return true;
}

// Where the line ends, and which of its bytes are part of a field or a comma or semicolon
// separating two: bit i for byte i of the window. Field bytes are all but blanks (space, tab,
// CR), those marks and LF.
struct XyzWindowBits {
  std::uint32_t newline;
  std::uint32_t field;
  std::uint32_t mark;
  std::uint32_t point;  // '.'
};

inline XyzWindowBits classify_xyz_window(const char* text, bool decimal_comma) {
#if TAVRIX_XYZ_SSE2
  const auto halves = [&](auto test) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(test(low))) |
           (static_cast<std::uint32_t>(_mm_movemask_epi8(test(high))) << 16);
  };
  const auto is = [](__m128i bytes, char byte) {
    return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte));
  };
  const std::uint32_t newline = halves([&](__m128i v) { return is(v, '\n'); });
  const std::uint32_t blank = halves(
      [&](__m128i v) { return _mm_or_si128(_mm_or_si128(is(v, ' '), is(v, '\t')), is(v, '\r')); });
  const std::uint32_t mark = halves(
      [&](__m128i v) { return decimal_comma ? is(v, ';') : _mm_or_si128(is(v, ';'), is(v, ',')); });
  const std::uint32_t point = halves([&](__m128i v) { return is(v, '.'); });
#else
  std::uint32_t newline = 0;
  std::uint32_t blank = 0;
  std::uint32_t mark = 0;
  std::uint32_t point = 0;
  for (std::size_t i = 0; i < xyz_line_window; ++i) {
    const char byte = text[i];
    const std::uint32_t bit = std::uint32_t{1} << i;
    if (byte == '\n') newline |= bit;
    if (byte == ' ' || byte == '\t' || byte == '\r') blank |= bit;
    if (byte == ';' || (byte == ',' && !decimal_comma)) mark |= bit;
    if (byte == '.') point |= bit;
  }
#endif
  return {newline, ~(newline | blank | mark), mark, point};
}

// What digits_value() gives for text that is not all digits.
constexpr std::uint64_t not_digits = ~std::uint64_t{0};

// The value of 1 to 8 ASCII digits at `text`, from which 8 bytes may be read; not_digits where
// any of the `count` bytes is not a digit. Read as one word, a digit a byte.
inline std::uint64_t digits_value(const char* text, int count);

// digits_value() for the 8 bytes at `text` loaded as a little-endian word.
inline std::uint64_t digits_word_value(std::uint64_t word, int count) {
  // Digits as 0 to 9, the first `count` bytes moved to the top and the rest dropped.
  word = (word ^ 0x3030303030303030) << (8 * (8 - count));
  if ((((word + 0x7676767676767676) | word) & 0x8080808080808080) != 0) return not_digits;
  // Pairs, then fours, then all eight: the lowest byte holds the most significant digit.
  word = (word * 2561) >> 8;
  word = ((word & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return ((word & 0x0000FFFF0000FFFF) * 42949672960001) >> 32;
}

inline std::uint64_t digits_value(const char* text, int count) {
  if constexpr (std::endian::native != std::endian::little) return not_digits;  // one by one
  std::uint64_t word;
  std::memcpy(&word, text, sizeof word);
  return digits_word_value(word, count);
}

// parse_short_decimal() for a text from which 8 bytes past its end may be read, quicker where
// it is an optional "-", 1 to 8 digits, and a point and 1 to 7 digits or none. `point` has the
// bit of each '.' of the text, bit 0 for its first byte.
inline bool parse_plain_decimal(std::string_view text, std::uint32_t point, double& value) {
  static constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
  static constexpr std::uint64_t scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  const char* digits = text.data();
  int size = static_cast<int>(text.size());
  const bool negative = size > 0 && *digits == '-';
  if (negative) {
    ++digits;
    --size;
    point >>= 1;
  }
  const int whole = point == 0 ? size : std::countr_zero(point);
  const int fraction = point == 0 ? 0 : size - whole - 1;
  if (whole < 1 || whole > 8 || (point != 0 && (fraction < 1 || fraction > 7))) {
    return parse_short_decimal(text, value);
  }
  const std::uint64_t whole_value = digits_value(digits, whole);
  const std::uint64_t fraction_value =
      fraction > 0 ? digits_value(digits + whole + 1, fraction) : 0;
  if (whole_value == not_digits || fraction_value == not_digits) {
    return parse_short_decimal(text, value);
  }
  // As parse_short_decimal() reads it: all the digits as one integer, over a power of ten.
  const double magnitude =
      fraction > 0 ? static_cast<double>(whole_value * scales[fraction] + fraction_value) /
                         powers_of_ten[fraction]
                   : static_cast<double>(whole_value);
  value = negative ? -magnitude : magnitude;
  return true;
}

// split_plain_xyz_line() for `Needed` fields, or with `InOrder` for x, y and z in the first three
// columns: the loop over the fields then unrolled, its bounds in registers.
template <int Needed, bool InOrder>
[[gnu::always_inline]] inline int split_plain_fields(const char* line, const char* end,
                                                     const XyzSyntax& syntax, XyzFields& fields,
                                                     std::array<std::uint32_t, 3>* points) {
  const int needed = InOrder ? 3 : syntax.fields_needed;
  const XyzWindowBits bits = classify_xyz_window(line, syntax.decimal_comma);
  if (bits.newline == 0) return -1;
  const int length = std::countr_zero(bits.newline);
  if (line + length >= end) return -1;
  const std::uint32_t in_line = (std::uint32_t{1} << length) - 1;
  const std::uint32_t field = bits.field & in_line;
  std::uint32_t starts = field & ~(field << 1);
  std::uint32_t lasts = field & ~(field >> 1);
  const std::uint32_t line_marks = bits.mark & in_line;
  int begin[Needed];
  int finish[Needed];
  std::uint32_t gap_start_bits = 0;  // the bytes before the field being found
  for (int index = 0; index < needed; ++index) {
    if (starts == 0) return -1;
    const int start = std::countr_zero(starts);
    // Two marks in one gap make an empty field; one before the first field, too; and a gap of
    // blanks alone in a line with marks may stand beside a decimal comma. Most lines have none.
    if (line_marks != 0) {
      const std::uint32_t marks = line_marks & ((std::uint32_t{1} << start) - 1) & ~gap_start_bits;
      if ((marks & (marks - 1)) != 0 || (index == 0) != (marks == 0)) return -1;
    }
    begin[index] = start;
    finish[index] = std::countr_zero(lasts) + 1;
    gap_start_bits = (std::uint32_t{1} << finish[index]) - 1;
    starts &= starts - 1;
    lasts &= lasts - 1;
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    const int index = InOrder ? static_cast<int>(axis) : syntax.columns[axis];
    fields.text[axis] = std::string_view(line + begin[index],
                                         static_cast<std::size_t>(finish[index] - begin[index]));
    fields.column[axis] = begin[index] + 1;
    if (points != nullptr) (*points)[axis] = bits.point >> begin[index];
  }
  return length;
}

// Splits the line at `line` as split_xyz_line() does, where it is plain: its LF comes before
// `end` and within the window, and the first syntax.fields_needed columns are apart by blanks
// and at most one comma or semicolon, none before the first. Returns the line's length (its LF
// not counted), or -1 for a line that is not plain. `points`, where given, gets the bits of the
// '.' bytes from the start of each of x, y and z on, bit 0 for its first byte.
inline int split_plain_xyz_line(const char* line, const char* end, const XyzSyntax& syntax,
                                XyzFields& fields, std::array<std::uint32_t, 3>* points = nullptr) {
  constexpr int most_fields = 8;
  if (syntax.columns[0] == 0 && syntax.columns[1] == 1 && syntax.columns[2] == 2) {
    return split_plain_fields<3, true>(line, end, syntax, fields, points);
  }
  if (syntax.fields_needed > most_fields) return -1;
  return split_plain_fields<most_fields, false>(line, end, syntax, fields, points);
}

}  // namespace tavrix
