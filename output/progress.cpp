#include "output/progress.h"

#include <array>
#include <cstdio>
#include <string>

namespace tavrix {
namespace {

constexpr int percent_steps = 40;

void print_dots(Progress& progress, std::size_t count) {
  // Large writes: a stream passes a write of at least its buffer's size straight through.
  static constexpr std::size_t dots_size = 64 * 1024;
  static const auto dots = [] {
    std::array<char, dots_size> line;
    line.fill('.');
    return line;
  }();
  if (count > 0) progress.line_open = true;
  while (count > 0) {
    const std::size_t part = count < dots_size ? count : dots_size;
    std::fwrite(dots.data(), 1, part, progress.console.out);
    count -= part;
  }
}

// Shows the percentage steps up to `reached` of 40: a number at each tenth, a dot between.
void show_steps(Progress& progress, int reached) {
  std::string text;
  for (; progress.steps < reached; ++progress.steps) {
    const int step = progress.steps + 1;
    text += step % 4 == 0 ? std::to_string(step / 4 * 10) : ".";
  }
  std::fwrite(text.data(), 1, text.size(), progress.console.out);
}

}  // namespace

void start_progress(Progress& progress) {
  if (progress.mode != ConsoleMode::percent) return;
  std::fputs("0", progress.console.out);
  progress.line_open = true;
  if (progress.console.out_is_terminal) std::fflush(progress.console.out);
}

void restart_progress(Progress& progress) {
  progress.input_done = 0;
  progress.cells_done = 0;
}

void advance_progress(Progress& progress, std::size_t cells, std::size_t input_bytes) {
  progress.input_done += static_cast<std::int64_t>(input_bytes);
  progress.cells_done += static_cast<std::int64_t>(cells);
  switch (progress.mode) {
    case ConsoleMode::quiet:
      return;
    case ConsoleMode::dots:
      if (progress.cells_done > progress.cells_shown) {
        print_dots(progress, static_cast<std::size_t>(progress.cells_done - progress.cells_shown));
        progress.cells_shown = progress.cells_done;
      }
      break;
    case ConsoleMode::percent:
      if (progress.input_size <= 0) return;  // size unknown: the steps come at the end
      {
        const std::int64_t done =
            progress.input_done < progress.input_size ? progress.input_done : progress.input_size;
        // The last step waits for the end of the conversion.
        const auto reached = static_cast<int>(done * percent_steps / progress.input_size);
        show_steps(progress, reached < percent_steps ? reached : percent_steps - 1);
      }
      break;
  }
  if (progress.console.out_is_terminal) std::fflush(progress.console.out);
}

void end_progress(Progress& progress, bool converted) {
  if (progress.mode == ConsoleMode::quiet) return;
  if (progress.mode == ConsoleMode::percent && converted) {
    show_steps(progress, percent_steps);
    std::fputs(" - done.", progress.console.out);
  }
  // A failed run ends only a line that shows something, so that its message starts a line.
  if (converted || progress.line_open) std::fputs("\r\n", progress.console.out);
  progress.line_open = false;
  std::fflush(progress.console.out);
}

}  // namespace tavrix
