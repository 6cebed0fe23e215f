#include "pipeline/input_spool.h"

#include <cstring>
#include <memory>

#include "output/cleanup_on_signal.h"

namespace tavrix {
namespace {

constexpr std::size_t spool_piece_size = 1024 * 1024;

// The copy is no file the user named: a fault names the directory it goes to, the outputs'.
ConversionError spool_fault(const TemporaryOutput& spool) {
  const std::string directory = file_io::directory_of(spool.final_path);
  ConversionError error =
      file_fault(ErrorCode::cannot_write_output, directory.empty() ? "." : directory,
                 file_io::last_error_text());
  error.detail = "the copy of the input read again, beside the outputs";
  return error;
}

// Copies `read_before` (bytes already read from the source) and then, unless `ended`, the
// rest of the source into the spool: text up to a 0x1A byte, which ends the input (its writer
// may keep the stream open after it), an archive's bytes to their end.
ConversionError copy_to_spool(InputSource& source, TemporaryOutput& spool, bool text,
                              std::string_view read_before = {}, bool ended = false) {
  if (ConversionError error = create_temporary(spool); error.code != ErrorCode::success) {
    return error;
  }
  if (!file_io::write_all(spool.handle, read_before.data(), read_before.size())) {
    return spool_fault(spool);
  }
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(spool_piece_size);
  {
    // Compressed text is decompressed while the last piece is written.
    const cleanup_on_signal::Deferral deferral;
    decode_ahead(source);
  }
  while (!ended) {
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
      return spool_fault(spool);
    }
  }
  if (ConversionError error = name_temporary(spool); error.code != ErrorCode::success) {
    return error;
  }
  source.reopen_path = spool.temp_path;
  if (text) end_decoding(source);
  return reopen_input_source(source, read_before.size());
}

}  // namespace

ConversionError spool_input(InputSource& source, TemporaryOutput& spool,
                            std::string_view read_before, bool ended) {
  return copy_to_spool(source, spool, true, read_before, ended);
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
