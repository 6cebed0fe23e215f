/*
 * Checks a word meant for missing cells against its length, its bytes and how it begins. It
 * returns the first rule broken, as a phrase that follows the word, or an empty string when the
 * word will do.
 */
#include "cli/nodata_word.h"

#include "scan/cell_format.h"

namespace tavrix::cli {

std::string nodata_word_problem(std::string_view word) {
  if (word.empty() || word.size() > max_nodata_word_length) {
    return "is not 1 to " + std::to_string(max_nodata_word_length) + " bytes";
  }
  for (const char c : word) {
    // Whether char is signed or not, a byte of 0x80 or more fails one of these two tests.
    if (c <= ' ' || c > '~') return "holds a blank or a byte other than printable ASCII";
    if (c == '"' || c == ',' || c == ';') return "holds a double quote, a comma or a semicolon";
  }
  const bool signed_word = word[0] == '-' || word[0] == '+';
  // A lone sign has no second byte and is judged by itself, so "-" passes while "-5" and "+.5"
  // fail.
  const char first = signed_word && word.size() > 1 ? word[1] : word[0];
  if ((first >= '0' && first <= '9') || first == '.') {
    return "begins as a number does; a value equal to --nodata is a no-data cell already";
  }
  return {};
}

}  // namespace tavrix::cli
