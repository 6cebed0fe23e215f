// The block-wise fast path's conversion of the integer values that start in a 64-byte block,
// for each kernel: long grids (the fast path runs only with 128 bytes ahead) of values of every
// length, signed or not, zero-padded, at their type's limits and just past them, at every
// offset of a block and running on into the next, 1 to 32 to a block, with line ends inside
// blocks and rows of the wrong length. Each kernel must give what the reference scanner gives,
// and what the portable kernel gives, in one piece and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/conversion_error.h"
#include "tests/testing/integer_limits.h"
#include "tests/testing/piecewise_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

using reference::ScanResult;

// The most digits a value of the type has in the fast path, and the most it has in range
// without leading zeros.
int fast_digits(CellType type) {
  return cell_bytes(type) <= 2 ? 8 : 10;
}
int significant_digits(CellType type) {
  return static_cast<int>(std::to_string(integer_limits(type).highest).size());
}
// The largest magnitude of a value of the type with that sign.
std::int64_t largest(CellType type, bool negative) {
  return negative ? -integer_limits(type).lowest : integer_limits(type).highest;
}

const char* const line_ends[] = {"\n", "\r\n", "\r"};

// A value in range of `length` digits after `sign`: a random number of up to that many
// significant digits, led by zeros to that length.
std::string value_text(std::mt19937& random, CellType type, int length, const std::string& sign) {
  const int most = std::min(length, significant_digits(type));
  const int significant = static_cast<int>(random() % static_cast<unsigned>(most + 1));
  std::string digits;
  const std::int64_t most_magnitude = largest(type, sign == "-");
  if (significant > 0 && most_magnitude > 0) {
    std::int64_t low = 1;
    for (int i = 1; i < significant; ++i) low *= 10;
    const std::int64_t high = std::min(low * 10 - 1, most_magnitude);
    digits = std::to_string(
        low + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(high - low + 1)));
  }
  return sign + std::string(static_cast<std::size_t>(length) - digits.size(), '0') + digits;
}

// Values at the type's limits, and spellings of zero.
std::vector<std::string> limit_texts(CellType type) {
  const IntegerLimits range = integer_limits(type);
  const std::string lowest = std::to_string(range.lowest);
  const std::string highest = std::to_string(range.highest);
  std::vector<std::string> texts = {lowest, highest, "+" + highest, "-0", "+0", "00000000"};
  if (range.lowest < 0) texts.push_back("-00" + lowest.substr(1));
  if (highest.size() < 8) texts.push_back("+00" + highest);
  if (cell_bytes(type) == 4) texts.insert(texts.end(), {"1000000000", "99999999", "-000000000"});
  return texts;
}

// A value of any fast-path length and sign, now and then one at the type's limits.
std::string any_value_text(std::mt19937& random, CellType type) {
  if (random() % 8 == 0) {
    const std::vector<std::string> texts = limit_texts(type);
    return texts[random() % texts.size()];
  }
  const char* const signs[] = {"", "-", "+"};
  const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(fast_digits(type)));
  return value_text(random, type, length, signs[random() % 3]);
}

// Writes a grid of `columns` values a row, a value at a time, with varied separators and line
// ends (LF, CR LF and lone CR in turn, a line end at the end of each row).
class GridWriter {
 public:
  GridWriter(std::mt19937& random, int columns) : random_(random), columns_(columns) {}

  // Appends a value after the separator or line end due, padded with blanks so that the
  // value starts at `offset` (0 to 63) within its 64-byte block when `offset` is given.
  void add(const std::string& value, int offset = -1) {
    if (in_row_ > 0) {
      const char* const separators[] = {",", " ", "\t", ", ", " ,"};
      text_ += separators[random_() % 5];
    }
    if (offset >= 0) {
      const auto pad =
          static_cast<std::size_t>((offset - static_cast<int>(text_.size() % 64) + 64) % 64);
      text_.append(pad, ' ');
    }
    text_ += value;
    if (++in_row_ == columns_) end_row();
  }

  void end_row() {
    text_ += line_ends[rows_++ % 3];
    in_row_ = 0;
  }

  std::string& text() { return text_; }
  int rows() const { return rows_; }

 private:
  std::mt19937& random_;
  int columns_;
  int in_row_ = 0;
  int rows_ = 0;
  std::string text_;
};

