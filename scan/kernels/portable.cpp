// The portable kernel, for every processor GCC or Clang compiles for: each 64-byte block is
// classified 16 bytes at a time in the compiler's generic vectors, and its values are parsed
// one at a time.
#define TAVRIX_KERNEL portable
#include "scan/steps/begin.h"

namespace tavrix::kernels::portable {
namespace {

// Sixteen bytes, and the same register as two 64-bit words: the compiler's generic vectors,
// which each processor's compiler turns into its own vector instructions (SSE2, NEON, ...), or
// into word-at-a-time code where it has none.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef std::uint64_t Words2 __attribute__((vector_size(16)));

// One bit per byte of `flags` (each byte 0 or 0xFF), the first byte's lowest: each byte keeps
// the bit of its place within its 8-byte half, then each half's bytes are or-ed together.
inline std::uint64_t flag_bits(Bytes16 flags) {
  const Bytes16 places = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  Words2 halves = reinterpret_cast<Words2>(flags & places);
  halves |= halves >> 32;
  halves |= halves >> 16;
  halves |= halves >> 8;
  return (halves[0] & 0xFF) | (halves[1] & 0xFF) << 8;
}

struct Kernel {
  template <bool decimals>
  static BlockMasks classify(const unsigned char* p) {
    BlockMasks masks{};
    std::uint64_t blanks = 0;
    for (int part = 0; part < block_size / 16; ++part) {
      Bytes16 bytes;
      std::memcpy(&bytes, p + 16 * part, sizeof bytes);
      const auto equal = [&](unsigned char c) { return reinterpret_cast<Bytes16>(bytes == c); };
      const Bytes16 digits = reinterpret_cast<Bytes16>(static_cast<Bytes16>(bytes - '0') <= 9);
      const Bytes16 signs = equal('-') | equal('+');
      Bytes16 value_bytes = digits | signs;
      if constexpr (decimals) {
        // 'e' and 'E' differ in one bit only.
        value_bytes |= equal('.') | reinterpret_cast<Bytes16>((bytes | 0x20) == 'e');
      }
      const int shift = 16 * part;
      masks.line_feeds |= flag_bits(equal('\n')) << shift;
      masks.carriage_returns |= flag_bits(equal('\r')) << shift;
      masks.digits |= flag_bits(digits) << shift;
      masks.value_bytes |= flag_bits(value_bytes) << shift;
      masks.signs |= flag_bits(signs) << shift;
      masks.commas |= flag_bits(equal(',')) << shift;
      masks.tabs |= flag_bits(equal('\t')) << shift;
      blanks |= flag_bits(equal(' ')) << shift;
    }
    masks.others = ~(masks.value_bytes | masks.line_feeds | masks.carriage_returns | masks.commas |
                     blanks | masks.tabs);
    return masks;
  }

  template <class Cells>
  static bool convert_values(const BlockMasks&, const unsigned char*, std::uint64_t,
                             unsigned char*) {
    return false;
  }
};

}  // namespace
}  // namespace tavrix::kernels::portable

#include "scan/steps/end.h"
