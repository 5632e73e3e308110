// SPDX-License-Identifier: GPL-3.0-or-later
// The table file's format: one named case per rule, the rows read or the error told.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BatchProgram.h"
#include "TableFile.h"

namespace mutatesto::batch::test {
namespace {

using namespace std::string_literals;

// Feeds each text in kCases to ParseTable under the source name "rows" and compares the outcome
// with the rows or the message the case expects. The single test body checks both sides every
// time, so a case that expects an error also fails if rows were returned, and one that expects
// rows fails if a TableError was thrown. Rows are compared as text built by Describe, which keeps
// a mismatch readable.
struct Case {
  const char* name;
  std::string content;
  SubstitutionTable rows;  // when the content is a table
  std::string error;       // otherwise, the message
};

// A doubled backslash here is one backslash in the table file, so \\t is a two-byte escape and \t
// a real tab. Content with a zero byte needs the s suffix, because a plain literal would end at
// the zero.
const Case kCases[] = {
    {"OneRowALine", "a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}, ""},
    {"LastLineNeedsNoLineEnd", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}, ""},
    {"CrBeforeLfBelongsToTheLineEnd", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}, ""},
    {"CrAtTheEndOfTheLastLineBelongsToTheLineEnd", "a\tb\r", {{"a", "b"}}, ""},
    {"OnlyOneCrBelongsToTheLineEnd", "a\tb\r\r\n", {{"a", "b\r"}}, ""},
    {"CrInsideALineIsKept", "a\rb\tc\n", {{"a\rb", "c"}}, ""},
    {"EmptyLinesAreNoRows", "\n\r\na\tb\n\n", {{"a", "b"}}, ""},
    {"LoneTabIsARowOfTwoEmptyTexts", "\t\n", {{"", ""}}, ""},
    {"EscapesInBothTexts", "\\t\\n\t\\r\\\\\n", {{"\t\n", "\r\\"}}, ""},
    {"EscapedBackslashBeforeALetter", "\\\\t\tx\n", {{"\\t", "x"}}, ""},
    {"EscapedCrLfIsALineBreakOfTheText", "\\r\\n\t \n", {{"\r\n", " "}}, ""},
    {"ZeroAndHighBytesStandForThemselves", "\0\xE9\t\xFF\n"s, {{"\0\xE9"s, "\xFF"}}, ""},
    {"EmptyContentIsAnEmptyTable", "", {}, ""},
    {"LineWithoutTab",
     "a\tb\nab\n",
     {},
     "rows:2: no tab between the find text and the replacement"},
    {"EscapedTabIsNoSeparator",
     "a\\tb\n",
     {},
     "rows:1: no tab between the find text and the replacement"},
    {"SecondTab",
     "a\tb\tc\n",
     {},
     "rows:1: more than one tab (a tab inside a text is written \\t)"},
    {"UnknownEscape",
     "\\x\ty\n",
     {},
     "rows:1: unknown escape \\x (the escapes are \\t, \\n, \\r and \\\\)"},
    {"UnknownEscapeOfAnUnprintableByte",
     "\\\x01\ty\n",
     {},
     "rows:1: unknown escape \\0x01 (the escapes are \\t, \\n, \\r and \\\\)"},
    {"LoneBackslashEndsTheLine",
     "a\tb\\\r\n",
     {},
     "rows:1: a lone backslash ends the line (a backslash is written \\\\)"},
    {"LineNumbersCountEmptyLines",
     "\n\r\nx\n",
     {},
     "rows:3: no tab between the find text and the replacement"},
};

// GoogleTest finds this by argument-dependent lookup and then prints a case by its name, not as
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// An empty table gives an empty string, while a row of two empty texts still gives its brackets
// and bar, so the two cannot compare equal.
std::string Describe(const SubstitutionTable& table) {
  std::string text;
  for (const SubstitutionPair& row : table) {
    text += "[" + Escaped(row.FindText) + "|" + Escaped(row.ReplaceText) + "]";
  }
  return text;
}

class TableFileCase : public testing::TestWithParam<Case> {};

TEST_P(TableFileCase, ReadsTheRowsOrTellsTheLine) {
  const Case& c = GetParam();
  std::string error;
  SubstitutionTable rows;
  try {
    // When this throws, the assignment never happens and rows stays empty, which is what error
    // cases expect.
    rows = ParseTable(c.content, "rows");
  } catch (const TableError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(Describe(rows), Describe(c.rows));
}

// The case name becomes part of the test's name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Format, TableFileCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace mutatesto::batch::test
