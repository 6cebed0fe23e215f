// The first pass over an XYZ grid: which columns hold x, y and z, the grid's extent, its
// spacing and the direction of its rows, checked line by line in constant memory.
//
// Lines with the same y are consecutive, with x increasing along them; from one row to the
// next y either always decreases (north-up) or always increases (south-up). The spacing is
// counted from the steps in x within a row, and in y between rows (see xyz_grid_of()). Points
// in any other order are left to the conversion of pipeline/xyz/any_order.h.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversion_error.h"
#include "input/xyz/plain_line.h"
#include "input/xyz/text.h"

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
  // The sum and count of the unit steps (see add_axis_step()) in x and in y.
  double x_unit_sum = 0;
  std::int64_t x_units = 0;
  double y_unit_sum = 0;
  std::int64_t y_units = 0;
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

// A unit step is one no more than this times the smallest step: one cell apart. Their mean
// is the spacing far more closely than the smallest step, as text rounds each coordinate
// (arc seconds printed with six decimals step by 0.000277 or 0.000278), and the steps of a
// row add up to its extent with one rounding only.
constexpr double xyz_unit_step_ratio = 1 + 2 * xyz_lattice_tolerance;

// Takes a step between neighbours along an axis into its smallest step and its unit steps;
// a smaller step that makes the earlier units two steps or more starts them again.
inline void add_axis_step(double step, double& smallest, double& unit_sum, std::int64_t& units) {
  if (smallest == 0 || step < smallest) {
    if (smallest == 0 || step * xyz_unit_step_ratio < smallest) {
      unit_sum = 0;
      units = 0;
    }
    smallest = step;
  }
  if (step <= smallest * xyz_unit_step_ratio) {
    unit_sum += step;
    ++units;
  }
}

// Widens `into`'s extent to take in `other`'s, and joins their steps as join_axis_steps().
void join_extent_and_steps(XyzLayout& into, const XyzLayout& other);

// The steps of two parts of an input along one axis, as add_axis_step() would have taken them
// all: the units of the part whose smallest step is a unit of the other's smallest, or less.
void join_axis_steps(double& smallest, double& unit_sum, std::int64_t& units, double other_smallest,
                     double other_unit_sum, std::int64_t other_units);

// The count of cells from one end of `extent` to the other, along an axis whose smallest step
// is `smallest` with `units` unit steps adding up to `unit_sum`, and the spacing: the extent
// spread evenly over them (see xyz_grid_of()).
double xyz_steps_across(double extent, double smallest, double unit_sum, std::int64_t units,
                        double& spacing);

// The index of an offset on a lattice every 1 / `per_step`; false where it lies farther from
// the lattice than the tolerance allows, `off` cells. Offsets are from the smallest x and to the
// largest y: never negative.
inline bool xyz_lattice_index(double offset, double per_step, std::int64_t& index, double& off) {
  const double position = offset * per_step;
  // Only an input that changed since the first pass lies this far from the grid.
  if (!(position > -1 && position < 0x1p62)) [[unlikely]] {
    off = std::fabs(position);
    return false;
  }
  index = static_cast<std::int64_t>(position + 0.5);
  off = std::fabs(position - static_cast<double>(index));
  return off <= xyz_lattice_tolerance;
}

// The number in its shortest text that reads back the same.
std::string shortest_number(double value);

// The text that ends a fault of points on no regular grid.
constexpr const char* xyz_interpolation_note =
    "interpolating them into a raster is another tool's job (gdal_grid, for one)";

// The fault of a point whose x (`axis` 0) or y (1) lies `off` cells off the lattice of cells
// `spacing` apart.
ConversionError xyz_off_lattice_fault(const std::string& name, const XyzFields& fields,
                                      std::int64_t number, std::size_t axis, double spacing,
                                      double off);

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

  // Set once the syntax is known: by the first data line (after a line of column names, where
  // the first non-blank line is one), or beforehand for a scan of a later part of the input.
  bool started = false;
  bool names_read = false;  // the line of column names, where there is one
  double first_x = 0;       // the first point's
  double first_y = 0;
  // The row being read.
  LastY last_y;
  double row_y = 0;
  double last_x = 0;
  std::int64_t last_line = 0;
  std::int64_t rows = 0;
  bool single_point_rows = true;  // every row so far has held one point
  // The fault is one of the order of the points alone (the file is organised by columns, its
  // rows come in another order, or x falls along them), which the conversion of points in any
  // order reads.
  bool out_of_order = false;
  ConversionError error;
};

// Reads the next line; false on a fault, then in scan.error.
bool add_xyz_line(XyzLayoutScan& scan, std::string_view line, std::int64_t number);

// add_xyz_point() for any point.
bool add_any_xyz_point(XyzLayoutScan& scan, const XyzPoint& point, std::int64_t number);

// Takes the next point, read from line `number` once the scan has started; false on a fault,
// then in scan.error.
inline bool add_xyz_point(XyzLayoutScan& scan, const XyzPoint& point, std::int64_t number) {
  XyzLayout& layout = scan.layout;
  // Most points are the next of a row, which leaves its y and the extent in y as they are.
  if (layout.points == 0 || point.y != scan.row_y || !(point.x > scan.last_x)) {
    return add_any_xyz_point(scan, point, number);
  }
  add_axis_step(point.x - scan.last_x, layout.x_step, layout.x_unit_sum, layout.x_units);
  scan.single_point_rows = false;
  layout.x_min = std::min(layout.x_min, point.x);
  layout.x_max = std::max(layout.x_max, point.x);
  scan.last_x = point.x;
  scan.last_line = number;
  ++layout.points;
  return true;
}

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

