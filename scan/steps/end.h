// The end of a kernel's file (see scan/steps/begin.h): its entry points, over its Kernel, and
// the end of its instruction set.
#pragma once

#if !defined(TAVRIX_KERNEL)
#error "a kernel's file defines TAVRIX_KERNEL before scan/steps/begin.h"
#endif

namespace tavrix::kernels::TAVRIX_KERNEL {

std::size_t scan_cells(ScanState& state, const unsigned char* data, std::size_t size,
                       unsigned char* cells) {
  return scan_with<Kernel>(state, data, size, cells);
}

BlockMasks classify_block(const unsigned char* p, bool decimals) {
  return decimals ? Kernel::classify<true>(p) : Kernel::classify<false>(p);
}

}  // namespace tavrix::kernels::TAVRIX_KERNEL

TAVRIX_EXPANDED(TAVRIX_TARGET_END_IF_ANY, TAVRIX_KERNEL_TARGET_OF(TAVRIX_KERNEL))
