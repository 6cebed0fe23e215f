/*
 * Turns a batch of points into raster cells: the z text of the points not yet ready is scanned in
 * one run, then each point's cell, ready or scanned, is placed in batch order.
 */
#include "pipeline/xyz/batch.h"

#include <algorithm>

namespace tavrix {

ConversionError write_batch(Batch& batch, PlacedCells& cells, const std::string& raster_path) {
  // The counters are reset before any return, even on an empty batch or a failed scan.
  batch.batched_points = 0;
  batch.batched_bytes = 0;
  if (batch.points.empty()) return {};
  const auto size = static_cast<std::size_t>(cells.cell_size);
  const std::size_t room = max_cells_for(batch.format, batch.z_text.size()) * size;
  if (batch.cells.size() < room) batch.cells.resize(room);
  ScanState state = scan_state_at_line_start(batch.format, 1, batch.kernel);
  const std::size_t count =
      scan_cells(state, reinterpret_cast<const unsigned char*>(batch.z_text.data()),
                 batch.z_text.size(), batch.cells.data());
  // Only points not ready put a z line in z_text, so the count the scanner returns must match
  // theirs.
  const auto scanned =
      static_cast<std::size_t>(std::count_if(batch.points.begin(), batch.points.end(),
                                             [](const BatchPoint& point) { return !point.ready; }));
  if (state.error.code != ErrorCode::success) {
    ConversionError error = state.error;
    // The point of the faulty line: the error.line-th whose z the scanner read.
    std::int64_t line = 0;
    const auto point =
        std::find_if(batch.points.begin(), batch.points.end(),
                     [&](const BatchPoint& p) { return !p.ready && ++line == error.line; });
    error.path = *batch.name;
    error.line = point->line;
    // The scanner's column counts within the z alone; adding z_column - 1 gives its column in the
    // input line.
    error.column += point->z_column - 1;
    return error;
  }
  if (count != scanned) {
    return grid_fault(*batch.name, batch.first_line,
                      "the z values of this line and the next ones did not read as one each");
  }
  std::size_t next_scanned = 0;
  for (const BatchPoint& point : batch.points) {
    const unsigned char* const cell =
        point.ready ? point.cell.data() : batch.cells.data() + next_scanned++ * size;
    // place_cell() is tried only when place_next_cell() returns false.
    if (!place_next_cell(cells, point.row, point.column, cell) &&
        !place_cell(cells, point.row, point.column, cell)) {
      return fault(ErrorCode::cannot_write_output, raster_path);
    }
  }
  // The text and points are cleared only on success.
  batch.z_text.clear();
  batch.points.clear();
  return {};
}

}  // namespace tavrix
