// The joined raster written row by row from the tiles' converted cells: each row whole, once,
// with the cells no tile covers as no-data.
#pragma once

#include <cstdint>
#include <vector>

#include "core/conversion_error.h"
#include "core/settings.h"
#include "mosaic/tile_layout.h"
#include "output/hdr_writer.h"
#include "output/temporary_outputs.h"
#include "platform/file_io.h"

namespace tavrix {

// The value of one cell of that type and byte order, exact in a double.
double decode_cell(const unsigned char* cell, CellType type, ByteOrder order);

// Where a tile's converted cells lie: in the file at `file` from `offset` on, row after row.
struct TileCells {
  file_io::Handle file = file_io::no_handle;
  std::int64_t offset = 0;
};

// Writes the rows of `raster` (its size, type, no-data value and byte order) into `output`.
// Tile i's cells lie at cells[i], as its description says; it lies at layout.places[i]. A cell
// equal to its tile's no-data value is the raster's no-data value; where tiles overlap, data wins
// over no-data, and two different values are refused, naming both tiles and the cell, unless
// `overlap` says which tile gives it. A tile's data value equal to the raster's no-data value is
// refused too: it would be read as none.
ConversionError write_joined_rows(const std::vector<TileRaster>& tiles,
                                  const std::vector<TileCells>& cells, const TileLayout& layout,
                                  const RasterDescription& raster, TileOverlap overlap,
                                  TemporaryOutput& output);

}  // namespace tavrix
