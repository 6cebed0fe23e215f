// Differential fuzzing of the cell scanner against the reference scanner in tests/.
//
// The first byte of each input chooses the cell type, whether empty fields are no-data and the
// scanner kernel, and seeds the sizes of the pieces that the rest is fed in, so that values, CR LF
// pairs and the byte-order mark land across piece edges. The second chooses the grammar's
// modes: decimal commas, null fields as no-data, values that fill a grid of a given shape
// whatever the line breaks, as under an ASCII grid header, or else row labels and no-data words,
// and the separators. Double quotes are in every grammar. Any disagreement, a
// grid whose cell count is not columns x rows, or an error position outside the input aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tests/testing/piecewise_scan.h"
#include "tests/testing/reference_scanner.h"

namespace {

using tavrix::ConversionError;
using tavrix::ErrorCode;

[[noreturn]] void disagree(const char* what) {
  std::fprintf(stderr, "scan_fuzzer: %s\n", what);
  std::abort();
}

// Feeds `input` to the scanner in pieces whose sizes come from `seed`, through the run's own
// piece driver. With the seed's bit 0x40, each piece is also cut at a line start, as the
// conversion run cuts large pieces for two threads, and the part after the cut is scanned
// from a fresh state and joined. The scanner kernel comes from the seed's bits 0x03, among those
// that run here: each kernel gets its share of the run.
tavrix::reference::ScanResult scan_in_pieces(std::string_view input, std::uint8_t seed,
                                             const tavrix::CellFormat& format) {
  static const std::vector<tavrix::ScanKernel> kernels = tavrix::scan_kernels_here();
  const tavrix::ScanKernel kernel = kernels[(seed & 0x03) % kernels.size()];
  // Mostly tiny pieces; with the seed's high bit, pieces of up to 4 KiB.
  const std::uint32_t largest = seed & 0x80 ? 4096 : 17;
  std::uint32_t random = seed * 2654435761u + 1;
  tavrix::InMemoryPieces pieces;
  pieces.cut_share = seed & 0x40 ? 32 : -1;
  pieces.next_size = [&] {
    random = random * 1103515245u + 12345u;
    return std::size_t{1} + (random >> 8) % largest;
  };
  return tavrix::scan_with_kernel(format, kernel, input, pieces);
}

// The cell format from the seed's bits 0x30 (int16, int32, float32, or an unsigned type or
// float64, taken in turn by the input's length), 0x08 (empty fields as no-data) and 0x04 (least
// significant byte first). The grammar's modes come from the second byte.
tavrix::CellFormat format_for(std::uint8_t seed, std::uint8_t modes, std::size_t input_size) {
  static constexpr tavrix::CellType types[] = {tavrix::CellType::int16, tavrix::CellType::int32,
                                               tavrix::CellType::float32};
  static constexpr tavrix::CellType other_types[] = {
      tavrix::CellType::uint8, tavrix::CellType::uint16, tavrix::CellType::uint32,
      tavrix::CellType::float64};
  const unsigned type_bits = (seed >> 4) & 3;
  const tavrix::CellType type = type_bits < 3 ? types[type_bits] : other_types[input_size % 4];
  // A no-data value of every type.
  const double nodata = tavrix::traits_of(type).is_signed ? -9999 : 200;
  const tavrix::ByteOrder order = seed & 0x04 ? tavrix::ByteOrder::lsb : tavrix::ByteOrder::msb;
  tavrix::CellFormat format = tavrix::cell_format_for(type, nodata, (seed & 0x08) != 0, order);
  // Bits 0x01 decimal commas, 0x02 null fields as no-data, 0x04 a grid of 1, 2, 3 or 16
  // columns (bits 0x18) and 1, 2, 3 or 64 rows (bits 0x60) whose values fill rows whatever the
  // line breaks: small grids end within tiny inputs, the largest run through the block fast path.
  // Bit 0x80: separators other than a comma or a tab, taken in turn by the input's length.
  format.decimal_comma = (modes & 0x01) != 0;
  if ((modes & 0x80) != 0) {
    static constexpr unsigned char one_bytes[] = {';', '\t', ',', '|'};
    const std::size_t choice = input_size % 6;
    if (choice < 4) {
      format.separators = tavrix::Separators::one_byte;
      format.separator_byte = one_bytes[choice];
    } else {
      format.separators =
          choice == 4 ? tavrix::Separators::blanks : tavrix::Separators::blanks_or_comma;
    }
  }
  format.null_is_nodata = (modes & 0x02) != 0;
  // A plain grid skips none, one or two first lines, by the input's length.
  format.skip_rows = (modes & 0x04) != 0 ? 0 : static_cast<std::int64_t>((input_size >> 3) % 3);
  if ((modes & 0x04) == 0) {
    // Bits 0x18: none, one or two row labels; bits 0x60: a set of no-data words.
    static constexpr std::int64_t labels[] = {0, 0, 1, 2};
    format.skip_columns = labels[(modes >> 3) & 3];
    // Labels of a comma-or-tab grid that blanks end, by the input's length.
    format.labels_end_at_blanks =
        format.separators == tavrix::Separators::comma_or_tab && (input_size >> 5) % 2 == 1;
    static constexpr std::string_view word_sets[4][4] = {
        {}, {"NA", "-"}, {"n/a", "#N/A", "--", "N"}, {"nan", "-NA", "?", "null"}};
    for (const std::string_view word : word_sets[(modes >> 5) & 3]) {
      if (word.empty()) continue;
      tavrix::NodataWord& entry = format.nodata_words[format.nodata_word_count++];
      word.copy(entry.text.data(), entry.text.size());
      entry.length = static_cast<std::uint8_t>(word.size());
    }
  } else {
    static constexpr std::int64_t columns[] = {1, 2, 3, 16};
    static constexpr std::int64_t rows[] = {1, 2, 3, 64};
    format.grid_columns = columns[(modes >> 3) & 3];
    format.grid_cells = format.grid_columns * rows[(modes >> 5) & 3];
  }
  return format;
}

bool same_error(const ConversionError& a, const ConversionError& b) {
  if (a.code != b.code || a.line != b.line || a.column != b.column) return false;
  switch (a.code) {
    case ErrorCode::unexpected_byte:
    case ErrorCode::empty_value:
      return a.byte == b.byte;
    case ErrorCode::value_out_of_range:
      return a.cell_type == b.cell_type && a.negative == b.negative && a.magnitude == b.magnitude &&
             a.more_digits == b.more_digits;
    case ErrorCode::not_an_integer:
      return a.byte == b.byte;
    case ErrorCode::row_length_mismatch:
    case ErrorCode::too_many_values:
    case ErrorCode::too_few_values:
      return a.values == b.values && a.expected == b.expected;
    default:
      return true;
  }
}

// True when line `line`, column `column` names a byte of the input (after the byte-order
// mark, before a 0x1A byte).
bool position_in_input(std::string_view input, std::int64_t line, std::int64_t column) {
  if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);
  input = input.substr(0, input.find('\x1A'));
  std::size_t start = 0;
  for (std::int64_t l = 1; l < line; ++l) {
    const std::size_t end = input.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return false;
    start = end + (input.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  const std::size_t end = std::min(input.find_first_of("\r\n", start), input.size());
  return column >= 1 && static_cast<std::size_t>(column) <= end - start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t seed = data[0];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  const tavrix::CellFormat format = format_for(seed, data[1], input.size());
  const auto expected = tavrix::reference::scan(input, format);
  const auto actual = scan_in_pieces(input, seed, format);

  if (actual.cells != expected.cells) disagree("cells differ from the reference scanner's");
  if (!same_error(actual.error, expected.error)) {
    disagree("error differs from the reference scanner's");
  }
  const ConversionError& error = actual.error;
  if (error.code == ErrorCode::success) {
    if (actual.columns != expected.columns || actual.rows != expected.rows) {
      disagree("grid size differs from the reference scanner's");
    }
    if (actual.columns < 1 ||
        static_cast<std::int64_t>(actual.values().size()) != actual.columns * actual.rows) {
      disagree("cell count is not columns x rows");
    }
  } else if (error.code == ErrorCode::row_length_mismatch ||
             error.code == ErrorCode::too_many_values) {
    if (!position_in_input(input, error.line, 1)) disagree("error line outside the input");
  } else if (error.code != ErrorCode::no_values && error.code != ErrorCode::too_few_values) {
    if (!position_in_input(input, error.line, error.column)) {
      disagree("error position outside the input");
    }
  }
  return 0;
}
