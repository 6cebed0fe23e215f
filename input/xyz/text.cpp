#include "input/xyz/text.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <fast_float/fast_float.h>

#include "input/xyz/plain_line.h"

namespace tavrix {
namespace {

bool is_blank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\r';
}

// What each byte is to the splitting of a line: part of a field, a blank, or a comma or
// semicolon.
enum ByteKind : std::uint8_t { field_byte, blank_byte, mark_byte };
using ByteKinds = std::array<ByteKind, 256>;

constexpr ByteKinds byte_kinds(bool decimal_comma) {
  ByteKinds kinds{};
  for (ByteKind& kind : kinds) kind = field_byte;
  kinds[' '] = kinds['\t'] = kinds['\r'] = blank_byte;
  kinds[';'] = mark_byte;
  if (!decimal_comma) kinds[','] = mark_byte;
  return kinds;
}

constexpr ByteKinds kinds_with_comma_separator = byte_kinds(false);
constexpr ByteKinds kinds_with_decimal_comma = byte_kinds(true);

// What the gaps after the columns split show: the 1-based byte column of the first comma or
// semicolon in them (0 for none), and whether two columns lie apart by blanks alone.
struct Gaps {
  std::int64_t first_mark = 0;
  bool blanks_alone = false;
};

// Splits the first `limit` columns of a line; calls on_field(index, text, column) for each, and
// notes in `gaps` what the gaps after them hold.
template <class OnField>
int split_columns(std::string_view line, bool decimal_comma, int limit, OnField on_field,
                  Gaps& gaps) {
  const ByteKinds& kinds = decimal_comma ? kinds_with_decimal_comma : kinds_with_comma_separator;
  const auto kind = [&](const char* byte) { return kinds[static_cast<unsigned char>(*byte)]; };
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const char* position = begin;
  const char* first_mark = nullptr;
  bool blanks_alone = false;
  while (position < end && kind(position) == blank_byte) ++position;
  int index = 0;
  while (position < end && index < limit) {
    const char* const start = position;
    while (position < end && kind(position) == field_byte) ++position;
    on_field(index, std::string_view(start, static_cast<std::size_t>(position - start)),
             static_cast<std::int64_t>(start - begin) + 1);
    ++index;
    // Blanks around one comma or semicolon make a single separator.
    while (position < end && kind(position) == blank_byte) ++position;
    if (position < end && kind(position) == mark_byte) {
      if (first_mark == nullptr) first_mark = position;
      ++position;
      while (position < end && kind(position) == blank_byte) ++position;
    } else {
      blanks_alone = blanks_alone || (position < end && index < limit);
    }
  }
  gaps.first_mark = first_mark != nullptr ? first_mark - begin + 1 : 0;
  gaps.blanks_alone = blanks_alone;
  return index;
}

template <class OnField>
int split_columns(std::string_view line, bool decimal_comma, int limit, OnField on_field) {
  Gaps gaps;
  return split_columns(line, decimal_comma, limit, on_field, gaps);
}

bool starts_with_letters(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), name.begin(), [](char a, char b) {
           return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
         });
}

// Which of x (0), y (1) and z (2) a column name stands for; -1 for none.
int axis_of_name(std::string_view name) {
  if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
      name.back() == name.front()) {
    name = name.substr(1, name.size() - 2);
  }
  if (name == "x" || name == "X") return 0;
  if (name == "y" || name == "Y") return 1;
  if (name == "z" || name == "Z") return 2;
  for (std::string_view prefix : {"lon", "east"}) {
    if (starts_with_letters(name, prefix)) return 0;
  }
  for (std::string_view prefix : {"lat", "north"}) {
    if (starts_with_letters(name, prefix)) return 1;
  }
  for (std::string_view prefix : {"alt", "height", "elev"}) {
    if (starts_with_letters(name, prefix)) return 2;
  }
  return -1;
}

// A line of names starts with something other than a number.
bool is_header_line(std::string_view line, bool decimal_comma) {
  bool header = false;
  split_columns(line, decimal_comma, 1, [&](int, std::string_view text, std::int64_t) {
    const char first = text.empty() ? ' ' : text.front();
    header = !(first >= '0' && first <= '9') && first != '-' && first != '+' && first != '.' &&
             !(decimal_comma && first == ',');
  });
  return header;
}

// The columns that a header line names x, y and z; the first three where it does not name all.
std::array<int, 3> columns_named(std::string_view line, bool decimal_comma) {
  std::array<int, 3> named{-1, -1, -1};
  constexpr int max_named_columns = 1024;
  split_columns(line, decimal_comma, max_named_columns,
                [&](int index, std::string_view text, std::int64_t) {
                  const int axis = axis_of_name(text);
                  if (axis >= 0 && named[static_cast<std::size_t>(axis)] < 0) {
                    named[static_cast<std::size_t>(axis)] = index;
                  }
                });
  if (std::find(named.begin(), named.end(), -1) != named.end()) return {0, 1, 2};
  return named;
}

}  // namespace

int xyz_axis_of_name(std::string_view name) {
  return axis_of_name(name);
}

bool is_blank_line(std::string_view line) {
  return std::all_of(line.begin(), line.end(), is_blank);
}

XyzSyntax xyz_syntax_for(std::string_view line, std::int64_t line_number,
                         const std::optional<std::array<int, 3>>& chosen) {
  XyzSyntax syntax;
  syntax.decimal_comma = line.find(';') != std::string_view::npos;
  if (is_header_line(line, syntax.decimal_comma)) {
    syntax.header_line = line_number;
    syntax.columns = columns_named(line, syntax.decimal_comma);
  }
  if (chosen) {
    for (std::size_t axis = 0; axis < 3; ++axis) syntax.columns[axis] = (*chosen)[axis] - 1;
  }
  syntax.fields_needed = *std::max_element(syntax.columns.begin(), syntax.columns.end()) + 1;
  return syntax;
}

void settle_decimal_comma(XyzSyntax& syntax, std::string_view first_data_line) {
  if (first_data_line.find(';') != std::string_view::npos ||
      mark_among_blank_gaps(first_data_line, syntax) != 0) {
    syntax.decimal_comma = true;
  }
}

std::int64_t mark_among_blank_gaps(std::string_view line, const XyzSyntax& syntax) {
  if (syntax.decimal_comma) return 0;
  XyzFields fields;
  split_xyz_line(line, syntax, fields);
  return fields.mark_among_blank_gaps;
}

int split_xyz_line(std::string_view line, const XyzSyntax& syntax, XyzFields& fields) {
  Gaps gaps;
  const int found = split_columns(
      line, syntax.decimal_comma, syntax.fields_needed,
      [&](int index, std::string_view text, std::int64_t column) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
          if (syntax.columns[axis] == index) {
            fields.text[axis] = text;
            fields.column[axis] = column;
          }
        }
      },
      gaps);
  fields.mark_among_blank_gaps = gaps.blanks_alone ? gaps.first_mark : 0;
  return found;
}

bool parse_coordinate(std::string_view text, bool decimal_comma, double& value) {
  if (parse_short_decimal(text, value)) return true;
  // A decimal comma is read as a point, in a copy of the (short) number.
  char copy[64];
  if (decimal_comma && text.find(',') != std::string_view::npos) {
    if (text.size() > sizeof copy) return false;
    std::replace_copy(text.begin(), text.end(), copy, ',', '.');
    text = std::string_view(copy, text.size());
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  }
  const char* const end = text.data() + text.size();
  const auto result = fast_float::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

}  // namespace tavrix
