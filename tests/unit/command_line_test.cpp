#include "cli/command_line.h"
#include "cli/forced_kernel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavrix::cli {
namespace {

using Action = Command::Action;

TEST(CommandLine, OptionsStandBeforeOrAfterTheNames) {
  const Command command =
      parse_command_line({"--ulxmap", "-120.5", "in.csv", "--ydim=2.5", "out", "-q", "--type",
                          "float32", "--nodata", "-3.5", "--empty-as-nodata", "--full-header"});
  ASSERT_EQ(command.action, Action::convert) << command.error;
  const RunSettings& settings = command.settings;
  EXPECT_EQ(settings.input_path, "in.csv");
  EXPECT_EQ(settings.output_name, "out");
  EXPECT_EQ(settings.ulxmap, -120.5);
  EXPECT_EQ(settings.ydim, 2.5);
  EXPECT_FALSE(settings.ulymap);
  EXPECT_FALSE(settings.xdim);
  EXPECT_EQ(settings.nodata, -3.5);
  EXPECT_EQ(settings.cell_type, CellType::float32);
  EXPECT_TRUE(settings.empty_as_nodata);
  EXPECT_TRUE(settings.full_header);
  EXPECT_EQ(settings.console_mode, ConsoleMode::quiet);
}

TEST(CommandLine, ByteOrder) {
  EXPECT_EQ(parse_command_line({"in", "out"}).settings.byte_order, ByteOrder::msb);
  EXPECT_EQ(parse_command_line({"--byteorder", "lsb", "in", "out"}).settings.byte_order,
            ByteOrder::lsb);
  EXPECT_EQ(parse_command_line({"in", "out", "--byteorder=msb"}).settings.byte_order,
            ByteOrder::msb);
}

// --type auto starts with the narrowest type that holds --nodata; a later --type wins.
TEST(CommandLine, AutoTypeStartsWhereTheNodataValueFits) {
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
    arguments.insert(arguments.end(), {"in", "out"});
    const Command command = parse_command_line(arguments);
    ASSERT_EQ(command.action, Action::convert) << command.error;
    EXPECT_EQ(command.settings.cell_type, row.type);
    EXPECT_EQ(command.settings.nodata, row.nodata);
    EXPECT_EQ(command.settings.auto_type, row.auto_type);
  }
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
  const Row rows[] = {
      {{"in.csv", "out"}, Action::convert, "in.csv", "out"},
      {{"", ""}, Action::convert, "", ""},
      {{"-", "out"}, Action::convert, "-", "out"},
      {{"--", "-x.csv", "--y"}, Action::convert, "-x.csv", "--y"},
      {{"in.csv", "--", "-"}, Action::convert, "in.csv", "-"},
      {{}, Action::usage, "", ""},
      {{"in.csv"}, Action::usage, "", ""},
      {{"a", "b", "c"}, Action::usage, "", ""},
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
    if (row.action != Action::convert) continue;
    EXPECT_EQ(command.settings.input_path, row.input);
    EXPECT_EQ(command.settings.output_name, row.output);
  }
}

