// tavrix: converts a text grid into a BIL raster (.bil) and its header (.hdr).
//
// The errors (conversion_error.h), the output naming (output_paths.h) and the cell scanner
// (scanner.h); the run is in run.h, the header writer in header.h.
#pragma once

#include "core/conversion_error.h"
#include "output/output_paths.h"
#include "scan/scanner.h"
