// Coordinate system definitions, through PROJ where the build has it.
#pragma once

#include <optional>
#include <string>

namespace tavrix::cli {

// The coordinate system that `definition` names (EPSG:6668, a WKT, a PROJ string) in ESRI's
// WKT on one line, as a .prj file holds it. On failure nullopt, and `problem` says why, as the
// end of a sentence that names the definition.
std::optional<std::string> esri_wkt_for(const std::string& definition, std::string& problem);

// True when `text`, a .prj file's content, is a coordinate system in WKT: it begins like one
// (PROJCS[, GEOGCS[, PROJCRS[ ... after blanks), and where PROJ is at hand, PROJ reads it as
// one. Otherwise false, and `problem` ends a sentence that names the file.
bool is_wkt_coordinate_system(const std::string& text, std::string& problem);

// The text of a .prj that GDAL reads beside a raster, for `text`, a coordinate system in WKT:
// `text` itself where GDAL reads it (ESRI's WKT, or the first form, from its first byte), without
// the blanks before it where they are all that stands in the way, else the same coordinate
// system in ESRI's WKT through PROJ (a WKT of the second form, PROJCRS[). Where none of these
// can be had, nullopt, and `problem` ends a sentence that names the file.
std::optional<std::string> prj_text_gdal_reads(const std::string& text, std::string& problem);

// Whether two .prj texts describe one coordinate system, as PROJ compares them (axis order of
// geographic systems aside); without PROJ, whether they are the same text.
bool same_coordinate_system(const std::string& first, const std::string& second);

}  // namespace tavrix::cli
