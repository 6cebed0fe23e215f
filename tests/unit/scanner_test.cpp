// The cell scanner, one input per row; failures are rows too. Every row is scanned whole and
// in small pieces, so that values, CR LF pairs and the byte-order mark straddle piece edges,
// and by the reference scanner, which must agree.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/conversion_error.h"
#include "scan/scanner.h"
#include "tests/testing/every_kernel_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

using ScanResult = reference::ScanResult;

// One input that must scan without error: `cells` holds the expected values in row order, and
// `columns` and `rows` are the grid size the scan must report.
struct Grid {
  const char* name;
  std::string input;
  std::vector<double> cells;
  std::int64_t columns;
  std::int64_t rows;
};

// Test names come from the row names; print those rather than raw bytes.
void PrintTo(const Grid& row, std::ostream* out) {
  *out << row.name;
}

// Rows long enough for the block-wise fast path, of values zero-padded to six, seven, eight and
// nine digits (the fast path reads up to eight), landing at every offset of a 64-byte block.
Grid zero_padded_grid() {
  // Pairs of text and the value it must read as, six to nine bytes long with any sign; "000000009"
  // runs past the eight digits the fast path reads, and "-00000000" must still read as 0.
  const std::pair<const char*, double> values[] = {
      {"00032767", 32767}, {"-00032768", -32768}, {"000001", 1},      {"0000000", 0},
      {"00000000", 0},     {"-00000000", 0},      {"+0001234", 1234}, {"000000009", 9},
      {"-0000001", -1},    {"0000017", 17}};
  // The size fields start at zero and are set only after the loop has written every row.
  Grid grid{"zero_padded_up_to_nine_digits", "", {}, 0, 0};
  for (int row = 0; row < 13; ++row) {
    for (int column = 0; column < 30; ++column) {
      // Adding the row shifts each row's start by one entry, so row 1 opens with "-00032768" where
      // row 0 opened with "00032767"; the uneven text lengths then move every value against the
      // block edges.
      const auto& [text, value] = values[(row + column) % 10];
      // A comma goes before every value but the first, so each row holds exactly 30 values and has
      // no trailing separator.
      if (column > 0) grid.input += ",";
      grid.input += text;
      grid.cells.push_back(value);
    }
    // Every row ends in LF, which is why the scan must report 13 rows.
    grid.input += "\n";
  }
  grid.columns = 30;
  grid.rows = 13;
  return grid;
}

// Every row here must scan with no error; the last one is built by `zero_padded_grid` when the
// table is initialized.
const Grid grids[] = {
    {"commas", "1,2,3\n4,5,6\n", {1, 2, 3, 4, 5, 6}, 3, 2},
    {"mixed_separators_collapse", "1 2\t3, \t4 ,5\n", {1, 2, 3, 4, 5}, 5, 1},
    {"separators_around_values", " 7 \n 8,\t\n", {7, 8}, 1, 2},
    {"last_line_without_line_end", "1,2\n3,4", {1, 2, 3, 4}, 2, 2},
    {"single_value", "5", {5}, 1, 1},
    {"blank_and_separator_lines_skipped", "\n \t,\n1,2\n\n3,4\n\n", {1, 2, 3, 4}, 2, 2},
    {"crlf", "1,2\r\n3,4\r\n", {1, 2, 3, 4}, 2, 2},
    {"lone_cr", "1,2\r3,4\r", {1, 2, 3, 4}, 2, 2},
    {"cr_then_crlf", "1\r\r\n2", {1, 2}, 1, 2},
    {"byte_order_mark", "\xEF\xBB\xBF-1,2\n", {-1, 2}, 2, 1},
    {"range_limits", "-32768,32767,+5,-0,+0\n", {-32768, 32767, 5, 0, 0}, 5, 1},
    {"leading_zeros", "007,-0032768,000000000000000000000000000012\n", {7, -32768, 12}, 3, 1},
    {"end_mark_after_line",
     "1,2\n\x1A"
     "3,x\n",
     {1, 2},
     2,
     1},
    {"end_mark_ends_value",
     "1,2\x1A"
     "9",
     {1, 2},
     2,
     1},
    zero_padded_grid(),
};

// The fixture only carries a `Grid` as its parameter.
class ScannerGrid : public testing::TestWithParam<Grid> {};

