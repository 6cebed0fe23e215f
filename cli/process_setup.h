// What the program needs from its platform before it parses a word of its command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tavrix::cli {

// Readies the process: standard streams open (on the null device where the caller closed
// them), in binary mode (console text ends its lines with CR LF
// itself), signals that must show up as failed writes rather than kill the run, and the
// removal of the run's temporaries on the signals that end it. Returns whether the caller
// closed standard input.
bool prepare_process();

// The command line's arguments, the program's name first; on Windows in UTF-8 from the wide
// command line, whatever the console's code page.
std::vector<std::string> command_line_arguments(int argc, char** argv);

bool is_terminal(std::FILE* stream);

}  // namespace tavrix::cli
