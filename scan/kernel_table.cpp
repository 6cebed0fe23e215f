// The kernel table: a new kernel is one file in scan/kernels/ and one row here.
#include "scan/kernel_table.h"

#include <array>

#include "scan/kernels/kernel_entries.h"

namespace tavrix {
namespace {

bool always() {
  return true;
}

#if TAVRIX_X86_KERNELS && (defined(__GNUC__) || defined(__clang__))
// These also check that the operating system saves the vector registers they name.
bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

bool has_avx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2");
}

#define TAVRIX_X86_KERNEL_ROW(name, runs) \
  { ScanKernel::name, #name, runs, &kernels::name::scan_cells, &kernels::name::classify_block }
#else
bool never() {
  return false;
}

#define TAVRIX_X86_KERNEL_ROW(name, runs) \
  { ScanKernel::name, #name, never, nullptr, nullptr }
#endif

// Slowest first; each row's place is its ScanKernel's value.
constexpr std::array<KernelRow, 4> kernel_table = {{
    {ScanKernel::portable, "portable", always, &kernels::portable::scan_cells,
     &kernels::portable::classify_block},
    TAVRIX_X86_KERNEL_ROW(sse2, always),
    TAVRIX_X86_KERNEL_ROW(avx2, has_avx2),
    TAVRIX_X86_KERNEL_ROW(avx512, has_avx512),
}};

}  // namespace

const KernelRow& kernel_row(ScanKernel kernel) {
  return kernel_table[static_cast<std::size_t>(kernel)];
}

std::string_view scan_kernel_name(ScanKernel kernel) {
  return kernel_row(kernel).name;
}

std::optional<ScanKernel> scan_kernel_named(std::string_view name) {
  for (const KernelRow& row : kernel_table) {
    if (row.name == name) return row.kernel;
  }
  return std::nullopt;
}

bool scan_kernel_runs_here(ScanKernel kernel) {
  return kernel_row(kernel).runs_here();
}

std::vector<ScanKernel> scan_kernels_here() {
  std::vector<ScanKernel> kernels;
  for (const KernelRow& row : kernel_table) {
    if (row.runs_here()) kernels.push_back(row.kernel);
  }
  return kernels;
}

ScanKernel fastest_scan_kernel() {
  static const ScanKernel fastest = scan_kernels_here().back();
  return fastest;
}

}  // namespace tavrix
