#include "scan/kernel_table.h"

#include <array>

namespace tavrix {
namespace {

constexpr std::array<ScanKernel, 4> all_kernels = {ScanKernel::portable, ScanKernel::sse2,
                                                   ScanKernel::avx2, ScanKernel::avx512};

#if defined(__x86_64__) || defined(_M_X64)
constexpr bool x86_kernels_built = true;
#else
constexpr bool x86_kernels_built = false;
#endif

bool processor_has(ScanKernel kernel) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // These also check that the operating system saves the vector registers they name.
  __builtin_cpu_init();
  switch (kernel) {
    case ScanKernel::portable:
    case ScanKernel::sse2:
      return true;
    case ScanKernel::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
             __builtin_cpu_supports("bmi2");
    case ScanKernel::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd") &&
             __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  }
  return false;
#else
  return kernel == ScanKernel::portable;
#endif
}

}  // namespace

std::string_view scan_kernel_name(ScanKernel kernel) {
  switch (kernel) {
    case ScanKernel::portable:
      return "portable";
    case ScanKernel::sse2:
      return "sse2";
    case ScanKernel::avx2:
      return "avx2";
    case ScanKernel::avx512:
      return "avx512";
  }
  return "";
}

std::optional<ScanKernel> scan_kernel_named(std::string_view name) {
  for (const ScanKernel kernel : all_kernels) {
    if (scan_kernel_name(kernel) == name) return kernel;
  }
  return std::nullopt;
}

bool scan_kernel_runs_here(ScanKernel kernel) {
  if (kernel != ScanKernel::portable && !x86_kernels_built) return false;
  return processor_has(kernel);
}

std::vector<ScanKernel> scan_kernels_here() {
  std::vector<ScanKernel> kernels;
  for (const ScanKernel kernel : all_kernels) {
    if (scan_kernel_runs_here(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

ScanKernel fastest_scan_kernel() {
  static const ScanKernel fastest = scan_kernels_here().back();
  return fastest;
}

}  // namespace tavrix
