#include "tests/testing/reference_scanner.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/float_text.h"
#include "tests/testing/integer_limits.h"

namespace tavrix::reference {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// What a byte is between fields in a format.
enum class Gap : std::uint8_t {
  none,       // part of a field
  padding,    // spaces, and tabs where they do not separate
  separator,  // a boundary between two fields
  tab,        // a tab that is one boundary with a comma beside it
};

Gap gap_of(char c, const CellFormat& format) {
  const bool comma_is_mark = format.decimal_comma;
  switch (format.separators) {
    case Separators::comma_or_tab:
      if (c == '\t') return comma_is_mark ? Gap::separator : Gap::tab;
      if (c == ',' && !comma_is_mark) return Gap::separator;
      break;
    case Separators::blanks:
      break;
    case Separators::blanks_or_comma:
      if (c == ',' && !comma_is_mark) return Gap::separator;
      break;
    case Separators::one_byte:
      if (c == static_cast<char>(format.separator_byte) && !(c == ',' && comma_is_mark)) {
        return Gap::separator;
      }
      break;
  }
  return is_blank(c) ? Gap::padding : Gap::none;
}

// Where each boundary between fields begins in a run of padding and separators: each
// separator begins one, but a tab right after a comma (padding between) is part of the
// comma's, and a comma right after a tab that no comma took is part of the tab's.
std::vector<std::size_t> boundaries_in(std::string_view line, std::size_t from, std::size_t to,
                                       const CellFormat& format) {
  std::vector<std::pair<std::size_t, Gap>> separators;
  for (std::size_t at = from; at < to; ++at) {
    const Gap gap = gap_of(line[at], format);
    if (gap != Gap::padding) separators.emplace_back(at, gap);
  }
  std::vector<std::size_t> starts;
  for (std::size_t k = 0; k < separators.size(); ++k) {
    const Gap gap = separators[k].second;
    const Gap before = k > 0 ? separators[k - 1].second : Gap::none;
    const Gap two_before = k > 1 ? separators[k - 2].second : Gap::none;
    const bool is_comma = gap == Gap::separator && line[separators[k].first] == ',';
    const bool after_comma = before == Gap::separator && line[separators[k - 1].first] == ',';
    const bool two_after_comma =
        two_before == Gap::separator && line[separators[k - 2].first] == ',';
    if (gap == Gap::tab && after_comma) continue;
    if (is_comma && before == Gap::tab && !two_after_comma) continue;
    starts.push_back(separators[k].first);
  }
  return starts;
}
// Where the cells of a line begin after its first skip_columns fields (row labels), and the
// boundaries from there on before the first cell. A label runs up to a separator (up to a
// blank where blanks separate fields, or where the format's labels end at blanks), double
// quotes taking separators inside them as label bytes; each boundary ends one field, an empty
// one at the line's start or after another. Where labels end at separators only, a last label
// that runs on to the line's end with a value's first byte right after an unquoted blank in
// it holds the line's cells: value_after_blank is that byte's place.
struct Labels {
  std::size_t cells_start = 0;
  std::vector<std::size_t> leading;
  std::size_t unclosed_quote = std::string_view::npos;  // a label's quote that did not close
  std::size_t value_after_blank = std::string_view::npos;
};

Labels skip_labels(std::string_view line, const CellFormat& format) {
  const bool blanks_separate =
      format.separators == Separators::blanks || format.separators == Separators::blanks_or_comma;
  const bool blank_ends = format.labels_end_at_blanks;
  Labels labels;
  std::size_t at = 0;
  std::int64_t skipped = 0;
  while (skipped < format.skip_columns) {
    while (at < line.size() && gap_of(line[at], format) == Gap::padding) ++at;
    if (at == line.size()) break;
    if (gap_of(line[at], format) != Gap::none) {
      std::size_t run_end = at;
      while (run_end < line.size() && gap_of(line[run_end], format) != Gap::none) ++run_end;
      const std::vector<std::size_t> starts = boundaries_in(line, at, run_end, format);
      std::size_t k = 0;
      for (; k < starts.size() && skipped < format.skip_columns; ++k) ++skipped;
      labels.leading.assign(starts.begin() + static_cast<std::ptrdiff_t>(k), starts.end());
      at = run_end;
      continue;
    }
    bool quoted = false;
    std::size_t quote_at = 0;
    labels.value_after_blank = std::string_view::npos;
    const std::size_t label_start = at;
    for (; at < line.size(); ++at) {
      const char c = line[at];
      if (c == '"') {
        quoted = !quoted;
        quote_at = at;
      } else if (!quoted && gap_of(c, format) != Gap::none &&
                 (blanks_separate || blank_ends || gap_of(c, format) != Gap::padding)) {
        break;
      } else if (!quoted && at > label_start && gap_of(line[at - 1], format) == Gap::padding &&
                 labels.value_after_blank == std::string_view::npos &&
                 ((c >= '0' && c <= '9') || c == '-' || c == '+' ||
                  c == (format.decimal_comma ? ',' : '.'))) {
        labels.value_after_blank = at;
      }
    }
    if (quoted) {
      labels.unclosed_quote = quote_at;
      return labels;
    }
    if (at == line.size()) break;
    labels.value_after_blank = std::string_view::npos;
    // A blank that separates ends the label itself; a separator is a boundary, above.
    if (blanks_separate) ++skipped;
    if (blank_ends && gap_of(line[at], format) == Gap::padding) {
      // The label's own separator may follow the blanks; else the next field begins there.
      while (at < line.size() && gap_of(line[at], format) == Gap::padding) ++at;
      if (at < line.size() && gap_of(line[at], format) == Gap::none) ++skipped;
    }
  }
  labels.cells_start = at;
  if (skipped < format.skip_columns) labels.leading.clear();
  return labels;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_sign(char c) {
  return c == '-' || c == '+';
}
bool is_exponent_mark(char c) {
  return c == 'e' || c == 'E';
}

struct Line {
  std::string_view text;  // without its line end
  std::int64_t number;
};

// LF, CR LF and a lone CR each end a line; the text after the last line end is a line too.
std::vector<Line> split_lines(std::string_view input) {
  std::vector<Line> lines;
  std::size_t start = 0;
  std::int64_t number = 1;
  std::size_t i = 0;
  while (i < input.size()) {
    if (input[i] == '\n' || input[i] == '\r') {
      lines.push_back({input.substr(start, i - start), number++});
      if (input[i] == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  lines.push_back({input.substr(start), number});
  return lines;
}

// A fault in a field: its code, where in the field, and the byte there.
struct FieldFault {
  ErrorCode code = ErrorCode::success;
  std::size_t at = 0;
};

FieldFault field_fault(ErrorCode code, std::size_t at) {
  return {code, at};
}

// An integer field: a sign, then digits, and nothing else. `point` is the decimal mark.
FieldFault check_integer(std::string_view field, char point) {
  const std::size_t first_digit = is_sign(field[0]) ? 1 : 0;
  if (first_digit == 1 && field.size() == 1) {
    return field_fault(ErrorCode::sign_without_digits, 0);
  }
  for (std::size_t at = first_digit; at < field.size(); ++at) {
    if (is_digit(field[at])) continue;
    if (field[at] == point || (at > first_digit && is_exponent_mark(field[at]))) {
      return field_fault(ErrorCode::not_an_integer, at);
    }
    return field_fault(ErrorCode::unexpected_byte, at);
  }
  return {};
}

// A float32 field: a sign, digits with an optional fraction, an optional exponent.
FieldFault check_float(std::string_view field, char point) {
  std::size_t at = is_sign(field[0]) ? 1 : 0;
  if (at == field.size()) return field_fault(ErrorCode::sign_without_digits, 0);
  std::size_t digits = 0;
  while (at < field.size() && is_digit(field[at])) ++at, ++digits;
  if (at < field.size() && field[at] == point) {
    const std::size_t point_at = at++;
    while (at < field.size() && is_digit(field[at])) ++at, ++digits;
    if (digits == 0 && (at == field.size() || is_exponent_mark(field[at]))) {
      return field_fault(ErrorCode::point_without_digits, point_at);
    }
  }
  if (digits == 0) return field_fault(ErrorCode::unexpected_byte, at);
  if (at < field.size() && is_exponent_mark(field[at])) {
    const std::size_t mark = at++;
    if (at < field.size() && is_sign(field[at])) ++at;
    if (at == field.size()) return field_fault(ErrorCode::exponent_without_digits, mark);
    if (!is_digit(field[at])) return field_fault(ErrorCode::unexpected_byte, at);
    while (at < field.size() && is_digit(field[at])) ++at;
  }
  if (at < field.size()) return field_fault(ErrorCode::unexpected_byte, at);
  return {};
}

// A word field after an optional sign: `nan` (any letter case), `null` (any letter case, where
// allowed and unsigned), one of the format's no-data words (byte for byte, the sign included),
// or a fault: at the byte after a whole word that runs on (`nan2`), else at its first byte
// after the sign.
struct Word {
  enum Kind : std::uint8_t { none, nan, null, nodata_word } kind = none;
  std::size_t fault_at = 0;
};

struct WordText {
  std::string_view text;
  Word::Kind kind;
  bool any_case;
};

Word read_word(std::string_view field, std::size_t first_letter, const CellFormat& format) {
  const bool signed_word = first_letter > 0;
  std::vector<WordText> texts = {{"nan", Word::nan, true}};
  if (format.null_is_nodata && !signed_word) texts.push_back({"null", Word::null, true});
  for (std::size_t k = 0; k < format.nodata_word_count; ++k) {
    const std::string_view word = format.nodata_words[k].view();
    if (signed_word && word[0] == field[0] && word.size() > 1) {
      texts.push_back({word.substr(1), Word::nodata_word, false});
    } else if (!signed_word && !is_sign(word[0])) {
      texts.push_back({word, Word::nodata_word, false});
    }
  }
  std::vector<bool> candidate(texts.size(), true);
  Word word;
  word.fault_at = first_letter;
  bool departed = false;
  for (std::size_t at = first_letter; at < field.size(); ++at) {
    const std::size_t k = at - first_letter;
    bool any = false;
    bool whole = false;
    for (std::size_t w = 0; w < texts.size(); ++w) {
      const std::string_view text = texts[w].text;
      const char c = texts[w].any_case ? lower(field[at]) : field[at];
      whole = whole || (candidate[w] && k == text.size());
      candidate[w] = candidate[w] && k < text.size() && text[k] == c;
      any = any || candidate[w];
    }
    if (!any && !departed) {
      departed = true;
      if (whole) word.fault_at = at;
    }
  }
  const std::size_t length = field.size() - first_letter;
  if (departed) return word;
  // A no-data word wins over nan and null where both match.
  for (const Word::Kind kind : {Word::nodata_word, Word::null, Word::nan}) {
    for (std::size_t w = 0; w < texts.size(); ++w) {
      if (texts[w].kind == kind && candidate[w] && length == texts[w].text.size()) {
        word.kind = kind;
        return word;
      }
    }
  }
  return word;
}

// Whether a format's no-data word begins with `c` (unsigned), or (`sign`) is that sign and more.
bool begins_nodata_word(const CellFormat& format, char c) {
  for (std::size_t k = 0; k < format.nodata_word_count; ++k) {
    if (format.nodata_words[k].view()[0] == c) return true;
  }
  return false;
}

bool signed_nodata_word(const CellFormat& format, char sign, bool lone) {
  for (std::size_t k = 0; k < format.nodata_word_count; ++k) {
    const std::string_view word = format.nodata_words[k].view();
    if (word[0] == sign && (lone ? word.size() == 1 : word.size() > 1)) return true;
  }
  return false;
}

void append_cell(std::vector<unsigned char>& cells, const CellFormat& format, std::uint64_t bits) {
  const int bytes = cell_bytes(format.type);
  for (int i = 0; i < bytes; ++i) {
    const int shift = format.byte_order == ByteOrder::msb ? 8 * (bytes - 1 - i) : 8 * i;
    cells.push_back(static_cast<unsigned char>(bits >> shift));
  }
}

// A float value as a cell of the format's float type.
void append_float_cell(std::vector<unsigned char>& cells, const CellFormat& format, double value) {
  append_cell(cells, format,
              format.type == CellType::float64
                  ? std::bit_cast<std::uint64_t>(value)
                  : std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

ScanResult fail(ScanResult result, ErrorCode code, std::int64_t line, std::int64_t column) {
  result.error.code = code;
  result.error.line = line;
  result.error.column = column;
  return result;
}

}  // namespace

std::vector<double> ScanResult::values() const {
  std::vector<double> numbers;
  const auto bytes = static_cast<std::size_t>(cell_bytes(type));
  for (std::size_t at = 0; at + bytes <= cells.size(); at += bytes) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      const std::size_t from = byte_order == ByteOrder::msb ? i : bytes - 1 - i;
      bits = bits << 8 | cells[at + from];
    }
    if (type == CellType::float64) {
      numbers.push_back(std::bit_cast<double>(bits));
    } else if (type == CellType::float32) {
      numbers.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    } else if (integer_limits(type).lowest == 0) {
      numbers.push_back(bits);
    } else if (type == CellType::int16) {
      numbers.push_back(static_cast<std::int16_t>(bits));
    } else {
      numbers.push_back(static_cast<std::int32_t>(bits));
    }
  }
  return numbers;
}

ScanResult scan(std::string_view input, const CellFormat& format) {
  ScanResult result;
  result.type = format.type;
  result.byte_order = format.byte_order;
  const bool decimals = traits_of(format.type).is_float;
  const std::string_view byte_order_mark = "\xEF\xBB\xBF";
  if (input.substr(0, 3) == byte_order_mark) {
    input.remove_prefix(3);
  } else if (!input.empty() && input[0] == byte_order_mark[0]) {
    // A mark that breaks off is a fault at its first byte, even in a line to be skipped.
    result.error.byte = 0xEF;
    return fail(result, ErrorCode::unexpected_byte, 1, 1);
  }
  if (const std::size_t end_mark = input.find('\x1A'); end_mark != std::string_view::npos) {
    input = input.substr(0, end_mark);
  }
  std::uint64_t nodata_bits = 0;
  const int bytes = cell_bytes(format.type);
  for (int i = 0; i < bytes; ++i) {
    const int from = format.byte_order == ByteOrder::msb ? i : bytes - 1 - i;
    nodata_bits = nodata_bits << 8 | format.nodata_cell[static_cast<std::size_t>(from)];
  }
  // With decimal commas a comma belongs to a value and a point to none.
  const char point = format.decimal_comma ? ',' : '.';
  const auto is_separator = [&](char c) { return gap_of(c, format) != Gap::none; };
  std::int64_t grid_values = 0;  // a grid of format.grid_cells: the values of ended lines

  for (const Line& line : split_lines(input)) {
    // A plain grid's first skip_rows lines are no rows, whatever they hold.
    if (format.grid_cells == 0 && line.number <= format.skip_rows) continue;
    // After the whole grid, a line that begins with a letter is a keyword line, skipped.
    // (Tabs that separate fields come before a value, not before a keyword.)
    std::size_t first_byte = 0;
    while (first_byte < line.text.size() && gap_of(line.text[first_byte], format) == Gap::padding) {
      ++first_byte;
    }
    if (first_byte == line.text.size()) first_byte = std::string_view::npos;
    if (format.grid_cells > 0 && grid_values == format.grid_cells &&
        first_byte != std::string_view::npos && is_letter(line.text[first_byte])) {
      // Unless its first word is a value (nan, null): then the line holds more values.
      std::size_t word_end = first_byte;
      while (word_end < line.text.size() && gap_of(line.text[word_end], format) == Gap::none &&
             line.text[word_end] != '\x1A') {
        ++word_end;
      }
      const std::string_view word = line.text.substr(first_byte, word_end - first_byte);
      if (read_word(word, 0, format).kind == Word::none) continue;
    }
    std::int64_t values = 0;           // cells of the line, empty fields included
    bool after_comma = false;          // a boundary since the last value
    std::vector<std::size_t> leading;  // the boundaries before the first value
    const auto column_of = [](std::size_t at) { return static_cast<std::int64_t>(at + 1); };
    const auto empty_field = [&](std::size_t at) {
      result.error.byte = static_cast<std::uint8_t>(line.text[at]);
      return fail(result, ErrorCode::empty_value, line.number, column_of(at));
    };
    const auto unexpected = [&](std::size_t at) {
      result.error.byte = static_cast<std::uint8_t>(line.text[at]);
      return fail(result, ErrorCode::unexpected_byte, line.number, column_of(at));
    };
    // A value begins: the boundaries before it on its line each ended an empty field.
    const auto value_begins = [&]() -> std::optional<ScanResult> {
      if (values == 0 && !leading.empty()) {
        if (!format.empty_as_nodata) return empty_field(leading[0]);
        for (std::size_t k = 0; k < leading.size(); ++k) {
          append_cell(result.cells, format, nodata_bits);
        }
        values = static_cast<std::int64_t>(leading.size());
      }
      after_comma = false;
      return std::nullopt;
    };
    // The field of bytes [start, end): a value, a word, or a fault.
    const auto read_field = [&](std::size_t start, std::size_t end) -> std::optional<ScanResult> {
      const std::string_view field = line.text.substr(start, end - start);
      const char first = field[0];
      const bool second_begins_word =
          field.size() > 1 && (is_letter(field[1]) || (!is_digit(field[1]) && field[1] != point &&
                                                       signed_nodata_word(format, first, false)));
      const std::size_t first_letter =
          is_letter(first) || (!is_sign(first) && !is_digit(first) && first != point &&
                               begins_nodata_word(format, first))
              ? 0
          : is_sign(first) && second_begins_word ? 1
                                                 : std::string_view::npos;
      Word word;
      if (first_letter != std::string_view::npos) {
        word = read_word(field, first_letter, format);
        // An unsigned word is a value only once it is known to be one; a sign begins one.
        if (word.kind == Word::none && first_letter == 0) return unexpected(start + word.fault_at);
      } else if (!is_digit(first) && !is_sign(first) && first != point) {
        return unexpected(start);
      }
      if (auto fault = value_begins()) return fault;

      if (first_letter != std::string_view::npos) {
        if (word.kind == Word::none) return unexpected(start + word.fault_at);
        if (word.kind == Word::null || word.kind == Word::nodata_word) {
          append_cell(result.cells, format, nodata_bits);
        } else if (decimals) {
          append_float_cell(result.cells, format, std::numeric_limits<double>::quiet_NaN());
        } else {
          return fail(result, ErrorCode::nan_not_an_integer, line.number, column_of(start));
        }
        ++values;
        return std::nullopt;
      }
      if (field.size() == 1 && is_sign(first) && signed_nodata_word(format, first, true)) {
        append_cell(result.cells, format, nodata_bits);
        ++values;
        return std::nullopt;
      }
      const FieldFault fault = decimals ? check_float(field, point) : check_integer(field, point);
      if (fault.code != ErrorCode::success) {
        if (fault.code == ErrorCode::unexpected_byte || fault.code == ErrorCode::not_an_integer) {
          result.error.byte = static_cast<std::uint8_t>(field[fault.at]);
        }
        return fail(result, fault.code, line.number, column_of(start + fault.at));
      }
      const bool negative = first == '-';
      const std::string_view unsigned_text = field.substr(is_sign(first) ? 1 : 0);
      if (decimals) {
        std::string text(unsigned_text);
        for (char& c : text) c = c == point ? '.' : c;
        double value = 0;
        float value32 = 0;
        const bool in_range = format.type == CellType::float64
                                  ? decimal_to_float(text, value)
                                  : decimal_to_float(text, value32) && ((value = value32), true);
        if (!in_range) {
          result.error.cell_type = format.type;
          result.error.negative = negative;
          return fail(result, ErrorCode::value_out_of_range, line.number, column_of(start));
        }
        append_float_cell(result.cells, format, negative ? -value : value);
      } else {
        std::string_view digits = unsigned_text;
        while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
        std::uint64_t magnitude = 0;
        for (std::size_t at = 0; at < digits.size() && at < 18; ++at) {
          magnitude = magnitude * 10 + static_cast<std::uint64_t>(digits[at] - '0');
        }
        const auto [lowest, highest] = integer_limits(format.type);
        const auto largest = static_cast<std::uint64_t>(negative ? -lowest : highest);
        if (digits.size() > 10 || magnitude > largest) {
          result.error.cell_type = format.type;
          result.error.negative = negative;
          result.error.magnitude = magnitude;
          result.error.more_digits = digits.size() > 18;
          return fail(result, ErrorCode::value_out_of_range, line.number, column_of(start));
        }
        const auto magnitude32 = static_cast<std::uint32_t>(magnitude);
        append_cell(result.cells, format, negative ? 0U - magnitude32 : magnitude32);
      }
      ++values;
      return std::nullopt;
    };

    std::size_t i = 0;
    if (format.skip_columns > 0) {
      const Labels labels = skip_labels(line.text, format);
      if (labels.unclosed_quote != std::string_view::npos) {
        return fail(result, ErrorCode::unclosed_quote, line.number,
                    column_of(labels.unclosed_quote));
      }
      if (labels.value_after_blank != std::string_view::npos) {
        return fail(result, ErrorCode::label_holds_values, line.number,
                    column_of(labels.value_after_blank));
      }
      i = labels.cells_start;
      leading = labels.leading;
    }
    while (i < line.text.size()) {
      if (is_separator(line.text[i])) {
        // A run between fields: each boundary in it after the first ends an empty field.
        std::size_t run_end = i;
        while (run_end < line.text.size() && is_separator(line.text[run_end])) ++run_end;
        const std::vector<std::size_t> starts = boundaries_in(line.text, i, run_end, format);
        if (values == 0) {
          leading.insert(leading.end(), starts.begin(), starts.end());
        } else {
          for (std::size_t k = 0; k < starts.size(); ++k) {
            if (k == 0 && !after_comma) continue;
            if (!format.empty_as_nodata) return empty_field(starts[k]);
            append_cell(result.cells, format, nodata_bits);
            ++values;
          }
          after_comma = after_comma || !starts.empty();
          // Where one byte alone separates the fields of a plain grid, blanks only pad them:
          // a field that begins after them (not a byte that begins none) is a fault.
          const char next = run_end < line.text.size() ? line.text[run_end] : '\n';
          const bool begins_field = is_digit(next) || is_sign(next) || next == point ||
                                    next == '"' || lower(next) == 'n' ||
                                    begins_nodata_word(format, next);
          if (format.separators == Separators::one_byte && format.grid_columns == 0 &&
              !after_comma && begins_field) {
            result.error.byte = format.separator_byte;
            return fail(result, ErrorCode::field_after_blank, line.number, column_of(run_end));
          }
        }
        i = run_end;
        continue;
      }
      const std::size_t start = i;
      if (line.text[start] != '"' || format.grid_columns != 0) {
        // A field: every byte up to the next separator or the end of the line.
        while (i < line.text.size() && !is_separator(line.text[i])) ++i;
        if (auto fault = read_field(start, i)) return *fault;
        continue;
      }
      // A quoted field: a value up to the first quote or separator, then the closing quote,
      // then a separator or the line's end.
      std::size_t value_end = start + 1;
      while (value_end < line.text.size() && line.text[value_end] != '"' &&
             !is_separator(line.text[value_end])) {
        ++value_end;
      }
      const bool closed = value_end < line.text.size() && line.text[value_end] == '"';
      if (value_end == start + 1 && closed) {
        // "" is an empty field.
        if (auto fault = value_begins()) return *fault;
        if (!format.empty_as_nodata) return empty_field(start);
        append_cell(result.cells, format, nodata_bits);
        ++values;
      } else if (value_end > start + 1) {
        if (auto fault = read_field(start + 1, value_end)) return *fault;
      }
      if (value_end == line.text.size()) {
        return fail(result, ErrorCode::unclosed_quote, line.number, column_of(start));
      }
      if (!closed) return unexpected(value_end);
      i = value_end + 1;
      if (i < line.text.size() && !is_separator(line.text[i])) return unexpected(i);
    }
    // With empty fields as cells, a last separator ends one.
    if (format.empty_as_nodata && after_comma) {
      append_cell(result.cells, format, nodata_bits);
      ++values;
    }

    if (values == 0) continue;
    if (format.grid_cells > 0) {
      // Values fill the rows whatever the line breaks.
      grid_values += values;
      if (grid_values > format.grid_cells) {
        result.error.values = grid_values;
        result.error.expected = format.grid_cells;
        return fail(result, ErrorCode::too_many_values, line.number, 0);
      }
      continue;
    }
    if (result.rows == 0) {
      result.columns = values;
    } else if (values != result.columns) {
      result.error.values = values;
      result.error.expected = result.columns;
      return fail(result, ErrorCode::row_length_mismatch, line.number, 0);
    }
    ++result.rows;
  }

  if (format.grid_cells > 0) {
    if (grid_values < format.grid_cells) {
      result.error.values = grid_values;
      result.error.expected = format.grid_cells;
      return fail(result, ErrorCode::too_few_values, 0, 0);
    }
    result.columns = format.grid_columns;
    result.rows = format.grid_cells / format.grid_columns;
    return result;
  }
  if (result.rows == 0) return fail(result, ErrorCode::no_values, 0, 0);
  return result;
}

}  // namespace tavrix::reference
