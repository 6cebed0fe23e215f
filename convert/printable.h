// Text from outside (paths, option values) as messages show it: on one line, with no byte
// that a terminal would act on.
#pragma once

#include <string>
#include <string_view>

namespace tavrix {

// `text` with each control byte (below 0x20, and 0x7F) shown as '?'.
inline std::string printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

// `text` shown as printable() between single quotes.
inline std::string quoted(std::string_view text) {
  std::string shown(1, '\'');
  shown += printable(text);
  shown += '\'';
  return shown;
}

}  // namespace tavrix
