// The dataset describes itself truly: an older .prj never survives beside a raster it does not
// place, a .prj is a coordinate system, outputs go in place all together, outputs linked to one
// file are refused, and a replaced file keeps no set-ID bits. gdal_translate's spellings of the
// options, --nodata none and --ullr.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

const std::string grid = "1,2,3\n4,5,6\n";
const std::string cells = std::string("\0\1\0\2\0\3\0\4\0\5\0\6", 12);
const std::string wgs84_wkt =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
    "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
const std::string dem =
    "ncols 3\nnrows 2\nxllcorner 500000\nyllcorner 4000000\ncellsize 10\n1 2 3\n4 5 6\n";

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

class Dataset : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    write("grid.csv", grid);
    write("wgs84.prj", wgs84_wkt);
  }
};

// Each run that is refused leaves every file as it was: exit 2 for the command line, 1 for a
// run that fails.
TEST_F(Dataset, EachRefusalLeavesEveryFileAsItWas) {
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  write("out.prj", "older prj");
  write("out.stx", "older statistics");
  write("sheet.csv", "name,value\nx,1\n");
  write("dem.asc", dem);
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {{"--srs", "EPSG:4326", "--prj", "wgs84.prj", "grid.csv", "out"},
       2,
       "ERROR - Options --srs and --prj both give the coordinate system; give one of them"},
      {{"-a_srs", "EPSG:4326", "--prj", "wgs84.prj", "grid.csv", "out"},
       2,
       "ERROR - Options --srs and --prj both give the coordinate system; give one of them"},
      {{"--prj", "sheet.csv", "grid.csv", "out"},
       2,
       "ERROR - Option --prj: sheet.csv does not hold a coordinate system in WKT"},
      {{"--prj", ".", "grid.csv", "out"},
       2,
       "ERROR - Option --prj: File cannot read .: Is a directory"},
      {{"--nodata", "dem.asc", "out"}, 2, "ERROR - Option --nodata: 'dem.asc' is not a number"},
      {{"--ulxmap", "1e-400", "grid.csv", "out"},
       2,
       "ERROR - Option --ulxmap: '1e-400' is too close to 0 for a double: it underflows"},
      {{"-a_ullr", "10", "20", "10", "0", "grid.csv", "out"},
       2,
       "ERROR - Option -a_ullr: the extent gives cells of zero or negative size (LRX must be "
       "greater than ULX, and ULY greater than LRY)"},
      {{"-ot", "Int64", "grid.csv", "out"},
       2,
       "ERROR - Option -ot: 'Int64' is not int16, int32, float32, uint8, uint16, uint32, float64 "
       "or auto"},
      {{"--nodata", "none", "--empty-as-nodata", "grid.csv", "out"},
       2,
       "ERROR - Option --empty-as-nodata needs a no-data value, and --nodata none gives none"},
      // An extent wider than any double: its cells would have no finite size.
      {{"-q", "--ullr", "-1e308", "1e308", "1e308", "-1e308", "grid.csv", "out"},
       1,
       "ERROR - grid.csv: the extent of --ullr over 3 by 2 cells gives no finite cell size above "
       "0"},
  };
  const Snapshot before = files();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.args));
    const ToolRun result = run_tool(row.args);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.err, row.err + "\r\n");
    EXPECT_EQ(files(), before);
  }
}

