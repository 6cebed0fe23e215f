// The run's outputs on disk: each written under a temporary beside the file it replaces, and
// all of them put in place together only when everything succeeded.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/conversion_error.h"
#include "platform/file_io.h"

namespace tavrix {

// An output being written. Where the system allows (Linux), its temporary has no name until it
// is put in place, so that nothing is left behind however the process ends; elsewhere it has a
// hidden name, registered for removal should a signal end the process. Unless it was put in
// place, destruction removes it: a failed run leaves nothing behind.
struct TemporaryOutput {
  explicit TemporaryOutput(std::string path) : final_path(std::move(path)) {}
  TemporaryOutput(const TemporaryOutput&) = delete;
  TemporaryOutput& operator=(const TemporaryOutput&) = delete;
  ~TemporaryOutput();

  std::string final_path;   // as the output name gives it; messages name it
  std::string target_path;  // the file replaced: final_path, or where a symbolic link there points
  std::string temp_path;    // empty while the temporary has no name, and once it is in place
  file_io::Handle handle = file_io::no_handle;
  int cleanup_slot = -1;  // its registration for removal on a signal
};

// Creates the temporary beside the file that output.final_path names (through a symbolic
// link, beside its target), with the permission bits of the file it will replace where one
// exists; a fault names the final path.
ConversionError create_temporary(TemporaryOutput& output);

// Gives the temporary a name (where it has none) and closes it, so that it can be opened again
// by that name, output.temp_path; it is still removed on destruction or a signal.
ConversionError name_temporary(TemporaryOutput& output);

// Writes all of `bytes`; a fault names the final path.
ConversionError write_output(TemporaryOutput& output, const std::string& bytes);

// Puts every output in place, in order, or none: outputs that lead to one file (through
// symbolic links), or to one of `stale_files`, are refused before any is placed; should one
// fail, those before it are put back as they were (an older file under its name again, or no
// file where there was none), so that a raster never stands beside another grid's header, and
// a failed run loses no older file. Once all are in place, each of `stale_files` is removed.
// The caller holds the placement lock and defers signals; an output may be null (no .prj).
ConversionError put_in_place(std::span<TemporaryOutput* const> outputs,
                             const std::vector<std::string>& stale_files);

}  // namespace tavrix
