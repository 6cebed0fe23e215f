#include "output/temporary_outputs.h"

#include "output/cleanup_on_signal.h"
#include "output/placement_lock.h"

namespace tavrix {
namespace {

void register_name(TemporaryOutput& output) {
  output.cleanup_slot = cleanup_on_signal::add(output.temp_path);
}

void placed(TemporaryOutput& output) {
  cleanup_on_signal::remove(output.cleanup_slot);
  output.cleanup_slot = -1;
  output.temp_path.clear();
}

// Gives an unnamed temporary its name, then closes it; a fault names the final path.
ConversionError name_and_close(TemporaryOutput& output) {
  if (output.temp_path.empty() &&
      !file_io::name_unnamed(output.handle, output.target_path, output.temp_path)) {
    return fault(ErrorCode::cannot_create_output, output.final_path);
  }
  if (output.cleanup_slot < 0) register_name(output);
  const bool closed = file_io::close_handle(output.handle);
  output.handle = file_io::no_handle;
  if (!closed) return fault(ErrorCode::cannot_write_output, output.final_path);
  return {};
}

}  // namespace

TemporaryOutput::~TemporaryOutput() {
  if (handle != file_io::no_handle) file_io::close_handle(handle);
  if (!temp_path.empty()) file_io::remove_file(temp_path);
  cleanup_on_signal::remove(cleanup_slot);
}

ConversionError fault(ErrorCode code, const std::string& path) {
  ConversionError error;
  error.code = code;
  error.path = path;
  return error;
}

ConversionError create_temporary(TemporaryOutput& output) {
  output.target_path = file_io::replaced_path(output.final_path);
  // A signal between the creation and the registration would leave the file behind.
  const cleanup_on_signal::Deferral deferral;
  if (file_io::create_unnamed_beside(output.target_path, output.handle)) {
    output.temp_path.clear();
  } else if (file_io::create_temporary_beside(output.target_path, output.temp_path,
                                              output.handle)) {
    register_name(output);
  } else {
    return fault(ErrorCode::cannot_create_output, output.final_path);
  }
  file_io::take_permissions(output.target_path, output.handle);
  return {};
}

ConversionError name_temporary(TemporaryOutput& output) {
  return name_and_close(output);
}

ConversionError write_output(TemporaryOutput& output, const std::string& bytes) {
  if (!file_io::write_all(output.handle, bytes.data(), bytes.size())) {
    return fault(ErrorCode::cannot_write_output, output.final_path);
  }
  return {};
}

// Until the header is in place too, the older raster is kept under a second name (a hard link,
// or the file itself moved aside where the file system has no links), so that should the
// header fail to go in, the older raster is put back.
ConversionError put_in_place(TemporaryOutput& raster, TemporaryOutput& header,
                             TemporaryOutput* prj) {
  const cleanup_on_signal::Deferral deferral;
  const PlacementLock lock(raster.target_path);
  for (TemporaryOutput* output : {&raster, &header, prj}) {
    if (output == nullptr) continue;
    if (ConversionError error = name_and_close(*output); error.code != ErrorCode::success) {
      return error;
    }
  }
  const std::string& raster_path = raster.target_path;
  std::string backup;
  bool moved_aside = false;
  if (!file_io::link_backup_beside(raster_path, backup) && file_io::is_file(raster_path)) {
    moved_aside = file_io::move_aside(raster_path, backup);
    if (!moved_aside) return fault(ErrorCode::cannot_create_output, raster.final_path);
  }
  if (!file_io::rename_over(raster.temp_path, raster_path)) {
    if (moved_aside) {
      file_io::rename_over(backup, raster_path);
    } else if (!backup.empty()) {
      file_io::remove_file(backup);
    }
    return fault(ErrorCode::cannot_create_output, raster.final_path);
  }
  placed(raster);
  if (!file_io::rename_over(header.temp_path, header.target_path)) {
    if (backup.empty()) {
      file_io::remove_file(raster_path);
    } else {
      file_io::rename_over(backup, raster_path);
    }
    return fault(ErrorCode::cannot_create_output, header.final_path);
  }
  placed(header);
  if (!backup.empty()) file_io::remove_file(backup);
  if (prj != nullptr) {
    if (!file_io::rename_over(prj->temp_path, prj->target_path)) {
      return fault(ErrorCode::cannot_create_output, prj->final_path);
    }
    placed(*prj);
  }
  return {};
}

}  // namespace tavrix