// A run that writes no .prj removes the older one, unless the plain command places its raster
// where the older header placed it too, at the default place: there users put their own.
TEST_F(Dataset, AnOlderPrjGoesUnlessBothLieAtTheDefaultPlace) {
  write("dem.asc", dem);
  write("dem.prj", wgs84_wkt);
  ASSERT_EQ(run_tool({"-q", "dem.asc", "out"}).status, 0);
  ASSERT_EQ(read("out.prj"), wgs84_wkt);
  ToolRun result = run_tool({"-q", "--ulxmap", "139.5", "--ulymap", "35.5", "--xdim", "1e-4",
                             "--ydim", "1e-4", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(in_work("out.prj")));

  // The plain command over the plain command's raster keeps the user's .prj.
  ASSERT_EQ(run_tool({"-q", "grid.csv", "out"}).status, 0);
  write("out.prj", "the user's prj");
  result = run_tool({"-q", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.prj"), "the user's prj");

  // Over a raster placed elsewhere, the plain command removes it.
  write("out.hdr", "NCOLS 3\r\nNROWS 2\r\nULXMAP 5\r\nULYMAP 15\r\nXDIM 10\r\nYDIM 10\r\n");
  result = run_tool({"-q", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(fs::exists(in_work("out.prj")));

  // A failed run leaves it.
  write("out.prj", "older prj");
  write("out.hdr", "NCOLS 3\r\nNROWS 2\r\nULXMAP 5\r\nULYMAP 15\r\nXDIM 10\r\nYDIM 10\r\n");
  write("bad.csv", "1,2\n3\n");
  const Snapshot before = files();
  result = run_tool({"-q", "bad.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(files(), before);
}

// A .prj the user put beside a grid before its first conversion is no side file of an older
// raster: the plain command, which never wrote a .prj, leaves it.
TEST_F(Dataset, TheFirstPlainRunKeepsTheUsersPrj) {
  write("out.prj", "the user's prj");
  const ToolRun result = run_tool({"-q", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), cells);
  ASSERT_TRUE(fs::exists(in_work("out.prj"))) << "the user's .prj was removed";
  EXPECT_EQ(read("out.prj"), "the user's prj");
}

// An input named as a side file that the run removes once its outputs are in place (a stale
// .prj, GDAL's statistics, overviews or mask), or as the placement lock that it removes as it
// lets go, is the input all the same: converted or refused, it stays.
TEST_F(Dataset, AnInputNamedAsAStaleSideFileStays) {
  for (const char* name :
       {"out.prj", "out.stx", "out.bil.aux.xml", "out.bil.ovr", "out.bil.msk", ".tavrix.lock"}) {
    SCOPED_TRACE(name);
    write(name, grid);
    const ToolRun result = run_tool({"-q", name, "out"});
    EXPECT_TRUE(result.status == 0 || result.status == 1) << result.err;
    EXPECT_TRUE(fs::exists(in_work(name)) && read(name) == grid) << "the run removed its own input";
  }
}

// A .prj that cannot be put in place (a directory of that name) fails the whole run: the raster
// and header stay the older ones, and so do the older statistics.
TEST_F(Dataset, AllOutputsGoInPlaceOrNone) {
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  write("out.stx", "older statistics");
  fs::create_directory(in_work("out.prj"));
  const Snapshot before = files();
  const ToolRun result = run_tool({"-q", "--prj", "wgs84.prj", "grid.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - File cannot create out.prj\r\n");
  EXPECT_EQ(files(), before);
}

// Outputs whose symbolic links lead to one file cannot all be that file: the run fails
// with every file as it was, not with a raster that holds the header's text and exit 0. Nor
// can an output be a side file that the run removes once the outputs are in place. Hard links
// are names of their own: each is replaced.
TEST_F(Dataset, OutputsLinkedToOneFileAreRefused) {
  if (windows_build()) GTEST_SKIP() << "symbolic links are replaced themselves on Windows";
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    std::vector<std::string> options;
    const char* refused;  // the output named in the error
  } cases[] = {
      {"header_to_raster", {{"out.hdr", "out.bil"}}, {}, "out.hdr"},
      {"raster_to_header", {{"out.bil", "out.hdr"}}, {}, "out.hdr"},
      {"both_to_a_third_file", {{"out.bil", "data/one"}, {"out.hdr", "data/one"}}, {}, "out.hdr"},
      {"prj_to_header", {{"out.prj", "out.hdr"}}, {"--prj", "wgs84.prj"}, "out.prj"},
      {"through_the_parent", {{"out.hdr", "../work/out.bil"}}, {}, "out.hdr"},
      {"header_to_statistics", {{"out.hdr", "out.stx"}}, {}, "out.hdr"},
      {"raster_to_a_stale_prj", {{"out.bil", "out.prj"}}, {}, "out.bil"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(in_work("data"));
    for (const char* name : {"out.bil", "out.hdr", "out.prj", "out.stx"}) fs::remove(in_work(name));
    fs::create_directory(in_work("data"));
    write("data/one", "older file");
    write("out.bil", "older raster");
    write("out.hdr", "older header");
    write("out.prj", "older prj");
    write("out.stx", "older statistics");
    for (const auto& [link, target] : row.links) {
      fs::remove(in_work(link));
      fs::create_symlink(target, in_work(link));
    }
    const Snapshot before = files();
    std::vector<std::string> arguments = row.options;
    for (const char* name : {"-q", "grid.csv", "out"}) arguments.emplace_back(name);
    const ToolRun result = run_tool(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("ERROR - File cannot create ") + row.refused + "\r\n");
    EXPECT_EQ(files(), before);
    for (const auto& [link, target] : row.links) EXPECT_TRUE(fs::is_symlink(in_work(link)));
  }

  fs::remove_all(in_work("data"));
  for (const char* name : {"out.bil", "out.hdr", "out.prj", "out.stx"}) fs::remove(in_work(name));
  write("out.bil", "older raster");
  fs::create_hard_link(in_work("out.bil"), in_work("out.hdr"));
  const ToolRun result = run_tool({"-q", "grid.csv", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), cells);
  EXPECT_EQ(read("out.hdr"), header_for(3, 2));
}

// The .prj beside an ASCII grid is read as --prj is: a regular file of at most 1 MiB. A device,
// a FIFO or a larger file is one error naming it; a dangling link or a directory is no .prj.
TEST_F(Dataset, PrjBesideAnAsciiGridIsReadWithLimits) {
  if (windows_build()) GTEST_SKIP() << "POSIX links and FIFOs";
  write("dem.asc", dem);
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const Snapshot before = files();
  struct Row {
    const char* name;
    std::string make;  // shell text that makes dem.prj
    std::string err;
  };
  const Row rows[] = {
      {"device", "ln -s /dev/zero dem.prj",
       "ERROR - dem.prj: not a regular file, as a .prj must be"},
      {"fifo", "mkfifo dem.prj", "ERROR - dem.prj: not a regular file, as a .prj must be"},
      {"too_large", "head -c 1048577 /dev/zero | tr '\\0' ' ' >dem.prj",
       "ERROR - dem.prj: larger than a .prj can be (1 MiB)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // `timeout` ends a run that would hang on the FIFO.
    const ToolRun result = run_tool({"-q", "dem.asc", "out"}, row.make + " && timeout 60");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, row.err + "\r\n");
    fs::remove(in_work("dem.prj"));
    EXPECT_EQ(files(), before);
  }
  for (const std::string make : {"ln -s missing.prj dem.prj", "mkdir dem.prj"}) {
    SCOPED_TRACE(make);
    const ToolRun result = run_tool({"-q", "dem.asc", "out"}, make + " &&");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(fs::exists(in_work("out.prj")));
    fs::remove(in_work("dem.prj"));
  }
  // --prj on a FIFO is refused at once, too.
  const ToolRun fifo =
      run_tool({"-q", "--prj", "p.fifo", "grid.csv", "out"}, "mkfifo p.fifo && timeout 60");
  EXPECT_EQ(fifo.status, 2);
  EXPECT_EQ(fifo.err, "ERROR - Option --prj: p.fifo is not a regular file, as a .prj must be\r\n");
}

// A replaced file keeps its permission bits, never set-user-ID, set-group-ID or sticky bits:
// its bytes come from the input, and it now belongs to the run's user.
TEST_F(Dataset, ReplacedFileKeepsNoSetIdBits) {
  if (windows_build()) GTEST_SKIP() << "POSIX permission bits";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the older file to another user";
  write("out.bil", "older raster");
  ASSERT_EQ(::chown(in_work("out.bil").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(in_work("out.bil").c_str(), 07755), 0);
  const ToolRun result = run_tool({"-q", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  struct stat status {};
  ASSERT_EQ(::stat(in_work("out.bil").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_EQ(status.st_uid, 0u);
}

// A symbolic link as the output keeps being a link even where the working directory's path is
// longer than the system's limit for a path.
TEST_F(Dataset, LinkedOutputStaysALinkInADeepDirectory) {
  if (windows_build()) GTEST_SKIP() << "POSIX links";
  const std::string level(200, 'd');
  std::string deep;
  for (int i = 0; i < 24; ++i) deep += "mkdir " + level + " && cd -P " + level + " && ";
  const ToolRun result = run_tool(
      {"-q", "-", "out"},
      "mkdir -p a/b && cd a/b && " + deep + "echo older >real.bil && ln -s real.bil out.bil &&",
      "cat " + shell_quote(in_work("grid.csv").string()));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string cells_path = (root_ / "cells").string();
  write_bytes(cells_path, cells);
  std::string check = "cd " + shell_quote(work_.string()) + "/a/b && ";
  for (int i = 0; i < 24; ++i) check += "cd -P " + level + " && ";
  check += "test -L out.bil && cmp -s real.bil " + shell_quote(cells_path);
  EXPECT_EQ(std::system(check.c_str()), 0) << "out.bil is no longer a link to the new cells";
  std::system(("rm -rf " + shell_quote((work_ / "a").string())).c_str());
}

// True once the process `tool` waits for an flock (Linux lists waiters in /proc/locks as
// "-> FLOCK ... pid"); false if it ends first (its wait status then in `ended`), or after 60 s.
bool waits_for_a_lock(pid_t tool, std::optional<int>& ended) {
  const std::string pid = " " + std::to_string(tool) + " ";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < give_up) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
      if (line.find("-> FLOCK") != std::string::npos && line.find(pid) != std::string::npos) {
        return true;
      }
    }
    int status = 0;
    if (::waitpid(tool, &status, WNOHANG) == tool) {
      ended = status;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The user the runs below are made as: nobody, who owns no file of the clone or its build.
constexpr uid_t nobody = 65534;

// Starts `command` through sh in `directory` as user nobody and returns at once; the process
// ends with 125 when it cannot enter `directory` or become nobody.
pid_t start_as_nobody(const fs::path& directory, const std::string& command) {
  const pid_t child = fork();
  if (child == 0) {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0 || ::chdir(directory.c_str()) != 0) {
      _exit(125);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// The built tool, copied where user nobody can run it: the clone, and the build in it, may lie
// under a directory that nobody cannot enter (one made by mktemp -d, mode 0700). The copy is
// mode 0755 in a fresh directory under /tmp, mode 0755; both are removed on destruction.
class ToolForNobody {
 public:
  ToolForNobody() {
    std::string pattern = "/tmp/tavrix-tool-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    const fs::path copy = directory_ / fs::path(TAVRIX_BUILT_COMMAND).filename();
    std::error_code error;
    if (::chmod(directory_.c_str(), 0755) == 0 &&
        fs::copy_file(TAVRIX_BUILT_COMMAND, copy, error) && ::chmod(copy.c_str(), 0755) == 0) {
      path_ = copy;
    }
  }
  ToolForNobody(const ToolForNobody&) = delete;
  ToolForNobody& operator=(const ToolForNobody&) = delete;
  ~ToolForNobody() {
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }

  // The copy; empty when it could not be made.
  const fs::path& path() const { return path_; }

 private:
  fs::path directory_;
  fs::path path_;
};

// A run by a user who cannot list the output directory (mode 0333) still takes the placement
// lock: while another holds it, the run waits, then places its outputs and removes the lock
// file. The run is made as user nobody: of the built tool, a copy that nobody can reach; of
// TAVRIX_COMMAND, the command itself, skipped where nobody cannot run it.
TEST_F(Dataset, RunInADirectoryThatCannotBeListedWaitsForThePlacementLock) {
  if (windows_build()) GTEST_SKIP() << "POSIX permissions and flock";
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the tool as another user";
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "needs /proc/locks to see the run wait";
  const fs::path shared = work_ / "shared";
  fs::create_directory(shared);
  write_bytes(shared / "grid.csv", grid);
  for (const fs::path& directory : {root_, work_}) ::chmod(directory.c_str(), 0711);
  ::chmod(shared.c_str(), 0333);
  const ToolForNobody copy;
  const char* given = std::getenv("TAVRIX_COMMAND");
  const bool built = given == nullptr || *given == '\0';
  if (built) {
    ASSERT_FALSE(copy.path().empty()) << "cannot copy the tool under /tmp for nobody";
  }
  const std::string program = built ? shell_quote(copy.path().string()) : tool_command();
  // The tool without arguments prints its usage and ends; sh ends with 126 or 127 where nobody
  // cannot run it.
  const std::optional<int> usage = wait_for_tool(
      start_as_nobody(shared, "exec " + program + " >/dev/null 2>&1"), std::chrono::seconds(60));
  ASSERT_TRUE(usage.has_value()) << program << " without arguments did not end";
  if (WIFEXITED(*usage) && WEXITSTATUS(*usage) == 125) {
    GTEST_SKIP() << "user nobody cannot enter " << shared << ": a directory above "
                 << testing::TempDir() << " is closed to nobody";
  }
  if (WIFEXITED(*usage) && (WEXITSTATUS(*usage) == 126 || WEXITSTATUS(*usage) == 127)) {
    if (built) FAIL() << "user nobody cannot run the copy " << program;
    GTEST_SKIP() << "user nobody cannot run TAVRIX_COMMAND (" << program
                 << "): it lies under a directory closed to nobody";
  }
  const int lock = ::open((shared / ".tavrix.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const pid_t tool = start_as_nobody(shared, "exec " + program + " -q grid.csv out");
  std::optional<int> status;
  const bool waited = waits_for_a_lock(tool, status);
  ::unlink((shared / ".tavrix.lock").c_str());
  ::close(lock);
  if (!status) status = wait_for_tool(tool, std::chrono::seconds(60));
  EXPECT_TRUE(waited) << "the run did not wait for the placement lock";
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  ::chmod(shared.c_str(), 0755);
  EXPECT_EQ(read_bytes(shared / "out.bil"), cells);
  EXPECT_EQ(snapshot(shared).size(), 3u) << "a temporary or the lock file left behind";
}

// gdal_translate's spellings: -a_ullr gives the outer corners (the cell size follows from the
// grid's size), -a_nodata and -ot as --nodata and --type, -a_srs as --srs.
TEST_F(Dataset, GdalSpellingsWriteTheSameDataset) {
  ToolRun result = run_tool({"-q", "-a_ullr", "0", "20", "30", "0", "-a_nodata", "-1", "-ot",
                             "Int32", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(read("out.hdr"),
            "BYTEORDER      M \r\nNODATA -1\r\nNCOLS 3\r\nNROWS 2\r\nULXMAP 5\r\nULYMAP 15\r\n"
            "XDIM 10\r\nYDIM 10\r\nNBITS 32\r\nPIXELTYPE SIGNEDINT\r\n");
  // --ullr over an ASCII grid wins over its header.
  write("dem.asc", dem);
  result = run_tool({"-q", "--ullr", "-180", "90", "180", "-90", "dem.asc", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read("out.hdr").find("ULXMAP -120\r\nULYMAP 45\r\nXDIM 120\r\nYDIM 90\r\n"),
            std::string::npos)
      << read("out.hdr");

  // GDAL's Byte is uint8.
  result = run_tool({"-q", "-ot", "Byte", "-a_nodata", "255", "grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), std::string("\x01\x02\x03\x04\x05\x06"));
  EXPECT_NE(read("out.hdr").find("NODATA 255\r\n"), std::string::npos) << read("out.hdr");
  EXPECT_NE(read("out.hdr").find("NBITS 8\r\nPIXELTYPE UNSIGNEDINT\r\n"), std::string::npos)
      << read("out.hdr");

  result = run_tool({"-q", "-a_srs", "EPSG:4326", "grid.csv", "out"});
  if (windows_build() || (result.status == 2 && !in_ci())) return;  // built without PROJ
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.prj").rfind("GEOGCS[\"GCS_WGS_1984\"", 0), 0u) << read("out.prj");
}

// --nodata none: every cell is data and the header has no NODATA line, also over an ASCII
// grid's nodata_value. Without --nodata, an ASCII grid without nodata_value has -9999.
TEST_F(Dataset, NoDataNone) {
  write("dem.asc",
        "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\nnodata_value 2\n"
        "1 2 3\n4 5 6\n");
  ToolRun result = run_tool({"-q", "--nodata", "none", "dem.asc", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.hdr").find("NODATA"), std::string::npos) << read("out.hdr");
  EXPECT_EQ(read("out.bil"), cells);
  write("dem.asc", dem);
  result = run_tool({"-q", "dem.asc", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(read("out.hdr").find("NODATA -9999\r\n"), std::string::npos);
}

TEST_F(Dataset, HelpSaysWhereAnUnplacedRasterLies) {
  const ToolRun result = run_tool({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("a raster lies at 138.54E 35.52N in cells of about 50 m.\r\n"),
            std::string::npos);
  EXPECT_NE(result.out.find("-a_ullr"), std::string::npos);
  // A wrong count of names still gives the usage line alone.
  EXPECT_EQ(run_tool({"grid.csv"}).out, banner + usage);
}

}  // namespace
