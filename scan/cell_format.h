// The cells a raster is made of: their width, and how a value and the no-data value are
// written as one. The scanner is written against this; it knows nothing of options or files.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/cell_types.h"

namespace tavrix {

// What separates two fields of a line. Spaces pad around fields in every reading.
enum class Separators : std::uint8_t {
  // A comma or a tab; a comma and the tabs beside it (spaces between) are one boundary. With
  // decimal commas, a tab alone.
  comma_or_tab,
  // Runs of spaces and tabs, which collapse: a blank-separated grid.
  blanks,
  // Runs of spaces and tabs, or one comma: an ASCII grid's reading.
  blanks_or_comma,
  // separator_byte alone; tabs pad as spaces do (unless it is the tab).
  one_byte,
};

// A field that stands for a missing cell (`NA`, `-`, `n/a`), matched byte for byte.
constexpr std::size_t max_nodata_words = 8;
constexpr std::size_t max_nodata_word_length = 16;
struct NodataWord {
  std::array<char, max_nodata_word_length> text{};
  std::uint8_t length = 0;
  std::string_view view() const { return {text.data(), length}; }
};

struct CellFormat {
  CellType type = CellType::int16;
  ByteOrder byte_order = ByteOrder::msb;
  // An empty field between commas, or before a line's first comma or after its last, is a
  // no-data cell; otherwise it is refused.
  bool empty_as_nodata = false;
  // The no-data value as a cell, in its first cell_bytes(type) bytes.
  std::array<unsigned char, max_cell_bytes> nodata_cell{};
  // A comma is a value's decimal mark (float32) and never a separator; a point is then no
  // part of a value.
  bool decimal_comma = false;
  Separators separators = Separators::comma_or_tab;
  // The first lines of a plain grid (a header row of column names, say) are not rows.
  std::int64_t skip_rows = 0;
  unsigned char separator_byte = ',';  // with Separators::one_byte
  // A field `null` (in any letter case) is a no-data cell.
  bool null_is_nodata = false;
  // The first fields of each row of a plain grid (row labels) are not cells: any bytes up to
  // the separator that ends them (a blank where blanks separate), quotes around separators.
  std::int64_t skip_columns = 0;
  // With Separators::comma_or_tab: a row label also ends at a blank (a grid whose first value
  // line separates its fields by blanks alone, as R's write.table writes `"1" 1.5 2`). A comma
  // or tab after the blanks is then the label's own separator.
  bool labels_end_at_blanks = false;
  // Fields that are each exactly one of these bytes are no-data cells. None begins as a
  // number does (a digit or a point, after a sign or not), and none holds a blank, a comma,
  // a semicolon, a double quote or the format's separator.
  std::array<NodataWord, max_nodata_words> nodata_words{};
  std::uint8_t nodata_word_count = 0;
  // A grid under an ASCII grid header: its `grid_cells` values fill rows of `grid_columns` in
  // order, whatever the line breaks, and once all are read, lines that begin with a letter are
  // skipped. With 0, each line that holds a value is a row, as in a plain grid.
  std::int64_t grid_columns = 0;
  std::int64_t grid_cells = 0;
};

// Whether blanks only pad fields, and a field that begins after a value and blanks with no
// separator between is a fault (`1 234;5`, a blank as a thousands mark): where one byte alone
// separates the fields of a plain grid. Under an ASCII grid header its writer's blanks separate.
inline bool blanks_only_pad(const CellFormat& format) {
  return format.separators == Separators::one_byte && format.grid_columns == 0;
}

// The format of cells of `type` whose no-data value is `nodata` (a value of that type).
inline CellFormat cell_format_for(CellType type, double nodata, bool empty_as_nodata,
                                  ByteOrder byte_order = ByteOrder::msb) {
  CellFormat format;
  format.type = type;
  format.byte_order = byte_order;
  format.empty_as_nodata = empty_as_nodata;
  encode_cell(nodata, type, byte_order, format.nodata_cell.data());
  return format;
}

}  // namespace tavrix
