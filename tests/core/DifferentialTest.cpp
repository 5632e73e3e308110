// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceAllText, RunSubstitutionPass and the upper-case image against the plain model of
// Reference.h, over many random cases made from a small alphabet per character set.
#include <gtest/gtest.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CharacterSet.h"
#include "CompiledTable.h"
#include "EachInstructionSet.h"
#include "EditedText.h"
#include "EditedTextFinder.h"
#include "LiteralScan.h"
#include "PassPreview.h"
#include "PreviewPieces.h"
#include "Reference.h"
#include "ReplaceAllText.h"
#include "StreamingPass.h"
#include "SubstitutionPass.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

using namespace std::string_literals;

Case MatchOf(bool ignore_case) { return ignore_case ? Case::Ignore : Case::Exact; }

struct Subject {
  std::string name;
  CharacterSet charset;
  ReferenceCharset model;
  // The alphabet: byte strings from which texts, patterns and cells are put together.
  std::vector<std::string> tokens;
};

ReferenceCharset Utf8Model(std::function<char32_t(char32_t)> to_upper) {
  ReferenceCharset model;
  model.kind = CharacterSet::Kind::Utf8;
  model.to_upper = std::move(to_upper);
  return model;
}

// Letters in both cases, letters whose upper-case form is longer or shorter, malformed
// pieces (a lone lead byte, a stray continuation byte, an overlong form, a cut sequence).
std::vector<std::string> Utf8Tokens() {
  return {"a"s,
          "A"s,
          "b"s,
          "B"s,
          "i"s,
          "I"s,
          "s"s,
          "\r"s,
          "\n"s,
          "\0"s,
          "é"s,
          "É"s,
          "ı"s,
          "ſ"s,
          "ǆ"s,
          "Ǆ"s,
          "ⱥ"s,
          "\U00010428"s,
          "\U00010400"s,
          "\xC3"s,
          "\xA9"s,
          "\x89"s,
          "\xC0\xA9"s,
          "\xE2\xB1"s,
          "\xED\xA0\x80"s,
          "aaaaaaaaaaaaaaaaaaaa"s};
}

Subject SmallUtf8Subject() {
  return {"Utf8WithSmallMapping", CharacterSet::Utf8(SmallUpperMapping),
          Utf8Model(SmallUpperMapping), Utf8Tokens()};
}

Subject CUtf8Subject(locale_t c_utf8) {
  auto to_upper = [c_utf8](char32_t c) {
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), c_utf8));
  };
  return {"Utf8OfCLocale", CharacterSet::Utf8(), Utf8Model(to_upper), Utf8Tokens()};
}

Subject Latin9Subject() {
  ReferenceCharset model;
  model.kind = CharacterSet::Kind::SingleByte;
  model.upper = Latin9UpperTable();
  return {"Latin9",
          Latin9Set(),
          model,
          {"a"s, "A"s, "b"s, "B"s, "\r"s, "\n"s, "\0"s, "\xE9"s, "\xC9"s, "\xFF"s, "\xBE"s, "\xF7"s,
           "\xA9"s, "\xC3"s, "bbbbbbbbbbbbbbbbbbbbbbbbb"s}};
}

