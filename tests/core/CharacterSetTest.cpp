// SPDX-License-Identifier: GPL-3.0-or-later
// CharacterSet: the three kinds, built from real locales where the machine has them and
// from injected tables otherwise, and the upper-case image each one makes.
#include <gtest/gtest.h>

#include <clocale>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "CharacterSet.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

using namespace std::string_literals;
using Kind = CharacterSet::Kind;

// The first of the named locales that the machine has.
std::optional<CharacterSet> FirstAvailable(std::initializer_list<const char*> names,
                                           std::string* found_name = nullptr) {
  // The order of the list is the order of preference. A name the machine lacks gives an empty
  // optional and the next one is tried; when none is found, found_name is left as it was.
  for (const char* name : names) {
    if (std::optional<CharacterSet> set = CharacterSet::FromLocale(name)) {
      if (found_name != nullptr) *found_name = name;
      return set;
    }
  }
  return std::nullopt;
}

// Text and image are raw bytes in the encoding of the set under test, not always UTF-8. The name
// serves only to tell which case failed.
struct ImageCase {
  const char* name;
  std::string text;
  std::string image;
};

// Both sides go through Escaped so that bytes that are no text in UTF-8 can be read in a failure.
// EXPECT, not ASSERT, lets the cases after a failed one still run.
void ExpectImages(const CharacterSet& set, std::initializer_list<ImageCase> cases) {
  for (const ImageCase& c : cases) {
    EXPECT_EQ(Escaped(set.UpperCaseImage(c.text)), Escaped(c.image)) << c.name;
  }
}

TEST(Utf8CharacterSet, CLocaleIsUtf8WithoutLeadBytes) {
  const std::optional<CharacterSet> set = CharacterSet::FromLocale("C.UTF-8");
  // C.UTF-8 is required here, where the rarer locales below end their test early when missing. The
  // assertion also stops the test before the empty optional is read.
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->kind(), Kind::Utf8);
  EXPECT_FALSE(set->HasLeadBytes());
  for (int byte = 0; byte < 256; ++byte) EXPECT_FALSE(set->IsLeadByte(byte)) << byte;
}

// A letter whose capital takes a different number of bytes is left alone. 'ı' (C4 B1) would become
// the one-byte 'I', 'ɐ' (C9 90) a three-byte letter, and 'ⱥ' shrinks from three bytes to two, so
// all of them stay. 'ς' and 'Σ' both take two bytes, so that one is mapped.
TEST(Utf8CharacterSet, ImageMapsLettersToUpperFormsOfTheSameLength) {
  ExpectImages(CharacterSet::Utf8(),
               {
                   {"ItalianLetters", "perché città è così più", "PERCHÉ CITTÀ È COSÌ PIÙ"},
                   {"UpperLettersStay", "PERCHÉ", "PERCHÉ"},
                   {"DigitsPunctuationAndLineBreaksStay", "1, 2; 3!\r\n", "1, 2; 3!\r\n"},
                   {"GreekAndCyrillic", "ςσ жизнь", "ΣΣ ЖИЗНЬ"},
                   {"TitlecaseDigraphBecomesUpper", "ǆ", "Ǆ"},
                   {"FourByteLetter", "\U00010428", "\U00010400"},
                   {"DotlessIStaysShorterUpperForm", "ı", "ı"},
                   {"LongSStaysShorterUpperForm", "ſ", "ſ"},
                   {"TurnedAStaysLongerUpperForm", "ɐ", "ɐ"},
                   {"AStrokeStaysShorterUpperForm", "ⱥ", "ⱥ"},
                   {"SharpSHasNoSingleUpperForm", "ß", "ß"},
               });
}

