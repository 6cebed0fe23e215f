#include "cli/crs_table.h"

#ifdef TAVRIX_CRS_TABLE
#include <zlib.h>
#endif

namespace tavrix::cli {
namespace {

constexpr std::uint32_t vertical_offset = 0xFFFFFFFF;
constexpr std::uint32_t no_esri_form_offset = 0xFFFFFFFE;

std::uint32_t number_at(std::string_view table, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(table[at + i]); };
  return static_cast<std::uint32_t>(byte(0)) | static_cast<std::uint32_t>(byte(1)) << 8 |
         static_cast<std::uint32_t>(byte(2)) << 16 | static_cast<std::uint32_t>(byte(3)) << 24;
}

// Where the table's parts begin, once its counts are known to fit in it.
struct Layout {
  std::size_t codes = 0;
  std::size_t names = 0;
  std::size_t strings = 0;
};

std::optional<Layout> layout_of(std::string_view table) {
  if (table.size() < 8) return std::nullopt;
  const std::uint64_t code_count = number_at(table, 0);
  const std::uint64_t name_count = number_at(table, 4);
  const std::uint64_t strings = 8 + 8 * (code_count + name_count);
  if (strings > table.size()) return std::nullopt;
  return Layout{code_count, name_count, static_cast<std::size_t>(strings)};
}

// The NUL-ended string at `offset` of the strings, or nullopt where it runs off the table.
std::optional<std::string_view> string_at(std::string_view table, const Layout& layout,
                                          std::uint32_t offset) {
  if (offset >= table.size() - layout.strings) return std::nullopt;
  const std::string_view rest = table.substr(layout.strings + offset);
  const std::size_t end = rest.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return rest.substr(0, end);
}

std::optional<CrsEntry> entry_at(std::string_view table, const Layout& layout,
                                 std::uint32_t text_offset) {
  if (text_offset == vertical_offset) return CrsEntry{CrsForm::vertical, {}};
  if (text_offset == no_esri_form_offset) return CrsEntry{CrsForm::no_esri_form, {}};
  const std::optional<std::string_view> wkt = string_at(table, layout, text_offset);
  if (!wkt) return std::nullopt;
  return CrsEntry{CrsForm::esri_wkt, *wkt};
}

// The first of `count` pairs from `start` whose key is not below the one sought: `below` tells.
template <typename Below>
std::size_t lower_bound_of(std::size_t count, Below below) {
  std::size_t low = 0;
  std::size_t high = count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (below(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

std::optional<CrsEntry> crs_by_code(std::string_view table, std::uint32_t code) {
  const std::optional<Layout> layout = layout_of(table);
  if (!layout) return std::nullopt;
  const auto code_of = [&](std::size_t i) { return number_at(table, 8 + 8 * i); };
  const std::size_t found =
      lower_bound_of(layout->codes, [&](std::size_t i) { return code_of(i) < code; });
  if (found == layout->codes || code_of(found) != code) return std::nullopt;
  return entry_at(table, *layout, number_at(table, 8 + 8 * found + 4));
}

std::optional<CrsEntry> crs_by_name(std::string_view table, std::string_view name) {
  const std::optional<Layout> layout = layout_of(table);
  if (!layout) return std::nullopt;
  // Without the blanks before it and the spaces after it, as PROJ reads a name (with a tab
  // after it, it finds none).
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  std::string key(name.substr(first, name.find_last_not_of(' ') + 1 - first));
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::size_t pairs = 8 + 8 * layout->codes;
  // A malformed name offset reads as an empty name: the search then finds no such entry.
  const auto name_of = [&](std::size_t i) {
    return string_at(table, *layout, number_at(table, pairs + 8 * i)).value_or("");
  };
  const std::size_t found =
      lower_bound_of(layout->names, [&](std::size_t i) { return name_of(i) < key; });
  if (found == layout->names || name_of(found) != key) return std::nullopt;
  return entry_at(table, *layout, number_at(table, pairs + 8 * found + 4));
}

std::optional<std::string> carried_crs_table() {
#ifdef TAVRIX_CRS_TABLE
  std::string table(crs_table_inflated_size, '\0');
  uLongf size = static_cast<uLongf>(table.size());
  if (uncompress(reinterpret_cast<Bytef*>(table.data()), &size, crs_table_deflated,
                 static_cast<uLong>(crs_table_deflated_size)) != Z_OK ||
      size != table.size()) {
    return std::nullopt;
  }
  return table;
#else
  return std::nullopt;
#endif
}

}  // namespace tavrix::cli
