// The first pass over an XYZ grid: which columns hold x, y and z, the grid's extent, its
// spacing and the direction of its rows, checked line by line in constant memory.
//
// Lines with the same y are consecutive, with x increasing along them; from one row to the
// next y either always decreases (north-up) or always increases (south-up). The spacing is the
// smallest step in x within a row, and in y between rows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversion_error.h"
#include "input/xyz_text.h"

namespace tavrix {

struct XyzLayout {
  XyzSyntax syntax;
  std::int64_t points = 0;  // data lines
  double x_min = 0;
  double x_max = 0;
  double y_min = 0;
  double y_max = 0;
  double x_step = 0;  // the smallest step in x along a row; 0 when every row has one point
  double y_step = 0;  // the smallest step in y between rows; 0 for a single row
  bool south_up = false;
};

// The grid that a layout's points lie on.
struct XyzGrid {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  double xdim = 0;
  double ydim = 0;
};

// How far, in cells, a coordinate may lie off the grid's lattice: text rounds coordinates, and
// a spacing such as 1/3 is never exact.
constexpr double xyz_lattice_tolerance = 0.01;

// A line read as a point.
struct XyzPoint {
  XyzFields fields;
  double x = 0;
  double y = 0;
  bool blank = false;       // a line of blanks only, which is skipped
  bool y_repeated = false;  // y's text is that of the point before: the same row
};

// The last y read, as text: the lines of a row repeat it, and need not read it again.
struct LastY {
  std::array<char, 32> text{};
  std::size_t size = 0;  // 0: none yet
  double value = 0;
};

// The layout pass: fed each line in order, then finished.
struct XyzLayoutScan {
  std::string name;  // the input, as messages name it
  std::optional<std::array<int, 3>> chosen_columns;
  XyzLayout layout;

  // Set once the syntax is known: by the first non-blank line, or beforehand for a scan of a
  // later part of the input.
  bool started = false;
  double first_x = 0;  // the first point's
  double first_y = 0;
  // The row being read.
  LastY last_y;
  double row_y = 0;
  double last_x = 0;
  std::int64_t last_line = 0;
  std::int64_t rows = 0;
  bool single_point_rows = true;  // every row so far has held one point
  ConversionError error;
};

// Reads the next line; false on a fault, then in scan.error.
bool add_xyz_line(XyzLayoutScan& scan, std::string_view line, std::int64_t number);

// Joins the scans of two consecutive parts of an input, each done without a fault, the second
// begun with the first's syntax: the layout that one scan of both would have found. False where
// the second part does not carry on from the first as the layout requires (the fault is then
// found by one scan of the whole).
bool join_xyz_layouts(const XyzLayoutScan& first, const XyzLayoutScan& second, XyzLayout& joined);

// Ends the pass: a fault where the input holds no point.
ConversionError finish_xyz_layout(XyzLayoutScan& scan);

// The layout of a whole text, for tests.
ConversionError find_xyz_layout_in(std::string_view text,
                                   const std::optional<std::array<int, 3>>& chosen_columns,
                                   XyzLayout& layout);

// The grid of a layout. A grid of one column takes its cell width from `xdim` (the command
// line's), else its cell height; a single row likewise. A fault where no cell size is known, or
// the grid is too large for a raster.
ConversionError xyz_grid_of(const XyzLayout& layout, const std::string& name,
                            std::optional<double> xdim, std::optional<double> ydim, XyzGrid& grid);

// Reads a line's x and y; false on a fault, which names the line and column, in `error`.
bool read_xyz_point(const std::string& name, std::string_view line, std::int64_t number,
                    const XyzSyntax& syntax, LastY& last_y, XyzPoint& point,
                    ConversionError& error);

}  // namespace tavrix
