// Drives the scanner over a whole input held in memory, as the conversion run does over a
// file, through the run's own piece driver. The result has the reference scanner's shape, so
// that the two compare directly.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "convert/piece_scan.h"
#include "reference_scanner.h"

namespace tavrix {

// The piece sizes every scanner table row is scanned in: tiny ones, so that each value, sign
// and line end straddles a piece's edge somewhere, and the whole input at once.
inline std::vector<std::size_t> piece_sizes_for(const std::string& input) {
  return {1, 2, 3, 7, input.size() + 1};
}

// Scans `input` with the given pieces, collecting every cell written.
inline reference::ScanResult scan_with(const CellFormat& format, std::string_view input,
                                       const InMemoryPieces& pieces) {
  reference::ScanResult result;
  result.type = format.type;
  const ScanState state =
      scan_in_memory(format, input, pieces, [&](const unsigned char* bytes, std::size_t count) {
        result.cells.insert(result.cells.end(), bytes, bytes + count);
        return true;
      });
  result.columns = state.columns;
  result.rows = state.rows;
  result.error = state.error;
  return result;
}

// Scans `input` in pieces of `piece_size` bytes; from `split` on, if given, all that is left
// as one piece. With `cut_share` of 0 or more, pieces are cut for two parts as the run cuts
// them for two threads.
inline reference::ScanResult scan_in_pieces(const std::string& input, std::size_t piece_size,
                                            std::size_t split = std::string::npos,
                                            const CellFormat& format = {}, int cut_share = -1) {
  std::size_t at = 0;
  InMemoryPieces pieces;
  pieces.cut_share = cut_share;
  pieces.next_size = [&] {
    const std::size_t size = at >= split ? input.size() - at : piece_size;
    at += size;
    return std::max<std::size_t>(size, 1);
  };
  return scan_with(format, input, pieces);
}

}  // namespace tavrix
