// The decompressors a build has, each behind the same few free functions, so that the stream
// reader (decoder.h) drives them alike. Each library is optional: where a build lacks one,
// its codec is nullptr and the run refuses that format, saying this build cannot read it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrix::codecs {

enum class StepResult : std::uint8_t {
  going,       // more to come: give it more input or more room
  member_end,  // one stream (a gzip member, a zstd frame, a bzip2 stream) ended, checked
  fault,       // the data is broken; `problem` says how
};

struct Step {
  std::size_t consumed = 0;
  std::size_t produced = 0;
  StepResult result = StepResult::going;
  const char* problem = "";
};

// One library's decompressor. `create` throws std::bad_alloc when memory runs out; `restart`
// readies the state for the next stream of a file that holds several (`cat a.gz b.gz`).
// `step` decompresses from `in` into `out`; `input_ended` says no more input will come after
// `in`. A library that runs out of memory on the way throws std::bad_alloc too.
struct Codec {
  const char* name;  // in messages: "gzip", "zstd"
  void* (*create)();
  void (*destroy)(void* state);
  void (*restart)(void* state);
  Step (*step)(void* state, const unsigned char* in, std::size_t in_size, unsigned char* out,
               std::size_t out_size, bool input_ended);
};

const Codec* gzip_codec();     // gzip members (ISA-L's igzip, else zlib)
const Codec* deflate_codec();  // raw deflate, as zip members hold it
const Codec* zstd_codec();
const Codec* xz_codec();
const Codec* bzip2_codec();
const Codec& stored_codec();  // a zip member stored as it is

// The CRC-32 of gzip and zip (ISA-L's or zlib's where the build has one), continued from `crc`.
std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size);

}  // namespace tavrix::codecs
