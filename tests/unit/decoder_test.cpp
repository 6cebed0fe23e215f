// The stream decoder over gzip members made here as stored deflate blocks (header, a block of
// the text as it is, CRC-32 and size): members in turn, read into buffers of every size, read
// again from the start, and the faults of a stream cut short, of a wrong CRC and of bytes
// after the last member; the same read through the thread that decodes ahead into its ring,
// which also stops cleanly with its ring full. What the first bytes show is checked beside it.
#include "input/compressed/decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "input/compressed/decode_ahead.h"
#include "input/compressed/stream_kind.h"

namespace tavrix {
namespace {

namespace fs = std::filesystem;

void put_le(std::string& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string gzip_member(const std::string& text) {
  std::string member("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\xFF", 10);
  // Stored blocks of at most 65535 bytes each, the last one marked final.
  std::size_t at = 0;
  do {
    const std::size_t size = std::min<std::size_t>(text.size() - at, 65535);
    member += at + size == text.size() ? '\x01' : '\x00';
    put_le(member, static_cast<std::uint32_t>(size), 2);
    put_le(member, ~static_cast<std::uint32_t>(size) & 0xFFFF, 2);
    member += text.substr(at, size);
    at += size;
  } while (at < text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  put_le(member, codecs::crc32(0, bytes, text.size()), 4);
  put_le(member, static_cast<std::uint32_t>(text.size()), 4);
  return member;
}

class GzipStream : public testing::Test {
 protected:
  void SetUp() override {
    if (codecs::gzip_codec() == nullptr) GTEST_SKIP() << "this build reads no gzip";
    std::string directory = (fs::path(testing::TempDir()) / "tavrix-decoder-XXXXXX").string();
    ASSERT_NE(mkdtemp(directory.data()), nullptr);
    directory_ = directory;
  }
  void TearDown() override {
    if (handle_ != file_io::no_handle) file_io::close_handle(handle_);
    std::error_code ignored;
    if (!directory_.empty()) fs::remove_all(directory_, ignored);
  }
  DecoderPointer open(const std::string& bytes) {
    const fs::path path = directory_ / "grid.csv.gz";
    std::ofstream(path, std::ios::binary) << bytes;
    if (handle_ != file_io::no_handle) file_io::close_handle(handle_);
    EXPECT_TRUE(file_io::open_input(path.string(), handle_));
    CompressedBytes compressed;
    compressed.handle = handle_;
    return make_decoder(*codecs::gzip_codec(), compressed, "gzip stream", true);
  }
  // The whole text, read `size` bytes at a time (through the thread ahead, with `ahead`); the
  // problem where the stream is broken.
  static std::string read_all(Decoder& decoder, std::size_t size, bool ahead = false) {
    const DecodeAheadPointer thread = ahead ? start_decode_ahead(decoder) : nullptr;
    std::string text;
    std::string piece(size, '\0');
    bool short_read = false;
    for (;;) {
      auto* bytes = reinterpret_cast<unsigned char*>(piece.data());
      const std::int64_t count =
          thread != nullptr ? take_decoded(*thread, bytes, size) : decode(decoder, bytes, size);
      if (count < 0) return "problem: " + decoder_problem(decoder);
      if (count == 0) return text;
      // Reads are filled whole as long as the text goes on: only the last may be short.
      if (short_read) return "more text after a short read";
      short_read = static_cast<std::size_t>(count) < size;
      text.append(piece, 0, static_cast<std::size_t>(count));
    }
  }

  fs::path directory_;
  file_io::Handle handle_ = file_io::no_handle;
};

TEST_F(GzipStream, MembersInTurnIntoBuffersOfAnySizeAndAgainFromTheStart) {
  const std::string first = "1,2,3\n4,5,";
  const std::string second(300000, '7');
  const std::string empty;
  const std::string bytes = gzip_member(first) + gzip_member(empty) + gzip_member(second);
  for (const std::size_t size :
       {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    const DecoderPointer decoder = open(bytes);
    EXPECT_TRUE(read_all(*decoder, size) == first + second);
    ASSERT_TRUE(restart_decoder(*decoder));
    EXPECT_TRUE(read_all(*decoder, size) == first + second);
  }
}

// Several MiB, more than the ring holds, through reads smaller and larger than its buffers.
TEST_F(GzipStream, DecodedAheadAsInPlace) {
  std::string first;
  for (int row = 0; first.size() < 2500000; ++row) first += std::to_string(row * 7919) + ",1\n";
  const std::string second(3000000, '5');
  const std::string bytes = gzip_member(first) + gzip_member(second);
  for (const std::size_t size : {std::size_t{4093}, std::size_t{1} << 20, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const DecoderPointer decoder = open(bytes);
    EXPECT_TRUE(read_all(*decoder, size, true) == first + second);
    ASSERT_TRUE(restart_decoder(*decoder));
    EXPECT_TRUE(read_all(*decoder, size, true) == first + second);
  }
  // A stream cut short some MiB in.
  const DecoderPointer decoder = open(bytes.substr(0, bytes.size() - 1000000));
  EXPECT_EQ(read_all(*decoder, 65536, true), "problem: a broken gzip stream: it is cut short");
}

// A reader that stops early (a fault in the scan, the end of the grid) ends the thread while its
// ring is full and while it is mid-way through a buffer.
TEST_F(GzipStream, DecodingAheadStopsWhereTheReaderStops) {
  const std::string bytes = gzip_member(std::string(9000000, '1'));
  for (const std::size_t taken : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20}) {
    const DecoderPointer decoder = open(bytes);
    DecodeAheadPointer ahead = start_decode_ahead(*decoder);
    ASSERT_NE(ahead, nullptr);
    std::string piece(taken, '\0');
    EXPECT_EQ(take_decoded(*ahead, reinterpret_cast<unsigned char*>(piece.data()), taken),
              static_cast<std::int64_t>(taken));
    ahead.reset();
    // The decoder is the reader's again, where the thread left it.
    unsigned char next = 0;
    EXPECT_EQ(decode(*decoder, &next, 1), 1);
    EXPECT_EQ(next, '1');
  }
}

TEST_F(GzipStream, BrokenStreamsSayHow) {
  const std::string member = gzip_member("1,2\n3,4\n");
  std::string wrong_crc = member;
  wrong_crc[wrong_crc.size() - 8] ^= 0x55;
  const struct {
    std::string bytes;
    const char* problem;
  } rows[] = {
      {member.substr(0, member.size() - 3), "a broken gzip stream: it is cut short"},
      {wrong_crc, "a broken gzip stream: its CRC-32 does not match its data"},
      {member + "1,2\n3,4\n and more text",
       "a broken gzip stream: bytes after its end that are no further stream"},
  };
  for (const auto& row : rows) {
    const DecoderPointer decoder = open(row.bytes);
    EXPECT_EQ(read_all(*decoder, 4096), std::string("problem: ") + row.problem);
  }
}

TEST(StreamKind, FromTheFirstBytes) {
  const struct {
    std::string bytes;
    StreamKind kind;
  } rows[] = {
      {std::string("\x1F\x8B\x08", 3), StreamKind::gzip},
      {"BZh91AY&SY", StreamKind::bzip2},
      {"BZh,1", StreamKind::text},  // a header row, not bzip2's block size
      {std::string("\xFD"
                   "7zXZ\0",
                   6),
       StreamKind::xz},
      {"\x28\xB5\x2F\xFD", StreamKind::zstd},
      {"\x50\x2A\x4D\x18", StreamKind::zstd},  // a skippable frame first
      {std::string("PK\x03\x04", 4), StreamKind::zip},
      {std::string("II*\0", 4), StreamKind::tiff},
      {std::string("1\0,\0", 4), StreamKind::utf16},
      {std::string("\0001\0,", 4), StreamKind::utf16},
      {"\xFF\xFE", StreamKind::utf16},
      {"MZ\x90", StreamKind::not_text},
      {std::string("1,2\n\0", 5), StreamKind::not_text},
      {"ncols 3\n", StreamKind::text},
      {"\xEF\xBB\xBF"
       "1,2\n",
       StreamKind::text},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(stream_kind(row.bytes), row.kind) << row.bytes;
  }
  // A stream's reader reads on only while the bytes may still become a magic number.
  EXPECT_TRUE(may_grow_into_magic("\x1F"));
  EXPECT_TRUE(may_grow_into_magic("PK"));
  EXPECT_FALSE(may_grow_into_magic("1,2"));
  EXPECT_FALSE(may_grow_into_magic("ncols"));
  EXPECT_EQ(name_inside("dir/dem.asc.GZ", StreamKind::gzip), "dir/dem.asc");
  EXPECT_EQ(name_inside("pts.xyz.zst", StreamKind::zstd), "pts.xyz");
  EXPECT_EQ(name_inside("pts.xyz.zst", StreamKind::gzip), "pts.xyz.zst");
}

}  // namespace
}  // namespace tavrix
