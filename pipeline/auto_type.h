// --type auto: the conversion starts with the narrowest type that may hold the grid and starts
// again, from the input's first value, with a wider one when a value needs it.
#pragma once

#include <optional>

#include "core/cell_types.h"
#include "core/conversion_error.h"

namespace tavrix {

// The type to start again with after a conversion in `type` ended with `error`: for an integer
// out of range, int32 where it holds the value, else float32; for a decimal point or an
// exponent, float32. None for any other end, and once float32 was tried.
std::optional<CellType> wider_auto_type(CellType type, const ConversionError& error);

}  // namespace tavrix
