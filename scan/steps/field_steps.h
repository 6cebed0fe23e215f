// The steps of the state machine between bytes: separators and empty fields, the start of a
// value and a line's end. The fast path ends its lines with them
// too, so that both read a grid alike.
#pragma once

#include <cstdint>
#include <cstring>

#include "scan/steps/byte_classes.h"
#include "scan/steps/cell_writers.h"
#include "scan/steps/stop_at_fault.h"

namespace tavrix {
namespace {
using Phase = ScanState::Phase;

// Writes one no-data cell for an empty field.
template <class Cells>
inline void write_nodata_cell(ScanState& state, unsigned char*& out) {
  std::memcpy(out, state.format.nodata_cell.data(), Cells::bytes);
  out += Cells::bytes;
  ++state.values_in_line;
}

// The empty field that a separator `byte` at `column` began: the byte is kept for the message
// (runs of tabs that only align columns ask for --separator space).
inline bool empty_field_fault(ScanState& state, std::uint8_t byte, std::int64_t column) {
  state.error.byte = byte;
  return stop(state, ErrorCode::empty_value, column);
}

// A separator `byte` at `column` that begins a boundary between fields. Before the line's
// first value it ends an empty field if the line turns out to hold a value; after a separator
// with no value since, it ends one now.
template <class Cells>
bool on_comma(ScanState& state, unsigned char*& out, std::int64_t column, std::uint8_t byte) {
  if (state.values_in_line == 0) {
    if (state.separators.leading_comma_column == 0) {
      state.separators.leading_comma_column = column;
      state.separators.leading_byte = byte;
    }
    ++state.separators.leading_empty_fields;
    return true;
  }
  if (state.separators.after_comma) {
    if (!state.format.empty_as_nodata) return empty_field_fault(state, byte, column);
    write_nodata_cell<Cells>(state, out);
  }
  state.separators.after_comma = true;
  return true;
}

// A comma or (`is_tab`) a tab at `column`: a tab after a comma, or a comma after a tab that
// began a boundary, is part of that boundary; any other begins one.
template <class Cells>
bool on_separator(ScanState& state, unsigned char*& out, std::int64_t column, bool is_tab) {
  using Last = ScanState::LastSeparator;
  const Last last = state.separators.last;
  if (is_tab ? last == Last::comma : last == Last::open_tab) {
    state.separators.last = is_tab ? Last::absorbed_tab : Last::comma;
    return true;
  }
  state.separators.last = is_tab ? Last::open_tab : Last::comma;
  return on_comma<Cells>(state, out, column, is_tab ? '\t' : ',');
}

// A value starts: the line holds one, so commas before it ended empty fields.
template <class Cells>
bool on_value_start(ScanState& state, unsigned char*& out) {
  state.separators.after_comma = false;
  state.separators.last = ScanState::LastSeparator::none;
  if (state.values_in_line > 0 || state.separators.leading_empty_fields == 0) return true;
  if (!state.format.empty_as_nodata) {
    return empty_field_fault(state, state.separators.leading_byte,
                             state.separators.leading_comma_column);
  }
  // Those that earlier pieces ended come before this call's cells; the caller writes them.
  state.nodata_cells_before += state.separators.leading_empty_fields_carried;
  for (std::int64_t i = state.separators.leading_empty_fields_carried;
       i < state.separators.leading_empty_fields; ++i) {
    write_nodata_cell<Cells>(state, out);
  }
  state.values_in_line = state.separators.leading_empty_fields;
  state.separators.leading_empty_fields = 0;
  state.separators.leading_empty_fields_carried = 0;
  state.separators.leading_comma_column = 0;
  return true;
}

// A line has ended (or the input did). Lines without a value are not rows.
template <class Cells>
bool end_line(ScanState& state, unsigned char*& out) {
  if (state.labels.value_column != 0) {
    return stop(state, ErrorCode::label_holds_values, state.labels.value_column);
  }
  if (state.separators.after_comma && state.format.empty_as_nodata)
    write_nodata_cell<Cells>(state, out);
  state.separators.after_comma = false;
  state.separators.last = ScanState::LastSeparator::none;
  state.separators.leading_comma_column = 0;
  state.separators.leading_empty_fields = 0;
  state.separators.leading_empty_fields_carried = 0;
  state.labels.ended = 0;
  state.labels.blank_pending = false;
  if (state.values_in_line == 0) return true;
  if (state.format.grid_cells > 0) {
    // The values fill rows whatever the line breaks; the first extra one is on this line.
    state.grid_values += state.values_in_line;
    state.values_in_line = 0;
    if (state.grid_values <= state.format.grid_cells) return true;
    state.error.values = state.grid_values;
    state.error.expected = state.format.grid_cells;
    return stop(state, ErrorCode::too_many_values, 0);
  }
  if (state.columns == 0) {
    state.columns = state.values_in_line;
  } else if (state.values_in_line != state.columns) {
    state.error.values = state.values_in_line;
    state.error.expected = state.columns;
    return stop(state, ErrorCode::row_length_mismatch, 0);
  }
  ++state.rows;
  state.values_in_line = 0;
  return true;
}

// A float32 value's digit before its exponent.
inline void add_mantissa_digit(DecimalValue& decimal, unsigned digit_value, bool in_fraction) {
  decimal.any_digit = true;
  if (decimal.count == 0 && digit_value == 0) {
    if (in_fraction) --decimal.point;
    return;
  }
  if (!in_fraction) ++decimal.point;
  if (decimal.count < DecimalValue::kept_digits) {
    decimal.digits[decimal.count++] = static_cast<char>('0' + digit_value);
  } else if (digit_value != 0) {
    decimal.dropped_nonzero = true;
  }
}

// Starts a value at the byte at `column`, a digit, sign or (float32) point.
template <class Cells>
inline bool begin_value(ScanState& state, unsigned char*& out, std::int64_t column) {
  if (state.separators.leading_empty_fields == 0) {
    state.separators.after_comma = false;
    state.separators.last = ScanState::LastSeparator::none;
  } else if (!on_value_start<Cells>(state, out)) {
    return false;
  }
  state.value.negative = false;
  state.value.magnitude = 0;
  state.value.more_digits = false;
  state.value.column = column;
  if constexpr (Cells::decimals) state.value.decimal = DecimalValue{};
  return true;
}

// With a grid of grid_cells values, all of them have been read and the line holds nothing yet:
// a line that begins with a letter here is a keyword line after the grid, and is skipped.
inline bool after_whole_grid_at_line_start(const ScanState& state) {
  return state.format.grid_cells > 0 && state.grid_values == state.format.grid_cells &&
         state.values_in_line == 0 && state.separators.leading_empty_fields == 0;
}

}  // namespace
}  // namespace tavrix
