#include "pipeline/auto_type.h"

namespace tavrix {

std::optional<CellType> wider_auto_type(CellType type, const ConversionError& error) {
  if (type == CellType::float32) return std::nullopt;
  if (error.code == ErrorCode::not_an_integer || error.code == ErrorCode::nan_not_an_integer) {
    return CellType::float32;
  }
  if (error.code != ErrorCode::value_out_of_range) return std::nullopt;
  // Integers past int32 go to float32, rounded to its 24 significant bits.
  if (type == CellType::int16 && !error.more_digits &&
      holds_integer(traits_of(CellType::int32), error.negative, error.magnitude)) {
    return CellType::int32;
  }
  return CellType::float32;
}

}  // namespace tavrix
