// The options end to end: each bad one refused before any file is touched, help and version,
// quiet and percentage progress, standard input, the georeference, no-data and CRS options,
// and ESRI ASCII grids with their header and .prj.
#include <cstdlib>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

const std::string grid = "1,2,3\n4,5,6\n";
const std::string cells = std::string("\0\1\0\2\0\3\0\4\0\5\0\6", 12);
const std::string jgd_wkt =
    "GEOGCS[\"GCS_JGD_2011\",DATUM[\"D_JGD_2011\",SPHEROID[\"GRS_1980\",6378137.0,"
    "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]\r\n";

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

class Options : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    write("grid.csv", grid);
    write("out.bil", "older raster");
    write("out.hdr", "older header");
    write("out.prj", "older prj");
  }
};

TEST_F(Options, EachBadOptionIsRefusedBeforeAnythingIsTouched) {
  struct Row {
    std::vector<std::string> args;
    std::string err;
  };
  const Row rows[] = {
      {{"--bogus", "grid.csv", "out"}, "ERROR - Option --bogus: unknown"},
      {{"grid.csv", "out", "--xdim"}, "ERROR - Option --xdim needs a value"},
      {{"grid.csv", "out", "--xdim=0"}, "ERROR - Option --xdim: '0' must be greater than 0"},
      {{"grid.csv", "out", "--ydim", "-2"}, "ERROR - Option --ydim: '-2' must be greater than 0"},
      {{"--ulxmap", "12e", "grid.csv", "out"},
       "ERROR - Option --ulxmap: '12e' is not a finite decimal number"},
      {{"--ulymap", "inf", "grid.csv", "out"},
       "ERROR - Option --ulymap: 'inf' is not a finite decimal number"},
      {{"--nodata", "-32769", "grid.csv", "out"},
       "ERROR - Option --nodata: '-32769' is not an integer in -32768..32767 (int16)"},
      {{"--type", "int8", "grid.csv", "out"},
       "ERROR - Option --type: 'int8' is not int16, int32, float32, uint8, uint16, uint32, float64 "
       "or auto"},
      {{"--prj", "missing.prj", "grid.csv", "out"},
       "ERROR - Option --prj: File cannot read missing.prj: No such file or directory"},
      {{"--quiet=1", "grid.csv", "out"}, "ERROR - Option --quiet takes no value"},
  };
  const Snapshot before = files();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const ToolRun result = run_tool(row.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.err, row.err + "\r\n");
    EXPECT_EQ(files(), before);
  }
}

// TAVRIX_KERNEL forces a scanner kernel: each one that runs here writes the same raster; one
// this processor cannot run, or a name that is no kernel's, ends the run with one error line
// and exit 1, with every file as it was.
TEST_F(Options, ScannerKernelFromTheEnvironment) {
  std::string long_grid;
  std::string long_cells;
  for (int row = 0; row < 40; ++row) {
    for (int column = 0; column < 30; ++column) {
      const int value = (row * 977 + column * 131) % 65536 - 32768;
      if (column > 0) long_grid += ',';
      long_grid += std::to_string(value);
      long_cells += static_cast<char>((value >> 8) & 0xFF);
      long_cells += static_cast<char>(value & 0xFF);
    }
    long_grid += "\r\n";
  }
  write("long.csv", long_grid);
  for (const char* kernel : {"portable", "sse2", "avx2", "avx512"}) {
    SCOPED_TRACE(kernel);
    const Snapshot before = files();
    const ToolRun result =
        run_tool({"-q", "long.csv", "long"}, std::string("TAVRIX_KERNEL=") + kernel);
    if (result.status == 0) {
      EXPECT_EQ(read("long.bil"), long_cells);
      EXPECT_EQ(result.err, "");
    } else {
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, std::string("ERROR - TAVRIX_KERNEL=") + kernel +
                                ": this processor cannot run that kernel\r\n");
      EXPECT_EQ(files(), before);
    }
  }
  const Snapshot before = files();
  const ToolRun result = run_tool({"grid.csv", "out"}, "TAVRIX_KERNEL=avx3");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, banner);
  EXPECT_EQ(result.err,
            "ERROR - TAVRIX_KERNEL=avx3: no such kernel (portable, sse2, avx2 or avx512)\r\n");
  EXPECT_EQ(files(), before);
}

