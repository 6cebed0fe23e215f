// What both platforms' file operations share.
#include <chrono>
#include <cstdio>

#include "platform/file_io.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace tavrix::file_io {

// For "a/b.txt" the last '/' is at 1, so the name starts at 2; a path ending in a separator yields
// its full length, an empty name.
std::size_t name_start(std::string_view path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("/\\:");  // "C:" names a drive's directory
#else
  const std::size_t separator = path.rfind('/');
#endif
  return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string directory_of(const std::string& path) {
  return path.substr(0, name_start(path));
}

bool same_entry(const std::string& a, const std::string& b) {
  const std::size_t a_name = name_start(a);
  const std::size_t b_name = name_start(b);
  // Last components are compared byte for byte first, so differing names never reach the file
  // system.
  if (a.compare(a_name, std::string::npos, b, b_name, std::string::npos) != 0) return false;
  // A bare name's directory is ".", since an empty string names nothing that same_file() could
  // look up.
  const std::string a_directory = a_name == 0 ? "." : a.substr(0, a_name);
  const std::string b_directory = b_name == 0 ? "." : b.substr(0, b_name);
  return a_directory == b_directory || same_file(a_directory, b_directory);
}

SmallFile read_small_file(const std::string& path, std::size_t max_size, std::string& text) {
  Handle handle = no_handle;
  const SmallFile opened = open_regular_file(path, handle);
  if (opened != SmallFile::read) return opened;
  unsigned char buffer[4096];
  std::int64_t count = 0;
  text.clear();
  // The size test comes first, so at most one buffer is read past `max_size`: with a limit of 10,
  // one 4096-byte read ends the loop as too_large.
  while (text.size() <= max_size && (count = read_some(handle, buffer, sizeof buffer)) > 0) {
    text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  }
  close_handle(handle);
  // `count` keeps the last read's result, so an error after some text still reports unreadable.
  if (count < 0) return SmallFile::unreadable;
  return text.size() > max_size ? SmallFile::too_large : SmallFile::read;
}

namespace {

std::uint64_t process_id() {
#ifdef _WIN32
  return static_cast<std::uint64_t>(_getpid());
#else
  return static_cast<std::uint64_t>(getpid());
#endif
}

}  // namespace

std::string unique_name_beside(const std::string& path, std::uint64_t attempt) {
  // The attempt goes into the top bits, so successive attempts differ even when the clock has not
  // moved.
  std::uint64_t x =
      process_id() * 0x9E3779B97F4A7C15ULL ^
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (attempt << 48);
  // splitmix64's finaliser spreads those bits over the whole name.
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  // ".tavrix-", 16 hex digits, ".tmp" and the terminator take 29 bytes.
  char name[40];
  std::snprintf(name, sizeof name, ".tavrix-%016llx.tmp", static_cast<unsigned long long>(x));
  return directory_of(path) + name;
}

bool move_aside(const std::string& path, std::string& backup_path) {
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    backup_path = unique_name_beside(path, static_cast<std::uint64_t>(attempt));
    // Checked before renaming because rename_over() replaces whatever is at the target.
    if (is_file(backup_path) || is_directory(backup_path)) continue;
    if (rename_over(path, backup_path)) return true;
    break;
  }
  backup_path.clear();
  return false;
}

}  // namespace tavrix::file_io
