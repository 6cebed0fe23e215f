#include "core/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/float_text.h"

namespace tavrix {
namespace {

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

bool underflows_double(std::string_view text) {
  if (!drop_plus_sign(text)) return false;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (error != std::errc::result_out_of_range || end != text.data() + text.size()) return false;
  // Out of range either way; strtod tells a number too small (0 or a tiny subnormal) from one
  // too large (infinity). The text is plain decimal already, which it reads alike everywhere.
  const std::string copy(text);
  return !std::isinf(std::strtod(copy.c_str(), nullptr));
}

bool is_decimal_form(std::string_view text) {
  if (!drop_plus_sign(text)) return false;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return false;
  return error == std::errc::result_out_of_range || (error == std::errc() && std::isfinite(value));
}

namespace {

template <class Float>
std::optional<double> parse_float_value(std::string_view text) {
  if (!drop_plus_sign(text)) return std::nullopt;
  Float value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  // Out of range either way: rounded as the scanner rounds a cell's value, to zero when too
  // small (whatever the exponent's length), refused when too large.
  if (error == std::errc::result_out_of_range) {
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (!decimal_to_float(text, value)) return std::nullopt;
    return negative ? -static_cast<double>(value) : static_cast<double>(value);
  }
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parse_cell_value(std::string_view text, CellType type) {
  if (traits_of(type).is_float) {
    return traits_of(type).bytes == 8 ? parse_float_value<double>(text)
                                      : parse_float_value<float>(text);
  }
  if (!drop_plus_sign(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const CellTypeTraits& traits = traits_of(type);
  if (value < traits.lowest || value > traits.highest) return std::nullopt;
  return static_cast<double>(value);
}

std::string cell_type_name(CellType type) {
  return std::string(traits_of(type).name);
}

std::string row_limit_reason(CellType type) {
  return ", the most " + cell_type_name(type) +
         " cells a raster row that GDAL reads may hold (2147483647 bytes)";
}

std::string integer_range(CellType type) {
  const CellTypeTraits& traits = traits_of(type);
  return std::to_string(traits.lowest) + ".." + std::to_string(traits.highest);
}

std::string cell_type_range(CellType type) {
  if (traits_of(type).is_float)
    return "a finite number within " + cell_type_name(type) + "'s range";
  return "an integer in " + integer_range(type);
}

}  // namespace tavrix