// Lead bytes, trail bytes that are letters, pairs, and bytes above 0x7F that the table
// maps (they count only where a lead byte stands alone at the end).
Subject GbkLikeSubject() {
  ReferenceCharset model;
  model.kind = CharacterSet::Kind::DoubleByte;
  model.upper = Latin9UpperTable();
  model.lead = GbkLeadBytes();
  return {"GbkLike",
          CharacterSet::DoubleByte(model.upper, model.lead),
          model,
          {"a"s, "A"s, "b"s, "B"s, "\r"s, "\n"s, "\0"s, "\x81"s, "\xB0"s, "\xE9"s, "\xC9"s,
           "\x81\x61"s, "\xB0\xA1"s, "@"s, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"s}};
}

class Random final {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  std::size_t Below(std::size_t bound) { return engine_() % bound; }
  bool OneIn(std::size_t n) { return Below(n) == 0; }

  std::string Tokens(const std::vector<std::string>& alphabet, std::size_t max_count) {
    std::string out;
    const std::size_t count = Below(max_count + 1);
    for (std::size_t i = 0; i < count; ++i) out += alphabet[Below(alphabet.size())];
    return out;
  }

  // A text: mostly short, now and then long enough for the sixteen-byte paths.
  std::string Text(const std::vector<std::string>& alphabet) {
    return Tokens(alphabet, OneIn(8) ? 120 : 14);
  }

  // A few tokens repeated to about `size` bytes, some of them then changed: a text where a
  // long needle nearly matches almost everywhere.
  std::string Repetitive(const std::vector<std::string>& alphabet, std::size_t size) {
    std::string word;
    while (word.empty()) word = Tokens(alphabet, 3);
    std::string text;
    while (text.size() < size) {
      text += OneIn(300) ? alphabet[Below(alphabet.size())] : word;
    }
    return text;
  }

  // A long piece cut out of the text (it may split a character), half the time with one byte
  // changed to a byte of the alphabet.
  std::string LongPiece(const std::string& text, const std::vector<std::string>& alphabet) {
    const std::size_t size = 100 + Below(300);
    std::string piece = text.substr(Below(text.size() - size), size);
    if (OneIn(2)) {
      const std::string& token = alphabet[Below(alphabet.size())];
      piece[Below(piece.size())] = token[Below(token.size())];
    }
    return piece;
  }

  // Half the time a piece cut out of the text (it may split a character), otherwise new.
  std::string Piece(const std::string& text, const std::vector<std::string>& alphabet) {
    if (!text.empty() && OneIn(2)) {
      const std::size_t start = Below(text.size());
      return text.substr(start, 1 + Below(5));
    }
    return Tokens(alphabet, 3);
  }

 private:
  std::mt19937 engine_;
};

std::string FlagsName(ReplaceFlags flags) {
  std::string name = (flags & ReplaceAll) != 0 ? "ReplaceAll" : "first only";
  if ((flags & IgnoreCase) != 0) name += " | IgnoreCase";
  return name;
}

std::string Describe(const SubstitutionTable& table) {
  std::ostringstream out;
  for (const SubstitutionPair& pair : table) {
    out << "\n    (" << Escaped(pair.FindText) << ", " << Escaped(pair.ReplaceText) << ")";
  }
  return out.str();
}

// A pass's case, for a failure's message.
std::string PassCase(const Subject& subject, int round, const std::string& text,
                     const SubstitutionTable& table, bool ignore_case, PassDirection direction) {
  return subject.name + " round " + std::to_string(round) + "\n  text " + Escaped(text) +
         "\n  table" + Describe(table) + "\n  ignore case " + (ignore_case ? "yes" : "no") + ", " +
         (direction == PassDirection::Forward ? "Forward" : "Reverse");
}

// A double-byte set that has no lead bytes: a byte a character, as in a single-byte set.
Subject DoubleByteWithoutLeadBytesSubject() {
  ReferenceCharset model;
  model.kind = CharacterSet::Kind::DoubleByte;
  model.upper = AsciiUpperTable();
  return {"DoubleByteWithoutLeadBytes",
          CharacterSet::DoubleByte(model.upper, {}),
          model,
          {"a"s, "A"s, "b"s, "B"s, "\r"s, "\n"s, "\0"s, "\xE9"s, "\xC9"s, "\x81"s,
           "bbbbbbbbbbbbbbbbbbbbbbbbb"s}};
}

std::vector<Subject> Subjects() {
  std::vector<Subject> subjects = {SmallUtf8Subject(), Latin9Subject(), GbkLikeSubject()};
  static const locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (c_utf8 != locale_t{}) subjects.push_back(CUtf8Subject(c_utf8));
  return subjects;
}

class DifferentialTest : public EachInstructionSet {
 protected:
  // The table compiled for the instruction set under test.
  CompiledTable Compiled(const SubstitutionTable& table, bool ignore_case, PassDirection direction,
                         const CharacterSet& charset) const {
    return CompiledTable(table, direction, MatchOf(ignore_case), charset, RowFilterUse::WhenItPays,
                         GetParam());
  }
};
INSTANTIATE_TEST_SUITE_P(OnEachInstructionSet, DifferentialTest,
                         ::testing::ValuesIn(AvailableInstructionSets()), InstructionSetName);

TEST_P(DifferentialTest, UpperCaseImageAgreesWithTheModel) {
  for (const Subject& subject : Subjects()) {
    Random random(20240601);
    for (int round = 0; round < 3000; ++round) {
      const std::string text = random.Tokens(subject.tokens, 80);
      const std::string expected = ReferenceUpperCaseImage(text, subject.model);
      ASSERT_EQ(Escaped(subject.charset.UpperCaseImage(text)), Escaped(expected))
          << subject.name << " round " << round << "\n  text " << Escaped(text);
    }
  }
}

constexpr ReplaceFlags kFlagChoices[] = {ReplaceAll, ReplaceAll | IgnoreCase, 0, IgnoreCase};

// Whether ReplaceAllText gives what the model gives.
::testing::AssertionResult ReplaceAllTextAgrees(const Subject& subject, const std::string& text,
                                                const std::string& pattern,
                                                const std::string& replacement, ReplaceFlags flags,
                                                InstructionSet set) {
  const std::string expected =
      ReferenceReplaceAllText(text, pattern, replacement, flags, subject.model);
  const std::string actual =
      ReplaceAllText(text, pattern, replacement, flags, subject.charset, set);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << subject.name << "\n  text        " << Escaped(text) << "\n  pattern     "
         << Escaped(pattern) << "\n  replacement " << Escaped(replacement) << "\n  flags       "
         << FlagsName(flags) << "\n  expected    " << Escaped(expected) << "\n  actual      "
         << Escaped(actual);
}

TEST_P(DifferentialTest, ReplaceAllTextAgreesWithTheModel) {
  for (const Subject& subject : Subjects()) {
    Random random(7);
    for (int round = 0; round < 20000; ++round) {
      const std::string text = random.Text(subject.tokens);
      const std::string pattern = random.Piece(text, subject.tokens);
      const std::string replacement = random.Tokens(subject.tokens, 3);
      const ReplaceFlags flags = kFlagChoices[random.Below(4)];
      ASSERT_TRUE(ReplaceAllTextAgrees(subject, text, pattern, replacement, flags, GetParam()))
          << "round " << round;
    }
  }
}

// Long needles in repetitive texts, found where they begin inside characters too: enough
// candidates fail late for the search to give up filtering and go on with Two-Way.
TEST_P(DifferentialTest, LongNearMissesInRepetitiveTextsAgreeWithTheModel) {
  for (const Subject& subject : Subjects()) {
    Random random(1618);
    for (int round = 0; round < 40; ++round) {
      const std::string text = random.Repetitive(subject.tokens, 2000 + random.Below(3000));
      const std::string pattern = random.LongPiece(text, subject.tokens);
      const std::string replacement = random.Tokens(subject.tokens, 3);
      const ReplaceFlags flags = kFlagChoices[random.Below(4)];
      ASSERT_TRUE(ReplaceAllTextAgrees(subject, text, pattern, replacement, flags, GetParam()))
          << "round " << round;
      // A pass edits its own copy in place, and under IgnoreCase its image with it.
      const SubstitutionTable table = {{pattern, replacement}};
      const bool ignore_case = (flags & IgnoreCase) != 0;
      const PassResult pass = RunSubstitutionPass(
          text, Compiled(table, ignore_case, PassDirection::Forward, subject.charset));
      ASSERT_EQ(Escaped(pass.Text),
                Escaped(ReferenceSubstitutionPass(text, table, ignore_case, PassDirection::Forward,
                                                  subject.model)
                            .Text))
          << subject.name << " round " << round << " (pass)";
    }
  }
}

TEST_P(DifferentialTest, RunSubstitutionPassAgreesWithTheModel) {
  for (const Subject& subject : Subjects()) {
    Random random(99);
    for (int round = 0; round < 5000; ++round) {
      const std::string text = random.Text(subject.tokens);
      SubstitutionTable table(random.Below(5));
      for (SubstitutionPair& pair : table) {
        pair.FindText = random.OneIn(4) ? "" : random.Piece(text, subject.tokens);
        pair.ReplaceText = random.OneIn(4) ? "" : random.Piece(text, subject.tokens);
      }
      const bool ignore_case = random.OneIn(2);
      const PassDirection direction =
          random.OneIn(2) ? PassDirection::Forward : PassDirection::Reverse;
      const PassResult expected =
          ReferenceSubstitutionPass(text, table, ignore_case, direction, subject.model);
      const PassResult actual =
          RunSubstitutionPass(text, Compiled(table, ignore_case, direction, subject.charset));
      const auto context = [&] {
        return PassCase(subject, round, text, table, ignore_case, direction);
      };
      ASSERT_EQ(Escaped(actual.Text), Escaped(expected.Text)) << context();
      ASSERT_EQ(actual.Outcome, expected.Outcome) << context();
      ASSERT_EQ(actual.RowCounts, expected.RowCounts) << context();
      // In place, from a text with no room to grow and from one with plenty.
      for (const std::size_t room : {std::size_t{0}, 4 * text.size()}) {
        std::string given = text;
        given.reserve(text.size() + room);
        const PassResult in_place = RunSubstitutionPassInPlace(
            std::move(given), Compiled(table, ignore_case, direction, subject.charset));
        ASSERT_EQ(Escaped(in_place.Text), Escaped(expected.Text)) << context() << " (in place)";
        ASSERT_EQ(in_place.RowCounts, expected.RowCounts) << context() << " (in place)";
      }
    }
  }
}

// Tables of hundreds of rows, run with the rows filtered by each scan and unfiltered. Most
// rows find nothing; others are built from earlier rows, so that they occur only once those
// have run: across or inside an inserted text, across the join a deletion makes, undoing
// an earlier row, overlapping its find text.
class ManyRowsTest : public ::testing::TestWithParam<RowFilterUse> {};

std::vector<RowFilterUse> FilterUses() {
  std::vector<RowFilterUse> uses = {RowFilterUse::Never, RowFilterUse::AlwaysHashed};
  for (const LiteralScanKind kind : AvailableLiteralScanKinds()) {
    if (kind == LiteralScanKind::Hyperscan) uses.push_back(RowFilterUse::AlwaysHyperscan);
  }
  return uses;
}

std::string FilterUseName(const ::testing::TestParamInfo<RowFilterUse>& info) {
  switch (info.param) {
    case RowFilterUse::Never:
      return "Unfiltered";
    case RowFilterUse::AlwaysHashed:
      return "Hashed";
    case RowFilterUse::AlwaysHyperscan:
      return "Hyperscan";
    case RowFilterUse::WhenItPays:
      break;
  }
  return "WhenItPays";
}

INSTANTIATE_TEST_SUITE_P(ByEachFilter, ManyRowsTest, ::testing::ValuesIn(FilterUses()),
                         FilterUseName);

// A cell built from an earlier row's cells (both, so that it works in either direction).
std::string FromEarlier(Random& random, const SubstitutionPair& earlier,
                        const std::vector<std::string>& tokens) {
  const std::string& cell = random.OneIn(2) ? earlier.ReplaceText : earlier.FindText;
  const std::string around = random.Tokens(tokens, 2);
  switch (random.Below(4)) {
    case 0:  // across the start of an inserted text
      return around + cell.substr(0, random.Below(cell.size() + 1));
    case 1:  // across its end
      return cell.substr(random.Below(cell.size() + 1)) + around;
    case 2:  // inside it
      return cell.size() < 2 ? cell + around : cell.substr(1, cell.size() - 1 - random.Below(2));
    default:  // whole, with what stood before and after a deletion
      return random.Tokens(tokens, 1) + cell + random.Tokens(tokens, 1);
  }
}

SubstitutionTable ManyRows(Random& random, const std::string& text,
                           const std::vector<std::string>& tokens) {
  SubstitutionTable table(100 + random.Below(200));
  for (std::size_t i = 0; i < table.size(); ++i) {
    SubstitutionPair& pair = table[i];
    const SubstitutionPair* earlier = i == 0 ? nullptr : &table[random.Below(i)];
    switch (random.Below(10)) {
      case 0:
      case 1:
        pair = {random.Piece(text, tokens), random.Tokens(tokens, 2)};
        break;
      case 2:
        if (earlier != nullptr) pair = {earlier->ReplaceText, earlier->FindText};  // undoes it
        break;
      case 3:
      case 4:
        if (earlier != nullptr) {
          pair = {FromEarlier(random, *earlier, tokens), FromEarlier(random, *earlier, tokens)};
        }
        break;
      case 5:  // deletions join bytes that were apart
        pair = {random.Piece(text, tokens), ""};
        break;
      default:  // most rows find nothing
        pair = {random.Tokens(tokens, 5) + random.Tokens(tokens, 5), random.Tokens(tokens, 2)};
        break;
    }
    // Cells of about one length, so that hundreds of rows do not double the text again and
    // again.
    std::string& longer =
        pair.FindText.size() > pair.ReplaceText.size() ? pair.FindText : pair.ReplaceText;
    const std::size_t shorter = std::min(pair.FindText.size(), pair.ReplaceText.size());
    if (shorter != 0) longer.resize(std::min(longer.size(), shorter + random.Below(3)));
  }
  return table;
}

// Whether the result stays small enough for the model; checked with the unfiltered pass.
bool StaysSmall(const std::string& text, const SubstitutionTable& table, bool ignore_case,
                PassDirection direction, const CharacterSet& charset) {
  const CompiledTable unfiltered(table, direction, MatchOf(ignore_case), charset,
                                 RowFilterUse::Never);
  const std::size_t size = RunSubstitutionPass(text, unfiltered).Text.size();
  return size <= 16 * text.size() + 1000;
}

TEST_P(ManyRowsTest, LongTablesAgreeWithTheModel) {
  int grown = 0;  // rounds left out: the text grew too much for the model
  std::vector<Subject> subjects = Subjects();
  for (Subject& subject : subjects) {
    if (subject.model.kind != CharacterSet::Kind::Utf8) continue;
    // Letters whose upper-case form has another first byte, and pieces of them: a change
    // next to one changes the image of the bytes before it.
    for (const std::string& token : {"ÿ"s, "р"s, "\xD1"s, "\xC5"s, "\xB8"s, "\xA0"s}) {
      subject.tokens.push_back(token);
    }
  }
  subjects.push_back(DoubleByteWithoutLeadBytesSubject());
  for (const Subject& subject : subjects) {
    Random random(4242);
    for (int round = 0; round < 150; ++round) {
      const std::string text = random.Tokens(subject.tokens, random.OneIn(4) ? 400 : 40);
      const SubstitutionTable table = ManyRows(random, text, subject.tokens);
      const bool ignore_case = random.OneIn(2);
      const PassDirection direction =
          random.OneIn(2) ? PassDirection::Forward : PassDirection::Reverse;
      if (!StaysSmall(text, table, ignore_case, direction, subject.charset)) {
        ++grown;
        continue;
      }
      const PassResult expected =
          ReferenceSubstitutionPass(text, table, ignore_case, direction, subject.model);
      const auto context = [&] {
        return PassCase(subject, round, text, table, ignore_case, direction);
      };
      const CompiledTable compiled(table, direction, MatchOf(ignore_case), subject.charset,
                                   GetParam());
      const PassResult actual = RunSubstitutionPass(text, compiled);
      ASSERT_EQ(Escaped(actual.Text), Escaped(expected.Text)) << context();
      ASSERT_EQ(actual.RowCounts, expected.RowCounts) << context();
      ASSERT_EQ(actual.Outcome, expected.Outcome) << context();
      const PassResult in_place = RunSubstitutionPassInPlace(text, compiled);
      ASSERT_EQ(Escaped(in_place.Text), Escaped(expected.Text)) << context() << " (in place)";
      ASSERT_EQ(in_place.RowCounts, expected.RowCounts) << context() << " (in place)";
      if (!StreamingPass::CanStream(subject.charset)) continue;
      // Fed in pieces of every size from one byte up.
      StreamingPass streamed(compiled);
      std::string result;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t piece =
            std::min(1 + random.Below(random.OneIn(2) ? 4 : 60), text.size() - at);
        streamed.Feed(std::string_view(text).substr(at, piece), result);
        at += piece;
      }
      streamed.Finish(result);
      ASSERT_EQ(Escaped(result), Escaped(expected.Text)) << context() << " (streamed)";
      ASSERT_EQ(streamed.RowCounts(), expected.RowCounts) << context() << " (streamed)";
    }
  }
  EXPECT_LT(grown, 60);
}

// Changes few and far apart (looked at a window each, at the text's very edges too) and
// changes everywhere (the whole text looked at again), each followed by rows that occur
// only across what the change put in or took out.
TEST_P(ManyRowsTest, RowsThatOccurOnlyAcrossChangesAreRunWhereverTheChangesAre) {
  ReferenceCharset model;
  model.kind = CharacterSet::Kind::Utf8;
  model.to_upper = SmallUpperMapping;
  const CharacterSet small = CharacterSet::Utf8(SmallUpperMapping);
  for (const std::size_t marks : {std::size_t{3}, std::size_t{2000}}) {
    std::string text(20000, 'a');
    for (std::size_t i = 0; i < marks; ++i) text[i * (text.size() - 1) / (marks - 1)] = 'M';
    SubstitutionTable table;
    for (int i = 0; i < 40; ++i) table.push_back({"q" + std::to_string(i), "z"});
    table.push_back({"M", "\xC3"});  // a lead byte alone: not yet a character
    table.push_back(
        {"a\xC3"
         "a",
         "é"});                     // across the insertion
    table.push_back({"\xC3", ""});  // what is left goes: "aa" joins across it
    table.push_back({"é", "xy"});
    table.push_back({"yx", "!"});     // never: "xy" are apart
    table.push_back({"aXYa", "<>"});  // only ignoring case
    table.push_back({"><", "·"});
    for (const bool ignore_case : {false, true}) {
      const PassResult expected =
          ReferenceSubstitutionPass(text, table, ignore_case, PassDirection::Forward, model);
      const PassResult actual = RunSubstitutionPass(
          text,
          CompiledTable(table, PassDirection::Forward, MatchOf(ignore_case), small, GetParam()));
      ASSERT_EQ(actual.RowCounts, expected.RowCounts) << marks << " marks";
      ASSERT_TRUE(actual.Text == expected.Text) << marks << " marks";
      for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        StreamingPass streamed(
            CompiledTable(table, PassDirection::Forward, MatchOf(ignore_case), small, GetParam()));
        std::string result;
        for (std::size_t at = 0; at < text.size(); at += piece) {
          streamed.Feed(std::string_view(text).substr(at, piece), result);
        }
        streamed.Finish(result);
        ASSERT_EQ(streamed.RowCounts(), expected.RowCounts) << marks << " marks, " << piece;
        ASSERT_TRUE(result == expected.Text) << marks << " marks, pieces of " << piece;
      }
    }
  }
}

