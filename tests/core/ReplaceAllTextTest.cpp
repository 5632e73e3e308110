// SPDX-License-Identifier: GPL-3.0-or-later
// ReplaceAllText: the replacement rules, one named row per case.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "ReplaceAllText.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

using namespace std::string_literals;

// Checks ReplaceAllText against texts worked out by hand. Most checks are rows of one table: a row
// names a character set, the inputs, the flags and the expected text, and a single parameterized
// test builds the set, makes the call and compares. Two further tests stand outside the table, one
// moving an occurrence through a long text and one giving the same bytes to two character sets.
// The tests share no changing state, so they can run in any order.
struct Case {
  const char* name;
  Set set;
  std::string text;
  std::string pattern;
  std::string replacement;
  ReplaceFlags flags;
  std::string expected;
};

// Without ReplaceAll only the first occurrence is replaced, so rows that test this pass 0 or
// IgnoreCase alone instead of these two.
constexpr ReplaceFlags kAll = ReplaceAll;
constexpr ReplaceFlags kAllNoCase = ReplaceAll | IgnoreCase;

// Past a million occurrences of a longer replacement the text is grown another way than
// below it.
constexpr std::size_t kMillions = 1200000;

// Literals holding a zero byte need the s suffix, as they would otherwise end at it. A letter from
// A to F after a hex escape must go in a separate literal, or the escape swallows it, hence "\x81"
// apart from "ABAB". To follow one row: in x A9 C3 A9 C3 A9 the first A9 stands alone, so A9 C3
// matches; the rest then begins with A9 and matches again, which leaves x Y Y A9. With C3 in front
// instead of x, the first A9 belongs to a character and nothing matches.
const Case kCases[] = {
    // Texts and patterns at their limits.
    {"EmptyTextGivesEmptyResult", Set::Utf8, "", "a", "b", kAll, ""},
    {"EmptyTextGivesEmptyResultIgnoringCase", Set::Utf8, "", "a", "b", kAllNoCase, ""},
    {"EmptyPatternMatchesNothing", Set::Utf8, "abc", "", "x", kAll, "abc"},
    {"EmptyPatternGivesTheTextNotItsImage", Set::Utf8, "Ciao perché", "", "x", kAllNoCase,
     "Ciao perché"},
    {"PatternLongerThanTextMatchesNothing", Set::Utf8, "ab", "abc", "x", kAll, "ab"},
    {"PatternLongerThanTextMatchesNothingIgnoringCase", Set::Utf8, "ab", "ABC", "x", kAllNoCase,
     "ab"},
    {"PatternAtTheStart", Set::Utf8, "ciao mondo", "ciao", "salve", kAll, "salve mondo"},
    {"PatternAtTheEnd", Set::Utf8, "ciao mondo", "mondo", "tutti", kAll, "ciao tutti"},
    {"PatternIsTheWholeText", Set::Utf8, "ciao", "ciao", "", kAll, ""},
    // Left to right, no overlap, no second look at inserted text.
    {"OverlappingCandidatesInAnOddRun", Set::Utf8, "aaa", "aa", "X", kAll, "Xa"},
    {"OverlappingCandidatesInAnEvenRun", Set::Utf8, "aaaa", "aa", "X", kAll, "XX"},
    {"ReplacedTextIsNeverSearchedAgain", Set::Utf8, "aaa", "a", "aa", kAll, "aaaaaa"},
    {"ReplacementThatCompletesAMatchIsNotSearched", Set::Utf8, "abc", "b", "a", kAll, "aac"},
    {"EmptyReplacementDeletesEveryOccurrence", Set::Utf8, "a-b-c-", "-", "", kAll, "abc"},
    {"LongerReplacementGrowsTheText", Set::Utf8, "x.y.z", ".", " punto ", kAll,
     "x punto y punto z"},
    {"WithoutReplaceAllOnlyTheFirstIsReplaced", Set::Utf8, "a a a", "a", "b", 0, "b a a"},
    {"WithoutReplaceAllOnlyTheFirstIsReplacedIgnoringCase", Set::Utf8, "A a A", "a", "b",
     IgnoreCase, "b a A"},
    // Letter case.
    {"ExactMatchIsCaseSensitive", Set::Utf8, "Ciao", "ciao", "x", kAll, "Ciao"},
    {"IgnoreCaseMatchesEveryCase", Set::Utf8, "Ciao CIAO ciao", "ciao", "salve", kAllNoCase,
     "salve salve salve"},
    {"IgnoreCaseKeepsTheCaseOutsideOccurrences", Set::Utf8, "Ciao, Mondo", "MONDO", "tutti",
     kAllNoCase, "Ciao, tutti"},
    {"IgnoreCaseInsertsTheReplacementAsTyped", Set::Utf8, "ciao", "CIAO", "MiXeD", kAllNoCase,
     "MiXeD"},
    {"IgnoreCaseLeavesDigitsAndPunctuationExact", Set::Utf8, "1,2;3", ",2;", "+", kAllNoCase,
     "1+3"},
    {"IgnoreCaseMatchesAccentedLettersInUtf8", Set::Utf8, "Perché? PERCHÉ!", "perché", "ok",
     kAllNoCase, "ok? ok!"},
    {"IgnoreCaseMatchesUpperPatternInLowerText", Set::Utf8, "la città", "CITTÀ", "X", kAllNoCase,
     "la X"},
    {"ExactMatchKeepsAccentedCaseApart", Set::Utf8, "PERCHÉ", "PERCHé", "x", kAll, "PERCHÉ"},
    {"LetterWithShorterUpperFormMatchesOnlyItself", Set::Utf8, "ı I", "ı", "-", kAllNoCase, "- I"},
    {"CapitalDoesNotMatchLetterWithShorterUpperForm", Set::Utf8, "ı I", "I", "-", kAllNoCase,
     "ı -"},
    {"LongSIsNotAnS", Set::Utf8, "ſ s S", "S", "-", kAllNoCase, "ſ - -"},
    {"IgnoreCaseMatchesLatin9Letters", Set::Latin9, "perch\xE9 PERCH\xC9", "PERCH\xC9", "x",
     kAllNoCase, "x x"},
    {"IgnoreCaseMatchesLatin9LettersOutsideLatin1", Set::Latin9, "\xBD\xBC\xFF\xBE", "\xBC\xBE",
     "x", kAllNoCase, "\xBDx\xBE"},
    // Zero bytes and line breaks are bytes like any other.
    {"ZeroByteInTextAndPattern", Set::Utf8, "a\0b\0c"s, "\0"s, "-", kAll, "a-b-c"},
    {"ZeroByteIgnoringCase", Set::Utf8, "A\0b"s, "a\0B"s, "x", kAllNoCase, "x"},
    {"OccurrenceSpansALineBreak", Set::Utf8, "uno\r\ndue", "o\r\nd", "O-D", kAll, "unO-Due"},
    {"ReplacementWithLineBreak", Set::Utf8, "a b", " ", "\r\n", kAll, "a\r\nb"},
    // UTF-8: no occurrence begins inside a well-formed character.
    {"Utf8NoOccurrenceBeginsOnAContinuationByte", Set::Utf8, "é", "\xA9", "x", kAll, "é"},
    {"Utf8StrayContinuationByteIsACandidate", Set::Utf8, "a\xA9", "\xA9", "x", kAll, "ax"},
    {"Utf8ContinuationAfterOverlongFormIsACandidate", Set::Utf8, "\xC0\xA9", "\xA9", "x", kAll,
     "\xC0x"},
    {"Utf8ContinuationInsideSurrogateIsACandidate", Set::Utf8, "\xED\xA0\x80", "\x80", "x", kAll,
     "\xED\xA0x"},
    {"Utf8ContinuationOfCutSequenceIsACandidate", Set::Utf8, "\xE2\x82", "\x82", "x", kAll,
     "\xE2x"},
    {"Utf8ThirdByteOfACharacterIsNoCandidate", Set::Utf8, "€", "\xAC", "x", kAll, "€"},
    {"Utf8FourthByteOfACharacterIsNoCandidate", Set::Utf8, "\U0001F600", "\x80", "x", kAll,
     "\U0001F600"},
    {"Utf8PatternEndingInsideACharacterMatches", Set::Utf8, "éé", "\xC3", "", kAll, "\xA9\xA9"},
    {"Utf8OnlyTheRestDecidesAfterAnOccurrence", Set::Utf8, "x\xA9\xC3\xA9\xC3\xA9", "\xA9\xC3", "Y",
     kAll, "xYY\xA9"},
    {"Utf8ContinuationInsideACharacterIsSkippedMidText", Set::Utf8, "\xC3\xA9\xC3\xA9", "\xA9\xC3",
     "Y", kAll, "\xC3\xA9\xC3\xA9"},
    {"Utf8MalformedBytesMatchOnlyThemselvesIgnoringCase", Set::Utf8, "\xE9 \xC9", "\xE9", "x",
     kAllNoCase, "x \xC9"},
    // Single-byte: every position is a candidate.
    {"SingleByteEveryPositionIsACandidate", Set::Latin9, "\xC3\xA9", "\xA9", "x", kAll, "\xC3x"},
    // Double-byte: a trail byte begins no occurrence.
    {"DoubleByteTrailByteIsNoCandidate", Set::GbkLike, "\x81\x41", "A", "x", kAll, "\x81\x41"},
    {"DoubleByteSingleBytesAroundAPairMatch", Set::GbkLike, "A\x81\x41\x41", "A", "x", kAll,
     "x\x81\x41x"},
    {"DoubleByteEvenLeadRunBeforeIsACharacterStart", Set::GbkLike, "\x81\x81\x41", "A", "x", kAll,
     "\x81\x81x"},
    {"DoubleByteOddLeadRunBeforeIsATrailByte", Set::GbkLike, "\x81\x81\x81\x41", "A", "x", kAll,
     "\x81\x81\x81\x41"},
    {"DoubleBytePatternOfPairsSkipsTrailPositions", Set::GbkLike, "\x81\xB0\xB0\xB0", "\xB0\xB0",
     "x", kAll, "\x81\xB0x"},
    {"DoubleByteSkippedCandidateLetsALaterOneMatch", Set::GbkLike,
     "\x81"
     "ABAB",
     "AB", "x", kAll,
     "\x81"
     "ABx"},
    {"DoubleByteOnlyTheRestIsCounted", Set::GbkLike, "\x81\x81\x81\x81", "\x81", "", kAll, ""},
    {"DoubleByteTrailLetterKeepsItsCaseInTheImage", Set::GbkLike, "\x81\x61", "\x81\x41", "x",
     kAllNoCase, "\x81\x61"},
    {"DoubleByteSingleLettersIgnoreCase", Set::GbkLike, "Ciao \xB0\xA1 CIAO", "ciao", "x",
     kAllNoCase, "x \xB0\xA1 x"},
    {"DoubleByteWithoutLeadBytesSkipsNothing", Set::DoubleByteWithoutLeadBytes, "\x81\x41", "A",
     "x", kAll, "\x81x"},
    {"MillionsOfOccurrencesOfALongerReplacement", Set::Utf8, Repeated("xé", kMillions), "x", "yz",
     kAll, Repeated("yzé", kMillions)},
    {"MillionsOfOccurrencesOfALongerReplacementIgnoringCase", Set::Utf8, Repeated("xé", kMillions),
     "X", "yz", kAllNoCase, Repeated("yzé", kMillions)},
};

