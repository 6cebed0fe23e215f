// Grids as spreadsheets and field software export them: blank cells between tabs, a comma with
// tabs beside it, other separators named with --separator; and the faults that stay faults,
// each with a message that says what to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

// Holds nothing of its own; the tests use run_tool, files, read and the other helpers that come
// through EndToEnd and tavrix::testing_tool.
class SpreadsheetGrids : public EndToEnd {};

// The no-data value the expected int16 cells hold where --empty-as-nodata reads an empty field.
constexpr int nd = -9999;

// Each row is checked against its raster bytes and a run of header lines. In the diagonal strip
// tabs mark every field: the first line is 1, 2, 3 and two empty fields; the second an empty one,
// 4, 5, 6 and another; the third two empty ones then 7, 8, 9; so 5 columns, no-data where a field
// was empty.
TEST_F(SpreadsheetGrids, ReadsEachSeparator) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string raster;
    std::string header_part;  // a run of lines the .hdr must hold
  };
  // The ';' rows show the separator guessed from the first value line: a ';' there makes commas
  // decimal marks even under --format plain, and only --separator semicolon reads decimal points
  // beside ';'.
  const Row rows[] = {
      {"a diagonal strip with blank cells between tabs",
       "1\t2\t3\t\t\n\t4\t5\t6\t\n\t\t7\t8\t9\n",
       {"--empty-as-nodata"},
       int16_cells({1, 2, 3, nd, nd, nd, 4, 5, 6, nd, nd, nd, 7, 8, 9}),
       "NCOLS 5\r\nNROWS 3\r\n"},
      {"a comma with tabs beside it is one boundary",
       "1,\t2\n3\t,4\n5\t,\t6\n",
       {},
       int16_cells({1, 2, 3, 4, 5, 6}),
       "NCOLS 2\r\nNROWS 3\r\n"},
      {"one tab after a line's last value",
       "1\t2\t\n3\t4\t\r\n",
       {},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"spaces pad around tabs",
       "1 \t 2\n 3\t4 \n",
       {},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--separator space: tabs that line up columns collapse",
       "1\t\t2\n\t3\t\t4\n",
       {"--separator", "space"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--separator semicolon, blank cells as no-data",
       "1;;2\n3; 4 ;\t5\n",
       {"--separator", "semicolon", "--empty-as-nodata"},
       int16_cells({1, nd, 2, 3, 4, 5}),
       "NCOLS 3\r\nNROWS 2\r\n"},
      {"--separator with one character",
       "1|2\n3 | 4\n",
       {"--separator", "|"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--separator comma: tabs pad",
       "1\t,\t2\n\t3,4\n",
       {"--separator", "comma"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--separator tab, blank cells as no-data",
       "1\t\t2\n3\t4\t5\n",
       {"--separator=tab", "--empty-as-nodata"},
       int16_cells({1, nd, 2, 3, 4, 5}),
       "NCOLS 3\r\nNROWS 2\r\n"},
      {"--decimal-comma: a tab separates",
       "12,5\t\t-0,5\n1\t2\t3\n",
       {"--decimal-comma", "--type", "float32", "--empty-as-nodata"},
       std::string("\x41\x48\x00\x00\xC6\x1C\x3C\x00\xBF\x00\x00\x00", 12) +
           std::string("\x3F\x80\x00\x00\x40\x00\x00\x00\x40\x40\x00\x00", 12),
       "NCOLS 3\r\nNROWS 2\r\n"},
      {"a first value line with ';': decimal commas",
       "1,5;2\n-3;4,25\n",
       {"--type", "float32"},
       std::string("\x3F\xC0\x00\x00\x40\x00\x00\x00\xC0\x40\x00\x00\x40\x88\x00\x00", 16),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--format plain: a first value line with ';' still asks for decimal commas",
       "1,5;2\n-3;4,25\n",
       {"--format", "plain", "--type", "float32"},
       std::string("\x3F\xC0\x00\x00\x40\x00\x00\x00\xC0\x40\x00\x00\x40\x88\x00\x00", 16),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--separator semicolon reads decimal points",
       "1.5;2\n",
       {"--type", "float32", "--separator", "semicolon"},
       std::string("\x3F\xC0\x00\x00\x40\x00\x00\x00", 8),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"tab-separated decimal commas with --decimal-comma",
       "12,5\t13,25\n",
       {"--type", "float32", "--decimal-comma"},
       std::string("\x41\x48\x00\x00\x41\x54\x00\x00", 8),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"--skip-rows over a header row of column names",
       "x;y\n1,5;2\n",
       {"--type", "float32", "--skip-rows", "1"},
       std::string("\x3F\xC0\x00\x00\x40\x00\x00\x00", 8),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"--skip-rows skips whatever the lines hold",
       "title: survey 3\r\n\r\n1,2\r\n",
       {"--skip-rows", "2"},
       int16_cells({1, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"an ASCII grid's tabs stay blanks",
       "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1\t\t2\n",
       {},
       int16_cells({1, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
  };
  // All rows reuse grid.txt and the output name out; SCOPED_TRACE names the row in any failure.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("grid.txt", row.text);
    expect_converted(row.options, {"-q", "grid.txt", "out"}, row.raster, row.header_part);
  }
}

// Shared by every row whose empty field lies between tabs; it names both options that would read
// such a line.
const std::string between_tabs =
    "empty value between tabs (--empty-as-nodata reads it as no-data; --separator space reads "
    "runs of tabs as one separator)";

// The column is that of the byte where the fault shows. An empty field between tabs is named at
// the tab that closes it: in '1', tab, '2', tab, '3', tab, tab that is column 7, and for a line
// led by a tab, column 1. The decimal-comma and header-row faults name only a line, being judged
// on the whole line.
TEST_F(SpreadsheetGrids, FaultsSayWhatIsWrong) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string err;
  };
  // With --separator given, a comma is no separator and so an unexpected byte, while a blank
  // between two values in one field is refused as a possible thousands mark: under --separator
  // comma '1, 2' passes but '3 4, 5' fails at the 4, column 3.
  const Row rows[] = {
      {"blank cells between tabs without --empty-as-nodata",
       "1\t2\t3\t\t\n\t4\t5\t6\t\n",
       {},
       "line 1, column 7: " + between_tabs},
      {"runs of tabs that line up columns",
       "1\t\t2\n3\t\t4\n",
       {},
       "line 1, column 3: " + between_tabs},
      {"a line led by a tab", "1\t2\n\t3\t4\n", {}, "line 2, column 1: " + between_tabs},
      {"two commas stay an empty value",
       "1,\t,2\n",
       {},
       "line 1, column 4: empty value (--empty-as-nodata reads it as no-data)"},
      {"tab-separated fields of digits,digits",
       "12,5\t13,2\t14,0\n15,1\t16,7\t17,3\n",
       {},
       "line 1: the commas may be decimal marks: each tab-separated field is digits, a comma and "
       "digits; give --decimal-comma to read them so, or --separator comma where the commas "
       "separate fields"},
      {"--format plain: tab-separated fields of digits,digits",
       "12,5\t13,2\n",
       {"--format", "plain", "--type", "float32"},
       "line 1: the commas may be decimal marks: each tab-separated field is digits, a comma and "
       "digits; give --decimal-comma to read them so, or --separator comma where the commas "
       "separate fields"},
      {"a point in a grid guessed ';'-separated",
       "1,5;2\n3;4.25\n",
       {"--type", "float32"},
       "line 2, column 4: a point in a grid whose first value line holds ';', which is read as "
       "';'-separated with decimal commas (the point may be a thousands mark); --separator "
       "semicolon reads decimal points, with --decimal-comma decimal commas"},
      {"a header row of column names",
       "Elevation,Slope\n1,2\n",
       {},
       "line 1: a header row of column names, where a row of values should be; --skip-rows 1 "
       "skips it"},
      {"a second header row",
       "\"x\"\t\"y\"\nm\tdeg\n1\t2\n",
       {"--skip-rows", "1"},
       "line 2: a header row of column names, where a row of values should be; --skip-rows 2 "
       "skips it"},
      {"a comma where the tab separates",
       "1\t2,5\n",
       {"--separator", "tab"},
       "line 1, column 4: unexpected character ','"},
      {"a comma with --separator space",
       "1 2,5\n",
       {"--separator", "space"},
       "line 1, column 4: unexpected character ','"},
      {"a comma with --separator semicolon",
       "1;2,5\n",
       {"--separator", "semicolon"},
       "line 1, column 4: unexpected character ','"},
      {"a thousands mark of a space in a grid guessed ';'-separated",
       "1 234,5;2 000\n1 500;2 250,5\n",
       {"--type", "float32"},
       "line 1, column 3: a value after a blank within one field: only ';' separates fields "
       "here (a blank in a number may be a thousands mark)"},
      {"a space between values with --separator comma",
       "1, 2\n3 4, 5\n",
       {"--separator", "comma"},
       "line 2, column 3: a value after a blank within one field: only ',' separates fields "
       "here (a blank in a number may be a thousands mark)"},
      {"a space between values with --separator tab",
       "1\t2\n3\t4 5\n",
       {"--separator", "tab"},
       "line 2, column 5: a value after a blank within one field: only a tab separates fields "
       "here (a blank in a number may be a thousands mark)"},
      {"a byte that begins no field after a value and a blank",
       "1;2 x\n",
       {"--separator", "semicolon"},
       "line 1, column 5: unexpected character 'x'"},
      {"a word after a value and a blank with --separator |",
       "1 | 2\n3 NA | 4\n",
       {"--separator", "|", "--na", "NA"},
       "line 2, column 3: a value after a blank within one field: only '|' separates fields "
       "here (a blank in a number may be a thousands mark)"},
  };
  // Known older outputs are in place so the refused runs meet files they could overwrite.
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("grid.txt", row.text);
    // Input faults end with status 1 and a message naming grid.txt, then the line and, where one
    // is given, the column.
    expect_refused(row.options, {"-q", "grid.txt", "out"}, 1, "ERROR - grid.txt: " + row.err);
  }
}

// A sheet of decimal commas saved as text with tabs, where some cells hold whole numbers (which
// spreadsheets write without a comma): read with the commas as separators, each row gains as
// many columns as the next, and the raster's cells would be the numbers' halves.
TEST_F(SpreadsheetGrids, TabSeparatedDecimalCommasBesideWholeNumbersAreRefused) {
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  write("grid.txt", "12,5\t13\t14,25\r\n1,5\t2\t3,75\r\n");
  // Taken after the inputs are written, so the comparison below covers only what the run itself
  // changes.
  const Snapshot before = files();
  const ToolRun result = run_tool({"-q", "grid.txt", "out"});
  // On a wrong status the header shows what the run converted the sheet to.
  EXPECT_EQ(result.status, 1) << "converted as " << read("out.hdr");
  // rfind at position 0 tests a prefix: only the start of the message is fixed.
  EXPECT_EQ(result.err.rfind("ERROR - grid.txt: line 1: the commas may be decimal marks", 0), 0u)
      << result.err;
  // Neither older output nor any other file is changed or added.
  EXPECT_EQ(files(), before);
}

// The same sheet, wide enough that its first line runs past the first piece of the input read
// (16 KiB), which may end amid a value (`123,`): the line is judged whole, not by its cut end.
TEST_F(SpreadsheetGrids, TabSeparatedDecimalCommasOnALongFirstLineAreRefused) {
  // Each line holds 4000 fields, 5 bytes for the first and 6 for each tab and value after it: 5 +
  // 3999 * 6 = 23999 bytes, past the 16384 of the first piece.
  std::string row;
  for (int column = 0; column < 4000; ++column) row += column == 0 ? "123,5" : "\t123,5";
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  write("grid.txt", row + "\r\n" + row + "\r\n");
  const Snapshot before = files();
  // --type float32 lets 123,5 read as a decimal be a cell, so the run's refusal can come only from
  // the commas and not from a decimal value in an int16 raster.
  const ToolRun result = run_tool({"-q", "--type", "float32", "grid.txt", "out"});
  EXPECT_EQ(result.status, 1) << "converted as " << read("out.hdr");
  EXPECT_EQ(result.err.rfind("ERROR - grid.txt: line 1: the commas may be decimal marks", 0), 0u)
      << result.err;
  EXPECT_EQ(files(), before);
}

// Separator and row-count options refused with status 2; grid.txt holds a grid with nothing wrong,
// so only the options can fail.
TEST_F(SpreadsheetGrids, OptionFaultsTouchNoFile) {
  struct Row {
    std::vector<std::string> options;
    std::string err;
  };
  // Shared ending of the --separator messages: a named separator or one punctuation byte other
  // than '.', '+', '-' and the double quote, which refuses 'pipe', '.' and 'a'.
  const std::string not_a_separator =
      " is not comma, tab, semicolon, space or one punctuation character other than + - . and "
      "\"";
  // The last row pairs two options that each claim the comma; they are refused together whatever
  // the grid holds.
  const Row rows[] = {
      {{"--separator", "pipe"}, "Option --separator: 'pipe'" + not_a_separator},
      {{"--separator", "."}, "Option --separator: '.'" + not_a_separator},
      {{"--separator", "a"}, "Option --separator: 'a'" + not_a_separator},
      {{"--skip-rows", "-1"}, "Option --skip-rows: '-1' is not a count of lines"},
      {{"--skip-rows", "one"}, "Option --skip-rows: 'one' is not a count of lines"},
      {{"--separator", "comma", "--decimal-comma"},
       "Options --decimal-comma and --separator comma both claim the comma; give one of them"},
  };
  write("grid.txt", "1,2\n");
  for (const Row& row : rows) {
    // Rows have no names, so the expected message marks the failing one.
    SCOPED_TRACE(row.err);
    // Option faults name no file in the message.
    expect_refused(row.options, {"grid.txt", "out"}, 2, "ERROR - " + row.err);
  }
}

}  // namespace