// Ignoring case, a change that completes or cuts a character changes the image of the bytes
// before it, and a window that cuts a character gets a wrong image of its bytes: rows whose
// image occurs only there, as long as the longest find text, are still run. 'р' (D1 80) has
// an upper-case form with another first byte, 'Р' (D0 A0).
TEST_P(ManyRowsTest, RowsWhoseImageChangesNextToAChangeAreRun) {
  const auto to_upper = [](char32_t c) { return c == U'р' ? U'Р' : SmallUpperMapping(c); };
  ReferenceCharset model = Utf8Model(to_upper);
  const CharacterSet charset = CharacterSet::Utf8(to_upper);
  const struct {
    const char* name;
    std::string unit;  // the text is made of this and 'a'
    SubstitutionPair change;
    SubstitutionPair then;  // finds its image only once `change` has run
  } cases[] = {
      {"a continuation byte joins the lead byte before it",
       "\xD1M",
       {"M", "\x80"},
       {"aa\xD0", "!"}},
      {"the lead byte is the last of a window", "Myр", {"M", "z"}, {"zy\xD0", "!"}},
  };
  for (const auto& c : cases) {
    for (const std::size_t units : {std::size_t{3}, std::size_t{2000}}) {
      std::string text;
      for (std::size_t i = 0; i < units; ++i) text += std::string(i * 7 % 23, 'a') + c.unit;
      text += "aaa";
      SubstitutionTable table;
      // Find texts of three bytes at most: the filter looks no further than that.
      for (int i = 0; i < 40; ++i) table.push_back({"q" + std::to_string(i), "z"});
      table.push_back(c.change);
      table.push_back(c.then);
      const PassResult expected =
          ReferenceSubstitutionPass(text, table, true, PassDirection::Forward, model);
      ASSERT_NE(expected.RowCounts.back(), 0U) << c.name;
      const CompiledTable compiled(table, PassDirection::Forward, Case::Ignore, charset,
                                   GetParam());
      const PassResult actual = RunSubstitutionPass(text, compiled);
      ASSERT_EQ(actual.RowCounts, expected.RowCounts) << c.name << ", " << units;
      ASSERT_TRUE(actual.Text == expected.Text) << c.name << ", " << units;
      const PassResult in_place = RunSubstitutionPassInPlace(text, compiled);
      ASSERT_EQ(in_place.RowCounts, expected.RowCounts) << c.name << ", " << units << " in place";
      ASSERT_TRUE(in_place.Text == expected.Text) << c.name << ", " << units << " in place";
      for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        StreamingPass streamed(compiled);
        std::string result;
        for (std::size_t at = 0; at < text.size(); at += piece) {
          streamed.Feed(std::string_view(text).substr(at, piece), result);
        }
        streamed.Finish(result);
        ASSERT_EQ(streamed.RowCounts(), expected.RowCounts) << c.name << ", pieces of " << piece;
        ASSERT_TRUE(result == expected.Text) << c.name << ", pieces of " << piece;
      }
    }
  }
}

