// The names of the outputs, derived from the output name given on the command line.
#pragma once

#include <string>
#include <string_view>

namespace tavrix {

struct OutputPaths {
  std::string raster;  // base name + ".bil"
  std::string header;  // base name + ".hdr"
};

// Derives both output paths from the output name given on the command line. The base name is
// the output name less its last ".bil" extension, compared without regard to ASCII case; the
// test looks at the last "." of the whole name, whichever path component holds it, and removes
// at most one extension. The base name keeps its own letters; the raster extension is always
// written as ".bil". No length limit.
OutputPaths output_paths_for(std::string_view output_name);

// True when `output_name` names a file: its last path component, less a final ".bil" (in any
// letter case), is neither empty nor "." nor "..", and the name does not end with a path
// separator ("/", and on Windows "\" and a drive's ":" too). "", "d/", ".", "..", ".bil" and
// "d/.bil" name no file, and are refused rather than written as hidden ".bil" and ".hdr" files.
bool names_a_file(std::string_view output_name);

}  // namespace tavrix
