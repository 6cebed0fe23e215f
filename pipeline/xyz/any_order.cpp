#include "pipeline/xyz/any_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "core/printable.h"
#include "pipeline/worker_thread.h"
#include "pipeline/xyz/batch.h"
#include "pipeline/xyz/layout_pass.h"
#include "pipeline/xyz/point_reading.h"
#include "pipeline/xyz/points_seen.h"
#include "pipeline/xyz/quick_cells.h"

namespace tavrix {

ConversionError find_any_order_grid(file_io::Handle input, std::int64_t size,
                                    const XyzSyntax& syntax, const RunSettings& settings,
                                    CellType type, const std::string& name, Progress& progress,
                                    XyzLayout& layout, XyzGrid& grid) {
  PointsSeen seen;
  start_points_seen(seen);
  ConversionError error;
  TAVRIX_RETURN_IF_FAILED(for_each_point(
      input, size, syntax, name, &progress, error, [&](const XyzPoint& point, std::int64_t) {
        return see_point(seen, point) || fail(error, no_grid_fault(name, too_many_distinct()));
      }));
  return grid_of_points_seen(seen, syntax, settings, type, name, true, layout, grid);
}

namespace {

// A point whose z the cell scanner is to read: where its cell goes in the band, and where its z
// stands in the input.
struct WaitingZ {
  std::size_t cell;
  std::int64_t line;
  std::int64_t z_column;
};

// The cells per unit of x and of y.
struct PerCell {
  double x;
  double y;
};

// The cells of a band, on large pages where the system has them: the points of a grid by
// columns fall a row apart, each on a page of its own, and small pages would cost a miss of
// the address cache for most of them.
struct LargePageDelete {
  void operator()(unsigned char* bytes) const {
    ::operator delete[](bytes, std::align_val_t{file_io::large_page_size});
  }
};
using BandCells = std::unique_ptr<unsigned char[], LargePageDelete>;

BandCells make_band_cells(std::size_t bytes) {
  const std::size_t pages = (bytes + file_io::large_page_size - 1) / file_io::large_page_size;
  const std::size_t size = std::max<std::size_t>(pages, 1) * file_io::large_page_size;
  BandCells cells(static_cast<unsigned char*>(
      ::operator new[](size, std::align_val_t{file_io::large_page_size})));
  file_io::advise_large_pages(cells.get(), size);
  return cells;
}

// The band of rows being filled, and how its cells are made.
struct Band {
  PerCell per_cell{};
  const CellTypeTraits* traits = nullptr;
  bool quick = false;  // quick_padded_z_cell() reads z values for these cells
  std::int64_t most_rows = 0;
  std::size_t row_bytes = 0;
  std::int64_t first_row = 0;
  std::int64_t rows = 0;
  BandCells cells;
  unsigned char* shared_cells = nullptr;  // the cells of another band, which this one fills too
  std::vector<std::uint64_t> given;       // a bit for each cell that a point gave
  std::string z_text;                     // for the scanner, a z a line
  std::vector<WaitingZ> waiting;
  std::vector<unsigned char> scanned;
};

unsigned char* band_cells(Band& band) {
  return band.shared_cells != nullptr ? band.shared_cells : band.cells.get();
}

// Reads the z values waiting with the cell scanner, so that they follow the grammar, ranges and
// messages of every other input, and puts their cells in the band.
ConversionError write_waiting(const BandPlacement& placement, Band& band) {
  if (band.waiting.empty()) return {};
  const auto size = static_cast<std::size_t>(cell_bytes(placement.format.type));
  const std::size_t room = max_cells_for(placement.format, band.z_text.size()) * size;
  if (band.scanned.size() < room) band.scanned.resize(room);
  ScanState state = scan_state_at_line_start(placement.format, 1, placement.kernel);
  const std::size_t count =
      scan_cells(state, reinterpret_cast<const unsigned char*>(band.z_text.data()),
                 band.z_text.size(), band.scanned.data());
  if (state.error.code != ErrorCode::success) {
    ConversionError error = state.error;
    const WaitingZ& point = band.waiting[static_cast<std::size_t>(error.line - 1)];
    error.path = placement.name;
    error.line = point.line;
    error.column += point.z_column - 1;
    return error;
  }
  if (count != band.waiting.size()) {
    return grid_fault(placement.name, band.waiting.front().line,
                      "the z values of this line and the next ones did not read as one each");
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(band_cells(band) + band.waiting[i].cell * size, band.scanned.data() + i * size,
                size);
  }
  band.z_text.clear();
  band.waiting.clear();
  return {};
}

// The row and column of a point's cell; a fault where it lies off the lattice or outside it.
bool cell_of(const BandPlacement& placement, PerCell per_cell, const XyzPoint& point,
             std::int64_t number, std::int64_t& row, std::int64_t& column, ConversionError& error) {
  const XyzLayout& layout = placement.layout;
  const XyzGrid& grid = placement.grid;
  double off = 0;
  if (!xyz_lattice_index(point.x - layout.x_min, per_cell.x, column, off)) {
    return fail(error,
                xyz_off_lattice_fault(placement.name, point.fields, number, 0, grid.xdim, off));
  }
  if (!xyz_lattice_index(layout.y_max - point.y, per_cell.y, row, off)) {
    return fail(error,
                xyz_off_lattice_fault(placement.name, point.fields, number, 1, grid.ydim, off));
  }
  // Only an input that changed since the first pass holds a point beyond the grid.
  if (column >= grid.columns || row >= grid.rows) {
    return fail(error, xyz_fault(placement.name, number, point.fields.column[0],
                                 "x " + quoted(point.fields.text[0]) + " and y " +
                                     quoted(point.fields.text[1]) +
                                     " lie outside the grid: the input changed while it was read"));
  }
  return true;
}

// The fault of a point on the cell of an earlier one, which names the earlier line: found by
// reading the input once more up to it.
ConversionError repeated_cell_fault(const BandPlacement& placement, PerCell per_cell,
                                    const XyzPoint& repeat, std::int64_t repeat_line,
                                    std::int64_t row, std::int64_t column) {
  std::int64_t earlier = 0;
  ConversionError error;
  (void)for_each_point(
      placement.input, placement.size, placement.layout.syntax, placement.name, nullptr, error,
      [&](const XyzPoint& point, std::int64_t number) {
        std::int64_t point_row = 0;
        std::int64_t point_column = 0;
        ConversionError ignored;
        if (cell_of(placement, per_cell, point, number, point_row, point_column, ignored) &&
            point_row == row && point_column == column) {
          earlier = number;
          // Any fault stops the reading; this one is dropped.
          return fail(error, fault(ErrorCode::no_values, placement.name));
        }
        return true;
      });
  const XyzFields& fields = repeat.fields;
  return xyz_fault(placement.name, repeat_line, fields.column[0],
                   "a repeated cell: x " + quoted(fields.text[0]) + " and y " +
                       quoted(fields.text[1]) +
                       (earlier > 0 && earlier < repeat_line
                            ? " fall on the cell of line " + std::to_string(earlier)
                            : " fall on the cell of an earlier line"));
}

// Puts the cell of a point that falls in the band there. With `name_earlier`, the fault of a
// repeated cell names the line of the first point on it.
bool place_in_band(const BandPlacement& placement, Band& band, const XyzPoint& point,
                   std::int64_t number, bool name_earlier, ConversionError& error) {
  const PerCell per_cell = band.per_cell;
  const CellTypeTraits& traits = *band.traits;
  std::int64_t row = 0;
  std::int64_t column = 0;
  if (!cell_of(placement, per_cell, point, number, row, column, error)) return false;
  if (row < band.first_row || row >= band.first_row + band.rows) return true;
  const auto cell =
      static_cast<std::size_t>((row - band.first_row) * placement.grid.columns + column);
  std::uint64_t& given = band.given[cell / 64];
  const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
  if ((given & bit) != 0) {
    if (!name_earlier) return fail(error, grid_fault(placement.name, number, "a repeated cell"));
    return fail(error, repeated_cell_fault(placement, per_cell, point, number, row, column));
  }
  given |= bit;
  const std::string_view z = point.fields.text[2];
  // An empty z (between two commas) would make an empty line, which the scanner skips.
  if (z.empty()) {
    ConversionError empty = fault(ErrorCode::empty_value, placement.name);
    empty.line = number;
    empty.column = point.fields.column[2];
    return fail(error, std::move(empty));
  }
  const auto size = static_cast<std::size_t>(traits.bytes);
  if (band.quick &&
      quick_padded_z_cell(z, traits, placement.format.byte_order, band_cells(band) + cell * size)) {
    return true;
  }
  const std::size_t z_start = band.z_text.size();
  band.z_text += z;
  if (placement.layout.syntax.decimal_comma) {
    std::replace(band.z_text.begin() + static_cast<std::ptrdiff_t>(z_start), band.z_text.end(), ',',
                 '.');
  }
  band.z_text += '\n';
  band.waiting.push_back(WaitingZ{cell, number, point.fields.column[2]});
  if (band.waiting.size() < batch_points && band.z_text.size() < batch_bytes) return true;
  error = write_waiting(placement, band);
  return error.code == ErrorCode::success;
}

// Fills `bytes` bytes with no-data cells, doubling the run filled at each copy.
void fill_with_nodata(unsigned char* cells, std::size_t bytes, const unsigned char* nodata,
                      std::size_t size) {
  if (bytes < size) return;
  std::memcpy(cells, nodata, size);
  for (std::size_t filled = size; filled < bytes;) {
    const std::size_t copied = std::min(filled, bytes - filled);
    std::memcpy(cells + filled, cells, copied);
    filled += copied;
  }
}

// Readies `band` for the grid of `placement`, for bands of at most placement.band_bytes.
void start_bands(const BandPlacement& placement, Band& band) {
  const XyzGrid& grid = placement.grid;
  band.per_cell = PerCell{1 / grid.xdim, 1 / grid.ydim};
  band.traits = &traits_of(placement.format.type);
  band.quick = quick_z_cells_read(placement.format) && !placement.layout.syntax.decimal_comma;
  band.row_bytes =
      static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(band.traits->bytes);
  band.most_rows = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(placement.band_bytes / band.row_bytes), 1, grid.rows);
  band.cells = make_band_cells(static_cast<std::size_t>(band.most_rows) * band.row_bytes);
  band.z_text.reserve(2 * batch_bytes);
  band.waiting.reserve(batch_points);
}

// The count of bands of the grid.
std::int64_t band_count(const BandPlacement& placement, const Band& band) {
  return (placement.grid.rows + band.most_rows - 1) / band.most_rows;
}

// Readies `band` for the rows from `first_row` on: every cell no-data.
void clear_band(const BandPlacement& placement, Band& band, std::int64_t first_row) {
  band.first_row = first_row;
  band.rows = std::min(band.most_rows, placement.grid.rows - first_row);
  const std::size_t bytes = static_cast<std::size_t>(band.rows) * band.row_bytes;
  fill_with_nodata(band.cells.get(), bytes, placement.format.nodata_cell.data(),
                   static_cast<std::size_t>(band.traits->bytes));
  band.given.assign((bytes / static_cast<std::size_t>(band.traits->bytes) + 63) / 64, 0);
}

// Writes the band at its place in the raster, once the z values waiting are read.
ConversionError write_band(const BandPlacement& placement, Band& band, Progress& progress) {
  TAVRIX_RETURN_IF_FAILED(write_waiting(placement, band));
  const std::size_t bytes = static_cast<std::size_t>(band.rows) * band.row_bytes;
  if (!file_io::write_all_at(placement.raster,
                             band.first_row * static_cast<std::int64_t>(band.row_bytes),
                             band.cells.get(), bytes)) {
    return fault(ErrorCode::cannot_write_output, placement.raster_path);
  }
  advance_progress(progress, static_cast<std::size_t>(band.rows * placement.grid.columns), 0);
  return {};
}

// Places and writes the bands from the one at `first_row` on, each in a pass over the input,
// and makes the raster as long as its grid.
ConversionError place_bands_from(const BandPlacement& placement, Band& band, std::int64_t first_row,
                                 Progress& progress) {
  for (std::int64_t row = first_row; row < placement.grid.rows; row += band.most_rows) {
    clear_band(placement, band, row);
    ConversionError error;
    TAVRIX_RETURN_IF_FAILED(
        for_each_point(placement.input, placement.size, placement.layout.syntax, placement.name,
                       &progress, error, [&](const XyzPoint& point, std::int64_t number) {
                         return place_in_band(placement, band, point, number, true, error);
                       }));
    TAVRIX_RETURN_IF_FAILED(write_band(placement, band, progress));
  }
  if (!file_io::set_file_size(placement.raster,
                              placement.grid.rows * static_cast<std::int64_t>(band.row_bytes))) {
    return fault(ErrorCode::cannot_write_output, placement.raster_path);
  }
  return {};
}

// Bytes read at each end of the input for a guess at its grid.
constexpr std::size_t guess_end_bytes = 1024 * 1024;

// Takes the whole lines of `text` (those from `first_line` on numbered from it) into `seen`;
// false on a fault.
bool see_lines(std::string_view text, std::int64_t first_line, const AnyOrderConversion& job,
               PointsSeen& seen) {
  LastY last_y{};
  ConversionError error;
  return for_each_line(text, first_line, [&](std::string_view line, std::int64_t number) {
    if (number == job.syntax.header_line) return true;
    XyzPoint point;
    if (!read_xyz_point(job.name, line, number, job.syntax, last_y, point, error)) return false;
    return point.blank || see_point(seen, point);
  });
}

// A guess at the grid from the points at the input's two ends, where they lie on one: most
// grids by columns or by rows in another order show every row and column there, and the pass
// that checks the guess places the cells of the first band at once.
bool guess_any_order_grid(const AnyOrderConversion& job, XyzLayout& layout, XyzGrid& grid) {
  if (job.size < static_cast<std::int64_t>(4 * guess_end_bytes)) return false;
  PointsSeen seen;
  start_points_seen(seen);
  std::string bytes(guess_end_bytes, '\0');
  auto* const data = reinterpret_cast<unsigned char*>(bytes.data());
  for (const bool head : {true, false}) {
    const std::int64_t offset = head ? 0 : job.size - static_cast<std::int64_t>(guess_end_bytes);
    if (file_io::read_at(job.input, offset, data, guess_end_bytes) !=
        static_cast<std::int64_t>(guess_end_bytes)) {
      return false;
    }
    std::string_view text(bytes);
    if (text.find('\x1A') != std::string_view::npos) return false;
    end_lone_lines(bytes.data(), bytes.size(), false);
    if (head && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!head) text.remove_prefix(std::min(text.size(), text.find('\n') + 1));
    text = text.substr(0, text.rfind('\n') + 1);
    // The lines of the tail are numbered past any header line.
    if (!see_lines(text, head ? 1 : job.syntax.header_line + 1, job, seen)) return false;
  }
  if (grid_of_points_seen(seen, job.syntax, job.settings, job.type, job.name, false, layout, grid)
          .code != ErrorCode::success) {
    return false;
  }
  // The points the whole input holds, at the ends' density: too few for the grid, no guess.
  const double points = static_cast<double>(seen.points) * static_cast<double>(job.size) /
                        static_cast<double>(2 * guess_end_bytes);
  return static_cast<double>(grid.columns) * static_cast<double>(grid.rows) * least_filled_share <=
         points;
}

// One part of the pass that places the first band on a guessed grid.
struct GuessedPart {
  PointsSeen seen;
  Band band;
  bool placed = true;
  bool end_mark = false;
  ConversionError error;
};

// The pass that finds the grid and places the first band of the grid guessed, in two parts at
// once where the input is large; the parts' points seen and cells placed end up in `first`.
struct GuessedPass {
  GuessedPart first;
  GuessedPart second;
  bool placed = false;  // every point of the band placed, none repeated
};

ConversionError place_guessed_part(const AnyOrderConversion& job, const BandPlacement& guessed,
                                   std::int64_t begin, std::int64_t end, GuessedPart& part,
                                   Progress* progress) {
  start_points_seen(part.seen);
  return for_each_point_in(
      job.input, begin, end, job.syntax, job.name, progress, part.end_mark, part.error,
      [&](const XyzPoint& point, std::int64_t number) {
        if (!see_point(part.seen, point)) {
          return fail(part.error, no_grid_fault(job.name, too_many_distinct()));
        }
        ConversionError ignored;
        part.placed =
            part.placed && place_in_band(guessed, part.band, point, number, false, ignored);
        return true;
      });
}

// Joins the second part's points seen and cells into the first's; false where a cell of one
// is a cell of the other too.
bool join_guessed_parts(const BandPlacement& guessed, GuessedPart& first, GuessedPart& second) {
  for (DistinctValues* values : {&second.seen.xs, &second.seen.ys}) merge_pending(*values);
  for (const bool x : {true, false}) {
    DistinctValues& into = x ? first.seen.xs : first.seen.ys;
    const DistinctValues& from = x ? second.seen.xs : second.seen.ys;
    into.pending.insert(into.pending.end(), from.values.begin(), from.values.end());
    merge_pending(into);
  }
  first.seen.points += second.seen.points;
  for (std::size_t word = 0; word < first.band.given.size(); ++word) {
    if ((first.band.given[word] & second.band.given[word]) != 0) return false;
    first.band.given[word] |= second.band.given[word];
  }
  return write_waiting(guessed, second.band).code == ErrorCode::success;
}

// Runs the pass; false where it must be done again from scratch to find its faults in order,
// or to stop at a 0x1A byte in the first part.
bool place_guessed_band(const AnyOrderConversion& job, const BandPlacement& guessed,
                        GuessedPass& pass, Progress& progress) {
  GuessedPart& first = pass.first;
  GuessedPart& second = pass.second;
  const std::optional<std::int64_t> middle = middle_line_start(job.input, job.size);
  if (!middle) {
    first.error = place_guessed_part(job, guessed, 0, job.size, first, &progress);
    pass.placed = first.placed;
    return first.error.code == ErrorCode::success;
  }
  Band& band = second.band;
  const Band& model = first.band;
  band.per_cell = model.per_cell;
  band.traits = model.traits;
  band.quick = model.quick;
  band.most_rows = model.most_rows;
  band.row_bytes = model.row_bytes;
  band.first_row = model.first_row;
  band.rows = model.rows;
  band.shared_cells = first.band.cells.get();
  band.given.assign(model.given.size(), 0);
  band.z_text.reserve(2 * batch_bytes);
  band.waiting.reserve(batch_points);
  ConversionError first_error;
  ConversionError second_error;
  run_beside(
      [&] { first_error = place_guessed_part(job, guessed, 0, *middle, first, &progress); },
      [&] { second_error = place_guessed_part(job, guessed, *middle, job.size, second, nullptr); });
  advance_progress(progress, 0, static_cast<std::size_t>(job.size - *middle));
  if (first_error.code != ErrorCode::success || second_error.code != ErrorCode::success ||
      first.end_mark) {
    return false;
  }
  pass.placed = first.placed && second.placed;
  const bool joined = join_guessed_parts(guessed, first, second);
  pass.placed = pass.placed && joined;
  return true;
}

bool same_grid(const XyzLayout& a_layout, const XyzGrid& a, const XyzLayout& b_layout,
               const XyzGrid& b) {
  return a.columns == b.columns && a.rows == b.rows && a.xdim == b.xdim && a.ydim == b.ydim &&
         a_layout.x_min == b_layout.x_min && a_layout.y_max == b_layout.y_max;
}

}  // namespace

