// The README's table of options and the man page's OPTIONS section name every option of the
// command line's table, and no other: the help is made from that table, the docs by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "cli/command_line.h"

namespace tavrix::cli {
namespace {

std::string read_source_file(const std::string& relative_path) {
  std::ifstream file(std::string(TAVRIX_SOURCE_DIR) + "/" + relative_path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text from the line `heading` to the next line that starts with `next_heading`.
std::string section(const std::string& text, const std::string& heading,
                    const std::string& next_heading) {
  const std::size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find("\n" + next_heading, start + heading.size() + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The options named in `text`: words of one or two dashes and a letter, then letters, digits,
// '_' and '-', each after one of `openers` (or a blank, where `openers` is empty).
std::set<std::string> options_in(const std::string& text, const std::string& openers) {
  std::set<std::string> names;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char before = at == 0 ? ' ' : text[at - 1];
    const bool opened = openers.empty() ? (before == ' ' || before == '\n')
                                        : openers.find(before) != std::string::npos;
    if (!opened || text[at] != '-') continue;
    std::size_t end = at + (text.compare(at, 2, "--") == 0 ? 2 : 1);
    if (end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end]))) continue;
    while (end < text.size() && is_name_byte(text[end])) ++end;
    names.insert(text.substr(at, end - at));
    at = end;
  }
  return names;
}

// roff writes a dash as "\-".
std::string without_roff_escapes(std::string text) {
  for (std::size_t at = 0; (at = text.find("\\-", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

std::set<std::string> table_options() {
  const std::vector<std::string> spellings = option_spellings();
  return {spellings.begin(), spellings.end()};
}

// Each row of the README's options table starts with its options in backticks.
TEST(OptionDocs, ReadmeTableNamesEveryOption) {
  const std::string options = section(read_source_file("README.md"), "## Options", "## ");
  ASSERT_FALSE(options.empty());
  std::string first_cells;
  std::istringstream lines(options);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("| `", 0) == 0) first_cells += line.substr(0, line.find(" | ")) + "\n";
  }
  EXPECT_EQ(options_in(first_cells, "`"), table_options());
}

// Each option of the man page is a tagged paragraph (.TP) whose tag names it.
TEST(OptionDocs, ManPageNamesEveryOption) {
  const std::string options = section(read_source_file("cli/tavrix.1"), ".SH OPTIONS", ".SH ");
  ASSERT_FALSE(options.empty());
  std::string tags;
  std::istringstream lines(options);
  for (std::string line; std::getline(lines, line);) {
    if (line == ".TP" && std::getline(lines, line)) tags += line + "\n";
  }
  EXPECT_EQ(options_in(without_roff_escapes(tags), ""), table_options());
}

}  // namespace
}  // namespace tavrix::cli
