// Decimal text to float32, rounded once, to nearest with ties to even, straight from the
// digits: no detour through a double, which could round twice.
#pragma once

#include <string_view>

namespace tavrix {

// Reads `text`, an unsigned decimal number (digits with an optional fraction, then an optional
// exponent), into `value`. A value too small for float32 rounds to zero, or to the nearest
// subnormal; false when the value's magnitude rounds past the largest float32. The text must
// match that grammar, which the caller has checked.
bool decimal_to_float(std::string_view text, float& value);

}  // namespace tavrix
