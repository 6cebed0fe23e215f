// The removal of temporaries on the signals that end a run, each case in a child process.
#include "output/cleanup_on_signal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavrix {
namespace {

namespace fs = std::filesystem;

std::string new_file() {
  std::string path = (fs::path(testing::TempDir()) / "tavrix-signal-XXXXXX").string();
  const int file = mkstemp(path.data());
  EXPECT_GE(file, 0);
  close(file);
  return path;
}

// Runs `child` in a child process and returns its wait status.
template <typename Child>
int in_child(Child child) {
  const pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(CleanupOnSignal, RemovesRegisteredPathsAndEndsByTheSignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string registered = new_file();
    const std::string unregistered = new_file();
    const int status = in_child([&] {
      cleanup_on_signal::install();
      cleanup_on_signal::add(registered);
      cleanup_on_signal::remove(cleanup_on_signal::add(unregistered));
      std::raise(signal);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_FALSE(fs::exists(registered));
    EXPECT_TRUE(fs::exists(unregistered));
    fs::remove(unregistered);
  }
}

TEST(CleanupOnSignal, ASignalWaitsForTheDeferralToEnd) {
  const std::string path = new_file();
  const int status = in_child([&] {
    cleanup_on_signal::install();
    cleanup_on_signal::add(path);
    {
      const cleanup_on_signal::Deferral deferral;
      std::raise(SIGTERM);
      if (!fs::exists(path)) _exit(2);  // the handler ran within the deferral
    }
    _exit(3);  // the signal did not end the process
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(path));
}

TEST(CleanupOnSignal, ASignalIgnoredAtStartStaysIgnored) {
  const std::string path = new_file();
  const int status = in_child([&] {
    std::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    cleanup_on_signal::install();
    cleanup_on_signal::add(path);
    std::raise(SIGHUP);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
}

}  // namespace
}  // namespace tavrix
