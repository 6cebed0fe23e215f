// Each kernel's own entry points, defined in its file (scan/kernels/<name>.cpp) and called
// through the kernel table (scan/kernel_table.cpp): a scan of one piece, as scan_cells()
// describes it, and the classification of one 64-byte block, for tests.
#pragma once

#include <cstddef>

#include "scan/block_classes.h"
#include "scan/scanner.h"

#if defined(__x86_64__) || defined(_M_X64)
#define TAVRIX_X86_KERNELS 1
#else
#define TAVRIX_X86_KERNELS 0
#endif

// What follows TAVRIX_KERNEL_TARGET(isa) in a file is compiled for that instruction set, the
// rest of the program for any processor of its kind (see scan_steps.h). GCC keeps it to the
// end of the file, so that the templates instantiated there are compiled for it too; Clang
// needs TAVRIX_KERNEL_TARGET_END there.
#define TAVRIX_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define TAVRIX_KERNEL_TARGET(isa) \
  TAVRIX_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define TAVRIX_KERNEL_TARGET_END TAVRIX_PRAGMA(clang attribute pop)
#else
#define TAVRIX_KERNEL_TARGET(isa) TAVRIX_PRAGMA(GCC target(isa))
#define TAVRIX_KERNEL_TARGET_END
#endif

// Each kernel's file defines, in its namespace tavrix::kernels::<name>, a scan of one piece
// (as scan_cells() describes it) and the classification of one 64-byte block.
#define TAVRIX_KERNEL_ENTRIES(name)                                                     \
  namespace tavrix::kernels::name {                                                     \
  std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size, \
                         unsigned char* cells);                                         \
  BlockMasks classify_block(const unsigned char* p, bool decimals);                     \
  }

TAVRIX_KERNEL_ENTRIES(portable)
#if TAVRIX_X86_KERNELS
TAVRIX_KERNEL_ENTRIES(sse2)
TAVRIX_KERNEL_ENTRIES(avx2)
TAVRIX_KERNEL_ENTRIES(avx512)
#endif

namespace tavrix {

// The classification of `kernel`, which must run here.
BlockMasks classify_block_with(ScanKernel kernel, const unsigned char* p, bool decimals);

}  // namespace tavrix
