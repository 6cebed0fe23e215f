// The kernel table: a row for each kernel of the list in core/scan_kernel.h, with its entry
// points where this build has the kernel, and the check that this processor runs it, made
// from the features its file is compiled for.
#include "scan/kernel_table.h"

#include <algorithm>
#include <array>

#include "scan/kernel_entries.h"

namespace tavrix {
namespace {

// The features that a kernel's target may name, each with its check of this processor, which
// also checks that the operating system saves the vector registers it names.
struct CpuFeature {
  std::string_view name;
  bool (*present)();
};

#if TAVRIX_X86_KERNELS && (defined(__GNUC__) || defined(__clang__))
#define TAVRIX_CPU_FEATURE(name)                \
  CpuFeature {                                  \
    name, [] {                                  \
      __builtin_cpu_init();                     \
      return __builtin_cpu_supports(name) != 0; \
    }                                           \
  }
constexpr std::array cpu_features = {
    TAVRIX_CPU_FEATURE("popcnt"),      TAVRIX_CPU_FEATURE("bmi"),
    TAVRIX_CPU_FEATURE("bmi2"),        TAVRIX_CPU_FEATURE("avx2"),
    TAVRIX_CPU_FEATURE("avx512f"),     TAVRIX_CPU_FEATURE("avx512bw"),
    TAVRIX_CPU_FEATURE("avx512dq"),    TAVRIX_CPU_FEATURE("avx512vl"),
    TAVRIX_CPU_FEATURE("avx512cd"),    TAVRIX_CPU_FEATURE("avx512vbmi"),
    TAVRIX_CPU_FEATURE("avx512vbmi2"),
};
#undef TAVRIX_CPU_FEATURE
#else
constexpr std::array<CpuFeature, 0> cpu_features = {};
#endif

// Calls `each` with every feature that a target names, until it returns false; false then.
template <class Each>
constexpr bool every_feature(std::string_view target, Each each) {
  while (!target.empty()) {
    const std::size_t comma = target.find(',');
    if (!each(target.substr(0, comma))) return false;
    target = comma == std::string_view::npos ? std::string_view() : target.substr(comma + 1);
  }
  return true;
}

constexpr const CpuFeature* feature_named(std::string_view name) {
  for (const CpuFeature& feature : cpu_features) {
    if (feature.name == name) return &feature;
  }
  return nullptr;
}

bool processor_has(std::string_view target) {
  return every_feature(target, [](std::string_view name) {
    const CpuFeature* feature = feature_named(name);
    return feature != nullptr && feature->present();
  });
}

// A feature compiled in must be checked before the kernel runs.
#if TAVRIX_X86_KERNELS
static_assert(std::all_of(scan_kernel_facts.begin(), scan_kernel_facts.end(),
                          [](const ScanKernelFacts& facts) {
                            return every_feature(facts.target, [](std::string_view name) {
                              return feature_named(name) != nullptr;
                            });
                          }),
              "a kernel's target names a feature that cpu_features does not check");
#endif

template <ScanKernel kernel>
bool runs_here() {
  return processor_has(facts_of(kernel).target);
}

#define TAVRIX_KERNEL_ROW_any(name)                                                    \
  KernelRow{ScanKernel::name, runs_here<ScanKernel::name>, &kernels::name::scan_cells, \
            &kernels::name::classify_block},
#if TAVRIX_X86_KERNELS
#define TAVRIX_KERNEL_ROW_x86(name) TAVRIX_KERNEL_ROW_any(name)
#else
bool never() {
  return false;
}
#define TAVRIX_KERNEL_ROW_x86(name) KernelRow{ScanKernel::name, never, nullptr, nullptr},
#endif
#define TAVRIX_KERNEL_ROW(name, processors) TAVRIX_KERNEL_ROW_##processors(name)

// Slowest first; each row's place is its ScanKernel's value.
constexpr std::array kernel_table = {TAVRIX_SCAN_KERNELS(TAVRIX_KERNEL_ROW)};

}  // namespace

const KernelRow& kernel_row(ScanKernel kernel) {
  return kernel_table[static_cast<std::size_t>(kernel)];
}

std::string_view scan_kernel_name(ScanKernel kernel) {
  return facts_of(kernel).name;
}

std::optional<ScanKernel> scan_kernel_named(std::string_view name) {
  for (const KernelRow& row : kernel_table) {
    if (scan_kernel_name(row.kernel) == name) return row.kernel;
  }
  return std::nullopt;
}

std::string scan_kernel_names() {
  std::string names;
  for (std::size_t i = 0; i < scan_kernel_facts.size(); ++i) {
    if (i > 0) names += i + 1 == scan_kernel_facts.size() ? " or " : ", ";
    names += scan_kernel_facts[i].name;
  }
  return names;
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
