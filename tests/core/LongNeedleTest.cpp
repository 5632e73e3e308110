// SPDX-License-Identifier: GPL-3.0-or-later
// Long needles in texts where almost every candidate fails late: the search gives up
// filtering somewhere on the way and goes on with Two-Way, and nothing may be lost where it
// hands over.
#include <gtest/gtest.h>

#include <string>

#include "EachInstructionSet.h"
#include "ReplaceAllText.h"
#include "TestCharsets.h"

namespace mutatesto::test {
namespace {

class LongNeedleTest : public EachInstructionSet {};
INSTANTIATE_TEST_SUITE_P(OnEachInstructionSet, LongNeedleTest,
                         ::testing::ValuesIn(AvailableInstructionSets()), InstructionSetName);

// Every position before the occurrence is a candidate that fails at the "b"; the range of
// positions covers the one where filtering stops, so once the occurrence stands right
// behind it.
TEST_P(LongNeedleTest, OccurrenceWhereverFilteringStopsIsFound) {
  const std::string half(150, 'a');
  const std::string needle = half + "b" + half;
  const std::string upper_needle = std::string(150, 'A') + "B" + std::string(150, 'A');
  const CharacterSet set = Latin9Set();
  for (std::size_t at = 0; at < 1500; ++at) {
    const std::string text = std::string(at, 'a') + needle + "aa";
    const std::string expected = std::string(at, 'a') + "x" + "aa";
    ASSERT_EQ(ReplaceAllText(text, needle, "x", ReplaceAll, set, GetParam()), expected)
        << "at " << at;
    ASSERT_EQ(ReplaceAllText(text, upper_needle, "x", ReplaceAll | IgnoreCase, set, GetParam()),
              expected)
        << "ignoring case, at " << at;
  }
}

}  // namespace
}  // namespace mutatesto::test