// The preview's ranges as the model gives them.
std::vector<std::pair<std::size_t, std::size_t>> RangesOf(const PassPreview& preview) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const ChangedRange& range : preview.Ranges) ranges.emplace_back(range.begin, range.end);
  return ranges;
}

// The preview of `compiled` against the model that carries each byte's origin, and its
// counts and outcome against the pass.
void ExpectPreviewAgrees(const std::string& text, const SubstitutionTable& table,
                         const CompiledTable& compiled, const Subject& subject,
                         const std::string& context) {
  const bool ignore_case = compiled.Match() == Case::Ignore;
  const ReferencePreviewResult expected =
      ReferencePreview(text, table, ignore_case, compiled.Direction(), subject.model);
  const PassPreview preview = PreviewSubstitutionPass(text, compiled);
  ASSERT_EQ(preview.RowCounts, expected.row_counts) << context;
  ASSERT_EQ(RangesOf(preview), expected.ranges) << context;
  ASSERT_TRUE(preview.RangesComplete) << context;
  const PassResult pass = RunSubstitutionPass(text, compiled);
  ASSERT_EQ(preview.RowCounts, pass.RowCounts) << context;
  ASSERT_EQ(preview.Changed, pass.Outcome == PassOutcome::Changed) << context;
  // Cut into pieces of a few bytes wherever the text and the rows allow it, the pieces'
  // counts and ranges put together are still those of the whole.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
    const PassPreview pieces = PreviewInPieces(text, compiled, kPreviewMostRanges, nullptr, piece);
    ASSERT_EQ(pieces.RowCounts, expected.row_counts) << context << "\n  pieces of " << piece;
    ASSERT_EQ(RangesOf(pieces), expected.ranges) << context << "\n  pieces of " << piece;
    ASSERT_TRUE(pieces.RangesComplete) << context << "\n  pieces of " << piece;
    ASSERT_EQ(pieces.Changed, preview.Changed) << context << "\n  pieces of " << piece;
  }
}

