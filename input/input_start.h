// The start of the input, read before any value: a byte-order mark, and which format the input
// has. An input that starts with ESRI ASCII grid header lines is such a grid; any other is a
// plain grid of values, one row per line. The start's bytes are handed on to the scanner.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/conversion_error.h"
#include "core/settings.h"
#include "input/esri_header.h"
#include "input/input_source.h"

namespace tavrix {

struct InputStart {
  InputFormat format = InputFormat::plain;
  std::string bytes;                      // read from the input to find its format
  bool ended = false;                     // `bytes` hold the whole input
  std::size_t values_start = 0;           // where in `bytes` the scanner takes over
  std::optional<GridHeader> grid_header;  // an ESRI ASCII grid's header
  // The cell type to convert to first: the settings', or with --type auto the narrowest that
  // holds the no-data value, which a header's nodata_value may widen.
  CellType cell_type = CellType::int16;
};

// Whether the input is an XYZ grid by --format or by its name (*.xyz), before any byte is read.
bool reads_xyz(const RunSettings& settings, const InputSource& source);

// The format is --format's, else XYZ for a name ending in ".xyz" (any letter case); an XYZ grid
// is then left unread. Otherwise reads as much of the input as tells its format, and an ASCII
// grid's header whole (at most 64 KiB); of a plain grid, its first value line whole (within the
// first 64 KiB), which tells its separators. A fault names the input and, for a header, its
// line.
ConversionError read_input_start(InputSource& source, const RunSettings& settings,
                                 InputStart& start);

// A fault on the first line of an input without a header, where that line begins with a word
// the grid cannot hold (a misspelt keyword such as `ncol 3`, or `null` that no header names),
// becomes one that says what the first line may hold; any other fault is returned as it is.
ConversionError first_line_fault(const InputSource& source, const InputStart& start,
                                 const ConversionError& error);

}  // namespace tavrix
