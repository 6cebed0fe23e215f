// Runs the tool as a user would, in a scratch directory, and reads back everything it
// printed and wrote. TAVRIX_COMMAND, when set, is the command prefix that runs the tool under
// test; by default the binary built beside the tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavrix::testing_tool {

namespace fs = std::filesystem;

inline const std::string banner = "Tavrix Ver 1.0.0 (c) 2026 the tavrix developers\r\n";
inline const std::string usage = "Usage tavrix <CSV Filename> <Bil Filename>\r\n";

inline std::string header_for(std::int64_t columns, std::int64_t rows) {
  return "BYTEORDER      M \r\nNODATA -9999\r\nNCOLS " + std::to_string(columns) + "\r\nNROWS " +
         std::to_string(rows) +
         "\r\nULXMAP 138.538944444444\r\nULYMAP 35.515555555556\r\n"
         "XDIM 0.000555237368\r\nYDIM 0.000452927215\r\n";
}

inline std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a run printed on standard error without the lines that an emulator in front of the
// tool printed itself: wine's own ("wine: ...", "wine client error...", "wineserver: ...",
// "Wine ..."), and its debug channels ("fixme:", "err:", "warn:", "trace:", with or without a
// thread number such as "0024:" before them). The tool's own lines start otherwise ("ERROR - ",
// its banner, its usage, dots).
inline std::string without_emulator_lines(const std::string& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    const std::size_t next = end == std::string::npos ? err.size() : end + 1;
    const std::string_view line(err.data() + start, next - start);
    start = next;
    std::string_view channel = line;
    if (channel.size() > 5 && channel[4] == ':' &&
        channel.substr(0, 4).find_first_not_of("0123456789abcdef") == std::string_view::npos) {
      channel.remove_prefix(5);
    }
    bool emulator = false;
    for (const std::string_view prefix : {"wine:", "wine ", "wine64:", "wineserver:", "Wine ",
                                          "fixme:", "err:", "warn:", "trace:"}) {
      emulator = emulator || line.starts_with(prefix) || channel.starts_with(prefix);
    }
    if (!emulator) kept += line;
  }
  return kept;
}

// Set TAVRIX_TARGET=windows when TAVRIX_COMMAND runs a Windows build (under wine, say):
// checks that only a POSIX build can pass (permission bits, /dev/stdin, file-size limits)
// then skip themselves, and the Windows path checks run.
inline bool windows_build() {
  const char* target = std::getenv("TAVRIX_TARGET");
  return target != nullptr && std::string(target) == "windows";
}

// What the tool under test printed on standard error, from `err`, all that the run printed
// there: under an emulator (TAVRIX_TARGET=windows), without the emulator's own lines.
inline std::string tool_err(const std::string& err) {
  return windows_build() ? without_emulator_lines(err) : err;
}

inline std::string tool_command() {
  const char* command = std::getenv("TAVRIX_COMMAND");
  return command != nullptr && *command != '\0' ? command : shell_quote(TAVRIX_BUILT_COMMAND);
}

