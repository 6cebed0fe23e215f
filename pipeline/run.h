// The conversion run: one grid in, one raster with its header (and its .prj) out.
#pragma once

#include "core/settings.h"
#include "output/console.h"

namespace tavrix {

// Converts the grid at settings.input_path into the raster and header named by
// settings.output_name. All outputs are written under temporary names beside their final
// paths and put in place only when the whole input converted and every output was written and
// closed without error; on any failure the temporaries are removed and files already at the
// final paths stay as they were. Prints progress as settings.console_mode says; on failure,
// one error line; a failed allocation is "ERROR - Not enough memory", and any other exception
// is caught too and shown as its message. Returns true on success.
bool convert_grid(const RunSettings& settings, const Console& console);

}  // namespace tavrix
