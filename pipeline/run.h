// The conversion run: one grid in, one raster with its header (and its .prj) out.
#pragma once

#include <cstdio>

#include "core/settings.h"

namespace tavrix {

// Where the run prints: progress to `out`, error lines to `err`. When `out_is_terminal`,
// progress is flushed as each piece of the input is converted, so that it shows live without
// a system call per cell.
struct Console {
  std::FILE* out;
  std::FILE* err;
  bool out_is_terminal;
};

// Converts the grid at settings.input_path into the raster and header named by
// settings.output_name. All outputs are written under temporary names beside their final
// paths and put in place only when the whole input converted and every output was written and
// closed without error; on any failure the temporaries are removed and files already at the
// final paths stay as they were. Prints progress as settings.console_mode says; on failure,
// one error line; a failed allocation is "ERROR - Not enough memory", and any other exception
// is caught too and shown as its message. Returns true on success.
bool convert_grid(const RunSettings& settings, const Console& console);

}  // namespace tavrix
