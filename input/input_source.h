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
};

// Opens the input at `path` ("-": standard input). A fault names the input.
ConversionError open_input_source(const std::string& path, InputSource& source);

bool reads_standard_input(const InputSource& source);

// Reads up to `size` bytes: the count read, 0 at the end of the input, -1 on an error.
std::int64_t read_input(InputSource& source, unsigned char* buffer, std::size_t size);

}  // namespace tavrix
