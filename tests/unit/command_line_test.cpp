/*
 * Tests parse_command_line, which turns an argument list into a Command whose action is convert,
 * usage, help, version or invalid. A convert carries RunSettings; an invalid carries one error
 * line. The cases cover options before or after the names, each cell type's range for --nodata,
 * the way --type auto picks a type, several inputs read as tiles, the help text's layout, the
 * gdal_translate spellings, .prj files and --srs, and xyz columns. A second group tests
 * forced_kernel, which accepts a kernel name only when scan_kernel_runs_here says this processor
 * can run that kernel. Every test parses its own argument list, and the tests that write a file
 * remove it again.
 */
#include "cli/command_line.h"
#include "cli/forced_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavrix::cli {
namespace {

using Action = Command::Action;

// Options mix freely with the names. "-120.5" after --ulxmap is taken as that option's value, not
// as an option. "--ydim=2.5" is the attached form of a value. "-q" after the output name still
// counts.
TEST(CommandLine, OptionsStandBeforeOrAfterTheNames) {
  const Command command = parse_command_line(
      {"--ulxmap", "-120.5", "in.csv", "--ydim=2.5", "out", "-q", "--type", "float32", "--nodata",
       "-3.5", "--empty-as-nodata", "--full-header", "--decimal-comma"});
  // ASSERT ends the test here, with the parser's error shown, so the field checks below never read
  // the settings of a failed parse.
  ASSERT_EQ(command.action, Action::convert) << command.error;
  const RunSettings& settings = command.settings;
  EXPECT_EQ(settings.input_path, "in.csv");
  EXPECT_EQ(settings.output_name, "out");
  EXPECT_EQ(settings.ulxmap, -120.5);
  EXPECT_EQ(settings.ydim, 2.5);
  // Options that are not given stay empty optionals, so they test false rather than being 0.
  EXPECT_FALSE(settings.ulymap);
  EXPECT_FALSE(settings.xdim);
  EXPECT_EQ(settings.nodata, -3.5);
  EXPECT_EQ(settings.cell_type, CellType::float32);
  EXPECT_TRUE(settings.empty_as_nodata);
  EXPECT_TRUE(settings.full_header);
  EXPECT_TRUE(settings.decimal_comma);
  EXPECT_EQ(settings.console_mode, ConsoleMode::quiet);
}

// Any of the three letter cases of nan is a float32 no-data value. EXPECT_EQ cannot compare NaN
// with NaN, so std::isnan checks the value.
TEST(CommandLine, NodataNanIsAFloat32NoDataValue) {
  for (const char* nan : {"nan", "NaN", "NAN"}) {
    const Command command = parse_command_line({"--type", "float32", "--nodata", nan, "in", "o"});
    ASSERT_EQ(command.action, Action::convert) << command.error;
    ASSERT_TRUE(command.settings.nodata);
    EXPECT_TRUE(std::isnan(*command.settings.nodata));
  }
  // Without --type the cells are int16, as the error's range and type name show, and an integer
  // type takes no NaN.
  const Command integer = parse_command_line({"--nodata", "nan", "in", "out"});
  EXPECT_EQ(integer.error,
            "ERROR - Option --nodata: 'nan' is not an integer in -32768..32767 (int16)");
}

TEST(CommandLine, ByteOrder) {
  // With no --byteorder the settings default to msb, and a later --byteorder=msb also gives msb.
  EXPECT_EQ(parse_command_line({"in", "out"}).settings.byte_order, ByteOrder::msb);
  EXPECT_EQ(parse_command_line({"--byteorder", "lsb", "in", "out"}).settings.byte_order,
            ByteOrder::lsb);
  EXPECT_EQ(parse_command_line({"in", "out", "--byteorder=msb"}).settings.byte_order,
            ByteOrder::msb);
}

// --type auto starts with the narrowest type that holds --nodata; a later --type wins.
TEST(CommandLine, AutoTypeStartsWhereTheNodataValueFits) {
  // Each row gives the arguments and the type, no-data value and auto flag expected. Traced
  // examples: 40000 is above int16's 32767, so int32 is used; 2147483648 is one above int32's
  // largest, so float32 is used; -9999.5 is not an integer, so float32 is used. The last row shows
  // that a later --type uint8 replaces auto and clears the flag.
  const struct {
    std::vector<std::string> arguments;
    CellType type;
    std::optional<double> nodata;
    bool auto_type;
  } rows[] = {
      {{"--type", "auto"}, CellType::int16, std::nullopt, true},
      {{"--type", "auto", "--nodata", "-32768"}, CellType::int16, -32768, true},
      {{"--nodata", "40000", "--type", "auto"}, CellType::int32, 40000, true},
      {{"--type", "auto", "--nodata", "2147483647"}, CellType::int32, 2147483647, true},
      {{"--type", "auto", "--nodata", "2147483648"}, CellType::float32, 2147483648.0, true},
      {{"--type", "auto", "--nodata", "-9999.5"}, CellType::float32, -9999.5, true},
      {{"--type", "auto", "--type", "uint8"}, CellType::uint8, std::nullopt, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    std::vector<std::string> arguments = row.arguments;
    // The two names go after the options so that each row can reach convert.
    arguments.insert(arguments.end(), {"in", "out"});
    const Command command = parse_command_line(arguments);
    ASSERT_EQ(command.action, Action::convert) << command.error;
    EXPECT_EQ(command.settings.cell_type, row.type);
    EXPECT_EQ(command.settings.nodata, row.nodata);
    EXPECT_EQ(command.settings.auto_type, row.auto_type);
  }
  // 1e39 is beyond float32's largest value, about 3.4e38, so auto finds no type among these rows
  // that holds it, and the error names float32.
  const Command refused = parse_command_line({"--type", "auto", "--nodata", "1e39", "in", "out"});
  EXPECT_EQ(refused.action, Action::invalid);
  EXPECT_EQ(refused.error,
            "ERROR - Option --nodata: '1e39' is not a finite number within float32's range "
            "(float32)");
}

TEST(CommandLine, PlainNamesAndTheirEdges) {
  struct Row {
    std::vector<std::string> arguments;
    Action action;
    std::string input;
    std::string output;
  };
  // Empty strings and "-" still count as names. "--" ends the options, so "-x.csv" and "--y"
  // become names. One name, even with -q, gives usage. -h or --version anywhere wins, even after
  // three names.
  const Row rows[] = {
      {{"in.csv", "out"}, Action::convert, "in.csv", "out"},
      {{"", ""}, Action::convert, "", ""},
      {{"-", "out"}, Action::convert, "-", "out"},
      {{"--", "-x.csv", "--y"}, Action::convert, "-x.csv", "--y"},
      {{"in.csv", "--", "-"}, Action::convert, "in.csv", "-"},
      {{}, Action::usage, "", ""},
      {{"in.csv"}, Action::usage, "", ""},
      {{"-q", "in.csv"}, Action::usage, "", ""},
      {{"--help"}, Action::help, "", ""},
      {{"a", "b", "c", "-h"}, Action::help, "", ""},
      {{"-V"}, Action::version, "", ""},
      {{"in.csv", "out", "--version"}, Action::version, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    const Command command = parse_command_line(row.arguments);
    EXPECT_EQ(command.action, row.action) << command.error;
    // Only a convert carries names to check; the other actions leave the settings unchecked.
    if (row.action != Action::convert) continue;
    EXPECT_EQ(command.settings.input_path, row.input);
    EXPECT_EQ(command.settings.output_name, row.output);
  }
}

// Several inputs are tiles of one raster, the last name its output, as for cp and mv.
TEST(CommandLine, SeveralInputsAreTilesTheLastNameTheOutput) {
  // "-q" sits between tile names. The three inputs become tile_paths, the last name "out" is the
  // output, and overlap defaults to refuse.
  Command command = parse_command_line({"a.asc", "-q", "b.asc", "c.asc.gz", "out"});
  ASSERT_EQ(command.action, Action::convert) << command.error;
  EXPECT_EQ(command.settings.tile_paths, (std::vector<std::string>{"a.asc", "b.asc", "c.asc.gz"}));
  EXPECT_EQ(command.settings.output_name, "out");
  EXPECT_EQ(command.settings.overlap, TileOverlap::refuse);
  // With a single input the tile list stays empty.
  EXPECT_TRUE(parse_command_line({"a.asc", "out"}).settings.tile_paths.empty());
  EXPECT_EQ(parse_command_line({"--overlap", "first", "a", "b", "o"}).settings.overlap,
            TileOverlap::first);
  EXPECT_EQ(parse_command_line({"a", "b", "--overlap=last", "o"}).settings.overlap,
            TileOverlap::last);
  // Grid placement options are refused with tiles whether they come before or after the names.
  // --nodata none is refused because the cells between tiles need a value.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--overlap", "middle", "a", "b", "o"},
       "ERROR - Option --overlap: 'middle' is not first or last"},
      {{"--ulxmap", "5", "a", "b", "o"},
       "ERROR - Options --ulxmap, --ulymap, --xdim, --ydim and "
       "--ullr place one grid; tiles lie where their headers place them"},
      {{"a", "b", "o", "--ullr", "0", "1", "1", "0"},
       "ERROR - Options --ulxmap, --ulymap, --xdim, "
       "--ydim and --ullr place one grid; tiles lie where their headers place them"},
      {{"--nodata", "none", "a", "b", "o"},
       "ERROR - Option --nodata none leaves no value for the cells between tiles"},
  };
  for (const auto& [arguments, error] : refused) {
    command = parse_command_line(arguments);
    EXPECT_EQ(command.action, Action::invalid);
    EXPECT_EQ(command.error, error);
  }
}

TEST(CommandLine, HelpGroupsTheOptionsUnderHeadings) {
  const std::string help = help_text();
  // Each heading must be found after the one before it. Because last starts at 0 and the check is
  // strict, the first heading may not sit at index 0.
  std::size_t last = 0;
  for (const char* heading :
       {"Where the raster lies:\r\n", "Cells and header:\r\n", "Reading a grid:\r\n",
        "Tiles (two inputs or more):\r\n", "Console:\r\n"}) {
    const std::size_t at = help.find(heading);
    ASSERT_NE(at, std::string::npos) << heading;
    EXPECT_GT(at, last) << heading;
    last = at;
  }
  // The --overlap entry shows its value's name, WHICH.
  EXPECT_NE(help.find("--overlap WHICH"), std::string::npos);
}

TEST(CommandLine, ValuesAsEachTypeTakesThem) {
  struct Row {
    std::vector<std::string> arguments;
    double nodata;
  };
  // Traced values: "+32767" takes its sign. "0.1" for float32 is stored as 0.1f widened, not as
  // the double 0.1. 1e-50 and a huge negative exponent become 0 for float32 rather than being
  // refused, whereas --ulxmap 1e-400 is refused below. 1e-45 becomes float32's smallest subnormal.
  // "-0" is 0 for uint8. A value just above float32's largest is read as that largest, whereas
  // 3.5e38 is refused below.
  const Row rows[] = {
      {{"--nodata", "-32768"}, -32768},
      {{"--nodata", "+32767"}, 32767},
      {{"--type", "int32", "--nodata", "-2147483648"}, -2147483648.0},
      {{"--nodata", "2147483647", "--type", "int32"}, 2147483647},
      {{"--type", "float32", "--nodata", "0.1"}, static_cast<double>(0.1f)},
      {{"--type", "float32", "--nodata", "-3.4028234663852886e+38"}, -3.4028234663852886e+38},
      {{"--type", "float32", "--nodata", "1e-50"}, 0},
      // Too small for float32 however long its exponent, as a cell value of the grid is.
      {{"--type", "float32", "--nodata", "1e-99999999999999999999"}, 0},
      {{"--type", "float32", "--nodata", "1e-45"}, 1.401298464324817e-45},
      {{"--type", "uint8", "--nodata", "255"}, 255},
      {{"--type", "uint8", "--nodata", "-0"}, 0},
      {{"--type", "uint16", "--nodata", "65535", "--empty-as-nodata"}, 65535},
      {{"--type", "uint32", "--nodata", "+4294967295"}, 4294967295.0},
      {{"--type", "float32", "--nodata", "3.4028235677973366e38"}, 3.4028234663852886e+38},
  };
  // The names come after the options here, the opposite of the error table, and no row may fail to
  // convert.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    std::vector<std::string> arguments = row.arguments;
    arguments.insert(arguments.end(), {"in", "out"});
    const Command command = parse_command_line(arguments);
    ASSERT_EQ(command.action, Action::convert) << command.error;
    EXPECT_EQ(command.settings.nodata, row.nodata);
  }
}

