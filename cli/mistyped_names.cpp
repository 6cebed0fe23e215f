/*
 * Helps with a command line typed not quite as meant. edit_distance counts the byte edits between
 * two words, and nearest_spelling applies it to a list of spellings to find one within a limit.
 * names_in_reverse judges two file names by their endings alone.
 */
#include "cli/mistyped_names.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "core/printable.h"

namespace tavrix::cli {

// Keeps only one row of the edit table: row[j] is the distance from a's first i bytes to b's first
// j, and diagonal holds the previous row's row[j-1]. For "cat" against "cut" the last row ends at
// 1.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::optional<std::string> nearest_spelling(std::string_view word,
                                            const std::vector<std::string>& spellings,
                                            std::size_t most_edits) {
  std::optional<std::string> nearest;
  // Starting one past the limit means only a distance of at most most_edits is taken; the strict <
  // below keeps the first of equal distances.
  std::size_t nearest_distance = most_edits + 1;
  for (const std::string& spelling : spellings) {
    // Skipped before any distance is computed, so a two-byte spelling such as "-q" is never
    // offered.
    if (spelling.size() < 3) continue;
    const std::size_t distance = edit_distance(word, spelling);
    if (distance < nearest_distance) {
      nearest = spelling;
      nearest_distance = distance;
    }
  }
  return nearest;
}

namespace {

// Whether `name` ends with one of `endings`, in any letter case.
bool ends_with_any(const std::string& name, std::initializer_list<std::string_view> endings) {
  for (const std::string_view ending : endings) {
    if (name.size() < ending.size()) continue;
    const std::string_view tail = std::string_view(name).substr(name.size() - ending.size());
    // Only the name's bytes are lowered, so every ending must be written in lower case; "A.BIL"
    // then matches ".bil".
    if (std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> names_in_reverse(const std::string& input, const std::string& output) {
  if (!ends_with_any(input, {".bil", ".hdr"}) ||
      !ends_with_any(output, {".csv", ".txt", ".tsv", ".asc", ".xyz", ".dat"})) {
    return std::nullopt;
  }
  return printable(input) + " is a raster and " + printable(output) +
         " names a text grid: the input comes first (tavrix [options] INPUT OUTPUT)";
}

}  // namespace tavrix::cli
