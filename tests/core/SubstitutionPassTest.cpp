// SPDX-License-Identifier: GPL-3.0-or-later
// RunSubstitutionPass: row order, both directions, and the outcome, one named row per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "ReplaceAllText.h"
#include "RowFilter.h"
#include "SubstitutionPass.h"
#include "TestCharsets.h"

namespace mutatesto {

void PrintTo(const PassStep& step, std::ostream* out) {
  *out << (step.measure == PassStep::Measure::Rows ? "rows " : "bytes ") << step.done << " of "
       << step.total;
}

}  // namespace mutatesto

namespace mutatesto::test {
namespace {

using namespace std::string_literals;

constexpr PassDirection kForward = PassDirection::Forward;
constexpr PassDirection kReverse = PassDirection::Reverse;
constexpr PassOutcome kChanged = PassOutcome::Changed;
constexpr PassOutcome kNotFound = PassOutcome::NotFound;

struct Case {
  const char* name;
  std::string text;
  SubstitutionTable table;
  bool ignore_case;
  PassDirection direction;
  std::string expected;
  PassOutcome outcome;
};

const Case kCases[] = {
    // Nothing to do.
    {"EmptyTableLeavesTheText", "ciao", {}, false, kForward, "ciao", kNotFound},
    {"AllRowsEmptyLeaveTheText",
     "ciao",
     {{"", ""}, {"", ""}, {"", ""}},
     true,
     kForward,
     "ciao",
     kNotFound},
    {"EmptyTextIsNotFound", "", {{"a", "b"}}, false, kForward, "", kNotFound},
    {"EmptyTextIsNotFoundInReverse", "", {{"a", "b"}}, true, kReverse, "", kNotFound},
    {"EmptyFindTextDoesNothingForward", "abc", {{"", "x"}}, false, kForward, "abc", kNotFound},
    {"EmptyReplaceTextDoesNothingInReverse", "x", {{"x", ""}}, false, kReverse, "x", kNotFound},
    {"ForwardRowDeletesItsFindText", "axbx", {{"x", ""}}, false, kForward, "ab", kChanged},
    // Outcome by bytes.
    {"SameCellsExactlyIsNotFound", "ciao", {{"ciao", "ciao"}}, false, kForward, "ciao", kNotFound},
    {"SameCellsIgnoringCaseRewriteInTheCellsCase",
     "CIAO",
     {{"ciao", "ciao"}},
     true,
     kForward,
     "ciao",
     kChanged},
    {"OutcomeComparesCaseExactly", "ciao", {{"ciao", "Ciao"}}, true, kForward, "Ciao", kChanged},
    {"ExactPassMissesAnotherCase", "CIAO", {{"ciao", "salve"}}, false, kForward, "CIAO", kNotFound},
    {"RowsThatUndoEachOtherAreNotFound",
     "a",
     {{"a", "b"}, {"b", "a"}},
     false,
     kForward,
     "a",
     kNotFound},
    {"RowsThatUndoEachOtherOverMoreText",
     "ab",
     {{"a", "b"}, {"b", "a"}},
     false,
     kForward,
     "aa",
     kChanged},
    // Row order.
    {"LaterRowSeesTextAnEarlierRowInserted",
     "a",
     {{"a", "b"}, {"b", "c"}},
     false,
     kForward,
     "c",
     kChanged},
    {"ReverseWalksTheRowsTopToBottom",
     "c",
     {{"a", "b"}, {"b", "c"}},
     false,
     kReverse,
     "b",
     kChanged},
    {"ReverseTurnsEveryReplaceTextBack",
     "due due",
     {{"uno", "due"}},
     false,
     kReverse,
     "uno uno",
     kChanged},
    {"ReverseInsertsTheFindTextAsTyped",
     "salve salve",
     {{"ciao", "salve"}},
     true,
     kReverse,
     "ciao ciao",
     kChanged},
    {"ForwardIgnoringCaseInsertsTheReplaceTextAsTyped",
     "Ciao CIAO",
     {{"ciao", "salve"}},
     true,
     kForward,
     "salve salve",
     kChanged},
    {"ReverseOverTextEditedByHand", "xbx", {{"a", "b"}}, false, kReverse, "xax", kChanged},
    {"IgnoreCaseLaterRowSearchesTheNewText",
     "a",
     {{"a", "xyz"}, {"Z", "-"}},
     true,
     kForward,
     "xy-",
     kChanged},
    {"IgnoreCaseLaterRowNoLongerFindsReplacedText",
     "ab",
     {{"B", "c"}, {"b", "d"}},
     true,
     kForward,
     "ac",
     kChanged},
    {"IgnoreCaseLaterRowSeesACharacterAnEarlierRowCompleted",
     "a\xC3x",
     {{"x", "\xA9"}, {"É", "E"}},
     true,
     kForward,
     "aE",
     kChanged},
    {"IgnoreCaseLaterRowSeesACharacterAnEarlierRowBroke",
     "aéb",
     {{"\xC3", "z"},
      {"\xA9"
       "B",
       "-"}},
     true,
     kForward,
     "az-",
     kChanged},
    // Cells are plain bytes.
    {"SpaceCellReplacesEverySpace", "a b  c", {{" ", "_"}}, false, kForward, "a_b__c", kChanged},
    {"LineBreakCellIsSearched",
     "uno\r\ndue",
     {{"\r\n", " "}},
     false,
     kForward,
     "uno due",
     kChanged},
    {"OccurrenceMaySpanALineBreak",
     "uno\r\ndue",
     {{"o\r\nd", "O D"}},
     false,
     kForward,
     "unO Due",
     kChanged},
    {"NoWildcardsOrEscapes",
     "a.b*c\\n",
     {{".", "!"}, {"*", "?"}, {"\\n", "N"}},
     false,
     kForward,
     "a!b?cN",
     kChanged},
    {"ZeroBytesAreOrdinaryBytes",
     "a\0b\0\0c"s,
     {{"\0"s, "-"}, {"b-", "\0\0"s}, {"\0-C"s, "\0"s}},
     true,
     kForward,
     "a-\0\0"s,
     kChanged},
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class SubstitutionPassCase : public testing::TestWithParam<Case> {};

TEST_P(SubstitutionPassCase, GivesTheExpectedTextAndOutcome) {
  const Case& c = GetParam();
  const PassResult result =
      RunSubstitutionPass(c.text, c.table, c.ignore_case, c.direction, CharacterSet::Utf8());
  EXPECT_EQ(Escaped(result.Text), Escaped(c.expected));
  EXPECT_EQ(result.Outcome, c.outcome);

  // In place, only the outcome of rows that undo each other may differ.
  const PassResult in_place =
      RunSubstitutionPassInPlace(c.text, c.table, c.ignore_case, c.direction, CharacterSet::Utf8());
  EXPECT_EQ(Escaped(in_place.Text), Escaped(c.expected));
  EXPECT_EQ(in_place.RowCounts, result.RowCounts);
  const bool replaced = std::any_of(result.RowCounts.begin(), result.RowCounts.end(),
                                    [](std::size_t count) { return count > 0; });
  EXPECT_EQ(in_place.Outcome, replaced ? kChanged : kNotFound);
}

INSTANTIATE_TEST_SUITE_P(Rules, SubstitutionPassCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

struct CountCase {
  const char* name;
  std::string text;
  SubstitutionTable table;
  bool ignore_case;
  PassDirection direction;
  std::vector<std::size_t> row_counts;
};

const CountCase kCountCases[] = {
    {"OneCountPerRowInTableOrder",
     "aab",
     {{"a", "x"}, {"b", "y"}, {"c", "z"}},
     false,
     kForward,
     {2, 1, 0}},
    {"EmptyFindTextCountsNothing", "ab", {{"", "x"}, {"b", "yy"}}, false, kForward, {0, 1}},
    {"LaterRowCountsWhatEarlierRowsInserted",
     "a",
     {{"a", "bb"}, {"b", "c"}},
     false,
     kForward,
     {1, 2}},
    {"RowsThatUndoEachOtherStillCount", "ab", {{"a", "x"}, {"x", "a"}}, false, kForward, {1, 1}},
    {"ReverseCountsTheReplaceTexts", "dd d", {{"u", "d"}, {"dd", ""}}, false, kReverse, {3, 0}},
    {"IgnoringCaseCountsEveryCase", "Ciao CIAO ciao", {{"ciao", "x"}}, true, kForward, {3}},
    {"EmptyTableHasNoCounts", "abc", {}, false, kForward, {}},
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class RowCountCase : public testing::TestWithParam<CountCase> {};

TEST_P(RowCountCase, CountsTheReplacementsOfEachRow) {
  const CountCase& c = GetParam();
  const PassResult result =
      RunSubstitutionPass(c.text, c.table, c.ignore_case, c.direction, CharacterSet::Utf8());
  EXPECT_EQ(result.RowCounts, c.row_counts);
}

INSTANTIATE_TEST_SUITE_P(Counts, RowCountCase, testing::ValuesIn(kCountCases),
                         [](const testing::TestParamInfo<CountCase>& info) {
                           return info.param.name;
                         });

// The steps a pass tells, for every kind of pass: the exact pass in a set without lead
// bytes runs all rows over a piece of the text after the other and tells bytes; a pass
// ignoring case, one in a set with lead bytes and one in place run row by row and tell rows.
// A text as small as these never takes two threads (see PiecesOnTwoThreadsKeepTheStepContract).
enum class Set { Utf8, GbkLike };
enum class Way { Copy, InPlace };

struct StepCase {
  const char* name;
  std::string text;
  SubstitutionTable table;
  bool ignore_case;
  Set set;
  Way way;
  std::vector<PassStep> steps;
};

constexpr auto kBytes = PassStep::Measure::Bytes;
constexpr auto kRows = PassStep::Measure::Rows;

const StepCase kStepCases[] = {
    // An empty text: no step in bytes, whose total would be 0.
    {"EmptyTextPiecewiseTellsNoStep", "", {{"a", "b"}}, false, Set::Utf8, Way::Copy, {}},
    {"EmptyTextPiecewiseWithoutRowsTellsNoStep", "", {}, false, Set::Utf8, Way::Copy, {}},
    {"EmptyTextIgnoringCaseTellsEachRow",
     "",
     {{"a", "b"}, {"c", "d"}},
     true,
     Set::Utf8,
     Way::Copy,
     {{kRows, 1, 2}, {kRows, 2, 2}}},
    {"EmptyTextWithLeadBytesTellsEachRow",
     "",
     {{"a", "b"}},
     false,
     Set::GbkLike,
     Way::Copy,
     {{kRows, 1, 1}}},
    {"EmptyTextInPlaceTellsEachRow",
     "",
     {{"a", "b"}},
     false,
     Set::Utf8,
     Way::InPlace,
     {{kRows, 1, 1}}},
    {"EmptyTextWithoutRowsTellsNoStep", "", {}, true, Set::Utf8, Way::Copy, {}},
    // A text: its bytes from the start, or each row.
    {"TextPiecewiseTellsItsStart",
     "abc",
     {{"a", "b"}},
     false,
     Set::Utf8,
     Way::Copy,
     {{kBytes, 0, 3}}},
    {"TextPiecewiseWithoutRowsTellsItsStart",
     "abc",
     {},
     false,
     Set::Utf8,
     Way::Copy,
     {{kBytes, 0, 3}}},
    {"TextIgnoringCaseTellsEachRow",
     "abc",
     {{"a", "b"}, {"c", "d"}},
     true,
     Set::Utf8,
     Way::Copy,
     {{kRows, 1, 2}, {kRows, 2, 2}}},
    {"TextEmptiedByARowStillTellsEachRow",
     "a",
     {{"A", ""}, {"b", "c"}},
     true,
     Set::Utf8,
     Way::InPlace,
     {{kRows, 1, 2}, {kRows, 2, 2}}},
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

// Every step has a total above 0 and done within it; a step in rows counts from 1.
void ExpectWithinTheStepContract(const std::vector<PassStep>& steps) {
  for (const PassStep& step : steps) {
    EXPECT_GE(step.total, 1U);
    EXPECT_LE(step.done, step.total);
    if (step.measure == kRows) {
      EXPECT_GE(step.done, 1U);
    }
  }
}

class PassStepCase : public testing::TestWithParam<StepCase> {};

TEST_P(PassStepCase, TellsTheExpectedSteps) {
  const StepCase& c = GetParam();
  const CharacterSet charset = c.set == Set::Utf8 ? CharacterSet::Utf8() : GbkLikeSet();
  std::vector<PassStep> steps;
  const PassProgress progress = [&steps](const PassStep& step) { steps.push_back(step); };
  if (c.way == Way::Copy) {
    (void)RunSubstitutionPass(c.text, c.table, c.ignore_case, kForward, charset, progress);
  } else {
    (void)RunSubstitutionPassInPlace(c.text, c.table, c.ignore_case, kForward, charset, progress);
  }
  EXPECT_EQ(steps, c.steps);
  ExpectWithinTheStepContract(steps);
}

INSTANTIATE_TEST_SUITE_P(Steps, PassStepCase, testing::ValuesIn(kStepCases),
                         [](const testing::TestParamInfo<StepCase>& info) {
                           return info.param.name;
                         });

// The rows shared out between two threads tell the bytes the second half has done.
TEST(SubstitutionPass, PiecesOnTwoThreadsKeepTheStepContract) {
  const std::string text(std::size_t{9} << 20, 'a');
  std::vector<PassStep> steps;
  (void)RunSubstitutionPass(text, {{"a", "b"}, {"b", "c"}}, false, kForward, CharacterSet::Utf8(),
                            [&steps](const PassStep& step) { steps.push_back(step); });
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), (PassStep{kBytes, 0, text.size()}));
  ExpectWithinTheStepContract(steps);
}

TEST(SubstitutionPass, ReverseDoesNotRestoreADeletion) {
  const SubstitutionTable table = {{"x", ""}};
  const PassResult forward =
      RunSubstitutionPass("axb", table, false, kForward, CharacterSet::Utf8());
  const PassResult reverse =
      RunSubstitutionPass(forward.Text, table, false, kReverse, CharacterSet::Utf8());
  EXPECT_EQ(forward.Text, "ab");
  EXPECT_EQ(reverse.Text, "ab");
  EXPECT_EQ(reverse.Outcome, kNotFound);
}

TEST(SubstitutionPass, HonoursTheLeadBytesOfTheCharacterSet) {
  const SubstitutionTable table = {{"A", "x"}};
  EXPECT_EQ(RunSubstitutionPass("\x81\x41", table, false, kForward, GbkLikeSet()).Outcome,
            kNotFound);
  EXPECT_EQ(RunSubstitutionPass("\x81\x41", table, false, kForward, Latin9Set()).Text, "\x81x");
}

// Many rows over a text longer than a search window: every row works on the output of the
// one before, also when the text grows and shrinks from row to row.
TEST(SubstitutionPass, LongChainOfRowsOverALongText) {
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "Ciao mondo, perché no?\r\n";
  const SubstitutionTable table = {{"ciao", "salve"}, {"", "x"},         {"MONDO", "gente"},
                                   {"zzz", "y"},      {"salve", "CIAO"}, {"perché", "Perché"},
                                   {"\r\n", "\n"},    {"?", ""}};
  std::string expected;
  for (int i = 0; i < 6000; ++i) expected += "CIAO gente, Perché no\n";
  const PassResult result = RunSubstitutionPass(text, table, true, kForward, CharacterSet::Utf8());
  EXPECT_EQ(result.Text, expected);
  EXPECT_EQ(result.Outcome, kChanged);
}

// Past a million occurrences of a longer replacement the text is grown another way than
// below it; both must give the same text.
TEST(SubstitutionPass, MillionsOfOccurrencesOfALongerReplacement) {
  constexpr int kCount = 1200000;
  std::string text;
  std::string grown;
  std::string grown_then_lowered;
  for (int i = 0; i < kCount; ++i) {
    text += "xé";
    grown += "yzé";
    grown_then_lowered += "yze";
  }
  const CharacterSet utf8 = CharacterSet::Utf8();
  EXPECT_EQ(ReplaceAllText(text, "x", "yz", ReplaceAll, utf8), grown);
  EXPECT_EQ(ReplaceAllText(text, "X", "yz", ReplaceAll | IgnoreCase, utf8), grown);
  EXPECT_EQ(RunSubstitutionPass(text, {{"x", "yz"}}, false, kForward, utf8).Text, grown);
  EXPECT_EQ(RunSubstitutionPass(text, {{"X", "yz"}, {"É", "e"}}, true, kForward, utf8).Text,
            grown_then_lowered);
}

// A text large enough for the exact pass to run its rows on two threads, a piece at a time,
// against the pass that runs each row over the whole text in place: the same text and counts,
// with the rows filtered (a long table) and not, with rows that occur only after others ran
// and whose occurrences straddle the pieces.
TEST(SubstitutionPass, PiecesOnTwoThreadsGiveWhatWholeTextRowsGive) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{9} << 20); ++i) {
    text += "riga " + std::to_string(i) + ": perché è così, città e caffè\n";
  }
  SubstitutionTable table = {{"perché", "poiché"},  {"è", "e\xCC\x80"},     {"città", "paese"},
                             {"e\xCC\x80 ", ""},    {"poiché", "siccome"},  {"\n", "\r\n"},
                             {"caffèsiccome", "!"}, {"3: siccome", "<tre>"}};
  for (int i = 0; i < 40; ++i) table.push_back({"assente" + std::to_string(i), "x"});
  table.push_back({"siccome cos", "SIC"});
  for (const RowFilterUse use : {RowFilterUse::Never, RowFilterUse::AlwaysHashed}) {
    ChooseRowFilterUse(use);
    for (const PassDirection direction : {kForward, PassDirection::Reverse}) {
      const CharacterSet utf8 = CharacterSet::Utf8();
      const PassResult whole = RunSubstitutionPassInPlace(text, table, false, direction, utf8);
      const PassResult pieces = RunSubstitutionPass(text, table, false, direction, utf8);
      EXPECT_EQ(pieces.RowCounts, whole.RowCounts);
      EXPECT_TRUE(pieces.Text == whole.Text);
      EXPECT_EQ(pieces.Outcome, direction == kForward ? kChanged : kNotFound);
    }
  }
  ChooseRowFilterUse(RowFilterUse::WhenItPays);
}

}  // namespace
}  // namespace mutatesto::test