// Short random tables whose rows often work on what earlier rows did: find what they put
// in, undo them, take bytes on both sides of their changes.
TEST_P(DifferentialTest, PreviewAgreesWithTheOriginModel) {
  for (const Subject& subject : Subjects()) {
    Random random(31);
    for (int round = 0; round < 3000; ++round) {
      const std::string text = random.Text(subject.tokens);
      SubstitutionTable table(random.Below(6));
      for (std::size_t i = 0; i < table.size(); ++i) {
        SubstitutionPair& pair = table[i];
        const SubstitutionPair* earlier = i == 0 ? nullptr : &table[random.Below(i)];
        if (earlier != nullptr && random.OneIn(4)) {
          pair = {earlier->ReplaceText, earlier->FindText};
        } else if (earlier != nullptr && random.OneIn(2)) {
          pair = {FromEarlier(random, *earlier, subject.tokens),
                  FromEarlier(random, *earlier, subject.tokens)};
        } else {
          pair.FindText = random.OneIn(6) ? "" : random.Piece(text, subject.tokens);
          pair.ReplaceText = random.OneIn(4) ? "" : random.Piece(text, subject.tokens);
        }
      }
      const bool ignore_case = random.OneIn(2);
      const PassDirection direction =
          random.OneIn(2) ? PassDirection::Forward : PassDirection::Reverse;
      const CompiledTable compiled(table, direction, MatchOf(ignore_case), subject.charset);
      ExpectPreviewAgrees(text, table, compiled, subject,
                          PassCase(subject, round, text, table, ignore_case, direction));
      if (HasFatalFailure()) return;
    }
  }
}

