// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LineBreaks.h"

namespace mutatesto {
namespace {

// Checks that line breaks become CR LF, in a whole text and in the same text fed in pieces. Two
// case tables pair an input with its expected bytes: one for a character set where each byte
// stands alone, one for a set with lead bytes, where the byte after a lead byte must not be read
// as a break. The whole-text tests and the piecewise test draw on the same tables, so a row added
// to a table is checked both ways. The last test checks that a text already in the wanted form
// comes back in its own buffer.
struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

std::array<unsigned char, 256> IdentityTable() {
  std::array<unsigned char, 256> table{};
  // The counter is wider than the byte it stores: an unsigned char would wrap from 255 to 0 and
  // never reach 256.
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<unsigned char>(i);
  }
  return table;
}

CharacterSet SingleByteSet() { return CharacterSet::SingleByte(IdentityTable()); }

// Lead bytes as in Shift JIS: 0x81-0x9F and 0xE0-0xFC.
CharacterSet DoubleByteSet() {
  std::array<bool, 256> lead{};
  for (int byte = 0x81; byte <= 0x9F; ++byte) lead[byte] = true;
  for (int byte = 0xE0; byte <= 0xFC; ++byte) lead[byte] = true;
  return CharacterSet::DoubleByte(IdentityTable(), lead);
}

std::vector<Case> SingleByteCases() {
  using namespace std::string_literals;
  // The row with zero bytes needs the s suffix on both texts: a string made from a plain literal
  // would end at the first zero and hold only "a".
  return {
      {"LoneLfBecomesCrLf", "a\nb", "a\r\nb"},
      {"LoneCrBecomesCrLf", "a\rb", "a\r\nb"},
      {"CrLfIsKept", "a\r\nb", "a\r\nb"},
      {"LfCrIsTwoBreaks", "\n\r", "\r\n\r\n"},
      {"CrCrLfIsTwoBreaks", "\r\r\n", "\r\n\r\n"},
      {"FinalLoneCrBecomesCrLf", "a\r", "a\r\n"},
      {"LeadingLoneLfBecomesCrLf", "\na", "\r\na"},
      {"LfLfIsTwoBreaks", "\n\n", "\r\n\r\n"},
      {"CrLfLfIsTwoBreaks", "\r\n\n", "\r\n\r\n"},
      {"MixedBreaksInOneText", "one\ntwo\r\nthree\rfour", "one\r\ntwo\r\nthree\r\nfour"},
      {"EmptyTextStaysEmpty", "", ""},
      {"TextWithoutBreaksIsKept", "no breaks", "no breaks"},
      {"ZeroBytesAreCopied", "a\0\nb\0"s, "a\0\r\nb\0"s},
      {"BytesAbove127AreNotLeadBytesHere", "\x81\n\xE0\r", "\x81\r\n\xE0\r\n"},
  };
}

std::vector<Case> DoubleByteCases() {
  // In "\x81\r\n" the lead byte takes the CR as its second byte, so the LF stands alone and gets a
  // CR of its own: 81 0D 0D 0A.
  return {
      {"LfAfterLeadByteIsKept", "\x81\n", "\x81\n"},
      {"CrAfterLeadByteIsKept", "\x81\r", "\x81\r"},
      {"LfAfterCrTrailByteIsLone", "\x81\r\n", "\x81\r\r\n"},
      {"LeadByteValueAsTrailByteLeadsNothing", "\x81\x81\n", "\x81\x81\r\n"},
      {"BreakAfterTwoByteCharacterIsNormalised", "\x81\x40\n", "\x81\x40\r\n"},
      {"LeadByteAtEndIsCopied", "a\n\xE0", "a\r\n\xE0"},
      {"SingleBytesAroundAreNormalised", "\n\x9F\nx\r", "\r\n\x9F\nx\r\n"},
  };
}

TEST(NormalizeLineBreaksTest, EveryLoneCrAndLfBecomesCrLf) {
  for (const Case& c : SingleByteCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizeLineBreaks(c.text, SingleByteSet()), c.expected);
  }
}

TEST(NormalizeLineBreaksTest, ByteAfterLeadByteIsNeverTakenForABreak) {
  for (const Case& c : DoubleByteCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NormalizeLineBreaks(c.text, DoubleByteSet()), c.expected);
  }
}

// Fed in pieces, the text comes out as it does whole, wherever the pieces end: in two
// pieces split at every place, and a byte at a time (a CR or a lead byte held back at each
// edge, empty pieces between).
TEST(NormalizeLineBreaksTest, PiecesGiveWhatTheWholeTextGives) {
  const std::pair<std::vector<Case>, CharacterSet> tables[] = {
      {SingleByteCases(), SingleByteSet()}, {DoubleByteCases(), DoubleByteSet()}};
  for (const auto& [cases, charset] : tables) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::string_view text = c.text;
      // Both ends are included, so one piece may be empty, and the empty text still runs once,
      // with split 0.
      for (std::size_t split = 0; split <= text.size(); ++split) {
        SCOPED_TRACE(split);
        std::string out;
        LineBreakNormalizer normalizer(charset);
        normalizer.Feed(text.substr(0, split), out);
        normalizer.Feed(text.substr(split), out);
        normalizer.Finish(out);
        EXPECT_EQ(out, c.expected);
      }
      std::string out;
      LineBreakNormalizer normalizer(charset);
      for (const char byte : text) {
        normalizer.Feed(std::string_view(&byte, 1), out);
        normalizer.Feed({}, out);
      }
      normalizer.Finish(out);
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(NormalizeLineBreaksTest, TextWithoutLoneBreaksIsReturnedWithoutACopy) {
  std::string text;
  // Makes 16,000 bytes, too many for a string to keep inside its own object. The characters of a
  // short text could sit there, and their address would change with a plain move.
  for (int line = 0; line < 1000; ++line) {
    text += "a line of text\r\n";
  }
  const std::string original = text;
  const char* const buffer = text.data();

  const std::string result = NormalizeLineBreaks(std::move(text), SingleByteSet());

  EXPECT_EQ(result, original);
  EXPECT_EQ(result.data(), buffer);
}

}  // namespace
}  // namespace mutatesto
