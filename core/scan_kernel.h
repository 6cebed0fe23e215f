// The scanner's kernels by name, one per instruction set, as the run's settings choose them;
// the kernel table (scan/kernel_table.h) says which run here and holds their entry points.
#pragma once

#include <cstdint>

namespace tavrix {

enum class ScanKernel : std::uint8_t {
  portable,  // any processor: the compiler's generic 16-byte vectors
  sse2,      // every x86-64 processor
  avx2,      // AVX2 with BMI1 and BMI2
  avx512,    // AVX-512 F, BW, DQ, VL, CD, VBMI and VBMI2 with BMI1 and BMI2
};

}  // namespace tavrix
