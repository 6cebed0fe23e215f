// The scanner's fast path looks at its input 64 bytes at a time: which of them are digits,
// signs, commas, line ends, or bytes that have no place in a grid. Each kernel classifies them
// with its own instructions, into these masks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrix {

// The bytes of one 64-byte block by kind, one bit per byte, the first byte in the lowest bit.
// Blanks (spaces and tabs) are what is left: neither a value byte, nor a comma, nor a line
// end, nor another byte. Tabs are also marked on their own: they separate fields in most
// grids.
struct BlockMasks {
  std::uint64_t line_feeds;
  std::uint64_t carriage_returns;
  std::uint64_t digits;
  std::uint64_t value_bytes;  // digits and signs, and with decimals '.', 'e' and 'E'
  std::uint64_t signs;
  std::uint64_t commas;
  std::uint64_t others;  // bytes that have no place in a grid, and the 0x1A end mark
  std::uint64_t tabs;    // among the blanks

  std::uint64_t blanks() const {
    return ~(line_feeds | carriage_returns | value_bytes | commas | others);
  }
};

constexpr std::ptrdiff_t block_size = 64;

}  // namespace tavrix