ConversionError place_points_by_bands(const BandPlacement& placement, Progress& progress) {
  Band band;
  start_bands(placement, band);
  progress.input_size += (band_count(placement, band) - 1) * placement.size;
  return place_bands_from(placement, band, 0, progress);
}

ConversionError convert_points_in_any_order(const AnyOrderConversion& job, Progress& progress,
                                            XyzLayout& layout, XyzGrid& grid) {
  const auto placement_on = [&](const XyzLayout& grid_layout, const XyzGrid& points_grid) {
    return BandPlacement{.input = job.input,
                         .size = job.size,
                         .name = job.name,
                         .layout = grid_layout,
                         .grid = points_grid,
                         .format = job.format,
                         .kernel = job.kernel,
                         .raster = job.raster,
                         .raster_path = job.raster_path,
                         .band_bytes = job.band_bytes};
  };
  progress.input_size = 2 * job.size;
  XyzLayout guessed_layout;
  XyzGrid guessed_grid;
  if (guess_any_order_grid(job, guessed_layout, guessed_grid)) {
    // One pass finds the grid and places the first band on the grid guessed; any fault there
    // leaves the placing to the passes on the grid found, which meet the faults in order.
    const BandPlacement guessed = placement_on(guessed_layout, guessed_grid);
    GuessedPass pass;
    start_bands(guessed, pass.first.band);
    clear_band(guessed, pass.first.band, 0);
    progress.input_size = band_count(guessed, pass.first.band) * job.size;
    if (!place_guessed_band(job, guessed, pass, progress)) {
      restart_progress(progress);
      progress.input_size = 2 * job.size;
      TAVRIX_RETURN_IF_FAILED(find_any_order_grid(job.input, job.size, job.syntax, job.settings,
                                                  job.type, job.name, progress, layout, grid));
      return place_points_by_bands(placement_on(layout, grid), progress);
    }
    Band& band = pass.first.band;
    PointsSeen& seen = pass.first.seen;
    const bool placed = pass.placed;
    TAVRIX_RETURN_IF_FAILED(grid_of_points_seen(seen, job.syntax, job.settings, job.type, job.name,
                                                true, layout, grid));
    if (placed && same_grid(layout, grid, guessed_layout, guessed_grid) &&
        write_band(guessed, band, progress).code == ErrorCode::success) {
      return place_bands_from(guessed, band, band.most_rows, progress);
    }
    restart_progress(progress);
    progress.input_size = job.size;
  } else {
    TAVRIX_RETURN_IF_FAILED(find_any_order_grid(job.input, job.size, job.syntax, job.settings,
                                                job.type, job.name, progress, layout, grid));
  }
  return place_points_by_bands(placement_on(layout, grid), progress);
}

}  // namespace tavrix
