#include "output/side_files.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/settings.h"
#include "core/value_text.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

// A header takes a few hundred bytes; a larger file is no header of ours.
constexpr std::size_t max_header_size = 64 * 1024;

std::string upper_case(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// True when the header `text` states exactly the default georeference (ULXMAP, ULYMAP, XDIM
// and YDIM, keywords in any letter case).
bool states_default_place(const std::string& text) {
  std::optional<double> ulxmap, ulymap, xdim, ydim;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t key_start = line.find_first_not_of(" \t");
    if (key_start == std::string_view::npos) continue;
    line.remove_prefix(key_start);
    const std::size_t key_end = line.find_first_of(" \t");
    if (key_end == std::string_view::npos) continue;
    const std::string keyword = upper_case(line.substr(0, key_end));
    std::string_view value = line.substr(key_end);
    value.remove_prefix(std::min(value.size(), value.find_first_not_of(" \t")));
    value = value.substr(0, value.find_first_of(" \t\r"));
    const std::optional<double> number = parse_decimal(value);
    if (keyword == "ULXMAP") ulxmap = number;
    if (keyword == "ULYMAP") ulymap = number;
    if (keyword == "XDIM") xdim = number;
    if (keyword == "YDIM") ydim = number;
  }
  const Georeference& place = default_georeference;
  return ulxmap == place.ulxmap && ulymap == place.ulymap && xdim == place.xdim &&
         ydim == place.ydim;
}

// Whether a .prj beside a raster the plain command writes at the default place is the user's:
// the older header states that place too, or there is none yet, before the first run.
bool prj_beside_default_place_is_users(const std::string& older_header_path) {
  std::string text;
  const file_io::SmallFile older =
      file_io::read_small_file(older_header_path, max_header_size, text);
  return older == file_io::SmallFile::absent ||
         (older == file_io::SmallFile::read && states_default_place(text));
}

}  // namespace

std::vector<std::string> side_file_paths(const std::string& base, const std::string& raster_path) {
  return {base + ".prj", base + ".stx", raster_path + ".aux.xml", raster_path + ".ovr",
          raster_path + ".msk"};
}

std::vector<std::string> stale_side_files(const NewDataset& dataset) {
  std::vector<std::string> stale = side_file_paths(dataset.base, dataset.raster_path);
  if (dataset.writes_prj ||
      (dataset.at_default_place && prj_beside_default_place_is_users(dataset.older_header_path))) {
    std::erase(stale, dataset.base + ".prj");
  }
  return stale;
}

}  // namespace tavrix
