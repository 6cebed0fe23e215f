// Where each tile lies in the raster that joins them: all on one lattice of cells of one size,
// the raster their union.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/conversion_error.h"
#include "core/settings.h"
#include "output/hdr_writer.h"

namespace tavrix {

// A tile converted: its name as given, and its raster's description.
struct TileRaster {
  std::string name;
  RasterDescription description;
  std::optional<std::string> prj_text;
};

// The row and column of a tile's upper-left cell in the joined raster.
struct TilePlace {
  std::int64_t row = 0;
  std::int64_t column = 0;
};

struct TileLayout {
  RasterDescription raster;       // the joined raster's size and place; its type and no-data apart
  std::vector<TilePlace> places;  // in the tiles' order
};

// Lays the tiles out on the first one's lattice: every cell size within 1e-9 of the first's,
// every upper-left cell centre a whole number of cells from the first's, within 1e-6 of a cell.
// A fault names the first tile that does not fit, and the first tile.
ConversionError lay_out_tiles(const std::vector<TileRaster>& tiles, TileLayout& layout);

// The joined raster's no-data value: --nodata where given, else the one all tiles share, else
// the first tile's.
std::optional<double> joined_nodata(const RunSettings& settings,
                                    const std::vector<TileRaster>& tiles);

// The joined raster's cell type: --type's where a type was named, else the widest that a tile
// or the no-data value needs.
CellType joined_cell_type(const RunSettings& settings, const std::vector<TileRaster>& tiles);

// The one coordinate system of the tiles: tiles without one join those with one; a tile with
// another is refused by name. None where no tile has one.
ConversionError joined_coordinate_system(const RunSettings& settings,
                                         const std::vector<TileRaster>& tiles,
                                         std::optional<std::string>& prj_text);

}  // namespace tavrix