// Where two scans first differ, for a message: the first differing cell (with its neighbours)
// or the first differing part of the result.
std::string difference(const ScanResult& actual, const ScanResult& expected) {
  const std::vector<double> a = actual.values();
  const std::vector<double> e = expected.values();
  for (std::size_t i = 0; i < std::max(a.size(), e.size()); ++i) {
    if (i < a.size() && i < e.size() && a[i] == e[i]) continue;
    std::string message = "cell " + std::to_string(i) + " of " + std::to_string(e.size()) +
                          " expected, " + std::to_string(a.size()) + " written; expected:";
    for (std::size_t j = i < 3 ? 0 : i - 3; j < std::min(e.size(), i + 4); ++j) {
      message += " " + std::to_string(static_cast<std::int64_t>(e[j]));
    }
    message += ", written:";
    for (std::size_t j = i < 3 ? 0 : i - 3; j < std::min(a.size(), i + 4); ++j) {
      message += " " + std::to_string(static_cast<std::int64_t>(a[j]));
    }
    return message;
  }
  if (actual.error.code != expected.error.code || actual.error.line != expected.error.line ||
      actual.error.column != expected.error.column ||
      actual.error.negative != expected.error.negative ||
      actual.error.magnitude != expected.error.magnitude ||
      actual.error.values != expected.error.values ||
      actual.error.expected != expected.error.expected) {
    return "error \"" + error_message(actual.error) + "\", expected \"" +
           error_message(expected.error) + "\"";
  }
  if (actual.columns != expected.columns || actual.rows != expected.rows) {
    return std::to_string(actual.columns) + " x " + std::to_string(actual.rows) +
           " grid, expected " + std::to_string(expected.columns) + " x " +
           std::to_string(expected.rows);
  }
  return {};
}

class BlockConversion : public testing::TestWithParam<ScanKernel> {
 protected:
  // Scans `input` with this test's kernel and with the portable one, whole, in pieces of 211
  // and 997 bytes (blocks then start at other offsets), and in pieces of 4096 bytes cut for two
  // threads, in either byte order; each scan must match the reference scanner's. Returns the
  // reference's result.
  ScanResult expect_agreement(CellType type, const std::string& input) {
    ScanResult expected;
    for (const ByteOrder order : {ByteOrder::lsb, ByteOrder::msb}) {
      expected = expect_agreement(cell_format_for(type, -9999, false, order), input);
    }
    return expected;
  }

  ScanResult expect_agreement(const CellFormat& format, const std::string& input) {
    const ScanResult expected = reference::scan(input, format);
    struct Pieces {
      std::size_t size;
      int cut_share;
    };
    for (const Pieces pieces :
         {Pieces{input.size(), -1}, Pieces{211, -1}, Pieces{997, -1}, Pieces{4096, 32}}) {
      for (const ScanKernel kernel : {GetParam(), ScanKernel::portable}) {
        std::size_t at = 0;
        InMemoryPieces in_memory;
        in_memory.cut_share = pieces.cut_share;
        in_memory.next_size = [&] {
          const std::size_t size = std::min(pieces.size, input.size() - at);
          at += size;
          return std::max<std::size_t>(size, 1);
        };
        const std::string found =
            difference(scan_with_kernel(format, kernel, input, in_memory), expected);
        EXPECT_EQ(found, "") << "kernel " << scan_kernel_name(kernel) << ", pieces of "
                             << pieces.size << (pieces.cut_share >= 0 ? " cut in two" : "")
                             << (format.byte_order == ByteOrder::lsb ? ", lsb" : ", msb");
      }
    }
    return expected;
  }
};

const CellType integer_types[] = {CellType::int16, CellType::int32, CellType::uint8,
                                  CellType::uint16, CellType::uint32};

// Each length and sign at each offset of a block: a value at offset 63 with a sign has its
// digits in the next block, one at 60 its last digits. Values of random lengths between them
// make blocks of few and of many values.
TEST_P(BlockConversion, ValuesOfEveryLengthAtEveryOffset) {
  for (const CellType type : integer_types) {
    SCOPED_TRACE(std::string(traits_of(type).name));
    std::mt19937 random(1234);
    GridWriter grid(random, 7);
    std::int64_t values = 0;
    for (int length = 1; length <= fast_digits(type); ++length) {
      for (const std::string sign : {"", "-", "+"}) {
        for (int offset = 0; offset < 64; ++offset) {
          grid.add(value_text(random, type, length, sign), offset);
          const auto between = random() % 4;
          for (unsigned i = 0; i < between; ++i) grid.add(any_value_text(random, type));
          values += 1 + between;
        }
      }
    }
    while (values++ % 7 != 0) grid.add("1");
    const ScanResult expected = expect_agreement(type, grid.text());
    EXPECT_EQ(expected.error.code, ErrorCode::success) << error_message(expected.error);
    EXPECT_EQ(expected.rows, grid.rows());
  }
}

