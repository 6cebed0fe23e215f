// The cell scanner's entry points: the state machine and the fast path are in scan_steps.h,
// compiled once per kernel in the kernel's own file; a scan runs, through the kernel table, the
// kernel its state names.
#include "scan/scanner.h"

#include "scan/kernels/kernel_entries.h"
#include "scan/scan_steps.h"

namespace tavrix {

ScanState scan_state_for(const CellFormat& format, ScanKernel kernel) {
  ScanState state;
  state.format = format;
  state.kernel = kernel;
  state.columns = format.grid_columns;  // a grid under a header has its row length from the start
  return state;
}

std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size,
                       unsigned char* cells) {
  return kernel_row(state.kernel).scan_cells(state, data, size, cells);
}

BlockMasks classify_block_with(ScanKernel kernel, const unsigned char* p, bool decimals) {
  return kernel_row(kernel).classify_block(p, decimals);
}

std::size_t finish_scan(ScanState& state, unsigned char* cells) {
  return visit_cells(state.format, [&](auto cells_of_type) {
    return finish<decltype(cells_of_type)>(state, cells);
  });
}

ScanState scan_state_at_line_start(const CellFormat& format, std::int64_t columns,
                                   ScanKernel kernel) {
  ScanState state = scan_state_for(format, kernel);
  state.phase = Phase::between_values;  // no byte-order mark past the first line
  state.columns = columns;
  return state;
}

void join_scans(ScanState& state, const ScanState& rest) {
  // `rest` counted its lines from 1 and its offsets from 0 at the line start where it began.
  const std::int64_t lines_before = state.line - 1;
  const std::int64_t offset_before = state.offset;
  state.phase = rest.phase;
  state.rows += rest.rows;
  state.values_in_line = rest.values_in_line;
  state.line = lines_before + rest.line;
  state.offset = offset_before + rest.offset;
  state.line_start = offset_before + rest.line_start;
  state.after_comma = rest.after_comma;
  state.last_separator = rest.last_separator;
  state.leading_separator_byte = rest.leading_separator_byte;
  state.leading_comma_column = rest.leading_comma_column;
  state.leading_empty_fields = rest.leading_empty_fields;
  state.leading_empty_fields_carried = rest.leading_empty_fields_carried;
  // A value under way keeps its columns: columns count from the line's start either way.
  state.negative = rest.negative;
  state.magnitude = rest.magnitude;
  state.more_digits = rest.more_digits;
  state.value_column = rest.value_column;
  state.mark_column = rest.mark_column;
  state.decimal = rest.decimal;
  state.word_candidates = rest.word_candidates;
  state.word_byte = rest.word_byte;
  state.word_signed = rest.word_signed;
  state.word_length = rest.word_length;
  state.word_column = rest.word_column;
  state.word_fault_column = rest.word_fault_column;
  state.quote = rest.quote;
  state.quote_column = rest.quote_column;
  state.labels_ended = rest.labels_ended;
  state.label_quoted = rest.label_quoted;
  state.label_quote_column = rest.label_quote_column;
  state.label_blank_pending = rest.label_blank_pending;
  state.label_after_blank = rest.label_after_blank;
  state.label_value_column = rest.label_value_column;
  state.error = rest.error;
  if (state.error.code != ErrorCode::success) state.error.line += lines_before;
}

}  // namespace tavrix
