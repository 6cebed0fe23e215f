// Row labels before the cells: where a label ends, by the grid's separators and by whether its
// first value line separates fields by blanks alone, and the fault of a label that would
// swallow a line's cells. Each row is scanned in pieces of every size with every kernel, cut
// for two threads or not, and by the reference scanner, which must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/testing/every_kernel_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

using ScanResult = reference::ScanResult;

struct Case {
  const char* name;
  std::int64_t labels;
  bool labels_end_at_blanks;
  Separators separators;
  std::string input;
  std::vector<std::uint16_t> cells;  // int16 cells, of a whole grid
  std::int64_t rows;
  ErrorCode fault;  // success for a whole grid
  std::int64_t fault_line;
  std::int64_t fault_column;
};

void PrintTo(const Case& row, std::ostream* out) {
  *out << row.name;
}

constexpr auto comma_or_tab = Separators::comma_or_tab;
constexpr auto none = ErrorCode::success;

const Case cases[] = {
    // R's write.table: quoted labels, blanks between the fields.
    {"quoted_labels_before_blanks",
     1,
     true,
     comma_or_tab,
     "\"1\" 15 2\n\"2\" 3 4\n",
     {15, 2, 3, 4},
     2,
     none,
     0,
     0},
    {"labels_before_blanks",
     1,
     true,
     comma_or_tab,
     "r1 1 2\r\nr2   3\t4\r\n",
     {1, 2, 3, 4},
     2,
     none,
     0,
     0},
    {"two_labels_before_blanks",
     2,
     true,
     comma_or_tab,
     "a b 1 2\nc d 3 4\n",
     {1, 2, 3, 4},
     2,
     none,
     0,
     0},
    // A comma after the blanks is the label's own separator, not an empty field.
    {"comma_after_the_blank_is_the_labels",
     1,
     true,
     comma_or_tab,
     "r1 ,1 2\nr2\t3 4\n",
     {1, 2, 3, 4},
     2,
     none,
     0,
     0},
    {"blank_inside_quotes_stays_in_the_label",
     1,
     true,
     comma_or_tab,
     "\"New York\" 1 2\n\"Rome\" 3 4\n",
     {1, 2, 3, 4},
     2,
     none,
     0,
     0},
    // Where labels end at separators, a blank is a label's byte: `Plot 1` is one label.
    {"labels_with_blanks_end_at_commas",
     1,
     false,
     comma_or_tab,
     "Plot 1,5,6\nPlot 2,7,8\nNew York,9,10\n",
     {5, 6, 7, 8, 9, 10},
     3,
     none,
     0,
     0},
    {"label_line_alone_is_no_row",
     1,
     false,
     comma_or_tab,
     "r1,1,2\nTotal\nr3,3,4\n",
     {1, 2, 3, 4},
     2,
     none,
     0,
     0},
    // The row's cells after a blank in a label that runs on to the line's end.
    {"label_swallowing_its_row",
     1,
     false,
     comma_or_tab,
     "r1,1,2\nr2 3 4\n",
     {1, 2},
     0,
     ErrorCode::label_holds_values,
     2,
     4},
    {"label_swallowing_its_row_between_tabs",
     1,
     false,
     comma_or_tab,
     "r1\t1\t2\nr2 3 4\nr3\t5\t6\n",
     {1, 2},
     0,
     ErrorCode::label_holds_values,
     2,
     4},
    {"label_swallowing_its_last_row_without_line_end",
     1,
     false,
     comma_or_tab,
     "r1,1,2\nr2 -3",
     {1, 2},
     0,
     ErrorCode::label_holds_values,
     2,
     4},
    {"second_label_swallowing_its_row",
     2,
     false,
     comma_or_tab,
     "a,b,1\nc,d 2\n",
     {1},
     0,
     ErrorCode::label_holds_values,
     2,
     5},
    {"one_separator_label_swallowing_its_row",
     1,
     false,
     Separators::one_byte,
     "r1;1;2\nr2 3 4\n",
     {1, 2},
     0,
     ErrorCode::label_holds_values,
     2,
     4},
};

class RowLabels : public testing::TestWithParam<Case> {};

TEST_P(RowLabels, ReadAsTheReferenceScannerReadsThem) {
  const Case& row = GetParam();
  CellFormat format = cell_format_for(CellType::int16, -9999, false);
  format.skip_columns = row.labels;
  format.labels_end_at_blanks = row.labels_end_at_blanks;
  format.separators = row.separators;
  format.separator_byte = ';';
  const ScanResult expected = reference::scan(row.input, format);
  std::vector<unsigned char> cells;
  for (const std::uint16_t cell : row.cells) {
    cells.push_back(static_cast<unsigned char>(cell >> 8));
    cells.push_back(static_cast<unsigned char>(cell & 0xFF));
  }
  EXPECT_EQ(expected.cells, cells);
  EXPECT_EQ(expected.error.code, row.fault) << error_message(expected.error);
  if (row.fault != none) {
    EXPECT_EQ(expected.error.line, row.fault_line);
    EXPECT_EQ(expected.error.column, row.fault_column);
  } else {
    EXPECT_EQ(expected.rows, row.rows);
  }
  for (const int cut_share : {-1, 32}) {
    for (std::size_t piece_size = 1; piece_size <= row.input.size(); ++piece_size) {
      SCOPED_TRACE("piece size " + std::to_string(piece_size) + ", cut " +
                   std::to_string(cut_share));
      const ScanResult result =
          scan_in_pieces(row.input, piece_size, std::string::npos, format, cut_share);
      EXPECT_EQ(result.cells, expected.cells);
      EXPECT_EQ(error_message(result.error), error_message(expected.error));
      EXPECT_EQ(result.rows, expected.rows);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, RowLabels, testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrix
