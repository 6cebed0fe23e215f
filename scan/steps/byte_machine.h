// The byte-by-byte state machine, which reads what the fast path leaves to it (faults, empty
// fields, words, long values, the byte-order mark, skipped lines) and hands each run of plain
// blocks back to the fast path; then the end of the input.
#pragma once

#include <array>
#include <cstdint>

#include "scan/steps/block_path.h"
#include "scan/steps/byte_classes.h"
#include "scan/steps/cell_writers.h"
#include "scan/steps/field_steps.h"
#include "scan/steps/field_words.h"
#include "scan/steps/quotes_and_labels.h"
#include "scan/steps/stop_at_fault.h"

namespace tavrix {
namespace {
using Phase = ScanState::Phase;

// Below this a magnitude takes one more digit without leaving uint64; it holds the first 18
// significant digits, which is all an error message shows of an absurdly long value.
constexpr std::uint64_t magnitude_cap = 100'000'000'000'000'000ULL;

// One piece's scan: the piece, where the scan stands in it, and where the cells go. Each
// phase of ScanState has one step, which reads at least one byte or changes the phase (or
// stops at a fault); the steps are inlined into run(), so that the machine's members live in
// registers as plain locals would.
template <class Kernel, class Cells>
struct ByteMachine {
  ScanState& state;
  const std::array<std::uint8_t, 256> classes;
  const unsigned char* p;
  const unsigned char* const end;
  unsigned char* out;
  // Offsets count from the first byte after the byte-order mark.
  const unsigned char* origin = nullptr;
  std::int64_t origin_offset = 0;
  // Up to here the state machine reads on before the fast path is tried again.
  const unsigned char* slow_until = nullptr;
  const bool pads_only;  // see blanks_only_pad()

  ByteMachine(ScanState& scan_state, const unsigned char* data, std::size_t size,
              unsigned char* cells)
      : state(scan_state),
        classes(byte_classes_for(scan_state.format)),
        p(data),
        end(data + size),
        out(cells),
        pads_only(blanks_only_pad(scan_state.format)) {}

  [[gnu::always_inline]] std::int64_t offset_of(const unsigned char* q) const {
    return origin_offset + (q - origin);
  }
  [[gnu::always_inline]] std::int64_t column_of(const unsigned char* q) const {
    return offset_of(q) - state.position.line_start + 1;
  }
  [[gnu::always_inline]] void start_line_at(const unsigned char* q) {
    ++state.position.line;
    state.position.line_start = offset_of(q);
  }

  // A byte that cannot follow what came before in a value.
  [[gnu::always_inline]] void refuse(std::uint8_t c) {
    if constexpr (!Cells::decimals) {
      const std::uint8_t byte_class = classes[c];
      // A decimal point anywhere, or an exponent after digits, says the grid holds decimals.
      if (byte_class == point || (byte_class == exponent_mark && state.phase == Phase::in_digits)) {
        state.error.byte = c;
        stop(state, ErrorCode::not_an_integer, column_of(p));
        return;
      }
    }
    stop_on_byte(state, c, column_of(p));
  }

  // The value under way ends at a separator, line end or end mark, which is then handled
  // between values.
  [[gnu::always_inline]] void end_value_here() {
    if (Cells::end_value(state, out)) {
      ++state.values_in_line;
      state.phase = Phase::between_values;
    }
  }

  // Bytes that end a value: a separator, a line end, the end mark, or a quote around it.
  [[gnu::always_inline]] bool ends_field(std::uint8_t c) const {
    return ends_value(classes[c]) ||
           (c == '"' && state.quote.progress == ScanState::Quote::in_value);
  }

  // A decimal point or an exponent mark: remembered for a message should no digit follow.
  [[gnu::always_inline]] void take_mark(Phase next) {
    state.value.mark_column = column_of(p);
    ++p;
    state.phase = next;
  }

  [[gnu::always_inline]] void skip_byte_order_mark() {
    static constexpr unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    while (p < end && state.phase == Phase::start_of_input) {
      if (*p == bom[state.bom_bytes]) {
        ++p;
        if (++state.bom_bytes == 3) state.phase = Phase::between_values;
      } else if (state.bom_bytes > 0) {
        // A broken mark: its first byte is the first one that belongs to no value.
        stop_on_byte(state, bom[0], 1);
      } else {
        state.phase = Phase::between_values;
      }
    }
  }

  // Decimal commas and separators other than commas and tabs are left to the state machine:
  // the blocks are classified with commas as separators.
  [[gnu::always_inline]] bool fast_path_may_take_over(bool fast_reads) const {
    // Row labels, and quotes, are the state machine's; so is a separator after a line's last
    // label, which a tab or comma may still join.
    return state.phase == Phase::between_values && p >= slow_until &&
           state.separators.leading_empty_fields == 0 && fast_reads &&
           (state.position.line > state.format.skip_rows || state.columns != 0) &&
           state.quote.progress == ScanState::Quote::none &&
           state.labels.ended >= state.format.skip_columns &&
           (state.values_in_line > 0 || state.separators.last == ScanState::LastSeparator::none);
  }

  // The whole piece: the fast path wherever it may read, the phases' steps elsewhere.
  [[gnu::always_inline]] std::size_t run(unsigned char* cells) {
    state.nodata_cells_before = 0;
    state.separators.leading_empty_fields_carried = state.separators.leading_empty_fields;
    if (state.phase == Phase::start_of_input) skip_byte_order_mark();
    origin = p;
    origin_offset = state.position.offset;
    slow_until = p;
    const bool fast_reads = fast_path_reads(state.format);
    while (p < end && state.phase != Phase::ended) {
      if (fast_path_may_take_over(fast_reads)) {
        // Through locals, so that the machine's address never leaves it and its members stay
        // in registers. Where rows have labels, the fast path reads a row's cells and stops
        // before its end: the next row's labels are the state machine's to skip.
        unsigned char* block_out = out;
        const unsigned char* block_slow_until = slow_until;
        const unsigned char* const fast_end =
            state.format.skip_columns > 0 ? past_line_end(p, end) : end;
        p = scan_blocks<Kernel, Cells>(state, p, fast_end, block_out, origin, origin_offset,
                                       block_slow_until);
        out = block_out;
        slow_until = block_slow_until;
        if (state.phase == Phase::ended || p == end) break;
      }
      step();
    }
    state.position.offset = offset_of(p);
    return static_cast<std::size_t>(out - cells) / Cells::bytes;
  }

  [[gnu::always_inline]] void step() {
    switch (state.phase) {
      case Phase::after_cr:
        return after_cr();
      case Phase::between_values:
        return between_values();
      case Phase::in_word:
        return in_word();
      case Phase::in_label:
        return in_label(state, classes, p, end, column_of(p));
      case Phase::in_skipped_line:
        return in_skipped_line();
      case Phase::after_sign:
        return after_sign();
      case Phase::in_digits:
        return in_digits();
      case Phase::in_fraction:
        return in_fraction();
      case Phase::after_exponent_mark:
      case Phase::after_exponent_sign:
        return after_exponent_mark();
      case Phase::in_exponent:
        return in_exponent();
      case Phase::start_of_input:
      case Phase::ended:
        return;
    }
  }

  // A LF right after a CR belongs to the CR's line end.
  [[gnu::always_inline]] void after_cr() {
    if (*p == '\n') {
      ++p;
      state.position.line_start = offset_of(p);
    }
    state.phase = Phase::between_values;
  }

  [[gnu::always_inline]] void between_values() {
    const std::uint8_t c = *p;
    // A skipped line runs up to its line end, which is then handled here. A state that starts
    // with the row length known starts past them.
    if (state.position.line <= state.format.skip_rows && state.columns == 0 && c != '\n' &&
        c != '\r' && c != 0x1A) {
      state.phase = Phase::in_skipped_line;
      return;
    }
    // Quotes and row labels are rare: their steps stay out of line, through locals.
    if (state.quote.progress != ScanState::Quote::none) {
      const unsigned char* at = p;
      unsigned char* quote_out = out;
      const bool through =
          quote_lets_through<Cells>(state, c, classes[c], at, quote_out, column_of(p));
      p = at;
      out = quote_out;
      if (!through) return;
    }
    if (state.labels.ended < state.format.skip_columns && c != '\n' && c != '\r' && c != 0x1A) {
      p += label_zone(state, classes[c]);
      return;
    }
    if (pads_only && field_after_blank(c)) return;
    switch (classes[c]) {
      case blank:
        ++p;
        break;
      case comma:
        comma_between_values(c);
        break;
      case tab:
        if (on_separator<Cells>(state, out, column_of(p), true)) ++p;
        break;
      case digit:
        if (begin_value<Cells>(state, out, column_of(p))) state.phase = Phase::in_digits;
        break;
      case sign:
        if (begin_value<Cells>(state, out, column_of(p))) {
          state.value.negative = c == '-';
          ++p;
          state.phase = Phase::after_sign;
        }
        break;
      case line_feed:
      case carriage_return:
        if (!end_line<Cells>(state, out)) break;
        ++p;
        start_line_at(p);
        if (c == '\r') state.phase = Phase::after_cr;
        break;
      case end_mark:
        state.phase = Phase::ended;
        break;
      case point:
        // A value starts here, so that a leading comma's empty field is found first; in an
        // integer grid the point is then refused.
        if (begin_value<Cells>(state, out, column_of(p))) {
          if constexpr (Cells::decimals) {
            take_mark(Phase::in_fraction);
          } else {
            refuse(c);
          }
        }
        break;
      default:
        // ASCII grid writers never quote a value, and GDAL reads a quoted one as another
        // number: under a grid header a quote stays an unexpected byte.
        if (c == '"' && state.format.grid_columns == 0) {
          state.quote.progress = ScanState::Quote::opened;
          state.quote.column = column_of(p);
          ++p;
        } else if (is_ascii_letter(c) && after_whole_grid_at_line_start(state) &&
                   state.quote.progress == ScanState::Quote::none) {
          begin_word(state, c, column_of(p), false);
          state.word.after_grid = true;
        } else if (is_ascii_letter(c) || begins_nodata_word(state.format, c)) {
          begin_word(state, c, column_of(p), false);
        } else {
          refuse(c);
        }
        break;
    }
  }

  // Where blanks only pad fields, a field that begins after a value and blanks, with no
  // separator between, would be the same field's second part: a fault at its first byte. A
  // byte that begins no field (no digit, sign, point, quote or the first letter of a word that
  // may be a value) is left to its own fault.
  [[gnu::always_inline]] bool field_after_blank(std::uint8_t c) {
    if (state.values_in_line == 0 || state.separators.after_comma) return false;
    const std::uint8_t byte_class = classes[c];
    if (byte_class != digit && byte_class != sign && byte_class != point && c != '"' &&
        (c | 0x20) != 'n' && !begins_nodata_word(state.format, c)) {
      return false;
    }
    state.error.byte = state.format.separator_byte;
    stop(state, ErrorCode::field_after_blank, column_of(p));
    return true;
  }

  // A byte of the comma class between values (a comma, or the one separator byte).
  [[gnu::always_inline]] void comma_between_values(std::uint8_t c) {
    // Most separators follow a value.
    if (state.values_in_line > 0 && !state.separators.after_comma) {
      state.separators.after_comma = true;
      state.separators.last = ScanState::LastSeparator::comma;
      ++p;
    } else if (state.separators.last == ScanState::LastSeparator::open_tab && c == ',') {
      state.separators.last = ScanState::LastSeparator::comma;
      ++p;
    } else if (on_comma<Cells>(state, out, column_of(p), c)) {
      state.separators.last = ScanState::LastSeparator::comma;
      ++p;
    }
  }

