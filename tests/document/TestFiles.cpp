// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestFiles.h"

#include <filesystem>

namespace mutatesto {

// Gives document tests one shared UTF-8 set, built on first use, and a descriptor count to compare
// before and after.
const CharacterSet& Utf8Text() {
  static const CharacterSet set = CharacterSet::Utf8();
  return set;
}

int OpenDescriptorCount() {
  int count = 0;
  // The iterator's own descriptor is counted too, so only the difference between two counts means
  // anything.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace mutatesto
