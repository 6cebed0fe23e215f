// Where a run prints: its progress and its error lines.
#pragma once

#include <cstdio>

namespace tavrix {

// Where the run prints: progress to `out`, error lines to `err`. When `out_is_terminal`,
// progress is flushed as each piece of the input is converted, so that it shows live without
// a system call per cell.
struct Console {
  std::FILE* out;
  std::FILE* err;
  bool out_is_terminal;
};

}  // namespace tavrix
