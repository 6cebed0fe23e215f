// XYZ grids end to end: the raster's cells at their places, its header, standard input, the
// format options, and each fault of an XYZ input, which leaves every file as it was.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

class Xyz : public EndToEnd {};

std::string xyz_header(int columns, int rows, const char* ulxmap, const char* ulymap,
                       const char* xdim, const char* ydim) {
  return std::string("BYTEORDER      M \r\nNODATA -9999\r\nNCOLS ") + std::to_string(columns) +
         "\r\nNROWS " + std::to_string(rows) + "\r\nULXMAP " + ulxmap + "\r\nULYMAP " + ulymap +
         "\r\nXDIM " + xdim + "\r\nYDIM " + ydim + "\r\n";
}

// A grid of 3 by 4 cells, one cell and one whole row missing, north-up and south-up: the same
// raster, north-up, its no-data cells where no point is.
TEST_F(Xyz, PointsGoToTheirPlacesEitherWayUp) {
  const std::string north_up =
      "10 21 1\n11 21 2\n12 21 3\n10 20.5 4\n12 20.5 6\n10 19.5 7\n11 19.5 8\n12 19.5 9\n";
  const std::string south_up =
      "10 19.5 7\n11 19.5 8\n12 19.5 9\n10 20.5 4\n12 20.5 6\n10 21 1\n11 21 2\n12 21 3\n";
  for (const std::string& text : {north_up, south_up}) {
    SCOPED_TRACE(text);
    write("dem.xyz", text);
    const ToolRun result = run_tool({"dem.xyz", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, banner + std::string(12, '.') + "\r\n");
    EXPECT_EQ(read("out.bil"), int16_cells({1, 2, 3, 4, -9999, 6, -9999, -9999, -9999, 7, 8, 9}));
    EXPECT_EQ(read("out.hdr"), xyz_header(3, 4, "10", "21", "1", "0.5"));
  }
}

// Arc seconds printed with six decimals step by 0.000277 or 0.000278: the smallest step, 0.3%
// short, would put the 5th column a cell's 100th off. The cells are the extent spread over its
// steps apart (as GDAL reads them), every point at its place.
TEST_F(Xyz, ArcSecondsPrintedWithSixDecimalsAreSpacedAsTheExtentOverItsSteps) {
  constexpr int columns = 100;
  constexpr int rows = 3;
  std::string text;
  std::string cells;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      std::array<char, 64> line{};
      std::snprintf(line.data(), line.size(), "%.6f %.6f %d\n", column / 3600.0, 1 - row / 3600.0,
                    row * columns + column);
      text += line.data();
      cells += int16_cells({row * columns + column});
    }
  }
  write("arc.xyz", text);
  const ToolRun result = run_tool({"-q", "arc.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(read("out.bil") == cells);
  EXPECT_EQ(read("out.hdr"),
            xyz_header(columns, rows, "0", "1", "0.0002777777777777778", "0.00027800000000000047"));
}

// Arc seconds over a whole degree: 3601 columns, whose smallest step printed (0.000277) would
// count 3610 steps across. The mean of the steps counts 3600, by rows and by columns alike.
TEST_F(Xyz, ArcSecondRowsOfADegreeHold3601Columns) {
  constexpr int columns = 3601;
  constexpr int rows = 2;
  std::string by_rows;
  std::string by_columns;
  std::string cells;
  const auto line = [](int row, int column) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.6f %.6f %d\n", 138 + column / 3600.0,
                  -34 - row / 3600.0, column % 1000 + row);
    return std::string(text.data());
  };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      by_rows += line(row, column);
      cells += int16_cells({column % 1000 + row});
    }
  }
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) by_columns += line(row, column);
  }
  for (const std::string& text : {by_rows, by_columns}) {
    write("arc.xyz", text);
    const ToolRun result = run_tool({"-q", "arc.xyz", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read("out.bil") == cells);
    EXPECT_EQ(read("out.hdr"), xyz_header(columns, rows, "138", "-34", "0.0002777777777777778",
                                          "0.0002780000000015548"));
  }
}

