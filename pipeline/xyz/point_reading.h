// The points of an XYZ input read in the order of its lines, for the passes of a conversion of
// points in any order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/conversion_error.h"
#include "input/xyz/layout.h"
#include "output/progress.h"
#include "pipeline/xyz/layout_pass.h"
#include "platform/file_io.h"

namespace tavrix {

// Calls on_point(point, number) for every point of bytes [begin, end) of the input, in the order
// of its lines, until it returns false; then returns `error`, which on_point has set. Lines are
// numbered from the part's start; only a part from the input's start has a line of column
// names. `end_mark`: a 0x1A byte ended the input there.
template <class OnPoint>
ConversionError for_each_point_in(file_io::Handle input, std::int64_t begin, std::int64_t end,
                                  const XyzSyntax& syntax, const std::string& name,
                                  Progress* progress, bool& end_mark, ConversionError& error,
                                  OnPoint on_point) {
  RangeReader read{input, begin, end};
  LastY last_y{};
  const std::int64_t header_line = begin == 0 ? syntax.header_line : 0;
  return read_lines(
      read, begin == 0, name, end_mark, [&](std::string_view text, std::int64_t& next_line) {
        const bool read_all = for_each_xyz_line(
            text, next_line, last_y,
            [&](std::int64_t number) { return number == header_line ? nullptr : &syntax; },
            on_point,
            [&](std::string_view line, std::int64_t number) {
              if (number == header_line) return true;
              XyzPoint point;
              if (!read_xyz_point(name, line, number, syntax, last_y, point, error)) return false;
              return point.blank || on_point(point, number);
            });
        if (progress != nullptr) advance_progress(*progress, 0, text.size());
        return read_all ? ConversionError{} : error;
      });
}

// for_each_point_in() for the whole input.
template <class OnPoint>
ConversionError for_each_point(file_io::Handle input, std::int64_t size, const XyzSyntax& syntax,
                               const std::string& name, Progress* progress, ConversionError& error,
                               OnPoint on_point) {
  bool end_mark = false;
  return for_each_point_in(input, 0, size, syntax, name, progress, end_mark, error, on_point);
}

}  // namespace tavrix
