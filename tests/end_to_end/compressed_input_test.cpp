// Compressed and zipped grids end to end: every form of each kind of grid (an ASCII grid, a
// plain grid, an XYZ grid) gives the bytes that the uncompressed grid gives; a broken stream is
// refused with the older outputs kept; an input that is no text grid is named from its first
// bytes; so is one broken many MiB in, while the text is decompressed on a thread of its own,
// and a signal then still ends the run cleanly. The compressed files are made with the
// command-line tools (gzip, bzip2, xz, zstd, python3's zipfile); a test whose tool is missing
// reports itself skipped (under CI=true, it fails).
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool tool_present(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define TAVRIX_REQUIRE_TOOL(tool)                                                 \
  if (!tool_present(tool)) {                                                      \
    if (in_ci()) FAIL() << (tool) << " is missing: scripts/test-all installs it"; \
    GTEST_SKIP() << (tool) << " is not installed";                                \
  }

// Whether the build under test reads `format` ("gzip", "zstd", "xz", "bzip2"): as CMake found
// its libraries, and in the Windows build zlib's gzip and zip alone.
bool build_reads(const std::string& format) {
  if (windows_build()) return format == "gzip";
  return std::string(TAVRIX_BUILT_READS).find(format) != std::string::npos;
}

const std::string wkt =
    "PROJCS[\"WGS_1984_UTM_Zone_54N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
    "PARAMETER[\"Central_Meridian\",141.0],PARAMETER[\"Scale_Factor\",0.9996],"
    "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";

int value_at(int row, int column) {
  return (row * 7919 + column * 104729) % 20011 - 10005;
}

// Grids of a few MiB of text: several pieces of the read loop, and of the decompressors.
std::string ascii_grid(int columns, int rows) {
  std::string text = "ncols " + std::to_string(columns) + "\nnrows " + std::to_string(rows) +
                     "\nxllcorner 500000\nyllcorner 3900000\ncellsize 30\nnodata_value -9999\n";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      text += std::to_string(value_at(row, column)) + (column + 1 < columns ? " " : "\n");
    }
  }
  return text;
}

std::string plain_grid(int columns, int rows) {
  std::string text;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      text += std::to_string(value_at(row, column)) + (column + 1 < columns ? "," : "\r\n");
    }
  }
  return text;
}

std::string xyz_grid(int columns, int rows) {
  std::string text = "x y z\n";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      text += std::to_string(1000 + column * 10) + " " + std::to_string(5000 - row * 10) + " " +
              std::to_string(value_at(row, column)) + "\n";
    }
  }
  return text;
}

struct GridKind {
  const char* file;  // its name: the stem and the extension that tells its format
  const char* stem;
  std::string text;
  bool with_prj;
};

const std::vector<GridKind>& grid_kinds() {
  static const std::vector<GridKind> kinds{
      {"dem.asc", "dem", ascii_grid(500, 1200), true},
      {"grid.csv", "grid", plain_grid(500, 1200), false},
      {"pts.xyz", "pts", xyz_grid(150, 200), true},
  };
  return kinds;
}

// Zips the files named after the archive into it, under their own names, deflated.
const std::string zip_command =
    "python3 -c 'import sys, zipfile\n"
    "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
    "    [z.write(f, f.split(\"/\")[-1]) for f in sys.argv[2:]]' ";

struct Form {
  const char* name;
  const char* tool;
  const char* format;  // of build_reads()
  // The shell command that makes the compressed file `out` of the grid file `in`.
  std::string (*make)(const std::string& in, const std::string& out);
  const char* suffix;   // of the compressed file's name
  bool standard_input;  // the compressed bytes piped into the tool
  bool zip;             // the .prj goes into the archive
};

void PrintTo(const Form& form, std::ostream* out) {
  *out << form.name;
}

