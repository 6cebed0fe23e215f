/*
 * Reads a zip archive's central directory with positioned reads on a handle whose size the caller
 * gives: find_directory() locates the end record in the file's tail and, where its fields are
 * saturated, the zip64 record it points to; list_zip_members() then walks the directory's records
 * in turn and hands each to a callback. zip_member_reading() turns one listed member into a codec
 * and the CompressedBytes a Decoder reads, after checking its local header. Each step sets a
 * problem text before it can fail and clears it on success, so a false or nullptr return always
 * leaves one.
 */
#include "input/compressed/zip_archive.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tavrix {
namespace {

// Record signatures and sizes, as the format fixes them.
constexpr std::uint32_t end_signature = 0x06054b50;
constexpr std::uint32_t zip64_locator_signature = 0x07064b50;
constexpr std::uint32_t zip64_end_signature = 0x06064b50;
constexpr std::uint32_t member_signature = 0x02014b50;
constexpr std::uint32_t local_signature = 0x04034b50;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t member_size = 46;
constexpr std::size_t local_size = 30;
// The comment length is a 2-byte field, so 65535 is its largest value.
constexpr std::size_t most_comment = 65535;

// Least significant byte first: bytes 0x34 0x12 with count 2 give 0x1234.
std::uint64_t little(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Repeats positioned reads until `size` bytes are in; a read of 0 or an error fails, so a range
// past the file's end gives false.
bool read_exactly(file_io::Handle handle, std::uint64_t offset, unsigned char* buffer,
                  std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::int64_t count = file_io::read_at(handle, static_cast<std::int64_t>(offset + done),
                                                buffer + done, size - done);
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// Where the central directory starts, its size in bytes, and its number of records.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t members = 0;
};

// The end of central directory record lies in the last 64 KiB and 22 bytes (its comment may be
// up to 65535 bytes long), and a zip64 one before it where the archive needs it.
bool find_directory(file_io::Handle handle, std::int64_t archive_size, Directory& directory,
                    std::string& problem) {
  // Set first so each early false carries it; cleared only on success.
  problem = "a damaged zip archive: no end of its directory";
  const auto size = static_cast<std::uint64_t>(archive_size);
  if (size < end_size) return false;
  // A file shorter than 22 bytes plus the longest comment is read whole.
  const std::uint64_t tail_size = std::min<std::uint64_t>(size, end_size + most_comment);
  std::vector<unsigned char> tail(tail_size);
  if (!read_exactly(handle, size - tail_size, tail.data(), tail.size())) return false;
  // The scan starts at the last offset where a whole 22-byte record fits and moves back, so the
  // signature nearest the file's end is taken. Example: a 100-byte tail is scanned from 78 down.
  std::size_t at = tail.size() - end_size + 1;
  do {
    --at;
    if (little(&tail[at], 4) == end_signature) break;
  } while (at > 0);
  // After the scan, a miss at offset 0 means no record was found.
  if (little(&tail[at], 4) != end_signature) return false;
  const unsigned char* end = &tail[at];
  // Fields at 10, 12 and 16: the total record count, the directory's size and its offset.
  directory.members = little(end + 10, 2);
  directory.size = little(end + 12, 4);
  directory.offset = little(end + 16, 4);
  // The numbers of this disk and of the directory's disk: any nonzero value means a split archive.
  if (little(end + 4, 2) != 0 || little(end + 6, 2) != 0) {
    problem = "a zip archive split over several files, which this program does not read";
    return false;
  }
  const std::uint64_t end_offset = size - tail_size + at;
  // A field at its largest value means the real one is in the zip64 end record.
  const bool zip64 =
      directory.members == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF;
  // The zip64 locator lies right before the end record, and its 8 bytes at offset 8 give the zip64
  // end record's position; without a locator the 32-bit values are kept.
  if (zip64 && end_offset >= zip64_locator_size) {
    unsigned char locator[zip64_locator_size];
    if (!read_exactly(handle, end_offset - zip64_locator_size, locator, sizeof locator)) {
      return false;
    }
    if (little(locator, 4) == zip64_locator_signature) {
      unsigned char record[zip64_end_size];
      if (!read_exactly(handle, little(locator + 8, 8), record, sizeof record) ||
          little(record, 4) != zip64_end_signature) {
        return false;
      }
      directory.members = little(record + 32, 8);
      directory.size = little(record + 40, 8);
      directory.offset = little(record + 48, 8);
    }
  }
  // The directory must lie inside the file; comparing with size - offset keeps the sum from
  // overflowing.
  if (directory.offset > size || directory.size > size - directory.offset) return false;
  problem.clear();
  return true;
}

// A zip64 extra field gives the sizes and offset that the member's record leaves at
// 0xFFFFFFFF, in that order.
void read_zip64_extra(const unsigned char* extra, std::size_t size, ZipMember& member) {
  // Each extra field is a 2-byte id and a 2-byte length, then its data; a field running past the
  // extra block stops the walk.
  for (std::size_t at = 0; at + 4 <= size;) {
    const std::uint64_t id = little(extra + at, 2);
    const std::size_t length = little(extra + at + 2, 2);
    const std::size_t data = at + 4;
    if (data + length > size) return;
    if (id == 0x0001) {
      std::size_t field = data;
      // Id 1 holds only the values saturated in the record, in this order: where only
      // compressed_size is 0xFFFFFFFF, the field's first 8 bytes are it.
      for (std::uint64_t* value : {&member.size, &member.compressed_size, &member.header_offset}) {
        if (*value != 0xFFFFFFFF) continue;
        if (field + 8 > data + length) return;
        *value = little(extra + field, 8);
        field += 8;
      }
      return;
    }
    at = data + length;
  }
}

}  // namespace

bool list_zip_members(file_io::Handle handle, std::int64_t archive_size,
                      const std::function<bool(const ZipMember&)>& on_member,
                      std::string& problem) {
  Directory directory;
  if (!find_directory(handle, archive_size, directory, problem)) return false;
  // From here a false return carries this text.
  problem = "a damaged zip archive: its directory is cut short";
  std::uint64_t at = directory.offset;
  const std::uint64_t end = directory.offset + directory.size;
  std::vector<unsigned char> names;
  for (std::uint64_t index = 0; index < directory.members; ++index) {
    unsigned char record[member_size];
    // Each record, and below it its name and extra field, must end inside the directory's bounds.
    if (at + member_size > end || !read_exactly(handle, at, record, sizeof record) ||
        little(record, 4) != member_signature) {
      return false;
    }
    const std::size_t name_size = little(record + 28, 2);
    const std::size_t extra_size = little(record + 30, 2);
    const std::size_t comment_size = little(record + 32, 2);
    // One reused buffer holds the name followed by the extra field; the comment is skipped, not
    // read.
    names.resize(name_size + extra_size);
    if (at + member_size + name_size + extra_size > end ||
        !read_exactly(handle, at + member_size, names.data(), names.size())) {
      return false;
    }
    ZipMember member;
    member.flags = static_cast<std::uint16_t>(little(record + 8, 2));
    member.method = static_cast<std::uint16_t>(little(record + 10, 2));
    member.crc = static_cast<std::uint32_t>(little(record + 16, 4));
    member.compressed_size = little(record + 20, 4);
    member.size = little(record + 24, 4);
    member.header_offset = little(record + 42, 4);
    member.name.assign(reinterpret_cast<const char*>(names.data()), name_size);
    read_zip64_extra(names.data() + name_size, extra_size, member);
    at += member_size + name_size + extra_size + comment_size;
    // A callback returning false stops the walk early, which still counts as success.
    if (!on_member(member)) break;
  }
  problem.clear();
  return true;
}

const codecs::Codec* zip_member_reading(file_io::Handle handle, std::int64_t archive_size,
                                        const ZipMember& member, CompressedBytes& bytes,
                                        std::string& problem) {
  // Bit 0 of the flags marks an encrypted member.
  if ((member.flags & 1u) != 0) {
    problem = "an encrypted zip member, which this program cannot read";
    return nullptr;
  }
  const codecs::Codec* codec = nullptr;
  const char* method = nullptr;
  // Zip method numbers: 0 stored, 8 deflate, 12 bzip2, 93 zstd, 95 xz.
  switch (member.method) {
    case 0:
      codec = &codecs::stored_codec();
      break;
    case 8:
      codec = codecs::deflate_codec();
      method = "deflate";
      break;
    case 12:
      codec = codecs::bzip2_codec();
      method = "bzip2";
      break;
    case 93:
      codec = codecs::zstd_codec();
      method = "zstd";
      break;
    case 95:
      codec = codecs::xz_codec();
      method = "xz";
      break;
    default:
      problem = "a zip member compressed with method " + std::to_string(member.method) +
                ", which this program cannot read (it reads stored and deflated members)";
      return nullptr;
  }
  // The accessors for the compressed methods may give nullptr in a build without that codec;
  // stored is always there.
  if (codec == nullptr) {
    problem =
        std::string("a zip member compressed with ") + method + ", which this build cannot read";
    return nullptr;
  }
  unsigned char local[local_size];
  const auto size = static_cast<std::uint64_t>(archive_size);
  // The directory's offset must point to a local header with its own signature, wholly inside the
  // file.
  if (member.header_offset + local_size > size ||
      !read_exactly(handle, member.header_offset, local, sizeof local) ||
      little(local, 4) != local_signature) {
    problem = "a damaged zip archive: a member's header is not where its directory says";
    return nullptr;
  }
  // The data follows the local header's own name and extra field, whose lengths at 26 and 28 may
  // differ from the directory's.
  const std::uint64_t data =
      member.header_offset + local_size + little(local + 26, 2) + little(local + 28, 2);
  if (data > size || member.compressed_size > size - data) {
    problem = "a damaged zip archive: a member runs past its end";
    return nullptr;
  }
  // first_bytes keeps its value; check_crc makes decode() compare the CRC-32 and text size at the
  // member's end.
  bytes.handle = handle;
  bytes.offset = static_cast<std::int64_t>(data);
  bytes.size = static_cast<std::int64_t>(member.compressed_size);
  bytes.check_crc = true;
  bytes.crc = member.crc;
  bytes.text_size = member.size;
  return codec;
}

}  // namespace tavrix
