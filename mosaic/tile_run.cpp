#include "mosaic/tile_run.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "mosaic/joined_rows.h"
#include "mosaic/tile_layout.h"
#include "mosaic/tile_names.h"
#include "output/cleanup_on_signal.h"
#include "output/progress.h"
#include "output/temporary_outputs.h"
#include "pipeline/raster_plan.h"
#include "pipeline/run.h"
#include "pipeline/worker_thread.h"
#include "platform/file_io.h"

#if TAVRIX_WORKER_THREADS
#include <mutex>
#include <thread>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrix {
namespace {

#if TAVRIX_WORKER_THREADS
using TileMutex = std::mutex;
using TileLock = std::lock_guard<std::mutex>;
#else
// One thread converts every tile: nothing to lock.
struct TileMutex {};
struct TileLock {
  explicit TileLock(TileMutex&) {}
};
#endif

// Where the tiles' cells are kept until the raster is written: in each tile's own temporary
// raster, kept open, while it has no name (nothing is left behind should the process end) and
// the count of open files stays well within what a process may have; else copied into one
// store file, each tile's rows one after another.
struct TileStore {
  TemporaryOutput file;
  std::int64_t end = 0;
  std::vector<TileCells> cells;                             // by tile
  std::vector<std::unique_ptr<TemporaryOutput>> kept_open;  // the tiles' own rasters
};

constexpr std::size_t max_tiles_kept_open = 256;

// What the converting threads share; changed under `mutex`.
struct TileWork {
  const RunSettings& settings;
  const std::vector<std::string>& names;
  TileStore& store;
  Progress& progress;
  std::vector<TileRaster> tiles;
  std::atomic<std::size_t> next = 0;
  std::atomic<std::size_t> failed_index = SIZE_MAX;  // the first tile that failed
  TileMutex mutex{};
  ConversionError error{};
  std::exception_ptr exception{};
  std::vector<std::int64_t> input_shares{};  // by tile: its file's bytes, or its archive's share
};

// A tile is converted as the one input of a run would be, with its own no-data value: the
// joined raster's replaces it cell by cell.
RunSettings tile_settings(const RunSettings& settings, const std::string& name) {
  RunSettings tile = settings;
  tile.tile_paths.clear();
  tile.input_path = name;
  tile.console_mode = ConsoleMode::quiet;
  tile.nodata.reset();
  if (tile.auto_type || !tile.type_given) tile.cell_type = CellType::int16;
  return tile;
}

std::int64_t raster_bytes(const RasterDescription& raster) {
  return raster.columns * raster.rows * cell_bytes(raster.cell_type);
}

// Keeps the tile's converted cells: its raster itself, or a copy at the end of the store.
ConversionError keep_cells(TileWork& work, std::size_t index, ConvertedGrid& grid) {
  if (grid.raster->temp_path.empty() && work.store.kept_open.size() < max_tiles_kept_open) {
    work.store.cells[index] = {grid.raster->handle, 0};
    work.store.kept_open.push_back(std::move(grid.raster));
    return {};
  }
  const std::int64_t size = raster_bytes(grid.description);
  std::vector<unsigned char> buffer(static_cast<std::size_t>(size < (1 << 20) ? size : 1 << 20));
  work.store.cells[index] = {work.store.file.handle, work.store.end};
  for (std::int64_t done = 0; done < size;) {
    const std::size_t part = static_cast<std::size_t>(
        size - done < static_cast<std::int64_t>(buffer.size()) ? size - done : buffer.size());
    if (file_io::read_at(grid.raster->handle, done, buffer.data(), part) !=
        static_cast<std::int64_t>(part)) {
      return file_fault(ErrorCode::cannot_read_input, work.names[index],
                        file_io::last_error_text());
    }
    if (!file_io::write_all_at(work.store.file.handle, work.store.end + done, buffer.data(),
                               part)) {
      return file_fault(ErrorCode::cannot_write_output, work.settings.output_name,
                        file_io::last_error_text());
    }
    done += static_cast<std::int64_t>(part);
  }
  work.store.end += size;
  return {};
}

ConversionError convert_tile(TileWork& work, std::size_t index) {
  const std::string& name = work.names[index];
  if (name == "-") {
    return tile_fault("-", "standard input cannot be one of several tiles; name the file");
  }
  Progress quiet{work.progress.console, ConsoleMode::quiet};
  ConvertedGrid grid;
  TAVRIX_RETURN_IF_FAILED(convert_to_temporary(tile_settings(work.settings, name), quiet, grid));
  if (grid.format == InputFormat::plain) {
    return tile_fault(name,
                      "a plain grid, whose header-less rows say nothing of where it lies among "
                      "the tiles; tiles are ASCII grids or XYZ grids");
  }
  const TileLock lock(work.mutex);
  TAVRIX_RETURN_IF_FAILED(keep_cells(work, index, grid));
  work.tiles[index] = {name, grid.description, grid.prj_text};
  advance_progress(work.progress,
                   static_cast<std::size_t>(grid.description.columns * grid.description.rows),
                   static_cast<std::size_t>(work.input_shares[index]));
  return {};
}

// Notes the failure of tile `index`: of several, the first tile's is the one told, whichever
// thread met it first, so that a run names the same tile every time.
void note_failure(TileWork& work, std::size_t index, const ConversionError& error,
                  std::exception_ptr exception) {
  const TileLock lock(work.mutex);
  if (index >= work.failed_index) return;
  work.failed_index = index;
  work.error = error;
  work.exception = std::move(exception);
}

// Converts tiles until none is left, or none is left before a tile that failed.
void convert_tiles(TileWork& work) {
  for (;;) {
    const std::size_t index = work.next++;
    if (index >= work.names.size() || index > work.failed_index) return;
    try {
      const ConversionError error = convert_tile(work, index);
      if (error.code != ErrorCode::success) note_failure(work, index, error, nullptr);
    } catch (...) {
      note_failure(work, index, {}, std::current_exception());
    }
  }
}

// Every tile converted into the store, on two threads where there are two.
ConversionError convert_all(TileWork& work) {
#if TAVRIX_WORKER_THREADS
  std::thread second;
  if (work.names.size() > 1) {
    // The thread keeps the signals blocked: their handler runs on the run's own thread.
    const cleanup_on_signal::Deferral deferral;
    try {
      second = std::thread([&work] { convert_tiles(work); });
    } catch (const std::system_error&) {
      // No thread to be had: the one thread converts every tile.
    }
  }
  convert_tiles(work);
  if (second.joinable()) second.join();
#else
  convert_tiles(work);
#endif
  if (work.exception) std::rethrow_exception(work.exception);
  return work.error;
}

std::int64_t file_size(const std::string& path) {
  file_io::Handle handle = file_io::no_handle;
  if (file_io::open_regular_file(path, handle) != file_io::SmallFile::read) return 0;
  const std::int64_t size = file_io::regular_file_size(handle);
  file_io::close_handle(handle);
  return size > 0 ? size : 0;
}

// The tiles of the inputs, with the bytes each stands for in the progress: a file's size, or
// an equal share of its archive's.
ConversionError list_tiles(const std::vector<std::string>& inputs, std::vector<std::string>& names,
                           std::vector<std::int64_t>& shares) {
  for (const std::string& input : inputs) {
    const std::size_t before = names.size();
    TAVRIX_RETURN_IF_FAILED(tile_names({input}, names));
    const auto count = static_cast<std::int64_t>(names.size() - before);
    const std::int64_t size = file_size(input);
    for (std::int64_t i = 0; i < count; ++i) shares.push_back(size / count);
  }
  return {};
}

ConversionError join(const RunSettings& settings, Progress& progress, std::size_t& tile_count) {
  RasterPlan plan;
  TAVRIX_RETURN_IF_FAILED(plan_outputs(settings, plan));
  std::vector<std::string> names;
  std::vector<std::int64_t> shares;
  TAVRIX_RETURN_IF_FAILED(list_tiles(settings.tile_paths, names, shares));
  tile_count = names.size();
  TileStore store{
      TemporaryOutput(plan.base + ".tiles"), 0, std::vector<TileCells>(names.size()), {}};
  TAVRIX_RETURN_IF_FAILED(create_temporary(store.file));

  TileWork work{settings, names, store, progress, std::vector<TileRaster>(names.size())};
  work.input_shares = shares;
  progress.input_size = 0;
  for (const std::int64_t share : shares) progress.input_size += share;
  start_progress(progress);
  TAVRIX_RETURN_IF_FAILED(convert_all(work));

  TileLayout layout;
  TAVRIX_RETURN_IF_FAILED(lay_out_tiles(work.tiles, layout));
  std::optional<std::string> prj_text;
  TAVRIX_RETURN_IF_FAILED(joined_coordinate_system(settings, work.tiles, prj_text));
  if (settings.prj_text) prj_text = settings.prj_text;
  RasterDescription raster = layout.raster;
  raster.cell_type = joined_cell_type(settings, work.tiles);
  raster.nodata = joined_nodata(settings, work.tiles);
  raster.byte_order = settings.byte_order;
  raster.full_header = settings.full_header;

  TemporaryOutput output(plan.paths.raster);
  TAVRIX_RETURN_IF_FAILED(create_temporary(output));
  TAVRIX_RETURN_IF_FAILED(
      write_joined_rows(work.tiles, store.cells, layout, raster, settings.overlap, output));
  return place_with_side_files(settings, output, raster, prj_text);
}

}  // namespace

bool join_tiles(const RunSettings& settings, const Console& console) {
#if defined(__GLIBC__)
  // Each tile's conversion takes and lets go of the same large buffers. Kept by the allocator
  // rather than mapped afresh, they are not zeroed again by the system for every tile.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
  Progress progress{console, settings.console_mode};
  std::size_t tile_count = 0;
  return run_and_report(
      progress, console, [&] { return join(settings, progress, tile_count); },
      [&] {
        if (settings.console_mode == ConsoleMode::percent) {
          std::fprintf(console.out, "Tiles: %zu joined, %lld bytes read\r\n", tile_count,
                       static_cast<long long>(progress.input_done));
          std::fflush(console.out);
        }
      });
}

}  // namespace tavrix
