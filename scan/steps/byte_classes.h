// What each byte of the text is to the byte-by-byte state machine, in a format's reading.
#pragma once

#include <array>
#include <cstdint>

#include "scan/cell_format.h"

namespace tavrix {
namespace {
enum ByteClass : std::uint8_t {
  digit,
  sign,
  blank,
  comma,  // a separator
  tab,    // a separator that is one boundary with a comma beside it
  line_feed,
  carriage_return,
  end_mark,
  point,          // '.': part of a float32 value, else a fault
  exponent_mark,  // 'e' or 'E': part of a float32 value, else a fault
  other
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (auto& c : classes) c = other;
  for (int c = '0'; c <= '9'; ++c) classes[c] = digit;
  classes['-'] = sign;
  classes['+'] = sign;
  classes[' '] = blank;
  classes['\t'] = blank;
  classes[','] = comma;
  classes['\n'] = line_feed;
  classes['\r'] = carriage_return;
  // A 0x1A byte marks the end of a text file on the consoles this format comes from; nothing
  // after it is read.
  classes[0x1A] = end_mark;
  classes['.'] = point;
  classes['e'] = exponent_mark;
  classes['E'] = exponent_mark;
  return classes;
}
constexpr std::array<std::uint8_t, 256> byte_classes = make_byte_classes();

// The classes of a format's bytes: its separators, and with decimal commas a comma as a
// value's decimal mark and a point as no part of a value (it may be a thousands mark).
inline std::array<std::uint8_t, 256> byte_classes_for(const CellFormat& format) {
  std::array<std::uint8_t, 256> classes = byte_classes;
  switch (format.separators) {
    case Separators::comma_or_tab:
      classes['\t'] = format.decimal_comma ? comma : tab;
      break;
    case Separators::blanks:
      classes[','] = other;
      break;
    case Separators::blanks_or_comma:
      break;
    case Separators::one_byte:
      classes[','] = other;
      classes[format.separator_byte] = comma;
      break;
  }
  if (format.decimal_comma) {
    classes[','] = point;
    classes['.'] = other;
  }
  return classes;
}

constexpr bool is_ascii_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes that end a value: a separator, a line end or the end mark.
constexpr bool ends_value(std::uint8_t byte_class) {
  return byte_class >= blank && byte_class <= end_mark;
}
}  // namespace
}  // namespace tavrix
