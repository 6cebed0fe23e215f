// The portable kernel, for every processor: each 64-byte block is classified eight bytes at a
// time in 64-bit words, with exact per-byte comparisons that need no vector instructions (and
// that compilers may vectorize), and its values are parsed one at a time.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "float_text.h"
#include "kernel_entries.h"
#include "scan_steps.h"

namespace tavrix {
namespace {

constexpr std::uint64_t each_byte = 0x0101010101010101ULL;
constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
constexpr std::uint64_t low_bits = 0x7F7F7F7F7F7F7F7FULL;

// Bit 7 set in each byte of `word` that equals `byte`, and only there: the low seven bits of a
// byte that differs from it add up past 0x7F without carrying into the next byte.
constexpr std::uint64_t bytes_equal(std::uint64_t word, unsigned char byte) {
  const std::uint64_t differences = word ^ (each_byte * byte);
  return ~(((differences & low_bits) + low_bits) | differences) & high_bits;
}

// Bit 7 set in each byte of `word` that is at most `limit` (below 0x80), and only there.
constexpr std::uint64_t bytes_at_most(std::uint64_t word, unsigned char limit) {
  return ((each_byte * (0x80U + limit)) - (word & low_bits)) & ~word & high_bits;
}

// The eight bit-7 flags of a word, as the eight low bits of a number, the first byte's lowest:
// one multiplication moves each byte's flag to its own bit of the top byte without carries.
constexpr std::uint64_t gather_flags(std::uint64_t flags) {
  return ((flags >> 7) * 0x0102040810204080ULL) >> 56;
}

struct PortableKernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    BlockMasks masks{};
    for (int part = 0; part < block_size / 8; ++part) {
      const std::uint64_t word = load_word(p + 8 * part);
      const std::uint64_t digits = bytes_at_most(word ^ (each_byte * '0'), 9);
      const std::uint64_t signs = bytes_equal(word, '-') | bytes_equal(word, '+');
      const std::uint64_t line_feeds = bytes_equal(word, '\n');
      const std::uint64_t carriage_returns = bytes_equal(word, '\r');
      const std::uint64_t commas = bytes_equal(word, ',');
      std::uint64_t value_bytes = digits | signs;
      if constexpr (decimals) {
        // 'e' and 'E' differ in one bit only.
        value_bytes |= bytes_equal(word, '.') | bytes_equal(word | each_byte * 0x20, 'e');
      }
      const std::uint64_t known = value_bytes | line_feeds | carriage_returns | commas |
                                  bytes_equal(word, ' ') | bytes_equal(word, '\t');
      const int shift = 8 * part;
      masks.line_feeds |= gather_flags(line_feeds) << shift;
      masks.carriage_returns |= gather_flags(carriage_returns) << shift;
      masks.digits |= gather_flags(digits) << shift;
      masks.value_bytes |= gather_flags(value_bytes) << shift;
      masks.signs |= gather_flags(signs) << shift;
      masks.commas |= gather_flags(commas) << shift;
      masks.others |= gather_flags(~known & high_bits) << shift;
    }
    return masks;
  }

  template <class Cells>
  static bool convert_values(const BlockMasks&, const unsigned char*, std::uint64_t,
                             unsigned char*) {
    return false;
  }
};

}  // namespace

std::size_t scan_cells_portable(ScanState& state, const unsigned char* data, std::size_t size,
                                unsigned char* cells) {
  return scan_with<PortableKernel>(state, data, size, cells);
}

BlockMasks classify_block_portable(const unsigned char* p, bool decimals) {
  return decimals ? PortableKernel::classify<true>(p) : PortableKernel::classify<false>(p);
}

}  // namespace tavrix
