// What the wider kernels share for a block's float32 values: which values of a block they
// convert together, and the reading of the last one on its own where it goes on into the next
// block. A block whose values have other shapes they leave to Cells::parse_fast, one at a time
// (their convert_values returns false).
#pragma once

#include <bit>
#include <cstdint>

#include "scan/block_classes.h"

namespace tavrix {
namespace {

// The values of a block that the wider kernels convert together: all that start in it but
// the last when that one goes on into the next block (it is read on its own, after them).
struct BlockSpan {
  std::uint64_t starts = 0;      // the values' starts
  std::uint64_t span = 0;        // the bytes from the first value's start to the last's end
  std::uint64_t last_start = 0;  // the start of the value that goes on, or 0
};

// The span of the values that start at the bits of `value_starts` in the block at p; false
// where a value ends at the block's end and the next byte is neither a separator nor a line
// end, which the block's checks do not see: the values are then read one at a time.
inline bool block_span(const BlockMasks& block, const unsigned char* p, std::uint64_t value_starts,
                       BlockSpan& span) {
  const unsigned char next = p[64];
  const bool runs_to_end = (block.value_bytes >> 63) != 0;
  const bool goes_on = runs_to_end && (static_cast<unsigned>(next - '0') <= 9 || next == '.' ||
                                       (next | 0x20) == 'e' || next == '-' || next == '+');
  if (runs_to_end && !goes_on && !ends_value_fast(next)) return false;
  // From the first value's start on: a value carried over from the previous block ends
  // before it.
  span.span = 0 - (value_starts & (0 - value_starts));
  span.starts = value_starts;
  span.last_start = 0;
  if (goes_on) {
    span.last_start = std::uint64_t{1} << (63 - std::countl_zero(value_starts));
    span.starts &= ~span.last_start;
    span.span &= span.last_start - 1;
  }
  return true;
}

// Converts the value that goes on into the next block, if any, after the `count` before it,
// by Cells::parse_fast.
template <class Cells>
bool convert_last_value(const BlockMasks& block, const unsigned char* p, const BlockSpan& span,
                        int count, unsigned char* out) {
  unsigned char* cell = out + Cells::bytes * count;
  return span.last_start == 0 ||
         Cells::parse_fast(block, p, std::countr_zero(span.last_start), cell);
}

}  // namespace
}  // namespace tavrix
