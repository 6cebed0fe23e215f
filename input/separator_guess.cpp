#include "input/separator_guess.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "input/xyz/text.h"

namespace tavrix {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_letter(char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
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

// The line less the bytes inside double quotes, which say nothing of its separators.
std::string without_quoted_bytes(std::string_view line) {
  std::string kept;
  kept.reserve(line.size());
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    kept.push_back(quoted && c != '"' ? 'x' : c);
  }
  return kept;
}

// Whether each tab-separated field past the first `skip_columns` (row labels) has a decimal
// comma's shape or is a whole number, some of the first kind, with a tab among them: where
// none separates the cells, their commas do.
bool tab_fields_are_decimal_commas(std::string_view line, std::int64_t skip_columns,
                                   bool line_ended) {
  bool all_shaped = true;
  bool some_comma = false;
  std::int64_t field_number = 0;
  std::size_t from = 0;
  for (;; ++field_number) {
    const std::size_t tab = line.find('\t', from);
    const std::string_view field = line.substr(from, tab - from);
    // Empty fields (blank cells, a last tab) say nothing either way, nor does a field that
    // the start's end may have cut short (`12,` of `12,5`), nor a label.
    const bool cut = tab == std::string_view::npos && !line_ended;
    if (!cut && field_number >= skip_columns &&
        field.find_first_not_of(' ') != std::string_view::npos) {
      const bool decimal_comma = is_decimal_comma_shape(field);
      some_comma = some_comma || decimal_comma;
      all_shaped = all_shaped && (decimal_comma || is_whole_number(field));
    }
    if (tab == std::string_view::npos) break;
    from = tab + 1;
  }
  return all_shaped && some_comma && field_number > skip_columns;
}

// A line's fields, less blanks and double quotes around them: separated by semicolons where it
// holds any (its commas are then decimal marks), else by commas or tabs, else by blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
  const bool semicolons = line.find(';') != std::string_view::npos;
  const bool one_byte = semicolons || line.find_first_of(",\t") != std::string_view::npos;
  const char* const separators = semicolons ? ";" : one_byte ? ",\t" : " \t";
  std::vector<std::string_view> fields;
  std::size_t from = 0;
  if (!one_byte) from = std::min(line.find_first_not_of(" \t"), line.size());
  while (from <= line.size()) {
    std::size_t end = line.find_first_of(separators, from);
    if (end == std::string_view::npos) end = line.size();
    std::string_view field = line.substr(from, end - from);
    const std::size_t first = field.find_first_not_of(' ');
    field = first == std::string_view::npos
                ? std::string_view()
                : field.substr(first, field.find_last_not_of(' ') + 1 - first);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') {
      field = field.substr(1, field.size() - 2);
    }
    fields.push_back(field);
    if (end == line.size()) break;
    from = one_byte ? end + 1 : std::min(line.find_first_not_of(" \t", end), line.size());
    if (!one_byte && from == line.size()) break;
  }
  return fields;
}

}  // namespace

SeparatorGuess guess_separators(std::string_view start, std::int64_t skip_rows, bool whole_input,
                                std::int64_t skip_columns) {
  const std::string_view whole = start;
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
      holds_value = holds_value || is_digit(c) || is_letter(c);
    }
    if (holds_value && number > skip_rows) {
      guess.line = number;
      guess.line_offset = static_cast<std::size_t>(line.data() - whole.data());
      guess.line_ended = end != std::string_view::npos || whole_input;
      const std::string unquoted = without_quoted_bytes(line);
      guess.semicolons = unquoted.find(';') != std::string::npos;
      guess.blanks_only = unquoted.find_first_of(",\t;") == std::string::npos;
      if (unquoted.find('\t') != std::string::npos && unquoted.find(',') != std::string::npos) {
        guess.commas_may_be_decimal_marks =
            tab_fields_are_decimal_commas(unquoted, skip_columns, guess.line_ended);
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

bool ascii_grid_decimal_commas(std::string_view values, bool whole_input) {
  // The first line that holds a digit.
  std::string_view line;
  bool ended = false;
  while (!values.empty()) {
    const std::size_t end = values.find_first_of("\r\n\x1A");
    line = values.substr(0, end);
    ended = end != std::string_view::npos || whole_input;
    if (line.find_first_of("0123456789") != std::string_view::npos) break;
    if (end == std::string_view::npos || values[end] == '\x1A') return false;
    values.remove_prefix(end + 1);
    line = {};
  }
  if (!ended) {
    // A value that the start cut short is left out: `1,` of `1,5` tells nothing.
    const std::size_t last_blank = line.find_last_of(" \t");
    if (last_blank == std::string_view::npos) return false;
    line = line.substr(0, last_blank);
  }
  bool blank_between = false;
  bool comma = false;
  bool after_field = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (c == ' ' || c == '\t') {
      continue;
    }
    if (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t') && after_field) {
      blank_between = true;
    }
    after_field = true;
    if (c != ',') continue;
    comma = true;
    if (at == 0 || at + 1 == line.size() || !is_digit(line[at - 1]) || !is_digit(line[at + 1])) {
      return false;
    }
  }
  return comma && blank_between;
}

bool names_all_but_row_labels(std::string_view header, std::string_view row) {
  const std::vector<std::string_view> names = fields_of(header);
  for (const std::string_view name : names) {
    if (name.empty() || !is_letter(name[0])) return false;
  }
  return !names.empty() && fields_of(row).size() == names.size() + 1;
}

std::string_view line_of_start(std::string_view start, std::int64_t line) {
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  for (std::int64_t number = 1; number < line; ++number) {
    const std::size_t end = start.find_first_of("\r\n");
    if (end == std::string_view::npos) return {};
    start.remove_prefix(start.substr(end, 2) == "\r\n" ? end + 2 : end + 1);
  }
  return start.substr(0, start.find_first_of("\r\n\x1A"));
}

TableHeader table_header_of(std::string_view line) {
  const std::vector<std::string_view> fields = fields_of(line);
  if (fields.size() < 2) return TableHeader::none;
  bool names = true;     // every field but the first begins with a letter
  bool numbers = true;   // the fields from the second on are 0, 1, 2, ...
  bool numbered = true;  // the fields are 0, 1, 2, ...
  std::array<bool, 3> axes{};
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string_view field = fields[k];
    const std::string number = std::to_string(k);
    numbered = numbered && field == number;
    const int axis = xyz_axis_of_name(field);
    if (axis >= 0) axes[static_cast<std::size_t>(axis)] = true;
    if (k == 0) continue;
    names = names && !field.empty() && is_letter(field[0]);
    numbers = numbers && field == std::to_string(k - 1);
  }
  const bool first_letter = !fields[0].empty() && is_letter(fields[0][0]);
  if (fields[0].empty() && (names || (numbers && fields.size() >= 4))) {
    return TableHeader::over_row_labels;
  }
  if (numbered && fields.size() >= 3) return TableHeader::column_numbers;
  if (names && first_letter && axes[0] && axes[1] && axes[2]) return TableHeader::xyz_columns;
  return TableHeader::none;
}

bool is_header_row(std::string_view start, std::int64_t line) {
  const std::string_view text = line_of_start(start, line);
  int fields = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t first = text.find_first_not_of(" \t,;|", at);
    if (first == std::string_view::npos) break;
    if (!is_letter(text[first]) && text[first] != '"') return false;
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
