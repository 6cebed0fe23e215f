// The run's outputs on disk: each written under a temporary name beside its final path, and
// all of them put in place together only when everything succeeded.
#pragma once

#include <string>

#include "convert.h"
#include "file_io.h"

namespace tavrix {

// An output being written under a temporary name. Unless it was put in place, destruction
// removes it: a failed run leaves nothing behind.
struct TemporaryOutput {
  std::string final_path;
  std::string temp_path;
  file_io::Handle handle = file_io::no_handle;
  ~TemporaryOutput();
};

// Creates the temporary beside output.final_path; a fault names the final path.
ConversionError create_temporary(TemporaryOutput& output);

// Writes all of `bytes` and closes the handle; a fault names the final path.
ConversionError write_and_close(TemporaryOutput& output, const std::string& bytes);

// Closes the handle; false if the system reports that earlier writes were lost.
bool close_output(TemporaryOutput& output);

// Puts the finished raster, header and, when given, .prj in place, so that a raster never
// stands beside another grid's header, and a failed run loses no older file.
ConversionError put_in_place(TemporaryOutput& raster, TemporaryOutput& header,
                             TemporaryOutput* prj);

ConversionError fault(ErrorCode code, const std::string& path);

}  // namespace tavrix
