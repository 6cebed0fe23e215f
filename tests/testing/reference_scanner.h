// A second scanner, written for clarity alone: the whole input in memory, cut into lines,
// lines into fields, each field checked against the grammar byte by byte. The tests and the
// fuzzer hold the real scanner to it.
#pragma once

#include <string_view>
#include <vector>

#include "core/conversion_error.h"
#include "scan/cell_format.h"

namespace tavrix::reference {

struct ScanResult {
  CellType type = CellType::int16;
  ByteOrder byte_order = ByteOrder::msb;
  std::vector<unsigned char> cells;  // every cell written before the end or the fault, in order
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  ConversionError error;  // code success when the grid is whole; no path

  // The cells as numbers: integers for the integer types, floats for float32.
  std::vector<double> values() const;
};

ScanResult scan(std::string_view input, const CellFormat& format = {});

}  // namespace tavrix::reference