TEST(CommandLine, EachBadOptionIsOneErrorLine) {
  struct Row {
    std::vector<std::string> arguments;
    std::string error;
  };
  // The control byte in "-9\x1b[31m" shows as '?' in the error. Short options take no "=value".
  // --quiet takes no value. Decimal options refuse hex, a decimal comma, an empty string, inf and
  // nan. --ullr needs its four values as separate arguments, with LRX greater than ULX and ULY
  // greater than LRY. --prj errors repeat the system's reason.
  const Row rows[] = {
      {{"--bogus"}, "ERROR - Option --bogus: unknown"},
      {{"-x.csv"}, "ERROR - Option -x.csv: unknown"},
      {{"-q=1"}, "ERROR - Option -q=1: unknown"},
      {{"--quiet=yes"}, "ERROR - Option --quiet takes no value"},
      {{"--ulxmap"}, "ERROR - Option --ulxmap needs a value"},
      {{"--ulxmap", "east"}, "ERROR - Option --ulxmap: 'east' is not a finite decimal number"},
      {{"--ulymap=1e999"}, "ERROR - Option --ulymap: '1e999' is not a finite decimal number"},
      {{"--ulymap", "nan"}, "ERROR - Option --ulymap: 'nan' is not a finite decimal number"},
      {{"--xdim", "inf"}, "ERROR - Option --xdim: 'inf' is not a finite decimal number"},
      {{"--xdim", "0x10"}, "ERROR - Option --xdim: '0x10' is not a finite decimal number"},
      {{"--xdim", "1,5"}, "ERROR - Option --xdim: '1,5' is not a finite decimal number"},
      {{"--xdim", ""}, "ERROR - Option --xdim: '' is not a finite decimal number"},
      {{"--xdim", "0"}, "ERROR - Option --xdim: '0' must be greater than 0"},
      {{"--ydim", "-1"}, "ERROR - Option --ydim: '-1' must be greater than 0"},
      {{"--type", "int8"},
       "ERROR - Option --type: 'int8' is not int16, int32, float32, uint8, uint16, uint32, float64 "
       "or auto"},
      {{"--nodata", "32768"},
       "ERROR - Option --nodata: '32768' is not an integer in -32768..32767 (int16)"},
      {{"--nodata", "1.5"},
       "ERROR - Option --nodata: '1.5' is not an integer in -32768..32767 (int16)"},
      {{"--type", "int32", "--nodata", "2147483648"},
       "ERROR - Option --nodata: '2147483648' is not an integer in -2147483648..2147483647 "
       "(int32)"},
      {{"--type", "float32", "--nodata", "3.5e38"},
       "ERROR - Option --nodata: '3.5e38' is not a finite number within float32's range "
       "(float32)"},
      {{"--nodata", "-9\x1b[31m"}, "ERROR - Option --nodata: '-9?[31m' is not a number"},
      {{"--nodata", "+-5"}, "ERROR - Option --nodata: '+-5' is not a number"},
      {{"--type", "float32", "--nodata", "+-5"}, "ERROR - Option --nodata: '+-5' is not a number"},
      {{"-a_nodata", "x"}, "ERROR - Option -a_nodata: 'x' is not a number"},
      {{"--ulxmap", "1e-400"},
       "ERROR - Option --ulxmap: '1e-400' is too close to 0 for a double: it underflows"},
      {{"-ot", "Int64"},
       "ERROR - Option -ot: 'Int64' is not int16, int32, float32, uint8, uint16, uint32, float64 "
       "or auto"},
      {{"-a_ullr", "0", "1", "2"}, "ERROR - Option -a_ullr needs 4 values"},
      {{"--ullr=0,1,2,3"}, "ERROR - Option --ullr takes its 4 values as the arguments after it"},
      {{"-a_ullr", "0", "1", "0", "0"},
       "ERROR - Option -a_ullr: the extent gives cells of zero or negative size (LRX must be "
       "greater than ULX, and ULY greater than LRY)"},
      {{"--ullr", "0", "0", "1", "1"},
       "ERROR - Option --ullr: the extent gives cells of zero or negative size (LRX must be "
       "greater than ULX, and ULY greater than LRY)"},
      {{"--ullr", "0", "1", "x", "0"}, "ERROR - Option --ullr: 'x' is not a finite decimal number"},
      {{"--ullr", "0", "1", "1", "0", "--xdim", "2"},
       "ERROR - Option --ullr places the raster whole; give it without --ulxmap, --ulymap, "
       "--xdim "
       "and --ydim"},
      {{"--nodata", "none", "--empty-as-nodata"},
       "ERROR - Option --empty-as-nodata needs a no-data value, and --nodata none gives none"},
      {{"--type", "uint8", "--nodata", "256"},
       "ERROR - Option --nodata: '256' is not an integer in 0..255 (uint8)"},
      {{"--type", "uint16", "--nodata", "-9999"},
       "ERROR - Option --nodata: '-9999' is not an integer in 0..65535 (uint16)"},
      {{"--type", "uint32", "--nodata", "-1"},
       "ERROR - Option --nodata: '-1' is not an integer in 0..4294967295 (uint32)"},
      // Unsigned cells have no default no-data value for an empty field to be.
      {{"--type", "uint16", "--empty-as-nodata"},
       "ERROR - Option --empty-as-nodata: uint16 cells have no default no-data value; give one "
       "with --nodata"},
      {{"--byteorder", "big"}, "ERROR - Option --byteorder: 'big' is not msb or lsb"},
      {{"--byteorder", "LSB"}, "ERROR - Option --byteorder: 'LSB' is not msb or lsb"},
      {{"--type", "uint64"},
       "ERROR - Option --type: 'uint64' is not int16, int32, float32, uint8, uint16, uint32, "
       "float64 or "
       "auto"},
      {{"--ulxmap", "+-7"}, "ERROR - Option --ulxmap: '+-7' is not a finite decimal number"},
      {{"--prj", "/no/such/file.prj"},
       "ERROR - Option --prj: File cannot read /no/such/file.prj: No such file or directory"},
      {{"--prj", "/dev/zero"},
       "ERROR - Option --prj: /dev/zero is not a regular file, as a .prj must be"},
      {{"--prj", "/"}, "ERROR - Option --prj: File cannot read /: Is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    // The names come first, so each error comes from the option itself and not from counting the
    // names.
    std::vector<std::string> arguments = {"in", "out"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const Command command = parse_command_line(arguments);
    EXPECT_EQ(command.action, Action::invalid);
    EXPECT_EQ(command.error, row.error);
  }
}

TEST(CommandLine, PrjFileIsReadWhole) {
  // The test writes a .prj, parses it, and removes it before the asserts, so a failed assert still
  // leaves no file behind.
  const std::filesystem::path prj = std::filesystem::path(testing::TempDir()) / "tavrix-cli.prj";
  const std::string wkt =
      "GEOGCS[\"GCS_JGD_2011\",DATUM[\"D_JGD_2011\",SPHEROID[\"GRS_1980\",6378137.0,"
      "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  std::ofstream(prj, std::ios::binary) << wkt;
  const Command command = parse_command_line({"--prj", prj.string(), "in", "out"});
  std::filesystem::remove(prj);
  ASSERT_EQ(command.action, Action::convert) << command.error;
  // prj_text must equal the file's bytes exactly, read whole.
  EXPECT_EQ(command.settings.prj_text, wkt);
}

// Without PROJ, --srs is refused with an error that mentions --prj. A CI variable set to "true"
// turns the skip into a failure, so a build on CI cannot quietly lack PROJ.
TEST(CommandLine, SrsBecomesEsriWktOnOneLine) {
#ifndef TAVRIX_PROJ_LIBRARY
  const Command refused = parse_command_line({"--srs", "EPSG:6668", "in", "out"});
  EXPECT_EQ(refused.action, Action::invalid);
  EXPECT_NE(refused.error.find("--prj"), std::string::npos) << refused.error;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::string(ci) == "true") FAIL() << "CI builds with PROJ";
  GTEST_SKIP() << "built without PROJ";
#else
  const Command command = parse_command_line({"--srs", "EPSG:32654", "in", "out"});
  ASSERT_EQ(command.action, Action::convert) << command.error;
  const std::string& wkt = command.settings.prj_text.value();
  // rfind with position 0 tests for a prefix: the WKT must begin with the PROJCS name. It must
  // also hold no newline, so it stays on one line.
  EXPECT_EQ(wkt.rfind("PROJCS[\"WGS_1984_UTM_Zone_54N\"", 0), 0u) << wkt;
  EXPECT_EQ(wkt.find('\n'), std::string::npos);
  const Command unknown = parse_command_line({"--srs", "EPSG:99999", "in", "out"});
  EXPECT_EQ(unknown.error,
            "ERROR - Option --srs: 'EPSG:99999' is not a coordinate system that PROJ knows");
  const Command vertical = parse_command_line({"--srs", "EPSG:5773", "in", "out"});
  EXPECT_EQ(vertical.error,
            "ERROR - Option --srs: 'EPSG:5773' is a vertical coordinate system; a raster needs a "
            "horizontal one");
  // A horizontal system with a vertical one is a raster's coordinate system.
  const Command compound = parse_command_line({"--srs", "EPSG:6668+6695", "in", "out"});
  // A horizontal system joined to a vertical one with '+' is accepted as a raster's system, unlike
  // EPSG:5773 alone.
  EXPECT_EQ(compound.action, Action::convert) << compound.error;
  // A name is looked up in PROJ's database, whose closest match is no match: "foo" would be
  // Amersfoort, "bar" Barbados 1938. Names that PROJ knows exactly, aliases among them, are read.
  for (const char* name : {"foo", "bar", "WGS 8"}) {
    // Near misses such as "WGS 8" must be refused, not mapped to the closest name in the database.
    const Command near = parse_command_line({"--srs", name, "in", "out"});
    EXPECT_EQ(near.error, "ERROR - Option --srs: '" + std::string(name) +
                              "' is not a coordinate system that PROJ knows");
  }
  // Exact names and aliases, with or without blanks, are accepted.
  for (const char* name : {"WGS84", "WGS 84", "NAD83", "JGD2011"}) {
    const Command named = parse_command_line({"--srs", name, "in", "out"});
    EXPECT_EQ(named.action, Action::convert) << name << ": " << named.error;
  }
#endif
}

// gdal_translate's spellings are the same options; -ot takes GDAL's type names in any case.
TEST(CommandLine, GdalSpellingsAreAliases) {
  // gdal_translate spellings: -a_ullr takes ulx, uly, lrx and lry as the next four arguments.
  // -a_nodata None sets no_nodata and leaves nodata empty. -ot takes Float32 in mixed case.
  const Command command = parse_command_line({"-a_ullr", "-180", "90", "180", "-90", "in", "out",
                                              "-a_nodata", "None", "-ot", "Float32", "-q"});
  ASSERT_EQ(command.action, Action::convert) << command.error;
  const RunSettings& settings = command.settings;
  ASSERT_TRUE(settings.extent);
  EXPECT_EQ(settings.extent->ulx, -180);
  EXPECT_EQ(settings.extent->uly, 90);
  EXPECT_EQ(settings.extent->lrx, 180);
  EXPECT_EQ(settings.extent->lry, -90);
  EXPECT_TRUE(settings.no_nodata);
  EXPECT_FALSE(settings.nodata);
  EXPECT_EQ(settings.cell_type, CellType::float32);
  EXPECT_EQ(settings.console_mode, ConsoleMode::quiet);
  EXPECT_EQ(parse_command_line({"-ot", "int32", "in", "out"}).settings.cell_type, CellType::int32);
  // --type also ignores letter case, unlike --format (XYZ is refused below) and --byteorder (LSB
  // is refused above).
  EXPECT_EQ(parse_command_line({"--type", "INT16", "in", "out"}).action, Action::convert);
}

// An option that took a name as its value says so, rather than counting the names wrong.
TEST(CommandLine, ValuesAreCheckedBeforeTheNamesAreCounted) {
  // "in.asc" is taken as --nodata's value and refused as not a number, rather than leaving one
  // name and giving usage.
  const Command command = parse_command_line({"--nodata", "in.asc", "out"});
  EXPECT_EQ(command.action, Action::invalid);
  EXPECT_EQ(command.error, "ERROR - Option --nodata: 'in.asc' is not a number");
  // A valid value followed by one name leaves too few names, so the parse gives usage.
  EXPECT_EQ(parse_command_line({"--nodata", "5", "out"}).action, Action::usage);
}

TEST(CommandLine, PrjMustHoldAWktCoordinateSystem) {
  const std::filesystem::path sheet =
      std::filesystem::path(testing::TempDir()) / "tavrix-cli-sheet.csv";
  // A file that exists and reads as a regular file is still refused when its text is not WKT.
  std::ofstream(sheet, std::ios::binary) << "1,2,3\n";
  const Command command = parse_command_line({"--prj", sheet.string(), "in", "out"});
  std::filesystem::remove(sheet);
  EXPECT_EQ(command.action, Action::invalid);
  EXPECT_EQ(command.error, "ERROR - Option --prj: " + sheet.string() +
                               " does not hold a coordinate system in WKT");
}

TEST(CommandLine, FormatAndXyzColumns) {
  // --xyz-columns takes three distinct column numbers from 1 up, separated by commas. The bad
  // lists show two numbers, a duplicate, a 0, four numbers, semicolons, letters and a trailing
  // comma.
  Command command = parse_command_line({"--format", "xyz", "--xyz-columns=3,1,2", "a.txt", "o"});
  ASSERT_EQ(command.action, Action::convert) << command.error;
  EXPECT_EQ(command.settings.input_format, InputFormat::xyz);
  EXPECT_EQ(command.settings.xyz_columns, (std::array{3, 1, 2}));
  // Without --format the format stays unset, even for an .xyz name.
  EXPECT_EQ(parse_command_line({"a.xyz", "o"}).settings.input_format, std::nullopt);
  for (const char* bad : {"1,2", "1,2,2", "0,1,2", "1,2,3,4", "1;2;3", "a,b,c", "1,2,3,"}) {
    command = parse_command_line({"--xyz-columns", bad, "a.xyz", "o"});
    EXPECT_EQ(command.action, Action::invalid) << bad;
  }
  command = parse_command_line({"--format", "XYZ", "a.xyz", "o"});
  EXPECT_EQ(command.error, "ERROR - Option --format: 'XYZ' is not plain, esri or xyz");
}

TEST(CommandLine, HelpListsEveryOption) {
  const std::string help = help_text();
  for (const char* option :
       {"--ulxmap",        "--ulymap",      "--xdim",        "--ydim",
        "--nodata",        "--srs",         "--prj",         "--type",
        "--byteorder",     "--format",      "--xyz-columns", "--empty-as-nodata",
        "--decimal-comma", "--full-header", "--quiet",       "--progress",
        "--help",          "--version",     "--ullr",        "-a_ullr",
        "-a_nodata",       "-a_srs",        "-ot",           "138.54E 35.52N",
        "scripts"}) {
    // The list includes the GDAL aliases, an example coordinate text and a mention of scripts.
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  // The help has no blank lines, and every newline must follow a carriage return, so each line
  // ends in CRLF.
  EXPECT_EQ(help.find("\n\n"), std::string::npos);
  for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
    EXPECT_EQ(help[at - 1], '\r');
  }
}

}  // namespace
}  // namespace tavrix::cli

