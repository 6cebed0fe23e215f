// The scanner for each cell type and for empty fields, one input per row; failures are rows
// too. Every row is scanned whole and in small pieces, and by the reference scanner, which
// must agree.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "core/float_text.h"
#include "tests/testing/every_kernel_scan.h"
#include "tests/testing/reference_scanner.h"

namespace tavrix {
namespace {

using ScanResult = reference::ScanResult;

// The no-data value given to cell_format_for by every grid and fault here. An empty field in a
// grid with empty_as_nodata set must come out as this value, so "1,,2" yields 1, -9999, 2.
constexpr double nodata = -9999;
// The least positive float, about 1.401e-45. In float_tiny_values, 1.4e-45 rounds to it. So does
// 7.1e-46, which lies above half of it (about 7.006e-46). 7e-46 lies below that half, so it rounds
// to 0.
const float smallest_subnormal = std::nextafter(0.0f, 1.0f);

// One input the scanner must accept. The type and empty-field flag build the CellFormat, and the
// remaining fields are what the scan must report.
struct Grid {
  const char* name;
  CellType type;
  bool empty_as_nodata;
  std::string input;
  // Compared exactly with result.values(). Float32 expectations are therefore written as float
  // literals such as 0.1f, so the double holds the float's own value and not the nearer double.
  std::vector<double> cells;
  // Lines made only of empty fields add no row. In empty_fields_only_in_a_line_with_values, four
  // text lines give 2 rows of 4 columns.
  std::int64_t columns;
  std::int64_t rows;
};

// GoogleTest prints a failing parameter through this. Printing only the name keeps output short,
// since float64_past_a_tie alone holds hundreds of digits.
void PrintTo(const Grid& row, std::ostream* out) {
  *out << row.name;
}

// Worked cases among these rows: 1.000000059604644775390625 is 1 + 2^-24, exactly halfway between
// 1 and 1 + 2^-23, so one nonzero digit after it, even 300 zeros later, must round up to
// 1.00000011920928955078125. In float_long_mantissa, 1 at the 101st decimal place times 1e101 is
// exactly 1. Sixty nines times 1e-59 is 10 - 1e-59, which rounds to 10.
const Grid grids[] = {
    {"int32_range_limits",
     CellType::int32,
     false,
     "-2147483648,2147483647,+0,-0,00000000002147483647,-32769,40000\n",
     {-2147483648.0, 2147483647, 0, 0, 2147483647, -32769, 40000},
     7,
     1},
    {"uint8_range_limits",
     CellType::uint8,
     false,
     "0,255,+0,-0,00000255,-000,7\n",
     {0, 255, 0, 0, 255, 0, 7},
     7,
     1},
    {"uint16_range_limits",
     CellType::uint16,
     false,
     "0,65535,-0,+65535,0000065535,32768,40000\n",
     {0, 65535, 0, 65535, 65535, 32768, 40000},
     7,
     1},
    {"uint32_range_limits",
     CellType::uint32,
     false,
     "0,4294967295,-0,+4294967295,00004294967295,2147483648,65536\n",
     {0, 4294967295.0, 0, 4294967295.0, 4294967295.0, 2147483648.0, 65536},
     7,
     1},
    {"float_forms",
     CellType::float32,
     false,
     "12,12.5,.5,5.,-0.25,+3,-.75,0000012.5000\n",
     {12, 12.5, 0.5, 5, -0.25, 3, -0.75, 12.5},
     8,
     1},
    {"float_exponents",
     CellType::float32,
     false,
     "1e3,1E3,1e+3,1e-3,2.5e-1,.5e1,5.e0,-1E-0\n",
     {1000, 1000, 1000, 1e-3f, 0.25, 5, 5, -1},
     8,
     1},
    {"float_nearest",
     CellType::float32,
     false,
     "0.1,1234.56,-2.2,0.3e-7\n",
     {0.1f, 1234.56f, -2.2f, 0.3e-7f},
     4,
     1},
    // 2^24 + 1 and 2^24 + 3 lie halfway between two floats: ties go to the even one.
    {"float_ties_to_even",
     CellType::float32,
     false,
     "16777217,16777219,1.000000059604644775390625\n",
     {16777216, 16777220, 1},
     3,
     1},
    // Just past the tie, however far the deciding digit stands.
    {"float_past_a_tie",
     CellType::float32,
     false,
     "1.00000005960464477539062500000001,1.000000059604644775390625" + std::string(300, '0') +
         "1\n",
     {1.00000011920928955078125, 1.00000011920928955078125},
     2,
     1},
    {"float_largest",
     CellType::float32,
     false,
     "3.4028235e38,-3.4028235e38,340282356779733661637539395458142568447\n",
     {FLT_MAX, -FLT_MAX, FLT_MAX},
     3,
     1},
    {"float_tiny_values",
     CellType::float32,
     false,
     "1e-50,1.4e-45,7.1e-46,7e-46,1e-99999999999\n",
     {0, smallest_subnormal, smallest_subnormal, 0, 0},
     5,
     1},
    {"float_long_mantissa",
     CellType::float32,
     false,
     "0." + std::string(100, '0') + "1e101," + std::string(60, '9') + "e-59\n",
     {1, 10},
     2,
     1},
    // float64: the nearest double, ties to even (2^53 + 1 and 2^53 + 3 lie halfway), both ends
    // of the range, and a value whose rounding only its last significant digit decides (half the
    // smallest subnormal, its 751 digits, then a last 1: just past the tie).
    {"float64_forms",
     CellType::float64,
     false,
     "12,12.5,.5,5.,-0.25,+3,-.75e1,0000012.5000\n",
     {12, 12.5, 0.5, 5, -0.25, 3, -7.5, 12.5},
     8,
     1},
    {"float64_nearest",
     CellType::float64,
     false,
     "0.1,1234.56,-2.2,0.3e-7,9007199254740993,9007199254740995,3.0000000000000001\n",
     {0.1, 1234.56, -2.2, 0.3e-7, 9007199254740992.0, 9007199254740996.0, 3},
     7,
     1},
    {"float64_range_ends",
     CellType::float64,
     false,
     "1.7976931348623157e308,-1.7976931348623157e308,4.9406564584124654e-324,2.4e-324,1e-400\n",
     {DBL_MAX, -DBL_MAX, std::nextafter(0.0, 1.0), 0, 0},
     5,
     1},
    {"float64_past_a_tie",
     CellType::float64,
     false,
     "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649"
     "9181808179961898982823477228588654633283551779698981993873980053909390631503565951557022"
     "6392290858392449105184435931802849936536152500319370457678249219365623669863658480757001"
     "5857692699037063119282795585513329278343384093519780155312465972635795746227664652728272"
     "2005637400648549997709659947045402082816622623785739345073633900796776193057750674017632"
     "4673600968951340535537458516661134223766678604162159680461914467291840300530057530849048"
     "7653917113865916462395249126236538818796362393732804238910186723484976682350898633885879"
     "2562830275599565752445550725518931369083625477918694866799496832404970582102851318545139"
     "6213837722826145437693412532098591327667236328125000001e-324\n",
     {std::nextafter(0.0, 1.0)},
     1,
     1},
    // A decimal comma cannot be told from a separator: these are two values.
    {"decimal_comma_is_two_values", CellType::float32, false, "1,5\n", {1, 5}, 2, 1},
    {"empty_fields_as_nodata",
     CellType::int16,
     true,
     "1,,2\n,4,5\n6,7,\n",
     {1, nodata, 2, nodata, 4, 5, 6, 7, nodata},
     3,
     3},
    {"empty_fields_of_blanks", CellType::int16, true, "1, \t,2 , 3\n", {1, nodata, 2, 3}, 4, 1},
    {"empty_fields_only_in_a_line_with_values",
     CellType::int16,
     true,
     ",,,\n1,2,3,4\n , \n,,,5",
     {1, 2, 3, 4, nodata, nodata, nodata, 5},
     4,
     2},
    {"empty_fields_float",
     CellType::float32,
     true,
     "1.5,,\n,,2.5",
     {1.5, nodata, nodata, nodata, nodata, 2.5},
     3,
     2},
    {"empty_fields_int32",
     CellType::int32,
     true,
     ",-2147483648\r\n7,\r\n",
     {nodata, -2147483648.0, 7, nodata},
     2,
     2},
};

// Runs one test instance per row of grids.
class CellTypeGrid : public testing::TestWithParam<Grid> {};

// Both the piecewise scanner and the reference scanner must succeed with exactly the listed cells.
TEST_P(CellTypeGrid, ConvertsInAnyPieces) {
  const Grid& grid = GetParam();
  const CellFormat format = cell_format_for(grid.type, nodata, grid.empty_as_nodata);
  // Each size cuts the input at different places, so values and line ends fall across piece
  // boundaries and must still read as whole.
  for (std::size_t piece_size : piece_sizes_for(grid.input)) {
    SCOPED_TRACE("piece size " + std::to_string(piece_size));
    const ScanResult result = scan_in_pieces(grid.input, piece_size, std::string::npos, format);
    EXPECT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
    EXPECT_EQ(result.values(), grid.cells);
    EXPECT_EQ(result.columns, grid.columns);
    // Columns and rows are checked only for the piecewise scan. For the reference, below, only the
    // error code and values are checked.
    EXPECT_EQ(result.rows, grid.rows);
  }
  const ScanResult reference = reference::scan(grid.input, format);
  EXPECT_EQ(reference.error.code, ErrorCode::success) << error_message(reference.error);
  EXPECT_EQ(reference.values(), grid.cells);
}

// Test names come from Grid::name. GoogleTest requires them unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Grids, CellTypeGrid, testing::ValuesIn(grids),
                         [](const auto& info) { return std::string(info.param.name); });

// One input the scanner must refuse, with where and how it stops. Line and column are counted from
// 1. Column is 0 when the fault concerns a whole row, as with row_length_mismatch.
struct Fault {
  const char* name;
  CellType type;
  bool empty_as_nodata;
  std::string input;
  ErrorCode code;
  std::int64_t line;
  std::int64_t column;
  // Holds only the middle of the message. The test adds the "ERROR - " prefix and the "\r\n" end
  // before comparing.
  std::string message;  // the line as printed, for an input named "in.csv"
};

// Prints only the row's name, as for Grid.
void PrintTo(const Fault& row, std::ostream* out) {
  *out << row.name;
}

// The shared tail of every not_an_integer message. It follows the quoted offending byte.
const std::string not_an_integer =
    ": the value is not an integer (--type float32 reads decimal values)";

// The column marks the offending byte: in "1,-22.5" the '.' is the sixth character, so column 6.
// For "2.5e" and "2E-" it is the exponent letter, 4 and 2. For out-of-range values it is where the
// value starts, so "1,2147483648" gives column 3. int32_huge keeps 18 digits, adds "...", and
// names no type to use.
const Fault faults[] = {
    {"int32_above_range", CellType::int32, false, "1,2147483648", ErrorCode::value_out_of_range, 1,
     3,
     "in.csv: line 1, column 3: value 2147483648 is outside -2147483648..2147483647 (use --type "
     "float32 or --type auto)"},
    {"int32_below_range", CellType::int32, false, "-2147483649\n", ErrorCode::value_out_of_range, 1,
     1,
     "in.csv: line 1, column 1: value -2147483649 is outside -2147483648..2147483647 (use --type "
     "float32 or --type auto)"},
    {"int32_huge", CellType::int32, false, "12345678901234567890123", ErrorCode::value_out_of_range,
     1, 1,
     "in.csv: line 1, column 1: value 123456789012345678... is outside -2147483648..2147483647"},
    {"uint8_above_range", CellType::uint8, false, "1,256", ErrorCode::value_out_of_range, 1, 3,
     "in.csv: line 1, column 3: value 256 is outside 0..255 (use --type uint16 or --type auto)"},
    {"uint8_below_range", CellType::uint8, false, "-1", ErrorCode::value_out_of_range, 1, 1,
     "in.csv: line 1, column 1: value -1 is outside 0..255 (use --type int16 or --type auto)"},
    {"uint16_above_range", CellType::uint16, false, "65536", ErrorCode::value_out_of_range, 1, 1,
     "in.csv: line 1, column 1: value 65536 is outside 0..65535 (use --type uint32 or --type "
     "auto)"},
    {"uint16_below_range", CellType::uint16, false, "0 -00001", ErrorCode::value_out_of_range, 1, 3,
     "in.csv: line 1, column 3: value -1 is outside 0..65535 (use --type int16 or --type auto)"},
    {"uint32_above_range", CellType::uint32, false, "4294967296", ErrorCode::value_out_of_range, 1,
     1,
     "in.csv: line 1, column 1: value 4294967296 is outside 0..4294967295 (use --type float32 or "
     "--type auto)"},
    {"uint32_below_range", CellType::uint32, false, "-2147483648", ErrorCode::value_out_of_range, 1,
     1,
     "in.csv: line 1, column 1: value -2147483648 is outside 0..4294967295 (use --type int32 or "
     "--type auto)"},
    {"uint16_decimal_point", CellType::uint16, false, "1.5", ErrorCode::not_an_integer, 1, 2,
     "in.csv: line 1, column 2: '.'" + not_an_integer},
    {"int32_decimal_point", CellType::int32, false, "1,-22.5", ErrorCode::not_an_integer, 1, 6,
     "in.csv: line 1, column 6: '.'" + not_an_integer},
    {"int16_exponent", CellType::int16, false, "7E2", ErrorCode::not_an_integer, 1, 2,
     "in.csv: line 1, column 2: 'E'" + not_an_integer},
    {"int_point_first", CellType::int16, false, "1 .5", ErrorCode::not_an_integer, 1, 3,
     "in.csv: line 1, column 3: '.'" + not_an_integer},
    {"int_point_after_sign", CellType::int32, false, "-.5", ErrorCode::not_an_integer, 1, 2,
     "in.csv: line 1, column 2: '.'" + not_an_integer},
    {"int_exponent_first", CellType::int16, false, "e5", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected character 'e'"},
    {"float_nan_run_on", CellType::float32, false, "1,nanx", ErrorCode::unexpected_byte, 1, 6,
     "in.csv: line 1, column 6: unexpected character 'x'"},
    {"float_infinity", CellType::float32, false, "-inf", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character 'i'"},
    {"float_hexadecimal", CellType::float32, false, "0x1p3", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character 'x'"},
    {"float_two_points", CellType::float32, false, "1.2.3", ErrorCode::unexpected_byte, 1, 4,
     "in.csv: line 1, column 4: unexpected character '.'"},
    {"float_point_in_exponent", CellType::float32, false, "1e5.5", ErrorCode::unexpected_byte, 1, 4,
     "in.csv: line 1, column 4: unexpected character '.'"},
    {"float_sign_after_digits", CellType::float32, false, "1-2", ErrorCode::unexpected_byte, 1, 2,
     "in.csv: line 1, column 2: unexpected character '-'"},
    {"float_exponent_first", CellType::float32, false, "e5", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected character 'e'"},
    {"float_point_alone", CellType::float32, false, "1, .\n", ErrorCode::point_without_digits, 1, 4,
     "in.csv: line 1, column 4: decimal point without digits"},
    {"float_sign_and_point", CellType::float32, false, "-.e5", ErrorCode::point_without_digits, 1,
     2, "in.csv: line 1, column 2: decimal point without digits"},
    {"float_sign_alone", CellType::float32, false, "+,1", ErrorCode::sign_without_digits, 1, 1,
     "in.csv: line 1, column 1: sign without digits"},
    {"float_exponent_without_digits", CellType::float32, false, "2.5e",
     ErrorCode::exponent_without_digits, 1, 4, "in.csv: line 1, column 4: exponent without digits"},
    {"float_exponent_sign_without_digits", CellType::float32, false, "2E-\n",
     ErrorCode::exponent_without_digits, 1, 2, "in.csv: line 1, column 2: exponent without digits"},
    {"float_above_range", CellType::float32, false, "3.5e38", ErrorCode::value_out_of_range, 1, 1,
     "in.csv: line 1, column 1: value is above the largest float32, 3.40282347e+38"},
    // Halfway between the largest float32 and 2^128 rounds to even: up, past the largest.
    {"float_tie_past_largest", CellType::float32, false,
     "1,-340282356779733661637539395458142568448", ErrorCode::value_out_of_range, 1, 3,
     "in.csv: line 1, column 3: value is below the smallest float32, -3.40282347e+38"},
    {"float_huge_exponent", CellType::float32, false, "1e99999999999999999999",
     ErrorCode::value_out_of_range, 1, 1,
     "in.csv: line 1, column 1: value is above the largest float32, 3.40282347e+38"},
    {"float64_above_range", CellType::float64, false, "1,1.8e308", ErrorCode::value_out_of_range, 1,
     3, "in.csv: line 1, column 3: value is above the largest float64, 1.7976931348623157e+308"},
    {"float64_below_range", CellType::float64, false, "-1e309", ErrorCode::value_out_of_range, 1, 1,
     "in.csv: line 1, column 1: value is below the smallest float64, -1.7976931348623157e+308"},
    {"float64_infinity", CellType::float64, false, "inf", ErrorCode::unexpected_byte, 1, 1,
     "in.csv: line 1, column 1: unexpected character 'i'"},
    {"empty_field_refused_in_floats", CellType::float32, false, "1.5,,2", ErrorCode::empty_value, 1,
     5, "in.csv: line 1, column 5: empty value (--empty-as-nodata reads it as no-data)"},
    {"empty_fields_count_in_a_row", CellType::int16, true, "1,2\n,3,\n",
     ErrorCode::row_length_mismatch, 2, 0,
     "in.csv: line 2: 3 values, expected 2 as on the first row"},
};

// Runs one test instance per row of faults.
class CellTypeFault : public testing::TestWithParam<Fault> {};

// Every piece size must stop with the same code, line, column and message. The reference scan is
// held only to the code and column.
TEST_P(CellTypeFault, StopsAtTheOffendingByte) {
  const Fault& fault = GetParam();
  const CellFormat format = cell_format_for(fault.type, nodata, fault.empty_as_nodata);
  for (std::size_t piece_size : piece_sizes_for(fault.input)) {
    SCOPED_TRACE("piece size " + std::to_string(piece_size));
    ScanResult result = scan_in_pieces(fault.input, piece_size, std::string::npos, format);
    EXPECT_EQ(result.error.code, fault.code);
    EXPECT_EQ(result.error.line, fault.line);
    EXPECT_EQ(result.error.column, fault.column);
    // Set before formatting so the message carries the same "in.csv" as every expected text.
    result.error.path = "in.csv";
    // error_message frames the line as "ERROR - ", the message, then "\r\n". Fault::message omits
    // both ends.
    EXPECT_EQ(error_message(result.error), "ERROR - " + fault.message + "\r\n");
  }
  const ScanResult reference = reference::scan(fault.input, format);
  EXPECT_EQ(reference.error.code, fault.code);
  EXPECT_EQ(reference.error.column, fault.column);
}

// Names come from Fault::name, under the same GoogleTest naming rules as the grids.
INSTANTIATE_TEST_SUITE_P(Faults, CellTypeFault, testing::ValuesIn(faults),
                         [](const auto& info) { return std::string(info.param.name); });

// cell_format_for is given no byte order here, and every row expects the most significant byte
// first. Examples: int32 65536 is 00 01 00 00, and -2 is FF FF FF FE. Float32 "-0" and "-0.0e5"
// keep the sign bit as 80 00 00 00. 1e-60 underflows to +0. Float64 "nan" is written as 7F F8
// followed by six zero bytes.
TEST(CellTypes, WritesBigEndianCells) {
  const struct {
    CellType type;
    std::string input;
    // The expected output bytes, in the order written, all cells of the row back to back.
    std::vector<unsigned char> cells;
  } rows[] = {
      {CellType::int32,
       "-2147483648,-2,65536\n",
       {0x80, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 1, 0, 0}},
      {CellType::uint8, "255,-0,128\n", {0xFF, 0, 0x80}},
      {CellType::uint16, "65535,258,32768\n", {0xFF, 0xFF, 1, 2, 0x80, 0}},
      {CellType::uint32, "4294967295,16909060\n", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
      {CellType::float32,
       "1.5,-0,-0.0e5,1e-60\n",
       {0x3F, 0xC0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {CellType::float64, "1.5,-0,1e-330,nan\n", {0x3F, 0xF8, 0,    0,    0, 0, 0, 0, 0x80, 0, 0,
                                                  0,    0,    0,    0,    0, 0, 0, 0, 0,    0, 0,
                                                  0,    0,    0x7F, 0xF8, 0, 0, 0, 0, 0,    0}},
  };
  // Each input is scanned as one piece, since the piece size equals its length. Only the bytes are
  // compared, not the error.
  for (const auto& row : rows) {
    const ScanResult result = scan_in_pieces(row.input, row.input.size(), std::string::npos,
                                             cell_format_for(row.type, nodata, false));
    EXPECT_EQ(result.cells, row.cells) << row.input;
  }
}

// An integer out of range: the message gives the type's range and the type to use instead,
// the narrowest of the same signedness that holds the value, else a signed one, else float32.
TEST(CellTypes, OutOfRangeNamesTheTypeThatHoldsIt) {
  // Builds a ConversionError by hand instead of scanning, so only the message's choice of
  // suggested type is tested. negative and magnitude together form the printed value. more_digits
  // marks digits past those kept and prints "...".
  const struct {
    CellType type;
    bool negative;
    std::uint64_t magnitude;
    bool more_digits;
    const char* reason;
  } rows[] = {
      {CellType::int16, false, 32768, false,
       "value 32768 is outside -32768..32767 (use --type int32 or --type auto)"},
      {CellType::int16, true, 2147483648, false,
       "value -2147483648 is outside -32768..32767 (use --type int32 or --type auto)"},
      {CellType::int16, false, 2147483648, false,
       "value 2147483648 is outside -32768..32767 (use --type float32 or --type auto)"},
      {CellType::int32, true, 99999999999, false,
       "value -99999999999 is outside -2147483648..2147483647 (use --type float32 or --type auto)"},
      {CellType::uint8, false, 256, false,
       "value 256 is outside 0..255 (use --type uint16 or --type auto)"},
      {CellType::uint8, false, 70000, false,
       "value 70000 is outside 0..255 (use --type uint32 or --type auto)"},
      {CellType::uint8, true, 5, false,
       "value -5 is outside 0..255 (use --type int16 or --type auto)"},
      {CellType::uint16, true, 40000, false,
       "value -40000 is outside 0..65535 (use --type int32 or --type auto)"},
      {CellType::uint32, false, 4294967296, false,
       "value 4294967296 is outside 0..4294967295 (use --type float32 or --type auto)"},
      {CellType::uint32, true, 2147483649, false,
       "value -2147483649 is outside 0..4294967295 (use --type float32 or --type auto)"},
      // Past the digits kept, the value may lie past float32 as well: no type is named.
      {CellType::uint16, false, 123456789012345678, true,
       "value 123456789012345678... is outside 0..65535"},
  };
  // Worked choices from the rows: uint8 70000 is past uint16's 65535, so uint32 is named. Uint8 -5
  // needs a signed type, so int16. Uint32 -2147483649 is below int32's minimum, so float32.
  for (const auto& row : rows) {
    ConversionError error;
    error.code = ErrorCode::value_out_of_range;
    error.path = "in.csv";
    error.line = 1;
    // Line and column stay fixed, so the only part of each message that varies is the reason.
    error.column = 1;
    error.cell_type = row.type;
    error.negative = row.negative;
    error.magnitude = row.magnitude;
    error.more_digits = row.more_digits;
    EXPECT_EQ(error_message(error),
              std::string("ERROR - in.csv: line 1, column 1: ") + row.reason + "\r\n");
  }
}

// Least significant byte first, for every type, no-data cells of empty fields included.
TEST(CellTypes, WritesLittleEndianCells) {
  // Each row sets its own no-data value, written like any cell. Int16 -9999 is 0xD8F1, written F1
  // D8. Float32 1.5 is 0x3FC00000, written 00 00 C0 3F. Uint32 16909060 is 0x01020304, written 04
  // 03 02 01.
  const struct {
    CellType type;
    double nodata;
    std::string input;
    std::vector<unsigned char> cells;
  } rows[] = {
      {CellType::int16, -9999, "-2,258,\n", {0xFE, 0xFF, 2, 1, 0xF1, 0xD8}},
      {CellType::int32,
       -9999,
       ",-2147483648,65536\n",
       {0xF1, 0xD8, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 1, 0}},
      {CellType::float32, 1.5, "-2,,\n", {0, 0, 0, 0xC0, 0, 0, 0xC0, 0x3F, 0, 0, 0xC0, 0x3F}},
      {CellType::uint8, 7, "255,,-0\n", {0xFF, 7, 0}},
      {CellType::uint16, 65534, "258,,\n", {2, 1, 0xFE, 0xFF, 0xFE, 0xFF}},
      {CellType::uint32, 16909060, ",4294967294\n", {4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    // true turns on empty_as_nodata, so each empty field becomes a no-data cell.
    const CellFormat format = cell_format_for(row.type, row.nodata, true, ByteOrder::lsb);
    for (std::size_t piece_size : piece_sizes_for(row.input)) {
      const ScanResult result = scan_in_pieces(row.input, piece_size, std::string::npos, format);
      EXPECT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
      EXPECT_EQ(result.cells, row.cells) << "piece size " << piece_size;
    }
    // The reference scan must write the same bytes. Only its cells are compared.
    EXPECT_EQ(reference::scan(row.input, format).cells, row.cells);
  }
}

// The fixed-point fast path against fast_float for every value of up to six digits and every
// 97th of seven digits, with the point at each place: a grid long enough that the fast path
// reads it.
TEST(CellTypes, FixedPointValuesRoundAsTheTextDoes) {
  // Float32 with the shared no-data value. Empty fields are refused, and none are generated.
  const CellFormat format = cell_format_for(CellType::float32, nodata, false);
  // Zero fraction digits means the text has no decimal point at all.
  for (int fraction_digits = 0; fraction_digits <= 7; ++fraction_digits) {
    std::string grid;
    std::vector<std::uint32_t> expected;
    // The step is 1 up to 999999, then 97 from 1000000. That gives 1,000,000 + 92,784 = 1,092,784
    // values per pass before padding.
    for (int magnitude = 0; magnitude < 10000000; magnitude += magnitude < 1000000 ? 1 : 97) {
      std::string digits = std::to_string(magnitude);
      if (fraction_digits > 0) {
        // Pads with zeros so at least one digit precedes the point. Magnitude 5 with 3 fraction
        // digits becomes "0005", then "0.005". 12345 with 2 becomes "123.45".
        if (digits.size() <= static_cast<std::size_t>(fraction_digits)) {
          digits.insert(0, static_cast<std::size_t>(fraction_digits) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(fraction_digits), ".");
      }
      float value = 0;
      // The expected float comes from decimal_to_float on the unsigned text. A text it refuses
      // would stop the test.
      ASSERT_TRUE(decimal_to_float(digits, value));
      // Every third magnitude is negated, 0 included. "-0" and "-0.000" therefore appear, and
      // their expected bits carry the sign.
      const bool negative = magnitude % 3 == 0;
      // Stored as bits so a -0 read as +0, or a one-unit rounding difference, fails the
      // comparison.
      expected.push_back(std::bit_cast<std::uint32_t>(negative ? -value : value));
      // size() already counts this value, so a newline ends every 100th value: rows of 100
      // columns.
      grid += (negative ? "-" : "") + digits + (expected.size() % 100 == 0 ? "\n" : ",");
    }
    while (expected.size() % 100 != 0) {  // the last row as long as the others
      // Zero cells pad the last row to 100. 1,092,784 values take 16 zeros, reaching 1,092,800.
      grid += expected.size() % 100 == 99 ? "0\n" : "0,";
      expected.push_back(0);
    }
    // A piece size of 1 MiB (1 << 20).
    const ScanResult result = scan_in_pieces(grid, 1 << 20, std::string::npos, format);
    ASSERT_EQ(result.error.code, ErrorCode::success) << error_message(result.error);
    const std::vector<double> values = result.values();
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Casting back to float is exact because each double holds a float value. ASSERT stops at
      // the first mismatch instead of reporting a million.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(values[i])), expected[i])
          << "value " << i << " with " << fraction_digits << " fraction digits";
    }
  }
}

}  // namespace
}  // namespace tavrix
