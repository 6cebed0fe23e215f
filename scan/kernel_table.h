// The scanner's fast path comes in kernels, one per instruction set, as core/scan_kernel.h lists
// them: each classifies the input 64 bytes at a time, and the wider ones also convert a block's
// values together. Every kernel
// writes the same cells and reports the same faults as the byte-by-byte state machine, which
// takes every byte a kernel does not. The fastest kernel this processor runs is chosen once, at
// start-up; TAVRIX_KERNEL may force another one for tests and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/scan_kernel.h"

namespace tavrix {

struct ScanState;
struct BlockMasks;

// One row of the kernel table: what a kernel is called, whether it runs here, and its entry
// points (see scan_cells() and classify_block_with()).
struct KernelRow {
  ScanKernel kernel;
  bool (*runs_here)();  // this build has it, and this processor and its system run it
  std::size_t (*scan_cells)(ScanState& state, const unsigned char* data, std::size_t size,
                            unsigned char* cells);
  BlockMasks (*classify_block)(const unsigned char* p, bool decimals);
};

// The kernel's row; for a kernel this build lacks, one whose runs_here() is false.
const KernelRow& kernel_row(ScanKernel kernel);

// The kernel's name as TAVRIX_KERNEL spells it.
std::string_view scan_kernel_name(ScanKernel kernel);

// The kernel of that name, if there is one.
std::optional<ScanKernel> scan_kernel_named(std::string_view name);

// Every kernel's name, slowest first, for messages: "a, b or c".
std::string scan_kernel_names();

// Whether this build has the kernel and this processor (and its operating system) runs it.
bool scan_kernel_runs_here(ScanKernel kernel);

// Every kernel that runs here, slowest first.
std::vector<ScanKernel> scan_kernels_here();

// The fastest kernel that runs here, found once.
ScanKernel fastest_scan_kernel();

}  // namespace tavrix
