// The scanner tables' way of scanning: every input with every kernel that runs here, each of
// which must agree with the portable one, so that every table holds for every kernel.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/conversion_error.h"
#include "tests/testing/piecewise_scan.h"

namespace tavrix {

// Scans `input` with the given pieces with every kernel that runs here, each of which must
// give what the portable one gives (the same cells, grid and message); returns that.
inline reference::ScanResult scan_with(const CellFormat& format, std::string_view input,
                                       const InMemoryPieces& pieces) {
  std::optional<reference::ScanResult> portable;
  for (const ScanKernel kernel : scan_kernels_here()) {
    reference::ScanResult result = scan_with_kernel(format, kernel, input, pieces);
    if (!portable) {
      portable = std::move(result);
      continue;
    }
    const std::string_view name = scan_kernel_name(kernel);
    EXPECT_EQ(result.cells, portable->cells) << "kernel " << name;
    EXPECT_EQ(result.error.code, portable->error.code) << "kernel " << name;
    EXPECT_EQ(error_message(result.error), error_message(portable->error)) << "kernel " << name;
    EXPECT_EQ(result.columns, portable->columns) << "kernel " << name;
    EXPECT_EQ(result.rows, portable->rows) << "kernel " << name;
  }
  return *portable;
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
