// What the run shows of its progress on standard output: one dot per cell converted, or the
// percentage line GIS users know (0...10...20 ... 100 - done.), or nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/settings.h"
#include "output/console.h"

namespace tavrix {

struct Progress {
  const Console& console;
  ConsoleMode mode = ConsoleMode::dots;
  std::int64_t input_size = -1;  // bytes, for the percentage; -1 when not known
  std::int64_t input_done = 0;   // bytes of the input converted so far
  std::int64_t cells_done = 0;   // cells converted so far
  std::int64_t cells_shown = 0;  // dots shown: more than cells_done after a restart
  int steps = 0;                 // percentage steps shown, of 40 (one per 2.5%)
  bool line_open = false;        // something is shown on the current line
};

// Shows the start: "0" of the percentage line.
void start_progress(Progress& progress);

// The conversion starts again from the input's first byte: what is shown stays, and shows
// more only once the new pass has gone past it.
void restart_progress(Progress& progress);

// Shows the progress of one piece of the input: `cells` converted from `input_bytes` bytes.
// Output goes through the stream's buffer; on a terminal it is flushed once per piece, so that
// it shows as the input comes without costing a system call per cell.
void advance_progress(Progress& progress, std::size_t cells, std::size_t input_bytes);

// Ends the progress line (CR LF) and flushes, so that whatever follows starts a line of its
// own. After a whole conversion the percentage line is completed with "100 - done.".
void end_progress(Progress& progress, bool converted);

}  // namespace tavrix
