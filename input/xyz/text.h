// The text of an XYZ grid: one point per line, its x, y and z among columns separated by
// spaces, tabs, commas or semicolons, and an optional first line of column names. Both passes
// over an XYZ input read it through these.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/conversion_error.h"
#include "platform/file_io.h"

namespace tavrix {

// How the lines of one XYZ input are split.
struct XyzSyntax {
  // Semicolons separate the columns, and a comma in a number is its decimal point, as
  // spreadsheets write in much of Europe. Decided by the first line holding a semicolon, or by
  // the first data line (see settle_decimal_comma()).
  bool decimal_comma = false;
  std::array<int, 3> columns{0, 1, 2};  // 0-based: the columns of x, y and z
  int fields_needed = 3;                // the columns a data line must have at least
  std::int64_t header_line = 0;         // the line of column names; 0 when there is none
};

// The x, y and z fields of a data line, each with its 1-based byte column in the line.
struct XyzFields {
  std::array<std::string_view, 3> text;
  std::array<std::int64_t, 3> column{};
  // Where commas separate columns, a comma or semicolon in a line two of whose columns lie
  // apart by blanks alone may be a decimal comma, which read as a separator would split its
  // value: the 1-based byte column of the first one after a column split; else 0.
  std::int64_t mark_among_blank_gaps = 0;
};

// True for a line of nothing but blanks, which is skipped.
bool is_blank_line(std::string_view line);

// Which of x (0), y (1) and z (2) a column name stands for (x, lon..., east...; y, lat...,
// north...; z, alt..., height..., elev...), in quotes or not; -1 for none.
int xyz_axis_of_name(std::string_view name);

// The syntax of an input whose first non-blank line is `line`, at `line_number`: whether it is
// a line of column names, and which columns hold x, y and z (given 1-based by `chosen`, else
// named by the header line, else the first three).
XyzSyntax xyz_syntax_for(std::string_view line, std::int64_t line_number,
                         const std::optional<std::array<int, 3>>& chosen);

// The first data line settles what a comma is where no semicolon in the first line has: a
// decimal mark where the line holds a semicolon, or a comma among columns apart by blanks
// (`0 1 2,5`), as GDAL reads them; else a separator.
void settle_decimal_comma(XyzSyntax& syntax, std::string_view first_data_line);

// The mark of XyzFields::mark_among_blank_gaps in a line.
std::int64_t mark_among_blank_gaps(std::string_view line, const XyzSyntax& syntax);

// Splits a data line into `fields`; returns the count of columns found, up to
// syntax.fields_needed (fewer: the line is too short). Further columns are not looked at.
int split_xyz_line(std::string_view line, const XyzSyntax& syntax, XyzFields& fields);

// Reads a coordinate: a finite decimal number with an optional sign, fraction and exponent.
bool parse_coordinate(std::string_view text, bool decimal_comma, double& value);

// Input is read in pieces of this size; no line may be longer.
constexpr std::size_t xyz_piece_size = 1024 * 1024;

// The most read at a time: little enough that what the system copies in is still in the
// processor's cache when the lines are read.
constexpr std::size_t xyz_read_size = 128 * 1024;

// Bytes after the text of read_lines() that may be read, though they are no part of it.
constexpr std::size_t xyz_read_room = 64;

// Lines may end with LF, CR LF or a lone CR, as in any other input: each lone CR in `text` is
// made a LF, in place (a CR at its end only once `ended` says that nothing follows).
inline void end_lone_lines(char* text, std::size_t size, bool ended) {
  for (char* cr = static_cast<char*>(std::memchr(text, '\r', size)); cr != nullptr;) {
    const std::size_t after = static_cast<std::size_t>(cr - text) + 1;
    if (after < size ? text[after] != '\n' : ended) *cr = '\n';
    if (after >= size) break;
    cr = static_cast<char*>(std::memchr(text + after, '\r', size - after));
  }
}

// Reads an input through read(buffer, size), which returns the count read, 0 at the end and -1
// on an error, in pieces, and calls on_lines(text, line) for each run of whole lines (the last
// one may lack its line end, and xyz_read_room bytes after it may be read); `line` is the 1-based
// number of the run's first line, which on_lines leaves at the number of the line after the run
// (it counts the lines as it reads them). At the input's start (`at_start`) a UTF-8 byte-order
// mark is skipped; a 0x1A byte ends the input, as for any other input, and sets `end_mark`.
// on_lines returns a ConversionError; the first fault stops the reading and is returned.
template <class Read, class OnLines>
ConversionError read_lines(Read read, bool at_start, const std::string& name, bool& end_mark,
                           OnLines on_lines) {
  // Not zeroed as a whole: most of it is never touched, and each page touched costs a fault.
  const auto buffer = std::make_unique_for_overwrite<char[]>(xyz_piece_size + xyz_read_room);
  std::size_t carried = 0;
  std::int64_t line = 1;
  end_mark = false;
  for (;;) {
    const std::int64_t count = read(reinterpret_cast<unsigned char*>(buffer.get() + carried),
                                    std::min(xyz_read_size, xyz_piece_size - carried));
    if (count < 0) return fault(ErrorCode::cannot_read_input, name);
    std::size_t size = carried + static_cast<std::size_t>(count);
    // The room past the text, which the quick reading of lines reads, holds known bytes.
    std::memset(buffer.get() + size, 0, xyz_read_room);
    bool ended = count == 0;
    if (const void* mark = std::memchr(buffer.get() + carried, 0x1A, size - carried)) {
      size = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer.get());
      ended = end_mark = true;
    }
    std::size_t start = 0;
    if (at_start) {
      // The mark may come in more than one read.
      if (size < 3 && !ended &&
          std::string_view(buffer.get(), size) ==
              std::string_view("\xEF\xBB\xBF").substr(0, size)) {
        carried = size;
        continue;
      }
      if (std::string_view(buffer.get(), size).starts_with("\xEF\xBB\xBF")) start = 3;
      at_start = false;
    }
    end_lone_lines(buffer.get() + start, size - start, ended);
    const std::string_view text(buffer.get() + start, size - start);
    const std::size_t last_end = ended ? text.size() : text.rfind('\n') + 1;
    if (last_end == 0 && !ended) {
      if (size == xyz_piece_size) {
        return grid_fault(name, line, "the line is longer than 1 MiB");
      }
      carried = size;
      continue;
    }
    if (last_end > 0) {
      if (ConversionError error = on_lines(text.substr(0, last_end), line);
          error.code != ErrorCode::success) {
        return error;
      }
    }
    if (ended) return {};
    carried = text.size() - last_end;
    std::memmove(buffer.get(), text.data() + last_end, carried);
  }
}

// Calls on_line(line, number) for each line of a run of whole lines (its line end dropped),
// until it returns false; then returns false.
template <class OnLine>
bool for_each_line(std::string_view text, std::int64_t first_line, OnLine on_line) {
  std::int64_t number = first_line;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (!on_line(text.substr(0, end), number)) return false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++number;
  }
  return true;
}

// Stores `fault` in `error`; false, for the return of a step that failed.
inline bool fail(ConversionError& error, ConversionError fault) {
  error = std::move(fault);
  return false;
}

// A fault at a line and byte column of an XYZ input.
inline ConversionError xyz_fault(const std::string& name, std::int64_t line, std::int64_t column,
                                 std::string detail) {
  ConversionError error = grid_fault(name, line, std::move(detail));
  error.column = column;
  return error;
}

}  // namespace tavrix