TEST_P(ScannerGrid, ConvertsInAnyPieces) {
  const Grid& grid = GetParam();
  // Each piece size that `piece_sizes_for` gives for this input cuts it differently, and each cut
  // must give the same values and grid size as the table.
  for (std::size_t piece_size : piece_sizes_for(grid.input)) {
    SCOPED_TRACE("piece size " + std::to_string(piece_size));
    const ScanResult result = scan_in_pieces(grid.input, piece_size);
    // On failure, the message printed is the scanner's own error text.
    EXPECT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
    EXPECT_EQ(result.values(), grid.cells);
    EXPECT_EQ(result.columns, grid.columns);
    EXPECT_EQ(result.rows, grid.rows);
  }
  // The reference scanner reads the input whole, with the default format, and must meet the same
  // expectations as the piece-wise scans.
  const ScanResult reference = reference::scan(grid.input);
  EXPECT_EQ(reference.error.code, ErrorCode::success) << error_message(reference.error);
  EXPECT_EQ(reference.values(), grid.cells);
  EXPECT_EQ(reference.columns, grid.columns);
  EXPECT_EQ(reference.rows, grid.rows);
}

// Test names are taken from the row names, which use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Grids, ScannerGrid, testing::ValuesIn(grids),
                         [](const auto& info) { return std::string(info.param.name); });

// A line of 100 values of 1, then `rest` at column 201: long enough for the block-wise fast path.
std::string ones_then(const std::string& rest) {
  // "1," is two bytes, so 100 of them fill columns 1 to 200 and `rest` begins at column 201.
  std::string line;
  for (int i = 0; i < 100; ++i) line += "1,";
  return line + rest;
}

struct Fault {
  const char* name;
  std::string input;
  ErrorCode code;
  std::int64_t line;
  std::int64_t column;
  std::string message;  // the line as printed, for an input named "in.csv"
};

// Test names come from the row names; print those rather than raw bytes.
void PrintTo(const Fault& row, std::ostream* out) {
  *out << row.name;
}

