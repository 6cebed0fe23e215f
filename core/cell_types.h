// The cell types a raster may have: one row each in one table, which everything that reads,
// checks, writes or describes a cell takes its facts from: the --type name, the width, the
// range of an integer type, the header's NBITS and PIXELTYPE, and how a value becomes a cell.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace tavrix {

enum class CellType : std::uint8_t { int16, int32, float32, uint8, uint16, uint32, float64 };

// The order of a cell's bytes: most significant first (the header's BYTEORDER M), or least
// significant first (BYTEORDER I).
enum class ByteOrder : std::uint8_t { msb, lsb };

struct CellTypeTraits {
  CellType type;
  std::string_view name;  // as --type spells it and messages name it
  int bytes;              // the cell's width
  bool is_float;          // an IEEE 754 float of `bytes` bytes; otherwise an integer
  bool is_signed;         // values below zero exist
  // An integer type's range: two's complement within `bytes` bytes, or unsigned (where `-0`
  // is a value all the same). For a float type, the integers a cell holds exactly, which no
  // check uses.
  std::int64_t lowest;
  std::int64_t highest;
  std::string_view pixel_type;  // the header's PIXELTYPE
  std::string_view largest;     // a float type's largest finite value, for messages
};

inline constexpr std::array<CellTypeTraits, 7> cell_types = {{
    {CellType::int16, "int16", 2, false, true, -32768, 32767, "SIGNEDINT", ""},
    {CellType::int32, "int32", 4, false, true, -2147483648LL, 2147483647, "SIGNEDINT", ""},
    {CellType::float32, "float32", 4, true, true, -16777216, 16777216, "FLOAT", "3.40282347e+38"},
    {CellType::uint8, "uint8", 1, false, false, 0, 255, "UNSIGNEDINT", ""},
    {CellType::uint16, "uint16", 2, false, false, 0, 65535, "UNSIGNEDINT", ""},
    {CellType::uint32, "uint32", 4, false, false, 0, 4294967295LL, "UNSIGNEDINT", ""},
    {CellType::float64, "float64", 8, true, true, -9007199254740992LL, 9007199254740992LL, "FLOAT",
     "1.7976931348623157e+308"},
}};

constexpr const CellTypeTraits& traits_of(CellType type) {
  for (const CellTypeTraits& traits : cell_types) {
    if (traits.type == type) return traits;
  }
  return cell_types[0];
}

constexpr int cell_bytes(CellType type) {
  return traits_of(type).bytes;
}

// The widest cell of any type: room enough for one cell of each.
constexpr int max_cell_bytes = [] {
  int most = 0;
  for (const CellTypeTraits& traits : cell_types) most = traits.bytes > most ? traits.bytes : most;
  return most;
}();

// The type of that --type name, if there is one.
constexpr std::optional<CellType> cell_type_named(std::string_view name) {
  for (const CellTypeTraits& traits : cell_types) {
    if (traits.name == name) return traits.type;
  }
  return std::nullopt;
}

// Whether an integer type holds the value of that sign and magnitude.
constexpr bool holds_integer(const CellTypeTraits& traits, bool negative, std::uint64_t magnitude) {
  if (traits.is_float) return false;
  return negative ? magnitude <= static_cast<std::uint64_t>(-traits.lowest)
                  : magnitude <= static_cast<std::uint64_t>(traits.highest);
}

// The type to suggest for an integer value that `current` does not hold (beside --type auto): the
// narrowest of the same signedness that holds it, else the narrowest signed one, else float32,
// which holds any integer of up to 38 digits, rounded to 24 significant bits. None for a value of
// more digits than `magnitude` keeps (`more_digits`), which may lie past float32 too.
constexpr std::optional<CellType> type_holding(CellType current, bool negative,
                                               std::uint64_t magnitude, bool more_digits) {
  if (more_digits) return std::nullopt;
  const bool is_signed = traits_of(current).is_signed;
  for (const bool same_signedness : {true, false}) {
    for (const CellTypeTraits& traits : cell_types) {
      if ((traits.is_signed == is_signed) != same_signedness) continue;
      if (!same_signedness && !traits.is_signed) continue;
      if (holds_integer(traits, negative, magnitude)) return traits.type;
    }
  }
  return CellType::float32;
}

// Writes the low `bytes` bytes of `bits` as one cell in that byte order.
template <int bytes, ByteOrder order>
inline void store_cell_bits(std::uint32_t bits, unsigned char* out) {
  static_assert(bytes == 1 || bytes == 2 || bytes == 4);
  if constexpr (order == ByteOrder::msb) {
    const unsigned char big_endian[4] = {
        static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    std::memcpy(out, big_endian + 4 - bytes, bytes);
  } else {
    const unsigned char little_endian[4] = {
        static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
        static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    std::memcpy(out, little_endian, bytes);
  }
}

// Writes the 8 bytes of `bits` as one cell in that byte order.
template <ByteOrder order>
inline void store_wide_cell_bits(std::uint64_t bits, unsigned char* out) {
  if constexpr (order == ByteOrder::msb) {
    store_cell_bits<4, order>(static_cast<std::uint32_t>(bits >> 32), out);
    store_cell_bits<4, order>(static_cast<std::uint32_t>(bits), out + 4);
  } else {
    store_cell_bits<4, order>(static_cast<std::uint32_t>(bits), out);
    store_cell_bits<4, order>(static_cast<std::uint32_t>(bits >> 32), out + 4);
  }
}

// Writes the low `bytes` bytes of `bits` (at most 4) as one cell in that byte order.
template <ByteOrder order>
inline void encode_cell_bits(std::uint32_t bits, int bytes, unsigned char* out) {
  switch (bytes) {
    case 1:
      return store_cell_bits<1, order>(bits, out);
    case 2:
      return store_cell_bits<2, order>(bits, out);
    default:
      return store_cell_bits<4, order>(bits, out);
  }
}

// Writes a value of the type (within its range; for float32, a float32 value) as one cell:
// an integer in two's complement, a float as IEEE 754 single or double precision.
inline void encode_cell(double value, CellType type, ByteOrder order, unsigned char* out) {
  const CellTypeTraits& traits = traits_of(type);
  if (traits.bytes == 8) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return order == ByteOrder::msb ? store_wide_cell_bits<ByteOrder::msb>(bits, out)
                                   : store_wide_cell_bits<ByteOrder::lsb>(bits, out);
  }
  const std::uint32_t bits = traits.is_float
                                 ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                                 : static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
  if (order == ByteOrder::msb) {
    encode_cell_bits<ByteOrder::msb>(bits, traits.bytes, out);
  } else {
    encode_cell_bits<ByteOrder::lsb>(bits, traits.bytes, out);
  }
}

}  // namespace tavrix