// A bad byte is copied and reading resumes right after it, so it must not swallow a good
// neighbour. In C3 C3 A9 the first C3 stays alone and C3 A9 ('é') still becomes C3 89; in E2 B1 7A
// the cut sequence stays and 'z' becomes 'Z'.
TEST(Utf8CharacterSet, ImageLeavesMalformedBytesAsTheyAre) {
  ExpectImages(CharacterSet::Utf8(),
               {
                   {"LoneLeadByteAtTheEnd", "a\xC3", "A\xC3"},
                   {"LoneLeadByteBeforeACharacter", "\xC3\xC3\xA9", "\xC3\xC3\x89"},
                   {"StrayContinuationByte", "\xA9z", "\xA9Z"},
                   {"Latin1ByteInUtf8Text", "perch\xE9 e", "PERCH\xE9 E"},
                   {"OverlongForm", "\xC1\xA1", "\xC1\xA1"},
                   {"Surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
                   {"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
                   {"CutThreeByteSequence", "\xE2\xB1z", "\xE2\xB1Z"},
                   {"ZeroByte", "a\0b"s, "A\0B"s},
               });
}

// Long runs take the sixteen-byte ASCII path; a letter beyond ASCII anywhere in a run
// must still be mapped, and the bytes around it too.
TEST(Utf8CharacterSet, ImageOfLongTextMatchesImageOfItsPieces) {
  const CharacterSet set = CharacterSet::Utf8();
  // The offsets move the two-byte letter through every position of a sixteen-byte block and beyond
  // two blocks. At offset 15 its bytes are 15 and 16, on both sides of a block edge counted from
  // the start of the text. The 50 letters after it leave room for whole blocks on that side too.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    const std::string text = std::string(offset, 'a') + "é" + std::string(50, 'z');
    const std::string image = std::string(offset, 'A') + "É" + std::string(50, 'Z');
    EXPECT_EQ(set.UpperCaseImage(text), image) << "offset " << offset;
  }
}

// The injected mapping replaces the default one instead of adding to it: 'à' becomes 'À' with
// plain Utf8() but stays as it is here. The rule on equal length holds for this mapping as well.
TEST(Utf8CharacterSet, InjectedMappingIsUsedWithTheLengthRule) {
  const CharacterSet set = CharacterSet::Utf8(SmallUpperMapping);
  EXPECT_EQ(set.kind(), Kind::Utf8);
  ExpectImages(set, {
                        {"MappedLetters", "aé\U00010428", "AÉ\U00010400"},
                        {"LettersTheMappingLeavesAlone", "àò", "àò"},
                        {"ShorterOrLongerUpperFormsStay", "ıſⱥ", "ıſⱥ"},
                    });
}

TEST(Utf8CharacterSet, TurkishLocaleKeepsTheDottedI) {
  const std::optional<CharacterSet> set = FirstAvailable({"tr_TR.UTF-8", "tr_TR.utf8"});
  // This must come before *set is read, since the optional is empty on a machine without the
  // locale.
  if (!set) return MissingLocale("no Turkish UTF-8 locale on this machine");
  // Its capital of 'i' is 'İ', two bytes long: the image keeps 'i'.
  ExpectImages(*set, {{"DottedIStays", "istanbul", "iSTANBUL"}});
}

TEST(Utf8CharacterSet, ImageOfInPlaceCallEqualsCopy) {
  const CharacterSet set = CharacterSet::Utf8();
  std::string text = "città di perché, più o meno: ABCdefGHIjklMNOpqrSTUvwxYZ!";
  // The copy has to be made first, because the next call overwrites its own input. Writing into
  // text.data() fits because an image has exactly as many bytes as its text.
  const std::string copy = set.UpperCaseImage(text);
  set.WriteUpperCaseImage(text, text.data());
  EXPECT_EQ(text, copy);
}

// No fixed distance between small and capital letters would pass: E9 to C9 is 0x20, but A8 to A6
// is 2 and FF to BE is 0x41. F7, the division sign, must not become D7. C3 A9 would be one letter
// in UTF-8; here it is two characters, and neither changes.
TEST(SingleByteCharacterSet, InjectedTableMakesTheImage) {
  const CharacterSet set = Latin9Set();
  EXPECT_EQ(set.kind(), Kind::SingleByte);
  EXPECT_FALSE(set.HasLeadBytes());
  ExpectImages(set, {
                        {"AccentedLetters", "perch\xE9 citt\xE0", "PERCH\xC9 CITT\xC0"},
                        {"LettersOutsideLatin1", "\xA8\xB8\xBD\xFF", "\xA6\xB4\xBC\xBE"},
                        {"DivisionSignStays", "\xF7", "\xF7"},
                        {"EveryByteOnItsOwn", "\xC3\xA9", "\xC3\xA9"},
                    });
}

TEST(SingleByteCharacterSet, FromARealLocale) {
  std::string name;
  // The list mixes ISO-8859-15 and ISO-8859-1 locales, so the image below uses only E9 and E0,
  // which are the same letters in both. The name found goes into the failure messages.
  const std::optional<CharacterSet> set =
      FirstAvailable({"it_IT.ISO-8859-15", "it_IT@euro", "fr_FR.ISO-8859-15", "de_DE@euro",
                      "it_IT.ISO-8859-1", "it_IT", "en_US.ISO-8859-1"},
                     &name);
  if (!set) return MissingLocale("no ISO-8859 locale on this machine");
  EXPECT_EQ(set->kind(), Kind::SingleByte) << name;
  EXPECT_FALSE(set->HasLeadBytes()) << name;
  ExpectImages(*set, {{"AccentedLetters", "perch\xE9 citt\xE0", "PERCH\xC9 CITT\xC0"}});
}

TEST(SingleByteCharacterSet, PlainCLocaleMapsOnlyAscii) {
  const std::optional<CharacterSet> set = CharacterSet::FromLocale("C");
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->kind(), Kind::SingleByte);
  // The accented letter is two bytes in this literal, both beyond ASCII, and the C locale maps
  // neither.
  ExpectImages(*set, {{"AsciiOnly", "ciao perché", "CIAO PERCHé"}});
}

