// The tool end to end: every byte of both outputs, of standard output and standard error,
// and the exit status, for the main paths, each failure and the output naming.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <set>
#include <thread>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

TEST_F(EndToEnd, ConvertsAGrid) {
  write("grid.csv", "1,2,3\n4,5,6\n");
  const ToolRun result = run_tool({"grid.csv", "dem.bil"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, banner + "......\r\n");
  EXPECT_EQ(result.err, "");
  const Snapshot expected = {
      {"grid.csv", "1,2,3\n4,5,6\n"},
      {"dem.bil", std::string("\0\1\0\2\0\3\0\4\0\5\0\6", 12)},
      {"dem.hdr", header_for(3, 2)},
  };
  EXPECT_EQ(files(), expected);
}

// Under an emulator, what the tests compare of standard error is the tool's own lines: wine's
// notices and debug channels, with or without a thread number, are left out, wherever they
// fall, and every line of the tool stays as it was, CR LF and all.
TEST(ToolRunner, EmulatorLinesAreLeftOutOfStandardError) {
  const std::string tool_lines = "ERROR - File cannot create out.hdr\r\n";
  EXPECT_EQ(without_emulator_lines(
                "wineserver: file_set_error() can't map error: Too many links\n" + tool_lines),
            tool_lines);
  EXPECT_EQ(without_emulator_lines("0024:fixme:ntdll:NtQuerySystemInformation info_class 0\n" +
                                   tool_lines +
                                   "err:module:import_dll Library x.dll not found\n"
                                   "warn:file:CreateFileW wrong path\n"
                                   "wine: Unhandled page fault\n"
                                   "wine client error:0: write: Bad file descriptor\n"
                                   "Wine cannot find the FreeType font library.\n"
                                   "0030:trace:seh:dispatch code=c0000005"),
            tool_lines);
  const std::string own = banner + usage + "....\r\nERROR - Not enough memory\r\n" + "no end";
  EXPECT_EQ(without_emulator_lines(own), own);
  EXPECT_EQ(without_emulator_lines(""), "");
}

TEST_F(EndToEnd, CellsCoverTheWholeRangeBigEndian) {
  write("grid.csv", "\xEF\xBB\xBF-32768\t-9999 -1\r\n0,+1,32767\r\n");
  const ToolRun result = run_tool({"grid.csv", "out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("out.bil"), std::string("\x80\x00\xD8\xF1\xFF\xFF\x00\x00\x00\x01\x7F\xFF", 12));
  EXPECT_EQ(read("out.hdr"), header_for(3, 2));
}

TEST_F(EndToEnd, LineEndsDoNotChangeTheRaster) {
  for (const char* line_end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(line_end[0] == '\r' ? (line_end[1] ? "CR LF" : "CR") : "LF");
    write("grid.csv", std::string("1,2") + line_end + "3,4" + line_end + line_end);
    const ToolRun result = run_tool({"grid.csv", "out"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), std::string("\0\1\0\2\0\3\0\4", 8));
    EXPECT_EQ(read("out.hdr"), header_for(2, 2));
  }
}

TEST_F(EndToEnd, UsageWhenTheArgumentCountIsWrong) {
  write("grid.csv", "1\n");
  // Three names or more are tiles and an output: see tests/end_to_end/tiles_test.py.
  const std::vector<std::vector<std::string>> argument_lists = {{}, {"grid.csv"}};
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(std::to_string(args.size()) + " arguments");
    const ToolRun result = run_tool(args);
    EXPECT_EQ(result.status, 2);
    // With no name at all, the way to the options follows.
    EXPECT_EQ(result.out,
              banner + usage + (args.empty() ? "tavrix --help lists the options\r\n" : ""));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(files(), (Snapshot{{"grid.csv", "1\n"}}));
  }
}

TEST_F(EndToEnd, ReplacesOlderOutputs) {
  write("grid.csv", "7\n");
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const ToolRun result = run_tool({"grid.csv", "out.BIL"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(files(), (Snapshot{{"grid.csv", "7\n"},
                               {"out.bil", std::string("\0\7", 2)},
                               {"out.hdr", header_for(1, 1)}}));
}

TEST_F(EndToEnd, OutputNames) {
  struct Naming {
    std::string output_name;
    std::string raster;
    std::string header;
  };
  const std::string long_directory = std::string(200, 'd') + "/" + std::string(200, 'e');
  const Naming namings[] = {
      {"out", "out.bil", "out.hdr"},
      {"Out.Bil", "Out.bil", "Out.hdr"},
      {"out.txt", "out.txt.bil", "out.txt.hdr"},
      {"x.bil.bil", "x.bil.bil", "x.bil.hdr"},
      {"x.BILL", "x.BILL.bil", "x.BILL.hdr"},
      {"...", "....bil", "....hdr"},
      {".x", ".x.bil", ".x.hdr"},
      {"dir.bil/x", "dir.bil/x.bil", "dir.bil/x.hdr"},
      {"-dash", "-dash.bil", "-dash.hdr"},
      {std::string(240, 'n') + ".bil", std::string(240, 'n') + ".bil",
       std::string(240, 'n') + ".hdr"},
      {long_directory + "/" + std::string(100, 'f'),
       long_directory + "/" + std::string(100, 'f') + ".bil",
       long_directory + "/" + std::string(100, 'f') + ".hdr"},
  };
  for (const Naming& naming : namings) {
    SCOPED_TRACE("output name \"" + naming.output_name + "\"");
    TearDown();
    SetUp();
    write("grid.csv", "1,2\n");
    fs::create_directory(in_work("dir.bil"));
    fs::create_directories(in_work(long_directory));
    // After "--" a name may begin with a dash.
    const ToolRun result = run_tool({"--", "grid.csv", naming.output_name});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read(naming.raster), std::string("\0\1\0\2", 4));
    EXPECT_EQ(read(naming.header), header_for(2, 1));
    std::set<std::string> regular_files;
    for (const auto& [name, bytes] : files()) {
      if (name.back() != '/') regular_files.insert(name);
    }
    EXPECT_EQ(regular_files, (std::set<std::string>{"grid.csv", naming.raster, naming.header}));
  }
}

// Each failure: exit status 1, one error line, the dots printed so far ended by a line end,
// and every file exactly as it was before the run: older outputs intact, no temporary left.
struct Failure {
  const char* name;
  std::vector<std::string> args;
  std::string err;
  std::string dots;
  std::string setup = "";  // shell text run before the tool
};

// Test names come from the row names; print those rather than raw bytes.
void PrintTo(const Failure& row, std::ostream* out) {
  *out << row.name;
}

class EndToEndFailure : public EndToEnd, public testing::WithParamInterface<Failure> {};

TEST_P(EndToEndFailure, LeavesEveryFileAsItWas) {
  const Failure& failure = GetParam();
  if (windows_build() && failure.setup.find("ulimit") != std::string::npos) {
    GTEST_SKIP() << "file-size limits are a POSIX matter";
  }
  write("grid.csv", "1,2\n3,4\n");
  write("bad-value.csv", "1,2\n3,x\n");
  write("ragged.csv", "1,2\n3\n");
  write("blank.csv", "\r\n\r\n");
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  std::string wide;
  for (int i = 0; i < 5000; ++i) wide += "1,";
  write("wide.csv", wide + "1\n");
  fs::create_directory(in_work("folder"));
  fs::create_directory(in_work("header-dir.hdr"));
  write("header-dir.bil", "older raster");
  fs::create_hard_link(in_work("grid.csv"), in_work("linked.bil"));

  const Snapshot before = files();
  const ToolRun result = run_tool(failure.args, failure.setup);
  EXPECT_EQ(result.status, 1);
  std::string err = failure.err;
  // Windows finds no path through a file, where POSIX finds a file that is no directory.
  if (const std::size_t at = err.find(": Not a directory"); windows_build() && at != err.npos) {
    err.replace(at, 17, ": No such file or directory");
  }
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.out, banner + failure.dots);
  EXPECT_EQ(files(), before);
}

const Failure failures[] = {
    {"missing_input",
     {"missing.csv", "out"},
     "ERROR - File cannot open missing.csv: No such file or directory\r\n",
     ""},
    {"unexpected_character",
     {"bad-value.csv", "out"},
     "ERROR - bad-value.csv: line 2, column 3: unexpected character 'x'\r\n",
     "...\r\n"},
    {"ragged_row",
     {"ragged.csv", "out"},
     "ERROR - ragged.csv: line 2: 1 value, expected 2 as on the first row\r\n",
     "...\r\n"},
    {"no_values", {"blank.csv", "out"}, "ERROR - blank.csv: no values\r\n", ""},
    {"directory_as_input",
     {"folder", "out"},
     "ERROR - File cannot read folder: Is a directory\r\n",
     ""},
    {"input_is_the_raster",
     {"out.bil", "out"},
     "ERROR - File cannot create out.bil: it is the input file\r\n",
     ""},
    {"input_is_the_header",
     {"out.hdr", "out.bil"},
     "ERROR - File cannot create out.hdr: it is the input file\r\n",
     ""},
    {"input_linked_to_the_raster",
     {"grid.csv", "linked"},
     "ERROR - File cannot create linked.bil: it is the input file\r\n",
     ""},
    {"missing_output_directory",
     {"grid.csv", "nowhere/out"},
     "ERROR - File cannot create nowhere/out.bil: No such file or directory\r\n",
     ""},
    {"output_through_a_file",
     {"grid.csv", "grid.csv/out"},
     "ERROR - File cannot create grid.csv/out.bil: Not a directory\r\n",
     ""},
    {"header_path_is_a_directory",
     {"grid.csv", "header-dir"},
     "ERROR - File cannot create header-dir.hdr\r\n",
     "....\r\n"},
    // Names whose file name part is empty, "." or "..": nothing is written, not even hidden
    // ".bil" and ".hdr" files.
    {"empty_output_name", {"grid.csv", ""}, "ERROR - File cannot create \r\n", ""},
    {"output_name_is_a_directory",
     {"grid.csv", "folder/"},
     "ERROR - File cannot create folder/\r\n",
     ""},
    {"output_name_is_dot", {"grid.csv", "."}, "ERROR - File cannot create .\r\n", ""},
    {"output_name_is_dot_dot", {"grid.csv", ".."}, "ERROR - File cannot create ..\r\n", ""},
    {"output_name_is_only_the_extension",
     {"grid.csv", "folder/.bil"},
     "ERROR - File cannot create folder/.bil\r\n",
     ""},
    // A line end or an escape sequence in a path reaches the console as '?'.
    {"control_bytes_in_a_path",
     {"no\nsuch\x1B[31mRED", "out"},
     "ERROR - File cannot open no?such?[31mRED: No such file or directory\r\n",
     ""},
    {"raster_too_large_to_write",
     {"wide.csv", "out"},
     "ERROR - File cannot write out.bil\r\n",
     "",
     "ulimit -f 4;"},
};

INSTANTIATE_TEST_SUITE_P(Failures, EndToEndFailure, testing::ValuesIn(failures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndToEnd, OutputsGetThePermissionsOfAPlainCreate) {
  if (windows_build()) GTEST_SKIP() << "permission bits are a POSIX matter";
  write("grid.csv", "1\n");
  for (const auto& [mask, mode] : {std::pair{"022", 0644}, std::pair{"007", 0660}}) {
    SCOPED_TRACE(std::string("umask ") + mask);
    fs::remove(in_work("out.bil"));
    fs::remove(in_work("out.hdr"));
    const ToolRun result = run_tool({"grid.csv", "out"}, std::string("umask ") + mask + ";");
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* name : {"out.bil", "out.hdr"}) {
      struct stat status {};
      ASSERT_EQ(::stat(in_work(name).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, static_cast<unsigned>(mode)) << name;
    }
  }
}

// Replacing an output keeps what its owner set: its permission bits, and a symbolic link,
// whose target is the file replaced.
TEST_F(EndToEnd, ReplacingKeepsPermissionsAndLinks) {
  if (windows_build()) GTEST_SKIP() << "permission bits and symbolic links are POSIX matters";
  write("grid.csv", "1,2\n");
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  fs::permissions(in_work("out.bil"), static_cast<fs::perms>(0600));
  fs::permissions(in_work("out.hdr"), static_cast<fs::perms>(0640));
  fs::create_directory(in_work("data"));
  write("data/linked.bil", "older raster");
  write("data/linked.hdr", "older header");
  fs::create_symlink("data/linked.bil", in_work("linked.bil"));
  fs::create_symlink("data/linked.hdr", in_work("linked.hdr"));

  for (const char* name : {"out", "linked"}) {
    const ToolRun result = run_tool({"grid.csv", name}, "umask 022;");
    ASSERT_EQ(result.status, 0) << result.err;
  }
  for (const auto& [name, mode] : {std::pair{"out.bil", 0600}, std::pair{"out.hdr", 0640}}) {
    struct stat status {};
    ASSERT_EQ(::stat(in_work(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, static_cast<unsigned>(mode)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(in_work("linked.bil")));
  EXPECT_TRUE(fs::is_symlink(in_work("linked.hdr")));
  const Snapshot expected = {
      {"grid.csv", "1,2\n"},
      {"out.bil", std::string("\0\1\0\2", 4)},
      {"out.hdr", header_for(2, 1)},
      {"data/", ""},
      {"data/linked.bil", std::string("\0\1\0\2", 4)},
      {"data/linked.hdr", header_for(2, 1)},
      {"linked.bil", std::string("\0\1\0\2", 4)},  // through the links
      {"linked.hdr", header_for(2, 1)},
  };
  EXPECT_EQ(files(), expected);
}

// Only a link to a regular file has its target replaced: a link to a device or a FIFO (as
// `ln -s /dev/null out.bil` makes, to throw a raster away) is replaced itself, and the node it
// points to is left as it is; run as root, the run used to put a regular file in its place.
TEST_F(EndToEnd, ALinkToANodeThatIsNoRegularFileIsReplacedItself) {
  if (windows_build()) GTEST_SKIP() << "symbolic links and FIFOs are POSIX matters";
  write("grid.csv", "1,2\n");
  fs::create_directory(in_work("data"));
  ASSERT_EQ(::mkfifo(in_work("data/pipe").c_str(), 0600), 0);
  fs::create_symlink("data/pipe", in_work("out.bil"));
  const ToolRun result = run_tool({"grid.csv", "out"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(fs::is_fifo(in_work("data/pipe")));
  EXPECT_FALSE(fs::is_symlink(in_work("out.bil")));
  EXPECT_EQ(read("out.bil"), std::string("\0\1\0\2", 4));
}

// Two runs that write one output name at once (a batch script, make -j): each pair in place
// comes from one run, whichever finishes last. Paired runs over two grids of different shapes
// but rasters of one size, for up to 10 s or 400 pairs.
TEST_F(EndToEnd, RunsOnOneNameLeaveAMatchingPair) {
  std::string one_column;
  std::string two_columns;
  for (int row = 0; row < 2000; ++row) one_column += "1\n";
  for (int row = 0; row < 1000; ++row) two_columns += "2,2\n";
  write("one.csv", one_column);
  write("two.csv", two_columns);
  std::string ones;
  std::string twos;
  for (int cell = 0; cell < 2000; ++cell) {
    ones += std::string("\0\1", 2);
    twos += std::string("\0\2", 2);
  }
  const std::string run_one = tool_command() + " -q one.csv out 2>" +
                              shell_quote((root_ / "err1").string()) + "; echo $? >" +
                              shell_quote((root_ / "status1").string());
  const std::string run_two = tool_command() + " -q two.csv out 2>" +
                              shell_quote((root_ / "err2").string()) + "; echo $? >" +
                              shell_quote((root_ / "status2").string());
  const std::string pair = "cd " + shell_quote(work_.string()) + " && { { " + run_one + "; } & { " +
                           run_two + "; } & wait; }";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int pairs = 0;
  // Under wine on a busy machine, a process has been seen to end with status 1 and no line at
  // all, which the tool itself never does: every failure of its own says why. Such a pair is
  // run again, a few times at most, and a temporary it left would still fail the next pair;
  // any failure with a line fails the test, as does one without a line on Linux.
  int emulator_failures = 0;
  while (pairs < 400 && std::chrono::steady_clock::now() < give_up) {
    ++pairs;
    ASSERT_EQ(std::system(pair.c_str()), 0);
    const std::string statuses = read_bytes(root_ / "status1") + read_bytes(root_ / "status2");
    const std::string errors =
        tool_err(read_bytes(root_ / "err1")) + tool_err(read_bytes(root_ / "err2"));
    if (statuses != "0\n0\n" && errors.empty() && windows_build() && emulator_failures < 3) {
      ++emulator_failures;
      continue;
    }
    ASSERT_EQ(statuses, "0\n0\n") << errors;
    const std::string header = read("out.hdr");
    const std::string raster = read("out.bil");
    if (header == header_for(1, 2000)) {
      ASSERT_TRUE(raster == ones) << "pair " << pairs << ": a raster of 2 columns beside 1";
    } else {
      ASSERT_EQ(header, header_for(2, 1000));
      ASSERT_TRUE(raster == twos) << "pair " << pairs << ": a raster of 1 column beside 2";
    }
    ASSERT_EQ(files().size(), 4u) << "a temporary left behind";
  }
}

TEST_F(EndToEnd, ReadsStandardInputFromAPipe) {
  if (windows_build()) GTEST_SKIP() << "/dev/stdin is a POSIX path";
  write("grid.csv", "1,2\n3,4\n");
  const ToolRun result = run_tool({"/dev/stdin", "out"}, "", "cat grid.csv");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, banner + "....\r\n");
  EXPECT_EQ(read("out.bil"), std::string("\0\1\0\2\0\3\0\4", 8));
  EXPECT_EQ(read("out.hdr"), header_for(2, 2));
}

TEST_F(EndToEnd, ClosedStandardOutputDoesNotStopTheConversion) {
  std::string row;
  for (int i = 0; i < 999; ++i) row += "1,";
  row += "1\n";
  std::string grid;
  for (int i = 0; i < 1000; ++i) grid += row;
  write("grid.csv", grid);
  const std::string status_file = shell_quote((root_ / "status").string());
  const std::string command = "cd " + shell_quote(work_.string()) + " && { " + tool_command() +
                              " grid.csv out 2>/dev/null; echo $? >" + status_file +
                              "; } | head -c 1 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_bytes(root_ / "status"), "0\n");
  EXPECT_EQ(read("out.bil").size(), 2000000u);
  EXPECT_EQ(read("out.hdr"), header_for(1000, 1000));
  EXPECT_EQ(files().size(), 3u);
}

// A caller may start the tool with standard streams closed. The files the run opens must not
// take their descriptors: progress dots would go into the raster.
TEST_F(EndToEnd, ClosedStandardStreamsStayOutOfTheOutputs) {
  // More dots than standard output buffers, so that some are written during the run.
  std::string row;
  std::string row_cells;
  for (char cell = 1; cell <= 100; ++cell) {
    row += std::to_string(cell) + (cell < 100 ? "," : "\n");
    row_cells += std::string{'\0', cell};
  }
  std::string grid;
  std::string cells;
  for (int rows = 0; rows < 1000; ++rows) {
    grid += row;
    cells += row_cells;
  }
  write("grid.csv", grid);
  for (const std::string closing : {"<&- >&- 2>&-", ">&-", "<&- >&-", "2>&-"}) {
    SCOPED_TRACE(closing);
    if (windows_build() && closing.find("<&- >&-") != std::string::npos) {
      continue;  // wine itself takes descriptors 0 and 1 when both are closed, and fails
    }
    const std::string status_file = shell_quote((root_ / "status").string());
    const std::string command = "cd " + shell_quote(work_.string()) + " && { " + tool_command() +
                                " grid.csv out " + closing + "; echo $? >" + status_file + "; }";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_bytes(root_ / "status"), "0\n");
    const std::string raster = read("out.bil");
    EXPECT_EQ(raster.size(), cells.size());
    EXPECT_TRUE(raster == cells) << "the raster holds other bytes than the cells";
    EXPECT_EQ(read("out.hdr"), header_for(100, 1000));
    EXPECT_EQ(files().size(), 3u);
  }
}

// Where the older raster can take no second link (a file system without hard links, or, as
// here, a file whose link count is full), it is moved aside instead while the outputs go in,
// and put back when the header cannot follow.
TEST_F(EndToEnd, OlderRasterKeptWhenItCannotBeLinked) {
  write("grid.csv", "1,2\n");
  write("out.bil", "older raster");
  fs::create_directory(in_work("out.hdr"));  // the header cannot go in
  fs::create_directory(in_work("links"));
  int links = 1;
  while (links < 100000 && ::link(in_work("out.bil").c_str(),
                                  (in_work("links") / std::to_string(links)).c_str()) == 0) {
    ++links;
  }
  if (errno != EMLINK) GTEST_SKIP() << "this file system sets no limit to a file's links";

  const ToolRun result = run_tool({"grid.csv", "out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - File cannot create out.hdr\r\n");
  EXPECT_EQ(read("out.bil"), "older raster");
  struct stat status {};
  ASSERT_EQ(::stat(in_work("out.bil").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, static_cast<nlink_t>(links));  // the same file, back in place
  for (const auto& entry : fs::directory_iterator(work_)) {
    EXPECT_NE(entry.path().filename().string().rfind(".tavrix-", 0), 0u) << entry.path();
  }
}

// On a terminal the dots of what has come so far show while the rest of the input is awaited.
// script(1) gives the tool a terminal; a FIFO feeds it one line, and only once that line's
// dots have shown, the next.
TEST_F(EndToEnd, DotsShowLiveOnATerminal) {
  if (windows_build()) GTEST_SKIP() << "a POSIX terminal and FIFO";
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs script(1)";
  ASSERT_EQ(mkfifo(in_work("grid.fifo").c_str(), 0600), 0);
  const fs::path typescript = root_ / "typescript";
  const std::string command = "cd " + shell_quote(work_.string()) + " && script -q -f -c " +
                              shell_quote(tool_command() + " grid.fifo out") + " " +
                              shell_quote(typescript.string()) + " >/dev/null 2>&1 </dev/null &";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const int fifo = ::open(in_work("grid.fifo").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  ASSERT_EQ(::write(fifo, "1,2\n", 4), 4);

  auto wait_for = [](auto condition) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  };
  EXPECT_TRUE(wait_for([&] { return read_bytes(typescript).find("..") != std::string::npos; }))
      << "no dots while the input was still open";
  ASSERT_EQ(::write(fifo, "3,4\n", 4), 4);
  ::close(fifo);
  EXPECT_TRUE(wait_for([&] { return fs::exists(in_work("out.hdr")); }));
  EXPECT_EQ(read("out.hdr"), header_for(2, 2));
}

// Backslashes, and a drive letter where TAVRIX_WINDOWS_ROOT names the drive that holds the
// file system root (Z: under wine).
TEST_F(EndToEnd, WindowsPaths) {
  if (!windows_build()) GTEST_SKIP() << "backslashes and drive letters are Windows paths";
  fs::create_directory(in_work("sub"));
  write("sub/grid.csv", "1,2\n");
  ToolRun result = run_tool({"sub\\grid.csv", "sub\\out.BIL"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("sub/out.bil"), std::string("\0\1\0\2", 4));
  EXPECT_EQ(read("sub/out.hdr"), header_for(2, 1));

  result = run_tool({"sub\\missing.csv", "sub\\out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - File cannot open sub\\missing.csv: No such file or directory\r\n");

  result = run_tool({"sub\\out.bil", "sub\\out"});
  EXPECT_EQ(result.err, "ERROR - File cannot create sub\\out.bil: it is the input file\r\n");

  const char* root = std::getenv("TAVRIX_WINDOWS_ROOT");
  if (root == nullptr || *root == '\0') return;
  std::string absolute(root);
  absolute += work_.string();
  for (char& c : absolute) c = c == '/' ? '\\' : c;
  result = run_tool({absolute + "\\sub\\grid.csv", absolute + "\\sub\\drive"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("sub/drive.bil"), std::string("\0\1\0\2", 4));
  EXPECT_EQ(files().count("sub/drive.hdr"), 1u);
}

}  // namespace
