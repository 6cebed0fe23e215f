// The block-wise fast path's conversion of float32 values, for each kernel: grids of one value
// shape (which the wider kernels convert a block at a time) and of mixed shapes, a value of
// each shape at every offset of a block and running on into the next, values a hair from a
// rounding boundary, and texts just outside the shapes among values within them. Each kernel
// must write the cells the reference scanner writes, bit for bit (the sign of a zero
// included), and stop at the same fault, in one piece and in pieces.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/conversion_error.h"
#include "tests/testing/piecewise_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A random number of `whole` digits before the point and `fraction` after it.
std::string fixed_point(std::mt19937_64& random, int whole, int fraction) {
  std::string text;
  for (int i = 0; i < whole; ++i) text += static_cast<char>('0' + random() % 10);
  if (fraction >= 0) text += '.';
  for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + random() % 10);
  return text;
}

// Value shapes, each a text from a random source.
using Shape = std::function<std::string(std::mt19937_64&)>;

double grid_value(std::mt19937_64& random) {
  return static_cast<double>(static_cast<std::int64_t>(random() % 900000) - 100000) / 100 +
         static_cast<double>(random() % 1000) / 1e7;
}

const std::vector<std::pair<const char*, Shape>>& shapes() {
  static const std::vector<std::pair<const char*, Shape>> all = {
      {"1234.56", [](auto& r) { return printed("%.2f", grid_value(r)); }},
      {"%.9g", [](auto& r) { return printed("%.9g", static_cast<float>(grid_value(r))); }},
      {"%.17g", [](auto& r) { return printed("%.17g", static_cast<float>(grid_value(r))); }},
      {"%.5e", [](auto& r) { return printed("%.5e", grid_value(r)); }},
      {"%.8E", [](auto& r) { return printed("%.8E", grid_value(r) / 1e6); }},
      {"integers", [](auto& r) { return std::to_string(static_cast<int>(r() % 20000) - 10000); }},
      {"integers e-2", [](auto& r) { return std::to_string(r() % 999999).append("e-2"); }},
      {"+8.16",
       [](auto& r) {
         std::string text =
             fixed_point(r, 1 + static_cast<int>(r() % 8), static_cast<int>(r() % 17));
         return text.insert(0, 1, '+');
       }},
      {"-.5 and 5.",
       [](auto& r) {
         const bool fraction_only = r() % 2 != 0;
         std::string text = fixed_point(r, 1 + static_cast<int>(r() % 6), fraction_only ? -1 : 0);
         return fraction_only ? text.insert(0, "-.") : text;
       }},
      {"any digits",
       [](auto& r) {
         std::string text = fixed_point(r, static_cast<int>(r() % 10), static_cast<int>(r() % 19));
         if (text == ".") text = "0.";
         if (r() % 3 == 0) text += (r() % 2 ? "e" : "E") + std::to_string(r() % 60);
         return text;
       }},
  };
  return all;
}

class BlockDecimals : public testing::TestWithParam<ScanKernel> {
 protected:
  // Scans `input` with this test's kernel, whole, in pieces of 211 and 997 bytes (blocks then
  // start at other offsets) and in pieces of 4096 bytes cut for two threads, in either byte
  // order; each scan must write what the reference scanner writes, and stop where it stops.
  void expect_agreement(const std::string& input) {
    for (const ByteOrder order : {ByteOrder::lsb, ByteOrder::msb}) {
      const CellFormat format = cell_format_for(CellType::float32, -9999, false, order);
      const reference::ScanResult expected = reference::scan(input, format);
      for (const auto& [size, cut_share] :
           {std::pair<std::size_t, int>{input.size(), -1}, {211, -1}, {997, -1}, {4096, 32}}) {
        std::size_t at = 0;
        InMemoryPieces pieces;
        pieces.cut_share = cut_share;
        pieces.next_size = [&, size = size] {
          const std::size_t next = std::min(size, input.size() - at);
          at += next;
          return std::max<std::size_t>(next, 1);
        };
        const reference::ScanResult result = scan_with_kernel(format, GetParam(), input, pieces);
        const std::string where =
            "pieces of " + std::to_string(size) + (order == ByteOrder::lsb ? ", lsb" : ", msb");
        EXPECT_EQ(error_message(result.error), error_message(expected.error)) << where;
        ASSERT_EQ(result.cells.size(), expected.cells.size()) << where;
        for (std::size_t i = 0; i < result.cells.size(); i += 4) {
          if (std::equal(result.cells.begin() + i, result.cells.begin() + i + 4,
                         expected.cells.begin() + i)) {
            continue;
          }
          FAIL() << where << ": cell " << i / 4 << " is " << result.values()[i / 4] << ", not "
                 << expected.values()[i / 4];
        }
      }
    }
  }
};

