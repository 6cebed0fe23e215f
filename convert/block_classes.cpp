/*
 * Sorts the 64 bytes of a block into kinds one byte at a time, setting bit i for byte i. It is the
 * version for processors without SSE2.
 */
#include "block_classes.h"

namespace tavrix {

template <bool decimals>
BlockMasks classify_block_portable(const unsigned char* p) {
  BlockMasks masks{};
  for (int i = 0; i < block_size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const unsigned char c = p[i];
    if (c >= '0' && c <= '9') {
      masks.digits |= bit;
      masks.value_bytes |= bit;
    } else if (c == '-' || c == '+') {
      masks.signs |= bit;
      masks.value_bytes |= bit;
    } else if (decimals && (c == '.' || c == 'e' || c == 'E')) {
      masks.value_bytes |= bit;
    } else if (c == '\n') {
      masks.line_feeds |= bit;
    } else if (c == '\r') {
      masks.carriage_returns |= bit;
    } else if (c == ',') {
      masks.commas |= bit;
    } else if (c != ' ' && c != '\t') {
      // Anything not matched above, the 0x1A end mark included, is an other; spaces and tabs get
      // no bit.
      masks.others |= bit;
    }
  }
  return masks;
}

// The template is defined only here, so both forms are instantiated for callers that see the
// declaration alone.
template BlockMasks classify_block_portable<false>(const unsigned char* p);
template BlockMasks classify_block_portable<true>(const unsigned char* p);

}  // namespace tavrix
