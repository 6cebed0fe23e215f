// The layout pass over XYZ text: the columns it picks, the extent, spacing and direction it
// finds, and the grid they make.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "input/xyz/layout.h"

namespace tavrix {
namespace {

struct LayoutCase {
  const char* name;
  const char* text;
  std::array<int, 3> columns;
  std::int64_t header_line;
  bool decimal_comma;
  bool south_up;
  double x_min, x_max, y_min, y_max;
  std::int64_t grid_columns, grid_rows;
  double xdim, ydim;
};

// clang-format off: one case a line or two, its fields in the struct's order.
const LayoutCase layout_cases[] = {
    {"north-up, spaces",
     "0 10 1\n1 10 2\n2 10 3\n0 9 4\n1 9 5\n2 9 6\n",
     {0, 1, 2},
     0,
     false,
     false,
     0,
     2,
     9,
     10,
     3,
     2,
     1,
     1},
    {"south-up, tabs and CR LF",
     "0\t9\t4\r\n1\t9\t5\r\n0\t10\t1\r\n1\t10\t2\r\n",
     {0, 1, 2},
     0,
     false,
     true,
     0,
     1,
     9,
     10,
     2,
     2,
     1,
     1},
    {"header names, commas",
     "id,lat,lon,elev\n1,5,0.5,3\n2,5,1.5,4\n",
     {2, 1, 3},
     1,
     false,
     false,
     0.5,
     1.5,
     5,
     5,
     2,
     1,
     1,
     1},
    {"unknown names: the first three",
     "a b c\n0 0 1\n2 0 1\n",
     {0, 1, 2},
     1,
     false,
     false,
     0,
     2,
     0,
     0,
     2,
     1,
     2,
     2},
    {"semicolons with decimal commas",
     "x;y;z\n0,5;1;7\n1;1;8\n",
     {0, 1, 2},
     1,
     true,
     false,
     0.5,
     1,
     1,
     1,
     2,
     1,
     0.5,
     0.5},
    {"a missing cell and a missing row",
     "0 3 1\n2 3 1\n0 2 1\n1 2 1\n2 2 1\n0 0 1\n",
     {0, 1, 2},
     0,
     false,
     false,
     0,
     2,
     0,
     3,
     3,
     4,
     1,
     1},
    {"blank lines",
     "\n0 0 1\n  \n0.5 0 2\n",
     {0, 1, 2},
     0,
     false,
     false,
     0,
     0.5,
     0,
     0,
     2,
     1,
     0.5,
     0.5},
    {"one column: square cells",
     "3 2 1\n3 1 1\n3 0 1\n",
     {0, 1, 2},
     0,
     false,
     false,
     3,
     3,
     0,
     2,
     1,
     3,
     1,
     1},
    // Coordinates rounded in text: the extent spread over the cells.
    {"a third, rounded",
     "0 0 1\n0.333 0 1\n0.667 0 1\n1 0 1\n",
     {0, 1, 2},
     0,
     false,
     false,
     0,
     1,
     0,
     0,
     4,
     1,
     1.0 / 3,
     1.0 / 3},
    // Arc seconds printed with six decimals: the smallest step (0.000277) is 0.3% short of
    // the others, too short to count the extent's steps by, yet every point lies within 0.2%
    // of a cell of the extent spread over its four steps (as GDAL reads it).
    {"arc seconds, six decimals",
     "0.000000 1.000000 0\n0.000278 1.000000 1\n0.000556 1.000000 2\n0.000833 1.000000 3\n"
     "0.001111 1.000000 4\n0.000000 0.999722 5\n0.000278 0.999722 6\n0.000556 0.999722 7\n"
     "0.000833 0.999722 8\n0.001111 0.999722 9\n",
     {0, 1, 2},
     0,
     false,
     false,
     0,
     0.001111,
     0.999722,
     1,
     5,
     2,
     0.001111 / 4,
     1 - 0.999722},
};
// clang-format on

TEST(XyzLayout, FindsColumnsExtentSpacingAndDirection) {
  for (const LayoutCase& test : layout_cases) {
    SCOPED_TRACE(test.name);
    XyzLayout layout;
    ASSERT_EQ(find_xyz_layout_in(test.text, std::nullopt, layout).code, ErrorCode::success);
    EXPECT_EQ(layout.syntax.columns, test.columns);
    EXPECT_EQ(layout.syntax.header_line, test.header_line);
    EXPECT_EQ(layout.syntax.decimal_comma, test.decimal_comma);
    EXPECT_EQ(layout.south_up, test.south_up);
    EXPECT_EQ(layout.x_min, test.x_min);
    EXPECT_EQ(layout.x_max, test.x_max);
    EXPECT_EQ(layout.y_min, test.y_min);
    EXPECT_EQ(layout.y_max, test.y_max);
    XyzGrid grid;
    ASSERT_EQ(xyz_grid_of(layout, "t", CellType::int16, std::nullopt, std::nullopt, grid).code,
              ErrorCode::success);
    EXPECT_EQ(grid.columns, test.grid_columns);
    EXPECT_EQ(grid.rows, test.grid_rows);
    EXPECT_DOUBLE_EQ(grid.xdim, test.xdim);
    EXPECT_DOUBLE_EQ(grid.ydim, test.ydim);
  }
}

TEST(XyzLayout, ChosenColumnsWinOverTheHeaderLine) {
  XyzLayout layout;
  ASSERT_EQ(find_xyz_layout_in("x y z\n9 0 1 0\n8 1 2 0\n", std::array{3, 2, 1}, layout).code,
            ErrorCode::success);
  EXPECT_EQ(layout.syntax.columns, (std::array{2, 1, 0}));
  EXPECT_EQ(layout.syntax.fields_needed, 3);
  EXPECT_EQ(layout.x_min, 1);
  EXPECT_EQ(layout.x_max, 2);
}

TEST(XyzLayout, AFaultNamesItsLineAndColumn) {
  struct {
    const char* text;
    std::int64_t line, column;
  } const faults[] = {
      {"0 0 1\n1 0 2\n0.5 0 3\n", 3, 1},  // x decreasing
      {"0 0 1\n0 0 2\n", 2, 1},           // repeated
      {"0 0 1\n1 1 2\n2 0 3\n", 3, 3},    // a row turning back
      {"0 0 1\n1 0\n", 2, 4},             // too few columns
      {"0 0 1\n1 0x 2\n", 2, 3},          // y not a number
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.text);
    XyzLayout layout;
    const ConversionError error = find_xyz_layout_in(fault.text, std::nullopt, layout);
    EXPECT_EQ(error.code, ErrorCode::grid_header);
    EXPECT_EQ(error.line, fault.line);
    EXPECT_EQ(error.column, fault.column);
  }
}

// Scanned in two parts, split at any line, a valid grid joins to the layout of one scan, and a
// faulty one never joins without a fault in a part.
TEST(XyzLayout, TwoPartsJoinAsOneScan) {
  const char* const texts[] = {
      "x y z\n0 3 1\n2 3 1\n0 2 1\n1 2 1\n2 2 1\n0 0 1\n",
      "0 9 4\n1 9 5\n0 10 1\n1 10 2\n3 10 2\n0 12 1\n",
      "5 1 1\n5 2 1\n5 3 1\n",
      "0 0 1\n0.5 0 1\n\n2 0 1\n",
      "0 2 1\n2 2 1\n3 2 1\n0 1 1\n0.9 1 1\n2 1 1\n",  // a smaller step in the second row
      "0 2 1\n0 1 2\n1 1 2\n0 3 3\n",                  // a row turning back
      "0 0 1\n0 1 2\n0 2 3\n1 0 4\n",                  // organised by columns
      "0 0 1\n2 0 2\n1 0 3\n",                         // x decreasing
      "0 0 1\n1 0 2\n1 0 3\n",                         // a repeated cell
      "0 1 1\n0 0 1\n0 1 1\n",                         // up after down
  };
  for (const char* text : texts) {
    XyzLayout whole;
    const bool valid = find_xyz_layout_in(text, std::nullopt, whole).code == ErrorCode::success;
    std::vector<std::string_view> lines;
    for (std::string_view rest = text; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      lines.push_back(rest.substr(0, end));
      rest.remove_prefix(end + 1);
    }
    for (std::size_t split = 0; split <= lines.size(); ++split) {
      SCOPED_TRACE(std::string(text) + " split before line " + std::to_string(split + 1));
      XyzLayoutScan first;
      XyzLayoutScan second;
      second.layout.syntax = whole.syntax;
      second.started = true;
      bool parts_read = true;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        XyzLayoutScan& part = i < split ? first : second;
        parts_read = parts_read && add_xyz_line(part, lines[i], static_cast<std::int64_t>(i + 1));
      }
      XyzLayout joined;
      const bool join = parts_read && join_xyz_layouts(first, second, joined);
      // A second part that starts before the header line reads it as data (and the whole is
      // then scanned once more).
      if (static_cast<std::int64_t>(split) < whole.syntax.header_line) continue;
      EXPECT_EQ(join, valid);
      if (!valid || !join) continue;
      EXPECT_EQ(joined.points, whole.points);
      EXPECT_EQ(joined.x_min, whole.x_min);
      EXPECT_EQ(joined.x_max, whole.x_max);
      EXPECT_EQ(joined.y_min, whole.y_min);
      EXPECT_EQ(joined.y_max, whole.y_max);
      EXPECT_EQ(joined.x_step, whole.x_step);
      EXPECT_EQ(joined.y_step, whole.y_step);
      EXPECT_DOUBLE_EQ(joined.x_unit_sum, whole.x_unit_sum);
      EXPECT_EQ(joined.x_units, whole.x_units);
      EXPECT_DOUBLE_EQ(joined.y_unit_sum, whole.y_unit_sum);
      EXPECT_EQ(joined.y_units, whole.y_units);
      EXPECT_EQ(joined.south_up, whole.south_up);
      EXPECT_EQ(joined.syntax.columns, whole.syntax.columns);
    }
  }
}

