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
  keyword_count
};

constexpr std::array<std::string_view, keyword_count> keyword_names = {
    "ncols",     "nrows",    "xllcorner", "xllcenter", "yllcorner",
    "yllcenter", "cellsize", "dx",        "dy",        "nodata_value"};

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

struct Entries {
  std::array<std::optional<double>, keyword_count> values;
};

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
  const int keyword = keyword_of(word);
  if (keyword < 0) return "unknown grid header keyword " + quoted(word);
  const std::string_view name = keyword_names[static_cast<std::size_t>(keyword)];
  while (at < line.size() && is_blank(line[at])) ++at;
  const std::size_t value_start = at;
  while (at < line.size() && !is_blank(line[at])) ++at;
  const std::string_view text = line.substr(value_start, at - value_start);
  while (at < line.size() && is_blank(line[at])) ++at;
  if (text.empty()) return std::string(name) + " has no value";
  if (at < line.size()) return std::string(name) + " takes one value";
  auto& entry = entries.values[static_cast<std::size_t>(keyword)];
  if (entry) return std::string(name) + " is given twice";

  std::optional<double> value;
  if (keyword == nodata_value && nodata_type) {
    value = parse_cell_value(text, *nodata_type);
    if (!value) {
      return "nodata_value " + quoted(text) + " is not " + cell_type_range(*nodata_type) + " (" +
             cell_type_name(*nodata_type) + ")";
    }
  } else {
    value = parse_decimal(text);
    if (!value) return std::string(name) + " " + quoted(text) + " is not a number";
  }
  const bool is_count = keyword == ncols || keyword == nrows;
  if (is_count && (*value < 1 || *value != std::floor(*value) || *value > 9e15)) {
    return std::string(name) + " " + quoted(text) + " is not a whole number of at least 1";
  }
  if ((keyword == cellsize || keyword == dx || keyword == dy) && *value <= 0) {
    return std::string(name) + " " + quoted(text) + " is not greater than 0";
  }
  entry = value;
  return {};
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
  const double xdim = v[cellsize] ? *v[cellsize] : *v[dx];
  const double ydim = v[cellsize] ? *v[cellsize] : *v[dy];
  header.georeference = grid_georeference(header, xdim, ydim);
  if (!std::isfinite(header.georeference.ulxmap) || !std::isfinite(header.georeference.ulymap)) {
    return "the grid header places the upper-left cell beyond any finite coordinate";
  }
  header.nodata = v[nodata_value];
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
  std::size_t at = 0;
  std::int64_t line = 0;
  for (;;) {
    std::size_t first = at;
    while (first < text.size() && is_blank(text[first])) ++first;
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
