// Two things of spreadsheet exports that the state machine reads byte by byte: fields in double
// quotes (`"12"`, `"NA"`, `""`), and row labels, the first fields of each row, which are no
// cells (any bytes up to the separator that ends them, double quotes taking separators inside
// them as label bytes). Quotes open and close on one line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scan/steps/byte_classes.h"
#include "scan/steps/field_steps.h"
#include "scan/steps/stop_at_fault.h"

namespace tavrix {
namespace {

// Between values in a quoted field: whether the byte `c` (of `byte_class`) at `p` (at
// `column`) goes on to be read as any other (the first byte of the value, or what follows the
// closing quote); else it is taken here: a quote, an empty field "", or a fault.
template <class Cells>
[[gnu::noinline, gnu::cold]] bool quote_lets_through(ScanState& state, std::uint8_t c,
                                                     std::uint8_t byte_class,
                                                     const unsigned char*& p, unsigned char*& out,
                                                     std::int64_t column) {
  using Quote = ScanState::Quote;
  const bool line_ends =
      byte_class == line_feed || byte_class == carriage_return || byte_class == end_mark;
  switch (state.quote.progress) {
    case Quote::opened:
      if (c == '"') {
        if (!begin_value<Cells>(state, out, state.quote.column)) return false;
        if (!state.format.empty_as_nodata) {
          empty_field_fault(state, '"', state.quote.column);
          return false;
        }
        write_nodata_cell<Cells>(state, out);
        state.quote.progress = Quote::closed;
        ++p;
        return false;
      }
      if (line_ends) break;
      if (ends_value(byte_class)) return stop_on_byte(state, c, column);
      state.quote.progress = Quote::in_value;
      return true;
    case Quote::in_value:
      // The value has ended: at its closing quote, or at a byte that has no place here.
      if (c == '"') {
        state.quote.progress = Quote::closed;
        ++p;
        return false;
      }
      if (line_ends) break;
      return stop_on_byte(state, c, column);
    case Quote::closed:
      if (!ends_value(byte_class)) return stop_on_byte(state, c, column);
      state.quote.progress = Quote::none;
      return true;
    case Quote::none:
      return true;
  }
  return stop(state, ErrorCode::unclosed_quote, state.quote.column);
}

// Before the end of a row's labels, a byte of `byte_class` (no line end): padding, a
// separator that ends a label (an empty one at the line's start or after another), or a
// label's first byte. Returns how many bytes it took (a label's first byte is in_label's).
[[gnu::noinline, gnu::cold]] inline int label_zone(ScanState& state, std::uint8_t byte_class) {
  using Last = ScanState::LastSeparator;
  if (byte_class == blank) return 1;
  if (byte_class == comma || byte_class == tab) {
    // A comma and the tabs beside it are one boundary, as between cells; after a label that a
    // blank ended, the boundary is that label's separator.
    state.labels.blank_pending = false;
    const bool is_tab = byte_class == tab;
    const Last last = state.separators.last;
    if (is_tab ? last == Last::comma : last == Last::open_tab) {
      state.separators.last = is_tab ? Last::absorbed_tab : Last::comma;
    } else {
      state.separators.last = is_tab ? Last::open_tab : Last::comma;
      ++state.labels.ended;
    }
    return 1;
  }
  if (state.labels.blank_pending) {
    // The label that a blank ended has no separator of its own: this byte begins the next
    // field, a label or the row's first cell.
    state.labels.blank_pending = false;
    if (++state.labels.ended >= state.format.skip_columns) return 0;
  }
  state.separators.last = Last::none;
  state.labels.quoted = false;
  state.labels.after_blank = false;
  state.labels.value_column = 0;
  state.phase = ScanState::Phase::in_label;
  return 0;
}

// A label's bytes from `p` (at `column`) on: up to a separator outside double quotes (a blank
// too where blanks separate, which then ends the label), or the line's end.
[[gnu::always_inline]] inline void in_label(ScanState& state,
                                            const std::array<std::uint8_t, 256>& classes,
                                            const unsigned char*& p, const unsigned char* end,
                                            std::int64_t column) {
  const bool blanks_separate = state.format.separators == Separators::blanks ||
                               state.format.separators == Separators::blanks_or_comma;
  const bool blank_ends = state.format.labels_end_at_blanks;
  for (; p < end; ++p, ++column) {
    const std::uint8_t c = *p;
    const std::uint8_t byte_class = classes[c];
    if (c == '"') {
      state.labels.quoted = !state.labels.quoted;
      state.labels.quote_column = column;
      state.labels.after_blank = false;
      continue;
    }
    if (byte_class == line_feed || byte_class == carriage_return || byte_class == end_mark) {
      if (state.labels.quoted) {
        stop(state, ErrorCode::unclosed_quote, state.labels.quote_column);
      } else {
        state.phase = ScanState::Phase::between_values;
      }
      return;
    }
    if (state.labels.quoted) continue;
    const bool separates = byte_class == comma || byte_class == tab;
    if (separates || (blanks_separate && byte_class == blank)) {
      if (blanks_separate) ++state.labels.ended;
      state.labels.value_column = 0;
      state.phase = ScanState::Phase::between_values;
      return;
    }
    if (byte_class == blank) {
      if (blank_ends) {
        state.labels.blank_pending = true;
        state.phase = ScanState::Phase::between_values;
        return;
      }
      state.labels.after_blank = true;
      continue;
    }
    if (state.labels.after_blank && state.labels.value_column == 0 &&
        (byte_class == digit || byte_class == sign || byte_class == point)) {
      state.labels.value_column = column;
    }
    state.labels.after_blank = false;
  }
}

// Just past the first line end from `p` on, or `end` when the line runs on past it.
inline const unsigned char* past_line_end(const unsigned char* p, const unsigned char* end) {
  const void* line_feed_at = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
  const auto* stop =
      line_feed_at != nullptr ? static_cast<const unsigned char*>(line_feed_at) : end;
  // A CR, alone or before the LF, ends the line first.
  const void* return_at = std::memchr(p, '\r', static_cast<std::size_t>(stop - p));
  if (return_at != nullptr) stop = static_cast<const unsigned char*>(return_at);
  return stop == end ? end : stop + 1;
}

}  // namespace
}  // namespace tavrix