// Every int16 value in three spellings: plain (-123, 123), with a leading zero after a minus
// sign or with a plus sign (-0123, +123), and zero-padded to eight digits (-00000123).
TEST_P(BlockConversion, EveryInt16Value) {
  std::mt19937 random(99);
  GridWriter grid(random, 64);
  for (int value = -32768; value <= 32767; ++value) {
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const std::string sign = value < 0 ? "-" : "";
    grid.add(sign + digits);
    grid.add((value < 0 ? "-0" : "+") + digits);
    grid.add(sign + std::string(8 - digits.size(), '0') + digits);
  }
  const ScanResult expected = expect_agreement(CellType::int16, grid.text());
  EXPECT_EQ(expected.error.code, ErrorCode::success) << error_message(expected.error);
}

// Every uint8 and uint16 value in three spellings (123, +0123, 00000123), and -0.
TEST_P(BlockConversion, EveryUint8AndUint16Value) {
  for (const CellType type : {CellType::uint8, CellType::uint16}) {
    SCOPED_TRACE(std::string(traits_of(type).name));
    std::mt19937 random(98);
    GridWriter grid(random, 64);
    for (std::int64_t value = 0; value <= integer_limits(type).highest; ++value) {
      const std::string digits = std::to_string(value);
      grid.add(digits);
      grid.add("+0" + digits);
      grid.add(std::string(8 - digits.size(), '0') + digits);
    }
    for (int i = 0; i < 64 * 3; ++i) grid.add("-0");
    const ScanResult expected = expect_agreement(type, grid.text());
    EXPECT_EQ(expected.error.code, ErrorCode::success) << error_message(expected.error);
  }
}

// Blocks of exactly 1 to 32 value starts: each 64-byte stretch of the input holds that many
// values with their separators or line ends, blanks making up the rest.
TEST_P(BlockConversion, OneToThirtyTwoValuesToABlock) {
  for (const CellType type : integer_types) {
    SCOPED_TRACE(std::string(traits_of(type).name));
    for (const int columns : {1, 5, 32, 100}) {
      SCOPED_TRACE("columns " + std::to_string(columns));
      std::mt19937 random(static_cast<unsigned>(columns));
      std::string text;
      int in_row = 0;
      int rows = 0;
      for (int round = 0; round < 4; ++round) {
        for (int count = 1; count <= 32; ++count) {
          // Each value is followed by a separator or a line end: 2 bytes each at the least;
          // the bytes left over lengthen values, add signs, or pad with blanks.
          std::vector<std::string> ends(static_cast<std::size_t>(count));
          std::vector<std::string> values(static_cast<std::size_t>(count));
          int left = 64;
          for (int i = 0; i < count; ++i) {
            const bool row_ends = ++in_row == columns;
            if (row_ends) in_row = 0, ++rows;
            ends[i] = row_ends ? line_ends[rows % 3] : ",";
            if (ends[i] == "\r\n" && left - 2 * (count - i) < 1) ends[i] = "\n";
            left -= 1 + static_cast<int>(ends[i].size());
          }
          for (int i = 0; i < count; ++i) {
            // A value's bytes: 1 to its most digits, and a sign.
            const int most = std::min(fast_digits(type) + 1, 1 + left);
            const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(most));
            left -= length - 1;
            const bool signed_value = length > fast_digits(type) || (length > 1 && random() % 2);
            values[i] = signed_value ? value_text(random, type, length - 1, "-")
                                     : value_text(random, type, length, "");
          }
          for (int i = 0; i < count; ++i) {
            text += values[i];
            if (ends[i] == ",") {
              const int pad = i + 1 == count ? left : static_cast<int>(random() % 3 == 0) * left;
              text.append(static_cast<std::size_t>(pad), ' ');
              left -= pad;
            }
            text += ends[i];
          }
          text.append(static_cast<std::size_t>(left), ' ');
          ASSERT_EQ(text.size() % 64, 0u);
        }
      }
      // The last row made whole.
      for (; in_row != 0; in_row = (in_row + 1) % columns)
        text += in_row + 1 == columns ? "7\n" : "7,";
      const ScanResult expected = expect_agreement(type, text);
      EXPECT_EQ(expected.error.code, ErrorCode::success) << error_message(expected.error);
    }
  }
}

