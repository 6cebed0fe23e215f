/*
 * Fits the tiles onto one lattice and sizes the joined raster, then picks its no-data value, cell
 * type and coordinate system. lay_out_tiles() needs at least one tile, since it reads
 * tiles.front(). Each tile must share the first tile's cell size and sit a whole number of cells
 * from the first tile's upper-left centre. The tile positions are first counted from the first
 * tile, then shifted so the top-left tile lies at row 0, column 0.
 */
#include "mosaic/tile_layout.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace tavrix {
namespace {

constexpr double cell_size_tolerance = 1e-9;  // of the first tile's cell size
constexpr double lattice_tolerance = 1e-6;    // of a cell
// Beyond this many cells a side, the tiles lie too far apart to be one raster's.
constexpr std::int64_t max_side_cells = std::int64_t{1} << 31;

std::string number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The tolerance is relative to the first tile's size: with a first xdim of 30, any xdim within
// 3e-8 of 30 passes.
bool same_size(double size, double first) {
  return std::fabs(size - first) <= cell_size_tolerance * first;
}

// How many cells `offset` (in cells) is from the lattice, or nullopt where it is off it.
std::optional<std::int64_t> whole_cells(double offset) {
  // The test is written negated so that a NaN offset, as from a zero cell size, is refused. For
  // example, 12.0000004 gives 12 and 12.3 gives nullopt.
  const double nearest = std::nearbyint(offset);
  if (!(std::fabs(offset - nearest) <= lattice_tolerance)) return std::nullopt;
  // Checked before the cast, so the conversion to int64 cannot overflow.
  if (std::fabs(nearest) > static_cast<double>(max_side_cells)) return std::nullopt;
  return static_cast<std::int64_t>(nearest);
}

// The order --type auto widens in.
int auto_rank(CellType type) {
  // Every type other than int16 and int32 ranks 2. Because joined_cell_type() widens only on a
  // strictly higher rank, the first such type it meets is the one kept.
  switch (type) {
    case CellType::int16:
      return 0;
    case CellType::int32:
      return 1;
    default:
      return 2;
  }
}

std::string_view trimmed(std::string_view text) {
  const std::string_view blanks = " \t\r\n";
  const std::size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

}  // namespace

ConversionError lay_out_tiles(const std::vector<TileRaster>& tiles, TileLayout& layout) {
  const Georeference& first = tiles.front().description.georeference;
  const std::string& first_name = tiles.front().name;
  layout.places.clear();
  std::int64_t top = 0;
  std::int64_t left = 0;
  std::int64_t bottom = 0;
  std::int64_t right = 0;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const RasterDescription& tile = tiles[i].description;
    const Georeference& place = tile.georeference;
    if (!same_size(place.xdim, first.xdim) || !same_size(place.ydim, first.ydim)) {
      return tile_fault(tiles[i].name,
                        "cells of " + number(place.xdim) + " x " + number(place.ydim) +
                            ", and those of " + first_name + " are " + number(first.xdim) + " x " +
                            number(first.ydim) + ": tiles join only with one cell size");
    }
    // For example, a first ulxmap of 100, an xdim of 10 and a tile ulxmap of 150 give column 5.
    // Rows count downward as y falls: a first ulymap of 500 and a tile ulymap of 480 give row 2.
    const std::optional<std::int64_t> column =
        whole_cells((place.ulxmap - first.ulxmap) / first.xdim);
    const std::optional<std::int64_t> row = whole_cells((first.ulymap - place.ulymap) / first.ydim);
    if (!column || !row) {
      return tile_fault(tiles[i].name,
                        "its cells (upper-left centre x " + number(place.ulxmap) + " y " +
                            number(place.ulymap) + ") are off the lattice of those of " +
                            first_name + " (x " + number(first.ulxmap) + " y " +
                            number(first.ulymap) + "): tiles join only where their cells line up");
    }
    layout.places.push_back({*row, *column});
    // The first tile seeds the extent, which is kept in cells counted from the first tile. bottom
    // and right are exclusive.
    if (i == 0 || *row < top) top = *row;
    if (i == 0 || *column < left) left = *column;
    if (i == 0 || *row + tile.rows > bottom) bottom = *row + tile.rows;
    if (i == 0 || *column + tile.columns > right) right = *column + tile.columns;
  }
  // This check comes before the extent becomes the raster's size.
  if (bottom - top > max_side_cells || right - left > max_side_cells) {
    return tile_fault(tiles.front().name,
                      "the tiles span more than 2^31 cells a side: they are no one raster");
  }
  RasterDescription& raster = layout.raster;
  // The raster takes the first tile's cell type, no-data value, byte order and cell size; only its
  // row and column counts are replaced.
  raster = tiles.front().description;
  raster.rows = bottom - top;
  raster.columns = right - left;
  // The raster's corner is taken from a tile that lies at it, as its own header gives it.
  bool column_found = false;
  bool row_found = false;
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    TilePlace& place = layout.places[i];
    const Georeference& tile = tiles[i].description.georeference;
    // The first tile, in list order, that lies on the left or top edge gives that corner
    // coordinate exactly as its header states it, with no coordinate recomputed from cell counts.
    if (place.column == left && !column_found) {
      raster.georeference.ulxmap = tile.ulxmap;
      column_found = true;
    }
    if (place.row == top && !row_found) {
      raster.georeference.ulymap = tile.ulymap;
      row_found = true;
    }
    // After this shift, every place is counted from the raster's top-left cell.
    place.row -= top;
    place.column -= left;
  }
  return {};
}

std::optional<double> joined_nodata(const RunSettings& settings,
                                    const std::vector<TileRaster>& tiles) {
  // Where the tiles share one value, the first tile's is it.
  return settings.nodata ? settings.nodata : tiles.front().description.nodata;
}

CellType joined_cell_type(const RunSettings& settings, const std::vector<TileRaster>& tiles) {
  // An explicit type other than auto is used as given, even if it is narrower than some tile's
  // type.
  if (settings.type_given && !settings.auto_type) return settings.cell_type;
  // Without --type, or with --type auto, settings.cell_type holds --nodata where it was given.
  CellType widest = settings.nodata ? settings.cell_type : CellType::int16;
  for (const TileRaster& tile : tiles) {
    if (auto_rank(tile.description.cell_type) > auto_rank(widest)) {
      widest = tile.description.cell_type;
    }
  }
  return widest;
}

ConversionError joined_coordinate_system(const RunSettings& settings,
                                         const std::vector<TileRaster>& tiles,
                                         std::optional<std::string>& prj_text) {
  // The first tile holding a .prj becomes the one every later .prj is compared with. Tiles without
  // a .prj are skipped, and prj_text is left empty when no tile has one.
  const TileRaster* holder = nullptr;
  for (const TileRaster& tile : tiles) {
    if (!tile.prj_text) continue;
    if (holder == nullptr) {
      holder = &tile;
      continue;
    }
    // Texts that differ only in leading or trailing blanks match. Any other difference is left to
    // the optional callback.
    const bool same = trimmed(*tile.prj_text) == trimmed(*holder->prj_text) ||
                      (settings.same_coordinate_system != nullptr &&
                       settings.same_coordinate_system(*tile.prj_text, *holder->prj_text));
    if (!same) {
      return tile_fault(tile.name, "its coordinate system (.prj) is not that of " + holder->name +
                                       ": tiles join only in one");
    }
  }
  prj_text = holder == nullptr ? std::nullopt : holder->prj_text;
  return {};
}

}  // namespace tavrix
