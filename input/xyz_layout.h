// The first pass over an XYZ grid: which columns hold x, y and z, the grid's extent, its
// spacing and the direction of its rows, checked line by line in constant memory.
//
// Lines with the same y are consecutive, with x increasing along them; from one row to the
// next y either always decreases (north-up) or always increases (south-up). The spacing is
// counted from the smallest step in x within a row, and in y between rows (see xyz_grid_of()).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/conversion_error.h"
#include "input/xyz_plain_line.h"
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
  const double step = point.x - scan.last_x;
  if (layout.x_step == 0 || step < layout.x_step) layout.x_step = step;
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

// The grid of a layout: its cells are the extent spread evenly over the count of smallest steps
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
