// The header of an ESRI ASCII grid: keyword lines before the values, which say the grid's size,
// where it lies and which value marks no data.
//
//   ncols 4            nrows 3             (in any letter case and order)
//   xllcorner 500000   yllcorner 4000000   (or xllcenter, yllcenter)
//   cellsize 10                            (or dx and dy, for cells that are not square)
//   NODATA_value -9999                     (optional; or NODATA; nan, null)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace tavrix {

struct GridHeader {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  Georeference georeference{};  // the centre of the upper-left cell, and the cell size
  // The lower-left cell as the header places it: its corner, or its centre.
  double xll = 0;
  double yll = 0;
  bool xll_is_centre = false;
  bool yll_is_centre = false;
  // The no-data value: a number, NaN (`nan`, float32), or none: for an integer grid whose
  // header says `nan` every cell is data, and for `null` the run chooses one.
  std::optional<double> nodata;
  bool nodata_is_null = false;  // NODATA_value null: `null` fields are no-data cells
  bool nodata_is_nan = false;   // NODATA_value nan
  // The header's numbers use a decimal comma (`xllcorner 0,5`): so do the grid's values.
  bool decimal_comma = false;
  std::int64_t lines = 0;  // header lines, all ended
  std::size_t bytes = 0;   // bytes of the header lines, line ends included
};

struct GridHeaderReading {
  enum class Status : std::uint8_t {
    none,       // the input starts with a value (or is empty): it has no header
    complete,   // `header` holds it; the values start after header.bytes bytes
    need_more,  // the header may go on past the bytes given
    fault,      // `line` and `problem` say what is wrong
  };
  Status status = Status::none;
  GridHeader header;
  std::int64_t line = 0;
  std::string problem;
};

// Reads a grid header from the start of `text` (the input after any byte-order mark). The
// header is the run of lines whose first byte, after spaces and tabs, is a letter, the first
// of them starting with a known keyword; blank lines among them belong to it. `ended` says that
// `text` is the whole input; a 0x1A byte ends it. The no-data value must be a value of
// `cell_type` (an integer one may be written with a zero fraction, `-9999.0`), unless
// `nodata_given` (the command line gives the raster's own): then it need only be a number.
// A line whose first word is `nan` or `null` is a grid row, and ends the header.
GridHeaderReading read_grid_header(std::string_view text, bool ended, CellType cell_type,
                                   bool nodata_given);

// The centre of the upper-left cell of the header's grid for cells of `xdim` by `ydim`: the
// lower-left corner or centre stays where the header puts it whatever the cell size. The
// result may be infinite for huge coordinates.
Georeference grid_georeference(const GridHeader& header, double xdim, double ydim);

}  // namespace tavrix