TEST_F(Options, HelpAndVersionTouchNothing) {
  const Snapshot before = files();
  ToolRun result = run_tool({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind(banner + "Usage tavrix [options] INPUT... OUTPUT\r\nOptions", 0), 0u)
      << result.out;
  EXPECT_NE(result.out.find("  -q, --quiet "), std::string::npos);
  EXPECT_EQ(result.err, "");
  result = run_tool({"grid.csv", "out", "-V"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            banner + "MIT License: free to use, copy, change and pass on; see LICENSE\r\n");
  EXPECT_EQ(files(), before);
}

TEST_F(Options, QuietShowsNothingButErrors) {
  ToolRun result = run_tool({"-q", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(read("out.bil"), cells);
  write("bad.csv", "1,x\n");
  result = run_tool({"bad.csv", "out", "--quiet"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "ERROR - bad.csv: line 1, column 3: unexpected character 'x'\r\n");
}

TEST_F(Options, ProgressIsAPercentageLine) {
  const std::string line = "0...10...20...30...40...50...60...70...80...90...100 - done.\r\n";
  ToolRun result = run_tool({"-p", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + line);
  // Through a pipe the size is not known: the same line, its steps at the end.
  result = run_tool({"--progress", "-", "out"}, "", "cat grid.csv");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + line);
  EXPECT_EQ(read("out.bil"), cells);
  write("bad.csv", "1,2\n3\n");
  result = run_tool({"-p", "bad.csv", "out"});
  EXPECT_EQ(result.status, 1);
  // The whole input was read before the fault was found; the line never says done.
  EXPECT_EQ(result.out, banner + "0...10...20...30...40...50...60...70...80...90...\r\n");
}

TEST_F(Options, DashReadsStandardInput) {
  const ToolRun result = run_tool({"-", "out"}, "", "cat grid.csv");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + "......\r\n");
  EXPECT_EQ(read("out.bil"), cells);
  EXPECT_EQ(read("out.hdr"), header_for(3, 2));
  write("bad.csv", "1,2\n3,-\n");
  const ToolRun bad = run_tool({"-", "out"}, "", "cat bad.csv");
  EXPECT_EQ(
      bad.err,
      "ERROR - <stdin>: line 2, column 3: sign without digits: the field '-' is no value; --na - "
      "reads it as no-data\r\n");
}

TEST_F(Options, GeoreferenceAndNoDataGoIntoTheHeader) {
  const ToolRun result = run_tool({"grid.csv", "--ulxmap", "500000.5", "--ulymap=-4000000",
                                   "--xdim", "10", "--ydim", "2.50", "--nodata", "-32768", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.hdr"),
            "BYTEORDER      M \r\nNODATA -32768\r\nNCOLS 3\r\nNROWS 2\r\nULXMAP 500000.5\r\n"
            "ULYMAP -4000000\r\nXDIM 10\r\nYDIM 2.5\r\n");
  EXPECT_EQ(read("out.bil"), cells);
  // The older .prj would place the new raster in its coordinate system: it goes.
  EXPECT_FALSE(fs::exists(in_work("out.prj")));
}

TEST_F(Options, PrjIsCopiedWithTheDataset) {
  const std::string wkt = jgd_wkt;
  write("jgd.prj", wkt);
  const ToolRun result = run_tool({"--prj", "jgd.prj", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.prj"), wkt);
  EXPECT_EQ(read("out.bil"), cells);
}

// GDAL reads a .prj beside a raster only from its first byte: the blanks and lines before the
// WKT (gdalsrsinfo prints a blank line first) go, and the rest is the file's own.
TEST_F(Options, PrjLosesTheBlanksBeforeItsWkt) {
  write("jgd.prj", "\r\n  \t" + jgd_wkt);
  const ToolRun result = run_tool({"--prj", "jgd.prj", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.prj"), jgd_wkt);
}

// GDAL's files of the older raster, which it would read over the new cells: its statistics,
// its overviews (which a reader shows zoomed out) and its mask of valid cells.
TEST_F(Options, OlderStatisticsGoOnlyWithANewRaster) {
  const char* const gdal_files[] = {"out.stx", "out.bil.aux.xml", "out.bil.ovr", "out.bil.msk"};
  for (const char* name : gdal_files) write(name, "older statistics");
  write("bad.csv", "1,2\n3\n");
  const Snapshot before = files();
  ToolRun result = run_tool({"-q", "bad.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(files(), before);

  result = run_tool({"-q", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  Snapshot expected = before;
  for (const char* name : gdal_files) expected.erase(name);
  expected.erase("out.prj");  // the older header places its raster elsewhere
  expected["out.bil"] = cells;
  expected["out.hdr"] = read("out.hdr");
  EXPECT_EQ(files(), expected);
}

TEST_F(Options, PrjNeverReplacesTheInput) {
  write("jgd.prj", jgd_wkt);
  write("grid.prj", grid);
  const Snapshot before = files();
  const ToolRun result = run_tool({"--prj", "jgd.prj", "grid.prj", "grid"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - File cannot create grid.prj: it is the input file\r\n");
  EXPECT_EQ(files(), before);
}

TEST_F(Options, SrsWritesEsriWkt) {
  const ToolRun result = run_tool({"--srs", "EPSG:6668", "grid.csv", "out"});
  if (result.status == 2 && result.err.find("has no PROJ") != std::string::npos && !in_ci()) {
    GTEST_SKIP() << "built without PROJ: " << result.err;
  }
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.prj").rfind("GEOGCS[\"GCS_JGD_2011\"", 0), 0u) << read("out.prj");
  // The Windows build carries its coordinate systems: it has no PROJ database to lose.
  if (windows_build()) return;
  // Where PROJ cannot find its database, the refusal is still our one line, not PROJ's too.
  const ToolRun lost = run_tool({"--srs", "EPSG:6668", "grid.csv", "out"},
                                "export PROJ_DATA=/nonexistent PROJ_LIB=/nonexistent;");
  EXPECT_EQ(lost.status, 2);
  EXPECT_EQ(lost.err.rfind("ERROR - Option --srs: 'EPSG:6668' ", 0), 0u) << lost.err;
  EXPECT_EQ(lost.err.find('\n'), lost.err.size() - 1) << lost.err;
}

// The Windows build has no PROJ to load: it carries the EPSG coordinate systems that PROJ knows,
// and writes the same .prj bytes, and refuses with the same words, as the build with PROJ beside
// the tests, which each run is compared with.
TEST_F(Options, WindowsBuildWritesTheSrsAsTheBuildWithProj) {
  if (!windows_build()) GTEST_SKIP() << "compares a Windows build with this one";
  const std::string built = shell_quote(TAVRIX_BUILT_COMMAND);
  struct Row {
    const char* definition;
    int status;  // 0 read, 2 refused
  };
  const Row rows[] = {{"EPSG:4326", 0},
                      {"EPSG:32633", 0},
                      {"epsg:3857", 0},
                      {" EPSG:6668 ", 0},
                      {"urn:ogc:def:crs:EPSG::2193", 0},
                      {"WGS 84", 0},
                      {"wgs84", 0},
                      {"NAD83(HARN)", 0},
                      {"NAD_1983_HARN_UTM_Zone_11N", 0},
                      {"WGS 84 / UTM zone 33N", 0},
                      {"EPSG:99999", 2},
                      {"EPSG:5773", 2},  // vertical
                      {"EPSG:4978", 2},  // geocentric: no ESRI form
                      {"WGS 8", 2},      // PROJ's closest match is no match
                      {"foo", 2}};
  for (const auto& [definition, status] : rows) {
    SCOPED_TRACE(definition);
    write("out.prj", "older prj");
    const ToolRun windows = run_tool({"-q", "--srs", definition, "grid.csv", "out"});
    const std::string windows_prj = read("out.prj");
    write("out.prj", "older prj");
    const ToolRun with_proj = run_command(built, {"-q", "--srs", definition, "grid.csv", "out"});
    if (with_proj.err.find("has no PROJ") != std::string::npos ||
        windows.err.find("has no PROJ;") != std::string::npos) {
      if (in_ci()) FAIL() << "CI builds both with their coordinate systems";
      GTEST_SKIP() << "a build without coordinate systems: " << with_proj.err << windows.err;
    }
    EXPECT_EQ(with_proj.status, status);
    EXPECT_EQ(windows.status, with_proj.status);
    EXPECT_EQ(windows.err, with_proj.err);
    EXPECT_EQ(windows_prj, read("out.prj"));
  }
  // Forms that only PROJ reads are refused with the way round them.
  const ToolRun wkt = run_tool({"--srs", "+proj=longlat +datum=WGS84", "grid.csv", "out"});
  EXPECT_EQ(wkt.status, 2);
  EXPECT_EQ(
      wkt.err,
      "ERROR - Option --srs: '+proj=longlat +datum=WGS84' cannot be read: this build has no "
      "PROJ, and knows coordinate systems by EPSG code (EPSG:4326) and by name only; give the "
      "coordinate system as a .prj file with --prj instead\r\n");
}

class AsciiGrid : public EndToEnd {};

TEST_F(AsciiGrid, HeaderGivesTheGeoreferenceAndItsPrjIsCopied) {
  write("dem.asc",
        "\xEF\xBB\xBFncols 3\r\nnrows 2\r\nxllcorner 500000\r\nyllcorner 4000000\r\n"
        "cellsize 10\r\nNODATA_value -1\r\n 1 2 3\r\n 4 5 6\r\n");
  write("dem.prj", "PROJCS[\"utm\"]");
  ToolRun result = run_tool({"dem.asc", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), cells);
  EXPECT_EQ(read("out.hdr"),
            "BYTEORDER      M \r\nNODATA -1\r\nNCOLS 3\r\nNROWS 2\r\nULXMAP 500005\r\n"
            "ULYMAP 4000015\r\nXDIM 10\r\nYDIM 10\r\n");
  EXPECT_EQ(read("out.prj"), "PROJCS[\"utm\"]");
  // The command line wins over the header.
  write("jgd.prj", jgd_wkt);
  result = run_tool({"dem.asc", "out", "--ulxmap", "7", "--nodata", "0", "--prj", "jgd.prj"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read("out.hdr").find("NODATA 0\r\n"), std::string::npos);
  EXPECT_NE(read("out.hdr").find("ULXMAP 7\r\nULYMAP 4000015\r\n"), std::string::npos);
  EXPECT_EQ(read("out.prj"), jgd_wkt);
}

TEST_F(AsciiGrid, UpperCasePrjIsCopied) {
  write("DEM.ASC",
        "NCOLS 3\r\nNROWS 2\r\nXLLCORNER 0\r\nYLLCORNER 0\r\nCELLSIZE 1\r\n1 2 3\r\n4 5 6\r\n");
  write("DEM.PRJ", "PROJCS[\"utm\"]");
  const ToolRun result = run_tool({"DEM.ASC", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.prj"), "PROJCS[\"utm\"]");
}

TEST_F(AsciiGrid, CellSizeFromTheCommandLineKeepsTheLowerLeftCorner) {
  write("dem.asc",
        "ncols 3\nnrows 2\nxllcorner 500000\nyllcorner 4000000\ncellsize 10\n1 2 3\n4 5 6\n");
  ToolRun result = run_tool({"--xdim", "1", "--ydim", "2", "dem.asc", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read("out.hdr").find("ULXMAP 500000.5\r\nULYMAP 4000003\r\nXDIM 1\r\nYDIM 2\r\n"),
            std::string::npos)
      << read("out.hdr");
  write("centre.asc",
        "ncols 3\nnrows 2\nxllcenter 500000\nyllcenter 4000000\ncellsize 10\n1 2 3\n4 5 6\n");
  result = run_tool({"--ydim", "2", "centre.asc", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read("out.hdr").find("ULXMAP 500000\r\nULYMAP 4000002\r\nXDIM 10\r\nYDIM 2\r\n"),
            std::string::npos)
      << read("out.hdr");
  // A cell size that carries the upper-left cell past the largest double is refused.
  write("far.asc", "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 1.7e308\ncellsize 1\n1 2 3\n4 5 6\n");
  const Snapshot before = files();
  result = run_tool({"--ydim", "1e308", "far.asc", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "ERROR - far.asc: the grid header and the cell size place the upper-left cell beyond "
            "any finite coordinate\r\n");
  EXPECT_EQ(files(), before);
}

TEST_F(AsciiGrid, GridMustHaveTheHeadersShape) {
  const std::string header = "ncols 2\nnrows 2\nxllcenter 0\nyllcenter 0\ncellsize 1\n";
  struct Row {
    const char* name;
    std::string text;
    std::string err;
  };
  const Row rows[] = {
      {"a value too few", header + "1 2\n3\n",
       "3 values, expected 4 as nrows x ncols of the grid header says"},
      {"a value too few on wrapped lines", header + "1 2 3\n",
       "3 values, expected 4 as nrows x ncols of the grid header says"},
      {"a row too few", header + "1 2\n",
       "2 values, expected 4 as nrows x ncols of the grid header says"},
      {"a row too many", header + "1 2\n3 4\n5 6\n",
       "line 8: more than 4 values, the nrows x ncols of the grid header (from this line on)"},
      {"a keyword missing", "ncols 2\nnrows 2\nxllcenter 0\ncellsize 1\n1 2\n",
       "line 5: the grid header lacks yllcorner"},
      {"a keyword twice", "ncols 2\nnrows 2\nNROWS 2\n", "line 3: nrows is given twice"},
      {"a bad number", "ncols 2\nnrows 2\nxllcenter 0,5,5\n",
       "line 3: xllcenter '0,5,5' is not a number"},
      {"a value that is not a cell", header + "1 2\n3 4.5\n",
       "line 7, column 4: '.': the value is not an integer (--type float32 reads decimal values)"},
  };
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("dem.asc", row.text);
    const Snapshot before = files();
    const ToolRun result = run_tool({"--type", "int16", "dem.asc", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR - dem.asc: " + row.err + "\r\n");
    EXPECT_EQ(files(), before);
  }
}

}  // namespace
