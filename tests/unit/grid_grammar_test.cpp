// The scanner's grammar for what ASCII grid writers write: values that fill the rows of a grid
// under a header whatever the line breaks, keyword lines after its last value, NaN and null
// fields, and decimal commas. Each row is scanned in pieces of every size with every kernel,
// cut for two threads or not, and by the reference scanner, which must agree.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/testing/every_kernel_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

using ScanResult = reference::ScanResult;

constexpr std::uint32_t quiet_nan = 0x7FC00000;
constexpr std::uint32_t nodata_bits = 0xC61C3C00;  // -9999 as a float32

struct Mode {
  CellType type = CellType::float32;
  std::int64_t grid_columns = 0;  // with grid_rows: values fill a grid of that shape
  std::int64_t grid_rows = 0;
  bool null_is_nodata = false;
  bool decimal_comma = false;
};

CellFormat format_of(const Mode& mode) {
  CellFormat format = cell_format_for(mode.type, -9999, false);
  format.grid_columns = mode.grid_columns;
  format.grid_cells = mode.grid_columns * mode.grid_rows;
  // Under an ASCII grid header tabs are blanks, as the raster plan reads them.
  if (mode.grid_columns > 0) format.separators = Separators::blanks_or_comma;
  format.null_is_nodata = mode.null_is_nodata;
  format.decimal_comma = mode.decimal_comma;
  return format;
}

// The cells' bits: for float32 cells, NaN compares as its bits.
std::vector<std::uint32_t> cell_bits(const ScanResult& result) {
  std::vector<std::uint32_t> bits;
  const auto bytes = static_cast<std::size_t>(cell_bytes(result.type));
  for (std::size_t at = 0; at + bytes <= result.cells.size(); at += bytes) {
    std::uint32_t cell = 0;
    for (std::size_t i = 0; i < bytes; ++i) cell = cell << 8 | result.cells[at + i];
    bits.push_back(cell);
  }
  return bits;
}

