#include "input/separator_guess.h"

#include <cinttypes>
#include <cstdio>

namespace tavrix {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A field less the spaces around it and its sign.
std::string_view unsigned_text(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  field = field.substr(first, field.find_last_not_of(' ') + 1 - first);
  if (field[0] == '-' || field[0] == '+') field.remove_prefix(1);
  return field;
}

// `-12,5` or `3,0`: digits, a comma, digits, spaces around them allowed.
bool is_decimal_comma_shape(std::string_view field) {
  field = unsigned_text(field);
  const std::size_t comma = field.find(',');
  if (comma == 0 || comma == std::string_view::npos || comma + 1 == field.size()) return false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (i != comma && !is_digit(field[i])) return false;
  }
  return true;
}

// `13` or `-2`: what a spreadsheet writes for a whole number beside decimal commas.
bool is_whole_number(std::string_view field) {
  field = unsigned_text(field);
  if (field.empty()) return false;
  for (const char c : field) {
    if (!is_digit(c)) return false;
  }
  return true;
}

}  // namespace

SeparatorGuess guess_separators(std::string_view start, std::int64_t skip_rows, bool whole_input) {
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  // A 0x1A byte ends the input.
  const std::size_t end_mark = start.find('\x1A');
  whole_input = whole_input || end_mark != std::string_view::npos;
  start = start.substr(0, end_mark);
  SeparatorGuess guess;
  std::int64_t number = 1;
  while (!start.empty()) {
    const std::size_t end = start.find_first_of("\r\n");
    const std::string_view line = start.substr(0, end);
    bool holds_value = false;
    for (const char c : line) {
      holds_value = holds_value || is_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    }
    if (holds_value && number > skip_rows) {
      guess.line = number;
      guess.line_ended = end != std::string_view::npos || whole_input;
      guess.semicolons = line.find(';') != std::string_view::npos;
      if (line.find('\t') != std::string_view::npos && line.find(',') != std::string_view::npos) {
        // Every field a decimal comma's shape or a whole number, and some of the first kind.
        bool all_shaped = true;
        bool some_comma = false;
        std::size_t from = 0;
        for (;;) {
          const std::size_t tab = line.find('\t', from);
          const std::string_view field = line.substr(from, tab - from);
          // Empty fields (blank cells, a last tab) say nothing either way, nor does a field
          // that the start's end may have cut short (`12,` of `12,5`).
          const bool cut = tab == std::string_view::npos && !guess.line_ended;
          if (!cut && field.find_first_not_of(' ') != std::string_view::npos) {
            const bool decimal_comma = is_decimal_comma_shape(field);
            some_comma = some_comma || decimal_comma;
            all_shaped = all_shaped && (decimal_comma || is_whole_number(field));
          }
          if (tab == std::string_view::npos) break;
          from = tab + 1;
        }
        guess.commas_may_be_decimal_marks = all_shaped && some_comma;
      }
      return guess;
    }
    if (end == std::string_view::npos) break;
    // A CR LF pair is one line end.
    const std::size_t next = start.substr(end, 2) == "\r\n" ? end + 2 : end + 1;
    start.remove_prefix(next);
    ++number;
  }
  return guess;
}

bool is_header_row(std::string_view start, std::int64_t line) {
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  for (std::int64_t number = 1; number < line; ++number) {
    const std::size_t end = start.find_first_of("\r\n");
    if (end == std::string_view::npos) return false;
    start.remove_prefix(start.substr(end, 2) == "\r\n" ? end + 2 : end + 1);
  }
  const std::string_view text = start.substr(0, start.find_first_of("\r\n\x1A"));
  int fields = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t first = text.find_first_not_of(" \t,;|", at);
    if (first == std::string_view::npos) break;
    const char c = static_cast<char>(text[first] | 0x20);
    if (!(c >= 'a' && c <= 'z') && text[first] != '"') return false;
    ++fields;
    at = text.find_first_of(" \t,;|", first);
    if (at == std::string_view::npos) break;
  }
  // One word alone is as likely a stray byte as a column's name.
  return fields >= 2;
}

ConversionError semicolon_grid_fault(const ConversionError& error) {
  if (error.code != ErrorCode::unexpected_byte || error.byte != '.') return error;
  char position[64];
  std::snprintf(position, sizeof position, "line %" PRId64 ", column %" PRId64 ": ", error.line,
                error.column);
  return grid_fault(error.path, 0,
                    std::string(position) +
                        "a point in a grid whose first value line holds ';', which is read as "
                        "';'-separated with decimal commas (the point may be a thousands mark); "
                        "--separator semicolon reads decimal points, with --decimal-comma decimal "
                        "commas");
}

}  // namespace tavrix
