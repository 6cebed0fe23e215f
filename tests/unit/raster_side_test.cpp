// A plain grid's raster may have no more columns or rows than GDAL reads: the run stops at the
// first piece that shows more, rather than write a raster that GDAL cannot open.
#include <gtest/gtest.h>

#include "pipeline/read_loop.h"

namespace tavrix {
namespace {

TEST(RasterSide, MoreColumnsOrRowsThanGdalReadsAreRefused) {
  constexpr std::int64_t most = 2147483647;
  struct Row {
    std::int64_t columns;         // 0 while the first row goes on
    std::int64_t rows;            // rows ended
    std::int64_t values_in_line;  // of the line going on
    std::int64_t grid_cells;      // an ASCII grid's nrows x ncols, or 0
    std::string message;          // empty where the grid may go on
  };
  const std::string gdal = ", the most a raster GDAL reads may have\r\n";
  const Row rows[] = {
      {1, most, 0, 0, ""},
      {0, 0, most, 0, ""},
      {most, 1, most, 0, ""},
      {1, most + 1, 0, 0, "ERROR - in.csv: more than 2147483647 rows" + gdal},
      {0, 0, most + 1, 0, "ERROR - in.csv: line 7: more than 2147483647 values on one row" + gdal},
      {most + 1, 1, 0, 0, "ERROR - in.csv: more than 2147483647 values on one row" + gdal},
      {2, 3, most + 1, 0, "ERROR - in.csv: line 7: more than 2147483647 values on one row" + gdal},
      // An ASCII grid's values may wrap however its writer likes; its header bounds its size.
      {0, 0, most + 1, 2 * most, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    CellFormat format;
    format.grid_cells = row.grid_cells;
    ScanState scan = scan_state_for(format, ScanKernel::portable);
    scan.columns = row.columns;
    scan.rows = row.rows;
    scan.values_in_line = row.values_in_line;
    scan.line = 7;
    const ConversionError error = raster_side_fault(scan, "in.csv");
    EXPECT_EQ(error.code == ErrorCode::success ? "" : error_message(error), row.message);
  }
}

}  // namespace
}  // namespace tavrix
