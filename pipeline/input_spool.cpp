#include "pipeline/input_spool.h"

#include <cstring>
#include <memory>

namespace tavrix {
namespace {

constexpr std::size_t spool_piece_size = 1024 * 1024;

// Copies the rest of the source into the spool: text up to a 0x1A byte, which ends the input
// (its writer may keep the stream open after it), an archive's bytes to their end.
ConversionError copy_to_spool(InputSource& source, TemporaryOutput& spool, bool text) {
  if (ConversionError error = create_temporary(spool); error.code != ErrorCode::success) {
    return error;
  }
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(spool_piece_size);
  for (bool ended = false; !ended;) {
    const std::int64_t count = read_input(source, buffer.get(), spool_piece_size);
    if (count < 0) return read_fault(source);
    if (count == 0) break;
    auto size = static_cast<std::size_t>(count);
    if (const void* mark = text ? std::memchr(buffer.get(), 0x1A, size) : nullptr;
        mark != nullptr) {
      size = static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - buffer.get()) + 1;
      ended = true;
    }
    if (!file_io::write_all(spool.handle, buffer.get(), size)) {
      return fault(ErrorCode::cannot_write_output, spool.final_path);
    }
  }
  if (ConversionError error = name_temporary(spool); error.code != ErrorCode::success) {
    return error;
  }
  source.reopen_path = spool.temp_path;
  if (text) source.decoder.reset();
  return reopen_input_source(source, 0);
}

}  // namespace

ConversionError spool_input(InputSource& source, TemporaryOutput& spool) {
  return copy_to_spool(source, spool, true);
}

ConversionError spool_archive(InputSource& source, TemporaryOutput& spool) {
  if (ConversionError error = copy_to_spool(source, spool, false);
      error.code != ErrorCode::success) {
    return error;
  }
  // Read again as the copy of a stream, should the member's text need a copy of its own.
  source.reopen_path.clear();
  return open_spooled_archive(source);
}

ConversionError reopen_input_source(InputSource& source, std::size_t skip) {
  source.ended = false;
  if (source.reopen_path.empty()) {
    // A file is read again through the handle that read it: its path may name another file by
    // now (an editor saving over it), whose bytes would go into the raster after those read.
    if (!restart_input(source)) return fault(ErrorCode::cannot_read_input, source.name);
  } else {
    // A zip archive stays open for the .prj beside its member.
    if (!source.member.empty() && source.archive == file_io::no_handle) {
      source.archive = source.handle;
    } else if (source.handle != file_io::no_handle) {
      file_io::close_handle(source.handle);
    }
    source.handle = file_io::no_handle;
    source.lookahead.clear();
    source.lookahead_used = 0;
    if (!file_io::open_input(source.reopen_path, source.handle)) {
      return fault(ErrorCode::cannot_open_input, source.name);
    }
    source.size = file_io::regular_file_size(source.handle);
  }
  unsigned char buffer[16 * 1024];
  while (skip > 0) {
    const std::int64_t count =
        read_input(source, buffer, skip < sizeof buffer ? skip : sizeof buffer);
    if (count < 0) return read_fault(source);
    if (count == 0) return fault(ErrorCode::cannot_read_input, source.name);
    skip -= static_cast<std::size_t>(count);
  }
  return {};
}

}  // namespace tavrix