TEST(DoubleByteCharacterSet, InjectedLeadBytes) {
  const CharacterSet set = GbkLikeSet();
  EXPECT_EQ(set.kind(), Kind::DoubleByte);
  EXPECT_TRUE(set.HasLeadBytes());
  // Lead bytes run from 0x81 to 0xFE; the checks take both ends and the byte just outside each.
  EXPECT_TRUE(set.IsLeadByte(0x81));
  EXPECT_TRUE(set.IsLeadByte(0xFE));
  EXPECT_FALSE(set.IsLeadByte(0x80));
  EXPECT_FALSE(set.IsLeadByte(0xFF));
  EXPECT_FALSE(set.IsLeadByte('a'));
  // The literals are split because a hex escape takes in every hex digit after it, and 'a' and 'b'
  // are hex digits. In 81 61 62 the first two bytes are one character and stay, so only the last
  // becomes 'B'.
  ExpectImages(set, {
                        {"SingleBytesMapped", "ciao\r\n", "CIAO\r\n"},
                        {"TrailByteKeepsItsCase",
                         "\x81"
                         "a"
                         "b",
                         "\x81"
                         "aB"},
                        {"PairsThenSingles", "\xB0\xA1z\x81\x81z", "\xB0\xA1Z\x81\x81Z"},
                        {"LoneLeadByteAtTheEnd", "z\x81", "Z\x81"},
                    });
}

// With no lead bytes 0x81 is a character of its own, so the 'a' after it is mapped, unlike in the
// pair of the test above.
TEST(DoubleByteCharacterSet, WithoutLeadBytesIsPlain) {
  const CharacterSet set = CharacterSet::DoubleByte(AsciiUpperTable(), {});
  EXPECT_FALSE(set.HasLeadBytes());
  ExpectImages(set, {{"EveryByteOnItsOwn",
                      "\x81"
                      "a",
                      "\x81"
                      "A"}});
}

