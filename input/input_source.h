// Where the input's bytes come from: a file named on the command line, or standard input.
// Every input format reads through one of these, in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/conversion_error.h"
#include "platform/file_io.h"

namespace tavrix {

struct InputSource {
  InputSource() = default;
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  ~InputSource();

  std::string path;  // as given: "-" for standard input
  std::string name;  // in messages: the path, or "<stdin>"
  file_io::Handle handle = file_io::no_handle;
  // The size in bytes of a regular file; -1 for a pipe, a FIFO, a device or a terminal, whose
  // next read may wait as long as its writer likes.
  std::int64_t size = -1;
  bool ended = false;  // a stream's end was read: a terminal would wait for more after it
  // Where the input can be opened again: a spooled stream's copy; empty, the path itself.
  std::string reopen_path;
};

// Opens the input at `path` ("-": standard input). A fault names the input.
ConversionError open_input_source(const std::string& path, InputSource& source);

bool reads_standard_input(const InputSource& source);

// Reads up to `size` bytes: the count read, 0 at the end of the input, -1 on an error.
std::int64_t read_input(InputSource& source, unsigned char* buffer, std::size_t size);

// For a stream (a pipe, a FIFO, a terminal): fills `buffer` from `have` bytes on towards
// `capacity` with what has already arrived, waiting for a first byte only when `wait` and the
// buffer is empty. Stops after a 0x1A byte, which ends the input: its writer may keep the
// stream open after it. Returns the bytes now in the buffer (0 at the end of the input), or -1
// on an error.
std::int64_t fill_from_stream(InputSource& source, unsigned char* buffer, std::size_t have,
                              std::size_t capacity, bool wait);

}  // namespace tavrix
