// The tool under real faults and at the edges of size: a full disk while either output is
// written, too little memory, input that stops coming, and inputs from empty to a million
// values on one line.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <csignal>
#include <fstream>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

std::string repeat(const std::string& text, std::size_t times) {
  std::string repeated;
  repeated.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// The outputs go to a small tmpfs mounted for the test; the input stays outside it. Mounting
// needs root: elsewhere these tests report themselves skipped.
class DiskFull : public EndToEnd {
 protected:
  void SetUp() override {
    EndToEnd::SetUp();
    disk_ = work_ / "disk";
    fs::create_directory(disk_);
    const std::string mount =
        "mount -t tmpfs -o size=256k tavrix-test " + shell_quote(disk_.string()) + " 2>/dev/null";
    if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted_ = true;
    write("disk/out.bil", "older raster");
    write("disk/out.hdr", "older header");
  }
  void TearDown() override {
    if (mounted_) std::system(("umount " + shell_quote(disk_.string())).c_str());
    EndToEnd::TearDown();
  }
  std::int64_t free_bytes() const {
    struct statvfs disk {};
    if (statvfs(disk_.c_str(), &disk) != 0) return -1;
    return static_cast<std::int64_t>(disk.f_bavail) * static_cast<std::int64_t>(disk.f_frsize);
  }

  fs::path disk_;
  bool mounted_ = false;
};

// The copy of standard input is no file the user named: its fault names the outputs' directory.
TEST_F(DiskFull, WhileStandardInputIsCopied) {
  write("grid.csv", repeat("1\n", 200000));
  const Snapshot before = files();
  const ToolRun result = run_tool({"-q", "--type", "auto", "-", "disk/out"}, "", "cat grid.csv");
  EXPECT_EQ(result.status, 1);
  const std::string fault =
      "ERROR - File cannot write disk/ (the copy of the input read again, beside the outputs): ";
  // The reason is the system's: wine's C library gives its own for a large write that fails.
  if (windows_build()) {
    EXPECT_EQ(result.err.rfind(fault, 0), 0u) << result.err;
  } else {
    EXPECT_EQ(result.err, fault + "No space left on device\r\n");
  }
  EXPECT_EQ(files(), before);
}

TEST_F(DiskFull, WhileTheRasterIsWritten) {
  write("grid.csv", repeat("1\n", 200000));
  const Snapshot before = files();
  const ToolRun result = run_tool({"grid.csv", "disk/out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - File cannot write disk/out.bil\r\n");
  // However many dots came before the failure, their line is ended.
  ASSERT_EQ(result.out.substr(0, banner.size()), banner);
  const std::string dots = result.out.substr(banner.size());
  if (!dots.empty()) {
    EXPECT_EQ(dots, std::string(dots.size() - 2, '.') + "\r\n");
    EXPECT_GT(dots.size(), 2u);
  }
  EXPECT_EQ(files(), before);
}

TEST_F(DiskFull, WhileTheHeaderIsWritten) {
  // A raster that takes every free byte, so that only the header's write finds no room.
  const std::int64_t cells = free_bytes() / 2;
  ASSERT_GT(cells, 0);
  write("grid.csv", repeat("-1\n", static_cast<std::size_t>(cells)));
  const Snapshot before = files();
  const ToolRun result = run_tool({"grid.csv", "disk/out"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "ERROR - File cannot write disk/out.hdr: No space left on device\r\n");
  EXPECT_EQ(result.out, banner + std::string(static_cast<std::size_t>(cells), '.') + "\r\n");
  EXPECT_EQ(files(), before);
}

TEST_F(DiskFull, ConvertsWhenItFits) {
  write("grid.csv", "1,2\n");
  const ToolRun result = run_tool({"grid.csv", "disk/out"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read("disk/out.hdr"), header_for(2, 1));
}

// Too little address space for the run's buffers: one error line, exit 1, nothing left behind.
// The limits go from too little to load the program at all to enough to convert, so that some
// run fails an allocation whatever the machine's libraries need.
TEST_F(EndToEnd, NotEnoughMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory does not fit under ulimit -v";
#endif
  if (windows_build()) GTEST_SKIP() << "ulimit -v is a POSIX matter";
  write("grid.csv", repeat("1,2,3,4\n", 100000));
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const Snapshot before = files();
  int out_of_memory = 0;
  for (int kilobytes = 2000; kilobytes <= 40000; kilobytes += 2000) {
    SCOPED_TRACE("ulimit -v " + std::to_string(kilobytes));
    const std::string limit = "ulimit -v " + std::to_string(kilobytes) + ";";
    // Too little to load the program and its libraries: the loader says so (127), or the
    // system ends the process before its first instruction.
    if (run_tool({"--version"}, limit).status != 0) continue;
    const ToolRun result = run_tool({"grid.csv", "out"}, limit);
    if (result.status == 0) {
      EXPECT_EQ(read("out.hdr"), header_for(4, 100000));
      EXPECT_EQ(read("out.bil").size(), 800000u);
      break;
    }
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR - Not enough memory\r\n");
    EXPECT_EQ(files(), before);
    ++out_of_memory;
  }
  EXPECT_GT(out_of_memory, 0) << "no limit made an allocation fail";
}

// The address space docs/performance.md promises: every kind of input converts within it,
// whatever its size, since nothing grows with the grid.
TEST_F(EndToEnd, ConvertsWithinTheAddressSpaceItPromises) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory does not fit under ulimit -v";
#endif
  if (windows_build()) GTEST_SKIP() << "ulimit -v is a POSIX matter";
  std::string integers, decimals, points;
  for (int row = 0; row < 3000; ++row) {
    for (int column = 0; column < 300; ++column) {
      const std::string separator = column == 0 ? "" : ",";
      integers += separator + std::to_string((row * 7 + column * 13) % 4000 - 500);
      decimals += separator + std::to_string((row * 7 + column * 13) % 4000) + ".25";
      points += std::to_string(column * 10 + 5) + " " + std::to_string(30000 - row * 10) + " " +
                std::to_string((row + column) % 900) + "\n";
    }
    integers += "\n";
    decimals += "\n";
  }
  write("integers.csv", integers);
  write("decimals.csv", decimals);
  write("points.xyz", points);
  const std::string limit = "ulimit -v 24000;";
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"integers.csv", "out"},
                                             {"--type", "float32", "decimals.csv", "out"},
                                             {"--type", "auto", "decimals.csv", "out"},
                                             {"points.xyz", "out"}}) {
    SCOPED_TRACE(arguments[arguments.size() - 2]);
    const ToolRun result = run_tool(arguments, limit);
    EXPECT_EQ(result.status, 0) << result.err;
  }
}

