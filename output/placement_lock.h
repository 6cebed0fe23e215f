// Excludes other tavrix runs from putting outputs of the same names in place at the same time,
// so that a raster and its header always come from one run.
#pragma once

#include <string>

namespace tavrix {

// The lock's file for a raster at `raster_path` (after links); none on Windows.
std::string placement_lock_path(const std::string& raster_path);

// Held from construction to destruction. On POSIX systems an advisory lock (flock) on the file
// .tavrix.lock in the directory that holds `raster_path`, made by the first run that needs it
// and removed by the run that holds it as it lets go: creating it needs only the permissions
// that creating the outputs needs (none to list the directory). On Windows a named mutex
// derived from the raster's full path. Where the lock cannot be had (a file system without
// locks), the run goes on without it: then only runs that race on one name can mismatch.
class PlacementLock {
 public:
  explicit PlacementLock(const std::string& raster_path);
  ~PlacementLock();
  PlacementLock(const PlacementLock&) = delete;
  PlacementLock& operator=(const PlacementLock&) = delete;

 private:
#ifdef _WIN32
  void* mutex_ = nullptr;
#else
  std::string path_;
  int file_ = -1;
  int cleanup_slot_ = -1;
#endif
};

}  // namespace tavrix
