// Numbers and cell values as the command line and an ASCII grid header give them as text, and
// cell types as messages name and bound them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_types.h"

namespace tavrix {

// A finite decimal number: an optional sign, digits with an optional fraction, an optional
// exponent, and nothing after it. nullopt otherwise.
std::optional<double> parse_decimal(std::string_view text);

// True when `text` is a decimal number that is not 0 but lies too close to 0 for any double
// (1e-400): parse_decimal() refuses it, and a message should say why.
bool underflows_double(std::string_view text);

// True when `text` has the form of a decimal number, whatever its magnitude: what
// parse_decimal() reads, and also numbers too large or too close to 0 for a double.
bool is_decimal_form(std::string_view text);

// "int16", "int32" or "float32".
std::string cell_type_name(CellType type);

// An integer type's range, for messages: "-32768..32767".
std::string integer_range(CellType type);

// GDAL keeps a raster's columns and rows, and the bytes of one of its rows, in an int: it opens
// no raster that is larger.
constexpr std::int64_t max_raster_side = 2147483647;

// The most cells of `type` that a raster row GDAL opens may hold.
constexpr std::int64_t max_row_cells(CellType type) {
  return max_raster_side / cell_bytes(type);
}

// The end of a message on a row past max_row_cells(type): ", the most int16 cells a raster row
// that GDAL reads may hold (2147483647 bytes)".
std::string row_limit_reason(CellType type);

// What a value of the type may be, for messages: "an integer in -32768..32767".
std::string cell_type_range(CellType type);

// Reads a whole text as one value of the type: an optional sign and digits for the integer
// types, within their range; for a float type a decimal number with an optional fraction and
// exponent, rounded to the nearest value of the type, not past its largest. nullopt otherwise. The
// value is exact in a double.
std::optional<double> parse_cell_value(std::string_view text, CellType type);

}  // namespace tavrix