// Input that ends (a 0x1A byte) or fails (a fault) while its writer holds the pipe open: the
// run ends at once, not when the writer closes.
struct HeldOpen {
  const char* name;
  std::string bytes;
  bool standard_input;  // read as "-" from the FIFO, else by its name
  int status;
  std::string err;
  std::int64_t rows = 2;
  std::vector<std::string> options = {};
  std::string header = {};  // of a run that converts; empty: header_for(2, rows)
};

void PrintTo(const HeldOpen& row, std::ostream* out) {
  *out << row.name;
}

class HeldOpenInput : public EndToEnd, public testing::WithParamInterface<HeldOpen> {};

TEST_P(HeldOpenInput, RunEndsWhileTheWriterWaits) {
  if (windows_build()) GTEST_SKIP() << "a POSIX FIFO";
  const HeldOpen& row = GetParam();
  ASSERT_EQ(mkfifo(in_work("grid.fifo").c_str(), 0600), 0);
  std::vector<std::string> args = row.options;
  args.insert(args.end(), {row.standard_input ? "-" : "grid.fifo", "out"});
  const pid_t tool = start_tool(args, row.standard_input ? "<grid.fifo" : "");
  const int fifo = open_for_writing(in_work("grid.fifo"));
  ASSERT_GE(fifo, 0) << "the tool did not open its input";
  ASSERT_EQ(::write(fifo, row.bytes.data(), row.bytes.size()),
            static_cast<ssize_t>(row.bytes.size()));
  const std::optional<int> status = wait_for_tool(tool, std::chrono::seconds(10));
  ::close(fifo);
  ASSERT_TRUE(status.has_value()) << "the run waited for the writer to close its end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), row.status);
  EXPECT_EQ(tool_output().err, row.err);
  if (row.status == 0) {
    EXPECT_EQ(read("out.hdr"), row.header.empty() ? header_for(2, row.rows) : row.header);
  }
}

