// Long decimals (more than seven digits, exponents) in the scanner's fast path: read whole by
// read_decimal_prefix, which must give what decimal_to_float (fast_float's whole parse) gives
// for every text, and the scanner what the reference scanner gives, faults included.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/float_text.h"
#include "tests/testing/every_kernel_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

// Reads `text` both ways: followed by a separator and room for word loads, and ending right
// at the text's end (the fast path's limit), each against decimal_to_float.
void expect_read_as_the_text_rounds(const std::string& text) {
  float expected = 0;
  const bool finite = decimal_to_float(text, expected);
  std::string padded = text + "," + std::string(64, '0');
  for (const std::size_t limit : {padded.size(), text.size()}) {
    float value = 0;
    const char* const after = read_decimal_prefix(padded.data(), padded.data() + limit, value);
    if (after == nullptr) {
      // Only a value past float32's range is refused, or any where the build has no reader.
      EXPECT_TRUE(!finite || read_decimal_prefix("1,", padded.data() + 2, value) == nullptr)
          << text;
      continue;
    }
    ASSERT_TRUE(finite) << text;
    ASSERT_EQ(after, padded.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(expected))
        << text << " read as " << value << ", not " << expected;
  }
}

std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Every 8191st float32, and the midpoint between it and the next, in the shapes tools print:
// %.9g (as numpy prints float32), %.17g (as doubles are printed), exponent forms, and 19 and
// 21 significant digits (the longest significand read whole, and one past it).
TEST(FloatText, PrintedFloatsRoundAsTheTextDoes) {
  for (std::uint64_t bits = 1; bits < 0x7F800000; bits += 8191) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    const double midpoint =
        (static_cast<double>(value) +
         static_cast<double>(std::nextafter(value, std::numeric_limits<float>::infinity()))) /
        2;
    for (const double shown : {static_cast<double>(value), midpoint}) {
      for (const char* format : {"%.9g", "%.17g", "%.5e", "%.8E", "%.18e", "%.20e", "%.12f"}) {
        expect_read_as_the_text_rounds(printed(format, shown));
      }
    }
  }
}

// Random texts of the grammar: 1 to 24 digits with leading zeros at times, the point anywhere
// or nowhere, an exponent of either case and sign from far below the subnormals to past the
// largest float32.
std::vector<std::string> random_decimal_texts(int count) {
  std::mt19937_64 random(23);
  std::vector<std::string> texts;
  for (int n = 0; n < count; ++n) {
    const int digits = 1 + static_cast<int>(random() % 24);
    std::string text;
    const int zeros = random() % 4 == 0 ? static_cast<int>(random() % 6) : 0;
    text.append(static_cast<std::size_t>(zeros), '0');
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
    // At a place past the end there is no point.
    const std::size_t point = random() % (text.size() + 2);
    if (point <= text.size()) text = text.substr(0, point) + "." + text.substr(point);
    if (random() % 2 == 0) {
      text += random() % 2 == 0 ? 'e' : 'E';
      const int sign = static_cast<int>(random() % 3);
      if (sign > 0) text += sign == 1 ? '-' : '+';
      text += std::to_string(random() % 75);
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(FloatText, RandomDecimalsRoundAsTheTextDoes) {
  for (const std::string& text : random_decimal_texts(300000)) {
    expect_read_as_the_text_rounds(text);
  }
}

TEST(FloatText, ReadsNoTextOutsideTheGrammar) {
  const std::string padding = "," + std::string(64, ' ');
  for (const std::string text : {".", ".e5", "e5", "-1", "+1", "nan", "inf", ""}) {
    float value = 0;
    const std::string padded = text + padding;
    EXPECT_EQ(read_decimal_prefix(padded.data(), padded.data() + padded.size(), value), nullptr)
        << text;
  }
  // A number ends before a mark that no digit follows; the scanner then refuses the mark.
  for (const std::string text : {"2.5e", "2.5e-", "1E+", "7.e,"}) {
    float value = 0;
    const std::string padded = text + padding;
    const char* const after =
        read_decimal_prefix(padded.data(), padded.data() + padded.size(), value);
    if (after == nullptr) continue;  // a build without a fast reader
    EXPECT_EQ(*after, padded[text.find_first_of("eE")]) << text;
  }
}

// The random texts as a grid long enough for the fast path, signed at times, with every
// kernel and in pieces: each cell as decimal_to_float rounds its text.
TEST(FloatText, GridOfLongDecimalsReadsAsTheTextRounds) {
  const CellFormat format = cell_format_for(CellType::float32, -9999, false);
  std::string grid;
  std::vector<std::uint32_t> expected;
  for (const std::string& text : random_decimal_texts(20000)) {
    float value = 0;
    if (!decimal_to_float(text, value)) continue;
    const bool negative = expected.size() % 3 == 0;
    expected.push_back(std::bit_cast<std::uint32_t>(negative ? -value : value));
    grid += (negative ? "-" : "") + text + (expected.size() % 50 == 0 ? "\n" : ",");
  }
  while (expected.size() % 50 != 0) {
    grid += expected.size() % 50 == 49 ? "0\n" : "0,";
    expected.push_back(0);
  }
  for (const std::size_t piece_size : {std::size_t{1} << 20, std::size_t{4099}}) {
    const reference::ScanResult result =
        scan_in_pieces(grid, piece_size, std::string::npos, format);
    ASSERT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
    const std::vector<double> values = result.values();
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(values[i])), expected[i])
          << "value " << i << " in pieces of " << piece_size;
    }
  }
}

// A faulty or out-of-range value among long decimals, at each offset within a block: the same
// cells and message as the reference scanner.
TEST(FloatText, FaultAmongLongDecimalsStopsAsTheReferenceDoes) {
  const CellFormat format = cell_format_for(CellType::float32, -9999, false);
  const std::string row = "1234.56006,-2.61e+02,3.40282347e+38,1.17549435e-38,0.000123456789\n";
  for (const std::string fault :
       {"2.5e", "2.5e-", "1E+", "1e5e5", "1.2.3", "+-5", ".e5", "1e39", "-4e38",
        "340282356779733661637539395458142568448", "1e99999999999999999999", "12345678.9x"}) {
    for (std::size_t offset = 0; offset < 80; offset += 7) {
      SCOPED_TRACE(fault + " after " + std::to_string(offset));
      std::string grid = row + row;
      grid.insert(offset, fault + ",");
      grid += row + row;
      const reference::ScanResult result = scan_in_pieces(grid, 1 << 20, std::string::npos, format);
      const reference::ScanResult expected = reference::scan(grid, format);
      EXPECT_EQ(error_message(result.error), error_message(expected.error));
      EXPECT_EQ(result.cells, expected.cells);
    }
  }
}

}  // namespace
}  // namespace tavrix
