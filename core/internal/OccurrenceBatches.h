// SPDX-License-Identifier: GPL-3.0-or-later
// Going through the occurrences a finder finds a batch at a time.
#pragma once

#include <cstddef>
#include <span>

#include "InternalOnly.h"

namespace mutatesto {

inline constexpr std::size_t kNoOccurrence = static_cast<std::size_t>(-1);

inline constexpr std::size_t kOccurrenceBatch = 256;

// Which occurrences a search or a replacement goes through.
enum class Occurrences { All, FirstOnly };

// Up to `capacity` occurrences one after the other, the first that `next(from)` finds and
// each next one found behind the one before, written to `found`; returns how many. The body
// of a finder's NextBatch, compiled where `next` can be inlined, so that occurrences close
// together cost no call each.
template <typename Next>
std::size_t FillBatch(Next next, std::size_t needle_size, std::size_t from, std::size_t* found,
                      std::size_t capacity) {
  std::size_t count = 0;
  while (count < capacity) {
    const std::size_t at = next(from);
    if (at == kNoOccurrence) break;
    found[count++] = at;
    from = at + needle_size;
  }
  return count;
}

// Hands `take` the occurrences that follow one another from the start of the finder's
// text, as spans of positions in order: all of them, or only the first. Returns how many
// there were.
template <typename Finder, typename Take>
std::size_t ForEachBatch(Finder& finder, std::size_t needle_size, Occurrences which, Take take) {
  const bool all = which == Occurrences::All;
  std::size_t batch[kOccurrenceBatch];
  std::size_t count = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t found = finder.NextBatch(from, batch, all ? kOccurrenceBatch : 1);
    take(std::span<const std::size_t>(batch, found));
    count += found;
    if (found < kOccurrenceBatch || !all) return count;
    from = batch[found - 1] + needle_size;
  }
}

}  // namespace mutatesto
