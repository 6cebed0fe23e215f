// tavrix: converts a text grid into a BIL raster and its header.
//
// Exit status: 0 when the conversion completed and every output is in place (or help or the
// version was asked for), 1 when it failed, 2 when the command line is wrong.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/coordinate_system.h"
#include "cli/forced_kernel.h"
#include "cli/process_setup.h"
#include "mosaic/tile_names.h"
#include "mosaic/tile_run.h"
#include "output/cleanup_on_signal.h"
#include "pipeline/run.h"

namespace {

using tavrix::cli::Command;

constexpr char banner[] = "Tavrix Ver 1.0.0 (c) 2026 the tavrix developers\r\n";
constexpr char usage[] = "Usage tavrix <CSV Filename> <Bil Filename>\r\n";
// --help's: two inputs or more are tiles of one raster, the last name its output.
constexpr char help_usage[] = "Usage tavrix [options] INPUT... OUTPUT\r\n";

int finish(int status) {
  std::fflush(stdout);
  return status;
}

// A zip archive holding several grids is a set of tiles, where no option places one grid.
bool holds_tiles(const tavrix::RunSettings& settings) {
  if (settings.ulxmap || settings.ulymap || settings.xdim || settings.ydim || settings.extent ||
      settings.no_nodata) {
    return false;
  }
  std::vector<std::string> tiles;
  return tavrix::tile_names({settings.input_path}, tiles).code == tavrix::ErrorCode::success &&
         tiles.size() > 1;
}

int run_command(int argc, char** argv, bool standard_input_closed) {
  const std::vector<std::string> arguments = tavrix::cli::command_line_arguments(argc, argv);
  const Command command = tavrix::cli::parse_command_line(
      std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));

  if (command.settings.console_mode != tavrix::ConsoleMode::quiet ||
      command.action == Command::Action::help || command.action == Command::Action::version) {
    std::fputs(banner, stdout);
  }
  switch (command.action) {
    case Command::Action::usage:
      std::fputs(usage, stdout);
      // Without a name at all, the way to the options.
      if (arguments.size() <= 1) std::fputs("tavrix --help lists the options\r\n", stdout);
      return finish(2);
    case Command::Action::help:
      std::fputs(help_usage, stdout);
      std::fputs(tavrix::cli::help_text().c_str(), stdout);
      return finish(0);
    case Command::Action::version:
      std::fputs("MIT License: free to use, copy, change and pass on; see LICENSE\r\n", stdout);
      return finish(0);
    case Command::Action::invalid:
      std::fflush(stdout);
      std::fputs((command.error + "\r\n").c_str(), stderr);
      return finish(2);
    case Command::Action::convert:
      break;
  }
  std::fflush(stdout);
  const tavrix::cli::ForcedKernel forced = tavrix::cli::forced_kernel(std::getenv("TAVRIX_KERNEL"));
  if (!forced.error.empty()) {
    std::fputs((forced.error + "\r\n").c_str(), stderr);
    return finish(1);
  }
  tavrix::RunSettings settings = command.settings;
  settings.kernel = forced.kernel;
  settings.standard_input_closed = standard_input_closed;
  settings.same_coordinate_system = tavrix::cli::same_coordinate_system;
  const tavrix::Console console{stdout, stderr, tavrix::cli::is_terminal(stdout)};
  if (settings.tile_paths.empty() && holds_tiles(settings))
    settings.tile_paths = {settings.input_path};
  const bool converted = settings.tile_paths.empty() ? tavrix::convert_grid(settings, console)
                                                     : tavrix::join_tiles(settings, console);
  return finish(converted ? 0 : 1);
}

// No exception leaves main: one whose unwinding ended the process would leave no line, and
// no cleanup. The run catches its own; these are the command line's.
void fail_with(const char* what) {
  std::fflush(stdout);
  for (const char* part : {"ERROR - ", what, "\r\n"}) std::fputs(part, stderr);
}

// std::terminate without an exception under way comes from a throw that found no memory for
// its exception object: memory ran out before the run could even report it. The run's
// temporaries go, and the one line says why.
[[noreturn]] void end_out_of_memory() {
  tavrix::cleanup_on_signal::remove_registered();
  std::fputs("ERROR - Not enough memory\r\n", stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  const bool standard_input_closed = tavrix::cli::prepare_process();
  std::set_terminate(end_out_of_memory);
  // Fully buffered even on a terminal: the run flushes its progress itself.
  std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  try {
    return run_command(argc, argv, standard_input_closed);
  } catch (const std::bad_alloc&) {
    fail_with("Not enough memory");
  } catch (const std::exception& exception) {
    fail_with(exception.what());
  }
  return finish(1);
}
