// Files beside a raster that describe it without being written by the run: once a run puts a
// new raster in place, those of the older raster would describe it wrongly.
#pragma once

#include <string>
#include <vector>

namespace tavrix {

struct NewDataset {
  std::string base;               // the output name less ".bil"
  std::string raster_path;        // as the output name gives it
  std::string older_header_path;  // the header the run replaces
  bool writes_prj = false;
  bool at_default_place = false;  // the raster lies at the default georeference
};

// The side files a run may remove or replace beside the raster at `raster_path`: <base>.prj,
// <base>.stx, <raster>.aux.xml, <raster>.ovr and <raster>.msk. None of them may be the input.
std::vector<std::string> side_file_paths(const std::string& base, const std::string& raster_path);

// The older side files to remove once the new outputs are in place: GDAL's statistics
// (<base>.stx, <raster>.aux.xml), which it trusts over the cells, its overviews (<raster>.ovr),
// which it reads in place of the cells at a coarser scale, and its mask of valid cells
// (<raster>.msk), which it reads over the no-data value; and an older <base>.prj that
// the run does not replace, which would place the new raster in another coordinate system.
// Users of the plain command have put their own .prj beside rasters at the default place:
// such a .prj stays where the new raster lies at the default place and the older header does
// too, or where there is no older header, before the first run over the name.
std::vector<std::string> stale_side_files(const NewDataset& dataset);

}  // namespace tavrix
