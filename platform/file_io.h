// The few file operations a conversion run needs, over the platform's unbuffered I/O. Files
// are always opened in binary mode: line ends are the program's own business. Paths are
// byte strings as the command line gave them; on Windows they are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix::file_io {

using Handle = int;
constexpr Handle no_handle = -1;

// Opens an existing file (or device, or pipe) for reading.
bool open_input(const std::string& path, Handle& handle);

// What reading a small file, such as a .prj, found.
enum class SmallFile : std::uint8_t {
  read,         // the whole file is in the text
  absent,       // nothing there, a dangling link, or a directory
  not_regular,  // a device, a FIFO or a socket, which may never end or block forever
  unreadable,   // it exists but cannot be opened or read
  too_large,    // larger than the limit
};

// Reads a whole regular file (after links) of at most `max_size` bytes into `text`. Anything
// else is refused before a byte of it is read.
SmallFile read_small_file(const std::string& path, std::size_t max_size, std::string& text);

// Opens `path` for reading only if it is a regular file (after links), without waiting on a
// FIFO; SmallFile::read when it is open at `handle`.
SmallFile open_regular_file(const std::string& path, Handle& handle);

// Opens the process's standard input for reading, in binary mode: a handle of its own, which
// closing leaves standard input itself open. False where standard input is closed.
bool open_standard_input(Handle& handle);

// The system's reason for the last call here that failed ("No such file or directory",
// "Permission denied", "No space left on device"), for a message; empty where it gave none.
std::string last_error_text();

// The size of the regular file open at `handle`; -1 for a pipe, a device or a terminal.
std::int64_t regular_file_size(Handle handle);

// Moves the regular file open at `handle` back to its first byte; false on an error.
bool seek_to_start(Handle handle);

// Reads up to `size` bytes. Returns the count read, 0 at the end of the input, -1 on an error.
std::int64_t read_some(Handle handle, unsigned char* buffer, std::size_t size);

// What read_ready() returns when no byte has arrived yet.
constexpr std::int64_t nothing_ready = -2;

// Reads up to `size` bytes that have already arrived, without waiting: the count read, 0 at the
// end of the input, -1 on an error, nothing_ready when none has arrived yet (and always where
// the system cannot tell without waiting).
std::int64_t read_ready(Handle handle, unsigned char* buffer, std::size_t size);

// Tells the system that the file open at `handle` will be read once from start to end, so that
// it reads ahead further; nothing where the system has no such advice.
void advise_sequential(Handle handle);

// The size and alignment of the system's large pages where it has them (2 MiB on x86-64).
constexpr std::size_t large_page_size = 2 * 1024 * 1024;

// Asks for the memory at `start` (aligned to large_page_size, `size` bytes) to be backed by
// large pages, so that filling a read buffer costs a page fault or two, not hundreds, each of
// which costs dearly in a virtual machine; nothing where the system has no such pages.
void advise_large_pages(void* start, std::size_t size);

// Asks for a pipe's buffer to hold `size` bytes, so that a writer ahead of the reader can hand
// over large pieces; nothing where the input is no pipe or the system has no such setting.
void enlarge_pipe(Handle handle, std::size_t size);

// Writes all `size` bytes; false on an error or a write that makes no progress.
bool write_all(Handle handle, const void* data, std::size_t size);

// Reads up to `size` bytes from `offset` bytes into the file, whatever its position, so that
// two threads may read one file: the count read, 0 past its end, -1 on an error.
std::int64_t read_at(Handle handle, std::int64_t offset, unsigned char* buffer, std::size_t size);

// Writes all `size` bytes at `offset` bytes into the file, whatever its position, so that two
// threads may write to one file; false on an error.
bool write_all_at(Handle handle, std::int64_t offset, const void* data, std::size_t size);

// Makes the file open at `handle` `size` bytes long, cutting off what lies past; false on an
// error.
bool set_file_size(Handle handle, std::int64_t size);

// Closes the handle; false if the system reports that earlier writes were lost.
bool close_handle(Handle handle);

// True when both paths name one existing file, through links too.
bool same_file(const std::string& a, const std::string& b);

// True when both paths name one entry of one existing directory, so that renaming onto one
// replaces the other: their last components are equal and their directories are one. Hard
// links to one file are entries of their own.
bool same_entry(const std::string& a, const std::string& b);

bool is_directory(const std::string& path);

// True when `path` names a file that is not a directory.
bool is_file(const std::string& path);

// Creates a new, empty file with a unique name in the directory of `final_path`, so that it
// can later be renamed onto `final_path` in one step; it is open for reading too, so that a
// spooled input can be read back. Its permissions are those that a plain
// create of `final_path` would give.
bool create_temporary_beside(const std::string& final_path, std::string& temp_path, Handle& handle);

// Linux: creates a new file without a name (O_TMPFILE) in the directory of `final_path`, which
// leaves nothing behind whatever ends the process, until name_unnamed() links it. False where
// the system or the file system has no such files; then create_temporary_beside() serves.
bool create_unnamed_beside(const std::string& final_path, Handle& handle);

// Links the unnamed file open at `handle` under a unique name in the directory of
// `final_path`, as create_temporary_beside() would have named it.
bool name_unnamed(Handle handle, const std::string& final_path, std::string& temp_path);

// The path of the file that replacing `path` must replace: where `path` points when it is a
// symbolic link to an existing regular file, so that the link stays; else `path` itself (a
// dangling link, or one to a directory, a device or a FIFO, is replaced itself).
std::string replaced_path(const std::string& path);

// Gives the file open at `handle` the permission bits of the file at `older_path`, where one
// exists, so that replacing a file keeps what its owner set.
void take_permissions(const std::string& older_path, Handle handle);

// Where the last component of `path` starts: after its last path separator ("/", and on
// Windows "\\" and a drive's ":" too), or 0 for a bare name.
std::size_t name_start(std::string_view path);

// The directory part of `path` with its final separator ("dir/"), or "" for a bare name.
std::string directory_of(const std::string& path);

// Gives the file at `path` a second, unique name in the same directory, so that it can be put
// back if what replaces it cannot be completed. False if `path` does not exist or the file
// system cannot link it.
bool link_backup_beside(const std::string& path, std::string& backup_path);

// Moves the file at `path` to a unique name in the same directory: the backup where the
// file system cannot link.
bool move_aside(const std::string& path, std::string& backup_path);

// Replaces whatever is at `to` with the file at `from` in one step.
bool rename_over(const std::string& from, const std::string& to);

void remove_file(const std::string& path);

// A hidden name in the same directory as `path`, unlikely to be taken: a different one for
// each `attempt`. Creating the file exclusively, or linking to it, settles any collision.
std::string unique_name_beside(const std::string& path, std::uint64_t attempt);
constexpr int max_name_attempts = 100;

}  // namespace tavrix::file_io
