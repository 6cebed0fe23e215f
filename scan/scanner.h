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
#include "scan/scan_state.h"

namespace tavrix {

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
