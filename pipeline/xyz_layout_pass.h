// The first pass over an XYZ grid, on two threads where the input is large: each scans one half
// of the file, and the halves' layouts are joined. Should they not join, or either half hold a
// fault, one scan of the whole file finds the first fault, as it would have alone.
#pragma once

#include <cstdint>
#include <string>

#include "core/settings.h"
#include "input/xyz_layout.h"
#include "output/progress.h"
#include "platform/file_io.h"

namespace tavrix {

// The layout of the XYZ grid in the regular file at `input`, `size` bytes long, read from its
// start whatever its position. A fault names `name`, the line and the column.
ConversionError find_xyz_layout(file_io::Handle input, std::int64_t size,
                                const RunSettings& settings, const std::string& name,
                                Progress& progress, XyzLayout& layout);

}  // namespace tavrix
