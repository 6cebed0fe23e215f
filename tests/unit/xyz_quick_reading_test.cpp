// The quick readings of XYZ text against the general ones they stand for: a plain line's split
// and point against split_xyz_line() and read_xyz_point(), the lines of a run cut at every
// offset, and a quick z cell against the cell scanner's.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/xyz/layout.h"
#include "pipeline/xyz/quick_cells.h"
#include "scan/scanner.h"

namespace tavrix {
namespace {

// Builds a syntax that takes x, y and z from the given field indexes; fields_needed is one more
// than the largest index, so {1, 3, 0} needs four fields a line.
XyzSyntax syntax_with(std::array<int, 3> columns, bool decimal_comma) {
  XyzSyntax syntax;
  syntax.columns = columns;
  syntax.decimal_comma = decimal_comma;
  syntax.fields_needed = std::max({columns[0], columns[1], columns[2]}) + 1;
  return syntax;
}

// Each split case is tried with the plain order, the plain order with decimal commas, and two
// reorderings; {1, 3, 0} also leaves field 2 unread.
const XyzSyntax syntaxes[] = {
    syntax_with({0, 1, 2}, false),
    syntax_with({0, 1, 2}, true),
    syntax_with({2, 0, 1}, false),
    syntax_with({1, 3, 0}, false),
};

// The text of a line in a buffer with room after it for the quick reading: `after` follows its
// LF there, as the bytes of a later line do in a piece of input.
struct PaddedLine {
  std::string bytes;
  // The buffer holds the line, its LF, `after`, then xyz_read_room more LF bytes beyond all of
  // them.
  explicit PaddedLine(std::string_view line, std::string_view after = "") {
    bytes = std::string(line) + "\n" + std::string(after);
    bytes.resize(bytes.size() + xyz_read_room, '\n');
  }
  // One past the first LF, that is, just past the line; for "1 2 3" it is bytes + 6. The line must
  // hold no LF of its own.
  const char* end_of_line() const { return bytes.data() + bytes.find('\n') + 1; }
};

// Whatever the quick split finds, the general split finds the same, and the lines the quick
// split leaves are not plain.
void expect_same_split(std::string_view line, const XyzSyntax& syntax) {
  SCOPED_TRACE(testing::Message() << "line \"" << line << "\", x column " << syntax.columns[0]
                                  << ", decimal comma " << syntax.decimal_comma);
  // A valid line follows, so a quick split that ran on past the LF would take fields from it and
  // differ from the general split.
  const PaddedLine padded(line, "1 2 3\n");
  XyzFields quick;
  const int length = split_plain_xyz_line(padded.bytes.data(), padded.end_of_line(), syntax, quick);
  // A negative length means the quick split declined the line; the general split alone handles it,
  // so nothing is compared.
  if (length < 0) return;
  // The returned length covers the line without its LF, as the 19 for "500015 4199985 1234" below
  // shows.
  EXPECT_EQ(length, static_cast<int>(line.size()));
  XyzFields general;
  // Every line the quick split accepts must also yield all needed fields under the general split.
  ASSERT_EQ(split_xyz_line(line, syntax, general), syntax.fields_needed);
  for (std::size_t axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(quick.text[axis], general.text[axis]) << "axis " << axis;
    EXPECT_EQ(quick.column[axis], general.column[axis]) << "axis " << axis;
  }
}

// Lines of each kind the general split tells apart; each is tried with every syntax.
const char* const split_cases[] = {
    "500015 4199985 1234",
    "500015 4199985 1234\r",
    "  500015\t4199985\t\t-12  \r",
    "1,2,3",
    "1, 2 ,3",
    "1 , 2 , 3 , 4",
    "1;2;3",
    "1,5;2,25;3,125",
    "1;;2;3",
    "1,,2,3",
    ",1,2,3",
    ";1 2 3",
    "1 2",
    "1 2 3 x y z",
    "1 2 3,",
    "",
    "   \t ",
    "-1.5e3 +2 .5",
    "1 2 3 4 5 6 7 8 9",
    "123456789012345 123456789012345 1",  // too long for the window
    "1234567890 1234567890 1234567890",
    "\xEF\xBB\xBF"
    "1 2 3",
    "x\x01y 2 3",
};

TEST(XyzQuickReading, SplitsPlainLinesAsTheGeneralSplit) {
  for (const XyzSyntax& syntax : syntaxes) {
    for (const char* line : split_cases) expect_same_split(line, syntax);
  }
  // The usual lines are read the quick way.
  const PaddedLine usual("500015 4199985 1234");
  XyzFields fields;
  // 19 is the whole usual line, so plain space-separated input takes the quick path and not the
  // fallback.
  EXPECT_EQ(split_plain_xyz_line(usual.bytes.data(), usual.end_of_line(), syntaxes[0], fields), 19);
}

TEST(XyzQuickReading, SplitsRandomLinesAsTheGeneralSplit) {
  std::mt19937 random(20);
  constexpr std::string_view alphabet = "0123456789 \t\r,;.-+eE";
  for (int trial = 0; trial < 20000; ++trial) {
    // Lengths 0 to 33 from digits, blanks, CR, both separators, points, signs and exponents,
    // mixing lines either split accepts with ones they refuse.
    std::string line(random() % 34, ' ');
    for (char& byte : line) byte = alphabet[random() % alphabet.size()];
    for (const XyzSyntax& syntax : syntaxes) expect_same_split(line, syntax);
  }
}

// parse_plain_decimal takes, besides the text, a mask with bit i set where byte i is '.'; texts of
// 0 to 18 bytes keep every bit within 32.
TEST(XyzQuickReading, PlainDecimalsReadAsShortDecimals) {
  std::mt19937 random(3);
  constexpr std::string_view alphabet = "0123456789012345678901234567890123456789.-+e";
  const std::vector<std::string> chosen = {"500015",
                                           "4199985",
                                           "-0",
                                           "0.5",
                                           "12345678",
                                           "123456789",
                                           "1.1234567",
                                           "1.12345678",
                                           "12345678.1234567",
                                           "-12345678.1234567",
                                           "5.",
                                           ".5",
                                           "-",
                                           "",
                                           "1..2",
                                           "1.2.3",
                                           "0000000.0000001",
                                           "99999999.9999999"};
  std::vector<std::string> texts = chosen;
  for (int trial = 0; trial < 100000; ++trial) {
    std::string text(random() % 19, ' ');
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::string padded = text;
    // A parser that looked past the given length would meet digits and read a different value.
    padded.resize(text.size() + 16, '7');  // what follows a field is read, not parsed
    std::uint32_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // For "1.2.3" the points fall at bytes 1 and 3, giving the mask 0b1010.
      if (text[i] == '.') points |= std::uint32_t{1} << i;
    }
    double plain = -1;
    double shortest = -1;
    const bool read_plain =
        parse_plain_decimal(std::string_view(padded.data(), text.size()), points, plain);
    const bool read_short = parse_short_decimal(text, shortest);
    // Both readers must accept the same texts and, where they do, give the same double to the bit,
    // so 0 and -0 count as different.
    ASSERT_EQ(read_plain, read_short) << text;
    if (read_short) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(plain), std::bit_cast<std::uint64_t>(shortest))
          << text;
    }
  }
}

