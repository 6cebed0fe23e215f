// How the scan stops at the first fault: the error's code, line and column are kept in the
// state, and no byte after it is read.
#pragma once

#include <cstdint>

#include "scan/scanner.h"

namespace tavrix {
namespace {
using Phase = ScanState::Phase;

inline bool stop(ScanState& state, ErrorCode code, std::int64_t column) {
  state.error.code = code;
  state.error.line = state.position.line;
  state.error.column = column;
  state.phase = Phase::ended;
  return false;
}

inline bool stop_on_byte(ScanState& state, std::uint8_t byte, std::int64_t column) {
  state.error.byte = byte;
  return stop(state, ErrorCode::unexpected_byte, column);
}
}  // namespace
}  // namespace tavrix
