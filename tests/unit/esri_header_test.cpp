/*
 * Tests read_grid_header on the text of an ESRI ASCII grid. Its second argument tells whether the
 * text is the whole input; when it is false, the reader may answer need_more. The reading's status
 * is none when the text has no header, need_more, complete or fault. A complete reading carries
 * the counts, the georeference of the upper-left cell, the no-data value and the byte length of
 * the header. A fault carries a line number and a message. The tests cover place, number forms,
 * partial input, faults, no-data forms and the 0x1A byte.
 */
#include "input/esri_header.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using Status = GridHeaderReading::Status;

// The georeference is the centre of the upper-left cell. From corners: ulx = 500000 + 10/2 =
// 500005 and uly = 4000000 + 3·10 − 10/2 = 4000025. From centres: ulx = 500005 and uly = 4000005 +
// (3−1)·10 = 4000025. With dx 1 and dy 0.5: ulx = −10.5 + 0.5 = −10 and uly = 0 + 2·0.5 − 0.25 =
// 0.75.
TEST(GridHeader, GeoreferenceFromCornerOrCentre) {
  struct Row {
    const char* name;
    std::string text;
    Georeference expected;
    std::optional<double> nodata;
  };
  // In the first global row the cell size becomes 360/720 = 0.5, so ulx = −180 + 0.25 = −179.75
  // and uly = −90 + 2·0.5 − 0.25 = −89.25. The lone-CR row gives ulx = 1000 + 0.125 and uly = 2 +
  // 0.25 − 0.125 = 2.125.
  const Row rows[] = {
      {"corner, cellsize",
       "ncols 4\nnrows 3\nxllcorner 500000\nyllcorner 4000000\ncellsize 10\n1 2 3 4\n",
       {500005, 4000025, 10, 10},
       std::nullopt},
      {"centre, any case and order, CR LF",
       "NROWS 3\r\nXLLCENTER 500005\r\nNCols 4\r\nyllcenter 4000005\r\ncellSize 10\r\n"
       "NODATA_value -9999\r\n1 2 3 4\r\n",
       {500005, 4000025, 10, 10},
       -9999},
      {"dx and dy, blanks around",
       "ncols\t2\nnrows 2 \nxllcorner  -10.5\nyllcorner 0\ndx 1\ndy 0.5\n  nodata_value 7\n 1 2\n",
       {-10, 0.75, 1, 0.5},
       7},
      {"CR CR LF line ends, blank lines",
       "ncols 2\r\r\nnrows 1\r\r\n\r\n \t\nxllcorner 0\r\r\nyllcorner 0\r\r\ncellsize 1\r\r\n1 "
       "2\r\r\n",
       {0.5, 0.5, 1, 1},
       std::nullopt},
      // GDAL reads a global grid's cell size, rounded in its text, as 360 / ncols.
      {"a global grid from -180",
       "ncols 720\nnrows 2\nxllcorner -180\nyllcorner -90\ncellsize 0.50000000001\n1\n",
       {-179.75, -89.25, 0.5, 0.5},
       std::nullopt},
      {"a global grid of dx and dy from -180",
       "ncols 2160\nnrows 1\nxllcorner -180.0\nyllcorner 0\ndx 0.1666666667\ndy 0.1666666667\n1\n",
       {-180 + 360.0 / 2160 / 2, 360.0 / 2160 / 2, 360.0 / 2160, 360.0 / 2160},
       std::nullopt},
      // Only where each condition holds: corners, ncols a multiple of 360, square cells.
      {"centres of a global grid",
       "ncols 720\nnrows 1\nxllcenter -179.75\nyllcenter 0\ncellsize 0.50000000001\n1\n",
       {-179.75, 0, 0.50000000001, 0.50000000001},
       std::nullopt},
      {"a grid of 700 columns from -180",
       "ncols 700\nnrows 1\nxllcorner -180\nyllcorner 0\ncellsize 0.5142857143\n1\n",
       {-180 + 0.5142857143 / 2, 0.5142857143 / 2, 0.5142857143, 0.5142857143},
       std::nullopt},
      {"a global grid of cells that are not square",
       "ncols 720\nnrows 1\nxllcorner -180\nyllcorner 0\ndx 0.50000000001\ndy 0.5\n1\n",
       {-180 + 0.50000000001 / 2, 0.25, 0.50000000001, 0.5},
       std::nullopt},
      {"lone CR line ends, exponent",
       "ncols 1\rnrows 1\rxllcorner 1e3\ryllcorner +2\rcellsize 2.5E-1\r5\r",
       {1000.125, 2.125, 0.25, 0.25},
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The whole text is given, so a header cut short is judged as it stands rather than waited on.
    const GridHeaderReading reading = read_grid_header(row.text, true, CellType::int16, false);
    ASSERT_EQ(reading.status, Status::complete) << reading.line << ": " << reading.problem;
    const GridHeader& header = reading.header;
    EXPECT_EQ(header.georeference.ulxmap, row.expected.ulxmap);
    EXPECT_EQ(header.georeference.ulymap, row.expected.ulymap);
    EXPECT_EQ(header.georeference.xdim, row.expected.xdim);
    EXPECT_EQ(header.georeference.ydim, row.expected.ydim);
    EXPECT_EQ(header.nodata, row.nodata);
    // The values start right after the header's last line end.
    const std::string rest = row.text.substr(header.bytes);
    // A values row may start with a blank, as " 1 2" does, and that blank belongs to the values,
    // not the header.
    EXPECT_TRUE(rest[0] == ' ' || (rest[0] >= '0' && rest[0] <= '9')) << rest;
  }
}

// A count in any form whose digits before a fraction or exponent say the same number, as GDAL
// reads it.
TEST(GridHeader, CountsInTheFormsGdalReads) {
  // "3,0" reads with a decimal comma. "3e0" passes because its digits before the exponent already
  // say 3, unlike "1e+01" among the faults below.
  for (const std::string count : {"3", "+3", "03", "3.0", "3.", "3,0", "3e0", "3.0E+00"}) {
    SCOPED_TRACE(count);
    const GridHeaderReading reading = read_grid_header(
        "ncols " + count + "\nnrows " + count + "\nxllcorner 0\nyllcorner 0\ncellsize 1\n1\n", true,
        CellType::int16, false);
    ASSERT_EQ(reading.status, Status::complete) << reading.problem;
    EXPECT_EQ(reading.header.columns, 3);
    EXPECT_EQ(reading.header.rows, 3);
  }
}

TEST(GridHeader, NoHeaderLeavesTheInputToTheScanner) {
  // A header must begin with a keyword on the first line. A value first, an unknown first word, a
  // leading blank line, empty text or a word with no line end all give none. An unknown word after
  // a known first line is a fault instead.
  for (const std::string text : {"1,2\n", "", "\n\nncols 3\n", "-5 ncols\n", "abc\n", "x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(read_grid_header(text, true, CellType::int16, false).status, Status::none);
  }
}

TEST(GridHeader, WaitsForWholeLines) {
  const std::string text =
      "ncols 2\r\nnrows 1\r\nxllcorner 0\r\nyllcorner 0\r\ncellsize 1\r\n3 4\r\n";
  // For every prefix shorter than the text, up to and including the one that stops just before
  // '3', more header lines could still come, so the answer is need_more. Once the first value byte
  // is present, the header is complete.
  for (std::size_t size = 0; size < text.size(); ++size) {
    SCOPED_TRACE(size);
    const GridHeaderReading reading =
        read_grid_header(text.substr(0, size), false, CellType::int16, false);
    // Before the first value the header may still go on.
    EXPECT_EQ(reading.status, size <= text.find('3') ? Status::need_more : Status::complete);
  }
  EXPECT_EQ(read_grid_header("nco", false, CellType::int16, false).status, Status::need_more);
  // Even a line that ends in CR is not yet taken as finished when the input may go on.
  EXPECT_EQ(read_grid_header("ncols 2\r", false, CellType::int16, false).status, Status::need_more);
}

TEST(GridHeader, FaultsNameTheLine) {
  const std::string sound = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
  struct Row {
    std::string text;
    CellType type;
    std::int64_t line;
    std::string problem;
  };
  // Added only to the no-data faults.
  const std::string overridden = "; --nodata gives the raster's own no-data value instead";
  // The range checks: 40000 is beyond int16's 32767, and −3.4e39 is below float32's lowest. The
  // overflow rows reach infinity as doubles: 1.7e308 + 2·1e308 for y, and 1.7e308 + 1e308/2 for x.
  const Row rows[] = {
      {"ncols 2\nrows 1\n", CellType::int16, 2, "unknown grid header keyword 'rows'"},
      {"ncols 2\nncols 3\n", CellType::int16, 2, "ncols is given twice"},
      {"ncols\n", CellType::int16, 1, "ncols has no value"},
      {"ncols 2 3\n", CellType::int16, 1, "ncols takes one value"},
      {"ncols two\n", CellType::int16, 1, "ncols 'two' is not a number"},
      {"ncols 0\n", CellType::int16, 1, "ncols '0' is not a whole number of at least 1"},
      {"ncols 2.5\n", CellType::int16, 1, "ncols '2.5' is not a whole number of at least 1"},
      // GDAL reads a raster of at most 2147483647 columns and rows: a larger count wraps there.
      {"ncols 2147483648\n", CellType::int16, 1,
       "ncols '2147483648' is more than 2147483647, the most a raster GDAL reads may have"},
      {"ncols 2\nnrows 9000000000000000\n", CellType::int16, 2,
       "nrows '9000000000000000' is more than 2147483647, the most a raster GDAL reads may have"},
      // GDAL reads a count's digits before any exponent: R's cat() writes 1e+06 for 1000000.
      {"ncols 2\nnrows 1e+01\n", CellType::int16, 2,
       "nrows '1e+01' has an exponent, which GDAL does not read (it reads 1): write the count "
       "in digits"},
      {"ncols 10e-1\n", CellType::int16, 1,
       "ncols '10e-1' has an exponent, which GDAL does not read (it reads 10): write the count "
       "in digits"},
      {"ncols 2\nxllcorner 1,5.5\n", CellType::int16, 2, "xllcorner '1,5.5' is not a number"},
      {"ncols 2\nxllcorner +-3\n", CellType::int16, 2, "xllcorner '+-3' is not a number"},
      {"ncols 2\ncellsize -1\n", CellType::int16, 2, "cellsize '-1' is not greater than 0"},
      {"ncols 2\ndx 0\n", CellType::int16, 2, "dx '0' is not greater than 0"},
      {sound + "nodata_value 40000\n", CellType::int16, 6,
       "nodata_value '40000' is not an integer in -32768..32767 (int16)" + overridden},
      {sound + "nodata_value -3.4e39\n", CellType::float32, 6,
       "nodata_value '-3.4e39' is not a finite number within float32's range (float32)" +
           overridden},
      {"ncols 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n", CellType::int16, 5,
       "the grid header lacks nrows"},
      {"ncols 2\nnrows 1\nyllcorner 0\ncellsize 1\n1 2\n", CellType::int16, 5,
       "the grid header lacks xllcorner"},
      {"ncols 2\nnrows 1\nxllcorner 0\nxllcenter 0\nyllcorner 0\ncellsize 1\n", CellType::int16, 7,
       "the grid header gives both xllcorner and xllcenter"},
      // GDAL reads a place only from two corners or two centres: it puts such a grid at 0, 0.
      {"ncols 2\nnrows 1\nxllcorner 0\nyllcenter 0\ncellsize 1\n", CellType::int16, 6,
       "the grid header gives xllcorner with yllcenter, whose place GDAL does not read (it puts "
       "the grid at 0, 0): give both corners or both centres"},
      {"ncols 2\nnrows 1\nxllcenter 0\nyllcorner 0\ncellsize 1\n", CellType::int16, 6,
       "the grid header gives xllcenter with yllcorner, whose place GDAL does not read (it puts "
       "the grid at 0, 0): give both corners or both centres"},
      {"ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\n", CellType::int16, 5,
       "the grid header lacks cellsize"},
      {"ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ndx 1\n", CellType::int16, 6,
       "the grid header lacks dy"},
      {sound + "dx 1\ndy 1\n", CellType::int16, 8,
       "the grid header gives both cellsize and dx, dy"},
      {"ncols 2\nnrows 2\nxllcorner 0\nyllcorner 1.7e308\ncellsize 1e308\n", CellType::int16, 6,
       "the grid header places the upper-left cell beyond any finite coordinate"},
      {"ncols 2\nnrows 1\nxllcorner 1.7e308\nyllcorner 0\ncellsize 1e308\n", CellType::int16, 6,
       "the grid header places the upper-left cell beyond any finite coordinate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const GridHeaderReading reading = read_grid_header(row.text, true, row.type, false);
    EXPECT_EQ(reading.status, Status::fault);
    EXPECT_EQ(reading.line, row.line);
    EXPECT_EQ(reading.problem, row.problem);
  }
  // float32's lowest value, written as a double, is accepted, so the range bound is inclusive.
  const GridHeaderReading float_nodata = read_grid_header(
      sound + "NODATA_value -3.4028234663852886e+38\n", true, CellType::float32, false);
  EXPECT_EQ(float_nodata.status, Status::complete);
  EXPECT_EQ(float_nodata.header.nodata, -3.4028234663852886e+38);
}

// The no-data values and number forms writers give: GDAL's NODATA keyword, nan, null, an
// integer with a zero fraction, decimal commas.
TEST(GridHeader, NoDataAndNumberFormsOfOtherWriters) {
  const std::string sound = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
  struct Row {
    std::string text;
    CellType type;
    std::optional<double> nodata;
    bool nan = false;
    bool null = false;
    bool decimal_comma = false;
  };
  // −9999.000 is accepted as an int16 because its fraction is zero. NaN, in any case or with a
  // '+', sets nodata_is_nan and leaves nodata empty, for int32 as well as for float32. NULL sets
  // nodata_is_null. "−9999,5" reads as −9999.5 and marks the decimal comma. The last row has no
  // no-data value, but its coordinates use commas.
  const Row rows[] = {
      {sound + "NODATA -5\n", CellType::int16, -5},
      {sound + "nodata_value -9999.000\n", CellType::int16, -9999},
      {sound + "nodata_value NaN\n", CellType::float32, std::nullopt, true},
      {sound + "nodata_value nan\n", CellType::int32, std::nullopt, true},
      {sound + "nodata_value +NaN\n", CellType::float32, std::nullopt, true},
      {sound + "NODATA_VALUE NULL\n", CellType::int16, std::nullopt, false, true},
      {sound + "nodata_value -9999,5\n", CellType::float32, -9999.5, false, false, true},
      {"ncols 2\nnrows 1\nxllcorner 0,100000E+06\nyllcorner 0\ncellsize 0,5\n", CellType::int16,
       std::nullopt, false, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // A values row is added so that each header ends where the values begin.
    const GridHeaderReading reading = read_grid_header(row.text + "1 2\n", true, row.type, false);
    ASSERT_EQ(reading.status, Status::complete) << reading.line << ": " << reading.problem;
    EXPECT_EQ(reading.header.nodata, row.nodata);
    EXPECT_EQ(reading.header.nodata_is_nan, row.nan);
    EXPECT_EQ(reading.header.nodata_is_null, row.null);
    EXPECT_EQ(reading.header.decimal_comma, row.decimal_comma);
  }
  const GridHeaderReading comma =
      read_grid_header("ncols 2\nnrows 1\nxllcorner 0,100000E+06\nyllcorner 0\ncellsize 0,5\n",
                       true, CellType::int16, false);
  // "0,100000E+06" is 0.1·10^6 = 100000, kept as the lower-left x, and "0,5" gives a cell size of
  // 0.5.
  EXPECT_EQ(comma.header.xll, 100000);
  EXPECT_EQ(comma.header.georeference.xdim, 0.5);
}

TEST(GridHeader, ARowOfNanOrNullEndsTheHeader) {
  // "nan", "NULL" and "-nan" at the start of a line begin the values, so the header's length stops
  // before that row.
  for (const std::string row : {"nan 1\n", "NULL 2\n", "-nan 3\n"}) {
    SCOPED_TRACE(row);
    const std::string header = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
    const GridHeaderReading reading =
        read_grid_header(header + row, true, CellType::float32, false);
    ASSERT_EQ(reading.status, Status::complete) << reading.problem;
    EXPECT_EQ(reading.header.bytes, header.size());
  }
  // A word that only begins as one is a keyword nobody knows.
  const GridHeaderReading nano =
      read_grid_header("ncols 2\nnano 1\n", true, CellType::float32, false);
  EXPECT_EQ(nano.problem, "unknown grid header keyword 'nano'");
}

// A 0x1A byte inside the header faults in each of three places: with text after it, after a line
// end, and in the middle of a line. It does so even when the input may go on.
TEST(GridHeader, AByte0x1AEndsTheInputWithinTheHeader) {
  for (const std::string text : {"ncols 2\nnrows 2\ncellsize 1\x1A"
                                 "0\n",
                                 "ncols 2\nnrows 2\n\x1A", "ncols 2\x1A"}) {
    SCOPED_TRACE(text);
    const GridHeaderReading reading = read_grid_header(text, false, CellType::int16, false);
    EXPECT_EQ(reading.status, Status::fault);
    EXPECT_EQ(reading.problem, "a 0x1A byte ends the input within the grid header");
  }
  // A 0x1A byte as the very first byte means no header, so the text is left to the scanner.
  EXPECT_EQ(read_grid_header("\x1A ncols 2\n", true, CellType::int16, false).status, Status::none);
}

}  // namespace
}  // namespace tavrix
