// SPDX-License-Identifier: GPL-3.0-or-later
// The table file's formats: one named case per rule, the rows read or the error told in each
// character set the tests build, the rows written and read back, and the table read from and
// saved to real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "FileError.h"
#include "TableFile.h"
#include "TestCharsets.h"
#include "TestFiles.h"

namespace mutatesto {
namespace {

using namespace std::string_literals;

using test::GbkLikeSet;
using test::Latin9Set;

// Checks the reading and writing of substitution tables in two syntaxes, tab-separated and CSV.
// Tables of named cases drive parameterised tests: reading cases go through ExpectReads, which
// compares the rows and the error message, while writing cases are formatted and read back, so
// that the two directions are checked against each other. Rows are compared as text made by
// Describe, with unprintable bytes spelled out. The last tests work on real files in a scratch
// folder and check that the name picks the syntax, and what a failed read or save throws.
struct Case {
  const char* name;
  std::string content;
  SubstitutionTable rows;  // when the content is a table
  std::string error;       // otherwise, the message
  // Last and with a default, so that a row names a character set only when it is not UTF-8.
  CharacterSet charset = CharacterSet::Utf8();
};

CharacterSet CLocaleSet() { return *CharacterSet::FromLocale("C"); }

// Every byte but the zero byte, the line ends, the tab and the backslash.
std::string EveryPlainByte() {
  std::string bytes;
  // Leaves 251 of the 255 non-zero bytes. The counter is an int because an unsigned char would
  // wrap to 0 before reaching 256.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != '\n' && byte != '\r' && byte != '\t' && byte != '\\')
      bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Holds the reason without the "rows:1: " in front, so that it can end a message in the reading
// cases and be the whole of WriteCase::refused in the writing cases.
constexpr char kZeroByte[] = "a zero byte (a table holds only text)";
constexpr char kLoneLeadByte[] =
    "not valid in the locale's character set (lead byte 0x81 without its second byte)";
constexpr char kUtf16[] = "looks like UTF-16: save it as UTF-8";
constexpr char kUtf32[] = "looks like UTF-32: save it as UTF-8";
// The backslashes are doubled for C++ only: the message shows \t, \n, \r and \\.
constexpr char kEscapes[] = " (the escapes are \\t, \\n, \\r and \\\\)";

// A double backslash here is one backslash in the content: "\\t" is an escape, "\t" a separating
// tab. In "a\tb\r\r\n" the LF takes one CR with it as the line end and the other stays, giving
// "b\r". In the double-byte set 0x81 takes the next byte as its second, so the backslash in
// "\x81\\x" starts no escape, while the one after the whole character "\xB0\xA1" has to be
// doubled. Contents with a zero byte need the s suffix, or the string would end at that byte.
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
    {"HighBytesStandForThemselvesInASingleByteSet",
     "\xE9\t\xFF\n",
     {{"\xE9", "\xFF"}},
     "",
     Latin9Set()},
    {"EveryByteButZeroIsTextInTheCLocale",
     EveryPlainByte() + "\t\n",
     {{EveryPlainByte(), ""}},
     "",
     CLocaleSet()},
    {"Utf8TextIsText",
     "perch\xC3\xA9\t\xF0\x9F\x98\x80\n",
     {{"perch\xC3\xA9", "\xF0\x9F\x98\x80"}},
     ""},
    {"DoubleByteCharactersAndATrailByteWithTheCodeOfABackslash",
     "\xB0\xA1\\\\\t\x81\\x\n",
     {{"\xB0\xA1\\", "\x81\\x"}},
     "",
     GbkLikeSet()},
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
    {"UnknownEscapeOfAControlByte",
     "\\\x01\ty\n",
     {},
     "rows:1: unknown escape \\ followed by byte 0x01"s + kEscapes},
    {"UnknownEscapeOfATab",
     "a\\\tb\n",
     {},
     "rows:1: unknown escape \\ followed by a tab"s + kEscapes},
    {"UnknownEscapeOfASpace",
     "\\ a\tb\n",
     {},
     "rows:1: unknown escape \\ followed by a space"s + kEscapes},
    {"UnknownEscapeOfACarriageReturn",
     "a\\\rb\tc\n",
     {},
     "rows:1: unknown escape \\ followed by a carriage return"s + kEscapes},
    {"UnknownEscapeOfACharacterBeyondAscii",
     "a\tb\\\xC3\xA9\n",
     {},
     "rows:1: unknown escape \\\xC3\xA9"s + kEscapes},
    {"UnknownEscapeOfAControlByteOfASingleByteSet",
     "\\\x9B\ty\n",
     {},
     "rows:1: unknown escape \\ followed by byte 0x9B"s + kEscapes,
     Latin9Set()},
    {"UnknownEscapeOfADoubleByteCharacter",
     "\\\xB0\xA1\ty\n",
     {},
     "rows:1: unknown escape \\\xB0\xA1"s + kEscapes,
     GbkLikeSet()},
    {"LoneBackslashEndsTheLine",
     "a\tb\\\r\n",
     {},
     "rows:1: a lone backslash ends the line (a backslash is written \\\\)"},
    {"LineNumbersCountEmptyLines",
     "\n\r\nx\n",
     {},
     "rows:3: no tab between the find text and the replacement"},
    {"ZeroByteIsRefusedAtItsLine", "a\tb\n\nc\0\td\n"s, {}, "rows:3: "s + kZeroByte},
    {"ZeroByteIsRefusedInTheCLocaleToo", "a\0\tb\n"s, {}, "rows:1: "s + kZeroByte, CLocaleSet()},
    {"ZeroByteIsRefusedBeforeTheSyntaxIsLookedAt", "ab\nc\0\td\n"s, {}, "rows:2: "s + kZeroByte},
    {"Latin1BytesUnderUtf8",
     "uno\t1\ncaff\xE8\tcoffee\n",
     {},
     "rows:2: not valid UTF-8 (byte 0xE8): save it as UTF-8"},
    {"LoneUtf8LeadByteBeforeTheTab",
     "a\xC3\tb\n",
     {},
     "rows:1: not valid UTF-8 (byte 0xC3): save it as UTF-8"},
    {"Utf8Surrogate",
     "x\t\xED\xA0\x80\n",
     {},
     "rows:1: not valid UTF-8 (byte 0xED): save it as UTF-8"},
    {"LeadByteBeforeTheTab", "a\tb\nc\x81\td\n", {}, "rows:2: "s + kLoneLeadByte, GbkLikeSet()},
    {"LeadByteAtTheEnd", "a\tb\x81", {}, "rows:1: "s + kLoneLeadByte, GbkLikeSet()},
    {"Utf16WithByteOrderMark",
     "\xFF\xFE"
     "a\0\t\0b\0\r\0\n\0"s,
     {},
     "rows:1: "s + kUtf16},
    {"Utf16BigEndianWithByteOrderMark", "\xFE\xFF\0a\0\t\0b\0\n"s, {}, "rows:1: "s + kUtf16},
    {"Utf16WithoutByteOrderMark", "c\0a\0f\0\xE8\0\t\0c\0\n\0"s, {}, "rows:1: "s + kUtf16},
    {"Utf16InASingleByteSet",
     "\xFF\xFE"
     "a\0\t\0b\0\n\0"s,
     {},
     "rows:1: looks like UTF-16: save it in the locale's character set",
     Latin9Set()},
    {"Utf16InADoubleByteSet",
     "\xFF\xFE"
     "a\0\t\0b\0\n\0"s,
     {},
     "rows:1: looks like UTF-16: save it in the locale's character set",
     GbkLikeSet()},
    {"Utf32WithByteOrderMark",
     "\xFF\xFE\0\0a\0\0\0\t\0\0\0b\0\0\0\n\0\0\0"s,
     {},
     "rows:1: "s + kUtf32},
    {"Utf32WithoutByteOrderMark", "\0\0\0a\0\0\0\t\0\0\0b\0\0\0\n"s, {}, "rows:1: "s + kUtf32},
};

constexpr char kTwoFields[] = " where a row has 2 (find text and replacement)";
// Ends the errors where an unquoted comma or semicolon may have split a text: three fields, rows
// that read both ways, or rows that need different separators. A row of one field is told without
// this advice.
constexpr char kQuoteOrTabs[] =
    ": put a text that holds a comma or a semicolon in double quotes, or use the tab format";
constexpr char kNeverClosed[] =
    "a quote opens a text that is never closed (a quote inside a quoted text is written \"\")";
constexpr char kAfterQuote[] =
    "text after the closing quote (a quote inside a quoted text is written \"\")";

// The separator is settled by all rows together. In "a;b\nc,d;e,f\n" the first row has 2 fields
// only with a semicolon, and the second has 3 with a comma, so the commas are text. The row
// Sig.ra, Sig.;Gentili has 2 fields either way: alone it is refused, but a later row with only a
// semicolon settles it. In a,"b"" the last two quotes stand for one quote inside the text, which
// is therefore never closed. A wrong field count is told at the line where the row starts, text
// after a closing quote at its own line.
const Case kCsvCases[] = {
    {"CommaSeparatesTheTexts", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, ""},
    {"SemicolonOfTheFirstLineSeparatesAndCommasAreText",
     "a;b\nc,d;e,f\n",
     {{"a", "b"}, {"c,d", "e,f"}},
     ""},
    {"SemicolonExportWithACommaInATextIsReadWithSemicolons",
     "Sig.ra, Sig.;Gentili\r\nperch\xC3\xA9;because\r\n",
     {{"Sig.ra, Sig.", "Gentili"}, {"perch\xC3\xA9", "because"}},
     ""},
    {"OneRowThatReadsBothWaysIsRefused",
     "Sig.ra, Sig.;Gentili\r\n",
     {},
     "rows:1: 2 fields with a comma and 2 with a semicolon"s + kQuoteOrTabs},
    {"RowsThatAllReadBothWaysAreRefusedAtTheFirst",
     "\r\na,b;c\nd;e,f\n",
     {},
     "rows:2: 2 fields with a comma and 2 with a semicolon"s + kQuoteOrTabs},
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
    {"HighBytesStandForThemselvesInASingleByteSet",
     "\xE9,\"\xFF\"\n",
     {{"\xE9", "\xFF"}},
     "",
     Latin9Set()},
    {"DoubleByteCharactersInAndOutOfQuotes",
     "\xB0\xA1;\"\x81\x40;\"\n",
     {{"\xB0\xA1", "\x81\x40;"}},
     "",
     GbkLikeSet()},
    {"EmptyContentIsAnEmptyTable", "", {}, ""},
    {"OneField", "a,b\nab\n", {}, "rows:2: 1 field"s + kTwoFields},
    {"ThreeFields", "a;b;c\n", {}, "rows:1: 3 fields"s + kTwoFields + kQuoteOrTabs},
    {"SeparatorAtTheEndStartsAThirdField",
     "a,b,\r\n",
     {},
     "rows:1: 3 fields"s + kTwoFields + kQuoteOrTabs},
    {"RowsThatNeedDifferentSeparators",
     "a;b\nc;d\ne,f\n",
     {},
     "rows:3: 2 fields only with a comma, and line 1 only with a semicolon"s + kQuoteOrTabs},
    {"RowThatReadsNeitherWayAfterRowsThatReadOneWay",
     "a;b\nc;d;e\n",
     {},
     "rows:2: 3 fields"s + kTwoFields + kQuoteOrTabs},
    {"QuotedEmptyTextAloneIsOneField", "\"\"\n", {}, "rows:1: 1 field"s + kTwoFields},
    {"FieldCountNamesTheLineWhereTheRowStarts",
     "a,b\n\"c\nd\",e,f\n",
     {},
     "rows:2: 3 fields"s + kTwoFields + kQuoteOrTabs},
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
    {"ZeroByteInAQuotedText", "a,b\r\nc,\"d\0\"\r\n"s, {}, "rows:2: "s + kZeroByte},
    {"Utf16SpreadsheetExport", "\xFF\xFE\"\0a\0\"\0;\0b\0\r\0\n\0"s, {}, "rows:1: "s + kUtf16},
    {"Utf16WithoutByteOrderMark", "a\0;\0b\0\r\0\n\0"s, {}, "rows:1: "s + kUtf16},
    {"LeadByteBeforeTheSeparator", "\x81;b\n", {}, "rows:1: "s + kLoneLeadByte, GbkLikeSet()},
};

// Bytes with the unprintable ones spelled out, for readable failures.
std::string Escaped(const std::string& bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Where char is signed, 0xE9 would be a negative number and print as \xFFFFFFE9, cut short by
    // the buffer.
    const auto value = static_cast<unsigned char>(byte);
    // The backslash is spelled out too, as \x5C, so that a backslash in the bytes cannot be
    // confused with one that starts a spelled byte.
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

// Gives "[a|b]" for each row. An empty table gives an empty text and a row of two empty texts
// gives "[|]", so a comparison tells them apart.
std::string Describe(const SubstitutionTable& table) {
  std::string text;
  for (const SubstitutionPair& row : table) {
    text += "[" + Escaped(row.FindText) + "|" + Escaped(row.ReplaceText) + "]";
  }
  return text;
}

// GoogleTest finds this function through the argument's namespace and prints the name; without it
// a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Checks both results in every case. When ParseTable throws, the assignment to rows does not
// happen and they stay empty; when it returns, error stays empty. So a case that expects an error
// also fails if rows come back, and the other way round. The last argument, "rows", is the name
// that opens the messages, as in "rows:2: ". An exception of another type is not caught here and
// fails the test.
void ExpectReads(const Case& c, TableSyntax syntax) {
  std::string error;
  SubstitutionTable rows;
  try {
    rows = ParseTable(c.content, syntax, c.charset, "rows");
  } catch (const TableError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, c.error);
  EXPECT_EQ(Describe(rows), Describe(c.rows));
}

// Two classes with the same parameter type, because an instantiation feeds every test of its
// class: with one shared class each table would also be read in the other syntax.
class TabTableCase : public testing::TestWithParam<Case> {};
class CsvTableCase : public testing::TestWithParam<Case> {};

TEST_P(TabTableCase, ReadsTheRowsOrTellsTheLine) { ExpectReads(GetParam(), TableSyntax::Tabs); }
TEST_P(CsvTableCase, ReadsTheRowsOrTellsTheLine) { ExpectReads(GetParam(), TableSyntax::Csv); }

// The name becomes part of the test's name, so it must be unique within its table and made of
// ASCII letters, digits or underscores. Both tables may use the same name, as they do for
// EmptyContentIsAnEmptyTable, since the classes differ.
const auto kCaseName = [](const testing::TestParamInfo<Case>& info) { return info.param.name; };
INSTANTIATE_TEST_SUITE_P(Format, TabTableCase, testing::ValuesIn(kTabCases), kCaseName);
INSTANTIATE_TEST_SUITE_P(Format, CsvTableCase, testing::ValuesIn(kCsvCases), kCaseName);

// One table to write, used by the tab test and the CSV test alike. The text member is the tab form
// only; the CSV test checks just what reads back.
struct WriteCase {
  const char* name;
  SubstitutionTable rows;
  std::string text;  // what FormatTable writes
  CharacterSet charset = CharacterSet::Utf8();
  std::string refused = "";  // why reading it back fails, when it does
};

// Reading drops one byte order mark at the start of the content, so a first text that opens with
// EF BB BF is written with a second mark in front, and the text's own mark survives the reading. A
// later text needs none, as it does not open the content. With the double-byte set, the 5C in 81
// 5C is half of a character and stays single, while the backslash after B0 A1 is doubled. A row of
// two empty texts is left out, but a row with one empty text is kept.
const WriteCase kWriteCases[] = {
    {"EachRowALineEndingInLf", {{"a", "b"}, {"c", "d"}}, "a\tb\nc\td\n"},
    {"TabsAndLineBreaksAreEscaped", {{"a\tb", "c\r\nd\n"}}, "a\\tb\tc\\r\\nd\\n\n"},
    {"BackslashesAreDoubled", {{"\\t", "\\"}}, "\\\\t\t\\\\\n"},
    {"AccentsZeroAndHighBytesAreWrittenAsTheyAre",
     {{"perché\0"s, "\0\xFF"s}},
     "perché\0\t\0\xFF\n"s,
     CharacterSet::Utf8(),
     kZeroByte},
    {"SecondByteOfACharacterWithTheCodeOfABackslashIsNoBackslash",
     {{"\x81\\", "\xB0\xA1\\"}},
     "\x81\\\t\xB0\xA1\\\\\n",
     GbkLikeSet()},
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

// Gives the rows expected after writing and reading back, since FormatTable leaves out rows whose
// texts are both empty. The table is taken by value, so the case's own rows stay unchanged.
SubstitutionTable WithoutEmptyRows(SubstitutionTable table) {
  std::erase_if(table, [](const SubstitutionPair& row) {
    return row.FindText.empty() && row.ReplaceText.empty();
  });
  return table;
}

class TableWriteCase : public testing::TestWithParam<WriteCase> {};

// The rows read back from `text`, or the reason reading refuses it.
std::string ReadBack(const std::string& text, TableSyntax syntax, const CharacterSet& charset) {
  try {
    return Describe(ParseTable(text, syntax, charset, "rows"));
  } catch (const TableError& e) {
    return e.reason();
  }
}

TEST_P(TableWriteCase, WritesTheTabSyntaxThatReadsBackTheSameRows) {
  const WriteCase& c = GetParam();
  const std::string text = FormatTable(c.rows, TableSyntax::Tabs, c.charset);
  EXPECT_EQ(Escaped(text), Escaped(c.text));
  // Writing lets through a zero byte that reading refuses, so a case with one expects the reason
  // in place of the rows.
  EXPECT_EQ(ReadBack(text, TableSyntax::Tabs, c.charset),
            c.refused.empty() ? Describe(WithoutEmptyRows(c.rows)) : c.refused);
}

// A table saved under a .csv name is CSV, and reads back the same rows.
TEST_P(TableWriteCase, WritesCsvThatReadsBackTheSameRows) {
  const WriteCase& c = GetParam();
  const std::string text = FormatTable(c.rows, TableSyntax::Csv, c.charset);
  EXPECT_EQ(ReadBack(text, TableSyntax::Csv, c.charset),
            c.refused.empty() ? Describe(WithoutEmptyRows(c.rows)) : c.refused);
}

TEST(TableFileTest, CsvQuotesEveryFieldAndDoublesItsQuotes) {
  // The text a,"b" becomes "a,""b""": each inner quote is doubled, then a pair goes around the
  // whole. The CR LF inside a text stays as it is, and each row ends in CR LF. The row of two
  // empty texts disappears, while an empty text beside a full one is written as "".
  EXPECT_EQ(FormatTable({{"a,\"b\"", "c;\r\nd"}, {"", ""}, {"", "e"}}, TableSyntax::Csv,
                        CharacterSet::Utf8()),
            "\"a,\"\"b\"\"\",\"c;\r\nd\"\r\n\"\",\"e\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Format, TableWriteCase, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return info.param.name;
                         });

TEST(TableSyntaxTest, CsvOnlyForANameEndingInDotCsvInAnyCase) {
  // The dot is needed, so "csv" and "rowscsv" are tab names, but nothing has to stand before it.
  // Only the end of the whole path counts: in "rows.csv/rows" the ending belongs to the folder.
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
  // Valid in both syntaxes, but with different rows. As CSV the semicolon separates a from the
  // quoted text, which holds a tab; with tabs the split falls at that tab, and the semicolon and
  // quotes are text.
  const std::string content = "a;\"b\tc\"\n";
  const CharacterSet utf8 = CharacterSet::Utf8();
  EXPECT_EQ(Describe(ReadTableFile(folder.WriteFile("rows.CSV", content), utf8)), "[a|b\\x09c]");
  EXPECT_EQ(Describe(ReadTableFile(folder.WriteFile("rows.tsv", content), utf8)), "[a;\"b|c\"]");
}

TEST(TableFileTest, ErrorTellsLineAndReasonApart) {
  const ScratchFolder folder;
  const std::string missing = folder.Path("missing.tsv");
  const std::string bad_csv = folder.WriteFile("bad.csv", "a,b\n\n\"c,d\n");
  const struct {
    const char* name;
    std::function<void()> read;
    std::string what;
    // It is 0 when the error concerns the file as a whole, and what() then has no line number
    // between the name and the reason.
    std::size_t line;
    std::string reason;
  } kFaults[] = {
      {"MalformedRow",
       [] { (void)ParseTable("a\tb\nab", TableSyntax::Tabs, CharacterSet::Utf8(), "rows"); },
       "rows:2: no tab between the find text and the replacement", 2,
       "no tab between the find text and the replacement"},
      {"QuoteNeverClosedInAFile", [&] { (void)ReadTableFile(bad_csv, CharacterSet::Utf8()); },
       bad_csv + ":3: " + kNeverClosed, 3, kNeverClosed},
      {"MissingFile", [&] { (void)ReadTableFile(missing, CharacterSet::Utf8()); },
       missing + ": No such file or directory", 0, "No such file or directory"},
      {"Folder", [&] { (void)ReadTableFile(folder.path(), CharacterSet::Utf8()); },
       folder.path() + ": Is a directory", 0, "Is a directory"},
  };
  for (const auto& fault : kFaults) {
    SCOPED_TRACE(fault.name);
    try {
      fault.read();
      // The checks stand in the handler, so without this a read that throws nothing would pass
      // unnoticed.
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
  // The texts hold bytes that one syntax or the other must escape or quote: line breaks, a tab, a
  // backslash, both CSV separators and quotes. The empty row is there to be dropped.
  const SubstitutionTable rows = {{"perché\r\n", "\t\\"}, {"", ""}, {"a;b", "x,\"y\""}};
  const CharacterSet utf8 = CharacterSet::Utf8();
  for (const char* name : {"rows.tsv", "rows.csv"}) {
    SCOPED_TRACE(name);
    // Saving goes over an existing file. Its 35 bytes are more than the 27 of the new tab form, so
    // a leftover tail would show in the comparison.
    const std::string path = folder.WriteFile(name, "old\ttable\nlonger than the new one\t\n");

    SaveTableFile(rows, path, utf8);

    EXPECT_EQ(Escaped(ReadFileBytes(path)), Escaped(FormatTable(rows, SyntaxOfName(path), utf8)));
    EXPECT_EQ(Describe(ReadTableFile(path, utf8)), Describe(WithoutEmptyRows(rows)));
  }
}

TEST(TableFileTest, SaveWhereNoFileCanBeMadeThrowsTheFileErrorAndMakesNothing) {
  const ScratchFolder folder;
  // The folder named missing does not exist, so the save cannot create a file in it.
  const std::string path = folder.Path("missing/rows.tsv");
  try {
    SaveTableFile({{"a", "b"}}, path, CharacterSet::Utf8());
    ADD_FAILURE() << "nothing thrown";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path(), path);
    EXPECT_EQ(e.Reason(), "No such file or directory");
  }
  // Looks at the whole scratch folder, so that a helper file left behind or a newly made folder
  // would fail the test as well.
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace mutatesto
