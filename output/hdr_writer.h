// The .hdr header: keyword lines that GIS readers take as the raster's description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"
#include "scan/cell_format.h"

namespace tavrix {

struct RasterDescription {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  Georeference georeference = default_georeference;
  // The no-data value; none where every cell is data, and then the header has no NODATA line.
  std::optional<double> nodata = default_nodata;
  CellType cell_type = CellType::int16;
  ByteOrder byte_order = ByteOrder::msb;
  bool full_header = false;
};

// The .hdr text, each line ended by CR LF. The eight lines BYTEORDER, NODATA, NCOLS, NROWS,
// ULXMAP, ULYMAP, XDIM and YDIM always come first, in that order (NODATA left out for a raster
// without a no-data value); NBITS and PIXELTYPE follow for 32-bit cells, since readers cannot
// tell int32 from float32 otherwise, for unsigned cells, and for 16-bit cells whose no-data
// value is not negative or absent, which GDAL would otherwise read as unsigned. A full
// header adds every layout keyword a reader would otherwise assume. Coordinates are written in
// fixed notation with the fewest digits that read back as the same double; NODATA as an integer for
// integer cells, as the shortest decimal that reads back as the same float32 otherwise.
std::string header_text(const RasterDescription& raster);

}  // namespace tavrix
