// ASCII grids in the forms their writers give them: rows wrapped over several lines, NaN and
// null no-data, keyword lines after the grid, integer no-data written with a fraction, decimal
// commas; and the faults that stay faults, each with a message that says what to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

class AsciiGridForms : public EndToEnd {};

const std::string header_2x2 = "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n";

// Each int is cast to char, so values above 127, such as 0xFF or 0xD8, go in as that one byte.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) text += static_cast<char>(value);
  return text;
}

TEST_F(AsciiGridForms, ReadsWhatWritersWrite) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string raster;
    std::string header_part;  // a run of lines the .hdr must hold
  };
  // The rasters are high byte first and int16 unless `--type` says otherwise. For example, -7 is
  // 0xFF 0xF9, and the default no-data -9999 of the null cells is 0xD8 0xF1. In float32, 1 is
  // 0x3F800000, NaN is 0x7FC00000 and 2.5 is 0x40200000. In the decimal-comma header, ULXMAP
  // 100000.125 is xllcorner 100000 plus half of cellsize 0.25. ULYMAP 0.625 is yllcorner 0.5, plus
  // nrows × 0.25, less that half cell.
  const Row rows[] = {
      {"wrapped rows",
       header_2x2 + "1\n2 3\n4\n",
       {},
       bytes({0, 1, 0, 2, 0, 3, 0, 4}),
       "NODATA -9999\r\nNCOLS 2\r\nNROWS 2\r\n"},
      {"keyword lines after the grid",
       header_2x2 + "1 2\n3 4\nPROJECTION GEOGRAPHIC\r\n\nNOTES x 5\n",
       {},
       bytes({0, 1, 0, 2, 0, 3, 0, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"NODATA as the keyword, with a zero fraction",
       header_2x2 + "NODATA -7.000\n1 -7\n3 4\n",
       {},
       bytes({0, 1, 0xFF, 0xF9, 0, 3, 0, 4}),
       "NODATA -7\r\n"},
      {"nan no-data of a float32 grid",
       header_2x2 + "NODATA_value nan\n1 NaN\n-nan 2.5\n",
       {"--type", "float32"},
       bytes({0x3F, 0x80, 0, 0, 0x7F, 0xC0, 0, 0, 0x7F, 0xC0, 0, 0, 0x40, 0x20, 0, 0}),
       "BYTEORDER      M \r\nNODATA nan\r\nNCOLS 2\r\n"},
      {"nan no-data of an integer grid: every cell is data",
       header_2x2 + "NODATA_value nan\n1 2\n3 4\n",
       {},
       bytes({0, 1, 0, 2, 0, 3, 0, 4}),
       "BYTEORDER      M \r\nNCOLS 2\r\n"},
      {"null cells of an integer grid",
       header_2x2 + "NODATA_value null\n1 null\nNULL 4\n",
       {},
       bytes({0, 1, 0xD8, 0xF1, 0xD8, 0xF1, 0, 4}),
       "NODATA -9999\r\n"},
      {"null cells with --nodata",
       header_2x2 + "NODATA_value null\n1 null\n3 4\n",
       {"--nodata", "-1"},
       bytes({0, 1, 0xFF, 0xFF, 0, 3, 0, 4}),
       "NODATA -1\r\n"},
      {"decimal commas in the header",
       "ncols 2\nnrows 1\nxllcorner 0,100000E+06\nyllcorner 0,5\ncellsize 0,25\n12,5 -0,5\n",
       {"--type", "float32"},
       bytes({0x41, 0x48, 0, 0, 0xBF, 0, 0, 0}),
       "ULXMAP 100000.125\r\nULYMAP 0.625\r\nXDIM 0.25\r\nYDIM 0.25\r\n"},
      {"--decimal-comma on a plain grid",
       "1,5 2,25\n-3 4,\n",
       {"--decimal-comma", "--type", "float32"},
       bytes({0x3F, 0xC0, 0, 0, 0x40, 0x10, 0, 0, 0xC0, 0x40, 0, 0, 0x40, 0x80, 0, 0}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--nodata nan on a plain grid",
       "nan 1\n",
       {"--nodata", "nan", "--type", "float32"},
       bytes({0x7F, 0xC0, 0, 0, 0x3F, 0x80, 0, 0}),
       "NODATA nan\r\n"},
      {"--separator under a header: its writer's blanks still separate",
       header_2x2 + "1 2,\n3, 4\n",
       {"--separator", "comma"},
       bytes({0, 1, 0, 2, 0, 3, 0, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"a row that starts with nan ends the header",
       header_2x2 + "nan 1\n2 3\n",
       {"--type", "float32"},
       bytes({0x7F, 0xC0, 0, 0, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0}),
       "NCOLS 2\r\nNROWS 2\r\n"},
  };
  // Each row writes dem.asc afresh and converts it quietly to "out". SCOPED_TRACE puts the row's
  // name on any failure inside the loop.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("dem.asc", row.text);
    expect_converted(row.options, {"-q", "dem.asc", "out"}, row.raster, row.header_part);
  }
}

TEST_F(AsciiGridForms, FaultsSayWhatIsWrong) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string err;
  };
  const Row rows[] = {
      {"a value after the grid and its keyword lines",
       header_2x2 + "1 2\n3 4\nNOTES\n5\n",
       {},
       "line 9: more than 4 values, the nrows x ncols of the grid header (from this line on)"},
      {"a row of null cells after the grid",
       header_2x2 + "NODATA_value null\n1 2\n3 4\nnull 5\n",
       {},
       "line 9: more than 4 values, the nrows x ncols of the grid header (from this line on)"},
      {"too few values",
       header_2x2 + "1 2\n3\n",
       {},
       "3 values, expected 4 as nrows x ncols of the grid header says"},
      {"nan in an integer grid",
       header_2x2 + "1 2\n3 nan\n",
       {"--type", "int16"},
       "line 7, column 3: nan: the value is not an integer (--type float32 reads NaN)"},
      {"inf stays refused",
       header_2x2 + "1 2\n3 inf\n",
       {"--type", "float32"},
       "line 7, column 3: unexpected character 'i'"},
      {"a count with an exponent, as R's cat() writes 1000000",
       "ncols 1\nnrows 1e+01\nxllcorner 0\nyllcorner 0\ncellsize "
       "1\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
       {},
       "line 2: nrows '1e+01' has an exponent, which GDAL does not read (it reads 1): write the "
       "count in digits"},
      {"null cells of an unsigned grid without --nodata",
       header_2x2 + "NODATA_value null\n1 null\n3 4\n",
       {"--type", "uint8"},
       "its null fields are no-data cells, and uint8 cells have no default no-data value; give "
       "one with --nodata"},
      {"null cells with --nodata none",
       header_2x2 + "NODATA_value null\n1 null\n3 4\n",
       {"--nodata", "none"},
       "its null fields are no-data cells, and --nodata none gives no no-data value for them"},
      // GDAL opens no raster whose row holds more than 2147483647 bytes: refused before the
      // values, whatever the type --type auto settles on.
      {"a row of more bytes than GDAL reads",
       "ncols 600000000\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3.5\n",
       {"--type", "auto"},
       "the grid header's ncols 600000000 is more than 536870911, the most float32 cells a "
       "raster row that GDAL reads may hold (2147483647 bytes)"},
      {"a keyword nobody knows",
       "ncols 2\nnrows 2\nzunit 1\n",
       {},
       "line 3: unknown grid header keyword 'zunit'"},
      {"NODATA and nodata_value both",
       header_2x2 + "NODATA -1\nnodata_value -1\n",
       {},
       "line 7: nodata_value is given twice"},
      {"corner and centre both",
       "ncols 2\nnrows 2\nxllcorner 0\nxllcenter 0\nyllcorner 0\n"
       "cellsize 1\n1 2\n3 4\n",
       {},
       "line 7: the grid header gives both xllcorner and xllcenter"},
      {"an integer no-data value with a fraction",
       header_2x2 + "nodata_value -9999.5\n1 2\n",
       {"--type", "int16"},
       "line 6: nodata_value '-9999.5' is not an integer (int16 cells); --nodata gives the "
       "raster's own no-data value instead"},
      {"a 0x1A byte within the header",
       "ncols 2\nnrows 2\ncellsize 1\x1A"
       "0\n",
       {},
       "line 3: a 0x1A byte ends the input within the grid header"},
      {"a first line of a misspelt keyword",
       "ncol 2\nnrows 2\n",
       {},
       "line 1: column 1: 'ncol' is neither a grid header keyword nor a value: the first line "
       "holds a header keyword (ncols, nrows, xllcorner, yllcorner, cellsize, nodata_value) or "
       "the grid's first values"},
      {"a first line of null without a header",
       "null 1\n",
       {"--type", "float32"},
       "line 1: column 1: 'null' is neither a grid header keyword nor a value: the first line "
       "holds a header keyword (ncols, nrows, xllcorner, yllcorner, cellsize, nodata_value) or "
       "the grid's first values"},
      {"a point with decimal commas",
       "1,5 2.5\n",
       {"--decimal-comma", "--type", "float32"},
       "line 1, column 6: unexpected character '.'"},
  };
  // These files are written once, before the first row, so each refused run starts with an out.bil
  // and an out.hdr already in place.
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("dem.asc", row.text);
    // A fault in the input exits with status 1, unlike the option error below, which exits with 2.
    expect_refused(row.options, {"-q", "dem.asc", "out"}, 1, "ERROR - dem.asc: " + row.err);
  }
}

// grid.csv has no grid header to make its cells float32, so they stay int16 and nan has no place
// among them. The tool refuses the option itself, with status 2. The snapshot taken before the run
// shows that no file was written or removed.
TEST_F(AsciiGridForms, NodataNanNeedsFloatCells) {
  write("grid.csv", "1 2\n");
  const Snapshot before = files();
  const ToolRun result = run_tool({"--nodata", "nan", "grid.csv", "out"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "ERROR - Option --nodata: 'nan' is not an integer in -32768..32767 (int16)\r\n");
  EXPECT_EQ(files(), before);
}

}  // namespace
