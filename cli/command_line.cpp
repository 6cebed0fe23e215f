#include "command_line.h"

namespace tavrix::cli {

Command parse_command_line(const std::vector<std::string>& arguments) {
  Command command;
  if (arguments.size() != 2) return command;
  command.action = Command::Action::convert;
  command.settings.input_path = arguments[0];
  command.settings.output_name = arguments[1];
  return command;
}

}  // namespace tavrix::cli
