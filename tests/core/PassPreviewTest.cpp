// SPDX-License-Identifier: GPL-3.0-or-later
// PreviewSubstitutionPass: the counts and changed ranges of named cases, the counts against
// the pass, the limit of ranges and the stop check.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "CompiledTable.h"
#include "ComposedPreview.h"
#include "PassPreview.h"
#include "PreviewPieces.h"
#include "Reference.h"
#include "SubstitutionPass.h"
#include "TestCharsets.h"

namespace mutatesto {

// Previews substitution tables and holds the row counts and changed ranges against hand-written
// results, a reference model and the pass that really replaces. Each test compiles its table once
// and gives the same CompiledTable to preview and pass, so both work from equal rows. Ranges are
// half-open and count bytes of the text before any row ran. PrintTo writes them that way in
// failure messages; it stands outside the test namespace because GoogleTest finds it through the
// namespace of its argument.
void PrintTo(const ChangedRange& range, std::ostream* out) {
  *out << "[" << range.begin << ", " << range.end << ")";
}

}  // namespace mutatesto

namespace mutatesto::test {
namespace {

using namespace std::string_literals;

// A text and table with the expected preview: counts has one entry for each table row, in row
// order, and ranges are ascending and apart, since changes that touch are joined.
struct PreviewCase {
  const char* name;
  std::string text;
  SubstitutionTable table;
  Case match;
  PassDirection direction;
  Set set;
  std::vector<std::size_t> counts;
  std::vector<ChangedRange> ranges;
};

// Rows run one after the other, each on what the earlier ones left, but ranges point into the
// first text. In "xay", "a" becomes "bc" and then "cy" becomes "d": the second row also took the
// "y", so the range grows from [1, 2) to [1, 3). A change is compared with the text as a whole,
// not byte by byte: "ab" turned into "XY" and then "aY" still marks [0, 2), although the "a" is
// back.
std::vector<PreviewCase> PreviewCases() {
  constexpr Case kExact = Case::Exact;
  constexpr Case kIgnore = Case::Ignore;
  constexpr PassDirection kForward = PassDirection::Forward;
  // In the GbkLike set 81 takes the next byte as its trail byte. So in 81 "aa" only the "a" at 2
  // is a letter of its own, and in 81 "a" 81 "a" the match at 1 would start inside a character and
  // does not count.
  return {
      {"ShorterFindTextMarksTheBytesItTook",
       "aaa",
       {{"aa", "a"}},
       kExact,
       kForward,
       Set::Utf8,
       {1},
       {{0, 2}}},
      {"AdjacentOccurrencesFormOneRange",
       "xaaaay",
       {{"a", "b"}},
       kExact,
       kForward,
       Set::Utf8,
       {4},
       {{1, 5}}},
      {"OccurrencesApartAreRangesApart",
       "abab",
       {{"b", ""}},
       kExact,
       kForward,
       Set::Utf8,
       {2},
       {{1, 2}, {3, 4}}},
      {"RowsThatUndoEachOtherMarkNothing",
       "abcabc",
       {{"b", "X"}, {"X", "b"}},
       kExact,
       kForward,
       Set::Utf8,
       {2, 2},
       {}},
      {"RowReplacingByItselfMarksNothing", "a", {{"a", "a"}}, kExact, kForward, Set::Utf8, {1}, {}},
      {"LaterRowWidensAnEarlierChange",
       "xay",
       {{"a", "bc"}, {"cy", "d"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 1},
       {{1, 3}}},
      {"LaterRowInsideInsertedBytesKeepsTheChange",
       "a",
       {{"a", "bcd"}, {"c", "X"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 1},
       {{0, 1}}},
      {"LaterRowFindingTwiceInOneInsertedTextKeepsOneChange",
       "xay",
       {{"a", "bcbcb"}, {"c", "X"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 2},
       {{1, 2}}},
      {"UndoingPartOfAChangeStillMarksIt",
       "ab",
       {{"ab", "XY"}, {"X", "a"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 1},
       {{0, 2}}},
      {"ChangesThatComeToTouchJoin",
       "abc",
       {{"a", "A"}, {"c", "C"}, {"b", "B"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 1, 1},
       {{0, 3}}},
      {"JoinedChangesEqualToTheTextMarkNothing",
       "abc",
       {{"b", "X"}, {"aX", "ab"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 1},
       {}},
      {"DeletionJoinsBytesForALaterRow",
       "acb",
       {{"c", ""}, {"ab", "X"}},
       kExact,
       kForward,
       Set::Utf8,
       {1, 1},
       {{0, 3}}},
      {"EmptyText", "", {{"a", "b"}}, kExact, kForward, Set::Utf8, {0}, {}},
      {"OneByte", "a", {{"a", "b"}}, kExact, kForward, Set::Latin9, {1}, {{0, 1}}},
      {"EmptyFindTextCountsNothing",
       "a",
       {{"", "x"}, {"a", "b"}},
       kExact,
       kForward,
       Set::Utf8,
       {0, 1},
       {{0, 1}}},
      {"ReverseReplacesTheReplaceText",
       "aa",
       {{"x", "a"}},
       kExact,
       PassDirection::Reverse,
       Set::Utf8,
       {2},
       {{0, 2}}},
      {"IgnoreCaseInUtf8",
       "\xC3\xA9\xC3\x89"
       "e",
       {{"\xC3\x89", "x"}},
       kIgnore,
       kForward,
       Set::Utf8,
       {2},
       {{0, 4}}},
      {"IgnoreCaseLeavesTrailBytesOfADoubleByteSet",
       "\x81"
       "aa",
       {{"A", "z"}},
       kIgnore,
       kForward,
       Set::GbkLike,
       {1},
       {{2, 3}}},
      {"ExactSkipsTrailBytesOfADoubleByteSet",
       "\x81"
       "a\x81"
       "a",
       {{"a\x81", "-"}},
       kExact,
       kForward,
       Set::GbkLike,
       {0},
       {}},
  };
}

TEST(PassPreviewTest, CasesGiveTheirCountsAndRanges) {
  for (const PreviewCase& c : PreviewCases()) {
    SCOPED_TRACE(c.name);
    const CompiledTable table(c.table, c.direction, c.match, Make(c.set));
    const PassPreview preview = PreviewSubstitutionPass(c.text, table);
    EXPECT_EQ(preview.RowCounts, c.counts);
    EXPECT_EQ(preview.Ranges, c.ranges);
    // Tells an empty list that means no net change from one whose ranges were given up.
    EXPECT_TRUE(preview.RangesComplete);
    EXPECT_FALSE(preview.Stopped);
    const PassResult pass = RunSubstitutionPass(c.text, table);
    EXPECT_EQ(preview.RowCounts, pass.RowCounts);
    // Rows that undo each other have counts above zero but no ranges, so Changed is held against
    // the outcome of the pass, not worked out from either.
    EXPECT_EQ(preview.Changed, pass.Outcome == PassOutcome::Changed);
  }
}

// Uses the same upper-case mapping as the compiled table it is compared with; with another one the
// two could differ when ignoring case.
ReferenceCharset SmallUtf8Model() {
  ReferenceCharset model;
  model.kind = CharacterSet::Kind::Utf8;
  model.to_upper = SmallUpperMapping;
  return model;
}

// A text of several windows, with changes on both sides of every window's edge, rows that find
// only what earlier rows put in, and letters in both cases.
TEST(PassPreviewTest, LargeTextAgreesWithTheModel) {
  std::string text;
  // The number stands between two phrases and varies the distance between finds, so that they do
  // not fall at the same place in every window.
  for (int i = 0; text.size() < 600000; ++i) {
    text += i % 7 == 0 ? "Città è così, " : "perché caffè ";
    text += std::to_string(i % 1000);
  }
  // "è così" shows how the rows build on each other: the first splits the "è" into "e" and CC 80,
  // the second turns CC 80 " c" into "!", and "e!" then becomes "è c" again, which undoes the
  // change. "CITT" finds "Citt" only when case is ignored.
  const SubstitutionTable table = {{"è", "e\xCC\x80"}, {"\xCC\x80 c", "!"}, {"CITT", "town"},
                                   {"7", ""},          {"é c", "é"},        {"ncaff", "n"},
                                   {"e!", "è c"},      {"1", "11"}};
  for (const Case match : {Case::Exact, Case::Ignore}) {
    SCOPED_TRACE(match == Case::Ignore ? "ignore case" : "exact");
    const CompiledTable compiled(table, PassDirection::Forward, match,
                                 CharacterSet::Utf8(SmallUpperMapping));
    const ReferencePreviewResult expected = ReferencePreview(
        text, table, match == Case::Ignore, PassDirection::Forward, SmallUtf8Model());
    // In pieces of the usual size on one thread; in pieces of 4 KiB at the spaces and the
    // commas on two, as a large text is; in one go, as a text without such bytes is.
    const PassPreview pieces = PreviewSubstitutionPass(text, compiled);
    const PassPreview two_threads =
        PreviewInPieces(text, compiled, kPreviewMostRanges, nullptr, 4096, 0);
    const PassPreview whole =
        ComposedPreview(text, compiled, kPreviewMostRanges, nullptr, text.size());
    // Makes sure the small pieces really are many: 600000 bytes at 4096 each are about 146. With
    // few cuts the comparison would say little about joining pieces.
    ASSERT_GT(PreviewCuts(text, compiled, 4096).size(), 100u);
    for (const PassPreview* preview : {&pieces, &two_threads, &whole}) {
      ASSERT_EQ(preview->RowCounts, expected.row_counts);
      // The model gives its ranges as plain pairs, so the preview's are copied into the same form
      // to be compared.
      std::vector<std::pair<std::size_t, std::size_t>> ranges;
      for (const ChangedRange& range : preview->Ranges) ranges.emplace_back(range.begin, range.end);
      ASSERT_EQ(ranges, expected.ranges);
      EXPECT_TRUE(preview->Changed);
    }
    EXPECT_EQ(pieces.RowCounts, RunSubstitutionPass(text, compiled).RowCounts);
  }
}

TEST(PassPreviewTest, PastTheMostRangesKeepsTheCountsAndGivesUpTheRanges) {
  const std::string text = Repeated("ab-", 1000);
  // Each "ab-" goes through "xb-", "ab-" and "ab+-" to "ac-". The first row alone makes 1000
  // replacements, over a limit of 10; after the third, "ab" and "+-" are two changes in each unit,
  // 2000 in all, over 1500.
  const SubstitutionTable table = {{"a", "x"}, {"xb", "ab"}, {"-", "+-"}, {"b+", "c"}};
  const CompiledTable compiled(table, PassDirection::Forward, Case::Exact, CharacterSet::Utf8());
  const PassResult pass = RunSubstitutionPass(text, compiled);
  // Too many occurrences of the first row; too many edits after the third row.
  for (const std::size_t most : {std::size_t{10}, std::size_t{1500}}) {
    SCOPED_TRACE(most);
    const PassPreview preview = PreviewSubstitutionPass(text, compiled, most);
    // Giving up the ranges must not cost the counts: they still cover every row to the end.
    EXPECT_EQ(preview.RowCounts, pass.RowCounts);
    EXPECT_FALSE(preview.RangesComplete);
    EXPECT_TRUE(preview.Ranges.empty());
    EXPECT_TRUE(preview.Changed);
  }
  // Exactly as many as the 2000 changes after the third row: reaching the limit is allowed, only
  // passing it gives up the ranges.
  const PassPreview whole = PreviewSubstitutionPass(text, compiled, 2000);
  EXPECT_TRUE(whole.RangesComplete);
  // Every byte was put in by a row: the ranges of the units join.
  EXPECT_EQ(whole.Ranges, (std::vector<ChangedRange>{{0, text.size()}}));

  // Cut at the newlines into pieces on two threads, the ranges are given up once all the
  // pieces' ranges number more than the most, and kept up to it.
  const std::string lines = Repeated("ab-\n", 1000);
  const PassResult lines_pass = RunSubstitutionPass(lines, compiled);
  const PassPreview all = PreviewInPieces(lines, compiled, 1000, nullptr, 64, 0);
  EXPECT_TRUE(all.RangesComplete);
  EXPECT_EQ(all.Ranges.size(), 1000u);
  // No row touches the newline, so each line keeps a range of its own. The text has 4000 bytes,
  // and the last range is [3996, 3999).
  EXPECT_EQ(all.Ranges.back(), (ChangedRange{lines.size() - 4, lines.size() - 1}));
  EXPECT_EQ(all.RowCounts, lines_pass.RowCounts);
  // One less than the 1000 ranges. A piece of about 64 bytes holds some 16 lines, far below the
  // limit, so only the sum over the pieces can pass it.
  const PassPreview over = PreviewInPieces(lines, compiled, 999, nullptr, 64, 0);
  EXPECT_FALSE(over.RangesComplete);
  EXPECT_TRUE(over.Ranges.empty());
  EXPECT_TRUE(over.Changed);
  EXPECT_EQ(over.RowCounts, lines_pass.RowCounts);
}

TEST(PassPreviewTest, StopsWhenTheCheckSaysSo) {
  // 1.2 million bytes, long enough for the check to be asked a fifth time before the preview is
  // done.
  const std::string text = Repeated("abc ", 300000);
  const SubstitutionTable table = {{"b", "B"}, {"Bc", "x"}, {"a", "A"}};
  for (const Case match : {Case::Exact, Case::Ignore}) {
    const CompiledTable compiled(table, PassDirection::Forward, match, CharacterSet::Utf8());
    // At once, and part of the way through a row's search of a text with changes.
    for (const int asked_before_stop : {0, 4}) {
      int asked = 0;
      // With 0 the first call already says stop; with 4 the first four calls let the preview go on
      // and the fifth stops it. Later calls keep saying stop.
      const PreviewStop stop = [&] { return asked++ >= asked_before_stop; };
      const PassPreview preview = PreviewSubstitutionPass(text, compiled, kPreviewMostRanges, stop);
      EXPECT_TRUE(preview.Stopped);
      // A stopped preview hands back no partial results: even the counts of rows already searched
      // are left out.
      EXPECT_TRUE(preview.RowCounts.empty());
      EXPECT_TRUE(preview.Ranges.empty());
    }
  }
}

}  // namespace
}  // namespace mutatesto::test
