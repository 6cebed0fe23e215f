// An XYZ grid whose points come in any order: by columns, its rows in any order, x falling
// along them, or shuffled. A first pass finds the lattice from all the points (their distinct
// x and y, whatever their order); then the raster is filled a band of rows at a time, each band
// held in memory while one more pass over the input places the points that fall in it, and
// written whole at its place. The memory is a band's, however large the grid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/cell_types.h"
#include "core/settings.h"
#include "input/xyz/layout.h"
#include "output/progress.h"
#include "platform/file_io.h"
#include "scan/cell_format.h"
#include "scan/scanner.h"

namespace tavrix {

// The cells of a band, at most: 32 MiB, so that a grid of 2500 by 2500 float32 cells is placed
// in one band, with room to spare within 64 MB.
constexpr std::size_t xyz_band_bytes = 32 * 1024 * 1024;

// The layout and grid of the points of the regular file at `input`, `size` bytes long, read
// with `syntax` in any order: the north-up raster of the same points. A fault where the points
// lie on no regular grid, the lattice of their distinct coordinates, or where xyz_grid_of()
// finds one.
ConversionError find_any_order_grid(file_io::Handle input, std::int64_t size,
                                    const XyzSyntax& syntax, const RunSettings& settings,
                                    CellType type, const std::string& name, Progress& progress,
                                    XyzLayout& layout, XyzGrid& grid);

// Where and how the points are placed.
struct BandPlacement {
  file_io::Handle input;
  std::int64_t size;  // the input's bytes
  const std::string& name;
  const XyzLayout& layout;
  const XyzGrid& grid;
  const CellFormat& format;  // the raster's cells
  ScanKernel kernel;
  file_io::Handle raster;
  const std::string& raster_path;
  std::size_t band_bytes = xyz_band_bytes;
};

// Writes every cell of the grid into the raster, band by band: the z of the point at its place,
// no-data where none is. Faults name the line: a point off the lattice, two points on one cell,
// a z that is no value of the cell type.
ConversionError place_points_by_bands(const BandPlacement& placement, Progress& progress);

// What a conversion of points in any order reads and writes.
struct AnyOrderConversion {
  file_io::Handle input;
  std::int64_t size;  // the input's bytes
  const std::string& name;
  const XyzSyntax& syntax;
  const RunSettings& settings;
  CellType type;
  const CellFormat& format;
  ScanKernel kernel;
  file_io::Handle raster;
  const std::string& raster_path;
  std::size_t band_bytes = xyz_band_bytes;
};

// Finds the grid (find_any_order_grid()) and places the points (place_points_by_bands()): where
// the points at the input's two ends show the grid, the pass that finds it places the first
// band too. `layout` and `grid` become those of the raster.
ConversionError convert_points_in_any_order(const AnyOrderConversion& conversion,
                                            Progress& progress, XyzLayout& layout, XyzGrid& grid);

}  // namespace tavrix
