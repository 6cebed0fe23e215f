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

}  // namespace tavrix::cli
