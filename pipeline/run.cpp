// The conversion run: input opened first, outputs written under temporary names, all put in
// place together only when everything succeeded.
#include "pipeline/run.h"

#include <cmath>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "input/esri_header.h"
#include "output/cleanup_on_signal.h"
#include "output/hdr_writer.h"
#include "output/progress.h"
#include "output/temporary_outputs.h"
#include "pipeline/auto_type.h"
#include "pipeline/convert.h"
#include "pipeline/read_loop.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

// An ASCII grid header is read whole before the values; a longer one is refused.
constexpr std::size_t max_grid_header_size = 64 * 1024;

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

ConversionError grid_fault(const std::string& path, std::int64_t line, std::string detail) {
  ConversionError error = fault(ErrorCode::grid_header, path);
  error.line = line;
  error.detail = std::move(detail);
  return error;
}

// The start of the input: the bytes read to find whether it has a grid header, and the header.
struct InputStart {
  std::string bytes;
  std::size_t values_start = 0;  // where the scanner takes over
  std::optional<GridHeader> grid_header;
  // The cell type to convert to first: with --type auto, the narrowest that holds the no-data
  // value, which a header's nodata_value may widen.
  CellType cell_type = CellType::int16;
};

// The header read with the cell type that its nodata_value must be a value of; with --type
// auto and no --nodata, the narrowest of the automatic types that holds it, in `type`.
GridHeaderReading read_header_as(std::string_view bytes, bool ended, const RunSettings& settings,
                                 CellType& type) {
  GridHeaderReading reading =
      read_grid_header(bytes, ended, settings.cell_type, settings.nodata.has_value());
  if (!settings.auto_type || settings.nodata) return reading;
  for (const CellType wider : {CellType::int32, CellType::float32}) {
    if (reading.status != GridHeaderReading::Status::fault) break;
    reading = read_grid_header(bytes, ended, wider, false);
    if (reading.status != GridHeaderReading::Status::fault) type = wider;
  }
  return reading;
}

ConversionError read_input_start(const std::string& input_path, file_io::Handle input,
                                 const RunSettings& settings, InputStart& start) {
  start.cell_type = settings.cell_type;
  static constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  bool ended = false;
  for (;;) {
    const std::string_view bytes = start.bytes;
    const std::string_view mark_part = bytes.substr(0, byte_order_mark.size());
    const bool mark_pending = !ended && mark_part.size() < byte_order_mark.size() &&
                              byte_order_mark.substr(0, mark_part.size()) == mark_part;
    const std::size_t mark = mark_part == byte_order_mark ? byte_order_mark.size() : 0;
    if (!mark_pending) {
      const GridHeaderReading reading =
          read_header_as(bytes.substr(mark), ended, settings, start.cell_type);
      switch (reading.status) {
        case GridHeaderReading::Status::none:
          return {};  // the scanner reads the whole input, the mark included
        case GridHeaderReading::Status::complete:
          start.values_start = mark + reading.header.bytes;
          start.grid_header = reading.header;
          return {};
        case GridHeaderReading::Status::fault:
          return grid_fault(input_path, reading.line, reading.problem);
        case GridHeaderReading::Status::need_more:
          if (start.bytes.size() >= max_grid_header_size) {
            // Blanks without end before any header line: a grid of values, for the scanner.
            if (reading.header.lines == 0) return {};
            return grid_fault(input_path, 0, "the grid header is longer than 64 KiB");
          }
          break;
      }
    }
    unsigned char buffer[16 * 1024];
    const std::int64_t count = file_io::read_some(input, buffer, sizeof buffer);
    if (count < 0) return fault(ErrorCode::cannot_read_input, input_path);
    ended = count == 0;
    start.bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  }
}

// The .prj that an ASCII grid's writer leaves beside it: dem.asc gives dem.prj, and with
// `extension` ".PRJ", as older writers name it, DEM.ASC gives DEM.PRJ.
std::string prj_beside(const std::string& input_path, const char* extension) {
#ifdef _WIN32
  const std::size_t name_start = input_path.find_last_of("/\\:") + 1;
#else
  const std::size_t name_start = input_path.rfind('/') + 1;
#endif
  const std::size_t dot = input_path.rfind('.');
  const std::size_t stem_end =
      dot != std::string::npos && dot > name_start ? dot : input_path.size();
  return input_path.substr(0, stem_end) + extension;
}

// Reads a whole small file; nullopt when it does not exist, and a fault when it cannot be read.
ConversionError read_if_present(const std::string& path, std::optional<std::string>& text) {
  if (!file_io::is_file(path)) return {};
  InputFile file;
  if (!file_io::open_input(path, file.handle)) return fault(ErrorCode::cannot_read_input, path);
  std::string bytes;
  unsigned char buffer[4096];
  std::int64_t count = 0;
  while ((count = file_io::read_some(file.handle, buffer, sizeof buffer)) > 0) {
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  }
  if (count < 0) return fault(ErrorCode::cannot_read_input, path);
  text = std::move(bytes);
  return {};
}