// Failure messages name the row instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Needs no members or set-up: the row reaches the test through GetParam.
class ReplaceAllTextCase : public testing::TestWithParam<Case> {};

TEST_P(ReplaceAllTextCase, GivesTheExpectedText) {
  const Case& c = GetParam();
  const CharacterSet charset = Make(c.set);
  // Both sides go through Escaped, so that raw and malformed bytes do not end up in the failure
  // message as they are. The check is as strict as a direct comparison only while Escaped gives
  // different texts different forms.
  EXPECT_EQ(Escaped(ReplaceAllText(c.text, c.pattern, c.replacement, c.flags, charset)),
            Escaped(c.expected));
}

// The row's name becomes the last part of the test's name, so GoogleTest needs it to be unique in
// the table and made of letters, digits and underscores only. A single row can then be picked with
// a filter on its name.
INSTANTIATE_TEST_SUITE_P(Rules, ReplaceAllTextCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// A long text takes the sixteen-byte search path; occurrences near its end and at block
// boundaries must be found like any other.
TEST(ReplaceAllTextLongText, FindsEveryOccurrenceAtEveryOffset) {
  // Forty offsets take the moving occurrence through every position relative to a sixteen-byte
  // block at least twice, including those where it straddles two blocks.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    std::string text(80, '.');
    text.replace(offset, 3, "abc");
    // The fixed occurrence fills bytes 77 to 79, the last three of the text, so a search that
    // stops short of the end misses it.
    text.replace(77, 3, "abc");
    std::string expected = text;
    // The later occurrence is replaced first: shortening the text at 77 leaves `offset` valid,
    // while the other order would move the later one two bytes forward.
    expected.replace(77, 3, "X");
    // From offset 75 on the fixed occurrence would overwrite part of the moving one, which then
    // would not count; offsets up to 39 stay well clear of that.
    if (offset + 3 <= 77) expected.replace(offset, 3, "X");
    // The text is lower case and the pattern upper case, so the occurrences are found only when
    // case is ignored. With both replaced, 80 bytes become 76.
    EXPECT_EQ(ReplaceAllText(text, "ABC", "X", kAllNoCase, CharacterSet::Utf8()), expected)
        << "offset " << offset;
  }
}

// The same two bytes have two right answers. In the GBK-like set 81 is a lead byte and takes 41,
// the letter "A", as its second byte, so no occurrence may begin there. In Latin-9 each byte is a
// character, so the "A" is replaced. A result that depended on anything but the argument, such as
// a set remembered from the call before, would fail one of the two checks.
TEST(ReplaceAllTextCharacterSet, TheSetPassedInDecides) {
  EXPECT_EQ(ReplaceAllText("\x81\x41", "A", "x", kAll, GbkLikeSet()), "\x81\x41");
  EXPECT_EQ(ReplaceAllText("\x81\x41", "A", "x", kAll, Latin9Set()), "\x81x");
}

}  // namespace
}  // namespace mutatesto::test
