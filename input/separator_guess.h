// What a plain grid's first value line says of its separators, for a run whose command line
// names none: spreadsheets that write `;` between fields write decimal commas in them, and a
// tab-separated line of `12,5` fields may be decimal commas that would double the columns.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/conversion_error.h"

namespace tavrix {

struct SeparatorGuess {
  std::int64_t line = 0;        // the first value line, 0 when the start holds none
  std::size_t line_offset = 0;  // where that line begins in the start
  bool semicolons = false;
  // The line holds tabs and commas, and each of its tab-separated fields is digits, a comma
  // and digits, or a whole number as spreadsheets write one beside them (a sign before either
  // allowed), at least one of the first kind.
  bool commas_may_be_decimal_marks = false;
  // A line end (or the input's end) follows the line within the start: the line is whole.
  bool line_ended = false;
  // The line holds no comma, tab or `;`: blanks alone separate its fields.
  bool blanks_only = false;
};

// From the input's first bytes: its first line after `skip_rows` that holds a digit or a letter.
// `whole_input` says that the start is the whole input; otherwise it may end amid that line,
// and amid a value, which then says nothing of the values' shape. Bytes inside double quotes
// (a label `"Smith; J"`) say nothing of the separators, and neither do the line's first
// `skip_columns` fields, its row labels, of the values' shape.
SeparatorGuess guess_separators(std::string_view start, std::int64_t skip_rows = 0,
                                bool whole_input = true, std::int64_t skip_columns = 0);

// Whether an ASCII grid's first value line, at the start of `values`, writes decimal commas:
// blanks separate its values, and each comma stands between two digits (`1,5 2 3`), as GDAL
// reads such a grid. A line of commas alone, or of commas beside blanks, separates its values
// by commas. `whole_input` says that `values` run to the input's end; otherwise a last field
// that the start may have cut short says nothing.
bool ascii_grid_decimal_commas(std::string_view values, bool whole_input);

// Line `line` (1-based) of the start, without its line end.
std::string_view line_of_start(std::string_view start, std::int64_t line);

// What a line of names over a table is, where a grid's first value line or its last skipped
// line is one: a row of column names over row labels (its first field empty, as pandas'
// `to_csv` writes `,a,b` and R's `write.csv` writes `"","a","b"`), pandas' column numbers
// `0,1,...,n-1` (n at least 3), or the names of x, y and z columns (an XYZ table).
enum class TableHeader : std::uint8_t { none, over_row_labels, column_numbers, xyz_columns };
TableHeader table_header_of(std::string_view line);

// Whether `header` names the columns of `row` but one: each of its fields begins with a letter,
// and `row` holds one field more, a column of row labels that R's write.table and write.csv
// (row.names) put under no name.
bool names_all_but_row_labels(std::string_view header, std::string_view row);

// Whether line `line` holds two or more fields, each beginning with a letter or a quote: a
// header row of column names, which a grid cannot hold.
bool is_header_row(std::string_view start, std::int64_t line);

// A fault of a grid read as `;`-separated with decimal commas because its first value line
// holds a `;`: a point there is refused with a message that says how to read it otherwise.
// Any other fault is returned as it is.
ConversionError semicolon_grid_fault(const ConversionError& error);

}  // namespace tavrix
