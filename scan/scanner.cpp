// The cell scanner's entry points: the state machine and the fast path are in scan/steps/,
// compiled once per kernel in the kernel's own file; a scan runs, through the kernel table, the
// kernel its state names.
#include "scan/scanner.h"

#include "scan/kernel_entries.h"
#include "scan/steps/begin.h"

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

namespace {

// Converts to whatever it initializes: a ScanState braced from n of them has n members at most.
struct AnyMember {
  template <class T>
  operator T() const;
};

template <class T, class... Members>
constexpr std::size_t member_count() {
  if constexpr (requires { T{Members{}..., AnyMember{}}; }) {
    return member_count<T, Members..., AnyMember>();
  } else {
    return sizeof...(Members);
  }
}

}  // namespace

// Each member of ScanState is joined below, or said to need no joining: a new one must be too.
static_assert(member_count<ScanState>() == 16, "join_scans() must join each member of ScanState");

void join_scans(ScanState& state, const ScanState& rest) {
  // Not joined: the format, the kernel and the columns are both scans' own; the byte-order
  // mark is behind; nodata_cells_before is each call's own, and `rest` begins after a line end
  // where none are carried.
  // `rest` counted its lines from 1 and its offsets from 0 at the line start where it began.
  const std::int64_t lines_before = state.position.line - 1;
  const std::int64_t offset_before = state.position.offset;
  state.phase = rest.phase;
  state.position.line = lines_before + rest.position.line;
  state.position.offset = offset_before + rest.position.offset;
  state.position.line_start = offset_before + rest.position.line_start;
  state.rows += rest.rows;
  state.grid_values += rest.grid_values;
  state.values_in_line = rest.values_in_line;
  // The field under way is `rest`'s whole; its columns count from the line's start either way.
  state.separators = rest.separators;
  state.value = rest.value;
  state.word = rest.word;
  state.quote = rest.quote;
  state.labels = rest.labels;
  state.error = rest.error;
  if (state.error.code != ErrorCode::success) state.error.line += lines_before;
}

}  // namespace tavrix
