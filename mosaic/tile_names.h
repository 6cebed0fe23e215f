// The tiles that the inputs name: each input is one tile, but for a zip archive holding several
// grids, which is each of them.
#pragma once

#include <string>
#include <vector>

#include "core/conversion_error.h"

namespace tavrix {

// The tiles of `inputs`, in order: a zip archive (a file named *.zip) holding several grids
// gives one name per grid, as archive.zip/member, which the input reader opens; any other input
// is its own name. A fault names an archive whose directory cannot be read.
ConversionError tile_names(const std::vector<std::string>& inputs, std::vector<std::string>& tiles);

}  // namespace tavrix
