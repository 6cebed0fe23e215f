#include "input/input_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "input/compressed/zip_choice.h"

namespace tavrix {
namespace {

// The pipe buffer asked for a stream input: a piece of the read loop.
constexpr std::size_t stream_pipe_size = 1024 * 1024;

// The bytes read to tell what an input is, and of compressed text, what the text is.
constexpr std::size_t lookahead_size = 4096;

ConversionError not_a_grid(const InputSource& source, std::string detail) {
  ConversionError error = fault(ErrorCode::not_a_grid, source.name);
  error.detail = std::move(detail);
  return error;
}

const codecs::Codec* codec_of(StreamKind kind) {
  switch (kind) {
    case StreamKind::gzip:
      return codecs::gzip_codec();
    case StreamKind::bzip2:
      return codecs::bzip2_codec();
    case StreamKind::xz:
      return codecs::xz_codec();
    case StreamKind::zstd:
      return codecs::zstd_codec();
    default:
      return nullptr;
  }
}

// The first bytes of the file itself: a regular file's first piece, a stream's until they
// tell its kind, so that a reader never waits for bytes a grid would not send.
bool read_first_bytes(InputSource& source, std::string& bytes) {
  unsigned char buffer[lookahead_size];
  do {
    const std::size_t wanted = source.size >= 0 ? lookahead_size : lookahead_size - bytes.size();
    const std::int64_t count = file_io::read_some(source.handle, buffer, wanted);
    if (count < 0) return false;
    if (count == 0) {
      source.ended = true;
      break;
    }
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  } while (source.size < 0 && bytes.size() < lookahead_size && may_grow_into_magic(bytes));
  return true;
}

// The decompressed text's first bytes, which tell whether it is a grid.
ConversionError read_text_start(InputSource& source) {
  source.lookahead.resize(lookahead_size);
  const std::int64_t count =
      decode(*source.decoder, reinterpret_cast<unsigned char*>(source.lookahead.data()),
             source.lookahead.size());
  if (count < 0) return read_fault(source);
  source.lookahead.resize(static_cast<std::size_t>(count));
  const StreamKind inner = stream_kind(source.lookahead);
  if (inner == StreamKind::text) return {};
  const char* reason = not_a_grid_reason(inner);
  return not_a_grid(
      source, kind_with_article(source.kind) + " holding " +
                  (reason == nullptr || inner == StreamKind::not_text ? "no text grid" : reason));
}

ConversionError open_compressed(InputSource& source, std::string first_bytes) {
  const codecs::Codec* codec = codec_of(source.kind);
  if (codec == nullptr) {
    return not_a_grid(source, kind_with_article(source.kind) + ", which this build cannot read");
  }
  source.format_name = name_inside(source.format_name, source.kind);
  CompressedBytes bytes;
  bytes.handle = source.handle;
  bytes.first_bytes = std::move(first_bytes);
  source.decoder = make_decoder(*codec, std::move(bytes), kind_name(source.kind), true);
  source.size = -1;
  source.ended = false;
  return read_text_start(source);
}

// The grid member of a zip archive in a regular file, `wanted` where a path names one.
ConversionError open_archive(InputSource& source, const std::string& wanted,
                             const std::string& archive_name) {
  ZipMember member;
  std::string problem;
  if (!choose_zip_member(source.handle, source.raw_size, archive_name, wanted, member, problem)) {
    return not_a_grid(source, problem);
  }
  CompressedBytes bytes;
  const codecs::Codec* codec =
      zip_member_reading(source.handle, source.raw_size, member, bytes, problem);
  if (codec == nullptr) {
    source.name += wanted.empty() ? "/" + member.name : "";
    return not_a_grid(source, problem);
  }
  if (wanted.empty()) source.name += "/" + member.name;
  source.member = member.name;
  source.format_name = member.name;
  source.decoder = make_decoder(*codec, std::move(bytes), "zip member", false);
  source.size = -1;
  source.ended = false;
  return read_text_start(source);
}

// Decompressed text, from the thread ahead where it runs.
std::int64_t decode_text(InputSource& source, unsigned char* buffer, std::size_t size) {
  if (source.ahead != nullptr) return take_decoded(*source.ahead, buffer, size);
  return decode(*source.decoder, buffer, size);
}

}  // namespace

InputSource::~InputSource() {
  // The thread reads through the handle, which it must not outlive.
  ahead.reset();
  if (handle != file_io::no_handle) file_io::close_handle(handle);
  if (archive != file_io::no_handle) file_io::close_handle(archive);
}

ConversionError open_input_source(const std::string& path, InputSource& source) {
  source.path = path;
  std::string wanted;  // a member that the path names
  if (path == "-") {
    source.name = "<stdin>";
    if (!file_io::open_standard_input(source.handle)) {
      return file_fault(ErrorCode::cannot_open_input, source.name, "standard input is closed");
    }
  } else {
    source.name = path;
    std::string archive;
    if (!file_io::open_input(path, source.handle)) {
      // Some systems refuse to open a directory at all, others fail its first read: either
      // way it is a file that cannot be read.
      const std::string reason = file_io::last_error_text();
      if (file_io::is_directory(path)) {
        return file_fault(ErrorCode::cannot_read_input, path, "Is a directory");
      }
      // `archive.zip/inner/dem.asc` names a member of an archive.
      if (!split_archive_path(path, archive, wanted) ||
          !file_io::open_input(archive, source.handle)) {
        return file_fault(ErrorCode::cannot_open_input, path, reason);
      }
      source.path = archive;
    }
  }
  source.format_name = source.path;
  source.size = file_io::regular_file_size(source.handle);
  source.raw_size = source.size;
  if (source.size >= 0) {
    file_io::advise_sequential(source.handle);
  } else {
    // A writer ahead of the run then hands over a whole piece at once.
    file_io::enlarge_pipe(source.handle, stream_pipe_size);
  }
  std::string first_bytes;
  if (!read_first_bytes(source, first_bytes)) {
    return file_fault(ErrorCode::cannot_read_input, source.name, file_io::last_error_text());
  }
  source.kind = stream_kind(first_bytes);
  if (!wanted.empty() && source.kind != StreamKind::zip) {
    return fault(ErrorCode::cannot_open_input, path);
  }
  if (source.kind == StreamKind::zip) {
    if (source.size < 0) {
      source.lookahead = std::move(first_bytes);
      return {};
    }
    return open_archive(source, wanted, path);
  }
  if (is_compressed(source.kind)) return open_compressed(source, std::move(first_bytes));
  source.lookahead = std::move(first_bytes);
  if (const char* reason = not_a_grid_reason(source.kind)) return not_a_grid(source, reason);
  return {};
}

bool archive_on_stream(const InputSource& source) {
  return source.kind == StreamKind::zip && source.member.empty();
}

ConversionError open_spooled_archive(InputSource& source) {
  source.raw_size = file_io::regular_file_size(source.handle);
  source.lookahead.clear();
  source.lookahead_used = 0;
  return open_archive(source, "", source.name);
}

bool reads_standard_input(const InputSource& source) {
  return source.path == "-";
}

bool reads_whole_pieces(const InputSource& source) {
  return source.size >= 0 || source.decoder != nullptr;
}

std::int64_t read_input(InputSource& source, unsigned char* buffer, std::size_t size) {
  const bool lookahead_left = source.lookahead_used < source.lookahead.size();
  if (source.ended && !lookahead_left) return 0;
  const std::size_t copied = std::min(size, source.lookahead.size() - source.lookahead_used);
  if (copied > 0) {
    std::memcpy(buffer, source.lookahead.data() + source.lookahead_used, copied);
    source.lookahead_used += copied;
    // A stream hands over what it has; a file and compressed text fill the buffer.
    if (copied == size || source.ended || !reads_whole_pieces(source)) {
      return static_cast<std::int64_t>(copied);
    }
  }
  const std::int64_t count =
      source.decoder != nullptr ? decode_text(source, buffer + copied, size - copied)
                                : file_io::read_some(source.handle, buffer + copied, size - copied);
  if (count < 0) return -1;
  source.ended = count == 0 && copied == 0;
  return count + static_cast<std::int64_t>(copied);
}

std::int64_t progress_size(const InputSource& source) {
  if (source.decoder == nullptr || source.size >= 0) return source.size;
  return source.member.empty() ? source.raw_size : compressed_member_size(*source.decoder);
}

std::int64_t compressed_bytes_read(const InputSource& source) {
  if (source.decoder == nullptr) return 0;
  if (source.ahead != nullptr) return compressed_bytes_taken(*source.ahead);
  return compressed_bytes_used(*source.decoder);
}

ConversionError read_fault(const InputSource& source) {
  if (source.decoder != nullptr && !decoder_problem(*source.decoder).empty()) {
    ConversionError error = fault(ErrorCode::broken_stream, source.name);
    error.detail = decoder_problem(*source.decoder);
    return error;
  }
  // An I/O error of the thread ahead is known to that thread alone.
  return file_fault(ErrorCode::cannot_read_input, source.name,
                    source.ahead != nullptr ? decode_ahead_read_error(*source.ahead)
                                            : file_io::last_error_text());
}

ConversionError fault_in_text(InputSource& source, const ConversionError& error) {
  switch (error.code) {
    case ErrorCode::success:
    case ErrorCode::cannot_create_output:
    case ErrorCode::output_is_input:
    case ErrorCode::cannot_write_output:
    case ErrorCode::broken_stream:
      return error;
    default:
      break;
  }
  if (source.decoder == nullptr) return error;
  // A file is read to its end; a stream, whose writer may never stop, a bzip2 block further.
  constexpr std::size_t piece = 64 * 1024;
  std::int64_t left = source.raw_size >= 0 ? INT64_MAX : 1024 * 1024;
  const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(piece);
  for (; left > 0; left -= static_cast<std::int64_t>(piece)) {
    const std::int64_t count = decode_text(source, buffer.get(), piece);
    if (count == 0) return error;
    if (count < 0) return decoder_problem(*source.decoder).empty() ? error : read_fault(source);
  }
  return error;
}

void decode_ahead(InputSource& source) {
  if (source.decoder != nullptr && source.ahead == nullptr) {
    source.ahead = start_decode_ahead(*source.decoder);
  }
}

void end_decoding(InputSource& source) {
  source.ahead.reset();
  source.decoder.reset();
}

bool restart_input(InputSource& source) {
  source.ahead.reset();
  source.ended = false;
  source.lookahead.clear();
  source.lookahead_used = 0;
  if (source.decoder != nullptr) return restart_decoder(*source.decoder);
  return file_io::seek_to_start(source.handle);
}

std::int64_t fill_from_stream(InputSource& source, unsigned char* buffer, std::size_t have,
                              std::size_t capacity, bool wait) {
  if (have == 0 && wait) {
    const std::int64_t count = read_input(source, buffer, capacity);
    if (count <= 0) return count;
    have = static_cast<std::size_t>(count);
  }
  std::size_t checked = 0;  // bytes looked at for the end mark
  while (have < capacity && (!source.ended || source.lookahead_used < source.lookahead.size())) {
    if (std::memchr(buffer + checked, 0x1A, have - checked) != nullptr) break;
    checked = have;
    std::int64_t count = 0;
    if (source.lookahead_used < source.lookahead.size()) {
      count = read_input(source, buffer + have, capacity - have);
    } else {
      count = file_io::read_ready(source.handle, buffer + have, capacity - have);
      if (count == file_io::nothing_ready) break;
      source.ended = count == 0;
    }
    if (count < 0) return -1;
    have += static_cast<std::size_t>(count);
  }
  return static_cast<std::int64_t>(have);
}

}  // namespace tavrix
