/*
 * Drives a codec over compressed bytes that come first from an in-memory prefix and then from a
 * file handle, either read on to its end or, for a zip member, read at positions within a known
 * size. decode() keeps one fixed buffer of compressed bytes, refills it when the codec has used it
 * up or stalls, and passes each step the remaining input and the room left in the caller's output.
 * Member ends are handled here: a following member restarts the codec where several are allowed,
 * and a zip member's CRC-32 and size are checked as its text passes. A failure sticks until
 * restart_decoder() resets the whole state.
 */
#include "input/compressed/decoder.h"

#include <algorithm>
#include <cstring>

namespace tavrix {
namespace codecs {
namespace {

// The stored codec keeps no state; since ~Decoder destroys only a non-null state, destroy_stored
// is not reached through a Decoder.
void* create_stored() {
  return nullptr;
}
void destroy_stored(void*) {}
void restart_stored(void*) {}

// A stored zip member is its text: it ends where its bytes do.
Step step_stored(void*, const unsigned char* in, std::size_t in_size, unsigned char* out,
                 std::size_t out_size, bool input_ended) {
  // Copies as much as both sides allow; the member ends only once the input has ended and every
  // byte offered was taken. Example: 300 bytes in and 200 of room copy 200, with no end yet.
  Step result;
  result.consumed = result.produced = std::min(in_size, out_size);
  if (result.produced > 0) std::memcpy(out, in, result.produced);
  if (input_ended && result.consumed == in_size) result.result = StepResult::member_end;
  return result;
}

constexpr Codec stored{"stored", create_stored, destroy_stored, restart_stored, step_stored};

}  // namespace

const Codec& stored_codec() {
  return stored;
}

}  // namespace codecs

namespace {

// Compressed bytes are read in pieces of this size.
constexpr std::size_t compressed_piece_size = 256 * 1024;

}  // namespace

// in[in_start, in_end) holds compressed bytes not yet given to the codec; read_so_far counts every
// byte put into `in`, first_bytes included, and for a zip member is also the next read's position
// within its data.
struct Decoder {
  const codecs::Codec* codec = nullptr;
  void* state = nullptr;
  CompressedBytes bytes;
  std::string what;
  bool several_members = false;
  std::unique_ptr<unsigned char[]> in;
  std::size_t in_start = 0;
  std::size_t in_end = 0;
  std::size_t first_bytes_used = 0;
  std::int64_t read_so_far = 0;  // of a zip member's bytes
  bool raw_ended = false;        // every compressed byte is in `in`
  bool member_ended = false;     // the last step ended a member
  bool in_later_member = false;  // a member after the first has started
  // Set once a member after the first has produced text; a fault before that is reported as
  // trailing bytes, not as the codec's own problem.
  bool later_member_output = false;
  bool finished = false;
  bool failed = false;
  // Running CRC-32 and text count, kept only with check_crc and compared with bytes.crc and
  // bytes.text_size at the member's end.
  std::uint32_t crc = 0;
  std::uint64_t text_size = 0;
  std::string problem;

