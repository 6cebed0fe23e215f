// Drives the scanner over a whole input held in memory, as the conversion run does over a
// file, through the run's own piece driver. The result has the reference scanner's shape, so
// that the two compare directly.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline/piece_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {

// The piece sizes every scanner table row is scanned in: tiny ones, so that each value, sign
// and line end straddles a piece's edge somewhere, and the whole input at once.
inline std::vector<std::size_t> piece_sizes_for(const std::string& input) {
  return {1, 2, 3, 7, input.size() + 1};
}

// Scans `input` with the given pieces and `kernel`, collecting every cell written.
inline reference::ScanResult scan_with_kernel(const CellFormat& format, ScanKernel kernel,
                                              std::string_view input,
                                              const InMemoryPieces& pieces) {
  reference::ScanResult result;
  result.type = format.type;
  result.byte_order = format.byte_order;
  const ScanState state = scan_in_memory(
      format, kernel, input, pieces, [&](const unsigned char* bytes, std::size_t count) {
        result.cells.insert(result.cells.end(), bytes, bytes + count);
        return true;
      });
  result.columns = state.columns;
  result.rows = state.rows;
  result.error = state.error;
  return result;
}

}  // namespace tavrix
