// Exports as users get them from pandas, R, spreadsheets and survey software, run with the
// options a first try or the tool's own hint gives: each gives the right raster, or a refusal
// that names the options that read it, with nothing written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

// An empty subclass of EndToEnd gives these tests their own suite name and keeps whatever EndToEnd
// sets up for each test.
class FirstTry : public EndToEnd {};

// Each row is one export as a tool writes it, plus the options a first try or the tool's hint
// gives; each must convert to the exact raster bytes and a header holding the given lines.
TEST_F(FirstTry, ExportsGiveTheirRasterOnceTheHintIsFollowed) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string raster;
    std::string header_part;  // a run of lines the .hdr must hold
  };
  // For example, the first row's ",a,b" header and its index column are dropped by --skip-rows 1
  // and --skip-columns 1, which leaves 1 2 over 3 4, a grid of two columns by two rows, so NCOLS 2
  // and NROWS 2.
  const Row rows[] = {
      {"pandas to_csv with its index",
       ",a,b\n0,1,2\n1,3,4\n",
       {"--skip-rows", "1", "--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"pandas to_csv with its index, columns unnamed",
       ",0,1,2\n0,5,6,7\n1,8,9,10\n",
       {"--skip-rows", "1", "--skip-columns", "1"},
       int16_cells({5, 6, 7, 8, 9, 10}),
       "NCOLS 3\r\nNROWS 2\r\n"},
      {"pandas to_csv without its index",
       "0,1,2\n5,6,7\n",
       {"--skip-rows", "1"},
       int16_cells({5, 6, 7}),
       "NCOLS 3\r\nNROWS 1\r\n"},
      {"column numbers that are values",
       "0,1,2\n5,6,7\n",
       {"--skip-rows", "0"},
       int16_cells({0, 1, 2, 5, 6, 7}),
       "NCOLS 3\r\nNROWS 2\r\n"},
      {"R write.csv",
       "\"\",\"a\",\"b\"\n\"1\",1,2\n\"2\",3,4\n",
       {"--skip-rows", "1", "--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"R write.table",
       "\"a\" \"b\"\n\"1\" 1 2\n\"2\" 3 4\n",
       {"--skip-rows", "1", "--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"row labels before blanks",
       "r1 1 2\nr2 3 4\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"labels with blanks in a comma grid",
       "Plot 1,5,6\nPlot 2,7,8\n",
       {"--skip-columns", "1"},
       int16_cells({5, 6, 7, 8}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"a ';' inside a quoted label",
       "\"Smith; J\",1,2\n\"Doe; K\",3,4\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"a label's comma and tab are one boundary",
       "a,\t1,2\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"labels over decimal commas",
       "lbl\t12,5\t13,25\nxyz\t1,5\t2,75\n",
       {"--skip-columns", "1", "--decimal-comma", "--type", "float32"},
       std::string("\x41\x48\x00\x00\x41\x54\x00\x00\x3f\xc0\x00\x00\x40\x30\x00\x00", 16),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"x, y and z columns read as a grid when told",
       "x,y,z\n1,2,3\n",
       {"--format", "plain", "--skip-rows", "1"},
       int16_cells({1, 2, 3}),
       "NCOLS 3\r\nNROWS 1\r\n"},
  };
  // The rows share one input name, and each write replaces the file, so a row never sees an
  // earlier row's text.
  for (const Row& row : rows) {
    // A failure inside the loop then reports which row's name it came from.
    SCOPED_TRACE(row.name);
    write("grid.csv", row.text);
    // The row's options come before the quiet flag, the input and the output name "out". The
    // raster and header are checked against out's files.
    expect_converted(row.options, {"-q", "grid.csv", "out"}, row.raster, row.header_part);
  }
}

// Each row is a trap that looks readable but would give a wrong grid. The tool must refuse it with
// a message naming the options that read it, and write nothing.
TEST_F(FirstTry, TrapsAreRefusedNamingTheFix) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    // This holds the text after the "ERROR - " prefix, which is added at the comparison below.
    std::string message;
  };
  const std::string blank_lines = [] {
    std::string lines;
    for (int i = 0; i < 30000; ++i) lines += "\t\t\r\n";
    return lines;
  }();
  // Several inputs also appear in the conversion test above. Here they are run without the hinted
  // options, so each message's advice is the exact set of options that converts them there.
  const Row rows[] = {
      {"a row label before a blank swallows its row",
       "r1,1,2\nr2 3 4\n",
       {"--skip-columns", "1"},
       "grid.csv: line 2, column 4: a value after a blank in the row label, which runs on to the "
       "line's end: the grid's labels end at a comma or tab, as on its first value line, and this "
       "line separates its fields by blanks"},
      {"a row label before a blank between tab rows",
       "r1\t1\t2\nr2 3 4\nr3\t5\t6\n",
       {"--skip-columns", "1"},
       "grid.csv: line 2, column 4: a value after a blank in the row label, which runs on to the "
       "line's end: the grid's labels end at a comma or tab, as on its first value line, and this "
       "line separates its fields by blanks"},
      {"decimal commas past 64 KiB of blank lines",
       blank_lines + "12,5\t13,25\r\n1,5\t2,75\r\n",
       {},
       "grid.csv: line 30001: the commas may be decimal marks: each tab-separated field is "
       "digits, a comma and digits; give --decimal-comma to read them so, or --separator comma "
       "where the commas separate fields"},
      {"labels hide decimal commas",
       "lbl\t12,5\t13,25\nxyz\t1,5\t2,75\n",
       {"--skip-columns", "1"},
       "grid.csv: line 1: the commas may be decimal marks: each tab-separated field is digits, a "
       "comma and digits; give --decimal-comma to read them so, or --separator comma where the "
       "commas separate fields"},
      {"pandas to_csv with its index",
       ",a,b\n0,1,2\n1,3,4\n",
       {},
       "grid.csv: line 1: a header row of column names over row labels (its first field is "
       "empty); --skip-rows 1 --skip-columns 1 skips both"},
      {"R write.csv",
       "\"\",\"a\",\"b\"\n\"1\",1,2\n",
       {},
       "grid.csv: line 1: a header row of column names over row labels (its first field is "
       "empty); --skip-rows 1 --skip-columns 1 skips both"},
      {"pandas to_csv with its index, header skipped",
       ",a,b\n0,1,2\n1,3,4\n",
       {"--skip-rows", "1"},
       "grid.csv: line 1: the skipped header row begins with an empty field, over a column of row "
       "labels; --skip-columns 1 skips them (--skip-columns 0 reads that column as cells)"},
      {"pandas to_csv without its index",
       "0,1,2\n5,6,7\n",
       {},
       "grid.csv: line 1: the column numbers 0, 1, 2, ... over a table; --skip-rows 1 skips them "
       "(--skip-rows 0 reads them as a row of values)"},
      {"an x,y,z table named .csv",
       "x,y,z\n0,0,1\n1,0,2\n",
       {},
       "grid.csv: line 1: a header of x, y and z columns: the input is an XYZ table; --format xyz "
       "reads it as one (--format plain as a grid of values)"},
      {"R write.table, its header naming all columns but the labels",
       "\"x1\" \"x2\"\n\"1\" 15 NA\n\"2\" NA 25\n",
       {},
       "grid.csv: line 1: a header row of column names over a column of row labels that it does "
       "not name; --skip-rows 1 --skip-columns 1 skips both"},
      {"R write.table with its header skipped",
       "\"x1\" \"x2\"\n\"1\" 15 NA\n\"2\" NA 25\n",
       {"--skip-rows", "1"},
       "grid.csv: line 1: the skipped header row names one column fewer than the rows hold, whose "
       "first is a column of row labels; --skip-columns 1 skips them (--skip-columns 0 reads "
       "them as cells)"},
      {"an MV word",
       "1,MV\n",
       {},
       "grid.csv: line 1, column 3: unexpected character 'M': the field 'MV' is no value; --na MV "
       "reads it as no-data"},
      {"an x,y,z table with its header skipped",
       "Easting;Northing;Elevation\n0;0;1\n",
       {"--skip-rows", "1"},
       "grid.csv: line 1: a header of x, y and z columns: the input is an XYZ table; --format xyz "
       "reads it as one (--format plain as a grid of values)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("grid.csv", row.text);
    // The row is const, so its options are copied before the quiet flag is put first.
    std::vector<std::string> options = row.options;
    options.insert(options.begin(), "-q");
    // Each trap expects exit status 1. The options tests keep status 2 for a bad option instead.
    expect_refused(options, {"grid.csv", "out"}, 1, "ERROR - " + row.message);
  }
}

}  // namespace

// ASCII grids and XYZ grids carry their type, as GDAL's drivers read them: without --type the
// type is chosen from the values, from a file or from a pipe, and -p names it. A plain grid
// stays int16, and an integer grid of either format writes the int16 raster it always did.
TEST_F(FirstTry, FormatsThatCarryTheirTypeChooseIt) {
  // This is a header for one row of two cells. Each row below appends its own lines of values.
  const std::string header = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n";
  // The float rows all hold the same two values, so they share one expected raster.
  const std::string float_cells("\x3f\xc0\x00\x00\x40\x20\x00\x00", 8);
  struct Row {
    const char* name;
    std::string file;
    std::string text;
    std::string feed;  // a command piped into standard input, read as `-`
    std::string raster;
    std::string header_part;
  };
  // In "past int16", 40000 exceeds int16's 32767, so the grid must become a signed integer type.
  // In "an integer ASCII grid", the cells still fit, so the output is the int16 raster.
  const Row rows[] = {
      {"a float ASCII grid", "dem.asc", header + "1.5 2.5\n", "", float_cells,
       "PIXELTYPE FLOAT\r\n"},
      {"a float ASCII grid under GDAL's float no-data value", "dem.asc",
       header + "NODATA_value -3.4028234663852886e+38\n1.5 2.5\n", "", float_cells,
       "NODATA -3.4028234663852886e+38\r\n"},
      {"a float ASCII grid from a pipe", "dem.asc", header + "1.5 2.5\n", "cat dem.asc",
       float_cells, "PIXELTYPE FLOAT\r\n"},
      {"an integer ASCII grid past int16", "dem.asc", header + "1 40000\n", "",
       std::string("\0\0\0\x01\0\0\x9c\x40", 8), "PIXELTYPE SIGNEDINT\r\n"},
      {"an integer ASCII grid", "dem.asc", header + "1 2\n", "", int16_cells({1, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"a float XYZ grid", "pts.xyz", "0 0 1.5\n1 0 2.5\n", "", float_cells, "PIXELTYPE FLOAT\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write(row.file, row.text);
    // With no feed, the file is named directly. With a feed, the input is "-" and the command
    // pipes the same file into standard input. This shows the type is chosen the same way when the
    // size cannot be known beforehand.
    const ToolRun result = run_tool({"-p", row.feed.empty() ? row.file : "-", "out"}, "", row.feed);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), row.raster);
    EXPECT_NE(read("out.hdr").find(row.header_part), std::string::npos) << read("out.hdr");
    // With -p, the tool must report the cell type it chose. Only the label's presence is checked
    // here, not the type named.
    EXPECT_NE(result.out.find("Cell type: "), std::string::npos) << result.out;
  }
  // A plain grid does not choose its type from its values. Decimals here are refused rather than
  // read as float32.
  write("grid.csv", "1.5,2.5\n");
  // In "1.5,2.5", '1' is column 1, so the refusal points at the '.' in column 2.
  expect_refused({"-q"}, {"grid.csv", "out"}, 1,
                 "ERROR - grid.csv: line 1, column 2: '.': the value is not an integer (--type "
                 "float32 reads decimal values)");
}

// Under an ASCII grid header of whole numbers, a comma between digits of values that blanks
// separate is a decimal mark, as GDAL reads it; commas that separate values (alone, or beside
// blanks) still do.
TEST_F(FirstTry, AsciiGridValuesWithDecimalCommas) {
  // This is a header of whole numbers for a row of three cells. The values line below decides
  // whether a comma is a decimal mark.
  const std::string header = "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 10\n";
  // Blanks split this line into "1,5", "2" and "-3,25". Each comma lies between digits, so the
  // values read as 1.5, 2 and -3.25, and the raster is float.
  write("dem.asc", header + "1,5 2 -3,25\n");
  expect_converted({"-q"}, {"dem.asc", "out"},
                   std::string("\x3f\xc0\x00\x00\x40\x00\x00\x00\xc0\x50\x00\x00", 12),
                   "PIXELTYPE FLOAT\r\n");
  // Here the commas separate the values, standing alone, after a blank or before one. Each line
  // gives the int16 cells 1, 2, 3, not decimals.
  for (const char* values : {"1,2,3\n", "1, 2, 3\n", "1 ,2 ,3\n"}) {
    SCOPED_TRACE(values);
    write("dem.asc", header + values);
    // Only NCOLS 3 is checked, which confirms the line read as three values.
    expect_converted({"-q"}, {"dem.asc", "out"}, int16_cells({1, 2, 3}), "NCOLS 3\r\n");
  }
}
