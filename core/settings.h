// What a conversion run is asked to do: one plain struct, filled by the command line and read
// by the run. Every field's default gives the plain two-argument conversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/cell_types.h"
#include "core/scan_kernel.h"

namespace tavrix {

enum class InputFormat : std::uint8_t {
  plain,  // values, one grid row per line
  esri,   // an ESRI ASCII grid: its header, then its values
  xyz,    // x y z lines, one per cell centre
};

// What the run prints on standard output besides errors.
enum class ConsoleMode : std::uint8_t {
  dots,     // the banner's caller prints it; one dot per cell, then a line end
  percent,  // 0...10...20 ... 100 - done., each step as the input passes it
  quiet,    // nothing
};

// Where the raster lies: the map coordinates of the centre of the upper-left cell, and the
// cell's width and height in map units (both greater than 0).
struct Georeference {
  double ulxmap;
  double ulymap;
  double xdim;
  double ydim;
};

// The georeference of a raster whose input and command line give none.
constexpr Georeference default_georeference{138.538944444444, 35.515555555556, 0.000555237368,
                                            0.000452927215};
constexpr double default_nodata = -9999;

// The outer corners of a raster (as gdal_translate's -a_ullr gives them): the left x and upper
// y of its upper-left corner, the right x and lower y of its lower-right one. The cell size
// follows once the grid's size is known.
struct Extent {
  double ulx;
  double uly;
  double lrx;
  double lry;
};

// A coordinate system's WKT takes a few kilobytes; a larger .prj is some other file, or a
// device without end, which would otherwise be read into memory whole.
constexpr std::size_t max_prj_size = 1024 * 1024;

// Where tiles overlap with two different values in a cell: the run is refused, or the first
// or the last tile of the command line gives the cell.
enum class TileOverlap : std::uint8_t { refuse, first, last };

struct RunSettings {
  std::string input_path;  // "-" reads standard input
  // Two inputs or more: tiles of one raster, joined into it; input_path is then unused.
  std::vector<std::string> tile_paths;
  TileOverlap overlap = TileOverlap::refuse;
  // Whether two .prj texts describe one coordinate system; where unset, only the same text does.
  // The program gives PROJ's judgement where it has PROJ.
  bool (*same_coordinate_system)(const std::string&, const std::string&) = nullptr;
  std::string output_name;

  // Given on the command line; each wins over the same value from an ASCII grid header.
  std::optional<double> ulxmap;
  std::optional<double> ulymap;
  std::optional<double> xdim;
  std::optional<double> ydim;
  std::optional<double> nodata;  // within the cell type's range, exact in a double; NaN (float32)
  // --nodata none: every cell is data, and the header has no NODATA line.
  bool no_nodata = false;
  // Where the raster's outer corners lie; given, it wins over every other georeference.
  std::optional<Extent> extent;

  CellType cell_type = CellType::int16;
  // --type auto: the narrowest of int16, int32 and float32 that holds every value of the grid
  // and its no-data value; cell_type is then the narrowest that holds --nodata, tried first.
  bool auto_type = false;
  // --type was given. Without it an ASCII grid or an XYZ grid takes its type as --type auto
  // chooses it, as GDAL's drivers for those formats do; a plain grid is int16.
  bool type_given = false;
  // The caller closed standard input (it reads the null device now): `-` names nothing to read.
  bool standard_input_closed = false;
  ByteOrder byte_order = ByteOrder::msb;
  bool empty_as_nodata = false;  // an empty field between commas is a no-data cell
  // A comma in a value is its decimal mark, never a separator; an ASCII grid whose header
  // numbers have decimal commas asks for it by itself.
  bool decimal_comma = false;
  bool full_header = false;  // the header also states what readers would otherwise assume
  // --separator: the one byte that separates fields (',', '\t', ';' or other punctuation), or
  // ' ' for runs of spaces and tabs. Without it, a comma or a tab separates.
  std::optional<unsigned char> separator;
  std::int64_t skip_rows = 0;  // --skip-rows: the first lines of a plain grid are not rows
  // --skip-columns: the first fields of each row of a plain grid (row labels) are not cells.
  std::int64_t skip_columns = 0;
  // Whether --skip-rows or --skip-columns was given, 0 included: a count given says what the
  // first lines or fields are, and no guess about a header row second-guesses it.
  bool skip_rows_given = false;
  bool skip_columns_given = false;
  // --na: fields that are exactly one of these are no-data cells.
  std::vector<std::string> nodata_words;

  // The coordinate system in ESRI WKT, written as <base>.prj; from --srs or --prj. Without it,
  // a .prj beside an ASCII grid input is copied.
  std::optional<std::string> prj_text;

  // The input's format, from --format; else an input named *.xyz is an XYZ grid, and any other
  // is an ESRI ASCII grid where it starts with header lines, else a plain grid.
  std::optional<InputFormat> input_format;
  // The 1-based columns of x, y and z in an XYZ grid, from --xyz-columns.
  std::optional<std::array<int, 3>> xyz_columns;

  ConsoleMode console_mode = ConsoleMode::dots;
  // The scanner kernel, forced by TAVRIX_KERNEL; else the fastest this processor runs.
  std::optional<ScanKernel> kernel;
};

}  // namespace tavrix
