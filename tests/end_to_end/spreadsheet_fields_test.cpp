// Fields as spreadsheets and statistics tools write them: row labels (--skip-columns), words for
// missing cells (--na), values in double quotes; and the faults in them, each at its line and
// column, or refused as options before any file is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

// Needs no members of its own; the tests use write, expect_converted and expect_refused as they
// come through EndToEnd and the tavrix::testing_tool namespace.
class SpreadsheetFields : public EndToEnd {};

// The no-data value the expected int16 cells hold wherever an empty field or a --na word is read
// without --nodata; the row with --nodata 0 shows 0 in its place instead.
constexpr int nd = -9999;
const std::string float_nodata("\xC6\x1C\x3C\x00", 4);  // -9999 as a float32
// The expected bytes of the cell the field 'NaN' gives when only lowercase nan is a --na word;
// expected rasters are byte strings, which also lets a NaN cell match, since NaN compares unequal
// to itself.
const std::string quiet_nan("\x7F\xC0\x00\x00", 4);

// Each row converts one text and is checked against its raster bytes and a run of header lines, so
// label columns and label-only lines show only in NCOLS and NROWS: for 'a,1', 'b', 'c,2' with one
// label column, the line 'b' holds nothing but its label and is no row, leaving NCOLS 1, NROWS 2
// and the cells 1 and 2.
TEST_F(SpreadsheetFields, ReadsLabelsWordsAndQuotes) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string raster;
    std::string header_part;  // a run of lines the .hdr must hold
  };
  // A --na word matches the whole field, quoted or not: '"NA"' is no-data like NA, and an empty
  // quoted field needs --empty-as-nodata just as an empty one does.
  const Row rows[] = {
      {"row labels",
       "a,1,2\nb,3,4\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"an empty label, and a quoted one holding a comma",
       ",1,2\n\"b, c\",3,4\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"numbers as labels",
       "1,10,20\r\n2,30,40\r\n",
       {"--skip-columns", "1"},
       int16_cells({10, 20, 30, 40}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"labels in a blank-separated grid",
       "r1 1 2\n  row_2  3 4\n",
       {"--skip-columns", "1", "--separator", "space"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"two label columns, empty between tabs",
       "x\ty\t1\t2\n\t\t3\t4\n",
       {"--skip-columns", "2"},
       int16_cells({1, 2, 3, 4}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"a comma and a tab after a label are one boundary",
       "a,\t1,2\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"an empty cell after a label",
       "a,,2\n",
       {"--skip-columns", "1", "--empty-as-nodata"},
       int16_cells({nd, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"a line of labels alone is no row",
       "a,1\nb\nc,2\n",
       {"--skip-columns", "1"},
       int16_cells({1, 2}),
       "NCOLS 1\r\nNROWS 2\r\n"},
      {"NA and - as no-data",
       "1,NA,3\nNA,5,-\n",
       {"--na", "NA", "--na", "-"},
       int16_cells({1, nd, 3, nd, 5, nd}),
       "NCOLS 3\r\nNROWS 2\r\n"},
      {"--nodata gives the words' cells",
       "NA 2\n",
       {"--na", "NA", "--nodata", "0"},
       int16_cells({0, 2}),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"a word with a sign, and punctuation",
       "#N/A,1\n-NA,2\n",
       {"--na", "#N/A", "--na", "-NA"},
       int16_cells({nd, 1, nd, 2}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"--na nan: nan is no-data, NaN stays NaN",
       "nan NaN\n",
       {"--na", "nan", "--type", "float32"},
       float_nodata + quiet_nan,
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"quoted values",
       "\"12\",\"-3\"\n\"4\", 5\n",
       {},
       int16_cells({12, -3, 4, 5}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"quoted decimal commas in a ';' grid",
       "\"1,5\";\"2\"\n",
       {"--type", "float32"},
       std::string("\x3F\xC0\x00\x00\x40\x00\x00\x00", 8),
       "NCOLS 2\r\nNROWS 1\r\n"},
      {"a quoted word, and an empty quoted field",
       "\"NA\",\"\"\n1,2\n",
       {"--na", "NA", "--empty-as-nodata"},
       int16_cells({nd, nd, 1, 2}),
       "NCOLS 2\r\nNROWS 2\r\n"},
      {"R's write.csv: a header row, row names, NA",
       "\"\",\"a\",\"b\"\n\"1\",1.5,NA\n\"2\",NA,2.5\n",
       {"--skip-rows", "1", "--skip-columns", "1", "--na", "NA", "--type", "float32"},
       std::string("\x3F\xC0\x00\x00", 4) + float_nodata + float_nodata +
           std::string("\x40\x20\x00\x00", 4),
       "NCOLS 2\r\nNROWS 2\r\n"},
  };
  // Every row writes the same grid.txt and the same output name, so each run overwrites the last
  // one's files; SCOPED_TRACE puts the row's name on any failure inside.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("grid.txt", row.text);
    expect_converted(row.options, {"-q", "grid.txt", "out"}, row.raster, row.header_part);
  }
}

// Columns count bytes from 1 and point at the byte the fault is found on: in '1,"2x"' that is
// column 5, after '1', the comma, the quote and '2'. With --na NAN, 'NAN2' fails at column 6, past
// the word, and gets no --na hint; nor does a 17-letter field, longer than the 16 bytes a --na
// word may hold.
TEST_F(SpreadsheetFields, FaultsSayWhereTheFieldIs) {
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string err;
  };
  // Shared by both unclosed-quote rows; the quote's own column is named, even where the input ends
  // before the line does.
  const std::string unclosed = "a double quote that does not close on its line";
  const Row rows[] = {
      {"a quote that does not close", "1,\"2\n3,4\n", {}, "line 1, column 3: " + unclosed},
      {"a quote that does not close at the end", "1,2\n3,\"4", {}, "line 2, column 3: " + unclosed},
      {"text in quotes that is no value",
       "1,\"2x\"\n",
       {},
       "line 1, column 5: unexpected character 'x'"},
      {"a byte after the closing quote",
       "\"1\"2,3\n",
       {},
       "line 1, column 4: unexpected character '2'"},
      {"an empty quoted field",
       "1,\"\"\n",
       {},
       "line 1, column 3: empty value (--empty-as-nodata reads it as no-data)"},
      {"a word without --na names it",
       "1,NA\n",
       {},
       "line 1, column 3: unexpected character 'N': the field 'NA' is no value; --na NA reads it "
       "as no-data"},
      {"a spreadsheet's #N/A is named for a shell",
       "1,#N/A\n",
       {},
       "line 1, column 3: unexpected character '#': the field '#N/A' is no value; --na \"#N/A\" "
       "reads it as no-data"},
      {"a word longer than --na takes",
       "1,abcdefghijklmnopq\n",
       {},
       "line 1, column 3: unexpected character 'a'"},
      {"--na matches byte for byte",
       "1,na\n",
       {"--na", "NA"},
       "line 1, column 3: unexpected character 'n': the field 'na' is no value; --na na reads it "
       "as no-data"},
      {"a word that runs on past a --na word",
       "1,NAN2\n",
       {"--na", "NAN"},
       "line 1, column 6: unexpected character '2'"},
      {"a lone sign without --na -",
       "1,-\n",
       {},
       "line 1, column 3: sign without digits: the field '-' is no value; --na - reads it as "
       "no-data"},
      {"a label's quote that does not close",
       "\"a,1,2\n",
       {"--skip-columns", "1"},
       "line 1, column 1: " + unclosed},
      {"a quoted value under an ASCII grid header",
       "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 \"2\"\n",
       {},
       "line 6, column 3: unexpected character '\"'"},
      {"a row without its label in a blank-separated grid",
       "a 1 2\n3 4\n",
       {"--skip-columns", "1", "--separator", "space"},
       "line 2: 1 value, expected 2 as on the first row"},
  };
  // Outputs with known contents exist before the first row runs, so every refused run meets files
  // it could overwrite.
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write("grid.txt", row.text);
    // Faults in the input end with status 1 and a message that names the file before the line and
    // column.
    expect_refused(row.options, {"-q", "grid.txt", "out"}, 1, "ERROR - grid.txt: " + row.err);
  }
}

// Refused with status 2: a --na word may not be empty or over 16 bytes, hold a blank, a
// non-printable byte, a quote, a comma, a semicolon or the --separator byte, or begin as a number
// does, and at most 8 are taken.
TEST_F(SpreadsheetFields, OptionFaultsTouchNoFile) {
  struct Row {
    std::vector<std::string> options;
    std::string err;
  };
  // Words such as '-9999', '.5' and '1a' are refused because a number could start them; the value
  // itself is made no-data with --nodata.
  const std::string number =
      " begins as a number does; a value equal to --nodata is a no-data "
      "cell already";
  const Row rows[] = {
      {{"--skip-columns", "-1"}, "Option --skip-columns: '-1' is not a count of fields"},
      {{"--skip-columns", "1.5"}, "Option --skip-columns: '1.5' is not a count of fields"},
      {{"--na", "-9999"}, "Option --na: '-9999'" + number},
      {{"--na", ".5"}, "Option --na: '.5'" + number},
      {{"--na", "1a"}, "Option --na: '1a'" + number},
      {{"--na", ""}, "Option --na: '' is not 1 to 16 bytes"},
      {{"--na", "not available"},
       "Option --na: 'not available' holds a blank or a byte other than printable ASCII"},
      {{"--na", "\"NA\""}, "Option --na: '\"NA\"' holds a double quote, a comma or a semicolon"},
      {{"--na", "n|a", "--separator", "|"},
       "Option --na: 'n|a' holds the separator of --separator"},
      {{"--na", "NA", "--nodata", "none"},
       "Option --na needs a no-data value, and --nodata none gives none"},
      {{"--na", "NA", "--type", "uint8"},
       "Option --na: uint8 cells have no default no-data value; give one with --nodata"},
      {{"--na", "a", "--na", "b", "--na", "c", "--na", "d", "--na", "e", "--na", "f", "--na", "g",
        "--na", "h", "--na", "i"},
       "Option --na: more than 8 tokens"},
  };
  // A grid with nothing wrong, so only the options can fail the run.
  write("grid.txt", "1,2\n");
  for (const Row& row : rows) {
    // Rows have no names, so the expected message marks the failing one.
    SCOPED_TRACE(row.err);
    // Unlike input faults, these messages name no file.
    expect_refused(row.options, {"grid.txt", "out"}, 2, "ERROR - " + row.err);
  }
}

}  // namespace
