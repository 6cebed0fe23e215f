// The file errors' lines; the input errors' lines are checked with the scanner's faults.
#include <gtest/gtest.h>

#include "pipeline/convert.h"

namespace tavrix {
namespace {

// Each file-level code gives one line that begins "ERROR - " and ends in CR LF. The code that
// names an action reads "File cannot <action> <path>", and output_is_input adds a reason after a
// colon. no_values puts the path first. The path is a plain one with a slash and a space, and it
// is printed as given, with no quotes.
TEST(ErrorMessage, FileErrorsNameThePath) {
  struct Row {
    ErrorCode code;
    const char* line;
  };
  const Row rows[] = {
      {ErrorCode::cannot_open_input, "ERROR - File cannot open dir/a b.csv\r\n"},
      {ErrorCode::cannot_read_input, "ERROR - File cannot read dir/a b.csv\r\n"},
      {ErrorCode::cannot_create_output, "ERROR - File cannot create dir/a b.csv\r\n"},
      {ErrorCode::output_is_input,
       "ERROR - File cannot create dir/a b.csv: it is the input file\r\n"},
      {ErrorCode::cannot_write_output, "ERROR - File cannot write dir/a b.csv\r\n"},
      {ErrorCode::no_values, "ERROR - dir/a b.csv: no values\r\n"},
  };
  for (const Row& row : rows) {
    // A fresh error for each row, so only the code and the path are set and any other field keeps
    // its default.
    ConversionError error;
    error.code = row.code;
    error.path = "dir/a b.csv";
    EXPECT_EQ(error_message(error), row.line);
  }
}

// A byte from '!' to '~' is shown between single quotes, and a quote itself is not escaped. DEL
// (0x7F), a control byte (0x1F) and a non-ASCII byte (0xC3) are shown in hex with two uppercase
// digits.
TEST(ErrorMessage, UnexpectedBytesPrintableOrInHex) {
  struct Row {
    std::uint8_t byte;
    const char* reason;
  };
  const Row rows[] = {
      {'!', "unexpected character '!'"},  {'~', "unexpected character '~'"},
      {'\'', "unexpected character '''"}, {0x7F, "unexpected byte 0x7F"},
      {0x1F, "unexpected byte 0x1F"},     {0xC3, "unexpected byte 0xC3"},
  };
  for (const Row& row : rows) {
    ConversionError error;
    error.code = ErrorCode::unexpected_byte;
    error.path = "g.csv";
    error.line = 12;
    error.column = 34;
    error.byte = row.byte;
    // The place comes after the path as "line L, column C", followed by the reason.
    EXPECT_EQ(error_message(error),
              std::string("ERROR - g.csv: line 12, column 34: ") + row.reason + "\r\n");
  }
}

// LF, ESC, DEL and CR each become '?'. The printable rest of the escape sequence ("[31mRED")
// stays, and so does the two-byte UTF-8 character C3 A9. Both message shapes clean the path the
// same way.
TEST(ErrorMessage, ControlBytesInPathsShowAsQuestionMarks) {
  ConversionError error;
  error.code = ErrorCode::cannot_open_input;
  error.path = "no\nsuch\x1B[31mRED\x7F\r\xC3\xA9";
  EXPECT_EQ(error_message(error), "ERROR - File cannot open no?such?[31mRED??\xC3\xA9\r\n");
  error.code = ErrorCode::no_values;
  EXPECT_EQ(error_message(error), "ERROR - no?such?[31mRED??\xC3\xA9: no values\r\n");
}

// The C1 controls too, which terminals take in UTF-8 (U+009B is a CSI, U+0085 a line end);
// other characters whose bytes fall in 0x80..0x9F (U+011B, C4 9B) are left whole.
TEST(ErrorMessage, C1ControlsInPathsShowAsQuestionMarks) {
  ConversionError error;
  error.code = ErrorCode::cannot_open_input;
  // C2 9B and C2 85 each become one '?'. C2 A0 stays because it is not a C1 control, and C4 9B
  // stays as well. A lone C2 at the end, with nothing after it, is kept as it is.
  error.path =
      "no\xC2\x9B"
      "31mRED\xC2\x85x\xC2\xA0\xC4\x9B\xC2";
  EXPECT_EQ(error_message(error), "ERROR - File cannot open no?31mRED?x\xC2\xA0\xC4\x9B\xC2\r\n");
}

// "value" is singular only for a count of 1, while 0 and 3 take "values". This message names the
// line but no column.
TEST(ErrorMessage, RowLengthCountsInTheSingularForOne) {
  ConversionError error;
  error.code = ErrorCode::row_length_mismatch;
  error.path = "g.csv";
  error.line = 3;
  error.expected = 2;
  for (const auto& [values, text] :
       {std::pair{0, "0 values"}, std::pair{1, "1 value"}, std::pair{3, "3 values"}}) {
    error.values = values;
    EXPECT_EQ(error_message(error), std::string("ERROR - g.csv: line 3: ") + text +
                                        ", expected 2 as on the first row\r\n");
  }
}

}  // namespace
}  // namespace tavrix
