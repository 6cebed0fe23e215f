#include "pipeline/piece_scan.h"

#include <algorithm>
#include <cstring>

namespace tavrix {

PieceBuffers make_piece_buffers(const CellFormat& format, std::size_t piece_capacity) {
  PieceBuffers buffers;
  buffers.format = format;
  buffers.piece_capacity = piece_capacity;
  const auto bytes = static_cast<std::size_t>(cell_bytes(format.type));
  const std::size_t most = max_cells_for(format, piece_capacity);
  // Room for the cells of both parts of a piece, and for those that the end may add.
  buffers.cells = std::make_unique_for_overwrite<unsigned char[]>(bytes * (most + 2));
  buffers.rest_cells = std::make_unique_for_overwrite<unsigned char[]>(bytes * most);
  return buffers;
}

const unsigned char* two_thread_cut(const ScanState& scan, const unsigned char* piece,
                                    std::size_t size, int share, std::size_t smallest) {
  // Where values fill rows whatever the line breaks, a part after a cut could not tell which
  // of its values are past the grid's last cell: such grids are scanned on one thread.
  if (share < 0 || size < smallest || size < 2 || scan.columns == 0 || scan.format.grid_cells > 0) {
    return nullptr;
  }
  const std::size_t from = size / 64 * static_cast<std::size_t>(share);
  const unsigned char* const last = piece + size - 1;  // a cut leaves the rest a byte at least
  if (piece + from >= last) return nullptr;
  const auto* line_feed =
      static_cast<const unsigned char*>(std::memchr(piece + from, '\n', last - (piece + from)));
  // A lone CR ends a line too; a CR right before a LF is the first half of the LF's line end.
  const unsigned char* before = line_feed == nullptr ? last : line_feed;
  const auto* carriage_return =
      static_cast<const unsigned char*>(std::memchr(piece + from, '\r', before - (piece + from)));
  if (carriage_return != nullptr && carriage_return[1] != '\n') return carriage_return + 1;
  return line_feed == nullptr ? nullptr : line_feed + 1;
}

void scan_rest(PieceBuffers& buffers, std::int64_t columns, ScanKernel kernel,
               const unsigned char* cut, std::size_t size) {
  buffers.rest = scan_state_at_line_start(buffers.format, columns, kernel);
  buffers.rest_count = scan_cells(buffers.rest, cut, size, buffers.rest_cells.get());
}

PieceCells scan_piece(PieceBuffers& buffers, ScanState& scan, const unsigned char* piece,
                      std::size_t size, std::size_t first_size,
                      const std::function<void()>& await_rest) {
  const auto bytes = static_cast<std::size_t>(cell_bytes(buffers.format.type));
  PieceCells result;
  if (size > 0) {
    result.count = scan_cells(scan, piece, first_size, buffers.cells.get());
    result.nodata_before = scan.nodata_cells_before;
  }
  if (first_size < size) await_rest();
  // A 0x1A byte or a fault before the cut ends the input there: the rest does not count.
  if (first_size < size && scan.phase != ScanState::Phase::ended) {
    join_scans(scan, buffers.rest);
    std::memcpy(buffers.cells.get() + bytes * result.count, buffers.rest_cells.get(),
                bytes * buffers.rest_count);
    result.count += buffers.rest_count;
  }
  // The input ends at the end of the file, or earlier at a 0x1A byte or a fault.
  result.input_ended = size == 0 || scan.phase == ScanState::Phase::ended;
  if (result.input_ended) {
    result.count += finish_scan(scan, buffers.cells.get() + bytes * result.count);
  }
  return result;
}

bool write_piece_cells(const PieceBuffers& buffers, const PieceCells& piece,
                       const std::function<bool(const unsigned char*, std::size_t)>& write) {
  const auto bytes = static_cast<std::size_t>(cell_bytes(buffers.format.type));
  if (piece.nodata_before > 0) {
    constexpr std::size_t run_cells = 4096;
    unsigned char run[max_cell_bytes * run_cells];
    for (std::size_t i = 0; i < run_cells; ++i) {
      std::memcpy(run + bytes * i, buffers.format.nodata_cell.data(), bytes);
    }
    for (std::int64_t left = piece.nodata_before; left > 0;) {
      const std::size_t cells = std::min<std::size_t>(run_cells, static_cast<std::size_t>(left));
      if (!write(run, bytes * cells)) return false;
      left -= static_cast<std::int64_t>(cells);
    }
  }
  return piece.count == 0 || write(buffers.cells.get(), bytes * piece.count);
}

ScanState scan_in_memory(const CellFormat& format, ScanKernel kernel, std::string_view input,
                         const InMemoryPieces& pieces,
                         const std::function<bool(const unsigned char*, std::size_t)>& write) {
  ScanState scan = scan_state_for(format, kernel);
  PieceBuffers buffers = make_piece_buffers(format, 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  std::size_t at = 0;
  for (;;) {
    const std::size_t size = std::min(pieces.next_size(), input.size() - at);
    if (size > buffers.piece_capacity) buffers = make_piece_buffers(format, size);
    const unsigned char* piece = bytes + at;
    const unsigned char* cut = two_thread_cut(scan, piece, size, pieces.cut_share, 0);
    const std::size_t first_size = cut == nullptr ? size : static_cast<std::size_t>(cut - piece);
    const PieceCells cells = scan_piece(buffers, scan, piece, size, first_size, [&] {
      scan_rest(buffers, scan.columns, scan.kernel, cut, size - first_size);
    });
    if (!write_piece_cells(buffers, cells, write) || cells.input_ended) return scan;
    at += size;
  }
}

}  // namespace tavrix
