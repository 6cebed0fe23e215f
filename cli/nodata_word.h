// --na TOKEN: which fields a grid's writer puts where a cell is missing.
#pragma once

#include <string>
#include <string_view>

namespace tavrix::cli {

// Why `word` cannot name missing cells, or empty when it can: it must be 1 to 16 printable
// ASCII bytes without a double quote, a comma or a semicolon (which separate fields or mark
// decimals in some grid), and must not begin as a number does (a digit or a point, after a
// sign or not), so that no value is ever taken for it.
std::string nodata_word_problem(std::string_view word);

}  // namespace tavrix::cli