// The points of one grid (4 columns by 3 rows, a cell missing) in every order: by rows, by
// columns from the north or the south, x falling along rows, rows shuffled, all shuffled. Each
// gives the raster and header of the points by rows, north-up; z values the quick reading
// leaves to the scanner (a plus sign) are placed too.
TEST_F(Xyz, PointsInAnyOrderGiveTheRasterOfTheirRows) {
  struct Point {
    const char* x;
    const char* y;
    const char* z;
  };
  // By rows, north first; the cell at (1.5, 20) has no point.
  const std::vector<Point> rows = {
      {"0", "20.5", "1"},    {"0.5", "20.5", "2"}, {"1", "20.5", "3"},   {"1.5", "20.5", "4"},
      {"0", "20", "5"},      {"0.5", "20", "+6"},  {"1", "20", "7"},     {"0", "19.5", "9"},
      {"0.5", "19.5", "10"}, {"1", "19.5", "11"},  {"1.5", "19.5", "12"}};
  const auto text_of = [&](const std::vector<int>& order) {
    std::string text;
    for (const int index : order) {
      const Point& point = rows[static_cast<std::size_t>(index)];
      text += std::string(point.x) + " " + point.y + " " + point.z + "\n";
    }
    return text;
  };
  const std::pair<const char*, std::vector<int>> orders[] = {
      {"rows", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"columns, north first", {0, 4, 7, 1, 5, 8, 2, 6, 9, 3, 10}},
      {"columns, south first", {7, 4, 0, 8, 5, 1, 9, 6, 2, 10, 3}},
      {"x falling", {3, 2, 1, 0, 6, 5, 4, 10, 9, 8, 7}},
      {"rows shuffled", {4, 5, 6, 0, 1, 2, 3, 7, 8, 9, 10}},
      {"all shuffled", {6, 0, 10, 3, 8, 1, 5, 9, 2, 7, 4}},
  };
  const std::string cells = int16_cells({1, 2, 3, 4, 5, 6, 7, -9999, 9, 10, 11, 12});
  for (const auto& [name, order] : orders) {
    SCOPED_TRACE(name);
    write("dem.xyz", text_of(order));
    const ToolRun result = run_tool({"-q", "--type", "int16", "dem.xyz", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), cells);
    EXPECT_EQ(read("out.hdr"), xyz_header(4, 3, "0", "20.5", "0.5", "0.5"));
  }
}

// A grid by columns larger than a read of the input, through standard input and with a line
// of column names: every point at its place.
TEST_F(Xyz, LargeGridByColumnsFromStandardInput) {
  constexpr int columns = 300;
  constexpr int rows = 200;
  std::string text = "x,y,z\n";
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) {
      text += std::to_string(500000 + 25 * column) + "," + std::to_string(4000000 - 25 * row) +
              "," + std::to_string((row * 7 + column * 13) % 2000) + "\n";
    }
  }
  std::string cells;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      cells += int16_cells({(row * 7 + column * 13) % 2000});
    }
  }
  write("dem.xyz", text);
  const ToolRun result = run_tool({"-q", "--format", "xyz", "-", "out"}, "", "cat dem.xyz");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(read("out.bil") == cells);
  EXPECT_EQ(read("out.hdr"), xyz_header(columns, rows, "500000", "4000000", "25", "25"));
}