// A value out of range at each offset of a block, among values in range: the scan stops at it
// with the cells before it written.
TEST_P(BlockConversion, ValueOutOfRangeAtEveryOffset) {
  const std::vector<std::string> int16_faults = {"32768",  "-32769",   "+32768",    "99999",
                                                 "-99999", "00032768", "-00032769", "99999999",
                                                 "65535",  "65536",    "-65536"};
  const std::vector<std::string> int32_faults = {
      "2147483648",  "-2147483649", "+2147483648", "4294967295",  "4294967296",
      "-4294967296", "4294967297",  "9999999999",  "-9999999999", "6442450943"};
  // Unsigned: any value below zero but -0, at every length the fast paths take.
  const std::vector<std::string> uint8_faults = {"256",  "-1",       "+256",     "999",  "-255",
                                                 "1000", "00000256", "99999999", "-0001"};
  const std::vector<std::string> uint16_faults = {"65536",  "-1",       "-65535",    "99999",
                                                  "+65536", "00065536", "-00000001", "99999999"};
  const std::vector<std::string> uint32_faults = {"4294967296", "-1",          "-4294967295",
                                                  "9999999999", "+4294967296", "-99999999",
                                                  "-9999",      "6442450943",  "-0000000001"};
  for (const CellType type : integer_types) {
    SCOPED_TRACE(std::string(traits_of(type).name));
    std::mt19937 random(5);
    const std::vector<std::string>& faults = type == CellType::int16    ? int16_faults
                                             : type == CellType::int32  ? int32_faults
                                             : type == CellType::uint8  ? uint8_faults
                                             : type == CellType::uint16 ? uint16_faults
                                                                        : uint32_faults;
    for (const std::string& fault : faults) {
      for (int offset = 0; offset < 64; ++offset) {
        SCOPED_TRACE(fault + " at offset " + std::to_string(offset));
        GridWriter grid(random, 9);
        while (grid.text().size() < 300) grid.add(any_value_text(random, type));
        grid.add(fault, offset);
        while (grid.text().size() < 600) grid.add(any_value_text(random, type));
        const ScanResult expected = expect_agreement(type, grid.text());
        EXPECT_EQ(expected.error.code, ErrorCode::value_out_of_range);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

// A row one value short or one too long, its line end at each offset of a block: the fault
// names its line, and the cells before it are those of the values before its line end.
TEST_P(BlockConversion, RowOfTheWrongLengthAtEveryOffset) {
  for (const CellType type : integer_types) {
    SCOPED_TRACE(std::string(traits_of(type).name));
    std::mt19937 random(77);
    for (const int change : {-1, 1}) {
      for (int offset = 0; offset < 64; ++offset) {
        SCOPED_TRACE("row changed by " + std::to_string(change) + ", line end at offset " +
                     std::to_string(offset));
        GridWriter grid(random, 6);
        while (grid.text().size() < 400) grid.add(any_value_text(random, type));
        while (grid.text().back() != '\n' && grid.text().back() != '\r') {
          grid.add(any_value_text(random, type));
        }
        const int bad_line = grid.rows() + 1;
        for (int i = 0; i < 6 + change - 1; ++i) grid.text() += any_value_text(random, type) + ",";
        grid.text() += any_value_text(random, type);
        const auto pad = static_cast<std::size_t>(
            (offset - static_cast<int>(grid.text().size() % 64) + 64) % 64);
        grid.text().append(pad, ' ');
        grid.end_row();
        while (grid.text().size() < 800) grid.add(any_value_text(random, type));
        const ScanResult expected = expect_agreement(type, grid.text());
        EXPECT_EQ(expected.error.code, ErrorCode::row_length_mismatch);
        EXPECT_EQ(expected.error.line, bad_line);
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BlockConversion, testing::ValuesIn(scan_kernels_here()),
                         [](const auto& info) {
                           return std::string(scan_kernel_name(info.param));
                         });

}  // namespace
}  // namespace tavrix
