// A plain grid's raster may have no more rows than GDAL reads, nor a row of more bytes: the run
// stops at the first piece that shows more, rather than write a raster that GDAL cannot open.
#include <gtest/gtest.h>

#include "pipeline/read_loop.h"

namespace tavrix {
namespace {

TEST(RasterSide, MoreRowsOrLongerRowsThanGdalReadsAreRefused) {
  constexpr std::int64_t most = 2147483647;
  struct Row {
    CellType type;
    std::int64_t columns;         // 0 while the first row goes on
    std::int64_t rows;            // rows ended
    std::int64_t values_in_line;  // of the line going on
    std::int64_t grid_columns;    // an ASCII grid's ncols, or 0
    std::string message;          // empty where the grid may go on
  };
  const std::string row_bytes = " a raster row that GDAL reads may hold (2147483647 bytes)\r\n";
  const std::string int16_row =
      "more than 1073741823 values on one row, the most int16 cells" + row_bytes;
  const Row rows[] = {
      {CellType::int16, 1, most, 0, 0, ""},
      {CellType::int16, 0, 0, most / 2, 0, ""},
      {CellType::uint8, 0, 0, most, 0, ""},
      {CellType::int16, 1, most + 1, 0, 0,
       "ERROR - in.csv: more than 2147483647 rows, the most a raster GDAL reads may have\r\n"},
      {CellType::int16, 0, 0, most / 2 + 1, 0, "ERROR - in.csv: line 7: " + int16_row},
      {CellType::int16, 2, 3, most / 2 + 1, 0, "ERROR - in.csv: line 7: " + int16_row},
      {CellType::uint8, 0, 0, most + 1, 0,
       "ERROR - in.csv: line 7: more than 2147483647 values on one row, the most uint8 cells" +
           row_bytes},
      // A first row that ended in the piece, perhaps on a line before the current one.
      {CellType::float32, most / 4 + 1, 1, 0, 0,
       "ERROR - in.csv: more than 536870911 values on one row, the most float32 cells" + row_bytes},
      // An ASCII grid's values may wrap however its writer likes; its header gives its rows.
      {CellType::int16, 0, 0, most + 1, most / 2, ""},
      {CellType::int32, 0, 0, 1, most / 4 + 1,
       "ERROR - in.asc: the grid header's ncols 536870912 is more than 536870911, the most int32 "
       "cells" +
           row_bytes},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    CellFormat format;
    format.type = row.type;
    format.grid_columns = row.grid_columns;
    format.grid_cells = 2 * row.grid_columns;
    ScanState scan = scan_state_for(format, ScanKernel::portable);
    scan.columns = row.columns;
    scan.rows = row.rows;
    scan.values_in_line = row.values_in_line;
    scan.position.line = 7;
    const ConversionError error =
        raster_side_fault(scan, row.grid_columns > 0 ? "in.asc" : "in.csv");
    EXPECT_EQ(error.code == ErrorCode::success ? "" : error_message(error), row.message);
  }
}

}  // namespace
}  // namespace tavrix
