// SPDX-License-Identifier: GPL-3.0-or-later
#include "EachInstructionSet.h"

namespace mutatesto::test {

// Gives each test instance the suffix for its instruction set; a value outside the four cases
// falls past the switch and becomes "Unknown".
std::string InstructionSetName(const ::testing::TestParamInfo<InstructionSet>& info) {
  switch (info.param) {
    case InstructionSet::Best:
      return "Best";
    case InstructionSet::Plain:
      return "Plain";
    case InstructionSet::Sse2:
      return "Sse2";
    case InstructionSet::Avx2:
      return "Avx2";
  }
  return "Unknown";
}

}  // namespace mutatesto::test
