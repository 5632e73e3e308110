// SPDX-License-Identifier: GPL-3.0-or-later
// Replacing every occurrence of one pattern in a byte string.
#pragma once

#include <string>
#include <string_view>

#include "CharacterSet.h"
#include "InstructionSet.h"

namespace mutatesto {

enum ReplaceFlag : unsigned { ReplaceAll = 1u << 0, IgnoreCase = 1u << 1 };
using ReplaceFlags = unsigned;

// Returns a copy of `text` with occurrences of `pattern` replaced by `replacement`: all of
// them with ReplaceAll, otherwise only the first. Matches are found left to right and never
// overlap; an inserted replacement is never searched again. With IgnoreCase letters match through
// the upper-case image of `charset`, while the bytes copied keep their case. An empty pattern
// matches nothing. No occurrence begins on the trail byte of a two-byte character. Never fails.
// `search_set` is the instruction set the search filters its candidates with.
[[nodiscard]] std::string ReplaceAllText(std::string_view text, std::string_view pattern,
                                         std::string_view replacement, ReplaceFlags flags,
                                         const CharacterSet& charset,
                                         InstructionSet search_set = InstructionSet::Best);

}  // namespace mutatesto
