// TAVRIX_KERNEL: the scanner kernel a test or a benchmark forces on a run.
#pragma once

#include <optional>
#include <string>

#include "scan/kernel_table.h"

namespace tavrix::cli {

struct ForcedKernel {
  std::optional<ScanKernel> kernel;  // none: the fastest that runs here
  std::string error;                 // the ERROR line, without its line end, when refused
};

// The kernel that `value` (TAVRIX_KERNEL's value, or null when it is not set) names. Unset or
// empty forces none; a name that is no kernel's, or a kernel this processor cannot run, is
// refused.
ForcedKernel forced_kernel(const char* value);

}  // namespace tavrix::cli