  ~Decoder() {
    if (state != nullptr) codec->destroy(state);
  }
};

void DecoderDelete::operator()(Decoder* decoder) const {
  delete decoder;
}

namespace {

// Later decode() calls return -1 at once. An empty problem stays empty to mark an I/O error; any
// other is prefixed with `what`, as "a broken gzip stream: it is cut short".
std::int64_t fail(Decoder& decoder, const std::string& problem) {
  decoder.failed = true;
  decoder.problem = problem.empty() ? problem : "a broken " + decoder.what + ": " + problem;
  return -1;
}

// Moves what is left of the compressed bytes to the buffer's start and reads more after it;
// false on an I/O error.
bool refill(Decoder& decoder) {
  // Unconsumed bytes move to the front first, so a codec stalled on a partial unit gets them
  // followed by new ones. Example: in_start 250000 and in_end 262144 leave 12144 bytes at the
  // start and room for 250000.
  if (decoder.in_start > 0) {
    std::memmove(decoder.in.get(), decoder.in.get() + decoder.in_start,
                 decoder.in_end - decoder.in_start);
    decoder.in_end -= decoder.in_start;
    decoder.in_start = 0;
  }
  unsigned char* room = decoder.in.get() + decoder.in_end;
  std::size_t room_size = compressed_piece_size - decoder.in_end;
  // The buffer is full of unconsumed bytes: nothing is read and raw_ended keeps its value.
  if (room_size == 0) return true;
  CompressedBytes& bytes = decoder.bytes;
  std::int64_t count = 0;
  // The prefix read earlier to tell the kind is handed out before the handle is read.
  if (decoder.first_bytes_used < bytes.first_bytes.size()) {
    count = static_cast<std::int64_t>(
        std::min(room_size, bytes.first_bytes.size() - decoder.first_bytes_used));
    std::memcpy(room, bytes.first_bytes.data() + decoder.first_bytes_used,
                static_cast<std::size_t>(count));
    decoder.first_bytes_used += static_cast<std::size_t>(count);
  } else if (bytes.offset >= 0) {
    // A zip member reads only up to its size; at its end no read is made and count is 0.
    const std::int64_t left = bytes.size - decoder.read_so_far;
    room_size = static_cast<std::size_t>(std::min<std::int64_t>(left, room_size));
    count = room_size == 0 ? 0
                           : file_io::read_at(bytes.handle, bytes.offset + decoder.read_so_far,
                                              room, room_size);
  } else {
    count = file_io::read_some(bytes.handle, room, room_size);
  }
  if (count < 0) return false;
  decoder.read_so_far += count;
  decoder.in_end += static_cast<std::size_t>(count);
  // Input ends at end of file (a read of 0) or once a zip member's size has been read, so its
  // reads stay within its data.
  decoder.raw_ended = count == 0 || (bytes.offset >= 0 && decoder.read_so_far >= bytes.size);
  return true;
}

}  // namespace

DecoderPointer make_decoder(const codecs::Codec& codec, CompressedBytes bytes, const char* what,
                            bool several_members) {
  DecoderPointer decoder(new Decoder);
  decoder->codec = &codec;
  decoder->bytes = std::move(bytes);
  decoder->what = what;
  decoder->several_members = several_members;
  decoder->in = std::make_unique_for_overwrite<unsigned char[]>(compressed_piece_size);
  decoder->state = codec.create();
  return decoder;
}

std::int64_t decode(Decoder& decoder, unsigned char* out, std::size_t size) {
  if (decoder.failed) return -1;
  std::size_t produced = 0;
  // A call returns fewer than `size` bytes only at the text's end; once finished, each later call
  // returns 0.
  while (produced < size && !decoder.finished) {
    const bool in_empty = decoder.in_start == decoder.in_end;
    if (in_empty && !decoder.raw_ended && !refill(decoder)) return fail(decoder, "");
    const std::size_t available = decoder.in_end - decoder.in_start;
    // After a member's end the remaining input decides: none ends the text; some either ends it
    // (one member only, the rest ignored) or starts the next member.
    if (decoder.member_ended) {
      if (available == 0 && decoder.raw_ended) {
        decoder.finished = true;
        break;
      }
      // No bytes yet but the input has not ended: the next turn refills.
      if (available == 0) continue;
      if (!decoder.several_members) {
        decoder.finished = true;
        break;
      }
      // Another member follows, as `cat a.gz b.gz` makes.
      decoder.codec->restart(decoder.state);
      decoder.member_ended = false;
      decoder.in_later_member = true;
      decoder.later_member_output = false;
    }
    const codecs::Step step =
        decoder.codec->step(decoder.state, decoder.in.get() + decoder.in_start, available,
                            out + produced, size - produced, decoder.raw_ended);
    decoder.in_start += step.consumed;
    produced += step.produced;
    if (decoder.bytes.check_crc) {
      // Covers only the bytes this step wrote, which end at `produced`.
      decoder.crc = codecs::crc32(decoder.crc, out + produced - step.produced, step.produced);
      decoder.text_size += step.produced;
    }
    if (step.produced > 0) decoder.later_member_output = true;
    if (step.result == codecs::StepResult::fault) {
      // Bytes after the end of the last member that are no member themselves.
      if (decoder.in_later_member && !decoder.later_member_output) {
        return fail(decoder, "bytes after its end that are no further stream");
      }
      return fail(decoder, step.problem);
    }
    if (step.result == codecs::StepResult::member_end) {
      decoder.member_ended = true;
      if (decoder.bytes.check_crc &&
          (decoder.crc != decoder.bytes.crc || decoder.text_size != decoder.bytes.text_size)) {
        return fail(decoder, "its CRC-32 or its size does not match its data");
      }
      continue;
    }
    // The codec stalled, taking no input and making no text; the refill moves its leftover bytes
    // to the front and adds more behind them.
    if (step.consumed == 0 && step.produced == 0) {
      // The codec needs more input, and none is left: an archive shorter than its directory
      // says, or a stream cut short.
      if (decoder.raw_ended) return fail(decoder, "it is cut short");
      if (!refill(decoder)) return fail(decoder, "");
    }
  }
  return static_cast<std::int64_t>(produced);
}

const std::string& decoder_problem(const Decoder& decoder) {
  return decoder.problem;
}

std::int64_t compressed_bytes_used(const Decoder& decoder) {
  // Bytes read minus those still waiting in `in`. Example: 524288 read and 3000 waiting give
  // 521288.
  return decoder.read_so_far - static_cast<std::int64_t>(decoder.in_end - decoder.in_start);
}

std::int64_t compressed_member_size(const Decoder& decoder) {
  return decoder.bytes.offset >= 0 ? decoder.bytes.size : -1;
}

bool restart_decoder(Decoder& decoder) {
  // A stream's first_bytes came from the handle itself, so after the seek they are dropped and
  // read again; a zip member needs no seek, as its positioned reads start from read_so_far, reset
  // below.
  if (decoder.bytes.offset < 0) {
    if (!file_io::seek_to_start(decoder.bytes.handle)) return false;
    decoder.bytes.first_bytes.clear();
  }
  decoder.codec->restart(decoder.state);
  decoder.in_start = decoder.in_end = 0;
  decoder.first_bytes_used = 0;
  decoder.read_so_far = 0;
  decoder.raw_ended = decoder.member_ended = decoder.in_later_member = false;
  decoder.finished = decoder.failed = false;
  decoder.crc = 0;
  decoder.text_size = 0;
  decoder.problem.clear();
  return true;
}

bool decode_small(const codecs::Codec& codec, const CompressedBytes& bytes, std::size_t max_size,
                  std::string& text, std::string& problem) {
  // text_size comes from the member's directory entry. One byte more than it is offered, so
  // decode() is not stopped by a full buffer before it reaches the member's end and checks its CRC
  // and size. Example: text_size 100 gives a 101-byte buffer and, on success, a count of 100.
  if (bytes.text_size > max_size) return false;
  const DecoderPointer decoder = make_decoder(codec, bytes, "zip member", false);
  text.resize(static_cast<std::size_t>(bytes.text_size) + 1);
  const std::int64_t count =
      decode(*decoder, reinterpret_cast<unsigned char*>(text.data()), text.size());
  if (count < 0) {
    problem = decoder_problem(*decoder);
    return false;
  }
  text.resize(static_cast<std::size_t>(count));
  return true;
}

}  // namespace tavrix