std::uint32_t f(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

struct Case {
  const char* name;
  Mode mode;
  std::string input;
  std::vector<std::uint32_t> cells;  // of a whole grid, or written before the fault
  std::int64_t rows;                 // of a whole grid
  std::string message;               // the fault's, or empty
};

void PrintTo(const Case& row, std::ostream* out) {
  *out << row.name;
}

const Case cases[] = {
    {"wrapped_at_two_values_a_line",
     {CellType::float32, 3, 2},
     "1 2\n3 4\r\n5\n6\n",
     {f(1), f(2), f(3), f(4), f(5), f(6)},
     2,
     ""},
    {"one_value_a_line", {CellType::int16, 2, 2}, "7\n-8\n9\n10", {7, 0xFFF8, 9, 10}, 2, ""},
    {"keyword_lines_and_blank_lines_after_the_grid",
     {CellType::int16, 2, 1},
     "1 2\n\nPROJECTION GEOGRAPHIC\n  NOTES 3 4\n\tDATUM\r\n",
     {1, 2},
     1,
     ""},
    {"value_after_keyword_lines",
     {CellType::int16, 2, 1},
     "1 2\nNOTES\n3\n",
     {1, 2, 3},
     0,
     "in.csv: line 3: more than 2 values, the nrows x ncols of the grid header (from this line "
     "on)"},
    // A line of values after the grid is one, whatever word begins it.
    {"nan_row_after_the_grid",
     {CellType::float32, 2, 1},
     "1 2\nNaN 3\n",
     {f(1), f(2), quiet_nan, f(3)},
     0,
     "in.csv: line 2: more than 2 values, the nrows x ncols of the grid header (from this line "
     "on)"},
    {"null_row_after_keyword_lines",
     {CellType::float32, 2, 1, true},
     "1 2\nNOTES nan\nnull\n",
     {f(1), f(2), nodata_bits},
     0,
     "in.csv: line 3: more than 2 values, the nrows x ncols of the grid header (from this line "
     "on)"},
    {"keyword_lines_that_begin_as_nan_or_null",
     {CellType::float32, 2, 1, true},
     "1 2\nnano 1\nNullable\nna\n",
     {f(1), f(2)},
     1,
     ""},
    {"too_many_values_names_the_first_extra_ones_line",
     {CellType::int32, 2, 2},
     "1 2 3\n4 5 6\n",
     {1, 2, 3, 4, 5, 6},
     0,
     "in.csv: line 2: more than 4 values, the nrows x ncols of the grid header (from this line "
     "on)"},
    {"too_many_values_after_a_grid_of_one_cell",
     {CellType::int16, 1, 1},
     "7\n8\n",
     {7, 8},
     0,
     "in.csv: line 2: more than 1 value, the nrows x ncols of the grid header (from this line "
     "on)"},
    {"too_few_values",
     {CellType::int16, 3, 2},
     "1 2 3\n4\n",
     {1, 2, 3, 4},
     0,
     "in.csv: 4 values, expected 6 as nrows x ncols of the grid header says"},
    {"keyword_line_before_the_grid_is_whole",
     {CellType::int16, 2, 2},
     "1 2\nNOTES\n",
     {1, 2},
     0,
     "in.csv: line 2, column 1: unexpected character 'N'"},
    {"nan_in_any_case_and_sign",
     {},
     "nan NaN -nan +NAN 1.5\n",
     {quiet_nan, quiet_nan, quiet_nan, quiet_nan, f(1.5)},
     1,
     ""},
    {"nan_in_an_integer_grid",
     {CellType::int16},
     "1 2\n3 -nan\n",
     {1, 2, 3},
     0,
     "in.csv: line 2, column 3: nan: the value is not an integer (--type float32 reads NaN)"},
    {"infinity_stays_refused",
     {},
     "1 inf\n",
     {f(1)},
     0,
     "in.csv: line 1, column 3: unexpected character 'i'"},
    {"nan_run_on", {}, "1 nan2\n", {f(1)}, 0, "in.csv: line 1, column 6: unexpected character '2'"},
    {"null_cells_as_nodata",
     {CellType::float32, 0, 0, true},
     "null 1\nNULL null\n",
     {nodata_bits, f(1), nodata_bits, nodata_bits},
     2,
     ""},
    {"null_without_null_nodata",
     {},
     "1 null\n",
     {f(1)},
     0,
     "in.csv: line 1, column 3: unexpected character 'n'"},
    {"signed_null",
     {CellType::float32, 0, 0, true},
     "-null\n",
     {},
     0,
     "in.csv: line 1, column 2: unexpected character 'n'"},
    {"decimal_commas",
     {CellType::float32, 0, 0, false, true},
     "12,5 -0,25\t,5\n1,5e2 7, 3\n",
     {f(12.5), f(-0.25), f(0.5), f(150), f(7), f(3)},
     2,
     ""},
    {"point_with_decimal_commas",
     {CellType::float32, 0, 0, false, true},
     "1,5 1.5\n",
     {f(1.5)},
     0,
     "in.csv: line 1, column 6: unexpected character '.'"},
    {"decimal_comma_in_an_integer_grid",
     {CellType::int16, 0, 0, false, true},
     "12,5\n",
     {},
     0,
     "in.csv: line 1, column 3: ',': the value is not an integer (--type float32 reads decimal "
     "values)"},
    {"wrapped_decimal_commas_with_nan_and_trailing_lines",
     {CellType::float32, 2, 2, false, true},
     "0,5 nan 1,25\n-2\nPROJECTION\n",
     {f(0.5), quiet_nan, f(1.25), f(-2)},
     2,
     ""},
};

class GridGrammar : public testing::TestWithParam<Case> {};

TEST_P(GridGrammar, ReadsAsTheReferenceScannerDoes) {
  const Case& row = GetParam();
  const CellFormat format = format_of(row.mode);
  const ScanResult expected = reference::scan(row.input, format);
  for (const int cut_share : {-1, 32}) {
    for (std::size_t piece_size : piece_sizes_for(row.input)) {
      SCOPED_TRACE("piece size " + std::to_string(piece_size) + ", cut " +
                   std::to_string(cut_share));
      ScanResult result =
          scan_in_pieces(row.input, piece_size, std::string::npos, format, cut_share);
      EXPECT_EQ(cell_bits(result), row.cells);
      EXPECT_EQ(result.cells, expected.cells);
      result.error.path = "in.csv";
      if (row.message.empty()) {
        EXPECT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
        EXPECT_EQ(result.rows, row.rows);
        EXPECT_EQ(result.rows, expected.rows);
      } else {
        EXPECT_EQ(error_message(result.error), "ERROR - " + row.message + "\r\n");
        EXPECT_EQ(result.error.code, expected.error.code);
        EXPECT_EQ(result.error.line, expected.error.line);
        EXPECT_EQ(result.error.column, expected.error.column);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, GridGrammar, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A long grid wrapped at ten values a line goes through the block fast path: the values keep
// their order across line ends, and the extra value after it is found on its own line.
TEST(GridGrammar, LongWrappedGridKeepsItsCellsInOrder) {
  constexpr int columns = 37;
  constexpr int rows = 23;
  std::string input;
  std::vector<std::uint32_t> cells;
  for (int i = 0; i < columns * rows; ++i) {
    const int value = (i * 7919) % 20000 - 10000;
    input += std::to_string(value) + ((i + 1) % 10 == 0 ? "\r\n" : " ");
    cells.push_back(static_cast<std::uint16_t>(value));
  }
  input += "\nPROJECTION x\n";
  const CellFormat format = format_of({CellType::int16, columns, rows});
  for (std::size_t piece_size : {std::size_t{5}, std::size_t{97}, input.size()}) {
    const ScanResult result = scan_in_pieces(input, piece_size, std::string::npos, format, 32);
    EXPECT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
    EXPECT_EQ(cell_bits(result), cells);
    EXPECT_EQ(result.rows, rows);
  }
  const ScanResult extra =
      scan_in_pieces(input + "1\n", input.size() + 2, std::string::npos, format, 32);
  EXPECT_EQ(extra.error.code, ErrorCode::too_many_values);
  EXPECT_EQ(extra.error.line, columns * rows / 10 + 3);
}

}  // namespace
}  // namespace tavrix
