// tavrix: converts a text grid into a BIL raster and its header.
//
// Exit status: 0 when the conversion completed and every output is in place (or help or the
// version was asked for), 1 when it failed, 2 when the command line is wrong.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/process_setup.h"
#include "convert/run.h"

namespace {

constexpr char banner[] = "Tavrix Ver 1.0.0 (c) 2026 the tavrix developers\r\n";
constexpr char usage[] = "Usage tavrix <CSV Filename> <Bil Filename>\r\n";

}  // namespace

int main(int argc, char** argv) {
  tavrix::cli::prepare_process();
  // Fully buffered even on a terminal: the run flushes its progress itself.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

  const std::vector<std::string> arguments = tavrix::cli::command_line_arguments(argc, argv);
  const tavrix::cli::Command command = tavrix::cli::parse_command_line(
      std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));

  std::fputs(banner, stdout);
  if (command.action == tavrix::cli::Command::Action::usage) {
    std::fputs(usage, stdout);
    std::fflush(stdout);
    return 2;
  }
  std::fflush(stdout);
  const tavrix::Console console{stdout, stderr, tavrix::cli::is_terminal(stdout)};
  const bool converted = tavrix::convert_grid(command.settings, console);
  std::fflush(stdout);
  return converted ? 0 : 1;
}
