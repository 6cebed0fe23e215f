// The scanner's kernels, one per instruction set: the one list that the kernel's enum value,
// its entry points, its row of the kernel table (scan/kernel_table.cpp), its name in messages
// and the check that this processor runs it all come from.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// Every kernel, slowest first: its name (as TAVRIX_KERNEL spells it; its file
// scan/kernels/<name>.cpp and namespace tavrix::kernels::<name>), and the processors it is
// built for: `any` that the build targets, or `x86` (x86-64) only.
#define TAVRIX_SCAN_KERNELS(KERNEL) \
  KERNEL(portable, any)             \
  KERNEL(sse2, x86)                 \
  KERNEL(avx2, x86)                 \
  KERNEL(avx512, x86)

// Each kernel's instruction set, as GCC's and Clang's target attribute spells it: its file is
// compiled for it, and the kernel runs where the processor (and its operating system) has
// every feature it names. Empty for a kernel compiled for every processor the build targets
// (every x86-64 processor has SSE2).
#define TAVRIX_KERNEL_TARGET_portable
#define TAVRIX_KERNEL_TARGET_sse2
#define TAVRIX_KERNEL_TARGET_avx2 "avx2,bmi,bmi2,popcnt"
#define TAVRIX_KERNEL_TARGET_avx512 \
  "avx512f,avx512bw,avx512dq,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt"

namespace tavrix {

enum class ScanKernel : std::uint8_t {
#define TAVRIX_KERNEL_ENUMERATOR(name, processors) name,
  TAVRIX_SCAN_KERNELS(TAVRIX_KERNEL_ENUMERATOR)
#undef TAVRIX_KERNEL_ENUMERATOR
};

struct ScanKernelFacts {
  std::string_view name;    // as TAVRIX_KERNEL spells it
  std::string_view target;  // its instruction set's features, comma-separated; empty for none
};

// Each kernel's facts, at its enum value's place.
inline constexpr std::array scan_kernel_facts = {
#define TAVRIX_KERNEL_FACTS(name, processors) \
  ScanKernelFacts{#name, "" TAVRIX_KERNEL_TARGET_##name},
    TAVRIX_SCAN_KERNELS(TAVRIX_KERNEL_FACTS)
#undef TAVRIX_KERNEL_FACTS
};

constexpr const ScanKernelFacts& facts_of(ScanKernel kernel) {
  return scan_kernel_facts[static_cast<std::size_t>(kernel)];
}

}  // namespace tavrix
