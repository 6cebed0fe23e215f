// Where the scanner is in the input between two pieces, in groups of what belongs together:
// where it is, the grid so far, and the field under way (its separators, its value, its word,
// its quotes, the row labels before it). Two scans of one input, each of a part that begins
// at a line start, are joined group by group (join_scans, scan/scanner.cpp).
#pragma once

#include <cstdint>

#include "core/conversion_error.h"
#include "scan/cell_format.h"
#include "scan/kernel_table.h"

namespace tavrix {

// A float value being read, kept in a bounded form however long its text: its first
// significant digits, whether a nonzero digit was dropped after them, where the decimal point
// stands, and the exponent. Those digits are more than the closest two values of the cell type
// (or a value and a midpoint between two) can differ in, so the value rounds as its text
// would: 767 significant digits decide a float64's rounding, 112 a float32's.
struct DecimalValue {
  static constexpr int kept_digits = 800;
  char digits[kept_digits];
  std::int32_t count = 0;        // significant digits kept
  bool dropped_nonzero = false;  // a nonzero digit came after those kept
  bool any_digit = false;        // the value has a digit before its exponent
  std::int64_t point = 0;        // value = 0.<digits> x 10^(point + exponent)
  bool exponent_negative = false;
  std::int64_t exponent = 0;  // saturates far beyond any float
};

// Where the scan is: lines count from 1, offsets from 0 at the input's first byte.
struct ScanPosition {
  std::int64_t line = 1;
  std::int64_t offset = 0;      // bytes of the input consumed, the byte-order mark not counted
  std::int64_t line_start = 0;  // offset of the current line's first byte
};

// The separators since the line's last value.
struct FieldSeparators {
  // A separator since the line's last value, with only blanks after it.
  bool after_comma = false;
  // The last separator byte since the line's last value (or its start), with only spaces
  // after it: a comma and the tabs beside it are one boundary.
  enum class Last : std::uint8_t { none, comma, open_tab, absorbed_tab };
  Last last = Last::none;
  std::uint8_t leading_byte = 0;  // the first of the commas below
  // Commas before the line's first value, which is not known yet to hold one: the first one's
  // column (a fault unless empty fields are no-data), and how many (each ends an empty field).
  std::int64_t leading_comma_column = 0;
  std::int64_t leading_empty_fields = 0;
  std::int64_t leading_empty_fields_carried = 0;  // of those, how many earlier pieces held
};

// The value being read.
struct ValueUnderWay {
  bool negative = false;
  std::uint64_t magnitude = 0;  // integers: its first 18 significant digits
  bool more_digits = false;     // integers: digits beyond those 18 were seen
  std::int64_t column = 0;
  std::int64_t mark_column = 0;  // floats: the column of its decimal point, then its exponent
  DecimalValue decimal;          // floats
};

// A field that begins with a letter, or with a no-data word's first byte (after a sign,
// perhaps): which of the words it may still be (bit 0 nan, bit 1 null, then the format's
// no-data words), how many bytes it has after any sign, whether a sign led it, where it
// begins, and the byte (and its column) that a fault names should it be no word: its first
// byte after the sign, or the byte after a whole word that runs on.
struct WordField {
  std::uint16_t candidates = 0;
  std::uint8_t byte = 0;
  bool is_signed = false;
  std::int64_t length = 0;
  std::int64_t column = 0;
  std::int64_t fault_column = 0;
  // The word begins a line after the whole grid: a keyword line, skipped, unless the word is a
  // value (nan, null), whose line then holds more values than the grid.
  bool after_grid = false;
};

// A field in double quotes: opened (no byte of its value read yet), its value under way or
// ended (the closing quote must come next), or just closed (a separator or line end must
// come next). Quotes close on their line.
struct QuotedField {
  enum class Progress : std::uint8_t { none, opened, in_value, closed };
  Progress progress = Progress::none;
  std::int64_t column = 0;  // the opening quote's
};

// Row labels: how many of the line's first format.skip_columns fields have ended, and whether
// a label's quote is open (at quote_column).
struct RowLabels {
  std::int64_t ended = 0;
  bool quoted = false;
  std::int64_t quote_column = 0;
  // With format.labels_end_at_blanks, a blank ended the label under way: the next byte that is
  // no blank is its separator, or the next field (and the label counts as ended).
  bool blank_pending = false;
  // Where labels end only at separators: the label's last byte was an unquoted blank, and the
  // column of the first value byte after such a blank. A label that runs on to its line's end
  // with values after a blank in it holds the row's cells, separated by blanks: a fault, not a
  // line of labels alone.
  bool after_blank = false;
  std::int64_t value_column = 0;
};

// Start each input with scan_state_for(format, kernel).
struct ScanState {
  enum class Phase : std::uint8_t {
    start_of_input,       // the byte-order mark may still come
    between_values,       // after a separator or a line end
    after_cr,             // a CR ended a line; a LF right after it belongs to the same line end
    after_sign,           // a sign was read, its first digit not yet
    in_digits,            // inside a value's digits
    in_fraction,          // floats: after a value's decimal point
    after_exponent_mark,  // floats: after the "e" or "E"
    after_exponent_sign,  // floats: after the exponent's sign
    in_exponent,          // floats: inside the exponent's digits
    in_word,              // inside a word field: nan, null, a no-data word or a fault
    in_label,             // inside one of the first skip_columns fields of a row
    in_skipped_line,      // a line after a grid of grid_cells values, or one of skip_rows
    ended,                // a 0x1A byte ended the input, or an error stopped the scan
  };
  using LastSeparator = FieldSeparators::Last;
  using Quote = QuotedField::Progress;

  CellFormat format;
  // How the fast path runs: an execution strategy, not part of the format, as every kernel
  // gives the same cells.
  ScanKernel kernel = fastest_scan_kernel();
  Phase phase = Phase::start_of_input;
  std::uint8_t bom_bytes = 0;  // how much of the byte-order mark has been matched
  ScanPosition position;

  // The grid so far.
  std::int64_t columns = 0;         // values on the first row; 0 until the first row has ended
  std::int64_t rows = 0;            // rows ended so far
  std::int64_t values_in_line = 0;  // cells of the current line, empty fields included
  std::int64_t grid_values = 0;     // with format.grid_cells: cells of the lines ended so far
  // Set by scan_cells(): no-data cells for empty fields of earlier pieces, which come before
  // the cells that the call wrote.
  std::int64_t nodata_cells_before = 0;

  // The field under way, and the line's labels before it.
  FieldSeparators separators;
  ValueUnderWay value;
  WordField word;
  QuotedField quote;
  RowLabels labels;

  ConversionError error;  // set, without a path, when the scan stops on a fault
};

}  // namespace tavrix