// A large grid by columns (about 10 MB) is placed in the pass that finds its grid, on the grid
// its first and last lines show, in two halves at once. Where a point in the middle widens the
// grid, or falls on the cell of another, or its z is no value, the guess is dropped and the
// passes over the whole find each as they would alone.
TEST_F(Xyz, LargeGridByColumnsPlacedInThePassThatFindsIt) {
  constexpr int rows = 2000;
  constexpr int columns = 400;
  std::string text;
  // Every 7th cell of every 5th column missing.
  const auto missing = [](int row, int column) { return column % 5 == 2 && row % 7 == 3; };
  const auto z_of = [](int row, int column) { return (row * columns + column) % 30000; };
  for (int column = 0; column < columns; ++column) {
    for (int row = 0; row < rows; ++row) {
      if (missing(row, column)) continue;
      text += std::to_string(1000 + column * 10) + " " + std::to_string(9000 - row * 10) + " " +
              std::to_string(z_of(row, column)) + "\n";
    }
  }
  std::string cells;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      cells += int16_cells({missing(row, column) ? -9999 : z_of(row, column)});
    }
  }
  write("big.xyz", text);
  ToolRun result = run_tool({"-q", "big.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(read("out.bil") == cells);
  EXPECT_EQ(read("out.hdr"), xyz_header(columns, rows, "1000", "9000", "10", "10"));

  // Lines put amid the others, 5 MB in: the line number of the first.
  const std::size_t middle = text.find('\n', 5'000'000) + 1;
  const auto line_of = [&](std::size_t offset) {
    return std::to_string(
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n') + 1);
  };
  const auto with_lines_amid = [&](const std::string& lines) {
    return text.substr(0, middle) + lines + text.substr(middle);
  };
  // A point west of every other widens the grid by a column of no-data cells but one.
  write("big.xyz", with_lines_amid("990 9000 7\n"));
  result = run_tool({"-q", "big.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.hdr"), xyz_header(columns + 1, rows, "990", "9000", "10", "10"));
  const std::string wider = read("out.bil");
  ASSERT_EQ(wider.size(), static_cast<std::size_t>(rows * (columns + 1)) * 2);
  EXPECT_EQ(wider.substr(0, 4), int16_cells({7, (0 * columns + 0) % 30000}));
  EXPECT_EQ(wider.substr(static_cast<std::size_t>(columns + 1) * 2, 2), int16_cells({-9999}));

  write("big.xyz", with_lines_amid("1000 9000 7\n"));
  result = run_tool({"-q", "big.xyz", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - big.xyz: line " + line_of(middle) +
                            ", column 1: a repeated cell: x '1000' and y '9000' fall on the cell "
                            "of line 1\r\n");

  // The cell of this line has no other point.
  write("big.xyz", with_lines_amid("1020 8970 4x\n"));
  result = run_tool({"-q", "big.xyz", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - big.xyz: line " + line_of(middle) +
                            ", column 12: unexpected character 'x'\r\n");
}

// A header line names the columns; --xyz-columns picks them by hand; a semicolon file has
// decimal commas; lines may end with a lone CR; standard input is spooled and leaves nothing
// behind.
TEST_F(Xyz, ColumnsSeparatorsAndStandardInput) {
  write("named.xyz", "id,Northing,Easting,height\n7,5,1,-3\n8,5,2,4\n");
  ToolRun result = run_tool({"-q", "named.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), int16_cells({-3, 4}));

  write("points.txt", "7 1 5 -3\n8 2 5 4\n");
  result = run_tool({"-q", "--format", "xyz", "--xyz-columns", "2,3,4", "points.txt", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), int16_cells({-3, 4}));

  write("cr.xyz", "0 5 -3\r1 5 4\r");
  result = run_tool({"-q", "cr.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), int16_cells({-3, 4}));

  write("semi.xyz", "x;y;z\n0,5;1;1,5\n1,5;1;2,25\n");
  result = run_tool({"-q", "--type", "float32", "semi.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), std::string("\x3F\xC0\x00\x00\x40\x10\x00\x00", 8));
  EXPECT_NE(read("out.hdr").find("ULXMAP 0.5\r\n"), std::string::npos);

  // Columns apart by blanks, a comma among them on the first data line: decimal commas, as
  // GDAL reads them (its values would otherwise lose their fractions, and x and y shift).
  struct DecimalCommaCase {
    const char* text;
    std::string raster;
    const char* ulxmap;
  };
  const DecimalCommaCase decimal_commas[] = {
      {"0 1 2,5\n1 1 3\n", std::string("\x40\x20\x00\x00\x40\x40\x00\x00", 8), "0"},
      {"x\ty\tz\r\n0\t1\t-2,5\r\n1\t1\t3,25\r\n",
       std::string("\xC0\x20\x00\x00\x40\x50\x00\x00", 8), "0"},
      {"0,5 1,5 2\n1,5 1,5 3\n", std::string("\x40\x00\x00\x00\x40\x40\x00\x00", 8), "0.5"},
      // A comma in a column past z, which is not read, says nothing of the values' commas.
      {"0 1 2.5 a,b\n1 1 3 c,d\n", std::string("\x40\x20\x00\x00\x40\x40\x00\x00", 8), "0"},
  };
  for (const DecimalCommaCase& test : decimal_commas) {
    SCOPED_TRACE(test.text);
    write("blanks.xyz", test.text);
    result = run_tool({"-q", "--type", "float32", "blanks.xyz", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), test.raster);
    EXPECT_NE(read("out.hdr").find(std::string("ULXMAP ") + test.ulxmap + "\r\n"),
              std::string::npos);
  }

  const Snapshot before = files();
  result = run_tool({"-q", "--format=xyz", "-", "piped"}, "", "printf '0 1 5\\n1 1 6\\n'");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("piped.bil"), int16_cells({5, 6}));
  Snapshot after = files();
  for (const char* name : {"piped.bil", "piped.hdr"}) after.erase(name);
  EXPECT_EQ(after, before);
}

// Standard input redirected from a file whose first line the shell has already read: the input
// is what follows, as for a plain grid, not the file from its first byte.
TEST_F(Xyz, StandardInputFromAFileReadPartly) {
  write("points.xyz", "5 5 9\n0 1 5\n1 1 6\n");
  const ToolRun result =
      run_tool({"-q", "--format", "xyz", "-", "out"}, "exec <points.xyz; read -r first;");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), int16_cells({5, 6}));
  EXPECT_EQ(read("out.hdr"), xyz_header(2, 1, "0", "1", "1", "1"));
}

// --format overrides the detection both ways.
TEST_F(Xyz, FormatOptionOverridesTheName) {
  write("grid.xyz", "1,2,3\n4,5,6\n");
  ToolRun result = run_tool({"-q", "--format", "plain", "grid.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.hdr").substr(0, 43), header_for(3, 2).substr(0, 43));
  result = run_tool({"-q", "--format", "esri", "grid.xyz", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.rfind("ERROR - grid.xyz: no ESRI ASCII grid header", 0), 0u) << result.err;
  result = run_tool({"--format", "csv", "grid.xyz", "out"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "ERROR - Option --format: 'csv' is not plain, esri or xyz\r\n");
  result = run_tool({"--xyz-columns", "1,1,2", "grid.xyz", "out"});
  EXPECT_EQ(result.status, 2);
}

// An input large enough to be scanned in two halves: the raster of one scan, and a fault in the
// second half named at its line.
TEST_F(Xyz, LargeInputsAsOneScan) {
  constexpr int rows = 400;
  constexpr int columns = 2000;  // about 10 MB of text
  for (const bool south_up : {false, true}) {
    SCOPED_TRACE(south_up ? "south-up" : "north-up");
    std::string text;
    std::string cells;
    for (int i = 0; i < rows; ++i) {
      const int row = south_up ? rows - 1 - i : i;
      for (int column = 0; column < columns; ++column) {
        // Every 7th cell of every 5th row missing.
        if (row % 5 == 2 && column % 7 == 3) continue;
        text += std::to_string(1000 + column * 10) + " " + std::to_string(9000 - row * 10) + " " +
                std::to_string((row * columns + column) % 30000) + "\n";
      }
    }
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        cells += int16_cells(
            {row % 5 == 2 && column % 7 == 3 ? -9999 : (row * columns + column) % 30000});
      }
    }
    write("big.xyz", text);
    ToolRun result = run_tool({"-q", "big.xyz", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read("out.bil") == cells);
    EXPECT_EQ(read("out.hdr"), xyz_header(columns, rows, "1000", "9000", "10", "10"));

    // The last line repeats the one before.
    const std::size_t last = text.rfind('\n', text.size() - 2) + 1;
    write("big.xyz", text + text.substr(last));
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    result = run_tool({"-q", "big.xyz", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("ERROR - big.xyz: line " + std::to_string(lines + 1) +
                                   ", column 1: a repeated cell",
                               0),
              0u)
        << result.err;

    // A z that is no number on the last line: found by the second pass.
    const std::string last_line = text.substr(last, text.size() - last - 1);
    write("big.xyz", text.substr(0, last) + last_line + "x\n");
    result = run_tool({"-q", "big.xyz", "out"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR - big.xyz: line " + std::to_string(lines) + ", column " +
                              std::to_string(last_line.size() + 1) +
                              ": unexpected character 'x'\r\n");
  }
}

// A large grid is converted in one pass where its first and last lines tell its layout. Where
// points between them widen the grid, narrow its spacing or stretch it a little, the raster
// and its header are those of all points all the same.
struct MisleadingEndsCase {
  const char* name;
  int step;                                        // the spacing of x the points lie on
  std::vector<std::array<int, 2>> left_out;        // (row, column) of the regular points
  std::vector<std::pair<int, std::string>> added;  // row and x of points added to a row
  const char* xdim;
  const char* line_end = "\n";
};

TEST_F(Xyz, LargeInputsWhoseEndsMisleadAreConvertedAllTheSame) {
  constexpr int rows = 400;
  constexpr int columns = 2000;  // every 10 in x: about 10 MB of text
  // Rows at both ends, more than the 16th of the file at each end that the guess reads.
  std::vector<std::array<int, 2>> first_cells_of_edge_rows;
  for (int row = 0; row < 50; ++row) {
    first_cells_of_edge_rows.push_back({row, 0});
    first_cells_of_edge_rows.push_back({rows - 1 - row, 0});
  }
  const MisleadingEndsCase cases[] = {
      {"ends that tell all", 10, {{150, 0}}, {}, "10"},
      {"ends that tell all, CR LF", 10, {{150, 0}}, {}, "10", "\r\n"},
      {"the first and last rows start late", 10, first_cells_of_edge_rows, {}, "10"},
      {"a point past the others' east end", 10, {}, {{200, "21000"}}, "10"},
      {"a point between two others", 5, {}, {{200, "1005"}}, "5"},
      // Within the tolerance of the lattice, but the spacing is the extent's over the steps.
      {"a point a little past the others' east end",
       10,
       {{200, columns - 1}},
       {{200, "20990.001"}},
       "10.000000500250126"},
  };
  for (const MisleadingEndsCase& test : cases) {
    SCOPED_TRACE(test.name);
    double x_max = 1000 + (columns - 1) * 10;
    for (const auto& [row, x] : test.added) x_max = std::max(x_max, std::stod(x));
    const int grid_columns = static_cast<int>(std::lround((x_max - 1000) / test.step)) + 1;
    std::vector<int> cells(static_cast<std::size_t>(grid_columns) * rows, -9999);
    std::string text;
    for (int row = 0; row < rows; ++row) {
      std::vector<std::pair<double, std::string>> xs;
      for (int column = 0; column < columns; ++column) {
        const std::array<int, 2> place{row, column};
        if (std::find(test.left_out.begin(), test.left_out.end(), place) == test.left_out.end()) {
          xs.emplace_back(1000 + column * 10, std::to_string(1000 + column * 10));
        }
      }
      for (const auto& [added_row, x] : test.added) {
        if (added_row == row) xs.emplace_back(std::stod(x), x);
      }
      std::sort(xs.begin(), xs.end());
      for (const auto& [x, x_text] : xs) {
        const int z = (row * 7 + static_cast<int>(x)) % 30000;
        text += x_text + " " + std::to_string(9000 - row * 10) + " " + std::to_string(z) +
                test.line_end;
        cells[static_cast<std::size_t>(row * grid_columns + std::lround((x - 1000) / test.step))] =
            z;
      }
    }
    std::string bytes;
    for (const int cell : cells) bytes += int16_cells({cell});
    write("big.xyz", text);
    const ToolRun result = run_tool({"-q", "big.xyz", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read("out.bil") == bytes);
    EXPECT_EQ(read("out.hdr"), xyz_header(grid_columns, rows, "1000", "9000", test.xdim, "10"));
  }
}

// A 0x1A byte ends the input: in the first half of a large grid, whose last 16th then shows
// points past the input's end, the raster and its header are those of the lines before it, as
// from a file that ends there, and the raster holds no cell more than its header says.
TEST_F(Xyz, LargeInputEndedByA1AByteInItsFirstHalf) {
  constexpr int rows = 400;
  constexpr int columns = 2000;  // about 10 MB of text
  constexpr int rows_before = 120;
  std::string before;
  std::string cells;
  for (int row = 0; row < rows_before; ++row) {
    for (int column = 0; column < columns; ++column) {
      const int z = (row * columns + column) % 30000;
      before += std::to_string(1000 + column * 10) + " " + std::to_string(9000 - row * 10) + " " +
                std::to_string(z) + "\n";
      cells += int16_cells({z});
    }
  }
  std::string after;
  for (int row = rows_before; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      after += std::to_string(1000 + column * 10) + " " + std::to_string(9000 - row * 10) + " 1\n";
    }
  }
  write("big.xyz", before + '\x1a' + after);
  const ToolRun result = run_tool({"-q", "big.xyz", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.hdr"), xyz_header(columns, rows_before, "1000", "9000", "10", "10"));
  const std::string raster = read("out.bil");
  EXPECT_EQ(raster.size(), cells.size()) << "the raster holds more cells than its header says";
  EXPECT_TRUE(raster.substr(0, cells.size()) == cells);
}

// Lines amid a row of a large grid, in either half of the file, that the loop over the plain
// points of a row leaves to the reading of one line at a time: the cells and the faults are
// those of the same lines anywhere else. X and Y stand for the point's coordinates; in a
// message, LINE for its line's number and NEXT for the next one's.
struct MidRowCase {
  const char* name;
  const char* lines;
  int cell;                       // the point's cell, where the grid converts
  const char* message = nullptr;  // the error after "ERROR - big.xyz: ", where it does not
};

std::string replaced(std::string text, const std::string& name, const std::string& value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
    text.replace(at, name.size(), value);
    at += value.size();
  }
  return text;
}

TEST_F(Xyz, LinesAmidALargeGridsRowsReadAsAnywhereElse) {
  constexpr int rows = 400;
  constexpr int columns = 2000;
  constexpr int column = 1000;
  const MidRowCase cases[] = {
      {"a z the quick reading leaves to the scanner", "X Y +7", 7},
      {"commas", "X,Y,5", 5},
      {"a CR LF line end", "X Y 5\r", 5},
      {"tabs and blanks", " X\tY  5", 5},
      {"z outside int16", "X Y 40000", 0,
       "line LINE, column 12: value 40000 is outside -32768..32767 (use --type int32 or --type "
       "auto)"},
      {"a comma amid blanks, which may be a decimal comma", "X Y 5,5", 0,
       "line LINE, column 13: a comma among columns apart by blanks, which may be a decimal "
       "comma: commas are read as decimal marks only where the first data line holds them so"},
      {"a repeated line", "X Y 5\nX Y 6", 0,
       "line NEXT, column 1: a repeated cell: x 'X' and y 'Y' as on line LINE"},
  };
  for (const int row : {100, 300}) {
    for (const MidRowCase& test : cases) {
      SCOPED_TRACE(testing::Message() << test.name << ", row " << row);
      const std::string x = std::to_string(1000 + column * 10);
      const std::string y = std::to_string(9000 - row * 10);
      std::string text;
      std::string cells;
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
          const int z = (i * columns + j) % 30000;
          const bool amid = i == row && j == column;
          text += amid ? replaced(replaced(test.lines, "X", x), "Y", y)
                       : std::to_string(1000 + j * 10) + " " + std::to_string(9000 - i * 10) + " " +
                             std::to_string(z);
          text += "\n";
          cells += int16_cells({amid ? test.cell : z});
        }
      }
      write("big.xyz", text);
      const ToolRun result = run_tool({"-q", "--type", "int16", "big.xyz", "out"});
      if (test.message == nullptr) {
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(read("out.bil") == cells);
        EXPECT_EQ(read("out.hdr"), xyz_header(columns, rows, "1000", "9000", "10", "10"));
        continue;
      }
      const int line = row * columns + column + 1;
      std::string message = replaced(test.message, "LINE", std::to_string(line));
      message = replaced(replaced(message, "NEXT", std::to_string(line + 1)), "X", x);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, "ERROR - big.xyz: " + replaced(message, "Y", y) + "\r\n");
    }
  }
}

struct FaultCase {
  const char* name;
  const char* text;
  const char* message;  // the error line, less "ERROR - dem.xyz" and its line end
};

const FaultCase fault_cases[] = {
    {"too few columns", "0 0 1\r\n1 0 \r\n", ": line 2, column 4: 2 columns, expected at least 3"},
    {"x not a number", "0 0 1\n1a 0 2\n", ": line 2, column 1: x '1a' is not a number"},
    {"y empty", "0,0,1\n1,,2\n", ": line 2, column 3: y '' is not a number"},
    {"z empty", "0,0,1\n1,0,,\n",
     ": line 2, column 5: empty value (--empty-as-nodata reads it as no-data)"},
    {"y not a number", "0 0 1\n1 -- 2\n", ": line 2, column 3: y '--' is not a number"},
    {"repeated cell", "0 0 1\n1 0 2\n1 0 3\n",
     ": line 3, column 1: a repeated cell: x '1' and y '0' as on line 2"},
    {"repeated cell in any order", "0 0 1\n0 1 2\n1 0 3\n0 1 4\n",
     ": line 4, column 1: a repeated cell: x '0' and y '1' fall on the cell of line 2"},
    {"points in any order off every lattice", "0 0 1\n1 1 2\n2.5 0 3\n",
     ": the points lie on no regular grid: x 2.5 lies 0.5 of a cell off the lattice of cells 1 "
     "apart; interpolating them into a raster is another tool's job (gdal_grid, for one)"},
    // Coordinates rounded to the millimetre lie on a lattice of millimetres, which the points
    // of a scan fill too thinly to be a grid.
    {"scattered points on a fine lattice", "0 0 1\n0.001 10 2\n10 0.001 3\n",
     ": the points lie on no regular grid: 3 points would fill less than 1/256 of the cells "
     "that their smallest steps make; interpolating them into a raster is another tool's job "
     "(gdal_grid, for one)"},
    {"off the lattice", "0 0 1\n1 0 2\n2.5 0 3\n",
     ": line 3, column 1: x '2.5' lies off the grid, whose cells are 1 apart (by 0.5 of a cell)"
     "; where the points lie on no regular grid, interpolating them into a raster is another "
     "tool's job (gdal_grid, for one)"},
    // The smallest step lies within two 100ths of a cell of the extent spread over its four
    // steps (1.01), as two points each within the tolerance of their places may; the points
    // are checked against that spacing, and the third lies off it.
    {"off the lattice of the extent's steps", "0 0 1\n1 0 2\n2 0 3\n3 0 4\n4.04 0 5\n",
     ": line 3, column 1: x '2' lies off the grid, whose cells are 1.01 apart (by "
     "0.01980198019801982 of a cell)"
     "; where the points lie on no regular grid, interpolating them into a raster is another "
     "tool's job (gdal_grid, for one)"},
    // The first data line has no comma to tell what commas are: one later among columns apart
    // by blanks may be a decimal comma, which read as a separator would drop the fraction.
    {"a comma amid blank-separated columns after a first line without one", "0 0 1\n1 0 2,5\n",
     ": line 2, column 6: a comma among columns apart by blanks, which may be a decimal comma: "
     "commas are read as decimal marks only where the first data line holds them so"},
    {"blanks between columns after a first line of commas", "0,0,1\n1 0 2,5\n",
     ": line 2, column 6: a comma among columns apart by blanks, which may be a decimal comma: "
     "commas are read as decimal marks only where the first data line holds them so"},
    {"z out of int16", "0 0 1\n1 0 40000\n",
     ": line 2, column 5: value 40000 is outside -32768..32767 (use --type int32 or --type auto)"},
    {"z decimal in int16", "0 0 1\n1 0 2.5\n",
     ": line 2, column 6: '.': the value is not an integer (--type float32 reads decimal values)"},
    {"no points", "x y z\n\n", ": no values"},
    {"single point", "5 5 1\n", ": a single point gives no cell size: give --xdim and --ydim"},
};

TEST_F(Xyz, FaultsNameTheLineAndTouchNothing) {
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  for (const FaultCase& fault : fault_cases) {
    SCOPED_TRACE(fault.name);
    write("dem.xyz", fault.text);
    expect_refused({"--type", "int16"}, {"-q", "dem.xyz", "out"}, 1,
                   std::string("ERROR - dem.xyz") + fault.message);
  }
}

}  // namespace
