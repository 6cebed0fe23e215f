// What a plain grid's first value line says of its separators: `;` asks for decimal commas, and
// tab-separated fields of `digits,digits` may be decimal commas. The lines that must not trip
// the second are as many as those that must.
#include "input/separator_guess.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrix {
namespace {

TEST(SeparatorGuess, CommasThatMayBeDecimalMarks) {
  const std::string trips[] = {
      "12,5\t13,2\t14,0\n", "-12,5\t+13,25\n", " 1,0 \t 2,0 \r\n",
      "12,5\t\t14,0\t\n",  // blank cells say nothing either way
      "\n\n12,5\t13,2\n",  // the first line that holds a value
      "1,2\t3\n",          // a whole number beside it, which spreadsheets write without a comma
  };
  for (const std::string& text : trips) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(guess_separators(text).commas_may_be_decimal_marks);
  }
  const std::string passes[] = {
      "12,5 13,2\n",         // no tab
      "12\t13\n",            // no comma
      "1,\t2\n",             // a comma and a tab as one boundary
      "1\t,2\n",             // the same, the other way round
      "1,2,3\t4,5,6\n",      // commas that separate
      "1, 2\t3, 4\n",        // a space after the comma
      "1.5,2\t3,4\n",        // a point
      ",5\t,6\n",            // no digits before the comma
      "5,\t6,\n",            // none after it
      "x,1\t2,3\n",          // a letter
      "1\t2\n12,5\t13,2\n",  // only the first value line counts
      "12,5;13,2\t1,5\n",    // semicolons decide first
  };
  for (const std::string& text : passes) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(guess_separators(text).commas_may_be_decimal_marks &&
                 !guess_separators(text).semicolons);
  }
}

// A start read from a longer input may end amid its first value line, and amid a value there:
// the value cut short says nothing either way, and a line end must follow for the line to be
// known whole.
TEST(SeparatorGuess, AStartThatEndsAmidItsFirstValueLine) {
  EXPECT_TRUE(guess_separators("12,5\t13,2\t14,", 0, false).commas_may_be_decimal_marks);
  EXPECT_TRUE(guess_separators("12,5\t13,2\t1", 0, false).commas_may_be_decimal_marks);
  EXPECT_FALSE(guess_separators("12,5\t13,2\t14,", 0, false).line_ended);
  EXPECT_FALSE(guess_separators("\n\n", 0, false).line_ended);
  EXPECT_TRUE(guess_separators("12,5\t13,2\r", 0, false).line_ended);
  // The input's end ends its last line, whose last value is then whole.
  EXPECT_FALSE(guess_separators("1\t1,", 0, true).commas_may_be_decimal_marks);
  EXPECT_TRUE(guess_separators("1\t1,", 0, true).line_ended);
}

TEST(SeparatorGuess, SemicolonsOnTheFirstValueLine) {
  EXPECT_TRUE(guess_separators("\xEF\xBB\xBF"
                               "1,5;2\n")
                  .semicolons);
  EXPECT_TRUE(guess_separators("\r\n\t\r\na;b\n1;2\n").semicolons);
  EXPECT_EQ(guess_separators("\r\n\t\r\na;b\n1;2\n").line, 3);
  EXPECT_FALSE(guess_separators("1,2\n3;4\n").semicolons);
  EXPECT_FALSE(guess_separators(";;\n").semicolons);  // no value line at all
  EXPECT_EQ(guess_separators(";;\n").line, 0);
}

}  // namespace
}  // namespace tavrix
