// The cells a raster is made of: their width, and how a value and the no-data value are
// written as one. The scanner is written against this; it knows nothing of options or files.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/settings.h"
#include "scan/kernel_table.h"

namespace tavrix {

// Bytes per cell: 2 for int16, 4 for int32 and float32.
constexpr int cell_bytes(CellType type) {
  return type == CellType::int16 ? 2 : 4;
}

struct CellFormat {
  CellType type = CellType::int16;
  // An empty field between commas, or before a line's first comma or after its last, is a
  // no-data cell; otherwise it is refused.
  bool empty_as_nodata = false;
  std::array<unsigned char, 4> nodata_cell{};  // the no-data value as a cell, in its first bytes
  // A comma is a value's decimal mark (float32) and never a separator; a point is then no
  // part of a value.
  bool decimal_comma = false;
  // A field `null` (in any letter case) is a no-data cell.
  bool null_is_nodata = false;
  // A grid under an ASCII grid header: its `grid_cells` values fill rows of `grid_columns` in
  // order, whatever the line breaks, and once all are read, lines that begin with a letter are
  // skipped. With 0, each line that holds a value is a row, as in a plain grid.
  std::int64_t grid_columns = 0;
  std::int64_t grid_cells = 0;
  // How the scanner's fast path runs; every kernel gives the same cells.
  ScanKernel kernel = fastest_scan_kernel();
};

// Writes an integer as a big-endian two's-complement cell of `bytes` bytes (2 or 4).
inline void encode_integer_cell(std::int64_t value, int bytes, unsigned char* out) {
  const auto bits = static_cast<std::uint32_t>(value);
  const unsigned char cell[4] = {
      static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
      static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
  std::memcpy(out, cell + 4 - bytes, static_cast<std::size_t>(bytes));
}

// Writes a float as a big-endian IEEE 754 single-precision cell.
inline void encode_float_cell(float value, unsigned char* out) {
  encode_integer_cell(std::bit_cast<std::uint32_t>(value), 4, out);
}

// The format of cells of `type` whose no-data value is `nodata` (a value of that type).
inline CellFormat cell_format_for(CellType type, double nodata, bool empty_as_nodata) {
  CellFormat format;
  format.type = type;
  format.empty_as_nodata = empty_as_nodata;
  if (type == CellType::float32) {
    encode_float_cell(static_cast<float>(nodata), format.nodata_cell.data());
  } else {
    encode_integer_cell(static_cast<std::int64_t>(nodata), cell_bytes(type),
                        format.nodata_cell.data());
  }
  return format;
}

}  // namespace tavrix
