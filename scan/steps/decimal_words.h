// Decimal values as grids hold them (1234.56, 1234.56006, 1234.5599999999999, 1.23456e+03)
// read without a loop over their bytes: their digits a word at a time into one 64-bit
// significand, then scaled by a power of ten with one double multiplication, whose result
// is rounded to float32 only where that gives the float nearest the decimal value itself.
#pragma once

#include <bit>
#include <cstdint>

#include "core/digit_words.h"

namespace tavrix {
namespace {

constexpr std::uint64_t word_digit_scales[9] = {1,      10,      100,      1000,     10000,
                                                100000, 1000000, 10000000, 100000000};

// 10^-22 to 10^22, each the double nearest it (from 10^0 on, exactly it: 5^22 is below 2^53).
constexpr double double_powers_of_ten[45] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11,
    1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,
    1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,  1e12,  1e13,
    1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22};

// w * 10^power (w below 2^63, power within -22..22) rounded to float32, or false where this
// cannot tell how it rounds. The double `scaled` is w rounded to a double, times 10^power
// rounded to a double, the product rounded: each step within half a unit in the last place,
// relative to its value, so that `scaled` lies within 3 units of its own last place of
// w * 10^power. Rounding `scaled` to float32 gives the float nearest w * 10^power where no
// point halfway between two floats lies within that distance of it: then the two lie between
// the same halfway points, and round alike. Halfway points are doubles whose 29 bits below
// float32's precision are 1 then 0s, and `scaled` is zero or at least 10^-22 (a normal float's
// range, where that holds, and where a halfway point 4 units or more from `scaled` lies
// outside the distance). A multiplication, not a division: it takes a quarter of the time.
inline bool scaled_significand_to_float(std::uint64_t w, int power, float& value) {
  // w is below 2^63: a signed conversion, one instruction on every x86-64.
  const double scaled =
      static_cast<double>(static_cast<std::int64_t>(w)) * double_powers_of_ten[power + 22];
  // Past 2^127 the float may be out of range: the slower reader says.
  if (!(scaled < 0x1p127)) return false;
  const auto from_halfway =
      static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(scaled) & 0x1FFFFFFF) - 0x10000000U;
  if (from_halfway + 3 <= 6) return false;
  value = static_cast<float>(scaled);
  return true;
}

// The end of a grid decimal whose digits, read into `significand` (below 2^63) and
// `power` (within -22..22), end at `at`: an optional exponent ('e' or 'E', an optional sign and
// one to three digits) added to the power, then the float32 of significand * 10^power. Returns
// the byte after the value, or nullptr where scaled_significand_to_float cannot tell, or the
// exponent is outside the shape or takes the power past 10^22 or 10^-22.
inline const unsigned char* read_exponent_and_scale(const unsigned char* at,
                                                    std::uint64_t significand, int power,
                                                    float& value) {
  // 'e' and 'E' differ in one bit only.
  if ((*at | 0x20) == 'e') {
    const unsigned char* exponent_at = at + 1;
    const bool negative = *exponent_at == '-';
    exponent_at += *exponent_at == '-' || *exponent_at == '+';
    const std::uint64_t word = load_digits(exponent_at);
    const int exponent_digits = leading_digits(word);
    if (exponent_digits == 0 || exponent_digits > 3) return nullptr;
    const auto exponent = static_cast<int>(digits_value(word, exponent_digits));
    power += negative ? -exponent : exponent;
    if (power < -22 || power > 22) return nullptr;
    at = exponent_at + exponent_digits;
  }
  if (!scaled_significand_to_float(significand, power, value)) return nullptr;
  return at;
}

// Reads the unsigned decimal number at q when it has the shape grids print: up to seven digits
// before the point, any after it, at least one and at most eighteen in all (so that they make
// one significand below 2^63), then an optional exponent: 'e' or 'E', an optional sign
// and one to three digits. Returns the byte after it with its float32 in `value`, or nullptr
// for any other text and for the rare value that scaled_significand_to_float leaves; the
// caller then reads it the slower way. Reads at most the 35 bytes from q on.
inline const unsigned char* read_grid_decimal(const unsigned char* q, float& value) {
  const std::uint64_t whole = load_digits(q);
  const int whole_digits = leading_digits(whole);
  if (whole_digits == 8) return nullptr;
  const unsigned char* at = q + whole_digits;
  std::uint64_t significand;
  int digits = whole_digits;
  int power = 0;
  if (*at != '.') {
    significand = digits_value(whole, whole_digits);
  } else {
    // The whole digits and the first of the fraction's in one word, the point left out:
    // most values have eight digits or fewer, converted at once.
    // Each byte is less '0' once the point is gone: a point, below '0', would borrow from the
    // byte after it.
    const std::uint64_t whole_bytes = (std::uint64_t{1} << (8 * whole_digits)) - 1;
    const std::uint64_t first =
        ((load_word(q) & whole_bytes) | (load_word(q + 1) & ~whole_bytes)) - 0x3030303030303030ULL;
    const int first_digits = leading_digits(first);
    significand = digits_value(first, first_digits);
    int fraction_digits = first_digits - whole_digits;
    if (first_digits == 8) {
      const std::uint64_t second = load_digits(q + 9);
      const int second_digits = leading_digits(second);
      significand =
          significand * word_digit_scales[second_digits] + digits_value(second, second_digits);
      fraction_digits += second_digits;
      if (second_digits == 8) {
        const std::uint64_t third = load_digits(q + 17);
        const int third_digits = leading_digits(third);
        if (third_digits == 8) return nullptr;
        // At most 23 digits so far, which may wrap: more than 18 are refused below.
        significand =
            significand * word_digit_scales[third_digits] + digits_value(third, third_digits);
        fraction_digits += third_digits;
      }
    }
    digits += fraction_digits;
    power = -fraction_digits;
    at += 1 + fraction_digits;
  }
  if (static_cast<unsigned>(digits - 1) >= 18) return nullptr;
  return read_exponent_and_scale(at, significand, power, value);
}

}  // namespace
}  // namespace tavrix
