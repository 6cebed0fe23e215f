#include "output/placement_lock.h"

#include "output/cleanup_on_signal.h"
#include "platform/file_io.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <string>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tavrix {

#ifdef _WIN32
std::string placement_lock_path(const std::string&) {
  return {};
}

PlacementLock::PlacementLock(const std::string& raster_path) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, raster_path.c_str(), -1, nullptr, 0);
  std::wstring path(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, raster_path.c_str(), -1, path.data(), size);
  wchar_t full[32768];
  const DWORD full_size = GetFullPathNameW(path.c_str(), 32768, full, nullptr);
  // Windows names are compared without regard to case: so is the mutex's name. FNV-1a over
  // the upper-cased full path.
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (DWORD i = 0; i < full_size && i < 32768; ++i) {
    hash = (hash ^ static_cast<std::uint64_t>(towupper(full[i]))) * 0x100000001B3ULL;
  }
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\tavrix-%016llx", static_cast<unsigned long long>(hash));
  mutex_ = CreateMutexW(nullptr, FALSE, name);
  if (mutex_ != nullptr && WaitForSingleObject(mutex_, INFINITE) == WAIT_FAILED) {
    CloseHandle(mutex_);
    mutex_ = nullptr;
  }
}

PlacementLock::~PlacementLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}
#else
namespace {

// Opens (creating it where there is none) the lock file, never through a link, and without
// waiting on a FIFO that someone put under its name.
int open_lock_file(const std::string& path) {
  // An existing one is opened without O_CREAT, which a world-writable sticky directory refuses
  // for another user's file where the system protects such files (fs.protected_regular).
  constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int file = -1;
  for (int attempt = 0; attempt < 100 && file < 0; ++attempt) {
    file = ::open(path.c_str(), flags);
    if (file < 0 && errno == ENOENT) file = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0444);
    if (file < 0 && errno != EINTR && errno != ENOENT && errno != EEXIST) return -1;
  }
  if (file < 0) return -1;
  struct stat status {};
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(file);
    return -1;
  }
  // Readable by every user whatever the umask, so that their runs can lock it too.
  if (status.st_uid == ::geteuid() && (status.st_mode & 0777) != 0444) ::fchmod(file, 0444);
  return file;
}

}  // namespace

std::string placement_lock_path(const std::string& raster_path) {
  return file_io::directory_of(raster_path) + ".tavrix.lock";
}

PlacementLock::PlacementLock(const std::string& raster_path)
    : path_(placement_lock_path(raster_path)) {
  // The holder removes the file as it lets go: a run that was waiting then holds the lock of a
  // file without a name, and tries again on the file now under that name.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int file = open_lock_file(path_);
    if (file < 0) return;
    int locked = 0;
    do {
      locked = ::flock(file, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      ::close(file);
      return;
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(file, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      file_ = file;
      cleanup_slot_ = cleanup_on_signal::add(path_);
      return;
    }
    ::close(file);
  }
}

PlacementLock::~PlacementLock() {
  if (file_ < 0) return;
  ::unlink(path_.c_str());
  cleanup_on_signal::remove(cleanup_slot_);
  ::close(file_);  // releases the lock
}
#endif

}  // namespace tavrix
