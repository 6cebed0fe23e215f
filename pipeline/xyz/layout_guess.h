// A guess at the layout of a large XYZ grid from its first and last lines alone, so that a
// grid laid out as most are is converted in one pass instead of two. The pass that uses it
// finds the layout all the same, and where the two differ the grid is converted again in two
// passes: the guess makes the conversion quicker, never different.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"
#include "input/xyz/layout.h"
#include "platform/file_io.h"

namespace tavrix {

// The layout of the points in the first and last 16th (64 KiB to 1 MiB) of the regular file at
// `input`, `size` bytes long: its syntax, extent, smallest steps and row direction (its count of
// points is left 0). The grid it gives holds no more cells than the whole file's, as its extent and
// its steps come from points of the file, unless a 0x1A byte between the two ends ends the input
// before the points of the last 16th, which only reading the whole finds. Nullopt where those
// bytes overlap, hold less than two rows, a lone CR, a 0x1A byte or a fault.
std::optional<XyzLayout> guess_xyz_layout(file_io::Handle input, std::int64_t size,
                                          const RunSettings& settings, const std::string& name);

// Whether two layouts hold the same syntax, extent, lattice and row direction: the same grid.
bool same_xyz_grid_layout(const XyzLayout& a, const XyzLayout& b);

}  // namespace tavrix
