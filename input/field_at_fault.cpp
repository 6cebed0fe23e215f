#include "input/field_at_fault.h"

#include <string>
#include <string_view>

#include "core/printable.h"

namespace tavrix {
namespace {

constexpr std::size_t longest_word = max_nodata_word_length;

bool ends_field(char c) {
  return c == ',' || c == '\t' || c == ';' || c == ' ' || c == '\r' || c == '\n' || c == '"' ||
         c == '\x1A';
}

// Whether --na takes `word`: no number's beginning (a digit or a point, after a sign or not),
// and only printable bytes.
bool is_nodata_word(std::string_view word) {
  if (word.empty() || word.size() > longest_word) return false;
  for (const char c : word) {
    if (c <= ' ' || c > '~') return false;
  }
  const std::string_view unsigned_part = word[0] == '-' || word[0] == '+' ? word.substr(1) : word;
  if (unsigned_part.empty()) return true;  // a lone sign
  const char first = unsigned_part[0];
  // A letter alone is as likely a stray byte as a word.
  if (word.size() == 1 && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z')) return false;
  if ((first >= '0' && first <= '9') || first == '.') return false;
  // Infinity is refused as a value, not a no-data word to name.
  std::string lower(unsigned_part);
  for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lower != "inf" && lower != "infinity";
}

// The word as it would be typed in a shell or at a Windows prompt.
std::string as_typed(std::string_view word) {
  for (const char c : word) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '/' || c == '.';
    if (!plain) {
      std::string typed(1, '"');
      typed.append(word);
      typed.push_back('"');
      return typed;
    }
  }
  return std::string(word);
}

}  // namespace

ConversionError with_nodata_word_hint(InputSource& source, const InputStart& start,
                                      const ScanState& scan, ConversionError error) {
  if (error.code != ErrorCode::unexpected_byte && error.code != ErrorCode::sign_without_digits) {
    return error;
  }
  if (error.line != scan.position.line || error.column < 1) return error;
  // The scanner's offsets count from the first byte after a byte-order mark, or after an ASCII
  // grid's header.
  const std::size_t mark = std::string_view(start.bytes).substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::size_t base = start.grid_header ? start.values_start : mark;
  const std::int64_t at =
      static_cast<std::int64_t>(base) + scan.position.line_start + error.column - 1;
  char bytes[longest_word + 1];
  std::size_t count = 0;
  if (at < static_cast<std::int64_t>(start.bytes.size())) {
    count = start.bytes.copy(bytes, sizeof bytes, static_cast<std::size_t>(at));
  }
  const auto field_ends = [&] {
    for (std::size_t k = 0; k < count; ++k) {
      if (ends_field(bytes[k])) return true;
    }
    return false;
  };
  if (count < sizeof bytes && !start.ended && !field_ends()) {
    // Past the start: a regular file (or a stream's spool) is read again at the field.
    if (source.size < 0 || source.handle == file_io::no_handle) return error;
    const std::int64_t read =
        file_io::read_at(source.handle, at, reinterpret_cast<unsigned char*>(bytes), sizeof bytes);
    if (read <= 0) return error;
    count = static_cast<std::size_t>(read);
  }
  std::size_t length = 0;
  while (length < count && !ends_field(bytes[length])) ++length;
  // A field longer than any --na word, or one cut short by the input's end that may run on.
  if (length == count && count == sizeof bytes) return error;
  const std::string_view word(bytes, length);
  if (!is_nodata_word(word)) return error;
  // Appended piece by piece: one chain of + here trips GCC 12's -Wrestrict.
  std::string detail = "the field ";
  detail += quoted(word);
  detail += " is no value; --na ";
  detail += as_typed(word);
  detail += " reads it as no-data";
  error.detail = std::move(detail);
  return error;
}

}  // namespace tavrix