const Form forms[] = {
    {"gzip", "gzip", "gzip",
     [](const std::string& in, const std::string& out) { return "gzip -c " + in + " >" + out; },
     ".gz", false, false},
    // Two members, as `cat a.gz b.gz` makes: the text cut inside a line.
    {"gzip_two_members", "gzip", "gzip",
     [](const std::string& in, const std::string& out) {
       return "head -c 1000001 " + in + " | gzip -c >" + out + " && tail -c +1000002 " + in +
              " | gzip -c >>" + out;
     },
     ".gz", false, false},
    {"bzip2", "bzip2", "bzip2",
     [](const std::string& in, const std::string& out) { return "bzip2 -c " + in + " >" + out; },
     ".bz2", false, false},
    {"xz", "xz", "xz",
     [](const std::string& in, const std::string& out) { return "xz -c " + in + " >" + out; },
     ".xz", false, false},
    {"zstd", "zstd", "zstd",
     [](const std::string& in, const std::string& out) { return "zstd -q -c " + in + " >" + out; },
     ".zst", false, false},
    {"zip_with_prj", "python3", "gzip",
     [](const std::string& in, const std::string& out) {
       const std::string prj = in.substr(0, in.rfind('.')) + ".prj";
       return "if [ -e " + prj + " ]; then " + zip_command + out + " " + in + " " + prj +
              "; else " + zip_command + out + " " + in + "; fi";
     },
     ".zip", false, true},
    // Info-ZIP's zip64 records, as archives past 4 GiB need them.
    {"zip64", "zip", "gzip",
     [](const std::string& in, const std::string& out) {
       const std::string prj = in.substr(0, in.rfind('.')) + ".prj";
       return "zip -q -j -fz " + out + " " + in + " $(ls " + prj + " 2>/dev/null)";
     },
     ".zip", false, true},
    {"gzip_on_standard_input", "gzip", "gzip",
     [](const std::string& in, const std::string& out) { return "gzip -c " + in + " >" + out; },
     ".gz", true, false},
    {"zip_on_standard_input", "python3", "gzip",
     [](const std::string& in, const std::string& out) { return zip_command + out + " " + in; },
     ".zip", true, true},
};

class Compressed : public EndToEnd {
 protected:
  bool shell(const std::string& command) {
    return std::system(("cd " + shell_quote(work_.string()) + " && " + command).c_str()) == 0;
  }
};

class EveryForm : public Compressed, public testing::WithParamInterface<Form> {};

// The key check: each compressed form of each kind of grid gives the uncompressed grid's
// .bil, .hdr and .prj, byte for byte. On standard input no .prj is looked for, either way.
TEST_P(EveryForm, GivesTheBytesOfTheUncompressedGrid) {
  const Form& form = GetParam();
  TAVRIX_REQUIRE_TOOL(form.tool);
  for (const GridKind& kind : grid_kinds()) {
    SCOPED_TRACE(kind.file);
    const std::string stem = kind.stem;
    const std::string file = kind.file;
    const bool xyz = file.ends_with(".xyz");
    fs::create_directories(in_work("plain"));
    fs::create_directories(in_work("packed"));
    write("plain/" + file, kind.text);
    if (kind.with_prj) write("plain/" + stem + ".prj", wkt);
    std::vector<std::string> options;
    if (xyz && form.standard_input) options = {"--format", "xyz"};

    std::vector<std::string> reference_args = options;
    std::string packed = "packed/" + (form.zip ? stem + ".zip" : file + form.suffix);
    ASSERT_TRUE(shell(form.make("plain/" + file, packed)));
    if (form.standard_input) {
      reference_args.insert(reference_args.end(), {"-", "reference"});
      ASSERT_EQ(run_tool(reference_args, "", "cat plain/" + file).status, 0);
    } else {
      reference_args.insert(reference_args.end(), {"plain/" + file, "reference"});
      ASSERT_EQ(run_tool(reference_args).status, 0);
      // The .prj beside the compressed file, as beside the grid; a zip holds its own.
      if (kind.with_prj && !form.zip) write("packed/" + stem + ".prj", wkt);
    }

    std::vector<std::string> args = options;
    args.insert(args.end(), {form.standard_input ? "-" : packed, "converted"});
    const ToolRun result =
        run_tool(args, "", form.standard_input ? "cat " + shell_quote(packed) : "");
    if (!build_reads(form.format)) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.err.find("which this build cannot read"), std::string::npos) << result.err;
      EXPECT_FALSE(fs::exists(in_work("converted.bil")));
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read("converted.bil") == read("reference.bil")) << "the rasters differ";
    EXPECT_EQ(read("converted.hdr"), read("reference.hdr"));
    EXPECT_EQ(fs::exists(in_work("converted.prj")), fs::exists(in_work("reference.prj")));
    EXPECT_EQ(read("converted.prj"), read("reference.prj"));
    EXPECT_EQ(fs::exists(in_work("reference.prj")), kind.with_prj && !form.standard_input);
    // Nothing left behind: no copy of a stream, no temporary.
    for (const auto& entry : fs::directory_iterator(work_)) {
      EXPECT_EQ(entry.path().filename().string().find(".tavrix"), std::string::npos)
          << entry.path();
    }
    fs::remove_all(in_work("plain"));
    fs::remove_all(in_work("packed"));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, EveryForm, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& info) { return info.param.name; });

