// Reads the text inside a compressed stream or a zip member, a piece at a time, in constant
// memory: the one interface through which an input's reading (input_source.h) decompresses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "input/compressed/codecs.h"
#include "platform/file_io.h"

namespace tavrix {

// Where the compressed bytes lie.
struct CompressedBytes {
  file_io::Handle handle = file_io::no_handle;  // not owned
  // A zip member's data: its offset in the archive, read with positioned reads, and its size.
  // -1: the bytes are read on from the handle to its end (a file or a stream).
  std::int64_t offset = -1;
  std::int64_t size = -1;
  // Bytes already read from the handle (to tell what the input is): they come first.
  std::string first_bytes;
  // A zip member's CRC-32 and size, which its reader checks (raw deflate carries neither).
  bool check_crc = false;
  std::uint32_t crc = 0;
  std::uint64_t text_size = 0;
};

struct Decoder;
struct DecoderDelete {
  void operator()(Decoder* decoder) const;
};
using DecoderPointer = std::unique_ptr<Decoder, DecoderDelete>;

// A decoder of `codec`'s format over `bytes`. `what` names the stream in messages ("gzip
// stream", "zip member"). With `several_members`, streams that follow one another in the
// bytes are read in turn (`cat a.gz b.gz`); without, reading ends with the first.
DecoderPointer make_decoder(const codecs::Codec& codec, CompressedBytes bytes, const char* what,
                            bool several_members);

// Fills `out` with up to `size` bytes of text, as many as there are: the count, 0 after the
// last, -1 where the stream is broken or cannot be read (see decoder_problem()).
std::int64_t decode(Decoder& decoder, unsigned char* out, std::size_t size);

// Why decode() returned -1: "a broken gzip stream: it is cut short"; empty where the bytes
// could not be read at all (an I/O error).
const std::string& decoder_problem(const Decoder& decoder);

// How many of the compressed bytes decode() has gone through so far: the progress of a read
// whose text has no known size.
std::int64_t compressed_bytes_used(const Decoder& decoder);

// The size of a zip member's compressed bytes; -1 for a file or a stream read to its end.
std::int64_t compressed_member_size(const Decoder& decoder);

// Starts again from the stream's first byte (a file is read again from its start); false where
// the file cannot be read again.
bool restart_decoder(Decoder& decoder);

// Decompresses a zip member whole into `text`, where it holds at most `max_size` bytes.
bool decode_small(const codecs::Codec& codec, const CompressedBytes& bytes, std::size_t max_size,
                  std::string& text, std::string& problem);

}  // namespace tavrix