// Where the raster lies: the command line's values win over the grid header's, which win over
// the defaults. A cell size from the command line keeps the grid's lower-left corner (or centre)
// where its header puts it.
Georeference raster_georeference(const RunSettings& settings, const InputStart& start) {
  Georeference place = default_georeference;
  if (start.grid_header) {
    const Georeference& grid = start.grid_header->georeference;
    place = grid_georeference(*start.grid_header, settings.xdim.value_or(grid.xdim),
                              settings.ydim.value_or(grid.ydim));
  }
  if (settings.ulxmap) place.ulxmap = *settings.ulxmap;
  if (settings.ulymap) place.ulymap = *settings.ulymap;
  if (settings.xdim) place.xdim = *settings.xdim;
  if (settings.ydim) place.ydim = *settings.ydim;
  return place;
}

// The no-data value: the command line's, else the grid header's, else the default where the
// cell type holds it. An unsigned raster without one has none: every cell is data.
std::optional<double> raster_nodata(const RunSettings& settings, const InputStart& start) {
  if (settings.nodata) return *settings.nodata;
  if (start.grid_header && start.grid_header->nodata) return *start.grid_header->nodata;
  if (!traits_of(settings.cell_type).is_signed) return std::nullopt;
  return default_nodata;
}

// The header's description of the raster, whose cells the scan wrote.
RasterDescription describe_raster(const RunSettings& settings, const InputStart& start,
                                  const ScanState& scan) {
  RasterDescription raster;
  raster.columns = scan.columns;
  raster.rows = scan.rows;
  raster.georeference = raster_georeference(settings, start);
  raster.nodata = raster_nodata(settings, start);
  raster.cell_type = scan.format.type;
  raster.byte_order = settings.byte_order;
  raster.full_header = settings.full_header;
  return raster;
}

// A grid under a header must have the header's shape.
ConversionError check_grid_shape(const std::string& input_path, const GridHeader& grid,
                                 const ScanState& scan) {
  if (scan.error.code == ErrorCode::row_length_mismatch) {
    return grid_fault(input_path, scan.error.line,
                      std::to_string(scan.error.values) +
                          (scan.error.values == 1 ? " value" : " values") + ", expected " +
                          std::to_string(grid.columns) + " as ncols says");
  }
  if (scan.error.code == ErrorCode::success && scan.rows != grid.rows) {
    return grid_fault(input_path, 0,
                      std::to_string(scan.rows) + (scan.rows == 1 ? " row" : " rows") +
                          ", expected " + std::to_string(grid.rows) + " as nrows says");
  }
  return {};
}

// GDAL keeps statistics of a raster's cells beside it (<base>.stx, <raster>.aux.xml) and
// trusts them over the cells: once new cells are in place, those of the older raster would
// show a wrong range and histogram.
void remove_older_statistics(const std::string& base, const std::string& raster_path) {
  file_io::remove_file(base + ".stx");
  file_io::remove_file(raster_path + ".aux.xml");
}

ConversionError place_outputs(TemporaryOutput& raster, TemporaryOutput& header,
                              TemporaryOutput* prj, const std::string& base) {
  // A signal meanwhile ends the run only once the older statistics are gone too: a new raster
  // beside them would show their range and histogram in GDAL.
  const cleanup_on_signal::Deferral deferral;
  ConversionError error = put_in_place(raster, header, prj);
  if (error.code == ErrorCode::success) remove_older_statistics(base, raster.final_path);
  return error;
}