// Each line of `text` by for_each_xyz_line(), as read_xyz_point() reads it with its own last y.
struct ReadLine {
  std::int64_t number;
  bool plain;
  std::string text;  // the line, for one not read as a plain point
  XyzPoint point;
};

// Runs for_each_xyz_line over the first text.size() bytes of `bytes`, handing it the same syntax
// for every line; plain lines arrive already read as points, the others as text for
// read_xyz_point, both recorded in order with their numbers.
std::vector<ReadLine> read_quickly(std::string_view text, const char* bytes,
                                   const XyzSyntax& syntax) {
  std::vector<ReadLine> lines;
  // The one last_y is passed to for_each_xyz_line and to the general reading of each line it hands
  // back, so a y repeated across both kinds of line is found.
  LastY last_y;
  std::int64_t line = 1;
  for_each_xyz_line(
      std::string_view(bytes, text.size()), line, last_y, [&](std::int64_t) { return &syntax; },
      [&](const XyzPoint& point, std::int64_t number) {
        lines.push_back({number, true, "", point});
        return true;
      },
      [&](std::string_view line, std::int64_t number) {
        XyzPoint point;
        ConversionError error;
        // The general reading takes over the last y, as the passes' do.
        const bool read = read_xyz_point("t.xyz", line, number, syntax, last_y, point, error);
        // A line the general reading refuses keeps a default point; the check below skips such
        // lines before comparing points.
        lines.push_back({number, false, std::string(line), read ? point : XyzPoint{}});
        return true;
      });
  return lines;
}

