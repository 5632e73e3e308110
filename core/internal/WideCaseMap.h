// SPDX-License-Identifier: GPL-3.0-or-later
// Upper-case forms of multi-byte characters, shared by copies of a CharacterSet.
#pragma once

#include <utility>
#include <vector>

#include "CharacterSet.h"
#include "InternalOnly.h"

namespace mutatesto {

struct CharacterSet::WideCaseMap {
  // UTF-8: indexed by code point U+0000..U+FFFF. Double-byte: indexed by lead << 8 | trail.
  // Holds the upper-case form, or the index itself when there is none of the same length.
  std::vector<char16_t> upper16;
  // UTF-8 only: code points beyond U+FFFF that have an upper-case form of the same
  // length, sorted by code point.
  std::vector<std::pair<char32_t, char32_t>> upper_astral;
};

}  // namespace mutatesto
