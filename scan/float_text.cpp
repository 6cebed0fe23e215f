#include "scan/float_text.h"

#include <cmath>
#include <cstdint>
#include <system_error>

#if TAVRIX_HAVE_FAST_FLOAT
#include <fast_float/fast_float.h>
#else
#include <algorithm>
#include <charconv>
#endif

namespace tavrix {

#if TAVRIX_HAVE_FAST_FLOAT

bool decimal_to_float(std::string_view text, float& value) {
  const fast_float::from_chars_result result =
      fast_float::from_chars(text.data(), text.data() + text.size(), value);
  // Past the largest float32 it gives infinity; below the smallest subnormal, zero.
  return result.ec == std::errc() && std::isfinite(value);
}

#else

namespace {

// For a decimal number too large or too small for float32: true when it is too small, that is
// when its first significant digit stands below the units.
bool is_tiny(std::string_view text) {
  std::int64_t order = 0;
  bool significant = false;
  bool after_point = false;
  std::size_t at = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.') {
      after_point = true;
    } else if (c >= '0' && c <= '9') {
      if (c != '0') significant = true;
      if (!after_point && significant) ++order;
      if (after_point && !significant) --order;
    } else if (c == 'e' || c == 'E') {
      break;
    }
  }
  std::int64_t exponent = 0;
  const char* exponent_text = text.data() + std::min(at + 1, text.size());
  if (exponent_text < text.data() + text.size() && *exponent_text == '+') ++exponent_text;
  const std::from_chars_result read =
      std::from_chars(exponent_text, text.data() + text.size(), exponent);
  // An exponent too long for 64 bits is far past either end.
  if (read.ec == std::errc::result_out_of_range) return *exponent_text == '-';
  return order + exponent <= 0;
}

}  // namespace

bool decimal_to_float(std::string_view text, float& value) {
  const std::from_chars_result result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Out of range either way: too large, or too small even for a subnormal.
  if (result.ec == std::errc::result_out_of_range) {
    if (!is_tiny(text)) return false;
    value = 0;
    return true;
  }
  return result.ec == std::errc() && std::isfinite(value);
}

#endif

}  // namespace tavrix
