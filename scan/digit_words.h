// Digits read eight at a time from one word: the fast path's parsing of a value without a
// loop over its bytes.
// A kernel's file includes this through scan/scan_steps.h, which sets the kernel's instruction
// set first: everything here has internal linkage and is compiled for that set.
#pragma once

#include <array>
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

// The first step of turning up to five digits, read as one little-endian word less '0' in each
// byte, into a number, indexed by where the first non-digit's marker bit stands (bit 7 of its
// byte). Multiplying by 2^(8 * (8 - length)) moves the digits up to the top of the word, as if
// led by zeros, and drops the bytes after them; multiplying by 10 * 2^8 + 1 adds each digit,
// times ten, to the byte above it. Both are one multiplication modulo 2^64. Each byte is below
// ten and each sum below 100, so nothing carries from byte to byte. Shifted down by eight,
// bytes 2, 4 and 6 hold the digit pairs in order (the first pair a single digit at most).
constexpr std::array<std::uint64_t, 48> make_digit_alignment() {
  std::array<std::uint64_t, 48> factors{};
  for (unsigned length = 1; length <= 5; ++length) {
    factors[8 * length + 7] = (std::uint64_t{1} << (8 * (8 - length))) * (10 * 256 + 1);
  }
  return factors;
}
constexpr std::array<std::uint64_t, 48> digit_alignment = make_digit_alignment();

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