TEST(XyzLayout, ASinglePointNeedsTheCellSize) {
  XyzLayout layout;
  ASSERT_EQ(find_xyz_layout_in("5 5 1\n", std::nullopt, layout).code, ErrorCode::success);
  XyzGrid grid;
  EXPECT_EQ(xyz_grid_of(layout, "t", CellType::int16, std::nullopt, std::nullopt, grid).code,
            ErrorCode::grid_header);
  ASSERT_EQ(xyz_grid_of(layout, "t", CellType::int16, 2.0, 3.0, grid).code, ErrorCode::success);
  EXPECT_EQ(grid.columns, 1);
  EXPECT_EQ(grid.xdim, 2);
  EXPECT_EQ(grid.ydim, 3);
}

// GDAL reads a BIL row of at most 2147483647 bytes ("Int overflow occurred" past it), whatever
// the points' span allows.
TEST(XyzLayout, ARowOfMoreBytesThanGdalReadsIsRefused) {
  XyzLayout layout;
  ASSERT_EQ(find_xyz_layout_in("0 0 1\n1 0 1\n1073741823 0 1\n", std::nullopt, layout).code,
            ErrorCode::success);
  XyzGrid grid;
  ASSERT_EQ(xyz_grid_of(layout, "t", CellType::uint8, std::nullopt, std::nullopt, grid).code,
            ErrorCode::success);
  EXPECT_EQ(grid.columns, 1073741824);
  const ConversionError error =
      xyz_grid_of(layout, "t", CellType::int16, std::nullopt, std::nullopt, grid);
  EXPECT_EQ(error_message(error),
            "ERROR - t: the points span 1073741824 columns, more than 1073741823, the most int16 "
            "cells a raster row that GDAL reads may hold (2147483647 bytes)\r\n");
}

}  // namespace
}  // namespace tavrix
