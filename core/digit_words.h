// Digits read eight at a time from one word: a value parsed without a loop over its bytes, by
// the scanner's fast path and the decimal reader (core/float_text.cpp). Everything here has
// internal linkage: each scanner kernel compiles its own copy for its instruction set (see
// scan/steps/begin.h).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tavrix {
namespace {
// Reads eight bytes as a little-endian word, on any machine.
inline std::uint64_t load_word(const unsigned char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    word = ((word & 0x00000000FFFFFFFFULL) << 32) | (word >> 32);
    word = ((word & 0x0000FFFF0000FFFFULL) << 16) | ((word >> 16) & 0x0000FFFF0000FFFFULL);
    word = ((word & 0x00FF00FF00FF00FFULL) << 8) | ((word >> 8) & 0x00FF00FF00FF00FFULL);
  }
  return word;
}

// The eight bytes at p as a little-endian word, each less '0': a digit's byte is then its
// value, below 10.
inline std::uint64_t load_digits(const unsigned char* p) {
  return load_word(p) - 0x3030303030303030ULL;
}

// How many bytes of a word, each less '0', are digits before the first that is not (8 when
// all are). Borrows and carries only travel towards later bytes, so every byte up to the
// first non-digit is tested exactly.
inline int leading_digits(std::uint64_t word) {
  const std::uint64_t non_digits = (word | (word + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
  return non_digits == 0 ? 8 : std::countr_zero(non_digits) / 8;
}

// The number that the first `count` (at most 8) bytes of a word of digits less '0' spell.
// Moved to the top of the word they are led by zeros; then pairs, fours and the eight are
// summed with one multiplication each: no sum carries into the next byte, pair or four.
inline std::uint32_t digits_value(std::uint64_t word, int count) {
  if (count == 0) return 0;
  std::uint64_t v = word << (8 * (8 - count));
  v = v * (10 * 256 + 1) >> 8;
  v = (v & 0x00FF00FF00FF00FFULL) * (100 * 65536 + 1) >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFULL) * ((10000ULL << 32) + 1) >> 32);
}
}  // namespace
}  // namespace tavrix
