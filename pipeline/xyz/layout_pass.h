// The first pass over an XYZ grid, on two threads where the input is large: each scans one half
// of the file, and the halves' layouts are joined. Should they not join, or either half hold a
// fault, one scan of the whole file finds the first fault, as it would have alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings.h"
#include "input/xyz/layout.h"
#include "output/progress.h"
#include "platform/file_io.h"

namespace tavrix {

// Reads the bytes from `offset` up to `end` of the file at `input`, in order, a call at a time:
// the count read, 0 at `end`, -1 on an error.
struct RangeReader {
  file_io::Handle input;
  std::int64_t offset;
  std::int64_t end;
  std::int64_t operator()(unsigned char* buffer, std::size_t size);
};

// Where an input of `size` bytes is cut in two halves for two threads: the start of the first
// line from its middle on; nullopt for an input too small to be worth it, or where no line
// starts in the 64 KiB after its middle.
std::optional<std::int64_t> middle_line_start(file_io::Handle input, std::int64_t size);

// The layout of the XYZ grid in the regular file at `input`, `size` bytes long, read from its
// start whatever its position. A fault names `name`, the line and the column. Where the fault
// is one of the order of the points alone, `out_of_order` is set, and layout.syntax is the
// input's.
ConversionError find_xyz_layout(file_io::Handle input, std::int64_t size,
                                const RunSettings& settings, const std::string& name,
                                Progress& progress, XyzLayout& layout, bool& out_of_order);

}  // namespace tavrix
