#include "value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace tavrix {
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
  std::from_chars(text.data() + std::min(at + 1, text.size()) +
                      (at + 1 < text.size() && text[at + 1] == '+' ? 1 : 0),
                  text.data() + text.size(), exponent);
  return order + exponent <= 0;
}

// Drops the '+' that may start a number; false when no unsigned number follows: nothing, or
// another sign ("+-5" is no number).
bool drop_plus_sign(std::string_view& text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  return !text.empty() && text.front() != '+';
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
  if (!drop_plus_sign(text)) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> parse_cell_value(std::string_view text, CellType type) {
  if (type == CellType::float32) {
    if (!drop_plus_sign(text)) return std::nullopt;
    float value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end != text.data() + text.size()) return std::nullopt;
    // Values too small for float32 round to zero; too large ones are out of range.
    if (error == std::errc::result_out_of_range && is_tiny(text)) {
      return text.front() == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    return value;
  }
  if (!drop_plus_sign(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t low = type == CellType::int16 ? -32768 : -2147483648LL;
  const std::int64_t high = type == CellType::int16 ? 32767 : 2147483647LL;
  if (value < low || value > high) return std::nullopt;
  return static_cast<double>(value);
}

std::string cell_type_name(CellType type) {
  switch (type) {
    case CellType::int16:
      return "int16";
    case CellType::int32:
      return "int32";
    case CellType::float32:
      return "float32";
  }
  return {};
}

std::string cell_type_range(CellType type) {
  switch (type) {
    case CellType::int16:
      return "an integer in -32768..32767";
    case CellType::int32:
      return "an integer in -2147483648..2147483647";
    case CellType::float32:
      return "a finite number within float32's range";
  }
  return {};
}

}  // namespace tavrix
