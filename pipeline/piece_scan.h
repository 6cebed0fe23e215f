// The input through the scanner piece by piece: each piece in one part, or in two cut at a
// line start, the second of which may be scanned on another thread, then joined. The run
// drives it over a file; the tests, the fuzzer and the benchmark over input held in memory,
// through scan_in_memory().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "scan/scanner.h"

namespace tavrix {

// Buffers for the cells of pieces of up to `piece_capacity` bytes.
struct PieceBuffers {
  CellFormat format;
  std::size_t piece_capacity = 0;
  std::unique_ptr<unsigned char[]> cells;  // both parts of a piece, and the end
  std::unique_ptr<unsigned char[]> rest_cells;
  ScanState rest;  // the part after the cut
  std::size_t rest_count = 0;
};

PieceBuffers make_piece_buffers(const CellFormat& format, std::size_t piece_capacity);

// Where a piece is cut for two threads: at the first line start past `share` 64ths of it, once
// the first row has fixed the grid's column count, for pieces of at least `smallest` bytes;
// nullptr for a piece scanned whole.
const unsigned char* two_thread_cut(const ScanState& scan, const unsigned char* piece,
                                    std::size_t size, int share, std::size_t smallest);

// Scans the part of a piece from its cut on, from a fresh state at that line start of a grid
// of `columns` values a row, with `kernel`. May run on another thread while scan_piece() runs.
void scan_rest(PieceBuffers& buffers, std::int64_t columns, ScanKernel kernel,
               const unsigned char* cut, std::size_t size);

// What one piece gave: `nodata_before` no-data cells (for empty fields that earlier pieces
// ended), then `count` cells at buffers.cells.
struct PieceCells {
  std::int64_t nodata_before = 0;
  std::size_t count = 0;
  bool input_ended = false;  // the end of the input, a 0x1A byte or a fault ended the scan
};

// Scans `piece` up to `first_size` bytes with `scan`, then, when the piece was cut (first_size
// < size), calls `await_rest` (which returns once scan_rest() is done) and joins what it found,
// unless the first part ended the input (a 0x1A byte or a fault before the cut: the rest does not
// count). A piece of size 0 is the end of the input. When the input ended, the scan is finished:
// scan.error then says whether the grid is whole.
PieceCells scan_piece(PieceBuffers& buffers, ScanState& scan, const unsigned char* piece,
                      std::size_t size, std::size_t first_size,
                      const std::function<void()>& await_rest);

// Hands a piece's cells to `write(bytes, byte_count)`, the no-data cells before them first, in
// runs of bounded size; false as soon as `write` fails.
bool write_piece_cells(const PieceBuffers& buffers, const PieceCells& piece,
                       const std::function<bool(const unsigned char*, std::size_t)>& write);

// How scan_in_memory() cuts the input: the size of each next piece (at least 1), and the
// share at which a piece is cut for two parts (below 0: never).
struct InMemoryPieces {
  std::function<std::size_t()> next_size;
  int cut_share = -1;
};

// Scans a whole input held in memory as the run scans a file, with both parts of a cut piece
// scanned on this thread; returns the scan's final state (error, columns, rows).
ScanState scan_in_memory(const CellFormat& format, ScanKernel kernel, std::string_view input,
                         const InMemoryPieces& pieces,
                         const std::function<bool(const unsigned char*, std::size_t)>& write);

}  // namespace tavrix
