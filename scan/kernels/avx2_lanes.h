// Values' bytes in the 64-bit lanes of AVX2 vectors, and their digits summed there: what the
// AVX2 kernel's integer and decimal conversions share.
#pragma once

#include <immintrin.h>

#include "core/digit_words.h"

namespace tavrix {
namespace {

// The eight bytes from each of a, b, c and d, in the 64-bit lanes of one vector, in that
// order.
inline __m256i load_lanes(const unsigned char* a, const unsigned char* b, const unsigned char* c,
                          const unsigned char* d) {
  const auto word = [](const unsigned char* q) { return static_cast<long long>(load_word(q)); };
  const __m128i low = _mm_insert_epi64(_mm_cvtsi64_si128(word(a)), word(b), 1);
  const __m128i high = _mm_insert_epi64(_mm_cvtsi64_si128(word(c)), word(d), 1);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Each byte pair, its first byte the more significant digit, as a number; then each two pairs.
inline __m256i digit_quads(__m256i aligned_digits) {
  const __m256i pairs = _mm256_maddubs_epi16(aligned_digits, _mm256_set1_epi16(10 + (1 << 8)));
  return _mm256_madd_epi16(pairs, _mm256_set1_epi32(100 + (1 << 16)));
}

}  // namespace
}  // namespace tavrix
