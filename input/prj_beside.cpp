/*
 * Looks for the projection text that a grid's writer leaves beside it, trying candidate paths in a
 * fixed order until one fills `text`. For a zip member it looks for a neighbour member inside the
 * archive first, then beside the archive on disk. For compressed text it builds names from
 * `format_name` rather than `path`, and for standard input it looks for nothing. A missing
 * candidate lets the search go on, while a read problem stops it with a fault.
 */
#include "input/prj_beside.h"

#include "core/settings.h"
#include "input/compressed/zip_choice.h"
#include "platform/file_io.h"

namespace tavrix {
namespace {

// dem.asc gives dem.prj, and with `extension` ".PRJ", as older writers name it, DEM.ASC gives
// DEM.PRJ.
std::string prj_path(const std::string& input_path, const char* extension) {
  // Only a dot inside the last name ends the stem, so `maps.v2/dem` gives `maps.v2/dem.prj`, and
  // `/x/.dem`, whose dot is where the name starts, gives `/x/.dem.prj`.
  const std::size_t name_start = file_io::name_start(input_path);
  const std::size_t dot = input_path.rfind('.');
  const std::size_t stem_end =
      dot != std::string::npos && dot > name_start ? dot : input_path.size();
  return input_path.substr(0, stem_end) + extension;
}

ConversionError read_prj_file(const std::string& path, std::optional<std::string>& text) {
  std::string bytes;
  // The read is capped at `max_prj_size`, so an oversized file comes back as `too_large` rather
  // than being read whole.
  switch (file_io::read_small_file(path, max_prj_size, bytes)) {
    case file_io::SmallFile::read:
      text = std::move(bytes);
      return {};
    // No fault and `text` stays empty, so the caller's loop moves on to the next candidate name.
    case file_io::SmallFile::absent:
      return {};
    case file_io::SmallFile::unreadable:
      return file_fault(ErrorCode::cannot_read_input, path, file_io::last_error_text());
    case file_io::SmallFile::not_regular:
      return grid_fault(path, 0, "not a regular file, as a .prj must be");
    case file_io::SmallFile::too_large:
      return grid_fault(path, 0, "larger than a .prj can be (1 MiB)");
  }
  return {};
}

// The member `name` of the source's archive, where there is one.
ConversionError read_prj_member(const InputSource& source, const std::string& name,
                                std::optional<std::string>& text) {
  // Where the source carries a separate archive handle the member is sought there; otherwise the
  // source's own handle is the archive.
  const file_io::Handle archive =
      source.archive != file_io::no_handle ? source.archive : source.handle;
  ZipMember member;
  // A member that is not there counts as no .prj, not as a fault.
  if (!find_zip_member(archive, source.raw_size, name, member)) return {};
  const std::string shown = source.path + "/" + name;
  // The recorded size is checked before any bytes are read, and `decode_small` applies the same
  // cap again while decoding.
  if (member.size > max_prj_size) return grid_fault(shown, 0, "larger than a .prj can be (1 MiB)");
  CompressedBytes bytes;
  std::string problem;
  const codecs::Codec* codec = zip_member_reading(archive, source.raw_size, member, bytes, problem);
  std::string read;
  // A missing codec and a failed decode both become a broken-stream fault, with whatever `problem`
  // holds as its detail.
  if (codec == nullptr || !decode_small(*codec, bytes, max_prj_size, read, problem)) {
    ConversionError error = fault(ErrorCode::broken_stream, shown);
    error.detail = problem;
    return error;
  }
  text = std::move(read);
  return {};
}

}  // namespace

ConversionError read_prj_beside(const InputSource& source, std::optional<std::string>& text) {
  // Standard input has no neighbouring file, so it has no .prj.
  if (reads_standard_input(source)) return {};
  // Checks `text` before each read, so the first candidate found ends the loop, and a fault ends
  // it early. Success is returned whether or not anything was found; callers test `text`.
  const auto first_found = [&](auto read, std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) {
      if (text) break;
      if (ConversionError error = read(path); error.code != ErrorCode::success) return error;
    }
    return ConversionError{};
  };
  const auto from_file = [&](const std::string& path) { return read_prj_file(path, text); };
  if (!source.member.empty()) {
    const auto from_member = [&](const std::string& name) {
      return read_prj_member(source, name, text);
    };
    const std::string& member = source.member;
    // Inside the archive `.prj` is tried first, then `.PRJ`, then the whole member name plus
    // `.prj`. Only when none is found, without a fault, does the search move to files beside the
    // archive.
    if (ConversionError error = first_found(
            from_member, {prj_path(member, ".prj"), prj_path(member, ".PRJ"), member + ".prj"});
        error.code != ErrorCode::success || text) {
      return error;
    }
    return first_found(from_file, {prj_path(source.path, ".prj"), prj_path(source.path, ".PRJ")});
  }
  if (is_compressed(source.kind)) {
    return first_found(from_file,
                       {prj_path(source.format_name, ".prj"), prj_path(source.format_name, ".PRJ"),
                        source.format_name + ".prj"});
  }
  return first_found(from_file, {prj_path(source.path, ".prj"), prj_path(source.path, ".PRJ")});
}

}  // namespace tavrix
