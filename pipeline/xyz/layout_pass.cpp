/*
 * Finds the layout of an XYZ grid in one pass over the file, split in two at a line start where
 * the file is large. Each part is fed line by line through scan_part into its own XyzLayoutScan.
 * The second half holds no header, so its scan starts from the syntax that the file's first lines
 * give. Where either half faults, the first half meets a 0x1A byte, or the halves do not join,
 * find_xyz_layout scans the whole file again from its start, and that scan's outcome stands.
 */
#include "pipeline/xyz/layout_pass.h"

#include <memory>
#include <optional>

#include "pipeline/worker_thread.h"

namespace tavrix {
namespace {

// Inputs from this size on are read in two halves, on two threads.
constexpr std::int64_t two_half_size = 8 * 1024 * 1024;

// The start of the file, and the middle, are looked at in this much of it.
constexpr std::size_t look_size = 64 * 1024;

// Feeds the lines of bytes [begin, end) of the file to `scan`. `end_mark`: a 0x1A byte ended
// the input there.
ConversionError scan_part(file_io::Handle input, std::int64_t begin, std::int64_t end,
                          XyzLayoutScan& scan, bool& end_mark, Progress* progress) {
  RangeReader read{input, begin, end};
  return read_lines(
      read, begin == 0, scan.name, end_mark, [&](std::string_view text, std::int64_t& next_line) {
        const bool read_all = for_each_xyz_line(
            text, next_line, scan.last_y,
            [&](std::int64_t) { return scan.started ? &scan.layout.syntax : nullptr; },
            [&](const XyzPoint& point, std::int64_t number) {
              return add_xyz_point(scan, point, number);
            },
            [&](std::string_view line, std::int64_t number) {
              return add_xyz_line(scan, line, number);
            });
        if (progress != nullptr) advance_progress(*progress, 0, text.size());
        // The fault of the line that stopped the reading is left in scan.error and becomes this
        // part's result.
        return read_all ? ConversionError{} : scan.error;
      });
}

// The syntax that the file's first non-blank line and its first data line give, where they lie
// in its first bytes.
std::optional<XyzSyntax> syntax_at_start(file_io::Handle input, const RunSettings& settings) {
  const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(look_size);
  // Only the first 64 KiB are looked at: a first data line beyond them gives no syntax, and the
  // halves are not used.
  const std::int64_t count = file_io::read_at(input, 0, bytes.get(), look_size);
  if (count <= 0) return std::nullopt;
  char* const start = reinterpret_cast<char*>(bytes.get());
  end_lone_lines(start, static_cast<std::size_t>(count), false);
  std::string_view text(start, static_cast<std::size_t>(count));
  if (text.find('\x1A') != std::string_view::npos) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::int64_t number = 1;
  std::optional<XyzSyntax> syntax;
  // Only lines ended by '\n' are taken, so a line cut off at the 64 KiB end is never judged from
  // part of it.
  for (std::size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n'), ++number) {
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (is_blank_line(line)) continue;
    if (!syntax) {
      syntax = xyz_syntax_for(line, number, settings.xyz_columns);
      // Where the first non-blank line holds the column names, its syntax is kept and the next
      // non-blank line, the first data line, settles the decimal mark.
      if (syntax->header_line == number) continue;
    }
    settle_decimal_comma(*syntax, line);
    return syntax;
  }
  return std::nullopt;
}

}  // namespace

std::int64_t RangeReader::operator()(unsigned char* buffer, std::size_t size) {
  // Reads are clamped to the bytes left before `end`: with 10 bytes left and a 64 KiB buffer, 10
  // are asked for, and the next call returns 0.
  const std::int64_t left = end - offset;
  const std::size_t wanted =
      left < static_cast<std::int64_t>(size) ? static_cast<std::size_t>(left) : size;
  if (wanted == 0) return 0;
  const std::int64_t count = file_io::read_at(input, offset, buffer, wanted);
  if (count > 0) offset += count;
  return count;
}

std::optional<std::int64_t> middle_line_start(file_io::Handle input, std::int64_t size) {
  if (size < two_half_size) return std::nullopt;
  const std::int64_t offset = size / 2;
  const auto bytes = std::make_unique_for_overwrite<unsigned char[]>(look_size);
  // Reading from the byte before the middle finds a line that starts exactly there: where that
  // byte is '\n', `end` is 0 and the middle itself is returned.
  const std::int64_t count = file_io::read_at(input, offset - 1, bytes.get(), look_size);
  if (count <= 0) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes.get()),
                              static_cast<std::size_t>(count));
  const std::size_t end = text.find('\n');
  // A '\n' at the file's last byte gives offset + end == size: no line follows it, so there is no
  // cut.
  if (end == std::string_view::npos || offset + static_cast<std::int64_t>(end) >= size) {
    return std::nullopt;
  }
  return offset + static_cast<std::int64_t>(end);
}

namespace {

// Scans the two halves at once; false where they cannot stand for one scan of the whole.
bool layout_by_halves(file_io::Handle input, std::int64_t size, const RunSettings& settings,
                      const std::string& name, Progress& progress, XyzLayout& layout) {
  const std::optional<std::int64_t> middle = middle_line_start(input, size);
  if (!middle) return false;
  const std::optional<XyzSyntax> syntax = syntax_at_start(input, settings);
  if (!syntax) return false;
  XyzLayoutScan first;
  first.name = name;
  first.chosen_columns = settings.xyz_columns;
  XyzLayoutScan second;
  second.name = name;
  second.layout.syntax = *syntax;
  // The second scan takes the syntax as settled, while the first finds it from its own lines with
  // the chosen columns.
  second.started = true;
  ConversionError first_error;
  ConversionError second_error;
  bool first_end_mark = false;
  bool second_end_mark = false;
  // Only the first thread moves the progress; the second half's bytes are counted in one step once
  // run_beside has returned.
  run_beside(
      [&] { first_error = scan_part(input, 0, *middle, first, first_end_mark, &progress); },
      [&] { second_error = scan_part(input, *middle, size, second, second_end_mark, nullptr); });
  advance_progress(progress, 0, static_cast<std::size_t>(size - *middle));
  // A 0x1A byte in the first half ends the input before the second.
  return first_error.code == ErrorCode::success && second_error.code == ErrorCode::success &&
         !first_end_mark && join_xyz_layouts(first, second, layout);
}

}  // namespace

ConversionError find_xyz_layout(file_io::Handle input, std::int64_t size,
                                const RunSettings& settings, const std::string& name,
                                Progress& progress, XyzLayout& layout, bool& out_of_order) {
  out_of_order = false;
  if (layout_by_halves(input, size, settings, name, progress, layout)) {
    if (layout.points == 0) return fault(ErrorCode::no_values, name);
    return {};
  }
  XyzLayoutScan scan;
  scan.name = name;
  scan.chosen_columns = settings.xyz_columns;
  bool end_mark = false;
  const ConversionError error = scan_part(input, 0, size, scan, end_mark, &progress);
  if (error.code != ErrorCode::success) {
    // On a fault only the out-of-order flag and the syntax found so far are handed back; the rest
    // of `layout` is left as it was.
    out_of_order = scan.out_of_order;
    layout.syntax = scan.layout.syntax;
    return error;
  }
  if (ConversionError none = finish_xyz_layout(scan); none.code != ErrorCode::success) return none;
  layout = scan.layout;
  return {};
}

}  // namespace tavrix
