// Word fields: `nan` (any letter case, after a sign or not), `null` (any letter case, where the
// format makes it no-data) and the format's no-data words (byte for byte; those that begin with
// a sign only after that sign). A field that begins as a word and is none is a fault.
#pragma once

#include <cstdint>
#include <string_view>

#include "scan/steps/byte_classes.h"
#include "scan/steps/cell_writers.h"
#include "scan/steps/field_steps.h"
#include "scan/steps/stop_at_fault.h"

namespace tavrix {
namespace {

// The candidates of a word: bit 0 `nan`, bit 1 `null`, bit 2 + k the format's no-data word k.
constexpr std::uint16_t nan_word = 1;
constexpr std::uint16_t null_word = 2;
constexpr int first_nodata_word_bit = 2;
constexpr std::string_view word_texts[2] = {"nan", "null"};

// The text that candidate `k` of a word must still match from its first byte after any sign.
inline std::string_view candidate_text(const ScanState& state, int k) {
  if (k < first_nodata_word_bit) return word_texts[k];
  const std::string_view word =
      state.format.nodata_words[static_cast<std::size_t>(k - first_nodata_word_bit)].view();
  return state.word.is_signed ? word.substr(1) : word;
}

inline int candidate_count(const ScanState& state) {
  return first_nodata_word_bit + state.format.nodata_word_count;
}

// Whether a no-data word begins with the byte `c`, where no number can begin.
inline bool begins_nodata_word(const CellFormat& format, unsigned char c) {
  for (std::size_t k = 0; k < format.nodata_word_count; ++k) {
    if (static_cast<unsigned char>(format.nodata_words[k].view()[0]) == c) return true;
  }
  return false;
}

// Whether a no-data word is the sign `sign` alone (`lone`), or the sign and more.
inline bool signed_nodata_word(const CellFormat& format, unsigned char sign, bool lone) {
  for (std::size_t k = 0; k < format.nodata_word_count; ++k) {
    const std::string_view word = format.nodata_words[k].view();
    if (static_cast<unsigned char>(word[0]) == sign && (word.size() == 1) == lone) return true;
  }
  return false;
}

// A field begins as a word with the byte `first` at `column` (`signed_word`: after the sign
// of the value under way).
inline void begin_word(ScanState& state, unsigned char first, std::int64_t column,
                       bool signed_word) {
  std::uint16_t candidates = nan_word;
  if (!signed_word && state.format.null_is_nodata) candidates |= null_word;
  const char sign = state.value.negative ? '-' : '+';
  for (std::size_t k = 0; k < state.format.nodata_word_count; ++k) {
    const std::string_view word = state.format.nodata_words[k].view();
    const bool word_signed = word[0] == '-' || word[0] == '+';
    if (signed_word ? word_signed && word[0] == sign && word.size() > 1 : !word_signed) {
      candidates |= static_cast<std::uint16_t>(1U << (first_nodata_word_bit + k));
    }
  }
  state.word.candidates = candidates;
  state.word.is_signed = signed_word;
  state.word.column = signed_word ? state.value.column : column;
  state.word.length = 0;
  // Until a byte fits no word, a fault is the word's first byte's.
  state.word.byte = first;
  state.word.fault_column = column;
  state.phase = Phase::in_word;
}

// The next byte of a word, at `column`.
inline void add_word_byte(ScanState& state, unsigned char c, std::int64_t column) {
  if (state.word.candidates != 0) {
    const char lower = is_ascii_letter(c) ? static_cast<char>(c | 0x20) : static_cast<char>(c);
    const auto at = static_cast<std::size_t>(state.word.length);
    std::uint16_t left = 0;
    // A whole word run on ("nan2") is a fault at what follows it; any other at its start.
    bool whole_word = false;
    for (int k = 0; k < candidate_count(state); ++k) {
      if ((state.word.candidates >> k & 1) == 0) continue;
      const std::string_view text = candidate_text(state, k);
      const char byte = k < first_nodata_word_bit ? lower : static_cast<char>(c);
      if (at < text.size() && text[at] == byte) left |= static_cast<std::uint16_t>(1U << k);
      whole_word = whole_word || at == text.size();
    }
    if (left == 0 && whole_word) {
      state.word.byte = c;
      state.word.fault_column = column;
    }
    state.word.candidates = left;
  }
  ++state.word.length;
}

// A word has ended: a no-data cell, a NaN cell, or a fault. A no-data word wins over nan.
template <class Cells>
bool end_word(ScanState& state, unsigned char*& out) {
  std::uint16_t whole = 0;
  for (int k = 0; k < candidate_count(state); ++k) {
    if ((state.word.candidates >> k & 1) != 0 &&
        static_cast<std::size_t>(state.word.length) == candidate_text(state, k).size()) {
      whole |= static_cast<std::uint16_t>(1U << k);
    }
  }
  const bool after_grid = state.word.after_grid;
  state.word.after_grid = false;
  if (whole == 0 && after_grid) {
    state.phase = Phase::in_skipped_line;  // a keyword line after the grid (PROJECTION)
    return true;
  }
  if (whole == 0) return stop_on_byte(state, state.word.byte, state.word.fault_column);
  // A sign began the value already; otherwise it begins now, after any empty fields.
  if (!state.word.is_signed && !begin_value<Cells>(state, out, state.word.column)) return false;
  if (whole != nan_word) {
    write_nodata_cell<Cells>(state, out);
  } else if constexpr (Cells::decimals) {
    Cells::write_nan(out);
    ++state.values_in_line;
  } else {
    return stop(state, ErrorCode::nan_not_an_integer, state.word.column);
  }
  state.phase = Phase::between_values;
  return true;
}

}  // namespace
}  // namespace tavrix