TEST(CommandLine, ValuesAsEachTypeTakesThem) {
  struct Row {
    std::vector<std::string> arguments;
    double nodata;
  };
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
  const Row rows[] = {
      {{"--bogus"}, "ERROR - Unknown option --bogus"},
      {{"-x.csv"}, "ERROR - Unknown option -x.csv"},
      {{"-q=1"}, "ERROR - Unknown option -q=1"},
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
       "ERROR - Option --type: 'int8' is not int16, int32, float32, uint8, uint16, uint32 or auto"},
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
      {{"--nodata", "-9\x1b[31m"},
       "ERROR - Option --nodata: '-9?[31m' is not an integer in -32768..32767 (int16)"},
      {{"--nodata", "+-5"},
       "ERROR - Option --nodata: '+-5' is not an integer in -32768..32767 (int16)"},
      {{"--type", "float32", "--nodata", "+-5"},
       "ERROR - Option --nodata: '+-5' is not a finite number within float32's range (float32)"},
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
       "ERROR - Option --type: 'uint64' is not int16, int32, float32, uint8, uint16, uint32 or "
       "auto"},
      {{"--ulxmap", "+-7"}, "ERROR - Option --ulxmap: '+-7' is not a finite decimal number"},
      {{"--prj", "/no/such/file.prj"}, "ERROR - Option --prj: File cannot read /no/such/file.prj"},
      {{"--prj", "/dev/zero"},
       "ERROR - Option --prj: /dev/zero is larger than a .prj can be (1 MiB)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    std::vector<std::string> arguments = {"in", "out"};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const Command command = parse_command_line(arguments);
    EXPECT_EQ(command.action, Action::invalid);
    EXPECT_EQ(command.error, row.error);
  }
}

TEST(CommandLine, PrjFileIsReadWhole) {
  const std::filesystem::path prj = std::filesystem::path(testing::TempDir()) / "tavrix-cli.prj";
  const std::string wkt = "GEOGCS[\"GCS_JGD_2011\"]";
  std::ofstream(prj, std::ios::binary) << wkt;
  const Command command = parse_command_line({"--prj", prj.string(), "in", "out"});
  std::filesystem::remove(prj);
  ASSERT_EQ(command.action, Action::convert) << command.error;
  EXPECT_EQ(command.settings.prj_text, wkt);
}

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
  EXPECT_EQ(compound.action, Action::convert) << compound.error;
#endif
}

TEST(CommandLine, HelpListsEveryOption) {
  const std::string help = help_text();
  for (const char* option :
       {"--ulxmap", "--ulymap", "--xdim", "--ydim", "--nodata", "--srs", "--prj", "--type",
        "--empty-as-nodata", "--full-header", "--quiet", "--progress", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(help.find("\n\n"), std::string::npos);
  for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1)) {
    EXPECT_EQ(help[at - 1], '\r');
  }
}

}  // namespace
}  // namespace tavrix::cli

namespace tavrix::cli {
namespace {

TEST(ForcedKernel, NamesAKernelThatRunsHereOrIsRefused) {
  EXPECT_FALSE(forced_kernel(nullptr).kernel);
  EXPECT_EQ(forced_kernel(nullptr).error, "");
  EXPECT_FALSE(forced_kernel("").kernel);
  EXPECT_EQ(forced_kernel("").error, "");
  EXPECT_EQ(forced_kernel("portable").kernel, ScanKernel::portable);
  for (const ScanKernel kernel : {ScanKernel::sse2, ScanKernel::avx2, ScanKernel::avx512}) {
    const std::string name(scan_kernel_name(kernel));
    const ForcedKernel forced = forced_kernel(name.c_str());
    if (scan_kernel_runs_here(kernel)) {
      EXPECT_EQ(forced.kernel, kernel);
      EXPECT_EQ(forced.error, "");
    } else {
      EXPECT_FALSE(forced.kernel);
      EXPECT_EQ(forced.error,
                "ERROR - TAVRIX_KERNEL=" + name + ": this processor cannot run that kernel");
    }
  }
  for (const char* name : {"AVX2", "avx", "neon", "portable ", "sse2\x1b[31m"}) {
    const ForcedKernel forced = forced_kernel(name);
    EXPECT_FALSE(forced.kernel) << name;
    EXPECT_EQ(forced.error.rfind("ERROR - TAVRIX_KERNEL=", 0), 0u) << name;
    EXPECT_NE(forced.error.find(": no such kernel (portable, sse2, avx2 or avx512)"),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(forced_kernel("sse2\x1b[31m").error,
            "ERROR - TAVRIX_KERNEL=sse2?[31m: no such kernel (portable, sse2, avx2 or avx512)");
}

}  // namespace
}  // namespace tavrix::cli
