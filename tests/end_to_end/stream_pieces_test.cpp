// A grid from a pipe that arrives in pieces of odd sizes with pauses between them: the run
// reads short pieces and full ones, cut inside values and between a CR and its LF, and the
// rest of a piece while it scans the first part. Its outputs are those of the same grid read
// from a file.
#include <sys/stat.h>

#include <csignal>

#include "tests/testing/tool_runner.h"

namespace {

using namespace tavrix::testing_tool;

// Values of every width, negative ones among them, so that a cell out of place shows.
std::string grid_text(int rows, int columns, const std::string& line_end) {
  std::string text;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (column > 0) text += ',';
      text += std::to_string((row * 7919 + column * 104729) % 65535 - 32767);
    }
    text += line_end;
  }
  return text;
}

// The grids, of several megabytes, are made by the test that reads them, not when the test
// program starts: every run of the program (each test under CTest) would pay for them.
struct Trickle {
  const char* name;
  std::string (*grid)();
  std::vector<std::size_t> sizes;  // of the writes, in turn, over and over
  int pause_every;                 // writes between pauses of a millisecond
  bool standard_input;             // read as "-" from the FIFO, else by its name
};

void PrintTo(const Trickle& row, std::ostream* out) {
  *out << row.name;
}

class StreamInPieces : public EndToEnd, public testing::WithParamInterface<Trickle> {};

TEST_P(StreamInPieces, GivesWhatTheFileGives) {
  if (windows_build()) GTEST_SKIP() << "a POSIX FIFO";
  const Trickle& row = GetParam();
  const std::string grid = row.grid();
  write("grid.csv", grid);
  ASSERT_EQ(run_tool({"grid.csv", "from_file"}).status, 0);

  ASSERT_EQ(mkfifo(in_work("grid.fifo").c_str(), 0600), 0);
  const pid_t tool = row.standard_input ? start_tool({"-", "from_pipe"}, "<grid.fifo")
                                        : start_tool({"grid.fifo", "from_pipe"});
  const int fifo = open_for_writing(in_work("grid.fifo"));
  ASSERT_GE(fifo, 0) << "the tool did not open its input";
  // A run that ends early closes the pipe: the write then fails instead of ending the test.
  const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  std::size_t at = 0;
  bool wrote = true;
  for (std::size_t write_count = 0; at < grid.size() && wrote; ++write_count) {
    const std::size_t size = std::min(row.sizes[write_count % row.sizes.size()], grid.size() - at);
    wrote = ::write(fifo, grid.data() + at, size) == static_cast<ssize_t>(size);
    at += size;
    if (write_count % row.pause_every == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ::close(fifo);
  std::signal(SIGPIPE, old_handler);
  EXPECT_TRUE(wrote) << "the run stopped reading at byte " << at;
  const std::optional<int> status = wait_for_tool(tool, std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the run did not end once the pipe was closed";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0) << tool_output().err;
  EXPECT_EQ(read("from_pipe.hdr"), read("from_file.hdr"));
  EXPECT_TRUE(read("from_pipe.bil") == read("from_file.bil")) << "the rasters differ";
}

const Trickle trickles[] = {
    // Pieces of a few bytes: values, and CR LF line ends, cut everywhere.
    {"few_bytes_at_a_time",
     [] { return grid_text(60, 9, "\r\n"); },
     {1, 2, 3, 5, 8, 13, 21},
     4,
     false},
    // Pieces larger than the run's two-thread threshold but not a multiple of anything.
    {"odd_large_pieces",
     [] { return grid_text(3000, 300, "\n"); },
     {65537, 131071, 4093, 999983},
     3,
     false},
    {"odd_large_pieces_on_standard_input",
     [] { return grid_text(3000, 300, "\r\n"); },
     {262147, 17, 524309},
     2,
     true},
};

INSTANTIATE_TEST_SUITE_P(Pipes, StreamInPieces, testing::ValuesIn(trickles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