TEST(DoubleByteCharacterSet, FromARealLocale) {
  std::string name;
  // GBK, BIG5 and EUC-KR have different lead ranges, so the checks below use only bytes on which
  // the three agree, such as B0 as a lead byte and 80 and FF as none.
  const std::optional<CharacterSet> set = FirstAvailable(
      {"zh_CN.GBK", "zh_CN.gbk", "zh_TW.BIG5", "zh_TW.big5", "ko_KR.EUC-KR", "ko_KR.euckr"}, &name);
  if (!set) return MissingLocale("no GBK, BIG5 or EUC-KR locale on this machine");
  EXPECT_EQ(set->kind(), Kind::DoubleByte) << name;
  EXPECT_TRUE(set->HasLeadBytes()) << name;
  EXPECT_TRUE(set->IsLeadByte(0xB0)) << name;
  EXPECT_FALSE(set->IsLeadByte('A')) << name;
  EXPECT_FALSE(set->IsLeadByte(0x80)) << name;
  EXPECT_FALSE(set->IsLeadByte(0xFF)) << name;
  ExpectImages(*set, {
                         {"AsciiLetters", "ciao", "CIAO"},
                         {"HanCharacterStays", "\xB0\xA1z", "\xB0\xA1Z"},
                     });
}

TEST(DoubleByteCharacterSet, GbkMapsFullWidthLettersAndKeepsTrailLetters) {
  // Only GBK will do here, as the byte pairs below are tied to its code table. A pair is mapped as
  // a whole, so A3 E1 may change its second byte, while the 61 in 81 61 must not be taken for a
  // letter.
  const std::optional<CharacterSet> set = FirstAvailable({"zh_CN.GBK", "zh_CN.gbk"});
  if (!set) return MissingLocale("no GBK locale on this machine");
  ExpectImages(*set, {
                         // 'ａ' (A3 E1) becomes 'Ａ' (A3 C1).
                         {"FullWidthLetter", "\xA3\xE1", "\xA3\xC1"},
                         // 0x81 0x61 is one character whose second byte is the code of 'a'.
                         {"TrailByteThatLooksLikeALetter",
                          "\x81"
                          "a"
                          "a",
                          "\x81"
                          "aA"},
                     });
}

