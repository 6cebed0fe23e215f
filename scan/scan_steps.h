// The scanner's steps as templates over a kernel (how 64-byte blocks are classified and their
// values converted) and a cell type (how a value is read and written): the byte-by-byte state
// machine, the block-wise fast path, and the end of the input. Each kernel's file instantiates
// them with its own instruction set, so everything here has internal linkage: no function
// compiled for one instruction set can stand in for another file's copy.
//
// They live in headers of their own, included here after the instruction set is chosen:
//   stop_at_fault.h  how a scan stops at a fault;
//   byte_classes.h   what each byte of the text is to the state machine;
//   digit_words.h    digits read eight at a time from one word;
//   cell_writers.h   each cell type's writer, and the map from a type to it (visit_cells);
//   field_steps.h    separators, empty fields, values' starts, line ends, words;
//   block_path.h     the block-wise fast path;
//   byte_machine.h   the state machine, scan() and finish().
//
// A kernel is a struct with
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
//
// A kernel's file defines TAVRIX_KERNEL_ISA (a target such as "avx2,bmi,bmi2") before it
// includes this one, after every other include: what follows, here and in that file, is
// compiled for that instruction set, and the headers included before it for any processor.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/cell_types.h"
#include "core/float_text.h"
#include "scan/block_classes.h"
#include "scan/kernels/kernel_entries.h"
#include "scan/scanner.h"

#if defined(TAVRIX_KERNEL_ISA)
TAVRIX_KERNEL_TARGET(TAVRIX_KERNEL_ISA)
#endif

#include "scan/byte_machine.h"
