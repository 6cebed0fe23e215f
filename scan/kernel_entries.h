// Each kernel's own entry points, defined in its file (scan/kernels/<name>.cpp, by
// scan/steps/end.h) and called through the kernel table (scan/kernel_table.cpp): a scan of one
// piece, as scan_cells() describes it, and the classification of one 64-byte block, for tests.
#pragma once

#include <cstddef>

#include "core/scan_kernel.h"
#include "scan/block_classes.h"
#include "scan/scanner.h"

#if defined(__x86_64__) || defined(_M_X64)
#define TAVRIX_X86_KERNELS 1
#else
#define TAVRIX_X86_KERNELS 0
#endif

// Each kernel's file defines, in its namespace tavrix::kernels::<name>, a scan of one piece
// (as scan_cells() describes it) and the classification of one 64-byte block. A kernel this
// build has no processor for is declared all the same, and never defined nor called.
#define TAVRIX_KERNEL_ENTRIES(name, processors)                                         \
  namespace tavrix::kernels::name {                                                     \
  std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size, \
                         unsigned char* cells);                                         \
  BlockMasks classify_block(const unsigned char* p, bool decimals);                     \
  }
TAVRIX_SCAN_KERNELS(TAVRIX_KERNEL_ENTRIES)
#undef TAVRIX_KERNEL_ENTRIES

namespace tavrix {

// The classification of `kernel`, which must run here.
BlockMasks classify_block_with(ScanKernel kernel, const unsigned char* p, bool decimals);

}  // namespace tavrix
