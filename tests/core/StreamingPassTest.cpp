// SPDX-License-Identifier: GPL-3.0-or-later
// StreamingPass against RunSubstitutionPass: the same result and row counts, however the
// text is cut into pieces, where occurrences and characters straddle the cuts.
#include <gtest/gtest.h>

#include <optional>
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
PassResult Streamed(const std::string& text, const CompiledTable& table, std::mt19937& random) {
  StreamingPass pass(table);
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

PassResult Streamed(const std::string& text, const SubstitutionTable& table,
                    PassDirection direction, const CharacterSet& charset, std::mt19937& random) {
  return Streamed(text, CompiledTable(table, direction, Case::Exact, charset), random);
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

// Ignoring case each row searches an image made as the text comes, and in a set with lead
// bytes tells characters apart from where it cut: characters and find texts across the
// cuts, letters whose image differs when a cut splits them, lead bytes whose second byte
// is a letter. Against the pass over the whole text.
TEST(StreamingPass, IgnoringCaseAndWithLeadBytesGivesWhatTheWholeTextPassGives) {
  const std::vector<std::string> utf8_tokens = {"a",
                                                "A",
                                                "x",
                                                "X",
                                                "\xC3\xA9",
                                                "\xC3\x89",
                                                "\xC3",
                                                "\xA9",
                                                "\x80",
                                                "\xE2\x93\x90",
                                                "\xE2\x92\xB6",
                                                "\xC7\x86",
                                                "\xC7\x85",
                                                "\xF0\x90\x90\xA8",
                                                "\xF0\x90\x90\x80",
                                                "\r\n",
                                                "\0"s};
  const std::vector<std::string> single_byte_tokens = {"a",    "A",    "x",    "\xE9", "\xC9",
                                                       "\xFF", "\xBE", "\xBD", "\n"};
  // GBK: full-width "a" and "A", a lone lead byte, lead bytes with an ASCII second byte.
  const std::vector<std::string> double_byte_tokens = {
      "a", "A", "x", "\xA3\xE1", "\xA3\xC1", "\x81", "\xA3", "\xE1", "\x81\x61", "\x81\x41", "\n"};
  struct Subject {
    const char* name;
    std::optional<CharacterSet> charset;
    const std::vector<std::string>& tokens;
  };
  const Subject subjects[] = {
      {"C.UTF-8", CharacterSet::Utf8(), utf8_tokens},
      {"small UTF-8 mapping", CharacterSet::Utf8(SmallUpperMapping), utf8_tokens},
      {"Latin-9", Latin9Set(), single_byte_tokens},
      {"GBK-like", GbkLikeSet(), double_byte_tokens},
      {"zh_CN.GBK", CharacterSet::FromLocale("zh_CN.GBK"), double_byte_tokens},
  };
  for (const Subject& subject : subjects) {
    if (!subject.charset) return MissingLocale(subject.name);
    SCOPED_TRACE(subject.name);
    std::mt19937 random(11);
    const auto tokens = [&](std::size_t most) {
      std::string text;
      const std::size_t count = random() % (most + 1);
      for (std::size_t i = 0; i < count; ++i)
        text += subject.tokens[random() % subject.tokens.size()];
      return text;
    };
    for (int round = 0; round < 10000; ++round) {
      const std::string text = tokens(40);
      SubstitutionTable table(random() % 5);
      for (SubstitutionPair& pair : table) {
        pair.FindText = tokens(3);
        pair.ReplaceText = tokens(3);
      }
      const PassDirection direction =
          random() % 2 == 0 ? PassDirection::Forward : PassDirection::Reverse;
      const Case match =
          subject.charset->HasLeadBytes() && random() % 2 == 0 ? Case::Exact : Case::Ignore;
      const CompiledTable compiled(table, direction, match, *subject.charset);
      const PassResult whole = RunSubstitutionPassInPlace(text, compiled);
      const PassResult streamed = Streamed(text, compiled, random);
      ASSERT_EQ(Escaped(streamed.Text), Escaped(whole.Text))
          << "round " << round << ", text " << Escaped(text);
      ASSERT_EQ(streamed.RowCounts, whole.RowCounts) << "round " << round;
    }
  }
}

// Ignoring case a row hands the next the image of its output; where a character runs
// across an edge of a replacement the next row makes that image itself. Each text cut in two
// at every byte, and fed a byte at a time.
TEST(StreamingPass, ImagesHandedFromRowToRowFollowCharactersAcrossReplacements) {
  const struct {
    const char* name;
    std::string text;
    SubstitutionTable table;
  } cases[] = {
      // "é" after "X": the first row takes "X" and the lead byte, its "\xA9" stays alone.
      {"continuation byte after a replacement",
       "X\xC3\xA9 bbbbbb x\xC3\xA9",
       {{"X\xC3", "a"}, {"a\xA9", "!"}}},
      {"replacement that begins with a continuation byte",
       "\xC3X bbbbbb \xC3x",
       {{"X", "\xA9"}, {"\xC3\x89", "E"}}},
      {"deletion that joins a lead byte and a continuation byte",
       "\xC3X\xA9 bbbbbb \xC3x\xA9",
       {{"X", ""}, {"\xC3\x89", "E"}}},
      {"replacement that ends with a lead byte",
       "aXb\xA9 bbbb aX\xA9",
       {{"X", "\xC3"}, {"\xC3\x89", "E"}, {"a", "A"}}},
  };
  const CharacterSet utf8 = CharacterSet::Utf8();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CompiledTable table(c.table, PassDirection::Forward, Case::Ignore, utf8);
    const PassResult whole = RunSubstitutionPassInPlace(c.text, table);
    ASSERT_NE(whole.RowCounts[1], 0U);  // the second row finds what the first made
    for (std::size_t cut = 0; cut <= c.text.size() + 1; ++cut) {
      StreamingPass pass(table);
      std::string result;
      if (cut <= c.text.size()) {
        pass.Feed(std::string_view(c.text).substr(0, cut), result);
        pass.Feed(std::string_view(c.text).substr(cut), result);
      } else {
        for (const char byte : c.text) pass.Feed(std::string_view(&byte, 1), result);
      }
      pass.Finish(result);
      EXPECT_EQ(Escaped(result), Escaped(whole.Text)) << "cut at " << cut;
      EXPECT_EQ(pass.RowCounts(), whole.RowCounts) << "cut at " << cut;
    }
  }
}

// A long table's rows are filtered, and a row switched on late tells whether a candidate
// begins inside a character from a few bytes only in a set without lead bytes, matching
// exactly or ignoring case.
TEST(StreamingPass, StreamsEveryTableWhoseRowsAreNeverFiltered) {
  const SubstitutionTable few = {{"a", "b"}, {"c", "d"}};
  SubstitutionTable many;
  for (int i = 0; i < 100; ++i) many.push_back({"a" + std::to_string(i), "b"});
  const struct {
    const char* name;
    const SubstitutionTable& table;
    Case match;
    CharacterSet charset;
    RowFilterUse use;
    bool streams;
  } cases[] = {
      {"few rows ignoring case", few, Case::Ignore, CharacterSet::Utf8(), RowFilterUse::WhenItPays,
       true},
      {"few rows with lead bytes", few, Case::Exact, GbkLikeSet(), RowFilterUse::WhenItPays, true},
      {"many rows ignoring case", many, Case::Ignore, Latin9Set(), RowFilterUse::WhenItPays, true},
      {"many rows ignoring case in UTF-8", many, Case::Ignore, CharacterSet::Utf8(),
       RowFilterUse::WhenItPays, true},
      {"many rows ignoring case, double-byte set without lead bytes", many, Case::Ignore,
       Make(Set::DoubleByteWithoutLeadBytes), RowFilterUse::WhenItPays, true},
      {"many rows ignoring case with lead bytes", many, Case::Ignore, GbkLikeSet(),
       RowFilterUse::WhenItPays, false},
      {"many rows with lead bytes", many, Case::Exact, GbkLikeSet(), RowFilterUse::WhenItPays,
       false},
      {"many rows never filtered", many, Case::Ignore, GbkLikeSet(), RowFilterUse::Never, true},
      {"few rows always filtered", few, Case::Ignore, CharacterSet::Utf8(),
       RowFilterUse::AlwaysHashed, true},
      {"few rows always filtered with lead bytes", few, Case::Ignore, GbkLikeSet(),
       RowFilterUse::AlwaysHashed, false},
      {"many rows exactly", many, Case::Exact, CharacterSet::Utf8(), RowFilterUse::AlwaysHashed,
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamingPass::CanStream(
                  CompiledTable(c.table, PassDirection::Forward, c.match, c.charset, c.use)),
              c.streams)
        << c.name;
  }
}

TEST(StreamingPass, FiltersRowsInSetsWithoutLeadBytes) {
  EXPECT_TRUE(StreamingPass::CanStream(CharacterSet::Utf8()));
  EXPECT_TRUE(StreamingPass::CanStream(Latin9Set()));
  EXPECT_TRUE(StreamingPass::CanStream(Make(Set::DoubleByteWithoutLeadBytes)));
  EXPECT_FALSE(StreamingPass::CanStream(GbkLikeSet()));
}

}  // namespace
}  // namespace mutatesto::test
