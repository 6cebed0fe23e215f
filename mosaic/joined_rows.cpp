#include "mosaic/joined_rows.h"

#include <algorithm>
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
  std::vector<unsigned char> gap_row;  // a row of no-data cells, as the raster holds them
  std::vector<unsigned char> row_bytes;
  std::vector<std::int32_t> owners;  // the tile that gave each cell's value; -1 for none
  // Each tile's rows are read from where they are kept a band of rows at a time, not a row per
  // read;
  // a band is let go once its tile's last row is placed.
  std::vector<std::vector<unsigned char>> bands;
  std::vector<std::int64_t> band_start;  // the tile row of each band's first row
  std::int64_t band_bytes = 0;           // what a band may hold, at least one row
};

// The most tiles that cover one row of the raster: their bands are held at once.
std::int64_t most_tiles_in_a_row(const std::vector<TileRaster>& tiles, const TileLayout& layout,
                                 std::int64_t rows) {
  std::vector<std::int64_t> starts(static_cast<std::size_t>(rows) + 1, 0);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    starts[static_cast<std::size_t>(layout.places[i].row)] += 1;
    starts[static_cast<std::size_t>(layout.places[i].row + tiles[i].description.rows)] -= 1;
  }
  std::int64_t covering = 0;
  std::int64_t most = 1;
  for (const std::int64_t change : starts) {
    covering += change;
    most = covering > most ? covering : most;
  }
  return most;
}

// The cells of tile `index`'s row `tile_row`, reading its next band from where it is kept if the
// band held does not hold the row.
ConversionError tile_row_cells(const TileCells& kept, const TileRaster& tile, std::size_t index,
                               std::int64_t tile_row, RowState& state,
                               const unsigned char*& cells) {
  const std::int64_t row_size = tile.description.columns * cell_bytes(tile.description.cell_type);
  std::vector<unsigned char>& band = state.bands[index];
  const std::int64_t held_rows = static_cast<std::int64_t>(band.size()) / row_size;
  std::int64_t& start = state.band_start[index];
  if (band.empty() || tile_row < start || tile_row >= start + held_rows) {
    const std::int64_t band_rows =
        state.band_bytes / row_size > 1 ? state.band_bytes / row_size : 1;
    const std::int64_t rows = std::min(band_rows, tile.description.rows - tile_row);
    band.resize(static_cast<std::size_t>(rows * row_size));
    start = tile_row;
    if (file_io::read_at(kept.file, kept.offset + tile_row * row_size, band.data(), band.size()) !=
        static_cast<std::int64_t>(band.size())) {
      return file_fault(ErrorCode::cannot_read_input, tile.name, file_io::last_error_text());
    }
  }
  cells = band.data() + (tile_row - start) * row_size;
  return {};
}

// Whether the tile shares cells with another: only such a tile's cells are checked one by one
// against what the row holds.
std::vector<bool> overlapping_tiles(const std::vector<TileRaster>& tiles,
                                    const TileLayout& layout) {
  std::vector<bool> overlapping(tiles.size(), false);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    for (std::size_t j = i + 1; j < tiles.size(); ++j) {
      const TilePlace& a = layout.places[i];
      const TilePlace& b = layout.places[j];
      const RasterDescription& da = tiles[i].description;
      const RasterDescription& db = tiles[j].description;
      if (a.row < b.row + db.rows && b.row < a.row + da.rows && a.column < b.column + db.columns &&
          b.column < a.column + da.columns) {
        overlapping[i] = overlapping[j] = true;
      }
    }
  }
  return overlapping;
}

bool same_nodata(std::optional<double> a, std::optional<double> b) {
  if (!a || !b) return !a && !b;
  return (std::isnan(*a) && std::isnan(*b)) || *a == *b;
}

