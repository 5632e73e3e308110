// SPDX-License-Identifier: GPL-3.0-or-later
// RunSubstitutionPass: row order, both directions, the character set and the outcome, one
// named row per case, each with the rows filtered every way.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CompiledTable.h"
#include "LiteralScan.h"
#include "PiecewiseRun.h"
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
constexpr Case kExact = Case::Exact;
constexpr Case kIgnore = Case::Ignore;

// A text large enough for the exact pass to run its rows on two threads, and what the rows
// of kTwoThreadsTable make of it: rows that occur only after others ran, and whose
// occurrences straddle the pieces.
struct LargeText {
  std::string text;
  std::string forward;
};

LargeText LinesOfNineMebibytes() {
  LargeText large;
  for (int i = 0; large.text.size() < (std::size_t{9} << 20); ++i) {
    const std::string number = std::to_string(i);
    large.text += "riga " + number + ": perché è così, città e caffè\n";
    // "3: siccome" takes the last digit of a number that ends in 3.
    large.forward += "riga " +
                     (number.back() == '3' ? number.substr(0, number.size() - 1) + "<tre> così"
                                           : number + ": SICì") +
                     ", paese e caffe\xCC\x80\r\n";
  }
  return large;
}

// Made once, by the first row that needs it.
const LargeText& Large() {
  static const LargeText large = LinesOfNineMebibytes();
  return large;
}

SubstitutionTable TwoThreadsTable() {
  SubstitutionTable table = {{"perché", "poiché"},  {"è", "e\xCC\x80"},     {"città", "paese"},
                             {"e\xCC\x80 ", ""},    {"poiché", "siccome"},  {"\n", "\r\n"},
                             {"caffèsiccome", "!"}, {"3: siccome", "<tre>"}};
  for (int i = 0; i < 40; ++i) table.push_back({"assente" + std::to_string(i), "x"});
  table.push_back({"siccome cos", "SIC"});
  return table;
}

// Many rows over a text longer than a search window: every row works on the output of the
// one before, also when the text grows and shrinks from row to row.
const SubstitutionTable kLongChain = {{"ciao", "salve"}, {"", "x"},         {"MONDO", "gente"},
                                      {"zzz", "y"},      {"salve", "CIAO"}, {"perché", "Perché"},
                                      {"\r\n", "\n"},    {"?", ""}};

// Past a million occurrences of a longer replacement the text is grown another way than
// below it.
constexpr std::size_t kMillions = 1200000;

// Texts of a given size in which a marker stands across the edge of every piece the pass
// takes (`offset` of its bytes before the edge) and once more at the very end, with filler
// between; what the rows make of each marker is `replaced`. The filler stays as it is.
struct EdgeMarker {
  const char* marker;
  std::size_t offset;
  const char* replaced;
};

std::string AtPieceEdges(std::size_t size, const EdgeMarker& edge, bool as_replaced) {
  const std::string_view marker = edge.marker;
  const std::string_view put = as_replaced ? edge.replaced : edge.marker;
  std::string text;
  std::size_t at = 0;  // bytes of the text made so far
  const auto place = [&](std::size_t where) {
    text.append(where - at, 'x');
    text.append(put);
    at = where + marker.size();
  };
  for (std::size_t piece_edge = kPassPiece; piece_edge - edge.offset + marker.size() <= size;
       piece_edge += kPassPiece) {
    place(piece_edge - edge.offset);
  }
  if (size >= at + 1 + marker.size()) place(size - marker.size());
  text.append(size - at, 'x');
  return text;
}

// The markers: a lower-case letter whose image differs cut by the edge (two bytes in UTF-8,
// three, a double-byte pair whose second byte is an ASCII letter that must not be taken
// alone), and find texts across the edge.
constexpr EdgeMarker kEdgeMarkers[] = {
    {"x\xC3\xA9x", 2, "[]"},      // "xéx": the edge between the bytes of "é"
    {"x\xE2\x93\x90x", 2, "+"},   // "xⓐx": the edge inside the three bytes of "ⓐ"
    {"ab\xE9\x63\x64", 2, "[]"},  // Latin-9 "abécd" across the edge
    {"a\x81\x61\x62", 2, "ok"},   // "a", a lead byte before the edge, "ab" after
};

