#include "mosaic/joined_rows.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace tavrix {
namespace {

bool is_nodata(double value, std::optional<double> nodata) {
  if (!nodata) return false;
  return std::isnan(*nodata) ? std::isnan(value) : value == *nodata;
}

// Two data values of one cell agree where they are the same number (NaN agreeing with NaN).
bool agree(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

std::string coordinate(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

std::string value_text(double value) {
  if (std::isnan(value)) return "nan";
  char text[40];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// "row 12, column 40 (x 100.5 y 200.5)": 1-based, in the joined raster, and the cell's centre.
std::string cell_place(const RasterDescription& raster, std::int64_t row, std::int64_t column) {
  const Georeference& place = raster.georeference;
  return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + " (x " +
         coordinate(place.ulxmap + static_cast<double>(column) * place.xdim) + " y " +
         coordinate(place.ulymap - static_cast<double>(row) * place.ydim) + ")";
}

struct RowState {
  std::vector<double> values;
  std::vector<std::int32_t> owners;  // the tile that gave each cell's value; -1 for none
  std::vector<unsigned char> tile_bytes;
  std::vector<unsigned char> row_bytes;
};

// Lays tile `index`'s cells of its row `tile_row` into the row.
ConversionError merge_tile_row(file_io::Handle store, const std::vector<TileRaster>& tiles,
                               std::size_t index, std::int64_t offset, std::int64_t tile_row,
                               std::int64_t row, const TileLayout& layout,
                               const RasterDescription& raster, TileOverlap overlap,
                               RowState& state) {
  const RasterDescription& tile = tiles[index].description;
  const int bytes = cell_bytes(tile.cell_type);
  const std::size_t size = static_cast<std::size_t>(tile.columns) * static_cast<std::size_t>(bytes);
  state.tile_bytes.resize(size);
  const std::int64_t at = offset + tile_row * static_cast<std::int64_t>(size);
  if (file_io::read_at(store, at, state.tile_bytes.data(), size) !=
      static_cast<std::int64_t>(size)) {
    return file_fault(ErrorCode::cannot_read_input, tiles[index].name, file_io::last_error_text());
  }
  const std::int64_t left = layout.places[index].column;
  const auto owner = static_cast<std::int32_t>(index);
  for (std::int64_t column = 0; column < tile.columns; ++column) {
    const double value =
        decode_cell(state.tile_bytes.data() + column * bytes, tile.cell_type, tile.byte_order);
    if (is_nodata(value, tile.nodata)) continue;
    const auto cell = static_cast<std::size_t>(left + column);
    if (is_nodata(value, raster.nodata)) {
      return tile_fault(tiles[index].name,
                        "the value " + value_text(value) + " at " +
                            cell_place(raster, row, left + column) +
                            " is the joined raster's no-data value, and data in this tile; give "
                            "another with --nodata");
    }
    const std::int32_t before = state.owners[cell];
    if (before >= 0 && overlap != TileOverlap::last) {
      if (overlap == TileOverlap::first || agree(state.values[cell], value)) continue;
      return tile_fault(tiles[index].name,
                        "the cell at " + cell_place(raster, row, left + column) + " is " +
                            value_text(value) + " here and " + value_text(state.values[cell]) +
                            " in " + tiles[static_cast<std::size_t>(before)].name +
                            "; --overlap first or last chooses between overlapping tiles");
    }
    state.values[cell] = value;
    state.owners[cell] = owner;
  }
  return {};
}

}  // namespace

double decode_cell(const unsigned char* cell, CellType type, ByteOrder order) {
  const CellTypeTraits& traits = traits_of(type);
  std::uint32_t bits = 0;
  for (int i = 0; i < traits.bytes; ++i) {
    const int from = order == ByteOrder::msb ? i : traits.bytes - 1 - i;
    bits = (bits << 8) | cell[from];
  }
  if (traits.is_float) return std::bit_cast<float>(bits);
  if (!traits.is_signed) return static_cast<double>(bits);
  const int unused = 32 - 8 * traits.bytes;
  return static_cast<double>(static_cast<std::int32_t>(bits << unused) >> unused);
}

ConversionError write_joined_rows(file_io::Handle store, const std::vector<TileRaster>& tiles,
                                  const std::vector<std::int64_t>& tile_offsets,
                                  const TileLayout& layout, const RasterDescription& raster,
                                  TileOverlap overlap, TemporaryOutput& output) {
  const auto columns = static_cast<std::size_t>(raster.columns);
  const int bytes = cell_bytes(raster.cell_type);
  const double gap = raster.nodata ? *raster.nodata : 0;
  RowState state;
  state.row_bytes.resize(columns * static_cast<std::size_t>(bytes));
  for (std::int64_t row = 0; row < raster.rows; ++row) {
    state.values.assign(columns, gap);
    state.owners.assign(columns, -1);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const std::int64_t tile_row = row - layout.places[i].row;
      if (tile_row < 0 || tile_row >= tiles[i].description.rows) continue;
      TAVRIX_RETURN_IF_FAILED(merge_tile_row(store, tiles, i, tile_offsets[i], tile_row, row,
                                             layout, raster, overlap, state));
    }
    for (std::size_t column = 0; column < columns; ++column) {
      encode_cell(state.values[column], raster.cell_type, raster.byte_order,
                  state.row_bytes.data() + column * static_cast<std::size_t>(bytes));
    }
    if (!file_io::write_all(output.handle, state.row_bytes.data(), state.row_bytes.size())) {
      return file_fault(ErrorCode::cannot_write_output, output.final_path,
                        file_io::last_error_text());
    }
  }
  return {};
}

}  // namespace tavrix
