// The points of an XYZ grid in any order, seen one by one: their count and their distinct x
// and y, gathered in little memory, and the lattice those make (see find_any_order_grid()).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/cell_types.h"
#include "core/conversion_error.h"
#include "core/settings.h"
#include "input/xyz/layout.h"

namespace tavrix {

// The most distinct x, or y, that points in any order may hold: points with more lie on no grid
// that a raster could hold (the scattered returns of a laser scan, each with coordinates of its
// own), and the values kept to find the lattice stay within 8 MiB for each.
constexpr std::size_t most_distinct = std::size_t{1} << 20;

// A lattice that its points fill less than this share of is no grid: points rounded to the
// millimetre lie on a lattice of millimetres, most of whose cells hold none.
constexpr double least_filled_share = 1.0 / 256;

// The values seen lately are kept in this many places: enough for the rows of most grids by
// columns, in 512 KiB.
constexpr int recent_bits = 16;

constexpr std::size_t recent_values = std::size_t{1} << recent_bits;

// Values not seen lately wait in a run of this many to be sorted into the distinct ones.
constexpr std::size_t pending_values = 64 * 1024;

// The distinct values of one coordinate, gathered in any order: a value already among the
// sorted ones, or seen lately, is passed over; the others are sorted and merged a run at a time.
// In a grid by columns, each column's y walk the sorted values one by one, as x do in a row.
struct DistinctValues {
  std::vector<double> values;  // sorted, each once
  std::size_t cursor = 0;      // where in `values` the last value found stands
  std::vector<double> pending;
  std::vector<double> recent;  // by a hash of their bits
};

void start_distinct(DistinctValues& distinct);

void merge_pending(DistinctValues& distinct);

// Whether the values pending are to be merged before the next column or row: the first ones,
// and then once they are an eighth of those merged, so that points all apart (scattered ones)
// cost a merge of all values only every so often.
inline bool merge_due(const DistinctValues& distinct) {
  const std::size_t pending = distinct.pending.size();
  return pending > 0 &&
         (distinct.values.empty() || (pending >= 64 && pending * 8 >= distinct.values.size()));
}

// False once there are more than most_distinct values.
inline bool add_distinct(DistinctValues& distinct, double value) {
  const std::vector<double>& values = distinct.values;
  if (!values.empty()) {
    const std::size_t at = distinct.cursor;
    if (values[at] == value) return true;
    if (at + 1 < values.size() && values[at + 1] == value) {
      distinct.cursor = at + 1;
      return true;
    }
    if (at > 0 && values[at - 1] == value) {
      distinct.cursor = at - 1;
      return true;
    }
    const auto found = std::lower_bound(values.begin(), values.end(), value);
    if (found != values.end() && *found == value) {
      distinct.cursor = static_cast<std::size_t>(found - values.begin());
      return true;
    }
  }
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto slot = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15) >> (64 - recent_bits));
  if (distinct.recent[slot] == value) return true;
  distinct.recent[slot] = value;
  distinct.pending.push_back(value);
  if (distinct.pending.size() < pending_values) return true;
  merge_pending(distinct);
  return distinct.values.size() <= most_distinct;
}

// The points seen so far: their count and their distinct coordinates.
struct PointsSeen {
  DistinctValues xs;
  DistinctValues ys;
  std::int64_t points = 0;
  double last_x = std::numeric_limits<double>::quiet_NaN();
};

void start_points_seen(PointsSeen& seen);

std::string too_many_distinct();

// Takes a point; false once the points hold too many distinct values for a grid.
inline bool see_point(PointsSeen& seen, const XyzPoint& point) {
  ++seen.points;
  // The coordinate that a grid by rows or by columns repeats from line to line.
  const bool x_seen = point.x == seen.last_x;
  const bool y_seen = point.y_repeated;
  seen.last_x = point.x;
  // Where the other coordinate moves on (to the next column, or row), the values of this one
  // pending are sorted in, for the next column's to be found among them.
  if (!x_seen && merge_due(seen.ys)) merge_pending(seen.ys);
  if (!y_seen && merge_due(seen.xs)) merge_pending(seen.xs);
  return (x_seen || add_distinct(seen.xs, point.x)) && (y_seen || add_distinct(seen.ys, point.y));
}

ConversionError no_grid_fault(const std::string& name, const std::string& detail);

// The layout and grid of the points seen: the lattice of their distinct coordinates.
// Without `check_filled`, points too few for their lattice are taken (those of the input's ends
// alone).
ConversionError grid_of_points_seen(PointsSeen& seen, const XyzSyntax& syntax,
                                    const RunSettings& settings, CellType type,
                                    const std::string& name, bool check_filled, XyzLayout& layout,
                                    XyzGrid& grid);

}  // namespace tavrix
