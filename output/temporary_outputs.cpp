#include "output/temporary_outputs.h"

#include "output/cleanup_on_signal.h"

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
  if (!closed) {
    return file_fault(ErrorCode::cannot_write_output, output.final_path,
                      file_io::last_error_text());
  }
  return {};
}

}  // namespace

TemporaryOutput::~TemporaryOutput() {
  if (handle != file_io::no_handle) file_io::close_handle(handle);
  if (!temp_path.empty()) file_io::remove_file(temp_path);
  cleanup_on_signal::remove(cleanup_slot);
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
    return file_fault(ErrorCode::cannot_create_output, output.final_path,
                      file_io::last_error_text());
  }
  file_io::take_permissions(output.target_path, output.handle);
  return {};
}

ConversionError name_temporary(TemporaryOutput& output) {
  return name_and_close(output);
}

ConversionError write_output(TemporaryOutput& output, const std::string& bytes) {
  if (!file_io::write_all(output.handle, bytes.data(), bytes.size())) {
    return file_fault(ErrorCode::cannot_write_output, output.final_path,
                      file_io::last_error_text());
  }
  return {};
}

namespace {

// An output put in place, with the older file it replaced kept under a second name (a hard
// link, or the file itself moved aside where the file system has no links) until every output
// is in place; empty where there was none.
struct Replacement {
  TemporaryOutput* output;
  std::string backup;
};

void put_back(const std::vector<Replacement>& replaced) {
  for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
    if (it->backup.empty()) {
      file_io::remove_file(it->output->target_path);
    } else {
      file_io::rename_over(it->backup, it->output->target_path);
    }
  }
}

// Replaces the older file with the output; `last` needs no backup, since nothing after it can
// fail. Each temporary gets its name only now, so that a run killed outright (where the
// temporaries have no name until then) leaves as few names behind as can be.
ConversionError replace(TemporaryOutput& output, bool last, std::string& backup) {
  if (ConversionError error = name_and_close(output); error.code != ErrorCode::success) {
    return error;
  }
  const std::string& target = output.target_path;
  bool moved_aside = false;
  if (!last && !file_io::link_backup_beside(target, backup) && file_io::is_file(target)) {
    moved_aside = file_io::move_aside(target, backup);
    if (!moved_aside) return fault(ErrorCode::cannot_create_output, output.final_path);
  }
  if (!file_io::rename_over(output.temp_path, target)) {
    if (moved_aside) {
      file_io::rename_over(backup, target);
    } else if (!backup.empty()) {
      file_io::remove_file(backup);
    }
    return fault(ErrorCode::cannot_create_output, output.final_path);
  }
  placed(output);
  return {};
}

}  // namespace

ConversionError put_in_place(std::span<TemporaryOutput* const> outputs,
                             const std::vector<std::string>& stale_files) {
  // Symbolic links may lead two outputs to one file, which cannot be both: the later would
  // replace the earlier (a raster holding its header's text). Nor can an output be a stale file,
  // removed once it is in place.
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (outputs[i] == nullptr) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[j] != nullptr &&
          file_io::same_entry(outputs[j]->target_path, outputs[i]->target_path)) {
        return fault(ErrorCode::cannot_create_output, outputs[i]->final_path);
      }
    }
    for (const std::string& stale : stale_files) {
      if (file_io::same_entry(stale, outputs[i]->target_path)) {
        return fault(ErrorCode::cannot_create_output, outputs[i]->final_path);
      }
    }
  }
  std::size_t remaining = 0;
  for (const TemporaryOutput* output : outputs) remaining += output != nullptr ? 1 : 0;
  std::vector<Replacement> replaced;
  for (TemporaryOutput* output : outputs) {
    if (output == nullptr) continue;
    std::string backup;
    if (ConversionError error = replace(*output, --remaining == 0, backup);
        error.code != ErrorCode::success) {
      put_back(replaced);
      return error;
    }
    replaced.push_back({output, std::move(backup)});
  }
  for (const Replacement& done : replaced) {
    if (!done.backup.empty()) file_io::remove_file(done.backup);
  }
  for (const std::string& path : stale_files) file_io::remove_file(path);
  return {};
}

}  // namespace tavrix
