#include "input/input_source.h"

#include <cstring>

namespace tavrix {
namespace {

// The pipe buffer asked for a stream input: a piece of the read loop.
constexpr std::size_t stream_pipe_size = 1024 * 1024;

}  // namespace

InputSource::~InputSource() {
  if (handle != file_io::no_handle) file_io::close_handle(handle);
}

ConversionError open_input_source(const std::string& path, InputSource& source) {
  source.path = path;
  if (path == "-") {
    source.name = "<stdin>";
    if (!file_io::open_standard_input(source.handle)) {
      return file_fault(ErrorCode::cannot_open_input, source.name, "standard input is closed");
    }
  } else {
    source.name = path;
    if (!file_io::open_input(path, source.handle)) {
      // Some systems refuse to open a directory at all, others fail its first read: either
      // way it is a file that cannot be read.
      std::string reason = file_io::last_error_text();
      if (file_io::is_directory(path)) {
        return file_fault(ErrorCode::cannot_read_input, path, "Is a directory");
      }
      return file_fault(ErrorCode::cannot_open_input, path, std::move(reason));
    }
  }
  source.size = file_io::regular_file_size(source.handle);
  if (source.size >= 0) {
    file_io::advise_sequential(source.handle);
  } else {
    // A writer ahead of the run then hands over a whole piece at once.
    file_io::enlarge_pipe(source.handle, stream_pipe_size);
  }
  return {};
}

bool reads_standard_input(const InputSource& source) {
  return source.path == "-";
}

std::int64_t read_input(InputSource& source, unsigned char* buffer, std::size_t size) {
  if (source.ended) return 0;
  const std::int64_t count = file_io::read_some(source.handle, buffer, size);
  source.ended = count == 0;
  return count;
}

std::int64_t fill_from_stream(InputSource& source, unsigned char* buffer, std::size_t have,
                              std::size_t capacity, bool wait) {
  if (have == 0 && wait) {
    const std::int64_t count = read_input(source, buffer, capacity);
    if (count <= 0) return count;
    have = static_cast<std::size_t>(count);
  }
  std::size_t checked = 0;  // bytes looked at for the end mark
  while (have < capacity && !source.ended) {
    if (std::memchr(buffer + checked, 0x1A, have - checked) != nullptr) break;
    checked = have;
    const std::int64_t count = file_io::read_ready(source.handle, buffer + have, capacity - have);
    if (count == file_io::nothing_ready) break;
    if (count < 0) return -1;
    source.ended = count == 0;
    have += static_cast<std::size_t>(count);
  }
  return static_cast<std::int64_t>(have);
}

}  // namespace tavrix
