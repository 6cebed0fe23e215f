/*
 * Gathers the distinct x and y of points in any order and builds a grid layout from them.
 * start_points_seen must run first, as add_distinct indexes the recent-value table it fills.
 * see_point feeds each coordinate to a DistinctValues, whose pending runs merge_pending sorts into
 * the sorted distinct values. grid_of_points_seen merges what is still pending, takes extent and
 * steps from neighbouring distinct values, and rejects lattices with too many values, too few
 * points or values off the lattice.
 */
#include "pipeline/xyz/points_seen.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace tavrix {
namespace {

// The first distinct value farther off the lattice from `origin`, `spacing` apart, than the
// tolerance; none where all lie on it.
std::optional<double> value_off_lattice(const std::vector<double>& values, double origin,
                                        double spacing, bool from_largest, double& off) {
  const double per_step = 1 / spacing;
  for (const double value : values) {
    std::int64_t index = 0;
    // For y the distance is measured down from the largest value: with origin 100 and spacing 10,
    // a y of 75 is 25 below it, 2.5 cells.
    if (!xyz_lattice_index(from_largest ? origin - value : value - origin, per_step, index, off)) {
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

void start_distinct(DistinctValues& distinct) {
  // NaN never compares equal, so an empty slot never matches a value being looked up.
  distinct.recent.assign(recent_values, std::numeric_limits<double>::quiet_NaN());
  distinct.pending.reserve(pending_values);
}

void merge_pending(DistinctValues& distinct) {
  std::vector<double>& pending = distinct.pending;
  std::sort(pending.begin(), pending.end());
  // Pending values are made unique first; set_union of two runs, each sorted with each value once,
  // keeps each value once: {1,3} with {3,2,2} gives {1,2,3}.
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
  std::vector<double> merged;
  merged.reserve(distinct.values.size() + pending.size());
  std::set_union(distinct.values.begin(), distinct.values.end(), pending.begin(), pending.end(),
                 std::back_inserter(merged));
  distinct.values.swap(merged);
  // Merging shifts the positions, so the cursor starts again from the front.
  distinct.cursor = 0;
  pending.clear();
}

ConversionError no_grid_fault(const std::string& name, const std::string& detail) {
  return grid_fault(name, 0,
                    "the points lie on no regular grid: " + detail + "; " + xyz_interpolation_note);
}

void start_points_seen(PointsSeen& seen) {
  start_distinct(seen.xs);
  start_distinct(seen.ys);
}

std::string too_many_distinct() {
  return "more than " + std::to_string(most_distinct) + " distinct x or y";
}

// The layout and grid of the points seen: the lattice of their distinct coordinates.
// Without `check_filled`, points too few for their lattice are taken (those of the input's ends
// alone).
ConversionError grid_of_points_seen(PointsSeen& seen, const XyzSyntax& syntax,
                                    const RunSettings& settings, CellType type,
                                    const std::string& name, bool check_filled, XyzLayout& layout,
                                    XyzGrid& grid) {
  if (seen.points == 0) return fault(ErrorCode::no_values, name);
  // These references stay valid through merge_pending, which swaps the merged values into the same
  // vectors.
  const std::vector<double>& xs = seen.xs.values;
  const std::vector<double>& ys = seen.ys.values;
  merge_pending(seen.xs);
  merge_pending(seen.ys);
  if (xs.size() > most_distinct || ys.size() > most_distinct) {
    return no_grid_fault(name, too_many_distinct());
  }
  layout = XyzLayout{};
  layout.syntax = syntax;
  layout.points = seen.points;
  layout.x_min = xs.front();
  layout.x_max = xs.back();
  layout.y_min = ys.front();
  layout.y_max = ys.back();
  // Each gap between neighbouring distinct values is offered to add_axis_step, so the smallest
  // steps come from the sorted values.
  for (std::size_t i = 1; i < xs.size(); ++i) {
    add_axis_step(xs[i] - xs[i - 1], layout.x_step, layout.x_unit_sum, layout.x_units);
  }
  for (std::size_t i = 1; i < ys.size(); ++i) {
    add_axis_step(ys[i] - ys[i - 1], layout.y_step, layout.y_unit_sum, layout.y_units);
  }
  // Before the grid's size is checked: scattered points make a lattice too large for a raster.
  double spacing = 0;
  // An axis with a single distinct value has a step of 0 and counts as one column or row.
  const double columns = layout.x_step > 0
                             ? xyz_steps_across(layout.x_max - layout.x_min, layout.x_step,
                                                layout.x_unit_sum, layout.x_units, spacing) +
                                   1
                             : 1;
  const double rows = layout.y_step > 0
                          ? xyz_steps_across(layout.y_max - layout.y_min, layout.y_step,
                                             layout.y_unit_sum, layout.y_units, spacing) +
                                1
                          : 1;
  // The cell count is a double, so it cannot overflow: 1000 by 1000 cells need at least 3907
  // points, since 1e6 / 256 is 3906.25.
  if (check_filled && columns * rows * least_filled_share > static_cast<double>(seen.points)) {
    return no_grid_fault(name, std::to_string(seen.points) +
                                   " points would fill less than 1/256 of the cells that their "
                                   "smallest steps make");
  }
  TAVRIX_RETURN_IF_FAILED(xyz_grid_of(layout, name, type, settings.xdim, settings.ydim, grid));
  double off = 0;
  if (const std::optional<double> x = value_off_lattice(xs, layout.x_min, grid.xdim, false, off)) {
    return no_grid_fault(name, "x " + shortest_number(*x) + " lies " + shortest_number(off) +
                                   " of a cell off the lattice of cells " +
                                   shortest_number(grid.xdim) + " apart");
  }
  if (const std::optional<double> y = value_off_lattice(ys, layout.y_max, grid.ydim, true, off)) {
    return no_grid_fault(name, "y " + shortest_number(*y) + " lies " + shortest_number(off) +
                                   " of a cell off the lattice of cells " +
                                   shortest_number(grid.ydim) + " apart");
  }
  return {};
}

}  // namespace tavrix
