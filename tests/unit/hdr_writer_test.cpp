#include <gtest/gtest.h>

#include "output/hdr_writer.h"

namespace tavrix {
namespace {

std::string header_text(std::int64_t columns, std::int64_t rows) {
  RasterDescription raster;
  raster.columns = columns;
  raster.rows = rows;
  return tavrix::header_text(raster);
}

TEST(Header, EightLinesEndedByCrLf) {
  const std::string expected =
      "BYTEORDER      M \r\n"
      "NODATA -9999\r\n"
      "NCOLS 3\r\n"
      "NROWS 2\r\n"
      "ULXMAP 138.538944444444\r\n"
      "ULYMAP 35.515555555556\r\n"
      "XDIM 0.000555237368\r\n"
      "YDIM 0.000452927215\r\n";
  EXPECT_EQ(header_text(3, 2), expected);
  EXPECT_EQ(header_text(3, 2).size(), 142u);
}

TEST(Header, OnlyTheSizeLinesVary) {
  struct Row {
    std::int64_t columns, rows;
    const char* size_lines;
  };
  const Row rows[] = {
      {1, 1, "NCOLS 1\r\nNROWS 1\r\n"},
      {5000, 70000, "NCOLS 5000\r\nNROWS 70000\r\n"},
      {3000000000, 4000000000, "NCOLS 3000000000\r\nNROWS 4000000000\r\n"},
  };
  const std::string reference = header_text(3, 2);
  for (const Row& row : rows) {
    std::string expected = reference;
    expected.replace(expected.find("NCOLS"), std::string("NCOLS 3\r\nNROWS 2\r\n").size(),
                     row.size_lines);
    EXPECT_EQ(header_text(row.columns, row.rows), expected);
  }
}

TEST(Header, GeoreferenceInFixedNotationWithTheFewestDigits) {
  struct Row {
    Georeference place;
    const char* lines;
  };
  const Row rows[] = {
      {{500000.5, 4000000, 10, 2.5},
       "ULXMAP 500000.5\r\nULYMAP 4000000\r\nXDIM 10\r\nYDIM 2.5\r\n"},
      {{-179.99999999999997, 1e-7, 0.1, 1e21},
       "ULXMAP -179.99999999999997\r\nULYMAP 0.0000001\r\nXDIM 0.1\r\n"
       "YDIM 1000000000000000000000\r\n"},
  };
  for (const Row& row : rows) {
    RasterDescription raster;
    raster.columns = 1;
    raster.rows = 1;
    raster.georeference = row.place;
    const std::string text = tavrix::header_text(raster);
    EXPECT_EQ(text.substr(text.find("ULXMAP")), row.lines);
  }
}

// After the eight lines: NBITS and PIXELTYPE for 32-bit cells; with the full header, every
// layout keyword a reader would otherwise assume.
TEST(Header, CellTypesAndTheFullHeader) {
  struct Row {
    CellType type;
    bool full;
    double nodata;
    const char* nodata_line;
    const char* after_eight_lines;
  };
  const Row rows[] = {
      {CellType::int16, false, -9999, "NODATA -9999", ""},
      {CellType::int16, false, -1, "NODATA -1", ""},
      {CellType::int16, false, 0, "NODATA 0", "NBITS 16\r\nPIXELTYPE SIGNEDINT\r\n"},
      {CellType::int32, false, -2147483648.0, "NODATA -2147483648",
       "NBITS 32\r\nPIXELTYPE SIGNEDINT\r\n"},
      {CellType::float32, false, static_cast<double>(0.1f), "NODATA 0.1",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      // The shortest text of the largest float32, 3.4028235e+38, is past it as a double, and
      // readers that take NODATA as a double (GDAL) then match no cell: the double's own text.
      {CellType::float32, false, -3.4028234663852886e+38, "NODATA -3.4028234663852886e+38",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      {CellType::float32, false, 3.4028234663852886e+38, "NODATA 3.4028234663852886e+38",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      {CellType::float32, false, -3.4028232635611926e+38, "NODATA -3.4028233e+38",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      // 7.038531e-26 is the shortest text of this float32, but read as a double and then
      // rounded to a float32 it gives the next one up.
      {CellType::float32, false, 7.038530691851209e-26, "NODATA 7.038530691851209e-26",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      {CellType::float32, false, -7.038530691851209e-26, "NODATA -7.038530691851209e-26",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      {CellType::float32, false, 1.401298464324817e-45, "NODATA 1e-45",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
      // float64: the shortest text that reads back as the double; NBITS 64 whatever its sign.
      {CellType::float64, false, 0.1, "NODATA 0.1", "NBITS 64\r\nPIXELTYPE FLOAT\r\n"},
      {CellType::float64, false, -1.7976931348623157e+308, "NODATA -1.7976931348623157e+308",
       "NBITS 64\r\nPIXELTYPE FLOAT\r\n"},
      {CellType::float64, true, -9999, "NODATA -9999",
       "NBITS 64\r\nPIXELTYPE FLOAT\r\nNBANDS 1\r\nLAYOUT BIL\r\nBANDROWBYTES 24\r\n"
       "TOTALROWBYTES 24\r\nBANDGAPBYTES 0\r\n"},
      {CellType::uint8, false, 255, "NODATA 255", "NBITS 8\r\nPIXELTYPE UNSIGNEDINT\r\n"},
      {CellType::uint16, false, 0, "NODATA 0", "NBITS 16\r\nPIXELTYPE UNSIGNEDINT\r\n"},
      {CellType::uint32, false, 4294967295.0, "NODATA 4294967295",
       "NBITS 32\r\nPIXELTYPE UNSIGNEDINT\r\n"},
      {CellType::uint8, true, 7, "NODATA 7",
       "NBITS 8\r\nPIXELTYPE UNSIGNEDINT\r\nNBANDS 1\r\nLAYOUT BIL\r\nBANDROWBYTES 3\r\n"
       "TOTALROWBYTES 3\r\nBANDGAPBYTES 0\r\n"},
      {CellType::int16, true, -9999, "NODATA -9999",
       "NBITS 16\r\nPIXELTYPE SIGNEDINT\r\nNBANDS 1\r\nLAYOUT BIL\r\nBANDROWBYTES 6\r\n"
       "TOTALROWBYTES 6\r\nBANDGAPBYTES 0\r\n"},
      {CellType::int32, true, 0, "NODATA 0",
       "NBITS 32\r\nPIXELTYPE SIGNEDINT\r\nNBANDS 1\r\nLAYOUT BIL\r\nBANDROWBYTES 12\r\n"
       "TOTALROWBYTES 12\r\nBANDGAPBYTES 0\r\n"},
      {CellType::float32, true, -9999, "NODATA -9999",
       "NBITS 32\r\nPIXELTYPE FLOAT\r\nNBANDS 1\r\nLAYOUT BIL\r\nBANDROWBYTES 12\r\n"
       "TOTALROWBYTES 12\r\nBANDGAPBYTES 0\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.after_eight_lines);
    RasterDescription raster;
    raster.columns = 3;
    raster.rows = 2;
    raster.cell_type = row.type;
    raster.full_header = row.full;
    raster.nodata = row.nodata;
    std::string expected = header_text(3, 2) + row.after_eight_lines;
    expected.replace(expected.find("NODATA -9999"), 12, row.nodata_line);
    EXPECT_EQ(tavrix::header_text(raster), expected);
  }
}

// Little-endian cells: BYTEORDER I, the rest as for big-endian ones.
TEST(Header, LittleEndianCells) {
  for (const CellType type : {CellType::int16, CellType::uint8, CellType::float32}) {
    RasterDescription raster;
    raster.columns = 3;
    raster.rows = 2;
    raster.cell_type = type;
    const std::string big_endian = tavrix::header_text(raster);
    raster.byte_order = ByteOrder::lsb;
    std::string expected = big_endian;
    expected.replace(0, 19, "BYTEORDER      I \r\n");
    EXPECT_EQ(tavrix::header_text(raster), expected);
  }
}

// A raster without a no-data value has no NODATA line; 16-bit cells then state their type,
// since GDAL reads 16-bit cells without a negative no-data value as unsigned.
TEST(Header, NoNodataValue) {
  RasterDescription raster;
  raster.columns = 3;
  raster.rows = 2;
  raster.nodata = std::nullopt;
  std::string expected = header_text(3, 2) + "NBITS 16\r\nPIXELTYPE SIGNEDINT\r\n";
  expected.erase(expected.find("NODATA -9999\r\n"), 14);
  EXPECT_EQ(tavrix::header_text(raster), expected);
  raster.cell_type = CellType::float32;
  const std::string signed_lines = "NBITS 16\r\nPIXELTYPE SIGNEDINT\r\n";
  expected.replace(expected.find(signed_lines), signed_lines.size(),
                   "NBITS 32\r\nPIXELTYPE FLOAT\r\n");
  EXPECT_EQ(tavrix::header_text(raster), expected);
}

}  // namespace
}  // namespace tavrix