struct BrokenStream {
  const char* name;
  const char* tool;
  const char* format;
  const char* make;  // shell text that makes `input` from dem.asc (and small.asc)
  const char* input;
  const char* err;  // the whole error line, or its start where it ends with "..."
};

void PrintTo(const BrokenStream& row, std::ostream* out) {
  *out << row.name;
}

// Flips the bits of the byte at `offset` (from the end where negative) of `file`.
#define TAVRIX_FLIP(file, offset)                                             \
  "python3 -c 'import sys; b = bytearray(open(sys.argv[1], \"rb\").read()); " \
  "b[int(sys.argv[2])] ^= 0xFF; open(sys.argv[1], \"wb\").write(b)' " file " " offset

const BrokenStream broken_streams[] = {
    {"gzip_cut_short", "gzip", "gzip", "gzip -c dem.asc | head -c 20000 >bad.asc.gz", "bad.asc.gz",
     "ERROR - bad.asc.gz: a broken gzip stream: it is cut short"},
    {"gzip_wrong_crc", "python3", "gzip",
     "gzip -c dem.asc >bad.asc.gz && " TAVRIX_FLIP("bad.asc.gz", "-8"), "bad.asc.gz",
     "ERROR - bad.asc.gz: a broken gzip stream: its CRC-32 does not match its data"},
    {"gzip_then_other_bytes", "gzip", "gzip",
     "gzip -c dem.asc >bad.asc.gz && echo 'text after the last member, no gzip member' "
     ">>bad.asc.gz",
     "bad.asc.gz",
     "ERROR - bad.asc.gz: a broken gzip stream: bytes after its end that are no further stream"},
    {"zstd_wrong_checksum", "python3", "zstd",
     "zstd -q -c dem.asc >bad.zst && " TAVRIX_FLIP("bad.zst", "-1"), "bad.zst",
     "ERROR - bad.zst: a broken zstd stream: its checksum does not match its data"},
    {"zstd_cut_short", "zstd", "zstd", "zstd -q -c dem.asc | head -c 20000 >bad.zst", "bad.zst",
     "ERROR - bad.zst: a broken zstd stream: it is cut short"},
    {"xz_cut_short", "xz", "xz", "xz -c dem.asc | head -c 20000 >bad.xz", "bad.xz",
     "ERROR - bad.xz: a broken xz stream: it is cut short"},
    {"xz_corrupt", "python3", "xz", "xz -c dem.asc >bad.xz && " TAVRIX_FLIP("bad.xz", "-30"),
     "bad.xz", "ERROR - bad.xz: a broken xz stream: ..."},
    {"bzip2_corrupt", "python3", "bzip2",
     "bzip2 -c dem.asc >bad.bz2 && " TAVRIX_FLIP("bad.bz2", "5000"), "bad.bz2",
     "ERROR - bad.bz2: a broken bzip2 stream: ..."},
    // A digit changed in a stored member: text that reads as a grid, and a CRC that does not
    // match it.
    {"zip_member_wrong_crc", "python3", "",
     "python3 -c 'import zipfile\n"
     "with zipfile.ZipFile(\"bad.zip\", \"w\") as z: z.write(\"small.asc\")\n"
     "b = open(\"bad.zip\", \"rb\").read().replace(b\"1 2 3\", b\"1 2 4\", 1)\n"
     "open(\"bad.zip\", \"wb\").write(b)'",
     "bad.zip",
     "ERROR - bad.zip/small.asc: a broken zip member: its CRC-32 or its size does not match its "
     "data"},
    {"zip_cut_short", "python3", "",
     "python3 -c 'import zipfile\n"
     "with zipfile.ZipFile(\"whole.zip\", \"w\") as z: z.write(\"small.asc\")' && "
     "head -c 60 whole.zip >bad.zip && rm whole.zip",
     "bad.zip", "ERROR - bad.zip: a damaged zip archive: no end of its directory"},
    {"zip_member_of_another_method", "python3", "",
     "python3 -c 'import zipfile\n"
     "with zipfile.ZipFile(\"bad.zip\", \"w\", zipfile.ZIP_LZMA) as z: z.write(\"small.asc\")'",
     "bad.zip",
     "ERROR - bad.zip/small.asc: a zip member compressed with method 14, which this program "
     "cannot read (it reads stored and deflated members)"},
};

