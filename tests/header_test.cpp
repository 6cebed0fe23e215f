/*
 * Checks the header text built from a raster description: the exact eight CRLF-ended lines for a 3
 * by 2 grid, and that other sizes change only the NCOLS and NROWS lines.
 */
#include <gtest/gtest.h>

#include "convert/header.h"

namespace tavrix {
namespace {

// Sets only columns and rows; every other field keeps its RasterDescription default.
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
  // The eight lines add up to 19+14+9+9+25+24+21+21 = 142 bytes.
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
    // Replaces the reference's 18 bytes of size lines, starting at NCOLS, with this row's lines.
    expected.replace(expected.find("NCOLS"), std::string("NCOLS 3\r\nNROWS 2\r\n").size(),
                     row.size_lines);
    EXPECT_EQ(header_text(row.columns, row.rows), expected);
  }
}

}  // namespace
}  // namespace tavrix
