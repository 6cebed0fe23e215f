// The tool end to end with --type auto: the narrowest of int16, int32 and float32 that holds
// every value and the no-data value, in the header and the cells, however late in the input
// the value that decides it stands, and from standard input too.
#include <string>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

class AutoType : public EndToEnd {};

std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

// A grid of `rows` rows of "7,7" (over a MiB: the input's first piece), then `last_row`.
std::string long_grid(int rows, const std::string& last_row) {
  std::string text;
  for (int i = 0; i < rows; ++i) text += "7,7\n";
  return text + last_row + "\n";
}

TEST_F(AutoType, ChoosesTheNarrowestTypeThatHoldsTheGrid) {
  struct Row {
    const char* name;
    std::string grid;
    std::vector<std::string> options;
    std::string cells;        // of the last row
    const char* type_lines;   // after the eight lines
    const char* nodata_line;  // in place of NODATA -9999
  };
  const Row rows[] = {
      {"int16", "-32768,32767\n", {}, bytes({0x80, 0, 0x7F, 0xFF}), "", "NODATA -9999"},
      {"int32 late in the input",
       long_grid(300000, "40000,-1"),
       {},
       bytes({0, 0, 0x9C, 0x40, 0xFF, 0xFF, 0xFF, 0xFF}),
       "NBITS 32\r\nPIXELTYPE SIGNEDINT\r\n",
       "NODATA -9999"},
      {"decimals late in the input",
       long_grid(300000, "0.5,-2"),
       {},
       bytes({0x3F, 0, 0, 0, 0xC0, 0, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA -9999"},
      {"exponent",
       "1e3,2\n",
       {},
       bytes({0x44, 0x7A, 0, 0, 0x40, 0, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA -9999"},
      // Past int32, as float32, rounded.
      {"wide integer after int32",
       "40000,2147483649\n",
       {},
       bytes({0x47, 0x1C, 0x40, 0, 0x4F, 0, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA -9999"},
      // The no-data value counts as a value.
      {"no-data value past int16",
       "1,2\n",
       {"--nodata", "40000"},
       bytes({0, 0, 0, 1, 0, 0, 0, 2}),
       "NBITS 32\r\nPIXELTYPE SIGNEDINT\r\n",
       "NODATA 40000"},
      {"decimal no-data value",
       "1,2\n",
       {"--nodata", "-0.5"},
       bytes({0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA -0.5"},
      {"grid header's no-data value",
       "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value 1.5\n1 2\n",
       {},
       bytes({0x3F, 0x80, 0, 0, 0x40, 0, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA 1.5"},
      // The no-data value that a header's nan or null gives is float32's once float32 is
      // chosen, as with --type float32: a -9999 of the grid stays data.
      {"null cells of a grid header, float32 chosen",
       "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value null\n"
       "-9999 null 2.5\n",
       {},
       bytes({0xC6, 0x1C, 0x3C, 0, 0xFF, 0x7F, 0xFF, 0xFF, 0x40, 0x20, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA -3.4028234663852886e+38"},
      {"nan no-data of a grid header, float32 chosen by a NaN cell",
       "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value nan\n1 nan\n",
       {},
       bytes({0x3F, 0x80, 0, 0, 0x7F, 0xC0, 0, 0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n",
       "NODATA nan"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("grid.csv", row.grid);
    std::vector<std::string> args = {"-q", "--type", "auto", "grid.csv", "out"};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const ToolRun result = run_tool(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string raster = read("out.bil");
    ASSERT_GE(raster.size(), row.cells.size());
    EXPECT_EQ(raster.substr(raster.size() - row.cells.size()), row.cells);
    const std::string header = read("out.hdr");
    EXPECT_NE(header.find(std::string(row.nodata_line) + "\r\n"), std::string::npos) << header;
    EXPECT_EQ(header.substr(header.find('\n', header.find("YDIM")) + 1), row.type_lines);
    // Nothing but the outputs is left: the first pass's raster is gone.
    EXPECT_EQ(files().size(), 3u);
  }
}

// One dot per cell, however often the conversion starts again; with -p, the percentage line,
// then the chosen type.
TEST_F(AutoType, ConsoleShowsEachCellOnceAndTheTypeWithProgress) {
  write("grid.csv", long_grid(300000, "7,40000"));
  ToolRun result = run_tool({"--type", "auto", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + std::string(600002, '.') + "\r\n");
  result = run_tool({"-p", "--type", "auto", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner +
                            "0...10...20...30...40...50...60...70...80...90...100 - done.\r\n" +
                            "Cell type: int32\r\n");
}

// Standard input is spooled to a temporary beside the outputs, which is removed afterwards.
TEST_F(AutoType, StandardInput) {
  write("grid.csv", long_grid(300000, "0.25,7"));
  const ToolRun result = run_tool({"-p", "--type", "auto", "-", "out"}, "", "cat grid.csv");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Cell type: float32\r\n"), std::string::npos);
  const std::string raster = read("out.bil");
  EXPECT_EQ(raster.size(), 600002u * 4);
  EXPECT_EQ(raster.substr(raster.size() - 8), bytes({0x3E, 0x80, 0, 0, 0x40, 0xE0, 0, 0}));
  EXPECT_EQ(files().size(), 3u);
}

// Standard input redirected from a file (`tavrix --type auto - out < grid.csv`) is a regular
// file, read again from its start for a wider type as the file by its name is.
TEST_F(AutoType, StandardInputRedirectedFromAFile) {
  write("grid.csv", "1,2\n3,70000\n");
  const ToolRun result = run_tool({"-q", "--type", "auto", "-", "out"}, "exec <grid.csv;");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), bytes({0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 0x11, 0x70}));
  EXPECT_EQ(files().size(), 3u);
}

// A fault that no type mends is reported as it would be for the type being tried, and leaves
// nothing behind.
TEST_F(AutoType, FaultsAreReported) {
  write("grid.csv", long_grid(300000, "40000,x"));
  const ToolRun result = run_tool({"-q", "--type", "auto", "grid.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - grid.csv: line 300001, column 7: unexpected character 'x'\r\n");
  EXPECT_EQ(files().size(), 1u);
}

}  // namespace
