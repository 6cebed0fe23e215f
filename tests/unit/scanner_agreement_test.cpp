// The scanner against the reference scanner on many generated grids of every cell type, with
// and without empty fields as no-data, long enough for the block-wise fast path, with faults
// and oddities sprinkled in: the same cells, the same grid size, the same error at the same
// place. A fixed seed keeps every run the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/testing/every_kernel_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

CellFormat format_for(std::mt19937& random) {
  const CellType types[] = {CellType::int16, CellType::int32, CellType::float32};
  const CellType type = types[random() % 3];
  const bool empty_as_nodata = random() % 3 == 0;
  const ByteOrder order = random() % 2 == 0 ? ByteOrder::msb : ByteOrder::lsb;
  CellFormat format =
      cell_format_for(type, type == CellType::int16 ? -9999 : -3.5e6, empty_as_nodata, order);
  // Now and then a first line or two skipped.
  if (random() % 4 == 0) format.skip_rows = 1 + static_cast<std::int64_t>(random() % 2);
  // Mostly commas or tabs; now and then another reading of the separators.
  const int separators = static_cast<int>(random() % 8);
  if (separators == 4) format.separators = Separators::blanks;
  if (separators == 5) format.separators = Separators::blanks_or_comma;
  if (separators >= 6) {
    format.separators = Separators::one_byte;
    format.separator_byte = separators == 6 ? '\t' : ',';
  }
  return format;
}

// One value of the format's type, mostly in range and of the usual shapes.
std::string value_text(std::mt19937& random, CellType type, int fault_rate) {
  const int kind = static_cast<int>(random() % 20);
  if (type == CellType::float32) {
    const char* odd[] = {
        "1e5",          "-2.5E-3",       ".5",
        "5.",           "-0.0",          "+7",
        "3.4028235e38", "1e-50",         "0.000000000000000000000000000000000000000000001",
        "16777217",     "123456789.125", "1.00000005960464477539062500000001"};
    if (kind < 3) return odd[random() % 12];
    if (kind == 3 && fault_rate > 0) return "3.5e38";  // out of range
    const int whole = static_cast<int>(random() % 20000) - 10000;
    if (kind < 6) return std::to_string(whole);
    const int fraction = static_cast<int>(random() % 100);
    return std::to_string(whole) + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction);
  }
  const bool wide = type == CellType::int32;
  if (kind == 0) return wide ? "-2147483648" : "-32768";
  if (kind == 1) return wide ? "+2147483647" : "+32767";
  if (kind == 2) return "000" + std::to_string(random() % 100);  // long, through leading zeros
  if (kind == 3) return "-0000000" + std::to_string(random() % 1000);     // long, with a sign
  if (kind == 4 && fault_rate > 0) return wide ? "2147483648" : "32768";  // out of range
  if (kind == 5) return random() % 2 ? "-0" : "+0";
  if (wide && kind < 10) return std::to_string(static_cast<std::int32_t>(random()));
  return std::to_string(static_cast<int>(random() % 65536) - 32768);
}

// A grid of `rows` x `columns` values written in one of many styles; with `fault_rate`,
// some bytes are replaced by something the grammar may or may not allow.
// The separators between two values in a grid of `format`, the first one that ends an empty
// field.
std::vector<std::string> separators_of(const CellFormat& format) {
  switch (format.separators) {
    case Separators::comma_or_tab:
      return {",", "\t", " ", ", ", "  ", " ,", ",\t", "\t ,"};
    case Separators::blanks:
      return {" ", "\t", "\t\t", "  "};
    case Separators::blanks_or_comma:
      return {",", " ", "\t", ", ", "  ", " ,"};
    case Separators::one_byte:
      break;
  }
  const std::string one(1, static_cast<char>(format.separator_byte));
  return {one, " " + one, one + " "};
}

std::string generate_grid(std::mt19937& random, const CellFormat& format, int rows, int columns,
                          int fault_rate) {
  const CellType type = format.type;
  const bool empty_fields = format.empty_as_nodata;
  const std::vector<std::string> separators = separators_of(format);
  const char* line_ends[] = {"\n", "\r\n", "\r"};
  const std::string separator = separators[random() % separators.size()];
  const std::string hard_separator = format.separators == Separators::blanks ? "" : separators[0];
  const std::string line_end = line_ends[random() % 3];
  std::string grid;
  if (random() % 8 == 0) grid += "\xEF\xBB\xBF";
  for (int row = 0; row < rows; ++row) {
    if (random() % 10 == 0) grid += line_end;  // a blank line
    for (int column = 0; column < columns; ++column) {
      if (column > 0) grid += empty_fields && !hard_separator.empty() ? hard_separator : separator;
      if (!empty_fields || random() % 8 != 0) grid += value_text(random, type, fault_rate);
    }
    if (random() % 16 == 0) grid += random() % 2 ? hard_separator : "\t";
    grid += line_end;
  }
  if (fault_rate > 0) {
    const char odd[] = {'.',  '-', '+', 'x', '\0', '\x1A', '\xFF', '\r',
                        '\n', ' ', '9', '0', ',',  'e',    '5',    '\t'};
    for (char& c : grid) {
      if (static_cast<int>(random() % 10000) < fault_rate) c = odd[random() % sizeof odd];
    }
  }
  return grid;
}

