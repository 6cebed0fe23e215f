#include "input/esri_header.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "core/printable.h"
#include "core/value_text.h"

namespace tavrix {
namespace {

enum Keyword : std::uint8_t {
  ncols,
  nrows,
  xllcorner,
  xllcenter,
  yllcorner,
  yllcenter,
  cellsize,
  dx,
  dy,
  nodata_value,
  nodata,  // GDAL's synonym of nodata_value
  keyword_count
};

constexpr std::array<std::string_view, keyword_count> keyword_names = {
    "ncols",    "nrows", "xllcorner", "xllcenter",    "yllcorner", "yllcenter",
    "cellsize", "dx",    "dy",        "nodata_value", "nodata"};

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_letter_or_underscore(char c) {
  return is_letter(c) || c == '_';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_word(std::string_view word, std::string_view lower_name) {
  if (word.size() != lower_name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(word[i]) != lower_name[i]) return false;
  }
  return true;
}

// A word that is a grid value, not a keyword: a row that starts with one ends the header.
bool is_value_word(std::string_view word) {
  return same_word(word, "nan") || same_word(word, "null");
}

int keyword_of(std::string_view word) {
  for (int k = 0; k < keyword_count; ++k) {
    const std::string_view name = keyword_names[static_cast<std::size_t>(k)];
    if (name.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = lower(word[i]) == name[i];
    if (same) return k;
  }
  return -1;
}

// The number that a count's text begins with after a `+`, as C's atoi reads a count of at
// least 1 (at most 18 digits: larger counts are refused already).
std::int64_t leading_digits(std::string_view text) {
  std::int64_t number = 0;
  int kept = 0;
  for (std::size_t at = !text.empty() && text[0] == '+' ? 1 : 0;
       at < text.size() && text[at] >= '0' && text[at] <= '9' && kept < 18; ++at) {
    number = number * 10 + (text[at] - '0');
    if (number > 0) ++kept;
  }
  return number;
}

struct Entries {
  std::array<std::optional<double>, keyword_count> values;
  bool nodata_is_null = false;
  bool nodata_is_nan = false;
  bool decimal_comma = false;
};

// A header number, with a decimal point or (as some writers write it) a decimal comma.
std::optional<double> parse_header_number(std::string_view text, bool& decimal_comma) {
  if (std::optional<double> value = parse_decimal(text)) return value;
  if (text.find(',') == std::string_view::npos || text.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string with_point(text);
  for (char& c : with_point) c = c == ',' ? '.' : c;
  std::optional<double> value = parse_decimal(with_point);
  if (value) decimal_comma = true;
  return value;
}

// The no-data value as a cell of `type` would hold it: a value of the type, or for an integer
// type a number with a zero fraction (`-9999.0`). An empty result when it is sound.
std::string read_nodata(std::string_view text, CellType type, Entries& entries,
                        std::optional<double>& value) {
  const std::string overridden = "; --nodata gives the raster's own no-data value instead";
  value = parse_cell_value(text, type);
  if (value) return {};
  if (!traits_of(type).is_float) {
    if (const std::optional<double> number = parse_header_number(text, entries.decimal_comma)) {
      value = parse_cell_value(std::to_string(static_cast<std::int64_t>(*number)), type);
      if (*number == std::floor(*number) && std::fabs(*number) < 1e10 && value) return {};
      value.reset();
      if (*number != std::floor(*number)) {
        return "nodata_value " + quoted(text) + " is not an integer (" + cell_type_name(type) +
               " cells)" + overridden;
      }
    }
  } else if (std::string with_point(text);
             text.find(',') != std::string_view::npos && text.find('.') == std::string_view::npos) {
    for (char& c : with_point) c = c == ',' ? '.' : c;
    value = parse_cell_value(with_point, type);
    if (value) {
      entries.decimal_comma = true;
      return {};
    }
  }
  return "nodata_value " + quoted(text) + " is not " + cell_type_range(type) + " (" +
         cell_type_name(type) + ")" + overridden;
}

GridHeaderReading fault(std::int64_t line, std::string problem) {
  GridHeaderReading reading;
  reading.status = GridHeaderReading::Status::fault;
  reading.line = line;
  reading.problem = std::move(problem);
  return reading;
}

// Reads one header line's keyword and value into `entries`; an empty result when it is sound.
std::string read_entry(std::string_view line, Entries& entries,
                       std::optional<CellType> nodata_type) {
  std::size_t at = 0;
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t word_start = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  const std::string_view word = line.substr(word_start, at - word_start);
  int keyword = keyword_of(word);
  if (keyword < 0) return "unknown grid header keyword " + quoted(word);
  if (keyword == nodata) keyword = nodata_value;
  const std::string_view name = keyword_names[static_cast<std::size_t>(keyword)];
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t value_start = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  const std::string_view text = line.substr(value_start, at - value_start);
  while (at < line.size() && is_blank(line[at])) ++at;
  if (text.empty()) return std::string(name) + " has no value";
  if (at < line.size()) return std::string(name) + " takes one value";
  auto& entry = entries.values[static_cast<std::size_t>(keyword)];
  const bool nodata_word_given =
      keyword == nodata_value && (entries.nodata_is_null || entries.nodata_is_nan);
  if (entry || nodata_word_given) return std::string(name) + " is given twice";

  std::optional<double> value;
  if (keyword == nodata_value && same_word(text, "null")) {
    // GDAL reads `null` fields as no-data cells; the no-data value is the run's choice.
    entries.nodata_is_null = true;
    return {};
  }
  if (keyword == nodata_value &&
      (same_word(text, "nan") || same_word(text, "-nan") || same_word(text, "+nan"))) {
    entries.nodata_is_nan = true;
    return {};
  }
  if (keyword == nodata_value && nodata_type) {
    const std::string problem = read_nodata(text, *nodata_type, entries, value);
    if (!problem.empty()) return problem;
  } else {
    value = parse_header_number(text, entries.decimal_comma);
    if (!value) return std::string(name) + " " + quoted(text) + " is not a number";
  }
  const bool is_count = keyword == ncols || keyword == nrows;
  if (is_count && (*value < 1 || *value != std::floor(*value) || *value > 9e15)) {
    return std::string(name) + " " + quoted(text) + " is not a whole number of at least 1";
  }
  if (is_count && *value > static_cast<double>(max_raster_side)) {
    // A larger count wraps in GDAL's int, and it opens nothing.
    return std::string(name) + " " + quoted(text) +
           " is more than 2147483647, the most a raster GDAL reads may have";
  }
  if (is_count) {
    // GDAL reads a count as its digits before any fraction or exponent (R's cat() writes
    // 1000000 as 1e+06, which GDAL reads as 1, dropping the values past it).
    const std::int64_t digits = leading_digits(text);
    if (static_cast<double>(digits) != *value) {
      return std::string(name) + " " + quoted(text) +
             " has an exponent, which GDAL does not read (it reads " + std::to_string(digits) +
             "): write the count in digits";
    }
  }
  if ((keyword == cellsize || keyword == dx || keyword == dy) && *value <= 0) {
    return std::string(name) + " " + quoted(text) + " is not greater than 0";
  }
  entry = value;
  return {};
}

std::string mixed_place(std::string_view x, std::string_view y) {
  return "the grid header gives " + std::string(x) + " with " + std::string(y) +
         ", whose place GDAL does not read (it puts the grid at 0, 0): give both corners or both "
         "centres";
}

// What the header says, once all its lines are read; a problem names what is missing.
std::string complete(const Entries& entries, GridHeader& header) {
  const auto& v = entries.values;
  for (const Keyword needed : {ncols, nrows}) {
    if (!v[needed]) return "the grid header lacks " + std::string(keyword_names[needed]);
  }
  if (v[xllcorner] && v[xllcenter]) return "the grid header gives both xllcorner and xllcenter";
  if (v[yllcorner] && v[yllcenter]) return "the grid header gives both yllcorner and yllcenter";
  if (!v[xllcorner] && !v[xllcenter]) return "the grid header lacks xllcorner";
  if (!v[yllcorner] && !v[yllcenter]) return "the grid header lacks yllcorner";
  if (v[xllcorner].has_value() != v[yllcorner].has_value()) {
    // GDAL takes a place only from both corners or both centres, and puts such a grid at 0, 0.
    return v[xllcorner] ? mixed_place("xllcorner", "yllcenter")
                        : mixed_place("xllcenter", "yllcorner");
  }
  if (v[cellsize] && (v[dx] || v[dy])) return "the grid header gives both cellsize and dx, dy";
  if (!v[cellsize]) {
    if (!v[dx] && !v[dy]) return "the grid header lacks cellsize";
    if (!v[dx]) return "the grid header lacks dx";
    if (!v[dy]) return "the grid header lacks dy";
  }
  header.columns = static_cast<std::int64_t>(*v[ncols]);
  header.rows = static_cast<std::int64_t>(*v[nrows]);
  header.xll_is_centre = v[xllcenter].has_value();
  header.yll_is_centre = v[yllcenter].has_value();
  header.xll = header.xll_is_centre ? *v[xllcenter] : *v[xllcorner];
  header.yll = header.yll_is_centre ? *v[yllcenter] : *v[yllcorner];
  double xdim = v[cellsize] ? *v[cellsize] : *v[dx];
  double ydim = v[cellsize] ? *v[cellsize] : *v[dy];
  // A global grid's cell size rounded in its text (0.0083333333 for 43200 columns): GDAL reads
  // square cells of a grid whose corner lies at -180 as 360 / ncols wide where they are within
  // 1e-9 of it and ncols is a multiple of 360, so that the grid spans the globe exactly.
  const double global_cell = 360.0 / static_cast<double>(header.columns);
  if (!header.xll_is_centre && !header.yll_is_centre && header.columns % 360 == 0 &&
      std::fabs(header.xll + 180) < 1e-12 && xdim == ydim && std::fabs(xdim - global_cell) < 1e-9) {
    xdim = global_cell;
    ydim = global_cell;
  }
  header.georeference = grid_georeference(header, xdim, ydim);
  if (!std::isfinite(header.georeference.ulxmap) || !std::isfinite(header.georeference.ulymap)) {
    return "the grid header places the upper-left cell beyond any finite coordinate";
  }
  header.nodata = v[nodata_value];
  header.nodata_is_null = entries.nodata_is_null;
  header.nodata_is_nan = entries.nodata_is_nan;
  header.decimal_comma = entries.decimal_comma;
  return {};
}

}  // namespace

Georeference grid_georeference(const GridHeader& header, double xdim, double ydim) {
  // The header gives the lower-left cell's corner or centre; a BIL header the centre of the
  // upper-left cell.
  const auto rows = static_cast<double>(header.rows);
  return {header.xll_is_centre ? header.xll : header.xll + xdim / 2,
          header.yll_is_centre ? header.yll + (rows - 1) * ydim : header.yll + (rows - 0.5) * ydim,
          xdim, ydim};
}

GridHeaderReading read_grid_header(std::string_view text, bool ended, CellType cell_type,
                                   bool nodata_given) {
  // A no-data value that the command line overrides is never a cell's: any number will do.
  const std::optional<CellType> nodata_type =
      nodata_given ? std::nullopt : std::optional<CellType>(cell_type);
  GridHeaderReading reading;
  Entries entries;
  // A 0x1A byte ends the input, in the header as anywhere.
  const std::size_t end_mark = text.find('\x1A');
  if (end_mark != std::string_view::npos) {
    text = text.substr(0, end_mark);
    ended = true;
  }
  const auto ends_at_mark = [&](std::int64_t at_line) {
    return fault(at_line, "a 0x1A byte ends the input within the grid header");
  };
  std::size_t at = 0;
  std::int64_t line = 0;
  for (;;) {
    std::size_t first = at;
    while (first < text.size() && is_blank(text[first])) ++first;
    if (first == text.size() && line > 0 && end_mark != std::string_view::npos) {
      return ends_at_mark(line + 1);
    }
    if (first == text.size() && !ended) {
      reading.status = GridHeaderReading::Status::need_more;
      reading.header.lines = line;
      return reading;
    }
    // Blank lines within the header are skipped, as GDAL does: text written with CR LF through a
    // stream that adds a CR of its own ends its lines with CR CR LF.
    const bool blank_line =
        line > 0 && first < text.size() && (text[first] == '\r' || text[first] == '\n');
    if (!blank_line && (first == text.size() || !is_letter(text[first]))) break;
    std::size_t word_end = first;
    while (word_end < text.size() && !is_blank(text[word_end]) && text[word_end] != '\n' &&
           text[word_end] != '\r') {
      ++word_end;
    }
    // A row of values that begins with nan or null (wholly read: "nano" is no value).
    if (!blank_line && line > 0 && (word_end < text.size() || ended) &&
        is_value_word(text.substr(first, word_end - first))) {
      break;
    }
    // Only a known keyword starts a header: any other text is left to the scanner to refuse.
    if (line == 0) {
      std::size_t word_end = first;
      while (word_end < text.size() && is_letter_or_underscore(text[word_end])) ++word_end;
      if (word_end == text.size() && !ended) {
        reading.status = GridHeaderReading::Status::need_more;
        return reading;
      }
      if (keyword_of(text.substr(first, word_end - first)) < 0) return reading;
    }
    std::size_t end = first;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (end == text.size() && end_mark != std::string_view::npos) return ends_at_mark(line + 1);
    // The line, and its line end, must be whole: a CR may be the first half of a CR LF.
    if (!ended && (end == text.size() || (text[end] == '\r' && end + 1 == text.size()))) {
      reading.status = GridHeaderReading::Status::need_more;
      reading.header.lines = line;
      return reading;
    }
    ++line;
    if (!blank_line) {
      const std::string problem = read_entry(text.substr(at, end - at), entries, nodata_type);
      if (!problem.empty()) return fault(line, problem);
    }
    at = end;
    if (at < text.size())
      at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
  }
  if (line == 0) return reading;
  const std::string problem = complete(entries, reading.header);
  if (!problem.empty()) return fault(line + 1, problem);
  reading.status = GridHeaderReading::Status::complete;
  reading.header.lines = line;
  reading.header.bytes = at;
  return reading;
}

}  // namespace tavrix