class BrokenStreams : public Compressed, public testing::WithParamInterface<BrokenStream> {};

// A broken stream is a refusal that names the input, and the older outputs stay as they were.
TEST_P(BrokenStreams, AreRefusedKeepingTheOlderOutputs) {
  const BrokenStream& row = GetParam();
  TAVRIX_REQUIRE_TOOL(row.tool);
  TAVRIX_REQUIRE_TOOL("python3");
  if (*row.format != '\0' && !build_reads(row.format)) {
    GTEST_SKIP() << "this build does not read " << row.format;
  }
  write("dem.asc", ascii_grid(500, 1200));
  write("small.asc", "ncols 3\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n");
  ASSERT_TRUE(shell(row.make));
  fs::remove(in_work("dem.asc"));
  fs::remove(in_work("small.asc"));
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const Snapshot before = files();
  const ToolRun result = run_tool({row.input, "out"});
  EXPECT_EQ(result.status, 1);
  const std::string err = row.err;
  if (err.ends_with("...")) {
    EXPECT_EQ(result.err.substr(0, err.size() - 3), err.substr(0, err.size() - 3)) << result.err;
    EXPECT_TRUE(result.err.ends_with("\r\n"));
  } else {
    EXPECT_EQ(result.err, err + "\r\n");
  }
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenStreams, testing::ValuesIn(broken_streams),
                         [](const testing::TestParamInfo<BrokenStream>& info) {
                           return info.param.name;
                         });

// Cuts `file` to half its size (CUT) or flips the bits of its middle byte (FLIP).
#define TAVRIX_DAMAGE_MIDDLE(how, file)                                                        \
  "python3 -c 'import sys; b = bytearray(open(sys.argv[2], \"rb\").read()); h = len(b) // 2\n" \
  "if sys.argv[1] == \"FLIP\": b[h] ^= 0xFF\n"                                                 \
  "else: b = b[:h]\n"                                                                          \
  "open(sys.argv[2], \"wb\").write(b)' " how " " file

// A grid of about 12 MB of text: a dozen pieces of the read loop, and of the ring of text that
// is decompressed ahead of it.
const std::string& large_grid() {
  static const std::string text = ascii_grid(1000, 2000);
  return text;
}