namespace tavrix::cli {
namespace {

// A null name and an empty name both force nothing and give no error. The test expects portable on
// whatever processor runs it.
TEST(ForcedKernel, NamesAKernelThatRunsHereOrIsRefused) {
  EXPECT_FALSE(forced_kernel(nullptr).kernel);
  EXPECT_EQ(forced_kernel(nullptr).error, "");
  EXPECT_FALSE(forced_kernel("").kernel);
  EXPECT_EQ(forced_kernel("").error, "");
  EXPECT_EQ(forced_kernel("portable").kernel, ScanKernel::portable);
  for (const ScanKernel kernel : {ScanKernel::sse2, ScanKernel::avx2, ScanKernel::avx512}) {
    const std::string name(scan_kernel_name(kernel));
    const ForcedKernel forced = forced_kernel(name.c_str());
    // sse2, avx2 and avx512 are accepted only where this processor runs them; elsewhere the name
    // is refused with the processor error.
    if (scan_kernel_runs_here(kernel)) {
      EXPECT_EQ(forced.kernel, kernel);
      EXPECT_EQ(forced.error, "");
    } else {
      EXPECT_FALSE(forced.kernel);
      EXPECT_EQ(forced.error,
                "ERROR - TAVRIX_KERNEL=" + name + ": this processor cannot run that kernel");
    }
  }
  // Names must match exactly: upper case, an unknown name, a trailing blank or a trailing control
  // sequence is refused.
  for (const char* name : {"AVX2", "avx", "neon", "portable ", "sse2\x1b[31m"}) {
    const ForcedKernel forced = forced_kernel(name);
    EXPECT_FALSE(forced.kernel) << name;
    EXPECT_EQ(forced.error.rfind("ERROR - TAVRIX_KERNEL=", 0), 0u) << name;
    EXPECT_NE(forced.error.find(": no such kernel (portable, sse2, avx2 or avx512)"),
              std::string::npos)
        << name;
  }
  // The control byte shows as '?' in the error line.
  EXPECT_EQ(forced_kernel("sse2\x1b[31m").error,
            "ERROR - TAVRIX_KERNEL=sse2?[31m: no such kernel (portable, sse2, avx2 or avx512)");
}

}  // namespace
}  // namespace tavrix::cli
