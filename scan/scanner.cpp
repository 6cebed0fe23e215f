// The cell scanner's entry points: the state machine and the fast path are in scan_steps.h,
// compiled once per kernel in the kernel's own file; a scan runs the kernel its format names.
#include "scan/scanner.h"

#include "scan/kernels/kernel_entries.h"
#include "scan/scan_steps.h"

namespace tavrix {

ScanState scan_state_for(const CellFormat& format) {
  ScanState state;
  state.format = format;
  return state;
}

std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size,
                       unsigned char* cells) {
  switch (state.format.kernel) {
    case ScanKernel::portable:
      break;
#if TAVRIX_X86_KERNELS
    case ScanKernel::sse2:
      return scan_cells_sse2(state, data, size, cells);
    case ScanKernel::avx2:
      return scan_cells_avx2(state, data, size, cells);
    case ScanKernel::avx512:
      return scan_cells_avx512(state, data, size, cells);
#else
    default:
      break;
#endif
  }
  return scan_cells_portable(state, data, size, cells);
}

BlockMasks classify_block_with(ScanKernel kernel, const unsigned char* p, bool decimals) {
  switch (kernel) {
    case ScanKernel::portable:
      break;
#if TAVRIX_X86_KERNELS
    case ScanKernel::sse2:
      return classify_block_sse2(p, decimals);
    case ScanKernel::avx2:
      return classify_block_avx2(p, decimals);
    case ScanKernel::avx512:
      return classify_block_avx512(p, decimals);
#else
    default:
      break;
#endif
  }
  return classify_block_portable(p, decimals);
}

std::size_t finish_scan(ScanState& state, unsigned char* cells) {
  return visit_cells(state.format, [&](auto cells_of_type) {
    return finish<decltype(cells_of_type)>(state, cells);
  });
}

ScanState scan_state_at_line_start(const CellFormat& format, std::int64_t columns) {
  ScanState state = scan_state_for(format);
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
  state.error = rest.error;
  if (state.error.code != ErrorCode::success) state.error.line += lines_before;
}

}  // namespace tavrix
