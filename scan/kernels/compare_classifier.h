// A block's classes found by comparing its bytes with each byte a grid may hold, one vector
// at a time: the way of the kernels that have no table lookup for it (SSE2, and AVX2 for
// decimal grids). Written once over `Vectors`, which gives a kernel's vector of
// Vectors::width bytes and its operations:
//   load(p), splat(byte), zero(), equal(a, b) (0xFF where equal), Vectors::either(a, b) (or),
//   minus(a, b) (bytewise, wrapping), most(a, b) (unsigned bytewise maximum), and
//   bits(v) (each byte's top bit, the first byte's lowest).
#pragma once

#include <cstdint>

#include "scan/block_classes.h"

namespace tavrix {
namespace {

template <class Vectors, bool decimals>
BlockMasks classify_by_compares(const unsigned char* p) {
  using Vector = typename Vectors::Vector;
  // line feeds, CRs, digits, signs, commas, known bytes, tabs, decimal bytes
  std::uint64_t masks[8] = {};
  for (int part = 0; part < block_size / Vectors::width; ++part) {
    const Vector bytes = Vectors::load(p + Vectors::width * part);
    const auto equal = [&](char c) { return Vectors::equal(bytes, Vectors::splat(c)); };
    const Vector line_feeds = equal('\n');
    const Vector carriage_returns = equal('\r');
    // A digit is a byte whose distance above '0', taken unsigned, is at most 9.
    const Vector nine = Vectors::splat(9);
    const Vector digits =
        Vectors::equal(Vectors::most(Vectors::minus(bytes, Vectors::splat('0')), nine), nine);
    const Vector signs = Vectors::either(equal('-'), equal('+'));
    const Vector commas = equal(',');
    const Vector tabs = equal('\t');
    const Vector separators = Vectors::either(Vectors::either(commas, equal(' ')), tabs);
    Vector known = Vectors::either(Vectors::either(separators, Vectors::either(digits, signs)),
                                   Vectors::either(line_feeds, carriage_returns));
    Vector decimal_bytes = Vectors::zero();
    if constexpr (decimals) {
      // 'e' and 'E' differ in one bit only.
      decimal_bytes = Vectors::either(
          equal('.'),
          Vectors::equal(Vectors::either(bytes, Vectors::splat(0x20)), Vectors::splat('e')));
      known = Vectors::either(known, decimal_bytes);
    }
    const Vector kinds[8] = {line_feeds, carriage_returns, digits, signs, commas, known,
                             tabs,       decimal_bytes};
    for (int kind = 0; kind < (decimals ? 8 : 7); ++kind) {
      masks[kind] |= Vectors::bits(kinds[kind]) << (Vectors::width * part);
    }
  }
  return {masks[0], masks[1], masks[2],  masks[2] | masks[3] | masks[7],
          masks[3], masks[4], ~masks[5], masks[6]};
}

}  // namespace
}  // namespace tavrix
