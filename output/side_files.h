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

// The older side files to remove once the new outputs are in place: GDAL's statistics
// (<base>.stx, <raster>.aux.xml), which it trusts over the cells; and an older <base>.prj that
// the run does not replace, which would place the new raster in another coordinate system.
// Users of the plain command have put their own .prj beside rasters at the default place:
// such a .prj stays where both the new raster and the older header lie at the default place.
std::vector<std::string> stale_side_files(const NewDataset& dataset);

// True when the header at `path` states exactly the default georeference (ULXMAP, ULYMAP, XDIM
// and YDIM, keywords in any letter case).
bool header_at_default_place(const std::string& path);

}  // namespace tavrix