// The edited text searched a few bytes at a time, across its edits, as the model searches
// it whole.
TEST_P(DifferentialTest, EditedTextFinderInSmallWindowsAgreesWithTheModel) {
  for (const Subject& subject : Subjects()) {
    Random random(57);
    for (int round = 0; round < 2000; ++round) {
      const std::string text = random.Tokens(subject.tokens, random.OneIn(3) ? 60 : 12);
      EditedText edited(text);
      // The same text kept whole as well.
      EditedText kept("unused");
      kept.Reset(text);
      kept.KeepWhole();
      std::string model = text;
      for (std::size_t edits = random.Below(4); edits > 0; --edits) {
        const std::string find = random.Piece(model, subject.tokens);
        const std::string replace = random.OneIn(3) ? "" : random.Tokens(subject.tokens, 2);
        const std::vector<std::size_t> at = ReferenceOccurrences(model, find, false, subject.model);
        edited.Replace(at, find.size(), replace);
        kept.Replace(at, find.size(), replace);
        model = ReferenceReplaceAllText(model, find, replace, ReplaceAll, subject.model);
      }
      const auto context = [&] {
        return subject.name + " round " + std::to_string(round) + "\n  text " + Escaped(model);
      };
      ASSERT_EQ(edited.Size(), model.size()) << context();
      const std::size_t from = random.Below(model.size() + 1);
      const std::size_t to = from + random.Below(model.size() - from + 1);
      std::string bytes;
      edited.AppendBytes(from, to, bytes);
      ASSERT_EQ(Escaped(bytes), Escaped(model.substr(from, to - from))) << context();
      ASSERT_EQ(Escaped(std::string(kept.Whole().value())), Escaped(model)) << context();
      std::string kept_bytes = "before ";
      kept.AppendBytes(from, to, kept_bytes);
      ASSERT_EQ(Escaped(kept_bytes), Escaped("before " + model.substr(from, to - from)))
          << context();
      const std::string needle = random.Piece(model, subject.tokens);
      for (const bool ignore_case : {false, true}) {
        const std::string searched = ignore_case ? subject.charset.UpperCaseImage(needle) : needle;
        const std::vector<std::size_t> expected =
            ReferenceOccurrences(model, needle, ignore_case, subject.model);
        for (const std::size_t window : {std::size_t{1}, std::size_t{23}}) {
          EditedTextFinder finder(edited, searched, MatchOf(ignore_case), subject.charset, nullptr,
                                  window);
          std::vector<std::size_t> found;
          for (std::size_t at = finder.Next(0); at != kNoOccurrence;
               at = finder.Next(at + searched.size())) {
            found.push_back(at);
          }
          ASSERT_EQ(found, expected)
              << context() << "\n  needle " << Escaped(needle)
              << (ignore_case ? " ignoring case" : "") << ", window " << window;
        }
      }
    }
  }
}

// Long tables, with the rows filtered by each scan and unfiltered.
TEST_P(ManyRowsTest, PreviewOfLongTablesAgreesWithTheOriginModel) {
  for (const Subject& subject : Subjects()) {
    Random random(2718);
    for (int round = 0; round < 40; ++round) {
      const std::string text = random.Tokens(subject.tokens, random.OneIn(4) ? 400 : 40);
      const SubstitutionTable table = ManyRows(random, text, subject.tokens);
      const bool ignore_case = random.OneIn(2);
      const PassDirection direction =
          random.OneIn(2) ? PassDirection::Forward : PassDirection::Reverse;
      if (!StaysSmall(text, table, ignore_case, direction, subject.charset)) continue;
      const CompiledTable compiled(table, direction, MatchOf(ignore_case), subject.charset,
                                   GetParam());
      ExpectPreviewAgrees(text, table, compiled, subject,
                          PassCase(subject, round, text, table, ignore_case, direction));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace mutatesto::test
