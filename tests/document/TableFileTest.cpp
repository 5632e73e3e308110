// SPDX-License-Identifier: GPL-3.0-or-later
// The table file's formats: one named case per rule, the rows read or the error told, the
// rows written and read back, and the table read from and saved to real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FileError.h"
#include "TableFile.h"
#include "TestFiles.h"

namespace mutatesto {
namespace {

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string content;
  SubstitutionTable rows;  // when the content is a table
  std::string error;       // otherwise, the message
};

const Case kTabCases[] = {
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
    {"ByteOrderMarkIsDropped", "\xEF\xBB\xBF\\\\\t\n", {{"\\", ""}}, ""},
    {"CommaIsText", "a,b\tc;d\n", {{"a,b", "c;d"}}, ""},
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

constexpr char kTwoFields[] = " where a row has 2 (find text and replacement)";
constexpr char kNeverClosed[] =
    "a quote opens a text that is never closed (a quote inside a quoted text is written \"\")";
constexpr char kAfterQuote[] =
    "text after the closing quote (a quote inside a quoted text is written \"\")";

const Case kCsvCases[] = {
    {"CommaSeparatesTheTexts", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, ""},
    {"SemicolonOfTheFirstLineSeparatesAndCommasAreText",
     "a;b\nc,d;e,f\n",
     {{"a", "b"}, {"c,d", "e,f"}},
     ""},
    {"FirstSeparatorOfTheFirstLineWins", "a,b;c\n", {{"a", "b;c"}}, ""},
    {"SeparatorInQuotesDoesNotChooseTheSeparator", "\"a,b\";c\n", {{"a,b", "c"}}, ""},
    {"EmptyLinesBeforeTheFirstRowDoNotChooseTheSeparator",
     "\n\r\na;b\nc,d;e\n",
     {{"a", "b"}, {"c,d", "e"}},
     ""},
    {"DoubledQuoteInQuotesIsOneQuote", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}, ""},
    {"EmptyQuotedTextIsEmpty", "\"\",x", {{"", "x"}}, ""},
    {"SeparatorsAndLineBreaksInQuotesAreText",
     "\"a;b,c\r\nd\",\"e\nf\r\"\r\n",
     {{"a;b,c\r\nd", "e\nf\r"}},
     ""},
    {"QuoteInsideAnUnquotedTextIsItself", "5\",x\"y\"\n", {{"5\"", "x\"y\""}}, ""},
    {"BackslashAndTabAreThemselves", "a\\t\t,\\\\\n", {{"a\\t\t", "\\\\"}}, ""},
    {"SpacesAroundTextsAreKept", " a , b \n", {{" a ", " b "}}, ""},
    {"CrLfLineEnds", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, ""},
    {"LastLineNeedsNoLineEnd", "a,b\nc,\"d\"", {{"a", "b"}, {"c", "d"}}, ""},
    {"CrAtTheEndOfTheLastLineBelongsToTheLineEnd", "a,\"b\"\r", {{"a", "b"}}, ""},
    {"LoneCrIsText", "a\rb,c\r\r\n", {{"a\rb", "c\r"}}, ""},
    {"ByteOrderMarkIsDropped", "\xEF\xBB\xBF\"a\";b\n", {{"a", "b"}}, ""},
    {"EmptyLinesAreNoRows", "\n\r\na,b\n\n\r\n", {{"a", "b"}}, ""},
    {"SeparatorAloneIsARowOfTwoEmptyTexts", ",\n", {{"", ""}}, ""},
    {"ZeroAndHighBytesStandForThemselves", "\0\xE9,\"\xFF\0\"\n"s, {{"\0\xE9"s, "\xFF\0"s}}, ""},
    {"EmptyContentIsAnEmptyTable", "", {}, ""},
    {"OneField", "a,b\nab\n", {}, "rows:2: 1 field"s + kTwoFields},
    {"ThreeFields", "a;b;c\n", {}, "rows:1: 3 fields"s + kTwoFields},
    {"SeparatorAtTheEndStartsAThirdField", "a,b,\r\n", {}, "rows:1: 3 fields"s + kTwoFields},
    {"OtherSeparatorThanTheFirstLinesSeparatesNothing",
     "a;b\nc,d\n",
     {},
     "rows:2: 1 field"s + kTwoFields},
    {"QuotedEmptyTextAloneIsOneField", "\"\"\n", {}, "rows:1: 1 field"s + kTwoFields},
    {"FieldCountNamesTheLineWhereTheRowStarts",
     "a,b\n\"c\nd\",e,f\n",
     {},
     "rows:2: 3 fields"s + kTwoFields},
    {"LineNumbersCountLineBreaksInQuotes",
     "\"a\r\nb\",c\nd\n",
     {},
     "rows:3: 1 field"s + kTwoFields},
    {"LineNumbersCountEmptyLines", "\n\r\nx\n", {}, "rows:3: 1 field"s + kTwoFields},
    {"QuoteNeverClosedNamesTheLineWhereItsTextStarts",
     "a,b\nc,\"d\ne,f\ng,h\n",
     {},
     "rows:2: "s + kNeverClosed},
    {"QuoteClosedByTheLastByteOfAnEscapedQuoteIsNeverClosed",
     "a,\"b\"\"",
     {},
     "rows:1: "s + kNeverClosed},
    {"TextAfterAClosingQuote", "\"a\"b,c\n", {}, "rows:1: "s + kAfterQuote},
    {"SpaceAfterAClosingQuote", "a,\"b\" \n", {}, "rows:1: "s + kAfterQuote},
    {"TextAfterAClosingQuoteNamesItsOwnLine", "a,\"b\nc\"d\n", {}, "rows:2: "s + kAfterQuote},
};

// Bytes with the unprintable ones spelled out, for readable failures.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F && byte != '\\') {
      text += byte;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", value);
      text += hex;
    }
  }
  return text;
}

