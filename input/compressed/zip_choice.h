// Which member of a zip archive is the grid: the one member that is not a side file (a .prj,
// a .txt, .xml metadata, a folder), or the one a path names (archive.zip/inner/dem.asc, as
// GDAL names members under /vsizip/). An archive of several grids is a set of tiles: their
// names are listed for the run that joins them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input/compressed/zip_archive.h"
#include "platform/file_io.h"

namespace tavrix {

// Splits a path such as archive.zip/inner/dem.asc into the archive, the first part that is
// a file whose name ends in ".zip" (any letter case), and the member's name within it.
bool split_archive_path(const std::string& path, std::string& archive, std::string& member);

// The grid member of the archive at `handle`: `wanted` where a path named one, else the only
// grid. False, with why for a message after the archive's name, where there is none to read.
// `archive_name` names the archive in that message ("dem.zip"), for the path that names one.
bool choose_zip_member(file_io::Handle handle, std::int64_t archive_size,
                       const std::string& archive_name, const std::string& wanted,
                       ZipMember& chosen, std::string& problem);

// The names of the grid members of the archive at `handle` (those that choose_zip_member()
// chooses among), in the directory's order. False, with why, where its directory cannot be
// read or it is a spreadsheet workbook.
bool list_zip_grids(file_io::Handle handle, std::int64_t archive_size,
                    std::vector<std::string>& grids, std::string& problem);

// The member named exactly `name`; false where there is none (or the directory is damaged).
bool find_zip_member(file_io::Handle handle, std::int64_t archive_size, const std::string& name,
                     ZipMember& found);

}  // namespace tavrix
