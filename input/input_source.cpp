#include "input/input_source.h"

namespace tavrix {

InputSource::~InputSource() {
  if (handle != file_io::no_handle) file_io::close_handle(handle);
}

ConversionError open_input_source(const std::string& path, InputSource& source) {
  source.path = path;
  if (path == "-") {
    source.name = "<stdin>";
    if (!file_io::open_standard_input(source.handle)) {
      return fault(ErrorCode::cannot_open_input, source.name);
    }
  } else {
    source.name = path;
    if (!file_io::open_input(path, source.handle)) {
      // Some systems refuse to open a directory at all, others fail its first read: either
      // way it is a file that cannot be read.
      return fault(
          file_io::is_directory(path) ? ErrorCode::cannot_read_input : ErrorCode::cannot_open_input,
          path);
    }
  }
  source.size = file_io::regular_file_size(source.handle);
  return {};
}

bool reads_standard_input(const InputSource& source) {
  return source.path == "-";
}

std::int64_t read_input(InputSource& source, unsigned char* buffer, std::size_t size) {
  return file_io::read_some(source.handle, buffer, size);
}

}  // namespace tavrix
