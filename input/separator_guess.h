// What a plain grid's first value line says of its separators, for a run whose command line
// names none: spreadsheets that write `;` between fields write decimal commas in them, and a
// tab-separated line of `12,5` fields may be decimal commas that would double the columns.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/conversion_error.h"

namespace tavrix {

struct SeparatorGuess {
  std::int64_t line = 0;  // the first value line, 0 when the start holds none
  bool semicolons = false;
  // The line holds tabs and commas, and each of its tab-separated fields is digits, a comma
  // and digits, or a whole number as spreadsheets write one beside them (a sign before either
  // allowed), at least one of the first kind.
  bool commas_may_be_decimal_marks = false;
  // A line end (or the input's end) follows the line within the start: the line is whole.
  bool line_ended = false;
};

// From the input's first bytes: its first line after `skip_rows` that holds a digit or a letter.
// `whole_input` says that the start is the whole input; otherwise it may end amid that line,
// and amid a value, which then says nothing of the values' shape.
SeparatorGuess guess_separators(std::string_view start, std::int64_t skip_rows = 0,
                                bool whole_input = true);

// Whether line `line` holds two or more fields, each beginning with a letter or a quote: a
// header row of column names, which a grid cannot hold.
bool is_header_row(std::string_view start, std::int64_t line);

// A fault of a grid read as `;`-separated with decimal commas because its first value line
// holds a `;`: a point there is refused with a message that says how to read it otherwise.
// Any other fault is returned as it is.
ConversionError semicolon_grid_fault(const ConversionError& error);

}  // namespace tavrix