std::string Describe(const SubstitutionTable& table) {
  std::string text;
  for (const SubstitutionPair& row : table) {
    text += "[" + Escaped(row.FindText) + "|" + Escaped(row.ReplaceText) + "]";
  }
  return text;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

void ExpectReads(const Case& c, TableSyntax syntax) {
  std::string error;
  SubstitutionTable rows;
  try {
    rows = ParseTable(c.content, syntax, "rows");
  } catch (const TableError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(Describe(rows), Describe(c.rows));
}

class TabTableCase : public testing::TestWithParam<Case> {};
class CsvTableCase : public testing::TestWithParam<Case> {};

TEST_P(TabTableCase, ReadsTheRowsOrTellsTheLine) { ExpectReads(GetParam(), TableSyntax::Tabs); }
TEST_P(CsvTableCase, ReadsTheRowsOrTellsTheLine) { ExpectReads(GetParam(), TableSyntax::Csv); }

const auto kCaseName = [](const testing::TestParamInfo<Case>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Format, TabTableCase, testing::ValuesIn(kTabCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(Format, CsvTableCase, testing::ValuesIn(kCsvCases), kCaseName);

struct WriteCase {
  const char* name;
  SubstitutionTable rows;
  std::string text;  // what FormatTable writes
};

const WriteCase kWriteCases[] = {
    {"EachRowALineEndingInLf", {{"a", "b"}, {"c", "d"}}, "a\tb\nc\td\n"},
    {"TabsAndLineBreaksAreEscaped", {{"a\tb", "c\r\nd\n"}}, "a\\tb\tc\\r\\nd\\n\n"},
    {"BackslashesAreDoubled", {{"\\t", "\\"}}, "\\\\t\t\\\\\n"},
    {"AccentsZeroAndHighBytesAreWrittenAsTheyAre",
     {{"perché\0"s, "\0\xFF"s}},
     "perché\0\t\0\xFF\n"s},
    {"RowWithOneEmptyTextIsWritten", {{"", "x"}, {"y", ""}}, "\tx\ny\t\n"},
    {"RowOfTwoEmptyTextsIsNotWritten", {{"", ""}, {"a", "b"}, {"", ""}}, "a\tb\n"},
    {"EmptyTableIsEmptyText", {}, ""},
    {"OnlyEmptyRowsAreEmptyText", {{"", ""}}, ""},
    {"ByteOrderMarkOpeningTheFirstTextGetsAnotherThatReadingDrops",
     {{"\xEF\xBB\xBFx", "y"}},
     "\xEF\xBB\xBF\xEF\xBB\xBFx\ty\n"},
    {"ByteOrderMarkOpeningALaterTextIsWrittenAsItIs",
     {{"", ""}, {"x", "y"}, {"\xEF\xBB\xBF", "z"}},
     "x\ty\n\xEF\xBB\xBF\tz\n"},
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

SubstitutionTable WithoutEmptyRows(SubstitutionTable table) {
  std::erase_if(table, [](const SubstitutionPair& row) {
    return row.FindText.empty() && row.ReplaceText.empty();
  });
  return table;
}

class TableWriteCase : public testing::TestWithParam<WriteCase> {};

TEST_P(TableWriteCase, WritesTheTabSyntaxThatReadsBackTheSameRows) {
  const WriteCase& c = GetParam();
  const std::string text = FormatTable(c.rows);
  EXPECT_EQ(Escaped(text), Escaped(c.text));
  EXPECT_EQ(Describe(ParseTable(text, TableSyntax::Tabs, "rows")),
            Describe(WithoutEmptyRows(c.rows)));
}

// A table saved under a .csv name is CSV, and reads back the same rows.
TEST_P(TableWriteCase, WritesCsvThatReadsBackTheSameRows) {
  const WriteCase& c = GetParam();
  const std::string text = FormatTable(c.rows, TableSyntax::Csv);
  EXPECT_EQ(Describe(ParseTable(text, TableSyntax::Csv, "rows.csv")),
            Describe(WithoutEmptyRows(c.rows)));
}

TEST(TableFileTest, CsvQuotesEveryFieldAndDoublesItsQuotes) {
  EXPECT_EQ(FormatTable({{"a,\"b\"", "c;\r\nd"}, {"", ""}, {"", "e"}}, TableSyntax::Csv),
            "\"a,\"\"b\"\"\",\"c;\r\nd\"\r\n\"\",\"e\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Format, TableWriteCase, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return info.param.name;
                         });

TEST(TableSyntaxTest, CsvOnlyForANameEndingInDotCsvInAnyCase) {
  const struct {
    const char* name;
    TableSyntax syntax;
  } kNames[] = {
      {"rows.csv", TableSyntax::Csv},       {"ROWS.CSV", TableSyntax::Csv},
      {"dir/rows.Csv", TableSyntax::Csv},   {".csv", TableSyntax::Csv},
      {"rows.tsv", TableSyntax::Tabs},      {"rows.csv.txt", TableSyntax::Tabs},
      {"rowscsv", TableSyntax::Tabs},       {"csv", TableSyntax::Tabs},
      {"rows.csv/rows", TableSyntax::Tabs}, {"", TableSyntax::Tabs},
  };
  for (const auto& [name, syntax] : kNames) {
    EXPECT_EQ(SyntaxOfName(name), syntax) << name;
  }
}

TEST(TableFileTest, FileIsReadInTheSyntaxOfItsName) {
  const ScratchFolder folder;
  const std::string content = "a;\"b\tc\"\n";
  EXPECT_EQ(Describe(ReadTableFile(folder.WriteFile("rows.CSV", content))), "[a|b\\x09c]");
  EXPECT_EQ(Describe(ReadTableFile(folder.WriteFile("rows.tsv", content))), "[a;\"b|c\"]");
}

TEST(TableFileTest, ErrorTellsLineAndReasonApart) {
  const ScratchFolder folder;
  const std::string missing = folder.Path("missing.tsv");
  const std::string bad_csv = folder.WriteFile("bad.csv", "a,b\n\n\"c,d\n");
  const struct {
    const char* name;
    std::function<void()> read;
    std::string what;
    std::size_t line;
    std::string reason;
  } kFaults[] = {
      {"MalformedRow", [] { (void)ParseTable("a\tb\nab", TableSyntax::Tabs, "rows"); },
       "rows:2: no tab between the find text and the replacement", 2,
       "no tab between the find text and the replacement"},
      {"QuoteNeverClosedInAFile", [&] { (void)ReadTableFile(bad_csv); },
       bad_csv + ":3: " + kNeverClosed, 3, kNeverClosed},
      {"MissingFile", [&] { (void)ReadTableFile(missing); },
       missing + ": No such file or directory", 0, "No such file or directory"},
      {"Folder", [&] { (void)ReadTableFile(folder.path()); }, folder.path() + ": Is a directory", 0,
       "Is a directory"},
  };
  for (const auto& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    try {
      fault.read();
      ADD_FAILURE() << "nothing thrown";
    } catch (const TableError& e) {
      EXPECT_EQ(std::string(e.what()), fault.what);
      EXPECT_EQ(e.line(), fault.line);
      EXPECT_EQ(e.reason(), fault.reason);
    }
  }
}

TEST(TableFileTest, SavedTableIsFormatTableInTheSyntaxOfItsNameAndReadsBack) {
  const ScratchFolder folder;
  const SubstitutionTable rows = {{"perché\r\n", "\t\\"}, {"", ""}, {"\0"s, "x,\"y\""}};
  for (const char* name : {"rows.tsv", "rows.csv"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.WriteFile(name, "old\ttable\nlonger than the new one\t\n");

    SaveTableFile(rows, path);

    EXPECT_EQ(Escaped(ReadFileBytes(path)), Escaped(FormatTable(rows, SyntaxOfName(path))));
    EXPECT_EQ(Describe(ReadTableFile(path)), Describe(WithoutEmptyRows(rows)));
  }
}

TEST(TableFileTest, SaveWhereNoFileCanBeMadeThrowsTheFileErrorAndMakesNothing) {
  const ScratchFolder folder;
  const std::string path = folder.Path("missing/rows.tsv");
  try {
    SaveTableFile({{"a", "b"}}, path);
    ADD_FAILURE() << "nothing thrown";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(e.Reason(), "No such file or directory");
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace mutatesto
