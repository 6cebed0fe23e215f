// The cell scanner: text grid in, cells of a CellFormat (its type and byte order) out, one pass
// in constant memory.
//
// The input grammar: values separated by commas, tabs or spaces, one grid row per line. Line
// ends are LF, CR LF or a lone CR. Spaces collapse and pad around fields; a comma or a tab
// separates two fields (a comma and the tabs beside it, spaces between, are one boundary), and
// the field between two separators (or before a line's first one) must hold a value, unless
// the format makes an empty field a no-data cell. One separator after a line's last value is
// allowed (with empty fields as no-data, it ends an empty field). The format's separators may
// instead be runs of spaces and tabs, those or a comma (an ASCII grid's), or one byte alone. An
// integer value is an optional "-" or "+" followed at once by one or more ASCII digits, with any
// number of leading zeros, within the cell type's range. A float32 value is an optional sign, then
// digits with an optional fraction (`12`, `12.5`, `.5`, `5.`), then an optional exponent (`e` or
// `E`, an optional sign, digits); it is rounded to the nearest float32, ties to even, and must not
// round past the largest. A UTF-8 byte-order mark as the very first bytes is skipped; a 0x1A byte
// ends the input. Lines without a value are skipped and are not rows. Every row must hold as many
// values as the first. Anything else is an error at the offending byte.
//
// A float32 field `nan`, `-nan` or `+nan` (any letter case) is a quiet NaN cell; in an integer
// grid it is an error. With the format's null_is_nodata, a field `null` is a no-data cell. With
// decimal_comma, a comma is a float32 value's decimal mark and never a separator. With grid_cells,
// values fill the rows in order whatever the line breaks (an ASCII grid's writer may wrap its
// rows): more values than grid_cells is an error at the line of the first extra one, fewer an error
// at the end, and after the last one, lines whose first byte other than a space or tab is a letter
// are skipped.
//
// A field in double quotes is the value, word or (empty, "") empty field inside them; the
// closing quote must come right after it, a separator or line end right after that, and a
// quote must close on its line. The format's no-data words are fields that are exactly one of
// them, byte for byte; a lone sign may be one. With skip_columns, the first fields of each line
// are row labels: any bytes up to the separator that ends them (a blank, where blanks
// separate or the format's labels_end_at_blanks says so), separators inside double quotes
// taken as label bytes; they are no cells, and the cells follow as if the line began after
// them. A label that runs on to its line's end with a value after a blank in it is a fault:
// that line's cells are separated by blanks, where the grid's labels end at separators.
//
// The scanner is fed the input in pieces of any size, so that it runs in constant memory; a
// value, a CR LF pair or the byte-order mark may straddle two pieces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/conversion_error.h"
#include "scan/cell_format.h"
#include "scan/kernel_table.h"

namespace tavrix {

// A float32 value being read, kept in a bounded form however long its text: its first
// significant digits, whether a nonzero digit was dropped after them, where the decimal point
// stands, and the exponent. Those digits are more than the closest two float32 values (or
// a float32 and a midpoint between two) can differ in, so the value rounds as its text would.
struct DecimalValue {
  static constexpr int kept_digits = 128;
  char digits[kept_digits];
  std::int32_t count = 0;        // significant digits kept
  bool dropped_nonzero = false;  // a nonzero digit came after those kept
  bool any_digit = false;        // the value has a digit before its exponent
  std::int64_t point = 0;        // value = 0.<digits> x 10^(point + exponent)
  bool exponent_negative = false;
  std::int64_t exponent = 0;  // saturates far beyond any float32
};

// Where the scanner is in the input between two pieces. Start each input with
// scan_state_for(format, kernel).
struct ScanState {
  enum class Phase : std::uint8_t {
    start_of_input,       // the byte-order mark may still come
    between_values,       // after a separator or a line end
    after_cr,             // a CR ended a line; a LF right after it belongs to the same line end
    after_sign,           // a sign was read, its first digit not yet
    in_digits,            // inside a value's digits
    in_fraction,          // float32: after a value's decimal point
    after_exponent_mark,  // float32: after the "e" or "E"
    after_exponent_sign,  // float32: after the exponent's sign
    in_exponent,          // float32: inside the exponent's digits
    in_word,              // inside a word field: nan, null, a no-data word or a fault
    in_label,             // inside one of the first skip_columns fields of a row
    in_skipped_line,      // a line after a grid of grid_cells values, or one of skip_rows
    ended,                // a 0x1A byte ended the input, or an error stopped the scan
  };
  CellFormat format;
  // How the fast path runs: an execution strategy, not part of the format, as every kernel
  // gives the same cells.
  ScanKernel kernel = fastest_scan_kernel();
  Phase phase = Phase::start_of_input;
  std::uint8_t bom_bytes = 0;  // how much of the byte-order mark has been matched

  std::int64_t columns = 0;         // values on the first row; 0 until the first row has ended
  std::int64_t rows = 0;            // rows ended so far
  std::int64_t values_in_line = 0;  // cells of the current line, empty fields included
  std::int64_t grid_values = 0;     // with format.grid_cells: cells of the lines ended so far

  std::int64_t line = 1;
  std::int64_t offset = 0;      // bytes of the input consumed, the byte-order mark not counted
  std::int64_t line_start = 0;  // offset of the current line's first byte

