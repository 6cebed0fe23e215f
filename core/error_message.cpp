// The text of each error line. Console text ends its lines with CR LF on every platform.
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "core/conversion_error.h"
#include "core/printable.h"
#include "core/value_text.h"

namespace tavrix {
namespace {

// Gives ": line L, column C: ", which the value fault's reason follows. 64 bytes fit the fixed
// text and two 64-bit numbers of up to 20 characters each, 58 characters in all.
std::string input_position(const ConversionError& error) {
  char text[64];
  std::snprintf(text, sizeof text, ": line %" PRId64 ", column %" PRId64 ": ", error.line,
                error.column);
  return text;
}

std::string unexpected_byte_reason(const ConversionError& error) {
  const std::uint8_t byte = error.byte;
  char text[32];
  // Only bytes 0x21 to 0x7E are shown as a character. A blank, a control byte or a non-ASCII byte
  // is shown in hex, so byte 0x09 reads "unexpected byte 0x09" and nothing unprintable reaches the
  // console.
  if (byte > 0x20 && byte < 0x7F) {
    std::snprintf(text, sizeof text, "unexpected character '%c'", byte);
  } else {
    std::snprintf(text, sizeof text, "unexpected byte 0x%02X", byte);
  }
  return text;
}

std::string out_of_range_reason(const ConversionError& error) {
  // A float cell type names the largest magnitude the type holds, negated when the value was
  // negative. No digits of the value itself are shown.
  if (const CellTypeTraits& traits = traits_of(error.cell_type); traits.is_float) {
    return (error.negative ? "value is below the smallest " : "value is above the largest ") +
           std::string(traits.name) + ", " + (error.negative ? "-" : "") +
           std::string(traits.largest);
  }
  // An integer value is shown as its sign and first significant digits, with "..." when more
  // digits were dropped. A negative value with magnitude 40000 gives "value -40000 is outside ",
  // then the type's range.
  char text[64];
  std::snprintf(text, sizeof text, "value %s%" PRIu64 "%s is outside ", error.negative ? "-" : "",
                error.magnitude, error.more_digits ? "..." : "");
  std::string reason = text + integer_range(error.cell_type);
  // type_holding looks for a wider cell type that holds the value. When there is one, the message
  // suggests it beside --type auto. When there is none, only the range is stated.
  const std::optional<CellType> holding =
      type_holding(error.cell_type, error.negative, error.magnitude, error.more_digits);
  if (holding) reason += " (use --type " + cell_type_name(*holding) + " or --type auto)";
  return reason;
}

std::string not_an_integer_reason(const ConversionError& error) {
  // 96 bytes hold the fixed text and the one offending byte, such as '.' or 'e'.
  char text[96];
  std::snprintf(text, sizeof text,
                "'%c': the value is not an integer (--type float32 reads decimal values)",
                error.byte);
  return text;
}

// Where one byte alone separates fields, a blank does not: `1 234;5` is one field, whose
// blank may be a thousands mark, and reading it as two values would shift the row.
std::string field_after_blank_reason(const ConversionError& error) {
  // A tab is spelled out, since '%c' would print it as an invisible gap. Any other separator is
  // quoted, so ';' gives "only ';' separates fields here".
  char separator[16];
  if (error.byte == '\t') {
    std::snprintf(separator, sizeof separator, "a tab");
  } else {
    std::snprintf(separator, sizeof separator, "'%c'", error.byte);
  }
  return std::string("a value after a blank within one field: only ") + separator +
         " separates fields here (a blank in a number may be a thousands mark)";
}

std::string row_length_reason(const ConversionError& error) {
  char text[96];
  std::snprintf(text, sizeof text,
                ": line %" PRId64 ": %" PRId64 " value%s, expected %" PRId64 " as on the first row",
                error.line, error.values, error.values == 1 ? "" : "s", error.expected);
  return text;
}

// What a file fault's detail says of the file, then the system's reason.
std::string file_reason(const ConversionError& error) {
  // Both parts are optional. With an empty detail and an empty reason the text is empty, and the
  // message ends at the path.
  std::string text;
  if (!error.detail.empty()) {
    text += " (";
    text += printable(error.detail);
    text += ")";
  }
  if (!error.reason.empty()) {
    text += ": ";
    text += printable(error.reason);
  }
  return text;
}

// A fault's reason, then what its detail says the field may be.
std::string with_detail(std::string reason, const ConversionError& error) {
  // The detail is added after ": " only when it is not empty. Otherwise the reason stands alone.
  if (!error.detail.empty()) {
    reason += ": ";
    reason += error.detail;
  }
  return reason;
}

// What is wrong at a fault's line and column.
std::string value_fault_reason(const ConversionError& error) {
  // Of the value faults that error_message sends here, only value_out_of_range has no case of its
  // own. It reaches the default branch.
  switch (error.code) {
    case ErrorCode::unexpected_byte:
      return with_detail(unexpected_byte_reason(error), error);
    case ErrorCode::sign_without_digits:
      return with_detail("sign without digits", error);
    case ErrorCode::point_without_digits:
      return "decimal point without digits";
    case ErrorCode::exponent_without_digits:
      return "exponent without digits";
    case ErrorCode::not_an_integer:
      return not_an_integer_reason(error);
    case ErrorCode::empty_value:
      // A run of tabs may only align the columns of a blank-separated grid.
      return error.byte == '\t' ? "empty value between tabs (--empty-as-nodata reads it as "
                                  "no-data; --separator space reads runs of tabs as one "
                                  "separator)"
                                : "empty value (--empty-as-nodata reads it as no-data)";
    case ErrorCode::nan_not_an_integer:
      return "nan: the value is not an integer (--type float32 reads NaN)";
    case ErrorCode::unclosed_quote:
      return "a double quote that does not close on its line";
    case ErrorCode::field_after_blank:
      return field_after_blank_reason(error);
    case ErrorCode::label_holds_values:
      return "a value after a blank in the row label, which runs on to the line's end: the "
             "grid's labels end at a comma or tab, as on its first value line, and this line "
             "separates its fields by blanks";
    default:
      return out_of_range_reason(error);
  }
}

}  // namespace

std::string error_message(const ConversionError& error) {
  // A path may hold any byte; a line end or an escape sequence in it must not reach the
  // console raw.
  const std::string path = printable(error.path);
  std::string text = "ERROR - ";
  // success gives an empty string, with no line end, so there is no line to print. Every other
  // code starts with "ERROR - " and names the path.
  switch (error.code) {
    case ErrorCode::success:
      return {};
    case ErrorCode::cannot_open_input:
      text += "File cannot open " + path + file_reason(error);
      break;
    case ErrorCode::cannot_read_input:
      text += "File cannot read " + path + file_reason(error);
      break;
    case ErrorCode::cannot_create_output:
      text += "File cannot create " + path + file_reason(error);
      break;
    case ErrorCode::output_is_input:
      // This fault needs no system reason. The path alone says which output collides with the
      // input.
      text += "File cannot create " + path + ": it is the input file";
      break;
    case ErrorCode::cannot_write_output:
      text += "File cannot write " + path + file_reason(error);
      break;
    case ErrorCode::unexpected_byte:
    case ErrorCode::sign_without_digits:
    case ErrorCode::point_without_digits:
    case ErrorCode::exponent_without_digits:
    case ErrorCode::not_an_integer:
    case ErrorCode::empty_value:
    case ErrorCode::value_out_of_range:
    case ErrorCode::nan_not_an_integer:
    case ErrorCode::unclosed_quote:
    case ErrorCode::field_after_blank:
    case ErrorCode::label_holds_values:
      text += path + input_position(error) + value_fault_reason(error);
      break;
    case ErrorCode::row_length_mismatch:
      text += path + row_length_reason(error);
      break;
    case ErrorCode::no_values:
      text += path + ": no values";
      break;
    case ErrorCode::too_many_values:
      // Only the line where the surplus begins and the expected count are shown. The number of
      // values found is not part of this message.
      text += path + ": line " + std::to_string(error.line) + ": more than " +
              std::to_string(error.expected) + (error.expected == 1 ? " value" : " values") +
              ", the nrows x ncols of the grid header (from this line on)";
      break;
    case ErrorCode::too_few_values:
      // Here `values` holds the count actually found and `expected` holds nrows x ncols. For
      // example, 1 found against 6 gives "1 value, expected 6".
      text += path + ": " + std::to_string(error.values) +
              (error.values == 1 ? " value" : " values") + ", expected " +
              std::to_string(error.expected) + " as nrows x ncols of the grid header says";
      break;
    case ErrorCode::not_a_grid:
    case ErrorCode::broken_stream:
    case ErrorCode::tile_refused:
      // Names from inside an archive may hold any byte, as paths may.
      text += path + ": " + printable(error.detail);
      break;
    case ErrorCode::grid_header:
      text += path;
      if (error.line > 0) text += ": line " + std::to_string(error.line);
      if (error.column > 0) text += ", column " + std::to_string(error.column);
      text += ": " + error.detail;
      break;
  }
  // Every line ends with CR LF on every platform, as the console text requires.
  return text + "\r\n";
}

}  // namespace tavrix
