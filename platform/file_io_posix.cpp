// POSIX file operations.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

namespace tavrix::file_io {
bool open_input(const std::string& path, Handle& handle) {
  errno = 0;  // last_error_text() tells of this call alone
  do {
    handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  return handle >= 0;
}

SmallFile open_regular_file(const std::string& path, Handle& handle) {
  errno = 0;  // last_error_text() tells of this call alone
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  do {
    handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) {
    return errno == ENOENT || errno == ENOTDIR ? SmallFile::absent : SmallFile::unreadable;
  }
  struct stat status {};
  SmallFile found = SmallFile::read;
  if (::fstat(handle, &status) != 0) {
    found = SmallFile::unreadable;
  } else if (S_ISDIR(status.st_mode)) {
    found = SmallFile::absent;
    errno = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    found = SmallFile::not_regular;
  }
  if (found != SmallFile::read) {
    ::close(handle);
    handle = no_handle;
  }
  return found;
}

bool open_standard_input(Handle& handle) {
  handle = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  return handle >= 0;
}

std::string last_error_text() {
  return errno != 0 ? std::strerror(errno) : "";
}

std::int64_t regular_file_size(Handle handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool seek_to_start(Handle handle) {
  return ::lseek(handle, 0, SEEK_SET) == 0;
}

std::int64_t read_some(Handle handle, unsigned char* buffer, std::size_t size) {
  errno = 0;  // last_error_text() tells of this call alone
  for (;;) {
    const ssize_t count = ::read(handle, buffer, size);
    if (count >= 0) return count;
    if (errno != EINTR) return -1;
  }
}

std::int64_t read_ready(Handle handle, unsigned char* buffer, std::size_t size) {
  pollfd input{handle, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&input, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return -1;
  // POLLHUP and POLLERR also mean that a read returns at once: the end, or the error.
  if (ready == 0) return nothing_ready;
  return read_some(handle, buffer, size);
}

void advise_sequential([[maybe_unused]] Handle handle) {
#if defined(POSIX_FADV_SEQUENTIAL)
  ::posix_fadvise(handle, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

void advise_large_pages([[maybe_unused]] void* start, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // Refused where transparent large pages are off: the memory then keeps small pages.
  ::madvise(start, size, MADV_HUGEPAGE);
#endif
}

void enlarge_pipe([[maybe_unused]] Handle handle, [[maybe_unused]] std::size_t size) {
#if defined(F_SETPIPE_SZ)
  struct stat status {};
  if (::fstat(handle, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  // Refused above the system's limit for an unprivileged process; the pipe then keeps its size.
  ::fcntl(handle, F_SETPIPE_SZ, static_cast<int>(size));
#endif
}

bool write_all(Handle handle, const void* data, std::size_t size) {
  errno = 0;  // last_error_text() tells of this call alone
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t count = ::write(handle, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

std::int64_t read_at(Handle handle, std::int64_t offset, unsigned char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::pread(handle, buffer, size, static_cast<off_t>(offset));
    if (count >= 0) return count;
    if (errno != EINTR) return -1;
  }
}

bool write_all_at(Handle handle, std::int64_t offset, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t count = ::pwrite(handle, bytes, size, static_cast<off_t>(offset));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes += count;
    offset += count;
    size -= static_cast<std::size_t>(count);
  }
  return true;
}

bool set_file_size(Handle handle, std::int64_t size) {
  for (;;) {
    if (::ftruncate(handle, static_cast<off_t>(size)) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool close_handle(Handle handle) {
  // After EINTR the descriptor is already released on Linux; retrying could close another.
  return ::close(handle) == 0 || errno == EINTR;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool is_file(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool create_temporary_beside(const std::string& final_path, std::string& temp_path,
                             Handle& handle) {
  errno = 0;  // last_error_text() tells of this call alone
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    temp_path = unique_name_beside(final_path, static_cast<std::uint64_t>(attempt));
    // Mode 0666 less the umask, as a plain create gives; mkstemp's 0600 would not.
    handle = ::open(temp_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0) return true;
    if (errno != EEXIST && errno != EINTR) break;
  }
  temp_path.clear();
  return false;
}

bool create_unnamed_beside([[maybe_unused]] const std::string& final_path,
                           [[maybe_unused]] Handle& handle) {
#ifdef O_TMPFILE
  const std::string directory = directory_of(final_path);
  do {
    handle =
        ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle >= 0;
#else
  return false;
#endif
}

bool name_unnamed(Handle handle, const std::string& final_path, std::string& temp_path) {
  char descriptor_path[32];
  std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", handle);
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    temp_path = unique_name_beside(final_path, static_cast<std::uint64_t>(attempt));
    if (::linkat(AT_FDCWD, descriptor_path, AT_FDCWD, temp_path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
#ifdef AT_EMPTY_PATH
    // Without /proc, the descriptor itself (which needs a privilege on older kernels).
    if (errno == ENOENT && ::linkat(handle, "", AT_FDCWD, temp_path.c_str(), AT_EMPTY_PATH) == 0) {
      return true;
    }
#endif
    if (errno != EEXIST) break;
  }
  temp_path.clear();
  return false;
}

std::string replaced_path(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  // A link to a device or a FIFO (to /dev/null, say) is replaced itself: putting a regular
  // file in place of the node it points to would harm whatever else uses that node. So is a
  // dangling link.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return path;
  // Each link's target is read relative to the link's own directory, never through an absolute
  // path of the working directory, which may be longer than the system takes.
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (::lstat(current.c_str(), &status) != 0) return path;
    if (!S_ISLNK(status.st_mode)) return current;
    std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t size = ::readlink(current.c_str(), target.data(), target.size());
    if (size <= 0 || static_cast<std::size_t>(size) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(size));
    current = target.front() == '/' ? target : directory_of(current) + target;
  }
  return path;
}

void take_permissions(const std::string& older_path, Handle handle) {
  struct stat status {};
  // The permission bits only: set-user-ID, set-group-ID and sticky bits would hand a file whose
  // bytes come from the input to the run's own user.
  if (::stat(older_path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    ::fchmod(handle, status.st_mode & 0777);
  }
}

bool link_backup_beside(const std::string& path, std::string& backup_path) {
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    backup_path = unique_name_beside(path, static_cast<std::uint64_t>(attempt));
    if (::link(path.c_str(), backup_path.c_str()) == 0) return true;
    if (errno != EEXIST) break;
  }
  backup_path.clear();
  return false;
}

bool rename_over(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void remove_file(const std::string& path) {
  ::unlink(path.c_str());
}

}  // namespace tavrix::file_io