// The grid of a layout: its cells are the extent spread evenly over the count of mean unit steps
// across it, unless the smallest step lies too far from that for the points to fit (then the
// step, which the second pass finds them off). A grid of one column takes its cell width from
// `xdim` (the command line's), else its cell height; a single row likewise. A fault where no cell
// size is known, or the grid is too large for a raster.
ConversionError xyz_grid_of(const XyzLayout& layout, const std::string& name, CellType type,
                            std::optional<double> xdim, std::optional<double> ydim, XyzGrid& grid);

// Reads a line's x and y; false on a fault, which names the line and column, in `error`.
bool read_xyz_point(const std::string& name, std::string_view line, std::int64_t number,
                    const XyzSyntax& syntax, LastY& last_y, XyzPoint& point,
                    ConversionError& error);

// Whether y's text is that of the point before, for which it need not be read again.
inline bool same_y_text(const LastY& last_y, std::string_view text) {
  const std::size_t size = text.size();
  if (size != last_y.size || size == 0) return false;
  const char* const last = last_y.text.data();
  const char* const next = text.data();
  // Two words that overlap cover a text of one to two words.
  const auto same_words = [&]<class Word>(Word) {
    constexpr std::size_t bytes = sizeof(Word);
    Word a[2];
    Word b[2];
    std::memcpy(&a[0], last, bytes);
    std::memcpy(&a[1], last + size - bytes, bytes);
    std::memcpy(&b[0], next, bytes);
    std::memcpy(&b[1], next + size - bytes, bytes);
    return a[0] == b[0] && a[1] == b[1];
  };
  if (size >= 8 && size <= 16) return same_words(std::uint64_t{});
  if (size >= 4 && size < 8) return same_words(std::uint32_t{});
  return std::memcmp(last, next, size) == 0;
}

// read_xyz_point() for a plain line (see split_plain_xyz_line()) whose x, and y unless it
// repeats, are short decimals: the same point, read quicker. Returns the line's length (its LF
// not counted); -1, having changed nothing, where the line is for read_xyz_point() to read.
// xyz_line_window bytes must be readable from `line`.
inline int read_plain_xyz_point(const char* line, const char* end, const XyzSyntax& syntax,
                                LastY& last_y, XyzPoint& point) {
  std::array<std::uint32_t, 3> points;
  const int length = split_plain_xyz_line(line, end, syntax, point.fields, &points);
  if (length < 0) return -1;
  const XyzFields& fields = point.fields;
  // The bits of the points within each field.
  const auto within = [&](std::size_t axis) {
    return points[axis] & ((std::uint32_t{1} << fields.text[axis].size()) - 1);
  };
  if (!parse_plain_decimal(fields.text[0], within(0), point.x)) return -1;
  const std::string_view y_text = fields.text[1];
  point.blank = false;
  point.y_repeated = same_y_text(last_y, y_text);
  if (point.y_repeated) {
    point.y = last_y.value;
    return length;
  }
  if (!parse_plain_decimal(y_text, within(1), point.y)) return -1;
  last_y.size = y_text.size() <= last_y.text.size() ? y_text.size() : 0;
  std::memcpy(last_y.text.data(), y_text.data(), last_y.size);
  last_y.value = point.y;
  return length;
}

// Calls on_point(point, number) for each line of a run of whole lines from read_lines() that
// read_plain_xyz_point() reads with the syntax that plain_syntax(number) gives (none: the line
// is not to be read so), and on_line(line, number) for every other line, its line end dropped,
// until either returns false; then returns false. The lines are numbered from `number` on, and
// `number` is left at the number of the line after them. Before a line to be read so,
// take_lines(position, end, number) may take it and the lines after it itself: it returns where
// it stopped, `number` left at that line's.
template <class PlainSyntax, class OnPoint, class OnLine, class TakeLines>
bool for_each_xyz_line(std::string_view text, std::int64_t& number, LastY& last_y,
                       PlainSyntax plain_syntax, OnPoint on_point, OnLine on_line,
                       TakeLines take_lines) {
  const char* position = text.data();
  const char* const end = position + text.size();
  XyzPoint point;  // each plain line sets all of it
  for (; position < end; ++number) {
    if (const XyzSyntax* syntax = plain_syntax(number)) {
      position = take_lines(position, end, number);
      if (position == end) break;
      const int length = read_plain_xyz_point(position, end, *syntax, last_y, point);
      if (length >= 0) {
        if (!on_point(point, number)) return false;
        position += length + 1;
        continue;
      }
    }
    const auto* const line_end = static_cast<const char*>(
        std::memchr(position, '\n', static_cast<std::size_t>(end - position)));
    const char* const stop = line_end != nullptr ? line_end : end;
    if (!on_line(std::string_view(position, static_cast<std::size_t>(stop - position)), number)) {
      return false;
    }
    if (line_end == nullptr) {
      ++number;
      break;
    }
    position = line_end + 1;
  }
  return true;
}

template <class PlainSyntax, class OnPoint, class OnLine>
bool for_each_xyz_line(std::string_view text, std::int64_t& number, LastY& last_y,
                       PlainSyntax plain_syntax, OnPoint on_point, OnLine on_line) {
  return for_each_xyz_line(
      text, number, last_y, plain_syntax, on_point, on_line,
      [](const char* position, const char*, std::int64_t&) { return position; });
}

}  // namespace tavrix
