// The conversion run: input opened first, outputs written under temporary names, all put in
// place together only when everything succeeded.
#include "run.h"

#include <string>

#include "cell_conversion.h"
#include "convert.h"
#include "file_io.h"
#include "header.h"
#include "output_files.h"
#include "progress.h"

namespace tavrix {
namespace {

// Its destructor closes the handle on every return from run, the early fault returns included, and
// only when a handle was opened.
struct InputFile {
  file_io::Handle handle = file_io::no_handle;
  ~InputFile() {
    if (handle != file_io::no_handle) file_io::close_handle(handle);
  }
};

bool reads_standard_input(const RunSettings& settings) {
  return settings.input_path == "-";
}

// The input's name in messages.
std::string input_name(const RunSettings& settings) {
  return reads_standard_input(settings) ? "<stdin>" : settings.input_path;
}

// Only the georeference and nodata options that were given are copied; absent ones keep
// RasterDescription's defaults. Columns and rows come from the finished scan, so this is called
// only after convert_cells.
RasterDescription describe_raster(const RunSettings& settings, const ScanState& scan) {
  RasterDescription raster;
  raster.columns = scan.columns;
  raster.rows = scan.rows;
  Georeference& place = raster.georeference;
  if (settings.ulxmap) place.ulxmap = *settings.ulxmap;
  if (settings.ulymap) place.ulymap = *settings.ulymap;
  if (settings.xdim) place.xdim = *settings.xdim;
  if (settings.ydim) place.ydim = *settings.ydim;
  if (settings.nodata) raster.nodata = *settings.nodata;
  raster.cell_type = settings.cell_type;
  raster.full_header = settings.full_header;
  return raster;
}

ConversionError run(const RunSettings& settings, Progress& progress) {
  const OutputPaths paths = output_paths_for(settings.output_name);
  const std::string input_path = input_name(settings);

  InputFile input;
  // Standard input has no path, so it skips the check below that the outputs are not the input.
  if (reads_standard_input(settings)) {
    if (!file_io::open_standard_input(input.handle)) {
      return fault(ErrorCode::cannot_open_input, input_path);
    }
  } else {
    if (!file_io::open_input(settings.input_path, input.handle)) {
      // Some systems refuse to open a directory at all, others fail its first read: either
      // way it is a file that cannot be read.
      return fault(file_io::is_directory(settings.input_path) ? ErrorCode::cannot_read_input
                                                              : ErrorCode::cannot_open_input,
                   input_path);
    }
    // Checked before any temporary exists, so refusing leaves nothing to clean up.
    for (const std::string* path : {&paths.raster, &paths.header}) {
      if (file_io::same_file(settings.input_path, *path)) {
        return fault(ErrorCode::output_is_input, *path);
      }
    }
  }

  // Declared after `input`, so they are destroyed before it. On any early return below, their
  // destructors remove the temporaries.
  TemporaryOutput raster{paths.raster, {}, file_io::no_handle};
  TemporaryOutput header{paths.header, {}, file_io::no_handle};
  for (TemporaryOutput* output : {&raster, &header}) {
    if (ConversionError error = create_temporary(*output); error.code != ErrorCode::success) {
      return error;
    }
  }

  progress.input_size = file_io::regular_file_size(input.handle);
  start_progress(progress);
  ScanState scan;
  ConversionError error = convert_cells(input_path, input.handle, {}, raster, progress, scan);
  if (error.code != ErrorCode::success) return error;
  // Writes that were lost may be reported only at close, so a failed close counts as a write
  // fault.
  if (!close_output(raster)) return fault(ErrorCode::cannot_write_output, raster.final_path);

  // The header needs the scan's column and row counts, so it can be written only after every cell
  // is converted.
  error = write_and_close(header, header_text(describe_raster(settings, scan)));
  if (error.code != ErrorCode::success) return error;
  // No .prj output here, so only the raster and header are put in place.
  return put_in_place(raster, header, nullptr);
}

}  // namespace

bool convert_grid(const RunSettings& settings, const Console& console) {
  Progress progress{console, settings.console_mode};
  const ConversionError error = run(settings, progress);
  // Progress ends on failure too, and before the error message is written to console.err.
  end_progress(progress, error.code == ErrorCode::success);
  if (error.code == ErrorCode::success) return true;
  const std::string message = error_message(error);
  std::fwrite(message.data(), 1, message.size(), console.err);
  std::fflush(console.err);
  return false;
}

}  // namespace tavrix
