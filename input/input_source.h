// Where the input's bytes come from: a file named on the command line, or standard input, and
// the text inside it where it is compressed (gzip, bzip2, xz, zstd) or a member of a zip
// archive. Every input format reads through one of these, in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/conversion_error.h"
#include "input/compressed/decode_ahead.h"
#include "input/compressed/decoder.h"
#include "input/compressed/stream_kind.h"
#include "platform/file_io.h"

namespace tavrix {

struct InputSource {
  InputSource() = default;
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  ~InputSource();

  // The file read: as given ("-" for standard input), or the archive of a path that names a
  // member (archive.zip/inner/dem.asc).
  std::string path;
  std::string name;  // in messages: as given, "<stdin>", or the archive and its member
  // The name whose end tells the format: the path, less a compressor's suffix (dem.asc.gz
  // gives dem.asc), or the zip member's name.
  std::string format_name;
  file_io::Handle handle = file_io::no_handle;
  // The size in bytes of a regular file's text; -1 for a pipe, a FIFO, a device or a terminal,
  // whose next read may wait as long as its writer likes, and for compressed text.
  std::int64_t size = -1;
  std::int64_t raw_size = -1;  // the size of the file itself, where it is a regular file
  bool ended = false;          // a stream's end was read: a terminal would wait for more after it
  // Where the input can be opened again: a spooled stream's copy; empty, the path itself.
  std::string reopen_path;

  StreamKind kind = StreamKind::text;  // what the file's first bytes show
  std::string member;                  // the zip member read
  // The archive of that member, once the member's text is read from a copy of it.
  file_io::Handle archive = file_io::no_handle;
  DecoderPointer decoder;  // where the text is compressed
  // The thread that runs `decoder` ahead of the reads, once decode_ahead() has started it.
  DecodeAheadPointer ahead;
  // The text's first bytes, read to tell what the input is: read_input() hands them on first.
  std::string lookahead;
  std::size_t lookahead_used = 0;
};

// Opens the input at `path` ("-": standard input) and tells from its first bytes what it is:
// a fault names an input that is no text grid, or one compressed in a way this build cannot
// read. A zip archive on a stream is left for the run to copy first (archive_on_stream()).
ConversionError open_input_source(const std::string& path, InputSource& source);

// A zip archive from a pipe or standard input: its directory is at its end, so the run copies
// it to a file (the source reads its raw bytes until then) and calls open_spooled_archive().
bool archive_on_stream(const InputSource& source);

// Reads the archive copied to source.reopen_path, opened at source.handle.
ConversionError open_spooled_archive(InputSource& source);

bool reads_standard_input(const InputSource& source);

// Whether reads fill whole pieces, as a regular file's and compressed text's do, where a
// stream's hand over what has arrived.
bool reads_whole_pieces(const InputSource& source);

// Reads up to `size` bytes: the count read, 0 at the end of the input, -1 on an error, which
// read_fault() then says.
std::int64_t read_input(InputSource& source, unsigned char* buffer, std::size_t size);

// The size that the progress of reading is shown against: the text's where it is known, else
// that of the compressed bytes (a compressed file, a zip member); -1 where neither is.
std::int64_t progress_size(const InputSource& source);

// Where compressed text is read: the compressed bytes that the text read so far came from.
std::int64_t compressed_bytes_read(const InputSource& source);

// The fault of a read that returned -1: a broken compressed stream, or the file unreadable.
ConversionError read_fault(const InputSource& source);

// A fault in compressed text may come of a broken stream whose check fails only later (bzip2
// checks a block of up to 900 kB once it is out): the rest of a file's stream (of a stream's,
// 1 MiB of text) is decompressed, and where it is broken, that is the fault; else `error` is.
ConversionError fault_in_text(InputSource& source, const ConversionError& error);

// Where the text is compressed, decompresses it from here on ahead of the reads, on a thread of
// its own (where the system gives one). The caller blocks the signals that must reach its own
// thread while this starts it: the new thread keeps them blocked.
void decode_ahead(InputSource& source);

// The compressed text is read no further: its decoder, and the thread running it, end.
void end_decoding(InputSource& source);

// Reads the input again from its first text byte; false where it cannot be.
bool restart_input(InputSource& source);

// For a stream (a pipe, a FIFO, a terminal): fills `buffer` from `have` bytes on towards
// `capacity` with what has already arrived, waiting for a first byte only when `wait` and the
// buffer is empty. Stops after a 0x1A byte, which ends the input: its writer may keep the
// stream open after it. Returns the bytes now in the buffer (0 at the end of the input), or -1
// on an error.
std::int64_t fill_from_stream(InputSource& source, unsigned char* buffer, std::size_t have,
                              std::size_t capacity, bool wait);

}  // namespace tavrix
