// The command line's options: one table, which the parser, --help and the docs' checks read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {

enum class OptionId : std::uint8_t {
  ulxmap,
  ulymap,
  xdim,
  ydim,
  ullr,
  nodata,
  srs,
  prj,
  type,
  byteorder,
  format,
  xyz_columns,
  empty_as_nodata,
  decimal_comma,
  separator,
  skip_rows,
  skip_columns,
  na,
  full_header,
  quiet,
  progress,
  overlap,
  help,
  version,
};

struct OptionRow {
  OptionId id;
  const char* long_name;
  const char* short_name;  // empty when there is none
  const char* gdal_name;   // gdal_translate's spelling, which users type from habit; or empty
  const char* value_name;  // empty for a switch
  int value_count;
  const char* help;
  const char* group;  // the heading it stands under in --help
};

// The option of that spelling (long, short or GDAL's), or nullptr.
const OptionRow* find_option(std::string_view name);

// One line per option under its group's heading, each ended by CR LF, for --help.
std::string help_text();

// Every spelling of every option in the table ("--quiet", "-q", ...), for checks of the docs.
std::vector<std::string> option_spellings();

}  // namespace tavrix::cli
