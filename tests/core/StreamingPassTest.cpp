// SPDX-License-Identifier: GPL-3.0-or-later
// StreamingPass against RunSubstitutionPass: the same result and row counts, however the
// text is cut into pieces, where occurrences and characters straddle the cuts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CharacterSet.h"
#include "CompiledTable.h"
#include "StreamingPass.h"
#include "SubstitutionPass.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

using namespace std::string_literals;

// Whole characters, lone lead and continuation bytes, line breaks and a zero byte, so that
// needles and cuts fall inside characters as often as between them.
const std::vector<std::string> kTokens = {
    "a",    "b",  "ab",  "aa", "é", "è", "\xC3", "\xA9", "\x80", "\xE2\x82\xAC", "\xF0\x90\x90\xA8",
    "\r\n", "\n", "\0"s, " "};

std::string Tokens(std::mt19937& random, std::size_t most) {
  std::string text;
  const std::size_t count = random() % (most + 1);
  for (std::size_t i = 0; i < count; ++i) text += kTokens[random() % kTokens.size()];
  return text;
}

// The text fed in random pieces, empty ones among them; the result as it came out.
PassResult Streamed(const std::string& text, const SubstitutionTable& table,
                    PassDirection direction, const CharacterSet& charset, std::mt19937& random) {
  StreamingPass pass(CompiledTable(table, direction, Case::Exact, charset));
  std::string result;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t piece = std::min<std::size_t>(random() % 9, text.size() - at);
    pass.Feed(std::string_view(text).substr(at, piece), result);
    at += piece;
  }
  pass.Finish(result);
  return PassResult{result, PassOutcome::Changed, pass.RowCounts()};
}

TEST(StreamingPass, GivesWhatTheWholeTextPassGivesHoweverTheTextIsCut) {
  const CharacterSet sets[] = {CharacterSet::Utf8(), Latin9Set()};
  for (const CharacterSet& charset : sets) {
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
      const std::string text = Tokens(random, 40);
      SubstitutionTable table(random() % 5);
      for (SubstitutionPair& pair : table) {
        pair.FindText = Tokens(random, 3);
        pair.ReplaceText = Tokens(random, 3);
      }
      const PassDirection direction =
          random() % 2 == 0 ? PassDirection::Forward : PassDirection::Reverse;
      const PassResult whole = RunSubstitutionPass(text, table, Case::Exact, direction, charset);
      const PassResult streamed = Streamed(text, table, direction, charset, random);
      ASSERT_EQ(Escaped(streamed.Text), Escaped(whole.Text))
          << "round " << round << ", text " << Escaped(text);
      ASSERT_EQ(streamed.RowCounts, whole.RowCounts) << "round " << round;
    }
  }
}

// A needle longer than every piece, occurring across many cuts.
TEST(StreamingPass, LongNeedleAcrossManySmallPieces) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "xx" + std::string(i % 7, 'a') + "perché sì";
  const SubstitutionTable table = {{"perché sì", "no"}, {"noxx", "Ø"}};
  std::mt19937 random(3);
  const PassResult whole =
      RunSubstitutionPass(text, table, Case::Exact, PassDirection::Forward, CharacterSet::Utf8());
  const PassResult streamed =
      Streamed(text, table, PassDirection::Forward, CharacterSet::Utf8(), random);
  EXPECT_EQ(streamed.Text, whole.Text);
  EXPECT_EQ(streamed.RowCounts, (std::vector<std::size_t>{300, 299}));
}

// However large the pieces, each row holds back a few bytes, never a piece: a big table
// over a file read a megabyte at a time would otherwise take gigabytes.
TEST(StreamingPass, RowsHoldBackOnlyAFewBytesWhateverThePieces) {
  SubstitutionTable swaps;  // each row finds what the one before it gave
  for (int i = 0; i < 100; ++i) {
    swaps.push_back({"perché", "poiché"});
    swaps.push_back({"poiché", "perché"});
  }
  std::string words;  // the words straddle the cuts
  while (words.size() < (256u << 10)) words += "perché sì, ";
  std::string stray;  // long runs of stray continuation bytes, and a needle that starts with one
  for (int i = 0; i < 3; ++i) stray += "é" + std::string(100000, '\x80') + "perché x\xA9\x80 ";
  const struct {
    const char* name;
    const std::string& text;
    SubstitutionTable table;
  } cases[] = {
      {"many rows, words across the cuts", words, swaps},
      {"long runs of stray continuation bytes", stray, {{"perché", "poiché"}, {"\xA9\x80", "©"}}},
  };
  constexpr std::size_t kPiece = 64u << 10;
  constexpr std::size_t kMostPerRow = 64;
  const CharacterSet utf8 = CharacterSet::Utf8();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamingPass pass(CompiledTable(c.table, PassDirection::Forward, Case::Exact, utf8));
    std::string result;
    for (std::size_t at = 0; at < c.text.size(); at += kPiece) {
      pass.Feed(std::string_view(c.text).substr(at, kPiece), result);
      ASSERT_LE(pass.HeldCapacity(), c.table.size() * kMostPerRow) << "after byte " << at;
    }
    pass.Finish(result);
    const PassResult whole =
        RunSubstitutionPass(c.text, c.table, Case::Exact, PassDirection::Forward, utf8);
    EXPECT_TRUE(result == whole.Text);  // not printed: hundreds of kilobytes
    EXPECT_EQ(pass.RowCounts(), whole.RowCounts);
  }
}

TEST(StreamingPass, OnlyExactMatchingInSetsWithoutLeadBytes) {
  EXPECT_TRUE(StreamingPass::CanStream(Case::Exact, CharacterSet::Utf8()));
  EXPECT_TRUE(StreamingPass::CanStream(Case::Exact, Latin9Set()));
  EXPECT_FALSE(StreamingPass::CanStream(Case::Ignore, CharacterSet::Utf8()));
  EXPECT_FALSE(StreamingPass::CanStream(Case::Exact, GbkLikeSet()));
}

}  // namespace
}  // namespace mutatesto::test
