// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture for tests that run once for each instruction set the processor has, with the
// search using that set: derive from it and instantiate with
//   INSTANTIATE_TEST_SUITE_P(OnEachInstructionSet, Fixture,
//                            ::testing::ValuesIn(AvailableInstructionSets()), InstructionSetName);
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "VectorScan.h"

namespace mutatesto::test {

class EachInstructionSet : public ::testing::TestWithParam<InstructionSet> {
 protected:
  void SetUp() override { ChooseInstructionSet(GetParam()); }
  void TearDown() override { ChooseInstructionSet(saved_); }

 private:
  InstructionSet saved_ = ChosenInstructionSet();
};

// "Plain", "Sse2" or "Avx2", for the names of the test instances.
std::string InstructionSetName(const ::testing::TestParamInfo<InstructionSet>& info);

}  // namespace mutatesto::test
