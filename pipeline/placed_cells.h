// Cells written at their place in a raster file, row by row in either direction, the cells of a
// row from west to east, with no-data cells wherever none was given: the raster of an input
// whose points may come south-up, with gaps, in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/file_io.h"

namespace tavrix {

// Cells are written in runs of up to this many: a row's worth or less at a time, however wide
// the raster.
constexpr std::size_t placed_cells_pending_capacity = 64 * 1024;

struct PlacedCells {
  file_io::Handle handle = file_io::no_handle;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  int cell_size = 2;  // bytes
  const unsigned char* nodata_cell = nullptr;
  bool south_up = false;  // rows come from the last (southmost) to the first
  // The no-data cells before the first cell placed are written too; false for a part of the
  // raster that starts at its first cell.
  bool fill_before_first = true;

  // Where the writing stands: the row being filled (-1, or `rows` south-up, before the first),
  // and its next column.
  std::int64_t row = -1;
  std::int64_t next_column = 0;
  // Cells waiting to be written, from cell `pending_start` of the file on.
  std::unique_ptr<unsigned char[]> pending;
  std::int64_t pending_start = 0;
  std::size_t pending_cells = 0;
  std::int64_t cells_written = 0;  // given and no-data cells, for the progress
};

// Readies `cells`, whose fields above `pending` are set, for its first cell.
void start_placed_cells(PlacedCells& cells);

// Writes the cell at (`row`, `column`): rows in the file's direction, columns increasing
// within a row. Cells passed over are no-data cells. False where writing fails.
bool place_cell(PlacedCells& cells, std::int64_t row, std::int64_t column,
                const unsigned char* cell);

// Where the cell right after the last one placed, in the same row, goes while the cells pending
// have room (most cells of a grid without gaps), for take_next_cell() to take once it is
// written there; null where place_cell() must place it.
inline unsigned char* next_cell_room(PlacedCells& cells, std::int64_t row, std::int64_t column) {
  if (row != cells.row || column != cells.next_column || !cells.fill_before_first ||
      cells.pending_cells == 0 || cells.pending_cells + 1 >= placed_cells_pending_capacity ||
      cells.pending_start + static_cast<std::int64_t>(cells.pending_cells) !=
          row * cells.columns + column) {
    return nullptr;
  }
  return cells.pending.get() + cells.pending_cells * static_cast<std::size_t>(cells.cell_size);
}

inline void take_next_cell(PlacedCells& cells) {
  ++cells.pending_cells;
  ++cells.cells_written;
  ++cells.next_column;
}

// place_cell() for a cell that next_cell_room() has room for; false, placing nothing, for any
// other.
inline bool place_next_cell(PlacedCells& cells, std::int64_t row, std::int64_t column,
                            const unsigned char* cell) {
  unsigned char* const room = next_cell_room(cells, row, column);
  if (room == nullptr) return false;
  std::memcpy(room, cell, static_cast<std::size_t>(cells.cell_size));
  take_next_cell(cells);
  return true;
}

// Writes no-data cells from after the last cell placed up to (`row`, `column`), not included,
// and the cells still pending.
bool fill_placed_cells_to(PlacedCells& cells, std::int64_t row, std::int64_t column);

// Writes no-data cells everywhere after the last cell placed, and the cells still pending.
bool finish_placed_cells(PlacedCells& cells);

}  // namespace tavrix