void expect_same(const reference::ScanResult& actual, const reference::ScanResult& expected,
                 const std::string& what) {
  ASSERT_EQ(actual.cells, expected.cells) << what;
  ASSERT_EQ(actual.error.code, expected.error.code) << what;
  ASSERT_EQ(actual.error.line, expected.error.line) << what;
  ASSERT_EQ(actual.error.column, expected.error.column) << what;
  ASSERT_EQ(actual.error.byte, expected.error.byte) << what;
  ASSERT_EQ(actual.error.negative, expected.error.negative) << what;
  ASSERT_EQ(actual.error.magnitude, expected.error.magnitude) << what;
  ASSERT_EQ(actual.columns, expected.columns) << what;
  ASSERT_EQ(actual.rows, expected.rows) << what;
}

std::string describe(int round, const CellFormat& format, const std::string& grid) {
  return "round " + std::to_string(round) + ", type " +
         std::to_string(static_cast<int>(format.type)) + ", separators " +
         std::to_string(static_cast<int>(format.separators)) + " '" +
         std::string(1, static_cast<char>(format.separator_byte)) + "'" +
         (format.empty_as_nodata ? ", empty as no-data" : "") + ", skip " +
         std::to_string(format.skip_rows) + "\n" + testing::PrintToString(grid);
}

TEST(ScannerAgreement, GeneratedGrids) {
  std::mt19937 random(20261211);
  int grids_whole = 0;
  for (int round = 0; round < 10000; ++round) {
    const CellFormat format = format_for(random);
    const int rows = 1 + static_cast<int>(random() % 40);
    const int columns = 1 + static_cast<int>(random() % 40);
    const int fault_rate = round % 3 == 0 ? 0 : static_cast<int>(random() % 20);
    const std::string grid = generate_grid(random, format, rows, columns, fault_rate);
    const reference::ScanResult expected = reference::scan(grid, format);
    grids_whole += expected.error.code == ErrorCode::success;
    for (std::size_t piece_size : {std::size_t{97}, std::size_t{4096}, grid.size() + 1}) {
      const reference::ScanResult actual =
          scan_in_pieces(grid, piece_size, std::string::npos, format);
      expect_same(actual, expected,
                  describe(round, format, grid) + ", pieces of " + std::to_string(piece_size));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  // The generator must keep making whole grids too, or the fast path goes untested.
  EXPECT_GE(grids_whole, 3000);
}

TEST(ScannerAgreement, CutAtLineStartsAndJoined) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const CellFormat format = format_for(random);
    const int fault_rate = round % 3 == 0 ? 0 : static_cast<int>(random() % 10);
    const std::string grid = generate_grid(random, format, 2 + static_cast<int>(random() % 30),
                                           1 + static_cast<int>(random() % 30), fault_rate);
    const reference::ScanResult expected = reference::scan(grid, format);
    for (int share = 0; share < 64; share += 3) {
      const reference::ScanResult actual =
          scan_in_pieces(grid, grid.size() / 2 + 1, std::string::npos, format, share);
      expect_same(actual, expected,
                  describe(round, format, grid) + ", cut at share " + std::to_string(share));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Where one byte alone separates fields, blanks only pad them: a value after another one and
// a blank is a fault at its first byte, wherever the two fall against the blocks and pieces.
TEST(ScannerAgreement, OneSeparatorBlanksOnlyPad) {
  for (const char separator : {',', '\t', ';'}) {
    CellFormat format = cell_format_for(CellType::int16, -9999, false);
    format.separators = Separators::one_byte;
    format.separator_byte = static_cast<unsigned char>(separator);
    std::string padded_line;
    for (int column = 0; column < 24; ++column) {
      padded_line +=
          (column > 0 ? std::string(" ") + separator + (separator == '\t' ? " " : "\t") : "") +
          "12";
    }
    padded_line += "\n";
    for (int shift = 0; shift < 130; ++shift) {
      for (const char* blank : {" ", "\t", "  \t "}) {
        if (separator == '\t' && std::strchr(blank, '\t') != nullptr) continue;
        const std::string faulty = std::string(static_cast<std::size_t>(shift), ' ') + "12" +
                                   separator + "3" + blank + "45" + separator + "6\n";
        const std::string grid = padded_line + padded_line + faulty + padded_line + padded_line;
        const reference::ScanResult expected = reference::scan(grid, format);
        ASSERT_EQ(expected.error.code, ErrorCode::field_after_blank);
        ASSERT_EQ(expected.error.line, 3);
        ASSERT_EQ(expected.error.column, shift + 5 + static_cast<int>(std::strlen(blank)));
        for (std::size_t piece_size : {std::size_t{61}, grid.size() + 1}) {
          expect_same(scan_in_pieces(grid, piece_size, std::string::npos, format), expected,
                      "shift " + std::to_string(shift) + ", pieces of " +
                          std::to_string(piece_size) + "\n" + testing::PrintToString(grid));
          if (testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavrix
