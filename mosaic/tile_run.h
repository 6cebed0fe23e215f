// The run that joins tiles into one raster: every tile converted as a single input would be
// (two at a time), its cells kept in one temporary file, then the joined raster written row by
// row beside its header and .prj, all put in place together only when every tile joined.
#pragma once

#include "core/settings.h"
#include "output/console.h"

namespace tavrix {

// Joins the tiles of settings.tile_paths into the raster named by settings.output_name, as
// convert_grid() converts one input: progress as settings.console_mode says (-p counts the
// tiles' bytes, then says how many tiles joined), one error line on failure, the older outputs
// untouched and no temporary left behind. Returns true on success.
bool join_tiles(const RunSettings& settings, const Console& console);

}  // namespace tavrix
