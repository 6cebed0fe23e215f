/*
 * Learns a grid's layout from XYZ text, where each row holds one y with x increasing along it and
 * all rows step the same way in y. `add_xyz_line` is fed each line in order. The first non-blank
 * line settles the syntax, or marks a header, and each point then updates the extent, the smallest
 * x and y steps and the sums of the near-smallest steps. `join_xyz_layouts` merges the scans of
 * two consecutive parts, checking the seam between them as if the lines were continuous.
 * `xyz_grid_of` turns a finished layout into column and row counts and cell sizes.
 */
#include "input/xyz/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/printable.h"
#include "core/value_text.h"

namespace tavrix {
namespace {

std::string row_direction(bool south_up) {
  return south_up ? "up (south to north)" : "down (north to south)";
}

// A row that turns back: in a file organised by columns, the second column starts again at
// the first row.
ConversionError turn_fault(const XyzLayoutScan& scan, const XyzFields& fields,
                           std::int64_t number) {
  if (scan.single_point_rows && scan.rows >= 2) {
    return xyz_fault(scan.name, number, fields.column[1],
                     "the file is organised by columns (lines of the same x follow each other); "
                     "the lines of one y must follow each other, x increasing along them");
  }
  return xyz_fault(scan.name, number, fields.column[1],
                   "y " + quoted(fields.text[1]) +
                       " is neither above nor below the previous row as the rows before it go, " +
                       row_direction(scan.layout.south_up) +
                       "; the lines of one y must follow each other");
}

}  // namespace

std::string shortest_number(double value) {
  char text[32];
  // `to_chars` without a precision writes the shortest text that reads back as the same double, so
  // 0.1 prints as `0.1`, and 32 bytes hold any such text.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

ConversionError xyz_off_lattice_fault(const std::string& name, const XyzFields& fields,
                                      std::int64_t number, std::size_t axis, double spacing,
                                      double off) {
  return xyz_fault(name, number, fields.column[axis],
                   std::string(axis == 0 ? "x " : "y ") + quoted(fields.text[axis]) +
                       " lies off the grid, whose cells are " + shortest_number(spacing) +
                       " apart (by " + shortest_number(off) +
                       " of a cell); where the points lie on no regular grid, " +
                       xyz_interpolation_note);
}

void join_axis_steps(double& smallest, double& unit_sum, std::int64_t& units, double other_smallest,
                     double other_unit_sum, std::int64_t other_units) {
  // A smallest step of zero means no step has been seen on that side.
  if (other_smallest == 0) return;
  if (smallest == 0) {
    smallest = other_smallest;
    unit_sum = other_unit_sum;
    units = other_units;
    return;
  }
  const double least = std::min(smallest, other_smallest);
  // Steps far above the new smallest are no longer unit steps, so their sum is dropped. The other
  // side's sum is kept only if its own smallest is within the ratio of the joint smallest.
  if (smallest > least * xyz_unit_step_ratio) {
    unit_sum = 0;
    units = 0;
  }
  if (other_smallest <= least * xyz_unit_step_ratio) {
    unit_sum += other_unit_sum;
    units += other_units;
  }
  smallest = least;
}

// Coordinates rounded in text make the smallest step short of the others, a shortfall that
// would add up over the steps; the mean of the unit steps is off by far less, as the steps of
// a row add up to its extent. Two neighbours on the lattice, each within the tolerance of its
// place, lie within twice the tolerance of a cell apart; where the smallest step lies farther
// from the spacing, no lattice of that count holds the points, and the spacing is the step, so
// that the second pass names the first point off its lattice.
double xyz_steps_across(double extent, double smallest, double unit_sum, std::int64_t units,
                        double& spacing) {
  // Without any unit steps recorded, the smallest step stands in for their mean.
  const double unit = units > 0 ? unit_sum / static_cast<double>(units) : smallest;
  const double steps = std::round(extent / unit);
  // If the extent rounds to zero steps, the division is skipped and the smallest step is used. For
  // example, extent 100 with a unit mean of 9.99 gives 10 steps and a spread of 10, and the spread
  // becomes the spacing if 9.99 is within twice the tolerance of a cell of 10.
  const double spread = steps > 0 ? extent / steps : smallest;
  spacing = std::fabs(spread - smallest) <= 2 * xyz_lattice_tolerance * spread ? spread : smallest;
  return steps;
}

bool read_xyz_point(const std::string& name, std::string_view line, std::int64_t number,
                    const XyzSyntax& syntax, LastY& last_y, XyzPoint& point,
                    ConversionError& error) {
  XyzFields& fields = point.fields;
  const int found = split_xyz_line(line, syntax, fields);
  point.blank = found == 0;
  // A line with no fields is blank and is accepted without producing a point.
  if (point.blank) return true;
  if (found < syntax.fields_needed) {
    // At the line's end, past any blanks and CR.
    const std::size_t end = line.find_last_not_of(" \t\r") + 1;
    return fail(error,
                xyz_fault(name, number, static_cast<std::int64_t>(end) + 1,
                          std::to_string(found) + (found == 1 ? " column" : " columns") +
                              ", expected at least " + std::to_string(syntax.fields_needed)));
  }
  if (!parse_coordinate(fields.text[0], syntax.decimal_comma, point.x)) {
    return fail(error, xyz_fault(name, number, fields.column[0],
                                 "x " + quoted(fields.text[0]) + " is not a number"));
  }
  // Only where decimal commas are off is a comma between blank-separated columns refused, since
  // with decimal commas on it is a decimal mark.
  if (const std::int64_t comma = syntax.decimal_comma ? 0 : fields.mark_among_blank_gaps;
      comma != 0) {
    return fail(error, xyz_fault(name, number, comma,
                                 "a comma among columns apart by blanks, which may be a decimal "
                                 "comma: commas are read as decimal marks only where the first "
                                 "data line holds them so"));
  }
  const std::string_view y_text = fields.text[1];
  // A y written with the same bytes as the last parsed y reuses its value without parsing again. A
  // cached size of 0 means nothing is cached.
  point.y_repeated = last_y.size > 0 && last_y.size == y_text.size() &&
                     std::memcmp(last_y.text.data(), y_text.data(), y_text.size()) == 0;
  if (point.y_repeated) {
    point.y = last_y.value;
    return true;
  }
  if (!parse_coordinate(y_text, syntax.decimal_comma, point.y)) {
    return fail(error, xyz_fault(name, number, fields.column[1],
                                 "y " + quoted(y_text) + " is not a number"));
  }
  // A y text longer than the buffer is not cached, so the next line parses its y again.
  last_y.size = y_text.size() <= last_y.text.size() ? y_text.size() : 0;
  std::memcpy(last_y.text.data(), y_text.data(), last_y.size);
  last_y.value = point.y;
  return true;
}

bool add_xyz_line(XyzLayoutScan& scan, std::string_view line, std::int64_t number) {
  XyzLayout& layout = scan.layout;
  if (!scan.started) {
    if (is_blank_line(line)) return true;
    if (!scan.names_read) {
      // The syntax is decided on the first non-blank line. If that line is the header,
      // `names_read` keeps the next line from deciding the syntax again; that next line is then
      // the first data line.
      layout.syntax = xyz_syntax_for(line, number, scan.chosen_columns);
      if (layout.syntax.header_line == number) {
        scan.names_read = true;
        return true;
      }
    }
    // The decimal-comma choice is settled on the first data line, not on the header.
    settle_decimal_comma(layout.syntax, line);
    scan.started = true;
  }
  XyzPoint point;
  if (!read_xyz_point(scan.name, line, number, layout.syntax, scan.last_y, point, scan.error)) {
    return false;
  }
  return point.blank || add_xyz_point(scan, point, number);
}

bool add_any_xyz_point(XyzLayoutScan& scan, const XyzPoint& point, std::int64_t number) {
  XyzLayout& layout = scan.layout;
  const XyzFields& fields = point.fields;
  const double x = point.x;
  const double y = point.y;
  // The first point opens the first row and sets every bound to itself.
  if (layout.points == 0) {
    scan.first_x = x;
    scan.first_y = y;
    layout.x_min = layout.x_max = x;
    layout.y_min = layout.y_max = y;
    scan.rows = 1;
  } else if (y == scan.row_y) {
    // The same x and y as the previous point are refused, naming the line that held them first.
    if (x == scan.last_x) {
      return fail(scan.error, xyz_fault(scan.name, number, fields.column[0],
                                        "a repeated cell: x " + quoted(fields.text[0]) + " and y " +
                                            quoted(fields.text[1]) + " as on line " +
                                            std::to_string(scan.last_line)));
    }
    if (x < scan.last_x) {
      scan.out_of_order = true;
      return fail(scan.error,
                  xyz_fault(scan.name, number, fields.column[0],
                            "x " + quoted(fields.text[0]) + " is less than on line " +
                                std::to_string(scan.last_line) + "; x must increase along a row"));
    }
    // Only steps between neighbours in one row count towards the x spacing.
    add_axis_step(x - scan.last_x, layout.x_step, layout.x_unit_sum, layout.x_units);
    scan.single_point_rows = false;
  } else {
    const bool up = y > scan.row_y;
    // The first change of y fixes the row direction; every later change must go the same way.
    if (scan.rows == 1) {
      layout.south_up = up;
    } else if (up != layout.south_up) {
      scan.out_of_order = true;
      return fail(scan.error, turn_fault(scan, fields, number));
    }
    add_axis_step(std::fabs(y - scan.row_y), layout.y_step, layout.y_unit_sum, layout.y_units);
    ++scan.rows;
  }
  layout.x_min = std::min(layout.x_min, x);
  layout.x_max = std::max(layout.x_max, x);
  layout.y_min = std::min(layout.y_min, y);
  layout.y_max = std::max(layout.y_max, y);
  // The state kept for the next point to be compared against.
  scan.row_y = y;
  scan.last_x = x;
  scan.last_line = number;
  ++layout.points;
  return true;
}

void join_extent_and_steps(XyzLayout& into, const XyzLayout& other) {
  into.x_min = std::min(into.x_min, other.x_min);
  into.x_max = std::max(into.x_max, other.x_max);
  into.y_min = std::min(into.y_min, other.y_min);
  into.y_max = std::max(into.y_max, other.y_max);
  join_axis_steps(into.x_step, into.x_unit_sum, into.x_units, other.x_step, other.x_unit_sum,
                  other.x_units);
  join_axis_steps(into.y_step, into.y_unit_sum, into.y_units, other.y_step, other.y_unit_sum,
                  other.y_units);
}

// Merges the scans of two consecutive parts of one input, where `second` begins right after
// `first` ends. If either part holds no points, the other's layout is taken whole, but the syntax
// always comes from `first`.
bool join_xyz_layouts(const XyzLayoutScan& first, const XyzLayoutScan& second, XyzLayout& joined) {
  const XyzLayout& a = first.layout;
  const XyzLayout& b = second.layout;
  if (b.points == 0 || a.points == 0) {
    joined = b.points == 0 ? a : b;
    joined.syntax = a.syntax;
    return true;
  }
  joined = a;
  joined.points = a.points + b.points;
  join_extent_and_steps(joined, b);
  // The direction of the rows, wherever it shows first: in the first part, across the seam,
  // or in the second part; everywhere it shows it must be the same.
  std::optional<bool> south_up;
  // Records the first direction it is given and reports whether each later one agrees with it.
  const auto direction = [&](bool up) {
    if (!south_up) south_up = up;
    return *south_up == up;
  };
  if (first.rows >= 2) direction(a.south_up);
  // The seam is checked like a step between two lines. With the same y the row continues, so x
  // must increase (a NaN also fails), and with a different y the step must go the same way as the
  // rows.
  if (second.first_y == first.row_y) {
    if (!(second.first_x > first.last_x)) return false;
    add_axis_step(second.first_x - first.last_x, joined.x_step, joined.x_unit_sum, joined.x_units);
  } else {
    if (!direction(second.first_y > first.row_y)) return false;
    add_axis_step(std::fabs(second.first_y - first.row_y), joined.y_step, joined.y_unit_sum,
                  joined.y_units);
  }
  if (second.rows >= 2 && !direction(b.south_up)) return false;
  // With a single row in all, no direction ever shows and the rows are taken as running down.
  joined.south_up = south_up.value_or(false);
  return true;
}

ConversionError finish_xyz_layout(XyzLayoutScan& scan) {
  if (scan.layout.points == 0) return fault(ErrorCode::no_values, scan.name);
  return {};
}

ConversionError find_xyz_layout_in(std::string_view text,
                                   const std::optional<std::array<int, 3>>& chosen_columns,
                                   XyzLayout& layout) {
  XyzLayoutScan scan;
  // A scan of a whole text held in memory, under a fixed name that faults will carry.
  scan.name = "test.xyz";
  scan.chosen_columns = chosen_columns;
  ConversionError error = scan.error;
  if (for_each_line(text, 1, [&](std::string_view line, std::int64_t number) {
        return add_xyz_line(scan, line, number);
      })) {
    error = finish_xyz_layout(scan);
  } else {
    error = scan.error;
  }
  layout = scan.layout;
  return error;
}

ConversionError xyz_grid_of(const XyzLayout& layout, const std::string& name, CellType type,
                            std::optional<double> xdim, std::optional<double> ydim, XyzGrid& grid) {
  // A grid of one column or one row has the other's spacing, unless the command line gives it.
  double columns = 1;
  double rows = 1;
  grid.xdim = 0;
  grid.ydim = 0;
  // The count is the number of steps plus one: x from 0 to 100 with a spacing of 10 gives 11
  // columns.
  if (layout.x_step > 0) {
    columns = xyz_steps_across(layout.x_max - layout.x_min, layout.x_step, layout.x_unit_sum,
                               layout.x_units, grid.xdim) +
              1;
  }
  if (layout.y_step > 0) {
    rows = xyz_steps_across(layout.y_max - layout.y_min, layout.y_step, layout.y_unit_sum,
                            layout.y_units, grid.ydim) +
           1;
  }
  // A single column takes `--xdim`, else the y spacing, and a single row does the same the other
  // way. A single point with neither option leaves both at zero and fails below.
  if (layout.x_step == 0) grid.xdim = xdim.value_or(grid.ydim);
  if (layout.y_step == 0) grid.ydim = ydim.value_or(grid.xdim);
  // Written as `!(> 0)` so that a NaN size fails too.
  if (!(grid.xdim > 0) || !(grid.ydim > 0)) {
    return grid_fault(name, 0, "a single point gives no cell size: give --xdim and --ydim");
  }
  // The counts are compared as doubles before the casts, so a count too large for the integer
  // type, or a NaN, is refused rather than cast.
  if (!(columns <= static_cast<double>(max_raster_side)) ||
      !(rows <= static_cast<double>(max_raster_side))) {
    return grid_fault(name, 0,
                      "the points span more than 2147483647 cells of the smallest step in x or y");
  }
  grid.columns = static_cast<std::int64_t>(columns);
  grid.rows = static_cast<std::int64_t>(rows);
  // The width limit depends on the cell type, through `max_row_cells`.
  if (grid.columns > max_row_cells(type)) {
    return grid_fault(name, 0,
                      "the points span " + std::to_string(grid.columns) + " columns, more than " +
                          std::to_string(max_row_cells(type)) + row_limit_reason(type));
  }
  return {};
}

}  // namespace tavrix
