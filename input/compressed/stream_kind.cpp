/*
 * Tells an input's kind from its first bytes: a table of magic prefixes is tried in order, then
 * zstd skippable frames, UTF-16 by byte-order mark or by zero bytes at one side of each pair, then
 * any NUL byte, and otherwise text. may_grow_into_magic() tells a reader whether a short prefix
 * could still match, so it knows whether to read on before deciding. The remaining functions turn
 * a kind into words for messages and strip a compressor's suffix from a name.
 */
#include "input/compressed/stream_kind.h"

#include <array>
#include <cstring>

namespace tavrix {
namespace {

struct Magic {
  std::string_view bytes;
  StreamKind kind;
};

// zstd's skippable frames (0x184D2A50 to 0x184D2A5F, little-endian) may start a zstd file too;
// they are checked apart.
constexpr std::array<Magic, 13> magics{{
    {{"\x1F\x8B", 2}, StreamKind::gzip},
    {"BZh", StreamKind::bzip2},
    {{"\xFD"
      "7zXZ\x00",
      6},
     StreamKind::xz},
    {"\x28\xB5\x2F\xFD", StreamKind::zstd},
    {{"PK\x03\x04", 4}, StreamKind::zip},
    {{"PK\x05\x06", 4}, StreamKind::zip},  // an empty archive
    {{"II*\x00", 4}, StreamKind::tiff},
    {{"MM\x00*", 4}, StreamKind::tiff},
    {{"II+\x00", 4}, StreamKind::tiff},  // BigTIFF
    {{"MM\x00+", 4}, StreamKind::tiff},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", StreamKind::workbook},  // an Office compound file
    {"\x7F"
     "ELF",
     StreamKind::not_text},
    {"MZ", StreamKind::not_text},  // a Windows program
}};

// A prefix longer than `bytes` never matches, as substr then yields all of `bytes`, which is
// shorter.
bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// At least four bytes: the first is matched on its high four bits only, the next three exactly.
bool zstd_skippable(std::string_view bytes) {
  return bytes.size() >= 4 && (static_cast<unsigned char>(bytes[0]) & 0xF0) == 0x50 &&
         bytes.substr(1, 3) == "\x2A\x4D\x18";
}

// Text of UTF-16 code units without a byte-order mark: a grid's characters are ASCII, so one
// byte of each pair is 0, the high byte, always at the same side.
bool utf16_without_mark(std::string_view bytes) {
  // Up to 64 pairs (128 bytes) are looked at and at least two are needed, so a lone "a\0" is not
  // UTF-16. Every pair must have its zero at the same side: "a\0b\0" passes as little, "\0a\0b" as
  // big, and a pair of two zeros fails both.
  const std::size_t pairs = std::min<std::size_t>(bytes.size() / 2, 64);
  if (pairs < 2) return false;
  bool little = true;
  bool big = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const char low = bytes[2 * i];
    const char high = bytes[2 * i + 1];
    little = little && low != 0 && high == 0;
    big = big && low == 0 && high != 0;
  }
  return little || big;
}

}  // namespace

bool may_grow_into_magic(std::string_view bytes) {
  // From longest_magic bytes on, no more are waited for.
  if (bytes.size() >= longest_magic) return false;
  for (const Magic& magic : magics) {
    // `bytes` must be shorter than the magic and be its start: "PK" may still grow into a zip's
    // magic, "PKx" may not. Empty bytes return true here.
    if (bytes.size() < magic.bytes.size() && starts_with(magic.bytes, bytes)) return true;
  }
  // A zstd skippable frame, and the digit after bzip2's "BZh".
  if (bytes.size() < 4 && !bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0xF0) == 0x50 &&
      starts_with("\x2A\x4D\x18", bytes.substr(1))) {
    return true;
  }
  // Two bytes of one UTF-16 code unit.
  return bytes.size() < 4 && bytes.find('\0') != std::string_view::npos;
}

StreamKind stream_kind(std::string_view first_bytes) {
  // The first match in table order wins.
  for (const Magic& magic : magics) {
    if (!starts_with(first_bytes, magic.bytes)) continue;
    // bzip2's "BZh" is followed by the block size, a digit 1 to 9.
    if (magic.kind == StreamKind::bzip2 &&
        (first_bytes.size() < 4 || first_bytes[3] < '1' || first_bytes[3] > '9')) {
      continue;
    }
    return magic.kind;
  }
  if (zstd_skippable(first_bytes)) return StreamKind::zstd;
  // Tried before the NUL check, so UTF-16 text, which holds zero bytes, is named as UTF-16 rather
  // than not_text.
  if (starts_with(first_bytes, "\xFF\xFE") || starts_with(first_bytes, "\xFE\xFF") ||
      utf16_without_mark(first_bytes)) {
    return StreamKind::utf16;
  }
  if (first_bytes.find('\0') != std::string_view::npos) return StreamKind::not_text;
  return StreamKind::text;
}

bool is_compressed(StreamKind kind) {
  return kind == StreamKind::gzip || kind == StreamKind::bzip2 || kind == StreamKind::xz ||
         kind == StreamKind::zstd;
}

const char* kind_name(StreamKind kind) {
  switch (kind) {
    case StreamKind::gzip:
      return "gzip stream";
    case StreamKind::bzip2:
      return "bzip2 stream";
    case StreamKind::xz:
      return "xz stream";
    case StreamKind::zstd:
      return "zstd stream";
    case StreamKind::zip:
      return "zip archive";
    default:
      // tiff, utf16, workbook and not_text land here too and read as "text".
      return "text";
  }
}

std::string kind_with_article(StreamKind kind) {
  // Only xz takes "an": "an xz stream", but "a zip archive".
  return (kind == StreamKind::xz ? "an " : "a ") + std::string(kind_name(kind));
}

const char* not_a_grid_reason(StreamKind kind) {
  switch (kind) {
    case StreamKind::tiff:
      return "a TIFF image, already a raster";
    case StreamKind::utf16:
      return "UTF-16 text; save it as UTF-8";
    case StreamKind::workbook:
      return "a spreadsheet workbook; save the sheet as CSV";
    case StreamKind::not_text:
      return "not a text grid";
    default:
      // nullptr for text, zip and the compressed kinds.
      return nullptr;
  }
}

std::string name_inside(const std::string& name, StreamKind kind) {
  static constexpr std::array<std::pair<StreamKind, std::string_view>, 8> suffixes{{
      {StreamKind::gzip, ".gz"},
      {StreamKind::gzip, ".gzip"},
      {StreamKind::gzip, ".z"},
      {StreamKind::bzip2, ".bz2"},
      {StreamKind::bzip2, ".bz"},
      {StreamKind::xz, ".xz"},
      {StreamKind::zstd, ".zst"},
      {StreamKind::zstd, ".zstd"},
  }};
  for (const auto& [suffix_kind, suffix] : suffixes) {
    // Only suffixes of the given kind count, and a name no longer than its suffix is kept whole,
    // so ".gz" alone stays ".gz".
    if (suffix_kind != kind || name.size() <= suffix.size()) continue;
    std::string end = name.substr(name.size() - suffix.size());
    // The end is compared in ASCII lower case: "DEM.ASC.GZ" as gzip gives "DEM.ASC".
    for (char& c : end) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (end == suffix) return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

}  // namespace tavrix
