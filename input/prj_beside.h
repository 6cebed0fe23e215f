// The .prj that a georeferenced grid's writer leaves beside it (dem.asc gives dem.prj), read
// as --prj reads its file. For compressed text it lies beside the file (dem.asc.gz gives
// dem.prj, or dem.asc.prj); for a zip member, beside the member inside the archive, else
// beside the archive (dem.zip gives dem.prj).
#pragma once

#include <optional>
#include <string>

#include "core/conversion_error.h"
#include "input/input_source.h"

namespace tavrix {

// The .prj beside the input; none (and no fault) where there is none. A device, a FIFO, a file
// or member larger than 1 MiB is a fault that names it; a dangling link or a directory of that
// name counts as none.
ConversionError read_prj_beside(const InputSource& source, std::optional<std::string>& text);

}  // namespace tavrix
