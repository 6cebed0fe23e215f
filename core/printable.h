// Text from outside (paths, option values) as messages show it: on one line, with no byte
// that a terminal would act on.
#pragma once

#include <string>
#include <string_view>

namespace tavrix {

// `text` with each control character shown as '?': a byte below 0x20, 0x7F, and the C1
// controls U+0080..U+009F in UTF-8 (C2 80..C2 9F), which terminals act on as well (U+009B
// starts an escape sequence). Other bytes are kept, so that a UTF-8 path shows as it is.
inline std::string printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1_control = byte == 0xC2 && i + 1 < text.size() &&
                            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                            static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c1_control) ++i;
    shown += byte < 0x20 || byte == 0x7F || c1_control ? '?' : text[i];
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