TEST(XyzQuickReading, ReadsTheLinesOfARunCutAtEveryOffset) {
  const std::string text =
      "500015 4199985 1234\n500045 4199985 -7\r\n500075\t4199985\t12.5\n\n"
      "500015 4199955 3\n  500045 4199955 4 extra\n5e5 4199955 5\n500105 4199955.0 6\n"
      "500135 4199955 7\n1,2,3\n1 2\n500015 4199925";
  // The plain order and {2, 0, 1}, where x is read after y and z.
  for (const XyzSyntax& syntax : {syntaxes[0], syntaxes[2]}) {
    // Every cut from the empty text to the whole, falling inside fields, between CR and LF, and
    // before the last line, which has only two fields and no LF.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut);
      // The bytes after the cut stay in the buffer, as a later piece's do.
      std::string buffer = text;
      // The bytes past the cut are the real later lines, not padding, so a reading that strayed
      // over the cut would meet plausible data.
      buffer.resize(buffer.size() + xyz_read_room, '\n');
      const std::vector<ReadLine> quick = read_quickly(text.substr(0, cut), buffer.data(), syntax);

      std::vector<std::string> lines;
      // for_each_line gives the reference lines of the cut text; the quick run must yield as many,
      // numbered 1 upward.
      for_each_line(text.substr(0, cut), 1, [&](std::string_view line, std::int64_t) {
        lines.emplace_back(line);
        return true;
      });
      ASSERT_EQ(quick.size(), lines.size());
      // A separate last_y for the reference reading, advanced line by line as the quick run's is,
      // so y_repeated is compared under the same history.
      LastY last_y;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line \"" << lines[i] << "\"");
        EXPECT_EQ(quick[i].number, static_cast<std::int64_t>(i) + 1);
        if (!quick[i].plain) {
          EXPECT_EQ(quick[i].text, lines[i]);
        }
        XyzPoint point;
        ConversionError error;
        // Lines the general reading refuses are not compared; the number passed is 1, as only the
        // point is checked.
        if (!read_xyz_point("t.xyz", lines[i], 1, syntax, last_y, point, error)) continue;
        const XyzPoint& got = quick[i].point;
        EXPECT_EQ(got.blank, point.blank);
        if (point.blank) continue;
        EXPECT_EQ(got.x, point.x);
        EXPECT_EQ(got.y, point.y);
        EXPECT_EQ(got.y_repeated, point.y_repeated);
        EXPECT_EQ(got.fields.text, point.fields.text);
        EXPECT_EQ(got.fields.column, point.fields.column);
      }
    }
  }
}

// Each y of 1 to 24 digits is stored as the last y, then compared with a copy that may have one
// digit replaced and may gain a trailing '1'; a replaced digit can equal the old one, so the
// expectation is plain string equality.
TEST(XyzQuickReading, RepeatedYIsFoundWhateverItsLength) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 5000; ++trial) {
    std::string y(1 + random() % 24, '0');
    for (char& digit : y) digit = static_cast<char>('0' + random() % 10);
    std::string other = y;
    if (random() % 2 == 0) other[random() % other.size()] = static_cast<char>('0' + random() % 10);
    if (random() % 4 == 0) other += '1';
    LastY last_y;
    last_y.size = y.size();
    std::copy(y.begin(), y.end(), last_y.text.begin());
    EXPECT_EQ(same_y_text(last_y, other), y == other) << y << " " << other;
  }
}

// The scanner's cell for a line of one value; false where it refuses the value.
bool scanned_cell(std::string_view text, const CellFormat& format, unsigned char* cell) {
  ScanState state = scan_state_at_line_start(format, 1, ScanKernel::portable);
  const std::string line = std::string(text) + "\n";
  std::vector<unsigned char> cells(max_cells_for(format, line.size()) * max_cell_bytes);
  const std::size_t count = scan_cells(state, reinterpret_cast<const unsigned char*>(line.data()),
                                       line.size(), cells.data());
  // The value counts as refused when the scanner reports an error or the line gives anything but
  // exactly one cell.
  if (state.error.code != ErrorCode::success || count != 1) return false;
  std::copy_n(cells.begin(), cell_bytes(format.type), cell);
  return true;
}

// quick_padded_z_cell() reads what quick_z_cell() reads, as it does, whatever bytes follow.
void expect_padded_cell_as_quick(std::string_view text, const CellFormat& format) {
  const CellTypeTraits& traits = traits_of(format.type);
  // What follows the z text: an LF, text that would extend a number, more digits, a lone point,
  // and a NUL byte; eight '.' bytes come after each.
  for (const std::string_view after :
       {std::string_view("\n"), std::string_view(".5 2"), std::string_view("12345678"),
        std::string_view("."), std::string_view("\0", 1)}) {
    SCOPED_TRACE(testing::Message()
                 << "z \"" << text << "\" before \"" << after << "\" as " << traits.name);
    const std::string padded = std::string(text) + std::string(after) + std::string(8, '.');
    const std::string_view z(padded.data(), text.size());
    std::array<unsigned char, max_cell_bytes> quick{};
    std::array<unsigned char, max_cell_bytes> word_read{};
    // The padded reading must accept and refuse exactly what quick_z_cell does and write the same
    // cell bytes whatever lies beyond the text.
    EXPECT_EQ(quick_padded_z_cell(z, traits, format.byte_order, word_read.data()),
              quick_z_cell(z, traits, format.byte_order, quick.data()));
    EXPECT_EQ(word_read, quick);
  }
}

