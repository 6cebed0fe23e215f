// The command line: options and the two names, into the run's settings.
#pragma once

#include <string>
#include <vector>

#include "cli/option_table.h"
#include "core/settings.h"

namespace tavrix::cli {

struct Command {
  enum class Action : std::uint8_t {
    convert,  // run the conversion with `settings`
    usage,    // not exactly two names: the usage line, exit 2
    help,     // the banner, the usage line and the options, exit 0
    version,  // the version, exit 0
    invalid,  // a bad option or value: `error` is its one line, exit 2
  };
  Action action = Action::usage;
  RunSettings settings;
  std::string error;  // "ERROR - ..." without the line end
};

// Reads the arguments that follow the program's name. Reads nothing from disk but a --prj file.
Command parse_command_line(const std::vector<std::string>& arguments);

}  // namespace tavrix::cli