ConversionError run(const RunSettings& settings, Progress& progress, CellType& cell_type) {
  if (!names_a_file(settings.output_name)) {
    return fault(ErrorCode::cannot_create_output, settings.output_name);
  }
  const OutputPaths paths = output_paths_for(settings.output_name);
  const std::string input_path = input_name(settings);
  const std::string base = paths.header.substr(0, paths.header.size() - 4);  // less ".hdr"
  const std::string prj_path = base + ".prj";

  // Standard input, for --type auto: removed after the input is closed.
  TemporaryOutput spool(paths.raster);
  InputFile input;
  if (reads_standard_input(settings)) {
    if (!file_io::open_standard_input(input.handle)) {
      return fault(ErrorCode::cannot_open_input, input_path);
    }
    if (settings.auto_type) {
      if (ConversionError error = spool_input(input_path, input.handle, spool);
          error.code != ErrorCode::success) {
        return error;
      }
    }
  } else {
    if (!file_io::open_input(settings.input_path, input.handle)) {
      // Some systems refuse to open a directory at all, others fail its first read: either
      // way it is a file that cannot be read.
      return fault(file_io::is_directory(settings.input_path) ? ErrorCode::cannot_read_input
                                                              : ErrorCode::cannot_open_input,
                   input_path);
    }
    for (const std::string* path : {&paths.raster, &paths.header}) {
      if (file_io::same_file(settings.input_path, *path)) {
        return fault(ErrorCode::output_is_input, *path);
      }
    }
    // A .prj from the command line would replace an input of that name.
    if (settings.prj_text && file_io::same_file(settings.input_path, prj_path)) {
      return fault(ErrorCode::output_is_input, prj_path);
    }
  }

  auto raster = std::make_unique<TemporaryOutput>(paths.raster);
  TemporaryOutput header(paths.header);
  for (TemporaryOutput* output : {raster.get(), &header}) {
    if (ConversionError error = create_temporary(*output); error.code != ErrorCode::success) {
      return error;
    }
  }

  progress.input_size = file_io::regular_file_size(input.handle);
  start_progress(progress);
  InputStart start;
  ConversionError error = read_input_start(input_path, input.handle, settings, start);
  if (error.code != ErrorCode::success) return error;
  if (start.grid_header) {
    const Georeference place = raster_georeference(settings, start);
    if (!std::isfinite(place.ulxmap) || !std::isfinite(place.ulymap)) {
      return grid_fault(input_path, 0,
                        "the grid header and the cell size place the upper-left cell beyond any "
                        "finite coordinate");
    }
  }

  std::optional<std::string> prj_text = settings.prj_text;
  if (!prj_text && start.grid_header && !reads_standard_input(settings)) {
    for (const char* extension : {".prj", ".PRJ"}) {
      if (prj_text) break;
      error = read_if_present(prj_beside(settings.input_path, extension), prj_text);
      if (error.code != ErrorCode::success) return error;
    }
  }

  // Empty fields, with --empty-as-nodata, are cells of the raster's no-data value (the
  // command line refuses the option for a type with no default, without --nodata).
  const std::optional<double> nodata = raster_nodata(settings, start);
  cell_type = start.cell_type;
  ScanState scan;
  for (;;) {
    CellFormat format =
        cell_format_for(cell_type, nodata.value_or(0),
                        settings.empty_as_nodata && nodata.has_value(), settings.byte_order);
    format.kernel = settings.kernel.value_or(fastest_scan_kernel());
    scan = scan_state_for(format);
    if (start.grid_header) {
      // The header fixes the row length before the first row; lines count from the file's
      // start.
      scan = scan_state_at_line_start(format, start.grid_header->columns);
      scan.line = start.grid_header->lines + 1;
      progress.input_done += static_cast<std::int64_t>(start.values_start);
    }
    error = convert_cells(input_path, input.handle, start.bytes.substr(start.values_start), *raster,
                          progress, scan);
    const std::optional<CellType> wider =
        settings.auto_type ? wider_auto_type(cell_type, error) : std::nullopt;
    if (!wider) break;
    // Again from the input's first value, into a new temporary raster.
    cell_type = *wider;
    raster = std::make_unique<TemporaryOutput>(paths.raster);
    error = create_temporary(*raster);
    if (error.code != ErrorCode::success) return error;
    error = reopen_input(reads_standard_input(settings) ? spool.temp_path : settings.input_path,
                         input_path, start.bytes.size(), input.handle);
    if (error.code != ErrorCode::success) return error;
    restart_progress(progress);
  }
  if (start.grid_header &&
      (error.code == ErrorCode::success || error.code == ErrorCode::row_length_mismatch)) {
    const ConversionError shape = check_grid_shape(input_path, *start.grid_header, scan);
    if (shape.code != ErrorCode::success) return shape;
  }
  if (error.code != ErrorCode::success) return error;

  error = write_output(header, header_text(describe_raster(settings, start, scan)));
  if (error.code != ErrorCode::success) return error;

  if (!prj_text) return place_outputs(*raster, header, nullptr, base);
  TemporaryOutput prj(prj_path);
  error = create_temporary(prj);
  if (error.code == ErrorCode::success) error = write_output(prj, *prj_text);
  if (error.code != ErrorCode::success) return error;
  return place_outputs(*raster, header, &prj, base);
}

}  // namespace

bool convert_grid(const RunSettings& settings, const Console& console) {
  Progress progress{console, settings.console_mode};
  // An exception (a failed allocation, above all) is caught here, in the run's caller, so that
  // the run's temporaries are removed on its way out. Its line is printed without allocating.
  const auto fail_with = [&](const char* what) {
    end_progress(progress, false);
    for (const char* part : {"ERROR - ", what, "\r\n"}) std::fputs(part, console.err);
    std::fflush(console.err);
    return false;
  };
  ConversionError error;
  CellType cell_type = settings.cell_type;  // the raster's: with --type auto, the one chosen
  try {
    error = run(settings, progress, cell_type);
  } catch (const std::bad_alloc&) {
    return fail_with("Not enough memory");
  } catch (const std::exception& exception) {
    return fail_with(exception.what());
  }
  end_progress(progress, error.code == ErrorCode::success);
  if (error.code == ErrorCode::success) {
    if (settings.auto_type && settings.console_mode == ConsoleMode::percent) {
      std::fprintf(console.out, "Cell type: %s\r\n", traits_of(cell_type).name.data());
      std::fflush(console.out);
    }
    return true;
  }
  const std::string message = error_message(error);
  std::fwrite(message.data(), 1, message.size(), console.err);
  std::fflush(console.err);
  return false;
}

}  // namespace tavrix
