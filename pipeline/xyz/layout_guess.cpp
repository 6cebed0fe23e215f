#include "pipeline/xyz/layout_guess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace tavrix {
namespace {

// The most bytes read at each end of the file.
constexpr std::size_t most_end_size = 1024 * 1024;
static_assert(most_end_size + xyz_read_room <= file_io::large_page_size);

// The buffer of the file's ends: on a large page where the system has them, as filling a
// megabyte of small pages costs hundreds of page faults, each dear in a virtual machine.
struct LargePageDelete {
  void operator()(unsigned char* bytes) const {
    ::operator delete[](bytes, std::align_val_t{file_io::large_page_size});
  }
};
using EndsBuffer = std::unique_ptr<unsigned char[], LargePageDelete>;

EndsBuffer make_ends_buffer() {
  EndsBuffer buffer(static_cast<unsigned char*>(
      ::operator new[](file_io::large_page_size, std::align_val_t{file_io::large_page_size})));
  file_io::advise_large_pages(buffer.get(), file_io::large_page_size);
  return buffer;
}

// The bytes read at each end of the file: a 16th of it, from 64 KiB to 1 MiB, enough for two
// rows of some 25,000 points.
std::size_t end_size_of(std::int64_t size) {
  constexpr std::int64_t least = 64 * 1024;
  constexpr auto most = static_cast<std::int64_t>(most_end_size);
  return static_cast<std::size_t>(std::clamp(size / 16, least, most));
}

// Feeds the whole lines of `text`, from its first one on (or, with `from_line_start` false,
// from the line after its first LF), to `scan`; false on a fault, or where nothing is read.
// xyz_read_room bytes after the text may be read.
bool scan_lines(std::string_view text, bool from_line_start, XyzLayoutScan& scan) {
  if (text.find('\x1A') != std::string_view::npos) return false;
  // A CR LF ends a line as a LF does, the CR a blank; a lone CR would have to become a LF.
  for (std::size_t cr = text.find('\r'); cr != std::string_view::npos;
       cr = text.find('\r', cr + 1)) {
    if (cr + 1 == text.size() || text[cr + 1] != '\n') return false;
  }
  if (!from_line_start) {
    const std::size_t first_end = text.find('\n');
    if (first_end == std::string_view::npos) return false;
    text.remove_prefix(first_end + 1);
  }
  std::int64_t number = 1;
  return for_each_xyz_line(
             text, number, scan.last_y,
             [&](std::int64_t) { return scan.started ? &scan.layout.syntax : nullptr; },
             [&](const XyzPoint& point, std::int64_t line) {
               return add_xyz_point(scan, point, line);
             },
             [&](std::string_view line, std::int64_t line_number) {
               return add_xyz_line(scan, line, line_number);
             }) &&
         scan.layout.points > 0;
}

bool same_number(double a, double b) {
  return a == b && std::signbit(a) == std::signbit(b);
}

// Whether two layouts' steps along an axis give one lattice: the same count of cells across
// the extent, and the same spacing. Their unit steps differ by their rounding alone.
bool same_lattice(double extent, double a_step, double a_unit_sum, std::int64_t a_units,
                  double b_step, double b_unit_sum, std::int64_t b_units) {
  if (a_step == 0 || b_step == 0) return a_step == b_step;
  double a_spacing = 0;
  double b_spacing = 0;
  const double a_steps = xyz_steps_across(extent, a_step, a_unit_sum, a_units, a_spacing);
  const double b_steps = xyz_steps_across(extent, b_step, b_unit_sum, b_units, b_spacing);
  return a_steps == b_steps && same_number(a_spacing, b_spacing);
}

}  // namespace

std::optional<XyzLayout> guess_xyz_layout(file_io::Handle input, std::int64_t size,
                                          const RunSettings& settings, const std::string& name) {
  const std::size_t end_size = end_size_of(size);
  if (size < static_cast<std::int64_t>(2 * end_size)) return std::nullopt;
  const EndsBuffer bytes = make_ends_buffer();
  // The room past the text, which the quick reading of lines reads, holds known bytes.
  std::memset(bytes.get() + end_size, 0, xyz_read_room);
  const auto text = [&](std::int64_t count) {
    return std::string_view(reinterpret_cast<const char*>(bytes.get()),
                            static_cast<std::size_t>(count));
  };

  std::int64_t count = file_io::read_at(input, 0, bytes.get(), end_size);
  if (count != static_cast<std::int64_t>(end_size)) return std::nullopt;
  std::string_view head = text(count);
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  head = head.substr(0, head.rfind('\n') + 1);  // its whole lines
  XyzLayoutScan first;
  first.name = name;
  first.chosen_columns = settings.xyz_columns;
  if (!scan_lines(head, true, first) || first.rows < 2) return std::nullopt;

  count =
      file_io::read_at(input, size - static_cast<std::int64_t>(end_size), bytes.get(), end_size);
  if (count != static_cast<std::int64_t>(end_size)) return std::nullopt;
  XyzLayoutScan last;
  last.name = name;
  last.layout.syntax = first.layout.syntax;
  last.started = true;
  if (!scan_lines(text(count), false, last)) return std::nullopt;
  if (last.rows >= 2 && last.layout.south_up != first.layout.south_up) return std::nullopt;

  XyzLayout guess = first.layout;
  const XyzLayout& end = last.layout;
  guess.points = 0;
  join_extent_and_steps(guess, end);
  return guess;
}

bool same_xyz_grid_layout(const XyzLayout& a, const XyzLayout& b) {
  return a.syntax.decimal_comma == b.syntax.decimal_comma && a.syntax.columns == b.syntax.columns &&
         a.syntax.fields_needed == b.syntax.fields_needed &&
         a.syntax.header_line == b.syntax.header_line && same_number(a.x_min, b.x_min) &&
         same_number(a.x_max, b.x_max) && same_number(a.y_min, b.y_min) &&
         same_number(a.y_max, b.y_max) &&
         same_lattice(a.x_max - a.x_min, a.x_step, a.x_unit_sum, a.x_units, b.x_step, b.x_unit_sum,
                      b.x_units) &&
         same_lattice(a.y_max - a.y_min, a.y_step, a.y_unit_sum, a.y_units, b.y_step, b.y_unit_sum,
                      b.y_units) &&
         a.south_up == b.south_up;
}

}  // namespace tavrix
