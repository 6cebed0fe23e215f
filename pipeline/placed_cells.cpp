/*
 * Writes a raster's cells to the file at their own offsets (row times columns plus column, in
 * cells), gathering runs of adjacent cells in `pending` and writing a run out when it breaks or
 * fills. place_cell() and the fill functions move a cursor (row, next_column) through the rows in
 * the file's direction, writing no-data cells over every place they pass. start_placed_cells()
 * must run first: it allocates `pending` and sets the cursor.
 */
#include "pipeline/placed_cells.h"

#include <cstring>

namespace tavrix {
namespace {

// Writes the run at byte pending_start * cell_size; pending_start then points just past it, so a
// run that goes on stays adjacent.
bool write_pending(PlacedCells& cells) {
  if (cells.pending_cells == 0) return true;
  const std::size_t bytes = cells.pending_cells * static_cast<std::size_t>(cells.cell_size);
  if (!file_io::write_all_at(cells.handle, cells.pending_start * cells.cell_size,
                             cells.pending.get(), bytes)) {
    return false;
  }
  cells.pending_start += static_cast<std::int64_t>(cells.pending_cells);
  cells.pending_cells = 0;
  return true;
}

// Appends `count` copies of `cell` at cell `index` of the file.
bool append(PlacedCells& cells, std::int64_t index, const unsigned char* cell, std::int64_t count) {
  if (count <= 0) return true;
  // A run holds only adjacent cells. A cell anywhere else writes the run out first, so that the
  // run lands at its own offset. That happens after a gap, or when a south-up raster moves to a
  // row that lies before the run.
  if (cells.pending_cells > 0 &&
      cells.pending_start + static_cast<std::int64_t>(cells.pending_cells) != index) {
    if (!write_pending(cells)) return false;
  }
  if (cells.pending_cells == 0) cells.pending_start = index;
  const auto size = static_cast<std::size_t>(cells.cell_size);
  cells.cells_written += count;
  for (; count > 0; --count) {
    std::memcpy(cells.pending.get() + cells.pending_cells * size, cell, size);
    // A full buffer is written out in the middle of a run, and the rest of the run follows on.
    if (++cells.pending_cells == placed_cells_pending_capacity && !write_pending(cells))
      return false;
  }
  return true;
}

bool fill_row_to(PlacedCells& cells, std::int64_t column) {
  // A `column` not past next_column gives a count of 0 or less, and nothing is written.
  const bool filled = append(cells, cells.row * cells.columns + cells.next_column,
                             cells.nodata_cell, column - cells.next_column);
  cells.next_column = column;
  return filled;
}

// Ends the current row and fills the rows passed over up to `row`, which is then the current.
bool move_to_row(PlacedCells& cells, std::int64_t row) {
  // For example, top-down from row -1 to row 2: row -1 lies outside the raster and is not ended,
  // rows 0 and 1 are filled whole, and the loop stops at 2.
  const std::int64_t step = cells.south_up ? -1 : 1;
  if (cells.row >= 0 && cells.row < cells.rows && !fill_row_to(cells, cells.columns)) return false;
  for (cells.row += step; cells.row != row; cells.row += step) {
    cells.next_column = 0;
    if (!fill_row_to(cells, cells.columns)) return false;
  }
  cells.next_column = 0;
  return true;
}

}  // namespace

void start_placed_cells(PlacedCells& cells) {
  // One row before the first in the file's direction, so that move_to_row() fills each row before
  // the first one placed.
  cells.row = cells.south_up ? cells.rows : -1;
  cells.next_column = 0;
  cells.pending = std::make_unique_for_overwrite<unsigned char[]>(
      placed_cells_pending_capacity * static_cast<std::size_t>(cells.cell_size));
  cells.pending_cells = 0;
  cells.cells_written = 0;
}

bool place_cell(PlacedCells& cells, std::int64_t row, std::int64_t column,
                const unsigned char* cell) {
  if (!cells.fill_before_first) {
    // The part of the raster before this cell is another's.
    cells.fill_before_first = true;
    cells.row = row;
    cells.next_column = column;
  }
  if (row != cells.row && !move_to_row(cells, row)) return false;
  if (!fill_row_to(cells, column)) return false;
  if (!append(cells, row * cells.columns + column, cell, 1)) return false;
  cells.next_column = column + 1;
  return true;
}

bool fill_placed_cells_to(PlacedCells& cells, std::int64_t row, std::int64_t column) {
  if (row != cells.row && !move_to_row(cells, row)) return false;
  return fill_row_to(cells, column) && write_pending(cells);
}

bool finish_placed_cells(PlacedCells& cells) {
  // The row past the last one in the file's direction makes move_to_row() fill every row that is
  // left.
  return move_to_row(cells, cells.south_up ? -1 : cells.rows) && write_pending(cells);
}

}  // namespace tavrix
