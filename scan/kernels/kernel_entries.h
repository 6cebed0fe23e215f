// Each kernel's own entry points, defined in its file (kernel_<name>.cpp) and called through
// the dispatch in scanner.cpp: a scan of one piece, as scan_cells() describes it, and the
// classification of one 64-byte block, for tests.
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

namespace tavrix {

std::size_t scan_cells_portable(ScanState& state, const unsigned char* data, std::size_t size,
                                unsigned char* cells);
BlockMasks classify_block_portable(const unsigned char* p, bool decimals);

#if TAVRIX_X86_KERNELS
std::size_t scan_cells_sse2(ScanState& state, const unsigned char* data, std::size_t size,
                            unsigned char* cells);
std::size_t scan_cells_avx2(ScanState& state, const unsigned char* data, std::size_t size,
                            unsigned char* cells);
std::size_t scan_cells_avx512(ScanState& state, const unsigned char* data, std::size_t size,
                              unsigned char* cells);
BlockMasks classify_block_sse2(const unsigned char* p, bool decimals);
BlockMasks classify_block_avx2(const unsigned char* p, bool decimals);
BlockMasks classify_block_avx512(const unsigned char* p, bool decimals);
#endif

// The classification of `kernel`, which must run here.
BlockMasks classify_block_with(ScanKernel kernel, const unsigned char* p, bool decimals);

}  // namespace tavrix
