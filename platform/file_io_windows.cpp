// Windows file operations, through the wide-character Win32 and C runtime calls, so that any
// path works: UTF-8 paths are converted, and long ones get the \\?\ prefix that lifts the
// 260-character limit.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

namespace tavrix::file_io {
namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring converted(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                      size);
  return converted;
}

// The path as the wide-character calls take it: paths near or past MAX_PATH are made absolute
// and given the prefix that lifts the limit.
std::wstring system_path(const std::string& path) {
  std::wstring converted = wide(path);
  if (converted.size() < MAX_PATH - 12 || converted.rfind(L"\\\\?\\", 0) == 0) return converted;
  const DWORD size = GetFullPathNameW(converted.c_str(), 0, nullptr, nullptr);
  if (size == 0) return converted;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(converted.c_str(), size, full.data(), nullptr));
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Identifies a file by its volume and index, as links to one file share them.
bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
  const HANDLE file = CreateFileW(system_path(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  return known;
}

}  // namespace

bool open_input(const std::string& path, Handle& handle) {
  errno = 0;  // last_error_text() tells of this call alone
  SetLastError(0);
  handle = _wopen(system_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  return handle >= 0;
}

SmallFile open_regular_file(const std::string& path, Handle& handle) {
  errno = 0;  // last_error_text() tells of this call alone
  SetLastError(0);
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      SetLastError(ERROR_DIRECTORY);
    }
    return SmallFile::absent;
  }
  if (!open_input(path, handle)) return SmallFile::unreadable;
  struct _stat64 status {};
  if (_fstat64(handle, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG) {
    return SmallFile::read;
  }
  _close(handle);
  handle = no_handle;
  return SmallFile::not_regular;
}

std::string last_error_text() {
  // The texts of the C library's errno values, which the POSIX build prints, for the codes
  // that Windows's own file calls leave.
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_DIRECTORY:
      return "Is a directory";
    default:
      return errno != 0 ? std::strerror(errno) : "";
  }
}

bool open_standard_input(Handle& handle) {
  _setmode(_fileno(stdin), _O_BINARY);
  handle = _dup(_fileno(stdin));
  return handle >= 0;
}

std::int64_t regular_file_size(Handle handle) {
  struct _stat64 status {};
  if (_fstat64(handle, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

bool seek_to_start(Handle handle) {
  return _lseeki64(handle, 0, SEEK_SET) == 0;
}

std::int64_t read_some(Handle handle, unsigned char* buffer, std::size_t size) {
  errno = 0;  // last_error_text() tells of this call alone
  SetLastError(0);
  const unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(handle, buffer, count);
}

std::int64_t read_ready(Handle, unsigned char*, std::size_t) {
  return nothing_ready;
}

void advise_sequential(Handle) {}

void advise_large_pages(void*, std::size_t) {}

void enlarge_pipe(Handle, std::size_t) {}

bool write_all(Handle handle, const void* data, std::size_t size) {
  errno = 0;  // last_error_text() tells of this call alone
  SetLastError(0);
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    const int written = _write(handle, bytes, count);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::int64_t read_at(Handle handle, std::int64_t offset, unsigned char* buffer, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  if (file == INVALID_HANDLE_VALUE) return -1;
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  place.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD count = 0;
  const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  if (!ReadFile(file, buffer, wanted, &count, &place)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<std::int64_t>(count);
}

bool write_all_at(Handle handle, std::int64_t offset, const void* data, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
  if (file == INVALID_HANDLE_VALUE) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    place.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD count = 0;
    if (!WriteFile(file, bytes, wanted, &count, &place) || count == 0) return false;
    bytes += count;
    offset += count;
    size -= count;
  }
  return true;
}

bool set_file_size(Handle handle, std::int64_t size) {
  return _chsize_s(handle, size) == 0;
}

bool close_handle(Handle handle) {
  return _close(handle) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return file_identity(a, first) && file_identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool is_directory(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool create_temporary_beside(const std::string& final_path, std::string& temp_path,
                             Handle& handle) {
  errno = 0;  // last_error_text() tells of this call alone
  SetLastError(0);
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    temp_path = unique_name_beside(final_path, static_cast<std::uint64_t>(attempt));
    // Shared for deletion, so that the console control handler can remove it while it is open.
    const HANDLE file = CreateFileW(system_path(temp_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
      if (handle >= 0) return true;
      CloseHandle(file);
      DeleteFileW(system_path(temp_path).c_str());
      break;
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  temp_path.clear();
  return false;
}

bool create_unnamed_beside(const std::string&, Handle&) {
  return false;
}

bool name_unnamed(Handle, const std::string&, std::string& temp_path) {
  temp_path.clear();
  return false;
}

// Windows links are left to be replaced themselves.
std::string replaced_path(const std::string& path) {
  return path;
}

void take_permissions(const std::string&, Handle) {}

bool link_backup_beside(const std::string& path, std::string& backup_path) {
  for (int attempt = 0; attempt < max_name_attempts; ++attempt) {
    backup_path = unique_name_beside(path, static_cast<std::uint64_t>(attempt));
    if (CreateHardLinkW(system_path(backup_path).c_str(), system_path(path).c_str(), nullptr)) {
      return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  backup_path.clear();
  return false;
}

bool rename_over(const std::string& from, const std::string& to) {
  const std::wstring source = system_path(from);
  const std::wstring target = system_path(to);
  // A file that another process has open, if only for a moment (another run checking its
  // names, a virus scanner, an indexer), cannot be replaced until it is closed: try again
  // for up to a second.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(20);
  }
  return false;
}

void remove_file(const std::string& path) {
  // As for rename_over(): a file another process (or this one's handle, a moment after its
  // close) still holds cannot go yet.
  const std::wstring target = system_path(path);
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (DeleteFileW(target.c_str()) != 0) return;
    if (GetLastError() != ERROR_SHARING_VIOLATION) return;
    Sleep(20);
  }
}

}  // namespace tavrix::file_io
