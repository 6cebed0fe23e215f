#include "output/placement_lock.h"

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
#include <unistd.h>

#include <cerrno>
#endif

namespace tavrix {

#ifdef _WIN32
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
PlacementLock::PlacementLock(const std::string& raster_path) {
  const std::string directory = file_io::directory_of(raster_path);
  directory_ =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_ < 0) return;
  int locked = 0;
  do {
    locked = ::flock(directory_, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    ::close(directory_);
    directory_ = -1;
  }
}

PlacementLock::~PlacementLock() {
  if (directory_ >= 0) ::close(directory_);  // releases the lock
}
#endif

}  // namespace tavrix