  // Fields: a separator since the line's last value, with only blanks after it.
  bool after_comma = false;
  // The last separator byte since the line's last value (or its start), with only spaces
  // after it: a comma and the tabs beside it are one boundary.
  enum class LastSeparator : std::uint8_t { none, comma, open_tab, absorbed_tab };
  LastSeparator last_separator = LastSeparator::none;
  std::uint8_t leading_separator_byte = 0;  // the first of the commas below
  // Commas before the line's first value, which is not known yet to hold one: the first one's
  // column (a fault unless empty fields are no-data), and how many (each ends an empty field).
  std::int64_t leading_comma_column = 0;
  std::int64_t leading_empty_fields = 0;
  std::int64_t leading_empty_fields_carried = 0;  // of those, how many earlier pieces held
  // Set by scan_cells(): no-data cells for empty fields of earlier pieces, which come before
  // the cells that the call wrote.
  std::int64_t nodata_cells_before = 0;

  // The value being read.
  bool negative = false;
  std::uint64_t magnitude = 0;  // integers: its first 18 significant digits
  bool more_digits = false;     // integers: digits beyond those 18 were seen
  std::int64_t value_column = 0;
  std::int64_t mark_column = 0;  // float32: the column of its decimal point, then its exponent
  DecimalValue decimal;          // float32

  // A field that begins with a letter, or with a no-data word's first byte (after a sign,
  // perhaps): which of the words it may still be (bit 0 nan, bit 1 null, then the format's
  // no-data words), how many bytes it has after any sign, whether a sign led it, where it
  // begins, and the byte (and its column) that a fault names should it be no word: its first
  // byte after the sign, or the byte after a whole word that runs on.
  std::uint16_t word_candidates = 0;
  std::uint8_t word_byte = 0;
  bool word_signed = false;
  std::int64_t word_length = 0;
  std::int64_t word_column = 0;
  std::int64_t word_fault_column = 0;
  // The word begins a line after the whole grid: a keyword line, skipped, unless the word is a
  // value (nan, null), whose line then holds more values than the grid.
  bool word_after_grid = false;

  // A field in double quotes: opened (no byte of its value read yet), its value under way or
  // ended (the closing quote must come next), or just closed (a separator or line end must
  // come next). Quotes close on their line.
  enum class Quote : std::uint8_t { none, opened, in_value, closed };
  Quote quote = Quote::none;
  std::int64_t quote_column = 0;  // the opening quote's
  // Row labels: how many of the line's first format.skip_columns fields have ended, and
  // whether a label's quote is open (at label_quote_column).
  std::int64_t labels_ended = 0;
  bool label_quoted = false;
  std::int64_t label_quote_column = 0;
  // With format.labels_end_at_blanks, a blank ended the label under way: the next byte that is
  // no blank is its separator, or the next field (and the label counts as ended).
  bool label_blank_pending = false;
  // Where labels end only at separators: the label's last byte was an unquoted blank, and the
  // column of the first value byte after such a blank. A label that runs on to its line's end
  // with values after a blank in it holds the row's cells, separated by blanks: a fault, not a
  // line of labels alone.
  bool label_after_blank = false;
  std::int64_t label_value_column = 0;

  ConversionError error;  // set, without a path, when the scan stops on a fault
};

// A fresh state for the start of an input of cells in `format`, whose fast path runs `kernel`.
ScanState scan_state_for(const CellFormat& format, ScanKernel kernel);

// Room for the cells that one call may write: each cell needs a byte that ends it (a value
// also one of its own, unless empty fields are cells), and a value carried over from the
// previous piece needs only its separator.
constexpr std::size_t max_cells_for(const CellFormat& format, std::size_t piece_size) {
  return (format.empty_as_nodata ? piece_size : piece_size / 2) + 1;
}

// Scans the next piece of the input and writes each value (and, with empty fields as no-data,
// each empty field) that ends in it to `cells`, cell_bytes(format.type) bytes each; `cells`
// must have room for max_cells_for(format, size) cells. Returns the number of cells written;
// state.nodata_cells_before more no-data cells, for empty fields that earlier pieces ended,
// come before them. Scanning stops early, with state.phase == ended, on a 0x1A byte or on a
// fault (then state.error.code says which); the cells written before the fault are returned
// all the same.
std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size,
                       unsigned char* cells);

// Ends the scan at the end of the input: a value that no separator ended is written, and an
// empty field after a last comma (at most two cells, returned), a last line without a line end
// counts as a row, and an input without any value is a fault. Afterwards state.error.code is
// success exactly when the grid is whole, and then state.columns * state.rows cells have been
// written in all.
std::size_t finish_scan(ScanState& state, unsigned char* cells);

// Two threads may scan one piece: the part from a line start on is scanned with a state from
// scan_state_at_line_start(), and joined to the state that scanned up to that line start.

// A fresh state for input that begins at a line start of a grid of cells in `format` whose
// rows hold `columns` values (at least 1: the first row must have ended).
ScanState scan_state_at_line_start(const CellFormat& format, std::int64_t columns,
                                   ScanKernel kernel);

// Carries `state`, which scanned up to just after a line end, on through `rest`, which
// scanned what follows from scan_state_at_line_start(). `state` must not have ended; the
// cells written for `rest` follow those written for `state`.
void join_scans(ScanState& state, const ScanState& rest);

}  // namespace tavrix
