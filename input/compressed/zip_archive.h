// The directory of a zip archive (PKWARE's APPNOTE, with its zip64 records for archives and
// members past 4 GiB): its members' names, methods, sizes and CRCs, and where each one's data
// lies. The directory is read a member at a time, so that an archive of many members takes
// no more memory than one of a few.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "input/compressed/codecs.h"
#include "input/compressed/decoder.h"
#include "platform/file_io.h"

namespace tavrix {

struct ZipMember {
  std::string name;  // as the archive stores it, with '/' between folders
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;
  std::uint64_t header_offset = 0;  // of its local header
};

// Calls `on_member` for each member of the archive open at `handle` (`archive_size` bytes), in
// the directory's order, until it returns false. False, with `problem`, for an archive whose
// directory is damaged or that spans several disks.
bool list_zip_members(file_io::Handle handle, std::int64_t archive_size,
                      const std::function<bool(const ZipMember&)>& on_member, std::string& problem);

// Where `member`'s data lies, with what its reader checks, and the codec of its method;
// nullptr, with `problem`, for a member that this build cannot read (encrypted, or of another
// method) or whose local header is damaged.
const codecs::Codec* zip_member_reading(file_io::Handle handle, std::int64_t archive_size,
                                        const ZipMember& member, CompressedBytes& bytes,
                                        std::string& problem);

}  // namespace tavrix
