/*
 * Expands the inputs into tile names in their order. An input ending in .zip (in any case) that is
 * a regular file has its grids listed: two or more give one name each, as archive/member, and
 * anything else stays one name. A fault comes only when listing an archive fails with a problem
 * text.
 */
#include "mosaic/tile_names.h"

#include <cstdint>

#include "input/compressed/zip_choice.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

bool named_as_zip(const std::string& name) {
  // A name shorter than four characters cannot end in ".zip"; the check also keeps substr in
  // range.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return end == ".zip";
}

// The grids of the archive at `path`; a fault where its directory cannot be read.
ConversionError archive_grids(const std::string& path, std::vector<std::string>& grids) {
  file_io::Handle handle = file_io::no_handle;
  // An archive that cannot be opened lists no grids, so it passes through as one tile for the
  // input reader to open.
  if (file_io::open_regular_file(path, handle) != file_io::SmallFile::read) return {};
  const std::int64_t size = file_io::regular_file_size(handle);
  std::string problem;
  // An empty file is not listed and leaves `problem` empty, so it is not a fault.
  const bool listed = size > 0 && list_zip_grids(handle, size, grids, problem);
  file_io::close_handle(handle);
  // A listing that fails without a problem text is not a fault either.
  if (!listed && !problem.empty()) {
    ConversionError error = fault(ErrorCode::not_a_grid, path);
    error.detail = problem;
    return error;
  }
  return {};
}

}  // namespace

ConversionError tile_names(const std::vector<std::string>& inputs,
                           std::vector<std::string>& tiles) {
  for (const std::string& input : inputs) {
    std::vector<std::string> grids;
    if (named_as_zip(input) && file_io::is_file(input) && !file_io::is_directory(input)) {
      TAVRIX_RETURN_IF_FAILED(archive_grids(input, grids));
    }
    // With no grids or only one, the archive itself is the tile's name.
    if (grids.size() < 2) {
      tiles.push_back(input);
      continue;
    }
    for (const std::string& grid : grids) tiles.push_back(input + "/" + grid);
  }
  return {};
}

}  // namespace tavrix