// Lays tile `index`'s cells of its row `tile_row` into the row. A tile that overlaps no other
// and whose cells are the raster's (type and no-data value) is copied as it is.
ConversionError merge_tile_row(const TileCells& kept, const std::vector<TileRaster>& tiles,
                               std::size_t index, std::int64_t tile_row, std::int64_t row,
                               const TileLayout& layout, const RasterDescription& raster,
                               TileOverlap overlap, bool overlapping, RowState& state) {
  const RasterDescription& tile = tiles[index].description;
  const int bytes = cell_bytes(tile.cell_type);
  const std::size_t size = static_cast<std::size_t>(tile.columns) * static_cast<std::size_t>(bytes);
  const std::int64_t left = layout.places[index].column;
  const int raster_bytes = cell_bytes(raster.cell_type);
  unsigned char* const row_start = state.row_bytes.data() + left * raster_bytes;
  const bool as_it_is = !overlapping && tile.cell_type == raster.cell_type &&
                        tile.byte_order == raster.byte_order &&
                        same_nodata(tile.nodata, raster.nodata);
  const unsigned char* cells = nullptr;
  TAVRIX_RETURN_IF_FAILED(tile_row_cells(kept, tiles[index], index, tile_row, state, cells));
  if (as_it_is) {
    std::memcpy(row_start, cells, size);
    return {};
  }
  const auto owner = static_cast<std::int32_t>(index);
  unsigned char encoded[max_cell_bytes];
  for (std::int64_t column = 0; column < tile.columns; ++column) {
    const double value = decode_cell(cells + column * bytes, tile.cell_type, tile.byte_order);
    if (is_nodata(value, tile.nodata)) continue;
    if (is_nodata(value, raster.nodata)) {
      return tile_fault(tiles[index].name,
                        "the value " + value_text(value) + " at " +
                            cell_place(raster, row, left + column) +
                            " is the joined raster's no-data value, and data in this tile; give "
                            "another with --nodata");
    }
    const auto cell = static_cast<std::size_t>(left + column);
    unsigned char* const target = row_start + column * raster_bytes;
    encode_cell(value, raster.cell_type, raster.byte_order, encoded);
    const std::int32_t before = state.owners[cell];
    if (before >= 0 && overlap != TileOverlap::last) {
      if (overlap == TileOverlap::first || std::memcmp(target, encoded, raster_bytes) == 0)
        continue;
      const double held = decode_cell(target, raster.cell_type, raster.byte_order);
      if (agree(held, decode_cell(encoded, raster.cell_type, raster.byte_order))) continue;
      return tile_fault(tiles[index].name,
                        "the cell at " + cell_place(raster, row, left + column) + " is " +
                            value_text(value) + " here and " + value_text(held) + " in " +
                            tiles[static_cast<std::size_t>(before)].name +
                            "; --overlap first or last chooses between overlapping tiles");
    }
    std::memcpy(target, encoded, raster_bytes);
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

ConversionError write_joined_rows(const std::vector<TileRaster>& tiles,
                                  const std::vector<TileCells>& cells, const TileLayout& layout,
                                  const RasterDescription& raster, TileOverlap overlap,
                                  TemporaryOutput& output) {
  const auto columns = static_cast<std::size_t>(raster.columns);
  const auto bytes = static_cast<std::size_t>(cell_bytes(raster.cell_type));
  const std::vector<bool> overlapping = overlapping_tiles(tiles, layout);
  RowState state;
  state.bands.resize(tiles.size());
  state.band_start.assign(tiles.size(), 0);
  constexpr std::int64_t bands_budget = 4 << 20;
  state.band_bytes = bands_budget / most_tiles_in_a_row(tiles, layout, raster.rows);
  state.gap_row.resize(columns * bytes);
  for (std::size_t column = 0; column < columns; ++column) {
    encode_cell(raster.nodata ? *raster.nodata : 0, raster.cell_type, raster.byte_order,
                state.gap_row.data() + column * bytes);
  }
  // Rows go to the file a megabyte at a time, not a system call each.
  constexpr std::size_t write_size = 1 << 20;
  std::vector<unsigned char> written;
  written.reserve(write_size + state.gap_row.size());
  for (std::int64_t row = 0; row < raster.rows; ++row) {
    state.row_bytes = state.gap_row;
    state.owners.assign(columns, -1);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      const std::int64_t tile_row = row - layout.places[i].row;
      if (tile_row < 0 || tile_row >= tiles[i].description.rows) continue;
      TAVRIX_RETURN_IF_FAILED(merge_tile_row(cells[i], tiles, i, tile_row, row, layout, raster,
                                             overlap, overlapping[i], state));
      if (tile_row + 1 == tiles[i].description.rows)
        std::vector<unsigned char>().swap(state.bands[i]);
    }
    written.insert(written.end(), state.row_bytes.begin(), state.row_bytes.end());
    if (written.size() >= write_size || row + 1 == raster.rows) {
      if (!file_io::write_all(output.handle, written.data(), written.size())) {
        return file_fault(ErrorCode::cannot_write_output, output.final_path,
                          file_io::last_error_text());
      }
      written.clear();
    }
  }
  return {};
}

}  // namespace tavrix
