#include "pipeline/read_loop.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "core/value_text.h"
#include "output/cleanup_on_signal.h"
#include "pipeline/piece_scan.h"
#include "pipeline/worker_thread.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

// Input is read in pieces of this size: small enough to stay in cache, large enough that the
// system calls, and handing half of each piece to the second worker, cost little.
constexpr std::size_t input_piece_size = 1024 * 1024;

// The two pieces' buffer, on a large page where the system has them.
struct LargePageDelete {
  void operator()(unsigned char* bytes) const {
    ::operator delete[](bytes, std::align_val_t{file_io::large_page_size});
  }
};
using PieceBuffer = std::unique_ptr<unsigned char[], LargePageDelete>;

PieceBuffer make_two_pieces() {
  constexpr std::size_t size = 2 * input_piece_size;
  PieceBuffer buffer(static_cast<unsigned char*>(
      ::operator new[](size, std::align_val_t{file_io::large_page_size})));
  file_io::advise_large_pages(buffer.get(), size);
  return buffer;
}

// Pieces at least this large are scanned by two threads, once the first row has fixed the
// grid's column count.
constexpr std::size_t two_thread_piece_size = 64 * 1024;

}  // namespace

// Reads the whole input through the scanner into the raster's temporary file. While this
// thread scans a piece up to its cut, then writes its cells, the second worker scans the rest
// of it from a fresh state and then reads the next piece (of a stream, only what has already
// arrived; the rest after the scan); the two scans are joined as if they had been one. The piece's
// dots are shown before the next piece is awaited. Compressed text is decompressed on a third
// thread, ahead of both, into a ring whose text the reads take.
ConversionError convert_cells(InputSource& source, const std::string& already_read,
                              TemporaryOutput& raster, Progress& progress, ScanState& scan) {
  {
    // Compressed text is decompressed on a core of its own while this one scans.
    const cleanup_on_signal::Deferral deferral;
    decode_ahead(source);
  }
  const PieceBuffer pieces = make_two_pieces();
  PieceBuffers buffers = make_piece_buffers(scan.format, input_piece_size);
  std::int64_t next_count = 0;  // read ahead by the second worker, which it must outlive
  // Compressed text's progress is shown in compressed bytes, whose count the reads after a
  // piece's give: where they stood after each piece.
  const bool compressed = source.decoder != nullptr;
  std::int64_t compressed_before = 0;
  std::int64_t compressed_after = 0;
  std::int64_t next_compressed_after = 0;
  WorkerThread worker;
  start_worker_thread(worker);

  // The cut, in 64ths of a piece, moves a step later whenever this thread had to wait for the
  // second worker and a step earlier when it did not, so that both finish their share of a piece
  // at about the same time whatever the machine's speeds of reading, scanning and writing.
  // It starts near where it settles on a machine where reading a piece costs a little more
  // than writing its cells.
  int cut_share = 38;
  // The next piece is read while this one is scanned. From a pipe, a FIFO or a terminal a read
  // lasts as long as the writer likes, even after a 0x1A byte or a fault has ended the input:
  // there only what has already arrived is read ahead, and the run waits for more only once
  // this piece is known not to end the input.
  const bool regular_file = reads_whole_pieces(source);
  // Reads a piece into `buffer`, which holds `have` bytes already (below 0: an error already).
  // A file's piece is read whole; a stream's waits for a first byte only when `wait`.
  const auto read_piece = [&source, regular_file](unsigned char* buffer, std::int64_t have,
                                                  bool wait) -> std::int64_t {
    if (have < 0) return have;
    if (!regular_file) {
      return fill_from_stream(source, buffer, static_cast<std::size_t>(have), input_piece_size,
                              wait);
    }
    return have > 0 ? have : read_input(source, buffer, input_piece_size);
  };
  unsigned char* piece = pieces.get();
  unsigned char* next_piece = pieces.get() + input_piece_size;
  std::int64_t count = 0;
  if (!already_read.empty()) {
    std::memcpy(piece, already_read.data(), already_read.size());
    count = static_cast<std::int64_t>(already_read.size());
  }
  // Bytes that came before the values, such as a grid header, start the first piece; a stream
  // adds what has arrived since, a file a full piece of its own.
  if (count == 0 || !regular_file) count = read_piece(piece, count, count == 0);
  compressed_after = compressed_bytes_read(source);
  for (;;) {
    if (count < 0) return read_fault(source);
    const auto size = static_cast<std::size_t>(count);
    const unsigned char* cut = two_thread_cut(scan, piece, size, cut_share, two_thread_piece_size);
    const std::size_t first_size = cut == nullptr ? size : static_cast<std::size_t>(cut - piece);
    const SettleJobsOnExit settle{worker};  // the jobs use this iteration's locals
    if (cut != nullptr) {
      begin_job(worker,
                [&] { scan_rest(buffers, scan.columns, scan.kernel, cut, size - first_size); });
    }
    // Read ahead even if this piece turns out to end the input: it is then never used.
    next_count = 0;
    if (size > 0) {
      begin_job(worker,
                [&next_count, &next_compressed_after, &read_piece, &source, buffer = next_piece] {
                  next_count = read_piece(buffer, 0, false);
                  next_compressed_after = compressed_bytes_read(source);
                });
    }
    // The rest is joined once the second worker has scanned it.
    bool waited = false;
    const PieceCells cells =
        scan_piece(buffers, scan, piece, size, first_size, [&] { waited = finish_job(worker); });
    const bool input_ended = cells.input_ended;
    const bool written =
        write_piece_cells(buffers, cells, [&](const unsigned char* bytes, std::size_t byte_count) {
          return file_io::write_all(raster.handle, bytes, byte_count);
        });
    // Shown before waiting for more input, which may be slow to come through a pipe.
    if (written) {
      const std::size_t progress_bytes =
          compressed ? static_cast<std::size_t>(compressed_after - compressed_before) : size;
      advance_progress(progress, static_cast<std::size_t>(cells.nodata_before) + cells.count,
                       progress_bytes);
    }
    if (size > 0 && finish_job(worker)) waited = true;
    if (cut != nullptr) cut_share = std::clamp(cut_share + (waited ? 1 : -1), 8, 56);
    if (!written) return fault(ErrorCode::cannot_write_output, raster.final_path);
    if (scan.error.code != ErrorCode::success) {
      ConversionError error = scan.error;
      error.path = source.name;
      return error;
    }
    // Checked a piece at a time, not a row: the run stops within a piece of the row past the
    // limit, before gigabytes more of a raster that GDAL would not open.
    if (ConversionError error = raster_side_fault(scan, source.name);
        error.code != ErrorCode::success) {
      return error;
    }
    if (input_ended) return {};
    if (!regular_file) next_count = read_piece(next_piece, next_count, true);
    std::swap(piece, next_piece);
    count = next_count;
    compressed_before = compressed_after;
    compressed_after = next_compressed_after;
  }
}

ConversionError raster_side_fault(const ScanState& scan, const std::string& input) {
  const CellType type = scan.format.type;
  const std::int64_t most_columns = max_row_cells(type);
  // Messages are built only for a fault: this runs after every piece.
  if (scan.format.grid_cells > 0) {
    // An ASCII grid's values may wrap however its writer likes; its header gives its size.
    if (scan.format.grid_columns <= most_columns) return {};
    return grid_fault(input, 0,
                      "the grid header's ncols " + std::to_string(scan.format.grid_columns) +
                          " is more than " + std::to_string(most_columns) + row_limit_reason(type));
  }
  if (scan.rows > max_raster_side) {
    return grid_fault(input, 0, "more than 2147483647 rows, the most a raster GDAL reads may have");
  }
  const auto values = [&] {
    return "more than " + std::to_string(most_columns) + " values on one row" +
           row_limit_reason(type);
  };
  if (scan.values_in_line > most_columns) return grid_fault(input, scan.position.line, values());
  // A first row that ended in this piece, perhaps on a line before the current one.
  if (scan.columns > most_columns) return grid_fault(input, 0, values());
  return {};
}

}  // namespace tavrix
