// What an input is, told from its first bytes whatever its name: a compressed stream or a zip
// archive to read through, or a file that is no text grid (an image, UTF-16 text, a program),
// named as such before the scanner would report its first odd byte at a line and column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix {

enum class StreamKind : std::uint8_t {
  text,
  gzip,
  bzip2,
  xz,
  zstd,
  zip,
  tiff,
  utf16,
  workbook,  // an Office compound file (.xls), or a zip holding a workbook
  not_text,  // a program, or anything else with NUL bytes
};

// The longest magic number looked for.
constexpr std::size_t longest_magic = 6;

// Whether more bytes could still make `bytes` a magic number: read on before telling the
// kind, but no further, so that a stream's reader never waits for bytes a grid does not need.
bool may_grow_into_magic(std::string_view bytes);

// The kind that the input's first bytes show.
StreamKind stream_kind(std::string_view first_bytes);

bool is_compressed(StreamKind kind);

// "gzip stream": the kind in messages.
const char* kind_name(StreamKind kind);

// The kind with its article: "a gzip stream", "an xz stream".
std::string kind_with_article(StreamKind kind);

// Why an input of this kind is no text grid, for a message after its name; nullptr for text
// and for the compressed kinds.
const char* not_a_grid_reason(StreamKind kind);

// The name whose end tells the text's format: less the suffix that a compressor adds
// (dem.asc.gz gives dem.asc, pts.xyz.zst gives pts.xyz), where it ends so; else the name.
std::string name_inside(const std::string& name, StreamKind kind);

}  // namespace tavrix