template <int Marker, std::size_t Size>
std::string EdgeText() {
  return AtPieceEdges(Size, kEdgeMarkers[Marker], false);
}

template <int Marker, std::size_t Size>
std::string EdgeResult() {
  return AtPieceEdges(Size, kEdgeMarkers[Marker], true);
}

const SubstitutionTable kEdgeUtf8Rows = {{"X\xC3\x89X", "<>"}, {"<>", "[]"}};
const SubstitutionTable kEdgeThreeByteRows = {{"\xE2\x92\xB6", "D"}, {"xDx", "+"}};
const SubstitutionTable kEdgeLatin9Rows = {{"AB\xC9\x43\x44", "<>"}, {"<>", "[]"}};
// The "a" alone becomes "!", the one paired with the lead byte stays; then the whole.
const SubstitutionTable kEdgeLeadByteRows = {{"A", "!"}, {"!\x81\x61\x42", "ok"}};
const SubstitutionTable kEdgeLeadByteExactRows = {{"a", "!"}, {"!\x81\x61\x62", "ok"}};

constexpr std::size_t kPiece = kPassPiece;
constexpr std::size_t kTwoThreads = kTwoThreadsFrom;

// A row's text: written in the row (so not explicit), or, for the long ones, made when the
// row runs, so that not every test process pays for making them all.
class RowText {
 public:
  RowText(const char* bytes) : bytes_(bytes) {}
  RowText(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit RowText(std::string (*make)()) : make_(make) {}

  [[nodiscard]] std::string Get() const { return make_ != nullptr ? make_() : bytes_; }

 private:
  std::string bytes_;
  std::string (*make_)() = nullptr;
};

struct PassRow {
  const char* name;
  RowText text;
  SubstitutionTable table;
  Case match;
  PassDirection direction;
  RowText expected;
  PassOutcome outcome;
  Set set = Set::Utf8;
};

const PassRow kCases[] = {
    // Nothing to do.
    {"EmptyTableLeavesTheText", "ciao", {}, kExact, kForward, "ciao", kNotFound},
    {"AllRowsEmptyLeaveTheText",
     "ciao",
     {{"", ""}, {"", ""}, {"", ""}},
     kIgnore,
     kForward,
     "ciao",
     kNotFound},
    {"EmptyTextIsNotFound", "", {{"a", "b"}}, kExact, kForward, "", kNotFound},
    {"EmptyTextIsNotFoundInReverse", "", {{"a", "b"}}, kIgnore, kReverse, "", kNotFound},
    {"EmptyFindTextDoesNothingForward", "abc", {{"", "x"}}, kExact, kForward, "abc", kNotFound},
    {"EmptyReplaceTextDoesNothingInReverse", "x", {{"x", ""}}, kExact, kReverse, "x", kNotFound},
    {"ForwardRowDeletesItsFindText", "axbx", {{"x", ""}}, kExact, kForward, "ab", kChanged},
    // Outcome by bytes.
    {"SameCellsExactlyIsNotFound", "ciao", {{"ciao", "ciao"}}, kExact, kForward, "ciao", kNotFound},
    {"SameCellsIgnoringCaseRewriteInTheCellsCase",
     "CIAO",
     {{"ciao", "ciao"}},
     kIgnore,
     kForward,
     "ciao",
     kChanged},
    {"OutcomeComparesCaseExactly", "ciao", {{"ciao", "Ciao"}}, kIgnore, kForward, "Ciao", kChanged},
    {"ExactPassMissesAnotherCase",
     "CIAO",
     {{"ciao", "salve"}},
     kExact,
     kForward,
     "CIAO",
     kNotFound},
    {"RowsThatUndoEachOtherAreNotFound",
     "a",
     {{"a", "b"}, {"b", "a"}},
     kExact,
     kForward,
     "a",
     kNotFound},
    {"RowsThatUndoEachOtherOverMoreText",
     "ab",
     {{"a", "b"}, {"b", "a"}},
     kExact,
     kForward,
     "aa",
     kChanged},
    // Row order.
    {"LaterRowSeesTextAnEarlierRowInserted",
     "a",
     {{"a", "b"}, {"b", "c"}},
     kExact,
     kForward,
     "c",
     kChanged},
    {"ReverseWalksTheRowsTopToBottom",
     "c",
     {{"a", "b"}, {"b", "c"}},
     kExact,
     kReverse,
     "b",
     kChanged},
    {"ReverseTurnsEveryReplaceTextBack",
     "due due",
     {{"uno", "due"}},
     kExact,
     kReverse,
     "uno uno",
     kChanged},
    {"ReverseInsertsTheFindTextAsTyped",
     "salve salve",
     {{"ciao", "salve"}},
     kIgnore,
     kReverse,
     "ciao ciao",
     kChanged},
    {"ForwardIgnoringCaseInsertsTheReplaceTextAsTyped",
     "Ciao CIAO",
     {{"ciao", "salve"}},
     kIgnore,
     kForward,
     "salve salve",
     kChanged},
    {"ReverseOverTextEditedByHand", "xbx", {{"a", "b"}}, kExact, kReverse, "xax", kChanged},
    {"IgnoreCaseLaterRowSearchesTheNewText",
     "a",
     {{"a", "xyz"}, {"Z", "-"}},
     kIgnore,
     kForward,
     "xy-",
     kChanged},
    {"IgnoreCaseLaterRowNoLongerFindsReplacedText",
     "ab",
     {{"B", "c"}, {"b", "d"}},
     kIgnore,
     kForward,
     "ac",
     kChanged},
    {"IgnoreCaseLaterRowSeesACharacterAnEarlierRowCompleted",
     "a\xC3x",
     {{"x", "\xA9"}, {"É", "E"}},
     kIgnore,
     kForward,
     "aE",
     kChanged},
    {"IgnoreCaseLaterRowSeesACharacterAnEarlierRowBroke",
     "aéb",
     {{"\xC3", "z"},
      {"\xA9"
       "B",
       "-"}},
     kIgnore,
     kForward,
     "az-",
     kChanged},
    // Cells are plain bytes.
    {"SpaceCellReplacesEverySpace", "a b  c", {{" ", "_"}}, kExact, kForward, "a_b__c", kChanged},
    {"LineBreakCellIsSearched",
     "uno\r\ndue",
     {{"\r\n", " "}},
     kExact,
     kForward,
     "uno due",
     kChanged},
    {"OccurrenceMaySpanALineBreak",
     "uno\r\ndue",
     {{"o\r\nd", "O D"}},
     kExact,
     kForward,
     "unO Due",
     kChanged},
    {"NoWildcardsOrEscapes",
     "a.b*c\\n",
     {{".", "!"}, {"*", "?"}, {"\\n", "N"}},
     kExact,
     kForward,
     "a!b?cN",
     kChanged},
    {"ZeroBytesAreOrdinaryBytes",
     "a\0b\0\0c"s,
     {{"\0"s, "-"}, {"b-", "\0\0"s}, {"\0-C"s, "\0"s}},
     kIgnore,
     kForward,
     "a-\0\0"s,
     kChanged},
    {"ReverseDoesNotRestoreADeletion", "ab", {{"x", ""}}, kExact, kReverse, "ab", kNotFound},
    // The character set passed in decides.
    {"LeadByteTakesTheByteAfterIt",
     "\x81\x41",
     {{"A", "x"}},
     kExact,
     kForward,
     "\x81\x41",
     kNotFound,
     Set::GbkLike},
    {"SingleByteSetHasNoLeadBytes",
     "\x81\x41",
     {{"A", "x"}},
     kExact,
     kForward,
     "\x81x",
     kChanged,
     Set::Latin9},
    // Long texts.
    {"LongChainOfRowsOverALongText", Repeated("Ciao mondo, perché no?\r\n", 6000), kLongChain,
     kIgnore, kForward, Repeated("CIAO gente, Perché no\n", 6000), kChanged},
    {"MillionsOfOccurrencesOfALongerReplacement",
     RowText([] { return Repeated("xé", kMillions); }),
     {{"x", "yz"}},
     kExact,
     kForward,
     RowText([] { return Repeated("yzé", kMillions); }),
     kChanged},
    {"MillionsOfOccurrencesOfALongerReplacementIgnoringCase",
     RowText([] { return Repeated("xé", kMillions); }),
     {{"X", "yz"}, {"É", "e"}},
     kIgnore,
     kForward,
     RowText([] { return Repeated("yze", kMillions); }),
     kChanged},
    {"PiecesOnTwoThreads", RowText([] { return Large().text; }), TwoThreadsTable(), kExact,
     kForward, RowText([] { return Large().forward; }), kChanged},
    {"PiecesOnTwoThreadsInReverse", RowText([] { return Large().text; }), TwoThreadsTable(), kExact,
     kReverse, RowText([] { return Large().text; }), kNotFound},
    {"IgnoringCaseEdgeInsideATwoByteLetterJustBelowAPiece", RowText(EdgeText<0, kPiece - 1>),
     kEdgeUtf8Rows, kIgnore, kForward, RowText(EdgeResult<0, kPiece - 1>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideADoubleBytePairJustBelowAPiece", RowText(EdgeText<3, kPiece - 1>),
     kEdgeLeadByteRows, kIgnore, kForward, RowText(EdgeResult<3, kPiece - 1>), kChanged,
     Set::GbkLike},
    {"IgnoringCaseEdgeInsideATwoByteLetterOfAPiece", RowText(EdgeText<0, kPiece>), kEdgeUtf8Rows,
     kIgnore, kForward, RowText(EdgeResult<0, kPiece>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideADoubleBytePairOfAPiece", RowText(EdgeText<3, kPiece>),
     kEdgeLeadByteRows, kIgnore, kForward, RowText(EdgeResult<3, kPiece>), kChanged, Set::GbkLike},
    {"IgnoringCaseEdgeInsideATwoByteLetterJustAboveAPiece", RowText(EdgeText<0, kPiece + 1>),
     kEdgeUtf8Rows, kIgnore, kForward, RowText(EdgeResult<0, kPiece + 1>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideATwoByteLetterAcrossTheOnlyEdge", RowText(EdgeText<0, kPiece + 2>),
     kEdgeUtf8Rows, kIgnore, kForward, RowText(EdgeResult<0, kPiece + 2>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideADoubleBytePairJustAboveAPiece", RowText(EdgeText<3, kPiece + 1>),
     kEdgeLeadByteRows, kIgnore, kForward, RowText(EdgeResult<3, kPiece + 1>), kChanged,
     Set::GbkLike},
    {"IgnoringCaseEdgeInsideADoubleBytePairAcrossTheOnlyEdge", RowText(EdgeText<3, kPiece + 2>),
     kEdgeLeadByteRows, kIgnore, kForward, RowText(EdgeResult<3, kPiece + 2>), kChanged,
     Set::GbkLike},
    {"IgnoringCaseEdgeInsideATwoByteLetterJustBelowTwoThreads",
     RowText(EdgeText<0, kTwoThreads - 1>), kEdgeUtf8Rows, kIgnore, kForward,
     RowText(EdgeResult<0, kTwoThreads - 1>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideADoubleBytePairJustBelowTwoThreads",
     RowText(EdgeText<3, kTwoThreads - 1>), kEdgeLeadByteRows, kIgnore, kForward,
     RowText(EdgeResult<3, kTwoThreads - 1>), kChanged, Set::GbkLike},
    {"IgnoringCaseEdgeInsideATwoByteLetterAtTwoThreads", RowText(EdgeText<0, kTwoThreads>),
     kEdgeUtf8Rows, kIgnore, kForward, RowText(EdgeResult<0, kTwoThreads>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideADoubleBytePairAtTwoThreads", RowText(EdgeText<3, kTwoThreads>),
     kEdgeLeadByteRows, kIgnore, kForward, RowText(EdgeResult<3, kTwoThreads>), kChanged,
     Set::GbkLike},
    {"IgnoringCaseEdgeInsideATwoByteLetterJustAboveTwoThreads",
     RowText(EdgeText<0, kTwoThreads + 1>), kEdgeUtf8Rows, kIgnore, kForward,
     RowText(EdgeResult<0, kTwoThreads + 1>), kChanged, Set::Utf8},
    {"IgnoringCaseEdgeInsideADoubleBytePairJustAboveTwoThreads",
     RowText(EdgeText<3, kTwoThreads + 1>), kEdgeLeadByteRows, kIgnore, kForward,
     RowText(EdgeResult<3, kTwoThreads + 1>), kChanged, Set::GbkLike},
    {"IgnoringCaseEdgeInsideAThreeByteLetterJustBelowAPiece", RowText(EdgeText<1, kPiece - 1>),
     kEdgeThreeByteRows, kIgnore, kForward, RowText(EdgeResult<1, kPiece - 1>), kChanged,
     Set::Utf8},
    {"IgnoringCaseFindTextAcrossAnEdgeLatin9JustBelowAPiece", RowText(EdgeText<2, kPiece - 1>),
     kEdgeLatin9Rows, kIgnore, kForward, RowText(EdgeResult<2, kPiece - 1>), kChanged, Set::Latin9},
    {"ExactEdgeInsideADoubleBytePairJustBelowAPiece", RowText(EdgeText<3, kPiece - 1>),
     kEdgeLeadByteExactRows, kExact, kForward, RowText(EdgeResult<3, kPiece - 1>), kChanged,
     Set::GbkLike},
    {"IgnoringCaseEdgeInsideAThreeByteLetterOfAPiece", RowText(EdgeText<1, kPiece>),
     kEdgeThreeByteRows, kIgnore, kForward, RowText(EdgeResult<1, kPiece>), kChanged, Set::Utf8},
    {"IgnoringCaseFindTextAcrossAnEdgeLatin9OfAPiece", RowText(EdgeText<2, kPiece>),
     kEdgeLatin9Rows, kIgnore, kForward, RowText(EdgeResult<2, kPiece>), kChanged, Set::Latin9},
    {"ExactEdgeInsideADoubleBytePairOfAPiece", RowText(EdgeText<3, kPiece>), kEdgeLeadByteExactRows,
     kExact, kForward, RowText(EdgeResult<3, kPiece>), kChanged, Set::GbkLike},
    {"IgnoringCaseEdgeInsideAThreeByteLetterJustAboveAPiece", RowText(EdgeText<1, kPiece + 1>),
     kEdgeThreeByteRows, kIgnore, kForward, RowText(EdgeResult<1, kPiece + 1>), kChanged,
     Set::Utf8},
    {"IgnoringCaseEdgeInsideAThreeByteLetterAcrossTheOnlyEdge", RowText(EdgeText<1, kPiece + 2>),
     kEdgeThreeByteRows, kIgnore, kForward, RowText(EdgeResult<1, kPiece + 2>), kChanged,
     Set::Utf8},
    {"IgnoringCaseFindTextAcrossAnEdgeLatin9JustAboveAPiece", RowText(EdgeText<2, kPiece + 1>),
     kEdgeLatin9Rows, kIgnore, kForward, RowText(EdgeResult<2, kPiece + 1>), kChanged, Set::Latin9},
    {"IgnoringCaseFindTextAcrossAnEdgeLatin9AcrossTheOnlyEdge", RowText(EdgeText<2, kPiece + 2>),
     kEdgeLatin9Rows, kIgnore, kForward, RowText(EdgeResult<2, kPiece + 2>), kChanged, Set::Latin9},
    {"ExactEdgeInsideADoubleBytePairJustAboveAPiece", RowText(EdgeText<3, kPiece + 1>),
     kEdgeLeadByteExactRows, kExact, kForward, RowText(EdgeResult<3, kPiece + 1>), kChanged,
     Set::GbkLike},
    {"ExactEdgeInsideADoubleBytePairAcrossTheOnlyEdge", RowText(EdgeText<3, kPiece + 2>),
     kEdgeLeadByteExactRows, kExact, kForward, RowText(EdgeResult<3, kPiece + 2>), kChanged,
     Set::GbkLike},
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const PassRow& c, std::ostream* out) { *out << c.name; }

// The ways a pass may filter its rows: each must give the same text and counts.
std::vector<RowFilterUse> FilterUses() {
  std::vector<RowFilterUse> uses = {RowFilterUse::WhenItPays, RowFilterUse::Never,
                                    RowFilterUse::AlwaysHashed};
  for (const LiteralScanKind kind : AvailableLiteralScanKinds()) {
    if (kind == LiteralScanKind::Hyperscan) uses.push_back(RowFilterUse::AlwaysHyperscan);
  }
  return uses;
}

class SubstitutionPassCase : public testing::TestWithParam<PassRow> {};

TEST_P(SubstitutionPassCase, GivesTheExpectedTextAndOutcome) {
  const PassRow& c = GetParam();
  const std::string text = c.text.Get();
  const std::string expected = c.expected.Get();
  for (const RowFilterUse use : FilterUses()) {
    SCOPED_TRACE(testing::Message() << "row filter " << static_cast<int>(use));
    const CompiledTable table(c.table, c.direction, c.match, Make(c.set), use);
    const PassResult result = RunSubstitutionPass(text, table);
    EXPECT_TRUE(result.Text == expected) << Escaped(result.Text.substr(0, 200));
    EXPECT_EQ(result.Outcome, c.outcome);

    // In place the outcome only tells whether rows replaced something.
    const PassResult in_place = RunSubstitutionPassInPlace(text, table);
    EXPECT_TRUE(in_place.Text == expected) << Escaped(in_place.Text.substr(0, 200));
    EXPECT_EQ(in_place.RowCounts, result.RowCounts);
    const bool replaced = std::any_of(result.RowCounts.begin(), result.RowCounts.end(),
                                      [](std::size_t count) { return count > 0; });
    EXPECT_EQ(in_place.Outcome, replaced ? PassOutcome::Replaced : kNotFound);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, SubstitutionPassCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PassRow>& info) {
                           return info.param.name;
                         });

struct CountCase {
  const char* name;
  std::string text;
  SubstitutionTable table;
  Case match;
  PassDirection direction;
  std::vector<std::size_t> row_counts;
};

const CountCase kCountCases[] = {
    {"OneCountPerRowInTableOrder",
     "aab",
     {{"a", "x"}, {"b", "y"}, {"c", "z"}},
     kExact,
     kForward,
     {2, 1, 0}},
    {"EmptyFindTextCountsNothing", "ab", {{"", "x"}, {"b", "yy"}}, kExact, kForward, {0, 1}},
    {"LaterRowCountsWhatEarlierRowsInserted",
     "a",
     {{"a", "bb"}, {"b", "c"}},
     kExact,
     kForward,
     {1, 2}},
    {"RowsThatUndoEachOtherStillCount", "ab", {{"a", "x"}, {"x", "a"}}, kExact, kForward, {1, 1}},
    {"ReverseCountsTheReplaceTexts", "dd d", {{"u", "d"}, {"dd", ""}}, kExact, kReverse, {3, 0}},
    {"IgnoringCaseCountsEveryCase", "Ciao CIAO ciao", {{"ciao", "x"}}, kIgnore, kForward, {3}},
    {"EmptyTableHasNoCounts", "abc", {}, kExact, kForward, {}},
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class RowCountCase : public testing::TestWithParam<CountCase> {};

TEST_P(RowCountCase, CountsTheReplacementsOfEachRow) {
  const CountCase& c = GetParam();
  const PassResult result =
      RunSubstitutionPass(c.text, c.table, c.match, c.direction, CharacterSet::Utf8());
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
enum class Way { Copy, InPlace };

struct StepCase {
  const char* name;
  std::string text;
  SubstitutionTable table;
  Case match;
  Set set;
  Way way;
  std::vector<PassStep> steps;
};

constexpr auto kBytes = PassStep::Measure::Bytes;
constexpr auto kRows = PassStep::Measure::Rows;

const StepCase kStepCases[] = {
    // An empty text: no step in bytes, whose total would be 0.
    {"EmptyTextPiecewiseTellsNoStep", "", {{"a", "b"}}, kExact, Set::Utf8, Way::Copy, {}},
    {"EmptyTextPiecewiseWithoutRowsTellsNoStep", "", {}, kExact, Set::Utf8, Way::Copy, {}},
    {"EmptyTextIgnoringCasePiecewiseTellsNoStep",
     "",
     {{"a", "b"}, {"c", "d"}},
     kIgnore,
     Set::Utf8,
     Way::Copy,
     {}},
    {"EmptyTextWithLeadBytesPiecewiseTellsNoStep",
     "",
     {{"a", "b"}},
     kExact,
     Set::GbkLike,
     Way::Copy,
     {}},
    {"EmptyTextWithLeadBytesInPlaceTellsEachRow",
     "",
     {{"a", "b"}},
     kExact,
     Set::GbkLike,
     Way::InPlace,
     {{kRows, 1, 1}}},
    {"EmptyTextInPlaceTellsEachRow",
     "",
     {{"a", "b"}},
     kExact,
     Set::Utf8,
     Way::InPlace,
     {{kRows, 1, 1}}},
    {"EmptyTextWithoutRowsTellsNoStep", "", {}, kIgnore, Set::Utf8, Way::Copy, {}},
    // A text: its bytes from the start, or each row.
    {"TextPiecewiseTellsItsStart",
     "abc",
     {{"a", "b"}},
     kExact,
     Set::Utf8,
     Way::Copy,
     {{kBytes, 0, 3}}},
    {"TextPiecewiseWithoutRowsTellsItsStart",
     "abc",
     {},
     kExact,
     Set::Utf8,
     Way::Copy,
     {{kBytes, 0, 3}}},
    {"TextIgnoringCasePiecewiseTellsItsStart",
     "abc",
     {{"a", "b"}, {"c", "d"}},
     kIgnore,
     Set::Utf8,
     Way::Copy,
     {{kBytes, 0, 3}}},
    {"TextIgnoringCaseInPlaceTellsEachRow",
     "abc",
     {{"a", "b"}, {"c", "d"}},
     kIgnore,
     Set::Utf8,
     Way::InPlace,
     {{kRows, 1, 2}, {kRows, 2, 2}}},
    {"TextEmptiedByARowStillTellsEachRow",
     "a",
     {{"A", ""}, {"b", "c"}},
     kIgnore,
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
  const CharacterSet charset = Make(c.set);
  std::vector<PassStep> steps;
  const PassProgress progress = [&steps](const PassStep& step) { steps.push_back(step); };
  if (c.way == Way::Copy) {
    (void)RunSubstitutionPass(c.text, c.table, c.match, kForward, charset, progress);
  } else {
    (void)RunSubstitutionPassInPlace(c.text, c.table, c.match, kForward, charset, progress);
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
  (void)RunSubstitutionPass(text, {{"a", "b"}, {"b", "c"}}, kExact, kForward, CharacterSet::Utf8(),
                            [&steps](const PassStep& step) { steps.push_back(step); });
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.front(), (PassStep{kBytes, 0, text.size()}));
  ExpectWithinTheStepContract(steps);
}

}  // namespace
}  // namespace mutatesto::test