const BrokenStream mid_stream_faults[] = {
    {"gzip_cut_in_the_middle", "python3", "gzip",
     "gzip -c big.asc >bad.asc.gz && " TAVRIX_DAMAGE_MIDDLE("CUT", "bad.asc.gz"), "bad.asc.gz",
     "ERROR - bad.asc.gz: a broken gzip stream: it is cut short"},
    {"gzip_corrupt_in_the_middle", "python3", "gzip",
     "gzip -c big.asc >bad.asc.gz && " TAVRIX_DAMAGE_MIDDLE("FLIP", "bad.asc.gz"), "bad.asc.gz",
     "ERROR - bad.asc.gz: a broken gzip stream: ..."},
    {"zstd_cut_in_the_middle", "zstd", "zstd",
     "zstd -q -c big.asc >bad.asc.zst && " TAVRIX_DAMAGE_MIDDLE("CUT", "bad.asc.zst"),
     "bad.asc.zst", "ERROR - bad.asc.zst: a broken zstd stream: it is cut short"},
    {"zstd_corrupt_in_the_middle", "zstd", "zstd",
     "zstd -q -c big.asc >bad.asc.zst && " TAVRIX_DAMAGE_MIDDLE("FLIP", "bad.asc.zst"),
     "bad.asc.zst", "ERROR - bad.asc.zst: a broken zstd stream: ..."},
    // A sound stream whose text has a fault of its own: the scan stops while the thread is
    // ahead of it.
    {"gzip_with_a_word_in_the_middle", "gzip", "gzip",
     "sed '1500s/^[^ ]*/word/' big.asc | gzip -c >bad.asc.gz", "bad.asc.gz",
     "ERROR - bad.asc.gz: line 1500, ..."},
};

class BrokenStreamsMidWay : public Compressed, public testing::WithParamInterface<BrokenStream> {};

// Many MiB in, with text decompressed ahead of the scan, a fault still ends the run with one
// line naming the input, the older outputs as they were and no temporary left.
TEST_P(BrokenStreamsMidWay, AreRefusedKeepingTheOlderOutputs) {
  const BrokenStream& row = GetParam();
  TAVRIX_REQUIRE_TOOL(row.tool);
  TAVRIX_REQUIRE_TOOL("python3");
  if (!build_reads(row.format)) GTEST_SKIP() << "this build does not read " << row.format;
  write("big.asc", large_grid());
  ASSERT_TRUE(shell(row.make));
  fs::remove(in_work("big.asc"));
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const Snapshot before = files();
  const ToolRun result = run_tool({row.input, "out"});
  EXPECT_EQ(result.status, 1);
  const std::string err = row.err;
  if (err.ends_with("...")) {
    EXPECT_EQ(result.err.substr(0, err.size() - 3), err.substr(0, err.size() - 3)) << result.err;
    EXPECT_TRUE(result.err.ends_with("\r\n"));
    EXPECT_EQ(result.err.find("\r\n"), result.err.size() - 2) << result.err;
  } else {
    EXPECT_EQ(result.err, err + "\r\n");
  }
  EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenStreamsMidWay, testing::ValuesIn(mid_stream_faults),
                         [](const testing::TestParamInfo<BrokenStream>& info) {
                           return info.param.name;
                         });

// Members in turn, as `cat a.gz b.gz` makes, each cut inside a line and each several MiB:
// the raster is the plain grid's, byte for byte, from the file and from standard input.
TEST_F(Compressed, LargeMultiMemberGzipGivesThePlainGridBytes) {
  TAVRIX_REQUIRE_TOOL("gzip");
  if (!build_reads("gzip")) GTEST_SKIP() << "this build reads no gzip";
  write("grid.csv", plain_grid(1000, 2000));
  ASSERT_TRUE(
      shell("split -b 2999999 grid.csv part. && for part in part.*; do "
            "gzip -c $part >>grid.csv.gz; done && rm part.*"));
  ASSERT_EQ(run_tool({"grid.csv", "plain"}).status, 0);
  const ToolRun from_file = run_tool({"grid.csv.gz", "packed"});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  EXPECT_TRUE(read("packed.bil") == read("plain.bil")) << "the rasters differ";
  EXPECT_EQ(read("packed.hdr"), read("plain.hdr"));
  const ToolRun piped = run_tool({"-", "piped"}, "", "cat grid.csv.gz");
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(read("piped.bil") == read("plain.bil")) << "the rasters differ";
}

