// The scanner's steps, compiled once in each kernel's file (scan/kernels/<name>.cpp) for that
// kernel's instruction set: templates over a kernel (how 64-byte blocks are classified and
// their values converted) and a cell type (how a value is read and written). A kernel's file
// defines TAVRIX_KERNEL, its name in core/scan_kernel.h's list, and includes this after every
// header that is no part of the kernel, then its own code, then scan/steps/end.h, which
// defines its entry points. What lies between the two is compiled for the kernel's
// instruction set; so everything in the headers of scan/steps/ (and a kernel's own headers)
// has internal linkage: no function compiled for one instruction set can stand in for another
// file's copy. The standard headers they use are included here, before the instruction set is
// chosen, so that none of their code is compiled for it. scan/scanner.cpp includes the steps
// too, without TAVRIX_KERNEL, for the end of the input, compiled for any processor.
//
// The headers of scan/steps/, included below in this order:
//   stop_at_fault.h      how a scan stops at a fault;
//   byte_classes.h       what each byte of the text is to the state machine;
//   decimal_words.h      decimal values read a word at a time (core/digit_words.h);
//   cell_writers.h       each cell type's writer, and the map from a type to it (visit_cells);
//   field_steps.h        separators, empty fields, values' starts, line ends;
//   field_words.h        words: nan, null and the no-data words;
//   quotes_and_labels.h  quoted fields and row labels;
//   block_path.h         the block-wise fast path;
//   byte_machine.h       the state machine, scan_with() and finish().
//
// A kernel is a struct, named Kernel in its file's namespace tavrix::kernels::<name>, with
//   template <bool decimals> static BlockMasks classify(const unsigned char* p);
//     the 64 bytes at p by kind (see BlockMasks);
//   template <class Cells> static bool convert_values(const BlockMasks& block,
//       const unsigned char* p, std::uint64_t value_starts, unsigned char* out);
//     writes the cells of every value starting at a bit of value_starts in the block at p, in
//     order, Cells::bytes each in the byte order Cells::order, and returns true; or returns
//     false, having written anything within those cells' room, for a block whose values it
//     leaves to Cells::parse_fast, one at a time (which hands a value out of range to the
//     state machine). The block passed its checks: it holds only values, separators and line
//     ends; for the integer cells (Cells::fast_digits), each value is an optional sign and 1
//     to fast_digits digits, ended by a separator or line end, in this block or the next; the
//     bytes from p to p + 128 may be read. A value that ran on from the previous block is not
//     in value_starts.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/cell_types.h"
#include "core/float_text.h"
#include "core/scan_kernel.h"
#include "scan/block_classes.h"
#include "scan/cell_format.h"
#include "scan/kernel_entries.h"
#include "scan/scanner.h"

// What follows TAVRIX_KERNEL_TARGET(isa) in a file is compiled for that instruction set. GCC
// keeps it to the end of the file, so that the templates instantiated there are compiled for
// it too; Clang needs TAVRIX_KERNEL_TARGET_END there (scan/steps/end.h).
#define TAVRIX_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define TAVRIX_KERNEL_TARGET(isa) \
  TAVRIX_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define TAVRIX_KERNEL_TARGET_END TAVRIX_PRAGMA(clang attribute pop)
#else
#define TAVRIX_KERNEL_TARGET(isa) TAVRIX_PRAGMA(GCC target(isa))
#define TAVRIX_KERNEL_TARGET_END
#endif
// Each only where the kernel's target (TAVRIX_KERNEL_TARGET_<name>, expanded first) names an
// instruction set: the portable kernel's names none.
#define TAVRIX_TARGET_IF_ANY(...) __VA_OPT__(TAVRIX_KERNEL_TARGET(__VA_ARGS__))
#define TAVRIX_TARGET_END_IF_ANY(...) __VA_OPT__(TAVRIX_KERNEL_TARGET_END)
#define TAVRIX_EXPANDED(macro, ...) macro(__VA_ARGS__)
#define TAVRIX_PASTED(a, b) a##b
#define TAVRIX_KERNEL_TARGET_OF(name) TAVRIX_PASTED(TAVRIX_KERNEL_TARGET_, name)

#if defined(TAVRIX_KERNEL)
TAVRIX_EXPANDED(TAVRIX_TARGET_IF_ANY, TAVRIX_KERNEL_TARGET_OF(TAVRIX_KERNEL))
#endif

#include "scan/steps/byte_machine.h"
