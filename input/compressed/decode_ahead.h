// Decompresses on a thread of its own, ahead of the reader, into a ring of a few fixed buffers:
// one core inflates while the other scans the text already out, in constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "input/compressed/decoder.h"

namespace tavrix {

struct DecodeAhead;
struct DecodeAheadDelete {
  // Asks the thread to stop and waits for it: it ends once the buffer it is filling is full,
  // or once the read it waits on returns (a pipe's writer may take its time).
  void operator()(DecodeAhead* ahead) const;
};
using DecodeAheadPointer = std::unique_ptr<DecodeAhead, DecodeAheadDelete>;

// Starts decoding `decoder` on a thread that uses it alone until the result is destroyed.
// nullptr where the system gives no thread: the caller then decodes on its own.
DecodeAheadPointer start_decode_ahead(Decoder& decoder);

// As decode(): fills `out` with up to `size` bytes of text, as many as there are, and returns
// the count, 0 after the last, -1 where the stream is broken or cannot be read. Where the
// thread ran out of memory, throws std::bad_alloc here.
std::int64_t take_decoded(DecodeAhead& ahead, unsigned char* out, std::size_t size);

// compressed_bytes_used() as it stood when the text last taken was decoded.
std::int64_t compressed_bytes_taken(const DecodeAhead& ahead);

// After take_decoded() returned -1 for an I/O error (decoder_problem() empty): the system's
// words for it, which only the thread that read could get.
const std::string& decode_ahead_read_error(const DecodeAhead& ahead);

}  // namespace tavrix
