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
// The same, rounded to float64.
bool decimal_to_float(std::string_view text, double& value);

// Reads the longest unsigned decimal number that starts at `first` (same grammar, at least one
// digit, none of the bytes from `last` on) into `value`, rounded as decimal_to_float rounds,
// and returns the byte after it; or returns nullptr when no such number starts there, when its
// value is not finite, or when this build has no fast reader (the caller then reads the value
// its own slower way). The scanner's fast path reads long decimals with it.
const char* read_decimal_prefix(const char* first, const char* last, float& value);
// The same, rounded to float64 by fast_float alone.
const char* read_decimal_prefix(const char* first, const char* last, double& value);

}  // namespace tavrix