const HeldOpen held_open[] = {
    {"end_mark", "1,2\n3,4\n\x1A", false, 0, ""},
    {"end_mark_on_standard_input", "1,2\n3,4\n\x1A", true, 0, ""},
    {"end_mark_after_large_pieces", repeat("1,2\n", 299999) + "3,4\n\x1A", false, 0, "", 300000},
    {"fault", "1,2\n3,x\n", false, 1,
     "ERROR - grid.fifo: line 2, column 3: unexpected character 'x'\r\n"},
    {"fault_on_standard_input", "1,2\n3,x\n", true, 1,
     "ERROR - <stdin>: line 2, column 3: unexpected character 'x'\r\n"},
    // Before the first value line ends, as the input's start is read to tell its format.
    {"end_mark_before_any_value", "\r\n\x1A", false, 1, "ERROR - grid.fifo: no values\r\n"},
    {"end_mark_after_blanks", " \x1A", true, 1, "ERROR - <stdin>: no values\r\n"},
    {"end_mark_within_skipped_rows",
     "a,b\n\x1A",
     false,
     1,
     "ERROR - grid.fifo: no values\r\n",
     2,
     {"--skip-rows", "3"}},
    // Copied whole to a temporary first, to be read again.
    {"end_mark_with_auto_type", "1,2\n3,4\n\x1A", true, 0, "", 2, {"--type", "auto"}},
    {"end_mark_in_an_xyz_grid",
     "0 1 1\n1 1 2\n0 0 3\n1 0 4\n\x1A",
     false,
     0,
     "",
     2,
     {"--format", "xyz"},
     "BYTEORDER      M \r\nNODATA -9999\r\nNCOLS 2\r\nNROWS 2\r\nULXMAP 0\r\nULYMAP 1\r\nXDIM 1\r\n"
     "YDIM 1\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Inputs, HeldOpenInput, testing::ValuesIn(held_open),
                         [](const auto& info) { return std::string(info.param.name); });

// A run ended by a signal while it waits for more input: its temporaries are removed and it
// ends by that signal, so that its caller sees it. SIGKILL cannot be caught: only temporaries
// without a name (O_TMPFILE) leave nothing behind then.
struct Interruption {
  const char* name;
  int signal;
};

void PrintTo(const Interruption& row, std::ostream* out) {
  *out << row.name;
}

class Interrupted : public EndToEnd, public testing::WithParamInterface<Interruption> {
 protected:
  bool unnamed_files_here() const {
#ifdef O_TMPFILE
    const int file = ::open(work_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (file < 0) return false;
    ::close(file);
    return true;
#else
    return false;
#endif
  }

  // Until the tool has its input and both temporaries open (Linux shows them in /proc).
  static void wait_for_open_files(pid_t tool) {
    const fs::path descriptors = "/proc/" + std::to_string(tool) + "/fd";
    if (!fs::exists(descriptors)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      std::error_code error;
      std::size_t open = 0;
      for (auto entry = fs::directory_iterator(descriptors, error);
           !error && entry != fs::directory_iterator(); entry.increment(error)) {
        ++open;
      }
      if (open >= 6) return;  // standard streams, the input, the raster and the header
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
};

TEST_P(Interrupted, LeavesEveryFileAsItWas) {
  if (windows_build()) GTEST_SKIP() << "POSIX signals";
  const Interruption& row = GetParam();
  if (row.signal == SIGKILL && !unnamed_files_here()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string(ci) == "true") FAIL() << "no O_TMPFILE in the test directory";
    GTEST_SKIP() << "this system or file system has no O_TMPFILE";
  }
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  const Snapshot before = files();
  ASSERT_EQ(mkfifo(in_work("grid.fifo").c_str(), 0600), 0);
  const pid_t tool = start_tool({"grid.fifo", "out"});
  const int fifo = open_for_writing(in_work("grid.fifo"));
  ASSERT_GE(fifo, 0) << "the tool did not open its input";
  const std::string part = repeat("1,2\n", 300000);  // more than a piece: some cells written
  ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  wait_for_open_files(tool);
  ASSERT_EQ(::kill(tool, row.signal), 0);
  const std::optional<int> status = wait_for_tool(tool, std::chrono::seconds(10));
  ::close(fifo);
  ASSERT_TRUE(status.has_value()) << "the signal did not end the run";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == row.signal) << "wait status " << *status;
  fs::remove(in_work("grid.fifo"));
  EXPECT_EQ(files(), before);
}

const Interruption interruptions[] = {
    {"interrupt", SIGINT},
    {"terminate", SIGTERM},
    {"hang_up", SIGHUP},
    {"kill", SIGKILL},
};

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, testing::ValuesIn(interruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal while the run waits for another run's placement (here the test's own lock on the
// directory) ends it at once: the temporaries go, and every older file stays as it was.
// Until the tool waits for a lock (Linux lists waiters in /proc/locks as "-> FLOCK ... pid").
void wait_for_blocked_lock(pid_t tool) {
  const std::string pid = " " + std::to_string(tool) + " ";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < give_up) {
    std::ifstream locks("/proc/locks");
    if (!locks) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      return;
    }
    for (std::string line; std::getline(locks, line);) {
      if (line.find("-> FLOCK") != std::string::npos && line.find(pid) != std::string::npos) {
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

TEST_F(Interrupted, WhileWaitingForThePlacementLockNothingIsPlaced) {
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer runs a signal's handler only once the thread reaches a call it intercepts,
  // and flock is none: the handler would wait for the lock that the test holds.
  GTEST_SKIP() << "ThreadSanitizer defers signal handlers past a blocked flock";
#endif
  if (windows_build()) GTEST_SKIP() << "POSIX signals and flock";
  write("grid.csv", "1,2\n");
  write("out.bil", "older raster");
  write("out.hdr", "older header");
  write("out.prj", "older prj");  // the run writes none, but must not remove it yet
  for (const char* name : {"out.stx", "out.bil.aux.xml"}) write(name, "older statistics");
  const int lock = ::open(in_work(".tavrix.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const pid_t tool = start_tool({"grid.csv", "out"});
  wait_for_blocked_lock(tool);
  const Snapshot before = files();
  ASSERT_EQ(::kill(tool, SIGTERM), 0);
  const std::optional<int> status = wait_for_tool(tool, std::chrono::seconds(60));
  ::close(lock);  // releases the lock
  ASSERT_TRUE(status.has_value()) << "the signal did not end the run while it waited";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
  EXPECT_EQ(files(), before);
}

// The inputs, some of several megabytes, are made by the test that reads them, not when the
// test program starts: every run of the program (each test under CTest) would pay for them.
struct Size {
  const char* name;
  std::string (*input)();
  int status;
  std::string err;
  std::int64_t columns;
  std::int64_t rows;
};

void PrintTo(const Size& row, std::ostream* out) {
  *out << row.name;
}

class Sizes : public EndToEnd, public testing::WithParamInterface<Size> {};

TEST_P(Sizes, ConvertOrFailWhole) {
  const Size& size = GetParam();
  write("grid.csv", size.input());
  const ToolRun result = run_tool({"grid.csv", "out"});
  EXPECT_EQ(result.status, size.status);
  EXPECT_EQ(result.err, size.err);
  if (size.status != 0) {
    EXPECT_EQ(files().size(), 1u);
    return;
  }
  const std::size_t cells = static_cast<std::size_t>(size.columns * size.rows);
  EXPECT_EQ(result.out, banner + std::string(cells, '.') + "\r\n");
  EXPECT_EQ(read("out.bil").size(), 2 * cells);
  EXPECT_EQ(read("out.hdr"), header_for(size.columns, size.rows));
}

const Size sizes[] = {
    {"empty", [] { return std::string(); }, 1, "ERROR - grid.csv: no values\r\n", 0, 0},
    {"one_digit", [] { return std::string("5"); }, 0, "", 1, 1},
    {"one_other_byte", [] { return std::string("x"); }, 1,
     "ERROR - grid.csv: line 1, column 1: unexpected character 'x'\r\n", 0, 0},
    {"million_values_on_one_line", [] { return repeat("-32768,", 999999) + "32767"; }, 0, "",
     1000000, 1},
    {"million_lines", [] { return repeat("7\r\n", 1000000); }, 0, "", 1, 1000000},
    {"value_with_a_million_leading_zeros", [] { return repeat("0", 1000000) + "12\n"; }, 0, "", 1,
     1},
    {"fault_after_a_million_bytes", [] { return repeat(" ", 1000000) + "1.5"; }, 1,
     "ERROR - grid.csv: line 1, column 1000002: '.': the value is not an integer (--type float32 "
     "reads decimal values)\r\n",
     0, 0},
    // Large pieces are scanned by two threads, each from a line start: faults, and the end
    // mark, deep in a large grid must come out as from one.
    {"fault_deep_in_a_large_grid",
     [] { return repeat("1,2,3\n", 500000) + "4,5,x\n" + repeat("1,2,3\n", 9); }, 1,
     "ERROR - grid.csv: line 500001, column 5: unexpected character 'x'\r\n", 0, 0},
    {"short_row_deep_in_a_large_grid", [] { return repeat("1,2,3\r\n", 500000) + "4,5\r\n"; }, 1,
     "ERROR - grid.csv: line 500001: 2 values, expected 3 as on the first row\r\n", 0, 0},
    {"end_mark_deep_in_a_large_grid",
     [] { return repeat("1,2,3\n", 400000) + "\x1A" + repeat("x\n", 400000); }, 0, "", 3, 400000},
    // Lone CR line ends are line starts where a piece is cut, as LF ones are.
    {"lone_cr_grid", [] { return repeat("1,2,3\r", 400000); }, 0, "", 3, 400000},
    {"fault_deep_in_a_lone_cr_grid",
     [] { return repeat("1,2,3\r", 500000) + "4,5,x\r" + repeat("1,2,3\r", 9); }, 1,
     "ERROR - grid.csv: line 500001, column 5: unexpected character 'x'\r\n", 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Inputs, Sizes, testing::ValuesIn(sizes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
