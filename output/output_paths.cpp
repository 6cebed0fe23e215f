// Output naming: one output name gives the raster path and the header path.
#include "output/output_paths.h"

#include "platform/file_io.h"

namespace tavrix {
namespace {

// Compares the whole suffix, dot included, with ".bil" after ASCII lower-casing, so ".BIL" and
// ".Bil" match but ".bil2" does not.
bool is_raster_extension(std::string_view extension) {
  constexpr std::string_view raster_extension = ".bil";
  if (extension.size() != raster_extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != raster_extension[i]) return false;
  }
  return true;
}

}  // namespace

bool names_a_file(std::string_view output_name) {
  const std::string raster = output_paths_for(output_name).raster;
  // The raster path always ends in the four characters ".bil", so cutting them yields the base:
  // "out.BIL" gives "out".
  const std::string_view base = std::string_view(raster).substr(0, raster.size() - 4);
  // "d/" (on Windows "d\\" and "C:" too) names a directory.
  if (!output_name.empty() && file_io::name_start(output_name) == output_name.size()) return false;
  // The last component of the base decides: "d/.bil" leaves base "d/", whose component is empty,
  // so it names no file.
  const std::string_view file_name = base.substr(file_io::name_start(base));
  return !file_name.empty() && file_name != "." && file_name != "..";
}

OutputPaths output_paths_for(std::string_view output_name) {
  std::string_view base = output_name;
  const std::size_t last_dot = output_name.rfind('.');
  // Only the suffix after the last dot counts: "a.bil.bil" gives base "a.bil", while "x.tif" stays
  // whole and becomes "x.tif.bil".
  if (last_dot != std::string_view::npos && is_raster_extension(output_name.substr(last_dot))) {
    base = output_name.substr(0, last_dot);
  }
  return {std::string(base) + ".bil", std::string(base) + ".hdr"};
}

}  // namespace tavrix
