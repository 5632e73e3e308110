// SPDX-License-Identifier: GPL-3.0-or-later
// The Two-Way search must find exactly what a byte-by-byte search finds, above all where
// the needle repeats itself or nearly matches the text over and over.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "OccurrenceBatches.h"
#include "TestCharsets.h"
#include "TwoWaySearch.h"

namespace mutatesto::test {
namespace {

const unsigned char* Bytes(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Every occurrence, overlapping ones too, each found by resuming one past the one before.
std::string EveryOccurrence(const std::string& text, const std::string& needle) {
  TwoWaySearch search(Bytes(needle), needle.size());
  std::string positions;
  for (std::size_t at = search.Find(Bytes(text), text.size(), 0); at != kNoOccurrence;
       at = search.Find(Bytes(text), text.size(), at + 1)) {
    positions += std::to_string(at) + " ";
  }
  return positions;
}

std::string EveryOccurrenceByBytes(const std::string& text, const std::string& needle) {
  std::string positions;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at) {
    if (text.compare(at, needle.size(), needle) == 0) positions += std::to_string(at) + " ";
  }
  return positions;
}

// Texts and needles with long repeats: a short random word repeated, now and then with one
// byte changed, and a needle cut from such a text, or from another one.
class RepeatingText final {
 public:
  explicit RepeatingText(std::uint32_t seed) : random_(seed) {}

  std::string Word(const std::string& alphabet) {
    std::string word;
    for (std::size_t n = 1 + Below(4); n > 0; --n) word += alphabet[Below(alphabet.size())];
    return word;
  }

  std::string Repeated(const std::string& word, std::size_t size, const std::string& alphabet) {
    std::string text;
    while (text.size() < size) text += word;
    text.resize(size);
    for (std::size_t changes = Below(3); changes > 0 && !text.empty(); --changes) {
      text[Below(text.size())] = alphabet[Below(alphabet.size())];
    }
    return text;
  }

  std::size_t Below(std::size_t bound) { return random_() % bound; }

 private:
  std::mt19937 random_;
};

TEST(TwoWaySearch, FindsEveryOccurrenceAByteByByteSearchFinds) {
  for (const std::string alphabet : {"ab", "abc", "a\xFF"}) {
    RepeatingText random(4242);
    for (int round = 0; round < 3000; ++round) {
      const std::string word = random.Word(alphabet);
      const std::string text = random.Repeated(word, random.Below(400), alphabet);
      const std::string source =
          random.Below(3) == 0 ? text : random.Repeated(random.Word(alphabet), 200, alphabet);
      const std::size_t size = 1 + random.Below(60);
      const std::size_t start = source.size() > size ? random.Below(source.size() - size) : 0;
      std::string needle = source.substr(start, size);
      if (needle.empty()) needle = word;
      ASSERT_EQ(EveryOccurrence(text, needle), EveryOccurrenceByBytes(text, needle))
          << "round " << round << "\n  text   " << Escaped(text) << "\n  needle "
          << Escaped(needle);
    }
  }
}

TEST(TwoWaySearch, StartsAtTheGivenPosition) {
  const std::string text = "abaabaabaab";
  const std::string needle = "abaab";
  TwoWaySearch search(Bytes(needle), needle.size());
  const struct {
    std::size_t from;
    std::size_t expected;
  } cases[] = {{0, 0}, {1, 3}, {4, 6}, {7, kNoOccurrence}, {11, kNoOccurrence}};
  for (const auto& c : cases) {
    EXPECT_EQ(search.Find(Bytes(text), text.size(), c.from), c.expected) << "from " << c.from;
  }
}

}  // namespace
}  // namespace mutatesto::test
