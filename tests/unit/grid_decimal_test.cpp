// Decimals of the shapes grids print, read by read_grid_decimal in the scanner's fast path: a
// value it reads must be the float that decimal_to_float (fast_float's whole parse) gives for
// the text, on every table here; a value it leaves goes to the slower readers, so leaving one
// is never wrong, but the shapes grids print must be read.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "core/float_text.h"
#include "scan/steps/decimal_words.h"

namespace tavrix {
namespace {

enum class Read { whole, left };

// Reads `text`, followed by a separator and room for word loads, with read_grid_decimal: when
// it reads the text, it must read all of it, as decimal_to_float rounds it.
Read read_as_the_text_rounds(const std::string& text) {
  const std::string padded = text + "," + std::string(40, '7');
  const auto* const first = reinterpret_cast<const unsigned char*>(padded.data());
  float value = 0;
  const unsigned char* const after = read_grid_decimal(first, value);
  if (after == nullptr) return Read::left;
  float expected = 0;
  EXPECT_TRUE(decimal_to_float(text, expected)) << text;
  EXPECT_EQ(after - first, static_cast<std::ptrdiff_t>(text.size())) << text;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
      << text << " read as " << value << ", not " << expected;
  return Read::whole;
}

// Every significand below 10^6, and every 31st below 10^7, with the point after each of its
// digits, before the first, or nowhere: all are read, each as the text rounds.
TEST(GridDecimal, EveryShortFixedPointValue) {
  for (std::uint32_t significand = 0; significand < 10000000;
       significand += significand < 1000000 ? 1 : 31) {
    const std::string digits = std::to_string(significand);
    for (std::size_t point = 0; point <= digits.size() + 1; ++point) {
      const std::string text =
          point > digits.size() ? digits : digits.substr(0, point) + "." + digits.substr(point);
      if (read_as_the_text_rounds(text) != Read::whole) FAIL() << text << " was left";
    }
  }
}

std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Every 8191st float32, and the midpoint between it and the next (where the 17-digit form
// lies nearest a rounding boundary), in the shapes tools print, each as the text rounds; the
// values of a grid (1e-3 to 1e7) are all read in the first four shapes.
TEST(GridDecimal, PrintedFloatsRoundAsTheTextDoes) {
  int grid_values_left = 0;
  for (std::uint64_t bits = 1; bits < 0x7F800000; bits += 8191) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    const double midpoint =
        (static_cast<double>(value) +
         static_cast<double>(std::nextafter(value, std::numeric_limits<float>::infinity()))) /
        2;
    const bool grid_value = value >= 1 && value < 1e7F;
    for (const double shown : {static_cast<double>(value), midpoint}) {
      for (const char* format :
           {"%.9g", "%.17g", "%.5e", "%.8E", "%.12f", "%.15e", "%.16e", "%.3f"}) {
        const std::string text = printed(format, shown);
        const Read read = read_as_the_text_rounds(text);
        const bool grid_shape = format[2] != '1' || format[3] == '7';  // not %.12f, %.15e or %.16e
        if (grid_value && grid_shape && shown == value && read == Read::left) {
          ++grid_values_left;
          ADD_FAILURE() << text << " was left";
        }
      }
    }
    if (grid_values_left > 10) return;
  }
}

// Random texts of the reader's grammar and around it: 1 to 21 digits with leading zeros at
// times, the point anywhere or nowhere, an exponent of either case and sign of 1 to 4 digits.
TEST(GridDecimal, RandomDecimalsRoundAsTheTextDoes) {
  std::mt19937_64 random(29);
  int whole = 0;
  for (int n = 0; n < 400000; ++n) {
    std::string text(random() % 4 == 0 ? random() % 4 : 0, '0');
    const int digits = 1 + static_cast<int>(random() % 21);
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
    const std::size_t point = random() % (text.size() + 2);
    if (point <= text.size()) text = text.substr(0, point) + "." + text.substr(point);
    if (random() % 2 == 0) {
      text += random() % 2 == 0 ? 'e' : 'E';
      const int sign = static_cast<int>(random() % 3);
      if (sign > 0) text += sign == 1 ? '-' : '+';
      const int exponent_digits = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < exponent_digits; ++i) text += static_cast<char>('0' + random() % 10);
    }
    whole += read_as_the_text_rounds(text) == Read::whole;
  }
  // Most of these are in the reader's grammar and range.
  EXPECT_GT(whole, 100000);
}

// What is not a number of the grammar is left to the slower readers, or read up to where the
// grammar ends (the scanner then finds no separator there).
TEST(GridDecimal, LeavesTextOutsideItsShapes) {
  for (const std::string text :
       {".", ".e5", "e5", "-1", "+1", "", "2.5e", "2.5e-", "1E+", "1e1234", "12345678.5",
        "1.123456789012345678", "12345678901234567890", "1e23", "1e-23", "5e38"}) {
    const std::string padded = text + "," + std::string(40, ' ');
    float value = 0;
    EXPECT_EQ(read_grid_decimal(reinterpret_cast<const unsigned char*>(padded.data()), value),
              nullptr)
        << text;
  }
  for (const std::string text : {"1.2.3", "1e5e5", "7.5-"}) {
    const std::string padded = text + "," + std::string(40, ' ');
    const auto* const first = reinterpret_cast<const unsigned char*>(padded.data());
    float value = 0;
    const unsigned char* const after = read_grid_decimal(first, value);
    ASSERT_NE(after, nullptr) << text;
    EXPECT_LT(after - first, static_cast<std::ptrdiff_t>(text.size())) << text;
  }
}

}  // namespace
}  // namespace tavrix
