/*
 * Keeps every option in one constant table that three readers walk in order. find_option maps any
 * spelling to its row, help_text lays the rows out under their headings, and option_spellings
 * lists every name. The table's order is the order of --help, and rows of one heading must stand
 * together, since a heading is printed each time the group changes.
 */
#include "cli/option_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {
namespace {

// Every option, under its heading, the headings in the order --help shows them.
constexpr OptionRow option_table[] = {
    {OptionId::ulxmap, "--ulxmap", "", "", "X", 1, "x of the centre of the upper-left cell",
     "Where the raster lies"},
    {OptionId::ulymap, "--ulymap", "", "", "Y", 1, "y of the centre of the upper-left cell",
     "Where the raster lies"},
    {OptionId::xdim, "--xdim", "", "", "D", 1, "cell width in map units, greater than 0",
     "Where the raster lies"},
    {OptionId::ydim, "--ydim", "", "", "D", 1, "cell height in map units, greater than 0",
     "Where the raster lies"},
    {OptionId::ullr, "--ullr", "", "-a_ullr", "ULX ULY LRX LRY", 4,
     "the outer corners; the cell size follows from the grid's size", "Where the raster lies"},
    {OptionId::srs, "--srs", "", "-a_srs", "DEF", 1,
     "coordinate system (EPSG:32654, WGS 84, WKT, PROJ) as <base>.prj", "Where the raster lies"},
    {OptionId::prj, "--prj", "", "", "FILE", 1,
     "copies FILE, a WKT coordinate system, as <base>.prj", "Where the raster lies"},
    {OptionId::nodata, "--nodata", "", "-a_nodata", "N", 1,
     "the no-data value, within the cell type's range (nan for float32); none for no NODATA "
     "line",
     "Cells and header"},
    {OptionId::type, "--type", "", "-ot", "TYPE", 1,
     "cell type: int16, int32, float32, uint8, uint16, uint32, float64 or auto (the default: "
     "int16 for a plain grid, auto for ASCII and XYZ grids); GDAL's names too",
     "Cells and header"},
    {OptionId::byteorder, "--byteorder", "", "", "ORDER", 1,
     "cells' byte order: msb (default, BYTEORDER M) or lsb (I)", "Cells and header"},
    {OptionId::full_header, "--full-header", "", "", "", 0,
     "every layout keyword, for readers other than GDAL", "Cells and header"},
    {OptionId::format, "--format", "", "", "FMT", 1,
     "plain, esri or xyz (else xyz for *.xyz, or detected)", "Reading a grid"},
    {OptionId::xyz_columns, "--xyz-columns", "", "", "X,Y,Z", 1,
     "the 1-based columns of x, y and z in an XYZ grid", "Reading a grid"},
    {OptionId::empty_as_nodata, "--empty-as-nodata", "", "", "", 0,
     "an empty field between commas is a no-data cell", "Reading a grid"},
    {OptionId::decimal_comma, "--decimal-comma", "", "", "", 0,
     "a comma in a value is its decimal mark, never a separator", "Reading a grid"},
    {OptionId::separator, "--separator", "", "", "SEP", 1,
     "what separates fields: comma, tab, semicolon, space or one punctuation character",
     "Reading a grid"},
    {OptionId::skip_rows, "--skip-rows", "", "", "N", 1,
     "the first N lines (a header row of column names) are not grid rows", "Reading a grid"},
    {OptionId::skip_columns, "--skip-columns", "", "", "N", 1,
     "the first N fields of each row (row labels) are not cells", "Reading a grid"},
    {OptionId::na, "--na", "", "", "TOKEN", 1,
     "a field that is exactly TOKEN (NA, -, n/a) is a no-data cell; repeatable", "Reading a grid"},
    {OptionId::overlap, "--overlap", "", "", "WHICH", 1,
     "where overlapping tiles hold two values in a cell: first or last tile named gives it "
     "(else the run is refused)",
     "Tiles (two inputs or more)"},
    {OptionId::quiet, "--quiet", "-q", "", "", 0,
     "no banner and no progress, for scripts; errors still shown", "Console"},
    {OptionId::progress, "--progress", "-p", "", "", 0, "a percentage line in place of the dots",
     "Console"},
    {OptionId::help, "--help", "-h", "", "", 0, "this help", "Console"},
    {OptionId::version, "--version", "-V", "", "", 0, "the version", "Console"},

};

}  // namespace

// A linear scan that returns the first row whose long, short or GDAL spelling equals the name
// exactly, case included.
const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& option : option_table) {
    if (name == option.long_name || name == option.short_name || name == option.gdal_name)
      return &option;
  }
  return nullptr;
}

std::string help_text() {
  std::string text =
      "Options, before or after the names (-- ends them; - reads standard input):\r\n";
  // A heading is written whenever a row's group differs from the last one's text, so the first row
  // always gets one.
  const char* group = "";
  for (const OptionRow& option : option_table) {
    if (std::string_view(option.group) != group) {
      group = option.group;
      text += std::string(group) + ":\r\n";
    }
    // Each row begins with two spaces, then the short name and ", ", or four spaces in their place
    // so that long names line up. For --quiet this gives "  -q, --quiet", 13 bytes.
    std::string names = std::string("  ") + (*option.short_name ? option.short_name : "  ") +
                        (*option.short_name ? ", " : "  ") + option.long_name;
    if (*option.gdal_name) names += std::string(", ") + option.gdal_name;
    if (*option.value_name) names += std::string(" ") + option.value_name;
    // Names too long for their column stand on a line of their own.
    if (names.size() >= 26) names += "\r\n";
    // Pads the names to a 26-byte column before the help text. For --ullr the names are 37 bytes,
    // so a line end is added after them. The resize then appends 26 spaces, which put the help on
    // the next line at the same column as a short row's help.
    names.resize(names.size() < 26 ? 26 : names.size() + 26, ' ');
    text += names + option.help + "\r\n";
  }
  text +=
      "Without --separator a comma or a tab separates fields (space: runs of blanks do), and a "
      "grid\r\nwhose first value line holds ';' is read as ';'-separated with decimal "
      "commas.\r\n";
  text += "With no georeference given, a raster lies at 138.54E 35.52N in cells of about 50 m.\r\n";
  return text;
}

// Gathers, row by row, the long name, then the short and GDAL names where a row has them; the
// empty ones are left out.
std::vector<std::string> option_spellings() {
  std::vector<std::string> spellings;
  for (const OptionRow& option : option_table) {
    spellings.emplace_back(option.long_name);
    if (*option.short_name) spellings.emplace_back(option.short_name);
    if (*option.gdal_name) spellings.emplace_back(option.gdal_name);
  }
  return spellings;
}

}  // namespace tavrix::cli
