// The conversion run: input opened first, outputs written under temporary names, all put in
// place together only when everything succeeded.
#include "pipeline/run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "core/printable.h"
#include "input/esri_header.h"
#include "output/cleanup_on_signal.h"
#include "output/hdr_writer.h"
#include "output/progress.h"
#include "output/temporary_outputs.h"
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
};

ConversionError read_input_start(const std::string& input_path, file_io::Handle input,
                                 const RunSettings& settings, InputStart& start) {
  static constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
  bool ended = false;
  for (;;) {
    const std::string_view bytes = start.bytes;
    const std::string_view mark_part = bytes.substr(0, byte_order_mark.size());
    const bool mark_pending = !ended && mark_part.size() < byte_order_mark.size() &&
                              byte_order_mark.substr(0, mark_part.size()) == mark_part;
    const std::size_t mark = mark_part == byte_order_mark ? byte_order_mark.size() : 0;
    if (!mark_pending) {
      const GridHeaderReading reading = read_grid_header(
          bytes.substr(mark), ended, settings.cell_type, settings.nodata.has_value());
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

// The no-data value: the command line's, else the grid header's, else the default. None
// where an integer grid's header says nan: GDAL reads every cell of such a grid as data.
std::optional<double> raster_nodata(const RunSettings& settings, const InputStart& start) {
  if (settings.nodata) return *settings.nodata;
  if (start.grid_header) {
    const GridHeader& header = *start.grid_header;
    if (header.nodata) return *header.nodata;
    if (header.nodata_is_nan) {
      if (settings.cell_type == CellType::float32) return std::numeric_limits<double>::quiet_NaN();
      // Empty fields need a no-data value all the same.
      if (!settings.empty_as_nodata) return std::nullopt;
    }
    // `null` fields as GDAL reads them: its no-data value for float32 is the lowest float.
    if (header.nodata_is_null && settings.cell_type == CellType::float32) {
      return -static_cast<double>(std::numeric_limits<float>::max());
    }
  }
  return default_nodata;
}

// The header's description of the raster.
RasterDescription describe_raster(const RunSettings& settings, const InputStart& start,
                                  const ScanState& scan) {
  RasterDescription raster;
  raster.columns = scan.columns;
  raster.rows = scan.rows;
  raster.georeference = raster_georeference(settings, start);
  raster.nodata = raster_nodata(settings, start);
  raster.cell_type = settings.cell_type;
  raster.full_header = settings.full_header;
  return raster;
}

// An input without a header whose first line begins with a word the grid cannot hold, a
// misspelt keyword (`ncol 3`) or `null` without a header that names it: the message says what
// the first line may hold. Other faults stand as the scanner found them.
ConversionError first_word_fault(const std::string& input_path, const InputStart& start,
                                 const ConversionError& error) {
  if (start.grid_header || error.code != ErrorCode::unexpected_byte || error.line != 1) {
    return error;
  }
  std::string_view line = start.bytes;
  if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || static_cast<std::int64_t>(first) + 1 != error.column) {
    return error;
  }
  const std::size_t end = std::min(line.find_first_of(" \t,\r\n\x1A", first), line.size());
  const std::string_view word = line.substr(first, end - first);
  // A word that a header line or a row could begin with: null, or a word of letters followed by
  // a number, as a keyword is.
  bool keyword_like = true;
  for (const char c : word) {
    keyword_like = keyword_like && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_');
  }
  const std::size_t next = line.find_first_not_of(" \t", end);
  keyword_like = keyword_like && next != std::string_view::npos && next > end &&
                 std::string_view("0123456789+-.").find(line[next]) != std::string_view::npos;
  std::string lower_word(word);
  for (char& c : lower_word) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower_word != "null" && !keyword_like) return error;
  return grid_fault(input_path, 1,
                    "column " + std::to_string(error.column) + ": " + quoted(word) +
                        " is neither a grid header keyword nor a value: the first line holds a "
                        "header keyword (ncols, nrows, xllcorner, yllcorner, cellsize, "
                        "nodata_value) or the grid's first values");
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

ConversionError run(const RunSettings& settings, Progress& progress) {
  if (!names_a_file(settings.output_name)) {
    return fault(ErrorCode::cannot_create_output, settings.output_name);
  }
  const OutputPaths paths = output_paths_for(settings.output_name);
  const std::string input_path = input_name(settings);
  const std::string base = paths.header.substr(0, paths.header.size() - 4);  // less ".hdr"
  const std::string prj_path = base + ".prj";

  InputFile input;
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

  TemporaryOutput raster(paths.raster);
  TemporaryOutput header(paths.header);
  for (TemporaryOutput* output : {&raster, &header}) {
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

  // Empty fields, with --empty-as-nodata, and `null` fields under a header that says so, are
  // cells of the raster's no-data value.
  CellFormat format =
      cell_format_for(settings.cell_type, raster_nodata(settings, start).value_or(default_nodata),
                      settings.empty_as_nodata);
  format.kernel = settings.kernel.value_or(fastest_scan_kernel());
  format.decimal_comma = settings.decimal_comma;
  ScanState scan = scan_state_for(format);
  if (start.grid_header) {
    const GridHeader& grid = *start.grid_header;
    if (grid.rows > std::numeric_limits<std::int64_t>::max() / grid.columns) {
      return grid_fault(input_path, 0, "the grid header's nrows x ncols is too large");
    }
    // The values fill the header's rows in order, however its writer broke the lines.
    format.grid_columns = grid.columns;
    format.grid_cells = grid.rows * grid.columns;
    format.null_is_nodata = grid.nodata_is_null;
    format.decimal_comma = format.decimal_comma || grid.decimal_comma;
    // Lines count from the file's start.
    scan = scan_state_at_line_start(format, grid.columns);
    scan.line = grid.lines + 1;
    progress.input_done += static_cast<std::int64_t>(start.values_start);
  }
  error = convert_cells(input_path, input.handle, start.bytes.substr(start.values_start), raster,
                        progress, scan);
  if (error.code != ErrorCode::success) return first_word_fault(input_path, start, error);

  error = write_output(header, header_text(describe_raster(settings, start, scan)));
  if (error.code != ErrorCode::success) return error;

  if (!prj_text) return place_outputs(raster, header, nullptr, base);
  TemporaryOutput prj(prj_path);
  error = create_temporary(prj);
  if (error.code == ErrorCode::success) error = write_output(prj, *prj_text);
  if (error.code != ErrorCode::success) return error;
  return place_outputs(raster, header, &prj, base);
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
  try {
    error = run(settings, progress);
  } catch (const std::bad_alloc&) {
    return fail_with("Not enough memory");
  } catch (const std::exception& exception) {
    return fail_with(exception.what());
  }
  end_progress(progress, error.code == ErrorCode::success);
  if (error.code == ErrorCode::success) return true;
  const std::string message = error_message(error);
  std::fwrite(message.data(), 1, message.size(), console.err);
  std::fflush(console.err);
  return false;
}

}  // namespace tavrix
