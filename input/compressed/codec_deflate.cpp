// gzip and raw deflate (zip members) through ISA-L's igzip where the build has it, else zlib.
// Both check a gzip member's CRC-32 and length against its trailer.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string_view>

#include "input/compressed/codecs.h"

#if defined(TAVRIX_HAVE_ISAL)
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#elif defined(TAVRIX_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace tavrix::codecs {
namespace {

// The libraries count bytes in 32 bits.
constexpr std::size_t most_per_call = std::numeric_limits<std::uint32_t>::max();

#if defined(TAVRIX_HAVE_ISAL)

// Keeps the wrapper beside the ISA-L state so that restart can set crc_flag again for the next
// member.
struct Inflater {
  inflate_state state;
  std::uint32_t wrapper;  // ISAL_GZIP or ISAL_DEFLATE
};

void restart(void* state) {
  auto& inflater = *static_cast<Inflater*>(state);
  isal_inflate_reset(&inflater.state);
  inflater.state.crc_flag = inflater.wrapper;
}

// One instantiation per codec: ISAL_GZIP for gzip members, ISAL_DEFLATE for raw zip data.
template <std::uint32_t wrapper>
void* create() {
  auto* inflater = new Inflater;
  isal_inflate_init(&inflater->state);
  inflater->wrapper = wrapper;
  inflater->state.crc_flag = wrapper;
  return inflater;
}

void destroy(void* state) {
  delete static_cast<Inflater*>(state);
}

// Maps ISA-L's negative return codes to the text a fault message carries. Any code not named here
// counts as corrupt data.
const char* problem_of(int code) {
  switch (code) {
    case ISAL_INCORRECT_CHECKSUM:
      return "its CRC-32 does not match its data";
    case ISAL_INVALID_WRAPPER:
    case ISAL_UNSUPPORTED_METHOD:
      return "its header is not one of a deflate stream";
    default:
      return "its deflate data is corrupt";
  }
}

Step step(void* state, const unsigned char* in, std::size_t in_size, unsigned char* out,
          std::size_t out_size, bool /*input_ended*/) {
  inflate_state& inflate = static_cast<Inflater*>(state)->state;
  // Clamped to 32 bits, so a larger buffer takes several calls, each resuming from `consumed` and
  // `produced`.
  in_size = std::min(in_size, most_per_call);
  out_size = std::min(out_size, most_per_call);
  inflate.next_in = const_cast<unsigned char*>(in);
  inflate.avail_in = static_cast<std::uint32_t>(in_size);
  inflate.next_out = out;
  inflate.avail_out = static_cast<std::uint32_t>(out_size);
  const int code = isal_inflate(&inflate);
  Step result;
  result.consumed = in_size - inflate.avail_in;
  result.produced = out_size - inflate.avail_out;
  // A negative code is a fault. A finished final block ends the member, and anything else stays
  // going. This path throws nothing for memory.
  if (code < 0) {
    result.result = StepResult::fault;
    result.problem = problem_of(code);
  } else if (inflate.block_state == ISAL_BLOCK_FINISH) {
    result.result = StepResult::member_end;
  }
  return result;
}

constexpr Codec gzip{"gzip", create<ISAL_GZIP>, destroy, restart, step};
constexpr Codec deflate{"deflate", create<ISAL_DEFLATE>, destroy, restart, step};

#elif defined(TAVRIX_HAVE_ZLIB)

// zlib's window bits: 15, plus 16 for a gzip wrapper, negative for raw deflate.
template <int window_bits>
void* create() {
  auto* stream = new z_stream{};
  // A failed init is reported as std::bad_alloc, after the struct is freed.
  if (inflateInit2(stream, window_bits) != Z_OK) {
    delete stream;
    throw std::bad_alloc();
  }
  return stream;
}

void destroy(void* state) {
  auto* stream = static_cast<z_stream*>(state);
  inflateEnd(stream);
  delete stream;
}

void restart(void* state) {
  // inflateReset keeps the window bits given to inflateInit2, so a reset gzip stream still expects
  // a gzip wrapper.
  inflateReset(static_cast<z_stream*>(state));
}

Step step(void* state, const unsigned char* in, std::size_t in_size, unsigned char* out,
          std::size_t out_size, bool /*input_ended*/) {
  auto& stream = *static_cast<z_stream*>(state);
  in_size = std::min(in_size, most_per_call);
  out_size = std::min(out_size, most_per_call);
  stream.next_in = const_cast<unsigned char*>(in);
  stream.avail_in = static_cast<uInt>(in_size);
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(out_size);
  const int code = inflate(&stream, Z_NO_FLUSH);
  Step result;
  result.consumed = in_size - stream.avail_in;
  result.produced = out_size - stream.avail_out;
  // Z_OK and Z_BUF_ERROR, which means no progress was possible, leave the result going.
  if (code == Z_MEM_ERROR) throw std::bad_alloc();
  if (code == Z_STREAM_END) {
    result.result = StepResult::member_end;
  } else if (code == Z_DATA_ERROR || code == Z_NEED_DICT || code == Z_STREAM_ERROR) {
    result.result = StepResult::fault;
    // zlib's message may be null. The fault is classed by words in it: text containing "check" is
    // a CRC mismatch, text containing "header" is a bad header, and anything else is corrupt data.
    const std::string_view message = stream.msg != nullptr ? stream.msg : "";
    result.problem = message.find("check") != std::string_view::npos
                         ? "its CRC-32 does not match its data"
                     : message.find("header") != std::string_view::npos
                         ? "its header is not one of a deflate stream"
                         : "its deflate data is corrupt";
  }
  return result;
}

// 16 + 15 = 31 asks for a gzip wrapper with a 32 KiB window, and -15 asks for raw deflate with the
// same window.
constexpr Codec gzip{"gzip", create<16 + 15>, destroy, restart, step};
constexpr Codec deflate{"deflate", create<-15>, destroy, restart, step};

#endif

}  // namespace

#if defined(TAVRIX_HAVE_ISAL) || defined(TAVRIX_HAVE_ZLIB)
// Both return the address of a constexpr table, which lives for the whole run.
const Codec* gzip_codec() {
  return &gzip;
}
const Codec* deflate_codec() {
  return &deflate;
}
#else
const Codec* gzip_codec() {
  return nullptr;
}
const Codec* deflate_codec() {
  return nullptr;
}
#endif

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t size) {
#if defined(TAVRIX_HAVE_ISAL)
  // Works in parts of 1 GiB so that each call's length fits 32 bits. A 3 GiB buffer takes three
  // calls, each continuing from the last crc.
  for (std::size_t done = 0; done < size;) {
    const std::size_t part = std::min(size - done, std::size_t{1} << 30);
    crc = crc32_gzip_refl(crc, bytes + done, part);
    done += part;
  }
  return crc;
#elif defined(TAVRIX_HAVE_ZLIB)
  for (std::size_t done = 0; done < size;) {
    const std::size_t part = std::min(size - done, std::size_t{1} << 30);
    crc = static_cast<std::uint32_t>(::crc32(crc, bytes + done, static_cast<uInt>(part)));
    done += part;
  }
  return crc;
#else
  // Only stored zip members need it in a build without either library: a bit at a time is
  // slow, and enough for those.
  crc = ~crc;
  // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial is
  // XORed in only for a set bit. The inversions before and after let a call continue from a crc
  // that an earlier call returned.
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
#endif
}

}  // namespace tavrix::codecs
