#include "pipeline/xyz/conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/printable.h"
#include "input/xyz/layout.h"
#include "pipeline/placed_cells.h"
#include "pipeline/worker_thread.h"
#include "pipeline/xyz/any_order.h"
#include "pipeline/xyz/batch.h"
#include "pipeline/xyz/layout_guess.h"
#include "pipeline/xyz/layout_pass.h"
#include "pipeline/xyz/quick_cells.h"

namespace tavrix {
namespace {

// Kept out of the way of the code that calls it, which runs for every point.
#if defined(__GNUC__) || defined(__clang__)
#define TAVRIX_COLD [[gnu::cold, gnu::noinline]]
#else
#define TAVRIX_COLD
#endif

// One part of the second pass (the whole input, or one of its halves): its batch, its cells and
// where its points stand.
struct SecondPass {
  const std::string& name;
  const XyzLayout& layout;
  const XyzGrid& grid;
  const std::string& raster_path;
  double per_xdim;
  double per_ydim;
  std::int64_t header_line;  // the line skipped; 0 for a part that starts later
  Batch batch;
  PlacedCells cells;
  LastY last_y{};
  std::int64_t first_row = -1;  // the part's first point's
  std::int64_t first_column = -1;
  std::int64_t last_row = -1;
  std::int64_t last_column = -1;
  ConversionError error{};
};

// The faults of a point that place_point() finds, made apart from it so that its usual way
// stays short.
enum class PointFault { x_off_lattice, y_off_lattice, outside_grid, earlier_cell, empty_z };

TAVRIX_COLD bool point_fault(SecondPass& pass, const XyzPoint& point, std::int64_t number,
                             PointFault kind, double off) {
  const XyzFields& fields = point.fields;
  const std::string both = "x " + quoted(fields.text[0]) + " and y " + quoted(fields.text[1]);
  switch (kind) {
    case PointFault::x_off_lattice:
      return fail(pass.error,
                  xyz_off_lattice_fault(pass.name, fields, number, 0, pass.grid.xdim, off));
    case PointFault::y_off_lattice:
      return fail(pass.error,
                  xyz_off_lattice_fault(pass.name, fields, number, 1, pass.grid.ydim, off));
    case PointFault::outside_grid:
      return fail(pass.error,
                  xyz_fault(pass.name, number, fields.column[0],
                            both + " lie outside the grid: the input changed while it was read"));
    case PointFault::earlier_cell:
      return fail(pass.error, xyz_fault(pass.name, number, fields.column[0],
                                        both + " fall on the cell of an earlier line"));
    case PointFault::empty_z:
      break;
  }
  ConversionError empty = fault(ErrorCode::empty_value, pass.name);
  empty.line = number;
  empty.column = fields.column[2];
  return fail(pass.error, std::move(empty));
}

bool write_batch_of(SecondPass& pass) {
  pass.error = write_batch(pass.batch, pass.cells, pass.raster_path);
  return pass.error.code == ErrorCode::success;
}

// A z value's cell read the quick way (see quick_padded_z_cell()), for cells of any type.
struct AnyQuickCell {
  bool operator()(std::string_view z, const Batch& batch, unsigned char* cell) const {
    return quick_padded_z_cell(z, *batch.traits, batch.format.byte_order, cell);
  }
};

// The same for cells of one type and byte order, known when compiled: the reading of the
// usual rasters, without a look at the type's facts for each point.
template <CellType Type, ByteOrder Order>
struct FixedQuickCell {
  bool operator()(std::string_view z, const Batch&, unsigned char* cell) const {
    return quick_padded_z_cell(z, traits_of(Type), Order, cell);
  }
};

// The z value of a point at (`row`, `column`) that place_point() does not place the quick
// way: batched for the scanner, or placed where the cells pending are not next to it.
bool place_z(SecondPass& pass, std::string_view z, std::int64_t number, std::int32_t z_column,
             std::int64_t row, std::int64_t column) {
  Batch& batch = pass.batch;
  std::array<unsigned char, max_cell_bytes> cell{};
  const bool ready = batch.quick && AnyQuickCell{}(z, batch, cell.data());
  if (ready && batch.points.empty()) {
    if (!place_next_cell(pass.cells, row, column, cell.data()) &&
        !place_cell(pass.cells, row, column, cell.data())) {
      return fail(pass.error, fault(ErrorCode::cannot_write_output, pass.raster_path));
    }
  } else {
    const BatchPoint waiting{number, z_column, static_cast<std::int32_t>(column), row, ready, cell};
    if (!ready) {
      const std::size_t z_start = batch.z_text.size();
      batch.z_text += z;
      if (pass.layout.syntax.decimal_comma) {
        for (std::size_t i = z_start; i < batch.z_text.size(); ++i) {
          if (batch.z_text[i] == ',') batch.z_text[i] = '.';
        }
      }
      batch.z_text += '\n';
    }
    batch.points.push_back(waiting);
  }
  if (batch.batched_points == batch_points || batch.batched_bytes >= batch_bytes) {
    return write_batch_of(pass);
  }
  return true;
}

// Places the point's cell, its z read by `quick_cell` where it can. Its z text lies in a run of
// lines from read_lines(), past which bytes may be read.
template <class QuickCell>
[[gnu::always_inline]] inline bool place_point(SecondPass& pass, const XyzPoint& point,
                                               std::int64_t number, QuickCell quick_cell) {
  const XyzFields& fields = point.fields;
  std::int64_t column = 0;
  double off = 0;
  if (!xyz_lattice_index(point.x - pass.layout.x_min, pass.per_xdim, column, off)) {
    return point_fault(pass, point, number, PointFault::x_off_lattice, off);
  }
  std::int64_t row = pass.last_row;
  if (!point.y_repeated &&
      !xyz_lattice_index(pass.layout.y_max - point.y, pass.per_ydim, row, off)) {
    return point_fault(pass, point, number, PointFault::y_off_lattice, off);
  }
  // Only an input that changed since the first pass holds a point beyond the grid.
  if (column >= pass.grid.columns || row >= pass.grid.rows) {
    return point_fault(pass, point, number, PointFault::outside_grid, 0);
  }
  // Points off the lattice by less than the tolerance may still meet at one cell.
  const bool row_after = pass.layout.south_up ? row < pass.last_row : row > pass.last_row;
  if (pass.last_row >= 0 && !row_after && !(row == pass.last_row && column > pass.last_column)) {
    return point_fault(pass, point, number, PointFault::earlier_cell, 0);
  }
  if (pass.first_row < 0) {
    pass.first_row = row;
    pass.first_column = column;
  }
  pass.last_row = row;
  pass.last_column = column;
  // An empty z (between two commas) would make an empty line, which the scanner skips.
  if (fields.text[2].empty()) return point_fault(pass, point, number, PointFault::empty_z, 0);
  Batch& batch = pass.batch;
  const std::string_view z = fields.text[2];
  if (batch.batched_points++ == 0) batch.first_line = number;
  batch.batched_bytes += z.size() + 1;
  // Most z values are read the quick way straight into the cells pending, in order.
  if (batch.quick && batch.points.empty()) {
    unsigned char* const room = next_cell_room(pass.cells, row, column);
    if (room != nullptr && quick_cell(z, batch, room)) {
      take_next_cell(pass.cells);
      return (batch.batched_points != batch_points && batch.batched_bytes < batch_bytes) ||
             write_batch_of(pass);
    }
  }
  return place_z(pass, z, number, static_cast<std::int32_t>(fields.column[2]), row, column);
}

// Takes the lines from `position` on for as long as each holds the next point of the row of
// the point before: a plain line of x, y and z in the first three columns, y's text the row's,
// x on the lattice at the next column and z read by `quick_cell` into the cell pending after
// the last. It places their cells, and the layout scan (where there is one) takes them, as
// place_point() and add_xyz_point() would one by one, with their state kept in locals; any
// other line is left to them. Returns where it stopped, `number` left at that line's.
template <class QuickCell>
const char* take_row_points(SecondPass& pass, XyzLayoutScan* scan, const char* position,
                            const char* const end, std::int64_t& number, QuickCell quick_cell) {
  // Copies, as the cells written through a byte pointer might otherwise change them.
  const XyzSyntax syntax = pass.layout.syntax;
  const LastY last_y = pass.last_y;
  const std::int64_t columns = pass.grid.columns;
  Batch& batch = pass.batch;
  PlacedCells& cells = pass.cells;
  if (syntax.columns[0] != 0 || syntax.columns[1] != 1 || syntax.columns[2] != 2 || !batch.quick ||
      !batch.points.empty() || last_y.size == 0 || pass.last_row < 0 ||
      (scan != nullptr && (scan->layout.points == 0 || scan->row_y != last_y.value))) {
    return position;
  }
  unsigned char* room = next_cell_room(cells, pass.last_row, pass.last_column + 1);
  if (room == nullptr) return position;
  // next_cell_room() leaves one cell of the pending ones free.
  const std::size_t room_cells = placed_cells_pending_capacity - 1 - cells.pending_cells;
  const auto cell_size = static_cast<std::size_t>(cells.cell_size);
  const double x_origin = pass.layout.x_min;
  const double per_xdim = pass.per_xdim;
  XyzLayout unused_layout;
  XyzLayout& layout = scan != nullptr ? scan->layout : unused_layout;
  double last_x = scan != nullptr ? scan->last_x : 0;
  double x_step = layout.x_step;
  double x_unit_sum = layout.x_unit_sum;
  std::int64_t x_units = layout.x_units;
  double x_min = layout.x_min;
  double x_max = layout.x_max;
  std::int64_t last_column = pass.last_column;
  std::size_t batched_points = batch.batched_points;
  std::size_t batched_bytes = batch.batched_bytes;
  std::int64_t first_line = batch.first_line;
  std::size_t taken = 0;
  while (taken < room_cells) {
    XyzFields fields;
    std::array<std::uint32_t, 3> points;
    const int length = split_plain_fields<3, true>(position, end, syntax, fields, &points);
    if (length < 0 || !same_y_text(last_y, fields.text[1])) break;
    double x = 0;
    const std::uint32_t x_points = points[0] & ((std::uint32_t{1} << fields.text[0].size()) - 1);
    if (!parse_plain_decimal(fields.text[0], x_points, x) || (scan != nullptr && !(x > last_x))) {
      break;
    }
    std::int64_t column = 0;
    double off = 0;
    const std::string_view z = fields.text[2];
    if (!xyz_lattice_index(x - x_origin, per_xdim, column, off) || column != last_column + 1 ||
        column >= columns || z.empty() || !quick_cell(z, batch, room)) {
      break;
    }
    if (scan != nullptr) {
      add_axis_step(x - last_x, x_step, x_unit_sum, x_units);
      x_min = std::min(x_min, x);
      x_max = std::max(x_max, x);
      last_x = x;
    }
    last_column = column;
    if (batched_points++ == 0) first_line = number;
    batched_bytes += z.size() + 1;
    // A batch of points all placed: write_batch() would only start the next.
    if (batched_points == batch_points || batched_bytes >= batch_bytes) {
      batched_points = 0;
      batched_bytes = 0;
    }
    room += cell_size;
    ++taken;
    position += length + 1;
    ++number;
  }
  if (taken == 0) return position;
  if (scan != nullptr) {
    layout.x_step = x_step;
    layout.x_unit_sum = x_unit_sum;
    layout.x_units = x_units;
    layout.x_min = x_min;
    layout.x_max = x_max;
    layout.points += static_cast<std::int64_t>(taken);
    scan->single_point_rows = false;
    scan->last_x = last_x;
    scan->last_line = number - 1;
  }
  pass.last_column = last_column;
  batch.batched_points = batched_points;
  batch.batched_bytes = batched_bytes;
  batch.first_line = first_line;
  cells.pending_cells += taken;
  cells.cells_written += static_cast<std::int64_t>(taken);
  cells.next_column += static_cast<std::int64_t>(taken);
  return position;
}

bool add_point(SecondPass& pass, std::string_view line, std::int64_t number) {
  if (number == pass.header_line) return true;
  XyzPoint point;
  if (!read_xyz_point(pass.name, line, number, pass.layout.syntax, pass.last_y, point,
                      pass.error)) {
    return false;
  }
  return point.blank || place_point(pass, point, number, AnyQuickCell{});
}

Georeference xyz_georeference(const RunSettings& settings, const XyzLayout& layout,
                              const XyzGrid& grid) {
  // The header places the centre of the upper-left cell: the smallest x and the largest y.
  Georeference place{layout.x_min, layout.y_max, grid.xdim, grid.ydim};
  if (settings.ulxmap) place.ulxmap = *settings.ulxmap;
  if (settings.ulymap) place.ulymap = *settings.ulymap;
  if (settings.xdim) place.xdim = *settings.xdim;
  if (settings.ydim) place.ydim = *settings.ydim;
  return place;
}

// The fault that stopped a layout scan, as the pass's.
bool layout_failed(SecondPass& pass, const XyzLayoutScan& scan) {
  return fail(pass.error, scan.error);
}

// Writes the cells of the lines in bytes [begin, end) of the input, all but the no-data cells
// after the last point, into the raster. With `layout_scan`, the lines are also scanned for
// the layout, as the first pass does, and the cells placed on the grid of a guessed one.
// `end_mark`: a 0x1A byte ended the input there. With `progress`, the bytes read are shown,
// and with `show_cells` the cells written.
template <class QuickCell>
ConversionError write_part_with(file_io::Handle input, std::int64_t begin, std::int64_t end,
                                SecondPass& pass, XyzLayoutScan* layout_scan, bool& end_mark,
                                Progress* progress, bool show_cells) {
  RangeReader read{input, begin, end};
  std::int64_t cells_shown = 0;
  TAVRIX_RETURN_IF_FAILED(read_lines(
      read, begin == 0, pass.name, end_mark, [&](std::string_view text, std::int64_t& next_line) {
        if (!for_each_xyz_line(
                text, next_line, pass.last_y,
                [&](std::int64_t number) -> const XyzSyntax* {
                  if (number == pass.header_line) return nullptr;
                  if (layout_scan != nullptr && !layout_scan->started) return nullptr;
                  return &pass.layout.syntax;
                },
                [&](const XyzPoint& point, std::int64_t number) {
                  if (layout_scan != nullptr && !add_xyz_point(*layout_scan, point, number)) {
                    return layout_failed(pass, *layout_scan);
                  }
                  return place_point(pass, point, number, QuickCell{});
                },
                [&](std::string_view line, std::int64_t number) {
                  if (layout_scan != nullptr && !add_xyz_line(*layout_scan, line, number)) {
                    return layout_failed(pass, *layout_scan);
                  }
                  return add_point(pass, line, number);
                },
                [&](const char* position, const char* stop, std::int64_t& number) {
                  return take_row_points(pass, layout_scan, position, stop, number, QuickCell{});
                })) {
          return pass.error;
        }
        if (progress != nullptr) {
          const std::int64_t cells = show_cells ? pass.cells.cells_written - cells_shown : 0;
          advance_progress(*progress, static_cast<std::size_t>(cells), text.size());
          cells_shown += cells;
        }
        return ConversionError{};
      }));
  TAVRIX_RETURN_IF_FAILED(write_batch(pass.batch, pass.cells, pass.raster_path));
  pass.cells.cells_written -= cells_shown;  // those left to show
  return {};
}

ConversionError write_part(file_io::Handle input, std::int64_t begin, std::int64_t end,
                           SecondPass& pass, XyzLayoutScan* layout_scan, bool& end_mark,
                           Progress* progress, bool show_cells) {
  const auto write = [&]<class QuickCell>(QuickCell) {
    return write_part_with<QuickCell>(input, begin, end, pass, layout_scan, end_mark, progress,
                                      show_cells);
  };
  const CellFormat& format = pass.batch.format;
  if (format.byte_order == ByteOrder::msb && format.type == CellType::int16) {
    return write(FixedQuickCell<CellType::int16, ByteOrder::msb>{});
  }
  if (format.byte_order == ByteOrder::msb && format.type == CellType::float32) {
    return write(FixedQuickCell<CellType::float32, ByteOrder::msb>{});
  }
  return write(AnyQuickCell{});
}

// Ends the cells of `pass` with no-data cells up to the first point of `next`, the part after
// it, or else to the raster's end, and shows the cells not shown yet.
ConversionError finish_part(SecondPass& pass, const SecondPass* next, Progress& progress) {
  const bool filled = next != nullptr && next->first_row >= 0
                          ? fill_placed_cells_to(pass.cells, next->first_row, next->first_column)
                          : finish_placed_cells(pass.cells);
  if (!filled) return fault(ErrorCode::cannot_write_output, pass.raster_path);
  advance_progress(progress, static_cast<std::size_t>(pass.cells.cells_written), 0);
  pass.cells.cells_written = 0;
  return {};
}

// The layout scans of the two halves of a one-pass conversion, and the grid's layout that they
// must find for the cells placed to stand.
struct LayoutCheck {
  XyzLayoutScan first;
  XyzLayoutScan second;
  const XyzLayout& guess;
};

// Writes the two halves at once; false where they cannot stand for the whole, which is then
// written once more by one thread, to find the first fault or to read up to a 0x1A byte. With
// `check`, false too where the halves do not find the layout guessed.
bool write_by_halves(file_io::Handle input, std::int64_t size, std::int64_t middle,
                     SecondPass& first, SecondPass& second, LayoutCheck* check,
                     Progress& progress) {
  ConversionError first_error;
  ConversionError second_error;
  bool first_end_mark = false;
  bool second_end_mark = false;
  run_beside(
      [&] {
        first_error = write_part(input, 0, middle, first, check ? &check->first : nullptr,
                                 first_end_mark, &progress, false);
      },
      [&] {
        second_error = write_part(input, middle, size, second, check ? &check->second : nullptr,
                                  second_end_mark, nullptr, false);
      });
  if (first_error.code != ErrorCode::success || second_error.code != ErrorCode::success ||
      first_end_mark) {
    return false;
  }
  if (check != nullptr) {
    XyzLayout found;
    if (!join_xyz_layouts(check->first, check->second, found) || found.points == 0 ||
        !same_xyz_grid_layout(found, check->guess)) {
      return false;
    }
  }
  // The second half must go on after the first, in the order of the raster's rows.
  if (first.last_row >= 0 && second.first_row >= 0) {
    const bool row_after = first.layout.south_up ? second.first_row < first.last_row
                                                 : second.first_row > first.last_row;
    if (!row_after &&
        !(second.first_row == first.last_row && second.first_column > first.last_column)) {
      return false;
    }
  }
  advance_progress(progress, 0, static_cast<std::size_t>(size - middle));
  return finish_part(first, &second, progress).code == ErrorCode::success &&
         (second.first_row < 0 ||
          finish_part(second, nullptr, progress).code == ErrorCode::success);
}

// Makes the raster exactly as large as its grid: the one-pass conversion of a guess that the
// conversion from scratch then replaced may have placed cells past the end of the grid found,
// as where a 0x1A byte ended the input before the points that the guess took from the file's
// last part. The conversion from scratch writes every cell of its grid.
ConversionError cut_raster_to_grid(const TemporaryOutput& raster, const XyzGrid& grid,
                                   const RasterPlan& plan) {
  const std::int64_t size = grid.columns * grid.rows * cell_bytes(plan.cell_type);
  if (!file_io::set_file_size(raster.handle, size)) {
    return fault(ErrorCode::cannot_write_output, raster.final_path);
  }
  return {};
}

// Converts the points of an input whose order the layout pass found to be other than rows.
ConversionError convert_any_order(const RunSettings& settings, InputSource& source,
                                  RasterPlan& plan, TemporaryOutput& raster, Progress& progress,
                                  ScanState& scan, const XyzSyntax& syntax) {
  restart_progress(progress);
  XyzLayout layout;
  XyzGrid grid;
  TAVRIX_RETURN_IF_FAILED(
      convert_points_in_any_order(AnyOrderConversion{.input = source.handle,
                                                     .size = source.size,
                                                     .name = source.name,
                                                     .syntax = syntax,
                                                     .settings = settings,
                                                     .type = plan.cell_type,
                                                     .format = plan.cell_format,
                                                     .kernel = plan.scan_kernel,
                                                     .raster = raster.handle,
                                                     .raster_path = raster.final_path},
                                  progress, layout, grid));
  plan.georeference = xyz_georeference(settings, layout, grid);
  scan.columns = grid.columns;
  scan.rows = grid.rows;
  return {};
}

}  // namespace

ConversionError convert_xyz(const RunSettings& settings, InputSource& source, RasterPlan& plan,
                            TemporaryOutput& raster, Progress& progress, ScanState& scan) {
  // The run spools a stream first (see reads_xyz()): the grid is read twice.
  const file_io::Handle input = source.handle;
  const std::int64_t size = source.size;
  if (size < 0) return fault(ErrorCode::cannot_read_input, source.name);
  progress.input_size = 2 * size;

  const auto new_pass = [&](const XyzLayout& layout, const XyzGrid& grid, std::int64_t header_line,
                            bool first_part) {
    auto pass = std::make_unique<SecondPass>(SecondPass{
        .name = source.name,
        .layout = layout,
        .grid = grid,
        .raster_path = raster.final_path,
        .per_xdim = 1 / grid.xdim,
        .per_ydim = 1 / grid.ydim,
        .header_line = header_line,
        .batch =
            Batch{.name = &source.name,
                  .format = plan.cell_format,
                  .kernel = plan.scan_kernel,
                  .quick = quick_z_cells_read(plan.cell_format) && !layout.syntax.decimal_comma,
                  .traits = &traits_of(plan.cell_format.type)},
        .cells = {}});
    PlacedCells& cells = pass->cells;
    cells.handle = raster.handle;
    cells.columns = grid.columns;
    cells.rows = grid.rows;
    cells.cell_size = cell_bytes(plan.cell_type);
    cells.nodata_cell = plan.cell_format.nodata_cell.data();
    cells.south_up = layout.south_up;
    cells.fill_before_first = first_part;
    start_placed_cells(cells);
    pass->batch.z_text.reserve(2 * batch_bytes);
    pass->batch.points.reserve(batch_points);
    return pass;
  };
  const auto take_grid = [&](const XyzLayout& layout, const XyzGrid& grid) {
    plan.georeference = xyz_georeference(settings, layout, grid);
    scan.columns = grid.columns;
    scan.rows = grid.rows;
  };
  const std::optional<std::int64_t> middle = middle_line_start(input, size);

  // A large grid laid out as its first and last lines tell is converted in one pass, which finds
  // its layout while it places the cells. Where the guess fails, the passes below write every
  // cell of the grid they find once more, and the raster is cut to that grid: a 0x1A byte in
  // the first half ends the input before the points the guess took from the file's end (see
  // guess_xyz_layout()), whose cells may lie past the real grid's.
  if (const std::optional<XyzLayout> guess =
          middle ? guess_xyz_layout(input, size, settings, source.name) : std::nullopt) {
    XyzGrid grid;
    if (xyz_grid_of(*guess, source.name, plan.cell_type, settings.xdim, settings.ydim, grid).code ==
        ErrorCode::success) {
      progress.input_size = size;
      LayoutCheck check{.first = {}, .second = {}, .guess = *guess};
      check.first.name = check.second.name = source.name;
      check.first.chosen_columns = settings.xyz_columns;
      check.second.layout.syntax = guess->syntax;
      check.second.started = true;
      const auto first = new_pass(*guess, grid, guess->syntax.header_line, true);
      const auto second = new_pass(*guess, grid, 0, false);
      if (write_by_halves(input, size, *middle, *first, *second, &check, progress)) {
        take_grid(*guess, grid);
        return cut_raster_to_grid(raster, grid, plan);
      }
      restart_progress(progress);
      progress.input_size = 2 * size;
    }
  }

  XyzLayout layout;
  bool out_of_order = false;
  if (ConversionError error =
          find_xyz_layout(input, size, settings, source.name, progress, layout, out_of_order);
      error.code != ErrorCode::success) {
    if (!out_of_order) return error;
    return convert_any_order(settings, source, plan, raster, progress, scan, layout.syntax);
  }
  XyzGrid grid;
  TAVRIX_RETURN_IF_FAILED(
      xyz_grid_of(layout, source.name, plan.cell_type, settings.xdim, settings.ydim, grid));
  take_grid(layout, grid);
  if (middle) {
    const auto first = new_pass(layout, grid, layout.syntax.header_line, true);
    const auto second = new_pass(layout, grid, 0, false);
    if (write_by_halves(input, size, *middle, *first, *second, nullptr, progress)) {
      return cut_raster_to_grid(raster, grid, plan);
    }
  }
  const auto pass = new_pass(layout, grid, layout.syntax.header_line, true);
  bool end_mark = false;
  TAVRIX_RETURN_IF_FAILED(write_part(input, 0, size, *pass, nullptr, end_mark, &progress, true));
  TAVRIX_RETURN_IF_FAILED(finish_part(*pass, nullptr, progress));
  return cut_raster_to_grid(raster, grid, plan);
}

#undef TAVRIX_COLD

}  // namespace tavrix