// -p shows how far the compressed bytes are read where their size is known (a file), and that
// of the text is not: a file cut short shows its steps up to the fault.
TEST_F(Compressed, ProgressCountsCompressedBytes) {
  TAVRIX_REQUIRE_TOOL("gzip");
  TAVRIX_REQUIRE_TOOL("python3");
  if (!build_reads("gzip")) GTEST_SKIP() << "this build reads no gzip";
  write("big.asc", large_grid());
  ASSERT_TRUE(
      shell("gzip -c big.asc >big.asc.gz && cp big.asc.gz cut.asc.gz && " TAVRIX_DAMAGE_MIDDLE(
          "CUT", "cut.asc.gz")));
  const std::string steps = "\r\n0...10...20...30...40...50...60...70...80...90...";
  const ToolRun whole = run_tool({"-p", "big.asc.gz", "out"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_NE(whole.out.find(steps + "100 - done.\r\n"), std::string::npos) << whole.out;
  const ToolRun cut = run_tool({"-p", "cut.asc.gz", "cut"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "ERROR - cut.asc.gz: a broken gzip stream: it is cut short\r\n");
  // A piece of text is a few hundred kB of the compressed file's 2 MB: the steps before the
  // last pieces.
  EXPECT_NE(cut.out.find(steps.substr(0, steps.size() - 20)), std::string::npos) << cut.out;
  EXPECT_EQ(cut.out.find("100"), std::string::npos) << cut.out;
}

// A signal while the text's decompressing thread waits for more of a stream: the run ends by
// that signal and leaves every file as it was.
TEST_F(Compressed, ASignalWhileDecompressingAheadLeavesEveryFileAsItWas) {
  if (windows_build()) GTEST_SKIP() << "POSIX signals";
  TAVRIX_REQUIRE_TOOL("gzip");
  if (!build_reads("gzip")) GTEST_SKIP() << "this build reads no gzip";
  std::string text;
  for (int row = 0; row < 400000; ++row) text += std::to_string(row % 977) + ",2\n";
  write("grid.csv", text);
  ASSERT_TRUE(shell("gzip -c grid.csv >grid.csv.gz && rm grid.csv"));
  const std::string compressed = read("grid.csv.gz");
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const Snapshot before = files();
  ASSERT_EQ(mkfifo(in_work("grid.fifo").c_str(), 0600), 0);
  const pid_t tool = start_tool({"grid.fifo", "out"});
  const int fifo = open_for_writing(in_work("grid.fifo"));
  ASSERT_GE(fifo, 0) << "the tool did not open its input";
  // All but the end of the stream: some pieces converted, and the thread waits for the rest.
  const std::size_t part = compressed.size() - 64;
  ASSERT_EQ(::write(fifo, compressed.data(), part), static_cast<ssize_t>(part));
  // Until the tool has its input and both temporaries open (Linux shows them in /proc).
  const fs::path descriptors = "/proc/" + std::to_string(tool) + "/fd";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fs::exists(descriptors) && std::chrono::steady_clock::now() < give_up &&
         std::distance(fs::directory_iterator(descriptors), fs::directory_iterator()) < 6) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!fs::exists(descriptors)) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(::kill(tool, SIGTERM), 0);
  const std::optional<int> status = wait_for_tool(tool, std::chrono::seconds(10));
  ::close(fifo);
  ASSERT_TRUE(status.has_value()) << "the signal did not end the run";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
  fs::remove(in_work("grid.fifo"));
  EXPECT_EQ(files(), before);
}

// Inputs that are no text grid are named from their first bytes, whatever their names, before
// any line and column.
TEST_F(Compressed, InputsThatAreNoTextGridAreNamed) {
  const auto utf16 = [](const std::string& text, bool big_endian) {
    std::string units;
    for (const char c : text) {
      units += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return units;
  };
  struct Row {
    const char* file;
    std::string bytes;
    const char* reason;
  };
  const Row rows[] = {
      {"dem.tif", std::string("II*\0\x08\0\0\0", 8) + std::string(64, '\0'),
       "a TIFF image, already a raster"},
      {"dem.csv", std::string("MM\0*\0\0\0\x08", 8) + std::string(64, '\0'),
       "a TIFF image, already a raster"},
      {"le.csv", utf16("1,2\r\n3,4\r\n", false), "UTF-16 text; save it as UTF-8"},
      {"marked.csv", "\xFF\xFE" + utf16("1,2\r\n3,4\r\n", false), "UTF-16 text; save it as UTF-8"},
      {"be.asc", "\xFE\xFF" + utf16("ncols 2\r\n", true), "UTF-16 text; save it as UTF-8"},
      {"zero_byte.csv", std::string("1,2\n3,\0\n", 8), "not a text grid"},
      {"program.csv",
       std::string("\x7F"
                   "ELF\x02\x01\x01\0",
                   8) +
           std::string(56, '\0'),
       "not a text grid"},
      {"program.exe", std::string("MZ\x90\0\x03\0", 6) + std::string(58, '\0'), "not a text grid"},
      {"sheet.xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(64, '\0'),
       "a spreadsheet workbook; save the sheet as CSV"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    write(row.file, row.bytes);
    expect_refused({}, {row.file, "out"}, 1,
                   std::string("ERROR - ") + row.file + ": " + row.reason);
  }
}

// A zip archive is read for its one grid: workbooks, archives of several grids or none, and a
// member that is not there are refused, naming what the archive holds.
TEST_F(Compressed, ZipArchivesWithoutOneGridAreRefusedNamingTheirMembers) {
  TAVRIX_REQUIRE_TOOL("python3");
  ASSERT_TRUE(shell(
      "python3 -c 'import zipfile\n"
      "def make(name, members):\n"
      "    with zipfile.ZipFile(name, \"w\", zipfile.ZIP_DEFLATED) as z:\n"
      "        [z.writestr(member, \"1 2\\n\") for member in members]\n"
      "make(\"book.xlsx\", [\"[Content_Types].xml\", \"xl/workbook.xml\", "
      "\"xl/worksheets/sheet1.xml\"])\n"
      "make(\"book.ods\", [\"mimetype\", \"content.xml\", \"META-INF/manifest.xml\"])\n"
      "make(\"several.zip\", [\"a/\", \"a/dem.asc\", \"a/dem.prj\", \"b.csv\", \"notes.txt\"])\n"
      "make(\"none.zip\", [\"dem.txt\", \"dem.prj\", \"dem.asc.aux.xml\", "
      "\"__MACOSX/._dem.txt\"])'"));
  if (!build_reads("gzip")) GTEST_SKIP() << "this build reads no deflated member";
  expect_refused({}, {"book.xlsx", "out"}, 1,
                 "ERROR - book.xlsx: a spreadsheet workbook; save the sheet as CSV");
  expect_refused({}, {"book.ods", "out"}, 1,
                 "ERROR - book.ods: a spreadsheet workbook; save the sheet as CSV");
  // Several grids are tiles of one raster (tests/end_to_end/tiles_test.py): these, without
  // headers, place themselves nowhere. With an option that places one grid, the archive is
  // refused as one input, naming its grids.
  expect_refused({}, {"several.zip", "out"}, 1,
                 "ERROR - several.zip/a/dem.asc: a plain grid, whose header-less rows say nothing "
                 "of where it lies among the tiles; tiles are ASCII grids or XYZ grids");
  expect_refused({}, {"--xdim", "1", "several.zip", "out"}, 1,
                 "ERROR - several.zip: a zip archive holding several grids (a/dem.asc, b.csv); "
                 "name the one to read as several.zip/a/dem.asc");
  expect_refused({}, {"none.zip", "out"}, 1,
                 "ERROR - none.zip: a zip archive holding no grid, only dem.txt, dem.prj, "
                 "dem.asc.aux.xml; name the member to read as none.zip/dem.txt");
  expect_refused({}, {"several.zip/c.csv", "out"}, 1,
                 "ERROR - several.zip/c.csv: a zip archive without a member c.csv");
  // A member named by its path is read, whatever the others.
  expect_converted({}, {"several.zip/b.csv", "out"}, int16_cells({1, 2}), "NCOLS 2\r\n");
  expect_converted({}, {"none.zip/dem.txt", "out"}, int16_cells({1, 2}), "NCOLS 2\r\n");
}

// The .prj of a zip member lies beside it in the archive, else beside the archive; that of
// compressed text beside the file, as dem.prj or dem.asc.prj.
TEST_F(Compressed, PrjBesideTheMemberOrTheArchiveOrTheFile) {
  TAVRIX_REQUIRE_TOOL("python3");
  TAVRIX_REQUIRE_TOOL("gzip");
  if (!build_reads("gzip")) GTEST_SKIP() << "this build reads no gzip";
  const std::string dem = "ncols 2\nnrows 1\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n";
  write("dem.asc", dem);
  write("inner.prj", wkt);
  ASSERT_TRUE(shell(
      "python3 -c 'import zipfile\n"
      "with zipfile.ZipFile(\"inside.zip\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
      "    z.write(\"dem.asc\", \"grids/dem.asc\"); z.write(\"inner.prj\", \"grids/dem.prj\")\n"
      "    z.write(\"dem.asc\", \"other/dem.asc\")\n"
      "with zipfile.ZipFile(\"beside.zip\", \"w\") as z: z.write(\"dem.asc\")' && "
      "gzip -c dem.asc >dem.asc.gz && rm dem.asc inner.prj"));
  ASSERT_EQ(run_tool({"inside.zip/grids/dem.asc", "a"}).status, 0);
  EXPECT_EQ(read("a.prj"), wkt);
  // Without one beside the member, none is taken from elsewhere in the archive.
  ASSERT_EQ(run_tool({"inside.zip/other/dem.asc", "b"}).status, 0);
  EXPECT_FALSE(fs::exists(in_work("b.prj")));
  write("beside.prj", wkt);
  ASSERT_EQ(run_tool({"beside.zip", "c"}).status, 0);
  EXPECT_EQ(read("c.prj"), wkt);
  write("dem.asc.prj", wkt);
  ASSERT_EQ(run_tool({"dem.asc.gz", "d"}).status, 0);
  EXPECT_EQ(read("d.prj"), wkt);
}

// --type auto starts again from the first value where a value needs a wider type: compressed
// text is decompressed again from its start, leaving no copy of it behind.
TEST_F(Compressed, AutoTypeDecompressesAgain) {
  TAVRIX_REQUIRE_TOOL("gzip");
  if (!build_reads("gzip")) GTEST_SKIP() << "this build reads no gzip";
  std::string grid = plain_grid(300, 1000) + "70000.5";
  for (int column = 1; column < 300; ++column) grid += ",1";
  grid += "\r\n";
  write("grid.csv", grid);
  ASSERT_TRUE(shell("gzip -c grid.csv >grid.csv.gz"));
  ASSERT_EQ(run_tool({"--type", "auto", "grid.csv", "plain"}).status, 0);
  const Snapshot before = files();
  const ToolRun result = run_tool({"--type", "auto", "-p", "grid.csv.gz", "packed"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Cell type: float32"), std::string::npos) << result.out;
  EXPECT_TRUE(read("packed.bil") == read("plain.bil"));
  EXPECT_EQ(read("packed.hdr"), read("plain.hdr"));
  EXPECT_EQ(files().size(), before.size() + 2);  // packed.bil and packed.hdr, nothing else
}

}  // namespace