  [[gnu::always_inline]] void in_word() {
    const std::uint8_t c = *p;
    if (ends_field(c)) {
      end_word<Cells>(state, out);
    } else {
      add_word_byte(state, c, column_of(p));
      ++p;
    }
  }

  // Up to the line end, which is then handled between values.
  [[gnu::always_inline]] void in_skipped_line() {
    while (p < end && *p != '\n' && *p != '\r' && *p != 0x1A) ++p;
    if (p < end) state.phase = Phase::between_values;
  }

  [[gnu::always_inline]] void after_sign() {
    const std::uint8_t c = *p;
    const std::uint8_t byte_class = classes[c];
    if (byte_class == digit) {
      state.phase = Phase::in_digits;
    } else if (Cells::decimals && byte_class == point) {
      take_mark(Phase::in_fraction);
    } else if (ends_field(c)) {
      sign_alone();
    } else if (is_ascii_letter(c) ||
               (byte_class != point &&
                signed_nodata_word(state.format, state.value.negative ? '-' : '+', false))) {
      begin_word(state, c, column_of(p), true);
    } else {
      refuse(c);
    }
  }

  [[gnu::always_inline]] void in_digits() {
    // A local cursor: the digits' stores may alias the machine, whose members would then be
    // read again after each one.
    const unsigned char* q = p;
    if constexpr (Cells::decimals) {
      while (q < end && static_cast<unsigned>(*q - '0') <= 9) {
        add_mantissa_digit(state.value.decimal, static_cast<unsigned>(*q - '0'), false);
        ++q;
      }
    } else {
      std::uint64_t magnitude = state.value.magnitude;
      while (q < end) {
        const unsigned digit_value = static_cast<unsigned>(*q) - '0';
        if (digit_value > 9) break;
        if (magnitude < magnitude_cap) {
          magnitude = magnitude * 10 + digit_value;
        } else {
          state.value.more_digits = true;
        }
        ++q;
      }
      state.value.magnitude = magnitude;
    }
    p = q;
    if (p == end) return;
    const std::uint8_t next_class = classes[*p];
    if (ends_field(*p)) {
      end_value_here();
    } else if (Cells::decimals && next_class == point) {
      take_mark(Phase::in_fraction);
    } else if (Cells::decimals && next_class == exponent_mark) {
      take_mark(Phase::after_exponent_mark);
    } else {
      refuse(*p);
    }
  }

  [[gnu::always_inline]] void in_fraction() {
    const std::uint8_t c = *p;
    const std::uint8_t byte_class = classes[c];
    if (byte_class == digit) {
      add_mantissa_digit(state.value.decimal, c - '0', true);
      ++p;
    } else if (!state.value.decimal.any_digit && (ends_field(c) || byte_class == exponent_mark)) {
      stop(state, ErrorCode::point_without_digits, state.value.mark_column);
    } else if (ends_field(c)) {
      end_value_here();
    } else if (byte_class == exponent_mark) {
      take_mark(Phase::after_exponent_mark);
    } else {
      refuse(c);
    }
  }

  // After the exponent mark, or after its sign.
  [[gnu::always_inline]] void after_exponent_mark() {
    const std::uint8_t c = *p;
    const std::uint8_t byte_class = classes[c];
    if (byte_class == digit) {
      state.phase = Phase::in_exponent;
    } else if (byte_class == sign && state.phase == Phase::after_exponent_mark) {
      state.value.decimal.exponent_negative = c == '-';
      ++p;
      state.phase = Phase::after_exponent_sign;
    } else if (ends_field(c)) {
      stop(state, ErrorCode::exponent_without_digits, state.value.mark_column);
    } else {
      refuse(c);
    }
  }

  [[gnu::always_inline]] void in_exponent() {
    const std::uint8_t c = *p;
    const std::uint8_t byte_class = classes[c];
    if (byte_class == digit) {
      // Past a billion the value is far beyond float32 either way.
      std::int64_t& exponent = state.value.decimal.exponent;
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
      ++p;
    } else if (ends_field(c)) {
      end_value_here();
    } else {
      refuse(c);
    }
  }