// The writing end of a FIFO, once a reader (the tool) has opened it; -1 after 20 s without.
inline int open_for_writing(const fs::path& fifo_path) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int fifo = -1;
  while ((fifo = ::open(fifo_path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fifo >= 0) ::fcntl(fifo, F_SETFL, 0);  // the writes wait for the tool to read
  return fifo;
}

inline std::string read_bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every file below `dir` with its bytes; directories appear with a trailing slash.
// int16 cells as a raster holds them, most significant byte first.
inline std::string int16_cells(std::initializer_list<int> values) {
  std::string text;
  for (const int value : values) {
    text += static_cast<char>((value >> 8) & 0xFF);
    text += static_cast<char>(value & 0xFF);
  }
  return text;
}

using Snapshot = std::map<std::string, std::string>;

inline Snapshot snapshot(const fs::path& dir) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    // Lexically: a symbolic link is listed under its own name.
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      files[name] = read_bytes(entry.path());
    }
  }
  return files;
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(testing::TempDir()) / "tavrix-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Runs the tool in the work directory. `setup` is shell text run before it (umask, ulimit);
  // `feed`, when given, is a command whose output is piped into the tool's standard input.
  ToolRun run_tool(const std::vector<std::string>& args, const std::string& setup = "",
                   const std::string& feed = "") {
    return run_command(tool_command(), args, setup, feed);
  }

  // Runs `tool`, a command prefix, as run_tool() runs the tool under test.
  ToolRun run_command(const std::string& tool, const std::vector<std::string>& args,
                      const std::string& setup = "", const std::string& feed = "") {
    std::string command = "cd " + shell_quote(work_.string()) + " && " + setup + " ";
    if (!feed.empty()) command += feed + " | ";
    command += tool;
    for (const std::string& arg : args) {
      command += ' ';
      command += shell_quote(arg);
    }
    command += " >" + shell_quote((root_ / "stdout").string()) + " 2>" +
               shell_quote((root_ / "stderr").string());
    const int status = std::system(command.c_str());
    ToolRun result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_bytes(root_ / "stdout");
    result.err = tool_err(read_bytes(root_ / "stderr"));
    return result;
  }

  // Starts the tool in the work directory and returns at once. The shell execs the tool, so
  // that the process is the tool's own: signals sent to it reach the tool, and wait_for_tool()
  // sees how it ended. `redirections` is shell text such as "<grid.fifo"; standard output and
  // error go to files, read by tool_output().
  pid_t start_tool(const std::vector<std::string>& args, const std::string& redirections = "") {
    std::string command = "cd " + shell_quote(work_.string()) + " && exec " + tool_command();
    for (const std::string& arg : args) command += ' ' + shell_quote(arg);
    command += " >" + shell_quote((root_ / "stdout").string()) + " 2>" +
               shell_quote((root_ / "stderr").string()) + " " + redirections;
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  }

  // The wait status of a tool started by start_tool(), once it has ended; nullopt if it is
  // still running after `limit`.
  static std::optional<int> wait_for_tool(pid_t tool, std::chrono::milliseconds limit) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    for (;;) {
      int status = 0;
      if (waitpid(tool, &status, WNOHANG) == tool) return status;
      if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  ToolRun tool_output() const {
    return {-1, read_bytes(root_ / "stdout"), tool_err(read_bytes(root_ / "stderr"))};
  }

  // Runs the tool with `options` and then `paths`, and expects it to end with `status` and
  // print the one line `err` (its CR LF added here), every file in the work directory as it
  // was: a refused run touches nothing.
  void expect_refused(const std::vector<std::string>& options,
                      std::initializer_list<std::string> paths, int status,
                      const std::string& err) {
    const Snapshot before = files();
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), paths);
    const ToolRun result = run_tool(arguments);
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.err, err + "\r\n");
    EXPECT_EQ(files(), before);
  }

  // Runs the tool with `options` and then `paths` and expects it to succeed with the raster
  // out.bil holding `raster` and out.hdr holding `header_part`.
  void expect_converted(const std::vector<std::string>& options,
                        std::initializer_list<std::string> paths, const std::string& raster,
                        const std::string& header_part) {
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(), paths);
    const ToolRun result = run_tool(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out.bil"), raster);
    EXPECT_NE(read("out.hdr").find(header_part), std::string::npos) << read("out.hdr");
  }

  fs::path in_work(const std::string& name) const { return work_ / name; }
  void write(const std::string& name, const std::string& bytes) {
    write_bytes(in_work(name), bytes);
  }
  std::string read(const std::string& name) const { return read_bytes(in_work(name)); }
  Snapshot files() const { return snapshot(work_); }

  fs::path root_;
  fs::path work_;
};

}  // namespace tavrix::testing_tool