// Columns count bytes from the line start, not counting a leading byte-order mark. For example, in
// "column_after_byte_order_mark" the three mark bytes are skipped, "1," takes columns 1 and 2, and
// 'x' is column 3. After a lone CR, the count starts again at 1.
const Fault faults[] = {
    {"empty", "", ErrorCode::no_values, 0, 0, "in.csv: no values"},
    {"blank_lines_only", "\n \r\n", ErrorCode::no_values, 0, 0, "in.csv: no values"},
    {"byte_order_mark_only", "\xEF\xBB\xBF", ErrorCode::no_values, 0, 0, "in.csv: no values"},
    {"decimal_point", "1.5\n", ErrorCode::not_an_integer, 1, 2,
     "in.csv: line 1, column 2: '.': the value is not an integer (--type float32 reads decimal "
     "values)"},
    {"minus_after_digits", "5-\n", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character '-'"},
    {"minus_between_digits", "3-4", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character '-'"},
    {"exponent", "1e3", ErrorCode::not_an_integer, 1, 2,
     "in.csv: line 1, column 2: 'e': the value is not an integer (--type float32 reads decimal "
     "values)"},
    {"two_signs", "+-5", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character '-'"},
    {"semicolon", "1;2", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character ';'"},
    {"letter", "abc", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected character 'a'"},
    {"fault_on_second_line", "1,2\n3,x\n", ErrorCode::unexpected_byte, 2, 3,
     "in.csv: line 2, column 3: unexpected character 'x'"},
    {"column_after_crlf", "1\r\n\r\n 2x", ErrorCode::unexpected_byte, 3, 3,
     "in.csv: line 3, column 3: unexpected character 'x'"},
    {"column_after_lone_cr", "1\r2\rx", ErrorCode::unexpected_byte, 3, 1,
     "in.csv: line 3, column 1: unexpected character 'x'"},
    {"column_after_byte_order_mark",
     "\xEF\xBB\xBF"
     "1,x",
     ErrorCode::unexpected_byte, 1, 3, "in.csv: line 1, column 3: unexpected character 'x'"},
    {"nul_byte", std::string("1,\0", 3), ErrorCode::unexpected_byte, 1, 3,
     "in.csv: line 1, column 3: unexpected byte 0x00"},
    {"high_byte", "\xFF", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected byte 0xFF"},
    {"vertical_tab", "1\v2", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected byte 0x0B"},
    {"broken_byte_order_mark", "\xEF\xBBx", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected byte 0xEF"},
    {"cut_byte_order_mark", "\xEF\xBB", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected byte 0xEF"},
    {"late_byte_order_mark", "1,\xEF\xBB\xBF", ErrorCode::unexpected_byte, 1, 3,
     "in.csv: line 1, column 3: unexpected byte 0xEF"},
    {"sign_before_line_end", "1,2\n-\n", ErrorCode::sign_without_digits, 2, 1,
     "in.csv: line 2, column 1: sign without digits"},
    {"sign_before_separator", "1,+ 2", ErrorCode::sign_without_digits, 1, 3,
     "in.csv: line 1, column 3: sign without digits"},
    {"sign_at_end", "1, -", ErrorCode::sign_without_digits, 1, 4,
     "in.csv: line 1, column 4: sign without digits"},
    {"sign_before_end_mark", "1,-\x1A", ErrorCode::sign_without_digits, 1, 3,
     "in.csv: line 1, column 3: sign without digits"},
    {"above_range", "40000\n", ErrorCode::value_out_of_range, 1, 1,
     "in.csv: line 1, column 1: value 40000 is outside -32768..32767 (use --type int32 or --type "
     "auto)"},
    {"just_above_range", "1,+032768", ErrorCode::value_out_of_range, 1, 3,
     "in.csv: line 1, column 3: value 32768 is outside -32768..32767 (use --type int32 or --type "
     "auto)"},
    {"just_below_range", "1\n-32769", ErrorCode::value_out_of_range, 2, 1,
     "in.csv: line 2, column 1: value -32769 is outside -32768..32767 (use --type int32 or --type "
     "auto)"},
    {"eight_digits_just_above_range", ones_then("00032768,1"), ErrorCode::value_out_of_range, 1,
     201,
     "in.csv: line 1, column 201: value 32768 is outside -32768..32767 (use --type int32 or --type "
     "auto)"},
    {"huge_value", "1,-123456789012345678901234567890", ErrorCode::value_out_of_range, 1, 3,
     "in.csv: line 1, column 3: value -123456789012345678... is outside -32768..32767"},
    {"empty_field", "1,,2\n", ErrorCode::empty_value, 1, 3,
     "in.csv: line 1, column 3: empty value (--empty-as-nodata reads it as no-data)"},
    {"empty_field_of_blanks", "1,2\n3, \t,4\n", ErrorCode::empty_value, 2, 5,
     "in.csv: line 2, column 5: empty value (--empty-as-nodata reads it as no-data)"},
    {"comma_before_first_value", " ,1,2\n", ErrorCode::empty_value, 1, 2,
     "in.csv: line 1, column 2: empty value (--empty-as-nodata reads it as no-data)"},
    {"two_last_commas", "1,2,,\n", ErrorCode::empty_value, 1, 5,
     "in.csv: line 1, column 5: empty value (--empty-as-nodata reads it as no-data)"},
    {"short_row", "1,2\n3\n", ErrorCode::row_length_mismatch, 2, 0,
     "in.csv: line 2: 1 value, expected 2 as on the first row"},
    {"long_last_row_without_line_end", "1,2\n\n3,4,5", ErrorCode::row_length_mismatch, 3, 0,
     "in.csv: line 3: 3 values, expected 2 as on the first row"},
    {"short_row_after_crlf", "1,2\r\n\r\n3,4\r\n5\r\n", ErrorCode::row_length_mismatch, 4, 0,
     "in.csv: line 4: 1 value, expected 2 as on the first row"},
};

// The fixture only carries a `Fault` as its parameter.
class ScannerFault : public testing::TestWithParam<Fault> {};

TEST_P(ScannerFault, StopsAtTheOffendingByte) {
  const Fault& fault = GetParam();
  // Whatever the piece size, the scan must stop at the same code, line and column.
  for (std::size_t piece_size : piece_sizes_for(fault.input)) {
    SCOPED_TRACE("piece size " + std::to_string(piece_size));
    ScanResult result = scan_in_pieces(fault.input, piece_size);
    EXPECT_EQ(result.error.code, fault.code);
    EXPECT_EQ(result.error.line, fault.line);
    EXPECT_EQ(result.error.column, fault.column);
    // The path is set only after the scan, so the message names "in.csv"; `error_message` adds the
    // "ERROR - " prefix and a CR LF ending around the row's text.
    result.error.path = "in.csv";
    EXPECT_EQ(error_message(result.error), "ERROR - " + fault.message + "\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ScannerFault, testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.name); });

// Cuts each input at every byte position, including 0 and its full length, so the byte-order mark,
// CR LF pairs and values each fall across a cut somewhere.
TEST(Scanner, AnyPieceBoundaryGivesTheSameResult) {
  const std::string inputs[] = {
      "\xEF\xBB\xBF-32768,+00032767\r\n\t-1 0\r\r\n",
      "12,-345\r\n6789,0\r-0,+1",
      "1,2\r\n3,40000\r\n",
  };
  for (const std::string& input : inputs) {
    // The reference result of the whole input is what every split must match.
    const ScanResult whole = reference::scan(input);
    for (std::size_t split = 0; split <= input.size(); ++split) {
      SCOPED_TRACE("split at " + std::to_string(split) + " of " + std::to_string(input.size()));
      // When `split` is 0, `max` keeps the piece size at 1; `split` itself is also passed as the
      // third argument.
      const ScanResult result = scan_in_pieces(input, std::max<std::size_t>(split, 1), split);
      // The third input fails at 40000, so the error's line and column must also stay the same
      // across every split; columns are not compared here.
      EXPECT_EQ(result.cells, whole.cells);
      EXPECT_EQ(result.error.line, whole.error.line);
      EXPECT_EQ(result.error.code, whole.error.code);
      EXPECT_EQ(result.error.column, whole.error.column);
      EXPECT_EQ(result.rows, whole.rows);
    }
  }
}

TEST(Scanner, WritesCellsBigEndianTwosComplement) {
  const std::string input = "-32768,-5,0,255,256,32767\n";
  // The empty format gives the defaults, which here write two-byte cells.
  ScanState state = scan_state_for({}, fastest_scan_kernel());
  // Two bytes per cell; the extra cell leaves room for whatever `finish_scan` writes after the
  // cells that `scan_cells` has already written.
  std::vector<unsigned char> cells(2 * (max_cells_for({}, input.size()) + 1));
  std::size_t count = scan_cells(state, reinterpret_cast<const unsigned char*>(input.data()),
                                 input.size(), cells.data());
  // `finish_scan` writes at the end of the cells already counted, and its count is added on.
  count += finish_scan(state, cells.data() + 2 * count);
  cells.resize(2 * count);
  // Most significant byte first, negatives in two's complement: -32768 is 80 00, -5 is FF FB, 255
  // is 00 FF, 256 is 01 00, and 32767 is 7F FF.
  const std::vector<unsigned char> expected = {0x80, 0x00, 0xFF, 0xFB, 0x00, 0x00,
                                               0x00, 0xFF, 0x01, 0x00, 0x7F, 0xFF};
  EXPECT_EQ(cells, expected);
}

TEST(Scanner, KeepsCellsWrittenBeforeAFault) {
  const std::string input = "1,2\n3,x\n";
  ScanState state = scan_state_for({}, fastest_scan_kernel());
  // No extra cell is needed, because `finish_scan` is not called here.
  std::vector<unsigned char> cells(2 * max_cells_for({}, input.size()));
  const std::size_t count = scan_cells(state, reinterpret_cast<const unsigned char*>(input.data()),
                                       input.size(), cells.data());
  // Cells 1, 2 and 3 are written before 'x' stops the scan; the error is kept in the state, whose
  // phase is then ended.
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(state.phase, ScanState::Phase::ended);
  EXPECT_EQ(state.error.code, ErrorCode::unexpected_byte);
}

TEST(Scanner, LongLinesKeepExactColumns) {
  std::string input;
  // Each "-32768," is seven bytes, so 100000 of them fill 700000 columns; "1" is then column
  // 700001 and 'x' is column 700002.
  for (int i = 0; i < 100000; ++i) input += "-32768,";
  input += "1x";
  // With pieces of 4096 bytes, many values and the running column count are cut across piece
  // edges.
  const ScanResult result = scan_in_pieces(input, 4096);
  EXPECT_EQ(result.error.code, ErrorCode::unexpected_byte);
  EXPECT_EQ(result.error.column, 700002);
  // Only the 100000 full values are counted; the "1" before 'x' yields no cell.
  EXPECT_EQ(result.values().size(), 100000u);
}

}  // namespace
}  // namespace tavrix
