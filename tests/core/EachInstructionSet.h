// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for tests that run once for each instruction set the processor has, handing
// that set (GetParam()) to the search: derive from it and instantiate with
//   INSTANTIATE_TEST_SUITE_P(OnEachInstructionSet, Fixture,
//                            ::testing::ValuesIn(AvailableInstructionSets()), InstructionSetName);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "InstructionSet.h"

namespace mutatesto::test {

class EachInstructionSet : public ::testing::TestWithParam<InstructionSet> {};

// "Plain", "Sse2" or "Avx2", for the names of the test instances.
std::string InstructionSetName(const ::testing::TestParamInfo<InstructionSet>& info);

}  // namespace mutatesto::test
