// The coordinate systems that a build without PROJ at run time carries for --srs: each EPSG
// coordinate system of PROJ's database, by code and by name, with the ESRI WKT that PROJ writes
// for it (scripts/generate_crs_table.py makes the table at build time).
//
// The table's layout, inflated, in 32-bit little-endian numbers: the count of codes, the count
// of names; a (code, text offset) pair per code, in increasing order of code; a (name offset,
// text offset) pair per name, in increasing byte order of the names, which are in lower case;
// then the NUL-ended strings that the offsets count from. A text offset of 0xFFFFFFFF stands for
// a vertical coordinate system, 0xFFFFFFFE for one that has no form in ESRI's WKT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::cli {

enum class CrsForm { esri_wkt, vertical, no_esri_form };

// What the table holds for a code or a name; `esri_wkt` (a view into the table) for esri_wkt.
struct CrsEntry {
  CrsForm form = CrsForm::esri_wkt;
  std::string_view esri_wkt;
};

// The entry of EPSG:`code`, or nullopt where the table has none (or is malformed).
std::optional<CrsEntry> crs_by_code(std::string_view table, std::uint32_t code);

// The entry of a coordinate system's name or alias, in any ASCII letter case and with blanks
// before it and spaces after it, as PROJ matches names; nullopt where the table has none.
std::optional<CrsEntry> crs_by_name(std::string_view table, std::string_view name);

// The table this build carries, inflated; nullopt where it carries none.
std::optional<std::string> carried_crs_table();

// The generated table, where the build carries one (TAVRIX_CRS_TABLE).
extern const std::size_t crs_table_inflated_size;
extern const std::size_t crs_table_deflated_size;
extern const unsigned char crs_table_deflated[];

}  // namespace tavrix::cli
