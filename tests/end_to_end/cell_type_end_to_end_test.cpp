// The tool end to end with --type and --empty-as-nodata: the raster's bytes, its header, and
// the faults that only a cell type or empty fields bring.
#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

class CellTypes : public EndToEnd {};

std::string bytes(std::initializer_list<unsigned char> list) {
  return std::string(list.begin(), list.end());
}

TEST_F(CellTypes, Int32CellsAndTheirHeader) {
  write("grid.csv", "-2147483648,40000\r\n-1,2147483647\r\n");
  const ToolRun result = run_tool({"--type", "int32", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + "....\r\n");
  EXPECT_EQ(read("out.bil"), bytes({0x80, 0, 0, 0, 0, 0, 0x9C, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F,
                                    0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(read("out.hdr"), header_for(2, 2) + "NBITS 32\r\nPIXELTYPE SIGNEDINT\r\n");
}

// Unsigned cells: without --nodata or a header's nodata_value the raster has no no-data value
// (the default, -9999, is none of theirs) and its header no NODATA line.
TEST_F(CellTypes, UnsignedCellsAndTheirHeader) {
  struct Row {
    const char* type;
    const char* grid;
    std::string cells;
    const char* type_lines;
  };
  const Row rows[] = {
      {"uint8", "255,-0\r\n7,+128\r\n", bytes({0xFF, 0, 7, 0x80}),
       "NBITS 8\r\nPIXELTYPE UNSIGNEDINT\r\n"},
      {"uint16", "65535,40000\r\n0,258\r\n", bytes({0xFF, 0xFF, 0x9C, 0x40, 0, 0, 1, 2}),
       "NBITS 16\r\nPIXELTYPE UNSIGNEDINT\r\n"},
      {"uint32", "4294967295,2147483648\r\n0,1\r\n",
       bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}),
       "NBITS 32\r\nPIXELTYPE UNSIGNEDINT\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    write("grid.csv", row.grid);
    ToolRun result = run_tool({"--type", row.type, "grid.csv", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), row.cells);
    std::string header = header_for(2, 2) + row.type_lines;
    header.erase(header.find("NODATA -9999\r\n"), 14);
    EXPECT_EQ(read("out.hdr"), header);
    // With a no-data value, it is the header's.
    result = run_tool({"--type", row.type, "--nodata", "0", "grid.csv", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    header = header_for(2, 2) + row.type_lines;
    header.replace(header.find("-9999"), 5, "0");
    EXPECT_EQ(read("out.hdr"), header);
  }
}

// --byteorder lsb: each cell least significant byte first, no-data cells of empty fields too
// (written apart from the scanned cells when a line starts with them), and BYTEORDER I.
TEST_F(CellTypes, LittleEndianCellsAndTheirHeader) {
  struct Row {
    std::vector<std::string> options;
    std::string cells;
    std::string type_lines;
  };
  const Row rows[] = {
      {{}, bytes({0xF1, 0xD8, 1, 0, 0x2C, 1, 0xFE, 0xFF}), ""},
      {{"--type", "int32"},
       bytes({0xF1, 0xD8, 0xFF, 0xFF, 1, 0, 0, 0, 0x2C, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}),
       "NBITS 32\r\nPIXELTYPE SIGNEDINT\r\n"},
      {{"--type", "float32"},
       bytes({0, 0x3C, 0x1C, 0xC6, 0, 0, 0x80, 0x3F, 0, 0, 0x96, 0x43, 0, 0, 0, 0xC0}),
       "NBITS 32\r\nPIXELTYPE FLOAT\r\n"},
  };
  write("grid.csv", ",1\r\n300,-2\r\n");
  for (const Row& row : rows) {
    std::vector<std::string> args = {"--byteorder", "lsb", "--empty-as-nodata", "grid.csv", "out"};
    args.insert(args.begin(), row.options.begin(), row.options.end());
    SCOPED_TRACE(testing::PrintToString(args));
    const ToolRun result = run_tool(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), row.cells);
    std::string header = header_for(2, 2) + row.type_lines;
    header.replace(header.find("BYTEORDER      M"), 16, "BYTEORDER      I");
    EXPECT_EQ(read("out.hdr"), header);
  }
  write("grid.csv", "65535,258\r\n");
  const ToolRun result =
      run_tool({"--byteorder=lsb", "--type", "uint16", "--nodata", "7", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), bytes({0xFF, 0xFF, 2, 1}));
}

// A negative value is out of an unsigned type's range, and stops the run.
TEST_F(CellTypes, NegativeValueInUnsignedCells) {
  write("grid.csv", "1,2\n3,-4\n");
  const ToolRun result = run_tool({"-q", "--type", "uint16", "grid.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "ERROR - grid.csv: line 2, column 3: value -4 is outside 0..65535 (use --type int16 or "
            "--type auto)\r\n");
  EXPECT_FALSE(fs::exists(in_work("out.bil")));
  EXPECT_FALSE(fs::exists(in_work("out.hdr")));
}

TEST_F(CellTypes, Float32CellsAndTheirHeader) {
  write("grid.csv", "812.5,-0.25,1e3\n.5,5.,-3.4028235e38\n");
  const ToolRun result = run_tool({"--type=float32", "--nodata", "-3.5", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"),
            bytes({0x44, 0x4B, 0x20, 0, 0xBE, 0x80, 0, 0, 0x44, 0x7A, 0,    0,
                   0x3F, 0,    0,    0, 0x40, 0xA0, 0, 0, 0xFF, 0x7F, 0xFF, 0xFF}));
  std::string header = header_for(3, 2) + "NBITS 32\r\nPIXELTYPE FLOAT\r\n";
  header.replace(header.find("-9999"), 5, "-3.5");
  EXPECT_EQ(read("out.hdr"), header);
}

// 8-byte IEEE cells: the nearest double of each value; NaN as GDAL writes it; the no-data value
// in the shortest text that reads back as it, and NBITS 64 whatever its sign. --type auto
// never picks float64: a grid that float32 holds stays float32.
TEST_F(CellTypes, Float64CellsAndTheirHeader) {
  write("grid.csv", "1.5,-0.1\r\n1e308,nan\r\n");
  ToolRun result = run_tool({"--type", "float64", "--nodata", "-0.1", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"),
            bytes({0x3F, 0xF8, 0,    0,    0,    0,    0,    0,    0xBF, 0xB9, 0x99,
                   0x99, 0x99, 0x99, 0x99, 0x9A, 0x7F, 0xE1, 0xCC, 0xF3, 0x85, 0xEB,
                   0xC8, 0xA0, 0x7F, 0xF8, 0,    0,    0,    0,    0,    0}));
  std::string header = header_for(2, 2) + "NBITS 64\r\nPIXELTYPE FLOAT\r\n";
  header.replace(header.find("-9999"), 5, "-0.1");
  EXPECT_EQ(read("out.hdr"), header);
  // GDAL's name too, and NaN as the no-data value.
  result = run_tool({"-ot", "Float64", "--nodata", "nan", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  header = header_for(2, 2) + "NBITS 64\r\nPIXELTYPE FLOAT\r\n";
  header.replace(header.find("-9999"), 5, "nan");
  EXPECT_EQ(read("out.hdr"), header);
  // Past the largest double.
  write("grid.csv", "1.5,-2e308\r\n");
  result = run_tool({"-q", "--type", "float64", "grid.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "ERROR - grid.csv: line 1, column 5: value is below the smallest float64, "
            "-1.7976931348623157e+308\r\n");
  write("grid.csv", "1.5,-0.1\r\n1e30,7\r\n");
  result = run_tool({"--type", "auto", "-p", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Cell type: float32"), std::string::npos) << result.out;
}

TEST_F(CellTypes, AsciiGridWithDecimalsAsFloat32) {
  write("dem.asc",
        "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value -9999.5\n"
        "812.5 -9999.5\n1e-3 7\n");
  ToolRun result = run_tool({"--type", "int16", "dem.asc", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("ERROR - dem.asc: line 6: nodata_value '-9999.5' is not", 0), 0u)
      << result.err;
  // An ASCII grid carries its type: without --type it is float32, as --type float32 says.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--type", "float32"}, std::vector<std::string>{}}) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), {"dem.asc", "out"});
    result = run_tool(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), bytes({0x44, 0x4B, 0x20, 0, 0xC6, 0x1C, 0x3E, 0, 0x3A, 0x83, 0x12,
                                      0x6F, 0x40, 0xE0, 0, 0}));
    EXPECT_NE(read("out.hdr").find("NODATA -9999.5\r\n"), std::string::npos);
  }
}

// --nodata wins over nodata_value, which then need not be a value of the cell type: an integer
// grid that GDAL wrote with its float no-data value, or one whose value is past int16.
TEST_F(CellTypes, NodataOptionWinsOverAHeaderValueOutsideTheType) {
  for (const char* header_value : {"-3.4028234663852886e+38", "-99999"}) {
    SCOPED_TRACE(header_value);
    write("dem.asc", std::string("ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n") +
                         "nodata_value " + header_value + "\n-1 7\n");
    ToolRun result = run_tool({"--nodata", "-1", "dem.asc", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), bytes({0xFF, 0xFF, 0, 7}));
    EXPECT_NE(read("out.hdr").find("NODATA -1\r\n"), std::string::npos);
    // Without the option the header's value is the raster's, and must fit the type given.
    result = run_tool({"--type", "int16", "dem.asc", "other"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("ERROR - dem.asc: line 6: nodata_value '") + header_value +
                              "' is not an integer in -32768..32767 (int16); --nodata gives the "
                              "raster's own no-data value instead\r\n");
  }
  // It must still be a number.
  write("dem.asc",
        "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value none\n1 7\n");
  const ToolRun result = run_tool({"--nodata", "-1", "dem.asc", "out2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - dem.asc: line 6: nodata_value 'none' is not a number\r\n");
}

TEST_F(CellTypes, DecimalsInAnIntegerGridPointToFloat32) {
  write("grid.csv", "812,815\n809,812.5\n");
  for (const char* type : {"int16", "int32"}) {
    const ToolRun result = run_tool({"--type", type, "grid.csv", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "ERROR - grid.csv: line 2, column 8: '.': the value is not an integer (--type "
              "float32 reads decimal values)\r\n");
    EXPECT_EQ(files().count("out.bil"), 0u);
  }
}

// A spreadsheet's blank cells: refused by default, rather than shifting every cell after them.
TEST_F(CellTypes, EmptyFieldsAreRefusedOrNoData) {
  write("grid.csv", "812,,821\n809,811,\n,806,812\n");
  ToolRun result = run_tool({"grid.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "ERROR - grid.csv: line 1, column 5: empty value (--empty-as-nodata reads it as "
            "no-data)\r\n");
  EXPECT_EQ(files().count("out.bil"), 0u);

  result = run_tool({"--empty-as-nodata", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + ".........\r\n");
  EXPECT_EQ(read("out.bil"), bytes({0x03, 0x2C, 0xD8, 0xF1, 0x03, 0x35, 0x03, 0x29, 0x03, 0x2B,
                                    0xD8, 0xF1, 0xD8, 0xF1, 0x03, 0x26, 0x03, 0x2C}));
  EXPECT_EQ(read("out.hdr"), header_for(3, 3));

  result =
      run_tool({"--empty-as-nodata", "--type", "float32", "--nodata", "-1.5", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil").substr(4, 4), bytes({0xBF, 0xC0, 0, 0}));
}

}  // namespace
