#include "core/float_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <fast_float/fast_float.h>

#include "core/digit_words.h"

namespace tavrix {

namespace {

template <class Float>
bool text_to_float(std::string_view text, Float& value) {
  const fast_float::from_chars_result result =
      fast_float::from_chars(text.data(), text.data() + text.size(), value);
  // Past the largest float it gives infinity; below the smallest subnormal, zero.
  return result.ec == std::errc() && std::isfinite(value);
}

}  // namespace

bool decimal_to_float(std::string_view text, float& value) {
  return text_to_float(text, value);
}

bool decimal_to_float(std::string_view text, double& value) {
  return text_to_float(text, value);
}

namespace {

constexpr std::uint64_t powers_of_ten[9] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};

// Adds the run of digits at `at` to `significand`, eight bytes at a time; false when the
// digits would pass 19 (the most a 64-bit significand holds whole) or run to within eight
// bytes of `last`.
[[gnu::always_inline]] inline bool add_digit_run(const char*& at, const char* last,
                                                 std::uint64_t& significand, int& digits,
                                                 int& run) {
  run = 0;
  for (;;) {
    if (last - at < 8) return false;
    const std::uint64_t word = load_digits(reinterpret_cast<const unsigned char*>(at));
    const int count = leading_digits(word);
    if (count == 0) return true;
    digits += count;
    if (digits > 19) return false;
    significand = significand * powers_of_ten[count] + digits_value(word, count);
    at += count;
    run += count;
    if (count < 8) return true;
  }
}

constexpr double exact_powers_of_ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The value w * 10^q rounded to float32; false when the value rounds past the largest float32
// or neither step below can tell how it rounds.
bool scaled_to_float(std::uint64_t w, std::int64_t q, float& value) {
  // With w below 2^53 and |q| at most 22 both are exact doubles, and one multiplication or
  // division gives the double nearest w * 10^q. Rounding that double to float32 gives the
  // float nearest the value itself, unless the double lies exactly halfway between two floats
  // (its 29 bits below float32's precision 1 then 0s): halfway points are doubles, so none
  // lies strictly between the value and its nearest double. The result is zero or a normal
  // float (1e-22 to 9e37), so those are the bits to look at.
  if (w <= (std::uint64_t{1} << 53) && q >= -22 && q <= 22) {
    const double scaled = q < 0 ? static_cast<double>(w) / exact_powers_of_ten[-q]
                                : static_cast<double>(w) * exact_powers_of_ten[q];
    if ((std::bit_cast<std::uint64_t>(scaled) & 0x1FFFFFFF) != 0x10000000) {
      value = static_cast<float>(scaled);
      return true;
    }
  }
  // Else fast_float's Eisel-Lemire step, exact where it does not say that it cannot tell. It
  // is no part of fast_float's public interface: the build pins the versions it was checked
  // with (3.x, see CMakeLists.txt).
  using format = fast_float::binary_format<float>;
  const fast_float::adjusted_mantissa rounded = fast_float::compute_float<format>(q, w);
  if (rounded.power2 < 0 || rounded.power2 >= format::infinite_power()) return false;
  const auto bits =
      static_cast<std::uint32_t>(rounded.mantissa | static_cast<std::uint64_t>(rounded.power2)
                                                        << format::mantissa_explicit_bits());
  value = std::bit_cast<float>(bits);
  return true;
}

// The whole reader where fast_float's own parse is needed: long or odd values, or near `last`.
template <class Float>
const char* read_with_fast_float(const char* first, const char* last, Float& value) {
  const fast_float::from_chars_result result = fast_float::from_chars(first, last, value);
  if (result.ec != std::errc() || !std::isfinite(value)) return nullptr;
  return result.ptr;
}

}  // namespace

const char* read_decimal_prefix(const char* first, const char* last, float& value) {
  // fast_float reads a sign itself, and words such as nan: the number must begin here.
  if (first == last || (*first != '.' && static_cast<unsigned>(*first - '0') > 9)) return nullptr;
  // Up to 19 digits make one 64-bit significand w and the value is w * 10^q; anything else
  // (more digits, an exponent without digits, the end of the text near) takes fast_float's
  // whole parse, which rounds alike.
  const char* at = first;
  std::uint64_t significand = 0;
  int digits = 0;
  int run = 0;
  if (!add_digit_run(at, last, significand, digits, run)) {
    return read_with_fast_float(first, last, value);
  }
  std::int64_t power = 0;
  if (*at == '.') {
    ++at;
    if (!add_digit_run(at, last, significand, digits, run)) {
      return read_with_fast_float(first, last, value);
    }
    power = -run;
  }
  if (digits == 0) return nullptr;
  if ((*at == 'e' || *at == 'E') && last - at >= 8) {
    const char* exponent_at = at + 1;
    const bool negative = *exponent_at == '-';
    exponent_at += *exponent_at == '-' || *exponent_at == '+';
    std::int64_t exponent = 0;
    const char* const exponent_digits = exponent_at;
    // Past 10^6 the value is zero or past float32's range whatever the digits; the sum stays
    // far from overflow.
    for (; exponent_at < last && static_cast<unsigned>(*exponent_at - '0') <= 9; ++exponent_at) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (*exponent_at - '0');
    }
    if (exponent_at == last) return read_with_fast_float(first, last, value);
    if (exponent_at != exponent_digits) {
      at = exponent_at;
      power += negative ? -exponent : exponent;
    }
  } else if (*at == 'e' || *at == 'E') {
    return read_with_fast_float(first, last, value);
  }
  if (!scaled_to_float(significand, power, value)) return read_with_fast_float(first, last, value);
  return at;
}

const char* read_decimal_prefix(const char* first, const char* last, double& value) {
  // fast_float reads a sign itself, and words such as nan: the number must begin here.
  if (first == last || (*first != '.' && static_cast<unsigned>(*first - '0') > 9)) return nullptr;
  return read_with_fast_float(first, last, value);
}

}  // namespace tavrix
