// Every way a conversion can stop, where, and the one console line that says so.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/cell_types.h"

namespace tavrix {

// Every way a conversion can stop. Each has one message form, see error_message().
enum class ErrorCode : std::uint8_t {
  success,
  cannot_open_input,        // the input path could not be opened for reading
  cannot_read_input,        // reading the input failed (a directory, an I/O error)
  cannot_create_output,     // an output (or its temporary) could not be created or put in place
  output_is_input,          // an output path names the input file itself
  cannot_write_output,      // writing, flushing or closing an output failed (a full disk)
  unexpected_byte,          // a byte that belongs to no value, separator or line end
  sign_without_digits,      // a "-" or "+" not followed by a digit
  point_without_digits,     // float32: a decimal point with no digit before or after it
  exponent_without_digits,  // float32: an "e" or "E" (and its sign) not followed by a digit
  not_an_integer,           // integer cells: a decimal point or exponent after a value's digits
  empty_value,              // a separator with no value since the previous one or the line start
  value_out_of_range,       // a value outside the cell type's range
  row_length_mismatch,      // a row whose value count differs from the first row's
  no_values,                // the input holds no value at all
  grid_header,              // an ASCII grid header that is unsound or that the grid contradicts
  nan_not_an_integer,       // integer cells: a nan field
  too_many_values,          // more values than an ASCII grid's nrows x ncols, from `line` on
  too_few_values,           // fewer values than an ASCII grid's nrows x ncols
  unclosed_quote,           // a double quote that opens a field and does not close on its line
  field_after_blank,        // one separator byte: a field begins after a blank, not a separator
  label_holds_values,       // a row label runs to its line's end with values after a blank
  not_a_grid,     // the input's first bytes show no text grid this build reads (`detail` says what)
  broken_stream,  // a compressed stream or zip member that does not decompress (`detail`)
  tile_refused,   // a tile that does not join the others (`detail` says why)
};

// What went wrong and where. Only the fields that the code's message uses are meaningful.
// Returned by every step that can fail, and never to be dropped: a step's fault unread is a
// conversion that carries on past it.
struct [[nodiscard]] ConversionError {
  ErrorCode code = ErrorCode::success;
  std::string path;  // the file the message names: the input path or a final output path
  // Input faults: 1-based line, and 1-based byte column within the line (a skipped UTF-8
  // byte-order mark is not counted). The column is 0 for row_length_mismatch.
  std::int64_t line = 0;
  std::int64_t column = 0;
  // unexpected_byte and not_an_integer: the offending byte; empty_value: the separator that
  // began the empty field; field_after_blank: the one separator.
  std::uint8_t byte = 0;
  // value_out_of_range: the cell type, and for integer cells the value's sign and its first
  // significant digits; more_digits says that digits beyond those 18 were dropped.
  CellType cell_type = CellType::int16;
  bool negative = false;
  std::uint64_t magnitude = 0;
  bool more_digits = false;
  // row_length_mismatch: values on the offending row, and on the first row. too_few_values
  // and too_many_values: the values found, and the nrows x ncols of the grid header.
  std::int64_t values = 0;
  std::int64_t expected = 0;
  // grid_header: what is wrong, at `line` (0 for the grid as a whole). unexpected_byte and
  // sign_without_digits: what the field may be and how to read it, or empty. not_a_grid and
  // broken_stream: what the input is, or how its stream is broken.
  std::string detail;
  // The file faults (cannot_open_input to cannot_write_output): the system's reason, or empty.
  std::string reason;
};

// The one way to raise an error: `code`, naming `path`. Callers fill in the other fields that
// the code's message uses.
inline ConversionError fault(ErrorCode code, const std::string& path) {
  ConversionError error;
  error.code = code;
  error.path = path;
  return error;
}

// A file fault, `code` naming `path`, with the system's `reason`.
inline ConversionError file_fault(ErrorCode code, const std::string& path, std::string reason) {
  ConversionError error = fault(code, path);
  error.reason = std::move(reason);
  return error;
}

// A fault of an ASCII grid's header, or of its grid against it, at `line` (0: the grid as a
// whole).
inline ConversionError grid_fault(const std::string& path, std::int64_t line, std::string detail) {
  ConversionError error = fault(ErrorCode::grid_header, path);
  error.line = line;
  error.detail = std::move(detail);
  return error;
}

// A tile refused from a set of tiles: `path` names it, `detail` says why.
inline ConversionError tile_fault(const std::string& path, std::string detail) {
  ConversionError error = fault(ErrorCode::tile_refused, path);
  error.detail = std::move(detail);
  return error;
}

// The one console line for an error: "ERROR - ..." ended by CR LF.
std::string error_message(const ConversionError& error);

}  // namespace tavrix

// Runs `step`, an expression that gives a ConversionError, and returns that error from the
// function it is in (which returns a ConversionError too) unless it is success.
#define TAVRIX_RETURN_IF_FAILED(step)                                                             \
  do {                                                                                            \
    if (::tavrix::ConversionError error_ = (step); error_.code != ::tavrix::ErrorCode::success) { \
      return error_;                                                                              \
    }                                                                                             \
  } while (false)
