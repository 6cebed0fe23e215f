#include "input/input_start.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/printable.h"
#include "input/separator_guess.h"

namespace tavrix {
namespace {

// An ASCII grid header is read whole before the values; a longer one is refused.
constexpr std::size_t max_grid_header_size = 64 * 1024;

// A plain grid's first value line is read whole, up to this much of it, before the values:
// its separators are guessed from it, and a line cut short would show a value cut short.
constexpr std::size_t max_first_line_size = 64 * 1024;
// Lines before it (blank or separator-only lines, a long skipped row) are read on to it up to
// this much of the input: a guess that saw no value line would let the grid be read blind.
constexpr std::size_t max_lines_before_values = 8 * 1024 * 1024;

// A name ending in ".xyz", in any letter case.
bool names_xyz_file(const std::string& path) {
  if (path.size() < 4) return false;
  std::string extension = path.substr(path.size() - 4);
  for (char& byte : extension) byte = byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
  return extension == ".xyz";
}

ConversionError no_grid_header(const InputSource& source) {
  return grid_fault(source.name, 0,
                    "no ESRI ASCII grid header (ncols, nrows, ...) starts the input, as "
                    "--format esri says");
}

// Appends the input's next bytes to the start; `ended` once it has none left, or once they hold
// a 0x1A byte, which ends the input: a writer may keep a pipe open after it.
ConversionError read_more(InputSource& source, InputStart& start, bool& ended) {
  unsigned char buffer[16 * 1024];
  const std::int64_t count = read_input(source, buffer, sizeof buffer);
  if (count < 0) return read_fault(source);
  const auto size = static_cast<std::size_t>(count);
  ended = count == 0 || std::memchr(buffer, 0x1A, size) != nullptr;
  start.bytes.append(reinterpret_cast<const char*>(buffer), size);
  return {};
}

// A plain grid's start: on to the end of its first value line, where the start does not hold it
// yet (a pipe hands over what has been written so far; a wide grid's first row runs on).
ConversionError read_first_value_line(InputSource& source, const RunSettings& settings,
                                      InputStart& start, bool ended) {
  for (;;) {
    const SeparatorGuess guess =
        guess_separators(start.bytes, settings.skip_rows, false, settings.skip_columns);
    if (ended || guess.line_ended) break;
    if (guess.line != 0 && start.bytes.size() - guess.line_offset >= max_first_line_size) break;
    if (guess.line == 0 && start.bytes.size() >= max_lines_before_values) {
      // A separator given on the command line needs no guess.
      if (settings.separator) break;
      return grid_fault(source.name, 0,
                        "no value line within the first 8 MiB, from which to tell its "
                        "separators: give --separator");
    }
    // The guess reads the start from its first byte: before a long run of lines without a
    // value, it runs again only once the start has grown by a quarter.
    const std::size_t size = start.bytes.size();
    const std::size_t guess_again_at = size + (size >= 256 * 1024 ? size / 4 : 1);
    while (!ended && start.bytes.size() < guess_again_at) {
      if (ConversionError error = read_more(source, start, ended);
          error.code != ErrorCode::success) {
        return error;
      }
    }
  }
  start.ended = ended;
  return {};
}

}  // namespace

namespace {

// The header read with the cell type whose value its nodata_value must be; with --type auto (or
// no --type) and no --nodata, the narrowest of the automatic types that holds it, in `type`.
GridHeaderReading read_header_as(std::string_view bytes, bool ended, const RunSettings& settings,
                                 CellType& type) {
  const bool nodata_given = settings.nodata.has_value() || settings.no_nodata;
  GridHeaderReading reading = read_grid_header(bytes, ended, type, nodata_given);
  if ((settings.type_given && !settings.auto_type) || nodata_given) return reading;
  for (const CellType wider : {CellType::int32, CellType::float32}) {
    if (reading.status != GridHeaderReading::Status::fault) break;
    reading = read_grid_header(bytes, ended, wider, false);
    if (reading.status != GridHeaderReading::Status::fault) type = wider;
  }
  return reading;
}

}  // namespace

bool reads_xyz(const RunSettings& settings, const InputSource& source) {
  if (settings.input_format) return settings.input_format == InputFormat::xyz;
  return names_xyz_file(source.format_name);
}

ConversionError read_input_start(InputSource& source, const RunSettings& settings,
                                 InputStart& start) {
  start.cell_type = settings.cell_type;
  // The format named, by --format or the input's name; else the start of the input tells.
  std::optional<InputFormat> named = settings.input_format;
  if (!named && reads_xyz(settings, source)) named = InputFormat::xyz;
  // An XYZ grid is read whole in passes of its own.
  if (named == InputFormat::xyz) {
    start.format = *named;
    return {};
  }
  if (named == InputFormat::plain) return read_first_value_line(source, settings, start, false);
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
          if (named) return no_grid_header(source);
          // The scanner reads the whole input, the mark included.
          return read_first_value_line(source, settings, start, ended);
        case GridHeaderReading::Status::complete:
          start.format = InputFormat::esri;
          start.values_start = mark + reading.header.bytes;
          start.grid_header = reading.header;
          return {};
        case GridHeaderReading::Status::fault:
          return grid_fault(source.name, reading.line, reading.problem);
        case GridHeaderReading::Status::need_more:
          if (start.bytes.size() >= max_grid_header_size) {
            // Blanks without end before any header line: a grid of values, for the scanner.
            if (reading.header.lines == 0) {
              return named ? no_grid_header(source)
                           : read_first_value_line(source, settings, start, ended);
            }
            return grid_fault(source.name, 0, "the grid header is longer than 64 KiB");
          }
          break;
      }
    }
    if (ConversionError error = read_more(source, start, ended); error.code != ErrorCode::success) {
      return error;
    }
  }
}

ConversionError first_line_fault(const InputSource& source, const InputStart& start,
                                 const ConversionError& error) {
  if (start.grid_header || error.code != ErrorCode::unexpected_byte) return error;
  // Column names over the values, as a spreadsheet exports them.
  if (error.line == guess_separators(start.bytes, error.line - 1).line &&
      is_header_row(start.bytes, error.line)) {
    return grid_fault(
        source.name, error.line,
        "a header row of column names, where a row of values should be; --skip-rows " +
            std::to_string(error.line) + " skips it");
  }
  if (error.line != 1) return error;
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
  return grid_fault(source.name, 1,
                    "column " + std::to_string(error.column) + ": " + quoted(word) +
                        " is neither a grid header keyword nor a value: the first line holds a "
                        "header keyword (ncols, nrows, xllcorner, yllcorner, cellsize, "
                        "nodata_value) or the grid's first values");
}

}  // namespace tavrix