// A grid of `columns` values a row, each from `shape` but the one `odd` gives for value `at`
// (if any), padded with blanks so that that one starts at `offset` within its block.
std::string grid_of(std::mt19937_64& random, const Shape& shape, std::size_t size, int columns,
                    const std::string& odd = "", int offset = -1) {
  std::string text;
  int in_row = 0;
  bool odd_written = odd.empty();
  while (text.size() < size || in_row != 0) {
    if (in_row > 0) text += ',';
    if (!odd_written && text.size() >= size / 2) {
      if (offset >= 0) {
        text.append(
            static_cast<std::size_t>((offset - static_cast<int>(text.size() % 64) + 64) % 64), ' ');
      }
      text += odd;
      odd_written = true;
    } else {
      text += shape(random);
    }
    if (++in_row == columns) {
      text += random() % 2 ? "\n" : "\r\n";
      in_row = 0;
    }
  }
  return text;
}

// Grids of each shape alone, and of all shapes mixed value by value.
TEST_P(BlockDecimals, GridsOfEachShapeAndMixed) {
  std::mt19937_64 random(41);
  for (const auto& [name, shape] : shapes()) {
    SCOPED_TRACE(name);
    expect_agreement(grid_of(random, shape, 6000, 7));
  }
  const Shape mixed = [](std::mt19937_64& r) { return shapes()[r() % shapes().size()].second(r); };
  expect_agreement(grid_of(random, mixed, 20000, 5));
}

// A value of each shape, and of the longest lengths each part takes, at every offset of a
// block among values of another shape: a value at offset 60 runs on into the next block.
TEST_P(BlockDecimals, ValueOfEachShapeAtEveryOffset) {
  std::mt19937_64 random(43);
  const Shape& around = shapes()[0].second;
  std::vector<std::string> odd_values = {"-12345678.1234567890",
                                         "12345678.123456789",
                                         "-0.00",
                                         "+0",
                                         "1.5e+22",
                                         "1.5e-22",
                                         "9E-009",
                                         ".5e3",
                                         "7.",
                                         "00000000.5"};
  for (const auto& [name, shape] : shapes()) odd_values.push_back(shape(random));
  for (const std::string& odd : odd_values) {
    for (int offset = 0; offset < 64; ++offset) {
      SCOPED_TRACE(odd + " at offset " + std::to_string(offset));
      expect_agreement(grid_of(random, around, 700, 6, odd, offset));
      if (testing::Test::HasFailure()) return;
    }
  }
}

// Halfway points between two floats, and the decimals a hair either side of them, printed
// with 17 significant digits: the double product comes within 3 units of a halfway point,
// and the kernel must read them as the text rounds.
TEST_P(BlockDecimals, ValuesNearRoundingBoundaries) {
  std::mt19937_64 random(47);
  const Shape near_boundary = [](std::mt19937_64& r) {
    const float value =
        std::bit_cast<float>(static_cast<std::uint32_t>(0x3F800000 + r() % 0x0C000000));
    const double halfway =
        (static_cast<double>(value) +
         static_cast<double>(std::nextafter(value, std::numeric_limits<float>::infinity()))) /
        2;
    const double nudged =
        halfway * (1 + static_cast<double>(static_cast<int>(r() % 7) - 3) * 1e-17);
    return printed(r() % 2 ? "%.17g" : "%.16g", nudged);
  };
  expect_agreement(grid_of(random, near_boundary, 40000, 8));
}

// Texts outside the shapes, each among values within them at several offsets (a value that
// ends a block with a stray byte first in the next one among them): the kernel leaves them to
// the slower readers, which read them or stop there as the reference does.
TEST_P(BlockDecimals, TextsOutsideTheShapes) {
  std::mt19937_64 random(53);
  const Shape& around = shapes()[1].second;
  for (const std::string odd : {"1.2.3",
                                "1e5e5",
                                "1-2",
                                "--1",
                                "1e",
                                "1e+",
                                "e5",
                                ".",
                                "-.",
                                "1e1234",
                                "5e38",
                                "4e38",
                                "1.5e-50",
                                "123456789.5",
                                "1.1234567890123456789",
                                "12345678901234567890",
                                "1.5e+",
                                "+-1",
                                "1.5.",
                                "1..5",
                                "1e-5.5",
                                "2.5e3e",
                                "12.5%",
                                "-1%",
                                "7.25x"}) {
    for (const int offset : {0, 1, 30, 58, 60, 62, 63}) {
      SCOPED_TRACE(odd + " at offset " + std::to_string(offset));
      expect_agreement(grid_of(random, around, 700, 6, odd, offset));
      if (testing::Test::HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlockDecimals, testing::ValuesIn(scan_kernels_here()),
                         [](const auto& info) {
                           return std::string(scan_kernel_name(info.param));
                         });

}  // namespace
}  // namespace tavrix
