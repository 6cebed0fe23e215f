// The z values of an XYZ grid that the quick reading does not read, gathered in batches for
// the cell scanner, so that they follow the grammar, ranges and messages of every other input;
// with them the points that wait to be placed in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cell_types.h"
#include "core/conversion_error.h"
#include "pipeline/placed_cells.h"
#include "scan/cell_format.h"
#include "scan/scanner.h"

namespace tavrix {

// The z values of up to this many points, or of this many bytes, are converted by the cell
// scanner at a time: small enough to stay in cache.
constexpr std::size_t batch_points = 4096;
constexpr std::size_t batch_bytes = 32 * 1024;

// A point whose cell waits in the batch: its place, where its z stands in the input, and its
// cell where quick_z_cell() wrote it, else the scanner is to read its z.
struct BatchPoint {
  std::int64_t line;
  std::int32_t z_column;
  std::int32_t column;
  std::int64_t row;
  bool ready;
  std::array<unsigned char, max_cell_bytes> cell{};
};

// The second pass's z values, taken in batches of up to batch_points points or batch_bytes
// bytes of z text (each with a line end): the scanner reads the z texts of a batch at once.
// The points of a batch wait from its first z that quick_z_cell() does not read on, so that
// they are placed in order; those before are placed at once.
struct Batch {
  const std::string* name;
  CellFormat format;
  ScanKernel kernel = ScanKernel::portable;
  bool quick = false;                      // quick_z_cell() reads z values of this format
  const CellTypeTraits* traits = nullptr;  // its cell type's
  std::size_t batched_points = 0;
  std::size_t batched_bytes = 0;
  std::int64_t first_line = 0;  // the batch's first point's
  std::string z_text{};         // for the scanner
  std::vector<BatchPoint> points{};
  std::vector<unsigned char> cells{};  // room for the scanner's cells
};

// Converts the batch's z values with the cell scanner, so that they follow the grammar, ranges
// and messages of every other input, and writes them at their places.
ConversionError write_batch(Batch& batch, PlacedCells& cells, const std::string& raster_path);

}  // namespace tavrix
