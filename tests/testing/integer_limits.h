// Each integer cell type's range, from the standard library's integer types of the same width
// and signedness: the tests that hold the scanner to its ranges take them from here, never from
// core/cell_types.h's table, which the scanner itself reads.
#pragma once

#include <cstdint>
#include <limits>

#include "core/cell_types.h"

namespace tavrix {

struct IntegerLimits {
  std::int64_t lowest;
  std::int64_t highest;
};

template <class Integer>
constexpr IntegerLimits integer_limits_of() {
  return {std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()};
}

// {0, 0} for the float types, which have no integer range.
constexpr IntegerLimits integer_limits(CellType type) {
  switch (type) {
    case CellType::int16:
      return integer_limits_of<std::int16_t>();
    case CellType::int32:
      return integer_limits_of<std::int32_t>();
    case CellType::uint8:
      return integer_limits_of<std::uint8_t>();
    case CellType::uint16:
      return integer_limits_of<std::uint16_t>();
    case CellType::uint32:
      return integer_limits_of<std::uint32_t>();
    case CellType::float32:
    case CellType::float64:
      break;
  }
  return {0, 0};
}

}  // namespace tavrix