// Where each set finds the first byte that is no part of a valid character: ill-formed
// UTF-8, a lead byte alone or before a byte that cannot follow it; in a single-byte set, the C
// locale's too, every byte is a character. A zero byte is a character in every set.
TEST(CharacterValidity, FirstInvalidByteOfEachSet) {
  // npos is the answer for a text with no invalid byte, so an empty result and an error at offset
  // 0 cannot be confused.
  constexpr std::size_t kValid = std::string::npos;
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) every_byte += static_cast<char>(byte);
  struct Row {
    const char* name;
    std::string text;
    std::size_t first_invalid;
  };
  // The offset is that of the byte where the bad sequence starts, not of the byte that breaks it:
  // E2 B1 7A gives 0, not 2. Offsets count bytes, so a good character before the fault adds its
  // full length.
  const Row kUtf8Rows[] = {
      {"AccentsAndAFourByteCharacter", "perch\xC3\xA9 \xF0\x9F\x98\x80", kValid},
      {"ZeroByte", "a\0b"s, kValid},
      {"Latin1Byte", "caff\xE8\tx", 4},
      {"LoneLeadByteAtTheEnd", "a\xC3", 1},
      {"LeadByteBeforeATab", "\xC3\tx", 0},
      {"StrayContinuationByte", "ab\xA9", 2},
      {"OverlongForm", "\xC0\xAF", 0},
      {"Surrogate", "x\xED\xA0\x80", 1},
      {"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", 0},
      {"CutThreeByteSequence", "\xE2\xB1z", 0},
      {"Utf16ByteOrderMark", "\xFF\xFE", 0},
  };
  // A lead byte is valid only with a byte that may follow it: 5C and 40 may, but a tab, a line
  // feed, a comma, 7F and FF may not. In 81 81 81 the first two make a pair and the third is left
  // alone, hence 2. Alone, 80 and FF are single characters.
  const Row kDoubleByteRows[] = {
      {"PairsAndSingles", "\xB0\xA1z\x81\x81 \x80\xFF", kValid},
      {"TrailByteWithTheCodeOfABackslash", "\x81\\\x81\x40", kValid},
      {"ZeroByte", "a\0b"s, kValid},
      {"LoneLeadByteAtTheEnd", "z\x81", 1},
      {"LeadByteBeforeATab", "\xB0\xA1\x81\tx", 2},
      {"LeadByteBeforeALineFeed", "\x81\n", 0},
      {"LeadByteBeforeAComma", "\x81,", 0},
      {"LeadByteBeforeADelete", "\x81\x7F", 0},
      {"LeadByteBeforeFF", "\x81\xFF", 0},
      {"ThirdLeadByteAlone", "\x81\x81\x81", 2},
  };
  std::vector<std::pair<std::string, CharacterSet>> utf8_sets = {
      {"Utf8", CharacterSet::Utf8()}, {"SmallUtf8", CharacterSet::Utf8(SmallUpperMapping)}};
  std::vector<std::pair<std::string, CharacterSet>> single_byte_sets = {
      {"Latin9", Latin9Set()}, {"C", *CharacterSet::FromLocale("C")}};
  std::vector<std::pair<std::string, CharacterSet>> double_byte_sets = {{"GbkLike", GbkLikeSet()}};
  // A real GBK locale must give the same answers as the injected set, so both run over the same
  // rows.
  if (std::optional<CharacterSet> gbk = FirstAvailable({"zh_CN.GBK", "zh_CN.gbk"})) {
    double_byte_sets.emplace_back("zh_CN.GBK", *gbk);
  }
  for (const auto& [set_name, set] : utf8_sets) {
    for (const auto& row : kUtf8Rows) {
      EXPECT_EQ(set.FirstInvalidByte(row.text), row.first_invalid) << set_name << ": " << row.name;
    }
  }
  for (const auto& [set_name, set] : single_byte_sets) {
    EXPECT_EQ(set.FirstInvalidByte(every_byte), kValid) << set_name;
    // The UTF-8 rows are used again without their offsets: what is ill-formed there is still a row
    // of valid characters when each byte stands alone.
    for (const auto& row : kUtf8Rows) {
      EXPECT_EQ(set.FirstInvalidByte(row.text), kValid) << set_name << ": " << row.name;
    }
  }
  for (const auto& [set_name, set] : double_byte_sets) {
    for (const auto& row : kDoubleByteRows) {
      EXPECT_EQ(set.FirstInvalidByte(row.text), row.first_invalid) << set_name << ": " << row.name;
    }
  }
  // A size of 1 means that only the injected set was checked. This stays last so that a machine
  // without the locale still runs all the checks above.
  if (double_byte_sets.size() == 1) return MissingLocale("no GBK locale on this machine");
}

// The length of the character that opens a text, as the table files step over characters.
TEST(CharacterValidity, ValidCharacterLengthOfEachKind) {
  // The result is in bytes, and 0 means that no valid character opens the text, so a caller that
  // steps by it must handle 0 or it would never move on. In the GBK-like set 81 5C 6E gives 2: the
  // backslash is the second half of a character and starts no escape. With no lead byte before it,
  // the same backslash counts as 1.
  EXPECT_EQ(CharacterSet::Utf8().ValidCharacterLength("\xC3\xA9x"), 2u);
  EXPECT_EQ(CharacterSet::Utf8().ValidCharacterLength("\xF0\x9F\x98\x80"), 4u);
  EXPECT_EQ(CharacterSet::Utf8().ValidCharacterLength("\xC3"), 0u);
  EXPECT_EQ(Latin9Set().ValidCharacterLength("\xC3\xA9"), 1u);
  EXPECT_EQ(GbkLikeSet().ValidCharacterLength("\x81\\n"), 2u);
  EXPECT_EQ(GbkLikeSet().ValidCharacterLength("\x81\t"), 0u);
  EXPECT_EQ(GbkLikeSet().ValidCharacterLength("\\n"), 1u);
}

// An unknown name gives an empty optional, not some default set; FirstAvailable relies on this to
// go on to its next name.
TEST(LocaleLookup, UnknownLocaleGivesNothing) {
  EXPECT_FALSE(CharacterSet::FromLocale("xx_NOWHERE.UTF-8").has_value());
}

}  // namespace
}  // namespace mutatesto::test
