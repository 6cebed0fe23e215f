/*
 * Turns TAVRIX_KERNEL's value into a forced scanner kernel, or into an ERROR line when the name
 * matches no kernel or this processor cannot run it.
 */
#include "cli/forced_kernel.h"

#include "core/printable.h"

namespace tavrix::cli {

ForcedKernel forced_kernel(const char* value) {
  ForcedKernel forced;
  if (value == nullptr || *value == '\0') return forced;
  const std::string shown = "ERROR - TAVRIX_KERNEL=" + printable(value);
  forced.kernel = scan_kernel_named(value);
  if (!forced.kernel) {
    forced.error = shown + ": no such kernel (" + scan_kernel_names() + ")";
  } else if (!scan_kernel_runs_here(*forced.kernel)) {
    forced.error = shown + ": this processor cannot run that kernel";
    // Cleared so a refused value never leaves both a kernel and an error set.
    forced.kernel.reset();
  }
  return forced;
}

}  // namespace tavrix::cli
