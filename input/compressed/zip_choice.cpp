/*
 * Picks the grid member of a zip archive by walking its directory once through list_zip_members(),
 * sorting each name into folders or archiver extras, side files, workbook parts and grids.
 * choose_zip_member() keeps the first grid and counts the rest, keeping at most five names of each
 * kind for its messages. list_zip_grids() keeps every grid name. find_zip_member(), and
 * choose_zip_member() given a named member, stop the walk at the first exact, case-sensitive
 * match. split_archive_path() finds the archive within a path by asking the file system.
 */
#include "input/compressed/zip_choice.h"

#include <array>
#include <string_view>
#include <vector>

namespace tavrix {
namespace {

std::string lower(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return lowered;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Members that come with a grid but are none: its coordinate system, metadata and notes, the
// files of other rasters and shapes, pictures, documents.
bool is_side_file(const std::string& name) {
  // Matched as suffixes of the lowercased name, so DEM.PRJ is a side file too; a .tif or .bil
  // counts as another raster's file, never as the grid.
  static constexpr std::array<std::string_view, 30> extensions{
      ".prj", ".txt", ".xml", ".md",   ".pdf", ".htm",  ".html", ".json", ".qml", ".sld",
      ".cpg", ".aux", ".ovr", ".stx",  ".hdr", ".bil",  ".tfw",  ".wld",  ".dbf", ".shp",
      ".shx", ".png", ".jpg", ".jpeg", ".tif", ".tiff", ".doc",  ".docx", ".rtf", ".log"};
  const std::string lowered = lower(name);
  for (const std::string_view extension : extensions) {
    if (ends_with(lowered, extension)) return true;
  }
  return false;
}

// Folders, and what archivers add of their own: macOS's __MACOSX/ copies and hidden files.
bool is_no_file(const std::string& name) {
  // Searches from the last byte, so for "a/b/" the base is empty, and an empty name gives npos.
  // For "dir/.DS_Store" the base is ".DS_Store", a hidden file.
  const std::size_t slash = name.rfind('/', name.empty() ? 0 : name.size() - 1);
  const std::string_view base = slash == std::string::npos
                                    ? std::string_view(name)
                                    : std::string_view(name).substr(slash + 1);
  return name.empty() || name.back() == '/' || name.starts_with("__MACOSX/") ||
         base.starts_with(".");
}

// The parts of an Office Open XML workbook (.xlsx, .xlsb) and of an OpenDocument spreadsheet
// (.ods). An OpenDocument file names its kind only inside its mimetype member, which is not
// read here: a text document (.odt) is called a workbook too, and is no grid either way.
bool is_workbook_part(const std::string& name) {
  return name == "xl/workbook.xml" || name == "xl/workbook.bin" || name == "content.xml";
}

// Joins the kept names with commas and counts those not kept: five names with a count of 8 give
// "a, b, c, d, e, and 3 more".
std::string listed(const std::vector<std::string>& names, std::uint64_t count) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  if (count > names.size()) text += ", and " + std::to_string(count - names.size()) + " more";
  return text;
}

}  // namespace

bool split_archive_path(const std::string& path, std::string& archive, std::string& member) {
  // Tries each prefix ending before a '/' or '\', shortest first. For
  // "data/tiles.zip/inner\dem.asc" it tests "data", then "data/tiles.zip", which, if it is a file,
  // gives the member "inner/dem.asc". The first such archive decides: a path ending in the slash
  // after it gives false, and no longer prefix is tried.
  for (std::size_t at = path.find_first_of("/\\"); at != std::string::npos;
       at = path.find_first_of("/\\", at + 1)) {
    const std::string part = path.substr(0, at);
    if (!ends_with(lower(part), ".zip") || !file_io::is_file(part) || file_io::is_directory(part)) {
      continue;
    }
    archive = part;
    member = path.substr(at + 1);
    for (char& c : member) c = c == '\\' ? '/' : c;
    return !member.empty();
  }
  return false;
}

bool choose_zip_member(file_io::Handle handle, std::int64_t archive_size,
                       const std::string& archive_name, const std::string& wanted,
                       ZipMember& chosen, std::string& problem) {
  constexpr std::size_t names_shown = 5;
  std::vector<std::string> grids;
  std::vector<std::string> others;
  std::uint64_t grid_count = 0;
  std::uint64_t other_count = 0;
  bool found = false;
  bool workbook = false;
  const bool listed_whole = list_zip_members(
      handle, archive_size,
      [&](const ZipMember& member) {
        // A named member is sought by its exact name alone, and the walk ends at it. Workbook
        // parts and side files are not checked here, so a named .prj is chosen.
        if (!wanted.empty()) {
          found = member.name == wanted;
          if (found) chosen = member;
          return !found;
        }
        // Tested before folders and side files are skipped, so any workbook part marks the
        // archive, whatever else it holds.
        workbook = workbook || is_workbook_part(member.name);
        if (is_no_file(member.name)) return true;
        if (is_side_file(member.name)) {
          if (others.size() < names_shown) others.push_back(member.name);
          ++other_count;
          return true;
        }
        if (grids.size() < names_shown) grids.push_back(member.name);
        // The first grid is chosen. Later grids only raise the count, which decides below whether
        // that choice stands.
        if (grid_count++ == 0) chosen = member;
        return true;
      },
      problem);
  if (!listed_whole) return false;
  if (!wanted.empty()) {
    if (!found) problem = "a zip archive without a member " + wanted;
    return found;
  }
  if (workbook) {
    problem = "a spreadsheet workbook; save the sheet as CSV";
    return false;
  }
  if (grid_count == 1) return true;
  if (grid_count == 0) {
    problem = other_count == 0
                  ? "a zip archive holding no grid"
                  : "a zip archive holding no grid, only " + listed(others, other_count) +
                        "; name the member to read as " + archive_name + "/" + others.front();
    return false;
  }
  problem = "a zip archive holding several grids (" + listed(grids, grid_count) +
            "); name the one to read as " + archive_name + "/" + grids.front();
  return false;
}

bool list_zip_grids(file_io::Handle handle, std::int64_t archive_size,
                    std::vector<std::string>& grids, std::string& problem) {
  bool workbook = false;
  const bool listed_whole = list_zip_members(
      handle, archive_size,
      [&](const ZipMember& member) {
        workbook = workbook || is_workbook_part(member.name);
        // Unlike choose_zip_member(), every grid name is kept, appended after whatever `grids`
        // already holds.
        if (!is_no_file(member.name) && !is_side_file(member.name)) grids.push_back(member.name);
        return true;
      },
      problem);
  if (!listed_whole) return false;
  if (workbook) {
    problem = "a spreadsheet workbook; save the sheet as CSV";
    return false;
  }
  return true;
}

bool find_zip_member(file_io::Handle handle, std::int64_t archive_size, const std::string& name,
                     ZipMember& found) {
  bool have = false;
  std::string problem;
  // The listing's result and problem are dropped, so a damaged directory reads as no such member.
  list_zip_members(
      handle, archive_size,
      [&](const ZipMember& member) {
        have = member.name == name;
        if (have) found = member;
        return !have;
      },
      problem);
  return have;
}

}  // namespace tavrix
