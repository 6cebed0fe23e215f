// The input read piece by piece through the cell scanner into the raster's temporary file.
#pragma once

#include <string>

#include "input/input_source.h"
#include "output/progress.h"
#include "output/temporary_outputs.h"
#include "pipeline/convert.h"

namespace tavrix {

// Reads the rest of the input through the scanner, whose state `scan` carries on from what was
// read before, into `raster`. `already_read` holds bytes taken from the input before (past an
// ASCII grid header), scanned first. Returns the first fault, naming `input_path` for faults
// of the input and the raster's final path for faults of the raster.
ConversionError convert_cells(InputSource& source, const std::string& already_read,
                              TemporaryOutput& raster, Progress& progress, ScanState& scan);

// A fault where `scan` has read more columns or rows of a plain grid than a raster that GDAL
// reads may have (2147483647 of each: GDAL keeps a raster's size in an int), naming `input`;
// success otherwise.
ConversionError raster_side_fault(const ScanState& scan, const std::string& input);

}  // namespace tavrix