  // A sign that a separator, line end or quote ends: a no-data word, or a fault.
  [[gnu::always_inline]] void sign_alone() {
    if (!signed_nodata_word(state.format, state.value.negative ? '-' : '+', true)) {
      stop(state, ErrorCode::sign_without_digits, state.value.column);
      return;
    }
    write_nodata_cell<Cells>(state, out);
    state.phase = Phase::between_values;
  }
};

template <class Kernel, class Cells>
std::size_t scan(ScanState& state, const unsigned char* data, std::size_t size,
                 unsigned char* cells) {
  ByteMachine<Kernel, Cells> machine(state, data, size, cells);
  return machine.run(cells);
}

// One piece through the scanner with `Kernel`, for the format's cell type.
template <class Kernel>
std::size_t scan_with(ScanState& state, const unsigned char* data, std::size_t size,
                      unsigned char* cells) {
  return visit_cells(state.format, [&](auto cells_of_type) {
    return scan<Kernel, decltype(cells_of_type)>(state, data, size, cells);
  });
}

template <class Cells>
std::size_t finish(ScanState& state, unsigned char* cells) {
  if (state.error.code != ErrorCode::success) return 0;
  unsigned char* out = cells;
  auto cell_count = [&] { return static_cast<std::size_t>(out - cells) / Cells::bytes; };
  switch (state.phase) {
    case Phase::start_of_input:
      if (state.bom_bytes > 0) {
        state.error.byte = 0xEF;
        stop(state, ErrorCode::unexpected_byte, 1);
        return 0;
      }
      break;
    case Phase::after_sign:
      if (!signed_nodata_word(state.format, state.value.negative ? '-' : '+', true)) {
        stop(state, ErrorCode::sign_without_digits, state.value.column);
        return 0;
      }
      write_nodata_cell<Cells>(state, out);
      break;
    case Phase::in_fraction:
      if (!state.value.decimal.any_digit) {
        stop(state, ErrorCode::point_without_digits, state.value.mark_column);
        return 0;
      }
      [[fallthrough]];
    case Phase::in_digits:
    case Phase::in_exponent:
      if (!Cells::end_value(state, out)) return 0;
      ++state.values_in_line;
      break;
    case Phase::after_exponent_mark:
    case Phase::after_exponent_sign:
      stop(state, ErrorCode::exponent_without_digits, state.value.mark_column);
      return 0;
    case Phase::in_word:
      if (!end_word<Cells>(state, out)) return cell_count();
      break;
    case Phase::in_label:
      if (state.labels.quoted) {
        stop(state, ErrorCode::unclosed_quote, state.labels.quote_column);
        return 0;
      }
      break;
    case Phase::between_values:
    case Phase::after_cr:
    case Phase::in_skipped_line:
    case Phase::ended:
      break;
  }
  // A quote that opened a field on the last line closes on it.
  if (state.quote.progress == ScanState::Quote::opened ||
      state.quote.progress == ScanState::Quote::in_value) {
    stop(state, ErrorCode::unclosed_quote, state.quote.column);
    return cell_count();
  }
  // The last line counts as a row whether or not a line end follows it.
  if (!end_line<Cells>(state, out)) return cell_count();
  if (state.format.grid_cells > 0) {
    if (state.grid_values < state.format.grid_cells) {
      state.error.values = state.grid_values;
      state.error.expected = state.format.grid_cells;
      stop(state, ErrorCode::too_few_values, 0);
      state.error.line = 0;
    } else if (state.columns > 0) {
      state.rows = state.grid_values / state.columns;
    }
  } else if (state.rows == 0) {
    stop(state, ErrorCode::no_values, 0);
    state.error.line = 0;  // the fault is the whole input's, not a line's
  }
  if (state.error.code == ErrorCode::success) state.phase = Phase::ended;
  return cell_count();
}

}  // namespace
}  // namespace tavrix
