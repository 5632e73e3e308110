// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatternReplacer.h"

#include <algorithm>

namespace mutatesto {
namespace {

// Past this many occurrences their positions are not noted down (8 MiB of them, or an
// eighth of the text's size in a larger text); a longer replacement then shifts the text
// and searches it again instead.
constexpr std::size_t kMostPositions = std::size_t{1} << 20;

std::size_t MostPositionsIn(std::size_t text_size) {
  return std::max(kMostPositions, text_size / 8 / sizeof(std::size_t));
}

}  // namespace

KnownOccurrences PatternReplacer::Find(std::string_view text, std::string_view needle,
                                       std::size_t replacement_size, Occurrences which,
                                       const SearchIn& search) {
  positions_known_ = false;
  if (replacement_size <= needle.size() && !note_always_) {
    // The replacing finds them as it goes.
    const bool any = CountOccurrences(text, needle, charset_, search, Occurrences::FirstOnly) != 0;
    return {any ? kCountNotKnown : 0, nullptr};
  }
  const std::size_t count = LocateOccurrences(text, needle, charset_, search, which,
                                              MostPositionsIn(text.size()), positions_);
  positions_known_ = positions_.size() == count;
  return {count, positions_known_ ? &positions_ : nullptr};
}

}  // namespace mutatesto
