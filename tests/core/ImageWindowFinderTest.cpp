// SPDX-License-Identifier: GPL-3.0-or-later
// The windowed search of the upper-case image must find exactly what a search over the
// whole image finds, however small the window and wherever characters cross its edges.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EachInstructionSet.h"
#include "ImageWindowFinder.h"
#include "OccurrenceSearch.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

using namespace std::string_literals;

// Checks a finder that images the text window by window against one that is handed the image of
// the whole text, under each available instruction set. One test draws texts and needles at
// random, the other shifts multibyte characters past the narrowest window. The AllOccurrences
// overloads walk both kinds of finder in the same way, so that any difference in the lists comes
// from the finders.
std::vector<std::size_t> AllOccurrences(OccurrenceFinder& finder, std::size_t needle_size) {
  std::vector<std::size_t> found;
  // Going on behind the occurrence leaves out overlapping ones: "aa" in "aaaa" gives 0 and 2.
  // needle_size must be above 0, or the search would not move on.
  for (std::size_t at = finder.Next(0); at != kNoOccurrence; at = finder.Next(at + needle_size)) {
    found.push_back(at);
  }
  return found;
}

std::vector<std::size_t> AllOccurrences(ImageWindowFinder& finder, std::size_t needle_size) {
  std::vector<std::size_t> found;
  for (std::size_t at = finder.Next(0); at != kNoOccurrence; at = finder.Next(at + needle_size)) {
    found.push_back(at);
  }
  return found;
}

std::string Positions(const std::vector<std::size_t>& positions) {
  std::string out;
  for (const std::size_t p : positions) out += std::to_string(p) + " ";
  return out;
}

struct Subject {
  const char* name;
  CharacterSet charset;
  // Joined at random, so the lone bytes C3 and A9 may meet and form one character or stay broken.
  std::vector<std::string> tokens;
};

class ImageWindowFinderTest : public EachInstructionSet {};
INSTANTIATE_TEST_SUITE_P(OnEachInstructionSet, ImageWindowFinderTest,
                         ::testing::ValuesIn(AvailableInstructionSets()), InstructionSetName);

TEST_P(ImageWindowFinderTest, FindsWhatTheWholeImageSearchFinds) {
  const std::vector<Subject> subjects = {
      {"Utf8",
       CharacterSet::Utf8(SmallUpperMapping),
       {"a"s, "A"s, "b"s, "é"s, "É"s, "ǆ"s, "ⱥ"s, "€"s, "\U00010428"s, "\U00010400"s, "\xC3"s,
        "\xA9"s, "\x82"s, "\xE2\x82"s, "\0"s, "\r\n"s, "aaaaaaa"s}},
      {"Latin9", Latin9Set(), {"a"s, "A"s, "\xE9"s, "\xC9"s, "\xFF"s, "\xBE"s, "\n"s, "\0"s}},
  };
  // The fixed seed draws the same texts in every run, so the round named in a failure can be
  // repeated.
  std::mt19937 random(31337);
  for (const Subject& subject : subjects) {
    for (int round = 0; round < 4000; ++round) {
      std::string text;
      const std::size_t tokens = random() % 200;
      for (std::size_t i = 0; i < tokens; ++i)
        text += subject.tokens[random() % subject.tokens.size()];
      std::string needle;
      // A text of no tokens is empty; testing for that first keeps the remainder by text.size()
      // from dividing by zero.
      if (!text.empty() && random() % 3 != 0) {
        // The cut is made at bytes, not characters: one byte from offset 1 of "€" (E2 82 AC) gives
        // the needle 82. substr shortens a cut that runs past the end.
        needle = text.substr(random() % text.size(), 1 + random() % 6);
      } else {
        needle = subject.tokens[random() % subject.tokens.size()];
      }
      const std::string needle_image = subject.charset.UpperCaseImage(needle);
      const std::string whole_image = subject.charset.UpperCaseImage(text);
      OccurrenceFinder whole(whole_image, needle_image, subject.charset, GetParam());
      const std::size_t window = 1 + random() % 48;
      // This finder gets the text itself, the other its image; both get the needle already imaged.
      ImageWindowFinder windowed(text, needle_image, subject.charset, GetParam(), window);
      ASSERT_EQ(Positions(AllOccurrences(windowed, needle.size())),
                Positions(AllOccurrences(whole, needle.size())))
          << subject.name << " round " << round << " window " << window << "\n  text "
          << Escaped(text) << "\n  needle " << Escaped(needle);
    }
  }
}

// A character cut by the end of a window must be imaged as a whole in the next one.
TEST_P(ImageWindowFinderTest, CharacterAcrossTheWindowEdgeIsImagedWhole) {
  const CharacterSet set = CharacterSet::Utf8();
  for (std::size_t offset = 0; offset < 40; ++offset) {
    const std::string text = std::string(offset, 'x') + "città € \U00010428 perché";
    // These needles are in upper case already, so they are passed as their own images.
    for (const std::string& needle : {"CITTÀ"s, "€"s, "\U00010400"s, "PERCHÉ"s}) {
      const std::string whole_image = set.UpperCaseImage(text);
      OccurrenceFinder whole(whole_image, needle, set, GetParam());
      ImageWindowFinder windowed(text, needle, set, GetParam(), 1);
      EXPECT_EQ(windowed.Next(0), whole.Next(0)) << "offset " << offset << " " << needle;
    }
  }
}

}  // namespace
}  // namespace mutatesto::test