void expect_cell_as_scanned(std::string_view text, const CellFormat& format) {
  expect_padded_cell_as_quick(text, format);
  std::array<unsigned char, max_cell_bytes> quick{};
  // Only values the quick reading accepts are checked against the scanner; values it declines are
  // left to the scanner alone.
  if (!quick_z_cell(text, traits_of(format.type), format.byte_order, quick.data())) return;
  SCOPED_TRACE(testing::Message() << "z \"" << text << "\" as " << traits_of(format.type).name);
  std::array<unsigned char, max_cell_bytes> scanned{};
  // Any value the quick reading accepts, the scanner must accept too, with identical cell bytes.
  ASSERT_TRUE(scanned_cell(text, format, scanned.data()));
  EXPECT_EQ(quick, scanned);
}

const char* const z_cases[] = {
    "0",
    "-0",
    "7",
    "007",
    "-32768",
    "32767",
    "32768",
    "-32769",
    "65535",
    "65536",
    "255",
    "256",
    "-1",
    "4294967295",
    "4294967296",
    "2147483647",
    "-2147483648",
    "-2147483649",
    "999999999999999999",
    "9999999999999999999",
    "+5",
    "5.",
    ".5",
    "-.5",
    "1.5",
    "-0.0",
    "0.1",
    "1234.56",
    "-50000.01",
    "16777216",
    "16777217",
    "1677721.7",
    "0.0000000001",
    "0.00000000001",
    "3.4028235e38",
    "1e3",
    "nan",
    "-",
    "",
    "1-2",
    "1.2.3",
    "12a",
};

TEST(XyzQuickReading, QuickZCellsAreTheScannersCells) {
  for (const CellTypeTraits& traits : cell_types) {
    for (const ByteOrder order : {ByteOrder::msb, ByteOrder::lsb}) {
      // Each cell type is tried in both byte orders.
      const CellFormat format = cell_format_for(traits.type, 0, false, order);
      // 8-byte cells are the scanner's alone.
      if (traits.bytes == 8) {
        EXPECT_FALSE(quick_z_cells_read(format));
        continue;
      }
      ASSERT_TRUE(quick_z_cells_read(format));
      for (const char* text : z_cases) expect_cell_as_scanned(text, format);
    }
  }
  // The usual z values are read the quick way.
  std::array<unsigned char, max_cell_bytes> cell{};
  EXPECT_TRUE(quick_z_cell("-455", traits_of(CellType::int16), ByteOrder::msb, cell.data()));
  EXPECT_TRUE(quick_z_cell("1234.56", traits_of(CellType::float32), ByteOrder::msb, cell.data()));
  // "-455" sits at bytes 0 to 3 and "1234.56" at 5 to 11, with eight LF bytes after, so the padded
  // reading of either has bytes to read beyond it.
  const std::string padded = "-455\n1234.56\n" + std::string(8, '\n');
  EXPECT_TRUE(quick_padded_z_cell(std::string_view(padded).substr(0, 4), traits_of(CellType::int16),
                                  ByteOrder::msb, cell.data()));
  EXPECT_TRUE(quick_padded_z_cell(std::string_view(padded).substr(5, 7),
                                  traits_of(CellType::float32), ByteOrder::msb, cell.data()));
}

TEST(XyzQuickReading, RandomZCellsAreTheScannersCells) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 50000; ++trial) {
    // About a third of the values are negative, with 1 to 17 digits; a point goes before digit
    // `point` unless `point` is 0 or equals the digit count, so with 3 digits and `point` 1 the
    // text is "d.dd" and no text starts with a point.
    std::string text = random() % 3 == 0 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 17);
    const int point = static_cast<int>(random() % (digits + 1));
    for (int i = 0; i < digits; ++i) {
      if (i == point && i > 0) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    // The same text is tried as float32, int16 and uint32 cells.
    for (const CellType type : {CellType::float32, CellType::int16, CellType::uint32}) {
      expect_cell_as_scanned(text, cell_format_for(type, 0, false));
    }
  }
}

}  // namespace
}  // namespace tavrix
