// Which output names can be written at all.
#pragma once

#include <string_view>

namespace tavrix {

// True when `output_name` names a file: its last path component, less a final ".bil" (in any
// letter case), is neither empty nor "." nor "..", and the name does not end with a path
// separator ("/", and on Windows "\" and a drive's ":" too). "", "d/", ".", "..", ".bil" and
// "d/.bil" name no file, and are refused rather than written as hidden ".bil" and ".hdr" files.
bool names_a_file(std::string_view output_name);

}  // namespace tavrix
