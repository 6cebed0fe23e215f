#include "output_files.h"

namespace tavrix {

TemporaryOutput::~TemporaryOutput() {
  if (handle != file_io::no_handle) file_io::close_handle(handle);
  if (!temp_path.empty()) file_io::remove_file(temp_path);
}

ConversionError fault(ErrorCode code, const std::string& path) {
  ConversionError error;
  error.code = code;
  error.path = path;
  return error;
}

ConversionError create_temporary(TemporaryOutput& output) {
  if (!file_io::create_temporary_beside(output.final_path, output.temp_path, output.handle)) {
    return fault(ErrorCode::cannot_create_output, output.final_path);
  }
  return {};
}

bool close_output(TemporaryOutput& output) {
  const bool closed = file_io::close_handle(output.handle);
  output.handle = file_io::no_handle;
  return closed;
}

ConversionError write_and_close(TemporaryOutput& output, const std::string& bytes) {
  if (!file_io::write_all(output.handle, bytes.data(), bytes.size()) || !close_output(output)) {
    return fault(ErrorCode::cannot_write_output, output.final_path);
  }
  return {};
}

// Until the header is in place too, the older raster is kept under a second name (a hard link,
// or the file itself moved aside where the file system has no links), so that should the
// header fail to go in, the older raster is put back.
ConversionError put_in_place(TemporaryOutput& raster, TemporaryOutput& header,
                             TemporaryOutput* prj) {
  std::string backup;
  bool moved_aside = false;
  if (!file_io::link_backup_beside(raster.final_path, backup) &&
      file_io::is_file(raster.final_path)) {
    moved_aside = file_io::move_aside(raster.final_path, backup);
    if (!moved_aside) return fault(ErrorCode::cannot_create_output, raster.final_path);
  }
  if (!file_io::rename_over(raster.temp_path, raster.final_path)) {
    if (moved_aside) {
      file_io::rename_over(backup, raster.final_path);
    } else if (!backup.empty()) {
      file_io::remove_file(backup);
    }
    return fault(ErrorCode::cannot_create_output, raster.final_path);
  }
  raster.temp_path.clear();
  if (!file_io::rename_over(header.temp_path, header.final_path)) {
    if (backup.empty()) {
      file_io::remove_file(raster.final_path);
    } else {
      file_io::rename_over(backup, raster.final_path);
    }
    return fault(ErrorCode::cannot_create_output, header.final_path);
  }
  header.temp_path.clear();
  if (!backup.empty()) file_io::remove_file(backup);
  if (prj != nullptr) {
    if (!file_io::rename_over(prj->temp_path, prj->final_path)) {
      return fault(ErrorCode::cannot_create_output, prj->final_path);
    }
    prj->temp_path.clear();
  }
  return {};
}

}  // namespace tavrix
