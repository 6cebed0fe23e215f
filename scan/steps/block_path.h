// The block-wise fast path: 64-byte blocks of values, separators and line ends, classified by
// the kernel and checked as a whole, their values converted together or parsed one by one.
#pragma once

#include <bit>
#include <cstdint>

#include "scan/block_classes.h"
#include "scan/cell_format.h"
#include "scan/steps/field_steps.h"

namespace tavrix {
namespace {
// For each bit of `starts` (the byte after a comma or a line end), the first byte from there
// on that is not a space or tab: adding a bit at the start of a run of blanks carries through
// the run to the byte after it. `carry_in` marks the block's first byte as a start;
// `carry_out` says that a start's run of blanks reaches past the block.
inline std::uint64_t first_after_blanks(std::uint64_t marks, std::uint64_t carry_in,
                                        std::uint64_t blanks, std::uint64_t& carry_out) {
  const std::uint64_t starts = marks << 1 | carry_in;
  const std::uint64_t in_run = starts & blanks;
  const std::uint64_t sum = in_run + blanks;
  carry_out = static_cast<std::uint64_t>(sum < blanks) | marks >> 63;
  return (starts & ~blanks) | (sum & ~blanks);
}

// Which separators the fast path knows in a format: commas, tabs, or both (a comma and a tab
// in one boundary are left to the state machine). None for the formats it does not read.
struct FastSeparators {
  bool commas = false;
  bool tabs = false;
};

inline FastSeparators fast_separators(const CellFormat& format) {
  if (format.decimal_comma) return {};
  switch (format.separators) {
    case Separators::comma_or_tab:
      return {true, true};
    case Separators::blanks_or_comma:
      return {true, false};
    case Separators::blanks:
      return {false, false};
    case Separators::one_byte:
      if (format.separator_byte == ',') return {true, false};
      if (format.separator_byte == '\t') return {false, true};
      return {};
  }
  return {};
}

// Whether the fast path reads a format at all.
inline bool fast_path_reads(const CellFormat& format) {
  if (format.decimal_comma) return false;
  const FastSeparators separators = fast_separators(format);
  return separators.commas || separators.tabs || format.separators == Separators::blanks;
}

// The separator before `p` (spaces between), found after the fast path stopped within a
// boundary: back no further than `first`, where the state's own one holds.
inline ScanState::LastSeparator separator_before(const unsigned char* p, const unsigned char* first,
                                                 bool tabs_separate,
                                                 ScanState::LastSeparator at_first) {
  while (p > first && (p[-1] == ' ' || (p[-1] == '\t' && !tabs_separate))) --p;
  if (p == first) return at_first;
  return p[-1] == '\t' ? ScanState::LastSeparator::open_tab : ScanState::LastSeparator::comma;
}

// The fast path for what real grids are made of: blocks of values, separators and line ends.
// Each block is classified in a few vector instructions and checked as a whole: no byte that
// has no place in a grid, no empty field, and the cell type's own checks. The values that
// start in it are then found from its bit masks and parsed. Called only between values, after
// no comma of a line without a value yet; returns where the byte-by-byte state machine is to
// take over (at a block that fails the checks, or a value the fast path does not read) and, in
// `slow_until`, how far the state machine should go before the fast path is tried again.
template <class Kernel, class Cells>
const unsigned char* scan_blocks(ScanState& state, const unsigned char* p, const unsigned char* end,
                                 unsigned char*& out, const unsigned char* origin,
                                 std::int64_t origin_offset, const unsigned char*& slow_until) {
  // Each block is checked with the next one's masks at hand; a value that starts in a
  // block's last byte is read with loads that stay within the next block.
  if (end - p < 2 * block_size) {
    slow_until = end;
    return p;
  }
  std::int64_t values_in_line = state.values_in_line;
  unsigned char* o = out;
  std::uint64_t value_carry = 0;  // the last byte of the previous block was a value's
  std::uint64_t cr_carry = 0;     // the last byte of the previous block was a CR
  // Blanks up to the block's start follow a comma (with no value since), or a line start
  // (with no value since).
  std::uint64_t comma_carry = state.separators.after_comma ? 1 : 0;
  std::uint64_t line_start_carry = values_in_line == 0 ? 1 : 0;
  // Where one byte alone separates fields, a value after another one and blanks is a fault
  // (the state machine's to report); the blanks up to the block's start follow a value.
  const bool pads_only = blanks_only_pad(state.format);
  std::uint64_t value_end_carry = values_in_line > 0 && !state.separators.after_comma ? 1 : 0;
  state.separators.after_comma = false;
  const ScanState::LastSeparator separator_at_entry = state.separators.last;
  // Every way out but the last stands after a value or a line end.
  state.separators.last = ScanState::LastSeparator::none;
  const unsigned char* const entry = p;
  const bool empty_fields_are_cells = state.format.empty_as_nodata;
  // All ones or all zeros: which of commas and tabs separate.
  const FastSeparators fast = fast_separators(state.format);
  const std::uint64_t comma_separators = fast.commas ? ~std::uint64_t{0} : 0;
  const std::uint64_t tab_separators = fast.tabs ? ~std::uint64_t{0} : 0;
  // Commas that do not separate have no place in the grid, even where they end a value.
  const auto classify = [&](const unsigned char* q) {
    BlockMasks masks = Kernel::template classify<Cells::decimals>(q);
    masks.others |= masks.commas & ~comma_separators;
    masks.commas &= comma_separators;
    return masks;
  };
  const unsigned char* resume = p;  // just past the last line end, or the block start
  BlockMasks block = classify(p);

  for (; end - p >= 2 * block_size; p += block_size) {
    const BlockMasks next = classify(p + block_size);
    const std::uint64_t value_starts = block.value_bytes & ~(block.value_bytes << 1 | value_carry);
    const std::uint64_t separators = block.commas | (block.tabs & tab_separators);
    std::uint64_t faults = block.others | Cells::block_faults(block, next, value_starts);
    if (!fast.commas && (block.value_bytes >> 63) != 0) {
      // A value that runs on into the next block and ends at a comma there (which a value's
      // parser takes for a separator).
      const int tail = std::countr_zero(~next.value_bytes);
      if (tail < 64) faults |= (next.others >> tail) & 1;
    }
    if (faults != 0) {
      slow_until = p + block_size;
      break;
    }
    // A separator after a separator or a line start with only blanks between is an empty
    // field (or the first separator of a line that may hold no value), or a comma and a tab
    // that are one boundary; so is a last separator before a line end when empty fields are
    // cells. The state machine reads them.
    const std::uint64_t blanks = block.blanks() & ~separators;
    const std::uint64_t line_end_bytes = block.line_feeds | block.carriage_returns;
    std::uint64_t after_commas;
    std::uint64_t comma_carry_out;
    std::uint64_t line_start_carry_out;
    if ((blanks | comma_carry | line_start_carry) == 0) {
      // Values separated by commas alone: the byte after each comma and line end.
      const std::uint64_t marks = separators | line_end_bytes;
      after_commas = separators << 1;
      faults |= marks << 1 & separators;
      comma_carry_out = separators >> 63;
      line_start_carry_out = line_end_bytes >> 63;
    } else {
      after_commas = first_after_blanks(separators, comma_carry, blanks, comma_carry_out);
      faults |= (after_commas | first_after_blanks(line_end_bytes, line_start_carry, blanks,
                                                   line_start_carry_out)) &
                separators;
    }
    if (empty_fields_are_cells) faults |= after_commas & line_end_bytes;
    std::uint64_t value_end_carry_out = 0;
    if (pads_only) {
      const std::uint64_t value_ends =
          block.value_bytes & ~(block.value_bytes >> 1 | next.value_bytes << 63);
      faults |= first_after_blanks(value_ends, value_end_carry, blanks, value_end_carry_out) &
                value_starts;
    }
    if (faults != 0) {
      slow_until = p + block_size;
      break;
    }

    // A LF right after a CR belongs to the CR's line end.
    const std::uint64_t joined_line_feeds =
        block.line_feeds & (block.carriage_returns << 1 | cr_carry);
    const std::uint64_t line_ends =
        (block.line_feeds & ~joined_line_feeds) | block.carriage_returns;
    const std::int64_t block_offset = origin_offset + (p - origin);

    // The kernel converts the block's values together where it can, else they are parsed one
    // at a time, in runs between line ends, which are rare: no test per value.
    const bool converted = Kernel::template convert_values<Cells>(block, p, value_starts, o);
    std::uint64_t starts_left = value_starts;
    std::uint64_t line_ends_left = line_ends;
    for (;;) {
      const std::uint64_t before_line_end =
          line_ends_left == 0 ? ~std::uint64_t{0} : (line_ends_left & (0 - line_ends_left)) - 1;
      if (converted) {
        const int count = std::popcount(starts_left & before_line_end);
        values_in_line += count;
        o += count * Cells::bytes;
      } else {
        for (std::uint64_t starts = starts_left & before_line_end; starts != 0;
             starts &= starts - 1) {
          const int i = std::countr_zero(starts);
          if (!Cells::parse_fast(block, p, i, o)) {
            slow_until = p + i + 1;
            state.values_in_line = values_in_line;
            // The value starts its line or follows a separator, which the blocks' checks saw.
            state.separators.after_comma = values_in_line > 0;
            out = o;
            return p + i;
          }
          ++values_in_line;
        }
      }
      if (line_ends_left == 0) break;
      starts_left &= ~before_line_end;

      const int i = std::countr_zero(line_ends_left);
      line_ends_left &= line_ends_left - 1;
      state.values_in_line = values_in_line;
      if (!end_line<Cells>(state, o)) {
        out = o;
        return p + i;
      }
      values_in_line = 0;
      const int length = p[i] == '\r' && p[i + 1] == '\n' ? 2 : 1;
      ++state.position.line;
      state.position.line_start = block_offset + i + length;
      resume = p + i + length;
    }
    value_carry = block.value_bytes >> 63;
    cr_carry = block.carriage_returns >> 63;
    comma_carry = comma_carry_out;
    line_start_carry = line_start_carry_out;
    value_end_carry = value_end_carry_out;
    block = next;
  }

  state.values_in_line = values_in_line;
  out = o;
  // What the state machine takes over lies past the last line end handled, and past the
  // tail of a value that ran on from the previous block and was written already.
  if (resume > p) return resume;
  if (value_carry) return p + std::countr_zero(~block.value_bytes);
  state.separators.after_comma = comma_carry != 0;
  state.separators.last = state.separators.after_comma
                              ? separator_before(p, entry, fast.tabs, separator_at_entry)
                              : ScanState::LastSeparator::none;
  return p;
}
}  // namespace
}  // namespace tavrix
